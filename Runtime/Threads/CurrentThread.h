#pragma once
// Identity of the calling thread and of the engine's main thread.
#include <pthread.h>

typedef pthread_t ThreadId;

void SetCurrentThreadAsMainThread();
bool CurrentThreadIsMainThread();
ThreadId GetCurrentThreadID();
// In line: a load asks it at every reference it reads.
inline bool IsCurrentThread(ThreadId id)
{
    return pthread_equal(id, pthread_self());
}
