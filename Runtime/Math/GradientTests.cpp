/*
 * Exercises a gradient through its setters, validation and evaluation, then through baking into
 * samples. Most cases build a gradient with one helper and read it back with another that asks for
 * the same time in all four lanes, so a case can reason about a single colour. Others write
 * counts, times or the mode straight into the fields, to reach states the setters would not
 * produce. Expected times are often fractions of 65535, because key times are stored in 16 bits
 * and a key at 0.5 really sits at 32768 / 65535.
 */
#include "Runtime/Math/Gradient.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

namespace
{
typedef Gradient::ColorKey ColorKey;
typedef Gradient::AlphaKey AlphaKey;

// Puts t in all four lanes and returns lane 0, so differences between lanes go unseen here;
// FourTimesEvaluateIndependently compares the lanes themselves.
ColorRGBA32 EvaluateAt(const Gradient& gradient, float t)
{
    const float times[4] = {t, t, t, t};
    ColorRGBA32 out[4];
    gradient.EvaluateFour(times, out);
    return out[0];
}

// The mode is an int written straight to the field after the keys, so a case can also pass values
// outside the enum.
Gradient MakeGradient(std::initializer_list<ColorKey> colors, std::initializer_list<AlphaKey> alphas, int mode = kGradientModeBlend)
{
    Gradient g;
    g.SetColorKeys(colors.begin(), static_cast<int>(colors.size()));
    g.SetAlphaKeys(alphas.begin(), static_cast<int>(alphas.size()));
    g.m_Mode = mode;
    return g;
}

TEST(Gradient, DefaultsToWhite)
{
    const Gradient g;
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);
    // Slots beyond the two default keys start as zero, alpha included.
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), g.m_Keys[7]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), EvaluateAt(g, 0.3f));
    // Eight 16-byte colours (128), two arrays of eight 16-bit times (32), two count bytes, two
    // bytes of padding and the 4-byte mode make 168.
    EXPECT_EQ(168u, sizeof(Gradient));
}

TEST(Gradient, QuantizesKeyTimes)
{
    const struct
    {
        // Out-of-range times clamp to the ends. Inside the range the product rounds to nearest:
        // 0.5 * 65535 = 32767.5 is stored as 32768, and 0.25 * 65535 = 16383.75 as 16384.
        float time;
        uint16_t stored;
    } cases[] = {{1.2f, 65535}, {-0.1f, 0}, {0.5f, 32768}, {0.0f, 0}, {1.0f, 65535}, {0.25f, 16384}};
    for (const auto& c : cases)
        EXPECT_EQ(c.stored, QuantizeGradientTime(c.time)) << c.time;
}

TEST(Gradient, SettingNoColorKeysKeepsTwoOfTheOldFirstColour)
{
    Gradient g;
    const ColorKey keys[] = {{ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f), 0.5f}};
    g.SetColorKeys(keys, 1);
    // A single key is doubled to cover the whole range, so its own time of 0.5 is lost and the
    // pair sits at 0 and 65535.
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(0.4f, g.m_Keys[1].g);

    // With no keys given, the colour already in slot 0 is the one repeated, which is why the blue
    // of 0.6 from the previous call survives in both slots.
    g.SetColorKeys(nullptr, 0);
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(0.6f, g.m_Keys[0].b);
    EXPECT_EQ(0.6f, g.m_Keys[1].b);
    EXPECT_EQ(1.0f, g.m_Keys[1].a); // alpha keys untouched

    g.SetColorKeys(keys, -5); // a negative count is no keys
    EXPECT_EQ(2, g.m_NumColorKeys);
}

TEST(Gradient, SetterKeepsTheFirstEightKeysSortedStably)
{
    ColorKey keys[9];
    const float times[9] = {0.9f, 0.1f, 0.5f, 0.1f, 0.7f, 0.3f, 0.0f, 1.0f, 0.2f};
    // Red carries the input index, so the order after sorting can be read back from the colours.
    // The alpha of 99 must not reach the gradient.
    for (int i = 0; i < 9; ++i)
        keys[i] = {ColorRGBAf(static_cast<float>(i), 0, 0, 99.0f), times[i]};
    Gradient g;
    g.SetColorKeys(keys, 9);
    ASSERT_EQ(8, g.m_NumColorKeys);
    // Inputs 1 and 3 share the time 0.1 and must stay in that order. Input 8, at 0.2, would have
    // sorted into the middle, so its absence shows that the cut to eight happens before the sort.
    const float expectedOrder[8] = {6, 1, 3, 5, 2, 4, 0, 7}; // key 8 dropped; equal times keep input order
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(expectedOrder[i], g.m_Keys[i].r) << i;
        if (i > 0)
        {
            EXPECT_LE(g.m_ColorTimes[i - 1], g.m_ColorTimes[i]);
        }
    }
    EXPECT_EQ(1.0f, g.m_Keys[0].a); // the alpha of the given colours is ignored

    // Alpha keys arrive in reverse time order, so sorting them has to move every alpha except the
    // middle one while the colours in the same slots stay put.
    AlphaKey alphas[3] = {{0.3f, 1.0f}, {0.1f, 0.0f}, {0.2f, 0.5f}};
    g.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(0.1f, g.m_Keys[0].a);
    EXPECT_EQ(0.2f, g.m_Keys[1].a);
    EXPECT_EQ(0.3f, g.m_Keys[2].a);
    EXPECT_EQ(6.0f, g.m_Keys[0].r); // colours untouched by the alpha sort
}

TEST(Gradient, ValidationClampsCountsReadFromData)
{
    Gradient g;
    // 200 is above the eight slots and comes down to 8; the single alpha key is repeated, and its
    // time of 500 gives way to 0 and 65535.
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 1;
    g.m_Keys[0].a = 0.25f;
    g.m_AlphaTimes[0] = 500;
    g.ValidateColorKeys();
    g.ValidateAlphaKeys();
    EXPECT_EQ(8, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(0.25f, g.m_Keys[1].a);
    EXPECT_EQ(0, g.m_AlphaTimes[0]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);
}

TEST(Gradient, EvaluationNeverReadsPastTheKeysWithUnvalidatedCounts)
{
    // Counts straight from data, before validation: evaluation uses the eight stored keys only,
    // so a time past the last key takes key 7.
    Gradient g;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        // Red rises from 0 to 1 over the slots while alpha falls from 1 to 0, so the result tells
        // which key was taken for each.
        g.m_Keys[i] = ColorRGBAf(i / 7.0f, 0, 0, 1.0f - i / 7.0f);
        // The last key time is 7000 of 65535, about 0.107, so time 1 lies well past all eight
        // keys.
        g.m_ColorTimes[i] = g.m_AlphaTimes[i] = static_cast<uint16_t>(1000 * i);
    }
    g.m_NumColorKeys = 255;
    g.m_NumAlphaKeys = 255;
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 0), EvaluateAt(g, 1.0f));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), EvaluateAt(g, 0.0f));
}

TEST(Gradient, BlendInterpolatesBetweenKeys)
{
    const Gradient g = MakeGradient({{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    // Halfway is 127.5 of 255, expected as 128 both for the rising colour and for the falling
    // alpha.
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 128), EvaluateAt(g, 0.5f));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), EvaluateAt(g, -1.0f));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), EvaluateAt(g, 2.0f));
}

TEST(Gradient, BlendClampsToTheOuterKeys)
{
    const Gradient g = MakeGradient({{ColorRGBAf(1, 0, 0, 1), 0.25f}, {ColorRGBAf(0, 0, 1, 1), 0.75f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), EvaluateAt(g, 0.1f));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), EvaluateAt(g, 0.9f));
    // The keys are stored as 16384 and 49151, whose midpoint 32767.5 is exactly 0.5 of 65535, so
    // rounding the key times does not shift the middle of the blend.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 255), EvaluateAt(g, 0.5f));
}

TEST(Gradient, FixedModeTakesTheKeyAtOrAfterTheTime)
{
    Gradient g = MakeGradient(
        {{ColorRGBAf(1, 0, 0, 1), 0.25f}, {ColorRGBAf(0, 0, 1, 1), 0.75f}}, {{0.0f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}}, kGradientModeFixed);
    // The next colour key after 0.5 is blue at 0.75, while the alpha key at 0.5 itself applies,
    // giving 1. Colour and alpha are stepped separately, each over its own keys.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), EvaluateAt(g, 0.5f));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), EvaluateAt(g, 0.1f));
    // A time exactly on the first alpha key takes that key, hence alpha 0; at 0.1 the alpha has
    // already stepped to the key at 0.5.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 0), EvaluateAt(g, 0.0f));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), EvaluateAt(g, 0.25f));
    // Blue is the last colour key, so it holds from here on, while alpha moves on to its key at
    // time 1, where 0.5 becomes 128.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 128), EvaluateAt(g, 0.75f));
    g.m_Mode = 7; // any non-zero mode steps
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), EvaluateAt(g, 0.5f));
}

TEST(Gradient, FourTimesEvaluateIndependently)
{
    Gradient g =
        MakeGradient({{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.3f}, {ColorRGBAf(0, 0, 1, 1), 0.6f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}},
                     {{0.0f, 0.0f}, {1.0f, 0.8f}});
    for (int mode : {kGradientModeBlend, kGradientModeFixed})
    {
        g.m_Mode = mode;
        // The times are out of order and spread over all three colour segments, and 0.95 is also
        // past the last alpha key at 0.8, so a lane that used another lane's segment would show.
        const float times[4] = {0.95f, 0.05f, 0.45f, 0.7f};
        ColorRGBA32 out[4];
        g.EvaluateFour(times, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(EvaluateAt(g, times[i]).GetUInt32(), out[i].GetUInt32()) << mode << " " << i;
    }
}

// The float form gives the blended channels themselves, in both modes, where the 8-bit form
// rounds them to the nearest 1/255.
TEST(Gradient, FloatEvaluationKeepsTheUnquantisedChannels)
{
    Gradient g = MakeGradient({{ColorRGBAf(0.3f, 0.0f, 1.0f, 1), 0.0f}, {ColorRGBAf(0.5f, 0.2f, 0.0f, 1), 1.0f}}, {{0.1f, 0.0f}, {0.9f, 1.0f}});
    const float times[4] = {0.0f, 0.5f, 1.0f, 0.25f};
    const struct
    {
        // At 0.25 the blend gives red 0.3 + 0.25 * 0.2 = 0.35 and alpha 0.1 + 0.25 * 0.8 = 0.3. In
        // fixed mode each time above 0 takes the key at 1.
        int mode;
        ColorRGBAf expected[4];
    } cases[] = {
        {kGradientModeBlend,
         {ColorRGBAf(0.3f, 0.0f, 1.0f, 0.1f),
          ColorRGBAf(0.4f, 0.1f, 0.5f, 0.5f),
          ColorRGBAf(0.5f, 0.2f, 0.0f, 0.9f),
          ColorRGBAf(0.35f, 0.05f, 0.75f, 0.3f)}},
        {kGradientModeFixed,
         {ColorRGBAf(0.3f, 0.0f, 1.0f, 0.1f),
          ColorRGBAf(0.5f, 0.2f, 0.0f, 0.9f),
          ColorRGBAf(0.5f, 0.2f, 0.0f, 0.9f),
          ColorRGBAf(0.5f, 0.2f, 0.0f, 0.9f)}},
    };
    for (const auto& c : cases)
    {
        g.m_Mode = c.mode;
        ColorRGBAf out[4];
        g.EvaluateFour(times, out);
        for (int i = 0; i < 4; ++i)
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(c.expected[i][channel], out[i][channel], 1e-6f) << "mode " << c.mode << " time " << times[i] << " channel " << channel;
    }
}

TEST(Gradient, EqualityIgnoresSlotsBeyondTheCounts)
{
    Gradient a, b;
    // Only two keys of each kind are in use, so slot 5 and colour time 4 must not affect the
    // comparison.
    b.m_Keys[5] = ColorRGBAf(1, 2, 3, 4);
    b.m_ColorTimes[4] = 77;
    EXPECT_TRUE(a.Equals(b));

    // From here each gradient differs from the default in one used field, so each inequality rests
    // on that field alone.
    Gradient c;
    c.m_Keys[1].a = 0.5f;
    EXPECT_FALSE(a.Equals(c));
    Gradient d;
    d.m_AlphaTimes[1] = 60000;
    EXPECT_FALSE(a.Equals(d));
    Gradient e;
    e.m_Mode = kGradientModeFixed;
    EXPECT_FALSE(a.Equals(e));
}

TEST(BakedGradient, SharedKeyTimesGiveThreeSamples)
{
    const Gradient g = MakeGradient({{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    BakedGradient baked;
    BuildBakedGradient(g, baked);
    // The key times 0, 0, 1, 1 merge to 0 and 1, and a closing sample at 1 is appended even though
    // a key is already there.
    ASSERT_EQ(3, baked.count);
    EXPECT_EQ(0.0f, baked.times[0]);
    EXPECT_EQ(1.0f, baked.times[1]);
    EXPECT_EQ(1.0f, baked.times[2]);
    EXPECT_EQ(1.0f, baked.times[3]); // padding
    EXPECT_EQ(0.0f, baked.inverseDeltas[0]);
    EXPECT_NEAR(1.0f, baked.inverseDeltas[1], 1e-6f);
    // The two samples at 1 have a difference of 0, which the floor of 1e-6 turns into a finite
    // inverse of about 1e6.
    EXPECT_NEAR(1e6f, baked.inverseDeltas[2], 1.0f);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), baked.colors[0]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), baked.colors[1]);
}

TEST(BakedGradient, MergesSortsAndEvaluatesKeyTimes)
{
    const Gradient g =
        MakeGradient({{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 0.5f}, {ColorRGBAf(1, 0, 0, 1), 1.0f}}, {{1.0f, 0.25f}, {0.0f, 0.5f}});
    BakedGradient baked;
    BuildBakedGradient(g, baked);
    ASSERT_EQ(5, baked.count); // 0, 0.25, 0.5, 1, appended 1
    const float expected[5] = {0.0f, 16384 / 65535.0f, 32768 / 65535.0f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i], baked.times[i]) << i;
        // Each baked colour must equal a direct evaluation at the baked time, which is the stored
        // fraction and not the time passed in.
        EXPECT_EQ(EvaluateAt(g, baked.times[i]).GetUInt32(), baked.colors[i].GetUInt32()) << i;
        if (i > 0)
        {
            EXPECT_NEAR(1.0f / std::max(baked.times[i] - baked.times[i - 1], 1e-6f), baked.inverseDeltas[i], 1e-6f * baked.inverseDeltas[i]);
        }
    }
    // Slots just past the count also hold time 1.
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(1.0f, baked.times[i]) << i;
}

TEST(BakedGradient, FixedModeSamplesJustBeforeEachKey)
{
    const Gradient g =
        MakeGradient({{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 0.5f}}, {{1.0f, 0.0f}, {1.0f, 0.5f}}, kGradientModeFixed);
    BakedGradient baked;
    BuildBakedGradient(g, baked);
    ASSERT_EQ(3, baked.count);
    // In fixed mode each sample is taken one 16-bit step before its key, so the key at 0 gives a
    // slightly negative time and the key at 32768 is sampled at 32767.
    EXPECT_FLOAT_EQ(-1.0f / 65535.0f, baked.times[0]);
    EXPECT_FLOAT_EQ(32767.0f / 65535.0f, baked.times[1]);
    EXPECT_EQ(1.0f, baked.times[2]);
    // One step before the key at 0.5 the stepped colour is already that key's blue.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), baked.colors[1]);
}

TEST(BakedGradient, SixteenDistinctTimesEndAtOne)
{
    ColorKey colors[8];
    AlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Colour times run from 0.01 to 0.71 and alpha times from 0.06 to 0.76, interleaved
        // without duplicates, so the merged times alone fill all sixteen slots.
        colors[i] = {ColorRGBAf(1, 1, 1, 1), 0.01f + i * 0.1f};
        alphas[i] = {1.0f, 0.06f + i * 0.1f};
    }
    Gradient g;
    g.SetColorKeys(colors, 8);
    g.SetAlphaKeys(alphas, 8);
    BakedGradient baked;
    BuildBakedGradient(g, baked);
    EXPECT_EQ(16, baked.count);
    // The closing time 1 must still be present although no slot is free to append it, so the count
    // stays at 16 and the times still strictly increase.
    EXPECT_EQ(1.0f, baked.times[15]);
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(baked.times[i - 1], baked.times[i]) << i;
}
}
