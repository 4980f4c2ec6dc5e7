#define OWN_DEPTH
