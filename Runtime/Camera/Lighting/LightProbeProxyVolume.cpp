/*
 * Samples the light probes on a 3D grid around each proxy volume and stores the result in float
 * textures for rendering. UpdateVolumes takes each volume through box, grid resolution, sampling
 * and render record, in that order, because each step uses the result of the one before. Sampling
 * runs on jobs and is skipped unless the volume is dirty, refreshes every frame or gains or loses
 * its need for real-time textures. Each volume has two textures per kind and alternates between
 * them. The manager only points to volumes, while a volume owns its textures.
 */
#include "Runtime/Camera/Lighting/LightProbeProxyVolume.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// WriteProxyVolumeTexels writes four floats per texel, so any other format here must have the same
// layout.
constexpr uint32_t kFormatRGBAFloat = 52;
constexpr uint32_t kHideFlagsInternal = 61;
constexpr uint32_t kProbeUsageProxyVolume = 2;
// Used both to count the jobs and to find each job's first cell; the two must agree or cells would
// be skipped.
constexpr int32_t kCellsPerJob = 64;

LightProbeProxyVolumeManager* s_Manager = nullptr;

void OnLightProbesUpdated()
{
    if (s_Manager != nullptr)
        s_Manager->OnLightProbesChanged();
}

bool UsesProxyVolume(Renderer& renderer)
{
    return renderer.GetRendererData().GetLightProbeUsage() == kProbeUsageProxyVolume;
}

// Depth first below the transform (a game object's own components, then its children): every
// active renderer that uses a proxy volume, whose box is not empty, handed to add; a visit that
// ends with the box still empty gives the box the transform's fallback.
template<typename AddRenderer, typename Fallback>
void WalkVolumeRenderers(Transform& transform, MinMaxAABB& box, bool& empty, AddRenderer add, Fallback fallback)
{
    GameObject* gameObject = transform.GetGameObject();
    // An inactive object ends the walk on its branch: neither its components nor its children are
    // looked at, though the fallback below can still apply.
    const bool active = gameObject == nullptr || gameObject->IsActive();
    if (gameObject != nullptr && active)
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
        {
            if (pair.component == nullptr || !pair.component->Is<Renderer>())
                continue;
            Renderer& renderer = *static_cast<Renderer*>(pair.component);
            if (!UsesProxyVolume(renderer))
                continue;
            const AABB world = renderer.GetWorldAABB();
            // Compares the squared length, so extents shorter than about 0.00035 count as empty. A
            // flat renderer with one larger side still takes part.
            if (SqrMagnitude(world.GetExtent()) <= 1.1920929e-7f)
                continue;
            add(renderer, box);
            empty = false;
        }
    for (int32_t i = 0; active && i < transform.GetChildrenCount(); ++i)
        WalkVolumeRenderers(*transform.GetChild(i), box, empty, add, fallback);
    // Children finish before their parent, so the fallback comes from the first branch end reached
    // with nothing found, not necessarily from the volume's own transform. Renderers found later
    // then enlarge that fallback box.
    if (empty)
    {
        box = fallback(transform);
        empty = false;
    }
}

void Encapsulate(MinMaxAABB& box, const MinMaxAABB& other)
{
    box.Encapsulate(other.m_Min);
    box.Encapsulate(other.m_Max);
}

// The first renderer below the volume that uses a proxy volume, in the walk's order, or null.
Renderer* FindFirstVolumeRenderer(Transform& transform)
{
    // Neither activity nor box size is checked here, unlike in WalkVolumeRenderers; the result
    // only supplies a starting hint for the probe search.
    if (GameObject* gameObject = transform.GetGameObject())
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
            if (pair.component != nullptr && pair.component->Is<Renderer>() && UsesProxyVolume(*static_cast<Renderer*>(pair.component)))
                return static_cast<Renderer*>(pair.component);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Renderer* found = FindFirstVolumeRenderer(*transform.GetChild(i)))
            return found;
    return nullptr;
}

bool NeedsRealtimeSHTextures()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const LODGroupManager* lods = GetLODGroupManagerPtr();
    // Real-time textures are wanted only with real-time global illumination on and at least two
    // LOD groups; one group is not enough.
    return settings->GetSharedData().giSettings.IsRealtimeGIEnabled() && lods != nullptr && lods->GetGroupCount() > 1;
}

// The texture is four grids wide: three blocks for the colour channels and one for occlusion, side
// by side along x. An 8 x 4 x 2 grid needs a 32 x 4 x 2 texture. The volume that stores the result
// owns it and frees it through DestroyPair.
Texture3D* CreateVolumeSHTexture(const LightProbeProxyVolume& volume, const char* name)
{
    Texture3D* texture = VZ_NEW(Texture3D, kMemTexture)(kMemTexture);
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    texture->SetHideFlags(kHideFlagsInternal);
    texture->InitTexture(4 * volume.m_Resolution[0], volume.m_Resolution[1], volume.m_Resolution[2], kFormatRGBAFloat, 0, 1);
    texture->SetName(name);
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(1);
    texture->ApplySettings();
    return texture;
}

bool HasSize(const PPtr<Texture3D>& reference, const LightProbeProxyVolume& volume)
{
    const Texture3D* texture = reference;
    // A missing texture counts as the wrong size, so EnsurePair creates it.
    return texture != nullptr && texture->GetGLWidth() == 4 * volume.m_Resolution[0] && texture->GetGLHeight() == volume.m_Resolution[1] &&
           texture->GetGLDepth() == volume.m_Resolution[2];
}

void DestroyPair(PPtr<Texture3D> (&pair)[2])
{
    for (PPtr<Texture3D>& reference : pair)
    {
        if (Texture3D* texture = reference)
            DestroySingleObject(texture);
        // Resetting the reference makes a repeated call do nothing.
        reference = PPtr<Texture3D>();
    }
}

void EnsurePair(PPtr<Texture3D> (&pair)[2], const LightProbeProxyVolume& volume, const char* name)
{
    // If either texture is missing or has the wrong size, both are replaced, so the two buffers
    // always match.
    if (HasSize(pair[0], volume) && HasSize(pair[1], volume))
        return;
    DestroyPair(pair);
    for (PPtr<Texture3D>& reference : pair)
        reference = CreateVolumeSHTexture(volume, name);
}

// What one sampling job reads and writes.
struct VolumeSamplingJob
{
    // May be null; the cells are then filled with neutral values.
    const LightProbes* probes;
    // One world-space position per cell, with x running fastest, then y, then z. The array has to
    // outlive the jobs.
    const Vector3f* positions;
    int32_t cellCount;
    // Where the probe search starts; -1 when no renderer supplies a hint.
    int32_t hint;
    int32_t resolution[3];
    float* combined;
    // Null when only the combined texture is to be written.
    float* realtime;
};

void SampleVolumeCells(void* userData, unsigned jobIndex)
{
    const VolumeSamplingJob& job = *static_cast<const VolumeSamplingJob*>(userData);
    // With 150 cells, job 0 takes cells 0 to 63, job 1 takes 64 to 127 and job 2 the remaining 128
    // to 149. The ranges do not overlap, so the jobs write to the textures without locking.
    const int32_t first = int32_t(jobIndex) * kCellsPerJob;
    const int32_t end = std::min(first + kCellsPerJob, job.cellCount);
    // A copy for each job, so that the shared job description is only read.
    int32_t hint = job.hint;
    const int32_t rx = job.resolution[0], ry = job.resolution[1];
    for (int32_t cell = first; cell < end; ++cell)
    {
        // Turns the running index back into grid coordinates. On a grid with rx 4 and ry 3, cell
        // 17 is x = 1, y = 1, z = 1, since 1 + 1 * 4 + 1 * 12 = 17.
        const int32_t x = cell % rx, y = (cell / rx) % ry, z = cell / (rx * ry);
        // Without probes the cell is written with these ones and with zero harmonics.
        float occlusion[4] = {1, 1, 1, 1};
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        if (job.probes != nullptr)
        {
            EvaluateLightProbeOcclusion(*job.probes, job.positions[cell], hint, occlusion);
            EvaluateLightProbeSH(*job.probes, job.positions[cell], hint, false, sh);
        }
        WriteProxyVolumeTexels(job.combined, rx, ry, x, y, z, sh, occlusion);
        if (job.realtime != nullptr)
        {
            if (job.probes != nullptr)
                EvaluateLightProbeSH(*job.probes, job.positions[cell], hint, true, sh);
            // The occlusion found for the combined texture is written here as well; it is not
            // evaluated a second time.
            WriteProxyVolumeTexels(job.realtime, rx, ry, x, y, z, sh, occlusion);
        }
    }
}
}

LightProbeProxyVolume::LightProbeProxyVolume(Transform& transform)
    : m_Transform(&transform)
{
}

// The manager keeps plain pointers to its volumes, so a volume has to be removed from it before it
// is destroyed.
LightProbeProxyVolume::~LightProbeProxyVolume()
{
    DestroyPair(m_CombinedTextures);
    DestroyPair(m_RealtimeTextures);
}

int32_t ComputeAutomaticProxyResolution(float size, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    const int64_t n = int64_t(std::floor(size * d + 0.5f));
    int64_t p = 1;
    while (p < n)
        p *= 2;
    const int64_t resolution = (n - p / 2 < p - n) ? p / 2 : p;
    return resolution < 2 ? 1 : int32_t(std::min<int64_t>(resolution, 1 << 30));
}

int32_t ClampCustomProxyResolution(int32_t value)
{
    // As an unsigned number a negative value becomes huge, so -1 ends at kMaxResolution, while 0
    // and 1 give 1.
    const uint32_t unsignedValue = uint32_t(value);
    if (unsignedValue <= 1)
        return 1;
    return int32_t(std::min<uint32_t>(unsignedValue, LightProbeProxyVolume::kMaxResolution));
}

AABB GetProxyVolumePublishedBox(const LightProbeProxyVolume& volume)
{
    AABB box = volume.m_LocalBounds;
    if (volume.m_ProbePositionMode == 0)
        for (int axis = 0; axis < 3; ++axis)
        {
            const float r = float(volume.m_Resolution[axis]);
            // In this mode the box grows until the centres of the outermost cells lie on the faces
            // of the original box. With extent 3 and 4 cells the extent becomes 4, each cell is 2
            // wide and the outer centres lie at -3 and 3. A single cell leaves the extent as it
            // is.
            box.m_Extent[axis] *= volume.m_Resolution[axis] > 1 ? r / (r - 1.0f) : r;
        }
    return box;
}

void WriteProxyVolumeTexels(float* texels, int32_t resolutionX, int32_t resolutionY, int32_t x, int32_t y, int32_t z, const SphericalHarmonicsL2& sh,
                            const float occlusion[4])
{
    // Index of the first texel of the row for this y and z; a row holds 4 * resolutionX texels. On
    // a 4 x 2 grid, y = 1 and z = 1 give (1 * 2 + 1) * 16 = 48.
    const size_t row = (size_t(z) * size_t(resolutionY) + size_t(y)) * size_t(4 * resolutionX);
    for (int channel = 0; channel < 3; ++channel)
    {
        // Each channel's block starts resolutionX texels after the previous one. Continuing with
        // row 48 and x = 1, channel 2 lands on texel 48 + 8 + 1 = 57, or float 228.
        float* texel = texels + (row + size_t(channel * resolutionX + x)) * 4;
        texel[0] = sh.GetCoefficient(channel, 3);
        texel[1] = sh.GetCoefficient(channel, 1);
        texel[2] = sh.GetCoefficient(channel, 2);
        // The fourth value joins the constant term with coefficient 6. The remaining quadratic
        // coefficients are not stored, so a texel carries only part of the nine per channel.
        texel[3] = sh.GetCoefficient(channel, 0) - sh.GetCoefficient(channel, 6);
    }
    // The fourth block holds the occlusion; in the same example this is texel 48 + 12 + 1 = 61.
    float* texel = texels + (row + size_t(3 * resolutionX + x)) * 4;
    std::copy(occlusion, occlusion + 4, texel);
}

// The order of the tests is the priority: a dynamic lightmap beats everything, then usage 4, then
// the volume case, then a baked lightmap, then plain probes. Lightmap indices from 0xFFFE up mean
// no lightmap. Usage 2 with tetrahedra, volumes allowed, lodMask 3 and no lightmap gives 4; the
// same node with lightmap index 5 gives 3, and with lodMask 1 it gives 0.
int32_t SelectLightProbeMode(bool hasTetrahedra, bool hasProbes, const RenderNode& node, bool volumesAllowed)
{
    const uint32_t usage = node.GetLightProbeUsage();
    const bool baked = node.lightmapIndex < 0xFFFE;
    const bool probes = ((usage == 1 || usage == 2) && hasTetrahedra) || (usage == 3 && hasProbes);
    if (node.dynamicLightmapIndex < 0xFFFE)
        return 0;
    if (usage == 4)
        return 5;
    if (probes && volumesAllowed && node.lodMask > 1)
        return baked ? 3 : 4;
    if (baked)
        return 0;
    return probes ? 4 : 1;
}

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager()
    : m_Volumes(kMemDynamicArray)
    , m_RenderData(kMemRenderer)
{
}

LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager() = default;

void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume& volume)
{
    // Adding a volume twice has no effect; a second entry would have it updated and recorded
    // twice.
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume& volume)
{
    const auto found = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    // The volumes behind the removed one move down a place, so their stored indices match again
    // only after the next UpdateVolumes.
    if (found != m_Volumes.end())
        m_Volumes.erase(found);
}

void LightProbeProxyVolumeManager::OnLightProbesChanged()
{
    const bool playing = IsPlaying();
    // Outside play mode each volume is marked whatever its refresh mode; during play only the
    // automatic ones follow probe changes.
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (!playing || volume->m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic)
            volume->m_Dirty = true;
}

// Needs light probes in the scene, a listed renderer with 3D float textures, and the option
// enabled for the active graphics tier. A missing settings object or device counts as unsupported.
bool LightProbeProxyVolumeManager::DeviceSupportsVolumes()
{
    const LightmapSettings* settings = GetLightmapSettings();
    GfxDevice* gfx = GetGfxDevice();
    if (settings == nullptr || !settings->HasLightProbes() || gfx == nullptr)
        return false;
    static constexpr int32_t kRenderers[] = {2, 13, 14, 16, 17, 18, 21, 22, 23};
    const int32_t renderer = int32_t(gfx->GetRenderer());
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool device = std::find(std::begin(kRenderers), std::end(kRenderers), renderer) != std::end(kRenderers) && caps.has3DFloatTexture &&
                        caps.IsFormatSupported(kFormatRGBAFloat, 0, 0);
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    return device && graphics != nullptr && graphics->GetTierSettings(caps.activeTier).enableLPPV;
}

void LightProbeProxyVolumeManager::UpdateVolumes()
{
    if (m_Volumes.empty())
        return;
    m_RenderData.clear();
    // Asked once per update, since the answer is the same for all volumes.
    m_VolumesSupported = DeviceSupportsVolumes();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        UpdateVolume(*m_Volumes[i], int32_t(i));
        // Each volume gets a record, sampled or not, so its position in m_RenderData equals the
        // index stored by UpdateVolume.
        m_RenderData.push_back(ProxyVolumeRecord());
        FillVolumeRenderData(*m_Volumes[i], m_RenderData.back());
    }
}

void LightProbeProxyVolumeManager::UpdateVolume(LightProbeProxyVolume& volume, int32_t index)
{
    volume.m_ManagerIndex = int16_t(index);
    UpdateVolumeBounds(volume);
    UpdateVolumeResolution(volume);
    // Box and resolution are kept current even without support. m_Dirty is left alone here, so a
    // pending change is sampled once support returns.
    if (!m_VolumesSupported)
        return;
    const bool realtime = NeedsRealtimeSHTextures();
    const bool hasRealtime = static_cast<Texture3D*>(volume.m_RealtimeTextures[volume.m_CurrentBuffer]) != nullptr;
    // The first test catches real-time textures that have become needed or unneeded, even when
    // nothing else about the volume changed.
    if (hasRealtime == realtime && volume.m_RefreshMode != LightProbeProxyVolume::kRefreshEveryFrame && !volume.m_Dirty)
        return;
    EnsurePair(volume.m_CombinedTextures, volume, "LPPV_CombinedSHCoefficients");
    if (realtime)
        EnsurePair(volume.m_RealtimeTextures, volume, "LPPV_RealtimeSHCoefficients");
    else
        DestroyPair(volume.m_RealtimeTextures);
    // Switches m_CurrentBuffer, so the two lookups below find the textures just written. Both
    // pairs must already have the right size.
    ComputeVolumeSH(volume, realtime);
    if (Texture3D* combined = volume.m_CombinedTextures[volume.m_CurrentBuffer])
        combined->Apply(false);
    if (Texture3D* texture = volume.m_RealtimeTextures[volume.m_CurrentBuffer])
        texture->Apply(false);
    volume.m_Dirty = false;
}

void LightProbeProxyVolumeManager::UpdateVolumeBounds(LightProbeProxyVolume& volume)
{
    Transform& transform = volume.GetTransform();
    const int32_t mode = volume.m_BoundingBoxMode;
    const Matrix4x4f worldToLocal = transform.GetWorldToLocalMatrix();
    // Takes the renderer's local box to world space and from there into the volume's space, then
    // grows the volume's box by the transformed corners.
    auto addLocal = [&](Renderer& renderer, MinMaxAABB& box) {
        Matrix4x4f toVolume = worldToLocal;
        toVolume.MultiplyInPlace(renderer.GetGameObject()->QueryTransform()->GetLocalToWorldMatrix());
        MinMaxAABB corners;
        TransformAABBCorners(MinMaxAABB(renderer.GetLocalAABB()), toVolume, corners);
        Encapsulate(box, corners);
    };
    auto addWorld = [](Renderer& renderer, MinMaxAABB& box) { Encapsulate(box, MinMaxAABB(renderer.GetWorldAABB())); };
    // A unit cube around the origin, in the volume's own space; the world version below centres
    // the same cube on the transform's position.
    auto localFallback = [](Transform&) { return MinMaxAABB(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)); };
    auto worldFallback = [](Transform& t) {
        const Vector3f p = t.GetPosition();
        return MinMaxAABB(p - Vector3f(0.5f, 0.5f, 0.5f), p + Vector3f(0.5f, 0.5f, 0.5f));
    };
    if (mode == LightProbeProxyVolume::kCustom)
    {
        const Vector3f& size = volume.m_CustomBoxSize;
        // A custom size that is infinite on all three axes asks for a box fitted to the renderers.
        // The fitted size and origin replace it, so this happens once and later updates keep the
        // stored box.
        if (std::isinf(size.x) && std::isinf(size.y) && std::isinf(size.z))
        {
            MinMaxAABB box;
            bool empty = true;
            WalkVolumeRenderers(transform, box, empty, addLocal, localFallback);
            volume.m_CustomBoxSize = box.GetExtent() * 2.0f;
            volume.m_CustomBoxOrigin = box.GetCenter();
        }
        // Centred on zero because the custom origin goes into the matrix below; adding it here too
        // would apply it twice.
        volume.m_LocalBounds = AABB(Vector3f(0, 0, 0), volume.m_CustomBoxSize * 0.5f);
    }
    else
    {
        MinMaxAABB box;
        bool empty = true;
        if (mode == LightProbeProxyVolume::kAutomaticWorld)
            WalkVolumeRenderers(transform, box, empty, addWorld, worldFallback);
        else
            WalkVolumeRenderers(transform, box, empty, addLocal, localFallback);
        volume.m_LocalBounds = AABB(box);
    }
    // Identity suits the automatic world mode, whose bounds are already in world space.
    Matrix4x4f boxToWorld = kMatrix4x4Identity;
    if (mode == LightProbeProxyVolume::kAutomaticLocal)
        boxToWorld = transform.GetLocalToWorldMatrix();
    else if (mode == LightProbeProxyVolume::kCustom)
    {
        boxToWorld = transform.GetLocalToWorldMatrix();
        Matrix4x4f translation;
        translation.SetTranslate(volume.m_CustomBoxOrigin);
        // Multiplied on the right, so the origin is applied first, in the volume's local space,
        // and then rotated and scaled with the transform.
        boxToWorld.MultiplyInPlace(translation);
    }
    volume.m_BoxToWorld = boxToWorld;
    AABB world;
    TransformAABB(volume.m_LocalBounds, boxToWorld, world);
    // World boxes are compared so that moving the transform counts as a change even when the local
    // box stays the same. The new box is stored only after the comparison.
    if (!(world == volume.m_WorldBounds) && (!IsPlaying() || volume.m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic))
        volume.m_Dirty = true;
    volume.m_WorldBounds = world;
}

void LightProbeProxyVolumeManager::UpdateVolumeResolution(LightProbeProxyVolume& volume)
{
    Vector3f size = volume.m_LocalBounds.GetExtent() * 2.0f;
    if (volume.m_BoundingBoxMode != LightProbeProxyVolume::kAutomaticWorld)
    {
        const Vector3f scale = volume.GetTransform().GetLocalScale();
        // Brings a local box to its scaled size so that density counts probes per scaled unit;
        // fabs keeps mirrored axes positive. Local width 4 with scale -2 and density 0.5 gives
        // size 8 and 4 cells. World boxes skip this, being in world units already.
        size = Vector3f(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y), size.z * std::fabs(scale.z));
    }
    int32_t resolution[3];
    for (int axis = 0; axis < 3; ++axis)
        resolution[axis] = volume.m_ResolutionMode == LightProbeProxyVolume::kResolutionCustom
                               ? ClampCustomProxyResolution(volume.m_CustomResolution[axis])
                               : ComputeAutomaticProxyResolution(size[axis], volume.m_ProbeDensity);
    const bool changed =
        resolution[0] != volume.m_Resolution[0] || resolution[1] != volume.m_Resolution[1] || resolution[2] != volume.m_Resolution[2];
    if (changed && (!IsPlaying() || volume.m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic))
        volume.m_Dirty = true;
    for (int axis = 0; axis < 3; ++axis)
        volume.m_Resolution[axis] = std::min(resolution[axis], LightProbeProxyVolume::kMaxResolution);
}

void LightProbeProxyVolumeManager::ComputeVolumeSH(LightProbeProxyVolume& volume, bool realtime)
{
    // Switches between 0 and 1. The render record filled last names the other texture, which
    // therefore keeps its contents while this one is rewritten.
    volume.m_CurrentBuffer ^= 1;
    Texture3D* combined = volume.m_CombinedTextures[volume.m_CurrentBuffer];
    Texture3D* realtimeTexture = realtime ? static_cast<Texture3D*>(volume.m_RealtimeTextures[volume.m_CurrentBuffer]) : nullptr;
    if (combined == nullptr || combined->GetWritablePixelData() == nullptr)
        return;
    const int32_t rx = volume.m_Resolution[0], ry = volume.m_Resolution[1], rz = volume.m_Resolution[2];
    const int32_t cells = rx * ry * rz;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    positions.resize_uninitialized(size_t(cells));
    // The same enlarged box that FillVolumeRenderData publishes, so cells are sampled where
    // rendering will look them up.
    const AABB box = GetProxyVolumePublishedBox(volume);
    const bool toWorld = volume.m_BoundingBoxMode != LightProbeProxyVolume::kAutomaticWorld;
    for (int32_t z = 0, cell = 0; z < rz; ++z)
        for (int32_t y = 0; y < ry; ++y)
            for (int32_t x = 0; x < rx; ++x, ++cell)
            {
                // Cell centres: four cells lie at 0.125, 0.375, 0.625 and 0.875 of the box. With
                // centre 0 and extent 4 that gives -3, -1, 1 and 3.
                const Vector3f fraction((float(x) + 0.5f) / float(rx), (float(y) + 0.5f) / float(ry), (float(z) + 0.5f) / float(rz));
                const Vector3f e = box.GetExtent();
                Vector3f p = box.GetCenter() - e + Vector3f(2.0f * e.x * fraction.x, 2.0f * e.y * fraction.y, 2.0f * e.z * fraction.z);
                // The box is local in the other modes, while the probes are evaluated at world
                // positions.
                positions[cell] = toWorld ? volume.m_BoxToWorld.MultiplyPoint3(p) : p;
            }
    const LightmapSettings* settings = GetLightmapSettings();
    VolumeSamplingJob job;
    job.probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    job.positions = positions.data();
    job.cellCount = cells;
    job.hint = -1;
    if (Renderer* first = FindFirstVolumeRenderer(volume.GetTransform()))
        job.hint = first->GetLightProbeHint();
    std::copy(volume.m_Resolution, volume.m_Resolution + 3, job.resolution);
    job.combined = reinterpret_cast<float*>(combined->GetWritablePixelData());
    job.realtime = realtimeTexture != nullptr && realtimeTexture->GetWritablePixelData() != nullptr
                       ? reinterpret_cast<float*>(realtimeTexture->GetWritablePixelData())
                       : nullptr;
    JobFence fence;
    // The job count is rounded up so that a partial last group is covered: 150 cells need 3 jobs.
    ScheduleParallelForJob(fence, &SampleVolumeCells, &job, (cells + kCellsPerJob - 1) / kCellsPerJob, nullptr);
    // Waiting here is required, because job and positions live on this stack frame.
    CompleteJobFence(fence);
}

void LightProbeProxyVolumeManager::FillVolumeRenderData(const LightProbeProxyVolume& volume, ProxyVolumeRecord& record)
{
    const Texture3D* combined = volume.m_CombinedTextures[volume.m_CurrentBuffer];
    if (combined == nullptr)
    {
        // A volume not sampled yet still needs a usable record in its slot, so it gets the default
        // one.
        record = GetDefaultProxyVolumeRecord();
        return;
    }
    const Texture3D* realtime = volume.m_RealtimeTextures[volume.m_CurrentBuffer];
    record.textures[0] = combined->GetTextureID();
    // The second slot always gets a texture, a built-in one when there is no real-time data.
    record.textures[1] = realtime != nullptr ? realtime->GetTextureID() : BuiltinTextures::GetDefaultTextureID(3);
    // Based on the full texture width of four blocks: a grid 8 cells wide gives 1/32.
    record.texelSize = 1.0f / float(combined->GetGLWidth());
    const AABB box = GetProxyVolumePublishedBox(volume);
    record.center = box.GetCenter();
    record.extents = box.GetExtent();
    // World positions into the box's space: the inverse of the box's local-to-world matrix (the
    // volume's world-to-local matrix in the automatic modes; with the custom origin for a custom box).
    Matrix4x4f::InvertGeneral(volume.m_BoxToWorld, record.worldToObject);
    // In this mode m_BoxToWorld is the identity and its inverse says nothing about the transform,
    // so the transform's own matrix replaces it.
    if (volume.m_BoundingBoxMode == LightProbeProxyVolume::kAutomaticWorld)
        record.worldToObject = volume.GetTransform().GetWorldToLocalMatrix();
    record.localSpace = volume.m_BoundingBoxMode != LightProbeProxyVolume::kAutomaticWorld;
    record.secondFlag = volume.m_QualityMode == 1;
}

void CreateLightProbeProxyVolumeManager()
{
    // A second call changes nothing, so the probe callback is registered once per manager.
    if (s_Manager != nullptr)
        return;
    s_Manager = VZ_NEW(LightProbeProxyVolumeManager, kMemDefault)();
    GlobalCallbacks::Get().lightProbesChanged.Register(&OnLightProbesUpdated);
}

void DestroyLightProbeProxyVolumeManager()
{
    if (s_Manager == nullptr)
        return;
    // Unregistered before the manager is deleted, so that no probe update arrives during its
    // destruction.
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&OnLightProbesUpdated);
    VZ_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_Manager;
}
