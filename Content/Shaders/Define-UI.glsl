#define UI
