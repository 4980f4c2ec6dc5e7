/*
 * Keeps a sprite's texture placement in step with its atlas and derives bounds, padding and UVs
 * from it. Waking a sprite applies the atlas entry first and then gives it a run-time ID from a
 * pool shared by all sprites. Users linked to the sprite hear of atlas changes and of its
 * teardown, which also returns the ID. The free functions at the end turn local bounds into the
 * local and world boxes of render nodes.
 */
#include "Runtime/2D/Common/Sprite.h"

#include <cmath>
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Texture2D.h"

VZ_DEFINE_OBJECT_CLASS(Sprite)

namespace
{
// The pool of sprite IDs: index in the low 24 bits, generation in the high 8.
struct SpriteIDPool
{
    dynamic_array<uint32_t> generations{kMemResource};
    dynamic_array<uint32_t> freeIndices{kMemResource};
};
SpriteIDPool& GetSpriteIDPool()
{
    // Created on first use and never deleted, so an ID can still be released late in shutdown.
    static SpriteIDPool* pool = new SpriteIDPool;
    return *pool;
}
}

uint32_t AllocateSpriteID()
{
    // The most recently released index is reused first. Index 5, released once, comes back with
    // generation 1 as ID 0x01000005. Since index 0 is never handed out, no ID equals 0, which a
    // sprite uses for "no ID yet".
    SpriteIDPool& pool = GetSpriteIDPool();
    if (pool.generations.empty())
        pool.generations.push_back(0); // index 0 stays reserved
    uint32_t index;
    if (!pool.freeIndices.empty())
    {
        index = pool.freeIndices.back();
        pool.freeIndices.pop_back();
    }
    else
    {
        index = uint32_t(pool.generations.size());
        pool.generations.push_back(0);
    }
    return index | (pool.generations[index] << 24);
}

void ReleaseSpriteID(uint32_t id)
{
    SpriteIDPool& pool = GetSpriteIDPool();
    const uint32_t index = id & 0xFFFFFF;
    if (index == 0 || index >= pool.generations.size())
        return;
    // The generation wraps from 255 to 0, so an index repeats an old ID after 256 releases.
    pool.generations[index] = (pool.generations[index] + 1) & 0xFF;
    pool.freeIndices.push_back(index);
}

Sprite::Sprite(MemLabelId label)
    : NamedObject(label)
    , m_AtlasTags(label)
    , m_RD(label)
{
}

Sprite::~Sprite() = default;

Sprite* Sprite::NewSprite(AwakeFromLoadMode mode, MemLabelId label)
{
    Sprite* sprite = VZ_NEW(Sprite, label)(label);
    // The instance ID has to exist before the awake step, where the atlas lookup searches by it.
    sprite->AllocateAndRegisterInstanceID();
    sprite->Reset();
    sprite->AwakeFromLoad(mode);
    return sprite;
}

void Sprite::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Sprite>(row, false));
}

void Sprite::Teardown()
{
    // Takes the head afresh on each turn, so a callback may unlink other users. Unlinking before
    // the call guarantees that the loop advances.
    while (List<SpriteUser>::Node* node = m_Users.first())
    {
        node->RemoveFromList();
        node->GetOwner()->OnSpriteDestroyed();
    }
    m_RD.ReleaseGPUBuffers();
    if (m_SpriteID != 0)
        ReleaseSpriteID(m_SpriteID);
    // Zeroed so that a repeated teardown can't put the same index on the free list twice.
    m_SpriteID = 0;
    Super::Teardown();
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A mode with the bit of value 4 set still applies an atlas already bound, but doesn't ask the
    // manager for one.
    ApplyAtlasData((mode & 4) == 0);
    if (m_SpriteID == 0)
        m_SpriteID = AllocateSpriteID();
}

void Sprite::ApplyAtlasData(bool allowLookup)
{
    // An atlas already bound wins over the lookup, and a sprite without tags never triggers one.
    if (allowLookup && m_SpriteAtlas.GetInstanceID() == kInstanceIDNone && !m_AtlasTags.empty())
        if (SpriteAtlas* found = GetSpriteAtlasManager().FindAtlasForSprite(GetInstanceID()))
            m_SpriteAtlas = PPtr<SpriteAtlas>(found->GetInstanceID());
    const SpriteAtlas* atlas = m_SpriteAtlas.Get();
    const SpriteAtlasData* entry = atlas != nullptr ? atlas->GetAtlasData(this) : nullptr;
    // Without an entry for this sprite the render data stays exactly as it was.
    if (entry == nullptr)
        return;
    m_RD.texture = entry->texture;
    m_RD.alphaTexture = entry->alphaTexture;
    m_RD.textureRect = entry->textureRect;
    m_RD.textureRectOffset = entry->textureRectOffset;
    m_RD.atlasRectOffset = entry->atlasRectOffset;
    m_RD.uvTransform = entry->uvTransform;
    m_RD.downscaleMultiplier = entry->downscaleMultiplier;
    m_RD.settingsRaw = entry->settingsRaw;
    m_RD.SetDirty();
}

void Sprite::SetAtlas(InstanceID atlas)
{
    m_SpriteAtlas = PPtr<SpriteAtlas>(atlas);
    // Passing no atlas to a tagged sprite lets the manager bind one again right here. Users are
    // told afterwards even if no entry was found.
    ApplyAtlasData(true);
    NotifyRenderDataChanged();
}

void Sprite::AddUser(SpriteUser& user)
{
    m_Users.push_front(user.m_UserNode);
}

void Sprite::NotifyRenderDataChanged()
{
    for (List<SpriteUser>::Node* node = m_Users.first(); node != nullptr;)
    {
        // Read before the callback, which may unlink its own node.
        List<SpriteUser>::Node* next = m_Users.next(node);
        node->GetOwner()->OnSpriteRenderDataChanged();
        node = next;
    }
}

// The exact box is the rectangle in units, shifted by the offset: 100 pixels at 100 per unit with
// offset 10 span -0.6 to 0.4, and flipped -0.4 to 0.6. The conservative box is centred on the
// pivot and holds every flip: with pivot x 0 it spans -1 to 1.
AABB Sprite::CalculateBounds(bool flipX, bool flipY, bool conservative) const
{
    const float ppu = m_PixelsToUnits;
    Vector2f f(0.5f, 0.5f), c(m_Offset.x / ppu, m_Offset.y / ppu);
    if (conservative)
    {
        f = Vector2f(std::fabs(m_Pivot.x - 0.5f) + 0.5f, std::fabs(m_Pivot.y - 0.5f) + 0.5f);
        c = Vector2f(0, 0);
    }
    const float hx = m_Rect.width / ppu * f.x, hy = m_Rect.height / ppu * f.y;
    float left = -hx - c.x, right = hx - c.x, bottom = -hy - c.y, top = hy - c.y;
    if (flipX)
    {
        const float l = left;
        left = -right;
        right = -l;
    }
    if (flipY)
    {
        const float b = bottom;
        bottom = -top;
        top = -b;
    }
    return AABB(Vector3f((left + right) / 2, (bottom + top) / 2, 0), Vector3f((right - left) / 2, (top - bottom) / 2, 0.1f));
}

// Left, bottom, right and top margins between the sprite's rectangle and its texture rectangle. A
// width of 100 with 80 texture pixels at offset 5 leaves 15 on the right.
Vector4f Sprite::GetPadding() const
{
    const SpriteRenderData& rd = m_RD;
    return Vector4f(rd.textureRectOffset.x,
                    rd.textureRectOffset.y,
                    m_Rect.width - (rd.textureRect.width + rd.textureRectOffset.x),
                    m_Rect.height - (rd.textureRect.height + rd.textureRectOffset.y));
}

Vector4f Sprite::GetOuterUVs() const
{
    const Texture2D* texture = m_RD.LookupTexture();
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f texel = texture->GetTexelSize();
    const float sx = texel.x * m_RD.downscaleMultiplier, sy = texel.y * m_RD.downscaleMultiplier;
    const Rectf& r = m_RD.textureRect;
    // Minimum corner, then maximum corner. With a texel of 1/512 and multiplier 1, x 64 and width
    // 128 give 0.125 to 0.375.
    return Vector4f(sx * r.x, sy * r.y, sx * (r.x + r.width), sy * (r.y + r.height));
}

Vector4f Sprite::GetInnerUVs() const
{
    const Texture2D* texture = m_RD.LookupTexture();
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f texel = texture->GetTexelSize();
    const float sx = texel.x * m_RD.downscaleMultiplier, sy = texel.y * m_RD.downscaleMultiplier;
    const Rectf& r = m_RD.textureRect;
    const Vector4f padding = GetPadding();
    // Borders count from the full rectangle, so the margin already missing from the texture
    // rectangle is taken off: a left border of 12 with padding 5 lies 7 pixels inside it.
    return Vector4f(sx * (r.x + m_Border.x - m_RD.textureRectOffset.x),
                    sy * (r.y + m_Border.y - m_RD.textureRectOffset.y),
                    sx * (r.x + r.width - (m_Border.z - padding.z)),
                    sy * (r.y + r.height - (m_Border.w - padding.w)));
}

bool Sprite::RefreshRenderData(bool uploadBuffers)
{
    if (m_RD.LookupTexture() == nullptr && (m_RD.settingsRaw & kSpriteRefreshWithoutTexture) == 0)
        return false;
    // Precedes the buffer update so that the upload sees the new UVs.
    m_RD.RefreshUVs(false, m_Pivot, m_Rect);
    if (uploadBuffers)
        m_RD.UpdateGPUBuffers();
    return true;
}

// ------------------------------------------------------------------------------------------
// Sort bounds of render nodes

void SetNodeBounds(RenderNode& node, const AABB& local)
{
    node.localAABB = local;
    TransformAABB(local, node.worldMatrix, node.worldAABB);
}

void SetNodeBoundsFromSprite(RenderNode& node, const Sprite& sprite, bool flipX, bool flipY)
{
    // Conservative bounds are symmetric around the pivot, so flipping a renderer doesn't alter its
    // sort bounds.
    SetNodeBounds(node, sprite.CalculateBounds(flipX, flipY, true));
}

AABB GetPivotSortBounds(const AABB& local, const Vector2f& pivot, bool flipX, bool flipY)
{
    // A flip mirrors the pivot within the box. For centre 0 and extent 2, pivot 0.25 moves the
    // centre to -1, and flipped to 1.
    const float px = flipX ? 1 - pivot.x : pivot.x, py = flipY ? 1 - pivot.y : pivot.y;
    const Vector3f& c = local.m_Center;
    const Vector3f& e = local.m_Extent;
    return AABB(Vector3f(c.x + (2 * px - 1) * e.x, c.y + (2 * py - 1) * e.y, c.z),
                Vector3f((std::fabs(px - 0.5f) + 0.5f) * e.x, (std::fabs(py - 0.5f) + 0.5f) * e.y, e.z));
}

void SetNodeBoundsFromPivot(RenderNode& node, const AABB& local, const Vector2f& pivot, bool flipX, bool flipY)
{
    SetNodeBounds(node, GetPivotSortBounds(local, pivot, flipX, flipY));
}
