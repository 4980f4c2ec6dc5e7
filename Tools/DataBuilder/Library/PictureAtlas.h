#pragma once
// Packing sprites of one atlas name into a sprite atlas: their rectangles are copied onto one
// page texture (shelves, tallest first, 2 pixels apart with their edge pixels repeated into the
// gap, on the smallest square power-of-two page that holds them), and each sprite gets the page's placement both in its render data and as
// the atlas's entry under its render-data key, so that it draws from the page whether or not it
// binds to the atlas at load. The page takes the texture settings of the first sprite's picture,
// which every other sprite of the atlas shares.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;
class SpriteAtlas;
class Texture2D;
struct PictureContent;
struct PictureImage;

struct AtlasMember
{
    Sprite* sprite;                // built over its picture's own texture
    const PictureImage* image;     // the picture's pixels
    const PictureContent* content; // the picture's settings
    int64_t renderDataKey;         // the key's number; the key's GUID comes from the atlas's name and the number
};

// False after an error report naming the settings file and the field of a sprite that cannot go
// into the atlas.
bool PackSpriteAtlas(SpriteAtlas& atlas, Texture2D& page, const core::string& name, const dynamic_array<AtlasMember>& members);
