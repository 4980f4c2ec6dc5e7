/*
 * Checks the layout passes and the script layouts built on them against exact positions, counts
 * and sizes. The first group runs a pass directly and reads its cursors, lines and quads in y-down
 * coordinates; the second goes through Populate and reads the converted y-up records. Most numbers
 * follow from the metrics of the glyph sheet: letters advance 10, a space 5, and a line has an
 * ascent of 8, a descent of 2 and a leading of 2. The best fit test uses dynamic fonts instead and
 * tells the sizes tried from the glyphs they leave behind.
 */
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Modules/TextRendering/TextRenderingTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using namespace TextRendering;

namespace
{
constexpr float kUnlimited = std::numeric_limits<float>::max();

// One pass over a text, kept for reading.
struct Pass
{
    // The layout runs in the body, after the default initializers of errors and fits, so its
    // results are not overwritten by them.
    Pass(Font& font, const std::u16string& text, TextLayoutSettings settings)
        : units(text)
        , generator(reinterpret_cast<const uint16_t*>(units.data()), static_cast<int32_t>(units.size()), font, settings, vertices, kMemTempAlloc)
    {
        generator.Prepare();
        fits = generator.Layout(&errors);
    }
    float CursorX(size_t index) const { return generator.GetCursorPositions()[index].x; }

    // The text and the vertices must stay declared before the generator: it is built from a
    // pointer into the one and a reference to the other, and members are initialized in
    // declaration order.
    std::u16string units;
    dynamic_array<TextVertex> vertices{kMemTempAlloc};
    TextGenerator generator;
    uint32_t errors = 0;
    bool fits = false;
};

// A width of 0 means no wrapping, which many tests use to keep a line whole. Markup is on, so
// angle brackets in a text can be read as tags.
TextLayoutSettings Box(float width, float height = kUnlimited, int32_t alignment = 0)
{
    TextLayoutSettings settings;
    settings.boxWidth = width;
    settings.boxHeight = height;
    settings.alignment = alignment;
    settings.richText = true;
    return settings;
}

// The single character record belongs to the final line feed. It has no visible glyph, so
// regrouping leaves no quad.
TEST_F(GlyphSheetTest, AnEmptyTextThatFitsIsOneLineAndOneCharacterWithoutVertices)
{
    Pass pass(Sheet(), u"", Box(100.0f));
    EXPECT_TRUE(pass.fits);
    EXPECT_EQ(1u, pass.generator.GetLines().size());
    EXPECT_EQ(1u, pass.generator.GetCursorPositions().size());
    pass.generator.ReorderByMaterial();
    EXPECT_TRUE(pass.vertices.empty());
}

TEST_F(GlyphSheetTest, AWordWiderThanTheBoxBreaksBeforeTheFirstOverflowingCharacter)
{
    // Three letters reach 30 and the fourth would reach 40, past 35, so d opens the second line.
    // Splitting a word counts as not fitting, even with unlimited height.
    Pass pass(Sheet(), u"abcdef", Box(35.0f));
    EXPECT_FALSE(pass.fits);
    ASSERT_EQ(2u, pass.generator.GetLines().size());
    EXPECT_EQ(3, pass.generator.GetLines()[1].startCharIdx);
    EXPECT_EQ(0.0f, pass.CursorX(3));
    EXPECT_EQ(10.0f, pass.CursorX(4));
    // The second line is one line advance (the line spacing of 12) lower.
    EXPECT_EQ(12.0f, pass.generator.GetCursorPositions()[3].y - pass.generator.GetCursorPositions()[0].y);
}

TEST_F(GlyphSheetTest, ATinyBoxPutsEveryGlyphOnItsOwnLineAfterAnEmptyFirstLine)
{
    // Even the first glyph is too wide, so the pass breaks before it and leaves an empty line;
    // that is why the first two lines both start at character 0.
    Pass pass(Sheet(), u"abc", Box(0.0001f));
    EXPECT_FALSE(pass.fits);
    const dynamic_array<UILineInfo>& lines = pass.generator.GetLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(0, lines[0].startCharIdx);
    EXPECT_EQ(0, lines[1].startCharIdx);
    EXPECT_EQ(1, lines[2].startCharIdx);
    EXPECT_EQ(2, lines[3].startCharIdx);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, pass.CursorX(i)) << i;
}

// Right alignment of the first line: where its first character ends up.
TEST_F(GlyphSheetTest, TrailingWhitespaceCountsForAlignmentBeforeALineFeedAndAsATabButNotBeforeAWrap)
{
    struct Case
    {
        const char16_t* text;
        float width;
        float firstX;
    };
    // A right-aligned line ends at x = 0, so the first character sits at minus the measured width.
    // The first text wraps because d would reach 50, past 45; only the 20 of "ab" is measured.
    // Before the line feed it is 20 + 10 = 30. With the tab, c ends exactly at 50 and still fits,
    // and d wraps.
    const Case cases[] = {
        {u"ab  cd", 45.0f, -20.0f},     // the spaces before the wrapped word do not count
        {u"ab  \ncd", 1000.0f, -30.0f}, // before a line feed they do
        {u"ab\tcd", 50.0f, -40.0f},     // a trailing tab counts: its stop is at 40
    };
    for (const Case& c : cases)
    {
        Pass pass(Sheet(), c.text, Box(c.width, kUnlimited, 2));
        ASSERT_EQ(2u, pass.generator.GetLines().size()) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(c.firstX, pass.CursorX(0));
    }
}

TEST_F(GlyphSheetTest, KerningPairsSurviveASpaceAndScaleWithTheTextSize)
{
    Font& font = Sheet();
    font.GetImpl().m_KerningValues[KerningPair('A', 'V')] = -3.0f;
    // A decoy: if the space replaced A as the previous character, this pair would apply and V
    // would land at -85.
    font.GetImpl().m_KerningValues[KerningPair(' ', 'V')] = -100.0f;
    Pass pass(font, u"A V", Box(0.0f));
    // A advances 10, the space 5, then the pair (A, V) takes 3 back.
    EXPECT_EQ(12.0f, pass.vertices[2 * 4].position.x);

    // At twice the font's size the pair takes twice as much back (the sheet's glyphs keep their size).
    TextLayoutSettings doubled = Box(0.0f);
    // The sheet's font size is 10, so the pair now takes 6 back: 10 + 5 - 6 = 9.
    doubled.fontSize = 20;
    Pass twice(font, u"A V", doubled);
    EXPECT_EQ(9.0f, twice.vertices[2 * 4].position.x);
}

TEST_F(GlyphSheetTest, MoreThanEightMaterialsLogsAndUsesTheFirst)
{
    ScopedLogCapture log;
    Pass pass(Sheet(), u"<material=9>x</material>y", Box(0.0f));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Only 8 materials are allowed per TextMesh.", log.GetEntries()[0].message);
    EXPECT_EQ(1, pass.generator.GetMaterialCount());
    // Both letters are counted under material 0; the tag characters and the final line feed add no
    // quads.
    EXPECT_EQ(2, pass.generator.GetMaterialQuadCount(0));

    Pass second(Sheet(), u"<material=2>x</material>y", Box(0.0f));
    // The lists run from 0 to the highest index used, so material 1 has a list here although no
    // glyph uses it.
    EXPECT_EQ(3, second.generator.GetMaterialCount());
    EXPECT_EQ(1, second.generator.GetMaterialQuadCount(2));
}

TEST_F(GlyphSheetTest, LinesAdvanceByLeadingAscentAndDescentAndTheBoundsCoverThem)
{
    Pass pass(Sheet(), u"ab\ncd", Box(0.0f));
    const dynamic_array<UILineInfo>& lines = pass.generator.GetLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0.0f, lines[0].topY);
    EXPECT_EQ(12.0f, lines[1].topY);
    // The line feed is character 2 and still belongs to the first line.
    EXPECT_EQ(3, lines[1].startCharIdx);
    EXPECT_EQ(12, lines[0].height);
    EXPECT_EQ(2.0f, lines[0].leading);
    // The height is 12 for the first line plus 10 for the second: the leading of 2 separates lines
    // and is not added below the last one.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 20.0f, 22.0f), pass.generator.GetBounds());
    // The glyph quads hang from the baseline (8 down): top 8 above it, bottom 2 below.
    EXPECT_EQ(0.0f, pass.vertices[0].position.y);
    EXPECT_EQ(10.0f, pass.vertices[3].position.y);
}

TEST_F(GlyphSheetTest, ALineBelowTheBoxIsCutWithoutOutOfBoundsGeneration)
{
    // The first line ends at 10, inside the 15; the second would end at 22. What remains is a, b
    // and the line feed: three cursors and 12 vertices.
    Pass cut(Sheet(), u"ab\ncd", Box(0.0f, 15.0f));
    EXPECT_FALSE(cut.fits);
    EXPECT_EQ(3u, cut.generator.GetCursorPositions().size());
    EXPECT_EQ(12u, cut.vertices.size());
    EXPECT_EQ(1u, cut.generator.GetLines().size());
    // The cut characters leave the material lists too: only a and b are regrouped.
    cut.generator.ReorderByMaterial();
    EXPECT_EQ(8u, cut.vertices.size());

    TextLayoutSettings settings = Box(0.0f, 15.0f);
    settings.generateOutOfBounds = true;
    Pass kept(Sheet(), u"ab\ncd", settings);
    EXPECT_FALSE(kept.fits);
    // Five characters and the final line feed. Keeping the lines does not turn the result into a
    // fit.
    EXPECT_EQ(6u, kept.generator.GetCursorPositions().size());
    EXPECT_EQ(2u, kept.generator.GetLines().size());
}

TEST_F(GlyphSheetTest, BoldMarkupHidesItsTagsAndReorderingKeepsOnlyTheGlyphs)
{
    Pass pass(Sheet(), u"<b>bold</b>", Box(0.0f));
    // Three characters of the opening tag and four of the closing one. They keep their places in
    // the arrays, so the 11 characters plus the final line feed make 12 cursors, and the first
    // glyph is character 3.
    EXPECT_EQ(7u, pass.generator.GetHiddenCharacters().size());
    EXPECT_EQ(12u, pass.generator.GetCursorPositions().size());
    // The hidden tag characters take no room: "bold" starts at 0.
    EXPECT_EQ(0.0f, pass.CursorX(3));
    pass.generator.ReorderByMaterial();
    EXPECT_EQ(16u, pass.vertices.size());
}

TEST_F(GlyphSheetTest, ATabOfSizeZeroStaysPut)
{
    TextLayoutSettings settings = Box(0.0f);
    settings.tabSize = 0;
    Pass pass(Sheet(), u"a\tb", settings);
    // The tab adds nothing, so b starts right where a ended.
    EXPECT_EQ(10.0f, pass.CursorX(2));
}

// Script layouts.
class PopulateTest : public GlyphSheetTest
{
protected:
    bool Populate(Font* font, const std::u16string& text, const TextPopulateSettings& settings)
    {
        return TextGenerator::Populate(
            m_Result, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), font, settings, &m_Errors);
    }
    static TextPopulateSettings Rect(float width, float height)
    {
        TextPopulateSettings settings;
        settings.extentsX = width;
        settings.extentsY = height;
        settings.richText = true;
        return settings;
    }
    // The distinct sizes the font's glyph table holds.
    static std::set<int32_t> PackedSizes(Font& font)
    {
        // Glyphs are stored per size, so the set shows which sizes were laid out. A size laid out
        // twice appears once, which hides the repeated last pass of a best fit.
        std::set<int32_t> sizes;
        for (const CharacterInfo& entry : font.GetImpl().GetCharacterSet())
            sizes.insert(entry.size);
        return sizes;
    }

    TextGenerationResult m_Result;
    uint32_t m_Errors = 0;
};

TEST_F(PopulateTest, BestFitTriesTheFontSizeFirstThenTheMidpointsOfTheRange)
{
    struct Case
    {
        float height;
        int32_t used;
        std::set<int32_t> tried;
    };
    // Room for any size, then for none.
    const Case cases[] = {{1000.0f, 40, {14, 27, 34, 37, 39, 40}}, {1.0f, 10, {14, 12, 11, 10}}};
    for (const Case& c : cases)
    {
        // A new font for each case keeps the sizes of the previous case out of the table.
        Font& font = NewDynamicFont(16);
        SetupDynamicFont(font);
        TextPopulateSettings settings = Rect(1000.0f, c.height);
        settings.fontSize = 14;
        settings.bestFit = true;
        settings.bestFitMinSize = 10;
        settings.bestFitMaxSize = 40;
        ASSERT_TRUE(Populate(&font, u"ab", settings));
        EXPECT_EQ(c.used, m_Result.fontSizeUsed);
        std::set<int32_t> tried = PackedSizes(font);
        EXPECT_EQ(c.tried, tried);
    }
}

TEST_F(PopulateTest, SizesAreCappedAt500AndBothOverflowsDisableBestFit)
{
    Font& font = NewDynamicFont(16);
    SetupDynamicFont(font);
    TextPopulateSettings settings = Rect(10.0f, 10.0f);
    settings.fontSize = 600;
    ASSERT_TRUE(Populate(&font, u"a", settings));
    EXPECT_EQ(500, m_Result.fontSizeUsed);

    settings.fontSize = 14;
    settings.bestFit = true;
    settings.bestFitMinSize = 20;
    settings.bestFitMaxSize = 40;
    // If best fit still ran, the first size would be raised to the minimum of 20.
    settings.horizontalOverflow = settings.verticalOverflow = 1;
    ASSERT_TRUE(Populate(&font, u"a", settings));
    EXPECT_EQ(14, m_Result.fontSizeUsed);
}

// The pass centres the 20 wide line around 0, and the shift in x is 50 - 50 = 0. In y it is (50 -
// 10) / 2 - 25 = -5, which the flip turns into 5 for the top. Rounding the offset hides the box
// padding, so exact comparisons hold.
TEST_F(PopulateTest, MiddleCenterWithACentredPivotCentresTheBlockOnTheOrigin)
{
    TextPopulateSettings settings = Rect(100.0f, 50.0f);
    settings.anchor = 4;
    settings.pivotX = settings.pivotY = 0.5f;
    ASSERT_TRUE(Populate(&Sheet(), u"ab", settings));
    ASSERT_EQ(3u, m_Result.characters.size());
    EXPECT_EQ(-10.0f, m_Result.characters[0].cursorPos.x);
    EXPECT_EQ(10.0f, m_Result.characters[2].cursorPos.x);
    ASSERT_EQ(1u, m_Result.lines.size());
    // The line's top is 5 above the origin; its bottom (10 lower) 5 below.
    EXPECT_EQ(5.0f, m_Result.lines[0].topY);
    EXPECT_EQ(5.0f, m_Result.characters[0].cursorPos.y);
}

TEST_F(PopulateTest, UpdateBoundsWithHorizontalOverflowReportsTheLongestLine)
{
    TextPopulateSettings settings = Rect(100.0f, 50.0f);
    settings.scaleFactor = 2.0f;
    ASSERT_TRUE(Populate(&Sheet(), u"abc\nab", settings));
    // Without updateBounds the size is that of the scaled box with its padding, however small the
    // text is.
    EXPECT_FLOAT_EQ(200.0001f, m_Result.width);
    EXPECT_FLOAT_EQ(100.0001f, m_Result.height);
    settings.scaleFactor = 1.0f;
    settings.updateBounds = true;
    settings.horizontalOverflow = 1;
    ASSERT_TRUE(Populate(&Sheet(), u"abc\nab", settings));
    EXPECT_EQ(30.0f, m_Result.width);
    // Only the overflowing direction reports the text; the height is still the box's.
    EXPECT_FLOAT_EQ(50.0001f, m_Result.height);
}

TEST_F(PopulateTest, AFittingTextKeepsItsGlyphsByMaterialAndAnOverflowingOneEveryCharacter)
{
    ASSERT_TRUE(Populate(&Sheet(), u"<material=1>a</material> b", Rect(100.0f, 50.0f)));
    // Two visible glyphs of four vertices each; the space and the tags leave none.
    ASSERT_EQ(8u, m_Result.vertices.size());
    // Material 0 first: b (cursor 10 + space 5) before a.
    EXPECT_EQ(15.0f, m_Result.vertices[0].position.x);
    EXPECT_EQ(0.0f, m_Result.vertices[4].position.x);
    EXPECT_EQ(-1.0f, m_Result.vertices[0].normal.z);
    EXPECT_EQ(-1.0f, m_Result.vertices[0].tangent.w);

    ASSERT_TRUE(Populate(&Sheet(), u"abc", Rect(15.0f, 500.0f)));
    // b would end at 20, past 15, so the word is split and nothing is regrouped: three letters and
    // the final line feed keep their four quads.
    EXPECT_EQ(16u, m_Result.vertices.size());
    EXPECT_EQ(4u, m_Result.characters.size());
}

TEST_F(PopulateTest, NoFontGivesErrorFourAndAnInvalidResult)
{
    // Set by hand, since a new result is already invalid and the check below would pass without
    // Populate clearing the flag.
    m_Result.valid = true;
    EXPECT_FALSE(Populate(nullptr, u"a", Rect(10.0f, 10.0f)));
    EXPECT_EQ(kTextErrorNoFont, m_Errors);
    EXPECT_FALSE(m_Result.valid);
}
}
