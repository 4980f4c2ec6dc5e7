#pragma once
// The steps of a realtime reflection-probe refresh that the manager time-slices: the probe's
// faces rendered with the hidden probe camera into a pooled scratch cube (a flat probe's one
// orthographic capture into a 2D one), a cube's mip chain convolved, and the result copied into
// the probe's realtime texture (or the target texture given with the request). Scratch pairs are
// pooled by kind, format and size. Main thread.
#include <cstdint>

class Camera;
class RenderTexture;
class ReflectionProbe;
struct RealtimeProbeRenderData;
struct ReflectionProbeRenderState;

constexpr int32_t kMinBakedCubemapResolution = 16;
constexpr int32_t kMaxBakedCubemapResolution = 2048;
inline int32_t GetMinBakedCubemapResolution()
{
    return kMinBakedCubemapResolution;
}
inline int32_t GetMaxBakedCubemapResolution()
{
    return kMaxBakedCubemapResolution;
}

// Makes the hidden probe camera: a game object "Reflection Probes Camera" with hide flags 61 and a
// Camera, installed by the player (game objects are made above this library).
typedef Camera* (*ProbeCameraFactory)();
void SetProbeCameraFactory(ProbeCameraFactory factory);
// The probe camera, made again when its object was destroyed; null without a factory.
Camera* GetProbeCamera();

// Renders the probe into the state's target through RenderReflectionProbe: the faces of the mask
// of a cube probe, the one orthographic capture of a flat probe; false when nothing was rendered.
bool RenderProbeFaces(ReflectionProbeRenderState& state, ReflectionProbe& probe, int32_t faceMask, bool useOcclusionCulling);

RealtimeProbeRenderData* AcquireRenderData(ReflectionProbe& probe);
RenderTexture* CreateProbeRenderTexture(ReflectionProbe& probe, bool mipmaps);
bool SupportsMipmappedProbeTextures();
bool ProbeUsesHDR(const ReflectionProbe& probe);

// The realtime refresh steps above, installed as the manager's refresh by CreateReflectionProbes.
void RealtimeProbeRenderFaces(ReflectionProbe& probe, int32_t faceMask);
void RealtimeProbeConvolveFaces(ReflectionProbe& probe, int32_t faceMask);
void RealtimeProbeConvolveRemaining(ReflectionProbe& probe);
void RealtimeProbeFinishRefresh(ReflectionProbe& probe);
void InstallRealtimeProbeRendering();
void RemoveRealtimeProbeRendering();
