/*
 * Supplies the forward loop with lights through one process-wide pointer, falling back to a static
 * object that provides none. SetupObjectLights fills an object's record first, and the pass set-up
 * methods later read that record to set keywords and shader values. The directional variant
 * overrides just the record and the base pass, so its additive and vertex passes still clear the
 * light keywords.
 */
#include "Runtime/Camera/RenderLoops/ForwardLights.h"
#include <cmath>
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
NoForwardLights s_NoLights;
// Not owned: the installed object must outlive its use, and passing null to SetForwardLights
// restores the fallback.
IForwardLights* s_Lights = nullptr;

constexpr int32_t kVectorLightColor0 = 0;

bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}
}

bool ObjectLightData::SameLights(const ObjectLightData& other) const
{
    // The harmonics and the block offset are left out of the comparison. RenderChunk hands the
    // harmonics of a base pass to its setter for each item, even when the pass is not applied
    // again.
    return hasMainLight == other.hasMainLight && additionalPixelLights == other.additionalPixelLights && vertexLights == other.vertexLights &&
           probesOn == other.probesOn && lightsKey == other.lightsKey && Near(lastLightFade, other.lastLightFade) &&
           Near(mainLightFactor, other.mainLightFactor) && mainLightColor == other.mainLightColor;
}

void NoForwardLights::SetupObjectLights(const RenderLoopContext&, const RenderNode&, uint32_t, uint8_t, int32_t, ObjectLightData& out)
{
    out = ObjectLightData();
}

void NoForwardLights::SetupAdditiveLight(const ObjectLightData&, int32_t, ShaderPassContext& context)
{
    SetupNoLights(context);
}

void NoForwardLights::SetupForwardBaseLights(const ObjectLightData&, ShaderPassContext& context)
{
    SetupNoLights(context);
}

void NoForwardLights::SetupVertexLights(const ObjectLightData&, ShaderPassContext& context)
{
    SetupNoLights(context);
}

void NoForwardLights::SetupNoLights(ShaderPassContext& context)
{
    SetBuiltinKeyword(context, kKeywordDirectional, false);
    SetBuiltinKeyword(context, kKeywordSpot, false);
    SetBuiltinKeyword(context, kKeywordPoint, false);
    SetBuiltinKeyword(context, kKeywordVertexLightOn, false);
}

DirectionalForwardLight::DirectionalForwardLight(const ColorRGBAf& color, const Vector3f& towardsLight)
    : m_Color(color)
    , m_TowardsLight(towardsLight)
{
}

void DirectionalForwardLight::SetupObjectLights(const RenderLoopContext&, const RenderNode&, uint32_t, uint8_t, int32_t, ObjectLightData& out)
{
    // Resetting the whole record leaves additionalPixelLights at 0, so no additive items are built
    // for the object.
    out = ObjectLightData();
    out.hasMainLight = true;
    out.mainLightColor = m_Color;
}

void DirectionalForwardLight::SetupForwardBaseLights(const ObjectLightData& lights, ShaderPassContext& context)
{
    // Clearing comes before the early return, so an object without a main light does not inherit
    // the previous object's keywords.
    SetupNoLights(context);
    if (!lights.hasMainLight)
        return;
    const ColorRGBAf& c = lights.mainLightColor;
    SetBuiltinVector(kVectorLightColor0, Vector4f(c.r, c.g, c.b, c.a));
    // A w of 0 marks the vector as a direction rather than a position. It is passed on as given,
    // without normalising.
    SetShaderVector(context, FastPropertyName("_WorldSpaceLightPos0"), Vector4f(m_TowardsLight.x, m_TowardsLight.y, m_TowardsLight.z, 0.0f));
    SetBuiltinKeyword(context, kKeywordDirectional, true);
}

IForwardLights& GetForwardLights()
{
    return s_Lights != nullptr ? *s_Lights : s_NoLights;
}

void SetForwardLights(IForwardLights* lights)
{
    s_Lights = lights;
}
