/*
 * Gathers from a camera what a culling pass needs: matrices, clip distances, planes, directions,
 * shadow distance and per-layer distances. GetCameraCullingParameters fills the structure in
 * dependency order, since the view-projection feeds its inverse, the frustum check and the culling
 * matrices. With combined stereo the XR device's matrices replace the camera's own in the
 * view-projection and in the culling planes. The helpers recover clip distances from a projection
 * matrix and test whether its frustum really fans out from the camera position; if not, a
 * projection rebuilt from the camera's settings is used for culling.
 */
#include "Runtime/Camera/RenderLoops/CameraCullingParameters.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kDegenerateLength = 1e-5f;

// Lengths up to 1e-5 give a zero vector, which avoids dividing by a near-zero length.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kDegenerateLength ? v / length : Vector3f(0, 0, 0);
}

Vector4f Row(const Matrix4x4f& m, int row)
{
    return Vector4f(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2), m.Get(row, 3));
}

// Near and far clip distances the projection describes.
void ProjectionNearFar(const Camera& camera, const Matrix4x4f& p, float& nearOut, float& farOut)
{
    // Off-diagonal terms tilt or shift the planes, so the distances are then taken from the
    // camera, as they are for a projection built from its settings.
    const bool offDiagonal = HasOffDiagonalProjectionTerms(p);
    if (camera.GetProjectionMatrixMode() == Camera::kProjectionImplicit || offDiagonal)
    {
        nearOut = camera.GetNear();
        farOut = camera.GetFar();
        return;
    }
    // The near plane is row 3 plus row 2 and the far plane row 3 minus row 2; dividing by the
    // length of the plane's normal turns its w into a distance. With row 2 = (0, 0, -2, -3) and
    // row 3 = (0, 0, -1, 0), near is 3 / 3 = 1 and far is 3 / 1 = 3.
    const Vector4f r2 = Row(p, 2), r3 = Row(p, 3);
    const Vector3f sum(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z);
    const Vector3f difference(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z);
    nearOut = -(r3.w + r2.w) / Magnitude(sum);
    farOut = (r3.w - r2.w) / Magnitude(difference);
}

Matrix4x4f BuildCullingProjection(const Camera& camera, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    if (camera.GetOrthographic())
    {
        // The orthographic size is half the height: size 5 at aspect 2 spans -10 to 10 across and
        // -5 to 5 up.
        const float size = camera.GetOrthographicSize(), width = size * camera.GetAspect();
        projection.SetOrtho(-width, width, -size, size, nearPlane, farPlane);
    }
    else
        projection.SetPerspective(camera.GetFieldOfView(), camera.GetAspect(), nearPlane, farPlane);
    return projection;
}

Vector3f Unproject(const Matrix4x4f& inverse, float x, float y, float z)
{
    const float w = inverse.Get(3, 0) * x + inverse.Get(3, 1) * y + inverse.Get(3, 2) * z + inverse.Get(3, 3);
    const Vector3f p(inverse.Get(0, 0) * x + inverse.Get(0, 1) * y + inverse.Get(0, 2) * z + inverse.Get(0, 3),
                     inverse.Get(1, 0) * x + inverse.Get(1, 1) * y + inverse.Get(1, 2) * z + inverse.Get(1, 3),
                     inverse.Get(2, 0) * x + inverse.Get(2, 1) * y + inverse.Get(2, 2) * z + inverse.Get(2, 3));
    // A zero w marks a point at infinity, which is returned undivided.
    return w != 0.0f ? p / w : p;
}

// True when a near corner pushed out from the camera to the far distance misses its far corner.
bool FrustumEdgesMiss(const Matrix4x4f& inverseViewProjection, const Vector3f& position, float nearPlane, float farPlane)
{
    // In a perspective frustum with its apex at the camera, near 1 and far 100 mean each far
    // corner lies 100 times as far out as its near corner. A zero near distance gives ratio 0,
    // which leaves the pushed point at the camera position.
    const float ratio = nearPlane != 0.0f ? farPlane / nearPlane : 0.0f;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners)
    {
        const Vector3f nearCorner = Unproject(inverseViewProjection, c[0], c[1], -1.0f);
        const Vector3f farCorner = Unproject(inverseViewProjection, c[0], c[1], 1.0f);
        const Vector3f pushed = position + (nearCorner - position) * ratio;
        // The 0.01 applies to squared lengths, so a corner may be off by a tenth of the length of
        // its edge. Orthographic edges run parallel rather than from the camera, so such views
        // usually count as a miss.
        if (SqrMagnitude(pushed - farCorner) > 0.01f * SqrMagnitude(farCorner - nearCorner))
            return true;
    }
    return false;
}
}

bool GetCameraCullingParameters(const Camera& camera, bool combineStereo, ScriptableCullingParameters& out)
{
    out.occlusionThreshold = -1.0f;
    // On false only occlusionThreshold has been written, so the caller must not use the rest.
    if (!camera.IsValidToRender())
        return false;
    out.occlusionMaxDepth = 6;
    out.flags = ScriptableCullingParameters::kFlagAlways;
    // One cull for both eyes: the XR device's view and projection whose frustum holds both eyes'.
    const IVRDevice* xr = GetIVRDevice();
    const bool stereo = combineStereo && xr != nullptr && camera.GetStereoEnabled();
    if (stereo)
    {
        xr->GetCullingMatrices(camera.GetWorldToCameraMatrix(), camera.GetNear(), camera.GetFar(), out.stereoView, out.stereoProjection);
        out.stereoSeparation = camera.GetXRStereoSeparation();
        out.flags |= ScriptableCullingParameters::kFlagStereoCombined;
    }
    out.position = camera.GetPosition();
    out.cullingMask = camera.GetCullingMask();
    out.cameraInstanceID = camera.GetInstanceID();
    out.reserved = 0;
    out.pixelViewport = camera.GetPixelRect(true);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks along its negative z axis, hence the minus on the third column.
    out.viewDirection = -NormalizedOrZero(Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    ProjectionNearFar(camera, projection, out.projectionNear, out.projectionFar);
    out.cameraNear = camera.GetNear();
    out.cameraFar = camera.GetFar();
    out.aspect = camera.GetAspect();

    out.worldToCamera = camera.GetWorldToCameraMatrix();
    Matrix4x4f::InvertGeneral(out.worldToCamera, out.cameraToWorld);
    if (stereo)
    {
        // Projection times view, in that order, as both matrices come from the XR device.
        out.viewProjection = out.stereoProjection;
        out.viewProjection.MultiplyInPlace(out.stereoView);
    }
    else
        out.viewProjection = camera.GetWorldToClipMatrix();
    Matrix4x4f::InvertGeneral(out.viewProjection, out.inverseViewProjection);
    out.settingsProjection = BuildCullingProjection(camera, out.cameraNear, out.cameraFar);
    // The culling matrices start as the real ones and are replaced below only when the frustum
    // check fails; viewProjection itself is left alone.
    out.cullingViewProjection = out.viewProjection;
    out.inverseCullingViewProjection = out.inverseViewProjection;
    if (FrustumEdgesMiss(out.inverseViewProjection, out.position, out.projectionNear, out.projectionFar))
    {
        out.cullingViewProjection = out.settingsProjection;
        out.cullingViewProjection.MultiplyInPlace(out.worldToCamera);
        Matrix4x4f::InvertGeneral(out.cullingViewProjection, out.inverseCullingViewProjection);
    }

    // Without a game object or transform, up, forward and eulerAngles keep whatever the structure
    // held on entry, and right is then derived from those values.
    if (const GameObject* gameObject = camera.GetGameObject())
        if (Transform* transform = gameObject->QueryTransform())
        {
            out.up = transform->TransformDirection(Vector3f(0, 1, 0));
            out.forward = transform->TransformDirection(Vector3f(0, 0, 1));
            out.eulerAngles = QuaternionToEuler(transform->GetRotation());
        }
    // Up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0); parallel or zero inputs give zero.
    out.right = NormalizedOrZero(Cross(out.up, out.forward));
    // The frustum's height at unit distance, or the orthographic view's height.
    out.lodReferenceSize =
        camera.GetOrthographic() ? 2.0f * camera.GetOrthographicSize() : 2.0f * std::tan(camera.GetFieldOfView() * 0.5f * 3.14159265358979f / 180.0f);
    out.obliqueProjection = IsObliqueProjectionMatrix(projection);
    out.projectionMode = camera.GetProjectionMatrixMode();

    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // A custom render pipeline gets caster culling and the full far distance, whatever the quality
    // settings say.
    if (graphics != nullptr && graphics->GetCustomRenderPipeline() != kInstanceIDNone)
    {
        out.flags |= ScriptableCullingParameters::kFlagCullShadowCasters;
        out.shadowDistance = out.cameraFar;
    }
    else
    {
        // The shadow distance never exceeds the far plane: far 1000 with a quality distance of 150
        // gives 150. Without quality settings it is the far distance, and the caster flag stays
        // off.
        out.shadowDistance = quality != nullptr ? std::min(out.cameraFar, quality->GetShadowDistance()) : out.cameraFar;
        if (quality != nullptr && quality->GetCurrent().shadows != 0)
            out.flags |= ScriptableCullingParameters::kFlagCullShadowCasters;
    }
    // The combined frustum stands in for the camera's culling matrix.
    camera.CalculateFrustumPlanes(out.cullingPlanes, stereo ? out.viewProjection : camera.GetCullingMatrix());

    // The array must hold 32 values, one per layer, as the copy length is fixed.
    const float* distances = camera.GetLayerCullDistances();
    std::copy(distances, distances + 32, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical() ? 1 : 0;
    // Filled for every camera, whether or not the combined stereo path was taken.
    out.eyeCullingMatrices[0] = camera.GetStereoViewProjectionMatrix(kCameraEyeLeft);
    out.eyeCullingMatrices[1] = camera.GetStereoViewProjectionMatrix(kCameraEyeRight);
    out.cameraType = camera.GetCameraType();
    return true;
}
