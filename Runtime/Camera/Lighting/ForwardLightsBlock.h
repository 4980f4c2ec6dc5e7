#pragma once
// The lights of one renderer in forward rendering: its main directional light, the lights drawn
// in one additive pass each, up to four vertex lights of the base pass, and the rest folded into
// its spherical-harmonics ambient term, as one compact block appended to a per-frame byte buffer.
// Built from the renderer's light list (most important first) over the camera's active lights.
// Also the vertex-lit path's fixed light constants ("vuzad_LightColor0" ... "vuzad_VertexLightParams").
#include <cstdint>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Lighting/LightUtil.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct ShaderKeywordSet;
class ShaderPropertySheet;
class SharedLightData;
struct LightIndexEntry;

// Where a renderer's light-probe lighting comes from. Null functions: no light probes, no
// probe-occlusion data.
struct ForwardLightProbes
{
    void* userData = nullptr;
    // The light-probe SH at a position added into the accumulator.
    void (*addProbeSH)(void* userData, const Vector3f& position, SphericalHarmonicsL2& sh) = nullptr;
    // Whether the proxy volume of that index has data.
    bool (*hasProxyVolumeData)(void* userData, int32_t volumeIndex) = nullptr;
    // The four probe-occlusion values at a position.
    void (*getOcclusion)(void* userData, const Vector3f& position, float occlusion[4]) = nullptr;
};

// One pass's lighting settings from the render loop.
struct ForwardLightingSettings
{
    enum Flags : uint8_t
    {
        kOnlyMainAndPixelLights = 1, // no vertex and no SH lights
        kVertexLitMode = 2,          // up to 8 lights, all vertex lights
        kProbeModeShift = 2,         // bits 2-4: the probe mode
        kProbeModeMask = 7u << 2,
        kNoExtraPixelLights = 32, // no per-pixel lights beyond the main light
        kNoLights = 64,           // only the SH and the occlusions are filled
    };
    // Probe modes: 0-1 start from the ambient SH, 2-4 add the renderer's light-probe SH, 5 takes
    // the SH (and the probe occlusion) from the renderer's property sheet.
    enum ProbeMode : int32_t
    {
        kProbeModeSheet = 5,
    };

    uint8_t flags = 0;
    int32_t pixelLightBudget = 4;
    SphericalHarmonicsL2 ambientSH{};
    ForwardLightProbes probes;
    bool probeOcclusionAvailable = false;

    int32_t GetProbeMode() const { return (flags & kProbeModeMask) >> kProbeModeShift; }
};

// What the block reads of the renderer.
struct ForwardLightsNodeData
{
    uint32_t layer = 0;
    int32_t lightProbeUsage = 0; // 2: a light-probe proxy volume
    int32_t proxyVolumeIndex = -1;
    Vector3f probePosition{0, 0, 0};
    AABB bounds = AABB::zero;
};

// The block's header; the light pointers (per-pixel lights first, then the vertex lights) and one
// occlusion per pointer follow it in the buffer.
struct ForwardLightsBlock
{
    Vector4f sh[kSphericalHarmonicsShaderVectorCount];
    int32_t probeMode;
    const ActiveLight* mainLight;
    float mainLightOcclusion;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float pixelLightFade;  // of the last automatic per-pixel light, 1 = full
    float vertexLightFade; // of the last vertex light

    int32_t GetLightCount() const { return pixelLightCount + vertexLightCount; }
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
    const float* GetOcclusions() const { return reinterpret_cast<const float*>(GetLights() + GetLightCount()); }
};

// Appends one block for the renderer to the buffer (16-byte aligned) and returns its offset. The
// list indexes lights.lights; off-screen lights are dropped when filterOffscreen is set (but not
// in vertex-lit mode). properties: the renderer's property sheet or null.
size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const LightIndexEntry* list, int32_t count, const ActiveLights& lights,
                               const ForwardLightsNodeData& node, const ShaderPropertySheet* properties, bool filterOffscreen,
                               const ForwardLightingSettings& settings, float occlusionFade);
inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

// Adds the light, seen from the box, to the SH as a directional term of its final colour times
// the weight (local lights attenuated by distance). A local light of range 0 adds nothing.
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight);

// The vertex-lit constants of count lights (at most 8; colours already scaled) in the device's
// built-in values, marked changed; the keyword set's light keywords: SPOT with a spot light, else
// POINT with a point light, else none.
void SetupVertexLights(int32_t count, const LightRenderConstants* lights, const Matrix4x4f& view, GfxDevice& device, ShaderKeywordSet& keywords);
// SetupVertexLights for the block's first min(vertex count, 8) vertex lights, their colours
// scaled by the light's intensity factor and occlusion (alpha 1).
void SetupVertexLightsFromBlock(const ForwardLightsBlock& block, GfxDevice& device, ShaderKeywordSet& keywords);
