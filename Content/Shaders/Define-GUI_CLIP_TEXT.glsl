#define GUI_CLIP
#define GUI_CLIP_TEXT
