/*
 * Turns light, lightmap and shadow state into the vectors, matrices, textures and keywords of a
 * ShaderPassContext, and decides which passes and subshaders are used. The forward entry points
 * write the light's position or direction and then share SetupLight for the matrix, type keywords,
 * colour and cookie. Values that do not apply to a light are often left as they were, so the
 * context's content depends on earlier calls. The shadow-mask steps have a fixed order, because
 * two of them write the same keyword.
 */
#include "Runtime/Camera/LightShaderConstants.h"
#include <algorithm>
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Utilities/SpookyV2.h"

namespace
{
const FastPropertyName kLightPosX("vuzad_4LightPosX0");
const FastPropertyName kLightPosY("vuzad_4LightPosY0");
const FastPropertyName kLightPosZ("vuzad_4LightPosZ0");
const FastPropertyName kLightAtten("vuzad_4LightAtten0");
const FastPropertyName kVertexLightColors[4] = {FastPropertyName("vuzad_LightColor0"),
                                                FastPropertyName("vuzad_LightColor1"),
                                                FastPropertyName("vuzad_LightColor2"),
                                                FastPropertyName("vuzad_LightColor3")};
const FastPropertyName kWorldSpaceLightPos("_WorldSpaceLightPos0");
const FastPropertyName kWorldToLight("vuzad_WorldToLight");
const FastPropertyName kLightColor0("_LightColor0");
const FastPropertyName kLightTexture0("_LightTexture0");
const FastPropertyName kLightmap("vuzad_Lightmap");
const FastPropertyName kLightmapInd("vuzad_LightmapInd");
const FastPropertyName kDynamicLightmap("vuzad_DynamicLightmap");
const FastPropertyName kDynamicDirectionality("vuzad_DynamicDirectionality");
const FastPropertyName kLightmapHDR("vuzad_Lightmap_HDR");
const FastPropertyName kDynamicLightmapHDR("vuzad_DynamicLightmap_HDR");
const FastPropertyName kOcclusionMaskSelector("vuzad_OcclusionMaskSelector");
const FastPropertyName kShadowMask("vuzad_ShadowMask");

constexpr float kFadeStart = 0.64000005f; // 0.8 squared in single precision
constexpr int32_t kTexture2D = 2;

Vector4f ColorVector(const ColorRGBAf& c, float scale)
{
    return Vector4f(c.r * scale, c.g * scale, c.b * scale, c.a * scale);
}

// Negated so that it points towards the light. The w of 0 marks a direction; SetupAdditiveLight
// gives positions a w of 1.
Vector4f LightDirectionVector(const LightShaderData& light)
{
    return Vector4f(-light.worldForward.x, -light.worldForward.y, -light.worldForward.z, 0.0f);
}

// The additive and main light's shared steps: the matrix, the keywords, the colour and cookie.
void SetupLight(const LightShaderData& light, ShaderPassContext& context, TextureID lightCookie, TextureID defaultSpotCookie,
                TextureID defaultPointCookie, float fade)
{
    // Lights without a matrix of their own leave the value as it was.
    if (light.type == LightShaderData::kPoint || light.type == LightShaderData::kSpot ||
        (light.type == LightShaderData::kDirectional && light.HasCookie()))
    {
        // CalculateWorldToLightMatrix leaves its output alone for the light kinds excluded above,
        // so this condition has to match its switch; otherwise a matrix that was never filled
        // would be uploaded.
        Matrix4x4f worldToLight;
        CalculateWorldToLightMatrix(light, worldToLight);
        SetShaderMatrix(context, kWorldToLight, worldToLight);
    }
    SetLightKeywords(light, context);
    SetLightColorAndCookie(light, context, lightCookie, defaultSpotCookie, defaultPointCookie, fade);
}
}

// The curve 1 / (1 + 25x) is still 1/26 at x = 1, so from kFadeStart on it is multiplied by a ramp
// falling from 1 to 0, which avoids a visible edge. At x = 0.82 the curve gives about 0.047 and
// the ramp 0.5, so the result is about 0.023.
float ComputeLightFalloff(float x)
{
    if (x > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < kFadeStart)
        return a;
    return a * (1.0f + (x - kFadeStart) / -0.35999995f);
}

// The same curve for four lights at once, but without the ramp or the cut to 0 beyond the range. A
// squared range of 100 and a squared distance of 4 give 1 / (1 + 0.25 * 4) = 0.5. The squared
// ranges must not be 0.
Vector4f ComputeLightAttenuation4(const Vector4f& squaredDistances, const Vector4f& squaredRanges)
{
    Vector4f result;
    for (int i = 0; i < 4; ++i)
        result[i] = 1.0f / (1.0f + (25.0f / squaredRanges[i]) * squaredDistances[i]);
    return result;
}

float GetLightRenderModeImportanceBias(int32_t renderMode)
{
    return renderMode == 1 ? 1000.0f : (renderMode == 2 ? -1000.0f : 0.0f);
}

// Uses the range and angle limits that IsLightActiveForCulling documents, so the divisions by
// range for point and spot lights do not meet a zero. Other types have no limit here.
bool LightHasValidShape(const LightShaderData& light)
{
    if (light.type == LightShaderData::kPoint)
        return !(light.range < 1e-8f);
    if (light.type == LightShaderData::kSpot)
        return !(light.range < 0.001f) && !(light.spotAngle < 0.001f);
    return true;
}

void SetupForwardBaseLights(const ForwardBaseLights& lights, ShaderPassContext& context, TextureID defaultSpotCookie, TextureID defaultPointCookie)
{
    // Slots without a light keep position 0, attenuation 1 and a black colour. All four are
    // uploaded together, so an earlier draw's lights cannot linger in the unused ones.
    Vector4f posX(0, 0, 0, 0), posY(0, 0, 0, 0), posZ(0, 0, 0, 0), attenuation(1, 1, 1, 1);
    Vector4f colors[ForwardBaseLights::kMaxVertexLights] = {};
    const int32_t count =
        lights.vertexLightCount < ForwardBaseLights::kMaxVertexLights ? lights.vertexLightCount : ForwardBaseLights::kMaxVertexLights;
    for (int32_t i = 0; i < count; ++i)
    {
        const LightShaderData& light = *lights.vertexLights[i];
        // The first light takes the complement of its fade: 0.3 gives a factor of 0.7. A fade of
        // exactly 1 means no fading and skips that branch, so a lone light then takes the last
        // light's fade instead. The per-light factor is multiplied on top in either case.
        float factor = 1.0f;
        if (i == 0 && lights.firstVertexLightFade != 1.0f)
            factor = 1.0f - lights.firstVertexLightFade;
        else if (i == count - 1)
            factor = lights.lastVertexLightFade;
        factor *= lights.vertexLightFactors[i];
        // The constant part of ComputeLightAttenuation4, leaving only the squared distance to
        // multiply in. A range of 10 gives 0.25.
        attenuation[i] = 25.0f / (light.range * light.range);
        colors[i] = ColorVector(light.finalColor, factor);
        posX[i] = light.worldPosition.x;
        posY[i] = light.worldPosition.y;
        posZ[i] = light.worldPosition.z;
    }
    if (count > 0)
    {
        SetShaderVector(context, kLightPosX, posX);
        SetShaderVector(context, kLightPosY, posY);
        SetShaderVector(context, kLightPosZ, posZ);
        SetShaderVector(context, kLightAtten, attenuation);
        for (int i = 0; i < ForwardBaseLights::kMaxVertexLights; ++i)
            SetShaderVector(context, kVertexLightColors[i], colors[i]);
    }
    // With no vertex lights the vectors above keep their earlier content, and this keyword alone
    // says that they do not count.
    SetBuiltinKeyword(context, kKeywordVertexLightOn, count > 0);

    if (lights.mainLight != nullptr)
    {
        const LightShaderData& light = *lights.mainLight;
        SetShaderVector(context, kWorldSpaceLightPos, LightDirectionVector(light));
        SetupLight(light, context, light.cookie, defaultSpotCookie, defaultPointCookie, lights.mainLightFade);
    }
    else
    {
        // Zeroes overwrite the previous main light's colour and direction. Its type keywords,
        // matrix and cookie are not touched on this path.
        SetShaderVector(context, kLightColor0, Vector4f(0, 0, 0, 0));
        SetShaderVector(context, kWorldSpaceLightPos, Vector4f(0, 0, 0, 0));
    }
}

void SetupAdditiveLight(const LightShaderData& light, ShaderPassContext& context, TextureID lightCookie, TextureID defaultSpotCookie,
                        TextureID defaultPointCookie, float fade)
{
    const Vector4f position = light.type == LightShaderData::kDirectional
                                  ? LightDirectionVector(light)
                                  : Vector4f(light.worldPosition.x, light.worldPosition.y, light.worldPosition.z, 1.0f);
    SetShaderVector(context, kWorldSpaceLightPos, position);
    SetupLight(light, context, lightCookie, defaultSpotCookie, defaultPointCookie, fade);
}

// The destination is written only at the very end, so a directional light without a cookie, or a
// type not listed, leaves the caller's matrix unchanged. The range, the cookie size and the
// cotangent are divisors and must not be 0.
void CalculateWorldToLightMatrix(const LightShaderData& light, Matrix4x4f& destination)
{
    Matrix4x4f result;
    switch (light.type)
    {
        case LightShaderData::kPoint: result.SetScale(Vector3f(1.0f / light.range, 1.0f / light.range, 1.0f / light.range)); break;
        case LightShaderData::kSpot:
        {
            // Row 3 makes w grow with depth, so dividing by w projects the cone. Before the range
            // scale w is 2z / cot; a point on the cone's edge has x = z / cot and lands at x / w =
            // 0.5 at any depth.
            result.SetIdentity();
            result.Get(3, 2) = 2.0f / light.cotanHalfSpotAngle;
            result.Get(3, 3) = 0.0f;
            result.Scale(Vector3f(1.0f / light.range, 1.0f / light.range, 1.0f / light.range));
            break;
        }
        case LightShaderData::kDirectional:
            if (!light.HasCookie())
                return;
            // Centres the cookie on the light's axis: with a cookie size of 10, a local x of -5
            // maps to 0 and 5 maps to 1. The z scale of 0 drops depth, so the cookie is the same
            // all along the light's direction.
            result.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            result.Scale(Vector3f(1.0f / light.cookieSize, 1.0f / light.cookieSize, 0.0f));
            break;
        default: return;
    }
    result.MultiplyInPlace(light.worldToLocal);
    destination = result;
}

void SetLightKeywords(const LightShaderData& light, ShaderPassContext& context)
{
    // Clears the previous light's type first, so at most one of these keywords is on afterwards,
    // and none for area lights. The loop relies on their numbers being consecutive from spot to
    // point cookie.
    for (int32_t keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        context.keywords.Disable(keyword);
    switch (light.type)
    {
        case LightShaderData::kSpot: context.keywords.Enable(kKeywordSpot); break;
        case LightShaderData::kDirectional: context.keywords.Enable(light.HasCookie() ? kKeywordDirectionalCookie : kKeywordDirectional); break;
        case LightShaderData::kPoint: context.keywords.Enable(light.HasCookie() ? kKeywordPointCookie : kKeywordPoint); break;
        default: break;
    }
}

void SetLightColorAndCookie(const LightShaderData& light, ShaderPassContext& context, TextureID lightCookie, TextureID defaultSpotCookie,
                            TextureID defaultPointCookie, float fade)
{
    SetShaderVector(context, kLightColor0, ColorVector(light.finalColor, fade));
    TextureID fallback;
    switch (light.type)
    {
        case LightShaderData::kSpot: fallback = defaultSpotCookie; break;
        case LightShaderData::kPoint: fallback = defaultPointCookie; break;
        // Directional lights have no default cookie but must still reach the binding below for a
        // cookie of their own. Types that return here get their colour only.
        case LightShaderData::kDirectional: break;
        default: return;
    }
    const TextureID cookie = lightCookie.IsValid() ? lightCookie : fallback;
    if (cookie.IsValid())
        SetShaderTexture(context, kLightTexture0, cookie, light.type == LightShaderData::kPoint ? 4 : kTexture2D);
}

void CopyMatrixReversedZ(bool reversedDepth, const Matrix4x4f& source, Matrix4x4f& destination)
{
    destination = source;
    if (!reversedDepth)
        return;
    // The whole row is negated, so the resulting z changes sign while w stays: z 0.25 becomes
    // -0.25.
    for (int column = 0; column < 4; ++column)
        destination.Get(2, column) = -source.Get(2, column);
}

LightmapEntry GetLightmapEntry(const LightmapEntry* entries, int32_t count, uint16_t index)
{
    // Callers can pass an index from a table that has since shrunk or gone: with a count of 3,
    // index 3 gives a default entry instead of a read past the end.
    if (entries == nullptr || int32_t(index) >= count)
        return LightmapEntry();
    return entries[index];
}

void SetLightmapTexturesAndKeywords(const LightmapTable& table, const LightmapIndices& indices, ShaderPassContext& context, bool keywordsOnly)
{
    const bool noStatic = LightmapIndices::IsNone(indices.staticIndex);
    const bool noRealtime = LightmapIndices::IsNone(indices.realtimeIndex);
    // Needs at least one kind of lightmap as well as the right modes. The keywords in this
    // function are updated even with keywordsOnly; that flag holds back just the textures.
    SetBuiltinKeyword(context, kKeywordDirLightmapCombined, !(noStatic && noRealtime) && table.lightmapMode != 2 && table.directionalMode == 1);
    SetBuiltinKeyword(context, kKeywordLightmapOn, !noStatic);
    if (!noStatic && !keywordsOnly)
    {
        const LightmapEntry entry = GetLightmapEntry(table.staticLightmaps, table.staticCount, indices.staticIndex);
        SetShaderTexture(context, kLightmap, entry.textures[0], kTexture2D);
        SetShaderTexture(context, kLightmapInd, entry.textures[1], kTexture2D);
    }
    SetBuiltinKeyword(context, kKeywordDynamicLightmapOn, !noRealtime);
    if (!noRealtime && !keywordsOnly)
    {
        const LightmapEntry entry = GetLightmapEntry(table.realtimeLightmaps, table.realtimeCount, indices.realtimeIndex);
        SetShaderTexture(context, kDynamicLightmap, entry.textures[0], kTexture2D);
        if (table.directionalMode != 0)
            SetShaderTexture(context, kDynamicDirectionality, entry.textures[1], kTexture2D);
    }
}

void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& realtimeDecode, ShaderPassContext& context)
{
    SetShaderVector(context, kLightmapHDR, staticDecode);
    SetShaderVector(context, kDynamicLightmapHDR, realtimeDecode);
}

LightBakeMode GetLightBakeMode(const LightShaderData& light, bool realtimeAreaLights)
{
    const LightShaderData::BakingOutput& baking = light.bakingOutput;
    return GetLightBakeMode(light.type, baking.isBaked, baking.lightmapBakeType, baking.mixedLightingMode, realtimeAreaLights);
}

LightBakeMode GetLightBakeMode(int32_t lightType, bool isBaked, int32_t lightmapBakeType, int32_t mixedLightingMode, bool realtimeAreaLights)
{
    // The stored bake type counts only once the light has really been baked. A mixed light (1)
    // that is not baked yet is treated as realtime (4).
    int32_t bakeType = isBaked ? lightmapBakeType : 4;
    // Applied after the step above, so these shapes count as baked (2) even when isBaked is false.
    if ((lightType == LightShaderData::kRectangle && !realtimeAreaLights) || lightType == LightShaderData::kDisc)
        bakeType = 2;
    return LightBakeMode{mixedLightingMode, bakeType};
}

void SetOcclusionMaskSelectorAndKeywords(bool mixingAllowed, const LightShaderData& light, bool realtimeAreaLights, ShaderPassContext& context)
{
    // A channel outside 0 to 3 keeps the first component selected. Channel 2 gives (0, 0, 1, 0).
    Vector4f selector(1, 0, 0, 0);
    const int32_t channel = light.bakingOutput.occlusionMaskChannel;
    if (channel >= 0 && channel < 4)
    {
        selector = Vector4f(0, 0, 0, 0);
        selector[channel] = 1.0f;
    }
    context.properties.SetVector(kOcclusionMaskSelector.index, selector, 0);
    const LightBakeMode mode = GetLightBakeMode(light, realtimeAreaLights);
    // The caller's mixingAllowed matters only for mixed shadowmask lights. For the others the
    // mixing keyword follows from the bake mode: on for baked lights and for mixed lights in mixed
    // lighting mode 1.
    if (mode.IsMixedShadowmask())
    {
        SetBuiltinKeyword(context, kKeywordShadowsShadowmask, true);
        SetBuiltinKeyword(context, kKeywordLightmapShadowMixing, mixingAllowed);
        return;
    }
    SetBuiltinKeyword(context, kKeywordShadowsShadowmask, false);
    const bool baked = mode.bakeType == 2 || light.type == LightShaderData::kDisc;
    const bool subtractive = mode.bakeType == 1 && mode.mixedLightingMode == 1;
    SetBuiltinKeyword(context, kKeywordLightmapShadowMixing, baked || subtractive);
}

void SetShadowMaskTexture(bool wanted, const LightmapTable& table, const LightmapIndices& indices, ShaderPassContext& context, bool updateKeyword)
{
    TextureID mask;
    if (wanted)
        mask = GetLightmapEntry(table.staticLightmaps, table.staticCount, indices.staticIndex).textures[2];
    // Reached both when no mask is wanted and when the lightmap entry has none. White replaces a
    // mask left by an earlier draw. The keyword below follows the request, not whether a mask was
    // found.
    if (!mask.IsValid())
        if (const Texture2D* white = BuiltinTextures::GetWhiteTexture())
            mask = white->GetTextureID();
    SetShaderTexture(context, kShadowMask, mask, kTexture2D);
    if (updateKeyword)
        SetBuiltinKeyword(context, kKeywordShadowsShadowmask, wanted);
}

void SetupShadowMaskAndOcclusion(bool mixingAllowed, const LightShaderData& light, bool realtimeAreaLights, const LightmapTable& table,
                                 const LightmapIndices& indices, ShaderPassContext& context)
{
    // This sets the shadowmask keyword from the light alone. The texture step has to come second,
    // as it sets the keyword again with the stricter test that the renderer also has a static
    // lightmap; in the opposite order that test would be lost.
    SetOcclusionMaskSelectorAndKeywords(mixingAllowed, light, realtimeAreaLights, context);
    const bool wanted = indices.staticIndex != LightmapIndices::kNone && GetLightBakeMode(light, realtimeAreaLights).IsMixedShadowmask();
    SetShadowMaskTexture(wanted, table, indices, context, true);
}

void SetShadowKeywords(ShaderPassContext& context, int32_t lightType, int32_t lightShadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed)
{
    SetBuiltinKeyword(context, kKeywordShadowsSoft, lightShadowType == 2 && softAllowed);
    SetBuiltinKeyword(
        context, kKeywordShadowsSplitSpheres, shadowProjection == 1 && lightShadowType != 0 && lightType == LightShaderData::kDirectional);
    // Screen space wins over the light type, and the loop leaves exactly one of the three keywords
    // on, even when the light's shadow type is 0.
    const int32_t kind = screenSpace ? kKeywordShadowsScreen : (lightType == LightShaderData::kPoint ? kKeywordShadowsCube : kKeywordShadowsDepth);
    for (int32_t keyword : {kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsDepth})
        SetBuiltinKeyword(context, keyword, keyword == kind);
}

LightFalloffTableKey GetLightFalloffTableKey(int32_t falloffType, float falloffParameter)
{
    // Hash128 reads both values as seeds and writes its result back to them, so the second call
    // continues from the first and the key depends on both inputs. Raw bytes are hashed, so 0.0f
    // and -0.0f give different keys.
    uint64_t first = 0, second = 0;
    SpookyHash::Hash128(&falloffType, sizeof(falloffType), &first, &second);
    SpookyHash::Hash128(&falloffParameter, sizeof(falloffParameter), &first, &second);
    return LightFalloffTableKey{first, second};
}

namespace
{
const SubShader* ActiveSubShader(const Shader& shader)
{
    const ShaderImpl* impl = shader.GetShaderImpl();
    if (impl == nullptr || impl->activeSubShader < 0 || size_t(impl->activeSubShader) >= impl->subShaders.size())
        return nullptr;
    return impl->subShaders[size_t(impl->activeSubShader)];
}
}

bool GetSoftVegetationEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetLevelCount() > 0 && quality->GetCurrent().softVegetation;
}

bool IsPassEnabledForSoftVegetation(int32_t passIndex, const Material& material)
{
    const Shader* shader = material.GetShader();
    const SubShader* subShader = shader != nullptr ? ActiveSubShader(*shader) : nullptr;
    // Without a shader, an active subshader or a valid index there is nothing to filter by, so the
    // pass counts as enabled. Otherwise bit 0 of the flags ties it to the quality setting: flags
    // of 3 need soft vegetation, flags of 2 do not.
    if (subShader == nullptr || passIndex < 0 || passIndex >= subShader->GetPassCount())
        return true;
    return (subShader->GetPass(passIndex).m_PassFlags & 1u) == 0 || GetSoftVegetationEnabled();
}

int32_t FindReplacementSubShader(const Shader& shader, const Shader* replacement, int32_t replacementTag, const ShaderTagPair* tags, int32_t tagCount)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    const ShaderTagPair* end = tags + tagCount;
    // The binary search needs the tags sorted by ascending name. A missing tag yields 0, which
    // makes FindSubShaderWithTag take the value from the shader's own active subshader.
    const ShaderTagPair* found =
        std::lower_bound(tags, end, replacementTag, [](const ShaderTagPair& pair, int32_t name) { return pair.name < name; });
    const int32_t value = found != end && found->name == replacementTag ? found->value : 0;
    return FindSubShaderWithTag(shader, replacement, replacementTag, value);
}

int32_t FindSubShaderWithTag(const Shader& shader, const Shader* replacement, int32_t tagName, int32_t tagValue)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    // No tag to match on means the replacement's first subshader.
    if (tagName <= 0)
        return 0;
    // With no value given, the shader being replaced supplies it: if its active subshader has 7
    // for this tag, the replacement is searched for 7. If it has no positive value either, the
    // result is -1, no match.
    if (tagValue <= 0)
    {
        const SubShader* active = ActiveSubShader(shader);
        tagValue = active != nullptr ? active->GetTag(tagName) : 0;
        if (tagValue <= 0)
            return -1;
    }
    const ShaderImpl* impl = replacement->GetShaderImpl();
    if (impl == nullptr)
        return -1;
    // The first match wins, so the order of the replacement's subshaders decides between equal
    // tags.
    for (size_t i = 0; i < impl->subShaders.size(); ++i)
        if (impl->subShaders[i]->GetTag(tagName) == tagValue)
            return int32_t(i);
    return -1;
}
