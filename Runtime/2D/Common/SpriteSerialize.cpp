// The stored form of a sprite and its records, described once for every transfer kind, and the
// upgrade of older render data (separate vertex and index lists, four-bone skin weights).
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/MeshTransfer.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

namespace
{
// Meta flag of the mesh fields of the render data.
constexpr int32_t kMeshFieldFlags = 1;

// A vertex of version-1 render data: its position, and its UV when the stored version is 1.
struct SpriteVertex
{
    static constexpr const char* kSerializedTypeName = "SpriteVertex";
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        // Data stored as version 2 has no UV, which then keeps its zero default.
        if (StoredVersionIsAtMost(transfer, 1))
            transfer.Transfer(uv, "uv");
    }
};

// Version-1 vertices and indices become the block's mesh: position and UV, one sub-mesh.
void UpgradeVersion1Mesh(SharedMeshData& mesh, const std::vector<SpriteVertex>& vertices, const std::vector<uint16_t>& indices)
{
    // With either list empty nothing is built and the block keeps what it had.
    if (vertices.empty() || indices.empty())
        return;
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    SpriteRenderData::SetVertexCount(mesh, count);
    SpriteRenderData::SetIndexCount(mesh, static_cast<uint32_t>(indices.size()));
    std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    // Vertices are copied one by one because the list interleaves position and UV while
    // SetVertexCount lays them out in two streams.
    for (uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(mesh.m_VertexData.GetChannelPointer(kVertexAttrPosition, i), &vertices[i].pos, sizeof(Vector3f));
        std::memcpy(mesh.m_VertexData.GetChannelPointer(kVertexAttrTexCoord0, i), &vertices[i].uv, sizeof(Vector2f));
    }
    SubMesh subMesh;
    subMesh.indexCount = static_cast<uint32_t>(indices.size());
    subMesh.vertexCount = count;
    mesh.m_SubMeshes.resize_uninitialized(1);
    mesh.m_SubMeshes[0] = subMesh;
}

// The indices travel as a plain byte array, so a transfer that converts byte order does not see
// 16-bit values in them. The pairs are turned here instead, 00 01 becoming 01 00, and an odd last
// byte stays as it is.
void SwapIndexBytes(dynamic_array<uint8_t>& bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}
}

template<typename TransferFunction>
void SecondarySpriteTexture::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(name, "name");
    // The name varies in length, so padding restores the alignment for what follows.
    transfer.Align();
}

template<typename TransferFunction>
void SpriteBone::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(position, "position");
    transfer.Transfer(rotation, "rotation");
    transfer.Transfer(length, "length");
    transfer.Transfer(parentId, "parentId");
}

template<typename TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    // Version 1 has separate vertex and index lists, version 2 has a mesh block with the four-bone
    // skin in a list beside it, and version 3 has no such list.
    transfer.SetVersion(3);
    // Reading overwrites the arrays in place, so a block shared with a copy or a job is separated
    // first.
    UnshareMeshData();
    SharedMeshData& mesh = *m_MeshData;
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(secondaryTextures, "secondaryTextures");
    transfer.Align();
    transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes", kMeshFieldFlags);
    transfer.Align();
    if (!StoredVersionIsAtMost(transfer, 1))
    {
        transfer.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer", kMeshFieldFlags);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            if (TransferConvertsEndianess(transfer))
                SwapIndexBytes(mesh.m_IndexBuffer);
        transfer.Transfer(mesh.m_VertexData, "m_VertexData", kMeshFieldFlags);
        // Checked straight after the read, before the skin upgrade below relies on the vertex
        // count. The stored bytes are already consumed, so swapping in empty data leaves the
        // transfer at the right place for the bind poses.
        if constexpr (TransferFunction::IsReading())
            if (!VertexDataFitsItsBlock(mesh.m_VertexData))
            {
                ErrorString("The stored vertex data of a sprite does not fit its channel layout and was dropped.");
                VertexData empty(mesh.GetMemoryLabel());
                mesh.m_VertexData.Swap(empty);
            }
        transfer.Transfer(mesh.m_BindPose, "m_Bindpose", kMeshFieldFlags);
        transfer.Align();
        if (StoredVersionIsAtMost(transfer, 2))
        {
            // The list is handed on as a bare pointer without a length, so it is used only when it
            // has exactly one entry per vertex. After dropped vertex data the count is 0 and the
            // skin is ignored.
            std::vector<BoneWeights4> skin;
            transfer.Transfer(skin, "m_SourceSkin");
            if (!skin.empty() && skin.size() == mesh.m_VertexData.GetVertexCount())
                SetSpriteChannel(mesh, kVertexAttrBlendWeights, skin.data());
        }
    }
    else
    {
        std::vector<SpriteVertex> vertices;
        std::vector<uint16_t> indices;
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        // Replaces the sub-meshes read above with a single one when both lists have content.
        UpgradeVersion1Mesh(mesh, vertices, indices);
    }
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
}

// One field order serves reading and writing, so in the binary form moving a line or an Align
// changes the layout of stored sprites.
template<typename TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    // The polygon flag is one byte, so three bytes of padding follow before the key.
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags");
    transfer.Align();
    transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
    transfer.Align();
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Align();
    // The dirty flags are not stored. After a JSON read both are raised, so UVs and buffers built
    // from earlier values are made again.
    if constexpr (TransferFunction::IsReading())
        if (transfer.GetFlags() == kJSONTransferFlags)
            m_RD.SetDirty();
}
