#pragma once
// The per-frame dynamic vertex and index memory a device hands to geometry built each frame. The
// implementation lives with the meshes; it installs a factory, and a device creates its instance
// on first use.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct DynamicVBOChunkHandle
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t stride = 0;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    uint32_t topology = kPrimitiveTriangles;
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // Reserves room for the vertices and 16-bit indices of one chunk; false when not granted.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, uint32_t topology, DynamicVBOChunkHandle& chunk) = 0;
    virtual void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    // Draws the chunk released last with the given vertex channels.
    virtual void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask) = 0;
    virtual void EndFrame() = 0;
};

// Creates a device's instance under the device's label; null leaves the device without one.
typedef DynamicVBO* (*DynamicVBOFactory)(GfxDevice& device, MemLabelId label);
void SetDynamicVBOFactory(DynamicVBOFactory factory);
DynamicVBOFactory GetDynamicVBOFactory();
