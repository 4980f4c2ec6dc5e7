#pragma once
// Small operations the camera, render loops, image effects and shadows share: orthographic and
// viewport set-up on the device, pixel-rect rounding, point projection and unprojection,
// frustum-plane extraction, the billboard values of the device's view, and scopes that save and
// restore the device's matrices and, in stereo, its per-eye built-in parameters; and the rendering
// of a reflection probe through the reflection probes' shared camera.
#include <cstdint>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class ReflectionProbe;
class RenderTexture;

// Projection: orthographic x 0..1, y 0..1, depth near..far; view: identity.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane);
// Projection: orthographic over the rect, depth -1..100; view reset when asked.
void LoadPixelOrthoMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity);
// One eye's matrix of the named built-in matrix (nothing for a name that is none).
void SetStereoEyeMatrix(GfxDevice& device, int32_t eye, const char* name, const Matrix4x4f& matrix);
// RoundToPixelRect of the rect becomes the device viewport.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
// x' = floor(x + 0.5), y' likewise; width = trunc(x + width + 0.5) - x' and height likewise, where
// trunc converts to an unsigned integer (negative values give 0).
RectInt RoundToPixelRect(const Rectf& rect);

// Screen position and depth along the camera's forward axis of a world point; false and
// (0, 0, 0) when the point's clip w is within 1e-7 of 0.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectInt& viewport, Vector3f& result);
// The world point at distance (z) along the view through the screen point (x, y); false and
// (0, 0, 0) when the unprojection degenerates.
bool CameraUnProject(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
                     Vector3f& result);

// The world-to-view rotation of a cube face, faces in the order +X, -X, +Y, -Y, +Z, -Z.
Matrix4x4f GetCubeFaceRotation(int32_t face);
// Left, right, bottom, top, near and far planes of the matrix, each normalised.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The same with the far plane normalised with a length floor of 1e-16.
void ExtractProjectionPlanesSafeFar(const Matrix4x4f& matrix, Plane planes[6]);
// The planes of projection × view into the device's built-in state, marked changed.
void UpdateDeviceFrustumPlanes(GfxDevice& device);

class BillboardGlobalsScope;
// The billboard values of the device's view: its view matrix, the position it looks from and the
// current quality level's choice of facing the camera's position, set through the scope.
void SetBillboardCameraConstants(GfxDevice& device, BillboardGlobalsScope& billboards);

// Saves view and projection; restores projection and view and updates the device's frustum
// planes when it goes.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device)
        : DeviceViewProjMatricesState(device, false)
    {
    }
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

protected:
    DeviceViewProjMatricesState(GfxDevice& device, bool withWorld);

private:
    GfxDevice& m_Device;
    bool m_WithWorld;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Saves world, view and projection; restores projection, view and then world, and updates the
// frustum planes.
class DeviceMVPMatricesState : public DeviceViewProjMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device)
        : DeviceViewProjMatricesState(device, true)
    {
    }
};

// In a stereo mode of the device, saves the eyes' block of built-in shader parameters (their
// matrices as the shaders see them) and puts it back when it goes; outside stereo it does nothing.
class DeviceBuiltinParamsScope
{
public:
    explicit DeviceBuiltinParamsScope(GfxDevice& device);
    ~DeviceBuiltinParamsScope();
    DeviceBuiltinParamsScope(const DeviceBuiltinParamsScope&) = delete;
    DeviceBuiltinParamsScope& operator=(const DeviceBuiltinParamsScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Pushed;
};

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
