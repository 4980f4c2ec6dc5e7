// The 2D engine's foundations: the small-block pool against malloc and free of the same sizes,
// and bounding-box tree queries over 10,000 proxies against a brute-force scan of their boxes.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2AabbTree.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "bench/BenchMain.h"

namespace
{
// The sizes of a world's small objects: shapes, attachments, proxies, bodies, contacts.
constexpr int32_t kSizes[] = {24, 48, 96, 160, 176, 224, 320, 640};
constexpr int32_t kLiveBlocks = 256;

void PoolAllocateFree(benchmark::State& state)
{
    b2SmallBlockPool pool(kMemPhysics2D);
    void* blocks[kLiveBlocks];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kLiveBlocks; ++i)
            blocks[i] = pool.Allocate(kSizes[i % 8]);
        benchmark::DoNotOptimize(blocks);
        for (int32_t i = kLiveBlocks - 1; i >= 0; --i)
            pool.Free(blocks[i], kSizes[i % 8]);
    }
    state.SetItemsProcessed(state.iterations() * kLiveBlocks);
}
BENCHMARK(PoolAllocateFree);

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

struct TreeScene
{
    b2AabbTree tree;
    std::vector<int32_t> leaves;
    std::vector<b2Bounds> queries;

    TreeScene()
    {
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
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
