/*
 * Serves fixed-size blocks from a linked free list threaded through the blocks themselves.
 * Allocate pops the head and Deallocate pushes a block back, both without searching. When the list
 * is empty, AllocNewBubble obtains a larger piece of memory, cuts it into blocks and links them
 * in. A separate global list records pools, but only through explicit register and unregister
 * calls.
 */
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<dynamic_array<MemoryPool*>> s_MemoryPools(kMemPoolAlloc, 16, nullptr, nullptr, true);

int RoundUp(int value, int granularity)
{
    // Integer division drops the remainder: 5000 with granularity 4096 gives 9095 / 4096 = 2, so
    // 8192.
    return (value + granularity - 1) / granularity * granularity;
}
}

MemoryPool::MemoryPool(MemLabelId label, bool, const char*, int blockSize, int bubbleSize, int bubbleAlignment)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize)
    , m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_AllocateMemoryAutomatically(true)
    , m_BubbleAlignment(bubbleAlignment)
    , m_Label(label)
{
    // A bubble smaller than one block would hold nothing, so every allocation would fail.
    m_BubbleSize = RoundUp(bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize, kBubbleGranularity);
    // A remainder too small for a block stays unused: 4096 bytes in blocks of 48 give 85 blocks
    // and leave 16 bytes.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t size)
{
    VZ_CHECK_RETURN(size <= static_cast<size_t>(m_BlockSize),
                    nullptr,
                    "requested larger amount than block size! requested: %d, blocksize: %d",
                    static_cast<int>(size),
                    m_BlockSize);
    if (m_HeadOfFreeList == nullptr && m_AllocateMemoryAutomatically)
        AllocNewBubble();
    FreeBlock* block = m_HeadOfFreeList;
    if (block != nullptr)
        m_HeadOfFreeList = block->next;
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    // The link overwrites the start of the block, so its old contents are lost.
    freed->next = m_HeadOfFreeList;
    m_HeadOfFreeList = freed;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    m_Bubbles.free_storage();
    // The head points into memory just freed and must be cleared; blocks still held by callers are
    // invalid too.
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::AllocNewBubble()
{
    char* bubble = static_cast<char*>(AllocateWithLabel(
        static_cast<size_t>(m_BubbleSize), static_cast<size_t>(m_BubbleAlignment), m_Label, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    // DeallocateAll finds the memory again only through this list.
    m_Bubbles.push_back(bubble);

    // Blocks in address order; the last one leads to the old head.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        reinterpret_cast<FreeBlock*>(bubble + i * m_BlockSize)->next = reinterpret_cast<FreeBlock*>(bubble + (i + 1) * m_BlockSize);
    reinterpret_cast<FreeBlock*>(bubble + (m_BlocksPerBubble - 1) * m_BlockSize)->next = m_HeadOfFreeList;
    m_HeadOfFreeList = reinterpret_cast<FreeBlock*>(bubble);
}

void RegisterMemoryPool(MemoryPool* pool)
{
    // Only the pointer is stored, and the pool's destructor does not remove it, so the owner must
    // unregister first.
    s_MemoryPools->push_back(pool);
}

void UnregisterMemoryPool(MemoryPool* pool)
{
    dynamic_array<MemoryPool*>& pools = *s_MemoryPools;
    for (size_t i = 0; i < pools.size(); ++i)
        if (pools[i] == pool)
        {
            // Erasing shifts the later entries, so the loop ends here; one call removes one entry.
            pools.erase(pools.begin() + i);
            return;
        }
}

const dynamic_array<MemoryPool*>& GetRegisteredMemoryPools()
{
    return *s_MemoryPools;
}
