/*
 * Holds a light's values, brings them into range and derives from them what rendering reads.
 * Edited values go through CheckConsistency first and Precalc second, because Precalc divides by
 * the sine and cosine of the half spot angle and relies on that angle being limited. Matrices and
 * cookie info have update methods of their own, which Precalc doesn't call. Each object owns its
 * rendering events and its optional array of layer cull distances, so copying duplicates both and
 * the destructor releases both.
 */
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kSharedLightDataSource[] = "./Runtime/Camera/SharedLightData.cpp";
constexpr int32_t kCubeDimension = 4;
constexpr float kDegreesToRadians = 2.0f * 3.14159265358979f / 360.0f;

// The source must hold kLayerCount floats. The caller owns the result and has to free it with the
// same label.
float* NewCullDistances(MemLabelId label, const float* source)
{
    float* distances = static_cast<float*>(AllocateWithLabel(
        sizeof(float) * SharedLightData::kLayerCount, alignof(float), label, kAllocateOptionNone, kSharedLightDataSource, __LINE__));
    std::memcpy(distances, source, sizeof(float) * SharedLightData::kLayerCount);
    return distances;
}
}

// Scales the tangent of the half angle, not the angle itself, so the inner cone's radius is
// 0.71875 of the outer one at any distance. For 30 degrees, tan(15) is about 0.268, scaled 0.193,
// which gives an inner angle of about 21.8 degrees.
float GetDefaultInnerSpotAngle(float spotAngle)
{
    return 2.0f * std::atan(std::tan(spotAngle * 0.5f * kDegreesToRadians) * 0.71875f) / kDegreesToRadians;
}

// The first matching bit wins, in the order 1, 2, then 4 or 8. Mask 0 gives type 4 and not baked,
// mask 1 gives type 4 but baked, and mask 1 with bit 17 gives type 1 with mixed mode 0. Mask 12
// gives mixed mode 1, since bit 4 is tested before bit 8. Paths that don't set mixedLightingMode
// leave its former value.
void LightBakingOutput::ApplyLegacyBakeMask(int32_t mask)
{
    probeOcclusionLightIndex = -1;
    occlusionMaskChannel = -1;
    lightmapBakeMode.lightmapBakeType = 4;
    isBaked = false;
    if ((mask & 1) != 0)
    {
        if ((mask & (1 << 17)) != 0)
        {
            lightmapBakeMode.lightmapBakeType = 1;
            lightmapBakeMode.mixedLightingMode = 0;
        }
        isBaked = true;
    }
    else if ((mask & 2) != 0)
    {
        lightmapBakeMode.lightmapBakeType = 2;
        isBaked = true;
    }
    else if ((mask & (4 | 8)) != 0)
    {
        lightmapBakeMode.lightmapBakeType = 1;
        lightmapBakeMode.mixedLightingMode = (mask & 4) != 0 ? 1 : 2;
        isBaked = true;
    }
}

SharedLightData::SharedLightData(MemLabelId label)
    : ThreadSharedObject(label)
    , m_RenderingEvents(VZ_NEW(RenderingEvents, label)(label, kLightEventCount))
{
}

SharedLightData::SharedLightData(MemLabelId label, const SharedLightData& other)
    : ThreadSharedObject(label)
    , SharedLightValues(other)
    , m_RenderingEvents(VZ_NEW(RenderingEvents, label)(label, kLightEventCount))
{
    // A separate array is needed because each object frees its own; sharing the pointer would free
    // it twice.
    if (other.m_LayerShadowCullDistances != nullptr)
        m_LayerShadowCullDistances = NewCullDistances(label, other.m_LayerShadowCullDistances);
    m_RenderingEvents->CopyConstruct(*other.m_RenderingEvents);
}

SharedLightData::~SharedLightData()
{
    SetLayerShadowCullDistances(nullptr);
    VZ_DELETE(m_RenderingEvents, GetMemoryLabel());
}

void SharedLightData::Reset()
{
    m_Shadows = ShadowSettings();
    SetLayerShadowCullDistances(nullptr);
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_InnerSpotAngle = GetDefaultInnerSpotAngle(30.0f);
    m_CookieSize = 10.0f;
    // These two are the cotangent and the inverse cosine of 15 degrees, half the default spot
    // angle above. Change them together with that angle, as Reset doesn't compute them.
    m_CotanHalfSpotAngle = 3.7320507f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    m_RenderMode = 0;
    m_Lightmapping = 4;
    m_LightShadowCasterMode = 0;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    UpdateAreaRange();
    m_CookieInfo.textureID = TextureID();
    m_UseBoundingSphereOverride = false;
    m_BoundingSphereOverride = Vector4f(0, 0, 0, 0);
    m_RenderingLayerMask = 1;
    m_BounceIntensity = 1.0f;
}

void SharedLightData::CheckConsistency()
{
    if (const Texture* cookie = m_Cookie.Get())
    {
        const bool cube = cookie->GetDimension() == kCubeDimension;
        // Point lights keep only cube cookies and other types only non-cube ones. A spot light
        // also needs a square one, so a 256 by 128 cookie is reported and dropped there but kept
        // on a rectangle light.
        bool keep = m_Type == kLightPoint ? cube : !cube;
        if (keep && m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            DebugStringToFile(
                "Spotlight cookies must be square (width and height must be equal)", kSharedLightDataSource, __LINE__, kModeError, m_OwnerInstanceID);
            keep = false;
        }
        if (!keep)
            m_Cookie = PPtr<Texture>();
    }
    m_Type = std::clamp(m_Type, 0, 4);
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    // Comes after the general check so that a disc light ends up with 2 whatever value was stored.
    if (m_Type == kLightDisc)
        m_Lightmapping = 2;
    for (float* value : {&m_Range, &m_Intensity, &m_AreaSize.x, &m_AreaSize.y})
        *value = std::max(*value, 0.0f);
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    // Uses the spot angle limited just above, so the inner cone can't exceed the outer. A spot
    // angle of 200 with an inner angle of 190 ends as 179 and 179.
    m_InnerSpotAngle = std::max(std::min(m_InnerSpotAngle, m_SpotAngle), 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // The lower limit follows the range, which must already be non-negative here. A range of 5
    // allows a near plane down to 0.05, while from a range of 10 upwards the limit stays at 0.1.
    m_Shadows.m_NearPlane = std::clamp(m_Shadows.m_NearPlane, std::min(m_Range * 0.01f, 0.1f), 10.0f);
    m_Shadows.m_Strength = std::clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_BounceIntensity = std::max(m_BounceIntensity, 0.0f);
}

// The two modes differ in when intensity is applied. For red 0.5 and intensity 2, linear intensity
// converts 0.5 and doubles the result, while the other mode converts the product 1.0. Colour
// temperature counts only in the linear mode, and alpha isn't converted in either. The return
// value is just the red channel.
float SharedLightData::ComputeFinalColor(bool useLinearIntensity)
{
    if (useLinearIntensity)
    {
        const ColorRGBAf start = m_UseColorTemperature ? ColorTemperatureToRGB(m_ColorTemperature) : ColorRGBAf(1, 1, 1, 1);
        m_FinalColor = ColorRGBAf(start.r * GammaToLinearSpace(m_Color.r) * m_Intensity,
                                  start.g * GammaToLinearSpace(m_Color.g) * m_Intensity,
                                  start.b * GammaToLinearSpace(m_Color.b) * m_Intensity,
                                  start.a * m_Color.a * m_Intensity);
    }
    else
    {
        m_FinalColor = ColorRGBAf(GammaToLinearSpace(m_Intensity * m_Color.r),
                                  GammaToLinearSpace(m_Intensity * m_Color.g),
                                  GammaToLinearSpace(m_Intensity * m_Color.b),
                                  m_Intensity * m_Color.a);
    }
    return m_FinalColor.r;
}

void SharedLightData::Precalc()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Without graphics settings the non-linear mode is used.
    ComputeFinalColor(settings != nullptr && settings->GetLightsUseLinearIntensity());
    const float half = m_SpotAngle * 0.5f * kDegreesToRadians;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(half);
    // The area range first: the render constants of an area light read it.
    UpdateAreaRange();
    // Runs last because it receives the whole object, including the colour and spot values
    // computed above.
    SetupLightRenderConstants(*this, m_RenderConstants);
}

// Adds half the light's size to its range. A 3 by 4 rectangle with range 10 has a diagonal of 5
// and gets 12.5; a disc with x of 2 gets 11. Other types leave m_AreaRange as it was.
void SharedLightData::UpdateAreaRange()
{
    float size;
    if (m_Type == kLightRectangle)
        size = std::sqrt(m_AreaSize.x * m_AreaSize.x + m_AreaSize.y * m_AreaSize.y);
    else if (m_Type == kLightDisc)
        size = m_AreaSize.x;
    else
        return;
    m_AreaRange = size * 0.5f + m_Range;
}

void SharedLightData::SetTransformMatrices(Transform& transform)
{
    m_WorldMatrix = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLightMatrix = transform.GetWorldToLocalMatrixNoScale();
}

// Needed again after CheckConsistency drops a cookie, or the old texture ID would remain. Without
// a cookie only the ID is cleared, so test that before using other fields.
void SharedLightData::UpdateCookieInfo()
{
    if (const Texture* cookie = m_Cookie.Get())
        TextureInfo::SetFromTexture(m_CookieInfo, cookie, true);
    else
        m_CookieInfo.textureID = TextureID();
}

// Null frees the array and returns to having no distances. Otherwise kLayerCount floats are copied
// in, reusing an existing array, so the caller keeps ownership of its own.
void SharedLightData::SetLayerShadowCullDistances(const float* distances)
{
    if (distances == nullptr)
    {
        if (m_LayerShadowCullDistances != nullptr)
            FreeWithLabel(m_LayerShadowCullDistances, GetMemoryLabel());
        m_LayerShadowCullDistances = nullptr;
        return;
    }
    if (m_LayerShadowCullDistances == nullptr)
        m_LayerShadowCullDistances = NewCullDistances(GetMemoryLabel(), distances);
    else
        std::memcpy(m_LayerShadowCullDistances, distances, sizeof(float) * kLayerCount);
}
