#pragma once
// The general heap: every block comes from the low-level policy with an allocation header in
// front, and a radix tree over the address bits records the start of every live block, so that
// "is this mine" is four indexed loads and never touches memory the allocator does not own.
// Each 4 GiB window of the address space has its own tree; the window table starts with five
// records and grows, so where the system puts a block never makes it unservable.
#include <cstring>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

template<class LLAllocator>
class VuzadDefaultAllocator : public BaseAllocator
{
public:
    // Bytes of overhead counted per block: the header and the worst padding of a 16-byte alignment.
    static constexpr size_t kBlockOverhead = 23;
    static constexpr int kInitialRegionCount = 5;

    // The statistics change only under m_Mutex, together with the registry: they need no lock of their own.
    explicit VuzadDefaultAllocator(const char* name)
        : BaseAllocator(name, true)
    {
    }
    ~VuzadDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return (size_t)(ReadHeader(ptr) >> 1); }

    // Block layout inside one system block of size + alignment + 7 bytes:
    // [padding p][padding word (p << 1) | 1, only when p != 0][header (size << 1) | (p != 0)][user data].
    static size_t GetPadding(uintptr_t blockStart, size_t alignment) { return (alignment - 1) & (size_t)(-(intptr_t)(blockStart + 8)); }
    static void* WriteBlockHeader(void* blockStart, size_t size, size_t alignment);
    static size_t GetPaddingOf(const void* ptr);
    static void* GetBlockStart(const void* ptr) { return (char*)ptr - 8 - GetPaddingOf(ptr); }

private:
    // Node sizes in bytes: two levels of 128 children, one of 32 leaves, leaves of 16 bit words,
    // each with the count of its used entries in the last slot.
    static constexpr size_t kInnerNodeBytes = 129 * sizeof(void*);
    static constexpr size_t kLastInnerNodeBytes = 33 * sizeof(void*);
    static constexpr size_t kLeafBytes = 17 * sizeof(uint32_t);

    struct Region
    {
        int32_t key = 0;
        void** root = nullptr;
    };

    static uint64_t ReadHeader(const void* ptr)
    {
        uint64_t header;
        memcpy(&header, (const char*)ptr - 8, 8);
        return header;
    }

    // Registry operations, called under m_Mutex.
    Region* FindRegion(uintptr_t address) const;
    // False when a node or a larger window table cannot be made.
    bool Register(const void* ptr);
    Region* TakeFreeRegion();
    bool Unregister(const void* ptr);
    void** NewNode(size_t bytes);
    void FreeNode(void* node, size_t bytes);
    void FreeTree(void** node, int level);

    mutable Mutex m_Mutex;
    Region m_InitialRegions[kInitialRegionCount];
    // The window table: m_InitialRegions until more windows are in use at once.
    Region* m_Regions = m_InitialRegions;
    int m_RegionCount = kInitialRegionCount;
};

template<class LLAllocator>
VuzadDefaultAllocator<LLAllocator>::~VuzadDefaultAllocator()
{
    MutexAutoLock lock(m_Mutex);
    for (int i = 0; i < m_RegionCount; ++i)
    {
        if (m_Regions[i].root != nullptr)
            FreeTree(m_Regions[i].root, 0);
        m_Regions[i].root = nullptr;
    }
    if (m_Regions != m_InitialRegions)
    {
        LLAllocator::Free(m_Regions);
        UpdateStatistics(0, -(int64_t)(m_RegionCount * sizeof(Region)), 0, 0);
    }
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::WriteBlockHeader(void* blockStart, size_t size, size_t alignment)
{
    char* start = static_cast<char*>(blockStart);
    const size_t padding = GetPadding((uintptr_t)start, alignment);
    char* user = start + padding + 8;
    if (padding >= 5)
        memset(start, 0xAB, padding - 4);
    if (padding != 0)
    {
        const uint32_t paddingWord = (uint32_t)((padding << 1) | 1);
        memcpy(user - 12, &paddingWord, 4);
    }
    const uint64_t header = ((uint64_t)size << 1) | (padding != 0 ? 1 : 0);
    memcpy(user - 8, &header, 8);
    return user;
}

template<class LLAllocator>
size_t VuzadDefaultAllocator<LLAllocator>::GetPaddingOf(const void* ptr)
{
    if ((ReadHeader(ptr) & 1) == 0)
        return 0;
    uint32_t paddingWord;
    memcpy(&paddingWord, (const char*)ptr - 12, 4);
    return paddingWord >> 1;
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::Allocate(size_t size, size_t alignment)
{
    void* block = LLAllocator::Malloc(size + alignment + 7);
    if (block == nullptr)
        return nullptr;
    void* user = WriteBlockHeader(block, size, alignment);
    {
        MutexAutoLock lock(m_Mutex);
        if (Register(user))
        {
            RegisterAllocation(size, kBlockOverhead);
            return user;
        }
    }
    // A block the registry cannot record could never be found again: refuse it.
    LLAllocator::Free(block);
    return nullptr;
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = GetPtrSize(ptr);
    const size_t oldPadding = GetPaddingOf(ptr);
    const size_t keptSize = oldSize < size ? oldSize : size;
    {
        MutexAutoLock lock(m_Mutex);
        if (!Unregister(ptr))
            return nullptr;
    }
    // The system block must still hold the kept data at its old offset until it is moved.
    size_t blockSize = size + alignment + 7;
    if (blockSize < oldPadding + 8 + keptSize)
        blockSize = oldPadding + 8 + keptSize;
    char* block = static_cast<char*>(LLAllocator::Realloc((char*)ptr - 8 - oldPadding, blockSize));
    if (block == nullptr)
    {
        // The old block is still valid: it is recorded again (its nodes were just freed, so
        // making them anew can fail only when the system heap is exhausted).
        MutexAutoLock lock(m_Mutex);
        Register(ptr);
        return nullptr;
    }
    const size_t padding = GetPadding((uintptr_t)block, alignment);
    if (padding != oldPadding)
        memmove(block + padding + 8, block + oldPadding + 8, keptSize);
    void* user = WriteBlockHeader(block, size, alignment);
    {
        MutexAutoLock lock(m_Mutex);
        if (Register(user))
            UpdateStatistics((int64_t)size - (int64_t)oldSize, 0, (int64_t)size - (int64_t)oldSize, 0);
        else
            RegisterDeallocation(oldSize, kBlockOverhead);
    }
    // When the registry could not record it (the system heap is exhausted), the old block is gone,
    // so the data stays where it is: the caller keeps a valid block that this allocator no longer
    // owns (its free will be reported and leave it alone).
    return user;
}

template<class LLAllocator>
bool VuzadDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return false;
    {
        MutexAutoLock lock(m_Mutex);
        if (!Unregister(ptr))
            return false;
        RegisterDeallocation(GetPtrSize(ptr), kBlockOverhead);
    }
    LLAllocator::Free(GetBlockStart(ptr));
    return true;
}

template<class LLAllocator>
bool VuzadDefaultAllocator<LLAllocator>::Contains(const void* ptr) const
{
    const uintptr_t address = (uintptr_t)ptr;
    // Blocks start on 16-byte boundaries; any other address is inside some block at best.
    if ((address & 15) != 0)
        return false;
    MutexAutoLock lock(m_Mutex);
    const Region* region = FindRegion(address);
    if (region == nullptr || region->root == nullptr)
        return false;
    void** second = (void**)region->root[(address >> 25) & 127];
    if (second == nullptr)
        return false;
    void** third = (void**)second[(address >> 18) & 127];
    if (third == nullptr)
        return false;
    const uint32_t* leaf = (const uint32_t*)third[(address >> 13) & 31];
    if (leaf == nullptr)
        return false;
    return (leaf[(address >> 9) & 15] >> ((address >> 4) & 31)) & 1;
}

template<class LLAllocator>
typename VuzadDefaultAllocator<LLAllocator>::Region* VuzadDefaultAllocator<LLAllocator>::FindRegion(uintptr_t address) const
{
    const int32_t key = (int32_t)(address >> 32);
    for (int i = 0; i < m_RegionCount; ++i)
    {
        if (m_Regions[i].root != nullptr && m_Regions[i].key == key)
            return &m_Regions[i];
    }
    return nullptr;
}

template<class LLAllocator>
typename VuzadDefaultAllocator<LLAllocator>::Region* VuzadDefaultAllocator<LLAllocator>::TakeFreeRegion()
{
    // The first record without a tree; when every record holds a window the table doubles.
    for (int i = 0; i < m_RegionCount; ++i)
    {
        if (m_Regions[i].root == nullptr)
            return &m_Regions[i];
    }
    const int grownCount = m_RegionCount * 2;
    Region* grown = (Region*)LLAllocator::Calloc((size_t)grownCount, sizeof(Region));
    if (grown == nullptr)
        return nullptr;
    memcpy(grown, m_Regions, m_RegionCount * sizeof(Region));
    UpdateStatistics(0, (int64_t)(grownCount * sizeof(Region)), 0, 0);
    if (m_Regions != m_InitialRegions)
    {
        LLAllocator::Free(m_Regions);
        UpdateStatistics(0, -(int64_t)(m_RegionCount * sizeof(Region)), 0, 0);
    }
    Region* first = grown + m_RegionCount;
    m_Regions = grown;
    m_RegionCount = grownCount;
    return first;
}

template<class LLAllocator>
void** VuzadDefaultAllocator<LLAllocator>::NewNode(size_t bytes)
{
    void** node = (void**)LLAllocator::Calloc(1, bytes);
    if (node != nullptr)
        UpdateStatistics(0, (int64_t)bytes, 0, 0);
    return node;
}

template<class LLAllocator>
void VuzadDefaultAllocator<LLAllocator>::FreeNode(void* node, size_t bytes)
{
    LLAllocator::Free(node);
    UpdateStatistics(0, -(int64_t)bytes, 0, 0);
}

template<class LLAllocator>
void VuzadDefaultAllocator<LLAllocator>::FreeTree(void** node, int level)
{
    if (level < 3)
    {
        const int children = level < 2 ? 128 : 32;
        for (int i = 0; i < children; ++i)
        {
            if (node[i] != nullptr)
                FreeTree((void**)node[i], level + 1);
        }
    }
    FreeNode(node, level < 2 ? kInnerNodeBytes : level == 2 ? kLastInnerNodeBytes : kLeafBytes);
}

template<class LLAllocator>
bool VuzadDefaultAllocator<LLAllocator>::Register(const void* ptr)
{
    const uintptr_t address = (uintptr_t)ptr;
    Region* region = FindRegion(address);
    if (region == nullptr)
    {
        // A free record takes the window's key.
        region = TakeFreeRegion();
        if (region == nullptr)
            return false;
        region->root = NewNode(kInnerNodeBytes);
        if (region->root == nullptr)
            return false;
        region->key = (int32_t)(address >> 32);
    }

    // Walk down, creating missing nodes; each node's last slot counts its used entries.
    struct Level
    {
        size_t index;
        size_t children;
        size_t childBytes;
    };
    const Level levels[3] = {
        {(address >> 25) & 127, 128, kInnerNodeBytes},
        {(address >> 18) & 127, 128, kLastInnerNodeBytes},
        {(address >> 13) & 31, 32, kLeafBytes},
    };
    void** node = region->root;
    for (const Level& level : levels)
    {
        void** child = (void**)node[level.index];
        if (child == nullptr)
        {
            child = NewNode(level.childBytes);
            if (child == nullptr)
                return false;
            node[level.index] = child;
            node[level.children] = (void*)((uintptr_t)node[level.children] + 1);
        }
        node = child;
    }
    uint32_t* leaf = (uint32_t*)node;
    uint32_t& word = leaf[(address >> 9) & 15];
    const uint32_t bit = 1u << ((address >> 4) & 31);
    if ((word & bit) == 0)
    {
        word |= bit;
        ++leaf[16];
    }
    return true;
}

template<class LLAllocator>
bool VuzadDefaultAllocator<LLAllocator>::Unregister(const void* ptr)
{
    const uintptr_t address = (uintptr_t)ptr;
    Region* region = FindRegion(address);
    if (region == nullptr)
        return false;
    void** path[4] = {region->root, nullptr, nullptr, nullptr};
    const size_t indices[3] = {(address >> 25) & 127, (address >> 18) & 127, (address >> 13) & 31};
    for (int level = 0; level < 3; ++level)
    {
        path[level + 1] = (void**)path[level][indices[level]];
        if (path[level + 1] == nullptr)
            return false;
    }
    uint32_t* leaf = (uint32_t*)path[3];
    uint32_t& word = leaf[(address >> 9) & 15];
    const uint32_t bit = 1u << ((address >> 4) & 31);
    if ((word & bit) == 0)
        return false;
    word &= ~bit;
    if (--leaf[16] != 0)
        return true;

    // Free the nodes whose count dropped to 0, from the leaf up.
    FreeNode(leaf, kLeafBytes);
    const size_t childCounts[3] = {128, 128, 32};
    const size_t nodeBytes[3] = {kInnerNodeBytes, kInnerNodeBytes, kLastInnerNodeBytes};
    for (int level = 2; level >= 0; --level)
    {
        void** node = path[level];
        node[indices[level]] = nullptr;
        const uintptr_t used = (uintptr_t)node[childCounts[level]] - 1;
        node[childCounts[level]] = (void*)used;
        if (used != 0)
            return true;
        FreeNode(node, nodeBytes[level]);
    }
    region->root = nullptr;
    return true;
}

extern template class VuzadDefaultAllocator<LowLevelAllocator>;
