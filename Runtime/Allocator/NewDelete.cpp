// Global new and delete go through the memory manager under label NewDelete. None of them
// throws: a failed allocation ends in the out-of-memory report.
#include <new>
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

// Defined here, inline, for the global operators below only.
inline void* MemoryManager::AllocateNewDelete(size_t size, const char* file)
{
    // The process manager's Allocate with the label's allocator called by its type: a 16-byte
    // alignment is already normalised, and one test sends sizes 0 (taken as 4) and sizes that
    // overflow to the general path.
    constexpr size_t kLargestSize = SIZE_MAX - 15 - 65537;
    IphoneNewLabelAllocator* direct = s_DirectNewDelete.load(std::memory_order_acquire);
    if (__builtin_expect(direct == nullptr || size - 1 >= kLargestSize, 0))
        return GetMemoryManager().AllocateNewDeleteGeneral(size == 0 ? 4 : size, file);
    void* ptr = direct->Allocate(size, 16);
    if (__builtin_expect(ptr == nullptr, 0))
        return ReportNewDeleteFailure(size, file);
    return ptr;
}

void* MemoryManager::AllocateNewDeleteGeneral(size_t size, const char* file)
{
    void* ptr = Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, file, 0);
    // Before activation the bootstrap result comes back unchecked; a throwing new must never
    // return null, so that failure is reported here.
    if (ptr == nullptr)
        ReportOutOfMemory(size, 16, kMemNewDelete, 0, file);
    return ptr;
}

void* MemoryManager::ReportNewDeleteFailure(size_t size, const char* file)
{
    GetMemoryManager().ReportOutOfMemory(size, 16, kMemNewDelete, 0, file);
    return nullptr;
}

inline void MemoryManager::DeallocateNewDelete(void* ptr) noexcept
{
    // The process manager's Deallocate for a label above the temporary group, its allocator
    // called by its type.
    IphoneNewLabelAllocator* direct = s_DirectNewDelete.load(std::memory_order_acquire);
    if (__builtin_expect(direct == nullptr, 0))
        DeallocateNewDeleteGeneral(ptr);
    else if (ptr != nullptr && __builtin_expect(!direct->TryDeallocate(ptr), 0))
        DeallocateNewDeleteElsewhere(ptr);
}

void MemoryManager::DeallocateNewDeleteGeneral(void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}

void MemoryManager::DeallocateNewDeleteElsewhere(void* ptr) noexcept
{
    GetMemoryManager().DeallocateAnywhere(ptr);
}

void* operator new(size_t size)
{
    return MemoryManager::AllocateNewDelete(size, "Overloaded New");
}

void* operator new[](size_t size)
{
    return MemoryManager::AllocateNewDelete(size, "Overloaded New[]");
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
    MemoryManager::DeallocateNewDelete(ptr);
}

void operator delete[](void* ptr) noexcept
{
    MemoryManager::DeallocateNewDelete(ptr);
}

void operator delete(void* ptr, size_t) noexcept
{
    MemoryManager::DeallocateNewDelete(ptr);
}

void operator delete[](void* ptr, size_t) noexcept
{
    MemoryManager::DeallocateNewDelete(ptr);
}
