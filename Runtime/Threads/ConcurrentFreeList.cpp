/*
 * Recycles records through a lock-free stack and falls back to the allocator when the stack is
 * empty. Only fresh records are zeroed and initialised; a recycled one comes back with its old
 * contents, its first word overwritten by the link.
 */
#include "Runtime/Threads/ConcurrentFreeList.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

ConcurrentFreeList::ConcurrentFreeList(size_t recordSize, int32_t count, MemLabelId label, InitializeFunc initialize, DestroyFunc destroy)
    : m_RecordSize(recordSize < sizeof(AtomicNode*) ? sizeof(AtomicNode*) : recordSize)
    , m_Label(label)
    , m_Initialize(initialize)
    , m_Destroy(destroy)
{
    // A failed allocation only leaves the list shorter; Take tries to allocate again when it finds
    // the list empty.
    for (int32_t i = 0; i < count; ++i)
        if (void* record = NewRecord())
            Return(record);
}

ConcurrentFreeList::~ConcurrentFreeList()
{
    AtomicNode* node = m_Free.PopAll();
    while (node != nullptr)
    {
        // Read first, because the link lies inside the record that is about to be destroyed and
        // freed.
        AtomicNode* next = AtomicNodeNext(node);
        if (m_Destroy != nullptr)
            m_Destroy(node);
        FreeRecord(node, m_Label);
        node = next;
    }
}

void* ConcurrentFreeList::NewRecord()
{
    void* record = VZ_MALLOC_ALIGNED(m_Label, m_RecordSize, 16);
    if (record == nullptr)
        return nullptr;
    std::memset(record, 0, m_RecordSize);
    if (m_Initialize != nullptr)
        m_Initialize(record);
    return record;
}

void* ConcurrentFreeList::Take()
{
    if (AtomicNode* node = m_Free.Pop())
        return node;
    return NewRecord();
}

void ConcurrentFreeList::Return(void* record)
{
    if (record != nullptr)
        m_Free.Push(static_cast<AtomicNode*>(record));
}

void ConcurrentFreeList::FreeRecord(void* record, MemLabelId label)
{
    VZ_FREE(label, record);
}
