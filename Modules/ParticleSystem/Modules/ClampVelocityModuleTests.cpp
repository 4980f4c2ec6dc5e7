// The limit velocity module: the magnitude, per-axis and drag kernels of every curve form over a
// thousand particles against the one-particle rule (per-axis limits also with mixed modes and
// across spaces); the dampen, drag and stored-value examples.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"

using namespace particle_test;

namespace
{
// The per-particle random salts of the limits and of drag, written out here so that a changed salt
// in the module fails the comparisons below.
constexpr uint32_t kLimitSalt = 322376503u; // 0x13371337
constexpr uint32_t kDragSalt = 2792948374u; // 0xA6790296

struct Vec
{
    float v[3];
};

// The scalar counterpart of the sum the kernels start from. It is taken from the reference
// particles, which the module never touches.
Vec Total(const ParticleSystemParticles& p, size_t i)
{
    return {{p.m_Velocity[0][i] + p.m_AnimatedVelocity[0][i],
             p.m_Velocity[1][i] + p.m_AnimatedVelocity[1][i],
             p.m_Velocity[2][i] + p.m_AnimatedVelocity[2][i]}};
}

float Length(const Vec& u)
{
    return std::sqrt(u.v[0] * u.v[0] + u.v[1] * u.v[1] + u.v[2] * u.v[2]);
}

// Get takes the row first, then the column. Only the upper 3x3 part is used, so a translation in
// the matrix would have no effect on a velocity.
Vec Times(const Matrix4x4f& m, const Vec& u)
{
    Vec out;
    for (int r = 0; r < 3; ++r)
        out.v[r] = m.Get(r, 0) * u.v[0] + m.Get(r, 1) * u.v[1] + m.Get(r, 2) * u.v[2];
    return out;
}

// Takes the expected total and subtracts the animated part, since the module stores only the
// particle's own velocity. A failed ASSERT leaves this helper but not the calling test, so later
// particles are still compared.
void ExpectVelocity(const ParticleSystemParticles& p, size_t i, const Vec& u, const char* name)
{
    for (int axis = 0; axis < 3; ++axis)
        ASSERT_TRUE(Near(u.v[axis] - p.m_AnimatedVelocity[axis][i], p.m_Velocity[axis][i])) << name << " axis " << axis << " particle " << i;
}

// At 1/30 s the exponent 30 * dt is 1, so the fraction removed equals kDampen, 0.4. Other step
// lengths are covered in DampenStepsAndDrag.
const float kStep[4] = {1.0f / 30.0f, 1.0f / 30.0f, 1.0f / 30.0f, 1.0f / 30.0f};
const float kDampen = 0.4f;

TEST(ClampVelocityModule, TheMagnitudeLimitOfEveryFormMatchesTheOneParticleRule)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    const float f = 1.0f - std::pow(1.0f - kDampen, 30.0f * kStep[0]);
    for (const FormCase& c : FormCases(1.5f, 0.2f))
    {
        ClampVelocityModule module(kMemParticles);
        module.m_Magnitude = c.curve;
        module.m_Dampen = kDampen;
        ParticleSystemParticles p;
        FillParticles(p, 1000, 23);
        ParticleSystemParticles reference;
        // The same count and seed as above give the same particles, so this set keeps the state
        // from before the update.
        FillParticles(reference, 1000, 23);
        module.Update(settings, state, p, 0, p.GetCount(), kStep);
        for (size_t i = 0; i < p.GetCount(); ++i)
        {
            Vec u = Total(reference, i);
            const float s = Length(u);
            // The module reads the curve at the age scaled to 0..1 and with a random number made
            // from the particle's own seed. Both are repeated here one particle at a time.
            const float limit = ReferenceCurve(c.curve, reference.m_AgePercent[i] * 0.01f, SeedRandom01(reference.m_RandomSeed[i], kLimitSalt));
            // For example, speed 2 against a limit of 1.5 becomes 2 + 0.4 * (1.5 - 2) = 1.8.
            const float sNew = s > limit ? s + f * (limit - s) : s;
            // The same threshold as in the kernel, so that nearly resting particles are expected
            // to stop and are not divided by a tiny length.
            for (float& component : u.v)
                component = s * s > 1e-30f ? component * (sNew / s) : 0.0f;
            ExpectVelocity(p, i, u, c.name);
        }
    }
}

// x, y, z of the given curves; each read by its own mode.
void CheckAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, int spaces, const char* name)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    state.localToWorld = Matrix4x4f();
    state.localToWorld.SetIdentity();
    // Makes localToWorld a quarter turn about z: (1, 0, 0) goes to (0, 1, 0), and (0, 1, 0) to
    // (-1, 0, 0). An identity matrix would hide a missing or reversed conversion, while this one
    // exchanges the x and y limits.
    state.localToWorld.Get(0, 0) = 0.0f;
    state.localToWorld.Get(1, 0) = 1.0f;
    state.localToWorld.Get(0, 1) = -1.0f;
    state.localToWorld.Get(1, 1) = 0.0f;
    // The inverse of a rotation is its transpose, which here means the same matrix with the signs
    // of the two off-diagonal entries swapped.
    state.worldToLocal = state.localToWorld;
    state.worldToLocal.Get(1, 0) = -1.0f;
    state.worldToLocal.Get(0, 1) = 1.0f;
    // In case 0 both are local and nothing is converted. In case 1 the system simulates in world
    // space with local limits, and in case 2 it simulates locally with world limits.
    const bool systemWorld = spaces == 1, moduleWorld = spaces == 2;
    settings.m_MoveWithTransform = systemWorld ? 1 : 0;
    const float f = 1.0f - std::pow(1.0f - kDampen, 30.0f * kStep[0]);
    ClampVelocityModule module(kMemParticles);
    module.m_SeparateAxis = true;
    module.m_InWorldSpace = moduleWorld;
    module.m_X = x;
    module.m_Y = y;
    module.m_Z = z;
    module.m_Dampen = kDampen;
    ParticleSystemParticles p;
    FillParticles(p, 1000, 29);
    ParticleSystemParticles reference;
    FillParticles(reference, 1000, 29);
    module.Update(settings, state, p, 0, p.GetCount(), kStep);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        Vec u = Total(reference, i);
        // Into the module's space, limited there, and back.
        if (spaces != 0)
            u = Times(systemWorld ? state.worldToLocal : state.localToWorld, u);
        // Created once per particle, outside the axis loop, so x, y and z receive the first,
        // second and third numbers. A number is drawn even for a constant axis, as the general
        // kernel does.
        SeedRandomSequence random(reference.m_RandomSeed[i], kLimitSalt);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float limit = ReferenceCurve(*curves[axis], reference.m_AgePercent[i] * 0.01f, random.Next());
            const float a = std::fabs(u.v[axis]);
            // The comparison is strict, as in the module. The limit works on the magnitude and the
            // sign is put back afterwards, so -2 against 1.5 becomes -1.8.
            if (a > limit)
                u.v[axis] = std::copysign(a + f * (limit - a), u.v[axis]);
        }
        // Undoes the conversion with the opposite matrix, because the animated velocity that
        // ExpectVelocity subtracts is in simulation space.
        if (spaces != 0)
            u = Times(systemWorld ? state.localToWorld : state.worldToLocal, u);
        ExpectVelocity(p, i, u, name);
    }
}

TEST(ClampVelocityModule, PerAxisLimitsOfEveryFormAndSpaceMatchTheOneParticleRule)
{
    for (const FormCase& c : FormCases(1.5f, 0.2f))
        for (int spaces = 0; spaces < 3; ++spaces)
        {
            // The axes share a mode but get different scalars, twice x's for y and half of it for
            // z, so reading one axis with another's curve shows up.
            MinMaxCurve y = c.curve, z = c.curve;
            y.SetScalar(c.curve.GetScalar() * 2.0f);
            z.SetScalar(c.curve.GetScalar() * 0.5f);
            CheckAxes(c.curve, y, z, spaces, c.name);
        }
}

// Mixed modes once took the x curve's kernel and read y and z as if they had x's mode.
TEST(ClampVelocityModule, PerAxisLimitsOfDifferentModesAreEachReadByTheirOwnMode)
{
    // The indices below rely on the order in which FormCases returns its forms, so a change of
    // that order has to be followed here and in the names.
    const std::vector<FormCase> forms = FormCases(1.5f, 0.2f);
    CheckAxes(forms[0].curve, forms[1].curve, forms[4].curve, 0, "constant, two constants, key curve");
    // Here x has polynomials, so a choice made from x alone would treat the constant y as a
    // polynomial.
    CheckAxes(forms[2].curve, forms[0].curve, forms[3].curve, 0, "polynomial, constant, two polynomials");
}

TEST(ClampVelocityModule, DragOfEveryFormMatchesTheOneParticleRule)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    // The two low bits of options switch the multipliers: 0 is neither, 1 the size, 2 the squared
    // speed and 3 both.
    for (const FormCase& c : FormCases(0.3f, 0.1f))
        for (int options = 0; options < 4; ++options)
        {
            ClampVelocityModule module(kMemParticles);
            // Dampen keeps its default of 0, so the limit is skipped and only drag acts on the
            // particles.
            module.m_Drag = c.curve;
            module.m_MultiplyDragByParticleSize = (options & 1) != 0;
            module.m_MultiplyDragByParticleVelocity = (options & 2) != 0;
            ParticleSystemParticles p;
            FillParticles(p, 1000, 31);
            ParticleSystemParticles reference;
            FillParticles(reference, 1000, 31);
            module.Update(settings, state, p, 0, p.GetCount(), kStep);
            for (size_t i = 0; i < p.GetCount(); ++i)
            {
                Vec u = Total(reference, i);
                // Drag uses a salt of its own, so a particle's random drag is drawn separately
                // from its random limit.
                float d = ReferenceCurve(c.curve, reference.m_AgePercent[i] * 0.01f, SeedRandom01(reference.m_RandomSeed[i], kDragSalt));
                const float size = std::max({reference.m_CurrentSize[0][i], reference.m_CurrentSize[1][i], reference.m_CurrentSize[2][i]});
                if (module.m_MultiplyDragByParticleSize)
                    d *= 3.14159265f * (size * 0.5f) * (size * 0.5f);
                const float s = Length(u);
                if (module.m_MultiplyDragByParticleVelocity)
                    d *= s * s;
                // Applied after both multipliers, and never below 0, so a particle can stop but
                // not turn back.
                const float sNew = std::max(s - kStep[0] * d, 0.0f);
                for (float& component : u.v)
                    component = s > 1e-15f ? component * (sNew / s) : 0.0f;
                ExpectVelocity(p, i, u, c.name);
            }
        }
}

// Four particles moving along x at speed, no animated velocity.
void MovingAlongX(ParticleSystemParticles& p, float speed)
{
    // Supplies ages, seeds and the other arrays; the loop then replaces only the two velocities
    // with known values.
    FillParticles(p, 4, 37);
    for (size_t i = 0; i < 4; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Velocity[axis][i] = axis == 0 ? speed : 0.0f;
            p.m_AnimatedVelocity[axis][i] = 0.0f;
        }
}

TEST(ClampVelocityModule, DampenStepsAndDrag)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    struct Case
    {
        float dampen;
        float dt;
        float expected; // speed 3 against the limit 1
    };
    // The default magnitude limit is 1, so the excess is 2. The first case removes half of it and
    // leaves 2; half the step removes about 0.293 of it and leaves about 2.414. A dampen of 1
    // reaches the limit even in a short step, a step of 0 changes nothing, and a dampen of 0 skips
    // the limit.
    for (const Case& c : {Case{0.5f, 1.0f / 30.0f, 2.0f},
                          Case{0.5f, 1.0f / 60.0f, 3.0f - 2.0f * (1.0f - std::sqrt(0.5f))},
                          Case{1.0f, 0.01f, 1.0f},
                          Case{0.5f, 0.0f, 3.0f},
                          Case{0.0f, 1.0f, 3.0f}})
    {
        ClampVelocityModule module(kMemParticles);
        module.m_Dampen = c.dampen;
        ParticleSystemParticles p;
        MovingAlongX(p, 3.0f);
        const float dt[4] = {c.dt, c.dt, c.dt, c.dt};
        module.Update(settings, state, p, 0, 4, dt);
        // Compared with a tolerance because pow and sqrt round.
        EXPECT_NEAR(c.expected, p.m_Velocity[0][0], 1e-5f) << c.dampen << " " << c.dt;
    }
    // Drag larger than the speed stops the particle; a zero drag scalar skips drag in curve mode.
    ClampVelocityModule module(kMemParticles);
    module.m_Drag.Reset(kMinMaxConstant, 1000.0f);
    ParticleSystemParticles p;
    MovingAlongX(p, 2.0f);
    // Only the first particle gets an animated velocity, so its total is 2.5 while the others move
    // at 2.
    p.m_AnimatedVelocity[0][0] = 0.5f;
    module.Update(settings, state, p, 0, 4, kStep);
    // Drag brings the total to exactly 0, so the stored velocity must cancel the animated 0.5. The
    // second particle has nothing to cancel and is stored as 0.
    EXPECT_EQ(-0.5f, p.m_Velocity[0][0]);
    EXPECT_EQ(0.0f, p.m_Velocity[0][1]);
    module.m_Drag.Reset(kMinMaxCurve, 0.0f);
    ParticleSystemParticles q;
    MovingAlongX(q, 2.0f);
    module.Update(settings, state, q, 0, 4, kStep);
    EXPECT_EQ(2.0f, q.m_Velocity[0][0]);
    // Separate axes: a component at exactly the limit stays, the sign of one above it is kept.
    ClampVelocityModule axes(kMemParticles);
    axes.m_SeparateAxis = true;
    // With a dampen of 1 the fraction is 1, so a component over the limit lands on it in one step:
    // magnitude 3 becomes 1, and the sign makes it -1.
    axes.m_Dampen = 1.0f;
    ParticleSystemParticles r;
    MovingAlongX(r, -3.0f);
    // Sits exactly on the default limit of 1 and so must come back unchanged.
    r.m_Velocity[1][0] = 1.0f;
    axes.Update(settings, state, r, 0, 4, kStep);
    EXPECT_EQ(-1.0f, r.m_Velocity[0][0]);
    EXPECT_EQ(1.0f, r.m_Velocity[1][0]);
}

TEST(ClampVelocityModule, StoredValuesReadClamped)
{
    ClampVelocityModule module(kMemParticles);
    // Each value set here lies outside its allowed range: dampen above 1, a negative limit, a NaN
    // minimum and drag beyond kMaxDrag.
    module.m_Dampen = 1.5f;
    module.m_Magnitude.Reset(kMinMaxConstant, -2.0f);
    module.m_X.Reset(kMinMaxTwoConstants, 3.0f);
    module.m_X.SetMinScalar(std::nanf(""));
    module.m_Drag.Reset(kMinMaxConstant, 1e9f);
    ClampVelocityModule read(kMemParticles);
    // Transfer passes a limit or drag curve on first and clamps it afterwards, so the stream
    // carries the raw curve values and the checks on read see the clamp made while reading.
    RoundTripThroughBinary(module, read);
    EXPECT_EQ(1.0f, read.m_Dampen);
    EXPECT_EQ(0.0f, read.m_Magnitude.GetScalar());
    // NaN fails the test "greater than 0" in ClampCurveNonNegative and so becomes 0; a test for
    // "less than 0" would let it through.
    EXPECT_EQ(0.0f, read.m_X.GetMinScalar());
    EXPECT_EQ(100000.0f, read.m_Drag.GetScalar());
}
}
