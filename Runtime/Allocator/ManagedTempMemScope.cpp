#include "Runtime/Allocator/ManagedTempMemScope.h"

#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// A pooled allocator record: the free-list link (naming its record), then the scope's stack allocator.
struct alignas(ManagedTempMemScope::kRecordAlignment) ManagedTempMemRecord
{
    AtomicNode link;
    StackAllocator allocator;

    ManagedTempMemRecord()
        : link{}
        , allocator(ManagedTempMemScope::kStackSize, kMemTempJobAlloc, "ManagedTempMem")
    {
        AtomicNodeSetData(&link, 0, this);
    }
};
static_assert(sizeof(ManagedTempMemRecord) <= ManagedTempMemScope::kRecordSize, "a record fits its 320-byte block");

namespace
{
// The free records; cleaning the pool up destroys them.
struct ManagedTempMemPool
{
    AtomicStack records;

    ~ManagedTempMemPool()
    {
        while (AtomicNode* node = records.Pop())
        {
            ManagedTempMemRecord* record = static_cast<ManagedTempMemRecord*>(AtomicNodeData(node, 0));
            record->~ManagedTempMemRecord();
            FreeWithLabel(record, kMemPoolAlloc);
        }
    }
};

RuntimeStatic<ManagedTempMemPool> s_Pool(kMemUtility, 16, "Allocator", "ManagedTempMemPool", true, 0);
ThreadSpecificValue s_CurrentScope;

ManagedTempMemRecord* BorrowRecord()
{
    if (AtomicNode* node = s_Pool->records.Pop())
        return static_cast<ManagedTempMemRecord*>(AtomicNodeData(node, 0));
    void* memory = AllocateWithLabel(
        ManagedTempMemScope::kRecordSize, ManagedTempMemScope::kRecordAlignment, kMemPoolAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    return new (memory) ManagedTempMemRecord();
}
}

ManagedTempMemScope::ManagedTempMemScope()
    : m_Record(BorrowRecord())
    , m_Previous(GetCurrent())
    , m_ThreadStack(GetCurrentThreadStack())
    , m_ThreadStackMark(m_ThreadStack != nullptr ? m_ThreadStack->GetTop() : nullptr)
{
    s_CurrentScope.SetValue(this);
}

// The thread's stack hands out its block at ascending addresses, so what was allocated in the
// scope lies above the top found at opening. Freeing the top also reclaims the freed run below it.
ManagedTempMemScope::~ManagedTempMemScope()
{
    if (m_ThreadStack != nullptr)
    {
        while (const void* top = m_ThreadStack->GetTop())
        {
            if (m_ThreadStackMark != nullptr && top <= m_ThreadStackMark)
                break;
            m_ThreadStack->Deallocate(const_cast<void*>(top));
        }
    }
    m_Record->allocator.ReleaseAll();
    s_CurrentScope.SetValue(m_Previous);
    AtomicNodeSetNextRelaxed(&m_Record->link, nullptr);
    s_Pool->records.Push(&m_Record->link);
}

StackAllocator& ManagedTempMemScope::GetAllocator() const
{
    return m_Record->allocator;
}

ManagedTempMemScope* ManagedTempMemScope::GetCurrent()
{
    return static_cast<ManagedTempMemScope*>(s_CurrentScope.GetValue());
}

StackAllocator* ManagedTempMemScope::GetCurrentThreadStack()
{
    BaseAllocator* threadTemp = GetMemoryManager().GetThreadTempAllocator();
    return threadTemp != nullptr ? static_cast<TLSAllocator<StackAllocator>*>(threadTemp)->GetThreadAllocator() : nullptr;
}
