/*
 * Passes requests straight to the C heap, adding a null result for a refused aligned request and
 * an overflow check for zeroed blocks.
 */
#include "Runtime/Allocator/LowLevelAllocator.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

void* LowLevelAllocator::Malloc(size_t size)
{
    return malloc(size);
}

void* LowLevelAllocator::MallocAligned(size_t size, size_t alignment)
{
    // posix_memalign reports failure through its return value and also refuses an alignment that
    // is not a multiple of sizeof(void*).
    void* ptr = nullptr;
    return posix_memalign(&ptr, alignment, size) == 0 ? ptr : nullptr;
}

void* LowLevelAllocator::Realloc(void* ptr, size_t size)
{
    return realloc(ptr, size);
}

void LowLevelAllocator::Free(void* ptr)
{
    if (ptr != nullptr)
        free(ptr);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    // Dividing avoids forming a wrapped product; a zero count skips the division.
    if (count != 0 && SIZE_MAX / count < size)
    {
        DebugStringToFile("Overflow in memory allocator.", "Runtime/Allocator/MemoryManager", 932, kModeFatalError);
        return nullptr;
    }
    void* ptr = malloc(count * size);
    if (ptr != nullptr)
        memset(ptr, 0, count * size);
    return ptr;
}
