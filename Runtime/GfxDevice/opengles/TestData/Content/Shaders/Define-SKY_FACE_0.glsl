#define SKY_FACE 0
