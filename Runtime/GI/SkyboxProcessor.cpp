// Builds the cube in one of three ways, chosen by ambient mode, and computes a hash that follows
// the same choice. A skybox material is drawn face by face on the graphics device, read back and
// converted; a gradient is painted into a byte image and goes through the same ConvertSkyFace;
// everything else is a flat fill. The ambient intensity affects only the skybox path, in the cube
// and in the hash alike. A new input to the cube must therefore also enter
// ComputeEnvironmentHashFromSettings, or a changed environment would keep its old hash.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Camera/SkyboxProcessor"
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
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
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
// Goes into the hash of all render settings, so changing it changes the hash input even where the
// settings stay the same.
constexpr uint32_t kEnvironmentHashVersion = 201512230;
constexpr uint32_t kHalfFloatGraphicsFormat = 48;

// Alpha is passed through, since only the colour channels are gamma encoded.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(EnvironmentSRGBToLinear(c.r), EnvironmentSRGBToLinear(c.g), EnvironmentSRGBToLinear(c.b), c.a);
}

uint8_t ToByte(float value)
{
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp
    // comes first, so 1 gives 255.5, cut to 255, and larger values cannot wrap.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void HashColour(const ColorRGBAf& colour, Hash128& running)
{
    // Copied into an array so that exactly 16 bytes are hashed, in the order red, green, blue,
    // alpha, whatever the layout of the colour type.
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    HashBytesInto(values, sizeof(values), running);
}

// The sun's direction of (0, 0, -1), or (0, 0, -1) without a sun.
Vector3f SunDirection(const RenderSettings& settings)
{
    Light* sun = settings.m_Sun.Get();
    Transform* transform = sun != nullptr && sun->GetGameObject() != nullptr ? sun->GetGameObject()->QueryTransform() : nullptr;
    // A sun without a ready hierarchy falls back to the default direction here, so the hash can
    // still be computed. RenderSkyboxIntoCube instead logs a warning and returns false for such a
    // sun.
    if (transform == nullptr || !transform->HasHierarchy())
        return Vector3f(0, 0, -1);
    return transform->TransformDirection(Vector3f(0, 0, -1));
}

// Orders by the first 64-bit word and then the second. The order has no meaning of its own; it
// only has to be the same for equal sets of entries.
bool EntryLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

// Starts a property's entry from its name text and not from the index, so the entry does not
// depend on which number the name was given.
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

// The usual sRGB curve below 1 and a plain 2.2 power above it, so bright values are not clamped:
// 0.5 gives about 0.214 and 2 gives about 4.59. Negative input takes the linear branch and stays
// negative.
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

// Reverses EnvironmentSRGBToLinear for input from 0 up. Negative input becomes 0, so negative
// values do not survive a round trip.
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
    // Widened before multiplying, because 6 x size x size no longer fits a 32-bit int from a size
    // of 18919 on.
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
    // The offset comes from the image's own dimensions, so the image must be as large as a cube
    // face. For 4 x 4 faces, face 2 starts at float 2 x 4 x 4 x 4 = 128.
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
                    // A float texel is 16 bytes with alpha first, so c + 1 skips alpha: red is at
                    // byte 4, green at 8, blue at 12.
                    memcpy(&channel, row + size_t(x) * 16 + size_t(c + 1) * 4, 4);
                    // The intensity scales the gamma value in both cases. Without conversion the
                    // channel is linear and is encoded first: linear 0.214 becomes about 0.5,
                    // intensity 2 makes it 1, and the decode below gives 1, far more than twice
                    // the input.
                    value = conversion ? intensity * channel : EnvironmentLinearToSRGB(channel) * intensity;
                }
                else
                {
                    const uint8_t byte = row[size_t(x) * 4 + size_t(c + 1)];
                    // With conversion and intensity 1, byte 128 becomes about 0.502 and decodes to
                    // about 0.216. Without it the byte counts as linear and is encoded with a
                    // plain 2.2 power, not with the piecewise curve used for floats.
                    value = conversion ? intensity / 255.0f * byte : std::pow(byte / 255.0f, 1.0f / 2.2f) * intensity;
                }
                texel[c] = EnvironmentSRGBToLinear(value);
            }
            texel[3] = 1.0f;
        }
    }
}

namespace
{
// Which pass of a six-pass skybox shows the cube face (+X, -X, +Y, -Y, +Z, -Z).
constexpr int32_t kFacePass[6] = {2, 3, 4, 5, 0, 1};

// A material without a shader counts as having no passes and so is not treated as a six-pass
// skybox.
int32_t ActivePassCount(const Material& material)
{
    const Shader* shader = material.GetShader();
    return shader != nullptr ? shader->GetActivePassCount() : 0;
}

void FlipRows(ImageReference& image)
{
    std::vector<uint8_t> row(size_t(image.GetRowBytes()));
    // Stopping at half the height swaps each pair once; going on would undo the flip. With 5 rows,
    // 0 and 4 swap, 1 and 3 swap, and row 2 stays.
    for (int32_t y = 0; y < image.GetHeight() / 2; ++y)
    {
        uint8_t* top = image.GetRowPtr(y);
        uint8_t* bottom = image.GetRowPtr(image.GetHeight() - 1 - y);
        memcpy(row.data(), top, row.size());
        memcpy(top, bottom, row.size());
        memcpy(bottom, row.data(), row.size());
    }
}

// Draws the skybox once per face into a temporary target, reads the pixels back and converts them
// into output. Returns false without a device, buffers or target, with a sun whose transform is
// not ready, or when a readback fails; after a failed readback some faces may already have been
// written.
bool RenderSkyboxIntoCube(const RenderSettings& settings, Material& skybox, int32_t size, float* output)
{
    GfxDevice* device = GetGfxDevice();
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (device == nullptr || buffers == nullptr)
        return false;
    // A frame is begun only when none is open, and only a frame begun here is ended below, so a
    // caller's own frame stays open.
    const bool frameBegun = !device->IsInsideFrame();
    if (frameBegun)
        device->BeginFrame();
    bool done = false;
    Light* sun = settings.m_Sun.Get();
    Transform* sunTransform = sun != nullptr && sun->GetGameObject() != nullptr ? sun->GetGameObject()->QueryTransform() : nullptr;
    RenderTexture* target = nullptr;
    uint32_t imageFormat = kFloatImageFormat;
    if (device->IsValidState())
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (caps.IsFormatSupported(kHalfFloatGraphicsFormat, kFormatUsageRender, 0))
            target = buffers->GetTextures().GetTempBufferBySize(size, size, 0, RenderTextureFormatToGraphicsFormat(2, false), 0, 1, 0);
        // Reached both when half float cannot be rendered to and when no such buffer could be had.
        // The image format changes with the target, because the readback image below is created
        // from it.
        if (target == nullptr)
        {
            imageFormat = kByteImageFormat;
            target = buffers->GetTextures().GetTempBufferBySize(size, size, 0, RenderTextureFormatToGraphicsFormat(0, false), 0, 1, 0);
        }
    }
    if (target != nullptr && sun != nullptr && (sunTransform == nullptr || !sunTransform->HasHierarchy()))
        ReportFormatted(VZ_REPORT_UNIT,
                        __LINE__,
                        kModeWarning,
                        sun->GetGameObject() != nullptr ? sun->GetGameObject()->GetInstanceID() : kInstanceIDNone,
                        "Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox.");
    else if (target != nullptr)
    {
        // This state is read before the target and matrices change, and is put back after the loop
        // even when a readback failed.
        const RectInt viewport = device->GetViewport();
        const bool scissor = device->IsScissorEnabled();
        const RectInt scissorRect = device->GetScissorRect();
        RenderTexture* active = RenderTexture::GetActive();
        const bool invert = device->GetState().invertCulling;
        const Matrix4x4f savedView = device->GetViewMatrix();
        const Matrix4x4f savedProjection = device->GetProjectionMatrix();
        RenderTexture::SetActive(target);
        device->SetInvertCulling(true);
        Matrix4x4f projection;
        // 90 degrees at aspect 1 covers exactly one cube face, so the six views meet without gap
        // or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device->SetProjectionMatrix(projection);
        // The branch above has already turned away a sun without a usable transform, so a null
        // transform here means there is no sun.
        const Vector3f direction = sunTransform != nullptr ? sunTransform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
        ShaderPassContext& context = GetGlobalPassContext();
        context.properties.SetVector(FastPropertyName("_WorldSpaceLightPos0").index, Vector4f(direction.x, direction.y, direction.z, 0.0f), 0);
        context.properties.SetVector(FastPropertyName("_LightColor0").index, Vector4f(0, 0, 0, 0), 0);
        // True when the read values are to be taken as gamma encoded: the target is flagged sRGB
        // or the project does not work in linear colour. It selects the branch in ConvertSkyFace.
        const bool conversion = target->HasFlag(kRTFlagSRGB) || GetActiveColorSpace() != kLinearColorSpace;
        const bool sixPasses = ActivePassCount(skybox) == 6;
        Image image(size, size, imageFormat, kMemTempAlloc);
        // Set before the loop, whose condition then stops it at the first failed readback.
        done = true;
        for (int32_t face = 0; face < 6 && done; ++face)
        {
            device->SetViewMatrix(GetCubeFaceRotation(face));
            device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            // A six-pass material draws only the pass of this face, such as pass 2 for face 0;
            // other materials get -1 instead of a pass number.
            DrawSkyboxPasses(skybox, sixPasses ? kFacePass[face] : -1, 1.0f);
            done = device->ReadbackImage(0, 0, size, size, image);
            // Brings the rows of both texture conventions into the same order before conversion;
            // without it the faces would be upside down on one kind of device.
            if (!GetGraphicsCaps().usesBottomUpTextureCoords)
                FlipRows(image);
            ConvertSkyFace(image, face, settings.m_AmbientIntensity, conversion, output);
        }
        device->SetInvertCulling(invert);
        device->SetViewMatrix(savedView);
        device->SetProjectionMatrix(savedProjection);
        RenderTexture::SetActive(active);
        // Viewport and scissor come after the target switch, so the saved values win over whatever
        // the switch sets.
        device->SetViewport(viewport);
        if (scissor)
            device->SetScissorRect(scissorRect);
        else
            device->DisableScissor();
    }
    // Released only after the previous target is active again, and also on the path that just
    // logged the warning.
    if (target != nullptr)
        buffers->GetTextures().ReleaseTempBuffer(target);
    if (frameBegun)
        device->EndFrame();
    return done;
}
}

bool ProcessSkyboxFromSettings(const RenderSettings& settings, int32_t size, float* output)
{
    if (output == nullptr || size <= 0)
        return false;
    const int32_t mode = settings.m_AmbientMode;
    if (mode == kAmbientSkybox)
        if (Material* skybox = settings.m_SkyboxMaterial.Get())
            return RenderSkyboxIntoCube(settings, *skybox, size, output);
    if (mode != kGradientMode)
    {
        FillCubeWithColour(settings.m_AmbientSkyColor, size, output);
        return true;
    }
    Image image(size, size, kByteImageFormat, kMemTempAlloc);
    for (int32_t face = 0; face < 6; ++face)
    {
        // Face 2 looks up and face 3 down; the four side faces share the equator colour.
        const ColorRGBAf& colour = face == 2   ? settings.m_AmbientSkyColor
                                   : face == 3 ? settings.m_AmbientGroundColor
                                               : settings.m_AmbientEquatorColor;
        // The image's bytes are alpha, red, green, blue.
        const uint8_t texel[4] = {ToByte(colour.a), ToByte(colour.r), ToByte(colour.g), ToByte(colour.b)};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                memcpy(image.GetRowPtr(y) + size_t(x) * 4, texel, 4);
        // The bytes hold gamma colour, so conversion is on, and intensity 1 leaves them unscaled.
        // Passing through bytes limits gradient colours to 0 to 1, whereas the flat fill keeps
        // brighter values.
        ConvertSkyFace(image, face, 1.0f, true, output);
    }
    return true;
}

bool ProcessSkybox(int32_t size, float* output)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr && ProcessSkyboxFromSettings(*settings, size, output);
}

// Gives each property its own entry hash and sorts the entries before chaining them, so the order
// in which the property sheet lists them does not matter.
Hash128 MaterialContentHash(const Material& material)
{
    const VuzadPropertySheet& properties = material.GetSavedProperties();
    std::vector<Hash128> entries;
    for (const auto& texture : properties.m_TexEnvs)
    {
        Hash128 entry = NamedEntry(texture.first);
        HashBytesInto(&texture.second.m_Scale, 8, entry);
        HashBytesInto(&texture.second.m_Offset, 8, entry);
        // An unresolved texture adds only its name, scale and offset. A resolved one adds its ID
        // and dimensions but not its pixels, so a change that keeps these four values keeps the
        // hash.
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
    // Stored in a 32-bit integer first, so the four bytes hashed do not depend on the size of the
    // enum.
    const int32_t colourSpace = int32_t(GetActiveColorSpace());
    HashBytesInto(&colourSpace, 4, running);
    const float boost = GetGISettings().m_AlbedoBoost;
    HashBytesInto(&boost, 4, running);
    return running;
}

// Takes the same branches as ProcessSkyboxFromSettings and hashes only what the chosen one uses,
// so editing the ground colour in flat mode, for example, leaves the hash alone.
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
        // Black adds nothing to the chain, so black hashes the same with any alpha.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            HashColour(sky, running);
    }
    // Added after the branches for every mode, so that equal colours under different modes are
    // still hashed from different input.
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
