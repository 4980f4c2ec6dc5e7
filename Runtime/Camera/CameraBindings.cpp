/*
 * Carries script calls over to the native camera. An instance call first resolves the script
 * object to a Camera, then runs one camera method and returns its value directly or through an out
 * pointer. Plain values go through the Read and Write shorthands, while structs and extra
 * arguments use a checked block that does nothing further when no camera is found. Cameras,
 * textures and hit objects go back to the script as wrappers. The two raycast calls share one
 * template that takes the query as a parameter.
 */
#include "Runtime/Camera/CameraBindings.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"
#include "Runtime/Scripting/Scripting.h"

namespace
{
// The getter is a template argument, so T must match its return type exactly and the getter must
// be const; unsigned getters are therefore read as uint32_t and cast afterwards.
template<typename T, T (Camera::*Getter)() const>
constexpr auto Read = &ReadSelf<Camera, T, Getter>;
// Fits setters that take one float and return void; other value types resolve the camera
// themselves.
template<void (Camera::*Setter)(float)>
constexpr auto Write = &WriteSelf<Camera, float, Setter>;
}

int32_t Camera_GetAllCamerasCount()
{
    return Camera::GetAllCamerasCount();
}

int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cam)
{
    if (cam == nullptr)
    {
        RaiseArgumentNullException("cam");
        return 0;
    }
    // The array may be shorter than the lists: nothing is written past its end.
    const int32_t length = ScriptingArrayGetLength(cam);
    // Clamping to zero matters because a negative length cast to size_t would ask for an enormous
    // array.
    dynamic_array<Camera*> cameras(size_t(std::max(length, 0)), nullptr, kMemTempAlloc);
    const int32_t written = Camera::GetAllCameras(cameras.data(), length);
    // Elements past the written count keep what they held: with 2 cameras and an array of 5,
    // elements 0 and 1 are set and 2 to 4 stay as they were.
    for (int32_t i = 0; i < written; ++i)
        ScriptingArraySetObjectElement(cam, i, ScriptingWrapperFor(cameras[size_t(i)]));
    return written;
}

int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    // The cast keeps the bit pattern, so a mask with all 32 bits set reaches the script as -1.
    return int32_t(Read<uint32_t, &Camera::GetCullingMask>(self));
}

int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return int32_t(Read<uint32_t, &Camera::GetEventMask>(self));
}

int32_t Camera_get_targetDisplay(ScriptingObjectPtr self)
{
    return Read<int32_t, &Camera::GetTargetDisplay>(self);
}

float Camera_get_aspect(ScriptingObjectPtr self)
{
    return Read<float, &Camera::GetAspect>(self);
}

float Camera_get_depth(ScriptingObjectPtr self)
{
    return Read<float, &Camera::GetDepth>(self);
}

float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return Read<float, &Camera::GetFar>(self);
}

float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return Read<float, &Camera::GetFieldOfView>(self);
}

float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return Read<float, &Camera::GetNear>(self);
}

float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return Read<float, &Camera::GetOrthographicSize>(self);
}

// When the point cannot be unprojected, the ray starts at the camera's position and points along
// world +Z. Without a camera, *ret is not written.
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, Vector2f* pos, int32_t eye, Ray* ret)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->ScreenPointToRay(*pos, eye);
}

// Needs no eye because it uses just the pixel rectangle: with x 100 and width 400, a screen x of
// 300 becomes 0.5. The z value passes through unchanged.
void Camera_ScreenToViewportPoint_Injected(ScriptingObjectPtr self, Vector3f* position, Vector3f* ret)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->ScreenToViewportPoint(*position);
}

void Camera_ScreenToWorldPoint_Injected(ScriptingObjectPtr self, Vector3f* position, int32_t eye, Vector3f* ret)
{
    // A point that fails to unproject logs an error and yields the origin, which the script cannot
    // tell from a real hit on (0, 0, 0).
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->ScreenToWorldPoint(*position, eye);
}

void Camera_WorldToScreenPoint_Injected(ScriptingObjectPtr self, Vector3f* position, int32_t eye, Vector3f* ret)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->WorldToScreenPoint(*position, eye);
}

void Camera_get_backgroundColor_Injected(ScriptingObjectPtr self, ColorRGBAf* ret)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->GetBackgroundColor();
}

void Camera_get_pixelRect_Injected(ScriptingObjectPtr self, Rectf* ret)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->GetPixelRect(true);
}

void Camera_get_rect_Injected(ScriptingObjectPtr self, Rectf* ret)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        *ret = camera->GetNormalizedViewportRect();
}

void Camera_set_aspect(ScriptingObjectPtr self, float value)
{
    Write<&Camera::SetAspect>(self, value);
}

void Camera_set_backgroundColor_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        camera->SetBackgroundColor(*value);
}

void Camera_set_depthTextureMode(ScriptingObjectPtr self, int32_t value)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        camera->SetDepthTextureMode(uint32_t(value));
}

void Camera_set_farClipPlane(ScriptingObjectPtr self, float value)
{
    Write<&Camera::SetFar>(self, value);
}

void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    Write<&Camera::SetFieldOfView>(self, value);
}

void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value)
{
    Write<&Camera::SetNear>(self, value);
}

void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    Write<&Camera::SetOrthographicSize>(self, value);
}

void Camera_set_pixelRect_Injected(ScriptingObjectPtr self, Rectf* value)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        camera->SetPixelRect(*value);
}

void Camera_set_rect_Injected(ScriptingObjectPtr self, Rectf* value)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        camera->SetNormalizedViewportRect(*value);
}

ScriptingObjectPtr Camera_get_main()
{
    return ScriptingWrapperFor(FindMainCamera());
}

int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return int32_t(Read<uint32_t, &Camera::GetClearFlags>(self));
}

int32_t Camera_get_depthTextureMode(ScriptingObjectPtr self)
{
    return int32_t(Read<uint32_t, &Camera::GetDepthTextureMode>(self));
}

ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    Camera* camera = SelfOrRaise<Camera>(self);
    return camera != nullptr ? ScriptingWrapperFor(camera->GetTargetTexture()) : nullptr;
}

namespace
{
// Both queries have the same signature, so the 2D and 3D calls can share the camera check and the
// wrapping of the result.
template<GameObject* (*Query)(Camera&, const Ray&, float, int32_t)>
ScriptingObjectPtr Raycast(ScriptingObjectPtr cam, const Ray* ray, float distance, int32_t layerMask)
{
    // The camera is an ordinary argument here, not the call's own object, so a missing one is
    // reported under its parameter name.
    Camera* camera = ScriptingObjectGetCachedPtr<Camera>(cam);
    if (camera == nullptr)
    {
        RaiseArgumentNullException("cam");
        return nullptr;
    }
    // The query normalises the direction first, so distance does not scale with its length:
    // direction (0, 0, 2) with distance 10 reaches 10 units, not 20.
    return ScriptingWrapperFor(Query(*camera, *ray, distance, layerMask));
}
}

ScriptingObjectPtr CameraRaycastHelper_RaycastTry2D_Injected(ScriptingObjectPtr cam, Ray* ray, float distance, int32_t layerMask)
{
    return Raycast<&Camera::RaycastTry2D>(cam, ray, distance, layerMask);
}

ScriptingObjectPtr CameraRaycastHelper_RaycastTry_Injected(ScriptingObjectPtr cam, Ray* ray, float distance, int32_t layerMask)
{
    return Raycast<&Camera::RaycastTry>(cam, ray, distance, layerMask);
}

void Camera_Render(ScriptingObjectPtr self)
{
    if (Camera* camera = SelfOrRaise<Camera>(self))
        camera->StandaloneRender(kCameraRenderSetViewport, nullptr, nullptr, &Camera::DefaultPerformRenderFunction);
}
