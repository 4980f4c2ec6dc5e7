#pragma once
// The render settings of a scene (manager slot 21 holds the active scene's): fog, ambient light
// (flat, three-colour gradient, skybox or a custom probe), the skybox material, the sun, halo and
// flare strength, the default reflection and the subtractive shadow colour. Only the active
// instance writes the global shader state. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class Cubemap;
class ImageReference;
class Light;
class Material;
class ShaderPassContext;
class Texture2D;

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

enum FogMode : int32_t
{
    kFogNone = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

class RenderSettings : public LevelGameManager
{
    VZ_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit RenderSettings(MemLabelId label);

    void Reset() override;
    // Densities into [0, 1], the reflection resolution to the nearer power of two in
    // [16, 2048], the linear fog end at least 0.01 past its start, bounces into [1, 5].
    void CheckConsistency() override;
    // Mode 0 applies the settings when this instance is the active one.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Only for the active instance: the default light values and textures, the spot cookie
    // (the built-in "Soft.psd" when its own does not resolve), the ambient probe, fog, the halo
    // texture and the indirect specular colour.
    void ApplySettings();
    bool IsActive() const;
    void SetFogEnabled(bool enabled);
    bool GetFogEnabled() const { return m_Fog; }
    // The fog values and keywords into the global shader state.
    void ApplyFog();
    // The ambient colours into the global shader state, per camera render.
    void SetupAmbient();
    void UpdateAmbientProbe();
    void UpdateIndirectSpecularColor();
    // The resolved spot cookie, the default of spot lights without a cookie of their own.
    Texture2D* GetSpotCookie() const;
    const SphericalHarmonicsL2& GetAmbientProbeForRendering() const { return m_AmbientProbeForRendering; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The instance ID of a built-in 2D texture by its resource name (0 when there is none),
    // installed by the player, which holds the built-in resources; nothing is loaded.
    typedef InstanceID (*BuiltinTextureLookup)(const char* name);
    static void SetBuiltinTextureLookup(BuiltinTextureLookup lookup);

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    ColorRGBAf m_SubtractiveShadowColor;
    bool m_UseRadianceAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

private:
    SphericalHarmonicsL2 m_AmbientProbeForRendering;
};

// The active scene's settings (slot 21), or null.
RenderSettings* GetRenderSettingsPtr();

// 1 - e^(-(density * distance)^2).
float ExponentialSquaredFogAmount(float density, float distance);

// Adds one cube face of an image to the probe: 8-bit alpha-red-green-blue (format 5) or float
// (format 6) pixels of a square image, weighted by solid angle; any other format, or an image
// under one pixel wide, adds nothing.
void ProjectCubeFaceToSphericalHarmonics(SphericalHarmonicsL2& probe, const ImageReference& image, const Vector3f& uAxis, const Vector3f& vAxis,
                                         const Vector3f& direction, bool convertToLinear);
