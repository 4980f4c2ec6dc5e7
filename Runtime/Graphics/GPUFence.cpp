/*
 * Hands out reference-counted fence records from two pools and takes them back once the device has
 * passed them and the last holder lets go. Acquire puts a record on the current pending list with
 * one reference for that list; Poll drops that reference when the fence has passed, and Release
 * returns the record at zero. The manager must exist for a released record to reach its pool.
 */
#include "Runtime/Graphics/GPUFence.h"

#include <new>
#include <type_traits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr int32_t kRecordsPerPool = 32;
GPUFenceManager* s_Manager = nullptr;

AtomicNode* AsNode(GPUFence* fence)
{
    return reinterpret_cast<AtomicNode*>(fence);
}

GPUFence* AsFence(AtomicNode* node)
{
    return reinterpret_cast<GPUFence*>(node);
}

// Fence records are trivially destructible: the pools free them as plain memory.
static_assert(std::is_trivially_destructible<GPUFence>::value, "fence records are freed without a destructor");

void ConstructRecord(void* record)
{
    new (record) GPUFence();
}

void FreeRecord(GPUFence* fence, MemLabelId label)
{
    ConcurrentFreeList::FreeRecord(fence, label);
}

void FreeChain(AtomicNode* node, MemLabelId label)
{
    while (node != nullptr)
    {
        // The link lives inside the record, so it is read before the record's memory is freed.
        AtomicNode* next = AtomicNodeNext(node);
        FreeRecord(AsFence(node), label);
        node = next;
    }
}
}

void GPUFence::Release(GPUFence* fence)
{
    if (fence == nullptr || fence->references.fetch_sub(1, std::memory_order_release) != 1)
        return;
    // Pairs with the release decrements, so the last holder sees what the others wrote before it
    // recycles the record.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (GPUFenceManager* manager = GPUFenceManager::Get())
    {
        if (fence->deviceFence != 0)
            manager->GetDevice().ReleaseGPUFence(fence->deviceFence);
        // A recycled record must not carry the old handle, or its next release would destroy that
        // fence again.
        fence->deviceFence = 0;
        manager->ReturnToPool(fence);
    }
}

GPUFenceManager::GPUFenceManager(GfxDevice& device)
    : m_Device(device)
{
    for (ConcurrentFreeList*& pool : m_Pools)
        pool = VZ_NEW(ConcurrentFreeList, kMemGfxDevice)(sizeof(GPUFence), kRecordsPerPool, kMemGfxDevice, &ConstructRecord);
}

GPUFenceManager::~GPUFenceManager()
{
    // Fences still pending when the device goes are freed with the pools.
    for (AtomicStack& pending : m_Pending)
        FreeChain(pending.PopAll(), kMemGfxDevice);
    for (ConcurrentFreeList* pool : m_Pools)
        VZ_DELETE(pool, kMemGfxDevice);
}

void GPUFenceManager::Create(GfxDevice& device)
{
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(GPUFenceManager, kMemGfxDevice)(device);
}

void GPUFenceManager::Destroy()
{
    VZ_DELETE(s_Manager, kMemGfxDevice);
    s_Manager = nullptr;
}

GPUFenceManager* GPUFenceManager::Get()
{
    return s_Manager;
}

GPUFence* GPUFenceManager::Acquire(int32_t pool)
{
    if (pool < 0 || pool >= kPoolCount)
        return nullptr;
    GPUFence* fence = static_cast<GPUFence*>(m_Pools[pool]->Take());
    if (fence == nullptr)
        return nullptr;
    // A record gets its pool on first use and keeps it through later reuse.
    if (fence->pool == kUnassignedPool)
        fence->pool = pool;
    fence->references.fetch_add(1, std::memory_order_relaxed);
    m_Pending[m_Current.load(std::memory_order_acquire)].Push(AsNode(fence));
    return fence;
}

void GPUFenceManager::ReturnToPool(GPUFence* fence)
{
    if (fence->pool >= 0 && fence->pool < kPoolCount)
        m_Pools[fence->pool]->Return(fence);
    else
        FreeRecord(fence, kMemGfxDevice);
}

void GPUFenceManager::Poll()
{
    const int32_t current = m_Current.load(std::memory_order_acquire);
    AtomicStack& target = m_Pending[1 - current];
    // Fences not yet passed move to the other list; pushed back onto this one, they would be
    // popped again at once and the loop would not end.
    while (AtomicNode* node = m_Pending[current].Pop())
    {
        GPUFence* fence = AsFence(node);
        if (m_Device.HasGPUFencePassed(fence->deviceFence))
        {
            // Raised before the release, while the list's reference still keeps the record out of
            // the pool.
            fence->version.fetch_add(1, std::memory_order_acq_rel);
            // The pending list's reference.
            GPUFence::Release(fence);
        }
        else
            target.Push(node);
    }
    m_Current.store(1 - current, std::memory_order_release);
}
