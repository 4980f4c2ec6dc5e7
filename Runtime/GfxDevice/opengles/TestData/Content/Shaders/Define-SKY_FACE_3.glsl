#define SKY_FACE 3
