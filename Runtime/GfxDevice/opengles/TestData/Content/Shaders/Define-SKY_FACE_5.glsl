#define SKY_FACE 5
