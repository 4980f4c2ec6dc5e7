/*
 * Packs active readers, waiting readers and writers into one atomic word, so the value an update
 * replaces tells the caller whether to sleep or whom to wake. A thread that releases the lock
 * updates the word first and signals afterwards, so a woken thread already holds the lock and does
 * not touch the word again.
 */
#include "Runtime/Threads/ReadWriteLock.h"

ReadWriteLock::ReadWriteLock()
{
    m_ReaderSemaphore.Create();
    m_WriterSemaphore.Create();
}

void ReadWriteLock::Destroy()
{
    m_WriterSemaphore.Destroy();
    m_ReaderSemaphore.Destroy();
}

void ReadWriteLock::ReadLock()
{
    int64_t state = m_State.load(std::memory_order_relaxed);
    int64_t next;
    do
    {
        next = Writers(state) == 0 ? state + 1 : state + kOneWaitingReader;
    } while (!m_State.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (Writers(state) != 0)
        m_ReaderSemaphore.WaitForSignal(-1);
}

// Every update acquires and releases: the last reader to leave wakes the writer, which must see
// the work of every reader before it, not only of the last.
void ReadWriteLock::ReadUnlock()
{
    const int64_t state = m_State.fetch_sub(1, std::memory_order_acq_rel);
    if (ActiveReaders(state) == 1 && Writers(state) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const int64_t state = m_State.fetch_add(kOneWriter, std::memory_order_acq_rel);
    if (ActiveReaders(state) != 0 || Writers(state) != 0)
        m_WriterSemaphore.WaitForSignal(-1);
}

void ReadWriteLock::WriteUnlock()
{
    int64_t state = m_State.load(std::memory_order_relaxed);
    int64_t next;
    int64_t waitingReaders;
    do
    {
        next = state - kOneWriter;
        waitingReaders = WaitingReaders(state);
        // Waiting readers become active here: with two writers and three waiting readers, the word
        // goes to one writer and three active readers. Three signals follow, and the last of those
        // readers to leave wakes the remaining writer.
        if (waitingReaders != 0)
            next = (next & ~((int64_t(1) << kWriterShift) - 1)) | waitingReaders;
    } while (!m_State.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (waitingReaders != 0)
    {
        for (int64_t i = 0; i < waitingReaders; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(next) != 0)
    {
        m_WriterSemaphore.Signal();
    }
}
