#include "Runtime/Threads/BoundedSemaphore.h"
#include <algorithm>

BoundedSemaphore::BoundedSemaphore(int32_t maximumCount)
    : m_MaximumCount(maximumCount)
{
    m_Semaphore.Create();
}

BoundedSemaphore::~BoundedSemaphore()
{
    m_Semaphore.Destroy();
}

int32_t BoundedSemaphore::Signal(int32_t count)
{
    int32_t current = m_Count.load(std::memory_order_relaxed);
    int32_t next;
    do
    {
        // 64-bit sum: a large count must not overflow before the cap applies.
        next = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(current) + std::max(count, 0), m_MaximumCount));
        if (next <= current)
            return 0;
    } while (!m_Count.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    const int32_t added = next - current;
    // One unit of the system semaphore per waiter released, handed over in one call.
    const int32_t wakeUps = current < 0 ? std::min(added, -current) : 0;
    if (wakeUps > 0)
        m_Semaphore.Signal(wakeUps);
    return added;
}

void BoundedSemaphore::Wait()
{
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        m_Semaphore.WaitForSignal(-1);
}
