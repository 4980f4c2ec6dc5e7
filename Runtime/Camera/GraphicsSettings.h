#pragma once
// The graphics settings (manager slot 6): which shaders the engine's own passes use, the shaders
// and variant collections always present, the sprites' default material, the scriptable pipeline
// asset, per-tier rendering choices, the built-in shader defines per shader compiler platform, the
// cameras' default transparency sort and the light-intensity rules. Read-only at run time but for
// the light flags, which change only by reading data. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class MonoBehaviour;
class Shader;
class ShaderVariantCollection;

// 0 disables the pass; 1 (built-in) and 2 (custom) both use the stored shader.
enum BuiltinShaderMode : int32_t
{
    kBuiltinShaderDisabled = 0,
    kBuiltinShaderBuiltin = 1,
    kBuiltinShaderCustom = 2,
};

enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderTypeCount = 8,
};

struct BuiltinShaderSettings
{
    static constexpr const char* kSerializedTypeName = "BuiltinShaderSettings";

    int32_t m_Mode = kBuiltinShaderBuiltin;
    PPtr<Shader> m_Shader;

    // Keeps the caller's material slot in step with the shader: nothing without a shader; an
    // error (the slot kept) when the shader has no subshaders or its active one has fewer than
    // minimumPasses passes; a material of another shader is re-pointed; an empty slot gets a new
    // hidden material.
    static void GetOrCreateMaterial(const BuiltinShaderSettings& settings, Material*& slot, int32_t minimumPasses);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct TierGraphicsSettings
{
    static constexpr const char* kSerializedTypeName = "TierGraphicsSettings";

    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(hdrMode, "hdrMode");
        transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
        transfer.Transfer(enableLPPV, "enableLPPV");
        transfer.Transfer(useHDR, "useHDR");
        transfer.Align();
    }
};

// One 32-bit word of built-in shader define bits, stored as an array of one word.
struct ShaderDefineBits
{
    uint32_t word = 0;
};

struct PlatformShaderDefines
{
    static constexpr const char* kSerializedTypeName = "PlatformShaderDefines";

    int32_t shaderPlatform = 0;
    ShaderDefineBits defines_Tier1;
    ShaderDefineBits defines_Tier2;
    ShaderDefineBits defines_Tier3;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class GraphicsSettings : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kTierCount = 3;

    explicit GraphicsSettings(MemLabelId label);

    // Every entry back to mode 1 with its shader kept, the preloaded collections cleared (the
    // always-included shaders kept), the tiers zeroed, the sort defaults and the three flags off.
    void Reset() override;

    // The entry of a type; any value outside 1 to 7 gives the deferred entry.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type);
    // Copies the first defines entry of the running device's shader compiler platform (the
    // current entry stays when none matches) and returns that platform.
    uint32_t SelectPlatformShaderDefines();
    // Warms each preloaded collection up, in order, without forcing (one already warmed up stays
    // as it is); references that do not resolve are passed over.
    void WarmUpPreloadedShaders();
    dynamic_array<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }
    // Collections are not objects of their own yet: the references resolve through this lookup
    // (none by default).
    typedef ShaderVariantCollection* (*CollectionLookup)(InstanceID id);
    static void SetCollectionLookup(CollectionLookup lookup);
    const PlatformShaderDefines& GetCurrentPlatformShaderDefines() const { return m_CurrentPlatformDefines; }
    // Kind 0: the sprites' default material (no pipeline supplies one here); any other kind 0.
    InstanceID GetDefaultSpriteMaterial(int32_t kind) const;
    InstanceID GetCustomRenderPipeline() const { return m_CustomRenderPipeline.GetInstanceID(); }
    // The scriptable pipeline asset, as the settings data sets it; none for the built-in renderer.
    void SetCustomRenderPipeline(InstanceID asset) { m_CustomRenderPipeline.SetInstanceID(asset); }
    const TierGraphicsSettings& GetTierSettings(int32_t tier) const { return m_TierSettings[tier]; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    // Nothing in the player sets it: rectangle area lights count as baked.
    bool GetRealtimeAreaLights() const { return m_RealtimeAreaLights; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders;
    dynamic_array<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
    PPtr<Material> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviour> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    bool m_LogWhenShaderIsCompiled;

private:
    // Stores a light flag read from data; a change refreshes every light's colour.
    template<typename TransferFunction>
    void TransferLightFlag(TransferFunction& transfer, bool& flag, const char* name);

    PlatformShaderDefines m_CurrentPlatformDefines;
    bool m_LightsUseLinearIntensity;
    bool m_LightsUseColorTemperature;
    bool m_RealtimeAreaLights;
};

// The settings in manager slot 6; null before they exist.
GraphicsSettings* GetGraphicsSettingsPtr();
GraphicsSettings& GetGraphicsSettings();

// Asks every light to recompute its final colour under the intensity rule; the lights subsystem
// installs how (no lights before it does).
typedef void (*LightColorRefresh)(bool useLinearIntensity);
void SetLightColorRefresh(LightColorRefresh refresh);
void RefreshAllLightColors(bool useLinearIntensity);
