#pragma once
// The per-frame dynamic vertex and index memory a device hands to geometry built each frame: the
// caller asks for a chunk, fills it, releases it with the counts it wrote and draws it. The
// implementation lives with the meshes; it installs a factory, and a device creates its instance
// on first use.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GfxBuffer;
class VertexDeclaration;

// The chunk being filled: the fields every implementation shares, then its own. The threaded
// device sends the description whole.
struct DynamicVBOChunkDesc
{
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexCount = 0;
    uint32_t indexStride = 0;
    int32_t primitiveKind = 0;
    uint8_t implementation[68] = {};
};
static_assert(sizeof(DynamicVBOChunkDesc) == 88, "a chunk description is 88 bytes");

// The writable memory of the chunk GetChunk granted (null where not requested).
struct DynamicVBOChunkHandle
{
    void* vertices = nullptr;
    void* indices = nullptr;
};

// Where a geometry job writes inside the dynamic buffer: the buffer (or, when null, the device's
// default vertex buffer of defaultKind when that is 0 or 1), the chunk's byte offset in it, and
// memory that is already writable (null unless the chunk lives in CPU memory).
struct DynamicVBOBufferChunk
{
    GfxBuffer* buffer = nullptr;
    uint32_t bufferOffset = 0;
    int32_t defaultKind = -1;
    uint64_t reserved = 0;
    void* writable = nullptr;
};
static_assert(sizeof(DynamicVBOBufferChunk) == 32, "a chunk descriptor is 32 bytes");

// How a released chunk is drawn; the caller keeps it unchanged until the chunk was drawn.
struct DynamicVBODrawParams
{
    VertexDeclaration* declaration = nullptr;
    uint32_t channelMask = 0;
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // Reserves writable memory for one draw; false when none is available.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, uint32_t primitiveKind,
                          DynamicVBOChunkHandle& out) = 0;
    // Ends the open chunk with the counts actually written.
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    // Draws the chunk released last.
    virtual void DrawChunk(const DynamicVBODrawParams& params) = 0;
    // Releases the device buffers of the pooled chunks.
    virtual void ReleaseBuffers() = 0;
    // The frame step: the frame's used chunks are handed back or released.
    virtual void EndFrame() = 0;

    const DynamicVBOChunkDesc& GetChunkDesc() const { return m_Chunk; }
    static uint32_t GetChunkBufferOffset(const DynamicVBOBufferChunk& chunk) { return chunk.bufferOffset; }

protected:
    DynamicVBOChunkDesc m_Chunk;
};

// Creates a device's instance under the device's label; null leaves the device without one.
typedef DynamicVBO* (*DynamicVBOFactory)(GfxDevice& device, MemLabelId label);
void SetDynamicVBOFactory(DynamicVBOFactory factory);
DynamicVBOFactory GetDynamicVBOFactory();
