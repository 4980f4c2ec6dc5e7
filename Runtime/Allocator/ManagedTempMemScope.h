#pragma once
// A per-thread scope for the temporary memory of code that runs managed or compiled job code (the
// player loop's script passes, delayed calls, compiled jobs, the loading thread). Opening a scope
// borrows an allocator record from a lock-free pool: a 16 KB stack allocator "ManagedTempMem" that
// is the scope's allocator. Closing it releases everything still allocated there and returns the
// record, which any thread may borrow next. Scopes nest per thread: each restores the one it found.
// The scope also frees what the thread's temporary stack handed out inside it and is still live;
// allocations made before the scope stay live, so callers may hold temporary memory across one.
#include "Runtime/Allocator/StackAllocator.h"

struct ManagedTempMemRecord;

class ManagedTempMemScope
{
public:
    static constexpr size_t kRecordSize = 320;
    static constexpr size_t kRecordAlignment = 64;
    static constexpr size_t kStackSize = 16384;

    ManagedTempMemScope();
    ~ManagedTempMemScope();
    ManagedTempMemScope(const ManagedTempMemScope&) = delete;
    ManagedTempMemScope& operator=(const ManagedTempMemScope&) = delete;

    // The scope's allocator; what is left in it when the scope closes is released.
    StackAllocator& GetAllocator() const;
    ManagedTempMemScope* GetPrevious() const { return m_Previous; }

    // The calling thread's innermost open scope, or null.
    static ManagedTempMemScope* GetCurrent();
    // The calling thread's temporary stack, or null when it has none.
    static StackAllocator* GetCurrentThreadStack();

private:
    ManagedTempMemRecord* m_Record;
    ManagedTempMemScope* m_Previous;
    StackAllocator* m_ThreadStack;
    const void* m_ThreadStackMark;
};
