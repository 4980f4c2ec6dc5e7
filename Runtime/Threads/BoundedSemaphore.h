#pragma once
// A counting semaphore whose count never rises above a maximum. A negative count is the number
// of sleeping waiters; only units that bring it towards zero wake the system semaphore, so
// signalling an idle pool of waiters many times costs nothing beyond the maximum.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/PlatformSemaphore.h"

class BoundedSemaphore
{
public:
    explicit BoundedSemaphore(int32_t maximumCount);
    ~BoundedSemaphore();
    BoundedSemaphore(const BoundedSemaphore&) = delete;
    BoundedSemaphore& operator=(const BoundedSemaphore&) = delete;

    // Raises the count by count, capped at the maximum; returns the amount added.
    int32_t Signal(int32_t count = 1);
    // Takes one unit, sleeping while none is available.
    void Wait();

    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }
    int32_t GetMaximumCount() const { return m_MaximumCount; }

private:
    std::atomic<int32_t> m_Count{0};
    int32_t m_MaximumCount;
    PlatformSemaphore m_Semaphore;
};
