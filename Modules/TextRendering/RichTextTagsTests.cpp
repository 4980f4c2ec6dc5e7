#include <gtest/gtest.h>
#include <string>
#include "Modules/TextRendering/RichTextTags.h"

using namespace TextRendering;

namespace
{
struct Parsed
{
    std::u16string text;
    std::vector<RichTextTag> tags;
    std::vector<RichTextLink> links;
};

Parsed Parse(const char* text)
{
    Parsed parsed;
    for (const char* c = text; *c != 0; ++c)
        parsed.text.push_back(static_cast<char16_t>(*c));
    ParseRichTextTags(reinterpret_cast<const uint16_t*>(parsed.text.data()), static_cast<int32_t>(parsed.text.size()), parsed.tags, parsed.links);
    return parsed;
}

std::vector<RichTextCharacter> Classify(const Parsed& parsed)
{
    std::vector<RichTextCharacter> characters;
    ClassifyRichText(parsed.tags, static_cast<int32_t>(parsed.text.size()), TextFormat(), characters);
    return characters;
}

bool SameColor(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(RichTextTags, BoldTagsHideTheirCharactersAndBoldenTheRest)
{
    const Parsed parsed = Parse("<b>bold</b>");
    ASSERT_EQ(2u, parsed.tags.size());
    EXPECT_EQ(0, parsed.tags[0].start);
    EXPECT_EQ(3, parsed.tags[0].length);
    EXPECT_EQ(7, parsed.tags[1].start);
    EXPECT_EQ(4, parsed.tags[1].length);
    EXPECT_EQ(uint32_t(kRichTextBold | kRichTextClosing), parsed.tags[1].flags);

    int hidden = 0, bold = 0;
    for (const RichTextCharacter& character : Classify(parsed))
    {
        hidden += character.role == RichTextCharacter::kHidden;
        bold += character.role == RichTextCharacter::kVisible && character.format.style == 1;
    }
    EXPECT_EQ(7, hidden);
    EXPECT_EQ(4, bold);
}

TEST(RichTextTags, ValidityOfNestingNamesAndValues)
{
    const struct
    {
        const char* text;
        size_t tags;
    } cases[] = {
        {"<B>x</b>", 2},
        {"<color=#ff0000>x</a>", 2}, // colour and link share their flag
        {"<color=red>x</b>", 0},
        {"<width=3>x</width>", 0},
        {"<x=1>", 0},
        {"a <b>b <i>c</i></b>", 4},
        {"<b>open", 0},
        {"</i>", 0},
        {"<bold>x</bold>", 0}, // unknown names are text
        {"<b x>y</b>", 0},     // only quad and a take a space after their name
        {"1 < 2 <", 0},
        {"<size=12>x</size><material=2>y</material>", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(c.tags, parsed.tags.size());
        EXPECT_EQ(parsed.tags.empty() || ValidateRichTextTags(parsed.tags), true);
        if (parsed.tags.empty())
        {
            for (const RichTextCharacter& character : Classify(parsed))
                EXPECT_EQ(RichTextCharacter::kVisible, character.role);
        }
    }
}

TEST(RichTextTags, ValuesAreReadQuotedOrBareAndBadColoursAreWhite)
{
    EXPECT_EQ(30, Parse("<size='30'>x</size>").tags[0].size);
    EXPECT_EQ(30, Parse("<size=\"30\">x</size>").tags[0].size);
    EXPECT_EQ(14, Parse("<size=14>x</size>").tags[0].size);
    EXPECT_EQ(3, Parse("<material=3>x</material>").tags[0].materialIndex);
    EXPECT_TRUE(SameColor(ColorRGBA32(255, 0, 0, 255), Parse("<color=#ff0000>x</color>").tags[0].color));
    EXPECT_TRUE(SameColor(ColorRGBA32(255, 255, 255, 255), Parse("<color=#zz>x</color>").tags[0].color));
    EXPECT_TRUE(SameColor(ColorRGBA32(255, 255, 255, 255), Parse("<color=nonsense>x</color>").tags[0].color));
}

TEST(RichTextTags, AQuadClosesItselfAndTakesItsOwnSizeAndMaterial)
{
    const Parsed parsed = Parse("a<quad material=1 size=20 x=0.1 y=0.1 width=0.5 height=0.5>b");
    ASSERT_EQ(2u, parsed.tags.size());
    const RichTextTag& quad = parsed.tags[0];
    EXPECT_EQ(uint32_t(kRichTextQuad | kRichTextSize | kRichTextMaterial), quad.flags);
    EXPECT_EQ(1, quad.start);
    EXPECT_EQ(static_cast<int32_t>(parsed.text.size()) - 2, quad.length);
    EXPECT_EQ(0, parsed.tags[1].length);
    EXPECT_FLOAT_EQ(0.1f, quad.quadX);
    EXPECT_FLOAT_EQ(0.5f, quad.quadHeight);

    const std::vector<RichTextCharacter> characters = Classify(parsed);
    int quads = 0;
    for (size_t i = 0; i < characters.size(); ++i)
    {
        if (characters[i].role != RichTextCharacter::kQuad)
            continue;
        ++quads;
        EXPECT_EQ(1u, i);
        EXPECT_EQ(1, characters[i].format.materialIndex);
        float height = 0.0f, width = 0.0f;
        GetRichTextQuadExtent(parsed.tags[static_cast<size_t>(characters[i].tag)], characters[i].format, 16, 12.0f, height, width);
        EXPECT_EQ(20.0f, height);
        EXPECT_EQ(20.0f, width);
    }
    EXPECT_EQ(1, quads);
    EXPECT_EQ(RichTextCharacter::kHidden, characters[2].role);
    EXPECT_EQ(RichTextCharacter::kVisible, characters.back().role);
    EXPECT_EQ(0, characters.back().format.materialIndex);
}

TEST(RichTextTags, LinksAreBlueAndRecordTheirRange)
{
    const Parsed parsed = Parse("<a href=\"x\">go</a>");
    ASSERT_EQ(2u, parsed.tags.size());
    EXPECT_TRUE(SameColor(ColorRGBA32(0, 0, 255, 255), parsed.tags[0].color));
    ASSERT_EQ(1u, parsed.links.size());
    EXPECT_EQ(0, parsed.links[0].first);
    EXPECT_EQ(17, parsed.links[0].second);
}
}
