/*
 * Converts points between world and screen space, and captures reflection probes through one
 * shared probe camera. RenderReflectionProbe checks the probe type, the camera and the target,
 * then hands over to a flat orthographic capture or a cubemap capture, and
 * FilterReflectionProbeMips can afterwards convolve the target's mip levels. Both captures
 * overwrite the shared camera's settings and do not put them back, so each must set what it
 * depends on. The shadow distance is different: it belongs to the global quality settings and is
 * restored when a capture ends.
 */
#include "Runtime/Camera/RenderUtilities.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/ReflectionProbes/CubemapGPUUtility.h"
#include "Runtime/Camera/ReflectionProbes/RealtimeProbeRendering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BillboardGlobals.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Below this size a homogeneous w is treated as zero, so the projections report failure where they
// would otherwise divide by it.
constexpr float kDegenerateW = 0.0000001f;

// One component of the matrix times the point, with the point's w taken as 1.
float RowDot(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

constexpr int32_t kCubeDimension = 4;
constexpr uint32_t kClearFlagsSkybox = 1;
constexpr int32_t kNoStereoEye = 2;
// Keeps the orthographic size above zero for a probe with zero or negative scale; the aspect is
// divided by that size.
constexpr float kMinFlatProbeExtent = 0.01f;

// Above zero while a cubemap capture runs. A counter, not a flag, so nested captures would still
// balance.
int32_t s_ReflectionProbeRendersInProgress = 0;

Transform* TransformOf(const Vuzad::Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// The colour as 8 bits per channel read back: each channel a multiple of 1/255, alpha 1.
ColorRGBAf QuantizeBackgroundColor(const ColorRGBAf& color)
{
    const ColorRGBA32 bytes(color);
    return ColorRGBAf(float(bytes.r) / 255.0f, float(bytes.g) / 255.0f, float(bytes.b) / 255.0f, 1.0f);
}

// The probe's shadow distance replaces the quality level's while the scope lives.
class ProbeShadowDistanceScope
{
public:
    explicit ProbeShadowDistanceScope(float distance)
        : m_Quality(GetQualitySettingsPtr())
    {
        // With no quality settings or no levels there is nothing to override. The null pointer
        // then tells the destructor to restore nothing.
        if (m_Quality == nullptr || m_Quality->GetLevelCount() == 0)
        {
            m_Quality = nullptr;
            return;
        }
        m_Saved = m_Quality->GetShadowDistance();
        m_Quality->SetShadowDistance(distance);
    }
    ~ProbeShadowDistanceScope()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_Saved);
    }
    // A copy would restore the saved distance a second time, possibly over a newer value.
    ProbeShadowDistanceScope(const ProbeShadowDistanceScope&) = delete;
    ProbeShadowDistanceScope& operator=(const ProbeShadowDistanceScope&) = delete;

private:
    QualitySettings* m_Quality;
    float m_Saved = 0.0f;
};

// What the camera takes from the probe for either kind of capture.
void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetBackgroundColor(QuantizeBackgroundColor(probe.m_BackGroundColor));
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(int32_t(probe.m_ClearFlags));
    camera.SetCullingMask(probe.m_CullingMask.m_Bits);
}

// Empties every culled slice, so that a capture draws the skybox alone.
void CullEveryNode(const AABB*, const SceneNode*, IndexList& visible, void*)
{
    // Setting the count to zero is enough, as the index storage itself can stay as it is.
    visible.size = 0;
}

// One orthographic capture: from the probe's position moved by the near distance along its
// forward axis, looking back against that axis, upside down, over the probe's scaled extent.
bool RenderFlatProbe(Camera& camera, Transform& cameraTransform, ReflectionProbe& probe, RenderTexture& target, bool useOcclusionCulling)
{
    Transform* probeTransform = TransformOf(probe);
    if (probeTransform == nullptr)
        return false;
    const Quaternionf rotation = probeTransform->GetRotation();
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
    // The camera looks back along the axis it was moved on, so its near plane passes exactly
    // through the probe's position.
    cameraTransform.SetPosition(probe.GetProbePosition() + forward * probe.m_NearClip);
    Quaternionf view;
    // If no rotation can be built from the two axes, the camera keeps the one it had.
    if (LookRotationToQuaternion(-forward, -up, view))
        cameraTransform.SetRotation(view);
    const Vector3f scale = probeTransform->GetWorldScaleLossy();
    // The y scale sets the size and the x scale enters through the aspect: a scale of 4 by 2 gives
    // size 2 and aspect 2.
    const float size = std::max(scale.y, kMinFlatProbeExtent);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, kMinFlatProbeExtent) / size);
    // Must stay alive until StandaloneRender returns, or the capture would use the quality level's
    // own shadow distance.
    const ProbeShadowDistanceScope shadowDistance(probe.m_ShadowDistance);
    ApplyProbeCameraSettings(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetUseOcclusionCulling(useOcclusionCulling);
    camera.SetTargetTexture(&target);
    camera.StandaloneRender(kCameraRenderSetViewport, nullptr, "", &Camera::DefaultPerformRenderFunction);
    return true;
}

// The faces of the mask from the probe's position, or, without a probe, the skybox alone from the
// origin. The cube is made first; when every face is drawn its old contents need not be kept.
bool RenderCubeProbe(Camera& camera, Transform& cameraTransform, ReflectionProbe* probe, RenderTexture& cube, int32_t faceMask,
                     bool useOcclusionCulling)
{
    // Fails before the counter is raised, so this early return needs no matching decrement.
    if (RenderTexture::EnsureCreated(&cube) == nullptr)
        return false;
    // With a partial mask the faces that are not drawn must survive, so the contents are discarded
    // just for a full one.
    if ((faceMask & kCubeAllFacesMask) == kCubeAllFacesMask)
        cube.DiscardContents(true, true);
    // The faces are aligned with the world axes, whatever the probe's own rotation.
    cameraTransform.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetOrthographic(false);
    camera.SetUseOcclusionCulling(useOcclusionCulling);
    // HDR follows the target's format: on for a floating-point cube, off otherwise.
    camera.SetHDR(IsIEEEFloatFormat(cube.GetRenderTextureDesc().colorFormat));
    ++s_ReflectionProbeRendersInProgress;
    bool rendered = false;
    if (probe == nullptr)
    {
        cameraTransform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        camera.SetClearFlags(kClearFlagsSkybox);
        camera.SetAspect(1.0f);
        rendered = camera.RenderToCubemap(&cube, faceMask, &CullEveryNode, nullptr, 1, kNoStereoEye);
    }
    else
    {
        cameraTransform.SetPosition(probe->GetProbePosition());
        const ProbeShadowDistanceScope shadowDistance(probe->m_ShadowDistance);
        ApplyProbeCameraSettings(camera, *probe);
        camera.SetAspect(1.0f);
        rendered = camera.RenderToCubemap(&cube, faceMask, nullptr, nullptr, 1, kNoStereoEye);
    }
    // Both branches reach this line. A return added between the increment and here would leave the
    // count raised for good.
    --s_ReflectionProbeRendersInProgress;
    return rendered;
}
} // namespace

// Gives x and y in viewport pixels and z as the distance along the viewing direction. The camera
// looks down its negative z axis, hence the minus sign. In an 800 pixel wide viewport at x = 0, a
// normalised x of 0 lands on 400 and 1 on 800. A point behind the camera still returns true, with
// a negative z.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectInt& viewport, Vector3f& result)
{
    const float w = RowDot(worldToClip, 3, point);
    if (std::fabs(w) <= kDegenerateW)
    {
        result = Vector3f(0, 0, 0);
        return false;
    }
    result.x = (RowDot(worldToClip, 0, point) / w + 1.0f) * float(viewport.width) * 0.5f + float(viewport.x);
    result.y = (RowDot(worldToClip, 1, point) / w + 1.0f) * float(viewport.height) * 0.5f + float(viewport.y);
    result.z = -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

// The reverse of CameraProject: screenPoint.z is the wanted distance along the viewing direction.
// It unprojects the pixel at one fixed clip depth to find a point on its ray, then moves along the
// ray to that distance. On failure the result is the zero vector.
bool CameraUnProject(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
                     Vector3f& result)
{
    result = Vector3f(0, 0, 0);
    const Vector3f clip(2.0f * (screenPoint.x - float(viewport.x)) / float(viewport.width) - 1.0f,
                        2.0f * (screenPoint.y - float(viewport.y)) / float(viewport.height) - 1.0f,
                        0.95f);
    const float w = RowDot(clipToWorld, 3, clip);
    if (std::fabs(w) <= kDegenerateW)
        return false;
    const Vector3f q(RowDot(clipToWorld, 0, clip) / w, RowDot(clipToWorld, 1, clip) / w, RowDot(clipToWorld, 2, clip) / w);
    const Vector3f origin = cameraToWorld.GetPosition();
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const float t = Dot(q - origin, forward);
    // The point lies level with the camera, so the perspective case would divide by almost zero.
    if (std::fabs(t) < 0.000001f)
        return false;
    // A last row of 0, 0, 0, 1 means that w is 1 for every point, so there is no perspective and
    // the rays are parallel.
    const bool orthographic =
        clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f && clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    // Suppose the point found lies at distance t = 20 and 5 is wanted. Parallel rays move it back
    // by 15 along the viewing direction, while a perspective ray scales its offset from the camera
    // by 0.25.
    result = orthographic ? q - forward * (t - screenPoint.z) : origin + (q - origin) * (screenPoint.z / t);
    return true;
}

void SetBillboardCameraConstants(GfxDevice& device, BillboardGlobalsScope& billboards)
{
    const Matrix4x4f& view = device.GetViewMatrix();
    // A view that cannot be inverted looks from the origin.
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(view, cameraToWorld);
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings, billboards do not face the camera position.
    billboards.Set(quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition, view, cameraToWorld.GetPosition());
}

// A null probe is valid and captures the skybox alone into the cube. False means that nothing was
// drawn or that the cubemap render failed; for a flat probe, true means just that the render was
// issued.
bool RenderReflectionProbe(ReflectionProbeRenderState& state, ReflectionProbe* probe, int32_t faceMask, bool useOcclusionCulling)
{
    const bool flat = probe != nullptr && probe->m_Type == kReflectionProbeTypeFlat;
    if (probe != nullptr && !flat && probe->m_Type != kReflectionProbeTypeCube)
        return false;
    Camera* camera = GetProbeCamera();
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    if (cameraTransform == nullptr || state.targetTexture == nullptr)
        return false;
    // A flat probe has a single image, so the face mask plays no part.
    if (flat)
        return RenderFlatProbe(*camera, *cameraTransform, *probe, *state.targetTexture, useOcclusionCulling);
    return RenderCubeProbe(*camera, *cameraTransform, probe, *state.targetTexture, faceMask, useOcclusionCulling);
}

int32_t GetReflectionProbeRendersInProgress()
{
    return s_ReflectionProbeRendersInProgress;
}

int32_t FilterReflectionProbeMips(const ReflectionProbeRenderState& state, bool scratchValid, int32_t faceMask, int32_t firstMip, int32_t lastMip,
                                  bool finalize)
{
    RenderTexture* target = state.targetTexture;
    // Convolution writes mip levels of a cubemap, so a missing target, another dimension or a
    // texture without mips returns 0 and does no work.
    if (target == nullptr || target->GetDimension() != kCubeDimension || !target->HasMipMap())
        return 0;
    return ConvolveCubemap(target, state.secondTexture, scratchValid, faceMask, firstMip, lastMip, finalize);
}
