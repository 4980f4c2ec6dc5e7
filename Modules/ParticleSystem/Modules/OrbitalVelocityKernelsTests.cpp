// The orbital kernels: every combination of orbital, offset and radial forms over a thousand
// particles against a one-particle model of the step, the full turn, tiny steps, the centre and a
// zero speed modifier.
#include <gtest/gtest.h>
#include <xmmintrin.h>
#include "Modules/ParticleSystem/Modules/OrbitalVelocityKernels.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"

using namespace particle_test;

namespace
{
// Copies the bit pattern into a float, so the model's thresholds and coefficients are exactly
// those of the kernels.
float Bits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The refined estimates, one element: two steps y·(2 - x·y) and y·(3 - x·y²)/2.
float Reciprocal(float x)
{
    // The hardware estimate has only about 12 good bits. Each step squares the relative error, so
    // two steps bring it close to full float precision.
    const float e = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    float y = e * (2.0f - x * e);
    y = y * (2.0f - x * y);
    return y;
}

float ReciprocalSqrt(float x)
{
    const float e = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    // The estimate for 0 is infinity, and refining it would multiply 0 by infinity and give NaN.
    // The caller does not use the value for such a length, as its push is guarded by len2.
    if (x == 0.0f)
        return e;
    float y = (0.5f * e) * (3.0f - x * (e * e));
    y = (0.5f * y) * (3.0f - x * (y * y));
    return y;
}

// Adds the terms in the same grouping as the kernel's polynomial, so that rounding differs as
// little as possible between the two.
float P(float q)
{
    const float q2 = q * q, q4 = q2 * q2, q8 = q4 * q4;
    float u = q2 * Bits(0xC2255DDCu) + Bits(0x40C90FDAu);
    const float w = q2 * Bits(0xC2992322u) + Bits(0x42A33422u);
    u = u + q4 * w;
    u = q8 * Bits(0x421EA0CDu) + u;
    return q * u;
}

float CosTurns(float a)
{
    // For a = 2.75 the sum 8388610.75 rounds to 8388611, so nearest is 3, the distance is 0.25 and
    // the result is P(0) = 0, the cosine of 270 degrees.
    const float k = std::copysign(8388608.0f, a);
    const float nearest = (a + k) - k;
    return P(0.25f - std::fabs(a - nearest));
}

// The step of one particle with its orbital, offset and radial values, written from the rules.
void ReferenceStep(ParticleSystemParticles& p, size_t i, const orbital::Transforms& m, float dt, const float orbitalValue[3], const float offset[3],
                   float radial)
{
    // A step that is not above the threshold gets an inverse of 0, so the last line of this
    // function then adds nothing, whatever the curves gave.
    const float inverseDt = dt > Bits(0x358637BDu) ? Reciprocal(dt) : 0.0f;
    const float modifier = p.m_UsesSpeedModifier ? p.m_SpeedModifier[i] : 1.0f;
    // The scaled time is used for the angles and the push, while inverseDt stays that of the
    // unscaled step.
    const float e = p.m_UsesSpeedModifier ? dt * modifier : dt;
    float c[3], s[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float a = (e * orbitalValue[axis]) * Bits(0x3E22F983u);
        c[axis] = CosTurns(a);
        s[axis] = CosTurns(a - 0.25f);
    }
    const float cx = c[0], sx = s[0], cy = c[1], sy = s[1], cz = c[2], sz = s[2];
    // The same z, then x, then y rotation as in the kernel, with the products grouped alike to
    // keep the rounding close.
    const float r[3][3] = {{cy * cz + (sx * sy) * sz, sy * (sx * cz) - cy * sz, cx * sy},
                           {cx * sz, cx * cz, 0.0f - sx},
                           {(cy * sx) * sz - cz * sy, sx * (cy * cz) + sy * sz, cx * cy}};
    const float px = p.m_Position[0][i], py = p.m_Position[1][i], pz = p.m_Position[2][i];
    float q[3], qr[3];
    // q is the position in emitter space relative to the orbit centre; the translation is added to
    // the z term first, as the kernel does.
    for (int row = 0; row < 3; ++row)
        q[row] = px * m.toEmitter[0][row] + (py * m.toEmitter[1][row] + (pz * m.toEmitter[2][row] + m.toEmitter[3][row])) - offset[row];
    for (int row = 0; row < 3; ++row)
        qr[row] = r[row][0] * q[0] + (r[row][1] * q[1] + r[row][2] * q[2]);
    const float len2 = qr[0] * qr[0] + (qr[1] * qr[1] + qr[2] * qr[2]);
    const float rinv = ReciprocalSqrt(len2);
    // The push follows the direction after the rotation, not the one the particle started with. At
    // the centre it is skipped, which also keeps the infinite rinv out of the result.
    if (len2 > Bits(0x0DA24260u))
        for (float& component : qr)
            component = component + (e * radial) * (component * rinv);
    const float d[3] = {qr[0] - q[0], qr[1] - q[1], qr[2] - q[2]};
    for (int row = 0; row < 3; ++row)
    {
        float D = d[0] * m.rotation[0][row] + (d[1] * m.rotation[1][row] + d[2] * m.rotation[2][row]);
        // Zero is chosen here without dividing, where the kernel divides and then masks the lane.
        // Both give 0 for a modifier of 0.
        if (p.m_UsesSpeedModifier)
            D = std::fabs(modifier) > Bits(0x3089705Fu) ? D / modifier : 0.0f;
        p.m_AnimatedVelocity[row][i] += D * inverseDt;
    }
}

// Each inner brace is one column. The point (1, 0, 0) goes to (0, 2, 0) and, once moved, to (1, 4,
// 3); the inverse brings that back to (1, 0, 0). As the turn is not symmetric, a mix-up of rows
// and columns would change the results.
orbital::Transforms Turned()
{
    // A quarter turn about z with scale 2, moved by (1, 2, 3); its inverse.
    orbital::Transforms m{};
    const float rotation[3][3] = {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}};
    const float inverse[4][3] = {{0, -0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {-1.0f, 0.5f, -1.5f}};
    std::memcpy(m.rotation, rotation, sizeof(rotation));
    std::memcpy(m.toEmitter, inverse, sizeof(inverse));
    return m;
}

// Compares each kernel with the scalar model for each triple of forms. One curve serves all three
// axes of a triple, but each axis has its own draw, so random forms still give the axes different
// values.
TEST(OrbitalVelocityKernels, EveryFormCombinationMatchesTheOneParticleStep)
{
    const std::vector<FormCase> orbitalForms = FormCases(2.0f, -1.0f);
    const std::vector<FormCase> offsetForms = FormCases(0.5f, -0.4f);
    const std::vector<FormCase> radialForms = FormCases(0.7f, -0.6f);
    const orbital::Transforms m = Turned();
    const float dt[4] = {0.03f, 0.03f, 0.03f, 0.03f};
    for (size_t o = 0; o < orbitalForms.size(); ++o)
        for (size_t f = 0; f < offsetForms.size(); ++f)
            for (size_t k = 0; k < radialForms.size(); ++k)
            {
                const MinMaxCurve& orbitalCurve = orbitalForms[o].curve;
                const MinMaxCurve& offsetCurve = offsetForms[f].curve;
                const MinMaxCurve& radialCurve = radialForms[k].curve;
                const orbital::Curves curves{{&orbitalCurve, &orbitalCurve, &orbitalCurve}, {&offsetCurve, &offsetCurve, &offsetCurve}, &radialCurve};
                ParticleSystemParticles p, reference;
                // Both sets are filled with the same count and seed, since the comparison relies
                // on equal positions, ages, seeds and starting velocities.
                FillParticles(p, 1000, 67);
                FillParticles(reference, 1000, 67);
                // Every second combination with a speed modifier (one value exactly 0).
                if ((o + f + k) % 2 == 1)
                    for (ParticleSystemParticles* set : {&p, &reference})
                    {
                        set->EnableSpeedModifier();
                        // The modifiers run from 0.5 to 2.0. The zero for particle 5 sits in a
                        // group whose other three lanes are not zero, so the masking must work
                        // lane by lane.
                        for (size_t i = 0; i < 1000; ++i)
                            set->m_SpeedModifier[i] = i == 5 ? 0.0f : 0.5f + float(i % 7) * 0.25f;
                    }
                orbital::Run(curves, p, 0, p.GetCount(), m, dt);
                for (size_t i = 0; i < reference.GetCount(); ++i)
                {
                    const float t = reference.m_AgePercent[i] * 0.01f;
                    const uint32_t seed = reference.m_RandomSeed[i];
                    SeedRandomSequence orbitalRandom(seed, orbital::kOrbitalSalt), offsetRandom(seed, orbital::kOffsetSalt);
                    float orbitalValue[3], offset[3];
                    // The model draws for each axis even when the form ignores the value. That is
                    // harmless, because the orbital, offset and radial values come from separate
                    // salts and an unused draw shifts none of the others.
                    for (int axis = 0; axis < 3; ++axis)
                        orbitalValue[axis] = ReferenceCurve(orbitalCurve, t, orbitalRandom.Next());
                    for (int axis = 0; axis < 3; ++axis)
                        offset[axis] = ReferenceCurve(offsetCurve, t, offsetRandom.Next());
                    const float radial = ReferenceCurve(radialCurve, t, SeedRandom01(seed, orbital::kRadialSalt));
                    ReferenceStep(reference, i, m, dt[0], orbitalValue, offset, radial);
                    for (int axis = 0; axis < 3; ++axis)
                        ASSERT_TRUE(Near(reference.m_AnimatedVelocity[axis][i], p.m_AnimatedVelocity[axis][i]))
                            << orbitalForms[o].name << " / " << offsetForms[f].name << " / " << radialForms[k].name << " axis " << axis
                            << " particle " << i;
                }
            }
}

// One group of four particles serves three checks, which read different lanes: lane 0 for the full
// turn, lane 1 for the tiny step, lanes 2 and 3 for the radial push.
TEST(OrbitalVelocityKernels, AFullTurnTinyStepsTheCentreAndARadialPush)
{
    orbital::Transforms identity{};
    // The translation column keeps its zeros, so emitter space and simulation space are the same
    // here.
    for (int c = 0; c < 3; ++c)
        identity.rotation[c][c] = identity.toEmitter[c][c] = 1.0f;
    MinMaxCurve turn, zero, radial;
    turn.Reset(kMinMaxConstant, 6.2831853f);
    zero.Reset(kMinMaxConstant, 0.0f);
    radial.Reset(kMinMaxConstant, 3.0f);
    ParticleSystemParticles p;
    FillParticles(p, 4, 71);
    // Run adds to the velocities, so they must be zeroed before each check or the earlier values
    // would remain in the sums.
    const auto clear = [&] {
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < 4; ++i)
                p.m_AnimatedVelocity[axis][i] = 0.0f;
    };
    // 2π rad/s for 1 s: back at the start, next to nothing added.
    clear();
    const float second[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The angle comes to about one whole turn, which folds to a distance near 0: the cosine is
    // near 1 and the sine near 0, so the rotation is almost the identity.
    orbital::Run({{&zero, &turn, &zero}, {&zero, &zero, &zero}, &zero}, p, 0, 4, identity, second);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(0.0f, p.m_AnimatedVelocity[axis][0], 1e-4f);
    // dt at most 1e-6: nothing.
    clear();
    // The comparison is strict, so a step equal to the threshold still counts as too small. The
    // inverse is then 0 and the result can be compared exactly.
    const float tiny[4] = {1e-6f, 1e-6f, 1e-6f, 1e-6f};
    orbital::Run({{&turn, &turn, &turn}, {&zero, &zero, &zero}, &radial}, p, 0, 4, identity, tiny);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(0.0f, p.m_AnimatedVelocity[axis][1]);
    // Radial alone: the radial speed along the line from the centre; a particle at the centre gets nothing.
    clear();
    // (3, 4, 0) lies at distance 5 from the centre, so its direction is (0.6, 0.8, 0).
    p.m_Position[0][2] = 3.0f;
    p.m_Position[1][2] = 4.0f;
    p.m_Position[2][2] = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        p.m_Position[axis][3] = 0.0f;
    const float step[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    orbital::Run({{&zero, &zero, &zero}, {&zero, &zero, &zero}, &radial}, p, 0, 4, identity, step);
    // The push is 0.1 s times 3, or 0.3 along the direction: 0.18 in x and 0.24 in y. Divided by
    // the step of 0.1 s, that gives 1.8 and 2.4.
    EXPECT_NEAR(1.8f, p.m_AnimatedVelocity[0][2], 1e-4f);
    EXPECT_NEAR(2.4f, p.m_AnimatedVelocity[1][2], 1e-4f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(0.0f, p.m_AnimatedVelocity[axis][3]);
}

TEST(OrbitalVelocityKernels, CosineAndSineInTurns)
{
    // The angles include a negative one, where k must take the sign of a, and values of a full
    // turn and more, where the folding has to remove whole turns.
    for (float a : {0.0f, 0.125f, 0.25f, -0.3f, 1.0f, 2.75f})
    {
        float c, s;
        orbital::CosSinTurns(a, c, s);
        EXPECT_NEAR(std::cos(6.2831853f * a), c, 2e-5f) << a;
        EXPECT_NEAR(std::sin(6.2831853f * a), s, 2e-5f) << a;
    }
}

// Keyframed orbital speeds: a curve of four keys (no polynomial form) per axis, each axis in its
// own mode. X and Z blend their two curves, Y reads its max curve only (its min curve would give
// other values).
struct KeyedOrbit
{
    MinMaxCurve axes[3];
    KeyedOrbit(float scalar)
    {
        // The base curve is taken by its position in the list, so a change to the order of
        // FormCases changes what this fixture tests.
        const std::vector<FormCase> forms = FormCases(scalar, -1.0f);
        for (MinMaxCurve& axis : axes)
            axis = forms[4].curve;
        // Y's min curve gets values far from the others, so a kernel that treated y by x's mode
        // and blended it would miss the expected result clearly.
        SetKeys(axes[1].AcquireMinCurve(), {Key(0.0f, 50.0f), Key(0.4f, -30.0f), Key(0.7f, 40.0f), Key(1.0f, -60.0f)});
        axes[1].SetMode(kMinMaxCurve);
        SetKeys(axes[2].AcquireMaxCurve(), {Key(0.0f, -1.0f), Key(0.2f, 2.0f), Key(0.8f, 0.5f), Key(1.0f, 1.0f)});
        // The polynomial flag is worked out again after the last key edit, so that it describes
        // the final keys.
        for (MinMaxCurve& axis : axes)
            axis.RebuildTwoSegment();
    }
};

// The general per-particle path: every particle's values from its own curves and streams, then
// the one-particle step.
void ReferenceRun(const orbital::Curves& curves, ParticleSystemParticles& p, size_t first, size_t end, const orbital::Transforms& m, float dt)
{
    // Covers whole blocks as the kernel does: an end of 5 runs through slot 7. The second
    // condition stops an empty range such as 5 to 5, which would otherwise run slots 5 to 7
    // because of the rounding.
    for (size_t i = first; i < RoundUpToMultiple(end, 4) && first < end; ++i)
    {
        const float t = p.m_AgePercent[i] * 0.01f;
        const uint32_t seed = p.m_RandomSeed[i];
        SeedRandomSequence orbitalRandom(seed, orbital::kOrbitalSalt), offsetRandom(seed, orbital::kOffsetSalt);
        float orbitalValue[3], offset[3];
        for (int axis = 0; axis < 3; ++axis)
            orbitalValue[axis] = ReferenceCurve(*curves.orbital[axis], t, orbitalRandom.Next());
        for (int axis = 0; axis < 3; ++axis)
            offset[axis] = ReferenceCurve(*curves.offset[axis], t, offsetRandom.Next());
        ReferenceStep(p, i, m, dt, orbitalValue, offset, ReferenceCurve(*curves.radial, t, SeedRandom01(seed, orbital::kRadialSalt)));
    }
}

// Runs the keyed orbital kernel with each offset and radial form, so one form of the triple is
// fixed while the other two vary.
TEST(OrbitalVelocityKernels, KeyframedOrbitalSpeedsWithEveryOffsetAndRadialFormMatchTheGeneralPath)
{
    const KeyedOrbit orbit(2.0f);
    // With a valid flag on all three axes TripleForm would pick a polynomial kernel, and the test
    // would no longer reach the keyed one.
    for (const MinMaxCurve& axis : orbit.axes)
        ASSERT_FALSE(axis.IsTwoSegmentValid());
    const std::vector<FormCase> offsetForms = FormCases(0.5f, -0.4f);
    const std::vector<FormCase> radialForms = FormCases(0.7f, -0.6f);
    const orbital::Transforms m = Turned();
    const float dt[4] = {0.03f, 0.03f, 0.03f, 0.03f};
    for (const FormCase& offset : offsetForms)
        for (const FormCase& radial : radialForms)
        {
            SCOPED_TRACE(testing::Message() << offset.name << " / " << radial.name);
            // Curves holds plain pointers, so the orbit and the form lists must stay alive until
            // Run returns.
            const orbital::Curves curves{
                {&orbit.axes[0], &orbit.axes[1], &orbit.axes[2]}, {&offset.curve, &offset.curve, &offset.curve}, &radial.curve};
            ParticleSystemParticles p, reference;
            FillParticles(p, 1000, 73);
            FillParticles(reference, 1000, 73);
            orbital::Run(curves, p, 0, p.GetCount(), m, dt);
            ReferenceRun(curves, reference, 0, reference.GetCount(), m, dt[0]);
            for (size_t i = 0; i < 1000; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    ASSERT_TRUE(Near(reference.m_AnimatedVelocity[axis][i], p.m_AnimatedVelocity[axis][i])) << "axis " << axis << " particle " << i;
        }
}

// Five blocks share one curve set: keyed orbital speeds, a polynomial ramp as the offset on each
// axis, and no radial speed.
TEST(OrbitalVelocityKernels, KeyframedGroupsStepsStreamEndsAndAges)
{
    const KeyedOrbit orbit(2.0f);
    MinMaxCurve zero, ramp;
    zero.Reset(kMinMaxConstant, 0.0f);
    ramp.Reset(kMinMaxCurve, 0.75f); // two keys (0, 0) and (1, 1): a polynomial of split time 1
    ASSERT_TRUE(ramp.IsTwoSegmentValid());
    const orbital::Curves curves{{&orbit.axes[0], &orbit.axes[1], &orbit.axes[2]}, {&ramp, &ramp, &ramp}, &zero};
    const orbital::Transforms m = Turned();
    const float step[4] = {0.05f, 0.05f, 0.05f, 0.05f};
    {
        SCOPED_TRACE("five particles: groups 0-3 and 4-7, the padding slots included");
        ParticleSystemParticles p, reference;
        FillParticles(p, 5, 79);
        FillParticles(reference, 5, 79);
        orbital::Run(curves, p, 0, 5, m, step);
        ReferenceRun(curves, reference, 0, 5, m, step[0]);
        // The loop goes to 8 although there are five particles, as the kernel also writes slots 5
        // to 7 of the last block.
        for (size_t i = 0; i < 8; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_TRUE(Near(reference.m_AnimatedVelocity[axis][i], p.m_AnimatedVelocity[axis][i])) << i;
    }
    {
        SCOPED_TRACE("no range, and steps of at most 1e-6: nothing changes");
        ParticleSystemParticles p, before;
        FillParticles(p, 8, 83);
        FillParticles(before, 8, 83);
        // With first equal to end Run returns before it picks a kernel.
        orbital::Run(curves, p, 4, 4, m, step);
        // None of these steps is above the threshold, so each gets an inverse of 0. The velocities
        // must stay exactly equal, not just near.
        for (const float dt : {1e-6f, 0.0f, -0.5f})
        {
            const float steps[4] = {dt, dt, dt, dt};
            orbital::Run(curves, p, 0, 8, m, steps);
        }
        for (size_t i = 0; i < 8; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(before.m_AnimatedVelocity[axis][i], p.m_AnimatedVelocity[axis][i]) << i;
    }
    {
        SCOPED_TRACE("a draw with its low 23 bits set takes the max curve, clear the min curve; t 1 the ramp's end");
        // These seeds make the first orbital draw, which belongs to x, exactly 1 and exactly 0.
        // The two checks pin that, as the expected values below depend on it.
        const uint32_t seeds[2] = {7539091u, 20278140u};
        EXPECT_EQ(1.0f, SeedRandom01(seeds[0], orbital::kOrbitalSalt));
        EXPECT_EQ(0.0f, SeedRandom01(seeds[1], orbital::kOrbitalSalt));
        ParticleSystemParticles p, reference;
        FillParticles(p, 4, 89);
        FillParticles(reference, 4, 89);
        for (ParticleSystemParticles* set : {&p, &reference})
        {
            set->m_RandomSeed[0] = seeds[0];
            set->m_RandomSeed[1] = seeds[1];
            // Lanes 2 and 3 sit at the end of life and just past it, where the curves must hold
            // their last value.
            set->m_AgePercent[2] = 100.0f;
            set->m_AgePercent[3] = 100.00001f;
        }
        orbital::Run(curves, p, 0, 4, m, step);
        const MinMaxCurve& x = orbit.axes[0];
        for (size_t i = 0; i < 4; ++i)
        {
            const float t = reference.m_AgePercent[i] * 0.01f;
            SeedRandomSequence random(reference.m_RandomSeed[i], orbital::kOrbitalSalt);
            float orbitalValue[3];
            for (int axis = 0; axis < 3; ++axis)
                orbitalValue[axis] = ReferenceCurve(orbit.axes[axis], t, random.Next());
            // The expected x speed is read straight from one curve with no blending, so the ends
            // of the blend are tested apart from ReferenceCurve. Y and z keep their modelled
            // values.
            if (i == 0)
                orbitalValue[0] = x.GetMaxCurve()->Evaluate(t) * x.GetScalar();
            if (i == 1)
                orbitalValue[0] = x.GetMinCurve()->Evaluate(t) * x.GetScalar();
            // At the end the ramp is 1 times its scalar 0.75. This is written as a number so that
            // lanes 2 and 3 do not depend on the model's own handling of the end.
            const float end = i >= 2 ? 0.75f : ReferenceCurve(ramp, t, 0.0f);
            const float offset[3] = {end, end, end};
            ReferenceStep(reference, i, m, step[0], orbitalValue, offset, 0.0f);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_TRUE(Near(reference.m_AnimatedVelocity[axis][i], p.m_AnimatedVelocity[axis][i])) << i;
        }
    }
    {
        SCOPED_TRACE("the same particle gets the same values at every update");
        ParticleSystemParticles p;
        FillParticles(p, 4, 97);
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < 4; ++i)
                p.m_AnimatedVelocity[axis][i] = 0.0f;
        orbital::Run(curves, p, 0, 4, m, step);
        float first[3][4];
        // Saves each velocity and then clears it, so the second run starts from the same zeros as
        // the first.
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < 4; ++i)
                first[axis][i] = p.m_AnimatedVelocity[axis][i], p.m_AnimatedVelocity[axis][i] = 0.0f;
        // Ages and seeds have not changed, so the draws must repeat and the results must match
        // exactly. State carried from one call to the next would show here.
        orbital::Run(curves, p, 0, 4, m, step);
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(first[axis][i], p.m_AnimatedVelocity[axis][i]);
    }
}

// Adding the velocity times the step lands each time on the rotated point itself, not on a
// tangent, so the path neither drifts outward nor needs small steps to close.
TEST(OrbitalVelocityKernels, AFlatKeyframedFullTurnPerSecondReturnsToTheStartIn60Steps)
{
    // 2π rad/s about y from a flat curve of four keys (kept keyframed), 60 steps of 1/60 s.
    MinMaxCurve turn, zero;
    turn.Reset(kMinMaxCurve, 6.2831853f);
    // Both curves are flat at 1, so the blend gives the same speed for any draw; the keys only
    // serve to keep the curve out of polynomial form.
    SetKeys(turn.AcquireMaxCurve(), {Key(0.0f, 1.0f), Key(0.3f, 1.0f), Key(0.6f, 1.0f), Key(1.0f, 1.0f)});
    turn.SetMode(kMinMaxTwoCurves);
    SetKeys(turn.AcquireMinCurve(), {Key(0.0f, 1.0f), Key(0.4f, 1.0f), Key(0.7f, 1.0f), Key(1.0f, 1.0f)});
    turn.RebuildTwoSegment();
    ASSERT_FALSE(turn.IsTwoSegmentValid());
    zero.Reset(kMinMaxConstant, 0.0f);
    orbital::Transforms identity{};
    for (int c = 0; c < 3; ++c)
        identity.rotation[c][c] = identity.toEmitter[c][c] = 1.0f;
    ParticleSystemParticles p;
    FillParticles(p, 4, 101);
    // The angle about y is measured in the x-z plane, which the particle's height does not affect.
    const float startAngle = std::atan2(p.m_Position[2][0], p.m_Position[0][0]);
    const float dt[4] = {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f};
    // Each step turns by 1/60 of a turn, or 6 degrees, so 60 steps make 360. Only particle 0 is
    // moved; its velocity is cleared first because Run adds to it.
    for (int stepIndex = 0; stepIndex < 60; ++stepIndex)
    {
        for (int axis = 0; axis < 3; ++axis)
            p.m_AnimatedVelocity[axis][0] = 0.0f;
        orbital::Run({{&zero, &turn, &zero}, {&zero, &zero, &zero}, &zero}, p, 0, 4, identity, dt);
        for (int axis = 0; axis < 3; ++axis)
            p.m_Position[axis][0] += p.m_AnimatedVelocity[axis][0] * dt[0];
    }
    // The tolerance covers the rounding that builds up over the 60 position updates.
    EXPECT_NEAR(startAngle, std::atan2(p.m_Position[2][0], p.m_Position[0][0]), 1e-4f);
}
}
