#define LIGHT_HDR
