// Math kernels against Eigen and GLM in one run: 4x4 products (single and the batched product
// with a base matrix used for skin matrices), general inverses (affine and dense inputs), affine
// inverses, and the bulk vertex transform (positions and normals through one matrix). The peers
// live in peers/MathBenchPeers.cpp; every library gets the same inputs (MathBench.h).
#include "bench/MathBench.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/VertexTransformKernels.h"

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
BENCHMARK(InvertGeneralDense_Vuzad);
BENCHMARK(InvertAffine_Vuzad);
BENCHMARK(TransformVertices_Vuzad)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
