// The device's texture-ID pool (CreateTextureIDFromPool / FreeTextureIDToPool: a handle manager
// behind a counter-and-semaphore lock) from 1 and 4 threads, against its usual peer: a free list in
// a std::vector guarded by a std::mutex. Each iteration takes 8 IDs and gives them back. Under
// contention the pool's lock hands itself to a waiter on every release, where the mutex lets the
// releasing thread take it again.
// Run once: TextureIDPoolBench
#include <mutex>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kBatch = 8;

class MutexFreeList
{
public:
    uint32_t Create()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Free.empty())
            return GfxDevice::kTextureIDBase + m_Next++;
        const uint32_t id = m_Free.back();
        m_Free.pop_back();
        return id;
    }
    void Free(uint32_t id)
    {
        if (id == 0)
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Free.push_back(id);
    }

private:
    std::mutex m_Mutex;
    std::vector<uint32_t> m_Free;
    uint32_t m_Next = 0;
};

MutexFreeList s_Peer;

void TexturePool(benchmark::State& state)
{
    TextureID ids[kBatch];
    for (auto _ : state)
    {
        for (TextureID& id : ids)
            id = CreateTextureIDFromPool();
        for (TextureID id : ids)
            FreeTextureIDToPool(id);
        benchmark::DoNotOptimize(ids);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(TexturePool)->Threads(1)->Threads(4)->UseRealTime();

void MutexGuardedFreeList(benchmark::State& state)
{
    uint32_t ids[kBatch];
    for (auto _ : state)
    {
        for (uint32_t& id : ids)
            id = s_Peer.Create();
        for (uint32_t id : ids)
            s_Peer.Free(id);
        benchmark::DoNotOptimize(ids);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(MutexGuardedFreeList)->Threads(1)->Threads(4)->UseRealTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
