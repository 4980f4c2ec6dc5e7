/*
 * Builds one lights block per object into a shared byte array, then turns that block into shader
 * state for the passes that draw the object. BeginObjects empties the array, SetupObjectLights
 * appends a block and hands its byte offset back in ObjectLightData, and the pass methods find the
 * block again through GetBlock. An offset is only meaningful until the next BeginObjects. The pass
 * methods start from SetupNoLights, so an object without a block is left in that state.
 */
#include "Runtime/Camera/Lighting/LitForwardLights.h"
#include <algorithm>
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/LightCullingSource.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The loop's lighting-flag bits.
constexpr uint8_t kLoopStaticLightmap = 1;
constexpr uint8_t kLoopVertexLit = 2;
constexpr uint8_t kLoopNoAdditionalPass = 32;
constexpr uint8_t kLoopOnlyDirectional = 64;

// Renderer light-probe usage values.
constexpr uint32_t kProbeUsageBlend = 1;
constexpr uint32_t kProbeUsageProxyVolume = 2;
constexpr uint32_t kProbeUsageCustom = 4;

RuntimeStatic<LitForwardLights> s_LitForwardLights(kMemRenderer, 16, "Lights", "LitForwardLights");

// Null covers two cases, no light at all and a light without shared data, so callers need a single
// test before they read light values.
const SharedLightData* Shared(const ActiveLight* light)
{
    return light != nullptr ? light->light.sharedLight : nullptr;
}

// 64-bit FNV-1a over the values the pass set-up reads.
struct KeyHasher
{
    uint64_t value = 14695981039346656037ull;
    template<typename T>
    void Add(const T& item)
    {
        // Raw bytes are hashed, so a pointer adds its address and not what it points to.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&item);
        for (size_t i = 0; i < sizeof(T); ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
};

// Lights enter the key as ActiveLight addresses, so keys are comparable only while the cull's
// light array stays in place. SH and probe mode are left out; SetupObjectLights passes those on in
// fields of their own. Both counts are hashed so that the same lights split differently between
// pixel and vertex give different input.
uint64_t LightsKey(const ForwardLightsBlock& block)
{
    KeyHasher hasher;
    hasher.Add(block.mainLight);
    hasher.Add(block.mainLightOcclusion);
    hasher.Add(block.pixelLightCount);
    hasher.Add(block.vertexLightCount);
    hasher.Add(block.pixelLightFade);
    hasher.Add(block.vertexLightFade);
    for (int32_t i = 0; i < block.GetLightCount(); ++i)
    {
        hasher.Add(block.GetLights()[i]);
        hasher.Add(block.GetOcclusions()[i]);
    }
    return hasher.value;
}

// The light's factor in the passes: its intensity factor times its occlusion.
float LightScale(const ActiveLight& light, float occlusion)
{
    return light.intensityFactor * occlusion;
}
}

LitForwardLights::LitForwardLights()
    : m_Blocks(kMemRenderer)
{
}

// Translates loop bits into block settings; the bits add up rather than exclude each other. For
// example, lightingFlags 33 (1 + 32) sets kOnlyMainAndPixelLights and kNoExtraPixelLights, the
// same pair that 64 sets alone.
ForwardLightingSettings LitForwardLights::MakeSettings(const RenderNode& node, uint8_t lightingFlags, int32_t pixelLightCount)
{
    ForwardLightingSettings settings;
    uint8_t flags = 0;
    // A lightmapped object takes its other lights from the lightmap: no vertex or SH lights.
    if ((lightingFlags & kLoopStaticLightmap) != 0)
        flags |= ForwardLightingSettings::kOnlyMainAndPixelLights;
    if ((lightingFlags & kLoopVertexLit) != 0)
        flags |= ForwardLightingSettings::kVertexLitMode;
    if ((lightingFlags & kLoopNoAdditionalPass) != 0)
        flags |= ForwardLightingSettings::kNoExtraPixelLights;
    // A base pass that handles only the directional main light.
    if ((lightingFlags & kLoopOnlyDirectional) != 0)
        flags |= ForwardLightingSettings::kNoExtraPixelLights | ForwardLightingSettings::kOnlyMainAndPixelLights;
    // Mode 0 stays for a usage value not listed below. Blend and proxy volume map to 2 and 3,
    // which SetupObjectLights later tests with probeMode >= 2.
    int32_t probeMode = 0;
    switch (node.GetLightProbeUsage())
    {
        case kProbeUsageBlend: probeMode = 2; break;
        case kProbeUsageProxyVolume: probeMode = 3; break;
        case kProbeUsageCustom: probeMode = ForwardLightingSettings::kProbeModeSheet; break;
        default: break;
    }
    // The probe mode shares the byte with the flag bits, so it has to fit in the bits from
    // kProbeModeShift upwards.
    flags |= uint8_t(probeMode << ForwardLightingSettings::kProbeModeShift);
    settings.flags = flags;
    settings.pixelLightBudget = pixelLightCount;
    if (const RenderSettings* renderSettings = GetRenderSettingsPtr())
        settings.ambientSH = renderSettings->GetAmbientProbeForRendering();
    else
        settings.ambientSH.SetZero();
    settings.probes = GetActiveForwardLightProbes(settings.probeOcclusionAvailable);
    return settings;
}

void LitForwardLights::BeginObjects(const RenderLoopContext&)
{
    m_Blocks.clear();
}

const ForwardLightsBlock* LitForwardLights::GetBlock(const ObjectLightData& lights) const
{
    // The sum is done in size_t so that a large 32-bit offset can't wrap where size_t is wider.
    // The test covers the fixed part of the block, not the light entries that belong to it.
    if (lights.block == ObjectLightData::kNoBlock || size_t(lights.block) + sizeof(ForwardLightsBlock) > m_Blocks.size())
        return nullptr;
    return &GetForwardLightsBlock(m_Blocks, lights.block);
}

void LitForwardLights::SetupObjectLights(const RenderLoopContext& context, const RenderNode& node, uint32_t nodeIndex, uint8_t lightingFlags,
                                         int32_t pixelLightCount, ObjectLightData& out)
{
    // Starts from defaults because the main light fields below are written only when there is a
    // main light.
    out = ObjectLightData();
    SharedRenderData& data = *context.renderData;
    const LightIndexEntry* list = nullptr;
    int32_t count = 0;
    // The per-object lists cover the nodes of the cull's first queue.
    if (context.nodeQueue == &data.nodes)
    {
        const PerObjectLightLists& lists = data.GetPerObjectLights();
        // The entry after nodeIndex must exist as well. With three offsets, nodes 0 and 1 get a
        // list, while node 2 fails the test and keeps a null list with a count of 0.
        if (size_t(nodeIndex) + 1 < lists.lightOffsets.size())
        {
            const int32_t begin = lists.LightBegin(int32_t(nodeIndex));
            list = lists.lightIndices.data() + begin;
            count = lists.LightEnd(int32_t(nodeIndex)) - begin;
        }
    }
    const ForwardLightingSettings settings = MakeSettings(node, lightingFlags, pixelLightCount);
    ForwardLightsNodeData nodeData;
    nodeData.layer = node.layer;
    nodeData.lightProbeUsage = int32_t(node.GetLightProbeUsage());
    nodeData.proxyVolumeIndex = node.lightProbeProxyIndex;
    nodeData.probePosition = node.worldAABB.GetCenter();
    nodeData.bounds = node.worldAABB;
    // customProps is read as a property sheet only while the low bit of customPropsInfo is clear;
    // otherwise the block is built without a sheet.
    const ShaderPropertySheet* properties = (node.customPropsInfo & 1) == 0 ? static_cast<const ShaderPropertySheet*>(node.customProps) : nullptr;
    const size_t offset = BuildForwardLightsBlock(m_Blocks, list, count, data.activeLights, nodeData, properties, false, settings, 0.0f);
    // Fetched after the build because appending can move the array. For the same reason the
    // reference must not be kept across the next build; the offset can be.
    const ForwardLightsBlock& block = GetForwardLightsBlock(m_Blocks, offset);
    out.block = uint32_t(offset);
    if (const SharedLightData* main = Shared(block.mainLight))
    {
        // Intensity goes into the colour while occlusion stays apart in mainLightFactor. With a
        // final red of 2, an intensity factor of 0.5 and an occlusion of 0.8, the colour gets red
        // 1.0 and the factor is 0.8. The base pass instead joins both into one fade, here 0.4.
        const float factor = block.mainLight->intensityFactor;
        const ColorRGBAf& c = main->m_FinalColor;
        out.hasMainLight = true;
        out.mainLightColor = ColorRGBAf(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
        out.mainLightFactor = block.mainLightOcclusion;
    }
    out.additionalPixelLights = block.pixelLightCount;
    out.vertexLights = block.vertexLightCount;
    out.lastLightFade = block.pixelLightFade;
    std::copy(block.sh, block.sh + kSphericalHarmonicsShaderVectorCount, out.sh);
    out.probesOn = block.probeMode >= 2;
    out.lightsKey = LightsKey(block);
}

// Gathers the main light and the vertex lights into a ForwardBaseLights and passes it to the free
// function of the same name. That call needs its leading :: because this member hides the free
// function.
void LitForwardLights::SetupForwardBaseLights(const ObjectLightData& lights, ShaderPassContext& context)
{
    SetupNoLights(context);
    const ForwardLightsBlock* block = GetBlock(lights);
    if (block == nullptr)
        return;
    ForwardBaseLights base;
    // base holds pointers into this array, so it must live until the set-up call below. Vertex
    // lights fill the slots from 0 and the main light takes the extra last one, so they can't
    // overwrite each other.
    LightShaderData records[ForwardBaseLights::kMaxVertexLights + 1];
    if (const SharedLightData* main = Shared(block->mainLight))
    {
        LightShaderData& record = records[ForwardBaseLights::kMaxVertexLights];
        FillLightShaderData(*main, record);
        base.mainLight = &record;
        base.mainLightFade = LightScale(*block->mainLight, block->mainLightOcclusion);
    }
    const ActiveLight* const* vertexLights = block->GetVertexLights();
    // Occlusions are stored for the per-pixel lights first. With two of those, the first vertex
    // light reads entry 2.
    const float* occlusions = block->GetOcclusions() + block->pixelLightCount;
    const int32_t count = std::min(block->vertexLightCount, ForwardBaseLights::kMaxVertexLights);
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData* shared = Shared(vertexLights[i]);
        if (shared == nullptr)
            continue;
        // Slots are counted apart from i so that a skipped light leaves no gap. If light 0 has no
        // shared data, light 1 goes into slot 0 but still uses occlusions[1].
        const int32_t slot = base.vertexLightCount++;
        FillLightShaderData(*shared, records[slot]);
        base.vertexLights[slot] = &records[slot];
        base.vertexLightFactors[slot] = LightScale(*vertexLights[i], occlusions[i]);
    }
    // The faded per-pixel light, when it is also the first vertex light, makes up the rest there.
    const ActiveLight* const* pixelLights = block->GetLights();
    if (count > 0 && std::find(pixelLights, pixelLights + block->pixelLightCount, vertexLights[0]) != pixelLights + block->pixelLightCount)
        base.firstVertexLightFade = block->pixelLightFade;
    base.lastVertexLightFade = block->vertexLightFade;
    ::SetupForwardBaseLights(base, context, TextureID(), TextureID());
    SetupMainLightShadows(Shared(block->mainLight), context);
}

// Sets up one extra per-pixel light, where light is an index from 0 to pixelLightCount - 1. An
// index outside that range leaves the context with no lights.
void LitForwardLights::SetupAdditiveLight(const ObjectLightData& lights, int32_t light, ShaderPassContext& context)
{
    SetupNoLights(context);
    const ForwardLightsBlock* block = GetBlock(lights);
    if (block == nullptr || light < 0 || light >= block->pixelLightCount)
        return;
    const ActiveLight* active = block->GetLights()[light];
    const SharedLightData* shared = Shared(active);
    if (shared == nullptr)
        return;
    float fade = LightScale(*active, block->GetOcclusions()[light]);
    // The fade belongs to the last automatic per-pixel light: lights after it are all important.
    int32_t lastAutomatic = block->pixelLightCount - 1;
    // With render modes 0, 0, 1 and a fade of 0.25, the walk goes from index 2 to 1, so light 1 is
    // scaled by 0.25 and light 2 keeps its full strength. If each mode is 1, the walk ends at -1
    // and no light is faded.
    while (lastAutomatic >= 0 && block->GetLights()[lastAutomatic]->light.renderMode == 1)
        --lastAutomatic;
    if (light == lastAutomatic)
        fade *= block->pixelLightFade;
    LightShaderData record;
    FillLightShaderData(*shared, record);
    ::SetupAdditiveLight(record, context, record.cookie, TextureID(), TextureID(), fade);
    // Null because this pass draws an extra light, not the main one whose shadows the base pass
    // sets up.
    SetupMainLightShadows(nullptr, context);
}

void LitForwardLights::SetupVertexLights(const ObjectLightData& lights, ShaderPassContext& context)
{
    SetupNoLights(context);
    const ForwardLightsBlock* block = GetBlock(lights);
    if (block == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    SetupVertexLightsFromBlock(*block, device, context.keywords);
}

void InstallLitForwardLights()
{
    // The address of the static object is handed over, so RemoveLitForwardLights has to run before
    // that object is destroyed.
    SetForwardLights(&*s_LitForwardLights);
}

void RemoveLitForwardLights()
{
    SetForwardLights(nullptr);
}
