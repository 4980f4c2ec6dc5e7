#pragma once
// A readback request's record and the check of its region against the source: the readback
// buffers check a request before they hand it to the device, and a device checks what it is given.
#include <cstdint>

// The record handed to the device. Dimension kind: 0 for buffers, else the texture dimension
// minus one. For a buffer x is the byte offset and width the byte count.
struct AsyncReadbackRequestDesc
{
    uint32_t sourceID = 0;
    void* destination = nullptr;
    uint32_t format = 0;
    uint32_t dimensionKind = 0;
    uint32_t x = 0, y = 0, z = 0;
    uint32_t width = 0, height = 0, depth = 0;
    uint32_t mip = 0;
};

// The region against the source's size and mip count (depth halves per mip for kind 2 only).
bool ValidateReadbackRegion(const AsyncReadbackRequestDesc& desc, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceDepth,
                            uint32_t mipCount);
