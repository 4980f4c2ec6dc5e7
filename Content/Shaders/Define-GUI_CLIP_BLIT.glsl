#define GUI_CLIP
#define GUI_CLIP_BLIT
