/*
 * Makes and unmaps the mark maps behind the lock-free look-ups. The first Add in a window comes
 * through MakeWindow under the lock; later ones find the published map and skip this code.
 */
#include "Runtime/Allocator/BlockMarkMap.h"
#include <sys/mman.h>
#include "Runtime/Threads/Mutex.h"

namespace
{
void* MapUnbacked(size_t bytes)
{
    // Anonymous pages read as zero, so the marks of a new map all start clear.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}
}

uint8_t* BlockMarkMap::MakeWindow(uintptr_t address)
{
    if (!Recordable(address))
        return nullptr;
    AutoLockT<ReadWriteSpinLock> lock(m_MakeLock);
    std::atomic<uint8_t*>& slot = m_Windows[WindowOf(Key(address))];
    uint8_t* marks = slot.load(std::memory_order_relaxed);
    // Tested under the lock, since another thread may have made the map meanwhile.
    if (marks == nullptr)
    {
        marks = static_cast<uint8_t*>(MapUnbacked(kMarksPerWindow));
        if (marks != nullptr)
            slot.store(marks, std::memory_order_release);
    }
    return marks;
}

bool BlockMarkMap::AddToNewWindow(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    uint8_t* marks = MakeWindow(address);
    if (marks == nullptr)
        return false;
    std::atomic_ref<uint8_t>(marks[MarkIndex(Key(address))]).store(1, std::memory_order_relaxed);
    return true;
}

void BlockMarkMap::ReleaseMemory()
{
    AutoLockT<ReadWriteSpinLock> lock(m_MakeLock);
    for (std::atomic<uint8_t*>& slot : m_Windows)
    {
        // A thread still holding the old pointer would touch unmapped memory, so look-ups must
        // have ended.
        if (uint8_t* marks = slot.exchange(nullptr, std::memory_order_acq_rel))
            munmap(marks, kMarksPerWindow);
    }
}
