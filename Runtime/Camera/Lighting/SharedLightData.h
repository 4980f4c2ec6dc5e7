#pragma once
// Everything a light is: its stored settings, the values derived from them, its world matrices.
// The record is reference counted; culling and render jobs hold a reference for as long as they
// read it, and the owning light replaces a record somebody else holds by a private copy before it
// changes anything (copy-on-write), so a held record never changes. Written on the main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/LightUtil.h"
#include "Runtime/Graphics/TextureInfo.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/SharedObject.h"

class RenderingEvents;
class Texture;
class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightRectangle = 3,
    kLightDisc = 4,
};

inline bool IsAreaLight(int32_t type)
{
    return type == kLightRectangle || type == kLightDisc;
}

struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;
    bool m_UseCullingMatrixOverride = false;
    Matrix4x4f m_CullingMatrixOverride = kMatrix4x4Identity;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightmapBakeMode
{
    int32_t lightmapBakeType = 4;  // 1 mixed, 2 baked, 4 realtime
    int32_t mixedLightingMode = 2; // 0 indirect only, 1 subtractive, 2 shadow mask

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    LightmapBakeMode lightmapBakeMode;
    bool isBaked = false;

    // The values an older file's bake mask stands for.
    void ApplyLegacyBakeMask(int32_t mask);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The plain values of a light's record, copied as one.
struct SharedLightValues
{
    InstanceID m_OwnerInstanceID = kInstanceIDNone;
    ColorRGBAf m_Color{1, 1, 1, 1};
    BitField m_CullingMask{0xFFFFFFFFu};
    uint32_t m_RenderingLayerMask = 1;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f; // the full cone, degrees
    float m_InnerSpotAngle = 21.80208f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 3.7320507f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int32_t m_RenderMode = 0; // 1 important, 2 not important
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = 4; // 1, 2 or 4
    int32_t m_LightShadowCasterMode = 0;
    bool m_HasCookie = false; // the cookie resolved at the last precalculation
    bool m_DrawHalo = false;
    PPtr<Texture> m_Cookie;
    TextureInfo m_CookieInfo;
    float m_ColorTemperature = 6570.0f; // kelvin
    bool m_UseColorTemperature = false;
    ShadowSettings m_Shadows;
    LightRenderConstants m_RenderConstants;
    alignas(16) ColorRGBAf m_FinalColor{1, 1, 1, 1}; // colour times intensity, linear
    float m_AreaRange = 0.0f;
    // Position and rotation without scale: column 2 is the forward axis, column 3 the position.
    Matrix4x4f m_WorldMatrix = kMatrix4x4Identity;
    Matrix4x4f m_WorldToLightMatrix = kMatrix4x4Identity;
    bool m_UseBoundingSphereOverride = false;
    Vector4f m_BoundingSphereOverride{0, 0, 0, 0}; // centre and radius in the light's space
    float m_BounceIntensity = 1.0f;
};

class alignas(16) SharedLightData : public ThreadSharedObject<SharedLightData, SharedObjectFactory<SharedLightData>>, public SharedLightValues
{
public:
    static constexpr int32_t kLayerCount = 32;

    // Count 1, no owner, default shadow and baking settings, identity matrices; the other settings
    // are left to Reset or to a transfer read.
    explicit SharedLightData(MemLabelId label);
    // Every value of other with a count of 1; the layer shadow cull distances are duplicated
    // under the new label.
    SharedLightData(MemLabelId label, const SharedLightData& other);
    SharedLightData(const SharedLightData&) = delete;
    SharedLightData& operator=(const SharedLightData&) = delete;

    void Reset();
    // Clamps every setting into its valid range; only a spot cookie that is not square is
    // reported (and dropped).
    void CheckConsistency();
    // Final colour, spot constants, area range and render constants.
    void Precalc();
    // Returns the final red.
    float ComputeFinalColor(bool useLinearIntensity);
    void UpdateAreaRange();
    void SetTransformMatrices(Transform& transform);
    void UpdateCookieInfo();
    // Copies 32 distances (allocating the array when absent); null frees the array.
    void SetLayerShadowCullDistances(const float* distances);
    const float* GetLayerShadowCullDistances() const { return m_LayerShadowCullDistances; }
    // The command buffers of the light's six events (before and after the shadow map, the
    // screen-space mask and each shadow-map pass). A copied record holds copies of its source's
    // buffers.
    RenderingEvents& GetRenderingEvents() const { return *m_RenderingEvents; }

    // The range of the light's influence: the area range for area lights, else m_Range.
    float GetRange() const { return IsAreaLight(m_Type) ? m_AreaRange : m_Range; }
    Vector3f GetWorldPosition() const { return Vector3f(m_WorldMatrix[12], m_WorldMatrix[13], m_WorldMatrix[14]); }
    Vector3f GetWorldForward() const { return Vector3f(m_WorldMatrix[8], m_WorldMatrix[9], m_WorldMatrix[10]); }

private:
    friend struct SharedObjectFactory<SharedLightData>;
    ~SharedLightData() override;

    float* m_LayerShadowCullDistances = nullptr;
    RenderingEvents* m_RenderingEvents;
};

// 2 · atan(tan(angle / 2) · 0.71875), in degrees.
float GetDefaultInnerSpotAngle(float spotAngle);

template<typename TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_CustomResolution, "m_CustomResolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
    transfer.Transfer(m_NearPlane, "m_NearPlane");
    transfer.Transfer(m_CullingMatrixOverride, "m_CullingMatrixOverride");
    transfer.Transfer(m_UseCullingMatrixOverride, "m_UseCullingMatrixOverride");
    transfer.Align();
}

template<typename TransferFunction>
void LightmapBakeMode::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lightmapBakeType, "lightmapBakeType");
    transfer.Transfer(mixedLightingMode, "mixedLightingMode");
}

template<typename TransferFunction>
void LightBakingOutput::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
    transfer.Transfer(occlusionMaskChannel, "occlusionMaskChannel");
    transfer.Transfer(lightmapBakeMode, "lightmapBakeMode");
    transfer.Transfer(isBaked, "isBaked");
    transfer.Align();
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (!transfer.IsVersionAtMost(1))
            return;
        int32_t mask = 0;
        transfer.Transfer(mask, "lightmapBakeMask");
        if (transfer.LastFieldWasRead())
            ApplyLegacyBakeMask(mask);
    }
}
