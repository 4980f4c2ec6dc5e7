#pragma once
// For tests of cube-map rendering: a camera-start hook that records the view each face renders
// with and picks the camera's clear colour from its forward axis (+X red, -X green, +Y blue, -Y
// yellow, +Z magenta, -Z cyan), so that each face's pixels tell which direction it looked in.
#include <cstdint>
#include <vector>
#include "Runtime/Camera/Camera.h"

namespace cubemap_test
{
struct FaceView
{
    float fieldOfView;
    float aspect;
};

inline std::vector<FaceView>& FaceViews()
{
    static std::vector<FaceView> views;
    return views;
}

// RGBA bytes per face, faces in the order +X, -X, +Y, -Y, +Z, -Z.
inline const std::vector<uint8_t>& DirectionColour(int32_t face)
{
    static const std::vector<uint8_t> colours[6] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};
    return colours[face];
}

inline void ClearAlongTheViewDirection(Camera* camera)
{
    FaceViews().push_back({camera->GetFieldOfView(), camera->GetAspect()});
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const float forward[3] = {-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)};
    for (int32_t axis = 0; axis < 3; ++axis)
        if (forward[axis] > 0.5f || forward[axis] < -0.5f)
        {
            const std::vector<uint8_t>& colour = DirectionColour(axis * 2 + (forward[axis] < 0 ? 1 : 0));
            camera->SetBackgroundColor(ColorRGBAf(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f));
        }
}
}
