/*
 * Checks both conversions at the edges of their ranges: signed zeros, ties, overflow, subnormals
 * and NaN, and then sends every half that is not a NaN through both directions. FloatToHalf reads
 * a global table, so each test fills it first.
 */
#include "Runtime/Math/FloatToHalf.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

struct HalfCase
{
    float value;
    uint16_t half;
};

TEST(FloatToHalf, ConvertsToNearestWithTiesAwayFromZero)
{
    InitializeFloatToHalfTable();
    // At the overflow edge 65519 keeps 0x7BFF, the largest finite half, while 65520 is halfway
    // between 65504 and the next step, 65536, and rounds up to infinity.
    const HalfCase cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {1.0f + 1.0f / 2048.0f, 0x3C01}, // halfway: away from zero
        {-(1.0f + 1.0f / 2048.0f), 0xBC01},
        {1.0f + 1.0f / 4096.0f, 0x3C00},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e10f, 0x7C00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400}, // smallest normal
        {std::ldexp(1.0f, -15), 0x0200}, // subnormal
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001}, // half of it rounds up
        {std::ldexp(1.0f, -26), 0x0000},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    for (const HalfCase& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.value)) << c.value;
}

TEST(FloatToHalf, KeepsNaNsNaN)
{
    InitializeFloatToHalfTable();
    // 0x7F800001 has only its lowest mantissa bit set, which the shift to 10 bits drops; the bit
    // 0x100 that FloatToHalf adds keeps the result a NaN.
    for (uint32_t bits : {0x7FC00000u, 0x7F800001u, 0xFFFFFFFFu})
    {
        const uint16_t half = FloatToHalf(FromBits(bits));
        EXPECT_EQ(0x7C00, half & 0x7C00) << std::hex << bits;
        EXPECT_NE(0, half & 0x03FF) << std::hex << bits;
        EXPECT_EQ((bits >> 31) != 0, (half & 0x8000) != 0);
    }
}
}

TEST(HalfToFloat, IsExactAndRoundTripsEveryHalf)
{
    InitializeFloatToHalfTable();
    EXPECT_EQ(std::ldexp(1.0f, -24), HalfToFloat(0x0001));
    EXPECT_EQ(-std::ldexp(1.0f, -14), HalfToFloat(0x8400));
    EXPECT_EQ(65504.0f, HalfToFloat(0x7BFF));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), HalfToFloat(0x7C00));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        // Infinities are included, since their mantissa is zero. NaNs are left out because the
        // added bit changes some: 0x7C01 comes back as 0x7D01.
        if ((h & 0x7C00) != 0x7C00 || (h & 0x3FF) == 0) // NaN payloads aside
        {
            ASSERT_EQ(h, FloatToHalf(HalfToFloat(uint16_t(h)))) << std::hex << h;
        }
    }
}
