/*
 * Turns four particles at a time about a centre and adds the resulting velocity to what
 * m_AnimatedVelocity already holds. Run picks a form for the orbital, offset and radial curves,
 * and that choice selects one Kernel instantiation for the whole range. Kernel evaluates the
 * curves at each group's ages into a Group, then OrbitalVelocityStep moves the positions into
 * emitter space, rotates and pushes them, and turns the displacement back into a simulation-space
 * velocity. Positions are only read. Random values come from each particle's seed plus a salt per
 * curve group, so no state is kept between calls.
 */
#include "Modules/ParticleSystem/Modules/OrbitalVelocityKernels.h"
#include <cstring>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"

using namespace particle_simd;

namespace orbital
{
namespace
{
// Constants are given as bit patterns so that no decimal rounding comes between them and the
// lanes.
__m128 Bits(uint32_t bits)
{
    return _mm_castsi128_ps(simd::Splat32(bits));
}

// P(q) ≈ sin(2πq) on [-0.25, 0.25].
__m128 Polynomial(__m128 q)
{
    const __m128 q2 = _mm_mul_ps(q, q);
    const __m128 q4 = _mm_mul_ps(q2, q2);
    const __m128 q8 = _mm_mul_ps(q4, q4);
    // The terms are grouped by q2, q4 and q8, and the factor q comes last, which makes the result
    // odd in q. Regrouping changes the rounding.
    __m128 u = _mm_add_ps(_mm_mul_ps(q2, Bits(0xC2255DDCu)), Bits(0x40C90FDAu));
    const __m128 w = _mm_add_ps(_mm_mul_ps(q2, Bits(0xC2992322u)), Bits(0x42A33422u));
    u = _mm_add_ps(u, _mm_mul_ps(q4, w));
    u = _mm_add_ps(_mm_mul_ps(q8, Bits(0x421EA0CDu)), u);
    return _mm_mul_ps(q, u);
}

// C(a) = P(0.25 - |a - nearest(a)|), nearest(a) = (a + k) - k with k = 2^23 carrying a's sign.
__m128 CosTurns(__m128 a)
{
    // Adding k lifts the sum to where floats are whole numbers, so the fraction is rounded away;
    // the compiler must not simplify (a + k) - k. For a = -0.3, nearest is 0 and the result is
    // P(-0.05), about -0.309.
    const __m128 k = _mm_or_ps(Bits(0x4B000000u), _mm_and_ps(a, simd::SignMask()));
    const __m128 nearest = _mm_sub_ps(_mm_add_ps(a, k), k);
    return Polynomial(_mm_sub_ps(_mm_set1_ps(0.25f), simd::Abs(_mm_sub_ps(a, nearest))));
}

// Curve values for four particles, one lane each: angular speeds in radians per second, the centre
// in emitter space, and the radial speed.
struct Group
{
    __m128 orbital[3];
    __m128 offset[3];
    __m128 radial;
};

// One group of four particles from index i.
void OrbitalVelocityStep(ParticleSystemParticles& p, size_t i, const Transforms& m, __m128 dt, __m128 inverseDt, const Group& g)
{
    // The step time scaled by the speed modifier; it drives both the angles and the radial push.
    __m128 e = dt;
    __m128 modifier = _mm_set1_ps(1.0f);
    if (p.m_UsesSpeedModifier)
    {
        modifier = _mm_loadu_ps(p.m_SpeedModifier.data() + i);
        e = _mm_mul_ps(dt, modifier);
    }
    const __m128 toTurns = Bits(0x3E22F983u);
    __m128 c[3], s[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const __m128 a = _mm_mul_ps(_mm_mul_ps(e, g.orbital[axis]), toTurns);
        c[axis] = CosTurns(a);
        // Sine is the cosine a quarter turn earlier: a = 0.25 gives CosTurns(0) = 1.
        s[axis] = CosTurns(_mm_sub_ps(a, _mm_set1_ps(0.25f)));
    }
    const __m128 cx = c[0], sx = s[0], cy = c[1], sy = s[1], cz = c[2], sz = s[2];
    // Rows of the combined rotation: about z first, then x, then y. Another order gives other
    // paths once two axes turn together.
    const __m128 r[3][3] = {
        {_mm_add_ps(_mm_mul_ps(cy, cz), _mm_mul_ps(_mm_mul_ps(sx, sy), sz)),
         _mm_sub_ps(_mm_mul_ps(sy, _mm_mul_ps(sx, cz)), _mm_mul_ps(cy, sz)),
         _mm_mul_ps(cx, sy)},
        {_mm_mul_ps(cx, sz), _mm_mul_ps(cx, cz), _mm_sub_ps(_mm_setzero_ps(), sx)},
        {_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(cy, sx), sz), _mm_mul_ps(cz, sy)),
         _mm_add_ps(_mm_mul_ps(sx, _mm_mul_ps(cy, cz)), _mm_mul_ps(sy, sz)),
         _mm_mul_ps(cx, cy)},
    };
    const __m128 px = _mm_loadu_ps(p.m_Position[0].data() + i);
    const __m128 py = _mm_loadu_ps(p.m_Position[1].data() + i);
    const __m128 pz = _mm_loadu_ps(p.m_Position[2].data() + i);
    __m128 q[3];
    for (int row = 0; row < 3; ++row)
    {
        const __m128 inner = _mm_add_ps(_mm_mul_ps(pz, _mm_set1_ps(m.toEmitter[2][row])), _mm_set1_ps(m.toEmitter[3][row]));
        const __m128 sum =
            _mm_add_ps(_mm_mul_ps(px, _mm_set1_ps(m.toEmitter[0][row])), _mm_add_ps(_mm_mul_ps(py, _mm_set1_ps(m.toEmitter[1][row])), inner));
        // Subtracting the offset puts the orbit centre at the origin, so the rotation needs no
        // translation.
        q[row] = _mm_sub_ps(sum, g.offset[row]);
    }
    __m128 rotated[3];
    for (int row = 0; row < 3; ++row)
        rotated[row] = _mm_add_ps(_mm_mul_ps(r[row][0], q[0]), _mm_add_ps(_mm_mul_ps(r[row][1], q[1]), _mm_mul_ps(r[row][2], q[2])));
    const __m128 len2 =
        _mm_add_ps(_mm_mul_ps(rotated[0], rotated[0]), _mm_add_ps(_mm_mul_ps(rotated[1], rotated[1]), _mm_mul_ps(rotated[2], rotated[2])));
    const __m128 rinv = simd::ReciprocalSqrt(len2);
    // A lane at or next to the centre has no usable direction, so the blend below keeps its
    // unpushed value and drops whatever rinv produced.
    const __m128 push = _mm_cmpgt_ps(len2, Bits(0x0DA24260u));
    const __m128 step = _mm_mul_ps(e, g.radial);
    for (int row = 0; row < 3; ++row)
        rotated[row] = simd::BlendV(push, _mm_add_ps(rotated[row], _mm_mul_ps(step, _mm_mul_ps(rotated[row], rinv))), rotated[row]);
    // Both points are relative to the centre, so the offset cancels and only the displacement
    // remains.
    const __m128 d[3] = {_mm_sub_ps(rotated[0], q[0]), _mm_sub_ps(rotated[1], q[1]), _mm_sub_ps(rotated[2], q[2])};
    const __m128 keep = _mm_cmpgt_ps(simd::Abs(modifier), Bits(0x3089705Fu));
    for (int row = 0; row < 3; ++row)
    {
        __m128 D = _mm_add_ps(_mm_mul_ps(d[0], _mm_set1_ps(m.rotation[0][row])),
                              _mm_add_ps(_mm_mul_ps(d[1], _mm_set1_ps(m.rotation[1][row])), _mm_mul_ps(d[2], _mm_set1_ps(m.rotation[2][row]))));
        // The displacement was built with dt times modifier, so the modifier is divided out again.
        // Lanes with a modifier near zero are masked to 0 after the division.
        if (p.m_UsesSpeedModifier)
            D = _mm_and_ps(keep, _mm_div_ps(D, modifier));
        float* out = p.m_AnimatedVelocity[row].data() + i;
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(D, inverseDt)));
    }
}

// The form a triple of curves takes: the x curve's state, polynomial forms only with the flag on
// all three.
CurveForm TripleForm(const MinMaxCurve* const curves[3])
{
    // Only x's mode is read, but one axis without a valid polynomial sends all three to the keyed
    // form.
    const uint16_t mode = curves[0]->GetMode();
    if (mode == kMinMaxTwoConstants)
        return CurveForm::kTwoConstants;
    if (mode == kMinMaxConstant)
        return CurveForm::kConstant;
    const bool flagged = curves[0]->IsTwoSegmentValid() && curves[1]->IsTwoSegmentValid() && curves[2]->IsTwoSegmentValid();
    if (!flagged)
        return CurveForm::kKeyCurve;
    return mode == kMinMaxTwoCurves ? CurveForm::kTwoPolynomials : CurveForm::kPolynomial;
}

template<CurveForm Orbital, CurveForm Offset, CurveForm Radial>
void Kernel(const Curves& curves, ParticleSystemParticles& p, size_t first, size_t end, const Transforms& m, __m128 dt, __m128 inverseDt)
{
    TwoSegmentMinMaxCurve orbitalForms[3], offsetForms[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        orbitalForms[axis] = PolynomialFormsOf(*curves.orbital[axis]);
        offsetForms[axis] = PolynomialFormsOf(*curves.offset[axis]);
    }
    const TwoSegmentMinMaxCurve radialForms = PolynomialFormsOf(*curves.radial);
    const uint32_t* seeds = p.m_RandomSeed.data();
    // The last block may reach past end: with first 0 and end 5, slots 4 to 7 are read and
    // written, so the arrays need that padding.
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 t = Age4(p, i);
        const __m128i s = LoadSeeds4(seeds + i);
        Group g;
        __m128 r[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        // The keyed form draws too, because y or z may blend two curves when x does not.
        if constexpr (Orbital == CurveForm::kTwoConstants || Orbital == CurveForm::kTwoPolynomials || Orbital == CurveForm::kKeyCurve)
        {
            SeedRandomSequence4 sequence(s, kOrbitalSalt);
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = sequence.Next();
        }
        for (int axis = 0; axis < 3; ++axis)
            g.orbital[axis] = EvaluateForm4<Orbital>(*curves.orbital[axis], orbitalForms[axis], t, r[axis]);
        // Without these draws r still holds the orbital ones, so FormUsesRandom must cover each
        // offset form that reads r.
        if constexpr (FormUsesRandom(Offset))
        {
            SeedRandomSequence4 sequence(s, kOffsetSalt);
            for (int axis = 0; axis < 3; ++axis)
                r[axis] = sequence.Next();
        }
        for (int axis = 0; axis < 3; ++axis)
            g.offset[axis] = EvaluateForm4<Offset>(*curves.offset[axis], offsetForms[axis], t, r[axis]);
        __m128 radialRandom = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Radial))
            radialRandom = SeedRandom01x4(s, kRadialSalt);
        g.radial = EvaluateForm4<Radial>(*curves.radial, radialForms, t, radialRandom);
        OrbitalVelocityStep(p, i, m, dt, inverseDt, g);
    }
}
}

void Run(const Curves& curves, ParticleSystemParticles& particles, size_t first, size_t end, const Transforms& transforms, const float dt[4])
{
    const __m128 dt4 = _mm_loadu_ps(dt);
    // Steps at or below the threshold, zero and negative ones included, get an inverse of 0, so
    // their displacement adds nothing.
    const __m128 inverse = simd::Select(_mm_cmpgt_ps(dt4, Bits(0x358637BDu)), simd::Reciprocal(dt4), _mm_setzero_ps());
    if (first >= end)
        return;
    // Each nested call turns a runtime form into a template argument for Kernel.
    WithCurveForm(TripleForm(curves.orbital), [&]<CurveForm Orbital>() {
        WithCurveForm(TripleForm(curves.offset), [&]<CurveForm Offset>() {
            WithCurveForm(ChooseCurveForm(*curves.radial),
                          [&]<CurveForm Radial>() { Kernel<Orbital, Offset, Radial>(curves, particles, first, end, transforms, dt4, inverse); });
        });
    });
}

void CosSinTurns(float a, float& c, float& s)
{
    const __m128 v = _mm_set1_ps(a);
    c = _mm_cvtss_f32(CosTurns(v));
    s = _mm_cvtss_f32(CosTurns(_mm_sub_ps(v, _mm_set1_ps(0.25f))));
}
}
