#define FLARE
