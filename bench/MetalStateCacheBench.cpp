// The Metal device's state-object look-ups: 10^6 look-ups (250,000 per thread, 4 threads) of 500
// depth-stencil keys, all present, in the lock-free GfxDoubleCache the device keeps, against a
// std::unordered_map with the same hash under a std::shared_mutex.
// Run with repetitions, e.g. MetalStateCacheBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kKeyCount = 500;
constexpr int kThreads = 4;
// A thread goes round the key list 500 times: 250,000 / 500.
constexpr int kLookupsPerThread = 250000;

const std::vector<DepthStencilKey>& Keys()
{
    static const std::vector<DepthStencilKey> keys = [] {
        std::vector<DepthStencilKey> v;
        // i % 25 and i / 25 together give back i, so the 500 pairs of depth and stencil pointers
        // all differ, whatever the flags are. For i = 26 the pointers are 0x1010 and 0x9010, for i
        // = 51 they are 0x1010 and 0x9020.
        for (int i = 0; i < kKeyCount; ++i)
            v.push_back(MakeDepthStencilKey(reinterpret_cast<const DepthStateDesc*>(uintptr_t(0x1000 + 16 * (i % 25))),
                                            reinterpret_cast<const StencilStateDesc*>(uintptr_t(0x9000 + 16 * (i / 25))),
                                            i % 2 != 0,
                                            true,
                                            i % 3 == 0));
        return v;
    }();
    return keys;
}

// The value a key maps to: a stand-in pointer, never dereferenced.
MTLDepthStencilState* ValueOf(const DepthStencilKey& key)
{
    // For key 26 this gives 0x1010 ^ 0x901000 = 0x900010. The shift turns the stencil pointer's
    // steps of 16 into steps of 0x1000, clear of the depth pointer's steps, so no two keys share a
    // value and none maps to null.
    return reinterpret_cast<MTLDepthStencilState*>(uintptr_t(key.depth) ^ (uintptr_t(key.stencil) << 8));
}

MetalDepthStencilCache::Cache& Cache()
{
    static MetalDepthStencilCache::Cache* cache = [] {
        // Filled once, on the first call. The benchmark also calls Cache() ahead of its loop, so
        // filling is not part of the timing.
        auto* c = new MetalDepthStencilCache::Cache(kMemGfxDevice, true);
        for (const DepthStencilKey& key : Keys())
            c->Get(key, [](const DepthStencilKey& k) { return ValueOf(k); });
        return c;
    }();
    return *cache;
}

struct KeyEqual
{
    // Compares whole objects, padding included, so a key built another way must match byte for
    // byte to be found.
    bool operator()(const DepthStencilKey& a, const DepthStencilKey& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

void BM_Lookup_GfxDoubleCache(benchmark::State& state)
{
    MetalDepthStencilCache::Cache& cache = Cache();
    const std::vector<DepthStencilKey>& keys = Keys();
    // The four threads start at keys 0, 131, 262 and 393, so they do not walk the same keys in
    // step.
    size_t i = size_t(state.thread_index()) * 131;
    for (auto _ : state)
    {
        MTLDepthStencilState* value = cache.Get(keys[i % kKeyCount], [](const DepthStencilKey& k) { return ValueOf(k); });
        benchmark::DoNotOptimize(value);
        ++i;
    }
}
BENCHMARK(BM_Lookup_GfxDoubleCache)->Threads(kThreads)->Iterations(kLookupsPerThread)->UseRealTime();

void BM_Lookup_UnorderedMapSharedMutex(benchmark::State& state)
{
    static std::shared_mutex lock;
    // The first thread to arrive builds the map while the others wait at the static's
    // initialisation, before the timed loop.
    static const std::unordered_map<DepthStencilKey, MTLDepthStencilState*, GfxGenericHash, KeyEqual> map = [] {
        std::unordered_map<DepthStencilKey, MTLDepthStencilState*, GfxGenericHash, KeyEqual> m;
        for (const DepthStencilKey& key : Keys())
            m.emplace(key, ValueOf(key));
        return m;
    }();
    const std::vector<DepthStencilKey>& keys = Keys();
    size_t i = size_t(state.thread_index()) * 131;
    for (auto _ : state)
    {
        MTLDepthStencilState* value = nullptr;
        {
            // The inner scope ends the shared lock as soon as the pointer is copied out.
            std::shared_lock<std::shared_mutex> read(lock);
            auto found = map.find(keys[i % kKeyCount]);
            if (found != map.end())
                value = found->second;
        }
        benchmark::DoNotOptimize(value);
        ++i;
    }
}
BENCHMARK(BM_Lookup_UnorderedMapSharedMutex)->Threads(kThreads)->Iterations(kLookupsPerThread)->UseRealTime();

void SetUp()
{
    Cache();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
