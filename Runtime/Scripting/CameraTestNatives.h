#pragma once
// What real cameras cannot answer here, stood in for the tests: the 3D and 2D raycasts through a
// camera (no physics module exists) and the display answer for a screen position. A test lists
// its cameras (real Camera components) with what the raycasts through each hit. The runtime binds
// a call once per process, so every test reaching these calls goes through this one set,
// registered on first use; a test leaves the list empty when it ends.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

struct TestCamera
{
    // The camera component whose raycasts these are.
    Object* native = nullptr;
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
        Register("VuzadEngine.CameraRaycastHelper::RaycastTry_Injected", &RaycastTry);
        Register("VuzadEngine.CameraRaycastHelper::RaycastTry2D_Injected", &RaycastTry2D);
        Register("VuzadEngine.Display::RelativeMouseAtImpl", &RelativeMouseAt);
        return true;
    }();
    (void)registered;
}
