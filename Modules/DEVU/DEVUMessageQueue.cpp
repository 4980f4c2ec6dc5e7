#include "Modules/DEVU/DEVUMessageQueue.h"
#include "Runtime/Allocator/MemoryManager.h"

DEVUMessageQueue::DEVUMessageQueue()
{
    Node* dummy = static_cast<Node*>(AllocateWithLabel(sizeof(Node), 16, kMemDevu, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
    dummy->next.store(nullptr, std::memory_order_relaxed);
    dummy->value = nullptr;
    m_Tail = dummy;
    m_HeadCopy = dummy;
    m_FirstFree = dummy;
    m_Head.store(dummy, std::memory_order_relaxed);
    m_AllocatedNodes = 1;
}

DEVUMessageQueue::~DEVUMessageQueue()
{
    // Every node lies on the chain from the first free node to the tail.
    for (Node* node = m_FirstFree; node != nullptr;)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        FreeWithLabel(node, kMemDevu);
        node = next;
    }
}

DEVUMessageQueue::Node* DEVUMessageQueue::TakeNode()
{
    // The nodes from the first free one up to the head are spent; the copy of the head is
    // refreshed only when they run out.
    if (m_FirstFree == m_HeadCopy)
        m_HeadCopy = m_Head.load(std::memory_order_acquire);
    if (m_FirstFree != m_HeadCopy)
    {
        Node* node = m_FirstFree;
        m_FirstFree = node->next.load(std::memory_order_relaxed);
        return node;
    }
    Node* node = static_cast<Node*>(AllocateWithLabel(sizeof(Node), 16, kMemDevu, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    if (node != nullptr)
        ++m_AllocatedNodes;
    return node;
}

bool DEVUMessageQueue::Push(void* value)
{
    Node* node = TakeNode();
    if (node == nullptr)
        return false;
    node->next.store(nullptr, std::memory_order_relaxed);
    node->value = value;
    m_Count.fetch_add(1, std::memory_order_seq_cst);
    // The node is complete before the consumer can reach it.
    m_Tail->next.store(node, std::memory_order_release);
    m_Tail = node;
    return true;
}

void* DEVUMessageQueue::Pop()
{
    Node* head = m_Head.load(std::memory_order_relaxed);
    Node* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return nullptr;
    void* value = next->value;
    // The old head becomes a free node for the producer.
    m_Head.store(next, std::memory_order_release);
    m_Count.fetch_sub(1, std::memory_order_seq_cst);
    return value;
}
