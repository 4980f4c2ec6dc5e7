#pragma once
// A set of block addresses that answers "is this one of mine" safely for any pointer. Allocators
// that sit on the system heap use it in place of asking the heap about foreign pointers, which
// is undefined on this platform. It lives in mapped pages, never in the heap it describes, and
// works from constant initialisation on, before any static constructor runs.
#include <cstddef>
#include <cstdint>
#include "Runtime/Threads/ReadWriteSpinLock.h"

class PointerRegistry
{
public:
    constexpr PointerRegistry() = default;
    // No destructor: the process-wide registry must outlive every static destructor that frees.
    // An owner that goes away earlier unmaps the tables with ReleaseMemory.
    void ReleaseMemory();
    PointerRegistry(const PointerRegistry&) = delete;
    PointerRegistry& operator=(const PointerRegistry&) = delete;

    // False when the table could not grow (the pointer is then not recorded).
    bool Add(const void* ptr);
    // True when the pointer was recorded (it is no longer).
    bool Remove(const void* ptr);
    bool Contains(const void* ptr) const;

private:
    static constexpr int kShardBits = 6;
    static constexpr int kShardCount = 1 << kShardBits;

    // One lock-protected open-addressing table with linear probing; 0 marks an empty slot.
    // Each on its own cache line, so threads working in different shards do not collide.
    struct alignas(64) Shard
    {
        mutable ReadWriteSpinLock lock;
        uintptr_t* slots = nullptr;
        size_t capacity = 0;
        size_t count = 0;
    };

    static uint64_t Hash(uintptr_t address);
    static size_t ShardIndex(uintptr_t address);
    static size_t FindSlot(const Shard& shard, uintptr_t address, uint64_t hash);
    static bool Grow(Shard& shard);

    Shard m_Shards[kShardCount];
};
