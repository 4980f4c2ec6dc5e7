/*
 * Caches texts in dynamic fonts and compares the stored pixels, rectangles and texture sizes with
 * what RenderGlyph yields directly. The fixture fills a font through CacheFontForText, finds the
 * entry with FindCharacter and reads the glyph back out of the texture, so packing, lookup and
 * texture contents are checked together. Other tests look at the packer's sizes after growth, at
 * logged reports, at markup and at fonts read from damaged data. SetupDynamicFont comes before
 * text that is expected to be cached in a dynamic font.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Modules/TextRendering/TextRenderingTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace TextRendering;

namespace
{
// Widens each byte to one 16-bit unit without decoding it, so the argument has to be plain ASCII.
std::u16string Text(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Printable()
{
    // Codes 33 to 126, 94 characters. The space is left out because it has no pixels to compare.
    std::u16string text;
    for (char16_t c = 33; c < 127; ++c)
        text.push_back(c);
    return text;
}

class FontTextureTest : public FontTest
{
protected:
    // Size 0 stands for the font's own size, so a lookup afterwards has to name that size or pass
    // 0 as well.
    bool Cache(Font& font, const std::u16string& text, int32_t size = 0, int32_t style = 0)
    {
        return CacheFontForText(font, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), size, style, nullptr, 1.0f);
    }
    // Copies a freshly rendered glyph into tightly packed rows, so that it can be compared with ==
    // against what Packed returns.
    static std::vector<uint8_t> Rendered(Font& font, uint32_t character, int32_t size, RenderedGlyph& glyph)
    {
        EXPECT_TRUE(RenderGlyph(font, glyph, character, size, 1.0f, 0));
        std::vector<uint8_t> pixels;
        // Rows start pitch bytes apart but only width of them are pixels: with width 9 and pitch
        // 12 the rows begin at 0, 12 and 24, and the 3 bytes after each are skipped.
        for (int32_t row = 0; row < glyph.rows; ++row)
            pixels.insert(pixels.end(), glyph.bitmap + row * glyph.pitch, glyph.bitmap + row * glyph.pitch + glyph.width);
        return pixels;
    }
    // The texture pixels of a packed character's glyph (inside the padding).
    std::vector<uint8_t> Packed(Font& font, const CharacterInfo& entry, int32_t& width, int32_t& rows)
    {
        const float w = static_cast<float>(TextureOf(font).GetDataWidth());
        const float h = static_cast<float>(TextureOf(font).GetDataHeight());
        const int32_t padding = font.GetImpl().m_CharacterPadding;
        // The rectangle is stored as fractions of the texture. Rounding, not truncation, brings
        // back the whole pixel when the float product lands just below it.
        const int32_t x = static_cast<int32_t>(std::lround(entry.uv.x * w));
        // The stored height is negative, so y + height is the edge with the lowest row number. In
        // a 256 texture, y = 20/256 and height = -20/256 give row 0 and, with padding 1, 20 - 2 =
        // 18 glyph rows.
        const int32_t top = static_cast<int32_t>(std::lround((entry.uv.y + entry.uv.height) * h));
        width = static_cast<int32_t>(std::lround(entry.uv.width * w)) - 2 * padding;
        rows = static_cast<int32_t>(std::lround(-entry.uv.height * h)) - 2 * padding;
        std::vector<uint8_t> pixels;
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column = 0; column < width; ++column)
                pixels.push_back(PixelAt(font, x + padding + column, top + padding + row));
        return pixels;
    }
    // Looks up with style 0 and one pixel per unit, the values Cache uses by default. A glyph
    // cached with another style is not found here.
    const CharacterInfo* Entry(Font& font, uint32_t character, int32_t size)
    {
        return font.GetImpl().FindCharacter(character, size, 0, nullptr, 1.0f);
    }
};

TEST_F(FontTextureTest, AFreshFontRebuildsAt256WithRegionSide128AndPacksTheFirstGlyphAtTheOrigin)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    ASSERT_TRUE(Cache(font, Text("A")));
    EXPECT_EQ(256u, font.GetImpl().m_Packer.m_TextureWidth);
    EXPECT_EQ(256u, font.GetImpl().m_Packer.m_TextureHeight);
    // 8 x the font size of 16 gives 128, so a 256 x 256 texture holds four regions.
    EXPECT_EQ(128u, font.GetImpl().m_Packer.m_RegionSide);
    EXPECT_EQ(256, TextureOf(font).GetDataWidth());
    EXPECT_EQ(1, TextureOf(font).GetStoredTextureFormat());
    EXPECT_TRUE(TextureOf(font).IsDynamicFontTexture());

    // The text was cached with size 0, and the record carries the resolved size 16.
    const CharacterInfo* entry = Entry(font, 'A', 16);
    ASSERT_NE(nullptr, entry);
    EXPECT_FALSE(entry->flipped);
    EXPECT_EQ(0.0f, entry->uv.x);
    EXPECT_FLOAT_EQ(0.0f, entry->uv.y + entry->uv.height);
    RenderedGlyph glyph;
    const std::vector<uint8_t> expected = Rendered(font, 'A', 16, glyph);
    int32_t width = 0, rows = 0;
    EXPECT_EQ(expected, Packed(font, *entry, width, rows));
    EXPECT_EQ(glyph.width, width);
    EXPECT_EQ(glyph.rows, rows);
    // The quad grows by the padding; the advance is rounded.
    EXPECT_EQ(glyph.quad.x - 1.0f, entry->vert.x);
    // With padding 1 the left edge moves from x to x - 1 and the top edge from y to y + 1.
    EXPECT_EQ(glyph.quad.y + 1.0f, entry->vert.y);
    // Adding a half before the floor rounds to the nearest whole pixel: 10.4 becomes 10 and 10.5
    // becomes 11.
    EXPECT_EQ(std::floor(glyph.advance + 0.5f), entry->advance);
}

TEST_F(FontTextureTest, EveryPackedGlyphMatchesFreeTypeAndNoneOverlap)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    ASSERT_TRUE(Cache(font, Printable()));
    for (char16_t c : Printable())
    {
        SCOPED_TRACE(static_cast<char>(c));
        // Cached with size 0, so the entries are found under the font's size 16.
        const CharacterInfo* entry = Entry(font, c, 16);
        ASSERT_NE(nullptr, entry);
        RenderedGlyph glyph;
        std::vector<uint8_t> expected = Rendered(font, c, 16, glyph);
        int32_t width = 0, rows = 0;
        const std::vector<uint8_t> packed = Packed(font, *entry, width, rows);
        if (entry->flipped)
        {
            // Stored turned: stored (i, j) is rendered (W - 1 - j, H - 1 - i).
            ASSERT_EQ(glyph.rows, width);
            // For a glyph 5 wide and 2 high the stored form is 2 wide and 5 high. Stored (0, 0)
            // takes expected[1 * 5 + 4], the last rendered pixel, and stored (1, 4) takes
            // expected[0], the first.
            std::vector<uint8_t> turned(expected.size());
            for (int32_t j = 0; j < rows; ++j)
                for (int32_t i = 0; i < width; ++i)
                    turned[j * width + i] = expected[(glyph.rows - 1 - i) * glyph.width + (glyph.width - 1 - j)];
            expected = turned;
        }
        EXPECT_EQ(expected, packed);
    }
    // The packer clears this list whenever it moves to another region, so it holds the rectangles
    // of the current region only, in coordinates relative to that region.
    const std::vector<PackerRect>& placed = font.GetImpl().m_Packer.m_PlacedRects;
    // Each pair is compared once. The comparisons are strict, so rectangles that merely share an
    // edge count as apart.
    for (size_t a = 0; a < placed.size(); ++a)
        for (size_t b = a + 1; b < placed.size(); ++b)
            EXPECT_FALSE(placed[a].x < placed[b].x + placed[b].width && placed[b].x < placed[a].x + placed[a].width &&
                         placed[a].y < placed[b].y + placed[b].height && placed[b].y < placed[a].y + placed[a].height);
}

TEST_F(FontTextureTest, AWideGlyphIsStoredTurnedWithANegativeHeightRectangle)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    ASSERT_TRUE(Cache(font, Text("-")));
    const CharacterInfo* entry = Entry(font, '-', 16);
    ASSERT_NE(nullptr, entry);
    RenderedGlyph glyph;
    Rendered(font, '-', 16, glyph);
    // The precondition of the test: the dash must be wider than high, since that is the shape
    // stored turned.
    ASSERT_LT(glyph.rows, glyph.width);
    EXPECT_TRUE(entry->flipped);
    EXPECT_LT(entry->uv.height, 0.0f);
    // Turning swaps the sides, and padding adds one pixel on each of them. A glyph 5 wide and 2
    // high would give a width of 4/256 and a height of -7/256.
    EXPECT_FLOAT_EQ((glyph.rows + 2.0f) / 256.0f, entry->uv.width);
    EXPECT_FLOAT_EQ(-(glyph.width + 2.0f) / 256.0f, entry->uv.height);
}

TEST_F(FontTextureTest, ControlCharactersAreNeverPacked)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    // The four codes below 32 are skipped, while the space, code 32, gets an entry although it
    // draws nothing.
    ASSERT_TRUE(Cache(font, std::u16string(u"\x01\x1f\n\tA ")));
    std::vector<int32_t> indices;
    // The start offset is 0, so an index equals its character code. The set is sorted, which puts
    // the space (32) ahead of 'A' (65).
    for (const CharacterInfo& entry : font.GetImpl().GetCharacterSet())
        indices.push_back(entry.index);
    EXPECT_EQ((std::vector<int32_t>{' ', 'A'}), indices);
}

TEST_F(FontTextureTest, GrowingDoublesTheShorterSideAndWidensTheRegion)
{
    Font& font = NewDynamicFont(16);
    // Width, height and region side after each further call. The square 512 x 512 gets taller
    // first, to 512 x 1024, and the next call widens it to 1024 x 1024.
    const uint32_t expected[][3] = {{256, 512, 64}, {512, 512, 128}, {512, 1024, 128}, {1024, 1024, 128}};
    int32_t hint = 16;
    for (const auto& e : expected)
    {
        GrowFontTexture(font, hint);
        EXPECT_EQ(e[0], font.GetImpl().m_Packer.m_TextureWidth);
        EXPECT_EQ(e[1], font.GetImpl().m_Packer.m_TextureHeight);
        EXPECT_EQ(e[2], font.GetImpl().m_Packer.m_RegionSide);
        // The larger hint takes the region side from 64 to 128 on the second call; repeating the
        // same hint then leaves it at 128.
        hint = 32;
    }
}

TEST_F(FontTextureTest, MoreTextGrowsTheTextureStepByStepAndKeepsWhatIsInUse)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    ASSERT_TRUE(Cache(font, Printable(), 40));
    EXPECT_EQ(256u, font.GetImpl().m_Packer.m_TextureWidth);
    EXPECT_EQ(512u, font.GetImpl().m_Packer.m_TextureHeight);
    // Adds 94 glyphs of another size within the same frame, so the texture has to make room for
    // both sets and the width, now the shorter side, doubles.
    ASSERT_TRUE(Cache(font, Printable(), 44));
    EXPECT_EQ(512u, font.GetImpl().m_Packer.m_TextureWidth);
    EXPECT_EQ(512u, font.GetImpl().m_Packer.m_TextureHeight);
    // The characters of this frame survived the rebuild.
    EXPECT_NE(nullptr, Entry(font, 'A', 40));
    EXPECT_NE(nullptr, Entry(font, 'A', 44));
}

TEST_F(FontTextureTest, AtTheMaximumSizeTheFailureIsLoggedOncePerCall)
{
    // The limit equals the size a fresh texture starts with, which leaves no room to grow.
    GetGraphicsCaps().maxTextureSize = 256;
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    // A small text still fits at the limit, so the failures below come from the amount of text and
    // not from the limit itself.
    ASSERT_TRUE(Cache(font, Text("A")));
    const std::string message =
        "Failed to update dynamic font (Test Font) texture; all the needed characters do not fit onto a single texture (max size 256). "
        "Try using less text or a smaller font size.";
    // The second round shows that a failed call leaves the font able to fail the same way again:
    // one more message and an unchanged texture size.
    for (int call = 0; call < 2; ++call)
    {
        // A new capture for each round makes the count of one apply to a single call.
        ScopedLogCapture log;
        EXPECT_FALSE(Cache(font, Printable(), 60));
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ(message, log.GetEntries()[0].message);
        EXPECT_EQ(256u, font.GetImpl().m_Packer.m_TextureWidth);
        EXPECT_EQ(256u, font.GetImpl().m_Packer.m_TextureHeight);
    }
}

TEST_F(FontTextureTest, MarkupSizesAndStylesAreCachedAndTagCharactersAreNot)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    const std::u16string text = u"<size=30>x</size>y";
    std::vector<RichTextTag> tags;
    std::vector<RichTextLink> links;
    ParseRichTextTags(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), tags, links);
    ASSERT_TRUE(CacheFontForText(font, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), 0, 0, &tags, 1.0f));
    // Just x at 30 and y at the font's own 16. Had the letters of the tags been cached too, the
    // set would be larger.
    EXPECT_EQ(2u, font.GetImpl().GetCharacterSet().size());
    EXPECT_NE(nullptr, Entry(font, 'x', 30));
    EXPECT_NE(nullptr, Entry(font, 'y', 16));
    EXPECT_EQ(nullptr, Entry(font, 's', 30));
}

// A dynamic font stored with a damaged start offset, spacing or padding (each once overflowed the
// index of a character or the rectangle of a packed glyph) is named when read and packs its
// glyphs as a font with the field's default does.
TEST_F(FontTextureTest, AFontStoredWithDamagedPackingFieldsIsNamedAndPacksAsWithTheirDefaults)
{
    // The tolerant read further down relies on these conversions being registered.
    serialize_test::RegisterConversionsForTests();
    using Field = int32_t FontImpl::*;
    const struct
    {
        // A pointer to member lets one loop damage a different field in each case.
        Field field;
        int32_t stored;
        const char* report;
    } cases[] = {
        {&FontImpl::m_AsciiStartOffset,
         std::numeric_limits<int32_t>::min(),
         "Font 'Test Font' has an invalid m_AsciiStartOffset (-2147483648); 0 is used"},
        {&FontImpl::m_CharacterSpacing,
         std::numeric_limits<int32_t>::max(),
         "Font 'Test Font' has an invalid m_CharacterSpacing (2147483647); 0 is used"},
        {&FontImpl::m_CharacterPadding,
         std::numeric_limits<int32_t>::max(),
         "Font 'Test Font' has an invalid m_CharacterPadding (2147483647); 1 is used"},
        {&FontImpl::m_CharacterPadding, 1 | 1 << 30, "Font 'Test Font' has an invalid m_CharacterPadding (1073741825); 1 is used"},
    };
    // In the last case the shift binds before the or, giving 1073741825. Twice that is 2147483650,
    // beyond an int32, and its low 32 bits are 2, the same as twice a padding of 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.report);
        // The face's bytes are given to the copy after the read, so that the stored form stays small.
        Font& font = NewDynamicFont(16, "");
        font.GetImpl().*c.field = c.stored;
        const serialize_test::StoredForm form = serialize_test::StoreObject(font);
        // Created with size 0, so the size 16 used in the lookups below can only have come from
        // the stored form.
        Font& copy = NewDynamicFont(0, "");
        {
            ScopedLogCapture log;
            serialize_test::ReadObjectTolerantly(form, copy);
            // Exactly one report: the undamaged fields pass their range checks silently.
            ASSERT_EQ(1u, log.GetEntries().size());
            EXPECT_EQ(c.report, log.GetEntries()[0].message);
        }
        // The bytes have to be in place before SetupDynamicFont runs, as the glyphs are rendered
        // from them.
        copy.GetImpl().m_FontData = ReadLiberationFont("LiberationSans-Regular.ttf");
        SetupDynamicFont(copy);
        ASSERT_TRUE(Cache(copy, Text("Ab")));
        for (const char character : {'A', 'b'})
        {
            const CharacterInfo* entry = Entry(copy, static_cast<uint32_t>(character), 16);
            ASSERT_NE(nullptr, entry);
            RenderedGlyph glyph;
            const std::vector<uint8_t> expected = Rendered(copy, static_cast<uint32_t>(character), 16, glyph);
            // The 2 is the padding of 1 on both sides, which holds in each case, either as stored
            // or as the fallback. Width maps to width because neither letter is stored turned.
            EXPECT_FLOAT_EQ((glyph.width + 2.0f) / 256.0f, entry->uv.width);
            int32_t width = 0, rows = 0;
            EXPECT_EQ(expected, Packed(copy, *entry, width, rows));
        }
    }
}

TEST_F(FontTextureTest, AFixedSheetFontNeedsNoCachingAndAFontWithoutTextureFails)
{
    Font& sheet = NewFont(16);
    EXPECT_TRUE(Cache(sheet, Text("abc")));
    Font& font = NewDynamicFont(16);
    // With no texture there is nowhere to put the glyphs, so the call has to return false.
    font.SetTexture(nullptr);
    EXPECT_FALSE(Cache(font, Text("abc")));
}
}
