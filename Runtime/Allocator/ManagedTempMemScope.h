#pragma once
// A scope over the calling thread's temporary-allocation stack for code that runs managed or
// compiled job code (the behaviour and delayed-call passes): closing it frees every temporary
// allocation made in the scope that is still live. Allocations made before the scope stay live,
// so scopes nest and callers may hold temporary memory across one. Threads without a temporary
// stack get an empty scope.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"

class ManagedTempMemScope
{
public:
    ManagedTempMemScope()
        : m_Stack(GetCurrentThreadStack())
        , m_Mark(m_Stack != nullptr ? m_Stack->GetTop() : nullptr)
    {
    }

    // The stack hands out its block at ascending addresses, so what was allocated in the scope
    // lies above the top found at opening. Freeing the top also reclaims the freed run below it.
    ~ManagedTempMemScope()
    {
        if (m_Stack == nullptr)
            return;
        while (const void* top = m_Stack->GetTop())
        {
            if (m_Mark != nullptr && top <= m_Mark)
                break;
            m_Stack->Deallocate(const_cast<void*>(top));
        }
    }

    ManagedTempMemScope(const ManagedTempMemScope&) = delete;
    ManagedTempMemScope& operator=(const ManagedTempMemScope&) = delete;

    // The calling thread's temporary stack, or null when it has none.
    static StackAllocator* GetCurrentThreadStack()
    {
        BaseAllocator* threadTemp = GetMemoryManager().GetThreadTempAllocator();
        return threadTemp != nullptr ? static_cast<TLSAllocator<StackAllocator>*>(threadTemp)->GetThreadAllocator() : nullptr;
    }

private:
    StackAllocator* m_Stack;
    const void* m_Mark;
};
