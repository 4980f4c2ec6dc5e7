// Stereo rendering of a camera for the XR device: the eye loop and the single-pass render, the
// device's stereo mode with its keyword and per-eye matrices, and the XR queries the camera makes.
// Nothing here runs without an XR device.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The device's stereo mode and the keyword of a render's stereo flags; mode 0 without one.
struct StereoModeOfFlags
{
    // The value for SetSinglePassStereo, numbered like the XR device's own modes: 1 single-pass, 2
    // instancing, 3 multiview.
    int32_t deviceMode;
    const char* keyword;
};

// With several stereo flags set the first match wins, instancing before multiview before
// single-pass. BeginStereo and EndStereo each work the mode out from their flags, so both must be
// given the same ones.
StereoModeOfFlags ModeOfFlags(uint32_t flags)
{
    if ((flags & kCameraRenderStereoInstancing) != 0)
        return {2, "STEREO_INSTANCING_ON"};
    if ((flags & kCameraRenderStereoMultiView) != 0)
        return {3, "STEREO_MULTIVIEW_ON"};
    // The single-pass flag draws eye by eye into the eyes' viewports.
    if ((flags & kCameraRenderSinglePassStereo) != 0)
        return {1, "VUZAD_SINGLE_PASS_STEREO"};
    return {0, nullptr};
}

// The render flag of the XR device's stereo rendering mode (1, 2, 3); 0 for the eye loop.
uint32_t RenderFlagOfXRMode(int32_t mode)
{
    switch (mode)
    {
        case 1: return kCameraRenderSinglePassStereo;
        case 2: return kCameraRenderStereoInstancing;
        case 3: return kCameraRenderStereoMultiView;
        // Mode 0 and any unknown mode end up in the eye loop, because StereoRender takes the
        // single-pass path only for a flag other than 0.
        default: return 0;
    }
}

void SetGlobalKeyword(const char* name, bool enabled)
{
    ShaderGlobalKeywordMap* keywords = GetShaderGlobalKeywordMap();
    if (name == nullptr || keywords == nullptr || !HasGlobalPassContext())
        return;
    // Create is also the lookup: enabling and disabling both go through it and rely on getting the
    // same index for the same name.
    const int32_t index = keywords->Create(name);
    if (index < 0)
        return;
    if (enabled)
        GetGlobalPassContext().keywords.Enable(index);
    else
        GetGlobalPassContext().keywords.Disable(index);
}

// The translation of the inverted view matrix is the viewer's position in world space.
Vector3f PositionOfView(const Matrix4x4f& view)
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(view, inverse);
    return inverse.GetPosition();
}

// Returns lhs * rhs, so rhs is applied first: the culling matrix is built as projection times
// view.
Matrix4x4f Multiply(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f result = lhs;
    result.MultiplyInPlace(rhs);
    return result;
}
}

float Camera::GetStereoSeparation() const
{
    float separation = m_StereoSeparation;
    // The camera's own value goes in and stays when the device supplies none. With views set
    // explicitly (mode 1) the device is not asked, so a camera at 0.022 keeps 0.022 even if the
    // device reports 0.064.
    if (const IVRDevice* device = GetIVRDevice(); device != nullptr && m_StereoViewMode != 1 && GetStereoEnabled())
        device->GetStereoSeparation(separation);
    return separation;
}

// Asks the device whatever the view mode is. CanCullStereoEyesTogether needs this, because
// StereoRender calls it for cameras in mode 1, for which GetStereoSeparation would give the
// camera's own value.
float Camera::GetXRStereoSeparation() const
{
    float separation = m_StereoSeparation;
    if (const IVRDevice* device = GetIVRDevice())
        device->GetStereoSeparation(separation);
    return separation;
}

bool Camera::GetXRSinglePass() const
{
    const IVRDevice* device = GetIVRDevice();
    return device != nullptr && RenderFlagOfXRMode(device->GetStereoRenderingMode()) != 0;
}

int32_t Camera::GetXREyeTextureDimension() const
{
    // The device pointer needs no check of its own: GetXRSinglePass is true only when there is a
    // device.
    return GetXRSinglePass() ? GetIVRDevice()->GetEyeTextureDimension() : 0;
}

bool Camera::CanCullStereoEyesTogether() const
{
    const IVRDevice* device = GetIVRDevice();
    if (device == nullptr)
        return false;
    // Each eye must lie within half the eye distance (in world units) of the combined culling
    // view's origin, so that the combined frustum, which holds both eyes' frusta, culls for both.
    const float tolerance = GetXRStereoSeparation() * 0.5f + 0.001f;
    float worldScale = 1.0f;
    if (Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr)
    {
        const Vector3f scale = transform->GetWorldScaleLossy();
        // The largest axis counts, by its absolute value, so a mirrored camera does not get a
        // negative limit.
        worldScale = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    }
    // For a separation of 0.064 the limit is 0.032 + 0.001 = 0.033 at scale 1 and 0.33 at scale
    // 10. A culling view moved 0.01 along z from the middle of the eyes is about 0.0335 from each:
    // too far at scale 1, close enough at scale 10.
    const float limit = tolerance * worldScale;
    const Matrix4x4f cameraView = GetWorldToCameraMatrix();
    Matrix4x4f cullView, cullProjection;
    device->GetCullingMatrices(cameraView, m_NearClip, m_FarClip, cullView, cullProjection);
    const Vector3f origin = PositionOfView(cullView);
    // Both eyes are tested, even when the camera's eye mask names only one.
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f eyeView;
        device->GetEyeViewMatrix(eye, cameraView, eyeView);
        if (SqrMagnitude(PositionOfView(eyeView) - origin) > limit * limit)
            return false;
    }
    return true;
}

void Camera::BeginStereo(uint32_t flags)
{
    const StereoModeOfFlags mode = ModeOfFlags(flags);
    GfxDevice* device = GetGfxDevice();
    if (mode.deviceMode == 0 || device == nullptr)
        return;
    device->SetSinglePassStereo(mode.deviceMode);
    SetGlobalKeyword(mode.keyword, true);
    // The mode is read back from the device, so the eye matrices are set up only if it really went
    // into stereo.
    if (device->GetState().stereoMode != 0)
        SetupStereoEyeMatrices(GetUsesDynamicResolution());
}

// Undoes the mode and the keyword of BeginStereo; the eye matrices stay on the device until the
// next setup writes them.
void Camera::EndStereo(uint32_t flags)
{
    const StereoModeOfFlags mode = ModeOfFlags(flags);
    GfxDevice* device = GetGfxDevice();
    if (mode.deviceMode == 0 || device == nullptr)
        return;
    device->SetSinglePassStereo(0);
    SetGlobalKeyword(mode.keyword, false);
}

// Needs a graphics device, which the callers have to make sure of. The XR device may be absent;
// the eyes then get the device's current viewport.
void Camera::SetupStereoEyeMatrices(bool dynamicScaling)
{
    GfxDevice& device = *GetGfxDevice();
    const IVRDevice* xr = GetIVRDevice();
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        // Bit 0 of the mask is the left eye and bit 1 the right; the matrices and viewport of an
        // eye outside the mask are left as they were.
        if ((m_TargetEye & (1 << eye)) == 0)
            continue;
        const Matrix4x4f projection = GetStereoProjectionMatrix(eye);
        const Matrix4x4f view = GetStereoViewMatrix(eye);
        Matrix4x4f inverseProjection, cameraToWorld;
        Matrix4x4f::InvertGeneral(projection, inverseProjection);
        // Negates the view's z row: a point at view z -5 gets z 5 here. The view matrix itself
        // goes to the device unflipped.
        const Matrix4x4f worldToCamera = Multiply(flipZ, view);
        Matrix4x4f::InvertGeneral(worldToCamera, cameraToWorld);
        SetStereoEyeMatrix(device, eye, "glstate_matrix_projection", projection);
        SetStereoEyeMatrix(device, eye, "vuzad_MatrixV", view);
        SetStereoEyeMatrix(device, eye, "vuzad_CameraProjection", projection);
        SetStereoEyeMatrix(device, eye, "vuzad_CameraInvProjection", inverseProjection);
        SetStereoEyeMatrix(device, eye, "vuzad_WorldToCamera", worldToCamera);
        SetStereoEyeMatrix(device, eye, "vuzad_CameraToWorld", cameraToWorld);

        RectInt viewport = device.GetViewport();
        Rectf fraction;
        if (xr != nullptr && xr->GetEyeViewport(eye, fraction))
        {
            // The device gives fractions of the target: on a 64 x 32 target, x 0.5 and width 0.5
            // become pixel 32 and 32 pixels.
            const Rectf target = GetCameraTargetRect(false);
            Rectf pixels(fraction.x * target.width, fraction.y * target.height, fraction.width * target.width, fraction.height * target.height);
            if (dynamicScaling)
            {
                // The lower bound keeps the division away from zero. Only the size is divided, not
                // the position, and it is rounded up: 32 / 0.3 = 106.7 becomes 107.
                const float scale = std::max(xr->GetRenderScale(), 0.01f);
                pixels.width = std::ceil(pixels.width / scale);
                pixels.height = std::ceil(pixels.height / scale);
            }
            // Adding 0.5 before the floor rounds to the nearest pixel; a plain cast would cut 31.9
            // down to 31.
            viewport = RectInt{int32_t(std::floor(pixels.x + 0.5f)),
                               int32_t(std::floor(pixels.y + 0.5f)),
                               int32_t(std::floor(pixels.width + 0.5f)),
                               int32_t(std::floor(pixels.height + 0.5f))};
        }
        device.SetStereoEyeViewport(eye, viewport);
    }
}

void Camera::DefaultPerformEyeRenderFunction(Camera& camera, CullResults& results, uint32_t flags)
{
    // Taken anew on each call, so that the parameters hold the matrices StereoRender has just set
    // for this eye.
    const CameraRenderingParams params = camera.ExtractCameraRenderingParams();
    camera.Render(results, GetGlobalPassContext(), &params, flags, &Camera::DefaultPerformRenderFunction);
}

void Camera::StereoRender(uint32_t flags, CameraPerformEyeRenderFunction perform)
{
    IVRDevice* xr = GetIVRDevice();
    GfxDevice* device = GetGfxDevice();
    if (perform == nullptr || xr == nullptr || device == nullptr)
        return;
    // The rendering flag keeps scripts from rendering the camera while its eyes are prepared; it is
    // lifted around each eye's render, which takes it itself.
    m_IsRendering = true;
    auto performEye = [&](CullResults& results, uint32_t eyeFlags) {
        m_IsRendering = false;
        perform(*this, results, eyeFlags);
        m_IsRendering = true;
    };
    MatrixState savedMatrices;
    GetMatrixState(savedMatrices);
    const RectInt savedViewport = device->GetViewport();

    // Views set explicitly (mode 1) are marked as set by the stereo render once one cull can serve
    // both eyes. Mode 0 is left alone, and nothing here turns 2 back into 1.
    if (m_StereoViewMode != 0 && CanCullStereoEyesTogether())
        m_StereoViewMode = 2;
    SetAspect(xr->GetAspect(m_TargetEye, m_NormalizedViewPortRect));
    const bool singlePass = GetXRSinglePass();
    xr->SetSinglePassActive(singlePass);

    if (singlePass)
    {
        // One cull from the combined culling view, then the camera's own view for the render.
        const bool savedImplicitCulling = m_ImplicitCullingMatrix;
        // SetCullingMatrix below overwrites the camera's culling matrix, so the matrix and its
        // implicit flag are kept here and put back right after the cull.
        const Matrix4x4f savedCulling = m_CullingMatrix;
        Matrix4x4f cullView, cullProjection;
        xr->GetCullingMatrices(GetWorldToCameraMatrix(), m_NearClip, m_FarClip, cullView, cullProjection);
        SetWorldToCameraMatrix(cullView);
        SetCullingMatrix(Multiply(cullProjection, cullView));
        CullResults results;
        Cull(results, CullResults::kCullStereo);
        m_ImplicitCullingMatrix = savedImplicitCulling;
        m_CullingMatrix = savedCulling;
        SetMatrixState(savedMatrices);
        device->SetStereoActiveEyes(m_TargetEye);
        // The added flag is what BeginStereo and EndStereo later turn into the device's mode and
        // keyword.
        performEye(results, flags | RenderFlagOfXRMode(xr->GetStereoRenderingMode()));
        // Index 2 stands for both eyes at once; 0 and 1 are the single eyes in the loop below.
        xr->EndEye(2);
    }
    else
    {
        auto renderView = [&](int32_t eye, const Matrix4x4f& view, const Matrix4x4f& projection) {
            xr->BeginEye(eye);
            SetProjectionMatrix(projection);
            SetWorldToCameraMatrix(view);
            CullResults results;
            Cull(results);
            performEye(results, flags | kCameraRenderKeepState);
            xr->EndEye(eye);
            device->SetViewport(savedViewport);
            // The matrices must be back before the next view is worked out: the eye views and
            // further views derive from the camera's current matrix, so the right eye would
            // otherwise be offset from the left one.
            SetMatrixState(savedMatrices);
        };
        for (int32_t eye = 0; eye < 2; ++eye)
            if ((m_TargetEye & (1 << eye)) != 0)
                renderView(eye, GetStereoViewMatrix(eye), GetStereoProjectionMatrix(eye));
        // Further views are drawn after the eyes, whatever the eye mask says, and only on this
        // path.
        const int32_t further = xr->GetFurtherViewCount();
        for (int32_t index = 0; index < further; ++index)
        {
            Matrix4x4f view, projection;
            xr->GetFurtherView(index, GetWorldToCameraMatrix(), m_NearClip, m_FarClip, view, projection);
            // Further views are numbered from 3, behind the two eyes and the index of the
            // single-pass render.
            renderView(3 + index, view, projection);
        }
    }

    // Cleared only after the last view, since every view draws the same intermediate renderers.
    GetIntermediateRendererManager()->ClearCamera(GetInstanceID(), 0);
    SetTargetTexture(nullptr);
    m_CurrentTargetTexture = RenderTexture::EnsureCreated(m_TargetTexture.Get());
    ActivateTarget();
    device->SetViewport(savedViewport);
    SetMatrixState(savedMatrices);
    ResetAspect();
    m_IsRendering = false;
}
