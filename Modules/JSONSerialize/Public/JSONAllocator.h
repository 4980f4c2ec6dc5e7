#pragma once
// The allocator of every JSON document, value and stack: the engine's memory manager under the
// label "TempAlloc". It has no state, so any two compare equal and values move between documents.
#include <cstddef>

class JSONAllocator
{
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size);
    // The old size is not needed: the memory manager knows every block's size.
    void* Realloc(void* pointer, size_t oldSize, size_t newSize);
    static void Free(void* pointer);
};
