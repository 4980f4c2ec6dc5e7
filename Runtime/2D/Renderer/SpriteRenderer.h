#pragma once
// The renderer component that draws one sprite at its game object's transform: its sprite,
// colour, flips, draw mode (simple, sliced, tiled) with the area size and tile mode, mask
// interaction and sort point. It follows its sprite's changes as one of the sprite's users, keeps
// the local bounds culling reads and the texture properties its shader reads, and for the sliced
// and tiled modes a render data of its own whose mesh a tiling job builds.
#include <cstdint>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Color.h"

struct DeviceStencilState;

enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};
enum SpriteTileMode : int32_t
{
    kSpriteTileModeContinuous = 0,
    kSpriteTileModeAdaptive = 1,
};
enum SpriteMaskInteraction : int32_t
{
    kSpriteMaskInteractionNone = 0,
    kSpriteMaskVisibleInside = 1,
    kSpriteMaskVisibleOutside = 2,
};
enum SpriteSortPoint : int32_t
{
    kSpriteSortPointCenter = 0,
    kSpriteSortPointPivot = 1,
};

// What "OnSpriteTilingPropertyChange" carries (by pointer) to the game object's components.
struct SpriteTilingPropertyChange
{
    Vector2f borderMin;
    Vector2f borderMax;
    Vector2f pivot;
    Vector2f spriteSize;
    Vector2f size;
    int32_t drawMode;
    bool adaptive;
    float threshold;
};

class SpriteRenderer : public Renderer, public SpriteUser
{
    VZ_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit SpriteRenderer(MemLabelId label);
    ~SpriteRenderer() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // Draw mode simple, threshold 0.5, continuous tiles, size (1, 1).
    void Reset() override;
    // Reset with one material slot of the default sprite material, simple draw mode keeping the
    // apparent size, the sprite's size, white, no flips, no mask, centre sort point.
    void ResetDefaults();
    // A renderer added to a game object (by a script or the engine) takes its defaults after the
    // reset, so it draws with the default sprite material.
    void PostReset() override;
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    // The node of a prepared renderer (queue path: sort point and a warning for unusable meshes;
    // direct path: cleared lightmap data); args.nodeIndex, or kDropNode.
    uint32_t FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args, bool queuePath);

    // SpriteUser.
    void OnSpriteDestroyed() override { m_CachedSprite = nullptr; }
    void OnSpriteRenderDataChanged() override { OnSpriteChanged(); }

    void SetSprite(InstanceID sprite);
    InstanceID GetSpriteInstanceID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetSprite() const { return m_Sprite.Get(); }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    void SetFlipY(bool flip) { m_FlipY = flip; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetDrawMode(int32_t mode);
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetSize(const Vector2f& size) { m_Size = size; }
    const Vector2f& GetSize() const { return m_Size; }
    void SetMaskInteraction(int32_t mask) { m_MaskInteraction = mask; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetSortPoint(int32_t point) { m_SpriteSortPoint = point; }
    int32_t GetSortPoint() const { return m_SpriteSortPoint; }
    void SetTileMode(int32_t mode) { m_SpriteTileMode = mode; }
    void SetAdaptiveModeThreshold(float threshold) { m_AdaptiveModeThreshold = threshold; }
    bool WasSpriteAssigned() const { return m_WasSpriteAssigned; }

    void ClearCachedSprite() { m_CachedSprite = nullptr; }
    void OnSpriteChanged();
    void RefreshSprite(bool updateBounds);
    AABB GetLocalAABB(int32_t drawMode) const;
    void UpdateMaterialProperties(bool maskOnly);
    void RegenerateTiledMesh();
    void KeepWorldSizeOnDrawModeChange();
    void SendTilingPropertyChange();
    // Main thread: the sprite or tiled mesh made ready (uploads included); on a job only tested,
    // with a pending tiling job scheduled.
    bool PrepareRenderData(bool onJob);
    // The render data to draw: the sprite's, or the tiled one once it holds a finished mesh.
    SpriteRenderData* GetRenderDataForDraw();
    ShaderPropertySheet* GetSecondaryTextureSheet() const { return m_SecondarySheet; }
    const SpriteRenderData& GetTiledRenderData() const { return *m_TiledRenderData; }
    bool IsTilingPending() const { return m_TilingPending; }
    // Schedules the pending tiling job and completes it, then uploads the tiled mesh.
    void FinishTiling();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // The stencil state of a mask interaction (null for none or before the device made them).
    static const DeviceStencilState* GetMaskStencilState(int32_t interaction);

private:
    void ReplaceTiledRenderData();

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = kSpriteMaskInteractionNone;
    int32_t m_SpriteSortPoint = kSpriteSortPointCenter;
    ShaderPropertySheet* m_SecondarySheet = nullptr;
    JobFence m_TilingFence;
    SpriteRenderData* m_TiledRenderData;
    Vector2f m_Size{1, 1};
    int32_t m_DrawMode = kSpriteDrawModeSimple;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = kSpriteTileModeContinuous;
    int32_t m_PreviousDrawMode = kSpriteDrawModeSimple;
    bool m_WasSpriteAssigned = false;
    bool m_TilingPending = false;
    SpriteTilingJobData m_TilingJob;
};

// The preparers of renderer type 3 (SpriteRendererJobs.cpp).
void RegisterSpriteRenderNodeCallbacks();
