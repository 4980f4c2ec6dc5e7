/*
 * Spins on a compare-and-swap of one word that holds either the reader count or the writer's mark.
 */
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// After every 100th spin the processor is yielded so that a descheduled holder can run.
inline void Spin(int& spins)
{
    if (++spins >= 100)
    {
        spins = 0;
        Thread::Yield();
    }
    else
    {
        Thread::YieldProcessor();
    }
}
}

void ReadWriteSpinLock::ReadLock()
{
    uint64_t expected = 0;
    int spins = 0;
    while (!m_State.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // Another reader's change leaves the new count in expected, so the next try adds to that;
        // the mark needs a wait and a restart from 0.
        if (expected == kWriterMark)
        {
            Spin(spins);
            expected = 0;
        }
    }
}

void ReadWriteSpinLock::WriteLock()
{
    uint64_t expected = 0;
    int spins = 0;
    while (!m_State.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire, std::memory_order_relaxed))
    {
        Spin(spins);
        // A writer may enter only from 0, not from the count just loaded.
        expected = 0;
    }
}
