// The GI environment cube and its hash from the render settings' ambient: a three-colour gradient
// fills whole faces, a flat colour fills the cube; the hash chains what the cube depends on.
#include "Runtime/GI/SkyboxProcessor.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/GIHelpers.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int32_t kGradientMode = 1;
constexpr uint32_t kByteImageFormat = 5;
constexpr uint32_t kFloatImageFormat = 6;
constexpr uint32_t kEnvironmentHashVersion = 201512230;

ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(EnvironmentSRGBToLinear(c.r), EnvironmentSRGBToLinear(c.g), EnvironmentSRGBToLinear(c.b), c.a);
}

uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void HashColour(const ColorRGBAf& colour, Hash128& running)
{
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    HashBytesInto(values, sizeof(values), running);
}

// The sun's direction of (0, 0, -1), or (0, 0, -1) without a sun.
Vector3f SunDirection(const RenderSettings& settings)
{
    Light* sun = settings.m_Sun.Get();
    Transform* transform = sun != nullptr && sun->GetGameObject() != nullptr ? sun->GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr || !transform->HasHierarchy())
        return Vector3f(0, 0, -1);
    return transform->TransformDirection(Vector3f(0, 0, -1));
}

bool EntryLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

Hash128 NamedEntry(int32_t name)
{
    Hash128 entry;
    FastPropertyName property;
    property.index = name;
    const char* text = property.GetName();
    HashBytesInto(text, strlen(text), entry);
    return entry;
}
}

float EnvironmentSRGBToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

float EnvironmentLinearToSRGB(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 1.0f / 2.2f);
}

void FillCubeWithColour(const ColorRGBAf& colour, int32_t size, float* output)
{
    const ColorRGBAf linear = ToLinear(colour);
    const size_t texels = size_t(6) * size_t(size) * size_t(size);
    for (size_t i = 0; i < texels; ++i)
    {
        output[i * 4] = linear.r;
        output[i * 4 + 1] = linear.g;
        output[i * 4 + 2] = linear.b;
        output[i * 4 + 3] = linear.a;
    }
}

void ConvertSkyFace(const ImageReference& image, int32_t face, float intensity, bool conversion, float* output)
{
    const uint32_t format = image.GetFormat();
    if (format != kByteImageFormat && format != kFloatImageFormat)
        return;
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    float* out = output + size_t(face) * size_t(width) * size_t(height) * 4;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int32_t x = 0; x < width; ++x)
        {
            float* texel = out + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int32_t c = 0; c < 3; ++c)
            {
                float value;
                if (format == kFloatImageFormat)
                {
                    float channel;
                    memcpy(&channel, row + size_t(x) * 16 + size_t(c + 1) * 4, 4);
                    value = conversion ? intensity * channel : EnvironmentLinearToSRGB(channel) * intensity;
                }
                else
                {
                    const uint8_t byte = row[size_t(x) * 4 + size_t(c + 1)];
                    value = conversion ? intensity / 255.0f * byte : std::pow(byte / 255.0f, 1.0f / 2.2f) * intensity;
                }
                texel[c] = EnvironmentSRGBToLinear(value);
            }
            texel[3] = 1.0f;
        }
    }
}

bool ProcessSkyboxFromSettings(const RenderSettings& settings, int32_t size, float* output)
{
    if (output == nullptr || size <= 0)
        return false;
    const int32_t mode = settings.m_AmbientMode;
    if (mode == kAmbientSkybox && settings.m_SkyboxMaterial.Get() != nullptr)
        return false;
    if (mode != kGradientMode)
    {
        FillCubeWithColour(settings.m_AmbientSkyColor, size, output);
        return true;
    }
    Image image(size, size, kByteImageFormat, kMemTempAlloc);
    for (int32_t face = 0; face < 6; ++face)
    {
        const ColorRGBAf& colour = face == 2   ? settings.m_AmbientSkyColor
                                   : face == 3 ? settings.m_AmbientGroundColor
                                               : settings.m_AmbientEquatorColor;
        // The image's bytes are alpha, red, green, blue.
        const uint8_t texel[4] = {ToByte(colour.a), ToByte(colour.r), ToByte(colour.g), ToByte(colour.b)};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                memcpy(image.GetRowPtr(y) + size_t(x) * 4, texel, 4);
        ConvertSkyFace(image, face, 1.0f, true, output);
    }
    return true;
}

bool ProcessSkybox(int32_t size, float* output)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr && ProcessSkyboxFromSettings(*settings, size, output);
}

Hash128 MaterialContentHash(const Material& material)
{
    const VuzadPropertySheet& properties = material.GetSavedProperties();
    std::vector<Hash128> entries;
    for (const auto& texture : properties.m_TexEnvs)
    {
        Hash128 entry = NamedEntry(texture.first);
        HashBytesInto(&texture.second.m_Scale, 8, entry);
        HashBytesInto(&texture.second.m_Offset, 8, entry);
        if (const Texture* resolved = texture.second.m_Texture.Get())
        {
            const uint32_t values[4] = {resolved->GetTextureID().m_ID,
                                        uint32_t(resolved->GetDataWidth()),
                                        uint32_t(resolved->GetDataHeight()),
                                        uint32_t(resolved->GetMipmapCount())};
            HashBytesInto(values, sizeof(values), entry);
        }
        entries.push_back(entry);
    }
    for (const auto& value : properties.m_Floats)
    {
        Hash128 entry = NamedEntry(value.first);
        HashBytesInto(&value.second, 4, entry);
        entries.push_back(entry);
    }
    for (const auto& colour : properties.m_Colors)
    {
        Hash128 entry = NamedEntry(colour.first);
        HashColour(colour.second, entry);
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), EntryLess);
    Hash128 running;
    if (!entries.empty())
        HashBytesInto(entries.data(), entries.size() * sizeof(Hash128), running);
    const uint32_t flags = material.GetLightmapFlags();
    HashBytesInto(&flags, 4, running);
    const core::string& keywords = material.GetShaderKeywords();
    HashBytesInto(keywords.c_str(), keywords.size(), running);
    const int32_t colourSpace = int32_t(GetActiveColorSpace());
    HashBytesInto(&colourSpace, 4, running);
    const float boost = GetGISettings().m_AlbedoBoost;
    HashBytesInto(&boost, 4, running);
    return running;
}

Hash128 ComputeEnvironmentHashFromSettings(const RenderSettings& settings)
{
    Hash128 running;
    const int32_t mode = settings.m_AmbientMode;
    const Material* skybox = settings.m_SkyboxMaterial.Get();
    if (mode == kAmbientSkybox && skybox != nullptr)
    {
        running = MaterialContentHash(*skybox);
        const uint8_t zeros[16] = {};
        HashBytesInto(zeros, sizeof(zeros), running);
        const Hash128 sun = QuantizedVector3Hash(SunDirection(settings));
        HashBytesInto(&sun, sizeof(sun), running);
        HashBytesInto(&settings.m_AmbientIntensity, 4, running);
    }
    else if (mode == kGradientMode)
    {
        HashColour(ToLinear(settings.m_AmbientSkyColor), running);
        HashColour(ToLinear(settings.m_AmbientEquatorColor), running);
        HashColour(ToLinear(settings.m_AmbientGroundColor), running);
    }
    else
    {
        const ColorRGBAf sky = ToLinear(settings.m_AmbientSkyColor);
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            HashColour(sky, running);
    }
    HashBytesInto(&mode, 4, running);
    const uint32_t version = kEnvironmentHashVersion;
    HashBytesInto(&version, 4, running);
    return running;
}

Hash128 ComputeEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? ComputeEnvironmentHashFromSettings(*settings) : Hash128();
}
