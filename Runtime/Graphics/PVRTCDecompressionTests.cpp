#include "Runtime/Graphics/PVRTCDecompression.h"
#include <gtest/gtest.h>

namespace
{
void ExpectColor(const PVRTCColor& c, int32_t r, int32_t g, int32_t b, int32_t a, const char* name)
{
    EXPECT_EQ(c.r, r) << name;
    EXPECT_EQ(c.g, g) << name;
    EXPECT_EQ(c.b, b) << name;
    EXPECT_EQ(c.a, a) << name;
}

TEST(PVRTCColors, UnpacksOpaqueAndTranslucentHalves)
{
    struct Case
    {
        const char* name;
        uint32_t colorWord;
        PVRTCColor a, b;
    };
    const Case cases[] = {
        // Every bit set: both halves opaque with full fields.
        {"opaque all bits", 0xFFFFFFFFu, {31, 31, 31, 15}, {31, 31, 31, 15}},
        // Opaque flags clear, every field bit set: 4-bit and 3-bit fields widen to 31, alpha 7 x 2.
        {"translucent all field bits", 0x7FFF7FFFu, {31, 31, 31, 14}, {31, 31, 31, 14}},
        // Opaque A with red 1, green 2, blue 4 bits 0b0011 (v = 3 -> 6); B red 16, green 0, blue 1.
        {"opaque fields", 0xC001U << 16 | 0x8446u, {1, 2, 6, 15}, {16, 0, 1, 15}},
        // Translucent A: alpha 1, red 8, green 1, blue 0b010 (v = 2 -> 9); B: alpha 3, red 4, green 2, blue 1.
        {"translucent fields", 0x3421u << 16 | 0x1814u, {17, 2, 9, 2}, {8, 4, 2, 6}},
        // The mode flag in bit 0 is not part of colour A's blue.
        {"mode flag", 0x80000001u, {0, 0, 0, 0}, {0, 0, 0, 15}},
    };
    for (const Case& c : cases)
    {
        PVRTCColor colors[2];
        UnpackPVRTCBlockColors(0xFFFFFFFFu, c.colorWord, colors);
        ExpectColor(colors[0], c.a.r, c.a.g, c.a.b, c.a.a, c.name);
        ExpectColor(colors[1], c.b.r, c.b.g, c.b.b, c.b.a, c.name);
    }
}

TEST(PVRTCColors, EqualColoursInterpolateToTheirWidenedValue)
{
    const PVRTCColor full{31, 31, 31, 15}, none{0, 0, 0, 0}, zero{0, 0, 0, 0};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            if (x < 4)
            {
                ExpectColor(InterpolatePVRTCColors4bpp(full, zero, full, zero, x, y), 255, 255, 255, 255, "4bpp full");
                ExpectColor(InterpolatePVRTCColors4bpp(none, zero, none, zero, x, y), 0, 0, 0, 0, "4bpp none");
            }
            ExpectColor(InterpolatePVRTCColors2bpp(full, zero, full, zero, x, y), 255, 255, 255, 255, "2bpp full");
            ExpectColor(InterpolatePVRTCColors2bpp(none, zero, none, zero, x, y), 0, 0, 0, 0, "2bpp none");
        }
}

TEST(PVRTCColors, WeighsTheFourBlocksByDistance)
{
    // Top-left 0, top-right 31 (alpha 15), bottom row 0: at x = 2, y = 0 in 4 bpp the weights are
    // 8/16 top-left and 8/16 top-right: v = 4 * (2 * 31) = 248, red 124 + 3 = 127, alpha 4 * 2 * 15 = 120 + 7.
    const PVRTCColor zero{0, 0, 0, 0}, right{31, 31, 31, 15};
    const PVRTCColor half = InterpolatePVRTCColors4bpp(zero, right, zero, zero, 2, 0);
    ExpectColor(half, 127, 127, 127, 127, "4bpp half way along the top");
    // 2 bpp, x = 4 of 8, y = 2 of 4: only the top-right weighs, 4 * 2 / 32 = 1/4: v = 4 * 124 - 2 * 124
    // = 248 -> red 62 + 1, alpha 4 * 60 - 2 * 60 = 120 -> 60 + 3.
    const PVRTCColor quarter = InterpolatePVRTCColors2bpp(zero, right, zero, zero, 4, 2);
    ExpectColor(quarter, 63, 63, 63, 63, "2bpp quarter");
}
}
