#define PAGE_CLIP
