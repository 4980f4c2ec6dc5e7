#include "Runtime/Threads/AtomicQueue.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    // A push swaps the head pointer alone: only pops move the tag. A pop whose head was popped
    // meanwhile then still fails on the tag, even when its node came back on top; and a head a
    // pop read cannot be pushed again without being popped first.
    uint64_t tag;
    void* head = m_Head.PeekForUpdate(tag);
    do
        AtomicNodeSetNext(last, static_cast<AtomicNode*>(head));
    while (!m_Head.CompareAndSwapPointerObserved(head, first));
}

AtomicNode* AtomicStack::Pop()
{
    uint64_t tag;
    void* head = m_Head.PeekForUpdate(tag);
    for (;;)
    {
        if (head == nullptr)
            return nullptr;
        // The node may already be popped and recycled by another thread; its link is then
        // meaningless, but the tag has moved on and the swap below fails.
        AtomicNode* next = AtomicNodeNext(static_cast<AtomicNode*>(head));
        if (m_Head.CompareAndSwapObserved(head, tag, next, tag + 1))
            return static_cast<AtomicNode*>(head);
    }
}

AtomicNode* AtomicStack::PopAll()
{
    uint64_t tag;
    void* head = m_Head.PeekForUpdate(tag);
    for (;;)
    {
        if (head == nullptr)
            return nullptr;
        if (m_Head.CompareAndSwapObserved(head, tag, nullptr, tag + 1))
            return static_cast<AtomicNode*>(head);
    }
}

AtomicStack* CreateAtomicStack()
{
    return new (VZ_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 64)) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    VZ_DELETE(stack, kMemThread);
}

AtomicQueue::AtomicQueue(MemLabelId label)
    : m_Label(label)
{
    AtomicNode* dummy = static_cast<AtomicNode*>(VZ_MALLOC_ALIGNED(label, sizeof(AtomicNode), 8));
    dummy->_next = nullptr;
    m_Head.Store(dummy, 0);
    m_Tail.store(dummy, std::memory_order_release);
}

AtomicQueue::~AtomicQueue()
{
    VZ_FREE(m_Label, m_Head.LoadPointer());
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    AtomicNodeSetNext(last, nullptr);
    AtomicNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    AtomicNodeSetNext(previous, first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    // Looked at by plain reads first: an empty queue is left shared with its other readers.
    uint64_t tag;
    void* head = m_Head.Peek(tag);
    for (;;)
    {
        AtomicNode* next = AtomicNodeNext(static_cast<AtomicNode*>(head));
        if (next == nullptr)
            return nullptr;
        // Read the payload before the swap: once the head moves, next is another consumer's
        // dummy and may be recycled at any time.
        void* payload[3];
        for (int i = 0; i < 3; ++i)
            payload[i] = AtomicNodeData(next, i);
        if (m_Head.CompareAndSwapObserved(head, tag, next, tag + 1))
        {
            for (int i = 0; i < 3; ++i)
                AtomicNodeSetData(static_cast<AtomicNode*>(head), i, payload[i]);
            return static_cast<AtomicNode*>(head);
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    return AtomicNodeNext(static_cast<AtomicNode*>(m_Head.PeekPointer())) == nullptr;
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    return new (VZ_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 64)) AtomicQueue(label);
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    VZ_DELETE(queue, label);
}

void DrainAndDestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    while (AtomicNode* node = queue->Dequeue())
        VZ_FREE(label, node);
    DestroyAtomicQueue(queue, label);
}
