/*
 * Pins the generator's exact output and state, since a seed must keep giving the same sequence.
 * Most cases set the four state words directly with x = 0, which reduces a draw to w ^ (w >> 19)
 * and lets the wanted value be chosen by hand. Drawing from a temporary copy reveals the next
 * value without advancing the generator under test.
 */
#include "Runtime/Math/Random/Random.h"
#include <gtest/gtest.h>
#include <climits>

TEST(RandomGenerator, SeedStateAndReproducibleSequence)
{
    RandomGenerator a;
    // Seed 0 still gives a usable state because each derived word adds 1; four zero words would
    // produce zeros forever.
    a.SetSeed(0);
    EXPECT_EQ(0u, a.x);
    EXPECT_EQ(1u, a.y);
    EXPECT_EQ(1812433254u, a.z);
    EXPECT_EQ(1900727103u, a.w);

    // xorshift128 by hand from that state: t = x ^ (x << 11) = 0, so w' = w ^ (w >> 19).
    EXPECT_EQ(1900727103u ^ (1900727103u >> 19), a.NextUInt());
    // A draw shifts the words down by one, so x now holds the old y and y the old z.
    EXPECT_EQ(1u, a.x);
    EXPECT_EQ(1812433254u, a.y);

    RandomGenerator b, c;
    b.SetSeed(12345);
    c.SetSeed(12345);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(b.NextUInt(), c.NextUInt());
}

TEST(RandomGenerator, NextFloatReachesBothEnds)
{
    // With x = 0 the next value is w ^ (w >> 19): pick w so that its low 23 bits are all set, or all clear.
    RandomGenerator g = {0, 0, 0, 0x7FFFF0u};
    // 0x7FFFF0 >> 19 is 0xF, which fills the four clear low bits and gives 0x7FFFFF.
    EXPECT_EQ(0x7FFFFFu, RandomGenerator(g).NextUInt() & 0x7FFFFFu);
    EXPECT_EQ(1.0f, g.NextFloat());
    RandomGenerator zero = {0, 0, 0, 0};
    EXPECT_EQ(0.0f, zero.NextFloat());

    RandomGenerator r;
    r.SetSeed(7);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = r.NextFloat();
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

TEST(RandomGenerator, RangeFloatWeightsMinByTheDraw)
{
    // A state whose next draw is 0x200000 of 0x7FFFFF (f = 0.25000003): 0.25·2 + 0.75·4 = 3.5.
    RandomGenerator g = {0, 0, 0, 0x200004u};
    // 0x200004 >> 19 is 4, and the XOR clears that bit, leaving 0x200000.
    EXPECT_EQ(0x200000u, RandomGenerator(g).NextUInt());
    const float f = RandomGenerator(g).NextFloat();
    EXPECT_FLOAT_EQ(f * 2.0f + (1.0f - f) * 4.0f, g.RangeFloat(2.0f, 4.0f));
    // Weighting max by the draw instead would give 2.5, so this catches swapped weights.
    EXPECT_NEAR(3.5f, RandomGenerator({0, 0, 0, 0x200004u}).RangeFloat(2.0f, 4.0f), 1e-6f);
}

TEST(RandomGenerator, RangeIntBoundsAndWidestRange)
{
    RandomGenerator g;
    g.SetSeed(1);
    // Equal bounds must return without drawing; an unchanged state proves it.
    const RandomGenerator before = g;
    EXPECT_EQ(5, g.RangeInt(5, 5));
    EXPECT_EQ(before.w, g.w);
    EXPECT_EQ(before.x, g.x);

    bool sawTen = false;
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t up = g.RangeInt(0, 10);
        EXPECT_GE(up, 0);
        EXPECT_LT(up, 10);
        // The reversed call computes 10 - draw % 10, which spans 1 to 10. Ten needs a remainder of
        // 0, about one draw in ten, so 2000 rounds should meet it.
        const int32_t down = g.RangeInt(10, 0);
        EXPECT_GT(down, 0);
        EXPECT_LE(down, 10);
        sawTen |= down == 10;
    }
    EXPECT_TRUE(sawTen);

    // The widest ranges: min + (draw mod d) computed without signed overflow.
    RandomGenerator wide = {0, 0, 0, 0xFFFFFFF0u};
    // The draw is 0xFFFFFFF0 ^ 0x1FFF = 0xFFFFE00F, and the range width is 0xFFFFFFFF. Added to
    // INT_MIN it wraps to 0x7FFFE00F, or 2147475471.
    const uint32_t draw = RandomGenerator(wide).NextUInt();
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(INT_MIN) + draw % 0xFFFFFFFFu), wide.RangeInt(INT_MIN, INT_MAX));
    RandomGenerator reversed = {0, 0, 0, 0xFFFFFFF0u};
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(INT_MAX) - draw % 0xFFFFFFFFu), reversed.RangeInt(INT_MAX, INT_MIN));
}

TEST(RandomGenerator4, SeedsFourGeneratorsApart)
{
    RandomGenerator4 group;
    group.SetSeed(100);
    for (uint32_t k = 0; k < 4; ++k)
    {
        RandomGenerator single;
        // The group's seeds are 100, 467, 834 and 1201, and each lane must match a scalar
        // generator seeded alike.
        single.SetSeed(100 + 367 * k);
        EXPECT_EQ(single.x, group.x[k]);
        EXPECT_EQ(single.y, group.y[k]);
        EXPECT_EQ(single.z, group.z[k]);
        EXPECT_EQ(single.w, group.w[k]);
    }
}
