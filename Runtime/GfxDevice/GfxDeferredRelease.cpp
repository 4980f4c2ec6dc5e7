#include "Runtime/GfxDevice/GfxDeferredRelease.h"

#include <cstring>
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

GfxDeferredReleaseItem::GfxDeferredReleaseItem(MemLabelId label)
    : m_Label(label)
    , m_Chain(label)
{
}

void GfxDeferredReleaseItem::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_Label;
    this->~GfxDeferredReleaseItem();
    VZ_FREE(label, this);
}

void GfxDeferredReleaseItem::AddCallback(uint64_t frame, Callback callback, void* userData)
{
    AutoLockT<Mutex> lock(m_Mutex);
    m_Chain.push_back(Stamped{frame, callback, userData});
}

bool GfxDeferredReleaseItem::RunCallbacksUpTo(uint64_t frame)
{
    AutoLockT<Mutex> lock(m_Mutex);
    size_t ran = 0;
    while (ran < m_Chain.size() && m_Chain[ran].frame <= frame)
    {
        m_Chain[ran].callback(m_Chain[ran].userData);
        ++ran;
    }
    if (ran != 0)
        m_Chain.erase(m_Chain.begin(), m_Chain.begin() + ran);
    return m_Chain.empty();
}

namespace
{
// The queue of pending items and the stack of free queue nodes, made on first use.
struct DeferredReleaseQueue
{
    AtomicQueue* pending;
    AtomicStack* freeNodes;
};

Mutex s_QueueMutex;
DeferredReleaseQueue* s_Queue = nullptr;

// The engine's clean-up pass releases what is still pending.
StaticInitCleanupRegistration s_DeferredReleaseRegistration(
    nullptr, [](void*) { ShutdownDeferredReleases(); }, 0);

DeferredReleaseQueue& GetQueue()
{
    AutoLockT<Mutex> lock(s_QueueMutex);
    if (s_Queue == nullptr)
    {
        s_Queue = VZ_NEW(DeferredReleaseQueue, kMemGfxDevice)();
        s_Queue->pending = CreateAtomicQueue(kMemGfxDevice);
        s_Queue->freeNodes = CreateAtomicStack();
    }
    return *s_Queue;
}

AtomicNode* TakeNode(DeferredReleaseQueue& queue)
{
    AtomicNode* node = queue.freeNodes->Pop();
    if (node == nullptr)
    {
        node = static_cast<AtomicNode*>(VZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(AtomicNode), 16));
        std::memset(static_cast<void*>(node), 0, sizeof(AtomicNode));
    }
    return node;
}

void Drain(DeferredReleaseQueue& queue, uint64_t frame)
{
    // Take every pending node first, so items put back wait for the next drain.
    dynamic_array<AtomicNode*> taken(kMemTempAlloc);
    while (AtomicNode* node = queue.pending->Dequeue())
        taken.push_back(node);
    for (AtomicNode* node : taken)
    {
        GfxDeferredReleaseItem* item = static_cast<GfxDeferredReleaseItem*>(AtomicNodeData(node, 0));
        if (item->IsDone() || item->RunCallbacksUpTo(frame))
        {
            item->Release();
            queue.freeNodes->Push(node);
        }
        else
        {
            AtomicNodeSetNextRelaxed(node, nullptr);
            queue.pending->Enqueue(node);
        }
    }
}
}

void EnqueueDeferredRelease(GfxDeferredReleaseItem* item)
{
    if (item == nullptr)
        return;
    DeferredReleaseQueue& queue = GetQueue();
    item->AddRef();
    AtomicNode* node = TakeNode(queue);
    AtomicNodeSetNextRelaxed(node, nullptr);
    AtomicNodeSetData(node, 0, item);
    queue.pending->Enqueue(node);
}

void DrainDeferredReleases(uint64_t frame)
{
    Drain(GetQueue(), frame);
}

void ShutdownDeferredReleases()
{
    AutoLockT<Mutex> lock(s_QueueMutex);
    if (s_Queue == nullptr)
        return;
    Drain(*s_Queue, std::numeric_limits<uint64_t>::max());
    DestroyAtomicQueue(s_Queue->pending, kMemGfxDevice);
    while (AtomicNode* node = s_Queue->freeNodes->Pop())
        VZ_FREE(kMemGfxDevice, node);
    DestroyAtomicStack(s_Queue->freeNodes);
    DeleteObjectWithLabel(s_Queue, kMemGfxDevice);
    s_Queue = nullptr;
}
