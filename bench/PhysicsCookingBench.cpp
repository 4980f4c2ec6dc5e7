// Cooking collision meshes, in one run on the same data:
// - a 10,000-triangle height grid (a 50 x 100 cell grid of gentle waves) cooked by the physics kit
//   into its triangle mesh bytes and read back (the tree of bounds over the triangles), against
//   Bullet's btBvhTriangleMeshShape built over the same vertices and indices (its quantised tree);
// - the hull of 1,000 points on a sphere cooked by the kit (at most 255 vertices) and read back,
//   against Bullet's btConvexHullComputer over the same points (the exact hull).
// - the hull of random clouds (1,000 and 200,000 points, in a cube and on a sphere) cooked by the
//   kit, against Bullet's btConvexHullComputer over the same points.
// Each iteration checks its answer: the kit's mesh keeps 10,000 triangles and Bullet's tree covers
// the grid; the kit's hull keeps at most 255 vertices, Bullet's hull has vertices. Counter: the
// time per triangle or point.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <LinearMath/btConvexHullComputer.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace
{
constexpr int kCellsX = 50, kCellsZ = 100; // 2 triangles a cell: 10,000
constexpr int kTriangles = kCellsX * kCellsZ * 2;
constexpr int kPoints = 1000;

struct Allocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void deallocate(void* ptr) override { std::free(ptr); }
};
struct Errors : physx::PxErrorCallback
{
    void reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) override { std::fprintf(stderr, "kit: %s\n", message); }
};

struct Bytes : physx::PxOutputStream, physx::PxInputStream
{
    physx::PxU32 write(const void* source, physx::PxU32 count) override
    {
        data.insert(data.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    physx::PxU32 read(void* destination, physx::PxU32 count) override
    {
        const physx::PxU32 n = std::min(count, physx::PxU32(data.size() - position));
        if (n > 0)
            std::memcpy(destination, data.data() + position, n);
        position += n;
        return n;
    }
    std::vector<uint8_t> data;
    size_t position = 0;
};

struct Kit
{
    Kit()
    {
        foundation = physx::PxCreateFoundation(physx::PX_FOUNDATION_VERSION, allocator, errors);
        physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
    }
    ~Kit()
    {
        physics->release();
        foundation->release();
    }
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
};

struct Grid
{
    Grid()
    {
        for (int z = 0; z <= kCellsZ; ++z)
            for (int x = 0; x <= kCellsX; ++x)
                points.push_back(float(x)), points.push_back(0.3f * std::sin(0.4f * float(x)) * std::cos(0.3f * float(z))),
                    points.push_back(float(z));
        for (int z = 0; z < kCellsZ; ++z)
            for (int x = 0; x < kCellsX; ++x)
            {
                const int a = z * (kCellsX + 1) + x, b = a + 1, c = a + kCellsX + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
    }
    std::vector<float> points;
    std::vector<int> indices;
};

std::vector<float> SpherePoints()
{
    std::vector<float> points;
    // a golden-angle spiral: evenly spread, every point on the hull
    for (int i = 0; i < kPoints; ++i)
    {
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(kPoints);
        const float r = std::sqrt(1.0f - y * y), angle = 2.3999632f * float(i);
        points.push_back(r * std::cos(angle)), points.push_back(y), points.push_back(r * std::sin(angle));
    }
    return points;
}

// Random points (a fixed seed): inside the cube [-1, 1]^3, or on the unit sphere.
std::vector<float> RandomPoints(int count, bool onSphere)
{
    std::vector<float> points;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    while (int(points.size()) < 3 * count)
    {
        float x = next(), y = next(), z = next();
        const float length = std::sqrt(x * x + y * y + z * z);
        if (onSphere && (length > 1.0f || length < 1e-3f))
            continue;
        if (onSphere)
            x /= length, y /= length, z /= length;
        points.push_back(x), points.push_back(y), points.push_back(z);
    }
    return points;
}

void Cooking_KitTriangleMesh10k(benchmark::State& state)
{
    Kit kit;
    const Grid grid;
    physx::PxTriangleMeshDesc desc;
    desc.points.count = physx::PxU32(grid.points.size() / 3);
    desc.points.data = grid.points.data();
    desc.triangles.count = physx::PxU32(grid.indices.size() / 3);
    desc.triangles.data = grid.indices.data();
    for (auto _ : state)
    {
        Bytes bytes;
        if (!physx::PxCookTriangleMesh(desc, bytes))
        {
            state.SkipWithError("the kit did not cook the grid");
            return;
        }
        physx::PxTriangleMesh* mesh = kit.physics->createTriangleMesh(bytes);
        if (mesh == nullptr || mesh->getNbTriangles() != kTriangles)
        {
            state.SkipWithError("the kit's mesh lost triangles");
            return;
        }
        mesh->release();
    }
    state.counters["per triangle"] =
        benchmark::Counter(double(state.iterations()) * kTriangles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Cooking_BulletBvhTriangleMesh10k(benchmark::State& state)
{
    const Grid grid;
    btTriangleIndexVertexArray array(kTriangles,
                                     const_cast<int*>(grid.indices.data()),
                                     3 * sizeof(int),
                                     int(grid.points.size() / 3),
                                     const_cast<float*>(grid.points.data()),
                                     3 * sizeof(float));
    for (auto _ : state)
    {
        btBvhTriangleMeshShape shape(&array, true, true);
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
        if (shape.getLocalAabbMax().x() < float(kCellsX) - 1e-3f)
        {
            state.SkipWithError("Bullet's tree does not cover the grid");
            return;
        }
    }
    state.counters["per triangle"] =
        benchmark::Counter(double(state.iterations()) * kTriangles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void KitHull(benchmark::State& state, const std::vector<float>& points)
{
    Kit kit;
    const int count = int(points.size() / 3);
    physx::PxConvexMeshDesc desc;
    desc.points.count = physx::PxU32(count);
    desc.points.data = points.data();
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
    for (auto _ : state)
    {
        Bytes bytes;
        if (!physx::PxCookConvexMesh(desc, bytes))
        {
            state.SkipWithError("the kit did not cook the hull");
            return;
        }
        physx::PxConvexMesh* hull = kit.physics->createConvexMesh(bytes);
        if (hull == nullptr || hull->getNbVertices() > 255)
        {
            state.SkipWithError("the kit's hull is missing or too large");
            return;
        }
        hull->release();
    }
    state.counters["per point"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BulletHull(benchmark::State& state, const std::vector<float>& points)
{
    const int count = int(points.size() / 3);
    for (auto _ : state)
    {
        btConvexHullComputer hull;
        hull.compute(points.data(), 3 * sizeof(float), count, 0.0f, 0.0f);
        if (hull.vertices.size() == 0)
        {
            state.SkipWithError("Bullet found no hull");
            return;
        }
    }
    state.counters["per point"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Cooking_KitHull1000(benchmark::State& state)
{
    KitHull(state, SpherePoints());
}
void Cooking_BulletConvexHullComputer1000(benchmark::State& state)
{
    BulletHull(state, SpherePoints());
}
// state.range(0): the point count; state.range(1): 1 on the sphere, 0 in the cube.
void Cooking_KitHullRandom(benchmark::State& state)
{
    KitHull(state, RandomPoints(int(state.range(0)), state.range(1) != 0));
}
void Cooking_BulletConvexHullComputerRandom(benchmark::State& state)
{
    BulletHull(state, RandomPoints(int(state.range(0)), state.range(1) != 0));
}

BENCHMARK(Cooking_KitTriangleMesh10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Cooking_BulletBvhTriangleMesh10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Cooking_KitHull1000)->Unit(benchmark::kMillisecond);
BENCHMARK(Cooking_BulletConvexHullComputer1000)->Unit(benchmark::kMillisecond);
BENCHMARK(Cooking_KitHullRandom)->ArgsProduct({{1000, 200000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Cooking_BulletConvexHullComputerRandom)->ArgsProduct({{1000, 200000}, {0, 1}})->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
