#pragma once
// The textures and buffers that fragment shaders write, by index 0 to 7: at most one of the two
// entries of an index is set, and draws bind every index up to the highest one used.
#include <cstdint>

struct MetalRandomWriteTargets
{
    static constexpr int32_t kCount = 8;

    // False (after logging the error) for an index outside 0 to 7; nothing is stored then.
    bool SetTexture(int32_t index, uint32_t textureID);
    bool SetBuffer(int32_t index, uint32_t bufferID);
    void Clear();
    bool HasActive() const { return highest != -1; }

    uint32_t textures[kCount] = {};
    uint32_t buffers[kCount] = {};
    int32_t highest = -1;
};
