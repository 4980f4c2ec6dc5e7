#pragma once
// The dynamic font texture: glyphs rendered on demand, packed region by region into one Alpha8
// texture per font. Before a text is laid out CacheFontForText makes sure every (character,
// size, style) it needs is in the texture; a full texture is grown by an estimate of the room
// needed and rebuilt with only the characters still in use, and the font's users are told.
// Main thread.
#include <cstdint>
#include <vector>
#include "Modules/TextRendering/RichTextTags.h"

namespace TextRendering
{
class Font;

// Largest side of a font texture, below the device's own maximum.
constexpr int32_t kMaxFontTextureSize = 4096;

bool CacheFontForText(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style, const std::vector<RichTextTag>* tags,
                      float pixelsPerUnit);
// Clears the character table and the texture; false when the texture is too large, missing or
// not a 2D texture.
bool RebuildFontTexture(Font& font);
bool AddCharacterToTexture(Font& font, uint32_t character, int32_t size, int32_t style, float pixelsPerUnit);
// Doubles the shorter side (the height when square) and widens the region for the size hint.
void GrowFontTexture(Font& font, int32_t sizeHint);
// Rebuilds every loaded font's texture, then notifies.
void RebuildAllDynamicFontTextures();

// What users of fonts install: the text-mesh caches cleared when any font texture changed, and
// the managed notification of one font's rebuilt texture.
typedef void (*FontTextureChangedFunction)();
typedef void (*FontTextureRebuiltFunction)(Font& font);
void SetFontTextureChangedFunction(FontTextureChangedFunction function);
void SetFontTextureRebuiltFunction(FontTextureRebuiltFunction function);
void NotifyFontTextureChanged();
void InvokeTextureRebuilt(Font& font);
}
