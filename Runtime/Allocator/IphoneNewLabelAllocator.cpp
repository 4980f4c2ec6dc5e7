#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include "Runtime/Allocator/BlockMarkMap.h"

namespace
{
// Constant-initialised, so it serves allocations made by the earliest static constructors.
constinit BlockMarkMap s_SystemHeapBlocks;

// The system heap already aligns every block to max_align_t.
void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment <= alignof(std::max_align_t))
        return malloc(size);
    void* ptr = nullptr;
    return posix_memalign(&ptr, alignment, size) == 0 ? ptr : nullptr;
}

void* Record(void* ptr)
{
    if (ptr != nullptr && !s_SystemHeapBlocks.Add(ptr))
    {
        free(ptr);
        return nullptr;
    }
    return ptr;
}
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    return Record(SystemAllocate(size, alignment));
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
            s_SystemHeapBlocks.Add(ptr);
            return nullptr;
        }
        return Record(result);
    }
    if (!s_SystemHeapBlocks.Contains(ptr))
        return nullptr;
    void* result = Allocate(size, alignment);
    if (result == nullptr)
        return nullptr;
    const size_t oldSize = malloc_usable_size(ptr);
    memcpy(result, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return result;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (!s_SystemHeapBlocks.Remove(ptr))
        return false;
    free(ptr);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    return ptr != nullptr && s_SystemHeapBlocks.Contains(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return Contains(ptr) ? malloc_usable_size(const_cast<void*>(ptr)) : 0;
}
