#include "Runtime/Math/PseudoInverse3x3.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
struct Mat3
{
    __m128 c[3]; // columns, fourth lane 0
};

inline float Lane(__m128 v, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}

inline float Element(const Mat3& m, int row, int column)
{
    return Lane(m.c[column], row);
}

// m·v for the three columns of m.
inline __m128 Transform(const Mat3& m, __m128 v)
{
    return simd::TransformVector(simd::Columns{m.c[0], m.c[1], m.c[2], _mm_setzero_ps()}, v);
}

inline Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    return {{Transform(a, b.c[0]), Transform(a, b.c[1]), Transform(a, b.c[2])}};
}

inline Mat3 Transposed(const Mat3& m)
{
    __m128 c0 = m.c[0], c1 = m.c[1], c2 = m.c[2], c3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    return {{c0, c1, c2}};
}

inline float ScalarReciprocalSqrt(float x)
{
    return _mm_cvtss_f32(simd::ReciprocalSqrt(_mm_set1_ps(x)));
}

// Hamilton product of quaternions held as (x, y, z, w).
inline __m128 QuaternionMultiply(__m128 a, __m128 b)
{
    const __m128 signW = _mm_setr_ps(1.0f, 1.0f, 1.0f, -1.0f);
    const __m128 t0 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b);
    const __m128 t1 = _mm_mul_ps(_mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 3, 3, 3))), signW);
    const __m128 t2 = _mm_mul_ps(_mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 0, 2))), signW);
    const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 0, 2, 1)));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(t0, t1), t2), t3);
}

inline Mat3 QuaternionToMat3(__m128 q)
{
    alignas(16) float f[4];
    _mm_store_ps(f, q);
    const float x = f[0], y = f[1], z = f[2], w = f[3];
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    return {{_mm_setr_ps(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f),
             _mm_setr_ps(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f),
             _mm_setr_ps(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f)}};
}

// Unit quaternion with `axisComponent` on the given axis and `w`, normalised.
inline __m128 AxisQuaternion(int axis, float axisComponent, float w)
{
    const float scale = ScalarReciprocalSqrt(axisComponent * axisComponent + w * w);
    alignas(16) float f[4] = {0.0f, 0.0f, 0.0f, w * scale};
    f[axis] = axisComponent * scale;
    return _mm_load_ps(f);
}

// Products of rounded quaternions drift from unit length; the matrices are built from unit ones.
inline __m128 Normalized(__m128 q)
{
    const __m128 sq = _mm_mul_ps(q, q);
    const float length2 = Lane(sq, 0) + Lane(sq, 1) + Lane(sq, 2) + Lane(sq, 3);
    return _mm_mul_ps(q, _mm_set1_ps(ScalarReciprocalSqrt(length2)));
}

inline float SelectFloat(bool condition, float a, float b)
{
    return condition ? a : b;
}

// One approximate Givens rotation of the cyclic Jacobi sweep for the pair (p, q) about axis r.
void JacobiConjugate(Mat3& s, __m128& v, int p, int q, int r)
{
    const float ch = 2.0f * (Element(s, p, p) - Element(s, q, q));
    const float sh = Element(s, p, q);
    const bool useGivens = 5.8284273f * sh * sh < ch * ch;
    const __m128 rotation = AxisQuaternion(r, SelectFloat(useGivens, sh, 0.38268343f), SelectFloat(useGivens, ch, 0.9238795f));
    const Mat3 qm = QuaternionToMat3(rotation);
    s = Multiply(Transposed(qm), Multiply(s, qm));
    v = QuaternionMultiply(v, rotation);
}

inline float SquaredLength(__m128 column)
{
    const __m128 sq = _mm_mul_ps(column, column);
    return Lane(sq, 0) + Lane(sq, 1) + Lane(sq, 2);
}

// Orders columns i < j by decreasing squared length: when column j is longer the two are
// exchanged with one negated, so the determinant keeps its sign, and V takes the matching quarter turn.
void SortColumns(Mat3& b, __m128& v, int i, int j, __m128 quarterTurn)
{
    const __m128 swap = SquaredLength(b.c[j]) > SquaredLength(b.c[i]) ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
    const __m128 ci = b.c[i];
    b.c[i] = simd::Select(swap, b.c[j], ci);
    b.c[j] = simd::Select(swap, _mm_xor_ps(ci, simd::SignMask()), b.c[j]);
    v = simd::Select(swap, QuaternionMultiply(v, quarterTurn), v);
}

// Givens rotation zeroing row `zeroRow` of `column` against row `keepRow`, about `axis`
// (sign -1 for the rotation about y); applied to B and accumulated into U.
void QRGivens(Mat3& b, __m128& u, int keepRow, int zeroRow, int column, int axis, float sign)
{
    const float a1 = Element(b, keepRow, column);
    const float a2 = Element(b, zeroRow, column);
    const float rho = _mm_cvtss_f32(simd::Sqrt(_mm_set1_ps(a1 * a1 + a2 * a2)));
    float sh = SelectFloat(rho > 1e-15f, a2, 0.0f);
    float ch = std::fabs(a1) + std::max(rho, 1e-15f);
    const bool exchange = a1 < 0.0f;
    const float t = sh;
    sh = SelectFloat(exchange, ch, sh);
    ch = SelectFloat(exchange, t, ch);
    const __m128 rotation = AxisQuaternion(axis, sign * sh, ch);
    b = Multiply(Transposed(QuaternionToMat3(rotation)), b);
    u = QuaternionMultiply(u, rotation);
}
}

PaddedMatrix3x3 PseudoInverse3x3(const PaddedMatrix3x3& matrix)
{
    const __m128 xyzMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const Mat3 a = {{_mm_and_ps(_mm_loadu_ps(&matrix.columns[0].x), xyzMask),
                     _mm_and_ps(_mm_loadu_ps(&matrix.columns[1].x), xyzMask),
                     _mm_and_ps(_mm_loadu_ps(&matrix.columns[2].x), xyzMask)}};

    // Symmetric eigen-decomposition of AᵀA by five cyclic Jacobi sweeps.
    Mat3 s = Multiply(Transposed(a), a);
    __m128 v = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    for (int sweep = 0; sweep < 5; ++sweep)
    {
        JacobiConjugate(s, v, 0, 1, 2);
        JacobiConjugate(s, v, 1, 2, 0);
        JacobiConjugate(s, v, 2, 0, 1);
    }

    v = Normalized(v);
    Mat3 b = Multiply(a, QuaternionToMat3(v));
    const float h = 0.70710677f;
    SortColumns(b, v, 0, 1, _mm_setr_ps(0.0f, 0.0f, h, h));
    SortColumns(b, v, 0, 2, _mm_setr_ps(0.0f, -h, 0.0f, h));
    SortColumns(b, v, 1, 2, _mm_setr_ps(h, 0.0f, 0.0f, h));

    // QR of B: B becomes Uᵀ·B, upper triangular with the singular values on its diagonal.
    __m128 u = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    QRGivens(b, u, 0, 1, 0, 2, 1.0f);
    QRGivens(b, u, 0, 2, 0, 1, -1.0f);
    QRGivens(b, u, 1, 2, 1, 0, 1.0f);

    const __m128 sigma = _mm_setr_ps(Element(b, 0, 0), Element(b, 1, 1), Element(b, 2, 2), 0.0f);
    const __m128 invertible = _mm_cmpge_ps(simd::Abs(sigma), _mm_set1_ps(1e-6f));
    const __m128 inverseSigma = _mm_and_ps(invertible, simd::Reciprocal(sigma));

    // V · diag(1/σ) · Uᵀ, column j = V·(1/σ ⊙ row j of U).
    const Mat3 vm = QuaternionToMat3(Normalized(v));
    const Mat3 ut = Transposed(QuaternionToMat3(Normalized(u)));
    PaddedMatrix3x3 result;
    for (int j = 0; j < 3; ++j)
        _mm_storeu_ps(&result.columns[j].x, Transform(vm, _mm_mul_ps(inverseSigma, ut.c[j])));
    return result;
}
