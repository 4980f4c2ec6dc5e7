#define FONT
