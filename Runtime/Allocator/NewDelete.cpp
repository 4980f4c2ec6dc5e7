// Global new and delete go through the memory manager under label NewDelete. None of them
// throws: a failed allocation ends in the out-of-memory report.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
void* OverloadedNew(size_t size, const char* file)
{
    MemoryManager& manager = GetMemoryManager();
    void* ptr = manager.Allocate(size == 0 ? 4 : size, 16, kMemNewDelete, kAllocateOptionNone, file, 0);
    // Before activation the bootstrap result comes back unchecked; a throwing new must never
    // return null, so that failure is reported here.
    if (ptr == nullptr)
        manager.ReportOutOfMemory(size, 16, kMemNewDelete, 0, file);
    return ptr;
}
}

void* operator new(size_t size)
{
    return OverloadedNew(size, "Overloaded New");
}

void* operator new[](size_t size)
{
    return OverloadedNew(size, "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}

void operator delete(void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}

void operator delete[](void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}

void operator delete(void* ptr, size_t) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}

void operator delete[](void* ptr, size_t) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}
