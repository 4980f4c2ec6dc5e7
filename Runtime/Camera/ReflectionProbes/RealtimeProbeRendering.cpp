/*
 * Takes a realtime reflection probe through one refresh in separate steps, which reach the manager
 * through the s_Refresh adapter. The steps share scratch textures through the probe's
 * m_RenderData: the first step to run takes an entry from the manager's pool, later steps find the
 * same entry, and the finishing step copies the result out and gives the entry back. For a cube
 * the order has to be faces, level 1 of the faces, remaining levels, finish, because each step
 * reads what the earlier ones wrote. The width and HDR choices come from helpers that serve both
 * the pool key and texture creation.
 */
#include "Runtime/Camera/ReflectionProbes/RealtimeProbeRendering.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReflectionProbes/CubemapGPUUtility.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/SpookyV2.h"

namespace
{
constexpr uint32_t kProbeObjectHideFlags = 61;
// The device's part of the pool key: no back end of this build distinguishes probe textures.
constexpr uint64_t kProbeTextureDeviceKey = 0;
constexpr int32_t kCameraKindReflectionProbe = 16;
constexpr int32_t kCubeTextureDimension = 4;

ProbeCameraFactory s_ProbeCameraFactory = nullptr;
PPtr<Camera> s_ProbeCamera;

// A target texture overrides m_Resolution, and its width alone gives the size, since probe
// textures are square. The value is not clamped here. The out parameter is written in both cases
// and is null when the probe has no target.
int32_t ProbeTargetWidth(const ReflectionProbe& probe, RenderTexture*& target)
{
    target = probe.m_TargetTexture.Get();
    return target != nullptr ? target->GetGLWidth() : probe.m_Resolution;
}

// Hashes the properties that decide whether a pooled entry fits the probe. The resolution goes in
// before clamping, so probes asking for 8 and 16 get different keys although both end up with
// 16-wide textures.
void ComputeRenderDataKey(const ReflectionProbe& probe, uint8_t key[16])
{
    RenderTexture* target = nullptr;
    const int32_t resolution = ProbeTargetWidth(probe, target);
    const bool hdr = ProbeUsesHDR(probe);
    const int32_t colorSpace = int32_t(GetQueriedActiveColorSpace());
    // Fields are packed back to back, 22 bytes in all, instead of hashing a struct, whose padding
    // bytes could differ between equal probes and give unequal keys.
    uint8_t message[8 + 4 + 4 + 1 + 4 + 1];
    size_t at = 0;
    const auto put = [&message, &at](const void* value, size_t size) {
        std::memcpy(message + at, value, size);
        at += size;
    };
    put(&kProbeTextureDeviceKey, 8);
    put(&probe.m_Type, 4);
    put(&resolution, 4);
    const uint8_t hdrByte = hdr ? 1 : 0;
    put(&hdrByte, 1);
    put(&colorSpace, 4);
    // Is 1 only for a non-HDR probe in linear colour space; HDR probes and other colour spaces
    // give 0.
    const uint8_t linearLDR = colorSpace == int32_t(kLinearColorSpace) ? uint8_t(!hdr) : 0;
    put(&linearLDR, 1);
    // These are seeds on input and the hash on output, so they must start from the same values
    // each time for equal probes to get equal keys.
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash::Hash128(message, at, &hash1, &hash2);
    std::memcpy(key, &hash1, 8);
    std::memcpy(key + 8, &hash2, 8);
}

// Acquires lazily, so any step may come first. Until the finishing step clears m_RenderData, each
// call returns the same entry, which is how the faces drawn in one step are found by the next.
RealtimeProbeRenderData& RenderDataOf(ReflectionProbe& probe)
{
    if (probe.m_RenderData == nullptr)
        probe.m_RenderData = AcquireRenderData(probe);
    return *probe.m_RenderData;
}

// Copies the refreshed capture into the destination: a cube with every mip level; a flat probe's
// 2D capture (level 0, which is all its capture fills) blitted, the destination's further levels
// made from it.
void CopyCapture(RenderTexture* capture, RenderTexture* destination)
{
    // The null test comes first so that GetDimension is not called through a null pointer.
    if (capture == nullptr || capture->GetDimension() == kCubeTextureDimension)
    {
        BlendCubemaps(capture, capture, destination, 1.0f);
        return;
    }
    ImageFilterBlit::Blit(GetGlobalPassContext(), capture, destination, 0, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), kBlitSetRenderTarget);
    // Only needed when the destination has a mip chain and does not fill it by itself. Textures
    // from CreateProbeRenderTexture never have the self-generating flag, so a mipmapped one takes
    // this path.
    if (destination->HasFlag(kRTFlagMipMap) && !destination->HasFlag(kRTFlagGenerateMips))
        destination->GenerateMips();
}

// Forwards the manager's refresh interface to the free functions below. It holds no state, so one
// static instance serves all probes, and its address stays valid for as long as it is installed.
class RealtimeProbeRefresh : public IReflectionProbeRefresh
{
public:
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask) override { RealtimeProbeRenderFaces(probe, faceMask); }
    void ConvolveFaces(ReflectionProbe& probe, int32_t faceMask) override { RealtimeProbeConvolveFaces(probe, faceMask); }
    void ConvolveRemaining(ReflectionProbe& probe) override { RealtimeProbeConvolveRemaining(probe); }
    void FinishRefresh(ReflectionProbe& probe) override { RealtimeProbeFinishRefresh(probe); }
};
RealtimeProbeRefresh s_Refresh;
} // namespace

// Does not replace a camera that already exists: the new factory is used the next time
// GetProbeCamera finds none.
void SetProbeCameraFactory(ProbeCameraFactory factory)
{
    s_ProbeCameraFactory = factory;
}

Camera* GetProbeCamera()
{
    if (Camera* camera = s_ProbeCamera.Get())
        return camera;
    // Without a factory a null reference is stored, so the next call simply tries again. The setup
    // below runs once per created camera; later calls return the camera as it is.
    Camera* camera = s_ProbeCameraFactory != nullptr ? s_ProbeCameraFactory() : nullptr;
    s_ProbeCamera = camera;
    if (camera != nullptr)
    {
        camera->SetEnabled(false);
        camera->SetCameraType(kCameraKindReflectionProbe);
    }
    return camera;
}

bool RenderProbeFaces(ReflectionProbeRenderState& state, ReflectionProbe& probe, int32_t faceMask, bool useOcclusionCulling)
{
    return RenderReflectionProbe(state, &probe, faceMask, useOcclusionCulling);
}

bool SupportsMipmappedProbeTextures()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The OpenGL ES 2 renderer needs explicit-level sampling and rendering into mip levels.
    if (caps.gles.isES2)
        return caps.gles.hasShaderTextureLod && caps.gles.hasRenderToMipLevels;
    return true;
}

// m_HDR is only a wish; it counts when the device's default HDR format really is a float format.
// The pool key and the texture format both ask here, so they cannot disagree.
bool ProbeUsesHDR(const ReflectionProbe& probe)
{
    return probe.m_HDR && IsIEEEFloatFormat(GetGraphicsCaps().GetDefaultFormat(1));
}

RenderTexture* CreateProbeRenderTexture(ReflectionProbe& probe, bool mipmaps)
{
    const uint32_t format = GetGraphicsCaps().GetDefaultFormat(ProbeUsesHDR(probe) ? 1 : 0);
    RenderTexture* target = nullptr;
    int32_t size = ProbeTargetWidth(probe, target);
    // The target can only take mipmaps away: if it has none, the new texture gets none either, but
    // a false argument stays false.
    if (target != nullptr && mipmaps)
        mipmaps = (target->GetRenderTextureDesc().flags & kRTFlagMipMap) != 0;
    const char* warning = "The %s cubemap resolution is %d. The Reflection Probe '%s' will use this resolution instead when baking the cubemap.";
    // Example: a resolution of 8 becomes 16 and a 4096-wide target gives 2048, each with a
    // warning, while 16 and 2048 pass silently. Only the local size changes; the probe's setting
    // stays as it was.
    if (size <= kMinBakedCubemapResolution - 1)
    {
        VZ_REPORT_OBJECT(kModeWarning, probe.GetInstanceID(), warning, "minimum", kMinBakedCubemapResolution, probe.GetName());
        size = kMinBakedCubemapResolution;
    }
    else if (size > kMaxBakedCubemapResolution)
    {
        VZ_REPORT_OBJECT(kModeWarning, probe.GetInstanceID(), warning, "maximum", kMaxBakedCubemapResolution, probe.GetName());
        size = kMaxBakedCubemapResolution;
    }
    RenderTexture* texture = RenderTexture::NewRenderTexture(kMemBaseObject);
    texture->SetHideFlags(kProbeObjectHideFlags);
    texture->SetName(probe.GetName());
    RenderTextureDesc desc = texture->GetRenderTextureDesc();
    desc.width = desc.height = size;
    desc.colorFormat = format;
    desc.depthFormat = 0;
    desc.dimension = probe.m_Type == kReflectionProbeTypeCube ? 4 : 2;
    // Clears all three flags first, then sets them from the decisions made here, so no default of
    // a new texture slips through. Automatic mip generation stays off because the levels are
    // written explicitly by the convolution and the copy.
    desc.flags &= ~(kRTFlagMipMap | kRTFlagGenerateMips | kRTFlagSRGB);
    if (IsSRGBFormat(format))
        desc.flags |= kRTFlagSRGB;
    if (mipmaps)
        desc.flags |= kRTFlagMipMap;
    texture->SetRenderTextureDesc(desc);
    texture->SetFilterMode(mipmaps ? 2 : 1);
    texture->SetAnisoLevel(0);
    texture->Create();
    texture->AwakeFromLoad(kAwakeFromLoadDefault);
    return texture;
}

RealtimeProbeRenderData* AcquireRenderData(ReflectionProbe& probe)
{
    uint8_t key[16];
    ComputeRenderDataKey(probe, key);
    dynamic_array<RealtimeProbeRenderData*>& pool = GetReflectionProbes().GetRenderDataPool();
    // Entries in use are skipped, so two matching probes in the middle of a refresh get separate
    // textures, while probes refreshed one after the other reuse one entry.
    for (RealtimeProbeRenderData* data : pool)
        if (data->free && std::memcmp(data->key, key, 16) == 0)
        {
            data->free = false;
            return data;
        }
    // The pool stores pointers, so growing it does not move the entries that probes refer to
    // through m_RenderData.
    RealtimeProbeRenderData* data = VZ_NEW(RealtimeProbeRenderData, kMemRenderer)();
    std::memcpy(data->key, key, 16);
    data->free = false;
    data->ownsTextures = true;
    const bool mipmaps = SupportsMipmappedProbeTextures();
    data->targetTexture = CreateProbeRenderTexture(probe, mipmaps);
    data->secondTexture = CreateProbeRenderTexture(probe, mipmaps);
    pool.push_back(data);
    return data;
}

void RealtimeProbeRenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    RealtimeProbeRenderData& data = RenderDataOf(probe);
    ReflectionProbes& manager = GetReflectionProbes();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool oneBounce = settings != nullptr && settings->m_ReflectionBounces == 1;
    // Has to happen before the faces are drawn, since it is the records' textures that would show
    // up in the capture. Without render settings the records are left alone.
    if (oneBounce)
    {
        // The capture shows no probe reflections: every listed cube probe shows the black cube.
        for (ReflectionProbe* listed : manager.GetProbes())
            if (listed->m_Type == kReflectionProbeTypeCube)
                manager.SetProbeRecordTexture(*listed, nullptr);
    }
    RenderProbeFaces(data, probe, faceMask, probe.m_UseOcclusionCulling);
    // Comes after the capture and under the same condition, because the black textures set above
    // are meant for the capture only.
    if (oneBounce)
        manager.UpdateCullingData();
}

// Covers level 1 alone, so the work can be spread over faces. ConvolveRemaining starts at level 2
// and therefore needs level 1 of all six faces first. For a 128-wide cube this is the 64-wide
// level, leaving levels 2 to 7 for later.
void RealtimeProbeConvolveFaces(ReflectionProbe& probe, int32_t faceMask)
{
    FilterReflectionProbeMips(RenderDataOf(probe), true, faceMask, 1, 1, false);
}

void RealtimeProbeConvolveRemaining(ReflectionProbe& probe)
{
    FilterReflectionProbeMips(RenderDataOf(probe), true, kCubeAllFacesMask, 2, -1, true);
}

void RealtimeProbeFinishRefresh(ReflectionProbe& probe)
{
    RealtimeProbeRenderData& data = RenderDataOf(probe);
    RenderTexture* destination = probe.m_TargetTexture.Get();
    if (destination != nullptr)
    {
        CopyCapture(data.targetTexture, destination);
        // Once a target is set, GetProbeTexture prefers it, so the probe's own texture would only
        // hold memory.
        if (probe.m_RealtimeTexture != nullptr)
        {
            DestroySingleObject(probe.m_RealtimeTexture);
            probe.m_RealtimeTexture = nullptr;
        }
    }
    else
    {
        // Made on the first refresh and kept for later ones; ReleaseRealtimeTexture destroys it.
        if (probe.m_RealtimeTexture == nullptr)
            probe.m_RealtimeTexture = CreateProbeRenderTexture(probe, SupportsMipmappedProbeTextures());
        destination = probe.m_RealtimeTexture;
        CopyCapture(data.targetTexture, destination);
    }
    destination->IncrementUpdateCount();
    // Set after the copy and before the culling record is filled, because GetProbeTexture hands
    // out the probe's own texture only when this flag is true.
    probe.m_RealtimeTextureValid = true;
    probe.m_RefreshPending = false;
    probe.m_LastRefreshedFrame = GetRendererFrameCount();
    if (probe.m_CullingIndex != -1)
        GetReflectionProbes().FillProbeRecord(probe, probe.m_CullingIndex);
    probe.m_RefreshNeeded = false;
    // Must follow the copy: once marked free, the entry can go to another probe, whose capture
    // overwrites it. Clearing m_RenderData makes the next refresh acquire afresh.
    data.free = true;
    probe.m_RenderData = nullptr;
}

void InstallRealtimeProbeRendering()
{
    SetReflectionProbeRefresh(&s_Refresh);
}

// The factory stays set, so a later GetProbeCamera call makes a camera again.
void RemoveRealtimeProbeRendering()
{
    SetReflectionProbeRefresh(nullptr);
    s_ProbeCamera = PPtr<Camera>();
}
