#pragma once
// A thread's temporary stack: one fixed block handed out in last-in, first-out order. Each
// allocation is preceded by a 16-byte header {previous top, (size << 1) | freed}; an allocation
// freed below the top is reclaimed once everything above it is freed. What does not fit goes to
// the fallback label's allocator.
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 16;

    StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    // Always true: a pointer outside the block is handed to the fallback allocator.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return GetAllocationSize(ptr); }
    void FrameMaintenance(bool cleanup) override;

    // Marks every live allocation freed and empties the stack.
    void ReleaseAll();

    // The size recorded in a stack allocation's header.
    static size_t GetAllocationSize(const void* ptr) { return HeaderOf(ptr)->sizeAndFreed >> 1; }
    const void* GetTop() const { return m_Top; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    struct Header
    {
        char* previous;
        uint32_t sizeAndFreed;
        uint32_t unused;
    };
    static Header* HeaderOf(const void* ptr) { return (Header*)((char*)ptr - kHeaderSize); }
    bool InBlock(const void* ptr) const { return (const char*)ptr >= m_Block && (const char*)ptr < m_Block + m_BlockSize; }
    char* FreePosition() const { return m_Top != nullptr ? m_Top + GetAllocationSize(m_Top) : m_Block; }
    BaseAllocator* GetFallbackAllocator() const;
    void MarkFreed(char* ptr);

    char* m_Block;
    size_t m_BlockSize;
    size_t m_InitialBlockSize;
    MemLabelId m_FallbackLabel;
    char* m_Top = nullptr;
};
