/*
 * Allocates, frees and loads the per-texel chart identifiers of a mask. The record and its values
 * are two separate allocations with the same memory label, and Destroy releases both.
 */
#include "Runtime/GI/ChartMask.h"
#include <new>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Allocator/MemoryManager.h"

ChartMask* ChartMask::Create(int32_t width, int32_t height)
{
    void* memory = VZ_MALLOC_ALIGNED(kMemGI, sizeof(ChartMask), 16);
    if (memory == nullptr)
        return nullptr;
    ChartMask* mask = new (memory) ChartMask();
    mask->width = width;
    mask->height = height;
    const int64_t count = int64_t(width) * int64_t(height);
    // Both must be positive: -2 x -3 would give a count of 6. If this allocation fails, the mask
    // is still returned, with null data.
    if (width > 0 && height > 0)
        mask->data = static_cast<int32_t*>(VZ_MALLOC_ALIGNED(kMemGI, size_t(count) * sizeof(int32_t), 16));
    return mask;
}

void ChartMask::Destroy(ChartMask* mask)
{
    if (mask == nullptr)
        return;
    VZ_FREE(kMemGI, mask->data);
    // Placement new built the record, so its destructor is called by hand.
    mask->~ChartMask();
    VZ_FREE(kMemGI, mask);
}

bool ChartMask::Read(ChartMask& mask, Geo::IGeoStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    if (stream.Read(&width, sizeof(width), 1) != 1 || stream.Read(&height, sizeof(height), 1) != 1)
        return false;
    mask.width = width;
    mask.height = height;
    // Fewer than one value is an empty mask; two negative dimensions are no size at all.
    if (int64_t(width) * int64_t(height) < 1)
        return true;
    if (width < 0)
        return false;
    // Cannot wrap: even two dimensions of 2^31 - 1 give slightly less than 2^64 bytes.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * sizeof(int32_t);
    if (bytes > Geo::RemainingBytes(stream))
        return false;
    VZ_FREE(kMemGI, mask.data);
    mask.data = static_cast<int32_t*>(VZ_MALLOC_ALIGNED(kMemGI, size_t(bytes), 16));
    if (mask.data == nullptr)
        return false;
    const size_t count = size_t(width) * size_t(height);
    return stream.Read(mask.data, sizeof(int32_t), count) == count;
}
