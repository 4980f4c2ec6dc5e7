// Math kernels against Eigen and GLM in one run: 4x4 products (single and the batched product
// with a base matrix used for skin matrices), general and affine inverses, and the bulk vertex
// transform (positions and normals through one matrix). Each peer gets the same inputs.
#include <benchmark/benchmark.h>
#include <eigen3/Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <cstring>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VertexTransformKernels.h"

namespace
{
const size_t kMatrixCount = 256;

float Pseudo(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
}

// Affine, well-conditioned matrices (translation, rotation, scale) shared by all peers.
std::vector<Matrix4x4f> MakeMatrices(uint32_t seed)
{
    std::vector<Matrix4x4f> matrices(kMatrixCount);
    for (Matrix4x4f& m : matrices)
    {
        Quaternionf q(Pseudo(seed), Pseudo(seed), Pseudo(seed), Pseudo(seed) + 2.0f);
        q = q * (1.0f / Magnitude(q));
        m.SetTranslationRotationScale(Vector3f(Pseudo(seed), Pseudo(seed), Pseudo(seed)), q,
                                      Vector3f(1.5f + Pseudo(seed), 1.5f + Pseudo(seed), 1.5f + Pseudo(seed)));
    }
    return matrices;
}

// All three libraries store matrices column-major.
inline void ConvertMatrix(const Matrix4x4f& m, Eigen::Matrix4f& out) { out = Eigen::Map<const Eigen::Matrix4f>(m.m_Data); }
inline void ConvertMatrix(const Matrix4x4f& m, glm::mat4& out) { out = glm::make_mat4(m.m_Data); }

template<class TMatrix>
std::vector<TMatrix> Convert(const std::vector<Matrix4x4f>& source)
{
    std::vector<TMatrix> out(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        ConvertMatrix(source[i], out[i]);
    return out;
}

// ---- single products ----
void Multiply_Vuzad(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    std::vector<Matrix4x4f> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            MultiplyMatrices4x4(a[i], b[i], r[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void Multiply_Eigen(benchmark::State& state)
{
    const auto a = Convert<Eigen::Matrix4f>(MakeMatrices(1)), b = Convert<Eigen::Matrix4f>(MakeMatrices(2));
    std::vector<Eigen::Matrix4f> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i].noalias() = a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void Multiply_GLM(benchmark::State& state)
{
    const auto a = Convert<glm::mat4>(MakeMatrices(1)), b = Convert<glm::mat4>(MakeMatrices(2));
    std::vector<glm::mat4> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i] = a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// ---- batched base·a[i]·b[i], written over a ----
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

void MultiplyArrayWithBase_Eigen(benchmark::State& state)
{
    const auto a = Convert<Eigen::Matrix4f>(MakeMatrices(1)), b = Convert<Eigen::Matrix4f>(MakeMatrices(2));
    const Eigen::Matrix4f base = Convert<Eigen::Matrix4f>(MakeMatrices(3))[0];
    std::vector<Eigen::Matrix4f> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i].noalias() = base * a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void MultiplyArrayWithBase_GLM(benchmark::State& state)
{
    const auto a = Convert<glm::mat4>(MakeMatrices(1)), b = Convert<glm::mat4>(MakeMatrices(2));
    const glm::mat4 base = Convert<glm::mat4>(MakeMatrices(3))[0];
    std::vector<glm::mat4> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i] = base * a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// ---- inverses ----
void InvertGeneral_Vuzad(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(4);
    std::vector<Matrix4x4f> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            benchmark::DoNotOptimize(Matrix4x4f::InvertGeneral(a[i], r[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void InvertGeneral_Eigen(benchmark::State& state)
{
    const auto a = Convert<Eigen::Matrix4f>(MakeMatrices(4));
    std::vector<Eigen::Matrix4f> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i] = a[i].inverse();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void InvertGeneral_GLM(benchmark::State& state)
{
    const auto a = Convert<glm::mat4>(MakeMatrices(4));
    std::vector<glm::mat4> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i] = glm::inverse(a[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void InvertAffine_Vuzad(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(5);
    std::vector<Matrix4x4f> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            benchmark::DoNotOptimize(Matrix4x4f::InvertAffine(a[i], r[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void InvertAffine_Eigen(benchmark::State& state)
{
    const auto m = Convert<Eigen::Matrix4f>(MakeMatrices(5));
    std::vector<Eigen::Affine3f> a(kMatrixCount), r(kMatrixCount);
    for (size_t i = 0; i < kMatrixCount; ++i)
        a[i].matrix() = m[i];
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i] = a[i].inverse(Eigen::Affine);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void InvertAffine_GLM(benchmark::State& state)
{
    const auto a = Convert<glm::mat4>(MakeMatrices(5));
    std::vector<glm::mat4> r(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            r[i] = glm::affineInverse(a[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// ---- bulk vertex transform: positions and normals of interleaved 24-byte vertices ----
struct Vertex
{
    float position[3];
    float normal[3];
};

std::vector<Vertex> MakeVertices(size_t count)
{
    uint32_t seed = 9;
    std::vector<Vertex> v(count);
    for (Vertex& vertex : v)
        for (int i = 0; i < 3; ++i)
        {
            vertex.position[i] = Pseudo(seed) * 10.0f;
            vertex.normal[i] = Pseudo(seed);
        }
    return v;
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
        StridedTransformKernelTable[1][0](begin, begin + count * sizeof(Vertex), nullptr, m, reinterpret_cast<uint8_t*>(out.data()),
                                          sizeof(Vertex));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void TransformVertices_Eigen(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Vertex> in = MakeVertices(count);
    std::vector<Vertex> out(count);
    Eigen::Affine3f m;
    m.matrix() = Convert<Eigen::Matrix4f>(MakeMatrices(6))[0];
    const Eigen::Matrix3f linear = m.linear();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            Eigen::Map<Eigen::Vector3f>(out[i].position) = m * Eigen::Map<const Eigen::Vector3f>(in[i].position);
            Eigen::Map<Eigen::Vector3f>(out[i].normal) = linear * Eigen::Map<const Eigen::Vector3f>(in[i].normal);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void TransformVertices_GLM(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Vertex> in = MakeVertices(count);
    std::vector<Vertex> out(count);
    const glm::mat4 m = Convert<glm::mat4>(MakeMatrices(6))[0];
    const glm::mat3 linear(m);
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const glm::vec3 p = glm::vec3(m * glm::vec4(in[i].position[0], in[i].position[1], in[i].position[2], 1.0f));
            const glm::vec3 n = linear * glm::vec3(in[i].normal[0], in[i].normal[1], in[i].normal[2]);
            std::memcpy(out[i].position, &p, sizeof(p));
            std::memcpy(out[i].normal, &n, sizeof(n));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
}

BENCHMARK(Multiply_Vuzad);
BENCHMARK(Multiply_Eigen);
BENCHMARK(Multiply_GLM);
BENCHMARK(MultiplyArrayWithBase_Vuzad);
BENCHMARK(MultiplyArrayWithBase_Eigen);
BENCHMARK(MultiplyArrayWithBase_GLM);
BENCHMARK(InvertGeneral_Vuzad);
BENCHMARK(InvertGeneral_Eigen);
BENCHMARK(InvertGeneral_GLM);
BENCHMARK(InvertAffine_Vuzad);
BENCHMARK(InvertAffine_Eigen);
BENCHMARK(InvertAffine_GLM);
BENCHMARK(TransformVertices_Vuzad)->Arg(1000)->Arg(100000);
BENCHMARK(TransformVertices_Eigen)->Arg(1000)->Arg(100000);
BENCHMARK(TransformVertices_GLM)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
