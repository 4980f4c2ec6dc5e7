#pragma once
// The shader values, textures and keywords set before a lit draw: the forward base pass's vertex
// lights and main light, an additive pass's light with its world-to-light matrix and cookie, the
// object's lightmaps and shadow-mask selection, lightmap decode values and the shadow keywords;
// with the light falloff function and the light-importance helpers of light culling. Everything
// is written into the pass context it is given. Main thread.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Material;
class Shader;
class ShaderPassContext;

// What the light constants read of one light (the lights subsystem's shared light data).
struct LightShaderData
{
    enum Type : int32_t
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
        kRectangle = 3,
        kDisc = 4,
    };
    struct BakingOutput
    {
        int32_t occlusionMaskChannel = -1;
        int32_t lightmapBakeType = 4;  // 1 mixed, 2 baked, 4 realtime
        int32_t mixedLightingMode = 0; // 1 subtractive, 2 shadow mask
        bool isBaked = false;
    };

    int32_t type = kPoint;
    float range = 10.0f;
    float areaRange = 0.0f;
    float spotAngle = 30.0f;
    float cotanHalfSpotAngle = 3.7320509f;
    float cookieSize = 10.0f;
    TextureID cookie;
    ColorRGBAf finalColor{1, 1, 1, 1};
    Vector3f worldPosition{0, 0, 0};
    Vector3f worldForward{0, 0, 1};
    Matrix4x4f worldToLocal = kMatrix4x4Identity;
    int32_t shadowType = 0; // 0 none, 1 hard, 2 soft
    BakingOutput bakingOutput;

    bool HasCookie() const { return cookie.IsValid(); }
};

// The lights of one forward base pass: up to four vertex lights with their factors, the fades of
// the first and the last, and the optional main light with its fade.
struct ForwardBaseLights
{
    static constexpr int kMaxVertexLights = 4;
    const LightShaderData* vertexLights[kMaxVertexLights] = {};
    float vertexLightFactors[kMaxVertexLights] = {1, 1, 1, 1};
    int32_t vertexLightCount = 0;
    float firstVertexLightFade = 1.0f;
    float lastVertexLightFade = 1.0f;
    const LightShaderData* mainLight = nullptr;
    float mainLightFade = 1.0f;
};

// a = 1 / (1 + 25x) for the squared distance over the squared range, faded linearly to 0 from
// 0.8 squared to 1, 0 above 1.
float ComputeLightFalloff(float x);
// 1 / (1 + (25 / squared range) · squared distance), four at a time.
Vector4f ComputeLightAttenuation4(const Vector4f& squaredDistances, const Vector4f& squaredRanges);
// 0 automatic, 1000 forced pixel, -1000 forced vertex.
float GetLightRenderModeImportanceBias(int32_t renderMode);
// Point lights need a range of at least 1e-8, spot lights a range and an angle of at least
// 0.001; other types are always valid.
bool LightHasValidShape(const LightShaderData& light);

void SetupForwardBaseLights(const ForwardBaseLights& lights, ShaderPassContext& context, TextureID defaultSpotCookie, TextureID defaultPointCookie);
void SetupAdditiveLight(const LightShaderData& light, ShaderPassContext& context, TextureID lightCookie, TextureID defaultSpotCookie,
                        TextureID defaultPointCookie, float fade);
// Point, spot and cookie-directional lights; the destination stays as it was for the others.
void CalculateWorldToLightMatrix(const LightShaderData& light, Matrix4x4f& destination);
void SetLightKeywords(const LightShaderData& light, ShaderPassContext& context);
void SetLightColorAndCookie(const LightShaderData& light, ShaderPassContext& context, TextureID lightCookie, TextureID defaultSpotCookie,
                            TextureID defaultPointCookie, float fade);
// The copy with its third row negated under reversed depth.
void CopyMatrixReversedZ(bool reversedDepth, const Matrix4x4f& source, Matrix4x4f& destination);

// The lightmap table of the lightmap settings: three texture IDs per entry (colour, direction or
// secondary, shadow mask), static and realtime lists; index pairs per renderer.
struct LightmapEntry
{
    TextureID textures[3];
};
struct LightmapTable
{
    const LightmapEntry* staticLightmaps = nullptr;
    int32_t staticCount = 0;
    const LightmapEntry* realtimeLightmaps = nullptr;
    int32_t realtimeCount = 0;
    int32_t lightmapMode = 0;
    int32_t directionalMode = 0; // 1 combined directional
};
struct LightmapIndices
{
    static constexpr uint16_t kNone = 0xFFFF;
    // Indices above 0xFFFD mean none.
    static bool IsNone(uint16_t index) { return index > 0xFFFD; }
    uint16_t staticIndex = kNone;
    uint16_t realtimeIndex = kNone;
};
// The entry at index; all zero outside the list.
LightmapEntry GetLightmapEntry(const LightmapEntry* entries, int32_t count, uint16_t index);

void SetLightmapTexturesAndKeywords(const LightmapTable& table, const LightmapIndices& indices, ShaderPassContext& context, bool keywordsOnly);
void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& realtimeDecode, ShaderPassContext& context);

// "vuzad_ShadowMask": the shadow mask of the renderer's static lightmap entry when wanted and
// there is one, else the built-in white texture; with updateKeyword, "SHADOWS_SHADOWMASK" on
// exactly when wanted.
void SetShadowMaskTexture(bool wanted, const LightmapTable& table, const LightmapIndices& indices, ShaderPassContext& context, bool updateKeyword);

// (mixed lighting mode, bake type): bake type 4 (realtime) unless baked; rectangle area lights
// count as baked unless realtime area lights are allowed; disc lights always do.
struct LightBakeMode
{
    int32_t mixedLightingMode;
    int32_t bakeType;
    bool IsMixedShadowmask() const { return bakeType == 1 && mixedLightingMode == 2; }
};
LightBakeMode GetLightBakeMode(const LightShaderData& light, bool realtimeAreaLights);
LightBakeMode GetLightBakeMode(int32_t lightType, bool isBaked, int32_t lightmapBakeType, int32_t mixedLightingMode, bool realtimeAreaLights);
void SetOcclusionMaskSelectorAndKeywords(bool mixingAllowed, const LightShaderData& light, bool realtimeAreaLights, ShaderPassContext& context);
// The occlusion selector and keywords, then the shadow mask, wanted when the renderer has a
// static lightmap and the light is mixed with a shadow mask.
void SetupShadowMaskAndOcclusion(bool mixingAllowed, const LightShaderData& light, bool realtimeAreaLights, const LightmapTable& table,
                                 const LightmapIndices& indices, ShaderPassContext& context);
// "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES" and one of screen, cube or depth shadows.
void SetShadowKeywords(ShaderPassContext& context, int32_t lightType, int32_t lightShadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed);

// The key of a falloff table in the realtime lighting's sorted list: SpookyHash V2 of the falloff
// type's 4 bytes (seeds 0), then of the parameter's 4 bytes seeded with the first result.
struct LightFalloffTableKey
{
    uint64_t first;
    uint64_t second;
    bool operator<(const LightFalloffTableKey& other) const { return first != other.first ? first < other.first : second < other.second; }
    bool operator==(const LightFalloffTableKey& other) const { return first == other.first && second == other.second; }
};
LightFalloffTableKey GetLightFalloffTableKey(int32_t falloffType, float falloffParameter);

// softVegetation of the current quality level (false without quality settings).
bool GetSoftVegetationEnabled();
// False when the pass of the material's active subshader requires soft vegetation (pass flag
// bit 0) and the current level has it off.
bool IsPassEnabledForSoftVegetation(int32_t passIndex, const Material& material);

// A replacement shader's tag table: (tag name, tag value) pairs sorted by name.
struct ShaderTagPair
{
    int32_t name;
    int32_t value;
};
// The shader's active subshader without a replacement; otherwise the replacement's tag is looked
// up in the table (value 0 when absent) and FindSubShaderWithTag decides.
int32_t FindReplacementSubShader(const Shader& shader, const Shader* replacement, int32_t replacementTag, const ShaderTagPair* tags,
                                 int32_t tagCount);
// The first subshader of the replacement whose tag has the value (the value of the shader's
// active subshader when none is given), -1 when none has it; 0 for a tag name of 0 or less.
int32_t FindSubShaderWithTag(const Shader& shader, const Shader* replacement, int32_t tagName, int32_t tagValue);
