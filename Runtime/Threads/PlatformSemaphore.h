#pragma once
// A counting semaphore over one POSIX semaphore. Created with count 0; a wait takes one unit,
// a signal adds one and wakes one waiter.
#include <semaphore.h>

class PlatformSemaphore
{
public:
    PlatformSemaphore() = default;
    ~PlatformSemaphore() { Destroy(); }
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    void Create();
    void Destroy();
    bool IsCreated() const { return m_Created; }

    // True when signalled, false when the timeout (milliseconds; negative waits for ever) ran out.
    // Timeouts are measured on the monotonic clock, so setting the wall clock does not affect them.
    bool WaitForSignal(int timeoutMilliseconds = -1);
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
