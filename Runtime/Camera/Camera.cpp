/*
 * Keeps a camera's settings and turns them on demand into the pixel rectangle and the view,
 * projection and culling matrices that rendering uses. A matrix is either implicit, built from the
 * transform and lens settings, or explicit, as a caller set it; setters mark the projections dirty
 * and the getters rebuild them. While the aspect is implicit it is worked out again when the
 * viewport or target changes, and in physical mode the gate fit has to follow it. An active camera
 * is taken out of the render manager and added again when its depth or target changes.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Camera.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/Camera/CameraScripting.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

VZ_DEFINE_OBJECT_CLASS(Camera)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace
{
// Holds every camera from its constructor until Teardown, whether active or not; the render
// manager's lists hold only the cameras added to it. The order means nothing, because removal
// moves the last entry.
RuntimeStatic<dynamic_array<Camera*>> s_AllCameras(kMemRenderer, 16, "Managers", "AllCameras");

// 360 / pi: twice the arc tangent in degrees.
constexpr float kTwoAtanToDegrees = 114.59156f;
// Both limits keep the tangent of the half angle usable: at 0 degrees the projection's scale would
// be infinite, and at 180 the half angle of 90 has no tangent.
constexpr float kMinFieldOfView = 1e-5f;
constexpr float kMaxFieldOfView = 179.0f;

float ClampFieldOfView(float value)
{
    return std::min(std::max(value, kMinFieldOfView), kMaxFieldOfView);
}

// The camera that is rendering now, for the render targets and temporary textures.
bool QueryRenderingCamera(CurrentCameraState& state)
{
    // A current camera is not enough here: it must also be in the middle of rendering.
    // QueryCurrentCameraTargetRect below accepts any current camera. When the answer is false,
    // state is left untouched.
    const RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || !camera->IsRendering())
        return false;
    state.pixelRect = camera->GetPixelRect();
    state.normalizedViewport = camera->GetNormalizedViewportRect();
    state.hdr = camera->GetHDR() && TierUsesHDR();
    state.allowDynamicResolution = camera->GetAllowDynamicResolution();
    const IVRDevice* device = GetIVRDevice();
    const bool throughXR = device != nullptr && camera->GetStereoEnabled();
    // Sizes of zero tell the caller that the camera doesn't draw through the XR device.
    state.xrEyeTextureWidth = throughXR ? device->GetEyeTextureWidth() : 0;
    state.xrEyeTextureHeight = throughXR ? device->GetEyeTextureHeight() : 0;
    return true;
}

bool QueryCurrentCameraTargetRect(Rectf& rect)
{
    const RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    rect = camera->GetRenderTargetRect();
    return true;
}

// The right-hand matrix acts on a point first, so a world-to-clip matrix is Multiply(projection,
// view).
Matrix4x4f Multiply(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f result = lhs;
    result.MultiplyInPlace(rhs);
    return result;
}

// The physical lens projection; shift is a copy the fit adjusts.
Matrix4x4f PhysicalProjection(Vector2f sensor, Vector2f shift, int32_t gateFit, float focal, float nearPlane, float farPlane, float aspect)
{
    // Compares the target's aspect with the sensor's: a 36 x 24 sensor and a 16:9 target give 24 *
    // 1.778 / 36 = 1.185, a target wider than the sensor. At exactly 1 the shapes agree and no fit
    // is needed.
    const float ratio = sensor.y * aspect / sensor.x;
    if (ratio == 1.0f)
        gateFit = Camera::kGateFitNone;
    Matrix4x4f m;
    // Fill uses the sensor's full width when the target is wider, so the picture is cropped at top
    // and bottom; overscan does so when the target is narrower, so the view reaches past the
    // sensor's height.
    const bool horizontal = gateFit == Camera::kGateFitHorizontal || (gateFit == Camera::kGateFitFill && ratio > 1.0f) ||
                            (gateFit == Camera::kGateFitOverscan && ratio < 1.0f);
    if (horizontal)
    {
        // The width is kept and the visible height follows from the aspect: 36 / 1.778 = 20.25,
        // which at a focal length of 50 is about 22.9 degrees. The shift is a fraction of the
        // sensor's height, so it grows by the ratio to remain the same distance on the smaller
        // visible height.
        const float fov = std::atan((sensor.x / aspect) * 0.5f / focal) * kTwoAtanToDegrees;
        shift.y *= ratio;
        m.SetPerspective(fov, aspect, nearPlane, farPlane);
    }
    else
    {
        const float fov = std::atan(sensor.y * 0.5f / focal) * kTwoAtanToDegrees;
        const bool vertical = gateFit == Camera::kGateFitVertical || (gateFit == Camera::kGateFitFill && ratio < 1.0f) ||
                              (gateFit == Camera::kGateFitOverscan && ratio > 1.0f);
        // The height is kept here and the visible width is ratio times the sensor's, so the
        // horizontal shift shrinks by that factor.
        if (vertical)
            shift.x /= ratio;
        // Without a fit the sensor's own aspect is used, and the picture is stretched to the
        // target when the two differ.
        m.SetPerspective(fov, vertical ? aspect : sensor.x / sensor.y, nearPlane, farPlane);
    }
    // Clip space is 2 units wide, so a shift of 0.5 moves the picture by 1, half its width. This
    // must follow SetPerspective, which sets up the whole matrix.
    m.Get(0, 2) = 2.0f * shift.x;
    m.Get(1, 2) = 2.0f * shift.y;
    return m;
}
}

// The viewport starts with no size, so IsValidToRender turns the camera down until Reset or
// another write gives it one.
Camera::Camera(MemLabelId label)
    : Behaviour(label)
    , m_ProjectionMatrixMode(kProjectionImplicit)
    , m_GateFitMode(kGateFitHorizontal)
    , m_SensorSize(36.0f, 24.0f)
    , m_LensShift(0.0f, 0.0f)
    , m_FocalLength(50.0f)
    , m_NormalizedViewPortRect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_TargetDisplay(0)
    , m_TargetEye(3)
    , m_HDR(true)
    , m_AllowMSAA(true)
    , m_AllowDynamicResolution(false)
    , m_ForceIntoRT(false)
    , m_OcclusionCulling(true)
    , m_StereoConvergence(10.0f)
    , m_StereoSeparation(0.022f)
    , m_EventMask(0xFFFFFFFFu)
    , m_DepthTextureMode(0)
    , m_CameraType(1)
    , m_Aspect(1.0f)
    , m_ImplicitAspect(true)
    , m_WorldToCamera(kMatrix4x4Identity)
    , m_ImplicitWorldToCamera(true)
    , m_Projection(kMatrix4x4Identity)
    , m_ProjectionDirty(true)
    , m_NonJitteredProjection(kMatrix4x4Identity)
    , m_ImplicitNonJitteredProjection(true)
    , m_NonJitteredProjectionDirty(true)
    , m_WorldToClip(kMatrix4x4Identity)
    , m_CullingMatrix(kMatrix4x4Identity)
    , m_ImplicitCullingMatrix(true)
    , m_StereoViewMode(0)
    , m_ImplicitStereoProjection(true)
    , m_TargetColorBufferCount(1)
    , m_CurrentTargetTexture(nullptr)
    , m_LayerCullSpherical(false)
    , m_OverrideSceneCullingMask(0)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_PreviousViewProjection(kMatrix4x4Identity)
    , m_CurrentViewProjection(kMatrix4x4Identity)
    , m_GateFittedFieldOfView(60.0f)
    , m_GateFittedLensShift(0.0f, 0.0f)
    , m_StereoToTarget(false)
    , m_IsRendering(false)
    , m_IsRenderingFromScript(false)
    , m_IsCulling(false)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    for (int eye = 0; eye < 2; ++eye)
        m_StereoView[eye] = m_StereoProjection[eye] = m_StereoViewProjection[eye] = kMatrix4x4Identity;
    for (int i = 0; i < kMaxColorBuffers; ++i)
        m_TargetBufferOwners[i] = nullptr;
    std::fill(std::begin(m_LayerCullDistances), std::end(m_LayerCullDistances), 0.0f);
    // These defaults hold only when there are no graphics settings yet; otherwise the copy below
    // replaces them.
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    CopyTransparencySortSettings();
    // The camera owns the render loop and the rendering events until its destructor; Teardown only
    // empties the events.
    m_RenderLoop = CreateRenderLoop(*this);
    m_RenderingEvents = VZ_NEW(RenderingEvents, label)(label, kCameraEventCount);
    s_AllCameras->push_back(this);
}

Camera::~Camera()
{
    DestroyRenderLoop(m_RenderLoop);
    VZ_DELETE(m_RenderingEvents, GetMemoryLabel());
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

void Camera::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Camera>(row, false);
    registration.initializeClass = &Camera::InitializeClass;
    registration.cleanupClass = &Camera::CleanupClass;
    RegisterClassType(registration);
}

// Lower-level code has no access to the camera class, so it reaches the current camera through the
// query functions installed here.
void Camera::InitializeClass()
{
    SetRenderTextureDestroyedCallback(&Camera::CheckReleasedTargetTexture);
    SetCurrentCameraQuery(&QueryRenderingCamera);
    SetCurrentCameraTargetRectQuery(&QueryCurrentCameraTargetRect);
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterCameraAnimationBinding();
    InstallCameraScripting();
}

// The callbacks go back to null so that textures and render targets don't call into the class once
// it has been cleaned up.
void Camera::CleanupClass()
{
    SetRenderTextureDestroyedCallback(nullptr);
    SetCurrentCameraQuery(nullptr);
    SetCurrentCameraTargetRectQuery(nullptr);
    RemoveCameraScripting();
    CleanupCameraAnimationBinding();
}

const dynamic_array<Camera*>& Camera::GetAllCamerasArray()
{
    return *s_AllCameras;
}

void Camera::Teardown()
{
    m_RenderingEvents->ReleaseAll();
    ReleaseTemporaryTextures();
    if (RenderTexture* texture = m_TargetTexture.Get())
        texture->Release();
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
        lod->RemoveCamera(GetInstanceID());
    dynamic_array<Camera*>& all = *s_AllCameras;
    auto found = std::find(all.begin(), all.end(), this);
    // The last camera fills the gap, which avoids moving the others but changes the order. A
    // camera that is not in the list is left alone.
    if (found != all.end())
    {
        *found = all.back();
        all.pop_back();
    }
    // Cameras left to the process's end may outlive the manager of immediate draws.
    if (GetInstanceID() != kInstanceIDNone)
        if (IntermediateRendererManager* manager = GetIntermediateRendererManager())
            manager->RemoveCamera(GetInstanceID());
    Super::Teardown();
}

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_ProjectionMatrixMode = kProjectionImplicit;
    m_GateFitMode = kGateFitHorizontal;
    m_SensorSize = Vector2f(36.0f, 24.0f);
    m_LensShift = Vector2f(0.0f, 0.0f);
    m_FocalLength = 50.0f;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_RenderingPath = -1;
    m_TargetTexture = nullptr;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_HDR = true;
    m_AllowMSAA = true;
    m_AllowDynamicResolution = false;
    m_ForceIntoRT = false;
    CopyTransparencySortSettings();
    // The fields above are written directly and not through their setters, so the cached
    // projections have to be marked here.
    MarkProjectionsDirty();
}

// Without graphics settings the camera keeps the sorting values it already has.
void Camera::CopyTransparencySortSettings()
{
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->m_TransparencySortMode;
        m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(std::max(m_RenderingPath, -1), 3);
    // Only a perspective camera needs a positive near plane; an orthographic one may start at or
    // behind its own position.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Comes after the near plane's correction because it builds on it: a perspective camera loaded
    // with near 0 and far 0 ends with 0.01 and 0.02. The gap keeps the depth range from being
    // empty, which would divide by zero in the projection.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
    // Orthographic excludes both the physical and the explicit projection, so either mode is
    // dropped.
    if (m_Orthographic)
    {
        m_ProjectionMatrixMode = kProjectionImplicit;
        m_ImplicitNonJitteredProjection = true;
    }
    if (IsPhysicalMode() && !m_Orthographic)
    {
        // Both sizes are divisors in the gate fit or the focal length limits, so neither may reach
        // zero.
        m_SensorSize.x = std::max(m_SensorSize.x, 0.1f);
        m_SensorSize.y = std::max(m_SensorSize.y, 0.1f);
        // The aspect goes first, because ApplyFocalLength ends in the gate fit, which reads it.
        if (m_ImplicitAspect)
            ResetAspect();
        ApplyFocalLength();
    }
    // A separate non-jittered matrix is kept only beside an explicit projection; in the other
    // modes it is built from the settings.
    if (m_ProjectionMatrixMode != kProjectionExplicit)
        m_ImplicitNonJitteredProjection = true;
    // Last, because ApplyFocalLength may have written the field of view again.
    m_FieldOfView = ClampFieldOfView(m_FieldOfView);
}

bool Camera::IsActiveAndEnabled() const
{
    return GetEnabled() && m_GameObject != nullptr && m_GameObject->IsActive();
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = IsActiveAndEnabled();
    // Removing and adding again places an active camera by the values just loaded, as SetDepth
    // does for a new depth.
    if ((mode & 1) == 0 && active)
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
    if ((mode & 4) != 0 && m_GameObject != nullptr)
    {
        for (int32_t i = 0; i < m_GameObject->GetComponentCount(); ++i)
        {
            Vuzad::Component& component = m_GameObject->GetComponentAtIndex(i);
            // The cast below is valid only for scripts, so other components must be skipped first.
            if (!component.IsDerivedFrom(MonoBehaviour::GetClassTypeStatic()))
                continue;
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
            if (behaviour.GetEnabled() && m_GameObject->IsActive())
                behaviour.RegisterImageEffects();
        }
    }
    if (IVRDevice* device = GetIVRDevice(); device != nullptr && GetStereoEnabled())
        device->OnCameraAwake(*this);
    // Loading writes the fields without their setters, so neither the cached projections nor an
    // implicit aspect can be relied on.
    MarkProjectionsDirty();
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // The position is taken now so that the first UpdateVelocity doesn't measure the way from
    // wherever the camera was before it was enabled.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    ResetMotionVectorMatrices();
}

// Makes the previous view-projection equal to the current one, so that the camera's own movement
// adds nothing to motion vectors until the next change.
void Camera::ResetMotionVectorMatrices()
{
    m_CurrentViewProjection = GetNonJitteredViewProjection(*this, kCameraEyeMono);
    m_PreviousViewProjection = m_CurrentViewProjection;
}

void Camera::RemoveFromManager()
{
    // Immediate draws still waiting for this camera are dropped as it leaves the manager.
    if (IntermediateRendererManager* manager = GetIntermediateRendererManager())
        manager->ClearCamera(GetInstanceID(), 0);
    GetRenderManager().RemoveCamera(*this);
}

// There are two flags because each getter rebuilds and clears its own matrix. Explicit matrices
// survive the marking, since the getters build nothing in that mode.
void Camera::MarkProjectionsDirty()
{
    m_ProjectionDirty = true;
    m_NonJitteredProjectionDirty = true;
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionsDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionsDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionsDirty();
}

// A real change drops a physical or explicit projection. Setting the value it already has returns
// early and leaves the mode alone, so callers may repeat the call.
void Camera::SetOrthographic(bool value)
{
    if (value == m_Orthographic)
        return;
    m_Orthographic = value;
    m_ProjectionMatrixMode = kProjectionImplicit;
    MarkProjectionsDirty();
}

void Camera::SetDepth(float depth)
{
    if (depth == m_Depth)
        return;
    m_Depth = depth;
    // The manager places a camera when it is added, so a new depth takes effect only by adding it
    // again. An inactive camera just stores the depth and is placed when it is enabled.
    if (IsActiveAndEnabled())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
}

// True when the XR device dictates the angle. This needs an enabled device and a stereo camera;
// type 8 is then locked at all times, type 1 only while playing.
bool Camera::IsFieldOfViewLockedByXR() const
{
    const IVRDevice* device = GetIVRDevice();
    if (device == nullptr || !device->GetEnabled() || !GetStereoEnabled())
        return false;
    return m_CameraType == 8 || (m_CameraType == 1 && IsPlaying());
}

// Reading can change state: under the XR lock the device's angle replaces the stored one, and the
// camera's own is kept in m_FieldOfViewBeforeXR. The device needs no null check here because the
// lock requires one.
float Camera::GetFieldOfView() const
{
    if (!IsFieldOfViewLockedByXR())
        return m_FieldOfView;
    const float deviceFieldOfView = GetIVRDevice()->GetFieldOfView();
    if (deviceFieldOfView != m_FieldOfView)
    {
        m_FieldOfViewBeforeXR = m_FieldOfView;
        m_FieldOfView = deviceFieldOfView;
    }
    return m_FieldOfView;
}

bool Camera::GetStereoEnabled() const
{
    const IVRDevice* device = GetIVRDevice();
    // The screen is never a stereoscopic display: only the XR device makes stereo.
    if (device == nullptr || !device->GetActive() || m_TargetEye == 0)
        return false;
    // Outside play mode a type 8 camera is stereo even with a target texture; for the rest a
    // target texture turns stereo off unless m_StereoToTarget is set.
    if (!IsPlaying() && m_CameraType == 8)
        return true;
    return !HasTargetTexture() || m_StereoToTarget;
}

void Camera::SetFieldOfView(float value)
{
    if (IsFieldOfViewLockedByXR())
    {
        VZ_REPORT_OBJECT(kModeWarning,
                         GetInstanceID(),
                         "Cannot set field of view on camera with name '%s' while VR is enabled.",
                         m_GameObject != nullptr ? m_GameObject->GetName() : "");
        return;
    }
    value = ClampFieldOfView(value);
    if (value != m_FieldOfView)
        m_FieldOfView = value;
    MarkProjectionsDirty();
    if (IsPhysicalMode())
    {
        // The reverse of ApplyFocalLength: the lens follows the angle. A sensor 24 high at 60
        // degrees gives 12 / tan(30) = 20.78. The clamp above keeps the tangent away from zero.
        m_FocalLength = m_SensorSize.y * 0.5f / std::tan(value * 0.017453292f * 0.5f);
        UpdateGateFit();
    }
}

// The value is stored in any mode but acts only in physical mode; otherwise it waits, unclamped,
// until SetUsePhysicalProperties applies it.
void Camera::SetFocalLength(float value)
{
    m_FocalLength = value;
    if (IsPhysicalMode())
        ApplyFocalLength();
}

// In physical mode the angle is derived from the lens and not read from the field, so it is right
// even if the focal length was changed without ApplyFocalLength.
float Camera::GetAnimatedFieldOfView() const
{
    if (IsPhysicalMode())
        return std::atan(m_SensorSize.y * 0.5f / m_FocalLength) * kTwoAtanToDegrees;
    return GetFieldOfView();
}

void Camera::SetAnimatedFieldOfView(float value)
{
    // SetFieldOfView would overwrite the focal length of a physical camera, so an animated angle
    // is ignored there.
    if (!IsPhysicalMode())
        SetFieldOfView(value);
}

void Camera::SetSensorSize(const Vector2f& size)
{
    // The focal length is kept and the angle changes with the sensor, as when a real lens is put
    // on another body.
    m_SensorSize = size;
    if (IsPhysicalMode())
        ApplyFocalLength();
    MarkProjectionsDirty();
}

void Camera::SetLensShift(const Vector2f& shift)
{
    m_LensShift = shift;
    if (IsPhysicalMode())
        UpdateGateFit();
    MarkProjectionsDirty();
}

void Camera::SetGateFitMode(int32_t mode)
{
    m_GateFitMode = mode;
    if (IsPhysicalMode())
        UpdateGateFit();
    MarkProjectionsDirty();
}

// Turning it on derives the field of view from the focal length, not the other way round. Turning
// it off keeps that derived angle. Either way an explicit projection and its non-jittered matrix
// are given up.
void Camera::SetUsePhysicalProperties(bool physical)
{
    m_ProjectionMatrixMode = physical ? kProjectionPhysical : kProjectionImplicit;
    m_ImplicitNonJitteredProjection = true;
    if (physical)
        ApplyFocalLength();
    MarkProjectionsDirty();
}

void Camera::ApplyFocalLength()
{
    const float half = m_SensorSize.y * 0.5f;
    // The limits are the tangents of half the smallest and largest field of view, so the angle
    // below stays between 0.00001 and 179 degrees. With a sensor 24 high the shortest focal length
    // is 12 / 114.588, about 0.105.
    m_FocalLength = std::min(std::max(m_FocalLength, half / 114.58831f), half / 8.726646e-8f);
    m_FieldOfView = std::atan(half / m_FocalLength) * kTwoAtanToDegrees;
    MarkProjectionsDirty();
    UpdateGateFit();
}

// Stores the vertical angle and lens shift that remain after the gate fit. They depend on aspect,
// sensor, focal length, shift and fit mode, so whatever changes one of these in physical mode has
// to end up here.
void Camera::UpdateGateFit()
{
    m_GateFittedLensShift = m_LensShift;
    const float ratio = m_Aspect * m_SensorSize.y / m_SensorSize.x;
    if ((m_GateFitMode == kGateFitFill && ratio > 1.0f) || m_GateFitMode == kGateFitHorizontal || (m_GateFitMode == kGateFitOverscan && ratio < 1.0f))
    {
        // Sensor 36 x 24, aspect 2 and focal length 50: the ratio is 48 / 36 = 1.333, the visible
        // height 18 and the angle about 20.4 degrees. A vertical shift of 0.3 becomes 0.4.
        m_GateFittedFieldOfView = std::atan((m_SensorSize.x / m_Aspect) * 0.5f / m_FocalLength) * kTwoAtanToDegrees;
        m_GateFittedLensShift.y = ratio * m_LensShift.y;
    }
    else
    {
        m_GateFittedLensShift.x = m_LensShift.x / ratio;
        m_GateFittedFieldOfView = std::atan(m_SensorSize.y * 0.5f / m_FocalLength) * kTwoAtanToDegrees;
    }
    m_NonJitteredProjectionDirty = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionsDirty();
    // From now on changes of viewport or target leave the aspect alone, until ResetAspect makes it
    // implicit again.
    m_ImplicitAspect = false;
    if (IsPhysicalMode())
        UpdateGateFit();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // A rectangle without height gives 1 instead of a division by zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionsDirty();
    m_ImplicitAspect = true;
    if (IsPhysicalMode())
        UpdateGateFit();
}

void Camera::SetBackgroundColor(const ColorRGBAf& color)
{
    if (color.r != m_BackGroundColor.r || color.g != m_BackGroundColor.g || color.b != m_BackGroundColor.b || color.a != m_BackGroundColor.a)
        m_BackGroundColor = color;
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader.Get();
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Must run once per frame, because it moves the reference position on: a second call without
// movement gives zero. Half a unit moved at an inverse delta time of 60 is 30 units per second.
void Camera::UpdateVelocity(float inverseDeltaTime)
{
    const Vector3f position = GetPosition();
    m_Velocity = (position - m_LastPosition) * inverseDeltaTime;
    m_LastPosition = position;
}

// Viewport and target ------------------------------------------------------------------------

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    if (!(rect == m_NormalizedViewPortRect))
        m_NormalizedViewPortRect = rect;
    // The aspect is refreshed even when the rectangle is the same, as the target may have changed
    // size. It has to precede ApplyFocalLength, whose gate fit reads it.
    if (m_ImplicitAspect)
        ResetAspect();
    if (IsPhysicalMode())
        ApplyFocalLength();
}

Rectf Camera::GetCameraTargetRect(bool scaled) const
{
    // The order of the checks is the order of precedence: target texture, explicit colour buffer,
    // XR eye texture, back buffer with a texture, and finally the screen.
    if (RenderTexture* texture = GetTargetTexture())
    {
        if (scaled)
            return Rectf(0.0f, 0.0f, float(texture->GetScaledWidth()), float(texture->GetScaledHeight()));
        return Rectf(0.0f, 0.0f, float(texture->GetGLWidth()), float(texture->GetGLHeight()));
    }
    const RenderSurfaceBase* first = m_TargetColorBuffers[0].object;
    // Without a dynamic-resolution scaler a scaled buffer keeps its size.
    if (first != nullptr && !first->backBuffer)
        return Rectf(0.0f, 0.0f, float(first->width), float(first->height));
    if (const IVRDevice* device = GetIVRDevice(); device != nullptr && device->GetActive() && GetStereoEnabled())
        return Rectf(0.0f, 0.0f, float(device->GetEyeTextureWidth()), float(device->GetEyeTextureHeight()));
    // Only back buffers get this far, since any other colour buffer has already returned above.
    if (first != nullptr && first->textureID.m_ID != 0)
        return Rectf(0.0f, 0.0f, float(first->width), float(first->height));
    int32_t width = 0, height = 0;
    QueryScreenSize(width, height);
    return Rectf(0.0f, 0.0f, float(width), float(height));
}

// The viewport is scaled to the target and then cut to it. On a target 800 wide, x = -0.25 with
// width 0.5 spans -200 to 200 and is cut to 0 to 200. A viewport wholly outside gets size zero,
// never a negative one.
Rectf Camera::GetPixelRect(bool scaled) const
{
    const Rectf target = GetCameraTargetRect(scaled);
    const Rectf& v = m_NormalizedViewPortRect;
    float x = target.width * v.x, y = target.height * v.y;
    float right = x + target.width * v.width, top = y + target.height * v.height;
    x = std::max(x, target.x);
    y = std::max(y, target.y);
    right = std::min(right, target.x + target.width);
    top = std::min(top, target.y + target.height);
    return Rectf(x, y, std::max(right - x, 0.0f), std::max(top - y, 0.0f));
}

RectInt Camera::GetRoundedPixelRect() const
{
    return RoundToPixelRect(GetPixelRect(true));
}

// Turns pixels back into fractions of the target: (200, 150, 400, 300) on 800 x 600 becomes (0.25,
// 0.25, 0.5, 0.5). A target without area can't be divided by, so the viewport becomes empty and
// the camera is not valid to render.
void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf target = GetCameraTargetRect(GetUsesDynamicResolution());
    if (target.width > 0.0f && target.height > 0.0f)
        SetNormalizedViewportRect(
            Rectf((rect.x - target.x) / target.width, (rect.y - target.y) / target.height, rect.width / target.width, rect.height / target.height));
    else
        SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
}

bool Camera::GetUsesDynamicResolution() const
{
    // What is drawn into decides first: the current target texture, then an explicit buffer (the
    // depth buffer if there is no valid colour one). The camera's own setting counts only when
    // neither is there.
    if (m_CurrentTargetTexture != nullptr)
        return m_CurrentTargetTexture->IsDynamicallyScaled();
    const RenderSurfaceBase* explicitBuffer = m_TargetColorBuffers[0].IsValid() ? m_TargetColorBuffers[0].object : m_TargetDepthBuffer.object;
    if (explicitBuffer != nullptr)
        return (explicitBuffer->flags & 1u) != 0;
    return m_AllowDynamicResolution && GetGraphicsCaps().hasDynamicResolution;
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color, depth;
    if (texture != nullptr)
    {
        // If the texture can't be created both handles stay empty, but it is still set as the
        // target.
        if (RenderTexture* created = RenderTexture::EnsureCreated(texture))
        {
            color = created->GetColorSurfaceHandle();
            depth = created->GetDepthSurfaceHandle();
        }
    }
    else if (GfxDevice* device = GetGfxDevice())
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    // The single texture is passed as an owner array of one, matching the one colour buffer.
    SetTargetBuffers(texture, 1, &color, depth, &texture);
}

void Camera::SetTargetBuffers(RenderTexture* texture, int32_t count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* const* owners)
{
    count = std::min(std::max(count, 0), int32_t(kMaxColorBuffers));
    const InstanceID newTexture = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
    if (newTexture == m_TargetTexture.GetInstanceID())
    {
        // The same texture may come with new surfaces, so the colour buffers are compared as well.
        // Without a texture the buffer count and the depth buffer must match too. Only a full
        // match returns early and spares the manager the re-adding.
        bool same = texture != nullptr || (count == m_TargetColorBufferCount && depth.object == m_TargetDepthBuffer.object);
        for (int32_t i = 0; same && i < count; ++i)
            same = colors[i].object == m_TargetColorBuffers[i].object;
        if (same)
            return;
    }
    m_TargetTexture = texture;
    m_CurrentTargetTexture = texture;
    for (int32_t i = 0; i < kMaxColorBuffers; ++i)
    {
        // Slots beyond the count are cleared, so no handle or owner of an earlier target remains.
        m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
        m_TargetBufferOwners[i] = i < count && owners != nullptr ? owners[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();
    // The list follows the target (no camera stack is drawn outside the frame's rendering).
    if (IsActiveAndEnabled())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
}

// Turns down settings that would give no picture or an unusable projection: a viewport that is
// empty or wholly outside the target, an empty depth range, or a lens without extent. The near
// plane must be positive only for perspective, and an orthographic size may be negative.
bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// Matrices -----------------------------------------------------------------------------------

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    // The implicit view is computed afresh on each call, so a moved transform needs no dirty flag.
    // The transform looks along +z but view space along -z, hence the flip: a point 5 units ahead
    // lands at z = -5. The object's scale is left out, and without a transform the flip alone is
    // used.
    if (m_ImplicitWorldToCamera)
    {
        Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        m_WorldToCamera = transform != nullptr ? Multiply(flip, transform->GetWorldToLocalMatrixNoScale()) : flip;
    }
    return m_WorldToCamera;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    // The matrix no longer follows the transform after this.
    m_ImplicitWorldToCamera = false;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

// Handles the physical, orthographic and perspective cases; callers must leave it out in explicit
// mode, where it would replace the caller's matrix. The orthographic size is half the height: size
// 5 with aspect 2 covers x from -10 to 10 and y from -5 to 5.
void Camera::BuildProjection(Matrix4x4f& out) const
{
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        out = PhysicalProjection(m_SensorSize, m_LensShift, m_GateFitMode, m_FocalLength, m_NearClip, m_FarClip, m_Aspect);
    else if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
    else
        out.SetPerspective(GetFieldOfView(), m_Aspect, m_NearClip, m_FarClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ProjectionDirty)
    {
        // An explicit matrix is kept as it is; only the flag is cleared.
        if (m_ProjectionMatrixMode != kProjectionExplicit)
            BuildProjection(m_Projection);
        m_ProjectionDirty = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix() const
{
    // An explicitly set non-jittered matrix is returned without any check. The flag is separate
    // from the one in GetProjectionMatrix, so the order in which the two are read doesn't matter.
    if (m_ImplicitNonJitteredProjection && m_NonJitteredProjectionDirty)
    {
        if (m_ProjectionMatrixMode != kProjectionExplicit)
            BuildProjection(m_NonJitteredProjection);
        m_NonJitteredProjectionDirty = false;
    }
    return m_NonJitteredProjection;
}

// In an ordinary projection depth depends on z and w alone. Terms for x or y in the depth row mean
// a tilted near plane.
bool IsObliqueProjectionMatrix(const Matrix4x4f& m)
{
    return m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f;
}

// Looks at the upper 3 x 3 part only. A lens shift or an off-centre frustum counts as well, since
// it writes into the third column.
bool HasOffDiagonalProjectionTerms(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ProjectionMatrixMode = kProjectionExplicit;
    m_ProjectionDirty = false;
    // An oblique matrix has a changed near plane and is not taken as the non-jittered one, which
    // then keeps what it had.
    if (!IsObliqueProjectionMatrix(matrix))
    {
        m_NonJitteredProjection = matrix;
        m_ImplicitNonJitteredProjection = false;
    }
}

// Leads to the implicit mode from physical mode too, not just from an explicit matrix.
void Camera::ResetProjectionMatrix()
{
    m_ProjectionMatrixMode = kProjectionImplicit;
    MarkProjectionsDirty();
    m_ImplicitNonJitteredProjection = true;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The product is worked out on each call, and the returned reference is to a member that the
    // next call overwrites; copy it to keep it.
    m_WorldToClip = Multiply(GetProjectionMatrix(), GetWorldToCameraMatrix());
    return m_WorldToClip;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(GetWorldToClipMatrix(), inverse);
    return inverse;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // Unless a caller set its own matrix, culling uses exactly what is drawn.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

// An implicit projection was built from m_NearClip, so that is the answer; the same value stands
// in when the matrix has off-diagonal terms. Otherwise the distance is read from the matrix's near
// plane, the sum of its last two rows.
float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ProjectionMatrixMode == kProjectionImplicit || HasOffDiagonalProjectionTerms(m))
        return m_NearClip;
    const Vector3f normal(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    // With m22 = -2, m23 = -3 and m32 = -1 the normal's z is -3 and the distance 3 / 3 = 1.
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(normal);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ProjectionMatrixMode == kProjectionImplicit || HasOffDiagonalProjectionTerms(m))
        return m_FarClip;
    // The far plane is the difference of the same rows: with those numbers the normal's z is 1 and
    // the distance 3.
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(normal);
}

// Changes the depth range in a copy, so the cached matrix keeps its own near plane. The far plane
// comes from m_FarClip.
void Camera::GetNonJitteredProjectionWithNear(Matrix4x4f& out, float nearPlane) const
{
    out = GetNonJitteredProjectionMatrix();
    out.SetProjectionDepthRange(nearPlane, m_FarClip);
}

void Camera::GetStereoProjectionWithNear(int32_t eye, Matrix4x4f& out, float nearPlane) const
{
    out = GetStereoProjectionMatrix(eye);
    out.SetProjectionDepthRange(nearPlane, m_FarClip);
}

void Camera::CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fieldOfView, float aspect) const
{
    // An orthographic camera uses its own size and aspect; the fieldOfView and aspect arguments
    // matter only for perspective.
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, nearPlane, farPlane);
    else
        out.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
}

// Copies the cached matrices without bringing them up to date. That is enough, because
// SetMatrixState marks the projections dirty, so implicit ones are rebuilt and only explicit ones
// need their stored values.
void Camera::GetMatrixState(MatrixState& state) const
{
    state.worldToCamera = m_WorldToCamera;
    state.projection = m_Projection;
    state.nonJitteredProjection = m_NonJitteredProjection;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.projectionMode = m_ProjectionMatrixMode;
    state.implicitNonJitteredProjection = m_ImplicitNonJitteredProjection;
}

void Camera::SetMatrixState(const MatrixState& state)
{
    m_WorldToCamera = state.worldToCamera;
    m_Projection = state.projection;
    m_NonJitteredProjection = state.nonJitteredProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ProjectionMatrixMode = state.projectionMode;
    m_ImplicitNonJitteredProjection = state.implicitNonJitteredProjection;
    MarkProjectionsDirty();
}

Matrix4x4f Camera::GetStereoViewMatrix(int32_t eye) const
{
    // Masking the eye keeps the index within the two stored matrices.
    if (m_StereoViewMode != 0)
        return m_StereoView[eye & 1];
    // Mode 0 takes the views from the XR device; without one the camera's own view serves.
    if (const IVRDevice* device = GetIVRDevice())
    {
        Matrix4x4f view;
        device->GetEyeViewMatrix(eye & 1, GetWorldToCameraMatrix(), view);
        return view;
    }
    return GetWorldToCameraMatrix();
}

Matrix4x4f Camera::GetStereoProjectionMatrix(int32_t eye) const
{
    if (!m_ImplicitStereoProjection)
        return m_StereoProjection[eye & 1];
    // Without a caller's matrix the XR device supplies the projection for this camera's clip
    // planes, and without a device both eyes share the camera's own.
    if (const IVRDevice* device = GetIVRDevice())
    {
        Matrix4x4f projection;
        device->GetEyeProjectionMatrix(eye & 1, m_NearClip, m_FarClip, projection);
        return projection;
    }
    return GetProjectionMatrix();
}

void Camera::SetStereoViewMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_StereoView[eye & 1] = matrix;
    // The mode covers both eyes, so setting one also switches the other to its stored matrix, the
    // identity if none was ever set. Set both.
    m_StereoViewMode = 1;
}

void Camera::SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_StereoProjection[eye & 1] = matrix;
    m_ImplicitStereoProjection = false;
}

void Camera::ResetStereoMatrices()
{
    // The stored eye matrices are not cleared, merely no longer read.
    m_StereoViewMode = 0;
    m_ImplicitStereoProjection = true;
}

Matrix4x4f Camera::GetStereoViewProjectionMatrix(int32_t eye) const
{
    m_StereoViewProjection[eye & 1] = Multiply(GetStereoProjectionMatrix(eye), GetStereoViewMatrix(eye));
    return m_StereoViewProjection[eye & 1];
}

// The render manager's lists ------------------------------------------------------------------

int32_t Camera::GetAllCamerasCount()
{
    // Counts the cameras added to the render manager, not s_AllCameras, so cameras that were never
    // added are left out.
    const RenderManager& manager = GetRenderManager();
    return int32_t(manager.GetScreenCameras().size() + manager.GetTextureCameras().size());
}

int32_t Camera::GetAllCameras(Camera** out, int32_t length)
{
    const RenderManager& manager = GetRenderManager();
    int32_t written = 0;
    // Screen cameras come first, then those drawing into textures. At most length entries are
    // written; an array sized by GetAllCamerasCount has room for all of them.
    for (const RenderManager::CameraList* list : {&manager.GetScreenCameras(), &manager.GetTextureCameras()})
        for (InstanceID id : *list)
            if (written < length)
                out[written++] = PPtr<Camera>(id).Get();
    return written;
}
