/*
 * Keeps a texture or a buffer per write index, each setter zeroing the other kind's entry so that
 * an index never holds both.
 */
#include "Runtime/GfxDevice/metal/MetalRandomWriteTargets.h"
#include <algorithm>
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A negative index compares as a large unsigned one.
bool CheckIndex(int32_t index)
{
    // For example, -1 becomes 4294967295 and fails the same test as 8.
    if (uint32_t(index) < uint32_t(MetalRandomWriteTargets::kCount))
        return true;
    ErrorString("Random write target index out of bounds");
    return false;
}
}

bool MetalRandomWriteTargets::SetTexture(int32_t index, uint32_t textureID)
{
    if (!CheckIndex(index))
        return false;
    textures[index] = textureID;
    buffers[index] = 0;
    // The mark only rises until Clear: storing ID 0 at index 5 still leaves it at 5 or above.
    highest = std::max(highest, index);
    return true;
}

bool MetalRandomWriteTargets::SetBuffer(int32_t index, uint32_t bufferID)
{
    if (!CheckIndex(index))
        return false;
    buffers[index] = bufferID;
    textures[index] = 0;
    highest = std::max(highest, index);
    return true;
}

void MetalRandomWriteTargets::Clear()
{
    std::fill(textures, textures + kCount, 0u);
    std::fill(buffers, buffers + kCount, 0u);
    highest = -1;
}
