#pragma once
// A bare wrapper around the system heap: the bootstrap allocator and the allocator behind
// global new and delete. It keeps no statistics. Ownership is answered from one process-wide
// mark map of the system-heap blocks that any instance handed out (a byte store to record or
// forget a block, no lock), so every instance recognises every such block, and a foreign pointer
// is never passed to the system heap.
#include "Runtime/Allocator/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name)
        : BaseAllocator(name)
    {
    }

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    // Frees a block this allocator family handed out; any other pointer is left alone.
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The usable size the system heap reports, 0 for a pointer that is not a recorded block.
    size_t GetPtrSize(const void* ptr) const override;
};
