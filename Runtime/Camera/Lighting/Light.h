#pragma once
// The light component. All its settings and everything derived from them live in one shared,
// reference-counted record (SharedLightData) that culling and render jobs may hold for a frame:
// every change first makes the record private, so a held record never changes. An enabled,
// active light is linked into the light manager's list; it tells the manager's listeners of every
// change and keeps a halo and a lens flare registered while it asks for them. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"

class Flare;
class Transform;

class Light : public Behaviour, public ListElement
{
    VZ_DECLARE_OBJECT_CLASS(Light, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassVersion = 9;

    explicit Light(MemLabelId label);
    ~Light() override;

    static void InitializeClass();
    static void CleanupClass();

    // Drops the light's reference to its shared record.
    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Setters make the record private first; "notify" tells the light manager's listeners.
    void SetColor(const ColorRGBAf& color);
    void SetIntensity(float intensity);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCookieSize(float size);
    void SetDrawHalo(bool drawHalo);
    // Clamped into [0, 1] (NaN becomes 1) with a warning when the value changes.
    void SetShadowStrength(float strength);
    // The shadow values the animation binding writes: stored unclamped, then notify.
    void SetShadowBias(float bias);
    void SetShadowNormalBias(float bias);
    void SetShadowNearPlane(float nearPlane);
    void SetAnimatedShadowStrength(float strength);
    // The colour temperature as the animation binding writes it: 1 above 0.001 in magnitude, else 0.
    void SetAnimatedColorTemperature(float value);

    int32_t GetType() const { return m_Shared->m_Type; }
    const ColorRGBAf& GetColor() const { return m_Shared->m_Color; }
    float GetIntensity() const { return m_Shared->m_Intensity; }
    float GetSpotAngle() const { return m_Shared->m_SpotAngle; }
    float GetCookieSize() const { return m_Shared->m_CookieSize; }
    bool GetDrawHalo() const { return m_Shared->m_DrawHalo; }
    float GetBounceIntensity() const { return m_Shared->m_BounceIntensity; }
    int32_t GetShadows() const { return m_Shared->m_Shadows.m_Type; }
    float GetShadowStrength() const { return m_Shared->m_Shadows.m_Strength; }
    float GetColorTemperature() const { return m_Shared->m_ColorTemperature; }
    // The area range for area lights, else m_Range.
    float GetRange() const { return m_Shared->GetRange(); }

    // The record culling and render jobs take a reference to.
    const SharedLightData& GetSharedLightData() const { return *m_Shared; }
    // The record made private, for settings that have no setter of their own.
    SharedLightData& GetWritableSharedLightData()
    {
        UnshareLightData();
        return *m_Shared;
    }
    // Replaces a record somebody else holds by a private copy.
    void UnshareLightData();
    // Makes the record private and recomputes the final colour with the given rule.
    void RecalculateFinalColor(bool useLinearIntensity);

    // Resolves the cookie, recomputes the derived values and refreshes the halo and the flare.
    void Precalc();
    // The transform's matrices into the record, then the derived values (the light manager calls it
    // for lights that moved).
    void OnTransformChanged();
    // Brings every moved light up to date unless this one is listed and unmoved.
    void EnsureTransformUpToDate();
    void NotifyChanged();
    // Create, refresh or remove the light's halo and flare entries as its settings say.
    void SetupHalo();
    void SetupFlare();

    PPtr<Flare> GetFlare() const { return m_Flare; }
    void SetFlare(PPtr<Flare> flare) { m_Flare = flare; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

private:
    // Enabled and on a game object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    uint32_t GetLayerMask() const;
    // The render-constants colour in gamma space (alpha unchanged).
    ColorRGBAf GetGammaConstantsColor() const;
    void DeleteHalo();
    void FreeFlare();
    void StoreTransformMatrices();
    template<float ShadowSettings::*Field>
    void StoreShadowValue(float value);
    template<typename TransferFunction>
    void TransferReadUpgrades(TransferFunction& transfer, bool actuallyLightmapped);

    SharedLightData* m_Shared;
    PPtr<Flare> m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// The halo and lens-flare managers as lights register with them; none is installed in this
// build, so lights keep no halo or flare entries.
class ILightHaloRegistry
{
public:
    // A new handle, 0 when none can be had.
    virtual int32_t AddHalo() = 0;
    virtual void UpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, uint32_t layerMask, Light& light, float size) = 0;
    virtual void DeleteHalo(int32_t handle) = 0;

    virtual ~ILightHaloRegistry() = default;
};

class ILightFlareRegistry
{
public:
    // The index of a new entry for the transform hierarchy system, -1 when none can be had.
    virtual int32_t AddFlare(int32_t hierarchySystem) = 0;
    virtual void UpdateFlare(int32_t index, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color, uint32_t layerMask,
                             uint32_t ignoredLayers, float brightness, float fadeSpeed) = 0;
    // Clears the entry's transform and marks it free.
    virtual void FreeFlare(int32_t index) = 0;

    virtual ~ILightFlareRegistry() = default;
};

void SetLightHaloRegistry(ILightHaloRegistry* registry);
void SetLightFlareRegistry(ILightFlareRegistry* registry);
