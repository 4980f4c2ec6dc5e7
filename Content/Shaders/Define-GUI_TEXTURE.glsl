#define GUI_TEXTURE
