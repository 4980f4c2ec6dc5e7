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
class ShaderPassContext;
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
// The base pass's shadow keywords and mask for its main light (null: none): "SHADOWS_SCREEN" with
// the mask for the light whose shadow was collected, no shadow keyword otherwise.
void SetupMainLightShadows(const SharedLightData* mainLight, ShaderPassContext& context);
