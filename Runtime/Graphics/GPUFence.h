#pragma once
// GPU fences for ordering work between queues: records recycled through two lock-free pools, and
// the manager that polls the fences still pending and releases those the device reports passed.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/ConcurrentFreeList.h"

class GfxDevice;

struct alignas(16) GPUFence
{
    // The link while the record is on a free list or a pending list (the first word, as the
    // lock-free stacks expect).
    AtomicNode* link = nullptr;
    // The pool it returns to; 2 until a pool hands it out.
    int32_t pool = 2;
    uint64_t deviceFence = 0;
    std::atomic<int32_t> references{0};
    // Increased once when the device reports the fence passed: a holder that kept the old value
    // sees the fence as passed.
    std::atomic<int32_t> version{1};

    // Drops one reference; the last destroys the device fence and returns the record to its pool.
    static void Release(GPUFence* fence);
};

// One per graphics device: two pools of 32 records and two pending lists, one of them current.
class GPUFenceManager
{
public:
    static constexpr int32_t kPoolCount = 2;
    static constexpr int32_t kUnassignedPool = 2;

    // Made when the device is created (when its capabilities support fences), freed with it.
    static void Create(GfxDevice& device);
    static void Destroy();
    // Null when no pool was made.
    static GPUFenceManager* Get();

    // A record of the pool on the current pending list, whose reference it holds; other holders
    // add their own. The caller has the device insert the fence and stores its handle.
    GPUFence* Acquire(int32_t pool);
    // Releases the pending fences the device reports passed (after increasing their version) and
    // keeps the others pending.
    void Poll();

    GfxDevice& GetDevice() const { return m_Device; }
    void ReturnToPool(GPUFence* fence);

    explicit GPUFenceManager(GfxDevice& device);
    ~GPUFenceManager();
    GPUFenceManager(const GPUFenceManager&) = delete;
    GPUFenceManager& operator=(const GPUFenceManager&) = delete;

private:
    GfxDevice& m_Device;
    ConcurrentFreeList* m_Pools[kPoolCount];
    AtomicStack m_Pending[2];
    std::atomic<int32_t> m_Current{0};
};
