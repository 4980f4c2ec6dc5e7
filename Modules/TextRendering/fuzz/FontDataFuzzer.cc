// Fuzz target of font bytes from outside (a font asset's embedded data): the face opens or the
// failure is reported, and every glyph asked of an opened face renders or fails cleanly, in
// every style and rendering mode, with a bitmap inside the size it reports.
#include <cstddef>
#include <cstdint>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Modules/TextRendering/Public/FreeTypeGlyph.h"
#include "Modules/TextRendering/Public/FreeTypeMemory.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    static FT_Library s_Library = nullptr;
    if (s_Library == nullptr && InitializeFreeType(s_Library) != 0)
        return 0;
    FT_Face face = TextRendering::OpenMemoryFace(s_Library, data, size);
    if (face == nullptr)
        return 0;
    const uint32_t characters[] = {'A', 'g', '-', ' ', 0xE9, 0x4E00};
    for (uint32_t character : characters)
        for (int32_t style = 0; style < 4; ++style)
        {
            TextRendering::RenderedGlyph glyph;
            if (!TextRendering::RenderFaceGlyph(s_Library, face, glyph, character, 12 + 8 * style, 1.0f, style, style) || glyph.bitmap == nullptr)
                continue;
            const int32_t pitch = glyph.pitch < 0 ? -glyph.pitch : glyph.pitch;
            VZ_FUZZ_CHECK(glyph.width > 0 && glyph.rows > 0 && pitch >= glyph.width);
            // Every byte of the bitmap is readable (the sanitizer checks the reads).
            volatile uint8_t sum = 0;
            for (int32_t row = 0; row < glyph.rows; ++row)
                for (int32_t column = 0; column < glyph.width; ++column)
                    sum = static_cast<uint8_t>(sum + glyph.bitmap[row * pitch + column]);
        }
    FT_Done_Face(face);
    return 0;
}
