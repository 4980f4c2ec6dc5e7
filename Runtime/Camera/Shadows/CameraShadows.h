#pragma once
// A camera's shadows from its cull to its forward base pass: the shadow culling set-up of the
// cull (when the quality level has shadows), the caster culling of the cull's shadowed lights,
// and the cascaded shadow of the main directional light collected into a screen-space mask that
// the base pass of every receiver reads. Main thread, except the caster scheduling of local
// lights, which runs in the light-culling job.
#include <cstdint>
#include "Runtime/Math/Vector4.h"

class Camera;
class CullResults;
class RenderTexture;
class ShaderPassContext;
class ShadowMapJobHeader;
class SharedLightData;

// The cull's shadow values: none unless lights are culled and the current quality level casts
// shadows.
void SetupCameraShadowCulling(const Camera& camera, CullResults& cull);
// The directional lights' entries (visible lights first .. end-1) and their caster culling.
void CullDirectionalShadowCasters(CullResults& cull, int32_t firstVisibleLight, int32_t endVisibleLight);
// The spot and point lights' entries and their caster culling, after the scene cull.
void CullLocalShadowCasters(CullResults& cull, int32_t firstVisibleLight, int32_t endVisibleLight);

// The cull's shadow fade sphere (`vuzad_ShadowFadeCenterAndType`): zero without shadow culling.
Vector4f GetCameraShadowFadeCenter(const CullResults& cull);
// Whether the cull's main directional light gets a screen-space shadow: shadows enabled, a
// forward path, cascaded maps and the screen-space shadow setting in use.
bool WantsScreenSpaceShadows(const Camera& camera, const CullResults& cull);
// Renders the main directional light's shadow map and collects it into the screen-space mask
// (needs the camera's depth texture); nothing without a shadowed main light.
void RenderCameraShadows(Camera& camera, CullResults& cull, ShaderPassContext& context, uint32_t renderFlags);
// Returns the mask to the pool.
void ReleaseCameraShadows();
// The screen-space mask kept for the light in this camera render (null: none). Keeping one (the
// one kept before goes back to the pool) makes it the mask the base passes of its receivers read.
RenderTexture* FindCollectedShadow(const SharedLightData* light);
void KeepCollectedShadow(const SharedLightData& light, RenderTexture* mask, const Vector4f& fade);

// The shadow of one shadowed light of the cull, as every render loop draws it: the light's
// prepared map (its caster culling record by the visible light's shadowed-light index; null
// without one, or without casters), then the map rendered with its receiver constants (the
// world-to-shadow matrix of a spot light or of the first cascade, and a directional light's
// cascade constants); null when no map could be made. The caller releases the header.
ShadowMapJobHeader* PrepareLightShadowMap(CullResults& cull, int32_t shadowedLightIndex);
RenderTexture* RenderLightShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t renderFlags);
// The receivers' fade of the light's shadow (`_LightShadowData`) over the camera's shadow distance.
Vector4f GetReceiverShadowFade(const Camera& camera, const ShadowMapJobHeader& header);
// The base pass's shadow keywords and mask for its main light (null: none): "SHADOWS_SCREEN" with
// the mask for the light whose shadow was collected, no shadow keyword otherwise.
void SetupMainLightShadows(const SharedLightData* mainLight, ShaderPassContext& context);
