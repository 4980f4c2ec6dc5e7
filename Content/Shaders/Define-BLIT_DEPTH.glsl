#define BLIT_DEPTH
