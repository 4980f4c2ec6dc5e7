#include "Runtime/Math/Matrix4x4.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <smmintrin.h>
#include <utility>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/SimdMath.h"
#include "Platform/Host/Host.h"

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

// The inverses use SSE4.1 blends and SSSE3 byte shuffles, part of the x86-64-v2 baseline the engine
// requires.
#define VZ_TARGET_SSE42 __attribute__((target("sse4.2")))

namespace
{
using simd::Splat;

// Lane k of the result is lane s_k of v, for the byte shuffle control (4·s_k + 0..3 in lane k).
VZ_TARGET_SSE42 inline __m128 Permute(__m128 v, __m128i sources)
{
    return _mm_castsi128_ps(_mm_shuffle_epi8(_mm_castps_si128(v), sources));
}

// Row orders after the exchanges of a pivot column, as byte shuffle controls (lane k takes the
// row that ends in position k), indexed by the comparisons of the candidates' magnitudes: bits
// 0..2 are |r1| > |r0|, |r2| > |r1|, |r3| > |r2|, bits 3..5 are |r2| > |r0|, |r3| > |r0|,
// |r3| > |r1|. From the bottom, the row carried up replaces the one above when strictly greater.
// One flat array, as the look-up reaches a control by its byte offset.
struct RowOrders
{
    alignas(16) uint8_t m_Sources[64 * 16];
};

constexpr RowOrders MakeRowOrders()
{
    RowOrders orders = {};
    for (int index = 0; index < 64; ++index)
    {
        const auto greater = [index](int i, int j) {
            const int bit = i - j == 1 ? j : i == 2 ? 3 : j == 0 ? 4 : 5;
            return (index >> bit & 1) != 0;
        };
        int rows[4] = {0, 1, 2, 3};
        for (int i = 3; i > 0; --i)
            if (greater(rows[i], rows[i - 1]))
                std::swap(rows[i], rows[i - 1]);
        for (int lane = 0; lane < 4; ++lane)
            for (int byte = 0; byte < 4; ++byte)
                orders.m_Sources[index * 16 + lane * 4 + byte] = static_cast<uint8_t>(rows[lane] * 4 + byte);
    }
    return orders;
}

constexpr RowOrders kRowOrders = MakeRowOrders();

// Comparison and lane shuffle of magnitudes held as floats or as their bits (integers).
VZ_TARGET_SSE42 inline __m128 Greater(__m128 a, __m128 b)
{
    return _mm_cmpgt_ps(a, b);
}

VZ_TARGET_SSE42 inline __m128 Greater(__m128i a, __m128i b)
{
    return _mm_castsi128_ps(_mm_cmpgt_epi32(a, b));
}

template<int kControl>
VZ_TARGET_SSE42 inline __m128 Shuffle(__m128 a)
{
    return _mm_shuffle_ps(a, a, kControl);
}

template<int kControl>
VZ_TARGET_SSE42 inline __m128i Shuffle(__m128i a)
{
    return _mm_shuffle_epi32(a, kControl);
}

// The row order for magnitudes `a` when rows 0..kFirst-1 are already placed: their comparisons
// read as false, so no row below passes them.
template<int kFirst, class TMagnitudes>
VZ_TARGET_SSE42 inline __m128i RowOrder(TMagnitudes a)
{
    const __m128 adjacent = Greater(a, Shuffle<_MM_SHUFFLE(2, 1, 0, 0)>(a));
    const __m128 distant = Greater(Shuffle<_MM_SHUFFLE(3, 3, 2, 0)>(a), Shuffle<_MM_SHUFFLE(1, 0, 0, 0)>(a));
    // Lane 0 of both comparisons is false, so the masks are twice bits 0..2 and 3..5 of the index.
    const size_t low = static_cast<unsigned>(_mm_movemask_ps(adjacent)) & (kFirst == 0 ? 15 : 13);
    const size_t high = static_cast<unsigned>(_mm_movemask_ps(distant)) & (kFirst == 0 ? 15 : 9);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kRowOrders.m_Sources + low * 8 + high * 64));
}

// The pivot's magnitude among lanes kFirst..3 of `a`, in every lane: the magnitude carried up by
// the exchanges, max(x, y) being x > y ? x : y as they compare (a NaN is never passed). Over four
// lanes that is max(max(a3, a2), max(a1, a0)) with the left side made NaN when a1 is one, as
// max(NaN, y) is y.
template<int kFirst>
VZ_TARGET_SSE42 inline __m128 PivotMagnitude(__m128 a)
{
    const __m128 carried = _mm_max_ps(Splat<3>(a), Splat<2>(a));
    if constexpr (kFirst == 0)
    {
        const __m128 a1 = Splat<1>(a);
        return _mm_max_ps(_mm_or_ps(carried, _mm_cmpunord_ps(a1, a1)), _mm_max_ps(a1, Splat<0>(a)));
    }
    return _mm_max_ps(carried, Splat<kFirst>(a));
}

// The same from the bits of magnitudes with no NaN among lanes kFirst..3, in those lanes: as
// integers, floats with the sign cleared order as they compare (zeros, denormals and infinity
// included), and a one-cycle integer maximum serves in place of the float one.
template<int kFirst>
VZ_TARGET_SSE42 inline __m128 PivotMagnitude(__m128i a)
{
    if constexpr (kFirst == 0)
    {
        const __m128i pairs = _mm_max_epi32(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_castsi128_ps(_mm_max_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2))));
    }
    else
    {
        static_assert(kFirst == 1);
        const __m128i pairs = _mm_max_epi32(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 3, 2, 0)));
        return _mm_castsi128_ps(_mm_max_epi32(pairs, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 1, 3, 0))));
    }
}

// The magnitudes the pivot search compares: floats, or their bits as integers.
template<bool kIntegerSearch>
VZ_TARGET_SSE42 inline auto Magnitudes(__m128 v)
{
    if constexpr (kIntegerSearch)
        return _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7fffffff));
    else
        return simd::Abs(v);
}

// The pivot of column kFirst among lanes kFirst..3 of `column`: the row order after the exchanges,
// the pivot and its reciprocal in every lane, and the permuted quotients column / pivot (lanes
// above kFirst are the elimination factors). The integer search holds only when no candidate is
// NaN, which the caller checks.
struct PivotChoice
{
    __m128i order;
    __m128 pivot, reciprocal, factors;
};

template<int kFirst, bool kIntegerSearch>
VZ_TARGET_SSE42 inline PivotChoice ChoosePivot(__m128 column)
{
    const __m128 sign = simd::SignMask();
    const auto magnitudes = Magnitudes<kIntegerSearch>(column);
    const __m128 quotients = _mm_div_ps(column, PivotMagnitude<kFirst>(magnitudes));
    const __m128i order = RowOrder<kFirst>(magnitudes);
    const __m128 pivot = Splat<kFirst>(Permute(column, order));
    return {order, pivot, _mm_div_ps(_mm_set1_ps(1.0f), pivot), _mm_xor_ps(Permute(quotients, order), _mm_and_ps(pivot, sign))};
}

// A column in the pivot's row order with the pivot row's multiple removed from the rows below it;
// the pivot row's entry is kept in every lane of `pivotRow`.
struct EliminatedColumn
{
    __m128 pivotRow, column;
};

template<int kPivot>
VZ_TARGET_SSE42 inline EliminatedColumn Eliminate(__m128 column, const PivotChoice& choice)
{
    const __m128 permuted = Permute(column, choice.order);
    const __m128 entry = Splat<kPivot>(permuted);
    return {entry, _mm_sub_ps(permuted, _mm_mul_ps(choice.factors, entry))};
}

// The general inverse's instructions, compiled into each path below with that path's encoding.
// The integer search (kIntegerSearch) is the fast one; when a pivot candidate of any column is
// NaN, or a pivot is 0, it leaves the inverse to `exact`, the float search, before writing out.
template<bool kIntegerSearch>
__attribute__((always_inline)) inline bool InvertGeneralColumns(const Matrix4x4f& in, Matrix4x4f& out, bool (*exact)(const Matrix4x4f&, Matrix4x4f&))
{
    // Gauss-Jordan elimination with partial pivoting on the columns of the matrix half (lane i
    // is row i), the row exchanges of a pivot column applied at once as a lane permutation.
    //
    // x / p and x / |p| differ only in sign, and |p| follows from the magnitudes alone, so each
    // division starts before the pivot row is known; the pivot's sign is applied to the permuted
    // quotients.
    //
    // The identity half is kept in rows whose columns are renamed: column k belongs to the row
    // that ends as pivot row k, so that half is unit lower triangular in this order and only its
    // entries below the diagonal are computed, each as the elimination computes it (the skipped
    // subtractions are those where the pivot row holds 0). Output column w_k is renamed column k,
    // w_k being the input row that ends in position k.
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 c0 = _mm_loadu_ps(in.m_Data), c1 = _mm_loadu_ps(in.m_Data + 4), c2 = _mm_loadu_ps(in.m_Data + 8), c3 = _mm_loadu_ps(in.m_Data + 12);

    // Column 0, then column 1 among lanes 1..3; the eliminated columns are valid below the pivot
    // row, whose entries are kept in the splats.
    const PivotChoice step0 = ChoosePivot<0, kIntegerSearch>(c0);
    const EliminatedColumn e1 = Eliminate<0>(c1, step0), e2 = Eliminate<0>(c2, step0), e3 = Eliminate<0>(c3, step0);
    // Renamed column 0 of rows 1..3: 0 - f_i·1.
    const __m128 h0 = _mm_sub_ps(zero, step0.factors);

    const PivotChoice step1 = ChoosePivot<1, kIntegerSearch>(e1.column);
    const EliminatedColumn d2 = Eliminate<1>(e2.column, step1), d3 = Eliminate<1>(e3.column, step1);
    // Renamed columns 0 and 1 of rows 2 and 3 (lanes 2, 3): h0 less g times row 1's h0, and 0 - g·1.
    const EliminatedColumn dh0 = Eliminate<1>(h0, step1);
    const __m128 dh1 = _mm_sub_ps(zero, step1.factors);

    // Column 2: rows 2 and 3 as lane pairs, (r2[2], r3[2], r2[3], r3[3]) and the same for the
    // renamed columns 0 and 1; their exchange swaps the lanes of each pair. One division serves
    // both outcomes: (1 / r2[2], 1 / r3[2], r3[2] / r2[2], r2[2] / r3[2]) before the exchange.
    const __m128 pairs = _mm_movehl_ps(d3.column, d2.column);
    const auto magnitudes2 = Magnitudes<kIntegerSearch>(d2.column);
    const __m128 swap = Greater(Shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(magnitudes2), Shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(magnitudes2));
    const __m128 quotients2 =
        _mm_div_ps(_mm_shuffle_ps(one, d2.column, _MM_SHUFFLE(2, 3, 0, 0)), _mm_shuffle_ps(d2.column, d2.column, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m128i order2 =
        _mm_xor_si128(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm_and_si128(_mm_castps_si128(swap), _mm_set1_epi8(4)));
    // Renamed column k goes to output column w_k: byte 4k of the final order is 4·w_k, gathered
    // into the four bytes of `offsets` (the last exchange swaps lanes 2 and 3).
    const __m128i gather = _mm_xor_si128(_mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                                         _mm_and_si128(_mm_castps_si128(swap), _mm_setr_epi8(0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
    const uint32_t offsets = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(_mm_shuffle_epi8(step0.order, step1.order), gather)));
    // After the exchange: lane 0 is r2[2], lane 2 r2[3], lane 3 r3[3]; lane 0 of factors2 is
    // 1 / r2[2], lane 2 r3[2] / r2[2].
    const __m128 exchanged = Permute(pairs, order2);
    const __m128 factors2 = Permute(quotients2, order2);
    const __m128 u23 = Splat<2>(exchanged), h = Splat<2>(factors2);
    // r3[3] in every lane.
    const __m128 t3 = _mm_sub_ps(Splat<3>(exchanged), _mm_mul_ps(h, u23));
    // Renamed rows 2 and 3 as (h0, h1, 1, 0) and (h0, h1, 0, 1); row 3 -= h·row 2 in full.
    const __m128 lower = Permute(_mm_movehl_ps(dh1, dh0.column), order2);
    const __m128 unit = _mm_setr_ps(1, 0, 0, 0);
    const __m128 row2 = _mm_shuffle_ps(lower, unit, _MM_SHUFFLE(1, 0, 2, 0));
    const __m128 row3 = _mm_sub_ps(_mm_shuffle_ps(lower, unit, _MM_SHUFFLE(0, 1, 3, 1)), _mm_mul_ps(h, row2));
    const __m128 row1 = _mm_blend_ps(_mm_setr_ps(0, 1, 0, 0), dh0.pivotRow, 1);

    // A pivot that is exactly 0 fails the inversion. The integer search takes a NaN over any
    // number, so a NaN candidate of columns 0..2 leaves a NaN pivot: a pivot that is 0 or NaN
    // sends the inverse to the float search.
    const __m128 pivots = _mm_blend_ps(_mm_movelh_ps(_mm_blend_ps(step0.pivot, step1.pivot, 2), exchanged), t3, 8);
    if constexpr (kIntegerSearch)
    {
        if (__builtin_expect(_mm_movemask_ps(_mm_cmpnlt_ps(zero, simd::Abs(pivots))) != 0, 0))
            return exact(in, out);
    }
    else if (_mm_movemask_ps(_mm_cmpeq_ps(pivots, zero)) != 0)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    // Back substitution on the renamed rows.
    const __m128 x3 = _mm_mul_ps(row3, _mm_div_ps(one, t3));
    const __m128 x2 = _mm_mul_ps(_mm_sub_ps(row2, _mm_mul_ps(x3, u23)), Splat<0>(factors2));
    const __m128 x1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(row1, _mm_mul_ps(x3, d3.pivotRow)), _mm_mul_ps(x2, d2.pivotRow)), step1.reciprocal);
    const __m128 x0 =
        _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(unit, _mm_mul_ps(x3, e3.pivotRow)), _mm_mul_ps(x2, e2.pivotRow)), _mm_mul_ps(x1, e1.pivotRow)),
                   step0.reciprocal);

    __m128 o0 = x0, o1 = x1, o2 = x2, o3 = x3;
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    _mm_storeu_ps(out.m_Data + (offsets & 0xff), o0);
    _mm_storeu_ps(out.m_Data + ((offsets >> 8) & 0xff), o1);
    _mm_storeu_ps(out.m_Data + ((offsets >> 16) & 0xff), o2);
    _mm_storeu_ps(out.m_Data + (offsets >> 24), o3);
    return true;
}

}

namespace
{
[[gnu::noinline, gnu::cold]] VZ_TARGET_SSE42 bool InvertGeneralBaselineExact(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertGeneralColumns<false>(in, out, nullptr);
}

[[gnu::noinline, gnu::cold]] __attribute__((target("avx"))) bool InvertGeneralAvxExact(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertGeneralColumns<false>(in, out, nullptr);
}
}

VZ_TARGET_SSE42 bool InvertGeneralBaseline(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertGeneralColumns<true>(in, out, InvertGeneralBaselineExact);
}

// The same instructions in their three-operand AVX encoding: no register copies, and memory
// operands and constant broadcasts folded into the instructions.
__attribute__((target("avx"))) bool InvertGeneralAvx(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertGeneralColumns<true>(in, out, InvertGeneralAvxExact);
}

namespace
{
// The general inverse's path, unknown until the first inverse asks the processor (threads that
// find it unknown at once each ask and store the same answer).
enum : uint8_t
{
    kInversePathUnknown,
    kInversePathBaseline,
    kInversePathAvx,
};
std::atomic<uint8_t> s_GeneralInversePath{kInversePathUnknown};

// Out of line, so that an inverse with the path known keeps no registers for a call that returns.
[[gnu::noinline, gnu::cold]] bool InvertGeneralAskingPath(const Matrix4x4f& in, Matrix4x4f& out)
{
    s_GeneralInversePath.store(HostProcessorHasAvx() ? kInversePathAvx : kInversePathBaseline, std::memory_order_relaxed);
    return Matrix4x4f::InvertGeneral(in, out);
}
}

bool Matrix4x4f::InvertGeneral(const Matrix4x4f& in, Matrix4x4f& out)
{
    // The processor is asked once, by the first inverse, whenever that runs.
    const uint8_t path = s_GeneralInversePath.load(std::memory_order_relaxed);
    if (path == kInversePathAvx)
        return InvertGeneralAvx(in, out);
    if (path == kInversePathBaseline)
        return InvertGeneralBaseline(in, out);
    return InvertGeneralAskingPath(in, out);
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
