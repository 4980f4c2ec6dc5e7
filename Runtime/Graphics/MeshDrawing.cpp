#include "Runtime/Graphics/MeshDrawing.h"

#include <algorithm>
#include <new>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshVertexFormat.h"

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

int32_t PrepareMeshForDraw(const MeshRenderNodeData& data, GfxDevice& device, int32_t subMesh, uint32_t channels, MeshDrawSetup& setup)
{
    const dynamic_array<SubMesh>& subMeshes = data.meshData->m_SubMeshes;
    const DrawBufferList& streams = data.streams;
    if (subMeshes.empty() || streams.vertexBufferCount == 0 || data.format == nullptr)
        return 0;
    const int32_t index = std::clamp(subMesh, 0, int32_t(subMeshes.size()) - 1);
    setup.range = GetSubMeshDrawRange(subMeshes[size_t(index)], GetGraphicsCaps().hasNativeQuad);
    setup.indexBuffer = streams.indexBuffer;
    setup.indexStride = streams.indexBuffer != nullptr ? streams.indexBuffer->GetStride() : 2;
    setup.streamCount = streams.vertexBufferCount;
    for (int32_t i = 0; i < streams.vertexBufferCount; ++i)
        setup.strides[i] = streams.vertexBuffers[i]->GetStride();
    const uint32_t wanted = channels != 0 ? channels : data.format->GetChannelMask();
    setup.declaration = data.format->GetVertexDeclaration(device, wanted, data.additionalFormat);
    return setup.declaration != nullptr ? 1 : 0;
}

void DrawMeshRenderNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(node.customData);
    MeshDrawSetup setup;
    if (device == nullptr || data == nullptr || PrepareMeshForDraw(*data, *device, subsetIndex, channelMask, setup) == 0)
        return;
    ApplyRenderNodeCustomProps(*device, node, subsetIndex);
    if (setup.range.indexCount == 0 || setup.indexBuffer == nullptr)
        return;
    device->DrawBuffersStereoAware(
        setup.indexBuffer, setup.indexStride, data->streams.vertexBuffers, setup.strides, setup.streamCount, &setup.range, 1, setup.declaration);
}

void CleanupMeshRenderNode(RenderNode* nodes, uint32_t nodeIndex)
{
    MeshRenderNodeData* data = static_cast<MeshRenderNodeData*>(nodes[nodeIndex].customData);
    if (data == nullptr)
        return;
    if (data->meshData != nullptr)
        data->meshData->Release();
    if (data->additionalData != nullptr)
        data->additionalData->Release();
    data->meshData = nullptr;
    data->additionalData = nullptr;
}
