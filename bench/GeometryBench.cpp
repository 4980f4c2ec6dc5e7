// Culling geometry: boxes against a six-plane frustum with the scalar test and the packed
// four-planes-per-step test (the packed form should win where boxes pass most planes), and box
// transforms, the fast form against the eight-corner form and Eigen's AlignedBox::transformed.
#include <benchmark/benchmark.h>
#include <eigen3/Eigen/Geometry>
#include <vector>
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const size_t kBoxCount = 4096;

// One step of a linear congruential generator, mapped to [-1, 1). Dropping the low 8 bits leaves
// 24, which a float holds exactly, so the quotient can't round up to 1. A stepped state of
// 0x80000000 gives 8388608 / 16777216 * 2 - 1 = 0.
float Pseudo(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
}

std::vector<AABB> MakeBoxes()
{
    // The fixed seed gives every benchmark here the same boxes.
    uint32_t state = 3;
    std::vector<AABB> boxes(kBoxCount);
    for (AABB& box : boxes)
    {
        // Centres fall in [-60, 60) across and [-110, 10) in depth, so boxes can lie behind the
        // camera or past the far plane at 100.
        box.m_Center = Vector3f(Pseudo(state) * 60, Pseudo(state) * 60, Pseudo(state) * 60 - 50);
        box.m_Extent = Vector3f(1 + Pseudo(state) * 0.5f, 1 + Pseudo(state) * 0.5f, 1 + Pseudo(state) * 0.5f);
    }
    return boxes;
}

// Inward planes of a perspective camera at the origin looking down -z.
void MakeFrustumPlanes(Plane planes[6])
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    for (int i = 0; i < 3; ++i)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // Clip space keeps -w <= x <= w, and likewise y and z. Row 3 plus or minus row i turns
            // each bound into a plane with its positive side inside.
            Vector3f n(m.Get(3, 0) + sign * m.Get(i, 0), m.Get(3, 1) + sign * m.Get(i, 1), m.Get(3, 2) + sign * m.Get(i, 2));
            float d = m.Get(3, 3) + sign * m.Get(i, 3);
            // Scaling n and d alike leaves the plane in place and puts its distances in world
            // units.
            const float inverseLength = 1.0f / Magnitude(n);
            // Sign -1 fills the even slot and +1 the odd one: i = 1 with sign 1 gives 1 * 2 + 1 =
            // 3.
            planes[i * 2 + (sign + 1) / 2] = Plane(n * inverseLength, d * inverseLength);
        }
}

void CullScalar(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    Plane planes[6];
    MakeFrustumPlanes(planes);
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBPlanes(box, planes, 6);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}

void CullPacked(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    Plane planes[6];
    MakeFrustumPlanes(planes);
    // At four planes a group, six planes need two groups. They are packed before the loop, so the
    // packing isn't timed.
    OptimizedPlaneGroup groups[2];
    const int padded = PrepareOptimizedPlanes(planes, 6, groups);
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBOptimizedPlanes(box, groups, padded);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}

Matrix4x4f MakeTransform()
{
    Matrix4x4f m;
    // The quaternion has unit length (0.04 + 0.16 + 0.16 + 0.64 = 1), so it adds no scale of its
    // own.
    m.SetTranslationRotationScale(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.4f, 0.4f, 0.8f), Vector3f(2, 1, 3));
    return m;
}

template<void (*kTransform)(const AABB&, const Matrix4x4f&, AABB&)>
void TransformBoxes(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    std::vector<AABB> out(kBoxCount);
    const Matrix4x4f m = MakeTransform();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBoxCount; ++i)
            kTransform(boxes[i], m, out[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}

void TransformBoxes_Eigen(benchmark::State& state)
{
    const std::vector<AABB> source = MakeBoxes();
    std::vector<Eigen::AlignedBox3f> boxes, out(kBoxCount);
    for (const AABB& box : source)
    {
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        boxes.emplace_back(Eigen::Vector3f(lo.x, lo.y, lo.z), Eigen::Vector3f(hi.x, hi.y, hi.z));
    }
    const Matrix4x4f m = MakeTransform();
    Eigen::Affine3f transform;
    // Eigen maps a plain Matrix4f column by column, so m_Data must be column-major for this to be
    // the same transform.
    transform.matrix() = Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBoxCount; ++i)
            out[i] = boxes[i].transformed(transform);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
}

BENCHMARK(CullScalar);
BENCHMARK(CullPacked);
BENCHMARK(TransformBoxes<TransformAABB>)->Name("TransformAABB");
BENCHMARK(TransformBoxes<TransformAABBByCorners>)->Name("TransformAABBByCorners");
BENCHMARK(TransformBoxes_Eigen);

BENCHMARK_MAIN();
