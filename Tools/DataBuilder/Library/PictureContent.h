#pragma once
// The content's pictures: a ".svg" or ".png" file under the content's "Art" folder with its
// import settings in the JSON file of the same stem beside it, e.g. "Art/Tools/Pencil.svg" and
// "Art/Tools/Pencil.json". Every field of the settings is optional:
//   "format"   the texture format: "Alpha8", "RGB24", "RGBA32" (default) or "ARGB32"
//   "filter"   "Point", "Bilinear" (default) or "Trilinear"
//   "wrap"     "Repeat", "Clamp" (default) or "Mirror"
//   "mipMaps"  a full mip chain (false)
//   "readable" the texture keeps its pixels for scripts (false)
//   "sprite"   present: a sprite is made too, with
//     "rect" [x, y, width, height] in pixels from the bottom left, all 0 (default) the whole
//     picture; "pivot" [x, y] as a fraction of the rectangle ([0.5, 0.5]); "pixelsPerUnit" (100);
//     "border" [left, bottom, right, top] in pixels for sliced images ([0, 0, 0, 0]); "meshType"
//     "FullRect" (default) or "Tight"; "atlas" the name of the sprite atlas it is packed into
//     ("" for none).
// An unknown field, a wrong type or an unknown name is an error naming the settings file and
// the field.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Sprite;
class Texture2D;
struct PictureImage;

struct PictureSettings
{
    int32_t format = 4; // RGBA32
    int32_t filter = 1; // bilinear
    int32_t wrap = 1;   // clamp
    bool mipMaps = false;
    bool readable = false;
    bool sprite = false;
    Rectf rect{0, 0, 0, 0};
    Vector2f pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Vector4f border{0, 0, 0, 0};
    int32_t meshType = 0; // full rectangle
    core::string atlas;
};

struct PictureContent
{
    core::string picture;      // as named, relative to the content folder
    core::string file;         // the picture's path
    core::string settingsFile; // the settings' path
    PictureSettings settings;
};

// Why a picture's name cannot name a picture of the content, or null: it is a relative path
// inside "Art/" ending in ".svg" or ".png", without "." or ".." folders.
const char* PictureNameFault(const core::string& picture);
// Reads the settings of the named picture. False after an error report naming the settings file
// and the field, or the picture when it has no settings file.
bool LoadPictureContent(const core::string& contentFolder, const core::string& picture, PictureContent& content);

// The texture of the picture's pixels with its settings, named after the picture's stem.
bool BuildPictureTexture(Texture2D& texture, const PictureContent& content, const PictureImage& image);
// The sprite of the settings over the texture (its rectangle checked against the picture's
// size, errors naming the settings file and the field), named as the texture is; its render
// data holds the mesh and the UVs of its rectangle in the texture.
bool BuildPictureSprite(Sprite& sprite, Texture2D& texture, const PictureContent& content);
// Reports "<settings file>: field '<field>': <message>"; false.
bool ReportSettingsError(const PictureContent& content, const char* field, const char* message);
