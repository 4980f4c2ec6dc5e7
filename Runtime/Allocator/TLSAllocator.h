#pragma once
// Routes every call to the calling thread's own allocator, found through one thread-local slot.
// The recorded thread allocators (at most 128) are kept in a table for statistics and shutdown.
// Only one instance is meant to exist: a thread binds its allocator to one instance at a time.
#include <atomic>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

template<class T>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreadAllocators = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The size in the allocation's header, for a block of any thread's allocator.
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAssigned() const override { return GetThreadAllocator() != nullptr; }

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Binds the allocator to the calling thread and records it in the first free slot.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds the calling thread's allocator, destroys it and frees it under label Manager.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    T* GetThreadAllocator() const { return s_Binding.owner == this ? s_Binding.allocator : nullptr; }

private:
    struct Binding
    {
        const TLSAllocator* owner;
        T* allocator;
    };
    template<class Getter>
    size_t SumOverThreads(Getter getter) const;

    // constinit: other units reach it directly, without a thread-local init wrapper.
    static constinit thread_local Binding s_Binding;
    static std::atomic<int> s_InstanceCount;

    mutable Mutex m_Mutex;
    T* m_ThreadAllocators[kMaxThreadAllocators] = {};
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
