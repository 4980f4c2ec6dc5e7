/*
 * Carries a camera's shadow work across one render. The set-up step decides whether the cull has
 * shadow casters, and its cullShadowCasters flag gates the steps after it. The cull steps append
 * caster entries to the CullResults and schedule their jobs; the render step waits for the lights,
 * draws the main directional light's map and turns it into a screen mask. That mask sits in
 * s_Collected with its light and fade, so RenderCameraShadows has to run before
 * SetupMainLightShadows, and the release after both.
 */
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include <algorithm>
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// The mask collected for the camera being rendered, and the light it belongs to.
struct CollectedShadow
{
    RenderTexture* mask = nullptr;
    const SharedLightData* light = nullptr;
    Vector4f fade{1, 0, 0, 1};
};
CollectedShadow s_Collected;

const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
const FastPropertyName kLightShadowData("_LightShadowData");
const FastPropertyName kShadowFadeCenter("vuzad_ShadowFadeCenterAndType");
const FastPropertyName kWorldToShadow0("vuzad_WorldToShadow0");
constexpr int32_t kForwardPath = 1;

bool QualityCastsShadows()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().shadows != 0 && quality->GetCurrent().shadowDistance > 0.0f;
}
}

void SetupCameraShadowCulling(const Camera& camera, CullResults& cull)
{
    // Waits for the caster jobs of the previous cull and frees their lists. It has to come first,
    // because those jobs read the camera data that is rebuilt below.
    ReleaseShadowCasterCullingLights(cull);
    cull.m_ShadowCulling = ShadowCullingSettings();
    const bool shadows = (cull.m_Flags & CullResults::kCullLights) != 0 && QualityCastsShadows() && GetRenderLoopBuildSettings().hasShadows;
    LightCullingCamera& view = cull.m_LightCamera;
    view.position = camera.GetPosition();
    view.nearPlane = camera.GetNear();
    view.farPlane = camera.GetFar();
    view.shadowDistance = 0.0f;
    if (!shadows)
        return;
    const QualitySetting& quality = GetQualitySettingsPtr()->GetCurrent();
    // Shadows can't reach past the far plane: a quality distance of 150 stays 150 with the far
    // plane at 1000, but becomes 50 with it at 50.
    const float shadowDistance = std::min(camera.GetFar(), quality.shadowDistance);
    view.shadowDistance = shadowDistance;
    // An existing record is reused, so a non-null pointer doesn't tell whether this cull has
    // shadows; cullShadowCasters does.
    if (cull.m_ShadowCullingCameraData == nullptr)
        cull.m_ShadowCullingCameraData = VZ_NEW(ShadowCullingCameraData, kMemTempJobAlloc)();
    BuildShadowCullingCameraData(
        GetShadowCameraParameters(camera), &cull.m_CullingParameters, quality.shadowProjection, shadowDistance, *cull.m_ShadowCullingCameraData);
    cull.m_ShadowCulling.cullShadowCasters = true;
}

void CullDirectionalShadowCasters(CullResults& cull, int32_t firstVisibleLight, int32_t endVisibleLight)
{
    if (!cull.m_ShadowCulling.cullShadowCasters)
        return;
    const int32_t first = int32_t(cull.m_ShadowCasterCullingLights.size());
    const int32_t added = AssignShadowCasterCullingLights(cull, firstVisibleLight, endVisibleLight);
    // ScheduleDirectionalCasterCulling takes a count and covers entries from index 0, so it is
    // called just for a batch that begins an empty list.
    if (first == 0)
        ScheduleDirectionalCasterCulling(added, cull);
}

void CullLocalShadowCasters(CullResults& cull, int32_t firstVisibleLight, int32_t endVisibleLight)
{
    if (!cull.m_ShadowCulling.cullShadowCasters)
        return;
    const int32_t first = int32_t(cull.m_ShadowCasterCullingLights.size());
    const int32_t added = AssignShadowCasterCullingLights(cull, firstVisibleLight, endVisibleLight);
    // Local entries follow those already in the list, so the range is passed explicitly: with 1
    // entry before and 3 added, entries 1 to 3 are scheduled.
    ScheduleLocalCasterCulling(first, first + added, cull);
}

Vector4f GetCameraShadowFadeCenter(const CullResults& cull)
{
    if (!cull.m_ShadowCulling.cullShadowCasters || cull.m_ShadowCullingCameraData == nullptr)
        return Vector4f(0, 0, 0, 0);
    return GetShadowCullSphere(*cull.m_ShadowCullingCameraData).center;
}

bool WantsScreenSpaceShadows(const Camera& camera, const CullResults& cull)
{
    if (!cull.m_ShadowCulling.cullShadowCasters || !cull.m_HasShadowedDirectionalLight || cull.m_Replacement.shader != nullptr)
        return false;
    if (camera.CalculateRenderingPath() != kForwardPath || camera.GetOrthographic())
        return false;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode == kBuiltinShaderDisabled)
        return false;
    // The tier is clamped to 0..2, so an active tier of 5 would read the settings of tier 2.
    return settings->GetTierSettings(std::clamp(GetGraphicsCaps().activeTier, 0, 2)).useCascadedShadowMaps;
}

ShadowMapJobHeader* PrepareLightShadowMap(CullResults& cull, int32_t shadowedLightIndex)
{
    // The -1 that AssignShadowCasterCullingLights gives an unshadowed light ends here, before the
    // cast to size_t could turn it into a huge index.
    if (shadowedLightIndex < 0 || !cull.m_ShadowCulling.cullShadowCasters)
        return nullptr;
    // Local lights' entries are appended during light culling, so the list is not read before this
    // fence is complete.
    CompleteJobFence(cull.m_LightsDoneFence);
    if (size_t(shadowedLightIndex) >= cull.m_ShadowCasterCullingLights.size())
        return nullptr;
    return PrepareShadowMap(cull, cull.m_ShadowCasterCullingLights[size_t(shadowedLightIndex)], ShadowSettingsSnapshot::FromCurrent());
}

RenderTexture* RenderLightShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t renderFlags)
{
    RenderTexture* map = RenderShadowMap(header, context, renderFlags);
    // Completed before the null test, so the prepare work is finished on both outcomes and ahead
    // of the matrix and cascade reads below.
    CompleteJobFence(header.prepareFence);
    if (map == nullptr)
        return nullptr;
    if (header.lightType == kLightSpot)
    {
        SetShaderMatrix(context, kWorldToShadow0, header.spotWorldToShadow);
        return map;
    }
    if (header.lightType != kLightDirectional)
        return map;
    Matrix4x4f matrices[4];
    Vector4f spheres[4];
    // All four cascades are copied whatever cascadeCount says, and the count is passed along with
    // them. A sphere's w is the squared radius: 25 for a radius of 5.
    for (int32_t c = 0; c < 4; ++c)
    {
        matrices[c] = header.cascades[c].worldToShadow;
        const ShadowCascade& cascade = header.cascades[c];
        spheres[c] = Vector4f(cascade.sphereCenter.x, cascade.sphereCenter.y, cascade.sphereCenter.z, cascade.sphereRadiusSq);
    }
    SetShaderMatrix(context, kWorldToShadow0, matrices[0]);
    SetCascadeReceiverConstants(matrices, header.splitDistances, spheres, header.cascadeCount, context);
    return map;
}

Vector4f GetReceiverShadowFade(const Camera& camera, const ShadowMapJobHeader& header)
{
    const ShadowCullSphere sphere = GetShadowCullSphere(header.camera);
    return CalculateShadowFadeParameters(camera.GetFar(), header.light->m_Shadows.m_Strength, sphere.shadowDistance, sphere.fadeEnd);
}

void RenderCameraShadows(Camera& camera, CullResults& cull, ShaderPassContext& context, uint32_t renderFlags)
{
    // The old mask goes back and the keywords are cleared before the first test, so an early
    // return leaves neither a stale mask nor a shadow keyword behind.
    ReleaseCameraShadows();
    ClearShadowKeywords(context);
    if (!WantsScreenSpaceShadows(camera, cull) || camera.GetDepthTexture() == nullptr)
        return;
    CompleteJobFence(cull.m_LightsDoneFence);
    for (const ShadowCasterCullingLight& entry : cull.m_ShadowCasterCullingLights)
    {
        const VisibleLight& visible = cull.m_VisibleLights[entry.visibleLightIndex];
        // The first entry that passes this test is the one handled; the paths after it return, so
        // at most one light gets a mask.
        if (!visible.isMainLight || entry.light == nullptr || entry.light->m_Type != kLightDirectional)
            continue;
        ShadowMapJobHeader* header = PrepareShadowMap(cull, entry, ShadowSettingsSnapshot::FromCurrent());
        if (header == nullptr)
            return;
        if (RenderTexture* map = RenderLightShadowMap(*header, context, renderFlags))
        {
            const Vector4f fade = GetReceiverShadowFade(camera, *header);
            SetShaderVector(context, kLightShadowData, fade);
            SetShaderVector(context, kShadowFadeCenter, GetShadowCullSphere(header->camera).center);
            if (RenderTexture* mask = CollectScreenSpaceShadows(camera,
                                                                *entry.light,
                                                                map,
                                                                entry.light->m_Shadows.m_Type,
                                                                header->shadowProjection,
                                                                context,
                                                                renderFlags & kShadowRenderToEyeTexture))
                KeepCollectedShadow(*entry.light, mask, fade);
        }
        // Reached with or without a map, so the header is released once either way. The camera's
        // target is made active again because the shadow passes draw to other targets.
        header->Release();
        ClearShadowKeywords(context);
        camera.ActivateTarget();
        return;
    }
}

RenderTexture* FindCollectedShadow(const SharedLightData* light)
{
    return light != nullptr && light == s_Collected.light ? s_Collected.mask : nullptr;
}

void KeepCollectedShadow(const SharedLightData& light, RenderTexture* mask, const Vector4f& fade)
{
    // Keeping the same mask again must not send it back to the pool, so the release runs just for
    // a different pointer, null included.
    if (s_Collected.mask != nullptr && s_Collected.mask != mask)
        ReleaseCameraShadows();
    s_Collected.mask = mask;
    s_Collected.light = mask != nullptr ? &light : nullptr;
    s_Collected.fade = fade;
}

void ReleaseCameraShadows()
{
    // Without a buffer manager the pointer is simply dropped. The slot is reset in both cases, so
    // a second call finds nothing to return.
    if (s_Collected.mask != nullptr)
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->GetTextures().ReleaseTempBuffer(s_Collected.mask);
    s_Collected = CollectedShadow();
}

void SetupMainLightShadows(const SharedLightData* mainLight, ShaderPassContext& context)
{
    if (mainLight == nullptr || mainLight != s_Collected.light || s_Collected.mask == nullptr)
    {
        ClearShadowKeywords(context);
        return;
    }
    SetShaderTexture(context, kShadowMapTexture, s_Collected.mask->GetTextureID(), 2);
    // Set again from the kept copy, so the base pass doesn't depend on what was written to this
    // constant after the mask was collected.
    SetShaderVector(context, kLightShadowData, s_Collected.fade);
    context.keywords.Enable(kKeywordShadowsScreen);
}
