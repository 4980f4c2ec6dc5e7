/*
 * Turns one character of a FreeType face into an 8-bit grey bitmap with its quad and advance,
 * adding slant or weight when the face lacks the requested style. Sizes are checked before
 * rendering, the bitmap is converted to 256 grey levels if needed, and the measurements are
 * divided by the scale again. The returned pixels belong to the face's glyph slot or to one
 * conversion bitmap shared by all faces, so they must be used before the next glyph is rendered or
 * the conversion is released.
 */
#include "Modules/TextRendering/Public/FreeTypeGlyph.h"
#include <algorithm>
#include <cstdlib>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace TextRendering
{
namespace
{
// Reused by each conversion, which overwrites the pixels of the one before.
FT_Bitmap s_ConvertedBitmap;
bool s_ConvertedBitmapUsed = false;

// A glyph wider or taller than the largest font texture can never be placed on it: such a glyph
// (from a damaged font, whose outline or embedded bitmap may span millions of pixels) is refused
// before its pixels are made or converted.
bool FitsFontTexture(FT_Pos width, FT_Pos rows)
{
    return width <= kMaxFontTextureSize && rows <= kMaxFontTextureSize;
}

// The bitmap as 8-bit grey with 256 levels: the slot's own, or the shared conversion.
const FT_Bitmap* GreyBitmap(FT_Library library, const FT_Bitmap& bitmap)
{
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return &bitmap;
    if (!s_ConvertedBitmapUsed)
    {
        FT_Bitmap_Init(&s_ConvertedBitmap);
        s_ConvertedBitmapUsed = true;
    }
    if (FT_Bitmap_Convert(library, &bitmap, &s_ConvertedBitmap, 4) != 0)
        return nullptr;
    const int32_t grays = s_ConvertedBitmap.num_grays;
    // A bitmap with 2 levels is scaled by 255, giving 0 and 255. The test for more than one level
    // also keeps the division below from dividing by zero.
    if (grays != 256 && grays > 1)
    {
        // The glyph's own bytes only: the rows' padding keeps what an earlier conversion left.
        const float scale = 255.0f / static_cast<float>(grays - 1);
        const size_t pitch = static_cast<size_t>(std::abs(s_ConvertedBitmap.pitch));
        for (size_t row = 0; row < s_ConvertedBitmap.rows; ++row)
            for (uint8_t* p = s_ConvertedBitmap.buffer + row * pitch; p != s_ConvertedBitmap.buffer + row * pitch + s_ConvertedBitmap.width; ++p)
                *p = static_cast<uint8_t>(std::min(scale * static_cast<float>(*p), 255.0f));
    }
    return &s_ConvertedBitmap;
}
}

int32_t FaceStyleBits(FT_Face face)
{
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? kStyleBold : 0) | ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? kStyleItalic : 0);
}

// FreeType reads from the given memory without copying it, so the data must outlive the face.
FT_Face OpenMemoryFace(FT_Library library, const void* data, size_t size)
{
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &face) != 0)
    {
        ErrorString("Failed to load font from memory");
        return nullptr;
    }
    return face;
}

// Besides the hinting choice, the flags carry the render mode in bits 16 to 19, which the glyph
// rendering extracts again.
int32_t GetFontLoadFlags(int32_t renderingMode)
{
    switch (renderingMode)
    {
        case 0:
        case 3: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        default: ErrorString("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

bool RenderFaceGlyph(FT_Library library, FT_Face face, RenderedGlyph& out, uint32_t character, int32_t size, float scale, int32_t style,
                     int32_t renderingMode)
{
    out = RenderedGlyph();
    // In 16.16 fixed point 0x10000 is 1 and 0x4000 a slant of 0.25. The matrix is set for upright
    // glyphs too, because the face keeps the transform of the previous call.
    FT_Matrix matrix = {0x10000, (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0, 0, 0x10000};
    FT_Set_Transform(face, &matrix, nullptr);
    const float pixels = static_cast<float>(size) * scale;
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: size 16 at scale 1.5 gives 24 x
    // 64 = 1536.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixels * 64.0f), 72, 72) != 0)
        return false;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    // Index 0 is the missing-glyph slot, so the character is reported as absent instead of drawn
    // as a box.
    if (glyphIndex == 0)
        return false;
    const int32_t flags = GetFontLoadFlags(renderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        // The control box is found from the outline's points alone, in 1/64 pixel, before any
        // bitmap is allocated.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        if (!FitsFontTexture((box.xMax - box.xMin) / 64, (box.yMax - box.yMin) / 64))
            return false;
    }
    else if (slot->format == FT_GLYPH_FORMAT_BITMAP && !FitsFontTexture(FT_Pos(slot->bitmap.width), FT_Pos(slot->bitmap.rows)))
    {
        return false;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return false;

    float strength = 0.0f;
    if ((style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0)
    {
        // At 110 pixels the glyph grows by 2 pixels; up to 55 pixels it grows by 1.
        strength = std::max(pixels / 55.0f, 1.0f);
        const FT_Pos amount = static_cast<FT_Pos>(strength * 64.0f);
        // The slot's bitmap may be the face's own (embedded bitmaps): the slot takes a copy first.
        if (FT_GlyphSlot_Own_Bitmap(slot) != 0 || FT_Bitmap_Embolden(library, &slot->bitmap, amount, amount) != 0)
            return false;
    }
    const FT_Bitmap* bitmap = GreyBitmap(library, slot->bitmap);
    if (bitmap == nullptr)
        return false;

    out.width = static_cast<int32_t>(bitmap->width);
    out.rows = static_cast<int32_t>(bitmap->rows);
    out.pitch = bitmap->pitch;
    // Emboldening enlarges the bitmap but leaves the slot's top unchanged, so the growth is added
    // here. The height is negative, as y points up.
    out.quad = Rectf(static_cast<float>(slot->bitmap_left) / scale,
                     (static_cast<float>(slot->bitmap_top) + strength) / scale,
                     static_cast<float>(bitmap->width) / scale,
                     -static_cast<float>(bitmap->rows) / scale);
    // The slot's metrics predate the emboldening, so added weight does not widen the advance.
    out.advance = static_cast<float>(slot->metrics.horiAdvance) / 64.0f / scale;
    // A glyph without pixels, such as a space, still succeeds: null bitmap, valid advance.
    out.bitmap = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}

// Needs the library still alive. Clearing the flag lets a later conversion initialise the bitmap
// anew.
void ReleaseGlyphConversion(FT_Library library)
{
    if (s_ConvertedBitmapUsed)
        FT_Bitmap_Done(library, &s_ConvertedBitmap);
    s_ConvertedBitmapUsed = false;
}
}
