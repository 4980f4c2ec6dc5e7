#define PCF_SOFT 1
