/*
 * Adds a curve value, read at a particle's current speed, to its rotational speed. Update turns
 * the range into a scale and an offset once, then picks for an axis the kernel instantiation that
 * fits its curve's form. The kernel draws the blend and the direction from the particle's seed, so
 * both stay the same from step to step while the seed does.
 */
#include "Modules/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/Modules/RotationModule.h"

using namespace particle_simd;

RotationBySpeedModule::RotationBySpeedModule(MemLabelId label)
    : m_X(label)
    , m_Y(label)
    , m_Curve(label)
{
    ResetToDefaults();
}

void RotationBySpeedModule::ResetToDefaults()
{
    m_Enabled = false;
    m_SeparateAxes = false;
    m_Range = Vector2f(0.0f, 1.0f);
    m_X.Reset(kMinMaxConstant, 0.0f);
    m_Y.Reset(kMinMaxConstant, 0.0f);
    m_Curve.Reset(kMinMaxConstant, RotationModule::kDefaultSpeed);
}

namespace
{
template<CurveForm Form>
void RotationBySpeedKernel(const MinMaxCurve& curve, ParticleSystemParticles& p, float* out, float threshold, float scale, float offset, size_t from,
                           size_t to)
{
    const TwoSegmentMinMaxCurve forms = PolynomialFormsOf(curve);
    const uint32_t* seeds = p.m_RandomSeed.data();
    // Groups of four are read and written whole, so the arrays need room for up to three entries
    // past to.
    for (size_t i = from; i < to; i += 4)
    {
        const __m128i s = LoadSeeds4(seeds + i);
        __m128 t = _mm_setzero_ps();
        // Constant forms do not depend on t, so the speed is not worked out for them. A range of
        // (2, 6) gives scale 0.25 and offset -0.5, which maps speed 4 to 0.5.
        if constexpr (Form != CurveForm::kConstant && Form != CurveForm::kTwoConstants)
            t = RemapSpeed4(Speed4(p, i), scale, offset);
        __m128 r = _mm_setzero_ps();
        if constexpr (FormUsesRandom(Form))
            r = SeedRandom01x4(s, RotationBySpeedModule::kBlendSalt);
        const __m128 v = EvaluateForm4<Form>(curve, forms, t, r);
        const __m128 sign = DirectionSign4(SeedRandom01x4(s, RotationBySpeedModule::kDirectionSalt), threshold);
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_mul_ps(sign, v)));
    }
}
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, float directionThreshold, size_t from, size_t to) const
{
    if (!particles.m_UsesRotationalSpeed)
        return;
    float scale, offset;
    RangeToScaleOffset(m_Range, scale, offset);
    const MinMaxCurve* curves[3] = {&m_X, &m_Y, &m_Curve};
    // Index 2 is z, the one axis that runs without separate axes.
    for (int axis = m_SeparateAxes ? 0 : 2; axis < 3; ++axis)
    {
        if (axis < 2 && !particles.m_Uses3DRotation)
            continue;
        const MinMaxCurve& curve = *curves[axis];
        float* out = particles.m_RotationalSpeed[axis].data();
        WithCurveForm(ChooseCurveForm(curve),
                      [&]<CurveForm Form>() { RotationBySpeedKernel<Form>(curve, particles, out, directionThreshold, scale, offset, from, to); });
    }
}
