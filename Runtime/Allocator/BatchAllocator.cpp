/*
 * Plans pieces as offsets into a block that does not exist yet, then allocates it once and turns
 * the offsets into pointers. Pieces must be planned before Commit, which uses the final size and
 * alignment.
 */
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

int32_t BatchAllocator::Allocate(uint64_t destination, int32_t parent, size_t elementSize, size_t elementCount, size_t alignment)
{
    if (m_EntryCount == kMaxEntries)
    {
        FatalErrorString("BatchAllocator: too many pieces planned");
        return -1;
    }
    // Rounds up to the alignment: a total of 28 at alignment 32 gives (28 + 31) & ~31 = 32.
    const uint64_t offset = (m_TotalSize + alignment - 1) & ~uint64_t(alignment - 1);
    Entry& entry = m_Entries[m_EntryCount];
    entry.destination = destination;
    entry.parent = parent;
    entry.offset = offset;
    m_TotalSize = offset + uint64_t(elementSize) * elementCount;
    // Both are powers of two, so joining their masks keeps the larger: (31 | 3) + 1 = 32.
    m_Alignment = ((alignment - 1) | (m_Alignment - 1)) + 1;
    return static_cast<int32_t>(m_EntryCount++);
}

void BatchAllocator::Commit(MemLabelId label)
{
    uint8_t* block = static_cast<uint8_t*>(AllocateWithLabel(m_TotalSize, m_Alignment, label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
    for (uint64_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* piece = block + entry.offset;
        // The parent is found by its offset, not through its stored pointer.
        void** slot = entry.parent < 0 ? reinterpret_cast<void**>(static_cast<uintptr_t>(entry.destination))
                                       : reinterpret_cast<void**>(block + m_Entries[entry.parent].offset + entry.destination);
        *slot = piece;
    }
}
