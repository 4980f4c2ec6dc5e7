#include "Modules/UI/UIStructs.h"
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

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
    for (int32_t i = 0; i < kMaxRecordSlots; ++i)
        materials[i] = 0;
}

void UIRendererRecord::ReleaseMeshSnapshot()
{
    if (meshSnapshot != nullptr)
        meshSnapshot->Release();
    meshSnapshot = nullptr;
}

void UIRendererRecord::UpdateCanvasBounds()
{
    TransformAABBCorners(localBounds, transform, canvasBounds);
    const Vector3f& lo = canvasBounds.GetMin();
    const Vector3f& hi = canvasBounds.GetMax();
    rectMin = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
    rectMax = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
    isCoplanar = std::fabs(lo.z) <= 0.001f && std::fabs(hi.z) <= 0.001f ? 1 : 0;
}

UIRendererRecordList::~UIRendererRecordList()
{
    JobFence none;
    DetachAll(none);
}

void UIRendererRecordList::AddRenderer(UIRendererRecordHandle& handle)
{
    handle.list = this;
    handle.recordIndex = static_cast<int32_t>(m_Records.size());
    m_Records.emplace_back();
    handle.slotIndex = static_cast<int32_t>(m_HandleSlots.size());
    m_HandleSlots.push_back(&handle);
    flags |= kDirty;
}

void UIRendererRecordList::RemoveRenderer(UIRendererRecordHandle& handle)
{
    if (handle.list == this)
    {
        m_Records[size_t(handle.recordIndex)].ReleaseMeshSnapshot();
        m_HandleSlots[size_t(handle.slotIndex)] = nullptr;
        handle.Reset();
    }
    flags |= kDirty;
}

void UIRendererRecordList::DetachAll(JobFence& fence)
{
    CompleteJobFenceIfSet(fence);
    for (UIRendererRecordHandle* handle : m_HandleSlots)
        if (handle != nullptr && handle->list == this)
            handle->Reset();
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

void CanvasBatchData::Release()
{
    if (GfxDevice* device = GetGfxDevice())
        device->PutGeometryJobFence(geometryJobFence);
    geometryJobFence = kNoGeometryJobFence;
    subBatchesInUse = 0;
    channelMask = 0;
}
}
