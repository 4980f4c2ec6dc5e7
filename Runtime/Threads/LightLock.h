#pragma once
// A lock made of a use counter and a semaphore. Taking it adds one to the counter and waits on
// the semaphore only when the lock was already in use; releasing it takes one off and signals the
// semaphore when somebody waits. Uncontended, each side is one atomic add; under contention the
// lock passes from the releasing thread to a waiter.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/PlatformSemaphore.h"

class LightLock
{
public:
    LightLock() { m_Semaphore.Create(); }
    LightLock(const LightLock&) = delete;
    LightLock& operator=(const LightLock&) = delete;

    void Lock()
    {
        if (m_UseCount.fetch_add(1, std::memory_order_acquire) >= 1)
            m_Semaphore.WaitForSignal(-1);
    }
    void Unlock()
    {
        if (m_UseCount.fetch_sub(1, std::memory_order_release) >= 2)
            m_Semaphore.Signal(1);
    }

private:
    std::atomic<int32_t> m_UseCount{0};
    PlatformSemaphore m_Semaphore;
};
