#define FINAL_PASS
