#define SKY_FACE 1
