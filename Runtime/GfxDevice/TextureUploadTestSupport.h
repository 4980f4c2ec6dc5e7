#pragma once
// Test support for the devices' texture uploads: stored texture data whose bytes differ from place
// to place, so that a level read from the wrong place holds other texels.
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> TextureUploadNoise(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 0x9E3779B9u;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}
