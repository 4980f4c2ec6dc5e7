#pragma once
// Small operations the camera, render loops, image effects and shadows share: point projection and
// unprojection, cube-face rotations, the billboard values of the device's view, and the rendering
// of a reflection probe through the reflection probes' shared camera; with the device's matrix and
// viewport helpers of the graphics resources.
#include <cstdint>
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class ReflectionProbe;
class RenderTexture;

// Screen position and depth along the camera's forward axis of a world point; false and
// (0, 0, 0) when the point's clip w is within 1e-7 of 0.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectInt& viewport, Vector3f& result);
// The world point at distance (z) along the view through the screen point (x, y); false and
// (0, 0, 0) when the unprojection degenerates.
bool CameraUnProject(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
                     Vector3f& result);

// The world-to-view rotation of a cube face, faces in the order +X, -X, +Y, -Y, +Z, -Z.
Matrix4x4f GetCubeFaceRotation(int32_t face);
class BillboardGlobalsScope;
// The billboard values of the device's view: its view matrix, the position it looks from and the
// current quality level's choice of facing the camera's position, set through the scope.
void SetBillboardCameraConstants(GfxDevice& device, BillboardGlobalsScope& billboards);

// A reflection-probe render request: the texture the probe is rendered into (a cube for a cube
// probe, 2D for a flat one) and a second texture made the same way, the scratch of the mip
// filtering.
struct ReflectionProbeRenderState
{
    RenderTexture* targetTexture = nullptr;
    RenderTexture* secondTexture = nullptr;
};

// Renders the probe into the state's target with the reflection probes' shared camera: a flat
// probe (kind 1) with one orthographic capture along its forward axis; a cube probe, or no probe
// (the skybox alone), into the faces of the mask (bit i: cube face i); other kinds render nothing.
// False when nothing was rendered (another kind, no camera, no target).
bool RenderReflectionProbe(ReflectionProbeRenderState& state, ReflectionProbe* probe, int32_t faceMask, bool useOcclusionCulling);
// The number of cube reflection-probe renders running now (0 outside them).
int32_t GetReflectionProbeRendersInProgress();
// Convolves the mips firstMip..lastMip (lastMip < 0: to the end) of the state's target in
// ping-pong with its second texture, for the faces of the mask, when the target is a cube with
// more than one mip level, and answers the convolution's result (-1: a shader is missing);
// otherwise 0, nothing drawn. scratchValid: the second texture holds level firstMip - 1 already.
int32_t FilterReflectionProbeMips(const ReflectionProbeRenderState& state, bool scratchValid, int32_t faceMask, int32_t firstMip, int32_t lastMip,
                                  bool finalize);
