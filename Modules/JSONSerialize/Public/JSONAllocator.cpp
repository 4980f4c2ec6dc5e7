/*
 * Supplies memory to RapidJSON in two ways. JSONAllocator hands its requests to the engine's
 * labelled allocation calls, while JSONArena cuts pieces from a chain of blocks that its
 * destructor frees from newest to oldest. JSONArena::Malloc looks at the newest block alone and
 * calls AddBlock when the piece does not fit; Realloc uses m_Last to tell whether a piece can grow
 * where it lies.
 */
#include "Modules/JSONSerialize/Public/JSONAllocator.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kJSONAlignment = 16;
// A first block holds a small document; each next one doubles, up to the largest step.
constexpr size_t kFirstBlockBytes = 4096;
constexpr size_t kLargestBlockBytes = 1024 * 1024;

size_t RoundUp(size_t size)
{
    // Relies on the alignment being a power of two: 10 gives 16 and 16 stays 16. A size within 15
    // of the largest size_t wraps to a small number, so callers compare the result with their
    // input.
    return (size + kJSONAlignment - 1) & ~(kJSONAlignment - 1);
}
}

// Size 0 is no block, as RapidJSON's own allocators answer.
void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return AllocateWithLabel(size, kJSONAlignment, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
}

void* JSONAllocator::Realloc(void* pointer, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(pointer);
        return nullptr;
    }
    return ReallocateWithLabel(pointer, newSize, kJSONAlignment, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
}

void JSONAllocator::Free(void* pointer)
{
    FreeWithLabel(pointer, kMemTempAlloc);
}

// The header of a block; its pieces follow it.
struct alignas(16) JSONArena::Block
{
    Block* m_Previous;
    size_t m_Capacity;
    size_t m_Used;

    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

JSONArena::~JSONArena()
{
    while (m_Block != nullptr)
    {
        Block* previous = m_Block->m_Previous;
        FreeWithLabel(m_Block, kMemTempAlloc);
        m_Block = previous;
    }
}

bool JSONArena::AddBlock(size_t size)
{
    size_t capacity = m_Block == nullptr ? kFirstBlockBytes : m_Block->m_Capacity * 2;
    if (capacity > kLargestBlockBytes)
        capacity = kLargestBlockBytes;
    // A piece above the largest step gets a block of its own size. After a 3 MiB block the doubled
    // 6 MiB is cut back, so the next block is 1 MiB again.
    if (capacity < size)
        capacity = size;
    void* memory = AllocateWithLabel(sizeof(Block) + capacity, kJSONAlignment, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    if (memory == nullptr)
        return false;
    m_Block = new (memory) Block{m_Block, capacity, 0};
    return true;
}

void* JSONArena::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    const size_t rounded = RoundUp(size);
    if (rounded < size || ((m_Block == nullptr || m_Block->m_Capacity - m_Block->m_Used < rounded) && !AddBlock(rounded)))
        return nullptr;
    m_Last = m_Block->Data() + m_Block->m_Used;
    m_Block->m_Used += rounded;
    return m_Last;
}

void* JSONArena::Realloc(void* pointer, size_t oldSize, size_t newSize)
{
    if (pointer == nullptr)
        return Malloc(newSize);
    if (newSize == 0)
        return nullptr;
    if (newSize <= oldSize)
        return pointer;
    // m_Last lies in the newest block, because Malloc sets it right after any AddBlock; the offset
    // below depends on that.
    if (pointer == m_Last)
    {
        const size_t start = size_t(m_Last - m_Block->Data());
        const size_t rounded = RoundUp(newSize);
        if (rounded >= newSize && m_Block->m_Capacity - start >= rounded)
        {
            m_Block->m_Used = start + rounded;
            return pointer;
        }
    }
    void* grown = Malloc(newSize);
    if (grown != nullptr)
        std::memcpy(grown, pointer, oldSize);
    return grown;
}
