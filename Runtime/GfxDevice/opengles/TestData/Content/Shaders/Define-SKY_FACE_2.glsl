#define SKY_FACE 2
