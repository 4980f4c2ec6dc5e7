#pragma once
// The allocator of the audio runtime data: the heap allocator that serves the runtime data's
// polymorphic allocate and deallocate pair (the blob allocators' interface) from the engine's
// memory manager under one memory label.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"

namespace audio::memory
{
using ::RuntimeBaseAllocator;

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
