#pragma once
// What render targets and temporary render textures need of the camera that is rendering now:
// its pixel rectangle and its normalized viewport rectangle. The camera code installs the query
// with SetCurrentCameraQuery; without one no camera is rendering. Main thread.
#include "Runtime/Math/Rect.h"

struct CurrentCameraState
{
    Rectf pixelRect;
    Rectf normalizedViewport{0.0f, 0.0f, 1.0f, 1.0f};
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
