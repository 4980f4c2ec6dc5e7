#pragma once
// A blob allocator for tests and benchmarks of the pose core that counts its calls.
#include "Modules/Animation/zezazor/Memory.h"

namespace posecore_test
{
// A heap allocator that counts Allocate and Deallocate calls.
class CountingAllocator final : public RuntimeBaseAllocator
{
public:
    CountingAllocator()
        : m_Heap(kMemAnimation)
    {
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        ++m_Allocations;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        ++m_Deallocations;
        m_Heap.Deallocate(pointer);
    }
    int Calls() const { return m_Allocations + m_Deallocations; }

    int m_Allocations = 0;
    int m_Deallocations = 0;

private:
    zezazor::memory::HeapAllocator m_Heap;
};
}
