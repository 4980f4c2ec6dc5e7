#pragma once
// Lock-free containers of caller-owned nodes, for passing work between threads:
// - AtomicStack: last in, first out (free lists of recycled records).
// - AtomicQueue: first in, first out, any number of producers and consumers.
// Both heads are (pointer, generation tag) pairs. Pops and dequeues change them by one 128-bit
// compare-and-swap that moves the tag on, so a node popped, recycled and pushed again while
// another thread still holds the old head never lets that thread's compare-and-swap succeed;
// pushes swap the stack's pointer alone. Nodes must never be freed while a container may
// still read them: users recycle them instead.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicPair.h"

// A queue node: the link, then three payload words. Stack nodes may be any record whose first
// word is an AtomicNode* link; the stack touches nothing else.
struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];
};
static_assert(sizeof(AtomicNode) == 32, "a queue node is four words");

// The link word of any node (the first word of its record), read and written atomically.
inline AtomicNode* AtomicNodeNext(AtomicNode* node)
{
    return __atomic_load_n(reinterpret_cast<AtomicNode* const*>(node), __ATOMIC_ACQUIRE);
}
inline void AtomicNodeSetNext(AtomicNode* node, AtomicNode* next)
{
    __atomic_store_n(reinterpret_cast<AtomicNode**>(node), next, __ATOMIC_RELEASE);
}
// A container may still read the link and payload of a node it has handed out (a pop or dequeue
// that lost its race reads a stale head), so owners write them with relaxed atomic stores: plain
// stores on x86, but no data race. The container's own release orders them for the next reader.
inline void AtomicNodeSetNextRelaxed(AtomicNode* node, AtomicNode* next)
{
    __atomic_store_n(reinterpret_cast<AtomicNode**>(node), next, __ATOMIC_RELAXED);
}
inline void* AtomicNodeData(const AtomicNode* node, int index)
{
    return __atomic_load_n(&node->data[index], __ATOMIC_RELAXED);
}
inline void AtomicNodeSetData(AtomicNode* node, int index, void* value)
{
    __atomic_store_n(&node->data[index], value, __ATOMIC_RELAXED);
}

class alignas(64) AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node) { PushAll(node, node); }
    // Pushes a chain already linked from first to last; first becomes the top.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The top node, or null (the head left unchanged) when empty.
    AtomicNode* Pop();
    // Takes the whole chain, top first.
    AtomicNode* PopAll();
    // Starts taking the head's line for a push that follows soon (see AtomicQueue's).
    void PrefetchForPush() const { PrefetchForWrite(&m_Head); }
    // By a plain read, which leaves the line shared: a look, not a synchronisation.
    bool IsEmpty() const { return m_Head.PeekPointer() == nullptr; }

private:
    AtomicPointerTagPair m_Head;
};
static_assert(sizeof(AtomicStack) == 64, "a stack header is one cache line");

// Heap stacks: one cache line under label "Thread".
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);

// The head is a dummy node whose link is the first queued node. A dequeue moves the head to that
// node and returns the old dummy carrying the node's payload, so the node returned is not the
// node enqueued and callers must not assume node identity. Nodes that reach the queue become
// its property until returned; the last dummy is freed with the queue under the queue's label,
// so nodes must be allocated under that label, each at the start of its block.
class alignas(64) AtomicQueue
{
public:
    // The dummy node is allocated under the label.
    explicit AtomicQueue(MemLabelId label);
    // Frees the current dummy; the queue must be empty.
    ~AtomicQueue();
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node) { EnqueueAll(node, node); }
    // Enqueues a chain already linked from first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Starts taking the line of the last node, whose link the next enqueue writes, so that its
    // transfer from the consumer that last read it overlaps the producer's other work. Only a
    // hint: another producer may have moved the tail on meanwhile, and a prefetch never faults.
    void PrefetchForEnqueue() const { PrefetchForWrite(m_Tail.load(std::memory_order_relaxed)); }
    // A node carrying the oldest payload, or null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;
    MemLabelId GetLabel() const { return m_Label; }

private:
    // Consumers change the head and producers the tail, each on a line of its own: a producer's
    // enqueue then does not wait for the line a consumer's dequeue (or look at an empty queue)
    // has just taken.
    AtomicPointerTagPair m_Head;
    MemLabelId m_Label;
    alignas(64) std::atomic<AtomicNode*> m_Tail;
};
static_assert(sizeof(AtomicQueue) == 128, "a queue header is two cache lines, head and tail");

AtomicQueue* CreateAtomicQueue(MemLabelId label);
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
// Dequeues every node and frees it under the label, then destroys the queue.
void DrainAndDestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
