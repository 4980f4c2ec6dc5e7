#pragma once
// Test support for lights: a light given its type, colour and range as a test needs it.
#include <cstdint>
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Math/Color.h"

// Gives the light its type, colour (intensity 1) and range and brings its derived values and
// position up to date.
inline void SetTestLight(Light& light, int32_t type, const ColorRGBAf& color, float range)
{
    SharedLightData& data = light.GetWritableSharedLightData();
    data.m_Type = type;
    data.m_Color = color;
    data.m_Intensity = 1.0f;
    data.m_Range = range;
    light.Precalc();
    light.OnTransformChanged();
}
