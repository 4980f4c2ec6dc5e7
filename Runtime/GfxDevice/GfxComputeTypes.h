#pragma once
// Records the device receives for compute work: the resources a dispatch binds, and one compute
// uniform's shape.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A texture read by a compute program: its unit, the sampler unit and the dimension.
struct GfxComputeTextureBinding
{
    TextureID texture;
    int32_t unit = 0;
    int32_t samplerUnit = -1;
    int32_t dimension = 2;
};

// A buffer read by a compute program, by buffer ID, at a storage binding.
struct GfxComputeBufferBinding
{
    int32_t bufferID = 0;
    int32_t binding = 0;
};

// A resource written by a compute program. A negative binding binds the texture as image at
// unit (binding & 0x7FFFFFFF) and the level; otherwise the buffer (by ID) is bound for writing at
// the binding, with its append counter at the counter binding and byte offset (-1 none).
struct GfxComputeRandomWrite
{
    TextureID texture;
    int32_t bufferID = 0;
    int32_t binding = 0;
    int32_t level = 0;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
};

struct GfxComputeResources
{
    const GfxComputeTextureBinding* textures = nullptr;
    int32_t textureCount = 0;
    const GfxComputeBufferBinding* buffers = nullptr;
    int32_t bufferCount = 0;
    const GfxComputeRandomWrite* randomWrites = nullptr;
    int32_t randomWriteCount = 0;
};

// One compute uniform: base type (0 float, 1 int, others unsigned), location, array size, rows
// and columns.
struct GfxComputeUniform
{
    int32_t type = 0;
    int32_t location = -1;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};
