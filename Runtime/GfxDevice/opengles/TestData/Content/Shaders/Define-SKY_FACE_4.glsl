#define SKY_FACE 4
