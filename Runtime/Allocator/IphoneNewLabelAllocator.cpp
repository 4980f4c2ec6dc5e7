/*
 * Handles the less common paths of the system-heap wrapper: large alignments, blocks that still
 * need recording, and reallocation. A block's mark has to exist exactly while a caller owns it,
 * because the inline release frees only what it can remove from the shared map.
 */
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include <cstdlib>
#include <cstring>
#include <malloc.h>

constinit BlockMarkMap IphoneNewLabelAllocator::s_SystemHeapBlocks;

void* IphoneNewLabelAllocator::AllocateAligned(size_t size, size_t alignment)
{
    void* ptr = nullptr;
    // posix_memalign reports failure by its return code and need not set ptr, so null is returned
    // explicitly.
    return posix_memalign(&ptr, alignment, size) == 0 ? ptr : nullptr;
}

void* IphoneNewLabelAllocator::RecordOrRefuse(void* ptr)
{
    if (ptr != nullptr && s_SystemHeapBlocks.Add(ptr))
        return ptr;
    // An unrecorded block could not be released later, since TryDeallocate would refuse it. For
    // null, free does nothing.
    free(ptr);
    return nullptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    if (alignment <= alignof(std::max_align_t))
    {
        // The record goes first: once realloc releases the old address another thread may get it.
        if (!s_SystemHeapBlocks.Remove(ptr))
            return nullptr;
        void* result = realloc(ptr, size);
        if (result == nullptr)
        {
            // A failed realloc leaves the old block valid, so its mark is put back.
            s_SystemHeapBlocks.Add(ptr);
            return nullptr;
        }
        return RecordOrRefuse(result);
    }
    if (!s_SystemHeapBlocks.Contains(ptr))
        return nullptr;
    // realloc does not promise more than the default alignment, so the data moves to a new aligned
    // block.
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    const size_t oldSize = malloc_usable_size(ptr);
    memcpy(result, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return result;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    return ptr != nullptr && s_SystemHeapBlocks.Contains(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return Contains(ptr) ? malloc_usable_size(const_cast<void*>(ptr)) : 0;
}
