/*
 * Gives scripts access to a light: each function finds the native light behind the script object
 * and forwards to one getter or setter. Single values go through the Read and Write aliases of the
 * shared helpers, while colours are passed by pointer and look the light up themselves.
 */
#include "Runtime/Camera/Lighting/LightBindings.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"

namespace
{
template<typename T, T (Light::*Getter)() const>
constexpr auto Read = &ReadSelf<Light, T, Getter>;
template<void (Light::*Setter)(float)>
constexpr auto Write = &WriteSelf<Light, float, Setter>;
}

int32_t Light_get_type(ScriptingObjectPtr self)
{
    return Read<int32_t, &Light::GetType>(self);
}

float Light_get_spotAngle(ScriptingObjectPtr self)
{
    return Read<float, &Light::GetSpotAngle>(self);
}

void Light_get_color_Injected(ScriptingObjectPtr self, ColorRGBAf* ret)
{
    // Without a light, *ret keeps whatever the caller had in it.
    if (Light* light = SelfOrRaise<Light>(self))
        *ret = light->GetColor();
}

void Light_set_color_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    if (Light* light = SelfOrRaise<Light>(self))
        light->SetColor(*value);
}

float Light_get_intensity(ScriptingObjectPtr self)
{
    return Read<float, &Light::GetIntensity>(self);
}

void Light_set_intensity(ScriptingObjectPtr self, float value)
{
    Write<&Light::SetIntensity>(self, value);
}

float Light_get_bounceIntensity(ScriptingObjectPtr self)
{
    return Read<float, &Light::GetBounceIntensity>(self);
}

float Light_get_range(ScriptingObjectPtr self)
{
    // For an area light this is the area range, not m_Range.
    return Read<float, &Light::GetRange>(self);
}

int32_t Light_get_shadows(ScriptingObjectPtr self)
{
    return Read<int32_t, &Light::GetShadows>(self);
}

float Light_get_shadowStrength(ScriptingObjectPtr self)
{
    return Read<float, &Light::GetShadowStrength>(self);
}

void Light_set_shadowStrength(ScriptingObjectPtr self, float value)
{
    // The clamping setter: 1.5 from a script is stored as 1, with a warning.
    Write<&Light::SetShadowStrength>(self, value);
}
