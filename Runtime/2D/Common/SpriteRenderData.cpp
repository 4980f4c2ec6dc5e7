/*
 * Builds a sprite's mesh block, maps its positions to texture coordinates and uploads the result
 * to the GPU. GenerateFullRectMesh or GenerateTightMesh writes the geometry and sets both dirty
 * flags; RefreshUVs then fills in the UVs and clears the geometry flag, and UpdateGPUBuffers
 * uploads the block and clears the buffer flag. Uploading before the refresh sends the old UVs,
 * and the refresh then asks for another upload. The block is reference counted and copied when
 * shared, so the code here that changes it goes through AcquireWritableMeshData and releases the
 * block afterwards.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/2D/Common/SpriteUtility.h"
#include "Runtime/Graphics/Texture2D.h"

// The format must be exactly float, so a channel of two half floats fails a request for two
// floats. RefreshUVs copies raw floats with memcpy and relies on this to stay inside the element.
bool SpriteChannelHoldsFloats(const VertexData& vertices, int32_t channel, uint32_t floats)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    return info.IsValid() && info.format == kChannelFormatFloat && info.GetDimension() >= floats;
}

void SpriteRenderData::SetVertexCount(SharedMeshData& mesh, uint32_t count)
{
    VertexData& vertices = mesh.m_VertexData;
    // The masks passed to Resize are differences: channels still missing are added and surplus
    // ones removed, so a skinned mesh loses its weights and bone indices here.
    const uint32_t current = vertices.GetChannelMask();
    // Positions (stream 0) and texture coordinates (stream 1) in separate streams.
    vertices.Resize(count, kSpriteMeshChannels & ~current, current & ~kSpriteMeshChannels, kSplitStreamOrder, kDefaultChannelFormats);
}

void SpriteRenderData::SetIndexCount(SharedMeshData& mesh, uint32_t indexCount)
{
    // Widening to size_t before the multiplication keeps a large count from wrapping at 32 bits.
    const size_t bytes = size_t(indexCount) * 2;
    mesh.m_IndexBuffer.reserve(bytes);
    mesh.m_IndexBuffer.resize_uninitialized(bytes);
}

SharedMeshData* CopySharedMeshData(const SharedMeshData& source)
{
    SharedMeshData* copy = SharedMeshData::Create(source.GetMemoryLabel());
    const VertexData& vertices = source.m_VertexData;
    copy->m_VertexData.CopyWithLayout(
        vertices.GetTag(), vertices, vertices.GetChannelMask(), vertices.GetChannelOrder(), vertices.GetChannelFormats());
    copy->m_IndexBuffer = source.m_IndexBuffer;
    copy->m_SubMeshes = source.m_SubMeshes;
    copy->m_BindPose = source.m_BindPose;
    copy->m_BoneWeights1 = source.m_BoneWeights1;
    copy->m_BoneWeights2 = source.m_BoneWeights2;
    copy->m_BoneWeights4 = source.m_BoneWeights4;
    copy->m_VariableBoneCountWeights = source.m_VariableBoneCountWeights;
    copy->m_IndexFormat = source.m_IndexFormat;
    return copy;
}

SpriteRenderData::SpriteRenderData(MemLabelId)
    : m_MeshData(SharedMeshData::Create(kMemSprites))
{
}

// The dirty flags, vertex format and buffers are not in the list, so the copy starts dirty and
// without buffers and builds its own.
SpriteRenderData::SpriteRenderData(const SpriteRenderData& source)
    : texture(source.texture)
    , alphaTexture(source.alphaTexture)
    , secondaryTextures(source.secondaryTextures)
    , textureRect(source.textureRect)
    , textureRectOffset(source.textureRectOffset)
    , atlasRectOffset(source.atlasRectOffset)
    , uvTransform(source.uvTransform)
    , downscaleMultiplier(source.downscaleMultiplier)
    , settingsRaw(source.settingsRaw)
    , m_MeshData(source.AcquireMeshData())
{
}

SpriteRenderData::~SpriteRenderData()
{
    ReleaseGPUBuffers();
    m_MeshData->Release();
}

SharedMeshData* SpriteRenderData::AcquireMeshData() const
{
    m_MeshData->Acquire();
    return m_MeshData;
}

void SpriteRenderData::UnshareMeshData()
{
    if (m_MeshData->GetRefCount() == 1)
        return;
    // The copy is made before the own reference is dropped, because that reference keeps the block
    // alive if the other holders let go meanwhile.
    SharedMeshData* copy = CopySharedMeshData(*m_MeshData);
    m_MeshData->Release();
    m_MeshData = copy;
}

// Returns with two references on the block, one held by the render data and one by the caller, who
// must release it. Until then another unshare counts the block as shared and swaps in a copy,
// leaving the caller's pointer on the old block.
SharedMeshData* SpriteRenderData::AcquireWritableMeshData()
{
    UnshareMeshData();
    return AcquireMeshData();
}

Texture2D* SpriteRenderData::LookupTexture() const
{
    return texture.Get();
}

void SpriteRenderData::ResetBuffers()
{
    ReleaseGPUBuffers();
    SetDirty();
}

void SpriteRenderData::GenerateFullRectMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit)
{
    // This scale and shift undo the position formula below. For a 200 x 100 rectangle at the
    // origin with offset (-100, 0) and 100 pixels per unit, the left side lies at (-100 + 100) /
    // 100 = 0 and maps back to 0 * 100 + 0 = pixel 0; the right side lies at 2 and maps to pixel
    // 200.
    uvTransform = Vector4f(pixelsPerUnit, rect.x + rect.width / 2 + offset.x, pixelsPerUnit, rect.y + rect.height / 2 + offset.y);
    SharedMeshData* mesh = AcquireWritableMeshData();
    SpriteRenderData::SetVertexCount(*mesh, 4);
    SpriteRenderData::SetIndexCount(*mesh, 6);
    const float hx = rect.width / 2, hy = rect.height / 2;
    const float corners[4][2] = {{-hx, hy}, {hx, hy}, {-hx, -hy}, {hx, -hy}};
    const VertexData& vertices = mesh->m_VertexData;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Vector3f position((corners[i][0] - offset.x) / pixelsPerUnit, (corners[i][1] - offset.y) / pixelsPerUnit, 0.0f);
        std::memcpy(vertices.GetChannelPointer(kVertexAttrPosition, i), &position, sizeof(position));
        // The UVs stay zero until RefreshUVs finds a texture to map them to.
        std::memset(vertices.GetChannelPointer(kVertexAttrTexCoord0, i), 0, sizeof(Vector2f));
    }
    // Corners run top left, top right, bottom left, bottom right; both triangles are clockwise
    // with y up and share the edge between 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh->m_SubMeshes.resize_uninitialized(1);
    mesh->m_SubMeshes[0] = subMesh;
    mesh->Release();
    SetDirty();
}

Vector2f SpriteRenderData::MapPositionToUV(float x, float y, const Texture2D& source, const Vector2f& pivot, const Rectf& rect) const
{
    const float width = float(source.GetDataWidth()), height = float(source.GetDataHeight());
    Vector2f uv((x * uvTransform.x + uvTransform.y) / width, (y * uvTransform.z + uvTransform.w) / height);
    // Bit 0 mirrors x and bit 1 mirrors y, so 3 does both. The mirror is twice the centre of the
    // covered part minus the coordinate: for pixels 0 to 4 of a texture 8 wide, u becomes 4 / 8 -
    // u, so 0 and 0.5 change places. The downscale comes last because the mirror works on the
    // unscaled fraction.
    const uint32_t rotation = GetPackingRotation();
    // Mirrors inside the covered part: left and bottom edges in texture pixels, plus its size.
    if ((rotation & 1) != 0)
        uv.x = (2 * (uvTransform.y - rect.width * pivot.x + textureRectOffset.x) + textureRect.width) / width - uv.x;
    if ((rotation & 2) != 0)
        uv.y = (2 * (uvTransform.w - rect.height * pivot.y + textureRectOffset.y) + textureRect.height) / height - uv.y;
    return Vector2f(uv.x * downscaleMultiplier, uv.y * downscaleMultiplier);
}

void SpriteRenderData::RefreshUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (m_GeometryDirty == 0 && !force)
        return;
    const Texture2D* source = LookupTexture();
    // Both exits leave the geometry flag set, so a later call tries again. Force overrides the
    // skip bit but cannot do without a texture.
    if (source == nullptr || ((settingsRaw & kSpriteSkipUVGeneration) != 0 && !force))
        return;
    settingsRaw &= ~kSpriteSkipUVGeneration;
    SharedMeshData* mesh = AcquireWritableMeshData();
    const VertexData& vertices = mesh->m_VertexData;
    // Rotations past 3 write no UVs.
    // Only x and y of the positions are read, and only channels of floats that hold them.
    if (GetPackingRotation() <= 3 && vertices.GetChannelPointer(kVertexAttrPosition, 0) != nullptr &&
        vertices.GetChannelPointer(kVertexAttrTexCoord0, 0) != nullptr && SpriteChannelHoldsFloats(vertices, kVertexAttrPosition, 2) &&
        SpriteChannelHoldsFloats(vertices, kVertexAttrTexCoord0, 2))
    {
        for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
        {
            Vector2f position;
            std::memcpy(&position, vertices.GetChannelPointer(kVertexAttrPosition, i), sizeof(position));
            const Vector2f uv = MapPositionToUV(position.x, position.y, *source, pivot, rect);
            std::memcpy(vertices.GetChannelPointer(kVertexAttrTexCoord0, i), &uv, sizeof(uv));
        }
    }
    mesh->Release();
    // The geometry counts as clean even when the layout or the rotation kept UVs from being
    // written.
    m_GeometryDirty = 0;
    m_BuffersDirty = 1;
}

namespace
{
VertexChannelsInfo ToChannelsInfo(const VertexData& data)
{
    VertexChannelsInfo info;
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        const ChannelInfo& channel = data.GetChannel(c);
        info.channels[c] = {channel.stream, channel.offset, channel.format, channel.dimension};
    }
    return info;
}
}

void SpriteRenderData::UpdateGPUBuffers()
{
    if (m_BuffersDirty == 0)
        return;
    // The buffers are immutable, so a changed mesh needs new ones and the old ones go first.
    ReleaseGPUBuffers();
    GfxDevice* device = GetGfxDevice();
    const VertexData& vertices = m_MeshData->m_VertexData;
    if (device != nullptr)
    {
        for (int32_t i = 0; i < MeshBuffers::kVertexStreams; ++i)
        {
            // The loop ends at the first stream without data, so used streams have to be numbered
            // from 0 without gaps.
            const VertexStreamDesc& stream = vertices.GetStream(i);
            if (vertices.GetVertexCount() == 0 || stream.stride == 0)
                break;
            GfxBufferDesc desc;
            desc.size = vertices.GetVertexCount() * stream.stride;
            desc.stride = stream.stride;
            desc.usage = kGfxBufferTargetVertex;
            desc.mode = kGfxBufferModeImmutable;
            m_Buffers.UpdateVertexBuffer(i, *device, desc, vertices.GetDataPtr() + stream.offset, "Sprite-Mesh-VB");
        }
        const uint32_t indexCount = uint32_t(m_MeshData->m_IndexBuffer.size() / 2);
        if (indexCount != 0)
        {
            GfxBufferDesc desc;
            desc.size = indexCount * 2;
            desc.stride = 2;
            desc.usage = kGfxBufferTargetIndex;
            desc.mode = kGfxBufferModeImmutable;
            m_Buffers.UpdateIndexBuffer(*device, desc, m_MeshData->m_IndexBuffer.data(), "Sprite-Mesh-IB");
        }
    }
    m_VertexFormat = GetMeshVertexFormatManager().GetOrCreateFormat(ToChannelsInfo(vertices));
    m_BuffersDirty = 0;
}

Rectf SpriteRenderData::GenerateTightMesh(Texture2D& source, const Rectf& rect, const Vector2f& offset, uint32_t extrude, bool isPolygon,
                                          const dynamic_array<dynamic_array<Vector2f>>* outline, float pixelsPerUnit, float detail)
{
    SharedMeshData* mesh = AcquireWritableMeshData();
    // Emptied first, so that sub-meshes found after the call below can only come from the outline
    // generator.
    mesh->m_SubMeshes.clear();
    SpriteOutlineRequest request;
    request.rect = rect;
    request.pivotOffset = offset;
    request.alphaThreshold = 0;
    request.holes = true;
    request.extrude = extrude;
    request.pixelsPerUnit = pixelsPerUnit;
    request.detail = detail;
    request.isPolygon = isPolygon;
    Rectf covered(0, 0, rect.width, rect.height);
    // The generator works on a local copy; uvTransform takes it over only when there are
    // triangles, since the fallback computes its own.
    Vector4f uv = uvTransform;
    GenerateSpriteOutline(source, request, outline, nullptr, mesh, &covered, &uv);
    const bool triangles = !mesh->m_SubMeshes.empty() && mesh->m_SubMeshes.back().indexCount > 0;
    if (!triangles)
        mesh->m_SubMeshes.clear();
    // Released before the fallback, which would otherwise find two references and copy the block
    // needlessly.
    mesh->Release();
    if (triangles)
        uvTransform = uv;
    else
        GenerateFullRectMesh(rect, offset, pixelsPerUnit);
    SetDirty();
    return covered;
}
