/*
 * Reallocates, frees and relabels the raw buffer behind the typed array, working only with bytes
 * and an element size. Reserving and growing just pick a capacity, and SetCapacityGeneric does the
 * allocating and copying. No element constructors or destructors run here, so the caller destroys
 * surplus elements before shrinking.
 */
#include "Runtime/Utilities/dynamic_array.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

namespace dynamic_array_detail
{
namespace
{
void* AllocateElements(MemLabelId label, size_t count, size_t elementSize, size_t alignment)
{
    return AllocateWithLabel(count * elementSize, alignment, label, kAllocateOptionNone, kDynamicArrayUnit, __LINE__);
}
}

void dynamic_array_data::ReserveGeneric(dynamic_array_data& array, size_t requested, bool exact, size_t elementSize, size_t alignment)
{
    // The shift drops the external flag. With capacity 4, a request for 5 yields 8, while 9 is
    // taken as is.
    const size_t doubled = (array.m_capacity >> 1) * 2;
    SetCapacityGeneric(array, exact || requested >= doubled ? requested : doubled, elementSize, alignment);
}

void dynamic_array_data::SetCapacityGeneric(dynamic_array_data& array, size_t capacity, size_t elementSize, size_t alignment)
{
    // Clamped first, so that the copy below cannot run past a smaller new buffer.
    array.m_size = std::min(array.m_size, capacity);
    if (array.m_capacity & 1)
    {
        // External: the elements move into a new owned buffer; the external memory is untouched.
        void* buffer = capacity != 0 ? AllocateElements(array.m_label, capacity, elementSize, alignment) : nullptr;
        if (array.m_size != 0)
            memcpy(buffer, array.m_ptr, array.m_size * elementSize);
        array.m_ptr = buffer;
    }
    else if (capacity == 0)
    {
        FreeGeneric(array);
        array.m_ptr = nullptr;
    }
    else if (array.m_ptr == nullptr)
        array.m_ptr = AllocateElements(array.m_label, capacity, elementSize, alignment);
    else
        array.m_ptr =
            ReallocateWithLabel(array.m_ptr, capacity * elementSize, alignment, array.m_label, kAllocateOptionNone, kDynamicArrayUnit, __LINE__);
    // The shift leaves bit 0 clear, which marks the array as owning from here on.
    array.m_capacity = capacity << 1;
}

void dynamic_array_data::GrowGeneric(dynamic_array_data& array, size_t elementSize, size_t alignment)
{
    // Stored values 0 and 1 both mean no room, where doubling would stay at zero; 21, an external
    // 10, gives 20.
    const size_t capacity = array.m_capacity < 2 ? 1 : (array.m_capacity >> 1) * 2;
    SetCapacityGeneric(array, capacity, elementSize, alignment);
}

void dynamic_array_data::Swap(dynamic_array_data& a, dynamic_array_data& b)
{
    std::swap(a.m_ptr, b.m_ptr);
    std::swap(a.m_size, b.m_size);
    std::swap(a.m_capacity, b.m_capacity);
    // The label travels with its buffer, because the buffer is later freed under it.
    std::swap(a.m_label, b.m_label);
}

void dynamic_array_data::FreeGeneric(dynamic_array_data& array)
{
    if (array.m_ptr != nullptr && (array.m_capacity & 1) == 0)
        FreeWithLabel(array.m_ptr, array.m_label);
}

void dynamic_array_data::SetLabelGeneric(dynamic_array_data& array, MemLabelId label, size_t elementSize, size_t alignment)
{
    if (array.m_ptr != nullptr && (array.m_capacity & 1) == 0 && label != array.m_label)
    {
        void* buffer = AllocateElements(label, array.m_capacity >> 1, elementSize, alignment);
        memcpy(buffer, array.m_ptr, array.m_size * elementSize);
        // Has to run while m_label still names the label the old buffer was allocated with.
        FreeGeneric(array);
        array.m_ptr = buffer;
    }
    array.m_label = label;
}
}
