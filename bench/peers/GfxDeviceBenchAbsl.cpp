// Abseil's flat_hash_map under a std::shared_mutex, the peer of the texture-ID map in
// GfxDeviceBench, compiled with NDEBUG as Abseil's users build it.
#ifndef NDEBUG
#define NDEBUG
#endif
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <mutex>
#include <shared_mutex>
#include "bench/GfxDeviceBench.h"

namespace
{
using namespace gfx_device_bench;

void BM_GetResource_AbslSharedMutex(benchmark::State& state)
{
    static std::shared_mutex lock;
    // Built once, by whichever thread arrives first while the others wait, then const, so the lock
    // is only ever taken shared.
    static const absl::flat_hash_map<uint32_t, void*> map = [] {
        absl::flat_hash_map<uint32_t, void*> m;
        for (uint32_t id : RegisteredTextureIDs())
            m.emplace(id, reinterpret_cast<void*>(uintptr_t(id) * 16));
        return m;
    }();
    const std::vector<uint32_t>& probes = ProbedTextureIDs();
    // Thread 3 starts at probe 291, so the threads do not walk the probes in step.
    size_t i = size_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        void* value = nullptr;
        {
            std::shared_lock<std::shared_mutex> read(lock);
            // The mask wraps the index to 0..4095, so the probe list needs at least 4096 entries.
            // A missing ID leaves value null.
            auto found = map.find(probes[i & 4095]);
            if (found != map.end())
                value = found->second;
        }
        benchmark::DoNotOptimize(value);
        ++i;
    }
}
BENCHMARK(BM_GetResource_AbslSharedMutex)->ThreadRange(1, 4)->UseRealTime();
}
