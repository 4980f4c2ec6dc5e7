#pragma once
// Shadow caster culling: per camera, the camera values every shadowed light culls with, and per
// shadowed visible light one record that holds its caster culling planes, one caster index list
// per node list and the box around its casters. The main thread sets the records up and
// schedules parallel range jobs over the node lists (directional lights at once, spot and point
// lights from the light-culling job after the scene cull); a light's results may be read once its
// fence has completed.
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Matrix4x4.h"

class CullResults;
class SharedLightData;
struct VisibleLight;

// The camera as the shadow code reads it (filled from the camera, or by tests).
struct ShadowCameraParameters
{
    Matrix4x4f cameraToWorld = kMatrix4x4Identity;
    Matrix4x4f worldToCamera = kMatrix4x4Identity;
    Matrix4x4f projection = kMatrix4x4Identity;
    // The camera's world-to-clip matrix inverted.
    Matrix4x4f inverseViewProjection = kMatrix4x4Identity;
    Vector3f position{0, 0, 0};
    uint32_t cullingMask = 0xFFFFFFFFu;
    float pixelWidth = 1.0f;
    float pixelHeight = 1.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    // The projection derives from the field of view, aspect and clip planes.
    bool implicitProjection = true;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // Left, right, bottom, top, near, far.
    Plane cullingPlanes[6];
    float layerCullDistances[32] = {};
    bool sphericalLayerCulling = false;
};

// One camera's shadow culling values for a frame: the camera's own (its culling planes among
// them), with the inverse view-projection of the frustum that ends at the shadow distance, that
// frustum's planes, the cull sphere and the projection's clip distances.
struct ShadowCullingCameraData : ShadowCameraParameters
{
    static constexpr int32_t kMaxSplits = 6;
    static constexpr int32_t kMaxSplitPlanes = 16;

    Plane shadowPlanes[6];
    Vector3f cullSphereCenter{0, 0, 0};
    float cullSphereRadius = 1e15f;
    float cullSphereRadiusSq = 1e30f;
    bool useCullSphere = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float shadowFarPlane = 1000.0f;
    // The planes the last culling step of each split used; kept for inspection only.
    int32_t splitPlaneCounts[kMaxSplits] = {};
    Plane splitPlanes[kMaxSplits][kMaxSplitPlanes];
    const CullingParameters* sceneCulling = nullptr;
};

// The box around a light's casters; the default is the empty box.
typedef MinMaxAABB ShadowCasterBounds;
inline bool IsEmptyCasterBounds(const ShadowCasterBounds& box)
{
    return box.m_Min.x == kVector3Infinity.x || box.m_Max.x == -kVector3Infinity.x;
}

// One shadowed visible light of a cull.
struct ShadowCasterCullingLight
{
    int32_t visibleLightIndex = -1;
    const SharedLightData* light = nullptr;
    ShadowCasterBounds casterBounds;
    // One caster list per node list (TempJobAlloc), capacity the list's node count.
    IndexList* casterLists = nullptr;
    int32_t listCount = 0;
    JobFence fence;
    // The camera's culling parameters with the light's caster culling planes.
    CullingParameters cullingParameters;
};

// What the shadow culling of a cull needs besides its light records.
struct ShadowCullingSettings
{
    bool cullShadowCasters = false;
    bool computeCasterBounds = true;
    // Lightmapped casters are left out for lights whose caster mode is 0 (the shadow mask is used
    // and the quality level's shadow-mask mode is 0).
    bool skipLightmappedCastersByDefault = false;
    // A rectangle light counts as baked unless realtime area lights are allowed.
    bool realtimeAreaLights = false;
    // The scene-culling fence as the cull scheduled it: local lights' culling runs after it.
    JobFence sceneCullFence;
};

// The camera's parameters from the camera itself.
class Camera;
ShadowCameraParameters GetShadowCameraParameters(const Camera& camera);

void BuildShadowCullingCameraData(const ShadowCameraParameters& camera, const CullingParameters* sceneCulling, int32_t shadowProjection,
                                  float shadowDistance, ShadowCullingCameraData& out);

// Up to 10 planes that bound the volume whose casters can throw a shadow into the frustum
// (directional: along lightVector, the light's direction; local lights: from lightVector, the
// light's position). skipMask[i] != 0 leaves frustum plane i out.
int32_t CalculateCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& inverseViewProjection,
                                     const Vector3f& cameraPosition, bool directional, const Vector3f& lightVector, Plane* out,
                                     const uint8_t skipMask[6], float nearFraction, float farFraction);

// Whether the light leaves lightmapped renderers out of its casters.
bool ShouldSkipLightmappedCasters(const SharedLightData& light, bool skipByDefault, bool realtimeAreaLights);

// Appends an entry for every visible light that casts shadows (shadow type not 0) to the cull's
// array, in visible order, and stores its index in the visible light (-1 for the others). Returns
// the number of entries added.
int32_t AssignShadowCasterCullingLights(CullResults& cull, int32_t firstVisibleLight, int32_t endVisibleLight);

// The light's lists and parameters (caster planes with no plane skipped, near fraction 1).
void SetupLightCasterCulling(const VisibleLight& light, const ShadowCullingCameraData& camera, ShadowCasterCullingLight& entry);

// Entries 0 .. lightCount-1 (directional lights), without dependency; nothing without caster
// culling, lights or nodes.
void ScheduleDirectionalCasterCulling(int32_t lightCount, CullResults& cull);
// Entries first .. end-1 (spot and point lights), after the scene-culling fence.
void ScheduleLocalCasterCulling(int32_t first, int32_t end, CullResults& cull);

// Completes every light's fence and frees its lists.
void ReleaseShadowCasterCullingLights(CullResults& cull);
