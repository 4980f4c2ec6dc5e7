/*
 * Packs the lights that affect one object into a compact block inside a shared byte buffer, and
 * later turns the block's vertex lights into shader constants. Building sorts an
 * importance-ordered list into one main light, pixel lights, up to four vertex lights and a
 * remainder folded into spherical harmonics (SH). Lights at the edge of a limit get a fade so that
 * they do not pop when the order changes. Behind the header lie the light pointers, pixel lights
 * first, and then one occlusion value for each pointer. The upload step reads the vertex part
 * back, scales the colours and writes built-in vectors and light keywords.
 */
#include "Runtime/Camera/Lighting/ForwardLightsBlock.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int32_t kMaxVertexLights = 4;
// Also the spacing of the built-in vector ranges below; raising it without moving them would make
// the ranges overlap.
constexpr int32_t kMaxVertexLitLights = 8;
// Must be a power of two, because rounding up is done with a bit mask.
constexpr size_t kBlockAlignment = 16;

// Built-in vector indices of the vertex-lit constants: eight of each, then the parameters.
constexpr int32_t kVertexLightColor = 0;
constexpr int32_t kVertexLightPosition = 8;
constexpr int32_t kVertexSpotDirection = 16;
constexpr int32_t kVertexLightAtten = 24;
constexpr int32_t kVertexLightParams = 32;

// The light keywords SetupVertexLights chooses among: bits 0-4 of the built-in keywords.
constexpr int32_t kKeywordSpot = 0;
constexpr int32_t kKeywordPoint = 3;
constexpr int32_t kLightKeywordCount = 5;

const FastPropertyName kProbesOcclusion("vuzad_ProbesOcclusion");

bool IsDirectional(const ActiveLight& light)
{
    return light.light.type == CullingLight::kDirectional;
}

bool IsOffscreen(const ActiveLights& lights, int32_t index)
{
    // Relies on lights being stored section by section with the off-screen sections last. If the
    // sections before kOffscreenSpot hold 6 lights, index 5 is on screen and 6 is not.
    int32_t onScreen = 0;
    for (int32_t section = 0; section < ActiveLights::kOffscreenSpot; ++section)
        onScreen += lights.sectionSizes[section];
    return index >= onScreen;
}

// The fade of entry b between its neighbours, or 1 when they lie 1000 or more apart.
float NeighbourFade(const LightIndexEntry* list, int32_t b)
{
    // Reads both neighbours, so b must lie between 1 and the list's length minus 2.
    const float spread = list[b - 1].importance - list[b + 1].importance;
    // Written as a negated comparison so that a NaN spread, such as infinity minus infinity, also
    // ends in a fade of 1.
    if (!(spread < 1000.0f))
        return 1.0f;
    // Importances 10, 6, 2 give 4 / 8.001, about 0.5. The small addend keeps equal neighbours from
    // dividing by zero and gives them a fade of 0.
    return std::clamp((list[b].importance - list[b + 1].importance) / (spread + 0.001f), 0.0f, 1.0f);
}

const SharedLightData* Shared(const ActiveLight& light)
{
    return light.light.sharedLight;
}

// The light's occlusion value from a four-component source; 1 for a channel outside it.
float Component(const Vector4f& values, int32_t channel)
{
    return channel >= 0 && channel < 4 ? values[channel] : 1.0f;
}

int32_t OcclusionMaskChannel(const ActiveLight* light)
{
    // The -1 for a light without shared data makes Component return 1, which means unoccluded.
    return light != nullptr && Shared(*light) != nullptr ? Shared(*light)->m_BakingOutput.occlusionMaskChannel : -1;
}

int32_t ProbeOcclusionIndex(const ActiveLight* light)
{
    // Probe data is indexed by a different number than the occlusion mask, so the two lookups must
    // not be swapped.
    return light != nullptr && Shared(*light) != nullptr ? Shared(*light)->m_BakingOutput.probeOcclusionLightIndex : -1;
}

// The block's occlusions (and the main light's), each plus the fade and clamped to [0, 1].
void FillOcclusions(ForwardLightsBlock& block, float* occlusions, const ForwardLightsNodeData& node, const ShaderPropertySheet* properties,
                    const ForwardLightingSettings& settings, float fade)
{
    // Sources are tried in order: the property sheet, then the probe callback, then a plain 1 for
    // every light. The light count must be final by now, since it also fixes where the occlusions
    // start.
    const ActiveLight* const* lights = block.GetLights();
    const int32_t count = block.GetLightCount();
    // The fade lifts values towards unoccluded: 0.3 with a fade of 0.5 becomes 0.8, and a fade of
    // 1 turns any occlusion off.
    const auto clamped = [fade](float value) { return std::clamp(value + fade, 0.0f, 1.0f); };
    // Stays -1 when the sheet lacks the property, and the lookup then moves on to the probes.
    const int32_t sheetIndex = properties != nullptr && block.probeMode == ForwardLightingSettings::kProbeModeSheet
                                   ? properties->FindPropertyIndex(kProbesOcclusion.index, kShaderPropertyVector)
                                   : -1;
    if (sheetIndex >= 0)
    {
        const Vector4f values = properties->GetVectorByIndex(sheetIndex);
        for (int32_t i = 0; i < count; ++i)
            occlusions[i] = clamped(Component(values, OcclusionMaskChannel(lights[i])));
        block.mainLightOcclusion = clamped(block.mainLight != nullptr ? Component(values, OcclusionMaskChannel(block.mainLight)) : 1.0f);
        return;
    }
    if ((settings.flags & (3u << 3)) != 0 && settings.probeOcclusionAvailable && settings.probes.getOcclusion != nullptr)
    {
        float values[4];
        settings.probes.getOcclusion(settings.probes.userData, node.probePosition, values);
        const Vector4f occlusion(values[0], values[1], values[2], values[3]);
        for (int32_t i = 0; i < count; ++i)
            occlusions[i] = clamped(Component(occlusion, ProbeOcclusionIndex(lights[i])));
        block.mainLightOcclusion = clamped(Component(occlusion, ProbeOcclusionIndex(block.mainLight)));
        return;
    }
    // The main light needs no write here; its occlusion was set to 1 with the header.
    std::fill(occlusions, occlusions + count, 1.0f);
}

void FillSH(ForwardLightsBlock& block, SphericalHarmonicsL2& sh, const ForwardLightsNodeData& node, const ShaderPropertySheet* properties,
            const ForwardLightingSettings& settings)
{
    const int32_t mode = block.probeMode;
    const ForwardLightProbes& probes = settings.probes;
    if (mode >= 2 && mode <= 4 && probes.addProbeSH != nullptr)
    {
        const bool proxyVolume = node.lightProbeUsage == 2;
        // A node using a proxy volume gets probe light only if the callback confirms that the
        // volume has data; other nodes get it without that check.
        if (!proxyVolume || (probes.hasProxyVolumeData != nullptr && probes.hasProxyVolumeData(probes.userData, node.proxyVolumeIndex)))
            probes.addProbeSH(probes.userData, node.probePosition, sh);
    }
    // In this mode the sheet supplies the final shader vectors, so the harmonics gathered in sh
    // are not packed. A vector missing from the sheet falls back to its own default.
    if (mode == ForwardLightingSettings::kProbeModeSheet && properties != nullptr)
    {
        for (int32_t i = 0; i < kSphericalHarmonicsShaderVectorCount; ++i)
        {
            const int32_t index =
                properties->FindPropertyIndex(FastPropertyName(kSphericalHarmonicsShaderPropertyNames[i]).index, kShaderPropertyVector);
            block.sh[i] = index >= 0 ? properties->GetVectorByIndex(index) : kSphericalHarmonicsShaderDefaults[i];
        }
        return;
    }
    PackSphericalHarmonicsForShader(sh, block.sh);
}
}

// Appends one block and returns its offset rather than a pointer, because a later append can
// reallocate the buffer. The list is expected in order of falling importance: limits are filled
// from the front, and the fades compare neighbours.
size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const LightIndexEntry* list, int32_t count, const ActiveLights& lights,
                               const ForwardLightsNodeData& node, const ShaderPropertySheet* properties, bool filterOffscreen,
                               const ForwardLightingSettings& settings, float occlusionFade)
{
    const uint8_t flags = settings.flags;
    const bool vertexLit = (flags & ForwardLightingSettings::kVertexLitMode) != 0;
    // 1. Off-screen lights dropped into a temporary copy.
    dynamic_array<LightIndexEntry> filtered(kMemTempAlloc);
    // Vertex-lit mode keeps off-screen lights in its list.
    if (!vertexLit && filterOffscreen)
    {
        filtered.reserve(size_t(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i)
            if (!IsOffscreen(lights, list[i].lightIndex))
                filtered.push_back(list[i]);
        // From here on list positions refer to the filtered copy, which has to live until the end
        // of the function.
        list = filtered.data();
        count = int32_t(filtered.size());
    }
    const auto light = [&](int32_t i) { return &lights.lights[size_t(list[i].lightIndex)]; };

    // 2. The header. Room for every pointer the block may hold: the list, plus the fade light.
    const size_t offset = (buffer.size() + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
    // The one extra place is for a light at the edge of the pixel limit, which can be stored both
    // as a pixel light and as a vertex light.
    const size_t maxLights = size_t(std::max(count, 0)) + 1;
    // The new bytes are uninitialized, so each header field has to be written below. The size is
    // an upper bound that is trimmed at the end. Rounding up means that a buffer of 20 bytes puts
    // the block at offset 32.
    buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + maxLights * (sizeof(void*) + sizeof(float)));
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(buffer.data() + offset);
    block.probeMode = settings.GetProbeMode();
    block.mainLight = nullptr;
    block.mainLightOcclusion = 1.0f;
    block.pixelLightCount = 0;
    block.vertexLightCount = 0;
    block.pixelLightFade = 1.0f;
    block.vertexLightFade = 1.0f;
    const ActiveLight** pointers = const_cast<const ActiveLight**>(block.GetLights());
    SphericalHarmonicsL2 sh;
    sh.SetZero();

    if (vertexLit)
    {
        // 3. The first eight lights, all vertex lights.
        const int32_t n = std::min(count, kMaxVertexLitLights);
        for (int32_t i = 0; i < n; ++i)
            pointers[i] = light(i);
        // A negative count ends as 0 lights.
        block.vertexLightCount = std::max(n, 0);
    }
    else
    {
        const bool noLights = (flags & ForwardLightingSettings::kNoLights) != 0;
        const bool onlyMainAndPixel = (flags & ForwardLightingSettings::kOnlyMainAndPixelLights) != 0;
        const bool noExtraPixel = (flags & ForwardLightingSettings::kNoExtraPixelLights) != 0;
        // 4. The main-light candidate, and the ambient SH for probe modes 0 and 1.
        const int32_t candidate = lights.mainLightIndex;
        if (!noLights && candidate >= 0 && size_t(candidate) < lights.lights.size())
        {
            const ActiveLight& main = lights.lights[size_t(candidate)];
            // The candidate must light the node's layer and have no cookie: layer 8 tests bit 8 of
            // the mask. Masking with 31 keeps the shift within the 32-bit range. If it is refused,
            // the light can still be handled as an ordinary entry of the list.
            if ((main.light.cullingMask & (1u << (node.layer & 31u))) != 0 && !main.light.hasCookie)
                block.mainLight = &main;
        }
        if ((flags & (3u << 3)) == 0)
            sh = settings.ambientSH;
        // One place more than the limit, so that the fading light can be pushed in at the front of
        // a full list before the last one is cut off.
        const ActiveLight* vertexLights[kMaxVertexLights + 1];
        int32_t vertexCount = 0;
        int32_t fadeEntry = -1;
        if (!noLights)
        {
            // 5. Each listed light in order.
            for (int32_t i = 0; i < count; ++i)
            {
                const ActiveLight* entry = light(i);
                const int32_t mode = entry->light.renderMode;
                // The main light has its own field in the header and must not be counted a second
                // time.
                if (list[i].lightIndex == candidate && block.mainLight != nullptr)
                    continue;
                // Without an accepted candidate, the first suitable directional light in the list
                // takes the role.
                if (block.mainLight == nullptr && IsDirectional(*entry) && mode != 2 && !entry->light.hasCookie)
                {
                    block.mainLight = entry;
                    continue;
                }
                // Mode 1 is always a pixel light, even beyond the budget, and mode 2 never is; the
                // others take what the budget leaves. Mode 1 lights use up the budget too: with a
                // budget of 2 and modes 0, 1, 0, the third light is no longer a pixel light.
                if ((mode == 1 || (mode != 2 && block.pixelLightCount < settings.pixelLightBudget)) && !noExtraPixel)
                {
                    pointers[block.pixelLightCount++] = entry;
                    // Remembers the light that took the last place in the budget, as it is the one
                    // a small change of order would push out. A mode 1 light cannot be pushed out
                    // and so needs no fade.
                    if (block.pixelLightCount == settings.pixelLightBudget && mode != 1)
                        fadeEntry = i;
                    continue;
                }
                if (onlyMainAndPixel)
                    continue;
                // Directional lights and those beyond the fourth vertex light are folded into the
                // harmonics at full weight, which costs no light slot.
                if (IsDirectional(*entry) || vertexCount == kMaxVertexLights)
                {
                    if (Shared(*entry) != nullptr)
                        AddLightToSH(node.bounds, *Shared(*entry), sh, 1.0f);
                }
                else
                    vertexLights[vertexCount++] = entry;
            }
            // 6. The fades.
            int32_t v = block.pixelLightCount + vertexCount - 1;
            // The fade needs a neighbour on either side, so the first and last entries of the list
            // are left at 1.
            if (fadeEntry >= 1 && fadeEntry < count - 1 && list[fadeEntry - 1].importance - list[fadeEntry + 1].importance < 1000.0f)
            {
                const float fade = NeighbourFade(list, fadeEntry);
                block.pixelLightFade = fade;
                if (!onlyMainAndPixel)
                {
                    const ActiveLight* faded = light(fadeEntry);
                    if (IsDirectional(*faded))
                    {
                        // The part taken from the pixel light is given to the harmonics: at a fade
                        // of 0.25 they receive 0.75, so the total stays level.
                        if (Shared(*faded) != nullptr)
                            AddLightToSH(node.bounds, *Shared(*faded), sh, 1.0f - fade);
                    }
                    else
                    {
                        // With four vertex lights already present the insertion drops the last, so
                        // the last one kept lies one position earlier: for 2 pixel lights, 4
                        // instead of 5.
                        if (vertexCount == kMaxVertexLights)
                            v = block.pixelLightCount + kMaxVertexLights - 2;
                        // The ranges overlap, which memmove allows. The fading light goes to the
                        // front because it is more important than the vertex lights after it.
                        std::memmove(vertexLights + 1, vertexLights, sizeof(vertexLights[0]) * size_t(vertexCount));
                        vertexLights[0] = faded;
                        vertexCount = std::min(vertexCount + 1, kMaxVertexLights);
                    }
                }
            }
            // The last vertex light is faded by the same rule, as it is next to lose its slot.
            if (vertexCount >= 1)
            {
                block.vertexLightFade = 1.0f;
                if (v >= 1 && v < count - 1 && list[v - 1].importance - list[v + 1].importance < 1000.0f)
                    block.vertexLightFade = NeighbourFade(list, v);
            }
        }
        // Vertex lights follow the pixel lights directly, which is the order that the occlusions
        // share.
        std::copy(vertexLights, vertexLights + vertexCount, pointers + block.pixelLightCount);
        block.vertexLightCount = vertexCount;
    }
    // 7-10. Occlusions after the pointers, the probe SH, the shader SH.
    float* occlusions = reinterpret_cast<float*>(pointers + block.GetLightCount());
    FillSH(block, sh, node, properties, settings);
    FillOcclusions(block, occlusions, node, properties, settings, occlusionFade);
    // Gives back the places that were not used, so that the next block starts right after this
    // one, apart from alignment.
    buffer.resize_uninitialized(size_t(reinterpret_cast<uint8_t*>(occlusions + block.GetLightCount()) - buffer.data()));
    return offset;
}

// Approximates a light by a directional one as seen from the centre of the bounds, scaled by
// weight.
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    const ColorRGBAf& final = light.m_FinalColor;
    Vector3f direction;
    ColorRGBAf color = final;
    if (light.m_Type == kLightDirectional)
        direction = -light.GetWorldForward();
    else
    {
        const float range = light.GetRange();
        // A light without range (an area light of area range 0) reaches nothing.
        if (!(range > 0.0f))
            return;
        const Vector3f d = light.GetWorldPosition() - bounds.GetCenter();
        const float d2 = SqrMagnitude(d);
        // A light at the very centre has no direction; the zero vector avoids dividing by zero.
        direction = d2 > 1e-30f ? d / std::sqrt(d2) : Vector3f(0, 0, 0);
        const float e2 = SqrMagnitude(bounds.GetExtent());
        const float r2 = range * range;
        // Falls off with the squared distance relative to the range: range 10 at distance 5 gives
        // 1 / (1 + 0.25 * 25), about 0.14. Using at least the squared extent keeps a light inside
        // a large object from counting at full strength.
        float attenuation = 1.0f / (1.0f + 25.0f / r2 * std::max(d2, e2));
        // An object larger than the range is lit only in part: extent 20 against range 10 scales
        // by a further 100 / 400.
        if (e2 > r2)
            attenuation *= r2 / e2;
        color = ColorRGBAf(final.r * attenuation, final.g * attenuation, final.b * attenuation, final.a * attenuation);
    }
    sh.AddDirectionalLight(direction, ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a * weight));
}

// Expects the constants in world space and moves them to view space with the given matrix.
void SetupVertexLights(int32_t count, const LightRenderConstants* lights, const Matrix4x4f& view, GfxDevice& device, ShaderKeywordSet& keywords)
{
    count = std::clamp(count, 0, kMaxVertexLitLights);
    bool anySpot = false, anyPoint = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const LightRenderConstants& light = lights[i];
        SetBuiltinVector(kVertexLightColor + i, Vector4f(light.color.r, light.color.g, light.color.b, light.color.a));
        const Vector3f p(light.position.x, light.position.y, light.position.z);
        if (light.type == kLightDirectional)
        {
            // For a directional light the position field holds its direction, so it is rotated
            // without translation, negated to point towards the light and marked with w = 0.
            const Vector3f towards = -view.MultiplyVector3(p);
            SetBuiltinVector(kVertexLightPosition + i, Vector4f(towards.x, towards.y, towards.z, 0.0f));
        }
        else
        {
            const Vector3f position = view.MultiplyPoint3(p);
            SetBuiltinVector(kVertexLightPosition + i, Vector4f(position.x, position.y, position.z, 1.0f));
        }
        const float r2 = light.range * light.range;
        if (light.spotAngle > 0.0f)
        {
            const Vector3f direction = -view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
            SetBuiltinVector(kVertexSpotDirection + i, Vector4f(direction.x, direction.y, direction.z, 0.0f));
        }
        else
            SetBuiltinVector(kVertexSpotDirection + i, Vector4f(0, 0, 1, 0));
        if (light.type == kLightSpot)
        {
            const float radians = light.spotAngle * 0.017453292f;
            // Half the cone angle gives the outer cosine and a quarter the inner one. For 60
            // degrees they are 0.866 and 0.966, so the second component is about 10; equal cosines
            // give 1 instead of a division by zero.
            const float outer = std::cos(radians * 0.5f);
            const float difference = std::cos(radians * 0.25f) - outer;
            SetBuiltinVector(kVertexLightAtten + i, Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, light.quadraticAttenuation, r2));
            anySpot = true;
        }
        else
        {
            // A cosine of -1 covers every direction, so a light without a cone is not cut off.
            SetBuiltinVector(kVertexLightAtten + i, Vector4f(-1.0f, 1.0f, light.quadraticAttenuation, r2));
            anyPoint |= light.type == kLightPoint;
        }
    }
    // Blackens the remaining slots, which may still hold lights from an earlier call with more of
    // them.
    for (int32_t i = count; i < kMaxVertexLitLights; ++i)
    {
        SetBuiltinVector(kVertexLightColor + i, Vector4f(0, 0, 0, 0));
        SetBuiltinVector(kVertexLightPosition + i, Vector4f(0, 0, 1, 0));
    }
    SetBuiltinVector(kVertexLightParams, Vector4f(float(count), 0.0f, 1.0f, 0.0f));
    device.MarkBuiltinsChanged();
    // The set may carry keywords from an earlier draw, so all five are cleared first. Then at most
    // one is enabled, with spot winning over point; directional lights alone enable neither.
    for (int32_t keyword = 0; keyword < kLightKeywordCount; ++keyword)
        keywords.Disable(keyword);
    if (anySpot)
        keywords.Enable(kKeywordSpot);
    else if (anyPoint)
        keywords.Enable(kKeywordPoint);
}

void SetupVertexLightsFromBlock(const ForwardLightsBlock& block, GfxDevice& device, ShaderKeywordSet& keywords)
{
    LightRenderConstants constants[kMaxVertexLitLights];
    const int32_t count = std::min(block.vertexLightCount, kMaxVertexLitLights);
    const ActiveLight* const* lights = block.GetVertexLights();
    // Occlusions run parallel to the whole light list, so those of the pixel lights are skipped.
    const float* occlusions = block.GetOcclusions() + block.pixelLightCount;
    // Counted apart from i: a light without shared data leaves no gap in the constants, while its
    // occlusion is still passed over.
    int32_t filled = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData* shared = Shared(*lights[i]);
        if (shared == nullptr)
            continue;
        LightRenderConstants& light = constants[filled++];
        light = shared->m_RenderConstants;
        // Intensity factor 0.8 with occlusion 0.5 scales the colour by 0.4. Alpha is set to 1 and
        // takes no part in the scaling.
        const float scale = lights[i]->intensityFactor * occlusions[i];
        light.color = ColorRGBAf(light.color.r * scale, light.color.g * scale, light.color.b * scale, 1.0f);
    }
    SetupVertexLights(filled, constants, device.GetViewMatrix(), device, keywords);
}
