#pragma once
// What canvases read of cameras, displays, the render manager and the VR device, and where they
// hand their camera-drawn batches: the small face the camera subsystem installs once it exists.
// Until one is installed no camera resolves (camera-mode canvases act as overlay canvases), the
// render manager has no cameras, the only display is the screen manager's and no VR device is
// active. Main thread.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class Camera;
class Transform;

namespace UI
{
class CanvasRenderServices
{
public:
    // The render manager's lists: the cameras rendered per display, and those rendered once per
    // frame.
    enum CameraList : int32_t
    {
        kDisplayCameras = 0,
        kOncePerFrameCameras = 1,
    };

    virtual ~CanvasRenderServices() = default;

    // The camera of that instance ID, null when it does not resolve to a camera.
    virtual Camera* ResolveCamera(InstanceID id) = 0;
    virtual Transform* GetCameraTransform(Camera& camera) = 0;
    virtual bool IsCameraActiveAndEnabled(Camera& camera) = 0;
    virtual int32_t GetCameraTargetDisplay(Camera& camera) = 0;
    // The viewport in pixels.
    virtual Rectf GetCameraPixelRect(Camera& camera) = 0;
    // Width and height of the view at the distance.
    virtual Vector2f GetFrustumSizeAtDistance(Camera& camera, float distance) = 0;
    // (x, y, 1): the lens offset at unit distance.
    virtual Vector3f GetViewOffsetAtUnitDistance(Camera& camera) = 0;
    // The world ray through a screen point, with the non-stereo matrices.
    virtual Ray ScreenPointToRay(Camera& camera, const Vector2f& screenPoint) = 0;
    virtual void GetCameras(CameraList list, dynamic_array<Camera*>& out) = 0;

    // Takes a one-frame renderer drawn by the camera, or by every camera without one.
    virtual void AddIntermediateRenderer(Camera* camera, BaseRenderer* renderer, uint32_t layer, const AABB& bounds) = 0;

    // Displays beyond the main one; display 0 is the screen manager's.
    virtual int32_t GetDisplayCount() = 0;
    virtual Vector2f GetDisplaySize(int32_t display) = 0;

    virtual bool IsVRDeviceActive() = 0;
};

// Null until installed; installing null removes the services.
CanvasRenderServices* GetCanvasRenderServices();
void SetCanvasRenderServices(CanvasRenderServices* services);
// The camera the instance ID names, through the services; null without them.
Camera* ResolveCanvasCamera(InstanceID id);
}
