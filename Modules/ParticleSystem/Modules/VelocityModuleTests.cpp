// The velocity over lifetime module: the linear velocity of every form against the one-particle
// rule, the mode check, skipped passes, the speed modifier's fixed draw, and the closed form
// against stepping.
#include <gtest/gtest.h>
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace particle_test;

namespace
{
// One step for each lane of a block. Update passes it only to the orbital pass, so the linear
// results here do not depend on it.
const float kStep[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// Runs the four-lane kernel over 1000 particles and recomputes each lane with the scalar reference
// curve.
TEST(VelocityModule, TheLinearVelocityOfEveryFormMatchesTheOneParticleRule)
{
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 1;
    ParticleSystemState state;
    // A different scale on each axis makes a mixed-up row or column show in the result.
    state.emitterScale = Vector3f(2.0f, 3.0f, 4.0f);
    for (const FormCase& c : FormCases())
    {
        VelocityModule module(kMemParticles);
        module.m_X = c.curve;
        module.m_Y = c.curve;
        module.m_Z = c.curve;
        // Only the scalar changes, so z keeps the shared mode and passes the mode check, yet its
        // curve differs from x and y.
        module.m_Z.SetScalar(-c.curve.GetScalar());
        module.m_InWorldSpace = true; // world on world: the emitter scale on the diagonal
        ParticleSystemParticles p;
        FillParticles(p, 1000, 73);
        // The module adds to what is already there, so the expected value is this copy plus the
        // scaled curve.
        ParticleSystemParticles::FloatArray before[3] = {p.m_AnimatedVelocity[0], p.m_AnimatedVelocity[1], p.m_AnimatedVelocity[2]};
        module.Update(settings, state, p, 0, p.GetCount(), kStep);
        const MinMaxCurve* curves[3] = {&module.m_X, &module.m_Y, &module.m_Z};
        for (size_t i = 0; i < p.GetCount(); ++i)
        {
            // Created once per particle, outside the axis loop, so that x, y and z take successive
            // draws as they do in the kernel.
            SeedRandomSequence random(p.m_RandomSeed[i], VelocityModule::kLinearSalt);
            for (int axis = 0; axis < 3; ++axis)
            {
                const float v = ReferenceCurve(*curves[axis], p.m_AgePercent[i] * 0.01f, random.Next());
                ASSERT_TRUE(Near(before[axis][i] + v * (&state.emitterScale.x)[axis], p.m_AnimatedVelocity[axis][i])) << c.name << " axis " << axis;
            }
        }
    }
}

TEST(VelocityModule, CurvesOfDifferentModesAreReportedAndApplyNothing)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    VelocityModule module(kMemParticles);
    module.m_X.Reset(kMinMaxCurve, 1.0f);
    // Now x is a curve, y has two constants and z is still the default constant, so no two modes
    // agree.
    module.m_Y.Reset(kMinMaxTwoConstants, 2.0f);
    // Serves as a witness for the early return: were the modes checked after the speed pass, the
    // modifiers would read 3 below.
    module.m_SpeedModifier.Reset(kMinMaxConstant, 3.0f);
    ParticleSystemParticles p;
    FillParticles(p, 8, 79);
    p.EnableSpeedModifier();
    const ParticleSystemParticles::FloatArray animated = p.m_AnimatedVelocity[1];
    const ParticleSystemParticles::FloatArray position = p.m_Position[1];
    {
        TestConsoleCapture console;
        module.Update(settings, state, p, 0, 8, kStep);
        module.UpdateProcedural(settings, state, p);
        EXPECT_NE(std::string::npos, console.GetText().find("Particle Velocity curves must all be in the same mode"));
        // The first value comes from the stepping call and the second from the closed form, which
        // shows that both report.
        EXPECT_NE(std::string::npos, console.GetText().find("Modules/ParticleSystem/Modules/VelocityModule Line: 214"));
        EXPECT_NE(std::string::npos, console.GetText().find("Modules/ParticleSystem/Modules/VelocityModule Line: 284"));
    }
    for (size_t i = 0; i < 8; ++i)
    {
        // Exact comparison is right here, since a rejected call must not write at all.
        EXPECT_EQ(animated[i], p.m_AnimatedVelocity[1][i]);
        EXPECT_EQ(position[i], p.m_Position[1][i]);
        EXPECT_EQ(1.0f, p.m_SpeedModifier[i]);
    }
    // Equal modes: the next call works.
    module.m_Y.Reset(kMinMaxCurve, 2.0f);
    // z has to follow as well, because the check compares both y and z with x. Its scalar of 0
    // does not skip the pass while y has 2.
    module.m_Z.Reset(kMinMaxCurve, 0.0f);
    module.Update(settings, state, p, 0, 8, kStep);
    EXPECT_EQ(3.0f, p.m_SpeedModifier[0]);
    EXPECT_NE(animated[0], p.m_AnimatedVelocity[1][0]);
}

// Sets up curves whose scalars are all 0 and varies the modes, since the skip test looks at the
// scalars and at the first curve's mode.
TEST(VelocityModule, ZeroPassesAreSkippedByTheXCurvesModeAndTwoConstantsStillRun)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    VelocityModule module(kMemParticles);
    ParticleSystemParticles p;
    FillParticles(p, 4, 83);
    const float before = p.m_AnimatedVelocity[0][0];
    module.m_X.Reset(kMinMaxCurve, 0.0f);
    module.m_Y.Reset(kMinMaxCurve, 0.0f);
    module.m_Z.Reset(kMinMaxCurve, 0.0f);
    // The radial range is -1 to 0, but its scalar is 0 and orbitalX is a zero constant, so the
    // orbital pass is still left out.
    module.m_Radial.Reset(kMinMaxTwoConstants, 0.0f);
    module.m_Radial.SetMinScalar(-1.0f);
    module.Update(settings, state, p, 0, 4, kStep);
    EXPECT_EQ(before, p.m_AnimatedVelocity[0][0]) << "orbitalX decides: its zero constant skips the orbital pass";
    module.m_Radial.Reset(kMinMaxConstant, 0.0f);
    const float after = p.m_AnimatedVelocity[0][0];
    // The scalar is the upper value and the minimum is 1, so x blends between 1 and 0 although its
    // scalar is 0. y and z must take the same mode or the call would return early.
    module.m_X.Reset(kMinMaxTwoConstants, 0.0f);
    module.m_X.SetMinScalar(1.0f);
    module.m_Y.Reset(kMinMaxTwoConstants, 0.0f);
    module.m_Z.Reset(kMinMaxTwoConstants, 0.0f);
    module.Update(settings, state, p, 0, 4, kStep);
    EXPECT_NE(after, p.m_AnimatedVelocity[0][0]) << "the linear pass runs with two constants";
}

// Calls Update twice at different ages and expects identical modifiers, then checks them against
// the scalar draw.
TEST(VelocityModule, TheSpeedModifiersTwoConstantsStayFixedPerParticle)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    VelocityModule module(kMemParticles);
    module.m_SpeedModifier.Reset(kMinMaxTwoConstants, 2.0f);
    module.m_SpeedModifier.SetMinScalar(0.5f);
    EXPECT_TRUE(module.NeedsSpeedModifier());
    ParticleSystemParticles p;
    FillParticles(p, 64, 89);
    p.EnableSpeedModifier();
    module.Update(settings, state, p, 0, 64, kStep);
    const ParticleSystemParticles::FloatArray first = p.m_SpeedModifier;
    // Mirrors the ages, so 20 percent becomes 80. Anything in the modifier that depended on age
    // would change.
    for (size_t i = 0; i < 64; ++i)
        p.m_AgePercent[i] = 100.0f - p.m_AgePercent[i];
    module.Update(settings, state, p, 0, 64, kStep);
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(first[i], p.m_SpeedModifier[i]);
        // A draw of 0.5 gives 0.5 + 1.5 · 0.5 = 1.25. The salt is written out as a number, so a
        // change to the module's constant fails here.
        EXPECT_EQ(0.5f + (2.0f - 0.5f) * SeedRandom01(p.m_RandomSeed[i], 0xBA821F34u), p.m_SpeedModifier[i]);
    }
    module.m_SpeedModifier.Reset(kMinMaxConstant, 1.0f);
    EXPECT_FALSE(module.NeedsSpeedModifier());
}

// Small steps of the stepping update, integrated as the core moves particles, end where the
// closed form puts a particle of that age.
TEST(VelocityModule, TheClosedFormEqualsSteppingForLinearVelocity)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    for (const FormCase& c : FormCases())
    {
        VelocityModule module(kMemParticles);
        module.m_X = c.curve;
        module.m_Y = c.curve;
        module.m_Z = c.curve;
        ParticleSystemParticles stepped, closed;
        // Both sets are filled with the same arguments, so that particle i has the same seed and
        // lifetime in each; otherwise their draws could not be compared.
        FillParticles(stepped, 8, 97);
        FillParticles(closed, 8, 97);
        const int steps = 2000;
        for (size_t i = 0; i < 8; ++i)
        {
            stepped.m_AgePercent[i] = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                // Both sets start at the origin, so the final positions are pure displacement.
                stepped.m_Position[axis][i] = closed.m_Position[axis][i] = 0.0f;
                closed.m_AnimatedVelocity[axis][i] = 0.0f;
            }
        }
        for (int s = 0; s < steps; ++s)
        {
            // Update accumulates, so without this reset each step would move the particle by the
            // sum of all earlier velocities.
            for (size_t i = 0; i < 8; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    stepped.m_AnimatedVelocity[axis][i] = 0.0f;
            // The velocity at the middle of the step: the midpoint rule of the integral.
            ParticleSystemParticles::FloatArray age = stepped.m_AgePercent;
            // Half a step: with 2000 steps a step is 0.05 percent of the life, and this adds
            // 0.025.
            for (size_t i = 0; i < 8; ++i)
                stepped.m_AgePercent[i] = age[i] + 50.0f / steps;
            module.Update(settings, state, stepped, 0, 8, kStep);
            for (size_t i = 0; i < 8; ++i)
            {
                // Age is normalised, so each particle's step lasts its own lifetime divided by the
                // number of steps.
                const float lifetime = 1.0f / stepped.m_InvStartLifetime[i];
                for (int axis = 0; axis < 3; ++axis)
                    stepped.m_Position[axis][i] += stepped.m_AnimatedVelocity[axis][i] * lifetime / steps;
                // Advances from the saved age and not from the midpoint, giving 0, 0.05, 0.10 and
                // so on; otherwise the half step would pile up.
                stepped.m_AgePercent[i] = age[i] + 100.0f / steps;
            }
        }
        // Takes the age actually reached instead of 100, so rounding from 2000 additions does not
        // count as a difference.
        for (size_t i = 0; i < 8; ++i)
            closed.m_AgePercent[i] = stepped.m_AgePercent[i];
        module.UpdateProcedural(settings, state, closed);
        // The tolerance leaves room for the midpoint rule's error and for rounding summed over the
        // steps.
        for (size_t i = 0; i < 8; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(stepped.m_Position[axis][i], closed.m_Position[axis][i], 2e-3f) << c.name << " particle " << i << " axis " << axis;
    }
}

// In closed form a particle at birth has not moved and gets the velocity at age 0; the linear
// velocity of a world-space system given in local space is carried by the emitter's axes, in
// position and in the module velocity alike.
TEST(VelocityModule, TheClosedFormAtBirthAndInTheEmittersAxes)
{
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 1;
    ParticleSystemState state;
    // Local x to world y, local y to world -x.
    state.localToWorld.Get(0, 0) = 0.0f;
    state.localToWorld.Get(1, 1) = 0.0f;
    state.localToWorld.Get(1, 0) = 1.0f;
    state.localToWorld.Get(0, 1) = -1.0f;
    VelocityModule module(kMemParticles);
    module.m_X.Reset(kMinMaxCurve, 2.0f); // the ramp 0 to 1, times 2
    module.m_Y.Reset(kMinMaxCurve, 0.0f);
    module.m_Z.Reset(kMinMaxCurve, 0.0f);
    ParticleSystemParticles p;
    FillParticles(p, 4, 5);
    for (size_t i = 0; i < 4; ++i)
    {
        // Particle 0 is at birth and the others are at half their life, so one call covers both
        // cases.
        p.m_AgePercent[i] = i == 0 ? 0.0f : 50.0f;
        p.m_InvStartLifetime[i] = 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            p.m_Position[axis][i] = p.m_AnimatedVelocity[axis][i] = 0.0f;
    }
    module.UpdateProcedural(settings, state, p);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Exact zeros are expected: the integral up to 0 is 0, and so is the ramp's value there.
        EXPECT_EQ(0.0f, p.m_Position[axis][0]);
        EXPECT_EQ(0.0f, p.m_AnimatedVelocity[axis][0]);
    }
    // Half of a 2 s life: the integral of 2t up to 0.5 is 0.25, times the lifetime 0.5; the
    // velocity there is 1; both along world y.
    EXPECT_TRUE(Near(0.5f, p.m_Position[1][1]));
    EXPECT_TRUE(Near(1.0f, p.m_AnimatedVelocity[1][1]));
    // Without the emitter's axes the displacement of 0.5 would appear here, on world x, instead of
    // on y.
    EXPECT_TRUE(Near(0.0f, p.m_Position[0][1]));

    // With no particles the call still sets up its curves and matrix but must not touch an
    // element.
    ParticleSystemParticles none;
    FillParticles(none, 0, 5);
    module.UpdateProcedural(settings, state, none);
    EXPECT_EQ(0u, none.GetCount());
}

// Every displacement the closed form gives a particle living at most the bounds' lifetime lies
// in the box (the box with the birth point, where nothing has moved yet); a world-space
// velocity's box turns with the matrix, without its translation.
TEST(VelocityModule, TheBoundsHoldEveryClosedFormDisplacement)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    for (const FormCase& c : FormCases())
    {
        VelocityModule module(kMemParticles);
        module.m_X = c.curve;
        module.m_Y = c.curve;
        // The negated scalar turns the range of y around where it is the upper value, so the
        // bounds must order their ends themselves.
        module.m_Y.SetScalar(-c.curve.GetScalar());
        module.m_Z = c.curve;
        // Gives z a different lower value, which matters only to the forms that read the minimum.
        module.m_Z.SetMinScalar(2.0f * c.curve.GetMinScalar());
        ParticleSystemParticles p;
        FillParticles(p, 1000, 37);
        for (size_t i = 0; i < p.GetCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
                p.m_Position[axis][i] = 0.0f;
        module.UpdateProcedural(settings, state, p);
        MinMaxAABB box;
        // The module is in local space here, so the matrix is not used and the identity is just a
        // placeholder.
        module.GetDisplacementBounds(box, kMatrix4x4Identity, 4.0f);
        for (size_t i = 0; i < p.GetCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                const float lo = std::min(box.GetMin()[axis], 0.0f), hi = std::max(box.GetMax()[axis], 0.0f);
                // The small slack absorbs rounding, since the box and the positions are computed
                // in different ways.
                ASSERT_GE(p.m_Position[axis][i], lo - 1e-4f) << c.name << " axis " << axis << " particle " << i;
                ASSERT_LE(p.m_Position[axis][i], hi + 1e-4f) << c.name << " axis " << axis << " particle " << i;
            }
    }

    VelocityModule module(kMemParticles);
    // Speeds of 1 to 3 over a lifetime of 2 give a world x range of 2 to 6, which the quarter turn
    // below moves to local y.
    module.m_X.Reset(kMinMaxTwoConstants, 3.0f);
    module.m_X.SetMinScalar(1.0f);
    module.m_InWorldSpace = true;
    Matrix4x4f worldToLocal = kMatrix4x4Identity;
    worldToLocal.Get(0, 0) = 0.0f;
    worldToLocal.Get(1, 1) = 0.0f;
    worldToLocal.Get(1, 0) = 1.0f; // world x to local y
    worldToLocal.Get(0, 1) = -1.0f;
    // A translation of 9 would shift the range to 11 to 15 if it were applied; a displacement must
    // ignore it.
    worldToLocal.Get(1, 3) = 9.0f;
    MinMaxAABB box;
    module.GetDisplacementBounds(box, worldToLocal, 2.0f);
    EXPECT_FLOAT_EQ(2.0f, box.GetMin().y);
    EXPECT_FLOAT_EQ(6.0f, box.GetMax().y);
    // Local x is fed by world y, whose velocity is the default 0, so the box is flat on this axis.
    EXPECT_FLOAT_EQ(0.0f, box.GetMin().x);
    EXPECT_FLOAT_EQ(0.0f, box.GetMax().x);
}
}
