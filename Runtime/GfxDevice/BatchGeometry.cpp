/*
 * Holds the CPU side of batching: two tests that decide whether a mesh may be batched, and the
 * routines that copy its indices and vertices into a shared range. The tests come first, because
 * the transform routines take the packed layout for granted and check little themselves. Index
 * copies rebase each mesh onto the vertices already written, and the vertex routines apply the
 * world matrix, so one draw can cover meshes with different matrices.
 */
#include "Runtime/GfxDevice/BatchGeometry.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr uint32_t kMaxBatchVertices = 300;
constexpr uint32_t kMaxBatchAttributes = 900;
// The colour written for every batched vertex.
constexpr uint32_t kAllOnesColor = 0xFFFFFFFFu;
} // namespace

bool IsBatchableVertexLayout(const VertexData& vertexData)
{
    // Position, normal, tangent: floats of 3, 3 and 4 components, packed from offset 0.
    const uint8_t dimensions[3] = {3, 3, 4};
    // The end of the last valid channel. An absent channel takes no room: without a normal, the
    // tangent must start at 12 instead of 24.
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
    // Four bytes of colour and eight of texture coordinates give 12 and pass; a total of 10 fails.
    return attributeBytes % 4 == 0;
}

bool CanDynamicBatchSubMesh(const SharedMeshData& mesh, uint32_t wantedChannels, uint32_t vertexCount, uint32_t baseVertex)
{
    if (mesh.m_VertexData.GetDataPtr() == nullptr || mesh.m_IndexBuffer.empty())
        return false;
    // With three wanted channels 300 vertices just pass (900 attributes); with five the limit is
    // 180 vertices. Testing the vertex count first also keeps the product small.
    if (vertexCount > kMaxBatchVertices || vertexCount * uint32_t(std::popcount(wantedChannels)) > kMaxBatchAttributes)
        return false;
    return mesh.m_BatchableVertexLayout && baseVertex == 0 && !mesh.m_BatchingBlocked;
}

uint32_t CopyBatchIndices(uint16_t* destination, const uint8_t* source, uint32_t sourceByteOffset, uint32_t indexCount, uint32_t sourceFirstVertex,
                          uint32_t destinationVertexOffset, bool strip)
{
    if (indexCount == 0)
        return 0;
    // The difference may be negative, and the 16-bit wrap takes care of it: from first vertex 100
    // to offset 40 the delta is 65476, and index 103 becomes 43.
    const uint16_t delta = uint16_t(destinationVertexOffset - sourceFirstVertex);
    const uint8_t* indices = source + sourceByteOffset;
    auto moved = [&](uint32_t i) {
        uint16_t index;
        // Copied bytewise because the source is a plain byte pointer with no alignment promise.
        std::memcpy(&index, indices + 2 * size_t(i), 2);
        return uint16_t(index + delta);
    };
    uint16_t* out = destination;
    if (strip && destinationVertexOffset != 0)
    {
        // Reads the index just before the destination, so the preceding strip must already be
        // written there. An offset of 0 marks the first strip, which has nothing before it.
        const uint16_t previous = destination[-1];
        *out++ = previous;
        *out++ = moved(0);
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        *out++ = moved(i);
    // Padding to an even count makes the next strip start at an even position, which keeps its
    // triangles facing the same way.
    if (strip && (indexCount & 1) != 0)
    {
        const uint16_t last = out[-1];
        *out++ = last;
    }
    return uint32_t(out - destination);
}

uint32_t ConvertQuadsToTriangles(const uint16_t* quads, uint32_t indexCount, uint16_t* triangles)
{
    // Leftover indices are dropped: 10 indices give 2 quads and 12 triangle indices.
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
    // Offsets follow from the mask alone: with position and tangent but no normal, the tangent
    // sits at 12.
    const uint32_t normalOffset = hasPosition ? 12 : 0;
    const uint32_t tangentOffset = normalOffset + (hasNormal ? 12 : 0);
    // A stride too short for the channels in the mask leaves the vertices untouched. The tangent
    // counts 12 bytes here, since its fourth component is not changed.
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

uint64_t PackBatchSourceLayout(uint32_t copiedOffset, uint32_t copiedBytes, uint32_t copiedStride, uint32_t stride0)
{
    // Sizes above 255 lose their upper bits, so the byte count and both strides must fit in eight
    // bits to unpack unchanged.
    return uint64_t(copiedOffset) | (uint64_t(copiedBytes & 0xFF) << 32) | (uint64_t(copiedStride & 0xFF) << 40) | (uint64_t(stride0 & 0xFF) << 48);
}

void TransformBatchVertices(uint8_t* destination, const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                            uint64_t sourceLayout, uint32_t flags)
{
    const uint32_t copiedOffset = uint32_t(sourceLayout);
    const uint32_t copiedBytes = uint32_t(sourceLayout >> 32) & 0xFF;
    const uint32_t copiedStride = uint32_t(sourceLayout >> 40) & 0xFF;
    const uint32_t stride0 = uint32_t(sourceLayout >> 48) & 0xFF;
    const uint8_t* source = vertexData + size_t(firstVertex) * stride0;
    // Null when the mesh has no copied channels. The offset locates vertex 0, and the first vertex
    // is then reached by the copied stream's own stride.
    const uint8_t* copied = copiedBytes != 0 ? vertexData + copiedOffset + size_t(firstVertex) * copiedStride : nullptr;
    // The last argument carries the colour in its upper 32 bits and the option flags in its lower
    // 32.
    TransformVerticesStrided(
        destination, matrix, vertexCount, source, stride0, copied, copiedStride, copiedBytes, (uint64_t(kAllOnesColor) << 32) | flags);
}
