#include "Modules/DSPGraph/Public/DSPHandles.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

DSPHandleNode* InvalidDSPHandleNode()
{
    alignas(16) static DSPHandleNode s_Invalid = {nullptr, -1, 0};
    return &s_Invalid;
}

void InvalidateDSPHandleNode(DSPHandleNode& node)
{
    node.id = -1;
    ++node.version;
}

ConcurrentFreeList::ConcurrentFreeList(MemLabelId label, int32_t prepared)
    : m_Label(label)
    , m_Stack(CreateAtomicStack())
{
    for (int32_t i = 0; i < prepared; ++i)
        Push(NewNode());
}

ConcurrentFreeList::~ConcurrentFreeList()
{
    while (AtomicNode* node = m_Stack->Pop())
        FreeWithLabel(node, m_Label);
    DestroyAtomicStack(m_Stack);
}

DSPHandleNode* ConcurrentFreeList::NewNode()
{
    void* memory = AllocateWithLabel(sizeof(DSPHandleNode), 16, m_Label, kAllocateOptionNone, "Runtime/Utilities/ConcurrentFreeList", 32);
    return new (memory) DSPHandleNode{nullptr, -1, 0};
}

DSPHandleNode* ConcurrentFreeList::Allocate()
{
    if (AtomicNode* node = m_Stack->Pop())
        return reinterpret_cast<DSPHandleNode*>(node);
    return NewNode();
}

void ConcurrentFreeList::Push(DSPHandleNode* node)
{
    m_Stack->Push(reinterpret_cast<AtomicNode*>(node));
}

DSPHandle ConcurrentFreeList::Issue()
{
    DSPHandleNode* node = Allocate();
    return DSPHandle{node, node->version};
}

void ConcurrentFreeList::Release(DSPHandle& handle)
{
    InvalidateDSPHandleNode(*handle.node);
    Push(handle.node);
}

DSPAllocationRecord*& CurrentDSPAllocationList()
{
    static thread_local DSPAllocationRecord* s_Current = nullptr;
    return s_Current;
}

ScopedDSPAllocationList::ScopedDSPAllocationList(DSPAllocationRecord*& list)
    : m_List(list)
    , m_Previous(CurrentDSPAllocationList())
{
    CurrentDSPAllocationList() = list;
}

ScopedDSPAllocationList::~ScopedDSPAllocationList()
{
    m_List = CurrentDSPAllocationList();
    CurrentDSPAllocationList() = m_Previous;
}

uint32_t FreeDSPAllocations(DSPAllocationRecord*& list)
{
    uint32_t count = 0;
    while (list != nullptr)
    {
        DSPAllocationRecord* next = list->next;
        VZ_FREE(kMemAudio, list);
        list = next;
        ++count;
    }
    return count;
}
