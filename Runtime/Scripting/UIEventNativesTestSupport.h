#pragma once
// Natives for managed UI event code in tests and benchmarks: the main display's rendering and
// system sizes (which the engine platform answers in the player), the ordering of a canvas's
// renderers, which gives graphics their depths outside the canvases' frame, and the render mode
// with its camera, which scripts cannot set.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Modules/UI/Canvas.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace UIEventNativesTest
{
struct DisplaySizes
{
    int32_t renderingWidth = 640;
    int32_t renderingHeight = 480;
    int32_t systemWidth = 640;
    int32_t systemHeight = 480;
};

inline DisplaySizes& MainDisplay()
{
    static DisplaySizes sizes;
    return sizes;
}

inline void RenderingSize(void*, int32_t* w, int32_t* h)
{
    *w = MainDisplay().renderingWidth;
    *h = MainDisplay().renderingHeight;
}

inline void SystemSize(void*, int32_t* w, int32_t* h)
{
    *w = MainDisplay().systemWidth;
    *h = MainDisplay().systemHeight;
}

inline void UpdateCanvasOrder(ScriptingObjectPtr canvas)
{
    if (UI::Canvas* native = ScriptingObjectGetCachedPtr<UI::Canvas>(canvas))
    {
        native->GetRecordList().flags |= UI::UIRendererRecordList::kRebuildOrder;
        native->UpdateRendererOrder();
    }
}

// The reading side of a transfer function that a test runs over a component to write chosen
// fields; the derived transfer's Transfer writes them and leaves every other field.
struct FieldWritingTransfer
{
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    int32_t GetFlags() const { return 0; }
    const Object* GetTransferredObject() const { return nullptr; }
    void SetVersion(int32_t) {}
    bool IsVersionAtMost(int32_t) const { return false; }
    void Align() {}
};

// Writes the render mode and the camera through the canvas's transfer function.
struct RenderModeTransfer : FieldWritingTransfer
{
    int32_t mode;
    InstanceID camera;
    template<typename T>
    void Transfer(T& value, const char* name, int32_t = 0)
    {
        if constexpr (std::is_same_v<T, int32_t>)
        {
            if (std::strcmp(name, "m_RenderMode") == 0)
                value = mode;
        }
        else if constexpr (std::is_same_v<T, PPtr<Camera>>)
        {
            if (std::strcmp(name, "m_Camera") == 0)
                value = PPtr<Camera>(camera);
        }
    }
};

inline void SetRenderMode(ScriptingObjectPtr canvas, int32_t mode, ScriptingObjectPtr camera)
{
    UI::Canvas* native = ScriptingObjectGetCachedPtr<UI::Canvas>(canvas);
    Object* cameraObject = camera != nullptr ? ScriptingObjectGetCachedPtr<Object>(camera) : nullptr;
    if (native == nullptr)
        return;
    RenderModeTransfer transfer{{}, mode, cameraObject != nullptr ? cameraObject->GetInstanceID() : kInstanceIDNone};
    native->Transfer(transfer);
}

// The runtime binds a call once per process: registered on first use, for every later user.
inline void RegisterEventNatives()
{
    static const bool registered = [] {
        ScriptingRegisterInternalCall("VuzadEngine.Display::GetRenderingExtImpl", reinterpret_cast<const void*>(&RenderingSize));
        ScriptingRegisterInternalCall("VuzadEngine.Display::GetSystemExtImpl", reinterpret_cast<const void*>(&SystemSize));
        ScriptingRegisterInternalCall("ScriptingTests.UIEventRaycastChecks::UpdateCanvasOrder", reinterpret_cast<const void*>(&UpdateCanvasOrder));
        ScriptingRegisterInternalCall("ScriptingTests.UIEventRaycastChecks::SetRenderMode", reinterpret_cast<const void*>(&SetRenderMode));
        return true;
    }();
    (void)registered;
}
} // namespace UIEventNativesTest
