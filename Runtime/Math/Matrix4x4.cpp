#include "Runtime/Math/Matrix4x4.h"
#include <algorithm>
#include <cmath>
#include <cstring>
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
        {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
        {1, 0, 2, 3}, {1, 0, 3, 2}, {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0},
        {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
        {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0},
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

namespace
{
// One row of the Gauss-Jordan system: the matrix row (lo) and the row of the inverse being built (hi).
struct EliminationRow
{
    __m128 lo, hi;
};

using simd::Splat;

template<int kColumn>
inline float Element(const EliminationRow& row)
{
    return _mm_cvtss_f32(Splat<kColumn>(row.lo));
}

// Exchanges the two rows when |b[column]| > |a[column]| (strictly, so ties keep the order).
template<int kColumn>
inline void PivotRows(EliminationRow& a, EliminationRow& b)
{
    const __m128 swap = _mm_cmpgt_ps(simd::Abs(Splat<kColumn>(b.lo)), simd::Abs(Splat<kColumn>(a.lo)));
    const EliminationRow oldA = a;
    a.lo = simd::Select(swap, b.lo, a.lo);
    a.hi = simd::Select(swap, b.hi, a.hi);
    b.lo = simd::Select(swap, oldA.lo, b.lo);
    b.hi = simd::Select(swap, oldA.hi, b.hi);
}

// target -= f·pivot with f = target[column] / pivot[column]. Only the matrix columns after
// `column` are used later; in the inverse half the subtraction is skipped where pivot is 0
// unless `always` is set.
template<int kColumn, bool kAlways>
inline void Eliminate(EliminationRow& target, const EliminationRow& pivot)
{
    const __m128 f = _mm_div_ps(Splat<kColumn>(target.lo), Splat<kColumn>(pivot.lo));
    target.lo = _mm_sub_ps(target.lo, _mm_mul_ps(f, pivot.lo));
    __m128 product = _mm_mul_ps(f, pivot.hi);
    if constexpr (!kAlways)
        product = _mm_and_ps(_mm_cmpneq_ps(pivot.hi, _mm_setzero_ps()), product);
    target.hi = _mm_sub_ps(target.hi, product);
}
}

bool Matrix4x4f::InvertGeneral(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan elimination with partial pivoting, a row per vector pair.
    __m128 c0 = _mm_loadu_ps(in.m_Data), c1 = _mm_loadu_ps(in.m_Data + 4), c2 = _mm_loadu_ps(in.m_Data + 8), c3 = _mm_loadu_ps(in.m_Data + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    EliminationRow r0 = {c0, _mm_setr_ps(1, 0, 0, 0)};
    EliminationRow r1 = {c1, _mm_setr_ps(0, 1, 0, 0)};
    EliminationRow r2 = {c2, _mm_setr_ps(0, 0, 1, 0)};
    EliminationRow r3 = {c3, _mm_setr_ps(0, 0, 0, 1)};

    auto fail = [&out]() {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    };

    PivotRows<0>(r2, r3);
    PivotRows<0>(r1, r2);
    PivotRows<0>(r0, r1);
    if (Element<0>(r0) == 0.0f)
        return fail();
    Eliminate<0, false>(r1, r0);
    Eliminate<0, false>(r2, r0);
    Eliminate<0, false>(r3, r0);

    PivotRows<1>(r2, r3);
    PivotRows<1>(r1, r2);
    if (Element<1>(r1) == 0.0f)
        return fail();
    Eliminate<1, false>(r2, r1);
    Eliminate<1, false>(r3, r1);

    PivotRows<2>(r2, r3);
    if (Element<2>(r2) == 0.0f)
        return fail();
    Eliminate<2, true>(r3, r2);
    if (Element<3>(r3) == 0.0f)
        return fail();

    // Back substitution on the inverse half.
    const __m128 one = _mm_set1_ps(1.0f);
    r3.hi = _mm_mul_ps(r3.hi, _mm_div_ps(one, Splat<3>(r3.lo)));
    r2.hi = _mm_mul_ps(_mm_sub_ps(r2.hi, _mm_mul_ps(r3.hi, Splat<3>(r2.lo))), _mm_div_ps(one, Splat<2>(r2.lo)));
    r1.hi = _mm_sub_ps(r1.hi, _mm_mul_ps(r3.hi, Splat<3>(r1.lo)));
    r0.hi = _mm_sub_ps(r0.hi, _mm_mul_ps(r3.hi, Splat<3>(r0.lo)));
    r1.hi = _mm_mul_ps(_mm_sub_ps(r1.hi, _mm_mul_ps(r2.hi, Splat<2>(r1.lo))), _mm_div_ps(one, Splat<1>(r1.lo)));
    r0.hi = _mm_sub_ps(r0.hi, _mm_mul_ps(r2.hi, Splat<2>(r0.lo)));
    r0.hi = _mm_mul_ps(_mm_sub_ps(r0.hi, _mm_mul_ps(r1.hi, Splat<1>(r0.lo))), _mm_div_ps(one, Splat<0>(r0.lo)));

    // Output row i is the inverse half of row i.
    _MM_TRANSPOSE4_PS(r0.hi, r1.hi, r2.hi, r3.hi);
    _mm_storeu_ps(out.m_Data, r0.hi);
    _mm_storeu_ps(out.m_Data + 4, r1.hi);
    _mm_storeu_ps(out.m_Data + 8, r2.hi);
    _mm_storeu_ps(out.m_Data + 12, r3.hi);
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const Vector3f c0 = in.GetAxisX();
    const Vector3f c1 = in.GetAxisY();
    const Vector3f c2 = in.GetAxisZ();
    const Vector3f t = in.GetPosition();
    const Vector3f c1xc2 = Cross(c1, c2);
    const float det = Dot(c0, c1xc2);
    if (static_cast<double>(det * det) < 1e-25)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }
    const float invDet = 1.0f / det;
    // The rows of the inverse 3x3.
    const Vector3f rows[3] = {c1xc2 * invDet, Cross(c2, c0) * invDet, Cross(c0, c1) * invDet};
    for (int r = 0; r < 3; ++r)
    {
        out.m_Data[r] = rows[r].x;
        out.m_Data[4 + r] = rows[r].y;
        out.m_Data[8 + r] = rows[r].z;
        out.m_Data[12 + r] = -Dot(rows[r], t);
    }
    out.m_Data[3] = out.m_Data[7] = out.m_Data[11] = 0.0f;
    out.m_Data[15] = 1.0f;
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
