/*
 * Checks which face a dynamic font picks and what the rendered glyph looks like, using the
 * Liberation Sans files and the fonts the system offers. A test makes a font either with embedded
 * bytes and SetupDynamicFont or with a family name alone, then looks at the face cache, the log or
 * the glyph's pixels. Blanking the naming table gives an embedded font a family the system does
 * not have, so styled requests have to be met from its regular face.
 */
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Modules/TextRendering/GetFonts.h"
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/TextRenderingTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using namespace TextRendering;

namespace
{
class GlyphSourceTest : public FontTest
{
protected:
    // A dynamic font of the file's bytes, set up as after loading.
    Font& EmbeddedFont(int32_t size, const char* file = "LiberationSans-Regular.ttf")
    {
        Font& font = NewDynamicFont(size, file);
        SetupDynamicFont(font);
        return font;
    }
    // A dynamic font without data that names a system family.
    Font& NamedFont(const char* family)
    {
        // SetupDynamicFont is left out here: its search for metrics could open more faces and add
        // entries to the cache that a test counts.
        Font& font = NewDynamicFont(16, "");
        font.GetImpl().m_FontNames.push_back(core::string(family));
        return font;
    }
};

// Font files are big-endian: bytes 0x01 0x02 read as 0x0102. The cast to uint8_t keeps a char
// above 0x7F from being sign-extended; at + 1 must lie inside the data.
uint16_t ReadU16(const std::vector<char>& data, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(data[at]) << 8) | static_cast<uint8_t>(data[at + 1]));
}

uint32_t ReadU32(const std::vector<char>& data, size_t at)
{
    return (uint32_t(ReadU16(data, at)) << 16) | ReadU16(data, at + 2);
}

// The font with an empty naming table: FreeType finds no family name.
std::vector<char> WithoutNames(std::vector<char> data)
{
    // The file has its table count at byte 4 and 16-byte table records from byte 12, so record 2
    // starts at 44. A record begins with the tag and has the table's offset at byte 8.
    const uint16_t tables = ReadU16(data, 4);
    for (uint16_t i = 0; i < tables; ++i)
    {
        const size_t record = 12 + size_t(i) * 16;
        if (std::string(&data[record], 4) == "name")
        {
            const uint32_t offset = ReadU32(data, record + 8);
            // Bytes 2 and 3 of the naming table are its record count; zeroing them leaves the
            // file's size and offsets as they were.
            data[offset + 2] = 0;
            data[offset + 3] = 0;
        }
    }
    return data;
}

TEST_F(GlyphSourceTest, ABoldSuffixIsTriedWholeThenAsTheBaseFamilyInBold)
{
    Font& font = NamedFont("Liberation Sans Bold");
    FT_Face face = FindFaceForCharacter(font, 0, 'A');
    ASSERT_NE(nullptr, face);
    EXPECT_STREQ("Liberation Sans", face->family_name);
    EXPECT_NE(0, face->style_flags & FT_STYLE_FLAG_BOLD);
    // The whole name finds no family and that miss leaves no entry, so the one key is the base
    // family with the bold bit.
    ASSERT_EQ(1u, font.GetImpl().m_FaceCache->faces.size());
    EXPECT_EQ(FontFaceKey("Liberation Sans", kStyleBold), font.GetImpl().m_FaceCache->faces.begin()->first);
}

TEST_F(GlyphSourceTest, AFamilyTheSystemLacksFallsBackThroughTheNamesEndingWithLastResort)
{
    const std::vector<core::string>& names = GetFallbackFontNames();
    // The nine fixed names and LastResort make ten; the platform's names come between them and may
    // add more.
    ASSERT_GE(names.size(), 10u);
    EXPECT_STREQ("Arial", names.front().c_str());
    EXPECT_STREQ("Nirmala UI", names[8].c_str());
    EXPECT_STREQ("LastResort", names.back().c_str());

    Font& font = NamedFont("No Such Family");
    FT_Face face = FindFaceForCharacter(font, 0, 'A');
    ASSERT_NE(nullptr, face);
    EXPECT_STREQ("Liberation Sans", face->family_name);
    FT_Face lastResort = FindFace(font, FontFaceKey("LastResort", 0));
    ASSERT_NE(nullptr, lastResort);
    EXPECT_STREQ("Liberation Sans", lastResort->family_name);

    // A character no font has renders as nothing.
    RenderedGlyph glyph;
    EXPECT_EQ(nullptr, FindFaceForCharacter(font, 0, 0x10FFFD));
    EXPECT_FALSE(RenderGlyph(font, glyph, 0x10FFFD, 16, 1.0f, 0));
}

TEST_F(GlyphSourceTest, BoldInARegularFaceIsEmboldenedByOnePixelAndMovesUp)
{
    // A family the system has no bold face of: the regular face serves the bold request.
    Font& font = NewDynamicFont(20, "");
    font.GetImpl().m_FontData = WithoutNames(ReadLiberationFont("LiberationSans-Regular.ttf"));
    SetupDynamicFont(font);
    RenderedGlyph regular, bold;
    ASSERT_TRUE(RenderGlyph(font, regular, 'H', 20, 1.0f, 0));
    // Copied because the next RenderGlyph may reuse the memory the bitmap points to.
    const std::vector<uint8_t> regularPixels(regular.bitmap, regular.bitmap + regular.rows * regular.pitch);
    ASSERT_TRUE(RenderGlyph(font, bold, 'H', 20, 1.0f, kStyleBold));
    // Emboldening adds one column and one row. The extra row is on top, so quad.y rises by 1 while
    // x stays; the quad's height is negative, running down from y.
    EXPECT_EQ(regular.width + 1, bold.width);
    EXPECT_EQ(regular.rows + 1, bold.rows);
    EXPECT_EQ(regular.quad.y + 1.0f, bold.quad.y);
    EXPECT_EQ(regular.quad.x, bold.quad.x);
    EXPECT_EQ(-static_cast<float>(bold.rows), bold.quad.height);

    // The regular glyph is FreeType's own rendering at 20 pixels without hinting.
    FT_Face face = font.GetImpl().m_FaceCache->faces.begin()->second;
    // Clears a transform that an earlier render may have left on the face. The width of 0 in the
    // next call means the same as the height.
    FT_Set_Transform(face, nullptr, nullptr);
    FT_Set_Pixel_Sizes(face, 0, 20);
    ASSERT_EQ(0, FT_Load_Char(face, 'H', FT_LOAD_NO_HINTING | FT_LOAD_RENDER));
    ASSERT_EQ(static_cast<int32_t>(face->glyph->bitmap.width), regular.width);
    ASSERT_EQ(static_cast<int32_t>(face->glyph->bitmap.rows), regular.rows);
    EXPECT_EQ(0, std::memcmp(face->glyph->bitmap.buffer, regularPixels.data(), regularPixels.size()));
    // FreeType gives the advance in 1/64 pixel, so 928 would be 14.5.
    EXPECT_EQ(static_cast<float>(face->glyph->metrics.horiAdvance) / 64.0f, regular.advance);
}

TEST_F(GlyphSourceTest, RenderingModesChooseHintingAndMonochromeBecomesFullGrey)
{
    Font& font = EmbeddedFont(24);
    font.GetImpl().m_FontRenderingMode = 2;
    RenderedGlyph glyph;
    ASSERT_TRUE(RenderGlyph(font, glyph, 'R', 24, 1.0f, 0));
    ASSERT_NE(nullptr, glyph.bitmap);
    int full = 0;
    for (int32_t row = 0; row < glyph.rows; ++row)
        for (int32_t column = 0; column < glyph.width; ++column)
        {
            const uint8_t value = glyph.bitmap[row * glyph.pitch + column];
            EXPECT_TRUE(value == 0 || value == 255) << int(value);
            full += value == 255;
        }
    // Without this, an all-zero bitmap would pass the loop above.
    EXPECT_GT(full, 20);

    font.GetImpl().m_FontRenderingMode = 7;
    // Capture starts after the monochrome render, so the one entry comes from mode 7, which logs
    // and still renders.
    ScopedLogCapture log;
    EXPECT_TRUE(RenderGlyph(font, glyph, 'R', 24, 1.0f, 0));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Unknown font rendering mode.", log.GetEntries()[0].message);
}

TEST_F(GlyphSourceTest, AnEmbeddedFontWithoutFamilyIsRegisteredUnderAPlaceholderName)
{
    Font& font = NewDynamicFont(16, "");
    font.GetImpl().m_FontData = WithoutNames(ReadLiberationFont("LiberationSans-Regular.ttf"));
    SetupDynamicFont(font);
    ASSERT_FALSE(font.GetImpl().m_FontNames.empty());
    EXPECT_STREQ("Unreadeable font name.", font.GetImpl().m_FontNames[0].c_str());
    ASSERT_EQ(1u, font.GetImpl().m_FaceCache->faces.count(FontFaceKey("Unreadeable font name.", 0)));
    RenderedGlyph glyph;
    EXPECT_TRUE(RenderGlyph(font, glyph, 'x', 16, 1.0f, 0));
}

TEST_F(GlyphSourceTest, BadFontBytesAreReportedAndTheFallbacksStillRender)
{
    Font& font = NewDynamicFont(16, "");
    std::vector<char> data = ReadLiberationFont("LiberationSans-Regular.ttf");
    // 100 bytes hold the 12-byte header and five and a half table records, so the tables
    // themselves are gone.
    data.resize(100);
    font.GetImpl().m_FontData = data;
    ScopedLogCapture log;
    SetupDynamicFont(font);
    ASSERT_FALSE(log.GetEntries().empty());
    EXPECT_EQ("Failed to load font from memory", log.GetEntries()[0].message);
    // No face of the bytes: the font has no family of its own.
    EXPECT_TRUE(font.GetImpl().m_FontNames.empty());
    RenderedGlyph glyph;
    EXPECT_TRUE(RenderGlyph(font, glyph, 'A', 16, 1.0f, 0));
}

TEST_F(GlyphSourceTest, ABoldFaceOfItsOwnIsNotEmboldenedAndItalicShearsARegularFace)
{
    Font& bold = EmbeddedFont(20, "LiberationSans-Bold.ttf");
    // A bold face is cached under its style and, opened again, as the family's regular.
    EXPECT_EQ(2u, bold.GetImpl().m_FaceCache->faces.size());
    RenderedGlyph plain, asked;
    ASSERT_TRUE(RenderGlyph(bold, plain, 'H', 20, 1.0f, 0));
    ASSERT_TRUE(RenderGlyph(bold, asked, 'H', 20, 1.0f, kStyleBold));
    // Both requests draw from a bold face, the first through the copy kept under style 0; equal
    // widths show that no extra column was added.
    EXPECT_EQ(plain.width, asked.width);

    // The system has no italic face of this family: the regular face is sheared.
    Font& regular = NewDynamicFont(20, "");
    regular.GetImpl().m_FontData = WithoutNames(ReadLiberationFont("LiberationSans-Regular.ttf"));
    SetupDynamicFont(regular);
    RenderedGlyph upright, slanted;
    ASSERT_TRUE(RenderGlyph(regular, upright, 'l', 20, 1.0f, 0));
    ASSERT_TRUE(RenderGlyph(regular, slanted, 'l', 20, 1.0f, kStyleItalic));
    // More than one pixel is asked for, so that the one column emboldening adds would not pass for
    // a shear.
    EXPECT_GT(slanted.width, upright.width + 1);
}
}
