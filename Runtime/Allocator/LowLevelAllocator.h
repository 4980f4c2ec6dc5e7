#pragma once
// The system-heap policy of the general heap and of the blocks other allocators hold.
#include <cstddef>

struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    // size bytes at a multiple of alignment (a power of two); freed with Free.
    static void* MallocAligned(size_t size, size_t alignment);
    static void* Realloc(void* ptr, size_t size);
    // Null is ignored.
    static void Free(void* ptr);
    // Zeroed memory for count * size bytes; a product that overflows is refused with a fatal report.
    static void* Calloc(size_t count, size_t size);
};
