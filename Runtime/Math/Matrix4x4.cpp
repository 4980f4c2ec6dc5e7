#include "Runtime/Math/Matrix4x4.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <smmintrin.h>
#include <utility>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/SimdMath.h"

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = kMatrix4x4Identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    *this = kMatrix4x4Identity;
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = kMatrix4x4Identity;
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisColumnsAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const float data[16] = {x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, position.x, position.y, position.z, 1.0f};
    std::memcpy(m_Data, data, sizeof(data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetBasisColumnsAndPosition(kVector3Zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisRows(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetBasisColumns(x, y, z);
    return Transpose();
}

Matrix4x4f& Matrix4x4f::SetTranslationRotation(const Vector3f& position, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslationRotationScale(const Vector3f& position, const Quaternionf& q, const Vector3f& scale)
{
    QuaternionToMatrix(q, *this);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetInverseTranslationRotation(const Vector3f& position, const Quaternionf& q)
{
    QuaternionToMatrix(Conjugate(q), *this);
    return Translate(-position);
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    *this = kMatrix4x4Identity;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float kPI = 3.14159274f;
    const float half = fovYDegrees * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(half) / std::sin(half);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = (zNear + zNear) * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetProjectionDepthRange(float zNear, float zFar)
{
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    if (orthographic)
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
    else
    {
        Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        Get(2, 3) = zFar * -2.0f * zNear / (zFar - zNear);
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= s.x;
        Get(row, 1) *= s.y;
        Get(row, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int row = 0; row < 4; ++row)
        Get(row, 3) += Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& rhs)
{
    Matrix4x4f product;
    MultiplyMatrices4x4(*this, rhs, product);
    CopyMatrix4x4f(product, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    std::swap(m_Data[1], m_Data[4]);
    std::swap(m_Data[2], m_Data[8]);
    std::swap(m_Data[3], m_Data[12]);
    std::swap(m_Data[6], m_Data[9]);
    std::swap(m_Data[7], m_Data[13]);
    std::swap(m_Data[11], m_Data[14]);
    return *this;
}

float Matrix4x4f::Determinant() const
{
    // Leibniz expansion over the 24 permutations of the columns, in double precision.
    static constexpr int kPermutations[24][4] = {
        {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1}, {1, 0, 2, 3}, {1, 0, 3, 2},
        {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0}, {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0},
        {2, 3, 0, 1}, {2, 3, 1, 0}, {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0},
    };
    static constexpr int kSigns[24] = {1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1};
    double sum = 0.0;
    for (int p = 0; p < 24; ++p)
    {
        double term = kSigns[p];
        for (int row = 0; row < 4; ++row)
            term *= static_cast<double>(Get(row, kPermutations[p][row]));
        sum += term;
    }
    return static_cast<float>(sum);
}

Vector3f Matrix4x4f::ExtractSignedScale() const
{
    Vector3f scale(Magnitude(GetAxisX()), Magnitude(GetAxisY()), Magnitude(GetAxisZ()));
    if (Matrix3x3f(*this).Determinant() < 0.0f)
        scale.x = -scale.x;
    return scale;
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                    m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                    m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                    m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                    m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
}

bool Matrix4x4f::ApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written so that a difference that is not a number fails.
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

// The inverses use SSE4.1 blends, part of the x86-64-v2 baseline the engine requires.
#define VZ_TARGET_SSE42 __attribute__((target("sse4.2")))

namespace
{
using simd::Splat;

// blendv(a, b, mask) for a mask whose lanes are all ones or all zeros. GCC rewrites
// _mm_blendv_ps into a sign test of the mask followed by the blend, which puts a redundant
// compare on the pivot decisions' critical path; the masks here are compare results already.
VZ_TARGET_SSE42 inline __m128 SelectByMask(__m128 a, __m128 b, __m128 mask)
{
    asm("blendvps %%xmm0, %2, %0" : "+x"(a) : "Yz"(mask), "x"(b));
    return a;
}

// One row of the Gauss-Jordan system: the matrix row (lo) and the row of the inverse being built (hi).
struct EliminationRow
{
    __m128 lo, hi;
};

// Exchanges the rows where `swap` is set (all lanes alike).
VZ_TARGET_SSE42 inline void SwapRows(__m128 swap, EliminationRow& a, EliminationRow& b)
{
    const EliminationRow oldA = a;
    a.lo = SelectByMask(a.lo, b.lo, swap);
    a.hi = SelectByMask(a.hi, b.hi, swap);
    b.lo = SelectByMask(b.lo, oldA.lo, swap);
    b.hi = SelectByMask(b.hi, oldA.hi, swap);
}

// target -= f·pivot for f taken from lane kLane of `factors`. The scalar form skips the inverse
// half where the pivot row holds 0; subtracting f·0 instead changes nothing: that half never holds
// -0 before back substitution (it starts as +0 and 1, and a difference is -0 only for -0 - +0),
// and a factor that is not a number makes every element of the result NaN either way.
template<int kLane>
VZ_TARGET_SSE42 inline void Eliminate(EliminationRow& target, const EliminationRow& pivot, __m128 factors)
{
    const __m128 f = Splat<kLane>(factors);
    target.lo = _mm_sub_ps(target.lo, _mm_mul_ps(f, pivot.lo));
    target.hi = _mm_sub_ps(target.hi, _mm_mul_ps(f, pivot.hi));
}

// Lane 0 of (1, x1, x2, x3) / x0 is 1/x0, the others x_i / x0.
VZ_TARGET_SSE42 inline __m128 FactorsAndReciprocal(__m128 x)
{
    return _mm_div_ps(_mm_blend_ps(x, _mm_set1_ps(1.0f), 1), Splat<0>(x));
}

// Exchanges lanes kA and kB of v where `swap` is set (all lanes alike): a row swap applied to a
// column held with lane i for row i.
template<int kA, int kB>
VZ_TARGET_SSE42 inline __m128 SwapLanes(__m128 swap, __m128 v)
{
    constexpr int kLane0 = kA == 0 ? kB : kB == 0 ? kA : 0;
    constexpr int kLane1 = kA == 1 ? kB : kB == 1 ? kA : 1;
    constexpr int kLane2 = kA == 2 ? kB : kB == 2 ? kA : 2;
    constexpr int kLane3 = kA == 3 ? kB : kB == 3 ? kA : 3;
    return SelectByMask(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane3, kLane2, kLane1, kLane0)), swap);
}
}

VZ_TARGET_SSE42 bool Matrix4x4f::InvertGeneral(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan elimination with partial pivoting, a row per vector pair. Pivot choices are
    // made with strict comparisons of magnitudes, so ties keep the current row order. The pivot
    // columns of steps 0 and 1 are also kept as columns (lane i for row i), so that each division
    // waits only for the comparisons, not for the row swaps and a gather from the rows.
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 c0 = _mm_loadu_ps(in.m_Data), c1 = _mm_loadu_ps(in.m_Data + 4), c2 = _mm_loadu_ps(in.m_Data + 8), c3 = _mm_loadu_ps(in.m_Data + 12);

    // Column 0: swap r3/r2 when |r3[0]| > |r2[0]|, then r2/r1 and r1/r0 when the row carried up
    // beats the one above. Which row is carried follows from the pairwise comparisons, so the
    // three decisions are made at once. The magnitudes are compared as splats, so that every
    // comparison already fills all lanes.
    const __m128 a = simd::Abs(c0);
    const __m128 a0 = Splat<0>(a), a1 = Splat<1>(a), a2 = Splat<2>(a), a3 = Splat<3>(a);
    const __m128 swap32 = _mm_cmpgt_ps(a3, a2);
    const __m128 swap21 = SelectByMask(_mm_cmpgt_ps(a2, a1), _mm_cmpgt_ps(a3, a1), swap32);
    const __m128 swap10 = SelectByMask(_mm_cmpgt_ps(a1, a0), SelectByMask(_mm_cmpgt_ps(a2, a0), _mm_cmpgt_ps(a3, a0), swap32), swap21);
    const __m128 column0 = SwapLanes<0, 1>(swap10, SwapLanes<1, 2>(swap21, SwapLanes<2, 3>(swap32, c0)));
    const __m128 column1 = SwapLanes<0, 1>(swap10, SwapLanes<1, 2>(swap21, SwapLanes<2, 3>(swap32, c1)));
    const __m128 factors0 = FactorsAndReciprocal(column0);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    EliminationRow r0 = {c0, _mm_setr_ps(1, 0, 0, 0)};
    EliminationRow r1 = {c1, _mm_setr_ps(0, 1, 0, 0)};
    EliminationRow r2 = {c2, _mm_setr_ps(0, 0, 1, 0)};
    EliminationRow r3 = {c3, _mm_setr_ps(0, 0, 0, 1)};
    SwapRows(swap32, r2, r3);
    SwapRows(swap21, r1, r2);
    SwapRows(swap10, r0, r1);
    Eliminate<1>(r1, r0, factors0);
    Eliminate<2>(r2, r0, factors0);
    Eliminate<3>(r3, r0, factors0);

    // Column 1: swap r3/r2 when |r3[1]| > |r2[1]|, then r2/r1 when the row carried up beats r1.
    // Lanes 1..3 of the column are r1[1], r2[1], r3[1], computed with the rows' operations.
    const __m128 eliminated1 = _mm_sub_ps(column1, _mm_mul_ps(factors0, Splat<0>(column1)));
    const __m128 b = simd::Abs(eliminated1);
    const __m128 b1 = Splat<1>(b), b2 = Splat<2>(b), b3 = Splat<3>(b);
    const __m128 swapB32 = _mm_cmpgt_ps(b3, b2);
    const __m128 swapB21 = SelectByMask(_mm_cmpgt_ps(b2, b1), _mm_cmpgt_ps(b3, b1), swapB32);
    const __m128 pivotColumn1 = SwapLanes<1, 2>(swapB21, SwapLanes<2, 3>(swapB32, eliminated1));
    // Lane 1 is 1 / r1[1], lanes 2 and 3 the factors of r2 and r3.
    const __m128 factors1 = _mm_div_ps(_mm_blend_ps(pivotColumn1, one, 2), Splat<1>(pivotColumn1));
    SwapRows(swapB32, r2, r3);
    SwapRows(swapB21, r1, r2);
    Eliminate<2>(r2, r1, factors1);
    Eliminate<3>(r3, r1, factors1);

    // Column 2: one compare-and-swap. One division serves both outcomes:
    // (1 / r2[2], 1 / r3[2], r3[2] / r2[2], r2[2] / r3[2]) before the swap.
    const __m128 swapC = Splat<2>(_mm_cmpgt_ps(simd::Abs(r3.lo), simd::Abs(r2.lo)));
    const __m128 pair = _mm_unpackhi_ps(r2.lo, r3.lo);
    const __m128 quotients = _mm_div_ps(_mm_blend_ps(one, _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(0, 1, 0, 0)), 12), _mm_movelh_ps(pair, pair));
    // After the swap: lane 0 is 1 / r2[2], lane 2 r3[2] / r2[2].
    const __m128 factors2 = SelectByMask(quotients, _mm_shuffle_ps(quotients, quotients, _MM_SHUFFLE(3, 3, 1, 1)), swapC);
    SwapRows(swapC, r2, r3);
    Eliminate<2>(r3, r2, factors2);

    // A pivot that is exactly 0 fails the inversion (the pivots end on the diagonal).
    const __m128 pivots = _mm_blend_ps(_mm_blend_ps(r0.lo, r1.lo, 2), _mm_blend_ps(r2.lo, r3.lo, 8), 12);
    if (_mm_movemask_ps(_mm_cmpeq_ps(pivots, _mm_setzero_ps())) != 0)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    // Back substitution on the inverse half.
    r3.hi = _mm_mul_ps(r3.hi, _mm_div_ps(one, Splat<3>(r3.lo)));
    r2.hi = _mm_mul_ps(_mm_sub_ps(r2.hi, _mm_mul_ps(r3.hi, Splat<3>(r2.lo))), Splat<0>(factors2));
    r1.hi = _mm_sub_ps(r1.hi, _mm_mul_ps(r3.hi, Splat<3>(r1.lo)));
    r0.hi = _mm_sub_ps(r0.hi, _mm_mul_ps(r3.hi, Splat<3>(r0.lo)));
    r1.hi = _mm_mul_ps(_mm_sub_ps(r1.hi, _mm_mul_ps(r2.hi, Splat<2>(r1.lo))), Splat<1>(factors1));
    r0.hi = _mm_sub_ps(r0.hi, _mm_mul_ps(r2.hi, Splat<2>(r0.lo)));
    r0.hi = _mm_mul_ps(_mm_sub_ps(r0.hi, _mm_mul_ps(r1.hi, Splat<1>(r0.lo))), Splat<0>(factors0));

    // Output row i is the inverse half of row i.
    _MM_TRANSPOSE4_PS(r0.hi, r1.hi, r2.hi, r3.hi);
    _mm_storeu_ps(out.m_Data, r0.hi);
    _mm_storeu_ps(out.m_Data + 4, r1.hi);
    _mm_storeu_ps(out.m_Data + 8, r2.hi);
    _mm_storeu_ps(out.m_Data + 12, r3.hi);
    return true;
}

VZ_TARGET_SSE42 bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Columns c0, c1, c2 and the translation t; lane 3 (row 3) never reaches the result.
    const __m128 c0 = _mm_loadu_ps(in.m_Data), c1 = _mm_loadu_ps(in.m_Data + 4), c2 = _mm_loadu_ps(in.m_Data + 8), t = _mm_loadu_ps(in.m_Data + 12);
    const __m128 yzx0 = _mm_shuffle_ps(c0, c0, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 yzx1 = _mm_shuffle_ps(c1, c1, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 yzx2 = _mm_shuffle_ps(c2, c2, _MM_SHUFFLE(3, 0, 2, 1));
    // Cross products with their components rotated to (z, x, y): a·yzx(b) - yzx(a)·b.
    const __m128 c1xc2 = _mm_sub_ps(_mm_mul_ps(c1, yzx2), _mm_mul_ps(yzx1, c2));
    const __m128 c2xc0 = _mm_sub_ps(_mm_mul_ps(c2, yzx0), _mm_mul_ps(yzx2, c0));
    const __m128 c0xc1 = _mm_sub_ps(_mm_mul_ps(c0, yzx1), _mm_mul_ps(yzx0, c1));

    // det = c0.x·(c1×c2).x + c0.y·(c1×c2).y + c0.z·(c1×c2).z, summed in that order, in every lane.
    const __m128 products = _mm_mul_ps(c1xc2, _mm_shuffle_ps(c0, c0, _MM_SHUFFLE(3, 1, 0, 2)));
    const __m128 det = _mm_add_ps(_mm_add_ps(Splat<1>(products), Splat<2>(products)), Splat<0>(products));
    const float detValue = _mm_cvtss_f32(det);
    if (static_cast<double>(detValue * detValue) < 1e-25)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }
    const __m128 invDet = _mm_div_ps(_mm_set1_ps(1.0f), det);

    // The scaled cross products are the rows of the inverse 3x3; transposing them with a zero row
    // gives its columns in the order z, x, y with row 3 zero.
    const __m128 row0 = _mm_mul_ps(c1xc2, invDet), row1 = _mm_mul_ps(c2xc0, invDet), row2 = _mm_mul_ps(c0xc1, invDet);
    const __m128 zero = _mm_setzero_ps();
    const __m128 low01 = _mm_unpacklo_ps(row0, row1), low2 = _mm_unpacklo_ps(row2, zero);
    const __m128 columnZ = _mm_movelh_ps(low01, low2);
    const __m128 columnX = _mm_movehl_ps(low2, low01);
    const __m128 columnY = _mm_movelh_ps(_mm_unpackhi_ps(row0, row1), _mm_unpackhi_ps(row2, zero));

    // Translation -(row_r · t) for each row, then row 3 is (0, 0, 0, 1).
    const __m128 product =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(columnX, Splat<0>(t)), _mm_mul_ps(columnY, Splat<1>(t))), _mm_mul_ps(columnZ, Splat<2>(t)));
    const __m128 translation = _mm_blend_ps(_mm_xor_ps(product, simd::SignMask()), _mm_set1_ps(1.0f), 8);
    _mm_storeu_ps(out.m_Data, columnX);
    _mm_storeu_ps(out.m_Data + 4, columnY);
    _mm_storeu_ps(out.m_Data + 8, columnZ);
    _mm_storeu_ps(out.m_Data + 12, translation);
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out.Get(i, j) = lhs.Get(i, 0) * rhs.Get(0, j) + lhs.Get(i, 1) * rhs.Get(1, j) + lhs.Get(i, 2) * rhs.Get(2, j);
        out.Get(i, 3) = lhs.Get(i, 3) + lhs.Get(i, 0) * rhs.Get(0, 3) + lhs.Get(i, 1) * rhs.Get(1, 3) + lhs.Get(i, 2) * rhs.Get(2, 3);
    }
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

MatrixScaleClass ClassifyMatrixScale(const Matrix4x4f& m, float epsilon)
{
    const float a = SqrMagnitude(m.GetAxisX());
    const float b = SqrMagnitude(m.GetAxisY());
    const float c = SqrMagnitude(m.GetAxisZ());
    const float lo = std::min(a, std::min(b, c));
    const float hi = std::max(a, std::max(b, c));
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return kNoScaleTransform;
    if (lo == 0.0f)
        return kNonUniformScaleTransform;
    return std::sqrt(hi) / std::sqrt(lo) < 1.0f + epsilon ? kUniformScaleTransform : kNonUniformScaleTransform;
}

void TransformDirectionArray(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride, size_t count)
{
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (size_t i = 0; i < count; ++i, in += srcStride, out += dstStride)
    {
        Vector3f v;
        std::memcpy(&v, in, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(out, &v, sizeof(v));
    }
}
