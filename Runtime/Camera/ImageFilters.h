#pragma once
// What script components need of cameras and of the render manager: the image filters a
// behaviour adds to the camera of its game object, and the render manager's list of behaviours
// with "OnRenderObject". The camera subsystem installs its ICameraScripting with
// SetCameraScripting; without it no behaviour has an image filter or a place in that list.
// Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"

// An image effect on a camera. The camera calls render with its source and destination render
// textures when it renders its image effects.
struct ImageFilter
{
    enum Stage : int32_t
    {
        kStageOpaque = 0,
        kStageDefault = 1,
        kStageAfterScale = 2,
    };
    typedef void (*RenderFunction)(Object* behaviour, Object* source, Object* destination);

    Object* behaviour = nullptr;
    RenderFunction render = nullptr;
    uint8_t transformsToLDR = 0;
    uint8_t usesCommandBuffer = 0;
    int32_t stage = kStageDefault;
};

class ICameraScripting
{
public:
    virtual ~ICameraScripting() = default;

    // The game object's camera; null when it has none.
    virtual Object* FindCamera(GameObject& gameObject) = 0;
    virtual void AddImageFilter(Object& camera, const ImageFilter& filter) = 0;
    // Removes the filters of the behaviour with that callback.
    virtual void RemoveImageFilter(Object& camera, Object* behaviour, ImageFilter::RenderFunction render) = 0;
    // The render manager's list of the "OnRenderObject" nodes of behaviours: it calls
    // MonoBehaviour::CallOnRenderObject for each node's behaviour.
    virtual ManagerListLinks& GetOnRenderObjectList() = 0;
};

inline ICameraScripting*& CameraScriptingSlot()
{
    static ICameraScripting* s_CameraScripting = nullptr;
    return s_CameraScripting;
}
// Null until the camera subsystem installs it, and after its clean-up.
inline ICameraScripting* GetCameraScripting()
{
    return CameraScriptingSlot();
}
inline void SetCameraScripting(ICameraScripting* cameraScripting)
{
    CameraScriptingSlot() = cameraScripting;
}
