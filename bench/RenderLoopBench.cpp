// The forward loop's item sort, in one run: the loops' introsort scheduled as a job (and waited
// for) against std::sort with the same opaque comparator over the same items, 10,000 and 50,000
// random items over random keys. Before measuring, the set-up checks that both orders are
// identical (the comparator is a total order on the items).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
// Each item refers to its object by index, and each object to its node, so the three vectors
// belong together. The constructor sizes nodes and objects up front and only appends to items.
struct Items
{
    explicit Items(int32_t count)
        : nodes(size_t(count))
        , objects(size_t(count))
    {
        // Seeded with the count, so JobSort and StdSort get identical items for the same argument.
        std::mt19937 random(static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            RenderNode& node = nodes[size_t(i)];
            // Clears the fields not set below, and any padding, so the comparator never reads
            // leftover values.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.lightmapIndex = node.dynamicLightmapIndex = uint16_t(0xFFFF - random() % 2);
            RenderObjectData& object = objects[size_t(i)];
            std::memset(static_cast<void*>(&object), 0, sizeof(object));
            object.nodeIndex = uint32_t(i);
            // Gives one of three queues: 2000, 2225 or 2450. So few values make ties common and
            // push the comparison on to later keys.
            object.renderQueue = uint16_t(2000 + random() % 3 * 225);
            object.materialKey = uint32_t(random() % 256) << 20;
            // Distances run from 0 down to -999.99 in steps of 0.01.
            object.sortDistance = -float(random() % 100000) * 0.01f;
            object.instancingKey = uint32_t(random() % 8);
            // The index is unique to each item, while the first-pass flag is set on about three in
            // four.
            items.push_back({nullptr, uint32_t(i), uint32_t(random() % 2) | (random() % 4 == 0 ? 0u : uint32_t(ForwardDrawItem::kFirstPass))});
        }
    }
    // Holds bare pointers into the vectors, so this object must outlive every sort that uses the
    // context.
    ForwardSortContext Context() const { return {objects.data(), nodes.data(), true}; }

    std::vector<RenderNode> nodes;
    std::vector<RenderObjectData> objects;
    std::vector<ForwardDrawItem> items;
};

// The sizes are compared first, so memcmp never reads past the shorter vector.
bool SameOrder(const std::vector<ForwardDrawItem>& a, const std::vector<ForwardDrawItem>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ForwardDrawItem)) == 0;
}

void JobSort(benchmark::State& state)
{
    const Items items(int32_t(state.range(0)));
    std::vector<ForwardDrawItem> work = items.items, reference = items.items;
    std::sort(reference.begin(), reference.end(), ForwardOpaqueLess{items.Context()});
    // The empty fence means the sort waits for no earlier job. This untimed run is compared with
    // the std::sort order, and on a mismatch the benchmark returns before its loop.
    JobFence fence = ScheduleForwardSort(work.data(), uint32_t(work.size()), items.Context(), true, JobFence());
    CompleteJobFence(fence);
    if (!SameOrder(work, reference))
    {
        state.SkipWithError("the job sort's order differs from std::sort's");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // Restores the unsorted order with the clock stopped; otherwise every iteration after the
        // first would sort sorted input.
        work = items.items;
        state.ResumeTiming();
        fence = ScheduleForwardSort(work.data(), uint32_t(work.size()), items.Context(), true, JobFence());
        // The job sorts work in place, so it must finish before the next iteration overwrites that
        // vector.
        CompleteJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdSort(benchmark::State& state)
{
    const Items items(int32_t(state.range(0)));
    std::vector<ForwardDrawItem> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = items.items;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), ForwardOpaqueLess{items.Context()});
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(JobSort)->Arg(10000)->Arg(50000);
BENCHMARK(StdSort)->Arg(10000)->Arg(50000);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] {
        // Static initializers run before the job system starts, and both come before JobSort
        // schedules anything.
        ExecuteStaticInitializations();
        InitializeJobSystem();
    });
}
