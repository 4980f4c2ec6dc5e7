// The OpenGL ES device's buffers and program constant buffers.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Write, invalidate-range, explicit-flush and unsynchronized; the same without invalidation.
constexpr GLbitfield kMapDynamic = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Without the invalidate bit, bytes already in the mapped range keep their contents, so a write
// can add to what earlier writes left there.
constexpr GLbitfield kMapAppend = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
constexpr int32_t kGLObjectKindBuffer = 0;
}

// A buffer with both vertex and index usage is counted in both sets of statistics, and one with
// neither leaves them unchanged.
void GfxDeviceGLES::CountUpload(const GfxBuffer& buffer, uint64_t bytes)
{
    const uint32_t usage = buffer.GetDesc().usage;
    if ((usage & kGfxBufferTargetVertex) != 0)
    {
        ++m_UploadStats.vertexUploads;
        m_UploadStats.vertexUploadBytes += bytes;
    }
    if ((usage & kGfxBufferTargetIndex) != 0)
    {
        ++m_UploadStats.indexUploads;
        m_UploadStats.indexUploadBytes += bytes;
    }
}

// Only the object and its ID are made here. InitializeBuffer must follow, since it links the
// buffer and registers it for lookup by ID.
GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    return VZ_NEW(BufferGLES, kMemGfxDevice)(desc, CreateBufferID());
}

void GfxDeviceGLES::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    LinkBuffer(buffer);
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    gles.Initialize(data);
    // The record is reset to its defaults and the buffer is entered under its ID, which is how
    // FindComputeBuffer reaches it later.
    if (gles.HasComputeRecord())
    {
        gles.m_Compute = ComputeBufferRecordGLES();
        m_ComputeBuffers[gles.GetBufferID()] = &gles;
    }
    if (data != nullptr)
        CountUpload(*buffer, buffer->GetSize());
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr || data == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    // The whole buffer is replaced, so data must hold at least GetSize() bytes.
    gles.EnsureDataBuffer(gles.GetSize());
    if (gles.GetDataBuffer() == nullptr)
        return;
    gles.GetDataBuffer()->Upload(0, gles.GetSize(), data);
    CountUpload(gles, gles.GetSize());
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || offset > buffer->GetSize())
        return nullptr;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    // A size of zero means the rest of the buffer: offset 64 in a 256-byte buffer gives 192.
    if (size == 0)
        size = gles.GetSize() - offset;
    // Subtracting avoids the 32-bit wrap that offset + size could suffer, and the earlier offset
    // check keeps the subtraction from going below zero.
    if (size > gles.GetSize() - offset)
        return nullptr;
    void* pointer = nullptr;
    if (GetGraphicsCaps().gles.hasBufferMapping)
    {
        GLbitfield access = 0;
        switch (gles.GetDesc().mode)
        {
            case kGfxBufferModeDynamic:
                gles.EnsureDataBuffer(static_cast<uint64_t>(offset) + size);
                access = kMapDynamic;
                break;
            case kGLESBufferModeSubUpdates: access = kMapAppend; break;
            case kGLESBufferModeStream:
                // Only a write at offset 0 asks for storage. Later offsets map without
                // invalidation, so the bytes streamed before them stay intact.
                if (offset == 0)
                    gles.EnsureDataBuffer(gles.GetSize());
                access = kMapAppend;
                break;
            default: return nullptr;
        }
        if (gles.GetDataBuffer() == nullptr)
            return nullptr;
        pointer = gles.GetDataBuffer()->Map(offset, size, access);
        if (pointer == nullptr)
            return nullptr;
        // EndBufferWrite picks its path by this flag, so it is set only once mapping has
        // succeeded.
        gles.m_Mapped = true;
    }
    else
    {
        // Staging covers the whole buffer so that staging offsets equal buffer offsets. Its bytes
        // are uninitialized, so the caller must fill every byte it later reports as written.
        gles.m_Staging.resize_uninitialized(gles.GetSize());
        pointer = gles.m_Staging.data() + offset;
    }
    gles.m_WriteOffset = offset;
    return pointer;
}

// Finishes the write started by BeginBufferWrite. bytesWritten is counted from the offset given
// there, not from the start of the buffer.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    if (gles.m_Mapped)
    {
        DataBufferGLES* data = gles.GetDataBuffer();
        // Flush offsets are relative to the mapped range, so 0 means the offset passed to
        // BeginBufferWrite. The mapping uses explicit flushing, so without this call the written
        // bytes would be undefined.
        data->FlushMapped(0, bytesWritten);
        data->Unmap();
        gles.m_Mapped = false;
    }
    else
    {
        // The end is clamped to the staging size. With 256 staged bytes, offset 192 and 100 bytes
        // reported, end is 256 and 64 bytes are uploaded.
        const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(gles.m_WriteOffset) + bytesWritten, gles.m_Staging.size());
        if (end > gles.m_WriteOffset)
        {
            gles.EnsureDataBuffer(end);
            if (gles.GetDataBuffer() != nullptr)
                gles.GetDataBuffer()->Upload(gles.m_WriteOffset, end - gles.m_WriteOffset, gles.m_Staging.data() + gles.m_WriteOffset);
        }
        // An immutable buffer gives its staging memory back, while other modes keep it for the
        // next write.
        if (gles.GetDesc().mode == kGfxBufferModeImmutable)
        {
            gles.m_Staging.clear();
            gles.m_Staging.shrink_to_fit();
        }
    }
    CountUpload(gles, bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinking and forgetting come before the delete because the compute map and the counter
    // owners hold raw pointers to the buffer.
    UnlinkBuffer(buffer);
    ForgetComputeBuffer(*static_cast<BufferGLES*>(buffer));
    VZ_DELETE(static_cast<BufferGLES*>(buffer), kMemGfxDevice);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        m_Api.SetObjectLabel(kGLObjectKindBuffer, static_cast<BufferGLES*>(buffer)->GetGLName(), name);
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    // The pointer is the GL buffer name cast to pointer width, so it must not be dereferenced.
    return buffer != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<BufferGLES*>(buffer)->GetGLName())) : nullptr;
}

// ---- Constant buffers --------------------------------------------------------------------------

int32_t GfxDeviceGLES::CreateConstantBuffer(uint64_t key, const void* data, uint32_t length)
{
    return m_ConstantBuffers.CreateOrUpdate(key, data, length);
}

// Moves bindings from old keys to new ones. If the old key is bound at 3, the new key gets 3 and
// the old one gets -1.
void GfxDeviceGLES::RekeyConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t bindingValue)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (oldKeys[i] == newKeys[i])
            continue;
        const int32_t oldIndex = m_ConstantBuffers.FindIndex(oldKeys[i]);
        // The new key's entry is created even when the old key is unknown; it then simply receives
        // no binding here.
        const int32_t newIndex = m_ConstantBuffers.CreateOrUpdate(newKeys[i], nullptr, 0);
        if (oldIndex < 0)
            continue;
        m_ConstantBuffers.SetBinding(newIndex, m_ConstantBuffers.GetBinding(oldIndex));
        m_ConstantBuffers.SetBinding(oldIndex, -1);
    }
    m_ConstantBufferBindingValue = bindingValue;
}

void GfxDeviceGLES::UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size)
{
    // Null data forces the size to 0, so no length is ever passed along without bytes behind it.
    m_ConstantBuffers.CreateOrUpdate(key, data, data != nullptr ? size : 0);
}

void GfxDeviceGLES::SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount)
{
    RekeyConstantBuffers(oldKeys, newKeys, count, instanceCount);
}

void GfxDeviceGLES::SetStereoConstantBuffers(uint32_t leftID, uint32_t rightID, uint32_t combinedID, uint32_t size)
{
    // Keys combine size and name ID, so size must equal the one the three buffers were created
    // with, or other keys are linked.
    m_ConstantBuffers.LinkEyes(ConstantBufferSetGLES::MakeKey(size, leftID),
                               ConstantBufferSetGLES::MakeKey(size, rightID),
                               ConstantBufferSetGLES::MakeKey(size, combinedID));
}

// nameIDs must hold three entries in the order left, right, combined.
void GfxDeviceGLES::SetupStereoConstantBuffer(const int32_t* nameIDs, uint32_t size)
{
    SetStereoConstantBuffers(uint32_t(nameIDs[0]), uint32_t(nameIDs[1]), uint32_t(nameIDs[2]), size);
}

void GfxDeviceGLES::UploadConstantBuffers(int32_t eye, bool skipShared)
{
    m_ConstantBuffers.Apply(eye, skipShared);
}

void GfxDeviceGLES::CreateStereoConstantBuffer(int32_t slot, uint32_t nameID, uint32_t size, const void* data)
{
    if (slot < 0)
        return;
    // The table grows on demand and new slots start at -1. Creating slot 5 in a table of 2 leaves
    // slots 2 to 4 at -1.
    if (static_cast<size_t>(slot) >= m_StereoConstantBuffers.size())
        m_StereoConstantBuffers.resize_initialized(static_cast<size_t>(slot) + 1, -1);
    m_StereoConstantBuffers[slot] = m_ConstantBuffers.CreateOrUpdate(ConstantBufferSetGLES::MakeKey(size, nameID), data, size);
}

void GfxDeviceGLES::UpdateStereoConstantBuffer(int32_t slot, uint32_t offset, const void* data, uint32_t length)
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_StereoConstantBuffers.size())
        return;
    // An update of exactly 1088 bytes is written at offset 0 whatever offset was passed. Other
    // lengths use the given offset.
    m_ConstantBuffers.SetData(m_StereoConstantBuffers[slot], length == 1088 ? 0 : offset, data, length);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}
