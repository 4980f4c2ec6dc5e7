#pragma once
// Test helper: an allocator that forwards every call to another one and counts the calls that
// request or free memory, and a scope that puts one in front of label TempAlloc.
#include <atomic>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace allocator_test
{
class CountingForwardingAllocator final : public BaseAllocator
{
public:
    explicit CountingForwardingAllocator(BaseAllocator& inner)
        : BaseAllocator("ALLOC_TEST_COUNTING")
        , m_Inner(inner)
    {
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        ++m_Calls;
        return m_Inner.Allocate(size, alignment);
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        ++m_Calls;
        return m_Inner.Reallocate(ptr, size, alignment);
    }
    void Deallocate(void* ptr) override
    {
        ++m_Calls;
        m_Inner.Deallocate(ptr);
    }
    bool TryDeallocate(void* ptr) override
    {
        ++m_Calls;
        return m_Inner.TryDeallocate(ptr);
    }
    bool Contains(const void* ptr) const override { return m_Inner.Contains(ptr); }
    size_t GetPtrSize(const void* ptr) const override { return m_Inner.GetPtrSize(ptr); }
    bool IsAssigned() const override { return m_Inner.IsAssigned(); }

    int Calls() const { return m_Calls.load(); }

private:
    BaseAllocator& m_Inner;
    std::atomic<int> m_Calls{0};
};

// While it lives, label TempAlloc is served through a counting allocator in front of the
// manager's temporary allocator (which must exist).
class ScopedTempAllocCounter
{
public:
    ScopedTempAllocCounter()
        : m_Counter(*GetMemoryManager().GetThreadTempAllocator())
    {
        m_Previous = GetMemoryManager().ExchangeThreadTempAllocator(&m_Counter);
    }
    ~ScopedTempAllocCounter() { GetMemoryManager().ExchangeThreadTempAllocator(m_Previous); }
    ScopedTempAllocCounter(const ScopedTempAllocCounter&) = delete;
    ScopedTempAllocCounter& operator=(const ScopedTempAllocCounter&) = delete;

    int Calls() const { return m_Counter.Calls(); }

private:
    CountingForwardingAllocator m_Counter;
    BaseAllocator* m_Previous = nullptr;
};
}
