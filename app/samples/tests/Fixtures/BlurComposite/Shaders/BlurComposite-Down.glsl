#define DOWN
