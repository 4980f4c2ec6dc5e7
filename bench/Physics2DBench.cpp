// The 2D engine: the small-block pool against malloc and free of the same sizes, bounding-box
// tree queries over 10,000 proxies against a brute-force scan of their boxes, and contact
// manifolds of box and polygon pairs against GJK distance on the same pairs.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2AabbTree.h"
#include "External/Box2D/Box2D/Collision/b2Distance.h"
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "bench/BenchMain.h"

namespace
{
// The sizes of a world's small objects: shapes, attachments, proxies, bodies, contacts.
constexpr int32_t kSizes[] = {24, 48, 96, 160, 176, 224, 320, 640};
// With eight sizes taken in turn, 256 live blocks are 32 of each size.
constexpr int32_t kLiveBlocks = 256;

// The pool is built once, before the timed loop, so later iterations allocate from a pool that has
// already served the same sizes. An item in the reported rate is one block allocated and freed.
void PoolAllocateFree(benchmark::State& state)
{
    b2SmallBlockPool pool(kMemPhysics2D);
    void* blocks[kLiveBlocks];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kLiveBlocks; ++i)
            blocks[i] = pool.Allocate(kSizes[i % 8]);
        benchmark::DoNotOptimize(blocks);
        // Blocks go back in the reverse of the order they were taken. Free is given the size
        // again, so the index must pick the same entry as in the allocation: block 255 is 255 % 8
        // = 7, thus 640 bytes both times.
        for (int32_t i = kLiveBlocks - 1; i >= 0; --i)
            pool.Free(blocks[i], kSizes[i % 8]);
    }
    state.SetItemsProcessed(state.iterations() * kLiveBlocks);
}
BENCHMARK(PoolAllocateFree);

// Keeps the sizes, the number of live blocks and the reverse freeing order of PoolAllocateFree, so
// that the two rates differ by the allocator alone. Change both together.
void MallocFree(benchmark::State& state)
{
    void* blocks[kLiveBlocks];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kLiveBlocks; ++i)
            blocks[i] = std::malloc(size_t(kSizes[i % 8]));
        benchmark::DoNotOptimize(blocks);
        for (int32_t i = kLiveBlocks - 1; i >= 0; --i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kLiveBlocks);
}
BENCHMARK(MallocFree);

constexpr int32_t kProxyCount = 10000;
constexpr int32_t kQueryCount = 256;

// The tree and the queries put to it. Leaves holds the id AddLeaf returned for each box, through
// which BruteForceQuery gets the boxes back out of the tree.
struct TreeScene
{
    b2AabbTree tree;
    std::vector<int32_t> leaves;
    std::vector<b2Bounds> queries;

    TreeScene()
    {
        // A fixed seed, so repeated runs of one build query the same scene. Boxes average 1.1 a
        // side at 10,000 / (500 * 500) = 0.04 per unit area, so a 4 by 4 query meets about (4 +
        // 1.1)^2 * 0.04, or one box, before any margin the tree adds.
        std::mt19937 random(2026);
        std::uniform_real_distribution<float> place(0.0f, 500.0f);
        std::uniform_real_distribution<float> size(0.2f, 2.0f);
        for (int32_t i = 0; i < kProxyCount; ++i)
        {
            const b2Vector lower(place(random), place(random));
            leaves.push_back(tree.AddLeaf(b2Bounds{lower, lower + b2Vector(size(random), size(random))}, nullptr));
        }
        for (int32_t i = 0; i < kQueryCount; ++i)
        {
            const b2Vector lower(place(random), place(random));
            queries.push_back(b2Bounds{lower, lower + b2Vector(4.0f, 4.0f)});
        }
    }
};

// Built on the first call and then shared, so both query benchmarks search one tree. They call it
// ahead of their timed loops, which keeps the building out of the measurement.
TreeScene& Scene()
{
    static TreeScene scene;
    return scene;
}

void TreeQuery(benchmark::State& state)
{
    const TreeScene& scene = Scene();
    int64_t found = 0;
    for (auto _ : state)
        for (const b2Bounds& query : scene.queries)
            scene.tree.Query(query, [&](int32_t) {
                ++found;
                return true;
            });
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueryCount);
}
BENCHMARK(TreeQuery);

void BruteForceQuery(benchmark::State& state)
{
    const TreeScene& scene = Scene();
    // The boxes are copied out of the tree before timing, leaving only overlap tests in the loop:
    // 256 * 10,000 = 2,560,000 per iteration. They are the tree's own fat bounds, not the tighter
    // boxes given to AddLeaf.
    std::vector<b2Bounds> boxes;
    for (int32_t leaf : scene.leaves)
        boxes.push_back(scene.tree.GetFatBounds(leaf));
    int64_t found = 0;
    for (auto _ : state)
        for (const b2Bounds& query : scene.queries)
            for (const b2Bounds& box : boxes)
                found += b2Overlap(box, query) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueryCount);
}
BENCHMARK(BruteForceQuery);
constexpr int32_t kPairCount = 1024;

// Touching or nearly touching pairs of one polygon against another, at random poses.
struct PolygonPairs
{
    b2PolygonShape a;
    b2PolygonShape b;
    std::vector<b2Pose> posesA;
    std::vector<b2Pose> posesB;

    PolygonPairs(const b2PolygonShape& first, const b2PolygonShape& second)
        : a(first)
        , b(second)
    {
        // Every instance starts from the same seed, so the box pairs and the polygon pairs get
        // identical poses and differ in their shapes only.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> offset(-1.2f, 1.2f);
        std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
        for (int32_t i = 0; i < kPairCount; ++i)
        {
            // A only turns about the origin, while B is also shifted by up to 1.2 on each axis.
            // For the boxes the extreme shift is 1.70 between centres against a corner reach of
            // about 0.71 each, so some pairs are apart and others overlap deeply.
            posesA.push_back(b2Pose(b2Vector(0.0f, 0.0f), b2Rotation::FromAngle(angle(random))));
            posesB.push_back(b2Pose(b2Vector(offset(random), offset(random)), b2Rotation::FromAngle(angle(random))));
        }
    }
};

PolygonPairs& BoxPairs()
{
    static PolygonPairs pairs(b2_test::MakeBox(0.5f, 0.5f, 0.01f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    return pairs;
}

// Only the first shape has six corners; the second has five, so the two sides of a pair are never
// the same polygon.
PolygonPairs& HexagonPairs()
{
    static PolygonPairs pairs(
        b2_test::MakePolygon({{1.0f, 0.0f}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1.0f, 0.0f}, {-0.5f, -0.87f}, {0.5f, -0.87f}}, 0.01f),
        b2_test::MakePolygon({{0.6f, -0.4f}, {0.8f, 0.3f}, {0.1f, 0.7f}, {-0.7f, 0.4f}, {-0.5f, -0.5f}}, 0.01f));
    return pairs;
}

void Manifolds(benchmark::State& state, PolygonPairs& pairs)
{
    int64_t points = 0;
    for (auto _ : state)
        for (int32_t i = 0; i < kPairCount; ++i)
        {
            // A fresh manifold for each pair, so nothing carries over from the one before. Summing
            // the point counts gives the loop a result that has to be computed.
            b2ContactManifold manifold;
            b2ManifoldPolygonPolygon(manifold, pairs.a, pairs.posesA[size_t(i)], pairs.b, pairs.posesB[size_t(i)]);
            points += manifold.m_PointCount;
        }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(state.iterations() * kPairCount);
}

void Distances(benchmark::State& state, PolygonPairs& pairs)
{
    // The shapes are the same for all pairs, so the proxies are filled once outside the timing and
    // only the poses change in the loop.
    b2DistanceQuery query;
    SetFromShape(query.m_ProxyA, pairs.a, 0);
    SetFromShape(query.m_ProxyB, pairs.b, 0);
    query.m_UseRadii = true;
    float total = 0.0f;
    for (auto _ : state)
        for (int32_t i = 0; i < kPairCount; ++i)
        {
            query.m_PoseA = pairs.posesA[size_t(i)];
            query.m_PoseB = pairs.posesB[size_t(i)];
            // The cache is zeroed for each pair, so GJK starts cold instead of from the simplex of
            // an unrelated pair.
            b2GjkCache cache{};
            b2DistanceResult result;
            b2GjkDistance(result, cache, query);
            total += result.m_Distance;
        }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kPairCount);
}

void BoxManifolds(benchmark::State& state)
{
    Manifolds(state, BoxPairs());
}
BENCHMARK(BoxManifolds);

void BoxDistances(benchmark::State& state)
{
    Distances(state, BoxPairs());
}
BENCHMARK(BoxDistances);

void PolygonManifolds(benchmark::State& state)
{
    Manifolds(state, HexagonPairs());
}
BENCHMARK(PolygonManifolds);

void PolygonDistances(benchmark::State& state)
{
    Distances(state, HexagonPairs());
}
BENCHMARK(PolygonDistances);
}

int main(int argc, char** argv)
{
    // No set-up function is passed, since the benchmarks here build the pool, tree and shapes they
    // need themselves.
    return RunBenchmarks(argc, argv);
}
