#include "Runtime/Math/QuaternionToEulerByOrder.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;

// Axes applied first, second and last, and the sign of the permutation (+1 for cyclic shifts of XYZ).
struct OrderAxes
{
    int first, middle, last;
    float sigma;
};
constexpr OrderAxes kOrderAxes[6] = {
    {0, 1, 2, 1.0f},  // XYZ
    {0, 2, 1, -1.0f}, // XZY
    {1, 2, 0, 1.0f},  // YZX
    {1, 0, 2, -1.0f}, // YXZ
    {2, 0, 1, 1.0f},  // ZXY
    {2, 1, 0, -1.0f}, // ZYX
};

// atan of |t| for non-negative t: t·P(t²) up to 1, pi/2 - atan(1/t) beyond.
__m128 AtanNonNegative(__m128 t)
{
    const __m128 big = _mm_cmpgt_ps(t, _mm_set1_ps(1.0f));
    const __m128 u = simd::Select(big, simd::Reciprocal(t), t);
    const __m128 u2 = _mm_mul_ps(u, u);
    __m128 p = _mm_set1_ps(0.007862508f);
    p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_set1_ps(-0.037013143f));
    p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_set1_ps(0.08387136f));
    p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_set1_ps(-0.13487266f));
    p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_set1_ps(0.19881524f));
    p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_set1_ps(-0.3332646f));
    p = _mm_add_ps(_mm_mul_ps(p, u2), _mm_set1_ps(0.99999946f));
    p = _mm_mul_ps(p, u);
    return simd::Select(big, _mm_sub_ps(_mm_set1_ps(kHalfPi), p), p);
}
}

Vector4f QuaternionToEulerByOrder(const Quaternionf& q, uint32_t order)
{
    if (order >= 6)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const OrderAxes& axes = kOrderAxes[order];

    // The three shared products: 2w·(x, y, z, w), 2·(xy, yz, zx, ww) and (xx, yy, zz, ww).
    const __m128 v = _mm_loadu_ps(&q.x);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 w2 = _mm_mul_ps(two, simd::Splat<3>(v));
    const __m128 wProducts = _mm_mul_ps(w2, v);
    const __m128 crossProducts = _mm_mul_ps(two, _mm_mul_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1))));
    const __m128 squares = _mm_mul_ps(v, v);
    float wp[4], cp[4], sq[4];
    _mm_storeu_ps(wp, wProducts);
    _mm_storeu_ps(cp, crossProducts);
    _mm_storeu_ps(sq, squares);
    const float wx2 = wp[0], wy2 = wp[1], wz2 = wp[2];
    const float xy2 = cp[0], yz2 = cp[1], zx2 = cp[2];
    const float xx = sq[0], yy = sq[1], zz = sq[2], ww = sq[3];

    // Rotation matrix of q, indexed [row axis][column axis].
    const float r[3][3] = {
        {ww + xx - yy - zz, xy2 - wz2, zx2 + wy2},
        {xy2 + wz2, ww - xx + yy - zz, yz2 - wx2},
        {zx2 - wy2, yz2 + wx2, ww - xx - yy + zz},
    };
    const int f = axes.first, m = axes.middle, l = axes.last;
    const float sigma = axes.sigma;
    const float s = -sigma * r[l][f];

    // Lanes: 0 the angle of the first axis, 1 the angle of the last axis, 2 the middle angle (asin).
    const __m128 sv = _mm_set1_ps(s);
    const __m128 gimbal = _mm_cmpnlt_ps(_mm_mul_ps(sv, sv), _mm_set1_ps(0.99999595f)); // also for NaN
    const float qf = q[f];
    const float k = q[m] * q[m] + q[l] * q[l];
    const __m128 regularNum = _mm_setr_ps(sigma * r[l][m], sigma * r[m][f], 0.0f, 0.0f);
    const __m128 regularDen = _mm_setr_ps(r[l][l], r[f][f], 1.0f, 1.0f);
    const __m128 lockedNum = _mm_setr_ps(2.0f * qf * q.w * k, 0.0f, 0.0f, 0.0f);
    const __m128 lockedDen = _mm_setr_ps((q.w * q.w - qf * qf) * k, 1.0f, 1.0f, 1.0f);
    const __m128 num = simd::Select(gimbal, lockedNum, regularNum);
    const __m128 den = simd::Select(gimbal, lockedDen, regularDen);

    // asin(s) = atan(s / sqrt(1 - s²)), s clamped to [-1, 1] (a no-op outside gimbal lock).
    const __m128 sc = _mm_max_ps(_mm_min_ps(sv, _mm_set1_ps(1.0f)), _mm_set1_ps(-1.0f));
    const __m128 asinRatio = _mm_mul_ps(sc, simd::ReciprocalSqrt(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(sc, sc))));
    const __m128 lane2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
    const __m128 ratio = simd::Select(lane2, asinRatio, _mm_div_ps(num, den));
    const __m128 numerator = simd::Select(lane2, sc, num);

    // atan2(n, d) = sign(n)·(d < 0 ? pi - atan|n/d| : atan|n/d|); 0/0 gives 0.
    __m128 angle = AtanNonNegative(simd::Abs(ratio));
    angle = simd::Select(_mm_cmplt_ps(den, _mm_setzero_ps()), _mm_sub_ps(_mm_set1_ps(kPi), angle), angle);
    angle = simd::CopySign(angle, numerator);
    const __m128 bothZero = _mm_and_ps(_mm_cmpeq_ps(num, _mm_setzero_ps()), _mm_cmpeq_ps(den, _mm_setzero_ps()));
    angle = simd::Select(bothZero, _mm_setzero_ps(), angle);

    float lanes[4];
    _mm_storeu_ps(lanes, angle);
    Vector4f result(0.0f, 0.0f, 0.0f, 0.0f);
    result[f] = lanes[0];
    result[l] = lanes[1];
    result[m] = lanes[2];
    return result;
}
