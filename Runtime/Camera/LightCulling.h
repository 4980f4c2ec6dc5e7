#pragma once
// Which lights take part in a camera's cull, how they are tested against the camera and how
// the visible-light records are filled. Lights reach culling as CullingLight records from the
// query the lights subsystem installs; without it a cull sees no lights.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class CullResults;
class SharedLightData;

// What culling reads of one light.
struct CullingLight
{
    enum Type : int32_t
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
        kArea = 3,
        kDisc = 4,
    };

    int32_t type = kPoint;
    float intensity = 1.0f;
    ColorRGBAf color{1, 1, 1, 1};
    float range = 10.0f;
    float spotAngle = 30.0f;         // degrees
    float spotBoundingFactor = 1.0f; // the spot light's range times this is its sphere's radius
    float areaRange = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint64_t sceneMask = ~0ull; // the light's game object's scene culling mask
    bool bakedOnly = false;     // the bake flag: baked lights never take part
    bool baked = false;         // its light is in the lightmaps: lightmapped renderers do not list it
    int32_t bakeType = 4;       // 1 mixed, 2 baked, 4 realtime
    int32_t renderMode = 0;     // 2 never becomes the main light
    bool hasShadows = false;
    float shadowStrength = 1.0f;
    Matrix4x4f matrix = kMatrix4x4Identity; // local to world; the position is its translation
    bool hasCustomBoundingSphere = false;
    Sphere customBoundingSphere{Vector3f(0, 0, 0), 0.0f}; // in the light's local space
    InstanceID instanceID = kInstanceIDNone;
    bool hasCookie = false;
    // The light's shared record, held by the lights' source from one query to the next and by the
    // shared render data of a cull that lists it.
    const SharedLightData* sharedLight = nullptr;

    Vector3f GetPosition() const { return Vector3f(matrix[12], matrix[13], matrix[14]); }
    // intensity × (0.3 red + 0.59 green + 0.11 blue).
    float GetLuminance() const { return intensity * (0.3f * color.r + 0.59f * color.g + 0.11f * color.b); }
};

// The light manager's lights in list order.
typedef void (*CullingLightsQuery)(const CullingLight*& lights, int32_t& count);
void SetCullingLightsQuery(CullingLightsQuery query);
void GetCullingLights(const CullingLight*& lights, int32_t& count);

// False for baked lights (disc lights and baked-only ones), lights outside the mask and lights
// below 0.001 intensity; point lights need a range of at least 1e-8, spot lights a range and an
// angle of at least 0.001.
bool IsLightActiveForCulling(const CullingLight& light, uint32_t cullingMask);
// The index of the brightest of the directional lights among lights (score: luminance, times 16
// with shadows; render mode 2 never wins; ties keep the earlier one), or -1. With onlyActive the
// lights must pass IsLightActiveForCulling with the scene mask's low word.
int32_t FindBrightestDirectionalLight(const CullingLight* lights, int32_t count, bool onlyActive, uint64_t sceneMask);
// The light's bounding sphere in world space (spot and point: position and range, a spot's
// range times its bounding factor; area: position and area range; a custom sphere transformed
// by the light's matrix).
Sphere GetLightBoundingSphere(const CullingLight& light);

// The camera as light culling reads it.
struct LightCullingCamera
{
    Vector3f position{0, 0, 0};
    Vector3f viewDirection{0, 0, -1};
    Matrix4x4f worldToClip[2] = {kMatrix4x4Identity, kMatrix4x4Identity}; // per eye
    int32_t eyeCount = 1;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float shadowDistance = 0.0f;
    uint32_t lightCullingMask = 0xFFFFFFFFu;
    uint64_t sceneCullingMask = ~0ull;
    bool fullScreenLightRects = false;
    int32_t renderingPath = 1;
    // What the per-type renderer callbacks read: the view matrix, the projection kind, and
    // whether the pass renders shadows (filled from a shadow-culling source).
    Matrix4x4f worldToCamera = kMatrix4x4Identity;
    bool orthographic = false;
    bool shadowPass = false;
};

// One visible light of a cull.
struct VisibleLight
{
    CullingLight light;
    const CullingLight* source = nullptr;
    float luminance = 0.0f;
    Rectf screenRects[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    uint32_t screenRectMask = 0; // bit e: screenRects[e] is valid
    bool reachesNear = false;
    bool reachesFar = false;
    AABB bounds = AABB::zero;
    bool inView = true;
    bool castsShadows = false;
    int32_t shadowedLightIndex = -1;
    bool isMainLight = false;
};

// One light that may light a camera's visible renderers, as the per-object light lists read it.
struct ActiveLight
{
    CullingLight light;
    float brightness = 0.0f;      // the luminance; for a fading light times its fade
    float intensityFactor = 1.0f; // the fade of a fading light
    Sphere rangeSphere{Vector3f(0, 0, 0), 0.0f};
    AABB bounds = AABB::zero;
};

// A camera's active lights in seven consecutive sections: the directional lights (the main one
// first), the spot, point and area lights on screen (as the visible-light records), then the spot,
// point and area lights off screen: those visible without a screen rect, then those fading just
// outside the view.
struct ActiveLights
{
    enum Section : int32_t
    {
        kDirectional = 0,
        kSpot,
        kPoint,
        kArea,
        kOffscreenSpot,
        kOffscreenPoint,
        kOffscreenArea,
        kSectionCount
    };

    explicit ActiveLights(MemLabelId label)
        : lights(label)
    {
    }

    dynamic_array<ActiveLight> lights;
    int32_t sectionSizes[kSectionCount] = {};
    int32_t mainLightIndex = -1;

    void Clear();
    // Appends a light to the last section (sections are filled in order).
    void Add(Section section, const CullingLight& light, float brightness, const Sphere& rangeSphere, const AABB& bounds,
             float intensityFactor = 1.0f);
};

// The visible part of the sphere on screen per eye (0..1 in both axes, bit e set) from its box
// corners, or for a spot light from its frustum; off screen gives a zero rect and no bit.
uint32_t ComputeLightScreenRect(const CullingLight& light, const Sphere& sphere, const LightCullingCamera& camera, Rectf rects[2]);
// Fills the record of a visible spot, point or area light: luminance, near and far flags, box,
// whether it is in view and whether it keeps its shadows for this camera.
void FillVisibleLight(VisibleLight& record, const CullingLight& light, const Sphere& sphere, const LightCullingCamera& camera);

// The light step of a cull: with no lights and no extra-light providers the visible-light counts
// are 0 and nothing is scheduled. Otherwise the candidates are gathered and the directional
// lights recorded (main light first) on the main thread, then the candidates are culled in ranges
// of 16 lights after the cull's dependency and a finishing job fills their records; its fence is
// the lights-done fence.
void ScheduleLightCulling(CullResults& cull);
