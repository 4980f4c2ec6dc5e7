#pragma once
// The zezazor allocators behind RuntimeBaseAllocator: one allocation per request on the engine
// heap under a label, requests carved out of one block its user owns, or a chain of blocks that
// is freed as a whole. None of them is thread-safe; none of them logs.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"

namespace zezazor
{
namespace memory
{
// Each request is one labelled engine allocation; Deallocate frees it under the same label.
class HeapAllocator final : public RuntimeBaseAllocator
{
public:
    explicit HeapAllocator(MemLabelId label)
        : m_Label(label)
    {
    }

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

// Hands out memory from a block its creator provides and owns; never frees.
class InPlaceAllocator final : public RuntimeBaseAllocator
{
public:
    InPlaceAllocator(void* block, size_t size)
        : m_Position(reinterpret_cast<uintptr_t>(block))
        , m_Start(reinterpret_cast<uintptr_t>(block))
        , m_Size(size)
    {
    }

    // The position rounded up to the alignment, when size bytes fit behind it; else null, with
    // the position unchanged.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // The bytes handed out so far, alignment gaps included.
    size_t GetUsedSize() const { return static_cast<size_t>(m_Position - m_Start); }

private:
    uint64_t m_Position;
    uint64_t m_Start;
    uint64_t m_Size;
};

// A chain of blocks, each one labelled allocation that starts with a header {next block, data
// start, capacity}; requests are pointer bumps in the current block, and a request that does
// not fit opens a new block of max(default block size, request) bytes. Freed space is never
// reused; every block goes at Reset or destruction, first to last.
class ChainedAllocator final : public RuntimeBaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 24;

    ChainedAllocator(size_t defaultBlockSize, MemLabelId label)
        : m_DefaultBlockSize(defaultBlockSize)
        , m_Label(label)
    {
    }
    ~ChainedAllocator() { Reset(); }

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

    // Makes the current block able to take size bytes at 16-byte alignment without opening
    // another, opening a block of that capacity when it cannot: a blob of known size then lands
    // in one block. False when the block cannot be allocated.
    bool Reserve(size_t size);
    // Frees every block of the chain, first to last; the allocator is empty again.
    void Reset();

    size_t GetBlockCount() const;
    // The capacity of block index (in chain order), 0 when there is no such block.
    size_t GetBlockCapacity(size_t index) const;

private:
    struct BlockHeader
    {
        BlockHeader* next;
        uintptr_t dataStart;
        size_t capacity;
    };
    static_assert(sizeof(BlockHeader) == kHeaderSize, "a block header is three 64-bit words");

    // Opens a block with room for size bytes at alignment, links it after the current one and
    // makes it current; false when the allocation fails.
    bool OpenBlock(size_t size, size_t alignment);

    BlockHeader* m_First = nullptr;
    BlockHeader* m_Current = nullptr;
    uintptr_t m_Position = 0;
    size_t m_DefaultBlockSize;
    MemLabelId m_Label;
};
}
}
