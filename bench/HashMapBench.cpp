// hash_map insert and find against std::unordered_map and, when available, Abseil's
// flat_hash_map, all in one process. Keys follow instance IDs (negative even numbers), looked up
// in a shuffled order; misses use odd keys that are never inserted.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Containers/hash_map.h"
#if VZ_HAVE_ABSL
#include <absl/container/flat_hash_map.h>
#endif

namespace
{
typedef hash_map<int32_t, int32_t> EngineMap;
typedef std::unordered_map<int32_t, int32_t> StdMap;
#if VZ_HAVE_ABSL
typedef absl::flat_hash_map<int32_t, int32_t> AbslMap;
#endif

std::vector<int32_t> InstanceIDs(size_t count)
{
    std::vector<int32_t> ids(count);
    for (size_t i = 0; i < count; ++i)
        ids[i] = -10 - 2 * static_cast<int32_t>(i);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
    return ids;
}

template<typename Map>
void BM_Insert(benchmark::State& state)
{
    const std::vector<int32_t> ids = InstanceIDs(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        Map map;
        for (int32_t id : ids)
            map.insert(typename Map::value_type(id, id));
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}

template<typename Map>
void Find(benchmark::State& state, int32_t keyOffset)
{
    const std::vector<int32_t> ids = InstanceIDs(static_cast<size_t>(state.range(0)));
    Map map;
    for (int32_t id : ids)
        map.insert(typename Map::value_type(id, id));
    for (auto _ : state)
    {
        int64_t found = 0;
        for (int32_t id : ids)
            found += map.find(id + keyOffset) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}

template<typename Map>
void BM_FindHit(benchmark::State& state)
{
    Find<Map>(state, 0);
}

template<typename Map>
void BM_FindMiss(benchmark::State& state)
{
    Find<Map>(state, 1);
}

#define VZ_HASH_MAP_BENCHMARKS(Map)                                 \
    BENCHMARK_TEMPLATE(BM_Insert, Map)->Arg(1 << 10)->Arg(1 << 16);   \
    BENCHMARK_TEMPLATE(BM_FindHit, Map)->Arg(1 << 10)->Arg(1 << 16);  \
    BENCHMARK_TEMPLATE(BM_FindMiss, Map)->Arg(1 << 10)->Arg(1 << 16);

VZ_HASH_MAP_BENCHMARKS(EngineMap)
VZ_HASH_MAP_BENCHMARKS(StdMap)
#if VZ_HAVE_ABSL
VZ_HASH_MAP_BENCHMARKS(AbslMap)
#endif
}

BENCHMARK_MAIN();
