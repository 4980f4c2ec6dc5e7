#pragma once
// A list of releasable entries stamped with frame or fence numbers, newest first, stamps not
// increasing along the list. Releasing up to a stamp cuts the list behind the first entry the
// stamp has reached and releases the tail; the newest entry always stays. The owner holds
// references on the list and drops one when a release leaves only the head or when the done flag
// is set.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

class FrameReleaseEntry
{
public:
    virtual ~FrameReleaseEntry() = default;
    virtual void Release() = 0;

    uint64_t m_Stamp = 0;
    FrameReleaseEntry* m_Next = nullptr;
};

class FrameReleaseList
{
public:
    FrameReleaseList() = default;
    // Releases every entry: the tail up to the largest stamp, then the head.
    ~FrameReleaseList();
    FrameReleaseList(const FrameReleaseList&) = delete;
    FrameReleaseList& operator=(const FrameReleaseList&) = delete;

    // Puts the entry in front; its stamp must not be below the current head's.
    void Push(FrameReleaseEntry* entry);
    FrameReleaseEntry* GetHead() const { return reinterpret_cast<FrameReleaseEntry*>(m_Head.load(std::memory_order_acquire) & ~uintptr_t(1)); }
    // True when no entry or only the head is left afterwards.
    bool ReleaseUpTo(uint64_t stamp);

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<int32_t> m_Done{0};

private:
    // Bit 0 is a tag, masked off when the head is read.
    std::atomic<uintptr_t> m_Head{0};
    Mutex m_Mutex;
};
