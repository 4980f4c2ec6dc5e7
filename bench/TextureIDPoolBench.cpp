// The device's texture-ID pool (CreateTextureIDFromPool / FreeTextureIDToPool: a handle manager
// behind a counter-and-semaphore lock) from 1 and 4 threads, against its usual peer: a free list in
// a std::vector guarded by a std::mutex. Each iteration takes 8 IDs and gives them back. Under
// contention the pool's lock hands itself to a waiter on every release, where the mutex lets the
// releasing thread take it again. The floor that lock sets: the peer's free list under the
// engine's light lock (use counter and semaphore) in place of the mutex.
// Run once: TextureIDPoolBench
#include <mutex>
#include <vector>
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Threads/LightLock.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kBatch = 8;

// std::mutex, or the engine's light lock under the same names.
class LightMutex
{
public:
    void lock() { m_Lock.Lock(); }
    void unlock() { m_Lock.Unlock(); }

private:
    LightLock m_Lock;
};

template<class MutexType>
class GuardedFreeList
{
public:
    uint32_t Create()
    {
        std::lock_guard<MutexType> lock(m_Mutex);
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
        std::lock_guard<MutexType> lock(m_Mutex);
        m_Free.push_back(id);
    }

private:
    MutexType m_Mutex;
    std::vector<uint32_t> m_Free;
    uint32_t m_Next = 0;
};

GuardedFreeList<std::mutex> s_Peer;
GuardedFreeList<LightMutex> s_LightLockFloor;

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

template<class MutexType>
void RunFreeList(benchmark::State& state, GuardedFreeList<MutexType>& list)
{
    uint32_t ids[kBatch];
    for (auto _ : state)
    {
        for (uint32_t& id : ids)
            id = list.Create();
        for (uint32_t id : ids)
            list.Free(id);
        benchmark::DoNotOptimize(ids);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MutexGuardedFreeList(benchmark::State& state)
{
    RunFreeList(state, s_Peer);
}
BENCHMARK(MutexGuardedFreeList)->Threads(1)->Threads(4)->UseRealTime();

void LightLockGuardedFreeList(benchmark::State& state)
{
    RunFreeList(state, s_LightLockFloor);
}
BENCHMARK(LightLockGuardedFreeList)->Threads(1)->Threads(4)->UseRealTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
