/*
 * Hands out versioned handles from a free list and keeps, per thread, the list of allocations that
 * a running job adds to.
 */
#include "Modules/DSPGraph/Public/DSPHandles.h"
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

namespace
{
void InitializeHandleNode(void* record)
{
    static_cast<DSPHandleNode*>(record)->id = -1;
}
}

DSPHandleFreeList::DSPHandleFreeList(MemLabelId label)
    : m_List(sizeof(DSPHandleNode), 128, label, &InitializeHandleNode)
{
}

DSPHandle DSPHandleFreeList::Issue()
{
    DSPHandleNode* node = static_cast<DSPHandleNode*>(m_List.Take());
    // The version is the one the last release left: a node released at version 3 is issued again
    // with 4, so old copies stay invalid.
    return DSPHandle{node, node->version};
}

void DSPHandleFreeList::Release(DSPHandle& handle)
{
    // Invalidated before it goes back, because another thread may take the node as soon as it is
    // in the list.
    InvalidateDSPHandleNode(*handle.node);
    m_List.Return(handle.node);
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
        // The link is read before the record that holds it is freed.
        DSPAllocationRecord* next = list->next;
        VZ_FREE(kMemAudio, list);
        list = next;
        ++count;
    }
    return count;
}
