#define SECOND_PASS
