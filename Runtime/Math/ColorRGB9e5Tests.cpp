/*
 * Checks the encoder against listed fields, the decoder against exact floats, and then the two
 * together. Expected words are put together by Word, independently of the encoder, so the packing
 * is checked as well as the rounding. All comparisons are exact.
 */
#include "Runtime/Math/ColorRGB9e5.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
struct EncodeCase
{
    const char* name;
    float r, g, b;
    uint32_t red, green, blue, exponent;
};

uint32_t Word(uint32_t red, uint32_t green, uint32_t blue, uint32_t exponent)
{
    return red | green << 9 | blue << 18 | exponent << 27;
}

TEST(ColorRGB9e5, EncodesChannelsWithOneSharedExponent)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // In the carry row, 1.999 at scale 2^-8 is 511.744, which rounds to 512 and does not fit 9
    // bits, so the scale doubles and the result is 256 with exponent 17.
    const EncodeCase cases[] = {
        {"halves", 1.0f, 0.5f, 0.25f, 256, 128, 64, 16},
        {"zero", 0.0f, 0.0f, 0.0f, 0, 0, 0, 0},
        {"negative", -1.0f, -2.0f, -0.5f, 0, 0, 0, 0},
        {"NaN", kNaN, kNaN, kNaN, 0, 0, 0, 0},
        {"largest", 65408.0f, 65408.0f, 65408.0f, 511, 511, 511, 31},
        {"above largest", 1.0e6f, 70000.0f, kInf, 511, 511, 511, 31},
        {"carry to the next exponent", 1.999f, 0.0f, 0.0f, 256, 0, 0, 17},
        {"below the smallest exponent", 1.0e-9f, 0.0f, 0.0f, 0, 0, 0, 0},
        {"one channel negative", 2.0f, -3.0f, 1.0f, 256, 0, 128, 17},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(EncodeRGB9e5(c.r, c.g, c.b), Word(c.red, c.green, c.blue, c.exponent)) << c.name;
    EXPECT_EQ(EncodeRGB9e5(kInf, kInf, kInf), 0xFFFFFFFFu);
}

TEST(ColorRGB9e5, DecodesMantissasScaledByTheExponent)
{
    const ColorRGBAf halves = DecodeRGB9e5(Word(256, 128, 64, 16));
    EXPECT_EQ(halves.r, 1.0f);
    EXPECT_EQ(halves.g, 0.5f);
    EXPECT_EQ(halves.b, 0.25f);
    EXPECT_EQ(halves.a, 1.0f);
    const ColorRGBAf zero = DecodeRGB9e5(0);
    EXPECT_EQ(zero.r, 0.0f);
    EXPECT_EQ(zero.g, 0.0f);
    EXPECT_EQ(zero.b, 0.0f);
    EXPECT_EQ(zero.a, 1.0f);
    EXPECT_EQ(DecodeRGB9e5(0xFFFFFFFFu).g, 65408.0f);
    // The smallest non-zero channel: mantissa 1 at exponent 0 is 2^-24.
    EXPECT_EQ(DecodeRGB9e5(Word(1, 0, 0, 0)).r, std::ldexp(1.0f, -24));
}

TEST(ColorRGB9e5, RoundTripsValuesItCanHold)
{
    // Each row is exact at its largest channel's scale: for 100 that is 2^-2, giving mantissas 400
    // for 100 and 12 for 3.
    const float values[][3] = {{1.0f, 0.5f, 0.25f}, {3.0f, 0.0f, 100.0f}, {0.125f, 0.375f, 0.0625f}};
    for (const auto& v : values)
    {
        const ColorRGBAf back = DecodeRGB9e5(EncodeRGB9e5(v[0], v[1], v[2]));
        EXPECT_EQ(back.r, v[0]);
        EXPECT_EQ(back.g, v[1]);
        EXPECT_EQ(back.b, v[2]);
    }
}
}
