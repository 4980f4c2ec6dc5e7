#pragma once
// A pool of equal-sized blocks carved out of large allocations (bubbles), with an intrusive free
// list: a free block's first 8 bytes point at the next free block. Bubbles are returned only all
// at once. Not synchronised.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryPool
{
public:
    static constexpr int kMinBlockSize = 8;
    static constexpr int kBubbleGranularity = 4096;

    // threadSafe and name have no effect. Blocks are at least 8 bytes; the bubble size is rounded
    // up to a multiple of 4096 (and to at least one block).
    MemoryPool(MemLabelId label, bool threadSafe, const char* name, int blockSize, int bubbleSize, int bubbleAlignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One block; null (after an error) for a request larger than the block size or when no
    // bubble could be added.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Null is ignored; the block becomes the head of the free list.
    void Deallocate(void* block);
    // Frees every bubble and empties the free list.
    void DeallocateAll();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    // While cleared, an empty free list makes Allocate answer null.
    void SetAllocateMemoryAutomatically(bool allocate) { m_AllocateMemoryAutomatically = allocate; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    void AllocNewBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    FreeBlock* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
    int m_BubbleAlignment;
    MemLabelId m_Label;
};

// Lists the pool in the global pool list (created by the start-up pass, label "PoolAlloc").
void RegisterMemoryPool(MemoryPool* pool);
// Takes the pool off the list (before it is destroyed); a pool not listed is ignored.
void UnregisterMemoryPool(MemoryPool* pool);
const dynamic_array<MemoryPool*>& GetRegisteredMemoryPools();
