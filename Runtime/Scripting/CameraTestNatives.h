#pragma once
// Camera and display natives standing in for the engine's while no camera class exists. A test
// lists its cameras (each a managed Camera bound to a native component of its own game object)
// with their answers and, per camera, what the 3D and 2D raycasts hit. The runtime binds a call
// once per process, so every test reaching these calls goes through this one set, registered on
// first use; a test leaves the list empty when it ends.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

struct TestCamera
{
    // The native object behind the managed camera; null lists a null camera.
    Object* native = nullptr;
    Rectf pixelRect = Rectf(0.0f, 0.0f, 640.0f, 480.0f);
    int32_t eventMask = -1;
    int32_t cullingMask = -1;
    // 1 skybox, 2 solid colour, 3 depth only, 4 nothing.
    int32_t clearFlags = 1;
    int32_t targetDisplay = 0;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // What the raycasts through this camera hit; null for nothing.
    GameObject* hit3D = nullptr;
    GameObject* hit2D = nullptr;
};

struct TestCameraState
{
    std::vector<TestCamera> cameras;
    // The display answer for any position: (x, y) relative, and the display index returned.
    int32_t relativeX = 0;
    int32_t relativeY = 0;
    int32_t relativeDisplay = 0;
    int32_t lastRelativeArguments[2] = {0, 0};
    int32_t cameraListReads = 0;
    int32_t raycasts = 0;
};

inline TestCameraState& GetTestCameras()
{
    static TestCameraState state;
    return state;
}

namespace cameratestnatives
{
inline const TestCamera& CameraOf(ScriptingObjectPtr camera)
{
    static const TestCamera kNone;
    Object* native = ScriptingObjectGetCachedPtr<Object>(camera);
    for (const TestCamera& entry : GetTestCameras().cameras)
        if (entry.native != nullptr && entry.native == native)
            return entry;
    return kNone;
}

// A point keeps x and y and carries the eye as z; a ray starts at the screen point with the eye
// as z and looks along +z.
inline void WorldToScreenPoint(ScriptingObjectPtr, const Vector3f* position, int32_t eye, Vector3f* result)
{
    *result = Vector3f(position->x, position->y, float(eye));
}

inline void ScreenPointToRay(ScriptingObjectPtr, const Vector2f* position, int32_t eye, Ray* result)
{
    *result = Ray(Vector3f(position->x, position->y, float(eye)), Vector3f(0.0f, 0.0f, 1.0f));
}

inline int32_t GetAllCamerasCount()
{
    ++GetTestCameras().cameraListReads;
    return int32_t(GetTestCameras().cameras.size());
}

inline int32_t GetAllCamerasImpl(ScriptingArrayPtr cameras)
{
    const std::vector<TestCamera>& list = GetTestCameras().cameras;
    const int32_t length = cameras != nullptr ? ScriptingArrayGetLength(cameras) : 0;
    for (int32_t i = 0; i < int32_t(list.size()) && i < length; ++i)
        ScriptingArraySetObjectElement(cameras, i, ScriptingWrapperFor(list[i].native));
    return int32_t(list.size());
}

inline void GetPixelRect(ScriptingObjectPtr camera, Rectf* result)
{
    *result = CameraOf(camera).pixelRect;
}

inline int32_t GetEventMask(ScriptingObjectPtr camera)
{
    return CameraOf(camera).eventMask;
}

inline int32_t GetCullingMask(ScriptingObjectPtr camera)
{
    return CameraOf(camera).cullingMask;
}

inline int32_t GetClearFlags(ScriptingObjectPtr camera)
{
    return CameraOf(camera).clearFlags;
}

inline int32_t GetTargetDisplay(ScriptingObjectPtr camera)
{
    return CameraOf(camera).targetDisplay;
}

inline float GetNearClipPlane(ScriptingObjectPtr camera)
{
    return CameraOf(camera).nearClipPlane;
}

inline float GetFarClipPlane(ScriptingObjectPtr camera)
{
    return CameraOf(camera).farClipPlane;
}

inline ScriptingObjectPtr GetTargetTexture(ScriptingObjectPtr)
{
    return nullptr;
}

inline ScriptingObjectPtr RaycastTry(ScriptingObjectPtr camera, const Ray*, float, int32_t)
{
    ++GetTestCameras().raycasts;
    return ScriptingWrapperFor(CameraOf(camera).hit3D);
}

inline ScriptingObjectPtr RaycastTry2D(ScriptingObjectPtr camera, const Ray*, float, int32_t)
{
    ++GetTestCameras().raycasts;
    return ScriptingWrapperFor(CameraOf(camera).hit2D);
}

inline int32_t RelativeMouseAt(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    TestCameraState& state = GetTestCameras();
    state.lastRelativeArguments[0] = x;
    state.lastRelativeArguments[1] = y;
    *rx = state.relativeX;
    *ry = state.relativeY;
    return state.relativeDisplay;
}

template<typename Function>
void Register(const char* name, Function function)
{
    ScriptingRegisterInternalCall(name, reinterpret_cast<const void*>(function));
}
}

inline void RegisterCameraTestNatives()
{
    static const bool registered = [] {
        using namespace cameratestnatives;
        Register("VuzadEngine.Camera::WorldToScreenPoint_Injected", &WorldToScreenPoint);
        Register("VuzadEngine.Camera::ScreenPointToRay_Injected", &ScreenPointToRay);
        Register("VuzadEngine.Camera::GetAllCamerasCount", &GetAllCamerasCount);
        Register("VuzadEngine.Camera::GetAllCamerasImpl", &GetAllCamerasImpl);
        Register("VuzadEngine.Camera::get_pixelRect_Injected", &GetPixelRect);
        Register("VuzadEngine.Camera::get_eventMask", &GetEventMask);
        Register("VuzadEngine.Camera::get_cullingMask", &GetCullingMask);
        Register("VuzadEngine.Camera::get_clearFlags", &GetClearFlags);
        Register("VuzadEngine.Camera::get_targetDisplay", &GetTargetDisplay);
        Register("VuzadEngine.Camera::get_nearClipPlane", &GetNearClipPlane);
        Register("VuzadEngine.Camera::get_farClipPlane", &GetFarClipPlane);
        Register("VuzadEngine.Camera::get_targetTexture", &GetTargetTexture);
        Register("VuzadEngine.CameraRaycastHelper::RaycastTry_Injected", &RaycastTry);
        Register("VuzadEngine.CameraRaycastHelper::RaycastTry2D_Injected", &RaycastTry2D);
        Register("VuzadEngine.Display::RelativeMouseAtImpl", &RelativeMouseAt);
        return true;
    }();
    (void)registered;
}
