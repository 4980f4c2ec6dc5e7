#pragma once
// The device's matrices and viewport set up and saved: orthographic projections, the viewport of a
// rect rounded to pixels, per-eye matrices, frustum planes from a projection, and scopes that save
// and restore the device's matrices and, in stereo, its per-eye built-in parameters.
#include <cstdint>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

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

// Left, right, bottom, top, near and far planes of the matrix, each normalised.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The same with the far plane normalised with a length floor of 1e-16.
void ExtractProjectionPlanesSafeFar(const Matrix4x4f& matrix, Plane planes[6]);
// The planes of projection × view into the device's built-in state, marked changed.
void UpdateDeviceFrustumPlanes(GfxDevice& device);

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
