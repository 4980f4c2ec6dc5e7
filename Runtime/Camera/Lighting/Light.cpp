/*
 * Keeps a light's settings in a reference-counted record that jobs may go on reading, and passes
 * changes on to the light manager, the halo registry and the flare registry. Code that writes the
 * record first calls UnshareLightData(), which swaps in a private copy if somebody else holds a
 * reference. Most setters then store the value, notify the manager and run Precalc(), which
 * updates derived values and sets up the halo and flare again. Loading goes through Transfer(),
 * which also upgrades older stored versions, and AwakeFromLoad() then brings the derived state up
 * to date.
 */
#include "Runtime/Camera/Lighting/Light.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/LightAnimationBinding.h"
#include "Runtime/Camera/Lighting/LightCullingSource.h"
#include "Runtime/Camera/Lighting/LitForwardLights.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(Light)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Light)

namespace
{
// Set from outside through the two setters below and not owned here. While one is null, lights
// take no new handle from it.
ILightHaloRegistry* s_Halos = nullptr;
ILightFlareRegistry* s_Flares = nullptr;

// Lens flares follow their transforms through this hierarchy system.
constexpr int32_t kFlareHierarchySystem = 1;
// Flare occlusion ignores layers 1 and 2.
constexpr uint32_t kFlareIgnoredLayers = 6;

bool IsLinearColorSpace()
{
    return GetQueriedActiveColorSpace() == kLinearColorSpace;
}

// Handed to SetLightColorRefresh() by InitializeClass(). Without a light manager it does nothing.
void RefreshLightColors(bool useLinearIntensity)
{
    if (LightManager* manager = GetLightManagerPtr())
        manager->ForEachLight([&](Light& light) { light.RecalculateFinalColor(useLinearIntensity); });
}
}

void SetLightHaloRegistry(ILightHaloRegistry* registry)
{
    s_Halos = registry;
}

void SetLightFlareRegistry(ILightFlareRegistry* registry)
{
    s_Flares = registry;
}

Light::Light(MemLabelId label)
    : Behaviour(label)
    , m_Shared(VZ_NEW(SharedLightData, label)(label))
{
}

// Teardown() clears the pointer, so this releases the record only for a light that was never torn
// down.
Light::~Light()
{
    if (m_Shared != nullptr)
        m_Shared->Release();
}

void Light::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Light>(row, false);
    registration.initializeClass = &Light::InitializeClass;
    registration.cleanupClass = &Light::CleanupClass;
    RegisterClassType(registration);
}

void Light::InitializeClass()
{
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterFieldRename("Light", "m_Color", "m_ColorFilter");
    InitializeLightAnimationBinding();
    SetLightColorRefresh(&RefreshLightColors);
    InstallLightCullingSource();
    InstallLitForwardLights();
}

void Light::CleanupClass()
{
    // Undone in the reverse order of InitializeClass().
    RemoveLitForwardLights();
    RemoveLightCullingSource();
    SetLightColorRefresh(nullptr);
    CleanupLightAnimationBinding();
}

void Light::Teardown()
{
    // The light's command buffers go with it, even while a job still reads its record.
    if (m_Shared != nullptr)
        m_Shared->GetRenderingEvents().ReleaseAll();
    if (m_Shared != nullptr)
        m_Shared->Release();
    // Cleared so that the destructor does not release the same reference again.
    m_Shared = nullptr;
    Super::Teardown();
}

// Copy on write. With a count of 1 the light is the sole holder and writes in place. With a count
// of 2, say the light and one job, the light moves to a copy and the job goes on reading the old
// values. The call can replace m_Shared, so take references into the record after it, not before.
void Light::UnshareLightData()
{
    if (m_Shared->GetRefCount() == 1)
        return;
    // The copy comes before the release: once the light's reference is gone, the other holder may
    // free the old record at any moment.
    SharedLightData* copy = VZ_NEW(SharedLightData, GetMemoryLabel())(GetMemoryLabel(), *m_Shared);
    m_Shared->Release();
    m_Shared = copy;
}

bool Light::IsActiveAndEnabled() const
{
    return GetEnabled() && GetGameObject() != nullptr && GetGameObject()->IsActive();
}

// Turns the layer number into a single bit: layer 4 gives 16. It needs a game object, which
// SetupHalo() and SetupFlare() make sure of through IsActiveAndEnabled().
uint32_t Light::GetLayerMask() const
{
    return 1u << GetGameObject()->GetLayer();
}

// Writes the record without unsharing it, so callers must have done that already. With no game
// object or transform, the old matrices stay.
void Light::StoreTransformMatrices()
{
    if (Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr)
        m_Shared->SetTransformMatrices(*transform);
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A loaded light may still share its record, so it must be private before the owner's ID is
    // written into it.
    UnshareLightData();
    m_Shared->m_OwnerInstanceID = GetInstanceID();
    // The matrices are stored before Precalc(), the same order as in OnTransformChanged().
    if ((mode & 1) == 0 && IsActiveAndEnabled())
        StoreTransformMatrices();
    Precalc();
    m_Shared->UpdateCookieInfo();
    NotifyChanged();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    m_Shared->CheckConsistency();
}

void Light::Reset()
{
    Super::Reset();
    UnshareLightData();
    m_Shared->Reset();
}

void Light::AddToManager()
{
    // May run for a light that is already listed: the list test prevents a second entry, while the
    // matrices, halo and flare are refreshed regardless.
    UnshareLightData();
    StoreTransformMatrices();
    if (!IsInList())
        GetLightManager().AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (IsInList())
        GetLightManager().RemoveLight(*this);
    // Halo and flare go even if the light was not in the list, because SetupHalo() and
    // SetupFlare() can take handles without it.
    DeleteHalo();
    FreeFlare();
}

void Light::NotifyChanged()
{
    if (LightManager* manager = GetLightManagerPtr())
        manager->NotifyLightChanged(*this);
}

// The record is brought up to date first, because the halo and flare set up afterwards read their
// colour, range and type from it.
void Light::Precalc()
{
    UnshareLightData();
    m_Shared->m_HasCookie = m_Shared->m_Cookie.Get() != nullptr;
    m_Shared->Precalc();
    SetupHalo();
    SetupFlare();
}

// Leaves the halo alone, unlike Precalc(): a halo entry holds the Transform itself and refreshes
// its position when halos are collected.
void Light::OnTransformChanged()
{
    UnshareLightData();
    StoreTransformMatrices();
    m_Shared->Precalc();
}

// If this light is out of date, the manager updates its changed lights as a group, not just this
// one.
void Light::EnsureTransformUpToDate()
{
    LightManager* manager = GetLightManagerPtr();
    if (manager != nullptr && !manager->IsLightUpToDate(*this))
        manager->UpdateChangedLights();
}

void Light::RecalculateFinalColor(bool useLinearIntensity)
{
    UnshareLightData();
    m_Shared->ComputeFinalColor(useLinearIntensity);
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_Shared->m_Color = color;
    NotifyChanged();
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    // The argument order matters: std::max returns its first argument unless that is smaller, so
    // both -2 and NaN give 0.
    m_Shared->m_Intensity = std::max(0.0f, intensity);
    NotifyChanged();
    Precalc();
}

void Light::SetRange(float range)
{
    UnshareLightData();
    // NaN fails the comparison and becomes 0, like a negative range.
    m_Shared->m_Range = range > 0.0f ? range : 0.0f;
    NotifyChanged();
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    UnshareLightData();
    m_Shared->m_SpotAngle = angle;
    // The raw angle is stored first, so the consistency check sees it before Precalc() derives
    // anything from it.
    CheckConsistency();
    NotifyChanged();
    Precalc();
}

void Light::SetCookieSize(float size)
{
    UnshareLightData();
    m_Shared->m_CookieSize = size;
    CheckConsistency();
    NotifyChanged();
    Precalc();
}

void Light::SetDrawHalo(bool drawHalo)
{
    UnshareLightData();
    m_Shared->m_DrawHalo = drawHalo;
    NotifyChanged();
    // Only the halo depends on this flag here: off gives the handle back, on takes one if the
    // light is active.
    SetupHalo();
}

void Light::SetShadowStrength(float strength)
{
    UnshareLightData();
    // std::clamp would let NaN through, hence the separate test, which gives full strength. NaN
    // equals nothing, so it gets the warning below as well; 1.5 is stored as 1 with a warning, 0.5
    // without one.
    const float clamped = std::isnan(strength) ? 1.0f : std::clamp(strength, 0.0f, 1.0f);
    if (!(clamped == strength))
        VZ_REPORT_OBJECT(kModeWarning, GetInstanceID(), "Shadow strength %f was clamped to 0..1 range.", double(strength));
    m_Shared->m_Shadows.m_Strength = clamped;
    NotifyChanged();
}

// Shared body of the plain shadow setters: the member pointer picks the field at compile time. The
// value is stored unchecked, and neither Precalc() nor the halo and flare setup runs.
template<float ShadowSettings::*Field>
void Light::StoreShadowValue(float value)
{
    UnshareLightData();
    (m_Shared->m_Shadows.*Field) = value;
    NotifyChanged();
}

// Skips the clamp and the warning of SetShadowStrength(): an animation curve that overshoots to
// 1.2 is stored as 1.2.
void Light::SetAnimatedShadowStrength(float strength)
{
    StoreShadowValue<&ShadowSettings::m_Strength>(strength);
}

void Light::SetShadowBias(float bias)
{
    StoreShadowValue<&ShadowSettings::m_Bias>(bias);
}

void Light::SetShadowNormalBias(float bias)
{
    StoreShadowValue<&ShadowSettings::m_NormalBias>(bias);
}

void Light::SetShadowNearPlane(float nearPlane)
{
    StoreShadowValue<&ShadowSettings::m_NearPlane>(nearPlane);
}

void Light::SetAnimatedColorTemperature(float value)
{
    UnshareLightData();
    m_Shared->m_ColorTemperature = std::fabs(value) > 0.001f ? 1.0f : 0.0f;
    NotifyChanged();
}

// The render constants hold the colour in the active colour space, while halos and flares take it
// in gamma space. Alpha is not a colour channel and stays as it is.
ColorRGBAf Light::GetGammaConstantsColor() const
{
    ColorRGBAf color = m_Shared->m_RenderConstants.color;
    if (IsLinearColorSpace())
    {
        color.r = LinearToGammaSpace(color.r);
        color.g = LinearToGammaSpace(color.g);
        color.b = LinearToGammaSpace(color.b);
    }
    return color;
}

// Handle 0 means no halo, whereas flares use -1. The handle is forgotten even without a registry,
// so calling this twice does no harm.
void Light::DeleteHalo()
{
    if (m_HaloHandle != 0 && s_Halos != nullptr)
        s_Halos->DeleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
}

void Light::FreeFlare()
{
    if (m_FlareHandle != -1 && s_Flares != nullptr)
        s_Flares->FreeFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

// Can be called after any change: it ends with no halo, or with a halo that has current values. An
// existing handle is kept, so updating does not move the entry in the manager's list.
void Light::SetupHalo()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // The halo strength comes from the render settings, so without them there is no halo.
    if (!m_Shared->m_DrawHalo || !IsActiveAndEnabled() || settings == nullptr)
    {
        DeleteHalo();
        return;
    }
    const float strength = settings->m_HaloStrength;
    if (m_HaloHandle == 0 && s_Halos != nullptr)
        m_HaloHandle = s_Halos->AddHalo();
    // Still 0 when no registry is set, so there is nothing to update.
    if (m_HaloHandle == 0)
        return;
    const ColorRGBAf gamma = GetGammaConstantsColor();
    // The colour is in gamma space, so the strength is converted before it scales it. The size
    // below uses the unconverted strength: at 0.5, a range of 10 gives size 5, and a 2 by 4 area
    // light gives 0.5 * 4 = 2.
    const float factor = LinearToGammaSpace(strength);
    const ColorRGBA32 packed(ColorRGBAf(gamma.r * factor, gamma.g * factor, gamma.b * factor, gamma.a * factor));
    const SharedLightData& data = *m_Shared;
    const float size = strength * (IsAreaLight(data.m_Type) ? std::max(data.m_AreaSize.x, data.m_AreaSize.y) : data.m_Range);
    s_Halos->UpdateHalo(m_HaloHandle, *GetGameObject()->QueryTransform(), packed, GetLayerMask(), *this, size);
}

void Light::SetupFlare()
{
    Object* flare = PPtrBase::Resolve(m_Flare.GetInstanceID());
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (flare == nullptr || !IsActiveAndEnabled() || settings == nullptr)
    {
        FreeFlare();
        return;
    }
    // Pending moves are applied before the flare is handed the transform. This comes after the
    // early return, so lights without a flare don't pay for it.
    EnsureTransformUpToDate();
    if (m_FlareHandle == -1 && s_Flares != nullptr)
        m_FlareHandle = s_Flares->AddFlare(kFlareHierarchySystem);
    if (m_FlareHandle == -1)
        return;
    // The colour goes in unscaled, with strength and fade speed as separate arguments, whereas
    // SetupHalo() multiplies the strength into the colour.
    s_Flares->UpdateFlare(m_FlareHandle,
                          *flare,
                          *GetGameObject()->QueryTransform(),
                          m_Shared->m_Type == kLightDirectional,
                          GetGammaConstantsColor(),
                          GetLayerMask(),
                          kFlareIgnoredLayers,
                          settings->m_FlareStrength,
                          settings->m_FlareFadeSpeed);
}

// The order of the calls is the stored order, and Align() follows the bool fields that would leave
// the next value unaligned. Moving, adding or removing a call changes the stored layout, which
// then needs a new class version and a matching upgrade step.
template<typename TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the references; the record becomes private only when remapped values are stored.
        PPtr<Texture> cookie = m_Shared->m_Cookie;
        transfer.Transfer(cookie, "m_Cookie");
        transfer.Transfer(m_Flare, "m_Flare");
        if (transfer.IsWritingBack())
        {
            UnshareLightData();
            m_Shared->m_Cookie = cookie;
        }
        return;
    }
    // Reading overwrites the record, so it is made private first; writing leaves it shared. The
    // reference below is taken afterwards because unsharing may replace the record.
    if constexpr (TransferFunction::IsReading())
        UnshareLightData();
    SharedLightData& data = *m_Shared;
    transfer.Transfer(data.m_Type, "m_Type");
    transfer.Transfer(data.m_Color, "m_Color");
    transfer.Transfer(data.m_Intensity, "m_Intensity");
    transfer.Transfer(data.m_Range, "m_Range");
    transfer.Transfer(data.m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(data.m_InnerSpotAngle, "m_InnerSpotAngle");
    transfer.Transfer(data.m_CookieSize, "m_CookieSize");
    transfer.Transfer(data.m_Shadows, "m_Shadows");
    // The shadow map's size is shifted right by 3 minus the level (-1 takes the quality level's):
    // a stored level outside -1..3 is reported and read as -1.
    if constexpr (TransferFunction::IsReading())
        if (data.m_Shadows.m_Resolution < -1 || data.m_Shadows.m_Resolution > 3)
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Light '%s' has an invalid m_Shadows.m_Resolution (%d); -1 is used",
                             GetName(),
                             data.m_Shadows.m_Resolution);
            data.m_Shadows.m_Resolution = -1;
        }
    transfer.Transfer(data.m_Cookie, "m_Cookie");
    transfer.Transfer(data.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    transfer.Transfer(data.m_BakingOutput, "m_BakingOutput");
    // Stored only up to version 6. It is read at its old place in the order and kept aside until
    // TransferReadUpgrades() turns it into baking output.
    bool actuallyLightmapped = false;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(6))
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
    }
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    transfer.Transfer(data.m_CullingMask, "m_CullingMask");
    transfer.Transfer(data.m_RenderingLayerMask, "m_RenderingLayerMask");
    transfer.Transfer(data.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(data.m_LightShadowCasterMode, "m_LightShadowCasterMode");
    transfer.Transfer(data.m_AreaSize, "m_AreaSize");
    transfer.Transfer(data.m_BounceIntensity, "m_BounceIntensity");
    transfer.Transfer(data.m_ColorTemperature, "m_ColorTemperature");
    transfer.Transfer(data.m_UseColorTemperature, "m_UseColorTemperature");
    transfer.Align();
    transfer.Transfer(data.m_BoundingSphereOverride, "m_BoundingSphereOverride");
    transfer.Transfer(data.m_UseBoundingSphereOverride, "m_UseBoundingSphereOverride");
    transfer.Align();
    // Runs last, since the upgrades compute from fields read above, such as spot angle, intensity
    // and area size.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        TransferReadUpgrades(transfer, actuallyLightmapped);
}

// What older stored versions lacked or stored differently.
template<typename TransferFunction>
void Light::TransferReadUpgrades(TransferFunction& transfer, bool actuallyLightmapped)
{
    // The steps add up: version 5 data also takes the steps for versions 6, 7 and 8, while version
    // 7 data takes only the last two kinds. Their order matters where one step uses the result of
    // another.
    SharedLightData& data = *m_Shared;
    if (transfer.IsVersionAtMost(8))
        data.m_InnerSpotAngle = GetDefaultInnerSpotAngle(data.m_SpotAngle);
    // A spot angle of 30 gives a cookie size of 60.
    if (transfer.IsVersionAtMost(2))
        data.m_CookieSize = 2.0f * data.m_SpotAngle;
    if (transfer.IsVersionAtMost(6))
    {
        LightBakingOutput& baking = data.m_BakingOutput;
        baking.probeOcclusionLightIndex = -1;
        baking.occlusionMaskChannel = -1;
        baking.lightmapBakeMode.lightmapBakeType = actuallyLightmapped ? 2 : 4;
        if (!actuallyLightmapped)
            baking.lightmapBakeMode.mixedLightingMode = 2;
        baking.isBaked = actuallyLightmapped;
    }
    if (transfer.IsVersionAtMost(5))
    {
        // Doubled before the conversion, because the gamma curve is not linear and the other order
        // would give another result. The outcome depends on the colour space active during
        // loading.
        data.m_Intensity *= 2.0f;
        if (IsLinearColorSpace())
            data.m_Intensity = LinearToGammaSpace(data.m_Intensity);
    }
    if (transfer.IsVersionAtMost(7))
    {
        data.m_ColorTemperature = 6570.0f;
        data.m_UseColorTemperature = false;
    }
    if (transfer.IsVersionAtMost(8) && data.m_Type == kLightRectangle)
    {
        // Intensities below 0.005 would take the root of a negative number: they give range 0.
        const float larger = std::max(data.m_AreaSize.x, data.m_AreaSize.y);
        // Uses the intensity after the version 5 step above. Intensity 1 with a larger side of 4
        // gives sqrt(200 - 1) = 14.1, times 0.5 and 4, a range of about 28.2.
        data.m_Range = data.m_Intensity == 0.0f ? 0.0f : std::sqrt(std::max(data.m_Intensity / 0.005f - 1.0f, 0.0f)) * 0.5f * larger;
    }
}
