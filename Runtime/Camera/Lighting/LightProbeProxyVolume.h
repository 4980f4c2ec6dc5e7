#pragma once
// Light-probe proxy volumes: a box around large renderers sampled on a grid of light-probe
// positions into double-buffered SH volume textures that the renderers' shaders read. The
// manager keeps the registered volumes, updates each once per frame before the cameras render
// (bounds, grid, textures, sampling jobs) and publishes one render record per volume (the
// records the per-object set-up takes). No component class registers volumes in this program:
// volumes are added by their owner. Main thread; the sampling runs in jobs.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture3D;
class Transform;
struct RenderNode;

class LightProbeProxyVolume
{
public:
    enum BoundingBoxMode : int32_t
    {
        kAutomaticLocal = 0,
        kAutomaticWorld = 1,
        kCustom = 2,
    };
    enum ResolutionMode : int32_t
    {
        kResolutionAutomatic = 0,
        kResolutionCustom = 1,
    };
    enum RefreshMode : int32_t
    {
        kRefreshAutomatic = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2,
    };
    static constexpr int32_t kMaxResolution = 32;

    explicit LightProbeProxyVolume(Transform& transform);
    ~LightProbeProxyVolume();

    Transform& GetTransform() const { return *m_Transform; }

    int32_t m_BoundingBoxMode = kAutomaticLocal;
    int32_t m_ResolutionMode = kResolutionAutomatic;
    int32_t m_RefreshMode = kRefreshAutomatic;
    int32_t m_QualityMode = 1;
    int32_t m_CustomResolution[3] = {4, 4, 4};
    float m_ProbeDensity = 1.0f;
    Vector3f m_CustomBoxSize = kVector3Infinity;
    Vector3f m_CustomBoxOrigin{0, 0, 0};
    int32_t m_ProbePositionMode = 0; // 0 probes on the box corners, otherwise at cell centres
    AABB m_LocalBounds = AABB::zero;
    AABB m_WorldBounds = AABB::zero;
    int32_t m_Resolution[3] = {1, 1, 1};
    int16_t m_ManagerIndex = -1;
    bool m_Dirty = true;
    PPtr<Texture3D> m_CombinedTextures[2];
    PPtr<Texture3D> m_RealtimeTextures[2];
    int32_t m_CurrentBuffer = 0;
    // The box's local-to-world matrix of the last bounds update.
    Matrix4x4f m_BoxToWorld = kMatrix4x4Identity;

private:
    Transform* m_Transform;
};

// Per axis n = floor(size · density + 0.5) with the density clamped into [0.01, 1], rounded to
// the nearer power of two (the larger on a tie), 1 below 2.
int32_t ComputeAutomaticProxyResolution(float size, float density);
// A custom value stored: 0 and 1 give 1, values are taken as unsigned and capped at 32.
int32_t ClampCustomProxyResolution(int32_t value);
// The published box: extents grown by r / (r - 1) per axis in corner mode.
AABB GetProxyVolumePublishedBox(const LightProbeProxyVolume& volume);

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();

    void Add(LightProbeProxyVolume& volume);
    void Remove(LightProbeProxyVolume& volume);
    // Once per frame before the cameras render.
    void UpdateVolumes();
    // Every volume dirty, unless playing and the volume does not refresh automatically.
    void OnLightProbesChanged();

    const dynamic_array<ProxyVolumeRecord>& GetRenderData() const { return m_RenderData; }
    bool AreVolumesSupported() const { return m_VolumesSupported; }
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }

    // The parts of one volume's update, in order.
    static void UpdateVolumeBounds(LightProbeProxyVolume& volume);
    static void UpdateVolumeResolution(LightProbeProxyVolume& volume);
    static void FillVolumeRenderData(const LightProbeProxyVolume& volume, ProxyVolumeRecord& record);
    // Whether the device, the graphics tier and the scene's probes allow volume textures.
    static bool DeviceSupportsVolumes();

private:
    void UpdateVolume(LightProbeProxyVolume& volume, int32_t index);
    void ComputeVolumeSH(LightProbeProxyVolume& volume, bool realtime);

    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    dynamic_array<ProxyVolumeRecord> m_RenderData;
    bool m_VolumesSupported = false;
};

void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
// Null outside the render settings' lifetime.
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();

// The four texels of a grid probe: (c3, c1, c2, c0 - c6) for red, green and blue, then the
// occlusion; at texel x-coordinates x, rx + x, 2 rx + x and 3 rx + x of the probe's row.
void WriteProxyVolumeTexels(float* texels, int32_t resolutionX, int32_t resolutionY, int32_t x, int32_t y, int32_t z, const SphericalHarmonicsL2& sh,
                            const float occlusion[4]);

// The node's light-probe mode 0..5 from its usage, lightmap indices and LOD mask.
int32_t SelectLightProbeMode(bool hasTetrahedra, bool hasProbes, const RenderNode& node, bool volumesAllowed);
