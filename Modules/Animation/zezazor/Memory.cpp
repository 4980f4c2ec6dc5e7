/*
 * Serves aligned memory in three ways: straight from the labelled engine heap, by bumping a
 * position through a caller's block, or by bumping through a chain of blocks. The two bump
 * allocators keep only a current position, so a single request cannot be given back. In the chain,
 * OpenBlock is the one place that adds blocks; Allocate and Reserve call it when the current block
 * has too little room, and Reset follows the links to free them.
 */
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace zezazor
{
namespace memory
{
namespace
{
// The source every zezazor allocation reports.
constexpr const char* kMemorySource = "Modules/Animation/zezazor/memory";

uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    // The alignment must be a power of two, since the mask clears the low bits: 33 at alignment 16
    // gives 48 & ~15 = 48.
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}
}

void* HeapAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, alignment, m_Label, kAllocNullOnFailure, kMemorySource, __LINE__);
}

void HeapAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, m_Label);
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uint64_t p = AlignUp(m_Position, alignment);
    // The first two tests catch wrap-around in the rounding and in the addition, which would
    // otherwise make a huge request look as if it fit.
    if (p < m_Position || p + size < p || p + size > m_Start + m_Size)
        return nullptr;
    m_Position = p + size;
    return reinterpret_cast<void*>(p);
}

bool ChainedAllocator::OpenBlock(size_t size, size_t alignment)
{
    const size_t capacity = size > m_DefaultBlockSize ? size : m_DefaultBlockSize;
    const size_t a = alignment > 16 ? alignment : 16;
    // A 10000-byte request at alignment 16 takes 32 bytes for the header and 10000 for the data,
    // 10032 in all.
    const size_t bytes = AlignUp(kHeaderSize, a) + AlignUp(capacity, a);
    // Aligned to A, not only 16: the data start, rounded up to A behind the header, then lies
    // inside the block for every alignment.
    void* memory = AllocateWithLabel(bytes, a, m_Label, kAllocNullOnFailure, kMemorySource, __LINE__);
    // Nothing is linked yet, so a failed opening leaves the chain and the position as they were.
    if (memory == nullptr)
        return false;
    BlockHeader* block = static_cast<BlockHeader*>(memory);
    block->next = nullptr;
    block->capacity = capacity;
    block->dataStart = AlignUp(reinterpret_cast<uintptr_t>(memory) + kHeaderSize, alignment);
    if (m_Current != nullptr)
        m_Current->next = block;
    else
        m_First = block;
    m_Current = block;
    m_Position = block->dataStart;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_First == nullptr && !OpenBlock(size, alignment))
        return nullptr;
    uintptr_t p = AlignUp(m_Position, alignment);
    // The rest of the old block is given up here, as later requests look only at the current one.
    if (p + size > m_Current->dataStart + m_Current->capacity)
    {
        if (!OpenBlock(size, alignment))
            return nullptr;
        p = AlignUp(m_Current->dataStart, alignment);
    }
    m_Position = p + size;
    return reinterpret_cast<void*>(p);
}

bool ChainedAllocator::Reserve(size_t size)
{
    if (m_Current != nullptr && AlignUp(m_Position, 16) + size <= m_Current->dataStart + m_Current->capacity)
        return true;
    return OpenBlock(size, 16);
}

void ChainedAllocator::Reset()
{
    BlockHeader* block = m_First;
    while (block != nullptr)
    {
        BlockHeader* next = block->next;
        FreeWithLabel(block, m_Label);
        block = next;
    }
    m_First = nullptr;
    m_Current = nullptr;
    m_Position = 0;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const BlockHeader* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::GetBlockCapacity(size_t index) const
{
    const BlockHeader* block = m_First;
    for (; block != nullptr && index > 0; --index)
        block = block->next;
    return block != nullptr ? block->capacity : 0;
}
}
}
