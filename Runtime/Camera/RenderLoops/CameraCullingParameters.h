#pragma once
// The record a camera's view turns into before it culls, shared with the scriptable culling path:
// position and direction, matrices and their inverses, viewport, clip distances, the
// view-projection LOD and frustum tests use, the frustum side planes, per-layer cull distances,
// the shadow culling distance and flags. A stereo camera can have both eyes culled at once from
// the XR device's combined view and projection.
#include <cstdint>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/InstanceID.h"

class Camera;

struct ScriptableCullingParameters
{
    enum Flags : uint32_t
    {
        kFlagAlways = (1u << 2) | (1u << 3),
        kFlagStereoCombined = 1u << 4,
        kFlagCullShadowCasters = 1u << 6,
    };

    // Occlusion-culling defaults.
    float occlusionThreshold = 0.0f;
    int32_t occlusionMaxDepth = 0;
    uint32_t flags = 0;
    uint32_t cullingMask = 0;
    InstanceID cameraInstanceID = kInstanceIDNone;
    uint32_t reserved = 0;
    float stereoSeparation = 0.0f;
    Matrix4x4f stereoView = kMatrix4x4Identity;
    Matrix4x4f stereoProjection = kMatrix4x4Identity;
    Rectf pixelViewport{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f position{0, 0, 0};
    // The negated, normalised forward column of the camera-to-world matrix; zero when degenerate.
    Vector3f viewDirection{0, 0, 0};
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float aspect = 1.0f;
    Matrix4x4f worldToCamera = kMatrix4x4Identity;
    Matrix4x4f cameraToWorld = kMatrix4x4Identity;
    Matrix4x4f viewProjection = kMatrix4x4Identity;
    Matrix4x4f inverseViewProjection = kMatrix4x4Identity;
    // What LOD and frustum tests use: the view-projection, or one rebuilt from the camera's
    // settings when the projection's frustum is not a plain one.
    Matrix4x4f cullingViewProjection = kMatrix4x4Identity;
    Matrix4x4f inverseCullingViewProjection = kMatrix4x4Identity;
    Matrix4x4f settingsProjection = kMatrix4x4Identity;
    // LOD data.
    Vector3f up{0, 0, 0};
    Vector3f forward{0, 0, 0};
    Vector3f right{0, 0, 0};
    Vector3f eulerAngles{0, 0, 0};
    float lodReferenceSize = 0.0f;
    bool obliqueProjection = false;
    int32_t projectionMode = 0;
    Plane cullingPlanes[6];
    float shadowDistance = 0.0f;
    float layerCullDistances[32] = {};
    uint8_t layerCullSpherical = 0;
    Matrix4x4f eyeCullingMatrices[2] = {kMatrix4x4Identity, kMatrix4x4Identity};
    int32_t cameraType = 0;
};

// False, with only the first field written, when the camera cannot render. With combineStereo, a
// camera rendering in stereo takes the XR device's combined culling view and projection (flag bit
// 4): they make the view-projection and the frustum planes, and the device's eye distance comes
// with them.
bool GetCameraCullingParameters(const Camera& camera, bool combineStereo, ScriptableCullingParameters& out);
