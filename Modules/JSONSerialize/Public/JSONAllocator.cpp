#include "Modules/JSONSerialize/Public/JSONAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kJSONAlignment = 16;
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
