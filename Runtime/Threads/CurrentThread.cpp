/*
 * Remembers one thread as the main thread; until that is done, the main-thread check is false for
 * every caller.
 */
#include "Runtime/Threads/CurrentThread.h"
#include <atomic>

namespace
{
std::atomic<pthread_t> s_MainThread{};
std::atomic<bool> s_MainThreadSet{false};
}

void SetCurrentThreadAsMainThread()
{
    s_MainThread.store(pthread_self());
    // Set after the id, so whoever sees the flag also sees the id.
    s_MainThreadSet.store(true);
}

bool CurrentThreadIsMainThread()
{
    return s_MainThreadSet.load() && pthread_equal(s_MainThread.load(), pthread_self());
}

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}
