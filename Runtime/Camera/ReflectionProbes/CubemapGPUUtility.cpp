/*
 * Renders into cubemap faces on the GPU to blend two cubemaps or to blur one down its mip chain.
 * Each face is one full-screen quad whose texture coordinates are the cube directions of its
 * corners, drawn by DrawCubeFace with a blend, blur or copy material. BlendCubemaps and
 * ConvolveCubemap open a CubeDrawScope for the device state, then feed faces through a
 * CubeDrawState. The materials are created on first use and shared by later calls until
 * ForgetCubemapGPUMaterials destroys them.
 */
#include "Runtime/Camera/ReflectionProbes/CubemapGPUUtility.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
constexpr uint32_t kInternalMaterialHideFlags = 61;
constexpr float kFirstDepth = 1.0f - 1.0f / 65536.0f;
constexpr float kDepthStep = 1.0f / 65536.0f;
// Position and the first texture coordinates.
constexpr uint32_t kFaceQuadChannels = 0x11;

// The corner directions c0..c3 of each face (+X, -X, +Y, -Y, +Z, -Z), used as texture coordinates.
const float kFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

struct CubeProperties
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName texel{"_Texel"};
    FastPropertyName level{"_Level"};
    FastPropertyName scale{"_Scale"};
    FastPropertyName radius{"_Radius"};
    FastPropertyName texA{"_TexA"};
    FastPropertyName texB{"_TexB"};
    FastPropertyName value{"_value"};
};

// Built on the first call rather than at program start, so the property names are not looked up
// during static initialization.
const CubeProperties& Properties()
{
    static const CubeProperties properties;
    return properties;
}

// Created by GetInternalMaterial and destroyed by ForgetCubemapGPUMaterials; CopyFaces uses the
// copy material unchecked, so its caller must have obtained it first.
Material* s_BlendMaterial = nullptr;
Material* s_BlurMaterial = nullptr;
Material* s_CopyMaterial = nullptr;

// Made once from the shader; stays null (tried again next time) while the shader is missing.
Material* GetInternalMaterial(Material*& material, const char* shaderName)
{
    if (material != nullptr)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader != nullptr)
        material = Material::CreateMaterial(shader, kInternalMaterialHideFlags);
    return material;
}

// The material in use, applied once per change, and the per-draw values.
struct CubeDrawState
{
    Material* material = nullptr;
    // Null at first, so the first draw always sets the pass.
    Material* appliedMaterial = nullptr;
    ShaderPropertySheet properties{kMemTempAlloc};
    // Drops by 1/65536 with each face, so successive quads of one state lie at 65535/65536,
    // 65534/65536 and so on.
    float depth = kFirstDepth;

    void Use(Material* next) { material = next; }
    void SetTexture(const FastPropertyName& name, const Texture* texture) { SetSheetTexture(properties, TexturePropertyNames(name.index), texture); }
    void SetFloat(const FastPropertyName& name, float value) { properties.SetFloat(name.index, 0, value); }
};

// Tiled renderers keep a face's old contents unless the target is cleared before the draw.
bool ClearsBeforeFaceDraw()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.gles.isTiledGpu || caps.gles.hasAdrenoES3Workaround;
}

// Draws one face of one mip level. Use must have been given a non-null material, and the values
// for this face must already be in the sheet.
void DrawCubeFace(GfxDevice& device, CubeDrawState& state, RenderTexture* target, int32_t mipLevel, int32_t face)
{
    RenderTexture::SetActive(target, mipLevel, face, 0, 0);
    if (ClearsBeforeFaceDraw())
        device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Values set on the material itself must be in place before the first draw, because the pass
    // is not set again while the material stays the same.
    if (state.material != state.appliedMaterial)
    {
        state.material->SetPass(0, GetGlobalPassContext(), -1, 0);
        state.appliedMaterial = state.material;
    }
    device.SetShaderPropertiesCopied(state.properties);
    // Empties the sheet after each face, which is why the callers set every texture and float
    // again inside their face loops.
    state.properties.Clear(true);
    const float(&corners)[4][3] = kFaceCorners[face];
    const float positions[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Pairs the quad's positions with c0, c3, c2 and c1. For +X, (0,0) gets direction (1,1,1) and
    // (0,1) gets (1,-1,1).
    const int32_t cornerOrder[4] = {0, 3, 2, 1};
    device.ImmediateBegin(kPrimitiveQuads, kFaceQuadChannels);
    for (int32_t vertex = 0; vertex < 4; ++vertex)
    {
        const float* c = corners[cornerOrder[vertex]];
        // The coordinate goes first because the vertex call completes the vertex with the
        // coordinate current at that time.
        device.ImmediateTexCoordAll(c[0], c[1], c[2]);
        device.ImmediateVertex(positions[vertex][0], positions[vertex][1], state.depth);
    }
    device.ImmediateEnd();
    state.depth -= kDepthStep;
}

bool WritesSRGB(const RenderTexture& texture)
{
    return (texture.GetRenderTextureDesc().flags & kRTFlagSRGB) != 0;
}

// The matrices, ortho projection and sRGB mode around a run of face draws; the back buffer is
// selected again at the end.
class CubeDrawScope
{
public:
    // Takes the sRGB mode from this one destination and keeps it for the whole run, so other
    // targets drawn inside the scope get the same mode.
    CubeDrawScope(GfxDevice& device, const RenderTexture& destination)
        : m_Matrices(device)
        , m_Device(device)
    {
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        device.SetSRGBWrite(WritesSRGB(destination));
    }
    // The body runs before the members are destroyed, so the target changes first and the matrices
    // state ends after it.
    ~CubeDrawScope() { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); }
    CubeDrawScope(const CubeDrawScope&) = delete;
    CubeDrawScope& operator=(const CubeDrawScope&) = delete;

private:
    DeviceMVPMatricesState m_Matrices;
    GfxDevice& m_Device;
};

// Copies the faces in faceMask, where bit i is face i of kFaceCorners. The level written and the
// level sampled are separate so that the remap can read between two mips.
void CopyFaces(GfxDevice& device, CubeDrawState& state, RenderTexture* source, RenderTexture* target, int32_t level, float samplingLevel,
               int32_t faceMask)
{
    state.Use(s_CopyMaterial);
    for (int32_t face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        state.SetTexture(Properties().mainTex, source);
        state.SetFloat(Properties().level, samplingLevel);
        DrawCubeFace(device, state, target, level, face);
    }
}
} // namespace

// Nulls each pointer after destroying its material, so the next blend or blur creates a new one
// instead of using a dead object.
void ForgetCubemapGPUMaterials()
{
    for (Material** material : {&s_BlendMaterial, &s_BlurMaterial, &s_CopyMaterial})
    {
        if (*material != nullptr)
            DestroySingleObject(*material);
        *material = nullptr;
    }
}

// Picks the blurred level that mip j, of size n, is sampled from. It computes s =
// 2·width·(j/6)^1.9 and turns it into a piecewise linear log2, less one. For width 128 and j = 1,
// s is about 8.51, k is 3 and the result is 2 + 0.51/8, about 2.06; for j = 6, s is 256 and the
// result is 7.
float CubemapRemapSamplingLevel(int32_t width, int32_t n, int32_t j)
{
    if (n == 1)
        return 7.0f;
    const float t = float(j) / 6.0f;
    const float x = std::pow(t, 1.9f);
    const double s = 2.0 * double(width) * double(x);
    int32_t k = 8;
    if (s < 256.0)
    {
        k = 7;
        // Finds the largest power of two not above s, stopping at k = 0 for small values.
        while (k > 0 && std::ldexp(1.0, k) > s)
            --k;
    }
    const double low = std::ldexp(1.0, k);
    return float(double(k - 1) + (s - low) / (std::ldexp(1.0, k + 1) - low));
}

int32_t BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float factor)
{
    GfxDevice* device = GetGfxDevice();
    Material* material = GetInternalMaterial(s_BlendMaterial, "Hidden/CubeBlend");
    if (material == nullptr || destination == nullptr || device == nullptr)
        return 0;
    // The textures and the factor hold for all faces and so sit on the material; only the level
    // changes per draw and goes through the sheet.
    material->SetTexture(Properties().texA, PPtr<Texture>(a));
    material->SetTexture(Properties().texB, PPtr<Texture>(b));
    material->SetFloat(Properties().value, std::clamp(factor, 0.0f, 1.0f));
    CubeDrawScope scope(*device, *destination);
    CubeDrawState state;
    state.Use(material);
    const uint32_t flags = destination->GetRenderTextureDesc().flags;
    const int32_t width = destination->GetGLWidth();
    // Width 128 gives levels 0 to 7.
    for (int32_t level = 0; (width >> level) >= 1; ++level)
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            state.SetFloat(Properties().level, float(level));
            DrawCubeFace(*device, state, destination, level, face);
        }
        // Only level 0 is drawn when the target has no mips or has its mips generated.
        if ((flags & kRTFlagMipMap) == 0 || (flags & kRTFlagGenerateMips) != 0)
            break;
    }
    return 1;
}

// Can be spread over several calls by level range and face mask. Returns -1 when a texture, the
// device or a material is missing, and otherwise 0 or 1, where 1 marks the end of the work. A
// negative lastLevel means no upper limit.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool scratchValid, int32_t faceMask, int32_t firstLevel, int32_t lastLevel, bool finalize)
{
    GfxDevice* device = GetGfxDevice();
    if (a == nullptr || b == nullptr || device == nullptr)
        return -1;
    if (GetInternalMaterial(s_CopyMaterial, "Hidden/CubeCopy") == nullptr || GetInternalMaterial(s_BlurMaterial, "Hidden/CubeBlur") == nullptr)
        return -1;
    const int32_t last = lastLevel < 0 ? INT32_MAX : lastLevel;
    a->SetFilterMode(0);
    b->SetFilterMode(0);
    // Only a frame begun here is ended here; a caller already inside a frame keeps its own.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    int32_t result = 0;
    {
        CubeDrawScope scope(*device, *a);
        CubeDrawState state;
        const int32_t width = a->GetGLWidth();
        int32_t finalLevel = 0;
        // Blur: odd levels read A and go to B, even levels read B and go to A.
        float texel = 0.0f;
        int32_t level = 1;
        // For width 128, level 1 has n = 64 and texel 1/64, and level 7 has n = 1. Odd results end
        // up in B, even ones in A.
        for (int32_t n = width / 2; n >= 1; n /= 2, ++level)
        {
            texel = 1.0f / float(n);
            finalLevel = level;
            // Resuming at an even level reads an odd level of B. If B no longer holds it, it is
            // restored from A: starting at level 2 copies level 1 first.
            if (level == firstLevel && level - 1 >= 0 && !scratchValid && a != b && ((level - 1) & 1) != 0)
                CopyFaces(*device, state, a, b, level - 1, float(level - 1), faceMask);
            // Skips instead of leaving the loop, so that finalLevel still reaches the end of the
            // chain.
            if (level < firstLevel || level > last)
                continue;
            RenderTexture* source = (level & 1) != 0 ? a : b;
            RenderTexture* target = (level & 1) != 0 ? b : a;
            state.Use(s_BlurMaterial);
            for (int32_t face = 0; face < 6; ++face)
            {
                if ((faceMask & (1 << face)) == 0)
                    continue;
                state.SetFloat(Properties().texel, texel);
                state.SetFloat(Properties().scale, 1.0f);
                state.SetFloat(Properties().radius, 3.0f);
                state.SetFloat(Properties().level, float(level - 1));
                state.SetTexture(Properties().mainTex, source);
                DrawCubeFace(*device, state, target, level, face);
            }
        }
        const bool chainComplete = finalLevel >= 1 && last >= finalLevel;
        if (finalize && chainComplete)
        {
            // Completes B before the remap. With firstLevel 3 and width 128 it copies levels 0, 1,
            // 2, 4 and 6, since the blur has just written 3, 5 and 7 there.
            for (int32_t i = 0; (width >> i) >= 1; ++i)
                if (i < firstLevel || (i & 1) == 0)
                    CopyFaces(*device, state, a, b, i, float(i), faceMask);
            // The remapped levels are fractional, such as 2.06, so B leaves filter mode 0 before
            // it is sampled.
            b->SetFilterMode(2);
            int32_t j = 1;
            // Overwrites A from level 1 down and leaves level 0 as it was. B must be complete by
            // now, as A's blurred levels are lost here.
            for (int32_t n = width / 2; n >= 1; n /= 2, ++j)
                CopyFaces(*device, state, b, a, j, CubemapRemapSamplingLevel(width, n, j), faceMask);
            // Face 5 is the last one, so a caller passing one face at a time gets 1 for that face
            // and 0 for the others.
            result = (faceMask & (1 << 5)) != 0 ? 1 : 0;
        }
        else if (a != b)
        {
            // Brings the odd levels back from B, so A holds every level blurred so far and a later
            // call can resume from it.
            for (int32_t i = std::max(firstLevel, 1); i <= std::min(last, finalLevel); ++i)
            {
                if ((i & 1) == 0)
                    continue;
                CopyFaces(*device, state, b, a, i, float(i), faceMask);
                if (i == finalLevel && (faceMask & (1 << 5)) != 0)
                    result = 1;
            }
        }
    }
    // While the result is 0, A stays in filter mode 0 for the calls still to come.
    if (result != 0)
        a->SetFilterMode(2);
    if (beganFrame)
        device->EndFrame();
    return result;
}
