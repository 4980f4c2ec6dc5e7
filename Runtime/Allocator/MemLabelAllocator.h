#pragma once
// A standard-library allocator that allocates through the memory manager under a fixed label,
// for node-based standard containers.
#include <cstddef>
#include "Runtime/Allocator/MemoryManager.h"

template<typename T, MemLabelIdentifier Label>
class MemLabelAllocator
{
public:
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef MemLabelAllocator<U, Label> other;
    };

    MemLabelAllocator() = default;
    template<typename U>
    MemLabelAllocator(const MemLabelAllocator<U, Label>&)
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), alignof(T), MemLabelId{Label}, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
    }
    void deallocate(T* pointer, size_t) { FreeWithLabel(pointer, MemLabelId{Label}); }

    template<typename U>
    bool operator==(const MemLabelAllocator<U, Label>&) const
    {
        return true;
    }
};
