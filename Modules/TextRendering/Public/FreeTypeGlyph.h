#pragma once
// One glyph of one FreeType face: opening a face over font bytes, and rendering a character at
// a size and scale with synthetic italic (a shear) and bold (emboldening) where the face lacks
// them, as an 8-bit grey bitmap. Not reentrant: bitmaps of other depths are converted into one
// shared bitmap.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Rect.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;

namespace TextRendering
{
// Style bits of faces and requests.
enum FontStyleBits : int32_t
{
    kStyleBold = 1,
    kStyleItalic = 2,
};

// A glyph as rendered: the 8-bit grey bitmap (null for an empty glyph), its size and row pitch,
// the quad relative to the cursor and baseline (y up) and the advance.
struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf quad = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    float advance = 0.0f;
};

// The face's style flags as style bits.
int32_t FaceStyleBits(FT_Face face);
// Face 0 of the bytes (which must outlive the face); null after "Failed to load font from memory".
FT_Face OpenMemoryFace(FT_Library library, const void* data, size_t size);
// The load flags of a font rendering mode: 0 and 3 no hinting, 1 default hinting, 2 monochrome;
// any other mode is reported and renders without hinting.
int32_t GetFontLoadFlags(int32_t renderingMode);
// Renders the character of the face at size × scale pixels; false when the face has no glyph
// for it or FreeType fails.
bool RenderFaceGlyph(FT_Library library, FT_Face face, RenderedGlyph& out, uint32_t character, int32_t size, float scale, int32_t style,
                     int32_t renderingMode);
// Frees the shared conversion bitmap.
void ReleaseGlyphConversion(FT_Library library);
}
