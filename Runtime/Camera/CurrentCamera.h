#pragma once
// What render targets, temporary render textures and grabs need of the camera that is rendering
// now: its pixel rectangle, normalized viewport rectangle, HDR and dynamic-resolution settings and
// the XR eye texture it renders into; and what a blit without a source needs of the render
// manager's current camera: the rectangle it renders into. The camera code installs the queries
// with SetCurrentCameraQuery and SetCurrentCameraTargetRectQuery; without them no camera is
// rendering or current. Main thread.
#include <cstdint>
#include "Runtime/Math/Rect.h"

struct CurrentCameraState
{
    Rectf pixelRect;
    Rectf normalizedViewport{0.0f, 0.0f, 1.0f, 1.0f};
    // HDR as the camera renders it: its own flag and the graphics tier's.
    bool hdr = false;
    bool allowDynamicResolution = false;
    // The XR eye texture's size when the camera renders through the XR device, else 0 × 0.
    int32_t xrEyeTextureWidth = 0;
    int32_t xrEyeTextureHeight = 0;
};

// Fills the state and answers true while a camera renders.
typedef bool (*CurrentCameraQuery)(CurrentCameraState& state);

inline CurrentCameraQuery& CurrentCameraQuerySlot()
{
    static CurrentCameraQuery s_Query = nullptr;
    return s_Query;
}
inline void SetCurrentCameraQuery(CurrentCameraQuery query)
{
    CurrentCameraQuerySlot() = query;
}
inline bool GetRenderingCamera(CurrentCameraState& state)
{
    const CurrentCameraQuery query = CurrentCameraQuerySlot();
    return query != nullptr && query(state);
}

// The render-target rectangle of the render manager's current camera, rendering or not; false
// without a current camera.
typedef bool (*CurrentCameraTargetRectQuery)(Rectf& rect);

inline CurrentCameraTargetRectQuery& CurrentCameraTargetRectQuerySlot()
{
    static CurrentCameraTargetRectQuery s_Query = nullptr;
    return s_Query;
}
inline void SetCurrentCameraTargetRectQuery(CurrentCameraTargetRectQuery query)
{
    CurrentCameraTargetRectQuerySlot() = query;
}
inline bool GetCurrentCameraTargetRect(Rectf& rect)
{
    const CurrentCameraTargetRectQuery query = CurrentCameraTargetRectQuerySlot();
    return query != nullptr && query(rect);
}
