/*
 * Keeps the records that batch jobs read for a canvas, and owns the device buffers that hold its
 * geometry. A handle receives a record and a slot when it joins a list and remembers both by
 * index, so removal blanks the slot and leaves the record in place. Records do not drop their mesh
 * snapshot when destroyed, so the list releases snapshots explicitly before it empties its arrays.
 * The channel mask, stride and layout functions describe the same vertex and have to change
 * together.
 */
#include "Modules/UI/UIStructs.h"
#include <algorithm>
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace UI
{
UIRendererRecord::UIRendererRecord()
    : slotCount(0)
    , textureID(0)
    , alphaTextureID(0)
    , texelSize(0.0f, 0.0f, 0.0f, 0.0f)
    , meshSnapshot(nullptr)
    , recordIndex(0)
    , transform(kMatrix4x4Identity)
    , rectMin(0.0f, 0.0f, 0.0f, 0.0f)
    , rectMax(0.0f, 0.0f, 0.0f, 0.0f)
    , color(1.0f, 1.0f, 1.0f, 1.0f)
    , inheritedAlpha(1.0f)
    , clipRect(0.0f, 0.0f, 0.0f, 0.0f)
    , textureIsAlphaOnly(0)
    , clipEnabled(0)
    , isNestedCanvas(0)
    , isCoplanar(1)
    , cull(0)
    , cullTransparentMesh(0)
{
    // A plain integer array gets no value by itself, so unused slots would otherwise hold garbage.
    for (int32_t i = 0; i < kMaxRecordSlots; ++i)
        materials[i] = 0;
}

void UIRendererRecord::ReleaseMeshSnapshot()
{
    if (meshSnapshot != nullptr)
        meshSnapshot->Release();
    // Cleared so that a second call does not drop a reference the record no longer holds.
    meshSnapshot = nullptr;
}

void UIRendererRecord::UpdateCanvasBounds()
{
    TransformAABBCorners(localBounds, transform, canvasBounds);
    const Vector3f& lo = canvasBounds.GetMin();
    const Vector3f& hi = canvasBounds.GetMax();
    // The opposite corner is stored negated, so two boxes overlap when each component of one's
    // rectMin is at most the matching component of the other's rectMax. A box from (10, 20) to
    // (30, 50) gives (10, 20, -30, -50) and (30, 50, -10, -20).
    rectMin = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
    rectMax = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
    // Both ends must lie within 0.001 of the plane: z from 0 to 0.0005 counts as flat, z from 0 to
    // 0.01 does not.
    isCoplanar = std::fabs(lo.z) <= 0.001f && std::fabs(hi.z) <= 0.001f ? 1 : 0;
}

UIRendererRecordList::~UIRendererRecordList()
{
    // An empty fence waits for nothing, so jobs that read the records must have ended before the
    // list is destroyed.
    JobFence none;
    DetachAll(none);
}

void UIRendererRecordList::AddRenderer(UIRendererRecordHandle& handle)
{
    handle.list = this;
    // Read before the append, so it is the index the new record is about to take.
    handle.recordIndex = static_cast<int32_t>(m_Records.size());
    m_Records.emplace_back();
    handle.slotIndex = static_cast<int32_t>(m_HandleSlots.size());
    m_HandleSlots.push_back(&handle);
    flags |= kDirty;
}

UIRendererRecord& UIRendererRecordList::AddNestedCanvasRecord()
{
    UIRendererRecord& record = m_Records.emplace_back();
    record.recordIndex = static_cast<int32_t>(m_Records.size() - 1);
    record.isNestedCanvas = 1;
    return record;
}

void UIRendererRecordList::RemoveRenderer(UIRendererRecordHandle& handle)
{
    // A handle of another list is left alone, though this list is still marked dirty.
    if (handle.list == this)
    {
        m_Records[size_t(handle.recordIndex)].ReleaseMeshSnapshot();
        // Erasing the slot would shift the indices that other handles hold.
        m_HandleSlots[size_t(handle.slotIndex)] = nullptr;
        // Comes last because it wipes the two indices used above.
        handle.Reset();
    }
    flags |= kDirty;
}

void UIRendererRecordList::DetachAll(JobFence& fence)
{
    CompleteJobFenceIfSet(fence);
    // A slot may point to a handle that has since joined another list; the list test keeps that
    // newer attachment.
    for (UIRendererRecordHandle* handle : m_HandleSlots)
        if (handle != nullptr && handle->list == this)
            handle->Reset();
    // Goes through the records, not the handles, because nested canvas and removed records have no
    // handle.
    for (UIRendererRecord& record : m_Records)
        record.ReleaseMeshSnapshot();
}

void UIRendererRecordList::Clear(JobFence& fence)
{
    DetachAll(fence);
    m_HandleSlots.clear();
    m_Records.clear();
    vertexCount = 0;
    indexCount = 0;
    flags = 0;
}

void UIRendererRecordList::Destroy(JobFence& fence)
{
    DetachAll(fence);
    m_HandleSlots.free_storage();
    m_Records.free_storage();
}

uint32_t GetCanvasChannelMask(int32_t flags)
{
    // Position, colour and the first UV set always.
    uint32_t mask = 1u | 8u | 16u;
    // Flags 9 (normal and second UV set) give 25 + 2 + 32 = 59.
    mask |= (flags & 8) != 0 ? 2u : 0u;
    mask |= (flags & 16) != 0 ? 4u : 0u;
    mask |= (flags & 1) != 0 ? 32u : 0u;
    mask |= (flags & 2) != 0 ? 64u : 0u;
    mask |= (flags & 4) != 0 ? 128u : 0u;
    return mask;
}

uint32_t GetCanvasVertexStride(int32_t flags)
{
    // Position 12, colour 4 and first UV set 8 bytes; flags 9 add 12 and 8 for a stride of 44.
    uint32_t stride = 24;
    stride += (flags & 8) != 0 ? 12 : 0;
    stride += (flags & 16) != 0 ? 16 : 0;
    for (int32_t uv : {1, 2, 4})
        stride += (flags & uv) != 0 ? 8 : 0;
    return stride;
}

VertexChannelsInfo GetCanvasVertexLayout(uint32_t channelMask, uint32_t requiredMask)
{
    // Position, normal, tangent, colour and the first four UV sets: format (0 float, 2 unsigned
    // normalised bytes), dimension and size.
    struct ChannelDefault
    {
        uint8_t format;
        uint8_t dimension;
        uint8_t size;
    };
    static constexpr ChannelDefault kDefaults[8] = {{0, 3, 12}, {0, 3, 12}, {0, 4, 16}, {2, 4, 4}, {0, 2, 8}, {0, 2, 8}, {0, 2, 8}, {0, 2, 8}};
    VertexChannelsInfo layout;
    uint8_t offset = 0;
    for (int32_t channel = 0; channel < 8; ++channel)
    {
        const uint32_t bit = 1u << channel;
        if ((channelMask & bit) != 0)
        {
            layout.channels[channel] = {0, offset, kDefaults[channel].format, kDefaults[channel].dimension};
            // Absent channels take no space, so the final offset equals the stride for the same
            // flags. With all channels it reaches 76, well within a byte.
            offset = uint8_t(offset + kDefaults[channel].size);
        }
        else if ((requiredMask & bit) != 0 && channel > 0)
        {
            // With only normal missing, normal reads the position entry at offset 0; a missing
            // tangent that is also required then copies that same entry. Channel 0 has no
            // predecessor, hence the guard.
            layout.channels[channel] = layout.channels[channel - 1];
        }
    }
    return layout;
}

bool CanvasGeometryBuffers::Release()
{
    if (--refCount > 0)
        return false;
    if (GfxDevice* device = GetGfxDevice())
    {
        device->DeleteBuffer(vertexBuffer);
        device->DeleteBuffer(indexBuffer);
    }
    // The object is gone after this, so nothing below may touch a member.
    VZ_DELETE(this, label);
    return true;
}

void CanvasBatchData::EnsureGeometryBuffers(uint32_t vertexCount, uint32_t indexCount, int32_t channelFlags)
{
    channelMask = GetCanvasChannelMask(channelFlags);
    const uint32_t stride = GetCanvasVertexStride(channelFlags);
    const uint32_t vertexBytes = stride * vertexCount;
    const uint32_t indexBytes = 2 * indexCount;
    if (geometryBuffers != nullptr)
    {
        CanvasGeometryBuffers* held = geometryBuffers;
        geometryBuffers = nullptr;
        // Buffers are reused only when nobody else holds them, since a renderer may still be
        // drawing from a shared pair. Larger buffers are kept, but the stride must match exactly:
        // at stride 24, a 4800-byte buffer serves 100 vertices (2400 bytes), while 300 vertices
        // (7200 bytes) need a new one.
        if (held->refCount == 1 && held->vertexBuffer->GetSize() >= vertexBytes && held->vertexBuffer->GetStride() == stride &&
            held->indexBuffer->GetSize() >= indexBytes)
        {
            geometryBuffers = held;
            return;
        }
        held->Release();
    }
    GfxDevice* device = GetGfxDevice();
    // Leaves geometryBuffers null, so callers have to allow for that after an empty request or
    // without a device.
    if ((vertexBytes == 0 && indexBytes == 0) || device == nullptr)
        return;
    GfxBufferDesc vertexDesc;
    // Reached with one count at zero when the other is not; that buffer still gets one byte.
    vertexDesc.size = std::max(vertexBytes, 1u);
    vertexDesc.stride = stride;
    vertexDesc.usage = kGfxBufferTargetVertex;
    vertexDesc.mode = kGfxBufferModeDynamic;
    GfxBufferDesc indexDesc = vertexDesc;
    indexDesc.size = std::max(indexBytes, 1u);
    indexDesc.stride = 2;
    indexDesc.usage = kGfxBufferTargetIndex;
    CanvasGeometryBuffers* buffers = VZ_NEW(CanvasGeometryBuffers, kMemDefault)();
    buffers->vertexBuffer = device->CreateBuffer(vertexDesc);
    device->UpdateBuffer(buffers->vertexBuffer, nullptr, 0);
    buffers->indexBuffer = device->CreateBuffer(indexDesc);
    device->UpdateBuffer(buffers->indexBuffer, nullptr, 0);
    geometryBuffers = buffers;
}

void CanvasBatchData::Release()
{
    // Covers the whole array, not just subBatchesInUse, because sub-batches kept for reuse still
    // hold their sheets.
    for (CanvasSubBatch& subBatch : subBatches)
        if (subBatch.properties != nullptr)
            subBatch.properties->Release();
    // The geometry job is ended before the buffers it fills are released.
    if (GfxDevice* device = GetGfxDevice())
        device->PutGeometryJobFence(geometryJobFence);
    geometryJobFence = kNoGeometryJobFence;
    if (geometryBuffers != nullptr)
        geometryBuffers->Release();
    geometryBuffers = nullptr;
    batches.free_storage();
    subBatches.free_storage();
    subBatchesInUse = 0;
    channelMask = 0;
}
}
