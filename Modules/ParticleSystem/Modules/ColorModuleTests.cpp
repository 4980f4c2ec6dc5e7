// The colour over lifetime module: its defaults, the colour pass through the kernels, and the
// one-record colour with its own product.
#include <gtest/gtest.h>
#include <iterator>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_test;

namespace
{
// The first half runs the default gradient and requires the buffer back byte for byte; the second
// half swaps in a constant colour on the same module.
TEST(ColorModule, TheDefaultLeavesColoursAloneAndAConstantGreyHalvesThem)
{
    ColorModule module(kMemParticles);
    EXPECT_FALSE(module.GetEnabled());
    EXPECT_EQ(kMinMaxGradientGradient, module.m_Gradient.GetMode());
    ParticleSystemParticles p;
    FillParticles(p, 1000, 47);
    std::vector<ColorRGBA32> colors(1000);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i * 7), uint8_t(255 - i % 256), 200);
    // Update works in place, so the comparison needs a copy taken before the call.
    const std::vector<ColorRGBA32> start = colors;
    module.Update(p, colors.data());
    EXPECT_EQ(start, colors);

    // The module is still disabled here, yet Update applies the new colour: it does not test the
    // enabled flag, so that check is left to its callers.
    module.m_Gradient.Reset(kMinMaxGradientColor);
    module.m_Gradient.m_MaxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    std::vector<ColorRGBA32> white(1000, ColorRGBA32(255, 255, 255, 255));
    module.Update(p, white.data());
    // Index 999 lies in the last block of four, which shows that the pass reaches the end of the
    // buffer.
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), white[999]);
}

void SetKeys(Gradient& gradient, ColorRGBAf a, ColorRGBAf b, int32_t mode)
{
    // The inner keys sit at 0.4 and 0.7, the positions that the edge ages 40 and 70 hit exactly in
    // the test below.
    Gradient::ColorKey keys[4] = {{a, 0.0f}, {ColorRGBAf(0.3f, 0.8f, 0.1f, 1.0f), 0.4f}, {ColorRGBAf(0.9f, 0.1f, 0.5f, 0.7f), 0.7f}, {b, 1.0f}};
    gradient.SetColorKeys(keys, 4);
    gradient.m_Mode = mode;
}

TEST(ColorModule, EveryModeMatchesTheOneParticleRule)
{
    const int32_t blend = kGradientModeBlend, fixed = kGradientModeBlend + 1;
    struct Case
    {
        uint16_t mode;
        int32_t minMode, maxMode;
    };
    // Mode 1 runs with both key modes and mode 3 with all four pairings of them, as the kernel may
    // differ for each; the remaining modes run once.
    for (const Case& c : {Case{1, blend, blend},
                          Case{1, blend, fixed},
                          Case{3, blend, blend},
                          Case{3, blend, fixed},
                          Case{3, fixed, blend},
                          Case{3, fixed, fixed},
                          Case{0, blend, blend},
                          Case{2, blend, blend},
                          Case{4, blend, blend}})
    {
        ColorModule module(kMemParticles);
        module.m_Gradient.Reset(c.mode);
        module.m_Gradient.m_MinColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
        module.m_Gradient.m_MaxColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        if (MinMaxGradient::NeedsMaxGradient(c.mode))
            SetKeys(module.m_Gradient.AcquireMaxGradient(), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 0.2f, 1, 0.5f), c.maxMode); // channels falling too
        if (MinMaxGradient::NeedsMinGradient(c.mode))
            SetKeys(module.m_Gradient.AcquireMinGradient(), ColorRGBAf(1, 0, 0, 0.5f), ColorRGBAf(0, 0, 1, 1), c.minMode);
        ParticleSystemParticles p;
        FillParticles(p, 1000, 101);
        // Ages at the keys, at the end and past it (a lived-out particle) as well.
        const float edges[] = {0.0f, 40.0f, 70.0f, 100.0f, 100.00001f, 69.99999f, 1e-6f};
        // Overwrites the ages of the first seven particles, so that exact key positions are
        // covered and not left to the filled values.
        for (size_t i = 0; i < std::size(edges); ++i)
            p.m_AgePercent[i] = edges[i];
        std::vector<ColorRGBA32> colors(1000);
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = ColorRGBA32(uint8_t(i * 5), uint8_t(200 - i % 150), uint8_t(i * 13), uint8_t(255 - i % 100));
        const std::vector<ColorRGBA32> start = colors;
        module.Update(p, colors.data());
        // The tables depend on the gradient alone, so one build serves the whole reference loop.
        BakedGradient tables[2];
        module.m_Gradient.BuildTables(tables);
        for (size_t i = 0; i < colors.size(); ++i)
        {
            // Ages are stored as percentages, so 40 becomes 0.4 on the gradient's 0 to 1 axis.
            const float t = p.m_AgePercent[i] * 0.01f;
            const float r = SeedRandom01(p.m_RandomSeed[i], kColorRandomSalt);
            // The match must be exact to the byte, and the assertion ends the test at the first
            // mismatch instead of reporting up to a thousand.
            ASSERT_EQ(ApplyColorToOneParticle(module.m_Gradient, tables, start[i], t, r), colors[i]) << "mode " << c.mode << " particle " << i;
        }
    }
}

TEST(ColorModule, TheRecordColourUsesItsAgeAndTheOneParticleProduct)
{
    ColorModule module(kMemParticles);
    module.m_Gradient.Reset(kMinMaxGradientColor);
    // Written as 128 / 255 so that the red channel corresponds to byte 128, the value used in the
    // products below.
    module.m_Gradient.m_MaxColor = ColorRGBAf(128 / 255.0f, 1.0f, 1.0f, 1.0f);
    ParticleSystemParticleRecord record{};
    // A zero lifetime takes the branch that sets the age to 0, where dividing would give 0 / 0.
    record.startLifetime = 0.0f;
    ColorRGBA32 color(3, 255, 0, 255);
    module.EvaluateParticleColor(record, color);
    // Red is (3 * 129) >> 8 = 1, while 255 by 255 stays 255.
    EXPECT_EQ(ColorRGBA32(1, 255, 0, 255), color);
    // MultiplyColors gives 2 for the same inputs, so the two products cannot replace each other.
    EXPECT_EQ(ColorRGBA32(2, 255, 0, 255), MultiplyColors(ColorRGBA32(3, 255, 0, 255), ColorRGBA32(128, 255, 255, 255)));
}
}
