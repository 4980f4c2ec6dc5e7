#define CUBE_BLEND
