#pragma once
// An unbounded single-producer, single-consumer queue of pointers that recycles its nodes: the
// consumer's spent nodes go back to the producer through the head, so a steady stream allocates
// only as many nodes as are in flight at once. Memory under the label "Devu".
#include <atomic>
#include <cstdint>

class DEVUMessageQueue
{
public:
    DEVUMessageQueue();
    ~DEVUMessageQueue();
    DEVUMessageQueue(const DEVUMessageQueue&) = delete;
    DEVUMessageQueue& operator=(const DEVUMessageQueue&) = delete;

    // Producer thread only. False when no node could be had.
    bool Push(void* value);
    // Consumer thread only: the oldest value, or null when the queue is empty.
    void* Pop();
    // From any thread.
    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    // The nodes allocated so far (the producer's count).
    int32_t GetAllocatedNodeCount() const { return m_AllocatedNodes; }

private:
    struct Node
    {
        std::atomic<Node*> next;
        void* value;
    };
    static_assert(sizeof(Node) == 16);

    Node* TakeNode();

    // Producer side.
    Node* m_Tail;
    Node* m_HeadCopy;
    Node* m_FirstFree;
    std::atomic<int32_t> m_Count{0};
    int32_t m_AllocatedNodes = 0;
    // Consumer side, apart from the producer's fields.
    alignas(64) std::atomic<Node*> m_Head;
};
