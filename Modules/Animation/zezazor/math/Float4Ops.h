#pragma once
// The four-component float arithmetic of the pose core in two builds with one interface: Float4Simd
// on SSE registers (reciprocals and reciprocal square roots from the hardware estimate refined by
// two Newton steps) and Float4Scalar on four plain floats (exact divisions and square roots), the
// reference the SIMD build is tested against. The pose operations are templates over either.
// On top of the two builds: the quaternion product, conjugate and vector rotation, the polynomial
// half-angle sine and cosine, the polynomial arc tangent and arc cosine, and the cheap base-2
// logarithm and exponential.
#include <bit>
#include <cmath>
#include <cstdint>
#include <smmintrin.h>
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace zezazor
{
namespace math
{
struct Float4Simd
{
    __m128 m;

    static Float4Simd Load(const float4& v) { return {_mm_load_ps(&v.x)}; }
    static Float4Simd Load(const float3& v) { return {_mm_load_ps(&v.x)}; }
    static Float4Simd Set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
    static Float4Simd Splat(float v) { return {_mm_set1_ps(v)}; }
    void Store(float4& out) const { _mm_store_ps(&out.x, m); }
    void Store(float3& out) const { _mm_store_ps(&out.x, m); }

    float X() const { return _mm_cvtss_f32(m); }
    float Y() const { return _mm_cvtss_f32(simd::Splat<1>(m)); }
    float Z() const { return _mm_cvtss_f32(simd::Splat<2>(m)); }
    float W() const { return _mm_cvtss_f32(simd::Splat<3>(m)); }

    template<int kX, int kY, int kZ, int kW>
    Float4Simd Swizzle() const
    {
        return {_mm_shuffle_ps(m, m, _MM_SHUFFLE(kW, kZ, kY, kX))};
    }

    friend Float4Simd operator+(Float4Simd a, Float4Simd b) { return {_mm_add_ps(a.m, b.m)}; }
    friend Float4Simd operator-(Float4Simd a, Float4Simd b) { return {_mm_sub_ps(a.m, b.m)}; }
    friend Float4Simd operator*(Float4Simd a, Float4Simd b) { return {_mm_mul_ps(a.m, b.m)}; }
    friend Float4Simd operator-(Float4Simd a) { return {_mm_xor_ps(a.m, simd::SignMask())}; }

    // Lane masks: every bit set where the comparison holds.
    friend Float4Simd Less(Float4Simd a, Float4Simd b) { return {_mm_cmplt_ps(a.m, b.m)}; }
    friend Float4Simd Equal(Float4Simd a, Float4Simd b) { return {_mm_cmpeq_ps(a.m, b.m)}; }
    friend Float4Simd Select(Float4Simd mask, Float4Simd ifTrue, Float4Simd ifFalse) { return {simd::Select(mask.m, ifTrue.m, ifFalse.m)}; }

    friend Float4Simd Abs(Float4Simd a) { return {simd::Abs(a.m)}; }
    // a with its sign bits exclusive-or'ed with those of signs.
    friend Float4Simd SignXor(Float4Simd a, Float4Simd signs) { return {_mm_xor_ps(a.m, _mm_and_ps(signs.m, simd::SignMask()))}; }
    friend Float4Simd Min(Float4Simd a, Float4Simd b) { return {_mm_min_ps(a.m, b.m)}; }
    friend Float4Simd Max(Float4Simd a, Float4Simd b) { return {_mm_max_ps(a.m, b.m)}; }
    friend Float4Simd Floor(Float4Simd a) { return {_mm_floor_ps(a.m)}; }
    friend Float4Simd Reciprocal(Float4Simd a) { return {simd::Reciprocal(a.m)}; }
    friend Float4Simd ReciprocalSqrt(Float4Simd a) { return {simd::ReciprocalSqrt(a.m)}; }
    friend Float4Simd Sqrt(Float4Simd a) { return {simd::Sqrt(a.m)}; }
    friend Float4Simd Dot4(Float4Simd a, Float4Simd b)
    {
        const __m128 p = _mm_mul_ps(a.m, b.m);
        const __m128 s = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1))); // (x+y, y+x, z+w, w+z)
        return {_mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 1, 2, 3)))};
    }
    friend Float4Simd Dot3(Float4Simd a, Float4Simd b)
    {
        const __m128 p = _mm_mul_ps(a.m, b.m);
        const __m128 x = simd::Splat<0>(p);
        return {_mm_add_ps(_mm_add_ps(x, simd::Splat<1>(p)), simd::Splat<2>(p))};
    }
};

struct Float4Scalar
{
    float v[4];

    static Float4Scalar Load(const float4& a) { return {{a.x, a.y, a.z, a.w}}; }
    static Float4Scalar Load(const float3& a) { return {{a.x, a.y, a.z, a.unused}}; }
    static Float4Scalar Set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
    static Float4Scalar Splat(float a) { return {{a, a, a, a}}; }
    void Store(float4& out) const { out = float4(v[0], v[1], v[2], v[3]); }
    void Store(float3& out) const
    {
        out.x = v[0];
        out.y = v[1];
        out.z = v[2];
        out.unused = v[3];
    }

    float X() const { return v[0]; }
    float Y() const { return v[1]; }
    float Z() const { return v[2]; }
    float W() const { return v[3]; }

    template<int kX, int kY, int kZ, int kW>
    Float4Scalar Swizzle() const
    {
        return {{v[kX], v[kY], v[kZ], v[kW]}};
    }

    template<typename Op>
    static Float4Scalar Map(Float4Scalar a, Float4Scalar b, Op op)
    {
        return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
    }
    static float Mask(bool on) { return std::bit_cast<float>(on ? 0xFFFFFFFFu : 0u); }

    friend Float4Scalar operator+(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return x + y; });
    }
    friend Float4Scalar operator-(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return x - y; });
    }
    friend Float4Scalar operator*(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return x * y; });
    }
    friend Float4Scalar operator-(Float4Scalar a) { return {{-a.v[0], -a.v[1], -a.v[2], -a.v[3]}}; }

    friend Float4Scalar Less(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return Mask(x < y); });
    }
    friend Float4Scalar Equal(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return Mask(x == y); });
    }
    friend Float4Scalar Select(Float4Scalar mask, Float4Scalar ifTrue, Float4Scalar ifFalse)
    {
        Float4Scalar r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = std::bit_cast<uint32_t>(mask.v[i]) != 0 ? ifTrue.v[i] : ifFalse.v[i];
        return r;
    }

    friend Float4Scalar Abs(Float4Scalar a)
    {
        return Map(a, a, [](float x, float) { return std::fabs(x); });
    }
    friend Float4Scalar SignXor(Float4Scalar a, Float4Scalar signs)
    {
        return Map(
            a, signs, [](float x, float s) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) ^ (std::bit_cast<uint32_t>(s) & 0x80000000u)); });
    }
    // The SSE forms' operand order: the second operand where either is NaN.
    friend Float4Scalar Min(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return x < y ? x : y; });
    }
    friend Float4Scalar Max(Float4Scalar a, Float4Scalar b)
    {
        return Map(a, b, [](float x, float y) { return x > y ? x : y; });
    }
    friend Float4Scalar Floor(Float4Scalar a)
    {
        return Map(a, a, [](float x, float) { return std::floor(x); });
    }
    friend Float4Scalar Reciprocal(Float4Scalar a)
    {
        return Map(a, a, [](float x, float) { return 1.0f / x; });
    }
    friend Float4Scalar ReciprocalSqrt(Float4Scalar a)
    {
        return Map(a, a, [](float x, float) { return 1.0f / std::sqrt(x); });
    }
    friend Float4Scalar Sqrt(Float4Scalar a)
    {
        return Map(a, a, [](float x, float) { return std::sqrt(x); });
    }
    friend Float4Scalar Dot4(Float4Scalar a, Float4Scalar b)
    {
        return Splat((a.v[0] * b.v[0] + a.v[1] * b.v[1]) + (a.v[2] * b.v[2] + a.v[3] * b.v[3]));
    }
    friend Float4Scalar Dot3(Float4Scalar a, Float4Scalar b) { return Splat(a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]); }
};

// ---- Operations built on either form --------------------------------------------------------

template<typename F>
F Cross(F a, F b)
{
    // (ay bz - az by, az bx - ax bz, ax by - ay bx, 0 for finite w)
    const F r = a * b.template Swizzle<1, 2, 0, 3>() - a.template Swizzle<1, 2, 0, 3>() * b;
    return r.template Swizzle<1, 2, 0, 3>();
}

template<typename F>
F Conjugate(F q)
{
    return q * F::Set(-1.0f, -1.0f, -1.0f, 1.0f);
}

// Hamilton product a·b (b applied first).
template<typename F>
F QuatMul(F a, F b)
{
    const F lastNegated = F::Set(1.0f, 1.0f, 1.0f, -1.0f);
    return a.template Swizzle<3, 3, 3, 3>() * b + a.template Swizzle<0, 1, 2, 0>() * b.template Swizzle<3, 3, 3, 0>() * lastNegated +
           a.template Swizzle<1, 2, 0, 1>() * b.template Swizzle<2, 0, 1, 1>() * lastNegated -
           a.template Swizzle<2, 0, 1, 2>() * b.template Swizzle<1, 2, 0, 2>();
}

// v + 2w(u×v) + 2u×(u×v), u the vector part of q; the fourth component is v's.
template<typename F>
F Rotate(F q, F v)
{
    const F u = q * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
    const F uv = Cross(u, v);
    const F two = F::Splat(2.0f);
    return v + two * q.template Swizzle<3, 3, 3, 3>() * uv + two * Cross(u, uv);
}

// q times the refined reciprocal square root of q·q; a zero quaternion is not guarded.
template<typename F>
F Normalize(F q)
{
    return q * ReciprocalSqrt(Dot4(q, q));
}

// |v| over the first three components; 0 for the zero vector.
template<typename F>
float Length3(F v)
{
    return Sqrt(Dot3(v, v)).X();
}

// 1/x per component, 0 where |x| < 1e-9.
template<typename F>
F SafeReciprocal(F x)
{
    return Select(Less(Abs(x), F::Splat(1e-9f)), F::Splat(0.0f), Reciprocal(x));
}

// Half a turn about the axis perpendicular to a in the plane of a and the coordinate axis least
// aligned with it (the first of x, y, z among equals).
template<typename F>
F HalfTurnPerpendicularTo(F a)
{
    const F magnitude = Abs(a);
    F other = F::Set(0.0f, 0.0f, 1.0f, 0.0f);
    if (magnitude.X() <= magnitude.Y() && magnitude.X() <= magnitude.Z())
        other = F::Set(1.0f, 0.0f, 0.0f, 0.0f);
    else if (magnitude.Y() <= magnitude.Z())
        other = F::Set(0.0f, 1.0f, 0.0f, 0.0f);
    const F axis = Cross(a, other);
    return axis * ReciprocalSqrt(Dot3(axis, axis));
}

// The shortest rotation taking a onto b: normalise(a × b, a·b + sqrt(|a|²|b|²)). Directions
// within about 0.1° of opposite, where that rotation is undefined or mere rounding noise, take
// the half turn about an axis perpendicular to a instead. a and b are not zero.
template<typename F>
F ShortestRotation(F a, F b)
{
    const float lengths = Sqrt(Dot3(a, a) * Dot3(b, b)).X();
    const float w = Dot3(a, b).X() + lengths;
    if (!(w > 1e-6f * lengths))
        return HalfTurnPerpendicularTo(a);
    return Normalize(Cross(a, b) + F::Set(0.0f, 0.0f, 0.0f, w));
}

// y minus the integer nearest to it: 2^23 with y's sign added and taken away.
template<typename F>
F FractionNearest(F y)
{
    const F big = SignXor(F::Splat(8388608.0f), y);
    return y - ((y + big) - big);
}

// y · (c[0] + c[1]·y² + c[2]·y⁴ + …), by Horner's rule from the highest coefficient.
template<typename F, int N>
F OddPolynomial(F y, const float (&c)[N])
{
    const F y2 = y * y;
    F p = F::Splat(c[N - 1]);
    for (int i = N - 2; i >= 0; --i)
        p = F::Splat(c[i]) + y2 * p;
    return y * p;
}

// 2π·y with the odd polynomial P, for y in [-0.25, 0.25]: sin(2πy).
template<typename F>
F SinTurnsPolynomial(F y)
{
    static constexpr float kP[5] = {6.283185f, -41.34166f, 81.60182f, -76.56862f, 39.657032f};
    return OddPolynomial(y, kP);
}

// Sine and cosine of h per component (radians), from the polynomial in turns.
template<typename F>
void SinCos(F h, F& sine, F& cosine)
{
    const F quarter = F::Splat(0.25f);
    const F x = h * F::Splat(0.15915494f);
    cosine = SinTurnsPolynomial(quarter - Abs(FractionNearest(x)));
    sine = SinTurnsPolynomial(quarter - Abs(FractionNearest(x - quarter)));
}

// The odd polynomial of the arc tangent on |x| ≤ 1, π/2 - atan(1/x) (with x's sign) above.
template<typename F>
F ArcTangent(F x)
{
    const F one = F::Splat(1.0f);
    const F outside = Less(one, Abs(x));
    static constexpr float kP[7] = {0.99999946f, -0.3332646f, 0.19881524f, -0.13487266f, 0.08387136f, -0.037013143f, 0.007862508f};
    const F a = OddPolynomial(Select(outside, Reciprocal(x), x), kP);
    const F halfPi = SignXor(F::Splat(1.5707964f), x);
    return Select(outside, halfPi - a, a);
}

// arccos c as atan(√(1 - c²)/c), π minus it for negative c; c in [-1, 1].
template<typename F>
F ArcCosine(F c)
{
    const F one = F::Splat(1.0f);
    const F s = Sqrt(Max(one - c * c, F::Splat(0.0f)));
    const F zero = Equal(c, F::Splat(0.0f));
    const F a = ArcTangent(Abs(s * Reciprocal(Select(zero, one, c))));
    const F angle = Select(zero, F::Splat(1.5707964f), a);
    return Select(Less(c, F::Splat(0.0f)), F::Splat(3.1415927f) - angle, angle);
}

// log2 x ≈ e + m·1.437907 + m²·(m·0.19438113 - 0.6322882) with x = 2^e·(1 + m); a zero argument
// reads as the exponent floor -127.
inline float FastLog2(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFF) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    return e + m * 1.437907f + m * m * (m * 0.19438113f - 0.6322882f);
}

// 2^y ≈ 2^i·(1 + f·0.6822701 + f²·0.31772992) with i = floor(y), f = y - i, y not below -127.
inline float FastExp2(float y)
{
    y = y < -127.0f ? -127.0f : y;
    const float i = std::floor(y);
    const float f = y - i;
    const float mantissa = 1.0f + f * 0.6822701f + f * f * 0.31772992f;
    return std::ldexp(mantissa, static_cast<int>(i));
}
}
}
