// The rotation over lifetime module: every curve form over a thousand particles against the
// one-particle rule, the direction threshold, missing arrays, and the closed form.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/RotationModule.h"

using namespace particle_test;

namespace
{
// Compares Update with a scalar calculation for a shared curve (one axis) and for separate axes.
// The arrays are copied first because the module adds to them.
TEST(RotationModule, EveryFormMatchesTheOneParticleRule)
{
    for (const FormCase& c : FormCases())
        for (bool separate : {false, true})
        {
            RotationModule module(kMemParticles);
            module.m_X = c.curve;
            // The y axis keeps the first form while x and z change with the case, so a kernel that
            // read another axis's curve could be noticed.
            module.m_Y = FormCases()[0].curve;
            module.m_Curve = c.curve;
            module.m_SeparateAxes = separate;
            ParticleSystemParticles p;
            FillParticles(p, 1000, 5);
            ParticleSystemParticles::FloatArray before[3] = {p.m_RotationalSpeed[0], p.m_RotationalSpeed[1], p.m_RotationalSpeed[2]};
            module.Update(p, 0.3f, 0, p.GetCount());
            for (size_t i = 0; i < p.GetCount(); ++i)
            {
                const float t = p.m_AgePercent[i] * 0.01f;
                const float r = SeedRandom01(p.m_RandomSeed[i], RotationModule::kBlendSalt);
                // The comparison is strict: a draw equal to the threshold turns the particle the
                // negative way.
                const float sign = SeedRandom01(p.m_RandomSeed[i], RotationModule::kDirectionSalt) > 0.3f ? 1.0f : -1.0f;
                for (int axis = 0; axis < 3; ++axis)
                {
                    const MinMaxCurve& curve = axis == 0 ? module.m_X : (axis == 1 ? module.m_Y : module.m_Curve);
                    const float expected = separate || axis == 2 ? before[axis][i] + ReferenceCurve(curve, t, r) * sign : before[axis][i];
                    ASSERT_TRUE(Near(expected, p.m_RotationalSpeed[axis][i])) << c.name << " axis " << axis << " particle " << i;
                }
            }
        }
}

// Uses the default curve, a constant kDefaultSpeed, so that the result shows nothing but the sign.
TEST(RotationModule, TheThresholdSetsTheSignAndMissingArraysLeaveEverythingAlone)
{
    RotationModule module(kMemParticles);
    ParticleSystemParticles p;
    FillParticles(p, 64, 9);
    for (float threshold : {0.0f, 1.0f})
    {
        // Update accumulates, so the speeds are cleared before the second threshold.
        for (size_t i = 0; i < 64; ++i)
            p.m_RotationalSpeed[2][i] = 0.0f;
        module.Update(p, threshold, 0, 64);
        for (size_t i = 0; i < 64; ++i)
        {
            // With threshold 0 a draw above 0 gives the positive sign, but a draw of exactly 0
            // does not. With threshold 1 no draw can be greater, so the sign is negative
            // throughout.
            const bool zeroDraw = SeedRandom01(p.m_RandomSeed[i], RotationModule::kDirectionSalt) == 0.0f;
            EXPECT_EQ(threshold == 0.0f && !zeroDraw ? RotationModule::kDefaultSpeed : -RotationModule::kDefaultSpeed, p.m_RotationalSpeed[2][i]);
        }
    }
    // This set has particles but no rotational speed arrays, so Update has to return before it
    // asks for their data.
    ParticleSystemParticles bare;
    bare.Reserve(32);
    bare.Resize(4);
    bare.m_Rotation[2][0] = 1.0f;
    module.Update(bare, 0.0f, 0, 4);
    EXPECT_FALSE(bare.m_UsesRotationalSpeed);
}

// Checks the integral by hand-worked values, with the particles set to the same lifetime and age.
TEST(RotationModule, TheClosedFormAddsTheTurnedAngle)
{
    struct Case
    {
        const char* name;
        uint16_t mode;
        float expected; // for a lifetime of 4 s at 25 % age
    };
    RotationModule module(kMemParticles);
    ParticleSystemParticles p;
    FillParticles(p, 4, 2);
    // With 3D rotation off, only the z angle is in play.
    p.Disable3DRotation();
    for (size_t i = 0; i < 4; ++i)
    {
        // An inverse lifetime of 0.25 is a lifetime of 4 s, and 25 percent of it is 1 s of
        // turning.
        p.m_InvStartLifetime[i] = 0.25f;
        p.m_AgePercent[i] = 25.0f;
        p.m_Rotation[2][i] = 0.0f;
    }
    // Constant 2 rad/s: 2 · 0.25 · 4 = 2 rad. The ramp from 0 to 1 (scalar 2) integrates to t² / 2 · 2.
    for (const Case& c : {Case{"constant", kMinMaxConstant, 2.0f}, Case{"ramp", kMinMaxCurve, 4.0f * 0.0625f}})
    {
        module.m_Curve.Reset(c.mode, 2.0f);
        // The closed form adds to the angle, so the constant case must not leak into the ramp
        // case.
        for (size_t i = 0; i < 4; ++i)
            p.m_Rotation[2][i] = 0.0f;
        module.UpdateProcedural(p, 0.5f);
        for (size_t i = 0; i < 4; ++i)
        {
            const float sign = SeedRandom01(p.m_RandomSeed[i], RotationModule::kDirectionSalt) > 0.5f ? 1.0f : -1.0f;
            EXPECT_TRUE(Near(c.expected * sign, p.m_Rotation[2][i])) << c.name;
        }
    }
}

// Particles turned from birth in many small steps (the angular velocity at each step's middle
// age) end at the angle the closed form gives at once, for every form on all three axes.
TEST(RotationModule, TheClosedFormEqualsManySmallStepsFromBirth)
{
    constexpr int kSteps = 400;
    constexpr size_t kCount = 16;
    for (const FormCase& c : FormCases())
    {
        RotationModule module(kMemParticles);
        module.m_SeparateAxes = true;
        module.m_X = c.curve;
        // The negated and the halved scalar give the axes different curves, so swapped axes would
        // not go unnoticed.
        module.m_X.SetScalar(-c.curve.GetScalar());
        module.m_Y = c.curve;
        module.m_Y.SetScalar(0.5f * c.curve.GetScalar());
        module.m_Curve = c.curve;
        ParticleSystemParticles stepped, closed;
        // The same fill seed gives both sets the same particles, and with them the same blend and
        // direction draws.
        FillParticles(stepped, kCount, 43);
        FillParticles(closed, kCount, 43);
        // Copied, because the stepping below overwrites the ages with those of each step.
        const ParticleSystemParticles::FloatArray finalAge = stepped.m_AgePercent;
        for (size_t i = 0; i < kCount; ++i)
            for (int axis = 0; axis < 3; ++axis)
                stepped.m_Rotation[axis][i] = closed.m_Rotation[axis][i] = 0.0f;
        module.UpdateProcedural(closed, 0.5f);
        for (int step = 0; step < kSteps; ++step)
        {
            for (size_t i = 0; i < kCount; ++i)
            {
                // The middle of the step follows a curved speed better than either end would. For
                // a final age of 80 percent, step 0 is taken at 80 · 0.5 / 400 = 0.1 percent.
                stepped.m_AgePercent[i] = finalAge[i] * (step + 0.5f) / kSteps;
                // Cleared at each step so that the array holds this step's angular velocity and
                // not a running sum.
                for (int axis = 0; axis < 3; ++axis)
                    stepped.m_RotationalSpeed[axis][i] = 0.0f;
            }
            module.Update(stepped, 0.5f, 0, kCount);
            for (size_t i = 0; i < kCount; ++i)
            {
                // The age reached, in seconds, split over the steps: 50 percent of a 4 s lifetime
                // is 2 s, so dt is 0.005 s.
                const float dt = finalAge[i] * 0.01f / stepped.m_InvStartLifetime[i] / kSteps;
                for (int axis = 0; axis < 3; ++axis)
                    stepped.m_Rotation[axis][i] += stepped.m_RotationalSpeed[axis][i] * dt;
            }
        }
        for (size_t i = 0; i < kCount; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                const float angle = stepped.m_Rotation[axis][i];
                // The tolerance grows with the angle, because the error of the stepped sum does
                // too: 0.001 near zero, 0.01 at 9 radians.
                EXPECT_NEAR(angle, closed.m_Rotation[axis][i], 1e-3f * (1.0f + std::fabs(angle))) << c.name << " axis " << axis << " particle " << i;
            }
    }
}
}
