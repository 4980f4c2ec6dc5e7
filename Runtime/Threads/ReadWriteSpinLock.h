#pragma once
// A reader-writer spin lock on one 64-bit word: 0 free, n readers, kWriterMark held by a writer.
// Its write side is the engine's plain spin lock, for critical sections of a few instructions.
#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterMark = 0xFFFFFFF1ull;

    void ReadLock();
    void WriteLock();
    void ReadUnlock() { m_State.fetch_sub(1, std::memory_order_release); }
    void WriteUnlock() { m_State.store(0, std::memory_order_release); }

    uint64_t GetState() const { return m_State.load(std::memory_order_relaxed); }

    // Plain spin-lock use (the write side), so the lock fits AutoLockT.
    void Lock() { WriteLock(); }
    void Unlock() { WriteUnlock(); }

private:
    std::atomic<uint64_t> m_State{0};
};

class ReadWriteSpinLockReadScope
{
public:
    explicit ReadWriteSpinLockReadScope(ReadWriteSpinLock& lock)
        : m_Lock(lock)
    {
        m_Lock.ReadLock();
    }
    ~ReadWriteSpinLockReadScope() { m_Lock.ReadUnlock(); }
    ReadWriteSpinLockReadScope(const ReadWriteSpinLockReadScope&) = delete;
    ReadWriteSpinLockReadScope& operator=(const ReadWriteSpinLockReadScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};
