#pragma once
// The GPU buffers of one mesh: an index buffer and one vertex buffer per vertex stream, updated
// in place when an update keeps the description of a buffer that is rewritten often, replaced
// otherwise; and the buffer list one draw binds, with an additional-streams mesh's appended.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Target bits of a mesh buffer beyond vertex (1) and index (2): read as raw data by GPU programs,
// and rewritten by blend shapes.
constexpr uint32_t kMeshBufferRawAccess = 0x10;
constexpr uint32_t kMeshBufferBlendShapes = 0x4;

struct DrawBufferList
{
    static constexpr int32_t kMaxVertexBuffers = 8;
    GfxBuffer* indexBuffer = nullptr;
    GfxBuffer* vertexBuffers[kMaxVertexBuffers] = {};
    int32_t vertexBufferCount = 0;
};

class MeshBuffers
{
public:
    static constexpr int32_t kVertexStreams = 4;

    MeshBuffers() = default;
    MeshBuffers(const MeshBuffers&) = delete;
    MeshBuffers& operator=(const MeshBuffers&) = delete;

    void UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* data, const char* name);
    void UpdateVertexBuffer(int32_t stream, GfxDevice& device, const GfxBufferDesc& desc, const void* data, const char* name);
    void ReleaseAll();
    void ReleaseIndexBuffer();
    void ReleaseVertexBuffer(int32_t stream);
    uint64_t GetGPUSize() const;

    GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    GfxBuffer* GetVertexBuffer(int32_t stream) const { return m_VertexBuffers[stream]; }
    // Takes buffers made elsewhere (an asynchronous upload) in place of the current ones.
    void Adopt(GfxBuffer* indexBuffer, GfxBuffer* const (&vertexBuffers)[kVertexStreams]);

    // The index buffer, then the vertex buffers up to the first empty slot.
    void GetStreams(DrawBufferList& list) const;
    // Appends the vertex buffers up to the first empty slot; false when the list would exceed
    // its vertex buffers.
    bool AppendStreams(DrawBufferList& list) const;

private:
    static void Update(GfxBuffer*& slot, GfxDevice& device, const GfxBufferDesc& desc, const void* data, const char* name);
    // Deletes the buffer (and frees its id) on the device, the current one when null.
    static void Release(GfxBuffer*& slot, GfxDevice* device = nullptr);

    GfxBuffer* m_IndexBuffer = nullptr;
    GfxBuffer* m_VertexBuffers[kVertexStreams] = {};
};
