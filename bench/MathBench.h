#pragma once
// Inputs shared by the engine translation unit (MathBench.cpp) and the Eigen/GLM one
// (peers/MathBenchPeers.cpp, compiled with NDEBUG as those libraries' users build them), so every
// library works on the same matrices and vertices.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace math_bench
{
inline constexpr size_t kMatrixCount = 256;

inline float Pseudo(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
}

// Affine, well-conditioned matrices (translation, rotation, scale).
inline std::vector<Matrix4x4f> MakeMatrices(uint32_t seed)
{
    std::vector<Matrix4x4f> matrices(kMatrixCount);
    for (Matrix4x4f& m : matrices)
    {
        Quaternionf q(Pseudo(seed), Pseudo(seed), Pseudo(seed), Pseudo(seed) + 2.0f);
        q = q * (1.0f / Magnitude(q));
        m.SetTranslationRotationScale(
            Vector3f(Pseudo(seed), Pseudo(seed), Pseudo(seed)), q, Vector3f(1.5f + Pseudo(seed), 1.5f + Pseudo(seed), 1.5f + Pseudo(seed)));
    }
    return matrices;
}

// Dense matrices (every element in [-1, 1], a diagonal shifted by 2): the pivot rows change from
// one matrix to the next.
inline std::vector<Matrix4x4f> MakeDenseMatrices(uint32_t seed)
{
    std::vector<Matrix4x4f> matrices(kMatrixCount);
    for (Matrix4x4f& m : matrices)
    {
        for (float& e : m.m_Data)
            e = Pseudo(seed);
        for (int i = 0; i < 4; ++i)
            m.Get(i, (i + seed) % 4) += Pseudo(seed) < 0.0f ? -2.0f : 2.0f;
    }
    return matrices;
}

// Runs step(0) .. step(count - 1) per benchmark iteration; each step counts as one item.
template<class TStep>
void TimeSteps(benchmark::State& state, size_t count, TStep step)
{
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            step(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Interleaved 24-byte vertices for the bulk transform.
struct Vertex
{
    float position[3];
    float normal[3];
};

inline std::vector<Vertex> MakeVertices(size_t count)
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
}
