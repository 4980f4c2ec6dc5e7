#pragma once
// A blocking reader-writer lock: any number of readers or one writer; waiters sleep on
// semaphores. When a writer leaves, the readers waiting for it get the lock before the next
// writer; a writer waits for all active readers.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/PlatformSemaphore.h"

class ReadWriteLock
{
public:
    // State word fields: bits 0-20 active readers, 21-41 waiting readers, 42-63 writers (the
    // holder and the waiting ones).
    static constexpr int64_t kWaitingReaderShift = 21;
    static constexpr int64_t kWriterShift = 42;
    static constexpr int64_t kReaderMask = (int64_t(1) << kWaitingReaderShift) - 1;
    static constexpr int64_t kOneWaitingReader = int64_t(1) << kWaitingReaderShift;
    static constexpr int64_t kOneWriter = int64_t(1) << kWriterShift;

    ReadWriteLock();
    ~ReadWriteLock() { Destroy(); }
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();
    // Releases the writer semaphore, then the reader semaphore.
    void Destroy();

    static int64_t ActiveReaders(int64_t state) { return state & kReaderMask; }
    static int64_t WaitingReaders(int64_t state) { return (state >> kWaitingReaderShift) & kReaderMask; }
    static int64_t Writers(int64_t state) { return static_cast<int64_t>(static_cast<uint64_t>(state) >> kWriterShift); }
    int64_t GetState() const { return m_State.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_State{0};
    PlatformSemaphore m_ReaderSemaphore;
    PlatformSemaphore m_WriterSemaphore;
};

template<void (ReadWriteLock::*Lock)(), void (ReadWriteLock::*Unlock)()>
class ReadWriteLockScope
{
public:
    explicit ReadWriteLockScope(ReadWriteLock& lock)
        : m_Lock(lock)
    {
        (m_Lock.*Lock)();
    }
    ~ReadWriteLockScope() { (m_Lock.*Unlock)(); }
    ReadWriteLockScope(const ReadWriteLockScope&) = delete;
    ReadWriteLockScope& operator=(const ReadWriteLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};
typedef ReadWriteLockScope<&ReadWriteLock::ReadLock, &ReadWriteLock::ReadUnlock> ReadWriteLockReadScope;
typedef ReadWriteLockScope<&ReadWriteLock::WriteLock, &ReadWriteLock::WriteUnlock> ReadWriteLockWriteScope;
