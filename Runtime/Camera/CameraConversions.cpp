// The camera's conversions between screen, viewport, camera and world points, its rays, frustum
// sizes and corners, and the raycast queries.
#include <cmath>
#include <limits>
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : v;
}

// (M x (x, y, z, 1)) divided by its w; false when |w| <= 1e-7.
bool UnprojectThrough(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    if (std::fabs(r[3]) <= 1e-7f)
        return false;
    out = Vector3f(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
    return true;
}
}

void Camera::GetConversionMatrices(int32_t eye, Matrix4x4f& cameraToWorld, Matrix4x4f& clipToWorld) const
{
    if (eye == kCameraEyeMono)
    {
        cameraToWorld = GetCameraToWorldMatrix();
        Matrix4x4f::InvertGeneral(GetWorldToClipMatrix(), clipToWorld);
        return;
    }
    Matrix4x4f::InvertAffine(GetStereoViewMatrix(eye), cameraToWorld);
    Matrix4x4f::InvertGeneral(GetStereoViewProjectionMatrix(eye), clipToWorld);
}

bool Camera::UnprojectPoint(const Vector3f& point, int32_t eye, Vector3f& result) const
{
    Matrix4x4f cameraToWorld, clipToWorld;
    GetConversionMatrices(eye, cameraToWorld, clipToWorld);
    return CameraUnProject(point, cameraToWorld, clipToWorld, GetRoundedPixelRect(), result);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, int32_t eye) const
{
    Matrix4x4f cameraToWorld, clipToWorld;
    GetConversionMatrices(eye, cameraToWorld, clipToWorld);
    const Matrix4x4f worldToClip = eye == kCameraEyeMono ? GetWorldToClipMatrix() : GetStereoViewProjectionMatrix(eye);
    Vector3f result;
    CameraProject(point, cameraToWorld, worldToClip, GetRoundedPixelRect(), result);
    return result;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point, int32_t eye) const
{
    const RectInt r = GetRoundedPixelRect();
    const Vector3f screen = WorldToScreenPoint(point, eye);
    return Vector3f((screen.x - float(r.x)) / float(r.width), (screen.y - float(r.y)) / float(r.height), screen.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, int32_t eye) const
{
    Vector3f result;
    if (UnprojectPoint(point, eye, result))
        return result;
    const RectInt r = GetRoundedPixelRect();
    VZ_REPORT_OBJECT(kModeError,
                     GetInstanceID(),
                     "Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)",
                     point.x,
                     point.y,
                     point.z,
                     r.x,
                     r.y,
                     r.width,
                     r.height);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point, int32_t eye) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point), eye);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect();
    return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect();
    return Vector3f(r.x + point.x * r.width, r.y + point.y * r.height, point.z);
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point, int32_t eye) const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(eye == kCameraEyeMono ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye), inverse);
    Vector3f result;
    const Vector3f n(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f);
    if (!UnprojectThrough(inverse, n, result))
        return Vector3f(0.0f, 0.0f, point.z);
    return Vector3f(result.x, result.y, point.z);
}

Ray Camera::ScreenPointToRay(const Vector2f& point, int32_t eye) const
{
    Vector3f nearPoint, farPoint;
    if (UnprojectPoint(Vector3f(point.x, point.y, m_NearClip), eye, nearPoint))
    {
        Matrix4x4f cameraToWorld, clipToWorld;
        if (m_Orthographic)
        {
            GetConversionMatrices(eye, cameraToWorld, clipToWorld);
            return Ray(nearPoint, NormalizedOrZero(-cameraToWorld.GetAxisZ()));
        }
        if (UnprojectPoint(Vector3f(point.x, point.y, m_NearClip + 1000.0f), eye, farPoint))
            return Ray(nearPoint, NormalizedOrZero(farPoint - nearPoint));
    }
    const RectInt r = GetRoundedPixelRect();
    if (r.x > 0 || r.y > 0 || r.width > 0 || r.height > 0)
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)",
                         point.x,
                         point.y,
                         r.x,
                         r.y,
                         r.width,
                         r.height);
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

float Camera::GetPixelRectWidthAt(float distance) const
{
    const Rectf r = GetPixelRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, distance));
    const Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, distance));
    return Magnitude(right - left);
}

Vector2f Camera::GetFrustumSizeAtDistance(float distance) const
{
    if (m_Orthographic)
    {
        const float height = 2.0f * m_OrthographicSize;
        return Vector2f(height * m_Aspect, height);
    }
    if (IsPhysicalMode())
    {
        const float height = 2.0f * distance * std::tan(m_GateFittedFieldOfView * 0.017453292f * 0.5f);
        return Vector2f(height * (m_GateFitMode != kGateFitNone ? m_Aspect : m_SensorSize.x / m_SensorSize.y), height);
    }
    if (m_ProjectionMatrixMode == kProjectionImplicit)
    {
        const float height = 2.0f * distance * std::tan(m_FieldOfView * 0.017453292f * 0.5f);
        return Vector2f(height * m_Aspect, height);
    }
    const Matrix4x4f& m = GetProjectionMatrix();
    if (!HasOffDiagonalProjectionTerms(m))
    {
        const float height = 2.0f * distance / m.Get(1, 1);
        return Vector2f(height * m.Get(1, 1) / m.Get(0, 0), height);
    }
    // Only the width is defined for a sheared projection.
    return Vector2f(GetPixelRectWidthAt(distance), 0.0f);
}

float Camera::GetFarPlaneWidth() const
{
    if (m_ProjectionMatrixMode == kProjectionExplicit)
        return GetPixelRectWidthAt(m_FarClip);
    return GetFrustumSizeAtDistance(m_FarClip).x;
}

void Camera::CalculateFrustumCorners(const Rectf& viewport, float distance, int32_t eye, Vector3f out[4]) const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(eye == kCameraEyeMono ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye), inverse);
    const float x0 = 2.0f * viewport.x - 1.0f, y0 = 2.0f * viewport.y - 1.0f;
    const float x1 = x0 + 2.0f * viewport.width, y1 = y0 + 2.0f * viewport.height;
    const Vector3f corners[4] = {Vector3f(x0, y0, 0.95f), Vector3f(x0, y1, 0.95f), Vector3f(x1, y1, 0.95f), Vector3f(x1, y0, 0.95f)};
    for (int i = 0; i < 4; ++i)
    {
        Vector3f corner;
        // A corner that does not unproject (or lies on the eye plane) stays at the origin rather
        // than being scaled by distance / 0.
        if (!UnprojectThrough(inverse, corners[i], corner) || corner.z == 0.0f)
        {
            out[i] = Vector3f(0.0f, 0.0f, 0.0f);
            continue;
        }
        corner.z = -corner.z;
        out[i] = corner * (distance / corner.z);
    }
}

Vector3f Camera::GetFrustumLensShift() const
{
    if (!IsPhysicalMode())
        return Vector3f(0.0f, 0.0f, 1.0f);
    const float t = std::tan(m_GateFittedFieldOfView * 0.017453292f * 0.5f);
    return Vector3f(m_GateFittedLensShift.x * 2.0f * t * m_Aspect, 2.0f * t * m_GateFittedLensShift.y, 1.0f);
}

namespace
{
// What both raycasts check before asking a physics module: a distance below 2^-23, no module, or
// a direction of length 1e-5 or less hits nothing. The module casts the normalised direction with
// the camera's culling mask AND its event mask, without layer 2 (the layer raycasts ignore); the
// caller's layer mask takes no part. Null when the cast cannot hit; otherwise the camera's game
// object, with the unit ray and the mask.
GameObject* PrepareCameraRaycast(bool installed, Camera& camera, const Ray& ray, float distance, Ray& unitRay, uint32_t& mask)
{
    if (distance < std::numeric_limits<float>::epsilon() || !installed)
        return nullptr;
    const float length = Magnitude(ray.GetDirection());
    if (length <= 0.00001f)
        return nullptr;
    // A camera off any game object is in no scene to cast against.
    GameObject* gameObject = camera.GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    mask = camera.GetCullingMask() & camera.GetEventMask() & ~(1u << 2);
    unitRay = Ray(ray.GetOrigin(), ray.GetDirection() / length);
    return gameObject;
}
}

// The 3D cast goes through the engine's raycast interface in the physics scene of the camera's
// scene (triggers as the physics settings say); the hit's game object is its collider's body's,
// or the collider's.
GameObject* Camera::RaycastTry(Camera& camera, const Ray& ray, float distance, int32_t)
{
    IRaycast* raycast = GetIRaycast();
    IPhysics* physics = GetIPhysics();
    Ray unitRay;
    uint32_t mask = 0;
    GameObject* gameObject = PrepareCameraRaycast(raycast != nullptr && physics != nullptr, camera, ray, distance, unitRay, mask);
    if (gameObject == nullptr)
        return nullptr;
    RaycastHit hit;
    if (!raycast->Raycast(physics->GetPhysicsSceneHandleForGameObject(*gameObject), unitRay, mask, 0, hit, distance))
        return nullptr;
    return raycast->GetHitGameObject(hit);
}

// The 2D colliders the 3D ray crosses, in the 2D physics scene of the camera's scene: the first
// hit's game object.
GameObject* Camera::RaycastTry2D(Camera& camera, const Ray& ray, float distance, int32_t)
{
    IPhysics2D* physics = GetIPhysics2D();
    Ray unitRay;
    uint32_t mask = 0;
    GameObject* gameObject = PrepareCameraRaycast(physics != nullptr, camera, ray, distance, unitRay, mask);
    if (gameObject == nullptr)
        return nullptr;
    RaycastHit2D hit;
    if (!physics->GetRayIntersection(physics->GetPhysicsSceneHandle(*gameObject), unitRay, mask, hit, distance))
        return nullptr;
    return physics->GetHitGameObject(hit);
}
