/*
 * Stands in for a device's dynamic buffer and keeps a record that tests inspect through the public
 * members. Calls follow the order GetChunk, fill, ReleaseChunk, DrawChunk: the release takes a
 * snapshot of the written bytes and the draw notes the count and parameters. The two factory
 * functions at the end choose between recording only and drawing on the device as well.
 */
#pragma once
// A dynamic buffer for tests (the real one comes with the meshes): chunks in CPU memory, every
// call recorded; with device buffers it also uploads each released chunk into a buffer of the
// device and draws it there; those buffers live until ReleaseBuffers.
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class TestDynamicVBO : public DynamicVBO
{
public:
    struct Released
    {
        DynamicVBOChunkDesc desc;
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indices;
    };

    TestDynamicVBO(GfxDevice& device, bool deviceBuffers)
        : m_Device(device)
        , m_DeviceBuffers(deviceBuffers)
    {
    }
    // The device buffers must be released (ReleaseBuffers) before the device goes.

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, uint32_t primitiveKind,
                  DynamicVBOChunkHandle& out) override
    {
        // Counted before the refusal, so refused requests show up too.
        ++m_ChunksRequested;
        out = DynamicVBOChunkHandle();
        if (m_Refuse)
            return false;
        m_Chunk = DynamicVBOChunkDesc();
        m_Chunk.vertexStride = vertexStride;
        m_Chunk.indexStride = indexStride;
        m_Chunk.primitiveKind = int32_t(primitiveKind);
        // The zero fill gives unwritten bytes a known value. The same vectors serve every chunk,
        // so pointers from an earlier GetChunk must not be used after this.
        m_Vertices.assign(size_t(vertexStride) * vertexCount, 0);
        m_Indices.assign(size_t(indexStride) * indexCount, 0);
        out.vertices = vertexCount != 0 ? m_Vertices.data() : nullptr;
        out.indices = indexCount != 0 ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        m_Chunk.vertexCount = verticesWritten;
        m_Chunk.indexCount = indicesWritten;
        // Copies only the written part: 3 vertices of 88 bytes keep 264 bytes, however many were
        // reserved. The counts must not exceed those given to GetChunk, or the ranges would run
        // past the vectors.
        Released released{m_Chunk,
                          std::vector<uint8_t>(m_Vertices.begin(), m_Vertices.begin() + long(size_t(verticesWritten) * m_Chunk.vertexStride)),
                          std::vector<uint8_t>(m_Indices.begin(), m_Indices.begin() + long(size_t(indicesWritten) * m_Chunk.indexStride))};
        m_Released.push_back(released);
        // Only vertices go to the device; indices are just recorded, and the draw in DrawChunk
        // passes no index buffer.
        if (m_DeviceBuffers && verticesWritten != 0)
            m_Buffer = Upload(released.vertices, m_Chunk.vertexStride, kGfxBufferTargetVertex);
    }
    void DrawChunk(const DynamicVBODrawParams& params) override
    {
        // Recorded before the early return, so draws are counted without device buffers and after
        // a failed upload too.
        m_Draws.push_back(m_Chunk.vertexCount);
        m_DrawParams.push_back(params);
        if (!m_DeviceBuffers || m_Buffer == nullptr)
            return;
        DrawBuffersRange range;
        range.topology = uint32_t(m_Chunk.primitiveKind);
        range.vertexCount = m_Chunk.vertexCount;
        const uint32_t stride = m_Chunk.vertexStride;
        m_Device.DrawBuffersStereoAware(nullptr, 0, &m_Buffer, &stride, 1, &range, 1, params.declaration);
    }
    void ReleaseBuffers() override
    {
        ++m_BufferReleases;
        for (GfxBuffer* buffer : m_Buffers)
            m_Device.DeleteBuffer(buffer);
        m_Buffers.clear();
        // Forgotten along with the list, so a later DrawChunk cannot pass a deleted buffer to the
        // device.
        m_Buffer = nullptr;
    }
    void EndFrame() override { ++m_Frames; }

    GfxDevice& m_Device;
    bool m_DeviceBuffers;
    // Set by a test to make GetChunk fail as if no memory were available.
    bool m_Refuse = false;
    int m_ChunksRequested = 0;
    int m_BufferReleases = 0;
    int m_Frames = 0;
    std::vector<Released> m_Released;
    // The vertex count of each drawn chunk, and its draw parameters.
    std::vector<uint32_t> m_Draws;
    std::vector<DynamicVBODrawParams> m_DrawParams;

private:
    GfxBuffer* Upload(const std::vector<uint8_t>& bytes, uint32_t stride, uint32_t usage)
    {
        GfxBufferDesc desc;
        desc.size = uint32_t(bytes.size());
        desc.stride = stride;
        desc.usage = usage;
        GfxBuffer* buffer = m_Device.CreateBuffer(desc);
        if (buffer != nullptr)
        {
            m_Device.InitializeBuffer(buffer, bytes.data(), 0);
            // Each upload creates a new buffer, so the list grows with every release that has
            // vertices until ReleaseBuffers empties it.
            m_Buffers.push_back(buffer);
        }
        return buffer;
    }

    std::vector<uint8_t> m_Vertices;
    std::vector<uint8_t> m_Indices;
    std::vector<GfxBuffer*> m_Buffers;
    GfxBuffer* m_Buffer = nullptr;
};

// Has the signature of DynamicVBOFactory, so that a test can install it with SetDynamicVBOFactory.
inline DynamicVBO* CreateTestDynamicVBO(GfxDevice& device, MemLabelId label)
{
    return VZ_NEW(TestDynamicVBO, label)(device, false);
}

inline DynamicVBO* CreateDeviceBufferDynamicVBO(GfxDevice& device, MemLabelId label)
{
    return VZ_NEW(TestDynamicVBO, label)(device, true);
}
