/*
 * Holds the slot logic behind a mesh's index buffer and four vertex-stream buffers. Index and
 * vertex updates share one routine, which rewrites the buffer in its slot or releases it and
 * creates another, so a slot holds null or a buffer this object deletes. Adopt fills the same
 * slots with buffers created elsewhere. Draws read the slots through GetStreams, and AppendStreams
 * then adds another mesh's streams to that list.
 */
#include "Runtime/Graphics/Mesh/MeshBuffers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
bool SameDesc(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.stride == b.stride && a.usage == b.usage && a.mode == b.mode && a.computeBufferID == b.computeBufferID;
}

// Modes of buffers rewritten often: dynamic, streamed and sub-updated ones.
bool IsRewrittenMode(uint32_t mode)
{
    return mode == 1 || mode == 2 || mode == 4;
}
}

void MeshBuffers::Update(GfxBuffer*& slot, GfxDevice& device, const GfxBufferDesc& desc, const void* data, const char* name)
{
    if (slot != nullptr && SameDesc(slot->GetDesc(), desc) && IsRewrittenMode(desc.mode))
    {
        device.UpdateBuffer(slot, data, 0);
        return;
    }
    // Releasing first leaves the slot null, so a failed creation below ends with an empty slot and
    // not a deleted buffer.
    Release(slot, &device);
    slot = device.CreateBuffer(desc);
    if (slot == nullptr)
        return;
    device.InitializeBuffer(slot, data, 0);
    device.SetBufferName(slot, name);
}

void MeshBuffers::Release(GfxBuffer*& slot, GfxDevice* device)
{
    if (slot == nullptr)
        return;
    if (device == nullptr)
        device = GetGfxDevice();
    // The id is read before the delete, as the buffer's description can't be read afterwards; 0
    // means there is no id to free.
    const int32_t id = slot->GetDesc().computeBufferID;
    if (device != nullptr)
    {
        device->DeleteBuffer(slot);
        if (id != 0)
            device->FreeBufferID(id);
    }
    slot = nullptr;
}

void MeshBuffers::UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* data, const char* name)
{
    Update(m_IndexBuffer, device, desc, data, name);
}

void MeshBuffers::UpdateVertexBuffer(int32_t stream, GfxDevice& device, const GfxBufferDesc& desc, const void* data, const char* name)
{
    Update(m_VertexBuffers[stream], device, desc, data, name);
}

void MeshBuffers::ReleaseAll()
{
    Release(m_IndexBuffer);
    for (GfxBuffer*& buffer : m_VertexBuffers)
        Release(buffer);
}

void MeshBuffers::ReleaseIndexBuffer()
{
    Release(m_IndexBuffer);
}

void MeshBuffers::ReleaseVertexBuffer(int32_t stream)
{
    Release(m_VertexBuffers[stream]);
}

uint64_t MeshBuffers::GetGPUSize() const
{
    uint64_t size = m_IndexBuffer != nullptr ? m_IndexBuffer->GetSize() : 0;
    for (const GfxBuffer* buffer : m_VertexBuffers)
        size += buffer != nullptr ? buffer->GetSize() : 0;
    return size;
}

void MeshBuffers::Adopt(GfxBuffer* indexBuffer, GfxBuffer* const (&vertexBuffers)[kVertexStreams])
{
    // Deletes the buffers held so far, so the ones passed in must not be among them.
    ReleaseAll();
    m_IndexBuffer = indexBuffer;
    for (int32_t i = 0; i < kVertexStreams; ++i)
        m_VertexBuffers[i] = vertexBuffers[i];
}

void MeshBuffers::GetStreams(DrawBufferList& list) const
{
    list.indexBuffer = m_IndexBuffer;
    list.vertexBufferCount = 0;
    for (GfxBuffer* buffer : m_VertexBuffers)
    {
        // A gap ends the list: with streams 0 and 2 filled and 1 empty, one buffer is bound.
        if (buffer == nullptr)
            break;
        list.vertexBuffers[list.vertexBufferCount++] = buffer;
    }
}

bool MeshBuffers::AppendStreams(DrawBufferList& list) const
{
    for (GfxBuffer* buffer : m_VertexBuffers)
    {
        if (buffer == nullptr)
            break;
        // Buffers appended before the list filled up stay in it: starting from 6 with four streams
        // here, two are added and the result is false.
        if (list.vertexBufferCount >= DrawBufferList::kMaxVertexBuffers)
            return false;
        list.vertexBuffers[list.vertexBufferCount++] = buffer;
    }
    return true;
}
