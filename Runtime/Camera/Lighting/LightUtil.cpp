/*
 * Turns a light's shared data into what drawing needs: shader constants, a scissor for its screen
 * area, its bake state and its place among an object's lights. The functions keep no state of
 * their own; they read the light, the graphics settings and the active colour space, and write to
 * the caller's record or to the device. Both bake queries go through one helper, so they agree on
 * the light's effective mode.
 */
#include "Runtime/Camera/Lighting/LightUtil.h"
#include <algorithm>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"

namespace
{
const char kLightUtilSource[] = "./Runtime/Camera/LightUtil.cpp";

// Falls with the square of the range: a range of 5 gives 1, a range of 10 gives 25 / 100 = 0.25.
float QuadraticAttenuation(float range)
{
    return 25.0f / (range * range);
}

RectInt ToPixelRect(const Rectf& normalized, const Rectf& viewport, bool offsetByViewport)
{
    // With x 0.25 and width 0.5 in a viewport 800 wide that starts at 100, x becomes 200 and the
    // width 400; the offset then moves x to 300. The offset is added before rounding, so a
    // fractional origin still counts.
    Rectf pixels(
        normalized.x * viewport.width, normalized.y * viewport.height, normalized.width * viewport.width, normalized.height * viewport.height);
    if (offsetByViewport)
    {
        pixels.x += viewport.x;
        pixels.y += viewport.y;
    }
    return RoundToPixelRect(pixels);
}

bool IsEmpty(const RectInt& rect)
{
    return rect.width < 1 || rect.height < 1;
}

RectInt Union(const RectInt& a, const RectInt& b)
{
    // An empty rectangle still has an x and y that would stretch the union, so it is dropped
    // before any minimum is taken. If both are empty the result is empty too.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    const int32_t x = std::min(a.x, b.x);
    const int32_t y = std::min(a.y, b.y);
    // The size is the far edge less the near one: x 10, width 20 and x 25, width 30 give x 10 and
    // width 55 - 10 = 45.
    return RectInt{x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

bool RealtimeAreaLights()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetRealtimeAreaLights();
}
}

void SetupLightRenderConstants(const SharedLightData& light, LightRenderConstants& constants)
{
    const Matrix4x4f& m = light.m_WorldMatrix;
    // Elements 8 to 10 hold the matrix's z axis and 12 to 14 its translation. The axis is not
    // normalized here, so a scale in the matrix would carry over.
    const Vector4f forward(m[8], m[9], m[10], 0.0f);
    const Vector4f position(m[12], m[13], m[14], 1.0f);
    constants.type = light.m_Type;
    switch (light.m_Type)
    {
        case kLightSpot:
            constants.position = position;
            constants.spotDirection = forward;
            constants.spotAngle = light.m_SpotAngle;
            constants.quadraticAttenuation = QuadraticAttenuation(light.GetRange());
            break;
        case kLightDirectional:
            constants.position = forward;
            constants.spotDirection = Vector4f(1, 0, 0, 0);
            constants.quadraticAttenuation = 0.0f;
            constants.spotAngle = -1.0f;
            break;
        case kLightPoint:
            constants.position = position;
            constants.spotAngle = -1.0f;
            constants.quadraticAttenuation = QuadraticAttenuation(light.GetRange());
            constants.spotDirection = Vector4f(1, 0, 0, 0);
            break;
        case kLightRectangle:
        // Only the angle is written for area lights: position, spot direction and attenuation keep
        // what the record already held, while colour and range are still set below.
        case kLightDisc: constants.spotAngle = -1.0f; break;
        default: DebugStringToFile("Unsupported light type", kLightUtilSource, __LINE__, kModeError, light.m_OwnerInstanceID); return;
    }
    constants.color = light.m_FinalColor;
    // The final colour is held linear, so only gamma rendering converts it; alpha is left as it
    // is.
    if (GetQueriedActiveColorSpace() == kGammaColorSpace)
    {
        constants.color.r = LinearToGammaSpace(constants.color.r);
        constants.color.g = LinearToGammaSpace(constants.color.g);
        constants.color.b = LinearToGammaSpace(constants.color.b);
    }
    constants.range = light.GetRange();
}

void SetLightScissorRect(const Rectf rects[2], bool usePerEye, const Rectf& viewport, bool offsetByViewport, int32_t targetWidth,
                         int32_t targetHeight, GfxDevice& device)
{
    const int32_t stereoMode = device.GetState().stereoMode;
    if (stereoMode == 0)
    {
        const int32_t eye = usePerEye && device.GetStereoExtension().GetCurrentEye() == 1 ? 1 : 0;
        device.SetScissorRect(ToPixelRect(rects[eye], viewport, offsetByViewport));
        return;
    }
    const RectInt both = Union(ToPixelRect(rects[0], viewport, offsetByViewport), ToPixelRect(rects[1], viewport, offsetByViewport));
    RectInt right = both;
    // In this mode the right eye starts at half the target: a width of 2048 adds 1024. Raising the
    // width to at least 1 keeps a negative one from moving the rectangle left.
    if (stereoMode == 1)
        right.x += std::max(targetWidth, 1) / 2;
    device.SetStereoEyeScissorRects(both, right);
}

void SetScissorEnabled(bool enabled, const RectInt& rect, GfxDevice& device)
{
    if (enabled)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

namespace
{
LightBakeMode BakeModeOf(const SharedLightData& light)
{
    const LightBakingOutput& baking = light.m_BakingOutput;
    return GetLightBakeMode(
        light.m_Type, baking.isBaked, baking.lightmapBakeMode.lightmapBakeType, baking.lightmapBakeMode.mixedLightingMode, RealtimeAreaLights());
}
}

int32_t GetLightBakeState(const SharedLightData& light)
{
    const LightBakeMode mode = BakeModeOf(light);
    if (light.m_Type == kLightDisc || mode.bakeType == 2)
        return 2;
    return mode.bakeType == 1 && mode.mixedLightingMode == 1 ? 1 : 0;
}

bool IsLightMixedWithShadowMask(const SharedLightData& light)
{
    return BakeModeOf(light).IsMixedShadowmask();
}

void SortLightRecords(LightSortRecord* records, int32_t count, const Vector3f* lightPositions, const Vector3f& reference)
{
    std::sort(records, records + count, [&](const LightSortRecord& a, const LightSortRecord& b) {
        if (a.intKey != b.intKey)
            return a.intKey > b.intKey;
        const float difference = a.floatKey - b.floatKey;
        // The squared difference is compared, so float keys tie when less than about 0.0032 apart:
        // 0.500 and 0.502 give 0.000004 and fall through to the distance.
        if (difference * difference > 1e-5f)
            return a.floatKey > b.floatKey;
        return SqrMagnitude(lightPositions[a.lightIndex] - reference) < SqrMagnitude(lightPositions[b.lightIndex] - reference);
    });
}
