#define SPRITE
