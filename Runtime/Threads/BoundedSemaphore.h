#pragma once
// A counting semaphore whose count never rises above a maximum. A negative count is the number
// of waiting threads; only units that bring it towards zero wake anyone, so signalling an idle
// pool of waiters many times costs nothing beyond the maximum. The count is the platform
// semaphore's own word (its units minus its waiters), so a signal or a wait is one atomic update.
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
    int32_t Signal(int32_t count = 1) { return m_Semaphore.SignalBounded(count, m_MaximumCount); }
    // Takes one unit, sleeping while none is available (spinSparingly: as PlatformSemaphore's).
    void Wait(bool spinSparingly = false) { m_Semaphore.WaitForSignal(-1, spinSparingly); }
    // As PlatformSemaphore's: a searcher counts as a waiter until StopSearching.
    void WaitAndSearch(bool spinSparingly, bool searching) { m_Semaphore.WaitAndSearch(spinSparingly, searching); }
    void StopSearching() { m_Semaphore.StopSearching(); }
    // As PlatformSemaphore's: how long waiters spin before they sleep (before the first wait).
    void SetSpinRange(uint32_t least, uint32_t most) { m_Semaphore.SetSpinRange(least, most); }

    int32_t GetCount() const { return m_Semaphore.GetCount(); }
    int32_t GetMaximumCount() const { return m_MaximumCount; }

private:
    int32_t m_MaximumCount;
    PlatformSemaphore m_Semaphore;
};
