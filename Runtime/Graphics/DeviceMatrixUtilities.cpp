/*
 * Computes matrices, viewports and frustum planes and hands them to the graphics device. Plane
 * extraction combines rows of a projection or view-projection matrix, and
 * UpdateDeviceFrustumPlanes feeds it from the device's current matrices. The scope classes copy
 * device state when constructed and put it back when destroyed, so they must be nested like the
 * changes they enclose. The frustum planes derive from projection and view and are therefore
 * recomputed after both are restored.
 */
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include <algorithm>
#include <cmath>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// floor(v + 0.5) as the truncation of v + 0.5, moved down first when it is negative.
int32_t RoundToPixel(float v)
{
    float shifted = v + 0.5f;
    // The conversion to int cuts towards zero, which would round negative values up. For -2.2 the
    // sum is -1.7; lowered to about -2.7 it is cut to -2, where -1.7 would have given -1.
    if (shifted < 0.0f)
        shifted -= 0.99999994f;
    return int32_t(shifted);
}

// A float to an unsigned integer: negative values give 0.
uint32_t TruncateUnsigned(float v)
{
    return v <= 0.0f ? 0u : uint32_t(v);
}

// Adds the given row to the last one, or subtracts it, which gives the plane where clip coordinate
// and w meet at one side of the clip volume. All four terms are divided by the normal's length, so
// the fourth becomes a distance. A lengthFloor of 0 changes nothing.
Plane PlaneFromRows(const Matrix4x4f& m, int row, float sign, float lengthFloor)
{
    float a = m.Get(3, 0) + sign * m.Get(row, 0);
    float b = m.Get(3, 1) + sign * m.Get(row, 1);
    float c = m.Get(3, 2) + sign * m.Get(row, 2);
    float d = m.Get(3, 3) + sign * m.Get(row, 3);
    const float length = std::max(std::sqrt(a * a + b * b + c * c), lengthFloor);
    return Plane(a / length, b / length, c / length, d / length);
}

void ExtractPlanes(const Matrix4x4f& m, Plane planes[6], float farLengthFloor)
{
    planes[0] = PlaneFromRows(m, 0, 1.0f, 0.0f);
    planes[1] = PlaneFromRows(m, 0, -1.0f, 0.0f);
    planes[2] = PlaneFromRows(m, 1, 1.0f, 0.0f);
    planes[3] = PlaneFromRows(m, 1, -1.0f, 0.0f);
    planes[4] = PlaneFromRows(m, 2, 1.0f, 0.0f);
    planes[5] = PlaneFromRows(m, 2, -1.0f, farLengthFloor);
}
} // namespace

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(kMatrix4x4Identity);
}

void LoadPixelOrthoMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setViewToIdentity)
        device.SetViewMatrix(kMatrix4x4Identity);
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    device.SetViewport(RoundToPixelRect(rect));
}

RectInt RoundToPixelRect(const Rectf& rect)
{
    RectInt result;
    result.x = RoundToPixel(rect.x);
    result.y = RoundToPixel(rect.y);
    // The far edge is rounded, not the width, so rects that share an edge still meet: x 10.4 and
    // width 5.3 give 10 and edge 16, hence width 6. With a negative x the unsigned subtraction
    // wraps and the cast brings it back: edge 7 minus -3 is 10.
    result.width = int32_t(TruncateUnsigned(rect.x + rect.width + 0.5f) - uint32_t(result.x));
    result.height = int32_t(TruncateUnsigned(rect.y + rect.height + 0.5f) - uint32_t(result.y));
    return result;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6])
{
    ExtractPlanes(matrix, planes, 0.0f);
}

void ExtractProjectionPlanesSafeFar(const Matrix4x4f& matrix, Plane planes[6])
{
    // A perspective projection without a far limit has the same first three terms in its last two
    // rows, so the far normal is zero. The floor avoids dividing by zero there.
    ExtractPlanes(matrix, planes, 1e-16f);
}

void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection = device.GetProjectionMatrix();
    viewProjection.MultiplyInPlace(device.GetViewMatrix());
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    device.SetFrustumPlanes(planes);
}

// The world matrix is copied in either case; withWorld only decides whether the destructor puts it
// back.
DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device, bool withWorld)
    : m_Device(device)
    , m_WithWorld(withWorld)
    , m_World(device.GetWorldMatrix())
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    if (m_WithWorld)
        m_Device.SetWorldMatrix(m_World);
    UpdateDeviceFrustumPlanes(m_Device);
}

DeviceBuiltinParamsScope::DeviceBuiltinParamsScope(GfxDevice& device)
    : m_Device(device)
    , m_Pushed(device.GetState().stereoMode != 0)
{
    if (m_Pushed)
        m_Device.PushStereoMatrices();
}

DeviceBuiltinParamsScope::~DeviceBuiltinParamsScope()
{
    if (m_Pushed)
        m_Device.PopStereoMatrices();
}

void SetStereoEyeMatrix(GfxDevice& device, int32_t eye, const char* name, const Matrix4x4f& matrix)
{
    int32_t kind = 0;
    if (FindBuiltinMatrix(name, kind))
        device.SetStereoMatrix(eye, kind, matrix);
}
