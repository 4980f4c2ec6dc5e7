/*
 * Links entries in at the head and releases them from behind, both under the mutex, which is still
 * held while each entry's Release runs.
 */
#include "Runtime/GfxDevice/FrameReleaseList.h"

#include <limits>
#include "Runtime/Logging/LogAssert.h"

FrameReleaseList::~FrameReleaseList()
{
    ReleaseUpTo(std::numeric_limits<uint64_t>::max());
    if (FrameReleaseEntry* head = GetHead())
        head->Release();
    m_Head.store(0, std::memory_order_release);
}

void FrameReleaseList::Push(FrameReleaseEntry* entry)
{
    MutexAutoLock lock(m_Mutex);
    FrameReleaseEntry* head = GetHead();
    VZ_ASSERT(head == nullptr || entry->m_Stamp >= head->m_Stamp, "FrameReleaseList stamps must not decrease towards the head");
    entry->m_Next = head;
    m_Head.store(reinterpret_cast<uintptr_t>(entry), std::memory_order_release);
}

bool FrameReleaseList::ReleaseUpTo(uint64_t stamp)
{
    MutexAutoLock lock(m_Mutex);
    FrameReleaseEntry* head = GetHead();
    if (head == nullptr)
        return true;
    // The entry the stamp reaches stays and only those behind it go: with stamps 9, 7, 5, 3 and a
    // stamp of 6 the walk stops at 5, releases 3 and returns false, as 7 still follows the head.
    FrameReleaseEntry* keep = head;
    while (keep->m_Stamp > stamp && keep->m_Next != nullptr)
        keep = keep->m_Next;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    FrameReleaseEntry* tail = keep->m_Next;
    keep->m_Next = nullptr;
    while (tail != nullptr)
    {
        // Read before Release, which may destroy the entry.
        FrameReleaseEntry* next = tail->m_Next;
        tail->m_Next = nullptr;
        tail->Release();
        tail = next;
    }
    return head->m_Next == nullptr;
}
