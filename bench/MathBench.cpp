// Math kernels against Eigen and GLM in one run: 4x4 products (single and the batched product
// with a base matrix used for skin matrices), general inverses (affine and dense inputs, and the
// general inverse's elimination floors), affine inverses, and the bulk vertex transform (positions
// and normals through one matrix). The peers live in peers/MathBenchPeers.cpp; every library gets
// the same inputs (MathBench.h).
#include "bench/MathBench.h"
#include <immintrin.h>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Simd/SimdMath.h"
#include "Runtime/Math/VertexTransformKernels.h"
#include "Platform/Host/Host.h"

namespace
{
using namespace math_bench;

void Multiply_Vuzad(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    std::vector<Matrix4x4f> r(kMatrixCount);
    TimeSteps(state, kMatrixCount, [&](size_t i) { MultiplyMatrices4x4(a[i], b[i], r[i]); });
}

// base·a[i]·b[i]
void MultiplyArrayWithBase_Vuzad(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    const Matrix4x4f base = MakeMatrices(3)[0];
    std::vector<Matrix4x4f> r(kMatrixCount);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), r.data(), kMatrixCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

template<bool (*kInvert)(const Matrix4x4f&, Matrix4x4f&)>
void Invert(benchmark::State& state, const std::vector<Matrix4x4f>& a)
{
    std::vector<Matrix4x4f> r(kMatrixCount);
    TimeSteps(state, kMatrixCount, [&](size_t i) { benchmark::DoNotOptimize(kInvert(a[i], r[i])); });
}

void InvertGeneral_Vuzad(benchmark::State& state)
{
    Invert<Matrix4x4f::InvertGeneral>(state, MakeMatrices(4));
}
void InvertGeneralDense_Vuzad(benchmark::State& state)
{
    Invert<Matrix4x4f::InvertGeneral>(state, MakeDenseMatrices(7));
}

// The general inverse's floor: its elimination with no pivot search. Each matrix's rows are first
// put in the order the pivoting leaves them, so the same divisions, products and differences run
// on the same values, in lanes that never move; what the floor leaves out is the choice of pivots
// and the exchanges.

// The input rows in the order the partial pivoting leaves them: per column, from the bottom, a row
// passes the one above it when strictly greater in magnitude.
std::array<int, 4> PivotOrder(const Matrix4x4f& m)
{
    float r[4][4];
    std::array<int, 4> rows = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            r[i][c] = m.Get(i, c);
    for (int k = 0; k < 3; ++k)
    {
        for (int i = 3; i > k; --i)
            if (std::fabs(r[i][k]) > std::fabs(r[i - 1][k]))
            {
                std::swap(r[i], r[i - 1]);
                std::swap(rows[i], rows[i - 1]);
            }
        for (int i = k + 1; i < 4; ++i)
        {
            const float f = r[i][k] / r[k][k];
            for (int c = k + 1; c < 4; ++c)
                r[i][c] -= f * r[k][c];
        }
    }
    return rows;
}

// The lanes of `column` holding its largest magnitude among lanes kFirst..3 (the lanes before
// kFirst are masked out), as a movemask: the pivot the exchanges choose is the first of them.
template<int kFirst>
__attribute__((always_inline)) inline unsigned LargestMagnitudeLanes(__m128 column)
{
    const __m128i bits =
        _mm_and_si128(_mm_castps_si128(column), _mm_setr_epi32(kFirst > 0 ? 0 : 0x7fffffff, kFirst > 1 ? 0 : 0x7fffffff, 0x7fffffff, 0x7fffffff));
    const __m128i pairs = _mm_max_epi32(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i largest = _mm_max_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, largest))));
}

// An inverse whose pivot was not where the reordering put it: the engine's, counted.
int s_PivotsFoundElsewhere = 0;

[[gnu::noinline, gnu::cold]] bool InvertWithPivotsElsewhere(const Matrix4x4f& in, Matrix4x4f& out)
{
    ++s_PivotsFoundElsewhere;
    return Matrix4x4f::InvertGeneral(in, out);
}

// Gauss-Jordan elimination on rows already in pivot order, written as the engine's inverse writes
// it (lane i is row i; the identity half's renamed columns, here never renamed), and compiled for
// the same two paths. With kChoosePivots it also chooses each column's pivot among the rows left
// (the first of the largest magnitude), which must be the row in place: the search's comparisons
// without the exchanges.
template<bool kChoosePivots>
__attribute__((always_inline)) inline bool InvertPivotedRowsColumns(const Matrix4x4f& in, Matrix4x4f& out)
{
    using simd::Splat;
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 c0 = _mm_loadu_ps(in.m_Data), c1 = _mm_loadu_ps(in.m_Data + 4), c2 = _mm_loadu_ps(in.m_Data + 8), c3 = _mm_loadu_ps(in.m_Data + 12);

    // Column 0: f_i = r_i[0] / r_0[0] in lanes 1..3.
    const __m128 p0 = Splat<0>(c0);
    const __m128 f = _mm_div_ps(c0, p0), reciprocal0 = _mm_div_ps(one, p0);
    const __m128 a1 = Splat<0>(c1), a2 = Splat<0>(c2), a3 = Splat<0>(c3);
    const __m128 e1 = _mm_sub_ps(c1, _mm_mul_ps(f, a1)), e2 = _mm_sub_ps(c2, _mm_mul_ps(f, a2)), e3 = _mm_sub_ps(c3, _mm_mul_ps(f, a3));
    const __m128 h0 = _mm_sub_ps(zero, f);

    // Column 1 among lanes 1..3.
    const __m128 p1 = Splat<1>(e1);
    const __m128 g = _mm_div_ps(e1, p1), reciprocal1 = _mm_div_ps(one, p1);
    const __m128 b2 = Splat<1>(e2), b3 = Splat<1>(e3), b0 = Splat<1>(h0);
    const __m128 d2 = _mm_sub_ps(e2, _mm_mul_ps(g, b2)), d3 = _mm_sub_ps(e3, _mm_mul_ps(g, b3));
    const __m128 dh0 = _mm_sub_ps(h0, _mm_mul_ps(g, b0)), dh1 = _mm_sub_ps(zero, g);

    // Column 2: (1 / r2[2], ., r3[2] / r2[2], .) in one division.
    const __m128 q = _mm_div_ps(_mm_shuffle_ps(one, d2, _MM_SHUFFLE(3, 3, 0, 0)), Splat<2>(d2));
    const __m128 u23 = Splat<2>(d3), h = Splat<2>(q);
    const __m128 t3 = _mm_sub_ps(Splat<3>(d3), _mm_mul_ps(h, u23));
    // Renamed rows 2 and 3: (h0, h1, 1, 0) and (h0, h1, 0, 1) - h·row 2.
    const __m128 lower = _mm_movehl_ps(dh1, dh0); // (dh0[2], dh0[3], dh1[2], dh1[3])
    const __m128 unit = _mm_setr_ps(1, 0, 0, 0);
    const __m128 row2 = _mm_shuffle_ps(lower, unit, _MM_SHUFFLE(1, 0, 2, 0));
    const __m128 row3 = _mm_sub_ps(_mm_shuffle_ps(lower, unit, _MM_SHUFFLE(0, 1, 3, 1)), _mm_mul_ps(h, row2));
    const __m128 row1 = _mm_blend_ps(_mm_setr_ps(0, 1, 0, 0), b0, 1);

    const __m128 pivots = _mm_blend_ps(_mm_blend_ps(_mm_blend_ps(p0, p1, 2), d2, 4), t3, 8);
    if constexpr (kChoosePivots)
    {
        const unsigned misplaced =
            ((LargestMagnitudeLanes<0>(c0) & 1) ^ 1) | ((LargestMagnitudeLanes<1>(e1) & 2) ^ 2) | ((LargestMagnitudeLanes<2>(d2) & 4) ^ 4);
        if (__builtin_expect(misplaced != 0, 0))
            return InvertWithPivotsElsewhere(in, out);
    }
    if (_mm_movemask_ps(_mm_cmpeq_ps(pivots, zero)) != 0)
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    const __m128 x3 = _mm_mul_ps(row3, _mm_div_ps(one, t3));
    const __m128 x2 = _mm_mul_ps(_mm_sub_ps(row2, _mm_mul_ps(x3, u23)), Splat<0>(q));
    const __m128 x1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(row1, _mm_mul_ps(x3, b3)), _mm_mul_ps(x2, b2)), reciprocal1);
    const __m128 x0 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(unit, _mm_mul_ps(x3, a3)), _mm_mul_ps(x2, a2)), _mm_mul_ps(x1, a1)), reciprocal0);
    __m128 o0 = x0, o1 = x1, o2 = x2, o3 = x3;
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    _mm_storeu_ps(out.m_Data, o0);
    _mm_storeu_ps(out.m_Data + 4, o1);
    _mm_storeu_ps(out.m_Data + 8, o2);
    _mm_storeu_ps(out.m_Data + 12, o3);
    return true;
}

template<bool kChoosePivots>
__attribute__((target("sse4.2"), noinline)) bool InvertPivotedRowsBaseline(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertPivotedRowsColumns<kChoosePivots>(in, out);
}

template<bool kChoosePivots>
__attribute__((target("avx"), noinline)) bool InvertPivotedRowsAvx(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertPivotedRowsColumns<kChoosePivots>(in, out);
}

template<bool kChoosePivots>
void InvertPivotedRows(benchmark::State& state)
{
    // The path the engine's inverse takes on this processor.
    const auto invert = HostProcessorHasAvx() ? InvertPivotedRowsAvx<kChoosePivots> : InvertPivotedRowsBaseline<kChoosePivots>;
    std::vector<Matrix4x4f> a = MakeMatrices(4);
    s_PivotsFoundElsewhere = 0;
    for (Matrix4x4f& m : a)
    {
        const Matrix4x4f original = m;
        const std::array<int, 4> rows = PivotOrder(original);
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c)
                m.Get(i, c) = original.Get(rows[i], c);
        // The floor must compute the engine's inverse of the reordered matrix bit for bit.
        Matrix4x4f expected, actual;
        if (Matrix4x4f::InvertGeneral(m, expected) != invert(m, actual) || std::memcmp(expected.m_Data, actual.m_Data, sizeof(actual.m_Data)) != 0)
        {
            state.SkipWithError("the floor's inverse differs from the engine's");
            return;
        }
    }
    if (kChoosePivots && s_PivotsFoundElsewhere != 0)
    {
        state.SkipWithError("a pivot was not where the reordering put it");
        return;
    }
    std::vector<Matrix4x4f> r(kMatrixCount);
    TimeSteps(state, kMatrixCount, [&](size_t i) { benchmark::DoNotOptimize(invert(a[i], r[i])); });
}

void InvertGeneral_EliminationFloor(benchmark::State& state)
{
    InvertPivotedRows<false>(state);
}

void InvertGeneral_PivotChoiceFloor(benchmark::State& state)
{
    InvertPivotedRows<true>(state);
}

void InvertAffine_Vuzad(benchmark::State& state)
{
    Invert<Matrix4x4f::InvertAffine>(state, MakeMatrices(5));
}

void TransformVertices_Vuzad(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Vertex> in = MakeVertices(count);
    std::vector<Vertex> out(count);
    const Matrix4x4f m = MakeMatrices(6)[0];
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
    for (auto _ : state)
    {
        StridedTransformKernelTable[1][0](begin, begin + count * sizeof(Vertex), nullptr, m, reinterpret_cast<uint8_t*>(out.data()), sizeof(Vertex));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
}

BENCHMARK(Multiply_Vuzad);
BENCHMARK(MultiplyArrayWithBase_Vuzad);
BENCHMARK(InvertGeneral_Vuzad);
BENCHMARK(InvertGeneral_EliminationFloor);
BENCHMARK(InvertGeneral_PivotChoiceFloor);
BENCHMARK(InvertGeneralDense_Vuzad);
BENCHMARK(InvertAffine_Vuzad);
BENCHMARK(TransformVertices_Vuzad)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
