/*
 * A single stateless object forwards script requests to the filter list of the camera passed in,
 * or to the render manager.
 */
#include "Runtime/Camera/CameraScripting.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"

namespace
{
class CameraScripting : public ICameraScripting
{
public:
    Object* FindCamera(GameObject& gameObject) override { return gameObject.QueryComponent<Camera>(); }
    // The cast is unchecked, so the caller must pass an Object that really is a Camera.
    void AddImageFilter(Object& camera, const ImageFilter& filter) override { static_cast<Camera&>(camera).GetImageFilters().AddImageFilter(filter); }
    void RemoveImageFilter(Object& camera, Object* behaviour, ImageFilter::RenderFunction render) override
    {
        static_cast<Camera&>(camera).GetImageFilters().RemoveImageFilter(behaviour, render);
    }
    ManagerListLinks& GetOnRenderObjectList() override { return GetRenderManager().GetOnRenderObjectList(); }
};

CameraScripting s_CameraScripting;
}

void InstallCameraScripting()
{
    SetCameraScripting(&s_CameraScripting);
}

void RemoveCameraScripting()
{
    // Another implementation registered in the meantime is left in place.
    if (GetCameraScripting() == &s_CameraScripting)
        SetCameraScripting(nullptr);
}
