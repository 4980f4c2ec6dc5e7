#pragma once
// Process-wide entry points of the labelled memory manager. Every allocation passes a label,
// size, alignment (at least 16 after normalisation), an options word and its source.
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/SourceLocation.h"

enum AllocateOptions : int32_t
{
    kAllocateOptionNone = 0,
    kAllocNullOnFailure = 1, // return null instead of the out-of-memory report
};

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
void FreeWithLabel(void* ptr, MemLabelId label);
void* NewWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int32_t line);
void DeleteWithLabel(void* ptr, MemLabelId label, size_t alignment, const char* file, int32_t line);

// Main thread, once, first thing at start-up: switches from the bootstrap heap to the real allocators.
void InitializeMemory();
// Main thread, last thing at shutdown: back to the bootstrap state.
void CleanupMemory();

#define VZ_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__)
#define VZ_MALLOC(label, size) VZ_MALLOC_ALIGNED(label, size, 16)
#define VZ_REALLOC_ALIGNED(label, ptr, size, align) ReallocateWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__)
#define VZ_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Placement construction under a label; the object is destroyed with VZ_DELETE and the same label.
#define VZ_NEW(type, label) new (NewWithLabel(sizeof(type), (label), alignof(type), VZ_SOURCE_UNIT, __LINE__)) type

template<typename T>
inline void DeleteObjectWithLabel(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}
#define VZ_DELETE(object, label) DeleteObjectWithLabel((object), (label))
