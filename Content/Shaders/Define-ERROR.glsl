#define ERROR
