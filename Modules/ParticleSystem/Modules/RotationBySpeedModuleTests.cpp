// The rotation by speed module: every curve form over a thousand particles against the
// one-particle rule, the speed mapping's example, and the stored range.
#include <gtest/gtest.h>
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/RotationBySpeedModule.h"

using namespace particle_test;

namespace
{
// Runs the same curve on the three axes and compares with a scalar calculation. A thousand
// particles cover many groups of four, and the saved arrays matter because Update adds to what is
// there.
TEST(RotationBySpeedModule, EveryFormMatchesTheOneParticleRule)
{
    for (const FormCase& c : FormCases())
        for (bool separate : {false, true})
        {
            RotationBySpeedModule module(kMemParticles);
            module.m_X = c.curve;
            module.m_Y = c.curve;
            module.m_Curve = c.curve;
            module.m_SeparateAxes = separate;
            module.m_Range = Vector2f(2.0f, 6.0f);
            ParticleSystemParticles p;
            FillParticles(p, 1000, 13);
            ParticleSystemParticles::FloatArray before[3] = {p.m_RotationalSpeed[0], p.m_RotationalSpeed[1], p.m_RotationalSpeed[2]};
            module.Update(p, 0.5f, 0, p.GetCount());
            for (size_t i = 0; i < p.GetCount(); ++i)
            {
                // The range (2, 6) has scale 1 / (6 - 2) = 0.25 and offset -0.5, so speed 3 reads
                // the curve at 0.25 and speed 10 is clamped to 1.
                const float s = std::clamp(ReferenceSpeed(p, i) * 0.25f + (-(2.0f * 0.25f)), 0.0f, 1.0f);
                const float r = SeedRandom01(p.m_RandomSeed[i], RotationBySpeedModule::kBlendSalt);
                const float sign = SeedRandom01(p.m_RandomSeed[i], RotationBySpeedModule::kDirectionSalt) > 0.5f ? 1.0f : -1.0f;
                for (int axis = 0; axis < 3; ++axis)
                {
                    // Without separate axes x and y must come out unchanged.
                    const float expected = separate || axis == 2 ? before[axis][i] + sign * ReferenceCurve(c.curve, s, r) : before[axis][i];
                    ASSERT_TRUE(Near(expected, p.m_RotationalSpeed[axis][i])) << c.name << " axis " << axis << " particle " << i;
                }
            }
        }
}

TEST(RotationBySpeedModule, ARampOverTheRangeFollowsTheSpeedAndAStoredNegativeRangeReadsAsZero)
{
    RotationBySpeedModule module(kMemParticles);
    module.m_Curve.Reset(kMinMaxCurve, 2.0f);
    module.m_Range = Vector2f(0.0f, 10.0f);
    ParticleSystemParticles p;
    FillParticles(p, 4, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        p.m_RotationalSpeed[2][i] = 0.0f;
        // Both velocity arrays are cleared so that the two values set below are the only source of
        // speed.
        for (int axis = 0; axis < 3; ++axis)
            p.m_Velocity[axis][i] = p.m_AnimatedVelocity[axis][i] = 0.0f;
    }
    // Over the range (0, 10), speed 5 reads the ramp at 0.5 and gives 0.5 · 2 = 1, while speed 20
    // is clamped to 1 and gives 2. The sign depends on the seed, hence the absolute values.
    p.m_Velocity[1][0] = 5.0f;
    p.m_Velocity[1][1] = 20.0f;
    module.Update(p, 0.0f, 0, 4);
    EXPECT_FLOAT_EQ(1.0f, std::fabs(p.m_RotationalSpeed[2][0]));
    EXPECT_FLOAT_EQ(2.0f, std::fabs(p.m_RotationalSpeed[2][1]));
    EXPECT_EQ(0.0f, p.m_RotationalSpeed[2][2]);

    // Transfer raises negative bounds to 0 after the field has passed through, so -1 reads back as
    // 0 and 4 is kept.
    module.m_Range = Vector2f(-1.0f, 4.0f);
    RotationBySpeedModule read(kMemParticles);
    RoundTripThroughBinary(module, read);
    EXPECT_EQ(Vector2f(0.0f, 4.0f), read.m_Range);
}
}
