#pragma once
// The glyph source of dynamic fonts over FreeType 2: the library's life with the font class, the
// faces of a font's embedded data and of the system's font files, the face chosen for a
// character (the font's names with their style suffixes, its fallback fonts, the fallback name
// list, finally the built-in default font), glyphs rendered with synthetic italic and bold, and a
// dynamic font's ascent and line spacing. Main thread; RenderGlyph is not reentrant.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include "Modules/TextRendering/Public/FreeTypeGlyph.h"

namespace TextRendering
{
class Font;

typedef std::pair<std::string, int32_t> FontFaceKey;

struct FontFaceCache
{
    std::map<FontFaceKey, FT_Face> faces;
};

// The class init and cleanup of the font class.
void InitializeTextRenderingFonts();
void CleanupTextRenderingFonts();
// The library, or null before the class init (or after a failed one).
FT_Library GetFreeTypeLibrary();

// Opens the embedded data's face (once) and computes the ascent and line spacing when unset.
void SetupDynamicFont(Font& font);

// Renders a character at size (0: the font's) × scale in the style; false when no face has it.
bool RenderGlyph(Font& font, RenderedGlyph& out, uint32_t character, int32_t size, float scale, int32_t style);

// The face of the font's names (then the fallback names) that has the character, or null.
FT_Face FindFaceForCharacter(Font& font, int32_t style, uint32_t character);
// The face of a key: the font's cache, its fallback fonts' caches, else the system's fonts.
FT_Face FindFace(Font& font, const FontFaceKey& key);
}
