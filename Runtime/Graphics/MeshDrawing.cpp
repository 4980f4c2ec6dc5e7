#include "Runtime/Graphics/MeshDrawing.h"

#include <algorithm>
#include <new>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshVertexFormat.h"

namespace
{
constexpr int32_t kHullStage = 4;
constexpr int32_t kDomainStage = 5;
}

DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsAsList)
{
    DrawBuffersRange range;
    range.topology = static_cast<uint32_t>(subMesh.topology);
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    if ((subMesh.topology == kPrimitiveTopologyTriangleStrip && stripsAsList) || (subMesh.topology == kPrimitiveTopologyQuads && !stripsAsList))
    {
        range.topology = kPrimitiveTopologyTriangles;
        range.firstIndexByte = subMesh.triangleListFirstByte;
        range.indexCount = subMesh.triangleListIndexCount;
    }
    return range;
}

DrawBuffersRange GetSubMeshDrawRangeForDevice(const SubMesh& subMesh, const GfxDevice& device)
{
    return GetSubMeshDrawRange(subMesh, device.IsShaderActive(kHullStage) || device.IsShaderActive(kDomainStage));
}

bool HasPendingMeshUpload(const Mesh& mesh)
{
    return (mesh.IsReadable() || mesh.GetKeepVertices()) && (mesh.GetDirtyFlags() & (Mesh::kVertexDataDirty | Mesh::kIndexDataDirty)) != 0;
}

void PerformPendingMeshUpload(Mesh& mesh)
{
    if (HasPendingMeshUpload(mesh))
        mesh.CreateMesh();
}

void FillMeshRenderNodeData(Mesh& mesh, Mesh* additional, MeshRenderNodeData& record)
{
    new (&record) MeshRenderNodeData();
    // Collecting may upload first, which can give the mesh a new block: the references follow.
    if (!mesh.CollectVertexStreams(record.streams, additional))
        record.streams = DrawBufferList();
    record.meshData = mesh.AcquireSharedMeshData();
    record.additionalData = additional != nullptr ? additional->AcquireSharedMeshData() : nullptr;
    record.format = mesh.GetVertexFormat();
    record.additionalFormat = additional != nullptr ? additional->GetVertexFormat() : nullptr;
}

void BindMeshDrawStreams(const DrawBufferList& buffers, GfxDevice& device, uint32_t wanted, uint32_t available, uint32_t vertexCount,
                         MeshDrawStreams& out)
{
    out.indexBuffer = buffers.indexBuffer;
    out.indexStride = buffers.indexBuffer != nullptr ? buffers.indexBuffer->GetStride() : 2;
    out.count = 0;
    for (int32_t i = 0; i < buffers.vertexBufferCount; ++i)
    {
        out.vertexBuffers[out.count] = buffers.vertexBuffers[i];
        out.strides[out.count++] = buffers.vertexBuffers[i]->GetStride();
    }
    if (out.count == 0 || out.count >= DrawBufferList::kMaxVertexBuffers || !NeedsDefaultStream(wanted, available))
        return;
    if (GfxBuffer* defaults = device.GetDefaultVertexBuffer(0, vertexCount))
    {
        out.vertexBuffers[out.count] = defaults;
        out.strides[out.count++] = defaults->GetStride();
    }
}

int32_t PrepareMeshForDraw(const MeshRenderNodeData& data, GfxDevice& device, int32_t subMesh, uint32_t channels, MeshDrawSetup& setup)
{
    const dynamic_array<SubMesh>& subMeshes = data.meshData->m_SubMeshes;
    if (subMeshes.empty() || data.streams.vertexBufferCount == 0 || data.format == nullptr)
        return 0;
    const int32_t index = std::clamp(subMesh, 0, int32_t(subMeshes.size()) - 1);
    setup.range = GetSubMeshDrawRangeForDevice(subMeshes[size_t(index)], device);
    const uint32_t wanted = channels != 0 ? channels : data.format->GetChannelMask();
    uint32_t available = data.format->GetChannelMask();
    if (data.additionalFormat != nullptr)
        available |= data.additionalFormat->GetChannelMask();
    BindMeshDrawStreams(data.streams, device, wanted, available, data.meshData->m_VertexData.GetVertexCount(), setup.streams);
    setup.declaration = data.format->GetVertexDeclaration(device, wanted, data.additionalFormat);
    return setup.declaration != nullptr ? 1 : 0;
}

void DrawPreparedMesh(GfxDevice& device, const MeshDrawSetup& setup)
{
    if (setup.range.indexCount == 0 || setup.streams.indexBuffer == nullptr)
        return;
    const MeshDrawStreams& streams = setup.streams;
    device.DrawBuffersStereoAware(
        streams.indexBuffer, streams.indexStride, streams.vertexBuffers, streams.strides, streams.count, &setup.range, 1, setup.declaration);
}

InstancedGeometry MakeInstancedGeometry(const MeshDrawSetup& setup)
{
    InstancedGeometry geometry;
    geometry.declaration = setup.declaration;
    geometry.indexBuffer = setup.streams.indexBuffer;
    geometry.indexStride = setup.streams.indexStride;
    geometry.streamCount = std::min(setup.streams.count, InstancedGeometry::kMaxStreams);
    for (int32_t s = 0; s < geometry.streamCount; ++s)
    {
        geometry.vertexBuffers[s] = setup.streams.vertexBuffers[s];
        geometry.strides[s] = setup.streams.strides[s];
    }
    geometry.range = setup.range;
    return geometry;
}

void DrawMeshSubset(uint32_t channels, Mesh& mesh, int32_t subMesh, Mesh* additionalStreams)
{
    GfxDevice* device = GetGfxDevice();
    DrawBufferList buffers;
    if (device == nullptr || !mesh.CollectVertexStreams(buffers, additionalStreams) || buffers.vertexBufferCount == 0)
        return;
    const MeshVertexFormat* format = mesh.GetVertexFormat();
    const MeshVertexFormat* extra = additionalStreams != nullptr ? additionalStreams->GetVertexFormat() : nullptr;
    if (format == nullptr || mesh.GetSubMeshCount() == 0)
        return;
    MeshDrawSetup setup;
    const int32_t index = std::clamp(subMesh, 0, mesh.GetSubMeshCount() - 1);
    setup.range = GetSubMeshDrawRange(mesh.GetSubMesh(index), GetGraphicsCaps().hasNativeQuad);
    const uint32_t available = format->GetChannelMask() | (extra != nullptr ? extra->GetChannelMask() : 0u);
    BindMeshDrawStreams(buffers, *device, channels, available, mesh.GetVertexCount(), setup.streams);
    setup.declaration = format->GetVertexDeclaration(*device, channels, extra);
    if (setup.declaration != nullptr)
        DrawPreparedMesh(*device, setup);
}

void DrawMeshNow(uint32_t channels, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix, uint32_t transformType)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const Matrix4x4f saved = device->GetWorldMatrix();
    device->SetWorldMatrixAndType(matrix, transformType);
    if (subMesh >= 0)
        DrawMeshSubset(channels, mesh, subMesh, nullptr);
    else
        for (int32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(channels, mesh, i, nullptr);
    device->SetWorldMatrix(saved);
}
