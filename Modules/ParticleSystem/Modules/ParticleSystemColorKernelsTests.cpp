// The colour kernels: the rounding product, blend and fixed table lookups, the random mix of two
// gradients, and the last colour for particles past a table's end in every path.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Math/Random/Random.h"

namespace
{
// count particles at the given ages with seeds i, their colour buffer filled with colour.
struct ColouredParticles
{
    ParticleSystemParticles particles;
    std::vector<ColorRGBA32> colors;

    ColouredParticles(std::vector<float> ages, ColorRGBA32 colour)
    {
        // Leaves room beyond the last particle, since the kernels read whole blocks of four.
        particles.Reserve(32);
        particles.Resize(ages.size());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            particles.m_AgePercent[i] = ages[i];
            particles.m_RandomSeed[i] = static_cast<uint32_t>(i);
        }
        // The kernels write whole blocks too, so five ages need eight colours.
        colors.assign(RoundUpToMultiple(ages.size(), 4), colour);
    }
};

// The end colour is not white but 1, 0.5, 0.25, or bytes 255, 128, 64. Different values per
// channel make a mix-up of channels visible.
MinMaxGradient BlackToWhite(int32_t mode = kGradientModeBlend)
{
    MinMaxGradient value;
    value.Reset(kMinMaxGradientGradient);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 1.0f}};
    value.AcquireMaxGradient().SetColorKeys(keys, 2);
    value.AcquireMaxGradient().m_Mode = mode;
    return value;
}

TEST(ParticleColorKernels, TheProductRoundsToTheNearestAndWhiteLeavesColoursAlone)
{
    // Covers a rounded product, 128 by 128 giving 64, as well as zero and the identity: alpha 1
    // times 255 stays 1.
    EXPECT_EQ(ColorRGBA32(255, 64, 0, 1), MultiplyColors(ColorRGBA32(255, 128, 0, 1), ColorRGBA32(255, 128, 200, 255)));
    MinMaxGradient white;
    white.Reset(kMinMaxGradientGradient);
    // Five particles make the kernel run a second, partly filled block.
    ColouredParticles set({0.0f, 30.0f, 70.0f, 100.0f, 50.0f}, ColorRGBA32(10, 128, 255, 200));
    ColorKernel::Apply(set.particles, set.colors.data(), white);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ColorRGBA32(10, 128, 255, 200), set.colors[i]);

    ColouredParticles grey({0.0f, 0.0f, 0.0f, 0.0f}, ColorRGBA32(128, 128, 128, 128));
    MinMaxGradient half;
    // 128 / 255 stands for byte 128, so this repeats the 128 by 128 product through a kernel's
    // four-colour multiply.
    half.m_MaxColor = ColorRGBAf(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    ColorKernel::Apply(grey.particles, grey.colors.data(), half);
    EXPECT_EQ(ColorRGBA32(64, 64, 64, 64), grey.colors[0]);
}

TEST(ParticleColorKernels, BlendStartsAtTheFirstColourAndNeverReachesTheSecondInsideTheSegment)
{
    const MinMaxGradient value = BlackToWhite();
    BakedGradient tables[2];
    value.BuildTables(tables);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), EvaluateTableBlend(tables[0], 0.0f));
    // Even the largest weight, 255, yields (255 * 255 + 128) >> 8 = 254, hence the bound.
    EXPECT_LE(EvaluateTableBlend(tables[0], 0.9999999f).r, 254);
    // Half of 255 truncates to weight 127, which gives 127 in red and 64 in green. The tolerance
    // of 1 allows for this truncation.
    const ColorRGBA32 middle = EvaluateTableBlend(tables[0], 0.5f);
    EXPECT_NEAR(128, middle.r, 1);
    EXPECT_NEAR(64, middle.g, 1);

    // Fixed: the colour of the first entry after the time.
    const MinMaxGradient stepped = BlackToWhite(kGradientModeFixed);
    // Overwrites the blend tables, so the checks on those have to come first.
    stepped.BuildTables(tables);
    EXPECT_EQ(ColorRGBA32(255, 128, 64, 255), EvaluateTableFixed(tables[0], 0.5f));
}

TEST(ParticleColorKernels, PastTheLastTimeEveryPathGivesTheLastColour)
{
    // Running both modes takes Apply through GradientBlend and GradientFixed in turn.
    for (const int32_t mode : {kGradientModeBlend, kGradientModeFixed})
    {
        SCOPED_TRACE(mode);
        const MinMaxGradient value = BlackToWhite(mode);
        BakedGradient tables[2];
        value.BuildTables(tables);
        const ColorRGBA32 last = tables[0].colors[tables[0].count - 1];
        // A whole block past the end, and a block mixed with younger particles.
        ColouredParticles set({100.00001f, 100.00001f, 100.00001f, 100.00001f, 100.00001f, 10.0f, 50.0f, 100.00001f},
                              ColorRGBA32(255, 255, 255, 255));
        ColorKernel::Apply(set.particles, set.colors.data(), value);
        // Particles 5 and 6, at 10 and 50 percent, are left out because they are still inside the
        // gradient.
        for (const size_t i : {0u, 1u, 2u, 3u, 4u, 7u})
            EXPECT_EQ(last, set.colors[i]) << "particle " << i;
        // The time is passed in directly, just above 1, and the white input colour lets the
        // gradient's colour through unchanged.
        EXPECT_EQ(last, ApplyColorToOneParticle(value, tables, ColorRGBA32(255, 255, 255, 255), 1.0000001f, 0.3f));
    }
}

TEST(ParticleColorKernels, TwoGradientsMixByTheParticlesRandomByte)
{
    MinMaxGradient value;
    // Only the min gradient gets keys below. The max keeps what Reset gives it, which the expected
    // values take to be white.
    value.Reset(kMinMaxGradientTwoGradients);
    Gradient::ColorKey black[2] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f}};
    value.AcquireMinGradient().SetColorKeys(black, 2);
    BakedGradient tables[2];
    value.BuildTables(tables);
    ColouredParticles set({20.0f, 40.0f, 60.0f, 80.0f}, ColorRGBA32(255, 255, 255, 255));
    ColorKernel::Apply(set.particles, set.colors.data(), value);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The fixture uses the index as the seed, so each particle's random number can be drawn
        // again here from i and the same salt.
        const int32_t r8 = static_cast<int32_t>(SeedRandom01(i, kColorRandomSalt) * 255.0f);
        // With black as min and white as max the mix is the weight itself, rounded: r8 = 127 gives
        // (32385 + 128) >> 8 = 127.
        const uint8_t expected = static_cast<uint8_t>((255 * r8 + 128) >> 8);
        EXPECT_EQ(expected, set.colors[i].r) << i;
        EXPECT_EQ(255, set.colors[i].a);
        // The age is scaled by the same 0.01f as in the kernels, so the two routes must agree to
        // the byte.
        EXPECT_EQ(set.colors[i],
                  ApplyColorToOneParticle(
                      value, tables, ColorRGBA32(255, 255, 255, 255), set.particles.m_AgePercent[i] * 0.01f, SeedRandom01(i, kColorRandomSalt)));
    }
    // The random mix never reaches the upper colour fully.
    EXPECT_EQ(254, MixColors(ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), 255).r);
}

TEST(ParticleRandomRange, EqualBoundsDrawNothingAndReversedBoundsCountDown)
{
    RandomGenerator generator;
    generator.SetSeed(3);
    // A copy taken before the call, to show that equal bounds leave the generator where it was.
    const RandomGenerator before = generator;
    EXPECT_EQ(5, generator.RangeInt(5, 5));
    EXPECT_EQ(before.w, generator.w);
    for (int i = 0; i < 50; ++i)
    {
        // The first bound is included and the second is not, in this direction too, so 2 must not
        // appear.
        const int32_t value = generator.RangeInt(5, 2);
        EXPECT_TRUE(value == 5 || value == 4 || value == 3) << value;
    }
}
}
