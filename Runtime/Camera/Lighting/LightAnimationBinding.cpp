/*
 * Exposes a light's settings to animation as named float properties, each with a value type, a
 * getter and a setter that take a plain Object. Small templates turn member pointers into such
 * function pairs, so most properties need no function of their own. Writes end in the light's
 * setters, which make its shared record private before changing it; reads go straight to the
 * current record. Booleans travel as floats. One binding object is kept in a file-level pointer
 * between the initialise and clean-up calls.
 */
#include "Runtime/Camera/Lighting/LightAnimationBinding.h"
#include <cmath>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Lighting/Light.h"

namespace
{
// Stays null when no animation module is present, so users of GetLightAnimationBinding must allow
// for null.
LightPropertyBinding* s_Binding = nullptr;

Light& AsLight(Object& target)
{
    // Unchecked cast: the binding is registered for Light's class alone, so a target must be a
    // light.
    return static_cast<Light&>(target);
}

// Booleans read as 1 or 0 and are on above 0.001 in magnitude.
float FromBool(bool value)
{
    return value ? 1.0f : 0.0f;
}

bool ToBool(float value)
{
    // The comparison is strict and ignores the sign: 0.001 is off, -0.5 is on, and NaN is off.
    return std::fabs(value) > 0.001f;
}

template<float ColorRGBAf::*Channel>
float GetColorChannel(Object& target)
{
    return AsLight(target).GetColor().*Channel;
}

template<float ColorRGBAf::*Channel>
void SetColorChannel(Object& target, float value)
{
    // The setter takes a whole colour, so the other three channels are read back first. Animating
    // r, g and b makes three SetColor calls, each keeping what the one before it wrote.
    ColorRGBAf color = AsLight(target).GetColor();
    color.*Channel = value;
    AsLight(target).SetColor(color);
}

template<float ShadowSettings::*Field>
float GetShadowValue(Object& target)
{
    return AsLight(target).GetSharedLightData().m_Shadows.*Field;
}

template<float (Light::*Getter)() const>
float Get(Object& target)
{
    return (AsLight(target).*Getter)();
}

// The setter is a template argument, not a stored value, so each instantiation is an ordinary
// function whose address can be registered.
template<void (Light::*Setter)(float)>
void Set(Object& target, float value)
{
    (AsLight(target).*Setter)(value);
}

float GetDrawHalo(Object& target)
{
    return FromBool(AsLight(target).GetDrawHalo());
}

void SetDrawHalo(Object& target, float value)
{
    AsLight(target).SetDrawHalo(ToBool(value));
}

float GetColorTemperature(Object& target)
{
    // Compared with exactly zero, unlike the 0.001 threshold used on writing; written values are 1
    // or 0, so they read back unchanged.
    return FromBool(AsLight(target).GetColorTemperature() != 0.0f);
}
}

LightPropertyBinding::LightPropertyBinding()
{
    const ClassType* floatType = GetTypeManager().FindByName("float");
    const ClassType* boolType = GetTypeManager().FindByName("bool");
    m_Properties.Register("m_Color.r", floatType, &GetColorChannel<&ColorRGBAf::r>, &SetColorChannel<&ColorRGBAf::r>, 0);
    m_Properties.Register("m_Color.g", floatType, &GetColorChannel<&ColorRGBAf::g>, &SetColorChannel<&ColorRGBAf::g>, 0);
    m_Properties.Register("m_Color.b", floatType, &GetColorChannel<&ColorRGBAf::b>, &SetColorChannel<&ColorRGBAf::b>, 0);
    m_Properties.Register("m_Color.a", floatType, &GetColorChannel<&ColorRGBAf::a>, &SetColorChannel<&ColorRGBAf::a>, 0);
    m_Properties.Register("m_CookieSize", floatType, &Get<&Light::GetCookieSize>, &Set<&Light::SetCookieSize>, 0);
    m_Properties.Register("m_DrawHalo", boolType, &GetDrawHalo, &SetDrawHalo, 0);
    m_Properties.Register("m_Intensity", floatType, &Get<&Light::GetIntensity>, &Set<&Light::SetIntensity>, 0);
    m_Properties.Register("m_Range", floatType, &Get<&Light::GetRange>, &Set<&Light::SetRange>, 0);
    // Uses the unclamped setter: a curve value of 1.2 is stored as 1.2, where SetShadowStrength
    // would store 1.
    m_Properties.Register(
        "m_Shadows.m_Strength", floatType, &GetShadowValue<&ShadowSettings::m_Strength>, &Set<&Light::SetAnimatedShadowStrength>, 0);
    m_Properties.Register("m_Shadows.m_Bias", floatType, &GetShadowValue<&ShadowSettings::m_Bias>, &Set<&Light::SetShadowBias>, 0);
    m_Properties.Register("m_Shadows.m_NormalBias", floatType, &GetShadowValue<&ShadowSettings::m_NormalBias>, &Set<&Light::SetShadowNormalBias>, 0);
    m_Properties.Register("m_Shadows.m_NearPlane", floatType, &GetShadowValue<&ShadowSettings::m_NearPlane>, &Set<&Light::SetShadowNearPlane>, 0);
    m_Properties.Register("m_SpotAngle", floatType, &Get<&Light::GetSpotAngle>, &Set<&Light::SetSpotAngle>, 0);
    m_Properties.Register("m_ColorTemperature", boolType, &GetColorTemperature, &Set<&Light::SetAnimatedColorTemperature>, 0);
}

void InitializeLightAnimationBinding()
{
    RegisterClassAnimationBinding(s_Binding, Light::GetClassTypeStatic(), kLightAnimationBindingKind);
}

void CleanupLightAnimationBinding()
{
    CleanupClassAnimationBinding(s_Binding, Light::GetClassTypeStatic(), kLightAnimationBindingKind);
}

LightPropertyBinding* GetLightAnimationBinding()
{
    return s_Binding;
}
