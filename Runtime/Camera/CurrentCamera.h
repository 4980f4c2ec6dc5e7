#pragma once
// What render targets, temporary render textures and grabs need of the camera that is rendering
// now: its pixel rectangle, normalized viewport rectangle, HDR and dynamic-resolution settings and
// the XR eye texture it renders into. The camera code installs the query
// with SetCurrentCameraQuery; without one no camera is rendering. Main thread.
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
