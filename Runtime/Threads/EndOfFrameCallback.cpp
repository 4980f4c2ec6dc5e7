#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Created at start-up before, and destroyed after, the caches whose replaced tables it frees
// (the type-tree cache's registration has order -999).
RuntimeStatic<EndOfFrameQueues> s_Queues(kMemDefault, 16, nullptr, nullptr, true, -1000);
}

EndOfFrameQueues::EndOfFrameQueues()
    : m_Queues{CreateAtomicQueue(kMemThread), CreateAtomicQueue(kMemThread)}
{
}

EndOfFrameQueues::~EndOfFrameQueues()
{
    RunAll();
    RunAll();
    for (AtomicQueue*& queue : m_Queues)
    {
        DestroyAtomicQueue(queue, kMemThread);
        queue = nullptr;
    }
}

void EndOfFrameQueues::Schedule(EndOfFrameCallback* callback, bool nextFrame)
{
    AtomicNode* node = static_cast<AtomicNode*>(VZ_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 8));
    AtomicNodeSetNextRelaxed(node, nullptr);
    AtomicNodeSetData(node, 0, callback);
    // Read without a lock: a callback scheduled while RunAll flips the index lands in one of the
    // two frames.
    const int32_t current = m_Current.load(std::memory_order_acquire);
    m_Queues[nextFrame ? 1 - current : current]->Enqueue(node);
}

void EndOfFrameQueues::RunAll()
{
    const int32_t current = m_Current.load(std::memory_order_relaxed);
    AtomicQueue& queue = *m_Queues[current];
    while (AtomicNode* node = queue.Dequeue())
    {
        EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(AtomicNodeData(node, 0));
        VZ_FREE(kMemThread, node);
        callback->Run();
    }
    m_Current.store(1 - current, std::memory_order_release);
}

void EndOfFrameCallback::Schedule(EndOfFrameCallback* callback, bool nextFrame)
{
    if (EndOfFrameQueues* queues = s_Queues.GetIfCreated())
        queues->Schedule(callback, nextFrame);
    else
        callback->Run();
}

void EndOfFrameCallback::RunAll()
{
    if (EndOfFrameQueues* queues = s_Queues.GetIfCreated())
        queues->RunAll();
}
