#pragma once
// Geometry built anew every frame, written straight into GPU-visible memory: per thread one
// vertex ring and one index ring from which callers reserve space, the device's dynamic vertex
// buffer, which takes its chunks from these rings and turns quads into indexed triangles, and
// whole buffers handed out for one frame.
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GfxBuffer;
struct GfxBufferUpdateHandle;

// Buffer kinds: 1 vertex data, 2 index data (every other kind counts as index data).
enum GeometryBufferKind : uint32_t
{
    kGeometryBufferNone = 0,
    kGeometryBufferVertex = 1,
    kGeometryBufferIndex = 2,
};

// A buffer handed out here: persistent false means the calling thread's ring of the kind, true a
// whole buffer. Pooled whole buffers carry the device's update handle and the memory it mapped.
struct GeometryBufferRef
{
    GfxBuffer* buffer = nullptr;
    bool persistent = false;
    uint32_t kind = kGeometryBufferNone;
    GfxBufferUpdateHandle* handle = nullptr;
    void* mapped = nullptr;
};

// Ring policy: decided once on the first ring creation.
enum TransientRingPolicy : int32_t
{
    kTransientRingRestartAtZero = 1,
    kTransientRingSubAllocate = 2,
    kTransientRingUndecided = 5,
};
TransientRingPolicy GetTransientRingPolicy();
TransientRingPolicy DecideTransientRingPolicy(const GfxDevice& device);

// Bytes a ring is created with for a first request of the given size.
uint64_t GetTransientRingSize(uint32_t kind, uint64_t requestedBytes);

// Reserves count x stride bytes in the calling thread's ring of the kind; returns the ring's
// buffer and the reservation's byte offset, or a null buffer when no ring could be made.
GfxBuffer* ReserveTransientSpace(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride, uint64_t& outStart);
// Asks the device to reserve and returns a reference to the thread's ring of the kind.
GeometryBufferRef AllocateTransientBuffer(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride);
GeometryBufferRef ResolveTransientBuffer(const GeometryBufferRef& ref);
// The start of the thread's latest reservation of the reference's kind; 0 for persistent ones.
uint64_t GetTransientOffset(const GeometryBufferRef& ref);
// Releases the device's rings of every thread; the records stay and make new rings on the next
// reservation.
void ReleaseAllTransientRings(GfxDevice& device);
// Whole buffers for one frame: at least the bytes, rounded up to 64 KiB for vertices and 2 KiB
// otherwise. Devices that write buffers in place take them from per-kind pools of buffers with
// update handles (mapped at once); the others from the temporary buffer pool. A
// reference of kind 0 when no buffer could be had. Valid until ReleaseFrameGeometryBuffers.
GeometryBufferRef AllocateGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t bytes);
bool UsesPooledGeometryBuffers(const GfxDevice& device);
// The frame's end: this frame's buffers go back to their pools or to the temporary buffer pool.
void ReleaseFrameGeometryBuffers();
// Device clean-up: the frame's buffers are released and the pools of the device destroyed; its
// rings go and the policy is decided anew by the next device.
void ReleaseTransientResources(GfxDevice& device);

// The device's dynamic vertex buffer over the transient rings.
class TransientDynamicVBO : public DynamicVBO
{
public:
    static constexpr uint32_t kMaxQuadRunVertices = 16384;

    TransientDynamicVBO(GfxDevice& device, MemLabelId label);
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, uint32_t primitiveKind,
                  DynamicVBOChunkHandle& out) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBODrawParams& params) override;
    // Releases the device's rings of every thread.
    void ReleaseBuffers() override;
    // The rings carry over from frame to frame: nothing is handed back.
    void EndFrame() override {}

    bool IsIndexed() const { return m_Indexed; }
    int32_t GetTopology() const { return m_Chunk.primitiveKind; }
    const GeometryBufferRef& GetIndexBuffer() const { return m_IndexBuffer; }
    uint64_t GetIndexOffset() const { return m_IndexOffset; }

private:
    bool ConvertsQuads() const;
    void ConvertQuads();
    void Fail();
    // Reserves count x stride bytes in the calling thread's ring of the kind and begins writing
    // them; null when the device gives no memory.
    void* BeginRingWrite(uint32_t kind, uint32_t count, uint32_t stride, GeometryBufferRef& ring, uint64_t& offset, bool& open);

    GfxDevice& m_Device;
    GeometryBufferRef m_VertexBuffer;
    GeometryBufferRef m_IndexBuffer;
    uint64_t m_IndexOffset = 0;
    bool m_Indexed = false;
    bool m_VertexWriteOpen = false;
    bool m_IndexWriteOpen = false;
    dynamic_array<uint16_t> m_QuadIndices;
};

DynamicVBO* CreateTransientDynamicVBO(GfxDevice& device, MemLabelId label);
