/*
 * Keeps a sprite component's drawable state in step with its sprite and settings: local bounds,
 * shader properties and, for the sliced and tiled modes, a generated mesh. A change of sprite or a
 * load refreshes the properties, then the cached sprite, then the mesh, because mesh generation
 * reads the cached sprite. Generation may leave a tiling job pending; PrepareRenderData or
 * FinishTiling schedules it, and the fence is completed before the tiled mesh is drawn or
 * rewritten. A file-wide list of tiled render data and a table of stencil states let device
 * clean-up drop graphics resources without visiting the renderers.
 */
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"

#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(SpriteRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

namespace
{
// Every renderer's tiled render data, for the device's clean-up.
dynamic_array<SpriteRenderData*>* s_TiledRenderData = nullptr;
// One stencil state per mask interaction (none, inside, outside).
const DeviceStencilState* s_MaskStencilStates[3] = {};

void ListTiledRenderData(SpriteRenderData* data)
{
    if (s_TiledRenderData == nullptr)
        s_TiledRenderData = new dynamic_array<SpriteRenderData*>(kMemSprites);
    for (SpriteRenderData* listed : *s_TiledRenderData)
        if (listed == data)
            WarningString("Attempt to insert 9Slice RenderData twice");
    s_TiledRenderData->push_back(data);
}

// The last entry moves into the freed place: taking A out of [A, B, C] leaves [C, B], so the list
// has no lasting order. Data that is not listed is ignored.
void UnlistTiledRenderData(SpriteRenderData* data)
{
    if (s_TiledRenderData == nullptr)
        return;
    dynamic_array<SpriteRenderData*>& list = *s_TiledRenderData;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == data)
        {
            list[i] = list.back();
            list.pop_back();
            return;
        }
}

void CreateMaskStencilStates()
{
    if (GetGfxDevice() == nullptr)
        return;
    for (int32_t interaction = 0; interaction < 3; ++interaction)
        s_MaskStencilStates[interaction] = CreateMaskInteractionStencilState(interaction);
}

// Buffers and stencil states belong to the device, so both are dropped with it. The render data
// stay listed and owned by their renderers, and the nulled states make GetMaskStencilState create
// them again on its next call.
void ReleaseDeviceResources()
{
    if (s_TiledRenderData != nullptr)
        for (SpriteRenderData* data : *s_TiledRenderData)
            data->ResetBuffers();
    for (const DeviceStencilState*& state : s_MaskStencilStates)
        state = nullptr;
}

// Matrices and bounds of every changed sprite renderer from its local bounds.
void UpdateSpriteRendererTransforms(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t*, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        Renderer* renderer = RendererUpdateUtility::FindRendererOfType(accesses[i], kRendererSprite);
        if (renderer == nullptr)
            continue;
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(*renderer, matrix, transformType);
        RendererUpdateUtility::StoreTransform(*renderer, data, matrix, transformType & ~4u);
        const AABB local = renderer->GetRendererData().localAABB;
        AABB world;
        TransformAABB(local, matrix, world);
        RendererUpdateUtility::StoreBounds(*renderer, data, local, world);
    }
}

// One NaN or infinite value rejects the box. KeepWorldSizeOnDrawModeChange works these extents
// into the transform's scale, where such a value would stay.
bool AllFinite(const AABB& box)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.m_Center[i]) || !std::isfinite(box.m_Extent[i]))
            return false;
    return true;
}

const FastPropertyName& MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}
}

SpriteRenderer::SpriteRenderer(MemLabelId label)
    : Renderer(kRendererSprite, label)
    , m_TiledRenderData(VZ_NEW(SpriteRenderData, label)(label))
{
    m_RendererData.flags &= ~(kRendererShadowCastingMask | kRendererReceiveShadows);
    m_RendererData.localAABB = AABB::zero;
    ListTiledRenderData(m_TiledRenderData);
}

SpriteRenderer::~SpriteRenderer()
{
    if (m_SecondarySheet != nullptr)
        m_SecondarySheet->Release();
    // Teardown frees the data and nulls the pointer; this branch covers an object destroyed
    // without it.
    if (m_TiledRenderData != nullptr)
    {
        UnlistTiledRenderData(m_TiledRenderData);
        VZ_DELETE(m_TiledRenderData, GetMemoryLabel());
    }
}

void SpriteRenderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<SpriteRenderer>(row, false);
    registration.initializeClass = &SpriteRenderer::InitializeClass;
    registration.cleanupClass = &SpriteRenderer::CleanupClass;
    RegisterClassType(registration);
}

void SpriteRenderer::InitializeClass()
{
    GetRendererUpdateManager().RegisterDispatchUpdate(kRendererSprite,
                                                      0,
                                                      &UpdateSpriteRendererTransforms,
                                                      &RendererUpdateUtility::Prepare,
                                                      &RendererUpdateUtility::PrepareSingle,
                                                      &RendererUpdateUtility::Finalize);
    GlobalCallbacks::Get().engineGraphicsInitialized.Register(&CreateMaskStencilStates);
    GetGfxDeviceCleanupCallbacks().Register(&ReleaseDeviceResources);
    RegisterSpriteRendererAnimationBinding();
    RegisterSpriteRenderNodeCallbacks();
}

void SpriteRenderer::CleanupClass()
{
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&CreateMaskStencilStates);
    GetGfxDeviceCleanupCallbacks().Unregister(&ReleaseDeviceResources);
    // Called directly, because the clean-up callback has just been unregistered and will no longer
    // do it.
    ReleaseDeviceResources();
    UnregisterSpriteRendererAnimationBinding();
}

// Null for 0 and for values above 2 or below 0, on which SetMaskStencil leaves the device's
// stencil alone. Other states are made on demand, which covers an earlier device clean-up, and
// stay null while there is no device.
const DeviceStencilState* SpriteRenderer::GetMaskStencilState(int32_t interaction)
{
    if (interaction <= 0 || interaction > 2)
        return nullptr;
    if (s_MaskStencilStates[interaction] == nullptr)
        CreateMaskStencilStates();
    return s_MaskStencilStates[interaction];
}

template<typename TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    // Order, names and Align calls define the serialized layout. m_CachedSprite and
    // m_PreviousDrawMode are not part of it: they keep their values across a reload, which lets
    // RefreshSprite and AwakeFromLoad see what changed.
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", 0x800001);
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    transfer.Transfer(m_SpriteSortPoint, "m_SpriteSortPoint", 0x800000);
}

void SpriteRenderer::Teardown()
{
    // The renderer leaves the sprite's user list first, so the sprite cannot call back into it
    // while it is taken apart.
    m_UserNode.RemoveFromList();
    Super::Teardown();
    // A running job holds its own mesh reference; a prepared one that never ran gives it back.
    m_TilingFence.Clear();
    if (m_TilingPending && m_TilingJob.mesh != nullptr)
        m_TilingJob.mesh->Release();
    m_TilingPending = false;
    m_TilingJob.mesh = nullptr;
    // Unlisted before it is freed, since device clean-up walks the list and calls into each entry.
    // The null pointer tells the destructor that nothing is left.
    UnlistTiledRenderData(m_TiledRenderData);
    VZ_DELETE(m_TiledRenderData, GetMemoryLabel());
    m_TiledRenderData = nullptr;
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateMaterialProperties(false);
    RefreshSprite(true);
    // In these modes the loaded draw mode is only recorded as the new reference; the transform's
    // scale is not corrected.
    if ((mode & 7) != 0)
    {
        m_PreviousDrawMode = m_DrawMode;
        CompleteJobFenceIfSet(m_TilingFence);
    }
    else
    {
        // A sprite is present but none was recorded as assigned, so the area starts at the
        // sprite's natural size. A rectangle of 200 by 100 pixels at 100 pixels per unit gives (2,
        // 1).
        if (!m_WasSpriteAssigned && m_CachedSprite != nullptr)
            m_Size = Vector2f(m_CachedSprite->m_Rect.width / m_CachedSprite->m_PixelsToUnits,
                              m_CachedSprite->m_Rect.height / m_CachedSprite->m_PixelsToUnits);
        // The old mode is saved before it is overwritten, since the comparison decides whether the
        // scale is corrected. That correction has to run before RegenerateTiledMesh, which
        // replaces the bounds it starts from.
        const int32_t previous = m_PreviousDrawMode;
        m_PreviousDrawMode = m_DrawMode;
        CompleteJobFenceIfSet(m_TilingFence);
        if (previous != m_DrawMode)
            KeepWorldSizeOnDrawModeChange();
    }
    RegenerateTiledMesh();
}

void SpriteRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // AddAsRenderNode refuses a renderer with two or more materials, so the list is brought back
    // to one slot.
    if (GetMaterialCount() != 1)
        SetMaterialCount(1);
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    m_DrawMode = kSpriteDrawModeSimple;
    m_AdaptiveModeThreshold = 0.5f;
    m_SpriteTileMode = kSpriteTileModeContinuous;
    m_PreviousDrawMode = kSpriteDrawModeSimple;
    m_Size = Vector2f(1, 1);
}

void SpriteRenderer::ResetDefaults()
{
    // The base reset is called instead of this class's own, which would already set the simple
    // mode: SetDrawMode would then return early and not correct the scale. Threshold and tile mode
    // keep their values here.
    Super::Reset();
    SetMaterialCount(1);
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    SetMaterial(settings != nullptr ? settings->GetDefaultSpriteMaterial(0) : kInstanceIDNone, 0);
    SetDrawMode(kSpriteDrawModeSimple);
    if (Sprite* sprite = m_Sprite.Get())
        m_Size = Vector2f(sprite->m_Rect.width / sprite->m_PixelsToUnits, sprite->m_Rect.height / sprite->m_PixelsToUnits);
    m_Color = ColorRGBAf{1, 1, 1, 1};
    m_FlipX = m_FlipY = false;
    m_MaskInteraction = kSpriteMaskInteractionNone;
    m_SpriteSortPoint = kSpriteSortPointCenter;
}

void SpriteRenderer::PostReset()
{
    Super::PostReset();
    ResetDefaults();
}

// The size is taken from the sprite only when none resolved before; swapping one sprite for
// another keeps the current area. That test has to come before m_Sprite is overwritten.
void SpriteRenderer::SetSprite(InstanceID sprite)
{
    if (sprite == m_Sprite.GetInstanceID())
        return;
    Sprite* next = PPtr<Sprite>(sprite).Get();
    if (m_Sprite.Get() == nullptr && next != nullptr)
        m_Size = Vector2f(next->m_Rect.width / next->m_PixelsToUnits, next->m_Rect.height / next->m_PixelsToUnits);
    m_Sprite = PPtr<Sprite>(sprite);
    OnSpriteChanged();
}

// Also runs when the same sprite reports new render data. RefreshSprite then returns early, but
// properties and tiled mesh are still renewed.
void SpriteRenderer::OnSpriteChanged()
{
    UpdateMaterialProperties(false);
    RefreshSprite(true);
    RegenerateTiledMesh();
}

void SpriteRenderer::RefreshSprite(bool updateBounds)
{
    Sprite* sprite = m_Sprite.Get();
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    // The node leaves the old sprite's user list before AddUser joins the new one; without a new
    // sprite it stays unlisted.
    m_UserNode.RemoveFromList();
    if (updateBounds)
    {
        m_RendererData.localAABB = GetLocalAABB(m_DrawMode);
        MarkTransformDirty();
    }
    if (sprite != nullptr)
        sprite->AddUser(*this);
}

// The new mode is stored first because the scale correction computes the new bounds from it, while
// m_RendererData.localAABB must still hold the old ones. RegenerateTiledMesh overwrites them
// afterwards, so it comes last.
void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    m_DrawMode = mode;
    KeepWorldSizeOnDrawModeChange();
    RegenerateTiledMesh();
}

AABB SpriteRenderer::GetLocalAABB(int32_t drawMode) const
{
    const Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return AABB::zero;
    if (drawMode == kSpriteDrawModeSimple)
        return sprite->CalculateBounds(m_FlipX, m_FlipY, false);
    const Vector2f p = sprite->m_Pivot, s = m_Size;
    const float fx = m_FlipX ? -1.0f : 1.0f, fy = m_FlipY ? -1.0f : 1.0f;
    // The two edges around the pivot, which lies at the origin. With pivot x 0.25 and width 4 they
    // are -1 and 3; flipped they become 1 and -3, so the box below has to sort them with minimum
    // and maximum.
    const float ax = -fx * p.x * s.x, bx = fx * (1 - p.x) * s.x;
    const float ay = -fy * p.y * s.y, by = fy * (1 - p.y) * s.y;
    const MinMaxAABB box(Vector3f(std::fmin(ax, bx), std::fmin(ay, by), -0.1f), Vector3f(std::fmax(ax, bx), std::fmax(ay, by), 0.1f));
    return AABB(box);
}

void SpriteRenderer::UpdateMaterialProperties(bool maskOnly)
{
    const Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    ShaderPropertySheet* sheet = GetCustomProperties();
    if (sheet == nullptr)
    {
        sheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        SetCustomProperties(sheet);
        // Drops the creating reference. The sheet is still used below, which relies on
        // SetCustomProperties having taken its own.
        sheet->Release();
    }
    const SpriteRenderData& rd = sprite->GetRenderData();
    if (!maskOnly)
    {
        static const FastPropertyName texelSizeName("_MainTex_TexelSize");
        const Texture2D* texture = rd.LookupTexture();
        // Without a texture the properties are still written, with a default ID and a zero vector,
        // so an earlier sprite's values do not linger.
        Vector4f texel(0, 0, 0, 0);
        TextureID id;
        if (texture != nullptr)
        {
            id = texture->GetTextureID();
            const Vector2f size = texture->GetTexelSize();
            texel = Vector4f(size.x, size.y, float(texture->GetGLWidth()), float(texture->GetGLHeight()));
        }
        sheet->ReserveProperties(3);
        sheet->SetTextureByID(MainTexName().index, id, 2, 0);
        sheet->SetVector(texelSizeName.index, texel, 0);

        if (!rd.secondaryTextures.empty())
        {
            if (m_SecondarySheet == nullptr)
                m_SecondarySheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
            m_SecondarySheet->Clear(true);
            m_SecondarySheet->ReserveProperties(rd.secondaryTextures.size());
            for (const SecondarySpriteTexture& secondary : rd.secondaryTextures)
                if (const Texture2D* extra = secondary.texture.Get())
                    m_SecondarySheet->SetTextureByID(FastPropertyName(secondary.name.c_str()).index, extra->GetTextureID(), 2, 0);
            // FillRenderNode reads a zero hash as no secondary textures and otherwise uses the
            // hash as batching key, so it is computed after the last texture is set.
            m_SecondarySheet->ComputeHash();
        }
        else if (m_SecondarySheet != nullptr)
            m_SecondarySheet->Clear(true);
    }
    static const FastPropertyName maskName("_MaskInteractionEnabled");
    sheet->SetFloat(maskName.index, 0, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    sheet->ComputeHash();
}

// The old data leaves the list before it is freed, and the new data joins it, so device clean-up
// does not meet a dangling entry.
void SpriteRenderer::ReplaceTiledRenderData()
{
    UnlistTiledRenderData(m_TiledRenderData);
    VZ_DELETE(m_TiledRenderData, GetMemoryLabel());
    m_TiledRenderData = VZ_NEW(SpriteRenderData, GetMemoryLabel())(GetMemoryLabel());
    ListTiledRenderData(m_TiledRenderData);
}

void SpriteRenderer::RegenerateTiledMesh()
{
    Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr || sprite->GetRenderData().LookupTexture() == nullptr ||
        (sprite->GetRenderData().settingsRaw & kSpriteRefreshWithoutTexture) != 0)
    {
        // The sprite's own mesh is drawn; bounds and listeners stay as they are.
        m_WasSpriteAssigned = sprite != nullptr;
        if (m_TiledRenderData->GetMeshData().m_VertexData.GetVertexCount() != 0)
            ReplaceTiledRenderData();
        return;
    }
    m_WasSpriteAssigned = true;
    const bool tiled = m_DrawMode != kSpriteDrawModeSimple;
    if (tiled)
    {
        m_TiledRenderData->texture = sprite->GetRenderData().texture;
        m_TiledRenderData->alphaTexture = sprite->GetRenderData().alphaTexture;
        // A job that was prepared but not scheduled still owns a mesh reference, which is given
        // back before Generate refills the job data.
        if (m_TilingPending && m_TilingJob.mesh != nullptr)
            m_TilingJob.mesh->Release();
        m_TilingJob.mesh = nullptr;
        // A scheduled job may still be writing the mesh, so it is waited for before the mesh is
        // acquired for writing.
        CompleteJobFenceIfSet(m_TilingFence);
        SharedMeshData* mesh = m_TiledRenderData->AcquireWritableMeshData();
        // Only a result of 1 leaves a job to be scheduled; after other results the mesh is not
        // waiting for one.
        m_TilingPending =
            SpriteTiling::Generate(
                mesh, m_Size, m_DrawMode, m_SpriteTileMode == kSpriteTileModeAdaptive, *sprite, m_TilingJob, m_AdaptiveModeThreshold) == 1;
        m_TiledRenderData->ResetBuffers();
    }
    // For the sliced and tiled modes the bounds come from size and pivot, not from the vertices,
    // so they are known before the tiling job has run.
    m_RendererData.localAABB = GetLocalAABB(tiled ? m_DrawMode : kSpriteDrawModeSimple);
    MarkTransformDirty();
    SendTilingPropertyChange();
}

void SpriteRenderer::KeepWorldSizeOnDrawModeChange()
{
    if (m_Sprite.Get() == nullptr)
        return;
    const AABB old = m_RendererData.localAABB;
    if (!AllFinite(old))
        return;
    const AABB next = GetLocalAABB(m_DrawMode);
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f scale = transform->GetLocalScale();
    // Keeps scale times extent constant. With scale 3, old extent 1 and new extent 2 the scale
    // becomes 1.5, and both products are 3. A new extent of 0 cannot be divided by, so that axis
    // keeps its scale.
    const float sx = next.m_Extent.x != 0 ? scale.x * old.m_Extent.x / next.m_Extent.x : scale.x;
    const float sy = next.m_Extent.y != 0 ? scale.y * old.m_Extent.y / next.m_Extent.y : scale.y;
    transform->SetLocalScale(Vector3f(sx, sy, scale.z));
}

void SpriteRenderer::SendTilingPropertyChange()
{
    // A sliced or tiled renderer without a sprite sends nothing; a simple one still reports its
    // mode, with the other values zero.
    if (m_DrawMode != kSpriteDrawModeSimple && m_CachedSprite == nullptr)
        return;
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    SpriteTilingPropertyChange change{};
    change.drawMode = m_DrawMode;
    if (const Sprite* sprite = m_CachedSprite)
    {
        const float ppu = sprite->m_PixelsToUnits;
        change.borderMin = Vector2f(sprite->m_Border.x / ppu, sprite->m_Border.y / ppu);
        change.borderMax = Vector2f(sprite->m_Border.z / ppu, sprite->m_Border.w / ppu);
        change.pivot = sprite->m_Pivot;
        change.spriteSize = Vector2f(sprite->m_Rect.width / ppu, sprite->m_Rect.height / ppu);
        change.size = m_Size;
        change.adaptive = m_SpriteTileMode == kSpriteTileModeAdaptive;
        change.threshold = m_AdaptiveModeThreshold;
    }
    // The message points at this local, which is valid only until the function returns.
    MessageData data(nullptr, &change);
    gameObject->SendMessage(kOnSpriteTilingPropertyChange, data);
}

bool SpriteRenderer::PrepareRenderData(bool onJob)
{
    Sprite* sprite = m_CachedSprite;
    // No sprite counts as ready on the main thread but as not ready on a job.
    if (sprite == nullptr)
        return !onJob;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return onJob ? sprite->IsRenderDataClean() : sprite->RefreshRenderData(true);
    if (onJob)
    {
        if (m_TilingPending)
        {
            // Scheduling hands the mesh reference to the job. The pointer is cleared without a
            // release and the flag goes off, since RegenerateTiledMesh or Teardown would otherwise
            // release the same reference again.
            SpriteTiling::ScheduleJob(m_TilingFence, m_DrawMode, m_TilingJob);
            m_TilingJob.mesh = nullptr;
            m_TilingPending = false;
        }
        // Buffers are not built on this path, so the renderer is ready only when geometry and
        // buffers are both clean. On false, PrepareSpriteNodes defers the node to the main thread.
        return !m_TiledRenderData->IsGeometryDirty() && !m_TiledRenderData->AreBuffersDirty();
    }
    if (m_TilingPending)
    {
        FinishTiling();
        return true;
    }
    // The job may have been scheduled by an earlier call on a job, so its vertices are awaited
    // before the upload.
    CompleteJobFenceIfSet(m_TilingFence);
    m_TiledRenderData->UpdateGPUBuffers();
    return true;
}

void SpriteRenderer::FinishTiling()
{
    if (m_TilingPending)
    {
        SpriteTiling::ScheduleJob(m_TilingFence, m_DrawMode, m_TilingJob);
        m_TilingJob.mesh = nullptr;
        m_TilingPending = false;
    }
    CompleteJobFenceIfSet(m_TilingFence);
    // The job wrote the UVs too: only the buffers are built.
    m_TiledRenderData->UpdateGPUBuffers();
}

SpriteRenderData* SpriteRenderer::GetRenderDataForDraw()
{
    Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return nullptr;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return &sprite->GetRenderData();
    CompleteJobFenceIfSet(m_TilingFence);
    const SharedMeshData& mesh = m_TiledRenderData->GetMeshData();
    // Until the tiled mesh has exactly one sub-mesh with indices, the sprite's own mesh is drawn
    // in its place.
    if (mesh.m_SubMeshes.size() == 1 && mesh.m_SubMeshes[0].indexCount != 0)
        return m_TiledRenderData;
    return &sprite->GetRenderData();
}
