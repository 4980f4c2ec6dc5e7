#include "Runtime/Allocator/PointerRegistry.h"
#include <sys/mman.h>
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr size_t kInitialCapacity = 512; // one page of slots

uintptr_t* MapSlots(size_t capacity)
{
    void* memory = mmap(nullptr, capacity * sizeof(uintptr_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<uintptr_t*>(memory);
}
}

void PointerRegistry::ReleaseMemory()
{
    for (Shard& shard : m_Shards)
    {
        if (shard.slots != nullptr)
            munmap(shard.slots, shard.capacity * sizeof(uintptr_t));
        shard.slots = nullptr;
        shard.capacity = 0;
        shard.count = 0;
    }
}

uint64_t PointerRegistry::Hash(uintptr_t address)
{
    // Blocks start on 16-byte boundaries: the low bits carry nothing. The high half of the
    // product mixes every address bit.
    return (uint64_t)(((unsigned __int128)(address >> 4) * 0x9E3779B97F4A7C15ull) >> 64) ^ (uint64_t)(address >> 4);
}

size_t PointerRegistry::ShardIndex(uintptr_t address)
{
    // Neighbouring blocks share a shard (its lock and table stay in cache for a run of
    // allocations), while the heaps of different threads, far apart, spread over the shards.
    return (size_t)((uint64_t)(address >> 16) * 0x9E3779B97F4A7C15ull >> (64 - kShardBits));
}

size_t PointerRegistry::FindSlot(const Shard& shard, uintptr_t address, uint64_t hash)
{
    const size_t mask = shard.capacity - 1;
    size_t index = (size_t)hash & mask;
    while (shard.slots[index] != 0 && shard.slots[index] != address)
        index = (index + 1) & mask;
    return index;
}

bool PointerRegistry::Grow(Shard& shard)
{
    const size_t capacity = shard.capacity == 0 ? kInitialCapacity : shard.capacity * 2;
    uintptr_t* slots = MapSlots(capacity);
    if (slots == nullptr)
        return false;
    uintptr_t* oldSlots = shard.slots;
    const size_t oldCapacity = shard.capacity;
    shard.slots = slots;
    shard.capacity = capacity;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (oldSlots[i] != 0)
            slots[FindSlot(shard, oldSlots[i], Hash(oldSlots[i]))] = oldSlots[i];
    }
    if (oldSlots != nullptr)
        munmap(oldSlots, oldCapacity * sizeof(uintptr_t));
    return true;
}

bool PointerRegistry::Add(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint64_t hash = Hash(address);
    Shard& shard = m_Shards[ShardIndex(address)];
    AutoLockT<ReadWriteSpinLock> lock(shard.lock);
    if ((shard.count + 1) * 2 > shard.capacity && !Grow(shard))
        return false;
    const size_t index = FindSlot(shard, address, hash);
    if (shard.slots[index] == 0)
    {
        shard.slots[index] = address;
        ++shard.count;
    }
    return true;
}

bool PointerRegistry::Remove(const void* ptr)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint64_t hash = Hash(address);
    Shard& shard = m_Shards[ShardIndex(address)];
    AutoLockT<ReadWriteSpinLock> lock(shard.lock);
    if (shard.count == 0)
        return false;
    size_t hole = FindSlot(shard, address, hash);
    if (shard.slots[hole] == 0)
        return false;
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    const size_t mask = shard.capacity - 1;
    for (size_t next = (hole + 1) & mask; shard.slots[next] != 0; next = (next + 1) & mask)
    {
        const size_t home = (size_t)Hash(shard.slots[next]) & mask;
        // The entry may fill the hole when its home does not lie cyclically in (hole, next].
        const bool homeBetween = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeBetween)
        {
            shard.slots[hole] = shard.slots[next];
            hole = next;
        }
    }
    shard.slots[hole] = 0;
    --shard.count;
    return true;
}

bool PointerRegistry::Contains(const void* ptr) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if (address == 0)
        return false;
    const uint64_t hash = Hash(address);
    const Shard& shard = m_Shards[ShardIndex(address)];
    ReadWriteSpinLockReadScope lock(shard.lock);
    return shard.count != 0 && shard.slots[FindSlot(shard, address, hash)] == address;
}
