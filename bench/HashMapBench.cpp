// hash_map and hash_set lookups against Abseil's flat_hash_map and flat_hash_set (in
// peers/HashMapBenchAbsl.cpp), Google's dense_hash_map and dense_hash_set (peers/HashMapBenchDense.cpp;
// both built with NDEBUG) and std::unordered_map, all in one process:
// integer keys and pointer keys, hits and misses, at 10^3, 2^12 and 2^16 elements. Run with
// repetitions and random interleaving, e.g.
//   HashMapBench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//                --benchmark_report_aggregates_only=true
#include "bench/HashMapBench.h"
#include <algorithm>
#include <random>
#include <unordered_map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Threads/CurrentThread.h"
#include "bench/BenchMain.h"

namespace hash_map_bench
{
namespace
{
template<typename Key>
std::vector<Key> Draw(const std::vector<Key>& from, std::mt19937& random)
{
    std::vector<Key> drawn(kProbeCount);
    std::uniform_int_distribution<size_t> pick(0, from.size() - 1);
    for (Key& key : drawn)
        key = from[pick(random)];
    return drawn;
}
}

IntKeys MakeIntKeys(size_t count)
{
    IntKeys keys;
    std::vector<int32_t> absent;
    for (size_t i = 0; i < count; ++i)
    {
        keys.inserted.push_back(-10 - 2 * static_cast<int32_t>(i));
        absent.push_back(keys.inserted.back() + 1);
    }
    std::mt19937 random(42);
    std::shuffle(keys.inserted.begin(), keys.inserted.end(), random);
    keys.hits = Draw(keys.inserted, random);
    keys.misses = Draw(absent, random);
    return keys;
}

PointerKeys::PointerKeys(size_t count, PointerLayout layout)
{
    std::vector<const void*> objects;
    std::mt19937 random(7);
    if (layout == kObjectArray)
    {
        const size_t kObjectSize = 256;
        m_Blocks.push_back(static_cast<char*>(VZ_MALLOC(kMemBaseObject, 2 * count * kObjectSize)));
        for (size_t i = 0; i < 2 * count; ++i)
            objects.push_back(m_Blocks[0] + i * kObjectSize);
    }
    else
    {
        std::uniform_int_distribution<size_t> size(64, 512);
        for (size_t i = 0; i < 2 * count; ++i)
        {
            m_Blocks.push_back(static_cast<char*>(VZ_MALLOC(kMemBaseObject, size(random))));
            objects.push_back(m_Blocks.back());
        }
    }
    std::shuffle(objects.begin(), objects.end(), random);
    inserted.assign(objects.begin(), objects.begin() + count);
    const std::vector<const void*> absent(objects.begin() + count, objects.end());
    hits = Draw(inserted, random);
    misses = Draw(absent, random);
}

PointerKeys::~PointerKeys()
{
    for (char* block : m_Blocks)
        VZ_FREE(kMemBaseObject, block);
}
}

namespace
{
using namespace hash_map_bench;

typedef hash_map<int32_t, int32_t> EngineMap;
typedef hash_set<const void*> EngineSet;
typedef std::unordered_map<int32_t, int32_t> StdMap;

// The engine's tables, bucket layout and probing unchanged, under a hash that spreads every key
// bit over the index bits (the high half of a 64-bit product): what is left against Abseil is
// the layout's cost, the rest is the fixed hash functions'.
struct SpreadHash
{
    static uint32_t Spread(uint64_t key) { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32); }
    uint32_t operator()(int32_t key) const { return Spread(uint32_t(key)); }
    uint32_t operator()(const void* key) const { return Spread(reinterpret_cast<uintptr_t>(key)); }
};
typedef hash_map<int32_t, int32_t, SpreadHash> EngineMapSpreadHash;
typedef hash_set<const void*, SpreadHash> EngineSetSpreadHash;

VZ_HASH_INT_BENCHMARKS(EngineMap)
VZ_HASH_POINTER_BENCHMARKS(EngineSet)
VZ_HASH_INT_BENCHMARKS(EngineMapSpreadHash)
VZ_HASH_POINTER_BENCHMARKS(EngineSetSpreadHash)
VZ_HASH_INT_BENCHMARKS(StdMap)
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
