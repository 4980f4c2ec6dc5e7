#include "Runtime/Allocator/BlockMarkMap.h"
#include <sys/mman.h>
#include "Runtime/Threads/Mutex.h"

namespace
{
void* MapUnbacked(size_t bytes)
{
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}
}

uint8_t* BlockMarkMap::MakeWindow(uintptr_t address)
{
    if (!Recordable(address))
        return nullptr;
    AutoLockT<ReadWriteSpinLock> lock(m_MakeLock);
    uint8_t** windows = m_Windows.load(std::memory_order_relaxed);
    if (windows == nullptr)
    {
        windows = static_cast<uint8_t**>(MapUnbacked(kWindowCount * sizeof(uint8_t*)));
        if (windows == nullptr)
            return nullptr;
        m_Windows.store(windows, std::memory_order_release);
    }
    std::atomic_ref<uint8_t*> slot(windows[address >> kWindowBits]);
    uint8_t* marks = slot.load(std::memory_order_relaxed);
    if (marks == nullptr)
    {
        marks = static_cast<uint8_t*>(MapUnbacked(kMarksPerWindow));
        if (marks != nullptr)
            slot.store(marks, std::memory_order_release);
    }
    return marks;
}

void BlockMarkMap::ReleaseMemory()
{
    AutoLockT<ReadWriteSpinLock> lock(m_MakeLock);
    uint8_t** windows = m_Windows.exchange(nullptr, std::memory_order_acq_rel);
    if (windows == nullptr)
        return;
    for (size_t i = 0; i < kWindowCount; ++i)
    {
        if (windows[i] != nullptr)
            munmap(windows[i], kMarksPerWindow);
    }
    munmap(windows, kWindowCount * sizeof(uint8_t*));
}
