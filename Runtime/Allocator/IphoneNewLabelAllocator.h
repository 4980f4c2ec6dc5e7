#pragma once
// A bare wrapper around the system heap: the bootstrap allocator and the allocator behind
// global new and delete. It keeps no statistics. Ownership is answered from one process-wide
// mark map of the system-heap blocks that any instance handed out (a byte store to record or
// forget a block, no lock), so every instance recognises every such block, and a foreign pointer
// is never passed to the system heap.
//
// The class is final and its allocation and release are inline, so that a caller holding the
// allocator by its own type (the memory manager's global new and delete) makes no virtual call.
#include <cstddef>
#include <cstdlib>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/BlockMarkMap.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name)
        : BaseAllocator(name)
    {
    }

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    // Frees a block this allocator family handed out; any other pointer is left alone.
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The usable size the system heap reports, 0 for a pointer that is not a recorded block.
    size_t GetPtrSize(const void* ptr) const override;

private:
    static void* AllocateAligned(size_t size, size_t alignment);
    // The rest of recording a block from the system heap, off the common path: a block the mark
    // map records is handed out; null, and a block it cannot record (given back), give null.
    static void* RecordOrRefuse(void* ptr);

    // Constant-initialised, so it serves allocations made by the earliest static constructors.
    static constinit BlockMarkMap s_SystemHeapBlocks;
};

inline void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    // The system heap already aligns every block to max_align_t.
    void* ptr = alignment <= alignof(std::max_align_t) ? malloc(size) : AllocateAligned(size, alignment);
    if (__builtin_expect(s_SystemHeapBlocks.AddToMadeWindow(ptr), 1))
        return ptr;
    return RecordOrRefuse(ptr);
}

inline bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (!s_SystemHeapBlocks.Remove(ptr))
        return false;
    free(ptr);
    return true;
}
