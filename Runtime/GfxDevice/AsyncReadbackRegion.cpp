/*
 * Accepts a readback request only when source and destination are set, format and kind agree, and
 * the box ends inside the chosen mip level.
 */
#include "Runtime/GfxDevice/AsyncReadbackRegion.h"
#include <algorithm>
#include "Runtime/Graphics/GraphicsFormat.h"

bool ValidateReadbackRegion(const AsyncReadbackRequestDesc& desc, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceDepth,
                            uint32_t mipCount)
{
    if (desc.sourceID == 0 || desc.destination == nullptr)
        return false;
    if ((desc.format == 0) != (desc.dimensionKind == 0))
        return false;
    if (IsCompressedFormat(desc.format) || desc.mip >= mipCount)
        return false;
    const uint32_t width = std::max(sourceWidth >> desc.mip, 1u);
    const uint32_t height = std::max(sourceHeight >> desc.mip, 1u);
    const uint32_t depth = desc.dimensionKind == 2 ? std::max(sourceDepth >> desc.mip, 1u) : sourceDepth;
    // The sums are 64-bit: x = 0xFFFFFFFF with width 2 would wrap to 1 in 32 bits and pass.
    return uint64_t(desc.x) + desc.width <= width && uint64_t(desc.y) + desc.height <= height && uint64_t(desc.z) + desc.depth <= depth;
}
