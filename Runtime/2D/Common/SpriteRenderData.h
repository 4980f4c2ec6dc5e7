#pragma once
// What a sprite draws: its texture references, a counted copy-on-write mesh block (positions and
// first texture coordinates, 16-bit indices, sub-meshes, bind poses), the placement of its
// rectangle in the texture or atlas page, and the GPU buffers built from the mesh. UVs and
// buffers are rebuilt lazily through two dirty flags. Main thread, except readers on jobs that
// hold a counted reference on the block.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class MeshVertexFormat;
class Texture2D;

// The settings word of a sprite's render data.
enum SpriteSettingsBits : uint32_t
{
    kSpritePacked = 1u << 0,
    kSpritePackingMode = 1u << 1,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xFu << 2,
    kSpriteMeshTight = 1u << 6,
    kSpriteSkipUVGeneration = 1u << 7,
    kSpriteRefreshWithoutTexture = 1u << 8,
};

// Vertex channels a generated sprite mesh keeps.
constexpr uint32_t kSpriteMeshChannels = (1u << kVertexAttrPosition) | (1u << kVertexAttrTexCoord0);

struct SecondarySpriteTexture
{
    static constexpr const char* kSerializedTypeName = "SecondarySpriteTexture";
    PPtr<Texture2D> texture;
    core::string name;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Whether the channel is there with elements of at least the given number of floats: a loaded
// mesh may lay a channel out in another format or with fewer components.
bool SpriteChannelHoldsFloats(const VertexData& vertices, int32_t channel, uint32_t floats);
// A new block (label of source) with every array of source copied, reference count 1.
SharedMeshData* CopySharedMeshData(const SharedMeshData& source);

class SpriteRenderData
{
public:
    static constexpr const char* kSerializedTypeName = "SpriteRenderData";

    explicit SpriteRenderData(MemLabelId label);

    // Every builder of sprite geometry sizes the mesh block with these before writing it: its
    // vertices to count with exactly the position and first texture-coordinate channels, and its
    // index bytes to 2 x indexCount (reserved exactly when short; new bytes are not initialised).
    static void SetVertexCount(SharedMeshData& mesh, uint32_t count);
    static void SetIndexCount(SharedMeshData& mesh, uint32_t indexCount);
    // Shares the source's mesh block (one more reference); buffers are not copied.
    SpriteRenderData(const SpriteRenderData& source);
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;
    ~SpriteRenderData();

    // The block with one more reference, for a reader.
    SharedMeshData* AcquireMeshData() const;
    const SharedMeshData& GetMeshData() const { return *m_MeshData; }
    // Gives the render data a block of its own when it shares it; every writer calls it first.
    void UnshareMeshData();
    SharedMeshData* AcquireWritableMeshData();
    static void ReleaseMeshData(SharedMeshData* block) { block->Release(); }

    void ReleaseGPUBuffers() { m_Buffers.ReleaseAll(); }
    void ResetBuffers();
    const MeshBuffers& GetBuffers() const { return m_Buffers; }
    const MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }

    // Four vertices over rect around the pivot given by offset, in units of pixelsPerUnit.
    void GenerateFullRectMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit);
    // The traced (or outlined) mesh of the texture inside rect; the full rectangle when it has no
    // triangles. The rectangle the outlines cover, relative to rect's cropped corner.
    Rectf GenerateTightMesh(Texture2D& source, const Rectf& rect, const Vector2f& offset, uint32_t extrude, bool isPolygon,
                            const dynamic_array<dynamic_array<Vector2f>>* outline, float pixelsPerUnit, float detail);
    // UVs from the vertex positions and uvTransform over the texture's data size.
    void RefreshUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    // The UV that the mapping gives a local position: uvTransform over the texture's data size,
    // the packing rotation inside the covered part (0-3) and the downscale.
    Vector2f MapPositionToUV(float x, float y, const Texture2D& texture, const Vector2f& pivot, const Rectf& rect) const;
    void UpdateGPUBuffers();
    Texture2D* LookupTexture() const;

    bool IsGeometryDirty() const { return m_GeometryDirty != 0; }
    bool AreBuffersDirty() const { return m_BuffersDirty != 0; }
    void SetDirty()
    {
        m_GeometryDirty = 1;
        m_BuffersDirty = 1;
    }
    uint32_t GetPackingRotation() const { return (settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<SecondarySpriteTexture> secondaryTextures{kMemSprites};
    Rectf textureRect{0, 0, 0, 0};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{-1, -1};
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

private:
    SharedMeshData* m_MeshData;
    const MeshVertexFormat* m_VertexFormat = nullptr;
    MeshBuffers m_Buffers;
    uint8_t m_GeometryDirty = 1;
    uint8_t m_BuffersDirty = 1;
};
