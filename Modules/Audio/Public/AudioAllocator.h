#pragma once
// The allocators of the audio runtime data: a polymorphic allocate and deallocate pair, and the
// heap allocator that serves both from the engine's memory manager under one memory label.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

namespace audio::memory
{
class RuntimeBaseAllocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~RuntimeBaseAllocator() = default;
};

class HeapAllocator final : public RuntimeBaseAllocator
{
public:
    explicit HeapAllocator(MemLabelId label)
        : m_Label(label)
    {
    }
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};
}
