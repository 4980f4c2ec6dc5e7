#include "Runtime/GfxDevice/BatchRendering.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint32_t kMaxBatchVertices = 300;
constexpr uint32_t kMaxBatchAttributes = 900;
// Range storage below this many bytes stays on the stack.
constexpr size_t kStackRangeBytes = 2016;
constexpr int32_t kHullStage = 4;
constexpr int32_t kDomainStage = 5;
}

bool IsBatchableVertexLayout(const VertexData& vertexData)
{
    // Position, normal, tangent: floats of 3, 3 and 4 components, packed from offset 0.
    const uint8_t dimensions[3] = {3, 3, 4};
    uint32_t expectedOffset = 0;
    for (int32_t channel = kVertexAttrPosition; channel <= kVertexAttrTangent; ++channel)
    {
        const ChannelInfo& info = vertexData.GetChannel(channel);
        if (!info.IsValid())
            continue;
        if (info.stream != 0 || info.format != kChannelFormatFloat || info.GetDimension() != dimensions[channel] || info.offset != expectedOffset)
            return false;
        expectedOffset += 4u * info.GetDimension();
    }
    // Colour and texture coordinates follow, each where the previous one ends.
    uint32_t attributeBytes = 0;
    for (int32_t channel = kVertexAttrColor; channel <= kVertexAttrTexCoord7; ++channel)
    {
        const ChannelInfo& info = vertexData.GetChannel(channel);
        if (!info.IsValid())
            continue;
        if (info.stream != 0 || info.offset != expectedOffset)
            return false;
        expectedOffset += info.GetSize();
        attributeBytes += info.GetSize();
    }
    return attributeBytes % 4 == 0;
}

bool CanDynamicBatchSubMesh(const SharedMeshData& mesh, uint32_t wantedChannels, uint32_t vertexCount, uint32_t baseVertex)
{
    if (mesh.m_VertexData.GetDataPtr() == nullptr || mesh.m_IndexBuffer.empty())
        return false;
    if (vertexCount > kMaxBatchVertices || vertexCount * uint32_t(std::popcount(wantedChannels)) > kMaxBatchAttributes)
        return false;
    return mesh.m_BatchableVertexLayout && baseVertex == 0 && !mesh.m_BatchingBlocked;
}

uint32_t CopyBatchIndices(uint16_t* destination, const uint8_t* source, uint32_t sourceByteOffset, uint32_t indexCount, uint32_t sourceFirstVertex,
                          uint32_t destinationVertexOffset, bool strip)
{
    if (indexCount == 0)
        return 0;
    const uint16_t delta = uint16_t(destinationVertexOffset - sourceFirstVertex);
    const uint8_t* indices = source + sourceByteOffset;
    auto moved = [&](uint32_t i) {
        uint16_t index;
        std::memcpy(&index, indices + 2 * size_t(i), 2);
        return uint16_t(index + delta);
    };
    uint16_t* out = destination;
    if (strip && destinationVertexOffset != 0)
    {
        const uint16_t previous = destination[-1];
        *out++ = previous;
        *out++ = moved(0);
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        *out++ = moved(i);
    if (strip && (indexCount & 1) != 0)
    {
        const uint16_t last = out[-1];
        *out++ = last;
    }
    return uint32_t(out - destination);
}

uint32_t ConvertQuadsToTriangles(const uint16_t* quads, uint32_t indexCount, uint16_t* triangles)
{
    const uint32_t quadCount = indexCount / 4;
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const uint16_t* in = quads + 4 * size_t(q);
        uint16_t* out = triangles + 6 * size_t(q);
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = in[0];
        out[4] = in[2];
        out[5] = in[3];
    }
    return quadCount * 6;
}

void TransformBatchedVerticesInPlace(uint8_t* vertices, const Matrix4x4f& matrix, uint32_t vertexCount, uint32_t stride, uint32_t channelMask)
{
    const bool hasPosition = (channelMask & (1u << kVertexAttrPosition)) != 0;
    const bool hasNormal = (channelMask & (1u << kVertexAttrNormal)) != 0;
    const bool hasTangent = (channelMask & (1u << kVertexAttrTangent)) != 0;
    const uint32_t normalOffset = hasPosition ? 12 : 0;
    const uint32_t tangentOffset = normalOffset + (hasNormal ? 12 : 0);
    if (stride < tangentOffset + (hasTangent ? 12u : 0u))
        return;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* vertex = vertices + size_t(v) * stride;
        Vector3f value;
        if (hasPosition)
        {
            std::memcpy(&value, vertex, 12);
            value = matrix.MultiplyPoint3(value);
            std::memcpy(vertex, &value, 12);
        }
        for (const auto& [present, offset] : {std::pair{hasNormal, normalOffset}, std::pair{hasTangent, tangentOffset}})
        {
            if (!present)
                continue;
            std::memcpy(&value, vertex + offset, 12);
            value = matrix.MultiplyVector3(value);
            std::memcpy(vertex + offset, &value, 12);
        }
    }
}

void DrawStaticBatchRanges(GfxDevice& device, const Matrix4x4f& worldMatrix, const SubMesh* subMeshes, uint32_t subMeshCount,
                           const BatchVertexStreams& streams, const RenderNode* nodes, const BatchNodeEntry* entries, int32_t count,
                           VertexDeclaration* declaration)
{
    if (count <= 0 || subMeshCount == 0)
        return;
    device.SetWorldMatrixAndType(worldMatrix, 0);
    const bool tessellating = device.IsShaderActive(kHullStage) || device.IsShaderActive(kDomainStage);

    DrawBuffersRange stackRanges[kStackRangeBytes / sizeof(DrawBuffersRange) - 1];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (size_t(count) * sizeof(DrawBuffersRange) >= kStackRangeBytes)
    {
        heapRanges.resize_uninitialized(size_t(count));
        ranges = heapRanges.data();
    }

    int32_t rangeCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[entries[i].nodeIndex];
        const uint32_t slot = std::min<uint32_t>(entries[i].materialSlot, node.staticBatchSubMeshCount > 0 ? node.staticBatchSubMeshCount - 1u : 0u);
        const SubMesh& subMesh = subMeshes[std::min<uint32_t>(node.staticBatchFirstSubMesh + slot, subMeshCount - 1)];
        uint32_t topology = uint32_t(subMesh.topology);
        uint32_t firstByte = subMesh.firstByte;
        uint32_t indexCount = subMesh.indexCount;
        // Quads without tessellation, and strips with it, draw their triangle-list form.
        if ((!tessellating && topology == kPrimitiveQuads) || (tessellating && topology == kPrimitiveTriangleStrip))
        {
            topology = kPrimitiveTriangles;
            firstByte = subMesh.triangleListFirstByte;
            indexCount = subMesh.triangleListIndexCount;
        }
        if (rangeCount > 0)
        {
            DrawBuffersRange& previous = ranges[rangeCount - 1];
            const bool mergeable = topology == kPrimitiveTriangles || topology == kPrimitiveQuads;
            if (mergeable && topology == previous.topology && firstByte == previous.firstIndexByte + 2 * previous.indexCount)
            {
                previous.indexCount += indexCount;
                const uint32_t end = std::max(previous.firstVertex + previous.vertexCount, subMesh.firstVertex + subMesh.vertexCount);
                previous.firstVertex = std::min(previous.firstVertex, subMesh.firstVertex);
                previous.vertexCount = end - previous.firstVertex;
                continue;
            }
        }
        DrawBuffersRange& range = ranges[rangeCount++];
        range = DrawBuffersRange();
        range.topology = topology;
        range.firstIndexByte = firstByte;
        range.indexCount = indexCount;
        range.baseVertex = subMesh.baseVertex;
        range.firstVertex = subMesh.firstVertex;
        range.vertexCount = subMesh.vertexCount;
    }
    device.DrawBuffersStereoAware(
        streams.indexBuffer, streams.indexStride, streams.buffers, streams.strides, streams.count, ranges, rangeCount, declaration);
}
