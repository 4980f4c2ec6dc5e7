#pragma once
// Per-thread access to the managed runtime for engine worker threads.

// Attaches the calling thread to the current domain unless it is the main thread or already
// attached; the thread stays attached for its lifetime.
class ManagedThreadScope
{
public:
    ManagedThreadScope();
    ~ManagedThreadScope();
    ManagedThreadScope(const ManagedThreadScope&) = delete;
    ManagedThreadScope& operator=(const ManagedThreadScope&) = delete;
};
