// Blits on the OpenGL ES device, read back from llvmpipe: copies through the built-in copy
// material, every pass or one pass of a material, the depth source's material, the blits that
// draw nothing, texture conversions drawn through the blit, camera renders reaching cube
// faces through it, and the image-effect chain over render textures.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraCubemapTestSupport.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/ImageFilterSet.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengles/GLESBlitTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kTexels = 4;
typedef std::vector<uint8_t> Pixel;

// The content's copy program: the source's texel at the quad's texture coordinate.
std::string CopyProgram()
{
    return ReadContentShader("Version.glsl") + ReadContentShader("Define-BLIT.glsl") + ReadContentShader("Program.glsl");
}

// The copy program with the sampled texel's expression replaced.
std::string EffectProgram(const char* expression)
{
    std::string program = CopyProgram();
    const std::string copy = "SV_Target0 = texture(_MainTex, vs_TEXCOORD0);";
    const size_t at = program.find(copy);
    EXPECT_NE(std::string::npos, at);
    if (at != std::string::npos)
        program.replace(at, copy.size(), std::string("SV_Target0 = ") + expression + ";");
    return program;
}

// A program that writes one colour wherever it draws.
std::string FlatProgram(const char* colour)
{
    return std::string("#version 300 es\n#ifdef VERTEX\nuniform highp mat4 vuzad_ObjectToWorld;\nuniform highp mat4 vuzad_MatrixVP;\n"
                       "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0); }\n"
                       "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main() { SV_Target0 = ") +
           colour + "; }\n#endif\n";
}

class ImageFilterBlitGLESTest : public GfxDeviceGLESBlitTest
{
protected:
    // A point-sampled 4 x 4 texture whose texel i is (16 i, 255 - 16 i, 7 i, 255).
    Texture2D* SourceTexture()
    {
        Texture2D* texture = Keep(Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated));
        EXPECT_TRUE(texture->InitTexture(kTexels, kTexels, kTexFormatRGBA32, 0, 1, 1));
        std::vector<ColorRGBA32> texels;
        for (int32_t i = 0; i < kTexels * kTexels; ++i)
            texels.push_back(ColorRGBA32(uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(7 * i), 255));
        EXPECT_TRUE(texture->SetPixels32(texels.data(), int32_t(texels.size()), 0));
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }
    static Pixel Texel(int32_t i) { return Pixel{uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(7 * i), 255}; }
    RenderTexture* Target(uint32_t colorFormat = 8, int32_t size = kTexels)
    {
        RenderTexture* target = Keep(RenderTexture::NewRenderTexture());
        target->SetWidth(size);
        target->SetHeight(size);
        target->SetColorFormat(colorFormat);
        EXPECT_TRUE(target->Create());
        return target;
    }
    // The target cleared to the colour.
    void Clear(RenderTexture* target, uint8_t r, uint8_t g, uint8_t b)
    {
        RenderTexture::SetActive(target);
        m_Device->Clear(kGfxClearColor, ColorRGBAf{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}, 1.0f, 0);
    }
    std::vector<Pixel> Read(RenderTexture* target, int32_t size = kTexels)
    {
        RenderTexture::SetActive(target);
        std::vector<uint8_t> bytes(size_t(size) * size * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, size, size, bytes.data(), kFormatRGBA8_UNorm));
        std::vector<Pixel> pixels;
        for (size_t i = 0; i < bytes.size(); i += 4)
            pixels.push_back(Pixel(bytes.begin() + i, bytes.begin() + i + 4));
        return pixels;
    }
    uint64_t DrawCalls() const { return m_Device->GetFrameStats().counters.drawCalls; }
};
}

// The built-in copy material copies the texture texel for texel; a texture blitted to itself and
// a missing copy shader draw nothing.
TEST_F(ImageFilterBlitGLESTest, ABlitCopiesATextureIntoARenderTextureAndABlitOntoItselfDoesNothing)
{
    Texture2D* source = SourceTexture();
    RenderTexture* target = Target();
    {
        // Without the copy shader the blit is refused until the shader exists.
        ScopedLogCapture log;
        ImageFilterBlit::Blit(GetGlobalPassContext(), source, target, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("Unable to blit. Shader is not yet initialized!", log.GetEntries()[0].message);
    }
    AddShader("Hidden/BlitCopy", {{CopyProgram(), 0}});
    Clear(target, 0, 0, 0);

    ImageFilterBlit::Blit(GetGlobalPassContext(), source, target, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    const std::vector<Pixel> copied = Read(target);
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        EXPECT_EQ(Texel(i), copied[size_t(i)]) << i;
    EXPECT_EQ(GetBlitMaterial(kBlitMaterialCopy), GetBlitMaterial(kBlitMaterialCopy));

    const uint64_t before = DrawCalls();
    ImageFilterBlit::Blit(GetGlobalPassContext(), target, target, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    EXPECT_EQ(before, DrawCalls());
    EXPECT_EQ(copied, Read(target));
}

// Pass -1 draws both passes (the copy, then the same texels added), one pass draws that pass,
// and a pass equal to the count is reported and draws nothing.
TEST_F(ImageFilterBlitGLESTest, PassMinusOneDrawsEveryPassAndAPassEqualToTheCountIsRefused)
{
    Texture2D* source = SourceTexture();
    RenderTexture* target = Target();
    Shader* shader = AddShader("Test/TwoPasses", {{CopyProgram(), 0}, {CopyProgram(), 1}});
    Material* material = Keep(Material::CreateMaterial(shader, 61));
    material->SetName("Two passes");
    auto blit = [&](int32_t pass) {
        ImageFilterBlit::BlitWithMaterial(
            GetGlobalPassContext(), source, target, 0, *material, pass, kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
    };
    auto doubled = [](int32_t i) {
        const Pixel texel = Texel(i);
        return Pixel{uint8_t(std::min(2 * texel[0], 255)), uint8_t(std::min(2 * texel[1], 255)), uint8_t(std::min(2 * texel[2], 255)), 255};
    };

    Clear(target, 0, 0, 0);
    blit(-1);
    std::vector<Pixel> pixels = Read(target);
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        EXPECT_EQ(doubled(i), pixels[size_t(i)]) << i;

    Clear(target, 0, 0, 0);
    blit(0);
    pixels = Read(target);
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        EXPECT_EQ(Texel(i), pixels[size_t(i)]) << i;

    for (int32_t pass : {2, -2})
    {
        Clear(target, 10, 20, 30);
        ScopedLogCapture log;
        const uint64_t before = DrawCalls();
        blit(pass);
        EXPECT_EQ(before, DrawCalls()) << pass;
        ASSERT_EQ(1u, log.GetEntries().size()) << pass;
        EXPECT_EQ("Invalid pass number (" + std::to_string(pass) + ") for Graphics.Blit (Material \"Two passes\" with 2 passes)",
                  log.GetEntries()[0].message);
        EXPECT_EQ((Pixel{10, 20, 30, 255}), Read(target)[5]) << pass;
    }
}

// A depth render texture is blitted with "Hidden/BlitCopyDepth", any other source with the copy.
TEST_F(ImageFilterBlitGLESTest, ADepthSourceTakesTheDepthCopyMaterial)
{
    AddShader("Hidden/BlitCopy", {{FlatProgram("vec4(1.0, 0.0, 0.0, 1.0)"), 0}});
    AddShader("Hidden/BlitCopyDepth", {{FlatProgram("vec4(0.0, 1.0, 0.0, 1.0)"), 0}});
    RenderTexture* depth = Target(92);
    RenderTexture* colour = Target();
    RenderTexture* target = Target();
    ImageFilterBlit::Blit(GetGlobalPassContext(), depth, target, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), Read(target)[5]);
    ImageFilterBlit::Blit(GetGlobalPassContext(), colour, target, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), Read(target)[5]);
}

namespace
{
// The temporaries' manager for one test.
struct ScopedRenderBufferManager
{
    ScopedRenderBufferManager() { RenderBufferManager::Create(); }
    ~ScopedRenderBufferManager()
    {
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
    }
};
}

// A conversion draws the texture into a temporary target of the destination's format and size and
// copies it into the destination: an RGBA32 texture read back from an R8 texture of its size, and
// from an RGBA32 texture of twice its size whose mip chain is made from the drawn target. The
// device's sRGB-write state is as it was.
TEST_F(ImageFilterBlitGLESTest, ConvertTextureDrawsIntoTheDestinationsFormatAndSize)
{
    constexpr int32_t kR8 = 63;
    ScopedRenderBufferManager temporaries;
    AddShader("Hidden/BlitCopy", {{CopyProgram(), 0}});
    auto destination = [&](int32_t size, int32_t format, bool mips) {
        Texture2D* texture = Keep(Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated));
        EXPECT_TRUE(texture->InitTexture(size, size, format, mips ? uint32_t(Texture2D::kMipChain) : 0u, 1, mips ? -1 : 1));
        SharedTextureData* data = const_cast<SharedTextureData*>(texture->GetSharedTextureData());
        std::memset(data->GetImageData(0), 0x5A, size_t(data->GetImageSize()));
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    };
    // A texture's device pixels: blitted into a render texture of its size and read.
    auto readBack = [&](Texture* texture, int32_t size) {
        RenderTexture* target = Target(8, size);
        Clear(target, 0, 0, 0);
        ImageFilterBlit::Blit(GetGlobalPassContext(), texture, target, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
        return Read(target, size);
    };
    Texture2D* source = SourceTexture();
    Texture2D* red = destination(kTexels, kR8, false);
    Texture2D* larger = destination(2 * kTexels, kTexFormatRGBA32, true);
    const bool sRGBWrite = m_Device->GetSRGBWrite();
    {
        ScopedLogCapture log;
        EXPECT_TRUE(ConvertTexture(source, 0, red, 0));
        EXPECT_TRUE(ConvertTexture(source, 0, larger, 0));
        EXPECT_TRUE(log.GetEntries().empty()) << log.GetEntries()[0].message;
    }
    EXPECT_EQ(sRGBWrite, m_Device->GetSRGBWrite());

    const std::vector<Pixel> reds = readBack(red, kTexels);
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        EXPECT_EQ((Pixel{Texel(i)[0], 0, 0, 255}), reds[size_t(i)]) << i;
    const int32_t wide = 2 * kTexels;
    const std::vector<Pixel> scaled = readBack(larger, wide);
    for (int32_t y = 0; y < wide; ++y)
        for (int32_t x = 0; x < wide; ++x)
            EXPECT_EQ(Texel(y / 2 * kTexels + x / 2), scaled[size_t(y * wide + x)]) << x << ", " << y;
    // Mip 1 averages blocks of four equal texels: the source again.
    RenderTexture* mip = Target(8, kTexels);
    ASSERT_TRUE(CopyTexture(larger, 0, 1, mip, 0, 0));
    const std::vector<Pixel> halved = Read(mip);
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        EXPECT_EQ(Texel(i), halved[size_t(i)]) << i;
}

namespace
{
// A camera rendered into cube faces whose pixels reach them through the built-in copy blit.
class CubeFaceBlitGLESTest : public ImageFilterBlitGLESTest, public CameraTestObjects
{
protected:
    void SetUp() override
    {
        ImageFilterBlitGLESTest::SetUp();
        InitializeJobSystem();
        Begin();
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            RenderBufferManager::Create();
            m_MadeBuffers = true;
        }
        AddShader("Hidden/BlitCopy", {{CopyProgram(), 0}});
        cubemap_test::FaceViews().clear();
        GlobalCallbacks::Get().member47.Register(&cubemap_test::ClearAlongTheViewDirection);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().member47.Unregister(&cubemap_test::ClearAlongTheViewDirection);
        RenderTexture::SetActive(nullptr);
        End();
        if (m_MadeBuffers)
            RenderBufferManager::Destroy();
        StopJobSystemWorkers();
        ShutdownJobSystem();
        ImageFilterBlitGLESTest::TearDown();
    }
    Camera& FaceCamera()
    {
        Camera& camera = NewCamera("Probe");
        camera.SetClearFlags(2);
        camera.SetHDR(false);
        return camera;
    }
    bool m_MadeBuffers = false;
};
} // namespace

// Each face of a cube render texture receives its own direction's render.
TEST_F(CubeFaceBlitGLESTest, EachFaceOfACubeRenderTextureReadsItsDirectionsColour)
{
    Camera& camera = FaceCamera();
    RenderTexture& target = NewTexture(kTexels, kTexels);
    target.SetDimension(4);
    target.SetDepthFormat(0);
    ASSERT_TRUE(target.Create());
    ASSERT_TRUE(camera.RenderToCubemap(&target, 63));
    ASSERT_EQ(6u, cubemap_test::FaceViews().size());
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(&target, 0, face, 0, 0);
        std::vector<uint8_t> texel(4, 0xCD);
        ASSERT_TRUE(m_Device->ReadPixels(1, 2, 1, 1, texel.data(), kFormatRGBA8_UNorm));
        EXPECT_EQ(cubemap_test::DirectionColour(face), texel) << face;
    }
}

// With supersampling 2 a face renders at twice its size and is blitted down before the read-back.
TEST_F(CubeFaceBlitGLESTest, ASupersampledFaceIsDownsampledIntoTheCubemap)
{
    Camera& camera = FaceCamera();
    Cubemap& cube = Produce<Cubemap>();
    CameraTestObjects::m_Objects.push_back(&cube);
    ASSERT_TRUE(cube.InitTexture(kTexels, kTexels, kFormatRGBA8_UNorm, 0, 1));
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    ASSERT_TRUE(camera.RenderToCubemap(&cube, 1 << 3, nullptr, nullptr, 2));
    ASSERT_EQ(1u, cubemap_test::FaceViews().size());
    // The large temporary was made at twice the face size.
    const int32_t created = pool.GetCreatedCount();
    RenderTexture* large = pool.GetTempBufferBySize(2 * kTexels, 2 * kTexels, 2, RenderTextureDesc().colorFormat, 0, 1, 0);
    EXPECT_EQ(created, pool.GetCreatedCount());
    pool.ReleaseTempBuffer(large);
    for (int32_t texel : {0, 5, 15})
    {
        const uint8_t* bytes = cube.GetSharedTextureData()->GetImageData(3) + texel * 4;
        EXPECT_EQ(cubemap_test::DirectionColour(3), Pixel(bytes, bytes + 4)) << texel;
    }
    // The other faces were not written.
    const uint8_t* untouched = cube.GetSharedTextureData()->GetImageData(0);
    EXPECT_EQ(0xCD, untouched[0]);
}

namespace
{
// The effects' materials and what each call got: the effect's name, its source and destination.
Material* s_TintMaterial = nullptr;
Material* s_InvertMaterial = nullptr;
struct EffectCall
{
    std::string effect;
    RenderTexture* source;
    RenderTexture* destination;
};
std::vector<EffectCall> s_EffectCalls;

void RunEffect(const char* name, Material* material, Object* source, Object* destination)
{
    RenderTexture* from = static_cast<RenderTexture*>(source);
    RenderTexture* to = static_cast<RenderTexture*>(destination);
    s_EffectCalls.push_back({name, from, to});
    ImageFilterBlit::BlitWithMaterial(GetGlobalPassContext(), from, to, 0, *material, -1, kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
}
void TintEffect(Object*, Object* source, Object* destination)
{
    RunEffect("tint", s_TintMaterial, source, destination);
}
void InvertEffect(Object*, Object* source, Object* destination)
{
    RunEffect("invert", s_InvertMaterial, source, destination);
}

Pixel Tinted(const Pixel& p)
{
    return Pixel{p[0], uint8_t(p[1] / 2), 0, 255};
}
Pixel Inverted(const Pixel& p)
{
    return Pixel{uint8_t(255 - p[0]), uint8_t(255 - p[1]), uint8_t(255 - p[2]), 255};
}
// One channel off by one: the half of an odd value rounds either way.
bool Near(const Pixel& a, const Pixel& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        if (std::abs(int32_t(a[c]) - int32_t(b[c])) > 1)
            return false;
    return true;
}
}

// The chain over render textures, read back: effects in list order (tint then invert is not
// invert then tint), each but the last into a pooled "ImageEffects Temp", the last into the
// destination; one effect onto its own source renders into one temporary that is copied back;
// without effects the source is copied over.
TEST_F(ImageFilterBlitGLESTest, TheEffectChainRunsInOrderThroughTemporariesAndCopiesAnInPlaceResultBack)
{
    RenderBufferManager::Create();
    AddShader("Hidden/BlitCopy", {{CopyProgram(), 0}});
    s_TintMaterial = Keep(
        Material::CreateMaterial(AddShader("Test/Tint", {{EffectProgram("texture(_MainTex, vs_TEXCOORD0) * vec4(1.0, 0.5, 0.0, 1.0)"), 0}}), 61));
    s_InvertMaterial =
        Keep(Material::CreateMaterial(AddShader("Test/Invert", {{EffectProgram("vec4(1.0 - texture(_MainTex, vs_TEXCOORD0).rgb, 1.0)"), 0}}), 61));
    ImageFilter tint;
    tint.render = &TintEffect;
    ImageFilter invert;
    invert.render = &InvertEffect;
    Texture2D* picture = SourceTexture();
    RenderTexture* source = Target();
    RenderTexture* destination = Target();

    struct Case
    {
        std::vector<ImageFilter> effects;
        bool inPlace;
        std::string order;
        std::function<Pixel(const Pixel&)> expected;
    };
    const std::vector<Case> cases = {
        {{tint, invert}, false, "tint,invert", [](const Pixel& p) { return Inverted(Tinted(p)); }},
        {{invert, tint}, false, "invert,tint", [](const Pixel& p) { return Tinted(Inverted(p)); }},
        {{tint}, true, "tint", [](const Pixel& p) { return Tinted(p); }},
        {{invert, tint}, true, "invert,tint", [](const Pixel& p) { return Tinted(Inverted(p)); }},
        {{}, false, "", [](const Pixel& p) { return p; }},
    };
    for (const Case& c : cases)
    {
        ImageFilterBlit::Blit(GetGlobalPassContext(), picture, source, -1, 0, Vector2f(1, 1), Vector2f(0, 0), kBlitSetRenderTarget);
        Clear(destination, 9, 9, 9);
        RenderTexture* to = c.inPlace ? source : destination;
        dynamic_array<ImageFilter> list(kMemTempAlloc);
        for (const ImageFilter& effect : c.effects)
            list.push_back(effect);
        s_EffectCalls.clear();
        ImageFilters::RenderEffectList(GetGlobalPassContext(), source, to, list);

        std::string order;
        for (const EffectCall& call : s_EffectCalls)
            order += (order.empty() ? "" : ",") + call.effect;
        EXPECT_EQ(c.order, order);
        ASSERT_EQ(c.effects.size(), s_EffectCalls.size()) << c.order;
        for (size_t i = 0; i < s_EffectCalls.size(); ++i)
        {
            const EffectCall& call = s_EffectCalls[i];
            EXPECT_EQ(i == 0 ? source : s_EffectCalls[i - 1].destination, call.source) << c.order << " " << i;
            // Onto its own source only a lone effect reads the destination: its output is copied back.
            const bool intoTemporary = i + 1 < s_EffectCalls.size() || (c.inPlace && s_EffectCalls.size() == 1);
            if (intoTemporary)
            {
                ASSERT_NE(nullptr, call.destination) << c.order << " " << i;
                EXPECT_NE(to, call.destination) << c.order << " " << i;
                EXPECT_STREQ("ImageEffects Temp", call.destination->GetName()) << c.order << " " << i;
            }
            else
                EXPECT_EQ(to, call.destination) << c.order << " " << i;
        }
        // Every temporary went back to the pool.
        for (const EffectCall& call : s_EffectCalls)
        {
            if (call.destination != to)
            {
                EXPECT_LT(0, GetRenderBufferManager().GetTextures().CountFree(call.destination->GetRenderTextureDesc())) << c.order;
            }
        }
        const std::vector<Pixel> pixels = Read(to);
        for (int32_t i = 0; i < kTexels * kTexels; ++i)
        {
            EXPECT_TRUE(Near(c.expected(Texel(i)), pixels[size_t(i)])) << c.order << " texel " << i << ": " << int(pixels[size_t(i)][0]) << ","
                                                                       << int(pixels[size_t(i)][1]) << "," << int(pixels[size_t(i)][2]);
        }
    }
    s_EffectCalls.clear();
    s_TintMaterial = s_InvertMaterial = nullptr;
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().ReleaseAll();
    RenderBufferManager::Destroy();
}

// A custom render texture's zone drawn with the content's zone shader: cleared to its
// initialisation colour, then the left half filled by its one user zone.
TEST_F(ImageFilterBlitGLESTest, ACustomRenderTextureZoneIsDrawnWithTheContentsUpdateShader)
{
    Shader* shader = AddShader("Tests/ZoneColor", {{ReadContentShader("CustomRenderTexture/ZoneColor.glsl"), 0}});
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    CustomRenderTexture* texture = Keep(VZ_NEW(CustomRenderTexture, kMemBaseObject)(kMemBaseObject));
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    texture->SetWidth(kTexels);
    texture->SetHeight(kTexels);
    texture->SetDepthFormat(0);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    texture->m_Material = PPtr<Material>(material);
    texture->m_InitColor = ColorRGBAf(0, 0, 1, 1);
    CustomRenderTextureUpdateZone zone;
    zone.center = Vector3f(0.25f, 0.5f, 0.5f);
    zone.size = Vector3f(0.5f, 1.0f, 1.0f);
    texture->m_UpdateZones.push_back(zone);

    CustomRenderTextureManager manager;
    manager.m_All.push_back(texture);
    manager.TriggerInitialization(texture);
    manager.TriggerUpdate(texture, 1);
    manager.Update(false, 1, 0.0f);
    const std::vector<Pixel> pixels = Read(texture);
    for (int32_t y = 0; y < kTexels; ++y)
        for (int32_t x = 0; x < kTexels; ++x)
            EXPECT_EQ(x < kTexels / 2 ? (Pixel{255, 0, 0, 255}) : (Pixel{0, 0, 255, 255}), pixels[size_t(y * kTexels + x)]) << x << "," << y;
    EXPECT_EQ(1, texture->m_UpdateCount);
}
