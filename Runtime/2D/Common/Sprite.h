#pragma once
// The sprite asset: a rectangle cut out of a texture as a small textured mesh in local units,
// with its pivot, 9-slice border and pixels per unit. It owns its render data and keeps a list of
// the renderers showing it, which it tells when it goes away or its render data changes.
#include <cstdint>
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/Common/SpriteUtility.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/GUID.h"

class Sprite;
class SpriteAtlas;
struct RenderNode;

struct SpriteBone
{
    static constexpr const char* kSerializedTypeName = "SpriteBone";
    core::string name;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    float length = 0;
    int32_t parentId = -1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A renderer showing a sprite; linked into the sprite's user list.
class SpriteUser
{
public:
    SpriteUser()
        : m_UserNode(this)
    {
    }
    virtual ~SpriteUser() { m_UserNode.RemoveFromList(); }
    virtual void OnSpriteDestroyed() = 0;
    virtual void OnSpriteRenderDataChanged() = 0;

    Sprite* GetCachedSprite() const { return m_CachedSprite; }

protected:
    friend class Sprite;
    Sprite* m_CachedSprite = nullptr;
    ListNode<SpriteUser> m_UserNode;
};

class Sprite : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // The transfer flag of the JSON utility: its reads rebuild UVs and buffers.
    static constexpr int32_t kJSONTransferFlags = 0x4000;

    explicit Sprite(MemLabelId label);
    ~Sprite() override;

    // A registered sprite: reset, then awake with the mode.
    static Sprite* NewSprite(AwakeFromLoadMode mode, MemLabelId label = kMemBaseObject);

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    AABB CalculateBounds(bool flipX, bool flipY, bool conservative) const;
    Vector4f GetPadding() const;
    Vector4f GetOuterUVs() const;
    Vector4f GetInnerUVs() const;
    // False while the texture does not resolve, unless settings bit 8 is set.
    bool RefreshRenderData(bool uploadBuffers);
    bool IsRenderDataClean() const { return !m_RD.IsGeometryDirty() && !m_RD.AreBuffersDirty(); }
    void MarkRenderDataDirty() { m_RD.SetDirty(); }
    // Binding to an atlas: with allowLookup and tags but no atlas, the atlas manager is asked for
    // one; the bound atlas's entry for this sprite replaces the texture placement.
    void ApplyAtlasData(bool allowLookup);
    void SetAtlas(InstanceID atlas);
    const std::pair<GUID, int64_t>& GetRenderDataKey() const { return m_RenderDataKey; }
    uint32_t GetSpriteID() const { return m_SpriteID; }

    // Users: linked at the head; told in list order.
    void AddUser(SpriteUser& user);
    void NotifyRenderDataChanged();

    // Run-time creation: the fields, a full-rectangle or traced tight mesh, secondary textures and
    // the physics shape (given, traced from the pixels, or the polygon mesh's boundary). Outline
    // and shape points are pixels around the rectangle's centre; null or empty means none.
    enum MeshType
    {
        kMeshFullRect = 0,
        kMeshTight = 1,
    };
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int32_t meshType, const Vector4f& border,
                    bool isPolygon, float pixelsPerUnit, float detail, const SpriteOutlinePaths* outline, const SpriteOutlinePaths* physicsShape,
                    bool generateFallbackPhysicsShape, const dynamic_array<SecondarySpriteTexture>* secondaryTextures);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    Rectf m_Rect{0, 0, 0, 0};
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    Vector2f m_Pivot{0, 0};
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    std::pair<GUID, int64_t> m_RenderDataKey{};
    dynamic_array<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    dynamic_array<dynamic_array<Vector2f>> m_PhysicsShape{kMemDynamicArray};
    dynamic_array<SpriteBone> m_Bones{kMemDynamicArray};

private:
    SpriteRenderData m_RD;
    List<SpriteUser> m_Users;
    uint32_t m_SpriteID = 0;
};

// The sprite's outline in local units around the pivot: the polygon mesh's boundary, or the
// texture traced inside the rectangle (extrude below 0: the sprite's own).
void GeneratePhysicsShape(const Sprite& sprite, int32_t alphaThreshold, bool holes, SpriteOutlinePaths& paths, int32_t extrude, float detail);
// The boundary of a triangle mesh as one path: the edges used by one triangle only, chained.
void MeshBoundaryPath(const uint16_t* indices, size_t indexCount, const SharedMeshData& mesh, dynamic_array<Vector2f>& path);

// The run-time sprite IDs: 24-bit indices (0 reserved) with 8-bit generations, reused first.
uint32_t AllocateSpriteID();
void ReleaseSpriteID(uint32_t id);

// Sort bounds of a render node from local bounds through its world matrix.
void SetNodeBounds(RenderNode& node, const AABB& local);
void SetNodeBoundsFromSprite(RenderNode& node, const Sprite& sprite, bool flipX, bool flipY);
void SetNodeBoundsFromPivot(RenderNode& node, const AABB& local, const Vector2f& pivot, bool flipX, bool flipY);
// The pivot-relative sort bounds of local bounds (centre moved by the pivot, extent widened).
AABB GetPivotSortBounds(const AABB& local, const Vector2f& pivot, bool flipX, bool flipY);
