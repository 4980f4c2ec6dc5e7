/*
 * Turns particles by a curve of their age in two ways. Update adds the angular velocity at the
 * current age to the rotational speed, four particles at a time, and leaves the integration over
 * time to its caller. UpdateProcedural integrates the curve instead and adds the whole angle to
 * the rotation at once. Both draw the blend and the direction from the particle's seed with the
 * same salts, so the two ways agree for a given particle.
 */
#include "Modules/ParticleSystem/Modules/RotationModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"

using namespace particle_simd;

RotationModule::RotationModule(MemLabelId label)
    : m_X(label)
    , m_Y(label)
    , m_Curve(label)
{
    ResetToDefaults();
}

void RotationModule::ResetToDefaults()
{
    m_Enabled = false;
    m_SeparateAxes = false;
    m_X.Reset(kMinMaxConstant, 0.0f);
    m_Y.Reset(kMinMaxConstant, 0.0f);
    m_Curve.Reset(kMinMaxConstant, kDefaultSpeed);
}

namespace
{
template<CurveForm Form>
void RotationKernel(const MinMaxCurve& curve, ParticleSystemParticles& p, float* out, float flip, size_t from, size_t to)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const uint32_t* seeds = p.m_RandomSeed.data();
    // Like the loads, the stores cover four entries, so the arrays must reach past to when the
    // range is no multiple of four.
    for (size_t i = from; i < to; i += 4)
    {
        const __m128i s = LoadSeeds4(seeds + i);
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(s, RotationModule::kBlendSalt);
        const __m128 w = EvaluateForm4<Form>(curve, forms, Age4(p, i), r);
        const __m128 sign = DirectionSign4(SeedRandom01x4(s, RotationModule::kDirectionSalt), flip);
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_mul_ps(w, sign)));
    }
}

// The integrated forms of a curve, built once per call, and the integral from 0 to t blended by r.
struct IntegratedCurve
{
    // Held by reference, so the curve must outlive this object.
    const MinMaxCurve& curve;
    // Tells which of the two forms below was filled. The other one stays empty and must not be
    // evaluated.
    bool twoSegment;
    TwoSegmentMinMaxCurve polynomial{};
    PiecewiseMinMaxCurve piecewise{};

    explicit IntegratedCurve(const MinMaxCurve& c)
        : curve(c)
        , twoSegment(c.IsTwoSegmentValid())
    {
        // Constant modes integrate to a plain product with t in At, so no polynomial is built.
        if (c.GetMode() == kMinMaxConstant || c.GetMode() == kMinMaxTwoConstants)
            return;
        if (twoSegment)
        {
            c.FillTwoSegment(polynomial);
            polynomial.Integrate();
        }
        else
        {
            c.FillPiecewise(piecewise);
            piecewise.Integrate();
        }
    }

    // Takes t as normalised age, so the result is still to be multiplied by the lifetime. Two
    // constants 1 and 3 with r = 0.5 at t = 0.5 give (1 + 0.5 · 2) · 0.5 = 1.
    float At(float t, float r) const
    {
        switch (curve.GetMode())
        {
            case kMinMaxConstant: return curve.GetScalar() * t;
            case kMinMaxTwoConstants: return (curve.GetMinScalar() + r * (curve.GetScalar() - curve.GetMinScalar())) * t;
            default: break;
        }
        const float hi = twoSegment ? polynomial.max.EvaluateIntegrated(t) : piecewise.max.EvaluateIntegrated(t);
        if (curve.GetMode() != kMinMaxTwoCurves)
            return hi;
        const float lo = twoSegment ? polynomial.min.EvaluateIntegrated(t) : piecewise.min.EvaluateIntegrated(t);
        return lo + r * (hi - lo);
    }
};
}

void RotationModule::Update(ParticleSystemParticles& particles, float flipProbability, size_t from, size_t to) const
{
    if (!particles.m_UsesRotationalSpeed)
        return;
    const MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Curve};
    for (int axis = m_SeparateAxes ? 0 : 2; axis < 3; ++axis)
    {
        if (axis < 2 && !particles.m_Uses3DRotation)
            continue;
        const MinMaxCurve& curve = *curves[axis];
        float* out = particles.m_RotationalSpeed[axis].data();
        WithCurveForm(ChooseCurveForm(curve), [&]<CurveForm Form>() { RotationKernel<Form>(curve, particles, out, flipProbability, from, to); });
    }
}

// Needs no rotational speed arrays, since it writes to rotation directly.
void RotationModule::UpdateProcedural(ParticleSystemParticles& particles, float flipProbability) const
{
    const MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Curve};
    const size_t count = particles.GetCount();
    for (int axis = m_SeparateAxes ? 0 : 2; axis < 3; ++axis)
    {
        if (axis < 2 && !particles.m_Uses3DRotation)
            continue;
        const IntegratedCurve integrated(*curves[axis]);
        float* rotation = particles.m_Rotation[axis].data();
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t seed = particles.m_RandomSeed[i];
            // The integral runs over normalised age, and the lifetime in seconds turns it into
            // radians. The inverse lifetime must not be zero.
            const float lifetime = 1.0f / particles.m_InvStartLifetime[i];
            const float t = particles.m_AgePercent[i] * 0.01f;
            const float sign = SeedRandom01(seed, kDirectionSalt) > flipProbability ? 1.0f : -1.0f;
            // The angle is added, so rotation must hold the start angle beforehand, and a second
            // call would add the turn again.
            rotation[i] += lifetime * integrated.At(t, SeedRandom01(seed, kBlendSalt)) * sign;
        }
    }
}
