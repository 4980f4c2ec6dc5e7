// Blits on the recording device with a fake XR device: the flip rule and the destination's
// contents marker, and the stereo scope: eyes drawn, each eye's scale-offsets and active-eye
// mask, the single-pass mode and keywords during the blit, and the device as it was afterwards.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/FakeVRDeviceTestSupport.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
const char* const kModeKeywords[3] = {"VUZAD_SINGLE_PASS_STEREO", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON"};

int32_t KeywordIndex(int32_t mode)
{
    return GetShaderGlobalKeywordMap()->Create(kModeKeywords[mode - 1]);
}

// What one drawn quad saw.
struct BlitDraw
{
    int32_t mode;
    int32_t activeEyes;
    bool bothEyes;
    bool keywords[3];
    Vector4f mainTexST;
    Vector4f depthST;
    Vector4f eyeTexST;
};

Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(FastPropertyName(name).index, kShaderPropertyVector);
    return index >= 0 ? sheet.GetVectorByIndex(index) : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
}

class BlitDevice : public renderloop_test::Device
{
public:
    BlitDevice() { SetBackBufferColorDepthSurface(nullptr, nullptr); }
    void SetSinglePassStereo(int32_t mode) override
    {
        Log("SetSinglePassStereo", mode);
        GfxDevice::SetSinglePassStereo(mode);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        BlitDraw draw{GetState().stereoMode,
                      GetState().activeEyes,
                      GetStereoExtension().GetMirrorToEyes(),
                      {},
                      SheetVector(sheet, "_MainTex_ST"),
                      SheetVector(sheet, "_LastCameraDepthNormalsTexture_ST"),
                      SheetVector(sheet, "_EyeTex_ST")};
        for (int32_t mode = 1; mode <= 3; ++mode)
            draw.keywords[mode - 1] = m_Context->keywords.IsEnabled(KeywordIndex(mode));
        m_Draws.push_back(draw);
    }
    std::vector<std::string> ModeCalls() const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_Calls)
            if (call.rfind("SetSinglePassStereo", 0) == 0)
                found.push_back(call);
        return found;
    }

    const ShaderPassContext* m_Context = nullptr;
    std::vector<BlitDraw> m_Draws;
};

bool Same(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class ImageFilterBlitStereoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.usesBottomUpTextureCoords = false;
        caps.maxRenderTextureSize = 2048;
        caps.has2DArrayTexture = true;
        for (uint32_t format : {8u, 142u})
            caps.formatCaps[format] |= (1u << kFormatUsageRender) | 1u;
        m_Scope = std::make_unique<renderloop_test::DeviceScope>(m_Device);
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        m_Device.m_Context = &m_Context;
        m_Shader = std::make_unique<renderloop_test::TestShader>(std::vector<std::vector<const char*>>{{""}});
        m_Material = Material::CreateMaterial(m_Shader->Get(), 61);
        m_XR.m_DefaultEyeRects[0] = Rectf(0.0f, 0.0f, 1.0f, 0.5f);
        m_XR.m_DefaultEyeRects[1] = Rectf(0.0f, 0.5f, 1.0f, 0.5f);
        m_XR.m_SinglePassRectModes = 1u << 1;
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        DestroySingleObject(m_Material);
        for (RenderTexture* texture : m_Textures)
            DestroySingleObject(texture);
        m_Shader.reset();
        ReleaseTransientResources(m_Device);
        ClearStaticVertexFormats();
        SetDynamicVBOFactory(nullptr);
        m_Scope.reset();
        GetGraphicsCaps() = m_SavedCaps;
    }
    RenderTexture* Target(int32_t vrUsage, bool eyeTexture = false, int32_t dimension = 2, int32_t slices = 1)
    {
        RenderTexture* texture = RenderTexture::NewRenderTexture();
        RenderTextureDesc desc = texture->GetRenderTextureDesc();
        desc.width = desc.height = 8;
        desc.vrUsage = vrUsage;
        desc.dimension = dimension;
        desc.volumeDepth = slices;
        if (eyeTexture)
            desc.flags |= kRTFlagEyeTexture;
        texture->SetRenderTextureDesc(desc);
        m_Textures.push_back(texture);
        return texture;
    }
    void Blit(Texture* source, RenderTexture* destination, const Vector2f& scale, const Vector2f& offset)
    {
        m_Device.m_Calls.clear();
        m_Device.m_Draws.clear();
        ImageFilterBlit::BlitWithMaterial(
            m_Context, source, destination, 0, *m_Material, -1, kBlitSetRenderTarget | kBlitSetMainTexture, -1, scale, offset);
    }
    // The device in single-pass mode 3 with its keyword, both eyes active and matrices mirrored.
    void EnterMultiView()
    {
        m_Device.SetSinglePassStereo(3);
        m_Context.keywords.Enable(KeywordIndex(3));
        m_Device.SetStereoActiveEyes(3);
        m_Device.SetStereoEnabled(true);
    }
    void ExpectMultiViewKept()
    {
        EXPECT_EQ(3, m_Device.GetState().stereoMode);
        EXPECT_EQ(3, m_Device.GetState().activeEyes);
        EXPECT_TRUE(m_Device.GetStereoExtension().GetMirrorToEyes());
        EXPECT_FALSE(m_Context.keywords.IsEnabled(KeywordIndex(1)));
        EXPECT_FALSE(m_Context.keywords.IsEnabled(KeywordIndex(2)));
        EXPECT_TRUE(m_Context.keywords.IsEnabled(KeywordIndex(3)));
    }

    GraphicsCaps m_SavedCaps;
    BlitDevice m_Device;
    std::unique_ptr<renderloop_test::DeviceScope> m_Scope;
    std::unique_ptr<renderloop_test::TestShader> m_Shader;
    Material* m_Material = nullptr;
    ShaderPassContext m_Context;
    FakeVRDevice m_XR;
    std::vector<RenderTexture*> m_Textures;
};
} // namespace

// The quad is flipped by the source's texel-height sign, except between the XR device's eye
// textures on a top-origin renderer with an active device: an eye source into an ordinary target
// is never flipped, into no target always, and otherwise the source's contents marker decides.
TEST_F(ImageFilterBlitStereoTest, BlitNeedsFlipFollowsEyeTexturesOnlyOnTopOriginRenderersWithAnActiveDevice)
{
    struct Case
    {
        const char* name;
        bool device;
        bool active;
        GfxDeviceRenderer renderer;
        bool sourceEye;
        bool sourceFlipped;
        bool sourceMarker;
        int32_t destination; // 0 none, 1 ordinary, 2 eye texture
        bool expected;
    };
    const Case cases[] = {
        {"no device, flipped source", false, true, kGfxRendererMetal, true, true, false, 2, true},
        {"no device, upright source", false, true, kGfxRendererMetal, true, false, true, 2, false},
        {"no eye texture", true, true, kGfxRendererMetal, false, false, true, 1, false},
        {"bottom-origin renderer", true, true, kGfxRendererOpenGLES3x, true, true, true, 1, true},
        {"inactive device", true, false, kGfxRendererMetal, true, false, true, 0, false},
        {"eye into ordinary target", true, true, kGfxRendererMetal, true, true, true, 1, false},
        {"eye into no target", true, true, kGfxRendererMetal, true, false, false, 0, true},
        {"eye into eye, marker set", true, true, kGfxRendererMetal, true, false, true, 2, true},
        {"eye into eye, marker clear", true, true, kGfxRendererMetal, true, true, false, 2, false},
        {"ordinary into eye, marker clear", true, true, kGfxRendererMetal, false, true, false, 2, false},
        {"ordinary into eye, marker set", true, true, kGfxRendererMetal, false, false, true, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.SetRenderer(c.renderer);
        m_XR.m_Active = c.active;
        if (c.device)
            SetIVRDevice(&m_XR);
        RenderTexture* source = Target(0, c.sourceEye);
        source->CorrectTexelHeightSign(!c.sourceFlipped);
        source->SetContentsNotFlipped(c.sourceMarker);
        RenderTexture* destination = c.destination == 0 ? nullptr : Target(0, c.destination == 2);
        EXPECT_EQ(c.expected, ImageFilterBlit::BlitNeedsFlip(source, destination));
        SetIVRDevice(nullptr);
    }
    m_Device.SetRenderer(kGfxRendererOpenGLES3x);
    EXPECT_FALSE(ImageFilterBlit::BlitNeedsFlip(nullptr, Target(0)));
}

// An ordinary destination takes the computed flip as its contents marker, or the marker of an
// eye-texture source; an eye-texture destination keeps its own.
TEST_F(ImageFilterBlitStereoTest, BlitUpdateFlipStateMarksOrdinaryDestinations)
{
    ScopedFakeVRDevice installed(m_XR);
    m_Device.SetRenderer(kGfxRendererMetal);
    struct Case
    {
        const char* name;
        bool sourceEye;
        bool sourceFlipped;
        bool sourceMarker;
        bool destinationEye;
        bool result;
        bool marker;
    };
    const Case cases[] = {
        {"flipped ordinary source", false, true, false, false, true, true},
        {"upright ordinary source", false, false, true, false, false, false},
        {"eye source hands over its set marker", true, true, true, false, false, true},
        {"eye source hands over its clear marker", true, false, false, false, false, false},
        {"eye destination keeps its marker", true, false, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* source = Target(0, c.sourceEye);
        source->CorrectTexelHeightSign(!c.sourceFlipped);
        source->SetContentsNotFlipped(c.sourceMarker);
        RenderTexture* destination = Target(0, c.destinationEye);
        destination->SetContentsNotFlipped(c.destinationEye ? c.marker : !c.marker);
        EXPECT_EQ(c.result, ImageFilterBlit::BlitUpdateFlipState(source, destination));
        EXPECT_EQ(c.marker, destination->GetContentsNotFlipped());
    }
}

// Without an XR device a blit between textures of no VR usage draws once over the whole texture,
// with single-pass stereo off and the previous mode's keyword cleared while it draws; afterwards
// the device's mode, mask, keywords and mirrored matrices are as they were.
TEST_F(ImageFilterBlitStereoTest, ABlitWithoutVRSidesTurnsSinglePassOffWhileItDraws)
{
    EnterMultiView();
    Blit(Target(0), Target(0), Vector2f(0.5f, 2.0f), Vector2f(0.25f, 0.5f));
    ASSERT_EQ(1u, m_Device.m_Draws.size());
    const BlitDraw& draw = m_Device.m_Draws[0];
    EXPECT_EQ(0, draw.mode);
    EXPECT_FALSE(draw.keywords[0] || draw.keywords[1] || draw.keywords[2]);
    EXPECT_TRUE(Same(Vector4f(0.5f, 2.0f, 0.25f, 0.5f), draw.mainTexST));
    EXPECT_TRUE(Same(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), draw.depthST));
    EXPECT_EQ((std::vector<std::string>{"SetSinglePassStereo(0)", "SetSinglePassStereo(3)"}), m_Device.ModeCalls());
    ExpectMultiViewKept();
}

// A destination of VR usage 2, or 3 on the device's eye-texture path, makes the blit stereo: one
// draw per eye in mode 1 with that eye active, one layered draw in mode 2 for an array; each eye
// gets the device's rect for the mode (else its default rect) as its scale-offsets, the VR source's
// own scale and offset scaled into it. Other blits with a VR side draw once in mode 0 and keep the
// keywords. The device's own eye texture as destination turns the mirrored matrices off. Every
// blit leaves the device as it found it.
TEST_F(ImageFilterBlitStereoTest, StereoBlitsDrawEachEyeWithItsScaleOffsetAndRestoreTheDevice)
{
    ScopedFakeVRDevice installed(m_XR);
    RenderTexture* eyeTexture = Target(2);
    m_XR.m_EyeTextures[1] = eyeTexture;
    RenderTexture* vrSource = Target(2);
    RenderTexture* eyeSampled = Target(2);
    ASSERT_TRUE(eyeSampled->Create());
    m_Material->SetTexture(FastPropertyName("_EyeTex"), PPtr<Texture>(eyeSampled));
    const Vector4f left(0.5f, 1.0f, 0.0f, 0.0f), right(0.5f, 1.0f, 0.5f, 0.0f), defaultLeft(1.0f, 0.5f, 0.0f, 0.0f);
    struct Case
    {
        const char* name;
        RenderTexture* destination;
        int32_t path;
        int32_t mode;
        std::vector<int32_t> masks;
        bool bothEyes;
        std::vector<Vector4f> eyes;
    };
    const Case cases[] = {
        {"VR usage 2", Target(2), 0, 1, {1, 2}, true, {left, right}},
        {"the device's eye texture", eyeTexture, 0, 1, {1, 2}, false, {left, right}},
        {"an array of two slices", Target(2, false, 5, 2), 0, 2, {3}, true, {defaultLeft}},
        {"VR usage 3 on the eye-texture path", Target(3), 1, 1, {1, 2}, true, {left, right}},
        {"VR usage 3 on another path", Target(3), 0, 0, {3}, true, {defaultLeft}},
        {"an ordinary destination", Target(0), 1, 0, {3}, true, {defaultLeft}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_XR.m_RenderingPath = c.path;
        EnterMultiView();
        Blit(vrSource, c.destination, Vector2f(0.5f, 2.0f), Vector2f(0.25f, 0.5f));
        ASSERT_EQ(c.eyes.size(), m_Device.m_Draws.size());
        for (size_t eye = 0; eye < c.eyes.size(); ++eye)
        {
            const BlitDraw& draw = m_Device.m_Draws[eye];
            const Vector4f& so = c.eyes[eye];
            EXPECT_EQ(c.mode, draw.mode);
            EXPECT_EQ(c.masks[eye], draw.activeEyes);
            EXPECT_EQ(c.bothEyes, draw.bothEyes);
            EXPECT_TRUE(Same(so, draw.depthST));
            EXPECT_TRUE(Same(so, draw.eyeTexST));
            EXPECT_TRUE(Same(Vector4f(0.5f * so.x, 2.0f * so.y, 0.25f * so.x + so.z, 0.5f * so.y + so.w), draw.mainTexST));
            for (int32_t mode = 1; mode <= 3; ++mode)
                EXPECT_EQ(c.mode == 0 ? mode == 3 : mode == c.mode, draw.keywords[mode - 1]) << "keyword of mode " << mode;
        }
        ExpectMultiViewKept();
    }
}
