#define ACROSS
