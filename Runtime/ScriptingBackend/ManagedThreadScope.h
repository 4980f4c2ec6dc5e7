#pragma once
// Per-thread access to the managed runtime for engine worker threads.
#include "Runtime/Allocator/ManagedTempMemScope.h"

// Opens a temporary-memory scope for its lifetime, then attaches the calling thread to the current
// domain unless it is the main thread or already attached, so a worker attaches once. Closing it
// closes the temporary-memory scope only: the thread stays attached until it ends, and detaches
// then (unless the runtime has shut down before it).
class ManagedThreadScope
{
public:
    ManagedThreadScope();
    ~ManagedThreadScope();
    ManagedThreadScope(const ManagedThreadScope&) = delete;
    ManagedThreadScope& operator=(const ManagedThreadScope&) = delete;

private:
    ManagedTempMemScope m_TempMemScope;
};
