#pragma once
// Shadow maps of one camera's shadowed lights: the set-up that decides whether a light gets a map,
// its size, format and cascade splits (main thread); the preparation job that finds the caster
// passes and computes every split's matrices and caster masks (a worker); the rendering of the
// map with the light's command-buffer events; the screen-space collection of cascaded shadows and
// the receiver constants and keywords. Everything a light needs lives in its ShadowMapJobHeader,
// which is reference counted: the render loop holds the first reference, the preparation job one
// while it runs.
#include <atomic>
#include <cstdint>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class CullResults;
class RenderTexture;
class Shader;
class ShaderPassContext;
class SharedLightData;
class SharedMaterialData;

// The quality level, tier, build and device values the set-up reads (from the settings, or by tests).
struct ShadowSettingsSnapshot
{
    int32_t shadows = 2;
    int32_t shadowResolution = 2;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 40.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 0.33333334f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    // Device.
    bool reversedDepth = false;
    bool projectionInDeviceRange = false;
    // Clip-space depth runs from -1 to 1 (the OpenGL family), so texture depth is biased by 0.5.
    bool clipDepthMinusOneToOne = true;
    bool depthCubeMaps = true;
    bool colorEncodedCubeShadows = false;
    bool nativeShadowMaps = true;
    float videoMemoryMB = 512.0f;
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubeMapSize = 4096;

    // The current quality level, graphics tier, build settings and device capabilities.
    static ShadowSettingsSnapshot FromCurrent();
};

// One caster pass of a node, and a node's run of them.
struct ShadowCaster
{
    int32_t subMesh;
    int32_t passIndex;
    Shader* shader;
    SharedMaterialData* material;
};
struct ShadowCasterRun
{
    int32_t nodeIndex;
    int32_t firstCaster;
    int32_t endCaster;
};

struct ShadowCascade
{
    bool inUse = false;
    Matrix4x4f view = kMatrix4x4Identity;
    Matrix4x4f projection = kMatrix4x4Identity;
    Matrix4x4f worldToShadow = kMatrix4x4Identity;
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = -1e9f;
    float sphereRadiusSq = 1e18f;
    // The sphere centre in the light's axes (projection mode 1).
    Vector3f sphereCenterLight{0, 0, 0};
    Vector2f texelSize{0, 0};
    float shadowNear = 0.0f;
    float shadowFar = 0.0f;
    float sliceNear = 0.0f;
    float sliceFar = 0.0f;
    Plane casterPlanes[10];
    int32_t casterPlaneCount = 0;
};

class ShadowMapJobHeader
{
public:
    static constexpr int32_t kMaxCascades = 4;
    static constexpr uint32_t kFormatShadowAuto = 143;
    static constexpr uint32_t kFormatDepthAuto = 142;

    ShadowMapJobHeader(const SharedLightData& light, const ShadowCasterBounds* casterBounds);
    virtual ~ShadowMapJobHeader();
    ShadowMapJobHeader(const ShadowMapJobHeader&) = delete;
    ShadowMapJobHeader& operator=(const ShadowMapJobHeader&) = delete;

    void AddRef() { m_RefCount.fetch_add(1); }
    // The holder of the last reference destroys it.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    const SharedLightData* light;
    const ShadowCasterBounds* casterBounds;
    int32_t shadowProjection = 1;
    int32_t width = 0;
    int32_t height = 0;
    bool cube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float shadowNearPlaneOffset = 3.0f;
    uint32_t format = kFormatShadowAuto;
    int32_t depthMode = 1;
    Matrix4x4f cameraProjection = kMatrix4x4Identity;
    Matrix4x4f cameraToWorld = kMatrix4x4Identity;
    ShadowCullingCameraData camera;
    dynamic_array<ShadowCasterRun> runs;
    dynamic_array<uint8_t> runMasks;
    dynamic_array<ShadowCaster> casters;
    // Light values copied by the preparation job.
    int32_t lightType = 0;
    float range = 0.0f;
    int32_t shadowType = 0;
    float bias = 0.05f;
    float normalBias = 0.4f;
    float nearPlane = 0.2f;
    Vector3f position{0, 0, 0};
    Vector3f direction{0, 0, 1};
    Matrix4x4f lightMatrix = kMatrix4x4Identity;
    float cotanHalfSpotAngle = 1.0f;
    RenderNodeQueue queue;
    JobFence prepareFence;
    ShadowCascade cascades[kMaxCascades];
    float splitDistances[5] = {};
    float splitRatios[5] = {};
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t tileCount = 1;
    int32_t cascadeCount = 1;
    Plane facePlanes[6][6];
    Matrix4x4f faceView[6];
    Matrix4x4f faceProjection[6];
    Matrix4x4f faceWorldToShadow[6];
    Matrix4x4f spotView = kMatrix4x4Identity;
    Matrix4x4f spotProjection = kMatrix4x4Identity;
    Matrix4x4f spotWorldToShadow = kMatrix4x4Identity;
    ShadowSettingsSnapshot settings;

private:
    std::atomic<int32_t> m_RefCount{1};
};

// Shadow resolution level: the light's own, or the quality level's when -1; the shift is 3 - level.
int32_t GetShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution);
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, const ShadowSettingsSnapshot& settings);
// screenSize: the light's on-screen size in viewport units.
int32_t CalculateShadowMapSize(const ShadowCullingCameraData& camera, int32_t lightType, const Vector2f& screenSize, int32_t resolutionShift,
                               int32_t customResolution, const ShadowSettingsSnapshot& settings);
// The cascade count (1 for non-directional lights, orthographic cameras or without cascaded maps;
// a quality count other than 1, 2 or 4 counts as 1) and the split distances and ratios.
int32_t SetupShadowSplits(int32_t lightType, const ShadowCullingCameraData& camera, const ShadowSettingsSnapshot& settings, float distances[5],
                          float ratios[5]);

// The header for a shadowed light of the cull, or null (empty caster box, no casters, no format).
// Completes the light's culling fence and schedules the preparation job.
ShadowMapJobHeader* PrepareShadowMap(CullResults& cull, const ShadowCasterCullingLight& entry, const ShadowSettingsSnapshot& settings);

// The preparation job's body and its steps, for tests: caster collection, then the split matrices
// and caster masks.
void PrepareShadowMapJob(ShadowMapJobHeader& header);
bool CollectShadowCasterPasses(ShadowMapJobHeader& header, const RenderNode& node, int32_t nodeIndex);
void ComputeShadowSplits(ShadowMapJobHeader& header, const ShadowCasterBounds& casterBox);

// Shadow-map pass masks of the light's command-buffer events.
constexpr uint32_t kShadowPassMaskAllFaces = 63;
constexpr uint32_t kShadowPassMaskAllCascades = 960;
constexpr uint32_t kShadowPassMaskSpot = 1024;

// Render flags of RenderShadowMap and CollectScreenSpaceShadows: the camera renders into a VR
// device's eye texture.
constexpr uint32_t kShadowRenderToEyeTexture = 1;

RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t renderFlags);

// The screen-space mask of a cascaded directional light, or null (the setting disabled: logged
// once). Releases the shadow map unless the camera renders into an eye texture.
RenderTexture* CollectScreenSpaceShadows(const Camera& camera, const SharedLightData& light, RenderTexture* shadowMap, int32_t shadowType,
                                         int32_t shadowProjection, ShaderPassContext& context, uint32_t renderFlags);
void SetCascadeReceiverConstants(const Matrix4x4f worldToShadow[4], const float splitDistances[5], const Vector4f splitSpheres[4],
                                 int32_t cascadeCount, ShaderPassContext& context);
void ClearShadowKeywords(ShaderPassContext& context);
// (centre, w 1 when in use), shadow distance, fade end.
struct ShadowCullSphere
{
    Vector4f center;
    float shadowDistance;
    float fadeEnd;
};
ShadowCullSphere GetShadowCullSphere(const ShadowCullingCameraData& camera);
Vector4f CalculateShadowFadeParameters(float farClip, float strength, float shadowDistance, float fadeEnd);
