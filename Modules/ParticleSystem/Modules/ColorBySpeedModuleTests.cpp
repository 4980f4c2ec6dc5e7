// The colour by speed module: every gradient mode and blend combination over a thousand
// particles against the one-particle rule, the speed range's mapping, the two products and the
// stored range.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_test;

namespace
{
void SetGradient(Gradient& gradient, ColorRGBAf a, ColorRGBAf b, int32_t mode)
{
    // The uneven middle key at 0.4 makes two segments of different length, so a lookup that
    // ignored the key times would show.
    Gradient::ColorKey keys[3] = {{a, 0.0f}, {ColorRGBAf(0.2f, 0.9f, 0.4f, 1.0f), 0.4f}, {b, 1.0f}};
    gradient.SetColorKeys(keys, 3);
    gradient.m_Mode = mode;
}

// The colour of one particle by the module's rules, its lookups by each gradient's own mode.
ColorRGBA32 ReferenceColor(const MinMaxGradient& value, const BakedGradient tables[2], float t, float r)
{
    // The lookups are the same table functions the module uses, so what gets tested is the choice
    // of lookup, the table order and the mix, not the baking itself.
    const auto lookup = [&](const Gradient* gradient, const BakedGradient& table) {
        return gradient != nullptr && gradient->m_Mode != kGradientModeBlend ? EvaluateTableFixed(table, t) : EvaluateTableBlend(table, t);
    };
    switch (value.GetMode())
    {
        case kMinMaxGradientGradient: return lookup(value.GetMaxGradient(), tables[0]);
        case kMinMaxGradientTwoGradients:
            return MixColors(lookup(value.GetMinGradient(), tables[1]), lookup(value.GetMaxGradient(), tables[0]), int32_t(r * 255.0f));
        case kMinMaxGradientColor: return ColorRGBA32(value.m_MaxColor);
        case kMinMaxGradientTwoColors: return ColorRGBA32(value.m_MinColor + (value.m_MaxColor - value.m_MinColor) * r);
        // There is no null check here, so a case that reaches this line needs its max gradient
        // acquired first.
        default: return EvaluateGradient(*value.GetMaxGradient(), r);
    }
}

// Runs Update for each listed mode and recomputes every particle in scalar code. UpdateOneParticle
// is not called: the expected product is MultiplyColors, the one used for buffers.
TEST(ColorBySpeedModule, EveryModeMatchesTheOneParticleRule)
{
    struct Case
    {
        uint16_t mode;
        int32_t minMode, maxMode;
    };
    // The table lookups only ask whether a mode equals blend, so blend + 1 serves as fixed.
    const int32_t blend = kGradientModeBlend, fixed = kGradientModeBlend + 1;
    for (const Case& c : {Case{1, blend, blend},
                          Case{1, blend, fixed},
                          Case{3, blend, blend},
                          Case{3, blend, fixed},
                          Case{3, fixed, blend},
                          Case{3, fixed, fixed},
                          Case{0, blend, blend},
                          Case{2, blend, blend},
                          Case{4, blend, fixed}})
    {
        ColorBySpeedModule module(kMemParticles);
        module.m_Range = Vector2f(1.0f, 7.0f);
        module.m_Gradient.Reset(c.mode);
        module.m_Gradient.m_MinColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
        module.m_Gradient.m_MaxColor = ColorRGBAf(0.9f, 0.5f, 0.7f, 1.0f);
        if (MinMaxGradient::NeedsMaxGradient(c.mode))
            SetGradient(module.m_Gradient.AcquireMaxGradient(), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1), c.maxMode);
        if (MinMaxGradient::NeedsMinGradient(c.mode))
            SetGradient(module.m_Gradient.AcquireMinGradient(), ColorRGBAf(1, 0, 0, 0.5f), ColorRGBAf(0, 0, 1, 1), c.minMode);
        ParticleSystemParticles p;
        FillParticles(p, 1000, 53);
        // 1000 is already a multiple of four, so the buffer needs no extra room for a partial
        // block.
        std::vector<ColorRGBA32> colors(1000);
        // The channels change at different rates, and red wraps (i = 86 gives 258, stored as 2),
        // so a result in the wrong lane or channel is unlikely to match.
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = ColorRGBA32(uint8_t(i * 3), uint8_t(255 - i % 200), uint8_t(i * 11), uint8_t(100 + i % 150));
        // Update multiplies in place, so the starting colours are kept for the expected product.
        const std::vector<ColorRGBA32> start = colors;
        module.Update(p, colors.data());
        BakedGradient tables[2];
        module.m_Gradient.BuildTables(tables);
        for (size_t i = 0; i < colors.size(); ++i)
        {
            // The range (1, 7) gives scale 1/6 and offset -1/6: speed 4 lands at 0.5, speeds up to
            // 1 at 0 and speeds from 7 at 1.
            const float t = std::min(std::max(-(1.0f / 6.0f) + ReferenceSpeed(p, i) * (1.0f / 6.0f), 0.0f), 1.0f);
            const float r = SeedRandom01(p.m_RandomSeed[i], ColorBySpeedModule::kRandomSalt);
            ASSERT_EQ(MultiplyColors(start[i], ReferenceColor(module.m_Gradient, tables, t, r)), colors[i])
                << "mode " << c.mode << " " << c.minMode << c.maxMode << " particle " << i;
        }
    }
}

TEST(ColorBySpeedModule, TheSpeedRangeMapsAsScaleAndOffset)
{
    struct Case
    {
        Vector2f range;
        float scale, offset;
    };
    // For (5, 1) the scale is 1 / (1 - 5) = -0.25 and the offset 5 · 0.25 = 1.25. Equal ends have
    // no such quotient: (2, 2) is expected to give 2 and -4, a ramp from speed 2 to 2.5, and (0,
    // 0) gives zeros, which put every finite speed at position 0.
    for (const Case& c : {Case{Vector2f(2.0f, 2.0f), 2.0f, -4.0f}, Case{Vector2f(5.0f, 1.0f), -0.25f, 1.25f}, Case{Vector2f(0.0f, 0.0f), 0.0f, 0.0f}})
    {
        float scale, offset;
        RangeToScaleOffset(c.range, scale, offset);
        EXPECT_EQ(c.scale, scale);
        EXPECT_EQ(c.offset, offset);
    }
    // (5, 1): position 1 at speed 1 or less, 0 at 5 or more, on a black-to-white gradient.
    ColorBySpeedModule module(kMemParticles);
    module.m_Range = Vector2f(5.0f, 1.0f);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    module.m_Gradient.AcquireMaxGradient().SetColorKeys(keys, 2);
    ParticleSystemParticles p;
    FillParticles(p, 4, 59);
    const float speeds[4] = {0.5f, 1.0f, 5.0f, 9.0f};
    for (size_t i = 0; i < 4; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            // The whole speed goes on one axis, and the values FillParticles left on the others
            // and in the animated velocity are cleared, so the length is speeds[i].
            p.m_Velocity[axis][i] = axis == 2 ? speeds[i] : 0.0f;
            p.m_AnimatedVelocity[axis][i] = 0.0f;
        }
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(200, 200, 200, 255));
    module.Update(p, colors.data());
    // Speeds 0.5 and 1 map to 1.125 and 1, speeds 5 and 9 to 0 and -1. After clamping, white
    // leaves 200 as it is and black gives 0.
    EXPECT_EQ(200, colors[0].r);
    EXPECT_EQ(200, colors[1].r);
    EXPECT_EQ(0, colors[2].r);
    EXPECT_EQ(0, colors[3].r);
}

TEST(ColorBySpeedModule, TheFourWideAndOneParticleProductsDifferAsTheyShould)
{
    ColorBySpeedModule module(kMemParticles);
    module.m_Gradient.Reset(kMinMaxGradientColor);
    module.m_Gradient.m_MaxColor = ColorRGBAf(128 / 255.0f, 1.0f, 1.0f, 1.0f);
    ParticleSystemParticles p;
    FillParticles(p, 4, 61);
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(3, 255, 7, 255));
    module.Update(p, colors.data());
    // 3 · 128 / 255 is about 1.51, which rounds to 2.
    EXPECT_EQ(ColorRGBA32(2, 255, 7, 255), colors[0]);
    ParticleSystemParticleRecord record{};
    ColorRGBA32 one(3, 255, 7, 255);
    module.UpdateOneParticle(record, one);
    // (3 · 129) >> 8 is 387 >> 8 = 1. The full channels multiply by 256 and shift back, so 255 and
    // 7 are unchanged here as well.
    EXPECT_EQ(ColorRGBA32(1, 255, 7, 255), one);

    ParticleSystemParticles none;
    std::vector<ColorRGBA32> untouched(4, ColorRGBA32(9, 9, 9, 9));
    // With no particles Update returns before it touches the buffer.
    module.Update(none, untouched.data());
    EXPECT_EQ(ColorRGBA32(9, 9, 9, 9), untouched[0]);
}

TEST(ColorBySpeedModule, AStoredNegativeRangeReadsAsZero)
{
    ColorBySpeedModule module(kMemParticles);
    module.m_Range = Vector2f(-1.0f, 3.0f);
    ColorBySpeedModule read(kMemParticles);
    // Transfer hands the range over before raising it, so -1 is what gets written, and the read
    // side turns it into 0. The y value is not negative and stays 3.
    RoundTripThroughBinary(module, read);
    EXPECT_EQ(Vector2f(0.0f, 3.0f), read.m_Range);
}
}
