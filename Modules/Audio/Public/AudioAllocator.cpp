#include "Modules/Audio/Public/AudioAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace audio::memory
{
void* HeapAllocator::Allocate(size_t size, size_t alignment)
{
    // Reported at the allocator's own unit and line.
    return AllocateWithLabel(size, alignment, m_Label, kAllocateOptionNone, "Modules/Audio/Public/AudioAllocator", 19);
}

void HeapAllocator::Deallocate(void* pointer)
{
    FreeWithLabel(pointer, m_Label);
}
}
