#define HALO
