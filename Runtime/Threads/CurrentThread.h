#pragma once
// Identity of the calling thread and of the engine's main thread.
#include <pthread.h>

typedef pthread_t ThreadId;

void SetCurrentThreadAsMainThread();
bool CurrentThreadIsMainThread();
ThreadId GetCurrentThreadID();
bool IsCurrentThread(ThreadId id);
