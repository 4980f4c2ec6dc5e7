#pragma once
// Lays out several related records and arrays in one block: the caller plans every piece (a
// root, or a pointer field inside an earlier piece), then Commit makes one allocation and stores
// each piece's address where it belongs. The whole structure is freed with one FreeWithLabel of
// the root pointer.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class BatchAllocator
{
public:
    static constexpr int32_t kMaxEntries = 32;

    BatchAllocator() = default;

    // Plans elementCount elements of elementSize bytes at the given alignment (a power of two).
    // A root piece (parent -1) is stored at destination, the address of a pointer variable; a
    // child piece is stored in the pointer field destination bytes into its parent's piece.
    // Returns the entry's index, the parent of later children.
    int32_t Allocate(uint64_t destination, int32_t parent, size_t elementSize, size_t elementCount, size_t alignment);

    template<typename T>
    int32_t AllocateRoot(T*& variable, size_t count = 1, size_t alignment = alignof(T))
    {
        return Allocate(reinterpret_cast<uintptr_t>(&variable), -1, sizeof(T), count, alignment);
    }
    template<typename T>
    int32_t AllocateField(int32_t parent, size_t fieldOffset, size_t count, size_t alignment = alignof(T))
    {
        return Allocate(fieldOffset, parent, sizeof(T), count, alignment);
    }

    // One allocation under the label; every planned pointer is then stored.
    void Commit(MemLabelId label);

    uint64_t GetTotalSize() const { return m_TotalSize; }
    uint64_t GetAlignment() const { return m_Alignment; }
    uint64_t GetEntryCount() const { return m_EntryCount; }

private:
    struct Entry
    {
        uint64_t destination;
        int32_t parent;
        uint64_t offset;
    };

    uint64_t m_TotalSize = 0;
    uint64_t m_EntryCount = 0;
    uint64_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries];
};
