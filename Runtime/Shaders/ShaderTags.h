#pragma once
// Shader and pass tags as small integer ids: tag strings are interned case-insensitively
// ("LightMode", "LIGHTMODE" and "lightmode" are one tag) and keep the spelling they were first
// registered with. Ids are handed out in registration order from 0 ("<invalid>", also the id of
// the empty string) and never change. Any thread may intern and look up tags.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

// The ids of the tags registered first, set by InitShaderTags.
struct ShaderTagIDs
{
    int32_t invalid, lightMode, shadowCaster, shadowCollector, vertex, vertexLM, vertexLMRGBM, trueValue, queue, requireOptions, forceNoShadowCasting,
        ignoreProjector, shadowSupport, passFlags, renderType, disableBatching, lodFading, renderPipeline;
};
const ShaderTagIDs& GetShaderTagIDs();

// The tag ids of the pass light modes, in pass-type order (ALWAYS, VERTEX, ... SRPDEFAULTUNLIT).
inline constexpr int kPassLightModeCount = 15;
extern int32_t kPassLightModeTagIDs[kPassLightModeCount];

// Creates the registry with the built-in tags; the static initialisation pass runs it.
void InitShaderTags();
// Frees every stored tag string and the registry.
void CleanupShaderTags();

// 0 for "" (without locking); the id of the registered string equal ignoring case; otherwise the
// string is registered with the next id.
int32_t GetShaderTagID(const char* tag);
// "" for 0; the registered string; "<unknown tag>" for an id no string has.
core::string GetShaderTagName(int32_t id);

// The constant buffers stereo rendering fills: the interned name id in the low 32 bits and the
// byte size in the high 32 bits, set by the initialisation pass (order 1).
enum StereoConstantBuffer
{
    kStereoGlobals,
    kStereoGlobalsLeftRight,
    kStereoEyeIndex,
    kEyeIndexLeft,
    kEyeIndexRight,
    kStereoEyeIndices,
    kStereoEyeIndicesLeftRight,
    kDrawCallInfo,
    kStereoConstantBufferCount,
};
uint64_t GetStereoConstantBufferName(StereoConstantBuffer buffer);
void RegisterStereoConstantBufferNames();
