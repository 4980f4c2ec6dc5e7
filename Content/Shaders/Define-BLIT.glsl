#define BLIT
