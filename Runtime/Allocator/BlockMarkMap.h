#pragma once
// A set of 16-byte-aligned block addresses that answers "is this one of mine" safely for any
// pointer, with one mark byte per 16 bytes of address space: address bits 30-46 choose a 1 GiB
// window, whose 64 MiB mark map (reserved without backing, so only the pages in use cost memory)
// is made on first use; bits 4-29 choose the byte. The table of windows is part of the object
// (1 MiB, of which only the pages of windows in use are ever touched), so a look-up is one load
// of the window and one of the mark. Recording and forgetting a block are a plain
// byte store and take no lock: a block's mark has one writer at a time (the thread that holds the
// block). Lookups are safe from any thread at any time, because maps stay in place until
// ReleaseMemory.
//
// Suited to a heap that reuses its addresses, such as the system heap: the memory of the marks
// follows the span of addresses the heap has used (1/16 of it), not the number of live blocks.
// Like PointerRegistry it lives in mapped pages, never in the heap it describes, and works from
// constant initialisation on, before any static constructor runs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Threads/ReadWriteSpinLock.h"

class BlockMarkMap
{
public:
    constexpr BlockMarkMap() = default;
    // No destructor: the process-wide map must outlive every static destructor that frees. An
    // owner that goes away earlier unmaps the maps with ReleaseMemory.
    void ReleaseMemory();
    BlockMarkMap(const BlockMarkMap&) = delete;
    BlockMarkMap& operator=(const BlockMarkMap&) = delete;

    // False when the address cannot be recorded (not 16-byte aligned, beyond the 47-bit user
    // address space, or no memory for its window's map); the address is then not recorded.
    bool Add(const void* ptr)
    {
        uint8_t* marks = FindWindow(reinterpret_cast<uintptr_t>(ptr));
        if (__builtin_expect(marks == nullptr, 0) && (marks = MakeWindow(reinterpret_cast<uintptr_t>(ptr))) == nullptr)
            return false;
        std::atomic_ref<uint8_t>(marks[MarkIndex(reinterpret_cast<uintptr_t>(ptr))]).store(1, std::memory_order_relaxed);
        return true;
    }
    // True when the address was recorded (it is no longer).
    bool Remove(const void* ptr)
    {
        uint8_t* marks = FindWindow(reinterpret_cast<uintptr_t>(ptr));
        if (marks == nullptr)
            return false;
        std::atomic_ref<uint8_t> mark(marks[MarkIndex(reinterpret_cast<uintptr_t>(ptr))]);
        if (mark.load(std::memory_order_relaxed) == 0)
            return false;
        mark.store(0, std::memory_order_relaxed);
        return true;
    }
    bool Contains(const void* ptr) const
    {
        uint8_t* marks = FindWindow(reinterpret_cast<uintptr_t>(ptr));
        return marks != nullptr && std::atomic_ref<uint8_t>(marks[MarkIndex(reinterpret_cast<uintptr_t>(ptr))]).load(std::memory_order_relaxed) != 0;
    }

private:
    static constexpr int kWindowBits = 30;
    static constexpr int kAddressBits = 47;
    static constexpr size_t kWindowCount = size_t(1) << (kAddressBits - kWindowBits);
    static constexpr size_t kMarksPerWindow = size_t(1) << (kWindowBits - 4);

    static bool Recordable(uintptr_t address) { return (address & 15) == 0 && address != 0 && (address >> kAddressBits) == 0; }
    static size_t MarkIndex(uintptr_t address) { return (address >> 4) & (kMarksPerWindow - 1); }
    // The window's marks, or null when the address is not recordable or its window has none yet.
    uint8_t* FindWindow(uintptr_t address) const
    {
        if (__builtin_expect(!Recordable(address), 0))
            return nullptr;
        return m_Windows[address >> kWindowBits].load(std::memory_order_acquire);
    }
    uint8_t* MakeWindow(uintptr_t address);

    ReadWriteSpinLock m_MakeLock;
    // The mark map of each window, null until it is made.
    std::atomic<uint8_t*> m_Windows[kWindowCount] = {};
};
