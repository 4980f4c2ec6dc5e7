// The size by speed module: every curve form over a thousand particles against the one-particle
// rule, both size sources, the speed range's edges and the stored range.
#include <gtest/gtest.h>
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_test;

namespace
{
// Runs each curve form with both size sources, and recomputes every expected size with scalar
// reference code instead of the module's own kernel.
TEST(SizeBySpeedModule, EveryFormMatchesTheOneParticleRule)
{
    for (const FormCase& c : FormCases())
        for (bool written : {false, true})
        {
            SizeBySpeedModule module(kMemParticles);
            module.m_X = c.curve;
            // Y gets a fixed form of its own, so reading the wrong axis's curve shows up in every
            // case whose curve differs from it.
            module.m_Y = FormCases()[1].curve;
            module.m_Z = c.curve;
            module.m_SeparateAxes = true;
            module.m_Range = Vector2f(1.0f, 8.0f);
            ParticleSystemParticles p;
            FillParticles(p, 1000, 11);
            // Update overwrites the current size, so the values it starts from must be copied
            // first; the written case multiplies these.
            ParticleSystemParticles::FloatArray before[3] = {p.m_CurrentSize[0], p.m_CurrentSize[1], p.m_CurrentSize[2]};
            module.Update(p, 0, p.GetCount(), written);
            for (size_t i = 0; i < p.GetCount(); ++i)
            {
                // The range 1 to 8 becomes a scale of 1/7 and an offset of -1/7. It is spelled out
                // in this form to follow the rounding of a scale and offset, and Near absorbs what
                // difference is left.
                const float t = std::clamp(ReferenceSpeed(p, i) * (1.0f / 7.0f) + (-(1.0f * (1.0f / 7.0f))), 0.0f, 1.0f);
                const float r = SeedRandom01(p.m_RandomSeed[i], SizeBySpeedModule::kRandomSalt);
                for (int axis = 0; axis < 3; ++axis)
                {
                    const MinMaxCurve& curve = axis == 0 ? module.m_X : (axis == 1 ? module.m_Y : module.m_Z);
                    const float source = written ? before[axis][i] : p.m_StartSize[axis][i];
                    const float expected = source * std::max(ReferenceCurve(curve, t, r), 0.0f);
                    ASSERT_TRUE(Near(expected, p.m_CurrentSize[axis][i])) << c.name << " axis " << axis << " particle " << i;
                }
            }
        }
}

// Uses the default range of 0 to 1 and the default curve, which rises from 0 to 1, so the factor
// equals the clamped speed.
TEST(SizeBySpeedModule, RestGivesTheCurveStartFastParticlesItsEndAndTheRecordFormAgrees)
{
    SizeBySpeedModule module(kMemParticles);
    ParticleSystemParticles p;
    FillParticles(p, 4, 3);
    p.Disable3DSize();
    // One block of four covers rest, the middle, the exact upper edge and a speed far above it; 20
    // clamps to 1 and gives the same factor as speed 1.
    const float speeds[4] = {0.0f, 0.5f, 1.0f, 20.0f};
    for (size_t i = 0; i < 4; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            // The whole speed sits on x with the animated part zeroed, so the length of the
            // velocity is exactly the listed value.
            p.m_Velocity[axis][i] = axis == 0 ? speeds[i] : 0.0f;
            p.m_AnimatedVelocity[axis][i] = 0.0f;
        }
    module.Update(p, 0, 4, false);
    EXPECT_EQ(0.0f, p.m_CurrentSize[0][0]);
    EXPECT_FLOAT_EQ(0.5f * p.m_StartSize[0][1], p.m_CurrentSize[0][1]);
    EXPECT_FLOAT_EQ(p.m_StartSize[0][2], p.m_CurrentSize[0][2]);
    EXPECT_FLOAT_EQ(p.m_StartSize[0][3], p.m_CurrentSize[0][3]);
    ParticleSystemParticleRecord record{};
    // The length is sqrt(0.09 + 0.16) = 0.5, so the size of 2 becomes 1. Y stays at 2 because
    // allAxes is false.
    record.velocity = Vector3f(0.3f, 0.0f, 0.4f);
    float size[3] = {2.0f, 2.0f, 2.0f};
    module.ApplyToParticle(record, false, size);
    EXPECT_FLOAT_EQ(1.0f, size[0]);
    EXPECT_EQ(2.0f, size[1]);
}

// Transfer clamps the range after passing it on, so the stored data still holds -1 and the reading
// module is the one that turns it into 0. The upper value of 3 goes through unchanged.
TEST(SizeBySpeedModule, AStoredNegativeRangeReadsAsZero)
{
    SizeBySpeedModule module(kMemParticles);
    module.m_Range = Vector2f(-1.0f, 3.0f);
    SizeBySpeedModule read(kMemParticles);
    RoundTripThroughBinary(module, read);
    EXPECT_EQ(0.0f, read.m_Range.x);
    EXPECT_EQ(3.0f, read.m_Range.y);
}
}
