// The inherit velocity module: every multiplier form in both modes over a thousand particles
// against the one-particle rule, local space, the inheritance at birth and the stored clamps.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"

using namespace particle_test;

namespace
{
// Compares one Update with the scalar rule v · k for each particle, where v is the emitter
// velocity in mode 1 and the particle's stored birth velocity in mode 0.
TEST(InheritVelocityModule, EveryFormInBothModesMatchesTheOneParticleRule)
{
    ParticleSystemReadOnlyState settings;
    // Any other value makes Update return at once, and the comparison would fail wherever a change
    // is expected.
    settings.m_MoveWithTransform = 1;
    ParticleSystemState state;
    state.emitterVelocity = Vector3f(2.0f, -1.0f, 0.5f);
    for (const FormCase& c : FormCases())
        for (int mode : {0, 1})
        {
            InheritVelocityModule module(kMemParticles);
            module.m_Mode = mode;
            module.m_Curve = c.curve;
            ParticleSystemParticles p;
            FillParticles(p, 1000, 41);
            ParticleSystemParticles::FloatArray before[3] = {p.m_AnimatedVelocity[0], p.m_AnimatedVelocity[1], p.m_AnimatedVelocity[2]};
            module.Update(settings, state, p, 0, p.GetCount());
            // In mode 0 these forms belong to ApplyAtBirth, so Update must leave animatedVelocity
            // as it was.
            const bool settledAtBirth = mode == 0 && (c.curve.GetMode() == kMinMaxConstant || c.curve.GetMode() == kMinMaxTwoConstants);
            for (size_t i = 0; i < p.GetCount(); ++i)
            {
                const float k =
                    ReferenceCurve(c.curve, p.m_AgePercent[i] * 0.01f, SeedRandom01(p.m_RandomSeed[i], InheritVelocityModule::kRandomSalt));
                for (int axis = 0; axis < 3; ++axis)
                {
                    // The mode 0 values come from FillParticles, which must also have switched the
                    // stored initial velocity on, or Update would skip the curve forms.
                    const float v = mode == 1 ? (&state.emitterVelocity.x)[axis] : p.m_InitialVelocity[axis][i];
                    const float expected = settledAtBirth ? before[axis][i] : before[axis][i] + v * k;
                    ASSERT_TRUE(Near(expected, p.m_AnimatedVelocity[axis][i])) << c.name << " mode " << mode << " axis " << axis << " particle " << i;
                }
            }
        }
}

// The steps build on each other: the same particles go through Update in both spaces and then
// through ApplyAtBirth twice, so the order of the calls matters.
TEST(InheritVelocityModule, LocalSpaceChangesNothingAndBirthAddsOrKeepsTheEmitterVelocity)
{
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 0;
    ParticleSystemState state;
    state.emitterVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    InheritVelocityModule module(kMemParticles);
    module.m_Mode = 1;
    module.m_Curve.Reset(kMinMaxConstant, 1.0f);
    ParticleSystemParticles p;
    FillParticles(p, 8, 43);
    const float animated = p.m_AnimatedVelocity[0][0];
    module.Update(settings, state, p, 0, 8);
    EXPECT_EQ(animated, p.m_AnimatedVelocity[0][0]);
    // Only the space changes between the two calls; the emitter's 2 times the multiplier 1 then
    // arrives in full.
    settings.m_MoveWithTransform = 1;
    module.Update(settings, state, p, 0, 8);
    EXPECT_FLOAT_EQ(animated + 2.0f, p.m_AnimatedVelocity[0][0]);

    // Initial mode: a constant adds emitter velocity × multiplier to velocity at birth, a curve
    // keeps the emitter velocity for the steps.
    module.m_Mode = 0;
    module.m_Curve.Reset(kMinMaxConstant, 0.5f);
    // Taken before the first birth call, which adds 2 · 0.5 = 1.
    const float velocity = p.m_Velocity[0][0];
    module.ApplyAtBirth(p, 0, 4, state.emitterVelocity);
    EXPECT_FLOAT_EQ(velocity + 1.0f, p.m_Velocity[0][0]);
    module.m_Curve.Reset(kMinMaxCurve, 1.0f);
    module.ApplyAtBirth(p, 0, 4, state.emitterVelocity);
    EXPECT_EQ(2.0f, p.m_InitialVelocity[0][0]);
    // Still just +1: the curve's call stored the 2 in initialVelocity and left velocity alone.
    EXPECT_FLOAT_EQ(velocity + 1.0f, p.m_Velocity[0][0]);
}

TEST(InheritVelocityModule, StoredModesAndScalarsReadClamped)
{
    struct Case
    {
        int32_t mode;
        float scalar;
        int32_t readMode;
        float readScalar;
    };
    // Modes 7 and 5 read as 1 and -3 as 0; scalars stop at ±100000, and a NaN reads as 0.
    for (const Case& c : {Case{7, 1e9f, 1, 100000.0f}, Case{5, 1e6f, 1, 100000.0f}, Case{-3, -1e9f, 0, -100000.0f}, Case{0, std::nanf(""), 0, 0.0f}})
    {
        InheritVelocityModule module(kMemParticles);
        module.m_Mode = c.mode;
        module.m_Curve.Reset(kMinMaxConstant, 0.0f);
        // SetScalar puts the value in unclamped. Transfer clamps only after passing a value on, so
        // the stored data hold the raw number and the reading side has to limit it.
        module.m_Curve.SetScalar(c.scalar);
        InheritVelocityModule read(kMemParticles);
        RoundTripThroughBinary(module, read);
        EXPECT_EQ(c.readMode, read.m_Mode) << c.mode;
        // The limits are exact floats, so plain equality works.
        EXPECT_EQ(c.readScalar, read.m_Curve.GetScalar()) << c.scalar;
    }
}
}
