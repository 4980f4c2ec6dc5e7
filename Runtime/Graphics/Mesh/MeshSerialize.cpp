// The stored form of a mesh (version 10) over every transfer kind, the tolerant reader's
// upgrades of older data, and the checks that keep read geometry inside its own buffers.
#include <algorithm>
#include <utility>
#include <vector>
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshTransfer.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_IMPLEMENT_OBJECT_SERIALIZE(Mesh)

namespace
{
// Stored data of version 8 or lower still has "m_Skin", and data of version 5 or lower has one
// array per channel; Transfer picks those branches by comparing the stored version.
constexpr int32_t kMeshVersion = 10;

// The variable-count bone weights are stored as a record of one array, "m_Data".
struct StoredVariableBoneCountWeights
{
    static constexpr const char* kSerializedTypeName = "VariableBoneCountWeights";
    // A reference, not a copy: a read fills the mesh's own array directly, so this wrapper must
    // not outlive the block it was made from.
    dynamic_array<uint32_t>& m_Data;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data, "m_Data");
    }
};

// The six per-channel arrays of meshes stored before vertex data had a layout of its own.
struct LegacyChannels
{
    // These stay empty for newer data and for compressed meshes, which is how the rebuild at the
    // end of Transfer knows that it has nothing to do.
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
};

// The skinning reads a channel's frames from the shapes and their full weights, and a shape's
// vertices from the blend-shape vertices, by the stored ranges: each must lie inside (a channel
// without frames names none).
bool BlendShapesHoldTheirRanges(const BlendShapeData& shapes)
{
    // A frame number indexes both arrays, so the shorter one sets the limit. With 3 shapes and 4
    // full weights, a channel of frames 2 and 3 gives 2 + 2 = 4 > 3 and is refused.
    const uint64_t frames = std::min<uint64_t>(shapes.shapes.size(), shapes.fullWeights.size());
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number. The sum is taken in 64 bits so that it cannot wrap back into range.
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameCount > 0 && (channel.frameIndex < 0 || uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > frames))
            return false;
    for (const MeshBlendShape& shape : shapes.shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
            return false;
    return true;
}
}

// The index buffer is transferred as plain bytes, so a transfer that converts byte order cannot
// swap whole indices itself. This reverses each index in place: with 2-byte indices the bytes 12
// 34 become 34 12. An incomplete index at the end of the buffer is left as it is.
void Mesh::SwapIndexBytes()
{
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const size_t size = GetIndexSize();
    for (size_t i = 0; i + size <= buffer.size(); i += size)
        std::reverse(buffer.data() + i, buffer.data() + i + size);
}

// Drops or clamps the sub-meshes whose byte range leaves the index buffer, compacting the array in
// place. Later sub-meshes move down when one is dropped: of three, if number 1 goes, number 2
// becomes 1. The messages name the stored number.
void Mesh::ValidateSubMeshRanges()
{
    const size_t bufferSize = GetIndexBuffer().size();
    const uint32_t indexSize = GetIndexSize();
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    size_t kept = 0;
    for (size_t i = 0; i < subMeshes.size(); ++i)
    {
        SubMesh subMesh = subMeshes[i];
        const bool aligned = subMesh.firstByte % indexSize == 0;
        // Computed in 64 bits, since a large stored count times the index size could wrap in 32
        // bits and seem to fit.
        const uint64_t end = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize;
        // A sub-mesh without indices reads nothing, so it is kept whatever its first byte says,
        // and the numbering of the others stays put.
        if (subMesh.indexCount != 0 && (!aligned || subMesh.firstByte >= bufferSize))
        {
            VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Mesh '%s': sub-mesh %d lies outside the index buffer and was dropped.", GetName(), int(i));
            continue;
        }
        if (subMesh.indexCount != 0 && end > bufferSize)
        {
            // The first byte is known to be below the buffer size here, so the subtraction cannot
            // wrap. With 2-byte indices, a 20-byte buffer, first byte 4 and 12 stored indices, the
            // end is 28; (20 - 4) / 2 leaves 8 indices, and for triangles 6, so that no partial
            // triangle remains.
            uint32_t count = static_cast<uint32_t>((bufferSize - subMesh.firstByte) / indexSize);
            if (subMesh.topology == kPrimitiveTopologyTriangles)
                count -= count % 3;
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Mesh '%s': sub-mesh %d has %u indices but the index buffer holds %u of them; it was clamped.",
                             GetName(),
                             int(i),
                             subMesh.indexCount,
                             count);
            subMesh.indexCount = count;
        }
        subMeshes[kept++] = subMesh;
    }
    // The kept entries have been moved to the front, so shrinking cuts off just the leftovers.
    subMeshes.resize_uninitialized(kept);
}

template<typename TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMeshVersion);
    // Other holders may share the block, and both reading and the box update change mesh data, so
    // the mesh gets its own block before a reference to it is taken below.
    UnshareMeshData();
    constexpr bool kReading = TransferFunction::IsReading();
    if constexpr (kReading)
    {
        ClearSkinCaches();
        // The block is private; a four-bone cache of the weights read over would outlive them.
        m_SharedData->m_BoneWeights4.free_storage();
    }
    // Boxes may have been dropped since the last change of positions; rebuilding them before any
    // field goes out lets "m_BonesAABB" match the vertices written with it.
    if constexpr (TransferFunction::IsWriting())
        UpdateBonesAABB();

    SharedMeshData& shared = *m_SharedData;
    // The order of the fields and of the Align calls is the binary layout itself: moving, adding
    // or leaving out one shifts everything behind it for a reader that goes through the data in
    // sequence.
    transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes");
    transfer.Align();
    transfer.Transfer(m_Shapes, "m_Shapes");
    transfer.Transfer(shared.m_BindPose, "m_BindPose");
    transfer.Align();
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Align();
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
    transfer.Transfer(m_BonesAABB, "m_BonesAABB");
    transfer.Align();
    StoredVariableBoneCountWeights variableWeights{shared.m_VariableBoneCountWeights};
    transfer.Transfer(variableWeights, "m_VariableBoneCountWeights");
    transfer.Align();
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices");
    transfer.Align();
    // A compressed mesh carries its geometry in "m_CompressedMesh" (the in-memory copy, which is
    // also what the JSON writer uses, keeps it plain): the plain fields are written empty, and
    // read into temporaries that are dropped.
    const bool compressed = m_MeshCompression != 0 && (transfer.GetFlags() & kTransferInMemoryObjectCopy) == 0;
    transfer.Transfer(shared.m_IndexFormat, "m_IndexFormat");
    std::vector<BoneWeights4> skin;
    LegacyChannels legacy;
    if (compressed)
    {
        dynamic_array<uint8_t> indices(kMemTempAlloc);
        transfer.Transfer(indices, "m_IndexBuffer");
        transfer.Align();
        if (StoredVersionIsAtMost(transfer, 8))
            transfer.Transfer(skin, "m_Skin");
        // Plain weights of a compressed mesh are read to get past them and then discarded; left in
        // place, they would be set over the decompressed vertices further down.
        skin.clear();
        VertexData vertices(kMemTempAlloc);
        transfer.Transfer(vertices, "m_VertexData");
        transfer.Align();
    }
    else
    {
        transfer.Transfer(shared.m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        // The swap comes right after the buffer is read and before anything uses the indices.
        if constexpr (kReading)
            if (TransferConvertsEndianess(transfer))
                SwapIndexBytes();
        if (StoredVersionIsAtMost(transfer, 8))
            transfer.Transfer(skin, "m_Skin");
        if (StoredVersionIsAtMost(transfer, 5))
        {
            transfer.Transfer(legacy.vertices, "m_Vertices");
            transfer.Transfer(legacy.uv, "m_UV");
            transfer.Transfer(legacy.uv1, "m_UV1");
            transfer.Transfer(legacy.tangents, "m_Tangents");
            transfer.Transfer(legacy.normals, "m_Normals");
            transfer.Transfer(legacy.colors, "m_Colors");
        }
        else
            transfer.Transfer(shared.m_VertexData, "m_VertexData");
        transfer.Align();
    }

    CompressedMesh compressedMesh;
    // The compressed form is built from the mesh's current geometry. For an uncompressed mesh the
    // field is still written, as an empty record, so the layout is the same either way.
    if constexpr (TransferFunction::IsWriting())
        if (compressed)
            compressedMesh.Compress(*this, GetMeshCompressionPreset(m_MeshCompression));
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    // A transfer that can tell whether it found the field overrides this. Without that, an absent
    // field would leave an empty record, and decompressing it would replace the mesh's geometry
    // with nothing read.
    bool compressedMeshRead = kReading;
    if constexpr (requires { transfer.LastFieldWasRead(); })
        compressedMeshRead = transfer.LastFieldWasRead();
    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    // Pre-cooked collision meshes belong to 3D physics; none is written, and read ones are dropped.
    std::vector<uint8_t> bakedConvex, bakedTriangles;
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
    transfer.Align();
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh");
    transfer.Align();
    transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
    transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");
    transfer.Align();
    transfer.Transfer(m_StreamData, "m_StreamData");

    if constexpr (kReading)
    {
        if (!legacy.vertices.empty() || !legacy.normals.empty() || !legacy.uv.empty())
        {
            // The positions set the vertex count, and each array that holds data adds its channel
            // bit. Four positions with four "m_UV" entries give the position and first texture
            // coordinate channels and a count of 4.
            const uint32_t count = static_cast<uint32_t>(legacy.vertices.size());
            uint32_t mask = count != 0 ? 1u << kVertexAttrPosition : 0;
            mask |= !legacy.normals.empty() ? 1u << kVertexAttrNormal : 0;
            mask |= !legacy.tangents.empty() ? 1u << kVertexAttrTangent : 0;
            mask |= !legacy.colors.empty() ? 1u << kVertexAttrColor : 0;
            mask |= !legacy.uv.empty() ? 1u << kVertexAttrTexCoord0 : 0;
            mask |= !legacy.uv1.empty() ? 1u << (kVertexAttrTexCoord0 + 1) : 0;
            // Vertices are laid out anew just when the count or the channels differ, and before
            // the copies, which need the channels to exist.
            if (count != GetVertexCount() || mask != GetChannelMask())
                ResizeVertices(count, mask);
            // Copies no more than the vertex count, and no more than the array holds: with 10
            // vertices and 8 entries, 8 are copied; with 12 entries, 10.
            const auto copy = [&](int32_t channel, ChannelFormatDimension format, const auto& array) {
                if (!array.empty())
                    CopyChannelToMesh(channel, format, array.data(), std::min<uint32_t>(count, static_cast<uint32_t>(array.size())));
            };
            copy(kVertexAttrPosition, {kChannelFormatFloat, 3}, legacy.vertices);
            copy(kVertexAttrNormal, {kChannelFormatFloat, 3}, legacy.normals);
            copy(kVertexAttrTangent, {kChannelFormatFloat, 4}, legacy.tangents);
            copy(kVertexAttrColor, {kChannelFormatUNorm8, 4}, legacy.colors);
            copy(kVertexAttrTexCoord0, {kChannelFormatFloat, 2}, legacy.uv);
            copy(kVertexAttrTexCoord0 + 1, {kChannelFormatFloat, 2}, legacy.uv1);
        }
        if (compressed && compressedMeshRead)
        {
            // Older data could hold index formats above 32-bit; they are read as 16-bit.
            if (StoredVersionIsAtMost(transfer, 10) && shared.m_IndexFormat >= 2)
                shared.m_IndexFormat = kIndexFormat16;
            compressedMesh.Decompress(*this);
        }
        // This follows the legacy rebuild and the decompression so that it judges the final vertex
        // data, and precedes the skin, whose size is compared with the vertex count that remains.
        if (!VertexDataFitsItsBlock(shared.m_VertexData))
        {
            VZ_REPORT_OBJECT(
                kModeError, GetInstanceID(), "Mesh '%s': the stored vertex data does not fit its channel layout and was dropped.", GetName());
            VertexData empty(shared.GetMemoryLabel());
            shared.m_VertexData.Swap(empty);
        }
        if (!skin.empty())
        {
            // The setter reads one weight record per vertex, so another array size is reported and
            // the weights are left out.
            if (skin.size() == GetVertexCount())
                SetBoneWeightsRaw(skin.data(), GetVertexCount());
            else
                ErrorStringObject("Serialized bone weights have unexpected size", GetInstanceID());
        }
        if (!BlendShapesHoldTheirRanges(m_Shapes))
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Mesh '%s': the stored blend shapes name frames or vertices they do not hold and were dropped.",
                             GetName());
            m_Shapes.Clear();
        }
        // Runs last, when the index format and the index buffer have their final values from
        // either the plain or the compressed form.
        ValidateSubMeshRanges();
    }
}
