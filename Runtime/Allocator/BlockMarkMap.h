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
    bool Add(const void* ptr) { return AddToMadeWindow(ptr) || AddToNewWindow(ptr); }
    // Add's common part, for a block whose window's map is already made; false (nothing recorded)
    // for null and for every address that needs the rest of Add, so that a caller can keep that
    // rest off its own common path.
    bool AddToMadeWindow(const void* ptr)
    {
        const uintptr_t key = Key(reinterpret_cast<uintptr_t>(ptr));
        uint8_t* marks = ptr != nullptr ? FindWindow(key) : nullptr;
        if (__builtin_expect(marks == nullptr, 0))
            return false;
        std::atomic_ref<uint8_t>(marks[MarkIndex(key)]).store(1, std::memory_order_relaxed);
        return true;
    }
    // True when the address was recorded (it is no longer).
    bool Remove(const void* ptr)
    {
        const uintptr_t key = Key(reinterpret_cast<uintptr_t>(ptr));
        uint8_t* marks = FindWindow(key);
        if (marks == nullptr)
            return false;
        std::atomic_ref<uint8_t> mark(marks[MarkIndex(key)]);
        if (mark.load(std::memory_order_relaxed) == 0)
            return false;
        mark.store(0, std::memory_order_relaxed);
        return true;
    }
    bool Contains(const void* ptr) const
    {
        const uintptr_t key = Key(reinterpret_cast<uintptr_t>(ptr));
        uint8_t* marks = FindWindow(key);
        return marks != nullptr && std::atomic_ref<uint8_t>(marks[MarkIndex(key)]).load(std::memory_order_relaxed) != 0;
    }

private:
    static constexpr int kWindowBits = 30;
    static constexpr int kAddressBits = 47;
    static constexpr size_t kWindowCount = size_t(1) << (kAddressBits - kWindowBits);
    static constexpr size_t kMarksPerWindow = size_t(1) << (kWindowBits - 4);

    // The address rotated right by 4 bits: its low 4 bits land on top, so that the window number
    // (key >> 26) is below kWindowCount exactly when the address is 16-byte aligned and inside the
    // user address space, and the key's low 26 bits are the mark's index. Null has key 0; it is
    // never recorded, so its mark (index 0 of window 0) always reads clear.
    static uintptr_t Key(uintptr_t address) { return (address >> 4) | (address << 60); }
    static size_t WindowOf(uintptr_t key) { return key >> (kWindowBits - 4); }
    static size_t MarkIndex(uintptr_t key) { return key & (kMarksPerWindow - 1); }
    static bool Recordable(uintptr_t address) { return address != 0 && WindowOf(Key(address)) < kWindowCount; }
    // The window's marks, or null when the key is not of a recordable address (null aside) or
    // its window has none yet.
    uint8_t* FindWindow(uintptr_t key) const
    {
        if (__builtin_expect(WindowOf(key) >= kWindowCount, 0))
            return nullptr;
        return m_Windows[WindowOf(key)].load(std::memory_order_acquire);
    }
    uint8_t* MakeWindow(uintptr_t address);
    // The rest of Add: makes the address's window when it is recordable, then records it.
    bool AddToNewWindow(const void* ptr);

    // The mark map of each window, null until it is made. First, so that a look-up indexes the
    // object's own address.
    std::atomic<uint8_t*> m_Windows[kWindowCount] = {};
    ReadWriteSpinLock m_MakeLock;
};
