// Eigen and GLM for MathBench, compiled with NDEBUG as their users build them; the engine side
// stays in MathBench.cpp under the project's own flags. All three libraries store matrices
// column-major, so the inputs convert element for element.
#ifndef NDEBUG
#define NDEBUG
#endif
#include <eigen3/Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <cstring>
#include "bench/MathBench.h"

namespace
{
using namespace math_bench;

// The type of out picks the overload, which is how Convert stays the same for every matrix type.
inline void ConvertMatrix(const Matrix4x4f& m, Eigen::Matrix4f& out)
{
    // Map only views the sixteen floats in place; the assignment makes the copy that out owns.
    out = Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
}
inline void ConvertMatrix(const Matrix4x4f& m, Eigen::Affine3f& out)
{
    // Affine3f keeps a full 4x4 matrix, so the last row is copied as well.
    out.matrix() = Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
}
inline void ConvertMatrix(const Matrix4x4f& m, glm::mat4& out)
{
    out = glm::make_mat4(m.m_Data);
}

template<class TMatrix>
std::vector<TMatrix> Convert(const std::vector<Matrix4x4f>& source)
{
    std::vector<TMatrix> out(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        ConvertMatrix(source[i], out[i]);
    return out;
}

// op(base, a[i], b[i], r[i]) over the matrix sets; base is one fixed matrix.
template<class TMatrix, class TOp>
void Products(benchmark::State& state, TOp op)
{
    // Conversion finishes before TimeSteps is called, so the steps work only on the library's own
    // types.
    const auto a = Convert<TMatrix>(MakeMatrices(1)), b = Convert<TMatrix>(MakeMatrices(2));
    const TMatrix base = Convert<TMatrix>(MakeMatrices(3))[0];
    std::vector<TMatrix> r(kMatrixCount);
    // Results go to a vector apart from the inputs, which the noalias() products rely on.
    TimeSteps(state, kMatrixCount, [&](size_t i) { op(base, a[i], b[i], r[i]); });
}

// source needs at least kMatrixCount matrices, since the step index that sizes r also reads a.
template<class TMatrix, class TOp>
void Inverses(benchmark::State& state, const std::vector<Matrix4x4f>& source, TOp op)
{
    const auto a = Convert<TMatrix>(source);
    std::vector<TMatrix> r(kMatrixCount);
    TimeSteps(state, kMatrixCount, [&](size_t i) { op(a[i], r[i]); });
}

// ---- products ----
void Multiply_Eigen(benchmark::State& state)
{
    // noalias() writes the product straight into r; without it Eigen would fill a temporary first
    // and then copy.
    Products<Eigen::Matrix4f>(state, [](const auto&, const auto& a, const auto& b, auto& r) { r.noalias() = a * b; });
}
void Multiply_GLM(benchmark::State& state)
{
    Products<glm::mat4>(state, [](const auto&, const auto& a, const auto& b, auto& r) { r = a * b; });
}
void MultiplyArrayWithBase_Eigen(benchmark::State& state)
{
    // Evaluated left to right as (base * a) * b, so each step costs two full matrix products.
    Products<Eigen::Matrix4f>(state, [](const auto& base, const auto& a, const auto& b, auto& r) { r.noalias() = base * a * b; });
}
void MultiplyArrayWithBase_GLM(benchmark::State& state)
{
    Products<glm::mat4>(state, [](const auto& base, const auto& a, const auto& b, auto& r) { r = base * a * b; });
}

// ---- inverses ----
const auto kEigenInverse = [](const Eigen::Matrix4f& a, Eigen::Matrix4f& r) { r = a.inverse(); };
// The general and dense runs share this operation, so they differ only in their input matrices.
const auto kGlmInverse = [](const glm::mat4& a, glm::mat4& r) { r = glm::inverse(a); };

void InvertGeneral_Eigen(benchmark::State& state)
{
    Inverses<Eigen::Matrix4f>(state, MakeMatrices(4), kEigenInverse);
}
void InvertGeneral_GLM(benchmark::State& state)
{
    Inverses<glm::mat4>(state, MakeMatrices(4), kGlmInverse);
}
void InvertGeneralDense_Eigen(benchmark::State& state)
{
    Inverses<Eigen::Matrix4f>(state, MakeDenseMatrices(7), kEigenInverse);
}
void InvertGeneralDense_GLM(benchmark::State& state)
{
    Inverses<glm::mat4>(state, MakeDenseMatrices(7), kGlmInverse);
}
void InvertAffine_Eigen(benchmark::State& state)
{
    // The Affine hint lets Eigen invert the 3x3 linear part and derive the translation from it,
    // which is right only while the last row is 0 0 0 1.
    Inverses<Eigen::Affine3f>(state, MakeMatrices(5), [](const Eigen::Affine3f& a, Eigen::Affine3f& r) { r = a.inverse(Eigen::Affine); });
}
void InvertAffine_GLM(benchmark::State& state)
{
    // affineInverse relies on the same last row, though the mat4 type does not state it.
    Inverses<glm::mat4>(state, MakeMatrices(5), [](const glm::mat4& a, glm::mat4& r) { r = glm::affineInverse(a); });
}

// ---- bulk vertex transform: positions and normals of interleaved 24-byte vertices ----
template<class TOp>
void Vertices(benchmark::State& state, TOp op)
{
    // The count comes from the Arg given at registration, and sizes the input, the output and the
    // steps alike.
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Vertex> in = MakeVertices(count);
    std::vector<Vertex> out(count);
    TimeSteps(state, count, [&](size_t i) { op(in[i], out[i]); });
}

void TransformVertices_Eigen(benchmark::State& state)
{
    Eigen::Affine3f m;
    ConvertMatrix(MakeMatrices(6)[0], m);
    // Normals are directions, so they go through the 3x3 part alone and the translation never
    // reaches them. It is extracted once, ahead of the timed steps.
    const Eigen::Matrix3f linear = m.linear();
    Vertices(state, [&](const Vertex& in, Vertex& out) {
        // The maps read and write the vertex's floats in place; an affine transform times a
        // 3-vector adds the translation itself.
        Eigen::Map<Eigen::Vector3f>(out.position) = m * Eigen::Map<const Eigen::Vector3f>(in.position);
        Eigen::Map<Eigen::Vector3f>(out.normal) = linear * Eigen::Map<const Eigen::Vector3f>(in.normal);
    });
}

void TransformVertices_GLM(benchmark::State& state)
{
    glm::mat4 m;
    ConvertMatrix(MakeMatrices(6)[0], m);
    const glm::mat3 linear(m);
    Vertices(state, [&](const Vertex& in, Vertex& out) {
        // With w = 1 the translation column is added in; the outer vec3 drops w without dividing,
        // which suits an affine matrix.
        const glm::vec3 p = glm::vec3(m * glm::vec4(in.position[0], in.position[1], in.position[2], 1.0f));
        const glm::vec3 n = linear * glm::vec3(in.normal[0], in.normal[1], in.normal[2]);
        // A vec3 is three packed floats, so each copy fills 12 of the vertex's 24 bytes.
        std::memcpy(out.position, &p, sizeof(p));
        std::memcpy(out.normal, &n, sizeof(n));
    });
}
}

BENCHMARK(Multiply_Eigen);
BENCHMARK(Multiply_GLM);
BENCHMARK(MultiplyArrayWithBase_Eigen);
BENCHMARK(MultiplyArrayWithBase_GLM);
BENCHMARK(InvertGeneral_Eigen);
BENCHMARK(InvertGeneral_GLM);
BENCHMARK(InvertGeneralDense_Eigen);
BENCHMARK(InvertGeneralDense_GLM);
BENCHMARK(InvertAffine_Eigen);
BENCHMARK(InvertAffine_GLM);
// At 24 bytes a vertex, 1000 vertices take 24 kB and 100000 take 2.4 MB, for the input and again
// for the output.
BENCHMARK(TransformVertices_Eigen)->Arg(1000)->Arg(100000);
BENCHMARK(TransformVertices_GLM)->Arg(1000)->Arg(100000);
