// The force over lifetime module: every curve form, with and without per-step randomness, in the
// four space combinations, over a thousand particles against the one-particle rule; the
// examples of a constant force, the closed form and the bounds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ForceModule.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"

using namespace particle_test;

namespace
{
// A rotated, scaled and moved emitter: x to y (scale 2), y to -x (scale 3), z (scale 4).
void SetEmitter(ParticleSystemState& state)
{
    // The 3x3 parts of the two matrices are inverses of each other: local x (1, 0, 0) goes to
    // world (0, 2, 0), and world y times 0.5 leads back to local x. Change l and w together, and
    // keep emitterScale equal to the lengths of l's columns.
    state.localToWorld = kMatrix4x4Identity;
    state.worldToLocal = kMatrix4x4Identity;
    float l[3][3] = {{0, 2, 0}, {-3, 0, 0}, {0, 0, 4}};
    float w[3][3] = {{0, -1.0f / 3.0f, 0}, {0.5f, 0, 0}, {0, 0, 0.25f}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
        {
            // Both tables are written column by column, so the first index is the column, while
            // Get takes the row first.
            state.localToWorld.Get(r, c) = l[c][r];
            state.worldToLocal.Get(r, c) = w[c][r];
        }
    // The offset should never show in a result: ForceColumns reads columns 0 to 2 only, so a force
    // that picked up the translation would miss the expected velocity.
    state.localToWorld.Get(0, 3) = 5.0f;
    state.emitterScale = Vector3f(2.0f, 3.0f, 4.0f);
}

// The columns the force is carried by, written out per space combination.
void ForceColumns(const ParticleSystemState& state, bool systemWorld, bool moduleWorld, float m[3][3])
{
    // m[c] is the image of the force's axis c, so the carried force is m[0]·fx + m[1]·fy +
    // m[2]·fz.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
        {
            // With SetEmitter's values a force of (1, 0, 0) becomes (0, 2, 0) for a local force in
            // a world simulation, (0, -2/3, 0) for a world force in a local one (-1/3 times scale
            // 2), (2, 0, 0) when both are world and (1, 0, 0) when both are local.
            if (systemWorld && !moduleWorld)
                m[c][r] = state.localToWorld.Get(r, c);
            else if (!systemWorld && moduleWorld)
                m[c][r] = state.worldToLocal.Get(r, c) * (&state.emitterScale.x)[c];
            else if (systemWorld)
                m[c][r] = c == r ? (&state.emitterScale.x)[c] : 0.0f;
            else
                m[c][r] = c == r ? 1.0f : 0.0f;
        }
}

// Runs Update once over 1000 particles and recomputes each velocity with scalar code: the curve at
// the particle's age, the draw for its lane, then the columns from ForceColumns. The expected
// values share no block kernel with the module, so a lane or axis mix-up shows as a difference.
TEST(ForceModule, EveryFormAndSpaceMatchesTheOneParticleRule)
{
    ParticleSystemState state;
    SetEmitter(state);
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    for (const FormCase& c : FormCases())
        for (bool perFrame : {false, true})
            for (int spaces = 0; spaces < 4; ++spaces)
            {
                // Bit 0 picks the simulation space and bit 1 the module's space; spaces = 2 is a
                // world force in a local simulation.
                const bool systemWorld = (spaces & 1) != 0, moduleWorld = (spaces & 2) != 0;
                ParticleSystemReadOnlyState settings;
                settings.m_MoveWithTransform = systemWorld ? 1 : 0;
                settings.m_RandomSeed = 1234;
                ForceModule module(kMemParticles);
                module.m_X = c.curve;
                module.m_Y = c.curve;
                // Negating y and tripling z gives the axes different forces from one curve, so
                // swapped axes cannot cancel out.
                module.m_Y.SetScalar(-c.curve.GetScalar());
                module.m_Z = c.curve;
                module.m_Z.SetScalar(c.curve.GetScalar() * 3.0f);
                module.m_InWorldSpace = moduleWorld;
                module.m_RandomizePerFrame = perFrame;
                module.SeedRandom(settings);
                // A second set of streams with the same seed replays the module's draws. Update
                // advances the module's own streams, so those can't be read again afterwards.
                ParticleRandomStreams streams;
                streams.Seed(settings.m_RandomSeed);
                ParticleSystemParticles p;
                FillParticles(p, 1000, 17);
                // Update adds to velocity in place, so the starting values have to be copied
                // first.
                ParticleSystemParticles::FloatArray before[3] = {p.m_Velocity[0], p.m_Velocity[1], p.m_Velocity[2]};
                module.Update(settings, state, p, 0, p.GetCount(), dt);
                float m[3][3];
                ForceColumns(state, systemWorld, moduleWorld, m);
                const MinMaxCurve* curves[3] = {&module.m_X, &module.m_Y, &module.m_Z};
                for (size_t block = 0; block < p.GetCount(); block += 4)
                {
                    // Each lane takes three draws in the order x, y, z, whichever source they come
                    // from. Per step, lane n reads stream n; per particle, a sequence starts
                    // afresh from the particle's seed and the module's salt. Changing the order in
                    // the module or here would pair an axis with another axis's number.
                    float draws[4][3];
                    for (int lane = 0; lane < 4; ++lane)
                    {
                        SeedRandomSequence sequence(p.m_RandomSeed[block + lane], ForceModule::kRandomSalt);
                        for (int k = 0; k < 3; ++k)
                            draws[lane][k] = perFrame ? streams.NextFloat(lane) : sequence.Next();
                    }
                    // The draws above cover all four lanes, but only lanes that hold a particle
                    // are compared. With 1000 particles each block is full.
                    for (int lane = 0; lane < 4 && block + lane < p.GetCount(); ++lane)
                    {
                        const size_t i = block + lane;
                        const float t = p.m_AgePercent[i] * 0.01f;
                        float f[3];
                        for (int k = 0; k < 3; ++k)
                            f[k] = ReferenceCurve(*curves[k], t, draws[lane][k]);
                        for (int row = 0; row < 3; ++row)
                        {
                            // 0.02 is the dt given to Update above; the two must change together.
                            // The first index of m is the column, so a row of the product takes
                            // m[0][row], m[1][row] and m[2][row].
                            const float expected = before[row][i] + 0.02f * (m[0][row] * f[0] + m[1][row] * f[1] + m[2][row] * f[2]);
                            // The assertion ends the test at the first mismatch, which keeps one
                            // broken form from printing thousands of lines.
                            ASSERT_TRUE(Near(expected, p.m_Velocity[row][i]))
                                << c.name << " per frame " << perFrame << " spaces " << spaces << " row " << row << " particle " << i;
                        }
                    }
                }
            }
}

// Uses numbers that can be checked by hand. The module stays disabled throughout and Update still
// has to act, so the enabled flag is for the caller to test.
TEST(ForceModule, AConstantForceForATenthOfASecondAndItsClosedFormAndBounds)
{
    ForceModule module(kMemParticles);
    EXPECT_FALSE(module.GetEnabled());
    module.m_Y.Reset(kMinMaxConstant, -10.0f);
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 0;
    ParticleSystemState state;
    ParticleSystemParticles p;
    FillParticles(p, 8, 21);
    ParticleSystemParticles::FloatArray vy = p.m_Velocity[1];
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    // -10 for 0.1 s changes the y velocity by -1.
    module.Update(settings, state, p, 0, 8, dt);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(vy[i] - 1.0f, p.m_Velocity[1][i], 1e-5f);

    // Half of a 2 s life: displacement F · 0.5 and velocity change F.
    for (size_t i = 0; i < 8; ++i)
    {
        // An inverse lifetime of 0.5 means a 2 s life, so 50 percent is 1 s of force: the velocity
        // gains -10 · 1 and the position -10 · 1² / 2 = -5. Both start at 0 because the closed
        // form adds to what is there.
        p.m_AgePercent[i] = 50.0f;
        p.m_InvStartLifetime[i] = 0.5f;
        p.m_Position[1][i] = 0.0f;
        p.m_Velocity[1][i] = 0.0f;
    }
    module.ApplyClosedForm(settings, state, p);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(-5.0f, p.m_Position[1][i]);
        EXPECT_FLOAT_EQ(-10.0f, p.m_Velocity[1][i]);
    }

    // Over the whole 2 s life a force of 5 moves a particle 5 · 2² / 2 = 10. The box's lower end
    // is 0, the displacement at birth.
    module.m_Y.Reset(kMinMaxConstant, 5.0f);
    MinMaxAABB box;
    module.DisplacementBounds(box, kMatrix4x4Identity, 2.0f);
    EXPECT_EQ(0.0f, box.GetMin().y);
    EXPECT_FLOAT_EQ(10.0f, box.GetMax().y);
}

// Two equal steps tell the modes apart: a force kept per particle adds the same amount twice,
// while one drawn per step adds a different amount the second time.
TEST(ForceModule, PerStepRandomnessChangesTheForceEveryStepAndPerParticleKeepsIt)
{
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 0;
    ParticleSystemState state;
    const float dt[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (bool perFrame : {false, true})
    {
        ForceModule module(kMemParticles);
        // Between the constants 0 and 1, with dt = 1 and a start at rest, the velocity after the
        // first step is the drawn force itself.
        module.m_X.Reset(kMinMaxTwoConstants, 1.0f);
        module.m_X.SetMinScalar(0.0f);
        module.m_RandomizePerFrame = perFrame;
        module.SeedRandom(settings);
        ParticleSystemParticles p;
        FillParticles(p, 4, 1);
        for (size_t i = 0; i < 4; ++i)
            p.m_Velocity[0][i] = 0.0f;
        module.Update(settings, state, p, 0, 4, dt);
        const float first = p.m_Velocity[0][0];
        module.Update(settings, state, p, 0, 4, dt);
        // Exact comparison is sound here: doubling a float is exact, so a repeated force gives
        // 2·first - first == first with no rounding.
        EXPECT_EQ(!perFrame, p.m_Velocity[0][0] - first == first) << perFrame;
    }
}

// Particles stepped from birth in many small steps (the force at each step's middle age, the
// position by the mean of the velocities before and after) end where the closed form puts them
// at once, for every form, in all four space combinations; the closed form draws per particle
// even with per-step randomness. A constant x with a curve on y reads y by x's mode too.
TEST(ForceModule, TheClosedFormEqualsManySmallStepsFromBirth)
{
    struct Case
    {
        // The axes have curves of their own because the last two cases mix modes between them.
        std::string name;
        MinMaxCurve x, y, z;
    };
    std::vector<Case> cases;
    for (const FormCase& c : FormCases())
    {
        cases.push_back({c.name, c.curve, c.curve, c.curve});
        cases.back().y.SetScalar(-c.curve.GetScalar());
        cases.back().z.SetScalar(c.curve.GetScalar() * 3.0f);
    }
    const std::vector<FormCase> forms = FormCases();
    // The indices rely on the order of FormCases: 0 constant, 1 two constants, 2 curve, 3 two
    // curves. Reordering that list would change what these cases cover without failing to compile.
    cases.push_back({"constant x, curve y", forms[0].curve, forms[2].curve, forms[0].curve});
    cases.push_back({"two constants x, curves y", forms[1].curve, forms[3].curve, forms[1].curve});
    // Lifetime and final normalised age of each lane of a block.
    const float lifetime[4] = {2.0f, 0.5f, 4.0f, 1.0f};
    // Together with the lifetimes this gives the lanes 1.9, 0.15, 2.4 and 1 s of force, so a value
    // taken from the wrong lane shows. The last lane ends exactly at the end of its life.
    const float finalAge[4] = {0.95f, 0.3f, 0.6f, 1.0f};
    constexpr int kSteps = 400;
    ParticleSystemState state;
    SetEmitter(state);
    for (const Case& c : cases)
        for (int spaces = 0; spaces < 4; ++spaces)
        {
            ParticleSystemReadOnlyState settings;
            settings.m_MoveWithTransform = (spaces & 1) != 0 ? 1 : 0;
            ForceModule module(kMemParticles);
            module.m_X = c.x;
            module.m_Y = c.y;
            module.m_Z = c.z;
            module.m_InWorldSpace = (spaces & 2) != 0;
            ParticleSystemParticles stepped, closed;
            // The same fill seed gives both sets the same particle seeds, hence the same
            // per-particle draws; otherwise the random forms could not agree.
            FillParticles(stepped, 8, 29);
            FillParticles(closed, 8, 29);
            float dt[4];
            // Each lane covers its own elapsed time in 400 steps: lane 0 steps by 2 · 0.95 / 400 =
            // 0.00475 s.
            for (int lane = 0; lane < 4; ++lane)
                dt[lane] = lifetime[lane] * finalAge[lane] / kSteps;
            for (size_t i = 0; i < 8; ++i)
                for (ParticleSystemParticles* p : {&stepped, &closed})
                {
                    p->m_InvStartLifetime[i] = 1.0f / lifetime[i % 4];
                    p->m_AgePercent[i] = finalAge[i % 4] * 100.0f;
                    for (int axis = 0; axis < 3; ++axis)
                        p->m_Position[axis][i] = p->m_Velocity[axis][i] = 0.0f;
                }
            module.m_RandomizePerFrame = true;
            module.ApplyClosedForm(settings, state, closed);
            // The flag must be off for the stepping: a new draw at each of the 400 steps would not
            // add up to the closed form's single draw per particle.
            module.m_RandomizePerFrame = false;
            for (int step = 0; step < kSteps; ++step)
            {
                const ParticleSystemParticles::FloatArray before[3] = {stepped.m_Velocity[0], stepped.m_Velocity[1], stepped.m_Velocity[2]};
                // The middle of the step keeps the summed error small where the curve slopes: step
                // 0 of lane 0 is read at 95 · 0.5 / 400 = 0.11875 percent. The age has to be set
                // before Update, which evaluates the curve at it.
                for (size_t i = 0; i < 8; ++i)
                    stepped.m_AgePercent[i] = finalAge[i % 4] * 100.0f * (step + 0.5f) / kSteps;
                module.Update(settings, state, stepped, 0, 8, dt);
                for (size_t i = 0; i < 8; ++i)
                    for (int axis = 0; axis < 3; ++axis)
                        stepped.m_Position[axis][i] += 0.5f * (before[axis][i] + stepped.m_Velocity[axis][i]) * dt[i % 4];
            }
            for (size_t i = 0; i < 8; ++i)
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float v = stepped.m_Velocity[axis][i], x = stepped.m_Position[axis][i];
                    // The tolerance is absolute near zero and relative for large values: 0.001 at
                    // 0, 0.011 at 10.
                    EXPECT_NEAR(v, closed.m_Velocity[axis][i], 1e-3f * (1.0f + std::fabs(v))) << c.name << " spaces " << spaces << " particle " << i;
                    EXPECT_NEAR(x, closed.m_Position[axis][i], 1e-3f * (1.0f + std::fabs(x))) << c.name << " spaces " << spaces << " particle " << i;
                }
        }
}

// Every displacement the closed form gives a particle living at most the bounds' lifetime lies
// in the box (the box with the birth point, where the force has not moved it yet).
TEST(ForceModule, TheBoundsHoldEveryClosedFormDisplacement)
{
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 0;
    ParticleSystemState state;
    for (const FormCase& c : FormCases())
    {
        ForceModule module(kMemParticles);
        module.m_X = c.curve;
        module.m_Y = c.curve;
        module.m_Y.SetScalar(-c.curve.GetScalar());
        module.m_Z = c.curve;
        // A different minimum on z makes its range differ from x's in the forms that use the
        // minimum.
        module.m_Z.SetMinScalar(2.0f * c.curve.GetMinScalar());
        ParticleSystemParticles p;
        FillParticles(p, 1000, 31);
        // Starting from 0, the position after the closed form is the displacement itself.
        for (size_t i = 0; i < p.GetCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
                p.m_Position[axis][i] = 0.0f;
        module.ApplyClosedForm(settings, state, p);
        MinMaxAABB box;
        // 4 s must be no shorter than the longest life FillParticles hands out, since the
        // displacement grows with the square of the time.
        module.DisplacementBounds(box, kMatrix4x4Identity, 4.0f);
        for (size_t i = 0; i < p.GetCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                // The double integral's range is sampled every 0.05 of the life: a little slack.
                const float lo = std::min(box.GetMin()[axis], 0.0f), hi = std::max(box.GetMax()[axis], 0.0f);
                // One percent of the range plus a small constant, so an axis with an empty range
                // still allows for rounding: a range of 10 gives 0.1001.
                const float slack = 0.01f * (hi - lo) + 1e-4f;
                ASSERT_GE(p.m_Position[axis][i], lo - slack) << c.name << " axis " << axis << " particle " << i;
                ASSERT_LE(p.m_Position[axis][i], hi + slack) << c.name << " axis " << axis << " particle " << i;
            }
    }

    // A world-space force: the box turns with the world-to-local matrix and is boxed again
    // (a quarter turn about z takes world y to local -x); the translation plays no part.
    ForceModule module(kMemParticles);
    module.m_Y.Reset(kMinMaxConstant, 5.0f);
    module.m_InWorldSpace = true;
    Matrix4x4f worldToLocal = kMatrix4x4Identity;
    // Local x becomes -world y and local y becomes world x, so the two diagonal entries have to
    // go.
    worldToLocal.Get(0, 0) = 0.0f;
    worldToLocal.Get(1, 1) = 0.0f;
    worldToLocal.Get(0, 1) = -1.0f;
    worldToLocal.Get(1, 0) = 1.0f;
    worldToLocal.Get(0, 3) = 7.0f;
    MinMaxAABB box;
    module.DisplacementBounds(box, worldToLocal, 2.0f);
    // The world box spans 0 to 10 on y, which turns into -10 to 0 on local x. Had the translation
    // of 7 counted, x would span -3 to 7.
    EXPECT_FLOAT_EQ(-10.0f, box.GetMin().x);
    EXPECT_FLOAT_EQ(0.0f, box.GetMax().x);
    EXPECT_FLOAT_EQ(0.0f, box.GetMin().y);
    EXPECT_FLOAT_EQ(0.0f, box.GetMax().y);
}
}
