/*
 * Runs ParseHtmlColor over a table of texts and samples ColorTemperatureToRGB and the byte
 * conversion at chosen points. Temperature results are compared exactly where the code returns a
 * constant or clamps to the same input, and within 1e-5 where a formula is evaluated.
 */
#include "Runtime/Math/ColorUtility.h"
#include <gtest/gtest.h>
#include "Runtime/Core/Containers/String.h"

namespace
{
struct HtmlCase
{
    const char* text;
    bool parses;
    ColorRGBA32 color;
};

const ColorRGBA32 kWhite(255, 255, 255, 255);

// Failing rows expect white as well as false. "#12G" has a valid digit count and fails on its last
// digit, while "#12345" has valid digits and fails on the count.
const HtmlCase kHtmlCases[] = {
    {"#F00", true, ColorRGBA32(255, 0, 0, 255)},
    {"#F008", true, ColorRGBA32(255, 0, 0, 136)},
    {"#FF000080", true, ColorRGBA32(255, 0, 0, 128)},
    {"#FF00", true, ColorRGBA32(255, 255, 0, 0)},
    {"#1a2B3c", true, ColorRGBA32(0x1A, 0x2B, 0x3C, 255)},
    // Every digit of the longest form lands in its own channel nibble.
    {"#12345678", true, ColorRGBA32(0x12, 0x34, 0x56, 0x78)},
    {"#aBcDeF09", true, ColorRGBA32(0xAB, 0xCD, 0xEF, 0x09)},
    {"#89abcdef", true, ColorRGBA32(0x89, 0xAB, 0xCD, 0xEF)},
    {"#1234567G", false, kWhite},
    {"#aBc", true, ColorRGBA32(0xAA, 0xBB, 0xCC, 255)},
    {"#1234567", false, kWhite},
    {"#12345", false, kWhite},
    {"#12345678A", false, kWhite},
    {"#GG0000", false, kWhite},
    {"#12G", false, kWhite},
    {"#", false, kWhite},
    {"#12", false, kWhite},
    {"RED", true, ColorRGBA32(255, 0, 0, 255)},
    {"Red", true, ColorRGBA32(255, 0, 0, 255)},
    {"LightBlue", true, ColorRGBA32(173, 216, 230, 255)},
    {"darkblue", true, ColorRGBA32(0, 0, 160, 255)},
    {"grey", true, ColorRGBA32(128, 128, 128, 255)},
    {"transparent", true, ColorRGBA32(0, 0, 0, 0)},
    {"gray", false, kWhite},
    {"reds", false, kWhite},
    {"re", false, kWhite},
    {"", false, kWhite},
};

TEST(ParseHtmlColor, GivesTheListedColoursAndLeavesWhiteOnFailure)
{
    for (const HtmlCase& c : kHtmlCases)
    {
        // A colour that no row expects, so a parse that left the output alone would be noticed.
        ColorRGBA32 color(1, 2, 3, 4);
        EXPECT_EQ(c.parses, ParseHtmlColor(core::string(c.text), color)) << c.text;
        EXPECT_EQ(c.color.GetUInt32(), color.GetUInt32()) << c.text;
    }
}

TEST(ColorTemperatureToRGB, PicksTheBranchesAtTheirBoundaries)
{
    // 6500 and 6600 kelvin lie on either side of the 6.57 switch: red is constant below it and
    // blue above it.
    const ColorRGBAf low = ColorTemperatureToRGB(6500.0f);
    EXPECT_EQ(1.0f, low.r);
    EXPECT_LT(low.b, 1.0f);
    const ColorRGBAf high = ColorTemperatureToRGB(6600.0f);
    EXPECT_LT(high.r, 1.0f);
    EXPECT_EQ(1.0f, high.b);
    EXPECT_EQ(1.0f, high.a);
}

TEST(ColorTemperatureToRGB, ClampsTheTemperatureRange)
{
    EXPECT_EQ(ColorTemperatureToRGB(1000.0f), ColorTemperatureToRGB(500.0f));
    EXPECT_EQ(ColorTemperatureToRGB(40000.0f), ColorTemperatureToRGB(50000.0f));
    // At t = 1 green is 126.005 / 3028.119, about 0.04161.
    const ColorRGBAf coldest = ColorTemperatureToRGB(1000.0f);
    EXPECT_EQ(1.0f, coldest.r);
    EXPECT_NEAR(0.0416116f, coldest.g, 1e-5f);
    EXPECT_NEAR(0.0033367f, coldest.b, 1e-5f);
    const ColorRGBAf hottest = ColorTemperatureToRGB(40000.0f);
    EXPECT_NEAR(0.3291131f, hottest.r, 1e-5f);
    EXPECT_NEAR(0.5027520f, hottest.g, 1e-5f);
}

TEST(ColorRGBA32, ConvertsClampedRoundedChannels)
{
    // The four inputs cover clamping at 0, rounding up (127.5 + 0.5 = 128), clamping at 1, and the
    // step 1 / 255, which becomes 1.
    const ColorRGBA32 c(ColorRGBAf(-1.0f, 0.5f, 2.0f, 1.0f / 255.0f));
    EXPECT_EQ(ColorRGBA32(0, 128, 255, 1), c);
    EXPECT_EQ(0x01FF8000u, c.GetUInt32());
    EXPECT_EQ(c, ColorRGBA32::FromUInt32(c.GetUInt32()));
}
}
