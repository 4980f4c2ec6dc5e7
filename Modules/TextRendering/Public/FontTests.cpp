#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextRenderingTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

using TextRendering::CharacterInfo;
using TextRendering::Font;

namespace
{
// The quad is as wide as the advance and equally tall, with a negative height because y points up
// and the quad hangs down from its top edge. Index -1 and size 0 are the unset values that the
// rebuild of the character set replaces with the record's position and the font's size.
CharacterInfo Record(int32_t index, float advance, int32_t size = 0)
{
    CharacterInfo record;
    record.index = index;
    record.advance = advance;
    record.size = size;
    record.vert = Rectf(0.0f, 0.0f, advance, -advance);
    return record;
}

// The stored form of a version-4 font: no "m_Descent" yet.
struct FontVersion4
{
    // Carries the asset's own type name, since this data is read back into a Font.
    static constexpr const char* kSerializedTypeName = "Font";
    core::string m_Name = core::string("Old");
    // Together with the ascent of 11 this gives the expected descent: 11 - 14 = -3.
    float m_LineSpacing = 14.0f;
    float m_FontSize = 12.0f;
    float m_Ascent = 11.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_Ascent, "m_Ascent");
    }
};

// The stored form of a version-3 grid font: X x Y cells with a per-character kerning.
struct FontVersion3
{
    static constexpr const char* kSerializedTypeName = "Font";
    core::string m_Name = core::string("Grid");
    float m_FontSize = 12.0f;
    int32_t m_AsciiStartOffset = 32;
    bool m_GridFont = true;
    int32_t m_FontCountX = 16;
    int32_t m_FontCountY = 16;
    // Keyed by character code, not by cell: with the start offset of 32, an entry for 35 belongs
    // to cell 3.
    std::vector<std::pair<int32_t, float>> m_PerCharacterKerning;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_GridFont, "m_GridFont");
        // The flag before this is a single bool, so the stream is padded before the integers that
        // follow.
        transfer.Align();
        transfer.Transfer(m_FontCountX, "m_FontCountX");
        transfer.Transfer(m_FontCountY, "m_FontCountY");
        transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
    }
};

class FontAssetTest : public FontTest
{
};

TEST_F(FontAssetTest, CharacterIndicesFollowTheStartOffsetAndTheCaseConversion)
{
    Font& font = NewFont(16);
    EXPECT_EQ(128, Font::GetClassTypeStatic().classID);
    // Conversion comes first, the offset second: with offset 32 and conversion 1, 'z' becomes 'Z'
    // (90) and then 90 - 32 = 58. Conversion 1 maps to upper case and 2 to lower case, and letters
    // already in that case stay as they are. In the last row 0x80000005 - 0xFFFF = 0x7FFF0006.
    const struct
    {
        int32_t startOffset;
        int32_t convertCase;
        uint32_t character;
        int32_t index;
    } cases[] = {
        {32, 0, ' ', 0},
        {32, 0, 'A', 33},
        {0, 0, 'a', 'a'},
        {0, 1, 'a', 'A'},
        {0, 1, 'A', 'A'},
        {0, 2, 'A', 'a'},
        {0, 2, 'a', 'a'},
        {32, 1, 'z', 58},
        {0, 1, 0x161, 'A'}, // low byte a-z: 0x61 + 224 -> 0x41
        // A script's character far from the offset wraps as the unsigned index it is compared as.
        {32, 0, 0x80000000u, 0x7FFFFFE0},
        {0xFFFF, 0, 0x80000005u, 0x7FFF0006},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.character);
        // Both fields take effect on the next call; no rebuild of the character set is needed,
        // because the index is computed from them each time.
        font.GetImpl().m_AsciiStartOffset = c.startOffset;
        font.GetImpl().m_ConvertCase = c.convertCase;
        EXPECT_EQ(c.index, font.MapCharacterIndex(c.character));
    }
}

TEST_F(FontAssetTest, LookupsOfAFixedSheetFontKeepItsSizeAndReportIgnoredSizeAndStyle)
{
    Font& font = NewFont(16);
    font.GetImpl().m_AsciiStartOffset = 32;
    font.GetImpl().m_ConvertCase = 1;
    // Tracking multiplies the stored advance, so the records' 3 and 7 are expected below as 6 and
    // 14.
    font.GetImpl().m_Tracking = 2.0f;
    font.GetImpl().m_CharacterRects.push_back(Record(-1, 3.0f)); // position 0: the space
    font.GetImpl().m_CharacterRects.push_back(Record('A' - 32, 7.0f));
    font.GetImpl().m_CharacterRects.push_back(Record('A' - 32, 9.0f)); // same key: the first stays
    // Builds the sorted set that the lookups search; records pushed into the table are not found
    // before this. The first record has index -1 and takes its position 0, which is where ' ' - 32
    // leads.
    font.AwakeFromLoad(kAwakeFromLoadReadFromFile);

    uint32_t errors = 0;
    EXPECT_EQ(6.0f, font.GetCharacterAdvance(' ', 0, 0, &errors, 1.0f));
    // 'a' is converted to 'A' and finds index 65 - 32 = 33. Passing 16, the font's own size,
    // counts the same as passing 0 and sets no error bit.
    EXPECT_EQ(14.0f, font.GetCharacterAdvance('a', 16, 0, &errors, 1.0f));
    EXPECT_EQ(14.0f, font.GetCharacterAdvance('A', 0, 0, &errors, 1.0f));
    EXPECT_EQ(0u, errors);
    // A foreign size still finds the glyph at its stored size; the mask is the only sign that 20
    // was not honoured.
    EXPECT_EQ(14.0f, font.GetCharacterAdvance('A', 20, 0, &errors, 1.0f));
    EXPECT_EQ(uint32_t(Font::kErrorSizeIgnored), errors);
    // Cleared so that the next check sees the style bit alone.
    errors = 0;
    EXPECT_TRUE(font.HasCharacterInTexture('A', 0, 1, &errors, 1.0f));
    EXPECT_EQ(uint32_t(Font::kErrorStyleIgnored), errors);
    EXPECT_FALSE(font.HasCharacter('B'));
    EXPECT_TRUE(font.HasCharacter('a'));

    Rectf vert, uv;
    // Starts as true so that the check below proves a failed lookup writes the flag as well as the
    // rectangles.
    bool flipped = true;
    // 'Q' has no record. The caller gets empty rectangles and a zero advance instead of an error,
    // and may pass null for the mask.
    font.GetCharacterRenderInfo('Q', 0, 0, vert, uv, flipped, nullptr, 1.0f);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), vert);
    EXPECT_FALSE(flipped);
    EXPECT_EQ(0.0f, font.GetCharacterAdvance('Q', 0, 0, nullptr, 1.0f));
}

TEST_F(FontAssetTest, KerningCountsOnlyWhenBothCharactersMatch)
{
    Font& font = NewFont(16);
    // The pairs leave a gap on purpose. A search for ('A', 'W') stops at ('A', 'X'), the first
    // pair not less than it, and must reject that neighbour; a search for ('B', 'V') runs past the
    // end of the map.
    font.GetImpl().m_KerningValues[TextRendering::KerningPair('A', 'V')] = -1.5f;
    font.GetImpl().m_KerningValues[TextRendering::KerningPair('A', 'X')] = -0.5f;
    ASSERT_NE(nullptr, font.FindKerning('A', 'V'));
    EXPECT_EQ(-1.5f, *font.FindKerning('A', 'V'));
    EXPECT_EQ(nullptr, font.FindKerning('A', 'W'));
    EXPECT_EQ(nullptr, font.FindKerning('B', 'V'));
}

TEST_F(FontAssetTest, StoredFormRoundTripsAndADynamicFontStoresNoTable)
{
    serialize_test::RegisterConversionsForTests();
    Font& font = NewFont(16);
    font.SetLineSpacing(18.0f);
    font.GetImpl().m_CharacterRects.push_back(Record(5, 4.0f));
    font.GetImpl().m_KerningValues[TextRendering::KerningPair('T', 'o')] = -2.0f;
    font.GetImpl().m_FontNames.push_back(core::string("Liberation Sans"));
    font.GetImpl().m_Ascent = 12.0f;
    font.GetImpl().m_Descent = -4.0f;
    const serialize_test::StoredForm form = serialize_test::StoreObject(font);

    // Created with size 0, so the 16 expected below can only come from the stored data.
    Font& copy = NewFont(0);
    serialize_test::ReadObjectTolerantly(form, copy);
    EXPECT_EQ(16, copy.GetFontSize());
    EXPECT_EQ(18.0f, copy.GetLineSpacing());
    ASSERT_EQ(1u, copy.GetImpl().m_CharacterRects.size());
    EXPECT_EQ(4.0f, copy.GetImpl().m_CharacterRects[0].advance);
    EXPECT_EQ(-4.0f, copy.GetImpl().m_Descent);
    ASSERT_NE(nullptr, copy.FindKerning('T', 'o'));
    ASSERT_EQ(1u, copy.GetImpl().m_FontNames.size());

    // The same source font, now marked dynamic, is stored again. Its record is left out of the
    // stored data while the font in memory keeps it, as the last check shows.
    font.GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    Font& dynamicCopy = NewFont(0);
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(font), dynamicCopy);
    EXPECT_TRUE(dynamicCopy.IsDynamic());
    EXPECT_TRUE(dynamicCopy.GetImpl().m_CharacterRects.empty());
    EXPECT_EQ(1u, font.GetImpl().m_CharacterRects.size());
}

TEST_F(FontAssetTest, VersionFourDataWithoutDescentGetsAscentMinusLineSpacing)
{
    serialize_test::RegisterConversionsForTests();
    FontVersion4 old;
    const serialize_test::StoredForm form = serialize_test::Store(old);
    Font& font = NewFont(0);
    serialize_test::ReadObjectTolerantly(form, font);
    EXPECT_EQ(12, font.GetFontSize());
    // The descent is negative because it lies below the baseline; here it is -3.
    EXPECT_EQ(11.0f - 14.0f, font.GetImpl().m_Descent);
}

// The texture code takes 8 x the size: a size whose 8 x an int32 does not hold is refused too.
// A grid's cells are table indices of 16-bit character codes: at most 65536 of them (past that
// the count's product overflowed, or billions of records were made); a kerning entry's character
// far from the start offset is compared without overflow.
TEST_F(FontAssetTest, AGridFontOfMoreCellsThanCharacterCodesIsNamedAndHasNoCells)
{
    serialize_test::RegisterConversionsForTests();
    // The columns are checked first and the rows against what the columns leave. 256 x 257 = 65792
    // exceeds 65536, so the rows are blamed, while 65537 x 1 fails on the columns already. 65536 x
    // 65536 is 2^32, which a 32-bit product would turn into 0, so it also tests that the limit is
    // not checked on a wrapped product.
    const struct
    {
        int32_t x;
        int32_t y;
        size_t cells;
        const char* error;
    } cases[] = {
        {16, 16, 256, nullptr},
        {65536, 1, 65536, nullptr},
        {256, 257, 0, "Font 'Grid' has an invalid m_FontCountY (257); 0 is used"},
        {300, 300, 0, "Font 'Grid' has an invalid m_FontCountY (300); 0 is used"},
        {65537, 1, 0, "Font 'Grid' has an invalid m_FontCountX (65537); 0 is used"},
        {65536, 65536, 0, "Font 'Grid' has an invalid m_FontCountY (65536); 0 is used"},
        {-1, 16, 0, "Font 'Grid' has an invalid m_FontCountX (-1); 0 is used"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        FontVersion3 old;
        old.m_FontCountX = c.x;
        old.m_FontCountY = c.y;
        // Subtracting the offset of 32 from the smallest int32 would overflow, so that entry must
        // be skipped without touching a cell. The second entry lands in cell 35 - 32 = 3.
        old.m_PerCharacterKerning = {{std::numeric_limits<int32_t>::min(), 9.0f}, {32 + 3, 0.5f}};
        const serialize_test::StoredForm form = serialize_test::Store(old);
        Font& font = NewFont(0);
        ScopedLogCapture log;
        serialize_test::ReadObjectTolerantly(form, font);
        ASSERT_EQ(c.cells, font.GetImpl().m_CharacterRects.size());
        // Cell 0 has no kerning entry and keeps the advance of 1, while cell 3 takes its 0.5.
        // Refused grids have no cells to look at.
        if (c.cells > 3)
        {
            EXPECT_EQ(1.0f, font.GetImpl().m_CharacterRects[0].advance);
            EXPECT_EQ(0.5f, font.GetImpl().m_CharacterRects[3].advance);
        }
        // Exactly one message per refused grid: zeroing one count must not lead to a complaint
        // about the other.
        ASSERT_EQ(c.error != nullptr ? 1u : 0u, log.GetEntries().size());
        if (c.error != nullptr)
        {
            EXPECT_EQ(c.error, log.GetEntries()[0].message);
        }
    }
}

TEST_F(FontAssetTest, AStoredFontSizeOutsideTheIntegersIsRefusedAndNamed)
{
    serialize_test::RegisterConversionsForTests();
    // The limit is 2^28 = 268435456, whose eightfold is 2^31, one more than an int32 holds. The
    // rows use neighbouring floats: 268435440 is the last one below the limit, and -268435488 the
    // first one past -2^28, which itself still fits because 8 x -2^28 is exactly the smallest
    // int32. NaN and the infinities have no integer value at all. Fractions are cut off, so 12.75
    // reads as 12.
    const struct
    {
        float stored;
        int32_t size;
        const char* error;
    } cases[] = {{12.75f, 12, nullptr},
                 {268435440.0f, 268435440, nullptr},
                 {-268435456.0f, -268435456, nullptr},
                 {268435456.0f, 0, "Font 'Old' has an invalid font size (2.68435e+08)"},
                 {-268435488.0f, 0, "Font 'Old' has an invalid font size (-2.68435e+08)"},
                 {-2147483648.0f, 0, "Font 'Old' has an invalid font size (-2.14748e+09)"},
                 {std::numeric_limits<float>::quiet_NaN(), 0, "Font 'Old' has an invalid font size (nan)"},
                 {std::numeric_limits<float>::infinity(), 0, "Font 'Old' has an invalid font size (inf)"},
                 {2147483648.0f, 0, "Font 'Old' has an invalid font size (2.14748e+09)"},
                 {-3e9f, 0, "Font 'Old' has an invalid font size (-3e+09)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        FontVersion4 old;
        old.m_FontSize = c.stored;
        const serialize_test::StoredForm form = serialize_test::Store(old);
        Font& font = NewFont(0);
        ScopedLogCapture log;
        serialize_test::ReadObjectTolerantly(form, font);
        EXPECT_EQ(c.size, font.GetFontSize());
        ASSERT_EQ(c.error != nullptr ? 1u : 0u, log.GetEntries().size());
        if (c.error != nullptr)
        {
            EXPECT_EQ(c.error, log.GetEntries()[0].message);
            // The message also carries the instance of the font being read, which ties it to the
            // object in memory.
            EXPECT_EQ(font.GetInstanceID(), log.GetEntries()[0].instanceID);
        }
    }
}

// The stored integers the text code computes with, read at the ends of the ranges its sums need
// and past them: a value outside is named with the font and read as the field's default.
TEST_F(FontAssetTest, StoredIntegersOutsideTheRangesTheirUsesNeedAreNamedAndReadAsTheirDefaults)
{
    serialize_test::RegisterConversionsForTests();
    using Field = int32_t TextRendering::FontImpl::*;
    // Pointers to members let one loop write and check three different fields through the same
    // table.
    const Field offset = &TextRendering::FontImpl::m_AsciiStartOffset;
    const Field spacing = &TextRendering::FontImpl::m_CharacterSpacing;
    const Field padding = &TextRendering::FontImpl::m_CharacterPadding;
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    // Accepted are 0 to 65535 for the offset and 0 to 4096 for spacing and padding, ends included.
    // A refused padding reads as 1, not 0, because 1 is that field's default, although a stored 0
    // is valid and stays 0.
    const struct
    {
        Field field;
        int32_t stored;
        int32_t read;
        const char* error;
    } cases[] = {
        {offset, 32, 32, nullptr},
        {offset, 0xFFFF, 0xFFFF, nullptr},
        {offset, kMin, 0, "Font 'Test Font' has an invalid m_AsciiStartOffset (-2147483648); 0 is used"},
        {offset, -1, 0, "Font 'Test Font' has an invalid m_AsciiStartOffset (-1); 0 is used"},
        {offset, 0x10000, 0, "Font 'Test Font' has an invalid m_AsciiStartOffset (65536); 0 is used"},
        {spacing, 4096, 4096, nullptr},
        {spacing, kMax, 0, "Font 'Test Font' has an invalid m_CharacterSpacing (2147483647); 0 is used"},
        {spacing, 1 << 30, 0, "Font 'Test Font' has an invalid m_CharacterSpacing (1073741824); 0 is used"},
        {spacing, 4097, 0, "Font 'Test Font' has an invalid m_CharacterSpacing (4097); 0 is used"},
        {spacing, -1, 0, "Font 'Test Font' has an invalid m_CharacterSpacing (-1); 0 is used"},
        {padding, 0, 0, nullptr},
        {padding, 4096, 4096, nullptr},
        {padding, kMax, 1, "Font 'Test Font' has an invalid m_CharacterPadding (2147483647); 1 is used"},
        {padding, 1 | 1 << 30, 1, "Font 'Test Font' has an invalid m_CharacterPadding (1073741825); 1 is used"},
        {padding, kMin, 1, "Font 'Test Font' has an invalid m_CharacterPadding (-2147483648); 1 is used"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error != nullptr ? c.error : std::to_string(c.stored));
        Font& font = NewFont(16);
        // Storing writes the bad value unchanged; the range check happens on reading, so the log
        // is captured only around the read.
        font.GetImpl().*c.field = c.stored;
        const serialize_test::StoredForm form = serialize_test::StoreObject(font);
        Font& copy = NewFont(0);
        ScopedLogCapture log;
        serialize_test::ReadObjectTolerantly(form, copy);
        EXPECT_EQ(c.read, copy.GetImpl().*c.field);
        ASSERT_EQ(c.error != nullptr ? 1u : 0u, log.GetEntries().size());
        if (c.error != nullptr)
        {
            EXPECT_EQ(c.error, log.GetEntries()[0].message);
            EXPECT_EQ(copy.GetInstanceID(), log.GetEntries()[0].instanceID);
        }
    }
}

TEST_F(FontAssetTest, ADynamicFontWithoutNamesUsesArial)
{
    // The empty name leaves the font without a family, which is what triggers the replacement on
    // load.
    Font& font = NewDynamicFont(16, "");
    ScopedLogCapture log;
    font.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    // Only the first message is checked, so further ones during loading do not fail the test.
    ASSERT_FALSE(log.GetEntries().empty());
    EXPECT_EQ("Font does not contain font names!", log.GetEntries()[0].message);
    ASSERT_EQ(1u, font.GetImpl().m_FontNames.size());
    EXPECT_STREQ("Arial", font.GetImpl().m_FontNames[0].c_str());
    // Arial is Liberation Sans here: its metrics at 16 pixels.
    EXPECT_NEAR(14.5f, font.GetImpl().m_Ascent, 0.1f);
    // Ascent and line spacing are taken from the opened face, not from stored values, hence the
    // tolerance.
    EXPECT_NEAR(18.4f, font.GetLineSpacing(), 0.1f);
    // The test adds no table record, so a dynamic font's answer does not depend on glyphs already
    // in the table: a CJK ideograph counts as present, the control code 31 does not.
    EXPECT_TRUE(font.HasCharacter(0x4E00));
    EXPECT_FALSE(font.HasCharacter(31));
}
}
