/*
 * While the client records, chunks are staged in two local arrays; releasing one packs its counts,
 * strides and bytes into a command, and drawing it adds another. On the render thread
 * ReplayedDynamicChunk decodes the release command, takes a chunk of the same size from the real
 * dynamic buffer, lets the streamed bytes land there and releases it. GetChunk, ReleaseChunk and
 * DrawChunk must follow in that order, since m_Chunk and m_Sent describe just the latest chunk.
 * When the client is not recording, calls go straight to the real buffer, if there is one.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxWorkerCommand.h"

namespace
{
// The fields of the release command: the description's counts and strides, the rest of the
// description, then the streamed vertex and index bytes.
enum ReleaseField : size_t
{
    // The order must match the list given to Record in ReleaseChunk, because the render thread
    // finds each field by its index.
    kVertexCount,
    kVertexStride,
    kIndexCount,
    kIndexStride,
    kDescriptionRest,
    kVertexBytes,
    kIndexBytes,
};
// The description's bytes in front of primitiveKind travel as four separate fields; from this
// offset on they are sent as one raw block. Sender and reader both use this constant, so they cut
// the structure at the same place.
constexpr size_t kDescriptionHead = offsetof(DynamicVBOChunkDesc, primitiveKind);

void EndRealFrame(GfxDevice* device, int32_t phase)
{
    if (phase == 1)
        if (DynamicVBO* vbo = device->GetDynamicVBO())
            vbo->EndFrame();
}
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client)
    , m_Vertices(kMemTempAlloc)
    , m_Indices(kMemTempAlloc)
{
}

DynamicVBO* ThreadedDynamicVBO::Real() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? real->GetDynamicVBO() : nullptr;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, uint32_t primitiveKind,
                                  DynamicVBOChunkHandle& out)
{
    if (!m_Client.IsRecording())
    {
        DynamicVBO* real = Real();
        return real != nullptr && real->GetChunk(vertexStride, vertexCount, indexStride, indexCount, primitiveKind, out);
    }
    out = DynamicVBOChunkHandle();
    m_Chunk = DynamicVBOChunkDesc();
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.indexStride = indexStride;
    m_Chunk.primitiveKind = int32_t(primitiveKind);
    // Until ReleaseChunk accepts the new chunk, DrawChunk records no draw.
    m_Sent = false;
    bool granted = true;
    if (vertexCount != 0)
    {
        m_Vertices.resize_uninitialized(size_t(vertexStride * vertexCount));
        out.vertices = m_Vertices.data();
        granted = granted && out.vertices != nullptr;
    }
    if (indexCount != 0)
    {
        m_Indices.resize_uninitialized(size_t(indexStride * indexCount));
        out.indices = m_Indices.data();
        granted = granted && out.indices != nullptr;
    }
    if (!granted)
    {
        // A refused chunk leaves a blank description with kind -1 instead of the sizes that could
        // not be staged.
        m_Chunk = DynamicVBOChunkDesc();
        m_Chunk.primitiveKind = -1;
    }
    return granted;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Client.IsRecording())
    {
        if (DynamicVBO* real = Real())
            real->ReleaseChunk(verticesWritten, indicesWritten);
        return;
    }
    m_Chunk.vertexCount = verticesWritten;
    m_Chunk.indexCount = indicesWritten;
    // A chunk without vertices, or without the indices it asked for, is dropped.
    m_Sent = verticesWritten != 0 && (indicesWritten != 0 || m_Indices.empty());
    // With 4 vertices written and 6 indices requested, writing 0 indices drops the chunk; with
    // none requested the index array is empty and the same 4 vertices are sent.
    if (m_Sent)
        m_Client.Record(kGfxCmd_DynamicVBOReleaseChunk,
                        {m_Chunk.vertexCount,
                         m_Chunk.vertexStride,
                         m_Chunk.indexCount,
                         m_Chunk.indexStride,
                         reinterpret_cast<const uint8_t*>(&m_Chunk) + kDescriptionHead,
                         m_Vertices.data(),
                         m_Indices.data()});
    // The next GetChunk resizes the index array only when indices are requested, so it has to be
    // empty by then, or the drop test would see this chunk's indices.
    m_Vertices.free_storage();
    m_Indices.free_storage();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBODrawParams& params)
{
    if (!m_Client.IsRecording())
    {
        if (DynamicVBO* real = Real())
            real->DrawChunk(params);
        return;
    }
    // The surfaces are marked even when the chunk was dropped and no draw is recorded.
    m_Client.MarkActiveSurfacesRendered();
    // Only a chunk that was sent is drawn: the render thread's last released chunk is an older one
    // when this one was dropped. The parameters are copied into the command: the caller's record
    // (mostly a local) is gone by the time the render thread draws.
    if (m_Sent)
        m_Client.Record(kGfxCmd_DynamicVBODrawChunk, {params.declaration, params.channelMask});
}

void ThreadedDynamicVBO::ReleaseBuffers()
{
    if (!m_Client.IsRecording())
    {
        if (DynamicVBO* real = Real())
            real->ReleaseBuffers();
        return;
    }
    m_Client.Record(kGfxCmd_DynamicVBOFrameMaintenance, {});
}

void ThreadedDynamicVBO::EndFrame()
{
    if (!m_Client.IsRecording())
    {
        if (DynamicVBO* real = Real())
            real->EndFrame();
        return;
    }
    m_Client.ExecuteOnRenderThread(&EndRealFrame);
}

// The render thread's side.

void ReplayedDynamicChunk::Begin(GfxDevice& real, const GfxWorkerCommand& command)
{
    m_Begun = true;
    m_Granted = false;
    m_Chunk = DynamicVBOChunkHandle();
    DynamicVBOChunkDesc description;
    std::memcpy(reinterpret_cast<uint8_t*>(&description) + kDescriptionHead, command.D(kDescriptionRest), sizeof(description) - kDescriptionHead);
    description.vertexCount = command.U32(kVertexCount);
    description.vertexStride = command.U32(kVertexStride);
    description.indexCount = command.U32(kIndexCount);
    description.indexStride = command.U32(kIndexStride);
    DynamicVBO* vbo = real.IsValidState() ? real.GetDynamicVBO() : nullptr;
    m_Granted = vbo != nullptr && vbo->GetChunk(description.vertexStride,
                                                description.vertexCount,
                                                description.indexStride,
                                                description.indexCount,
                                                uint32_t(description.primitiveKind),
                                                m_Chunk);
}

void* ReplayedDynamicChunk::Destination(GfxDevice& real, const GfxWorkerCommand& command)
{
    if (command.id != kGfxCmd_DynamicVBOReleaseChunk)
        return nullptr;
    if (!m_Begun)
        Begin(real, command);
    if (!m_Granted)
        return nullptr;
    // The number of fields read so far tells which one comes next: at 5 the description is
    // complete and the vertex bytes follow, at 6 the index bytes.
    return command.fields.size() == kVertexBytes ? m_Chunk.vertices : m_Chunk.indices;
}

void ReplayedDynamicChunk::Finish(GfxDevice& real, const GfxWorkerCommand& command)
{
    // When no destination was requested for this command, the chunk is taken here, so a granted
    // one is still released with its counts.
    if (!m_Begun)
        Begin(real, command);
    if (m_Granted)
        real.GetDynamicVBO()->ReleaseChunk(command.U32(kVertexCount), command.U32(kIndexCount));
    // Kept apart from m_Granted, which is cleared for the next command, so that a later draw can
    // still ask how this chunk fared.
    m_LastGranted = m_Granted;
    m_Begun = false;
    m_Granted = false;
}
