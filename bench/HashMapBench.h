#pragma once
// Benchmark bodies shared by the engine translation unit (HashMapBench.cpp) and the Abseil one
// (peers/HashMapBenchAbsl.cpp), which is compiled with NDEBUG as Abseil's users build it.
// Integer keys follow instance IDs (negative even numbers); integer misses are the odd
// neighbours. Pointer keys are addresses of live objects from the engine's memory manager: either
// consecutive 256-byte objects of one block or objects allocated one by one with mixed sizes;
// misses are further objects of the same kind that are never inserted. Every size looks up the
// same number of keys drawn at random (kProbeCount), so that no size repeats a sequence short
// enough for the branch predictor to learn it.
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hash_map_bench
{
// Table sizes measured: 10^3, 2^12 and 2^16 elements.
#define VZ_HASH_BENCH_SIZES ->Arg(1000)->Arg(1 << 12)->Arg(1 << 16)

inline constexpr size_t kProbeCount = size_t(1) << 16;

// The keys inserted, in a shuffled order, and kProbeCount draws from them (hits) and from keys
// never inserted (misses).
struct IntKeys
{
    std::vector<int32_t> inserted;
    std::vector<int32_t> hits;
    std::vector<int32_t> misses;
};
IntKeys MakeIntKeys(size_t count);

enum PointerLayout
{
    kObjectArray, // consecutive 256-byte objects of one block
    kObjectHeap   // objects allocated one by one, 64 to 512 bytes
};

// Owns the objects whose addresses serve as keys; the members are as in IntKeys.
class PointerKeys
{
public:
    PointerKeys(size_t count, PointerLayout layout);
    ~PointerKeys();
    PointerKeys(const PointerKeys&) = delete;
    PointerKeys& operator=(const PointerKeys&) = delete;

    std::vector<const void*> inserted;
    std::vector<const void*> hits;
    std::vector<const void*> misses;

private:
    std::vector<char*> m_Blocks;
};

template<typename Table, typename Key>
void InsertKey(Table& table, const Key& key)
{
    if constexpr (requires { typename Table::mapped_type; })
        table.insert(typename Table::value_type(key, key));
    else
        table.insert(key);
}

template<typename Map>
void BM_Insert(benchmark::State& state)
{
    const IntKeys keys = MakeIntKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        Map map;
        for (int32_t key : keys.inserted)
            InsertKey(map, key);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.inserted.size()));
}

// Looks every probe key up once per iteration; the table holds the inserted keys.
template<typename Table, typename Key>
void FindAll(benchmark::State& state, const std::vector<Key>& inserted, const std::vector<Key>& probes)
{
    Table table;
    for (const Key& key : inserted)
        InsertKey(table, key);
    for (auto _ : state)
    {
        int64_t found = 0;
        for (const Key& key : probes)
            found += table.find(key) != table.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}

template<typename Map>
void BM_FindIntHit(benchmark::State& state)
{
    const IntKeys keys = MakeIntKeys(static_cast<size_t>(state.range(0)));
    FindAll<Map>(state, keys.inserted, keys.hits);
}

template<typename Map>
void BM_FindIntMiss(benchmark::State& state)
{
    const IntKeys keys = MakeIntKeys(static_cast<size_t>(state.range(0)));
    FindAll<Map>(state, keys.inserted, keys.misses);
}

template<typename Set, PointerLayout Layout>
void BM_FindPointerHit(benchmark::State& state)
{
    const PointerKeys keys(static_cast<size_t>(state.range(0)), Layout);
    FindAll<Set>(state, keys.inserted, keys.hits);
}

template<typename Set, PointerLayout Layout>
void BM_FindPointerMiss(benchmark::State& state)
{
    const PointerKeys keys(static_cast<size_t>(state.range(0)), Layout);
    FindAll<Set>(state, keys.inserted, keys.misses);
}

// IntMap maps int32_t to int32_t; PointerSet holds const void*. Used with hash_map_bench in scope.
#define VZ_HASH_INT_BENCHMARKS(IntMap)                                                                                                               \
    BENCHMARK_TEMPLATE(BM_Insert, IntMap) VZ_HASH_BENCH_SIZES;                                                                                       \
    BENCHMARK_TEMPLATE(BM_FindIntHit, IntMap) VZ_HASH_BENCH_SIZES;                                                                                   \
    BENCHMARK_TEMPLATE(BM_FindIntMiss, IntMap) VZ_HASH_BENCH_SIZES;

#define VZ_HASH_POINTER_BENCHMARKS(PointerSet)                                                                                                       \
    BENCHMARK_TEMPLATE(BM_FindPointerHit, PointerSet, kObjectArray) VZ_HASH_BENCH_SIZES;                                                             \
    BENCHMARK_TEMPLATE(BM_FindPointerMiss, PointerSet, kObjectArray) VZ_HASH_BENCH_SIZES;                                                            \
    BENCHMARK_TEMPLATE(BM_FindPointerHit, PointerSet, kObjectHeap) VZ_HASH_BENCH_SIZES;                                                              \
    BENCHMARK_TEMPLATE(BM_FindPointerMiss, PointerSet, kObjectHeap) VZ_HASH_BENCH_SIZES;
}
