#pragma once
// Small SSE helpers shared by the vector kernels: selects, sign handling, reciprocal
// estimates refined by two Newton steps, and the four-wide integer steps of hashes (SSE4.1, part
// of the build's x86-64-v2 baseline).
#include <cstdint>
#include <emmintrin.h>
#include <smmintrin.h>

namespace simd
{
template<int kLane>
inline __m128 Splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// A 4x4 matrix as its four columns (column-major floats, no alignment required).
struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns LoadColumns(const float* m)
{
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

inline void StoreColumns(const Columns& m, float* out)
{
    _mm_storeu_ps(out, m.c0);
    _mm_storeu_ps(out + 4, m.c1);
    _mm_storeu_ps(out + 8, m.c2);
    _mm_storeu_ps(out + 12, m.c3);
}

// c0·v.x + c1·v.y + c2·v.z
inline __m128 TransformVector(const Columns& m, __m128 v)
{
    __m128 r = _mm_mul_ps(m.c0, Splat<0>(v));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, Splat<1>(v)));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, Splat<2>(v)));
}

// c0·v.x + c1·v.y + c2·v.z + c3·v.w
inline __m128 TransformVector4(const Columns& m, __m128 v)
{
    return _mm_add_ps(TransformVector(m, v), _mm_mul_ps(m.c3, Splat<3>(v)));
}

inline __m128 Select(__m128 mask, __m128 ifTrue, __m128 ifFalse)
{
    return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
}

inline __m128 SignMask()
{
    return _mm_set1_ps(-0.0f);
}

inline __m128 Abs(__m128 v)
{
    return _mm_andnot_ps(SignMask(), v);
}

// The magnitude of `magnitude` with the sign of `sign`.
inline __m128 CopySign(__m128 magnitude, __m128 sign)
{
    return _mm_or_ps(Abs(magnitude), _mm_and_ps(sign, SignMask()));
}

// A zero or infinite argument keeps the raw estimate (a Newton step would turn it into NaN).
inline __m128 KeepEstimateMask(__m128 x)
{
    const __m128 a = Abs(x);
    return _mm_or_ps(_mm_cmpeq_ps(a, _mm_setzero_ps()), _mm_cmpeq_ps(a, _mm_set1_ps(__builtin_inff())));
}

// 1/x: estimate, then two steps of y·(2 - x·y).
inline __m128 Reciprocal(__m128 x)
{
    const __m128 estimate = _mm_rcp_ps(x);
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 y = _mm_mul_ps(estimate, _mm_sub_ps(two, _mm_mul_ps(x, estimate)));
    y = _mm_mul_ps(y, _mm_sub_ps(two, _mm_mul_ps(x, y)));
    return Select(KeepEstimateMask(x), estimate, y);
}

// 1/sqrt(x): estimate, then two steps of y·(3 - x·y²)/2.
inline __m128 ReciprocalSqrt(__m128 x)
{
    const __m128 estimate = _mm_rsqrt_ps(x);
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 y = _mm_mul_ps(_mm_mul_ps(half, estimate), _mm_sub_ps(three, _mm_mul_ps(x, _mm_mul_ps(estimate, estimate))));
    y = _mm_mul_ps(_mm_mul_ps(half, y), _mm_sub_ps(three, _mm_mul_ps(x, _mm_mul_ps(y, y))));
    return Select(KeepEstimateMask(x), estimate, y);
}

// sqrt(x) as x·rsqrt(x); 0 stays 0.
inline __m128 Sqrt(__m128 x)
{
    const __m128 r = _mm_mul_ps(x, ReciprocalSqrt(x));
    return Select(_mm_cmpeq_ps(x, _mm_setzero_ps()), _mm_setzero_ps(), r);
}

// Per lane: ifTrue where the mask lane's sign bit is set, else ifFalse.
inline __m128 BlendV(__m128 mask, __m128 ifTrue, __m128 ifFalse)
{
    return _mm_blendv_ps(ifFalse, ifTrue, mask);
}

// Rounded towards minus infinity, per lane.
inline __m128 Floor(__m128 v)
{
    return _mm_floor_ps(v);
}

// The low 32 bits of each lane's product (wrapping, as uint32_t multiplication).
inline __m128i MulLo32(__m128i a, __m128i b)
{
    return _mm_mullo_epi32(a, b);
}

inline __m128i Splat32(uint32_t value)
{
    return _mm_set1_epi32(static_cast<int32_t>(value));
}

// Lanes wrap modulo 2^32; shifts are logical.
inline __m128i Add32(__m128i a, __m128i b)
{
    return _mm_add_epi32(a, b);
}

inline __m128i Xor32(__m128i a, __m128i b)
{
    return _mm_xor_si128(a, b);
}

template<int kBits>
inline __m128i ShiftLeft32(__m128i v)
{
    return _mm_slli_epi32(v, kBits);
}

template<int kBits>
inline __m128i ShiftRightLogical32(__m128i v)
{
    return _mm_srli_epi32(v, kBits);
}
}
