#pragma once
// What the module kernels share on top of the four-wide curve forms: the compile-time choice of
// a form (one loop per form, picked once per call), the polynomial forms of a curve, and the
// particle speed of four particles at once.
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace particle_simd
{
// The curve value of four particles in the form Form.
template<CurveForm Form>
inline __m128 EvaluateForm4(const MinMaxCurve& curve, const TwoSegmentMinMaxCurve& forms, __m128 t, __m128 r)
{
    if constexpr (Form == CurveForm::kConstant)
        return EvaluateConstant4(curve);
    else if constexpr (Form == CurveForm::kTwoConstants)
        return EvaluateTwoConstants4(curve, r);
    else if constexpr (Form == CurveForm::kTwoPolynomials)
        return EvaluateTwoPolynomials4(forms, t, r);
    else if constexpr (Form == CurveForm::kPolynomial)
        return EvaluatePolynomial4(forms.max, t);
    else
        return EvaluateKeyCurve4(curve, t, r);
}

// Calls run.template operator()<Form>() for the form (the one branch of a call).
template<typename Run>
inline void WithCurveForm(CurveForm form, Run&& run)
{
    switch (form)
    {
        case CurveForm::kTwoConstants: run.template operator()<CurveForm::kTwoConstants>(); return;
        case CurveForm::kConstant: run.template operator()<CurveForm::kConstant>(); return;
        case CurveForm::kTwoPolynomials: run.template operator()<CurveForm::kTwoPolynomials>(); return;
        case CurveForm::kPolynomial: run.template operator()<CurveForm::kPolynomial>(); return;
        case CurveForm::kKeyCurve: run.template operator()<CurveForm::kKeyCurve>(); return;
    }
}

// The polynomial forms of a curve (zero when it has none).
inline TwoSegmentMinMaxCurve PolynomialFormsOf(const MinMaxCurve& curve)
{
    TwoSegmentMinMaxCurve forms{};
    if (curve.IsTwoSegmentValid())
        curve.FillTwoSegment(forms);
    return forms;
}

// True when the form reads a per-particle random number.
constexpr bool FormUsesRandom(CurveForm form)
{
    return form == CurveForm::kTwoConstants || form == CurveForm::kTwoPolynomials || form == CurveForm::kKeyCurve;
}

inline __m128 Load4(const float* p)
{
    return _mm_loadu_ps(p);
}

inline __m128i LoadSeeds4(const uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Normalised ages (agePercent · 0.01) of the particles from i.
inline __m128 Age4(const ParticleSystemParticles& p, size_t i)
{
    return _mm_mul_ps(Load4(p.m_AgePercent.data() + i), _mm_set1_ps(0.01f));
}

// The length of a vector of four particles: sq · rsqrt(sq), rsqrt refined twice; 0 for sq = 0.
inline __m128 Length4(__m128 x, __m128 y, __m128 z)
{
    const __m128 sq = _mm_add_ps(_mm_mul_ps(x, x), _mm_add_ps(_mm_mul_ps(y, y), _mm_mul_ps(z, z)));
    return simd::Sqrt(sq);
}

// |velocity + animatedVelocity| of the particles from i.
inline __m128 Speed4(const ParticleSystemParticles& p, size_t i)
{
    const __m128 x = _mm_add_ps(Load4(p.m_Velocity[0].data() + i), Load4(p.m_AnimatedVelocity[0].data() + i));
    const __m128 y = _mm_add_ps(Load4(p.m_Velocity[1].data() + i), Load4(p.m_AnimatedVelocity[1].data() + i));
    const __m128 z = _mm_add_ps(Load4(p.m_Velocity[2].data() + i), Load4(p.m_AnimatedVelocity[2].data() + i));
    return Length4(x, y, z);
}

// clamp(v · scale + offset, 0, 1): the product, the sum, the lower bound, then the upper bound.
inline __m128 RemapSpeed4(__m128 speed, float scale, float offset)
{
    const __m128 v = _mm_add_ps(_mm_mul_ps(speed, _mm_set1_ps(scale)), _mm_set1_ps(offset));
    return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

// +1 where q > threshold, else -1.
inline __m128 DirectionSign4(__m128 q, float threshold)
{
    const __m128 above = _mm_cmpgt_ps(q, _mm_set1_ps(threshold));
    return simd::BlendV(above, _mm_set1_ps(1.0f), _mm_set1_ps(-1.0f));
}
}
