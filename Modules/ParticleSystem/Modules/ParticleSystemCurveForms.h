#pragma once
// The four-wide steps every particle kernel shares: the per-particle random numbers of four
// seeds at once and the five evaluation forms of a MinMaxCurve for four particles. A kernel
// picks one form per call with ChooseCurveForm (never per particle) and runs the form's step in
// its loop over groups of four.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace particle_simd
{
// The hashed bits of seeds + salt (the scalar SeedRandomBits per lane).
inline __m128i SeedRandomBits4(__m128i seeds, uint32_t salt)
{
    using namespace simd;
    const __m128i u = Add32(seeds, Splat32(salt));
    const __m128i v = Add32(MulLo32(u, Splat32(1790253981u)), Splat32(1900727103u));
    const __m128i s = Xor32(u, ShiftLeft32<11>(u));
    return Xor32(Xor32(v, ShiftRightLogical32<19>(v)), Xor32(s, ShiftRightLogical32<8>(s)));
}

inline __m128 RandomBitsToUnitFloat4(__m128i bits)
{
    const __m128i mantissa = _mm_and_si128(bits, simd::Splat32(0x7FFFFFu));
    return _mm_mul_ps(_mm_cvtepi32_ps(mantissa), _mm_castsi128_ps(simd::Splat32(0x34000001u)));
}

inline __m128 SeedRandom01x4(__m128i seeds, uint32_t salt)
{
    return RandomBitsToUnitFloat4(SeedRandomBits4(seeds, salt));
}

// Outputs 1, 2, 3 of the generators seeded with seeds + salt, four at a time.
struct SeedRandomSequence4
{
    __m128i x, y, z, w;

    SeedRandomSequence4(__m128i seeds, uint32_t salt)
    {
        using namespace simd;
        const __m128i multiplier = Splat32(1812433253u);
        const __m128i one = Splat32(1u);
        x = Add32(seeds, Splat32(salt));
        y = Add32(MulLo32(x, multiplier), one);
        z = Add32(MulLo32(y, multiplier), one);
        w = Add32(MulLo32(z, multiplier), one);
    }
    __m128 Next()
    {
        using namespace simd;
        const __m128i s = Xor32(x, ShiftLeft32<11>(x));
        x = y;
        y = z;
        z = w;
        w = Xor32(Xor32(w, ShiftRightLogical32<19>(w)), Xor32(s, ShiftRightLogical32<8>(s)));
        return RandomBitsToUnitFloat4(w);
    }
};

enum class CurveForm
{
    kTwoConstants,
    kConstant,
    kTwoPolynomials,
    kPolynomial,
    kKeyCurve,
};

// Tested in this order: two constants, constant, two polynomial curves, polynomial, key curve.
inline CurveForm ChooseCurveForm(const MinMaxCurve& curve)
{
    if (curve.GetMode() == kMinMaxTwoConstants)
        return CurveForm::kTwoConstants;
    if (curve.GetMode() == kMinMaxConstant)
        return CurveForm::kConstant;
    if (curve.IsTwoSegmentValid() && curve.GetMode() == kMinMaxTwoCurves)
        return CurveForm::kTwoPolynomials;
    if (curve.IsTwoSegmentValid())
        return CurveForm::kPolynomial;
    return CurveForm::kKeyCurve;
}

inline __m128 EvaluateConstant4(const MinMaxCurve& curve)
{
    return _mm_set1_ps(curve.GetScalar());
}

// minScalar + (scalar - minScalar)·r: difference, product, sum.
inline __m128 EvaluateTwoConstants4(const MinMaxCurve& curve, __m128 r)
{
    const __m128 lo = _mm_set1_ps(curve.GetMinScalar());
    return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(curve.GetScalar()), lo), r));
}

// The two-segment form at t; segment 1 where min(t, 0.99999) >= split, at x = t - split.
inline __m128 EvaluatePolynomial4(const TwoSegmentPolynomialCurve& form, __m128 t)
{
    const __m128 split = _mm_set1_ps(form.split);
    const __m128 clamped = _mm_min_ps(t, _mm_castsi128_ps(simd::Splat32(0x3F7FFF58u)));
    const __m128 second = _mm_cmpge_ps(clamped, split);
    const __m128 x = simd::BlendV(second, _mm_sub_ps(t, split), t);
    const __m128 c0 = simd::BlendV(second, _mm_set1_ps(form.segments[1][0]), _mm_set1_ps(form.segments[0][0]));
    const __m128 c1 = simd::BlendV(second, _mm_set1_ps(form.segments[1][1]), _mm_set1_ps(form.segments[0][1]));
    const __m128 c2 = simd::BlendV(second, _mm_set1_ps(form.segments[1][2]), _mm_set1_ps(form.segments[0][2]));
    const __m128 c3 = simd::BlendV(second, _mm_set1_ps(form.segments[1][3]), _mm_set1_ps(form.segments[0][3]));
    return _mm_add_ps(c3, _mm_mul_ps(x, _mm_add_ps(c2, _mm_mul_ps(x, _mm_add_ps(c1, _mm_mul_ps(x, c0))))));
}

// a + (b - a)·r with a the min curve's and b the max curve's polynomial value.
inline __m128 EvaluateTwoPolynomials4(const TwoSegmentMinMaxCurve& forms, __m128 t, __m128 r)
{
    const __m128 a = EvaluatePolynomial4(forms.min, t);
    const __m128 b = EvaluatePolynomial4(forms.max, t);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), r));
}

// AnimationCurve::Evaluate × scalar per element (the curve's own cache sees elements 0 to 3 in
// turn), lerped by r towards the min curve's values only when the mode is two curves: a curve in
// mode 1 never reads its min curve.
inline __m128 EvaluateKeyCurve4(const MinMaxCurve& curve, __m128 t, __m128 r)
{
    alignas(16) float times[4];
    alignas(16) float values[4];
    _mm_store_ps(times, t);
    const AnimationCurve* maxCurve = curve.GetMaxCurve();
    const float scalar = curve.GetScalar();
    for (int i = 0; i < 4; ++i)
        values[i] = maxCurve != nullptr ? maxCurve->Evaluate(times[i]) * scalar : 0.0f;
    const __m128 b = _mm_load_ps(values);
    if (curve.GetMode() != kMinMaxTwoCurves)
        return b;
    const AnimationCurve* minCurve = curve.GetMinCurve();
    for (int i = 0; i < 4; ++i)
        values[i] = minCurve != nullptr ? minCurve->Evaluate(times[i]) * scalar : 0.0f;
    const __m128 a = _mm_load_ps(values);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), r));
}
}
