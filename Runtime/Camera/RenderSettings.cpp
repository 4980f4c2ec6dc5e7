/*
 * Turns the stored scene settings into global shader values, an ambient light probe and a default
 * reflection. Values come in through Reset or Transfer, CheckConsistency limits some of them, and
 * ApplySettings pushes them out if the instance is the one in the manager table, both after a
 * default load and when the active scene changes. The ambient colours take a separate path:
 * SetupAmbient sends them on its own call together with the indirect specular colour, so
 * UpdateIndirectSpecularColor has to run before it. Without a global pass context the shader
 * writes are skipped, while the probe and colour fields are still computed.
 */
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightProbeProxyVolume.h"
#include <type_traits>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Shaders/Material.h"

VZ_DEFINE_OBJECT_CLASS(RenderSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

namespace
{
// Built once at static initialisation, so calls made for every camera reuse these objects and do
// not build them from strings again.
const FastPropertyName kLightTextureB0("_LightTextureB0");
const FastPropertyName kLightTexture0("_LightTexture0");
const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
const FastPropertyName kHaloFalloff("_HaloFalloff");
const FastPropertyName kLightPos("_LightPos");
const FastPropertyName kLightDir("_LightDir");
const FastPropertyName kLightColor("_LightColor");
const FastPropertyName kLightAsQuad("_LightAsQuad");
const FastPropertyName kLightmapHDR("vuzad_Lightmap_HDR");
const FastPropertyName kDynamicLightmapHDR("vuzad_DynamicLightmap_HDR");
const FastPropertyName kFogStart("vuzad_FogStart");
const FastPropertyName kFogEnd("vuzad_FogEnd");
const FastPropertyName kFogDensity("vuzad_FogDensity");
const FastPropertyName kFogParams("vuzad_FogParams");
const FastPropertyName kFogColor("vuzad_FogColor");
const FastPropertyName kLightModelAmbient("glstate_lightmodel_ambient");
const FastPropertyName kAmbientSky("vuzad_AmbientSky");
const FastPropertyName kAmbientEquator("vuzad_AmbientEquator");
const FastPropertyName kAmbientGround("vuzad_AmbientGround");
const FastPropertyName kIndirectSpecColor("vuzad_IndirectSpecColor");
const FastPropertyName kShadowColor("vuzad_ShadowColor");

// These factors move a base-e falloff to base 2: 2^(-(k * d * x)^2) equals e^(-(d * x)^2) when k
// is 1 / sqrt(ln 2), and 2^(-k * d * x) equals e^(-d * x) when k is 1 / ln 2. ApplyFog multiplies
// the density by them.
constexpr float kInverseSqrtLn2 = 1.2011224f;
constexpr float kInverseLn2 = 1.4426950f;

bool IsLinearSpace()
{
    return GetQueriedActiveColorSpace() == kLinearColorSpace;
}

ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Converted to linear only in the linear colour space.
ColorRGBAf ForActiveSpace(const ColorRGBAf& c)
{
    return IsLinearSpace() ? ToLinear(c) : c;
}

Vector4f AsVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

// Null when no global pass context exists; callers must test for that before they write shader
// state.
ShaderPassContext* GlobalContext()
{
    return HasGlobalPassContext() ? &GetGlobalPassContext() : nullptr;
}

// The faces of a cube in the order +X, -X, +Y, -Y, +Z, -Z: u axis, v axis, direction.
const Vector3f kCubeFaceBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
};

constexpr uint32_t kFormatARGB32 = 5;
constexpr uint32_t kFormatARGBFloat = 6;
constexpr int32_t kTexture2D = 2;
const char kDefaultSpotCookie[] = "Soft.psd";

// Shared by all instances and null until SetBuiltinTextureLookup is called. Until then
// BuiltinTexture yields a reference with no instance ID, which is why ApplySettings looks for the
// spot cookie again.
RenderSettings::BuiltinTextureLookup s_BuiltinTextureLookup = nullptr;

PPtr<Texture2D> BuiltinTexture(const char* name)
{
    return PPtr<Texture2D>(s_BuiltinTextureLookup != nullptr ? s_BuiltinTextureLookup(name) : kInstanceIDNone);
}

// A 2D texture of the global state; a texture that does not exist leaves the value as it was.
void SetGlobalTexture(ShaderPassContext& context, const FastPropertyName& name, const Texture2D* texture)
{
    if (texture != nullptr)
        SetShaderTexture(context, name, texture->GetTextureID(), kTexture2D);
}
}

void RenderSettings::SetBuiltinTextureLookup(BuiltinTextureLookup lookup)
{
    s_BuiltinTextureLookup = lookup;
}

// Sums the face's pixels into a local probe, scales each coefficient by its irradiance factor, and
// adds the result so that the face counts for one sixth of the full sphere. A full environment
// therefore takes six calls on the same probe, which the caller must zero first.
void ProjectCubeFaceToSphericalHarmonics(SphericalHarmonicsL2& probe, const ImageReference& image, const Vector3f& uAxis, const Vector3f& vAxis,
                                         const Vector3f& direction, bool convertToLinear)
{
    const uint32_t format = image.GetFormat();
    // An unsupported image returns before the probe is touched, and the width test also keeps the
    // divisions by n below from dividing by zero.
    if ((format != kFormatARGB32 && format != kFormatARGBFloat) || image.GetWidth() < 1)
        return;
    // The negative factors match the negated terms in basis, so the signs cancel in the stored
    // coefficients. The first factor makes a uniform environment of colour 1 come out as 1:
    // 0.2820948 * 0.2820948 * 12.566371 is 1.
    static const float kIrradiance[SphericalHarmonicsL2::kCoefficientCount] = {
        0.2820948f, -0.3257350f, 0.3257350f, -0.3257350f, 0.2731371f, -0.2731371f, 0.07884789f, -0.2731371f, 0.1365685f};
    // The width is used for rows as well as columns, so the image must have at least as many rows
    // as columns.
    const int32_t n = image.GetWidth();
    const float step = 2.0f / float(n);
    // Samples lie at pixel centres on a face that spans -1 to 1. With n = 2 the step is 1 and the
    // first centre is -0.5, which gives -0.5 and 0.5.
    const float first = 1.0f / float(n) - 1.0f;
    SphericalHarmonicsL2 local;
    local.SetZero();
    float total = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t* row = image.GetRowPtr(i);
        const float t = first + float(i) * step;
        for (int32_t j = 0; j < n; ++j)
        {
            const float s = first + float(j) * step;
            Vector3f d = direction + uAxis * s + vAxis * t;
            d = d / Magnitude(d);
            // The squared distance from the cube's centre to the sample. Dividing by its 3/2 power
            // gives a weight proportional to the solid angle, so corner pixels count for less: the
            // face centre has r = 1 and w = 4, while s = t = 0.5 has r = 1.5 and w of about 2.18.
            const float r = 1.0f + s * s + t * t;
            const float w = 4.0f / (std::sqrt(r) * r);
            float color[3];
            if (format == kFormatARGB32)
            {
                // Byte 0 of a pixel is alpha and is skipped; red, green and blue follow it.
                const uint8_t* pixel = row + j * 4;
                for (int c = 0; c < 3; ++c)
                    color[c] = float(pixel[1 + c]) / 255.0f;
            }
            else
            {
                float pixel[4];
                // Copied out because the row is a byte pointer, and reading floats through it
                // directly would rely on its alignment and type.
                std::memcpy(pixel, row + j * 16, sizeof(pixel));
                for (int c = 0; c < 3; ++c)
                    color[c] = pixel[1 + c];
            }
            if (convertToLinear)
                for (float& c : color)
                    c = GammaToLinearSpace(c);
            const float basis[SphericalHarmonicsL2::kCoefficientCount] = {0.2820948f,
                                                                          0.4886025f * -d.y,
                                                                          0.4886025f * d.z,
                                                                          0.4886025f * -d.x,
                                                                          1.0925485f * d.x * d.y,
                                                                          1.0925485f * -(d.y * d.z),
                                                                          0.9461747f * (d.z * d.z - 0.33333334f),
                                                                          1.0925485f * -(d.x * d.z),
                                                                          0.5462742f * (d.x * d.x - d.y * d.y)};
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
                    local.GetCoefficient(c, k) += basis[k] * w * color[c];
            total += w;
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
            local.GetCoefficient(c, k) *= kIrradiance[k];
    // Dividing by the summed weights makes the face's share exactly 4 pi / 6 at any resolution.
    // For n = 2 the total is about 8.71 and the scale about 0.24.
    probe.AddWeighted(local, (12.566371f / total) / 6.0f);
}

// The result is the share of fog, from 0 at distance 0 towards 1. Density 0.01 at distance 100
// gives x = 1 and about 0.632.
float ExponentialSquaredFogAmount(float density, float distance)
{
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings::RenderSettings(MemLabelId label)
    : LevelGameManager(label)
{
    // Reset does not touch the two probes, so they are cleared here to keep them from starting
    // with undefined coefficients.
    m_AmbientProbe.SetZero();
    m_AmbientProbeForRendering.SetZero();
    Reset();
}

// Restores the defaults in the fields alone; shader state changes at the next ApplySettings. The
// skybox material, the sun, the generated reflection and both probes keep their values.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_UseRadianceAmbientProbe = false;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    // Stays unresolved if the texture lookup has not been installed yet; ApplySettings then tries
    // again.
    m_SpotCookie = BuiltinTexture(kDefaultSpotCookie);
    m_HaloTexture = PPtr<Texture2D>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    int32_t resolution = std::max(m_DefaultReflectionResolution, 1);
    // Finds the smallest power of two not below the resolution, then compares it with the one
    // beneath. 90 lies between 64 and 128 and becomes 64 (26 against 38); 96 is a tie and goes up
    // to 128. The limit of 1 << 30 stops the shift before it overflows.
    int32_t upper = 1;
    while (upper < resolution && upper < (1 << 30))
        upper <<= 1;
    const int32_t lower = upper / 2;
    if (lower > 0 && resolution - lower < upper - resolution)
        resolution = lower;
    else
        resolution = upper;
    // Both limits are powers of two, so clamping cannot spoil the rounding.
    m_DefaultReflectionResolution = std::clamp(resolution, 16, 2048);
    // Keeps the linear fog range from being zero or negative, since ApplyFog divides by it.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An instance that is not active at load time is not lost: the scene change callback applies
    // it once its scene becomes active.
    if (mode == kAwakeFromLoadDefault && IsActive())
        ApplySettings();
}

bool RenderSettings::IsActive() const
{
    return GetManagerPtrFromTable(kRenderSettingsSlot) == this;
}

// Brings everything that depends on these settings up to date in one pass. Shader writes need the
// context, but the ambient probe, the indirect specular colour, the default reflection and the
// lights are handled without it too.
void RenderSettings::ApplySettings()
{
    if (!IsActive())
        return;
    ShaderPassContext* context = GlobalContext();
    if (context != nullptr)
    {
        // Neutral starting values, so that a shader reading them before a light has been set up
        // does not see what an earlier light left. White textures leave a product unchanged, and
        // the light colour is black.
        SetGlobalTexture(*context, kLightTextureB0, BuiltinTextures::GetAttenuationTexture());
        SetGlobalTexture(*context, kLightTexture0, BuiltinTextures::GetWhiteTexture());
        SetGlobalTexture(*context, kShadowMapTexture, BuiltinTextures::GetWhiteTexture());
        context->properties.SetFloat(kLightAsQuad.index, 0, 0.0f);
        // The w component tells the two apart in homogeneous form: 1 for a position, 0 for a
        // direction.
        SetShaderVector(*context, kLightPos, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        SetShaderVector(*context, kLightDir, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        SetShaderVector(*context, kLightColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetShaderVector(*context, kLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetShaderVector(*context, kDynamicLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Replaces the stored reference itself, so GetSpotCookie returns the built-in texture from
    // here on, provided that the lookup finds it.
    if (m_SpotCookie.Get() == nullptr)
        m_SpotCookie = BuiltinTexture(kDefaultSpotCookie);
    UpdateAmbientProbe();
    ApplyFog();
    if (context != nullptr)
    {
        Texture2D* halo = m_HaloTexture.Get();
        SetGlobalTexture(*context, kHaloFalloff, halo != nullptr ? halo : BuiltinTextures::GetHaloTexture());
    }
    UpdateIndirectSpecularColor();
    // Mode 1 takes the custom cubemap, mode 0 the one generated from the skybox.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->SetDefaultReflection(m_DefaultReflectionMode == 1 ? m_CustomReflection.Get() : m_GeneratedSkyboxReflection.Get(),
                                     m_ReflectionIntensity);
    // Comes last, so halos and flares are set up when the new fog, probe and textures are already
    // in place.
    if (LightManager* lights = GetLightManagerPtr())
        lights->ForEachLight([](Light& light) {
            light.SetupHalo();
            light.SetupFlare();
        });
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Get();
}

void RenderSettings::SetFogEnabled(bool enabled)
{
    m_Fog = enabled;
    ApplyFog();
}

// Starts from values that mean no fog and overwrites them when fog is on. The vectors and keywords
// are written in both cases, because skipping them would leave the fog of the previous settings in
// the global state.
void RenderSettings::ApplyFog()
{
    ShaderPassContext* context = GlobalContext();
    if (context == nullptr)
        return;
    int32_t mode = kFogNone;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_Fog && m_FogMode != kFogNone)
    {
        mode = m_FogMode;
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        const bool linear = mode == kFogLinear;
        // Outside linear mode the range is 0, so the test on the next line also gives an inverse
        // of 0. The same test avoids a huge quotient when start and end nearly coincide.
        const float range = linear ? end - start : 0.0f;
        const float inverse = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        // The last two values turn a distance into a linear factor, distance * z + w = (end -
        // distance) / (end - start). With start 0 and end 300, z is -1/300 and w is 1, so distance
        // 150 gives 0.5.
        params = Vector4f(density * kInverseSqrtLn2, density * kInverseLn2, linear ? -inverse : 0.0f, linear ? end * inverse : 0.0f);
    }
    SetShaderVector(*context, kFogStart, Vector4f(start, start, start, start));
    SetShaderVector(*context, kFogEnd, Vector4f(end, end, end, end));
    SetShaderVector(*context, kFogDensity, Vector4f(density, density, density, density));
    SetShaderVector(*context, kFogParams, params);
    SetShaderVector(*context, kFogColor, AsVector(ForActiveSpace(m_FogColor)));
    // Every keyword is set or cleared, so at most one stays on and a change of mode leaves no old
    // variant enabled.
    SetBuiltinKeyword(*context, kKeywordFogLinear, mode == kFogLinear);
    SetBuiltinKeyword(*context, kKeywordFogExp, mode == kFogExp);
    SetBuiltinKeyword(*context, kKeywordFogExp2, mode == kFogExp2);
}

// Rebuilds the probe used for rendering from the mode. A custom probe is copied as it is, a skybox
// probe is scaled by the intensity, and the colour modes build one from the ambient colours. These
// are converted to linear whatever the active colour space, unlike the values that SetupAmbient
// sends.
void RenderSettings::UpdateAmbientProbe()
{
    SphericalHarmonicsL2& probe = m_AmbientProbeForRendering;
    if (m_AmbientMode == kAmbientCustom)
    {
        probe = m_AmbientProbe;
        return;
    }
    const bool hasSkybox = m_SkyboxMaterial.Get() != nullptr;
    probe.SetZero();
    if (m_AmbientMode == kAmbientSkybox && hasSkybox)
    {
        // The intensity is stored as a gamma value and converted here; the Transfer upgrade for
        // version 5 and below relies on that.
        probe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    const ColorRGBAf sky = ToLinear(m_AmbientSkyColor);
    const ColorRGBAf equator = ToLinear(m_AmbientEquatorColor);
    const ColorRGBAf ground = ToLinear(m_AmbientGroundColor);
    // Skybox mode gets here when no skybox material resolves, and then falls back to the flat sky
    // colour.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
    {
        probe.AddAmbient(sky);
        return;
    }
    if (m_UseRadianceAmbientProbe)
    {
        // The equator colour is the base all round, and the lights from above and below add just
        // the difference to sky and ground. With three equal colours both differences are zero and
        // the result is plain ambient light.
        probe.AddAmbient(equator);
        probe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), sky - equator);
        probe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), ground - equator);
        return;
    }
    // The entries follow the face order of kCubeFaceBases, so sky must stay at index 2 (+Y) and
    // ground at index 3 (-Y).
    const ColorRGBAf* faceColors[6] = {&equator, &equator, &sky, &ground, &equator, &equator};
    uint8_t pixels[16];
    // The image is a view of the pixel buffer with 8 bytes per row. It is made once, and the loop
    // refills the buffer before each projection.
    const ImageReference image(2, 2, 8, kFormatARGB32, pixels);
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBA32 c(*faceColors[face]);
        for (int p = 0; p < 4; ++p)
        {
            // Alpha comes first, to match the byte order that the projection reads.
            pixels[p * 4 + 0] = c.a;
            pixels[p * 4 + 1] = c.r;
            pixels[p * 4 + 2] = c.g;
            pixels[p * 4 + 3] = c.b;
        }
        // No conversion is requested because the colours were already made linear above; a second
        // one would darken them.
        ProjectCubeFaceToSphericalHarmonics(probe, image, kCubeFaceBases[face][0], kCubeFaceBases[face][1], kCubeFaceBases[face][2], false);
    }
}

// Derives the colour from the constant term of the stored probe, not the rendering one, so the
// ambient intensity has no effect on it. Run it again after changing the reflection intensity or
// the skybox, or SetupAmbient sends the old colour.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (m_SkyboxMaterial.Get() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float rgb[3];
    for (int c = 0; c < 3; ++c)
    {
        rgb[c] = m_AmbientProbe.GetCoefficient(c, 0) * m_ReflectionIntensity;
        // The probe is linear, so its value is converted when the project works in gamma space.
        if (!IsLinearSpace())
            rgb[c] = LinearToGammaSpace(rgb[c]);
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

void RenderSettings::SetupAmbient()
{
    ShaderPassContext* context = GlobalContext();
    if (context == nullptr)
        return;
    const ColorRGBAf sky = ForActiveSpace(m_AmbientSkyColor);
    SetShaderVector(*context, kLightModelAmbient, AsVector(sky * 0.5f));
    SetShaderVector(*context, kAmbientSky, AsVector(sky));
    SetShaderVector(*context, kAmbientEquator, AsVector(ForActiveSpace(m_AmbientEquatorColor)));
    SetShaderVector(*context, kAmbientGround, AsVector(ForActiveSpace(m_AmbientGroundColor)));
    // Sent unconverted, because UpdateIndirectSpecularColor has already brought it into the active
    // space.
    SetShaderVector(*context, kIndirectSpecColor, AsVector(m_IndirectSpecularColor));
    SetShaderVector(*context, kShadowColor, AsVector(ForActiveSpace(m_SubtractiveShadowColor)));
}

// The order of the calls, the names and the alignment points define the stored layout, so a change
// to them needs a new version and an upgrade step below. The upgrades run on the SafeBinaryRead
// path alone, and from oldest to newest, so old data passes through each later step as well.
template<typename TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(9);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    transfer.Transfer(m_UseRadianceAmbientProbe, "m_UseRadianceAmbientProbe");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // The oldest data has a single ambient colour. It is copied to all three fields, so the
        // steps below that move or scale colours work on valid values.
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
            m_AmbientEquatorColor = m_AmbientGroundColor = m_AmbientSkyColor;
            m_AmbientMode = kAmbientFlat;
        }
        // Flat mode in this older data kept its colour in the equator field, while
        // UpdateAmbientProbe reads the sky field.
        if (transfer.IsVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionAtMost(5))
        {
            if (m_AmbientMode != kAmbientTrilight && IsLinearSpace())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        if (transfer.IsVersionAtMost(6))
        {
            // The colour modes no longer apply the intensity when the probe is built, so it is
            // multiplied into the colours once. This must follow the conversion above, since it
            // uses the converted intensity.
            m_AmbientSkyColor = m_AmbientSkyColor * m_AmbientIntensity;
            m_AmbientEquatorColor = m_AmbientEquatorColor * m_AmbientIntensity;
            m_AmbientGroundColor = m_AmbientGroundColor * m_AmbientIntensity;
        }
        if (transfer.IsVersionAtMost(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
        // Older data keeps building its gradient through the cube face projection.
        if (transfer.IsVersionAtMost(8))
            m_UseRadianceAmbientProbe = false;
    }
}

namespace
{
// Ignores both scenes and asks the manager table, so the table must already hold the new scene's
// settings when the callback fires.
void ApplyActiveRenderSettings(VuzadScene*, VuzadScene*)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->ApplySettings();
}
}

void RenderSettings::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<RenderSettings>(row, false);
    registration.initializeClass = [] {
        // Maps older field names to the ones Transfer asks for, so that data stored under them is
        // still found.
        RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
        RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
        GlobalCallbacks::Get().activeSceneChanged.Register(&ApplyActiveRenderSettings);
        CreateReflectionProbes();
        CreateLightProbeProxyVolumeManager();
    };
    registration.cleanupClass = [] {
        // Undoes the initialisation in reverse order. Unregistering needs the same function
        // pointer that was registered.
        DestroyLightProbeProxyVolumeManager();
        DestroyReflectionProbes();
        GlobalCallbacks::Get().activeSceneChanged.Unregister(&ApplyActiveRenderSettings);
    };
    RegisterClassType(registration);
}

RenderSettings* GetRenderSettingsPtr()
{
    Object* manager = GetManagerPtrFromTable(kRenderSettingsSlot);
    // The slot holds a plain Object, so its type is checked before the cast; an empty slot or
    // another type gives null.
    return manager != nullptr && manager->Is<RenderSettings>() ? static_cast<RenderSettings*>(manager) : nullptr;
}
