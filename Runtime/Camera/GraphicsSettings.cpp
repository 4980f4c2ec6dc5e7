/*
 * Holds the graphics configuration as one serialized manager object and hands its parts to
 * rendering code. Transfer fills the object from data or writes it out, and Reset puts most of it
 * back to defaults. After loading, SelectPlatformShaderDefines picks the defines entry that fits
 * the running device, and WarmUpPreloadedShaders warms up the listed collections. Two file-wide
 * hooks, one for finding collections and one for refreshing lights, are installed from outside;
 * until then the steps that use them do nothing.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramManager.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Camera/Lighting/HaloManager.h"
#include <type_traits>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// A word of define bits is stored as a "fixed_bitset": an array of one 32-bit word.
template<>
struct SerializeTraits<ShaderDefineBits> : serialize_detail::ArrayTraitsBase<uint32_t>
{
    static const char* GetTypeString() { return "fixed_bitset"; }
    template<typename TransferFunction>
    static void Transfer(ShaderDefineBits& data, TransferFunction& transfer)
    {
        // The word travels through a temporary array, filled before the transfer so that a write
        // has its single element. On a read the array takes the stored length: an empty one gives
        // 0, and of several words only the first counts, so {5, 9} gives 5.
        dynamic_array<uint32_t> words(kMemTempAlloc);
        words.push_back(data.word);
        transfer.TransferSTLStyleArray(words);
        if (transfer.IsReading())
            data.word = words.empty() ? 0u : words[0];
    }
};

VZ_DEFINE_OBJECT_CLASS(GraphicsSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

namespace
{
constexpr uint32_t kHiddenMaterialFlags = 61;
LightColorRefresh s_LightColorRefresh = nullptr;
}

// The entry's m_Mode is not looked at, so a caller that wants a disabled pass skipped must test it
// first. The slot can still be null afterwards, when there is no shader or the shader is rejected.
void BuiltinShaderSettings::GetOrCreateMaterial(const BuiltinShaderSettings& settings, Material*& slot, int32_t minimumPasses)
{
    Shader* shader = settings.m_Shader;
    if (shader == nullptr)
        return;
    const ShaderImpl* impl = shader->GetShaderImpl();
    // The null test has to come first because the next one dereferences impl. With minimumPasses
    // 2, a shader whose active pass count is 1 is reported and the slot keeps what it held.
    if (impl == nullptr || impl->subShaders.empty() || shader->GetActivePassCount() < minimumPasses)
    {
        ReportFormatted("Runtime/Camera/GraphicsSettings",
                        41,
                        kModeError,
                        shader->GetInstanceID(),
                        "This custom render path shader needs to have at least %i passes.",
                        int(minimumPasses));
        return;
    }
    if (slot != nullptr)
    {
        // Reusing the slot's material means repeated calls create only one; the shader is set only
        // when it differs.
        if (slot->GetShader() != shader)
            slot->SetShader(shader);
        return;
    }
    slot = Material::CreateMaterial(shader, kHiddenMaterialFlags);
}

template<typename TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    transfer.Transfer(defines_Tier1, "defines_Tier1");
    transfer.Align();
    transfer.Transfer(defines_Tier2, "defines_Tier2");
    transfer.Align();
    transfer.Transfer(defines_Tier3, "defines_Tier3");
    transfer.Align();
}

// The sort mode and the flags have no default in the class, so a flag added there needs an
// initializer here or it starts out indeterminate.
GraphicsSettings::GraphicsSettings(MemLabelId label)
    : GlobalGameManager(label)
    , m_AlwaysIncludedShaders(label)
    , m_PreloadedShaders(label)
    , m_ShaderDefinesPerShaderCompiler(label)
    , m_TransparencySortMode(0)
    , m_TransparencySortAxis(0.0f, 0.0f, 1.0f)
    , m_LogWhenShaderIsCompiled(false)
    , m_LightsUseLinearIntensity(false)
    , m_LightsUseColorTemperature(false)
    , m_RealtimeAreaLights(false)
{
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    // Walks the types 0 to 7 and writes only the mode; m_Shader is left alone.
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
        GetBuiltinShaderSettings(type).m_Mode = kBuiltinShaderBuiltin;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
    m_LogWhenShaderIsCompiled = false;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type) const
{
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

// The deferred type has no case of its own and is served by the default. A new type therefore
// needs a case here as well as a higher count, or it would silently share the deferred entry.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type)
{
    switch (type)
    {
        case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
        case kBuiltinShaderLegacyDeferred: return m_LegacyDeferred;
        case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
        case kBuiltinShaderDepthNormals: return m_DepthNormals;
        case kBuiltinShaderMotionVectors: return m_MotionVectors;
        case kBuiltinShaderLightHalo: return m_LightHalo;
        case kBuiltinShaderLensFlare: return m_LensFlare;
        default: return m_Deferred;
    }
}

namespace
{
GraphicsSettings::CollectionLookup s_CollectionLookup = nullptr;
}

void GraphicsSettings::SetCollectionLookup(CollectionLookup lookup)
{
    s_CollectionLookup = lookup;
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    for (const PPtr<ShaderVariantCollection>& entry : m_PreloadedShaders)
    {
        ShaderVariantCollection* collection = s_CollectionLookup != nullptr ? s_CollectionLookup(entry.GetInstanceID()) : nullptr;
        if (collection != nullptr)
            collection->WarmUp(false);
    }
}

// Without a device, renderer 0 is used for the lookup. The match is copied, so later changes to
// the list, including a fresh read of the settings, show in the current entry only after another
// call. The platform is returned even when no entry matched.
uint32_t GraphicsSettings::SelectPlatformShaderDefines()
{
    const GfxDevice* device = GetGfxDevice();
    const uint32_t platform = GetShaderCompilerPlatform(device != nullptr ? int32_t(device->GetRenderer()) : 0);
    for (const PlatformShaderDefines& defines : m_ShaderDefinesPerShaderCompiler)
    {
        if (uint32_t(defines.shaderPlatform) == platform)
        {
            m_CurrentPlatformDefines = defines;
            break;
        }
    }
    return platform;
}

InstanceID GraphicsSettings::GetDefaultSpriteMaterial(int32_t kind) const
{
    return kind == 0 ? m_SpritesDefaultMaterial.GetInstanceID() : kInstanceIDNone;
}

// A read goes into a copy first, so the old value is still there to compare and lights are
// refreshed only on a real change.
template<typename TransferFunction>
void GraphicsSettings::TransferLightFlag(TransferFunction& transfer, bool& flag, const char* name)
{
    if constexpr (TransferFunction::IsReading())
    {
        bool stored = flag;
        transfer.Transfer(stored, name);
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            // A field absent from the data leaves the flag as it was.
            if (!transfer.LastFieldWasRead())
                return;
        }
        if (stored == flag)
            return;
        // The flag is stored before the refresh because it may itself be
        // m_LightsUseLinearIntensity, which is passed on the next line.
        flag = stored;
        RefreshAllLightColors(m_LightsUseLinearIntensity);
    }
    else
    {
        transfer.Transfer(flag, name);
    }
}

// The order of these calls is the stored order and differs from the declaration order:
// m_DepthNormals comes before m_MotionVectors here. m_CurrentPlatformDefines and
// m_RealtimeAreaLights are not stored.
template<typename TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(12);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Align();
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Align();
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", kMetaFlowStyle);
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    transfer.Align();
    // The intensity flag goes first so that a refresh caused by the colour temperature flag
    // already passes its new value. If both turn from false to true, two refreshes run, each with
    // true.
    TransferLightFlag(transfer, m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    TransferLightFlag(transfer, m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    transfer.Transfer(m_LogWhenShaderIsCompiled, "m_LogWhenShaderIsCompiled");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Data of version 10 or lower ends with both flags off, even if it stored true; version 11
        // keeps what was read. This must follow the two flag transfers, which would otherwise
        // overwrite it.
        if (transfer.IsVersionAtMost(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
}

void GraphicsSettings::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<GraphicsSettings>(row, false);
    // The halo and flare managers live as long as the rendering classes.
    registration.initializeClass = [] {
        InitializeHaloManager();
        InitializeFlareManager();
    };
    // Cleans up in the reverse order of initialization.
    registration.cleanupClass = [] {
        CleanupFlareManager();
        CleanupHaloManager();
    };
    RegisterClassType(registration);
}

// An object of another class in the slot also gives null, so the cast is made only after the type
// check.
GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* manager = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    return manager != nullptr && manager->Is<GraphicsSettings>() ? static_cast<GraphicsSettings*>(manager) : nullptr;
}

// For callers that cannot go on without settings; code that may run before they exist should use
// GetGraphicsSettingsPtr and test for null.
GraphicsSettings& GetGraphicsSettings()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        FatalErrorString("The graphics settings do not exist");
    return *settings;
}

void SetLightColorRefresh(LightColorRefresh refresh)
{
    s_LightColorRefresh = refresh;
}

void RefreshAllLightColors(bool useLinearIntensity)
{
    if (s_LightColorRefresh != nullptr)
        s_LightColorRefresh(useLinearIntensity);
}
