#pragma once
// Records the device receives for compute work: the resources a dispatch binds, one compute
// uniform's shape, and what the reflection of a compute program tells its kernel.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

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

// One resource of a kernel, by property name ID: constant buffers {name, -1, size, -1, -1},
// random-write images {name, -1, unit, -1, -1}, storage buffers {name, -1, binding, counter
// binding, counter offset}.
struct GfxComputeKernelParam
{
    int32_t name = -1;
    int32_t index = -1;
    int32_t value = -1;
    int32_t extra0 = -1;
    int32_t extra1 = -1;
};

// A texture a kernel samples: {name, -1, unit, -1, sampler unit, dimension, -1}.
struct GfxComputeKernelTexture
{
    int32_t name = -1;
    int32_t index = -1;
    int32_t unit = -1;
    int32_t extra = -1;
    int32_t samplerUnit = -1;
    int32_t dimension = 0;
    int32_t last = -1;
};

struct GfxComputeKernelDesc
{
    std::vector<GfxComputeKernelParam> constantBuffers;
    std::vector<GfxComputeKernelTexture> textures;
    std::vector<GfxComputeKernelParam> randomWrites;
    // One binding per random-write entry (-1 until bound).
    std::vector<int32_t> randomWriteBindings;
    std::vector<GfxComputeKernelParam> buffers;
    int32_t threadGroupSize[3] = {0, 0, 0};
};

// A value a kernel reads outside constant buffers: name ID, location, array size, base type and
// component count.
struct GfxComputeUniformEntry
{
    int32_t name, location, arraySize, baseType, components;
};

// The constant buffers the kernels of one compute shader share, by name, each with the value
// parameters of the first kernel that declared it.
struct GfxComputeSharedConstantBuffer
{
    int32_t name = -1;
    int32_t size = 0;
    std::vector<GpuProgramParameters::ValueParameter> values;
};
typedef std::vector<GfxComputeSharedConstantBuffer> GfxComputeConstantBufferTable;
