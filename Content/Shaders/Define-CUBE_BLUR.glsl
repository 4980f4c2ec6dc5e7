#define CUBE_BLUR
