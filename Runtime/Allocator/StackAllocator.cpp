/*
 * Serves allocations from one block by moving m_Top upwards, and passes what does not fit to the
 * fallback label's allocator. The headers link each allocation to the one below it, so freeing the
 * top can walk down over allocations that were freed earlier. Reallocate, TryDeallocate and
 * Contains tell the two sources apart by address. Nothing here takes a lock.
 */
#include "Runtime/Allocator/StackAllocator.h"
#include <cstring>
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
inline uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    // The alignment must be a power of two; with 16, 33 becomes 48 and 48 stays 48.
    return (value + alignment - 1) & ~(uintptr_t)(alignment - 1);
}

inline size_t AtLeast16(size_t alignment)
{
    return alignment < 16 ? 16 : alignment;
}
}

// If the block cannot be had, its size is recorded as 0, so every allocation goes to the fallback
// until FrameMaintenance gets a block.
StackAllocator::StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name)
    : BaseAllocator(name, true)
    , m_Block((char*)LowLevelAllocator::Malloc(blockSize))
    , m_BlockSize(m_Block != nullptr ? blockSize : 0)
    , m_InitialBlockSize(blockSize)
    , m_FallbackLabel(fallbackLabel)
{
    UpdateStatistics(0, 0, (int64_t)m_BlockSize, 0);
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::GetFallbackAllocator() const
{
    return GetMemoryManager().GetAllocator(m_FallbackLabel);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;
    const uintptr_t candidate = AlignUp((uintptr_t)FreePosition(), alignment);
    if (candidate < blockEnd)
    {
        // The room before the memory is a multiple of the alignment, so the memory stays aligned,
        // and the header lies in its last 16 bytes. For alignment 256 that room is 256 bytes.
        const size_t headerRoom = AlignUp(kHeaderSize, alignment);
        // The size is rounded up to the alignment and the header room added: 20 bytes at alignment
        // 16 need (20 + 15 + 16) & ~15 = 48.
        const size_t needed = (size + (alignment - 1) + headerRoom) & ~(alignment - 1);
        if (blockEnd - candidate >= needed && size <= (UINT32_MAX >> 1))
        {
            char* ptr = (char*)candidate + headerRoom;
            Header* header = HeaderOf(ptr);
            header->previous = m_Top;
            // The lowest bit is the freed flag, which is why a size may use only 31 bits.
            header->sizeAndFreed = (uint32_t)(size << 1);
            m_Top = ptr;
            UpdateStatistics((int64_t)size, kHeaderSize, 0, 1);
            return ptr;
        }
    }
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback != nullptr ? fallback->Allocate(size, AtLeast16(alignment)) : nullptr;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!InBlock(ptr))
    {
        BaseAllocator* fallback = GetFallbackAllocator();
        return fallback != nullptr ? fallback->Reallocate(ptr, size, AtLeast16(alignment)) : nullptr;
    }
    const size_t oldSize = GetAllocationSize(ptr);
    const uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;
    const uintptr_t topEnd = AlignUp((uintptr_t)FreePosition(), 16);
    const size_t room = topEnd < blockEnd ? blockEnd - topEnd : 0;
    const bool aligned = ((uintptr_t)ptr & (alignment - 1)) == 0;
    // Shrinking works anywhere in the stack, but only the top can grow, since any other allocation
    // has a header behind it. A pointer that misses the requested alignment has to move.
    if ((oldSize >= size || ptr == m_Top) && aligned && oldSize + room > size && size <= (UINT32_MAX >> 1))
    {
        Header* header = HeaderOf(ptr);
        header->sizeAndFreed = (uint32_t)(size << 1) | (header->sizeAndFreed & 1);
        UpdateStatistics((int64_t)size - (int64_t)oldSize, 0, 0, 0);
        return ptr;
    }
    // On failure the old allocation stays valid and untouched.
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    memcpy(result, ptr, oldSize < size ? oldSize : size);
    // Freed only after the copy. If the new allocation is on the stack, the old one is now below
    // the top and its space returns when the new one is freed.
    TryDeallocate(ptr);
    return result;
}

void StackAllocator::MarkFreed(char* ptr)
{
    Header* header = HeaderOf(ptr);
    // An allocation already marked is skipped, so ReleaseAll does not subtract it from the
    // statistics a second time.
    if (header->sizeAndFreed & 1)
        return;
    header->sizeAndFreed |= 1;
    UpdateStatistics(-(int64_t)(header->sizeAndFreed >> 1), -(int64_t)kHeaderSize, 0, -1);
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (ptr == m_Top)
    {
        MarkFreed(m_Top);
        // Reclaim the run of already-freed allocations below the top together.
        while (m_Top != nullptr && (HeaderOf(m_Top)->sizeAndFreed & 1))
            m_Top = HeaderOf(m_Top)->previous;
        return true;
    }
    if (!InBlock(ptr))
    {
        if (BaseAllocator* fallback = GetFallbackAllocator())
            fallback->Deallocate(ptr);
        return true;
    }
    // Below the top only the flag is set; the space returns when the run above it is freed.
    MarkFreed((char*)ptr);
    return true;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr != nullptr && ptr == m_Top)
        return true;
    // With an empty stack no address in the block counts as allocated.
    if (m_Top != nullptr && InBlock(ptr))
        return true;
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback != nullptr && fallback->Contains(ptr);
}

void StackAllocator::FrameMaintenance(bool cleanup)
{
    // The size differs from the initial one only after a failed block allocation, so this retries
    // it, and only while the stack is empty.
    if (m_BlockSize == m_InitialBlockSize || m_Top != nullptr)
        return;
    LowLevelAllocator::Free(m_Block);
    m_Block = (char*)LowLevelAllocator::Malloc(m_InitialBlockSize);
    const size_t newSize = m_Block != nullptr ? m_InitialBlockSize : 0;
    UpdateStatistics(0, 0, (int64_t)newSize - (int64_t)m_BlockSize, 0);
    m_BlockSize = newSize;
}

void StackAllocator::ReleaseAll()
{
    // Marking leaves the link to the previous allocation intact, so the walk can go on from it.
    for (char* ptr = m_Top; ptr != nullptr; ptr = HeaderOf(ptr)->previous)
        MarkFreed(ptr);
    m_Top = nullptr;
}
