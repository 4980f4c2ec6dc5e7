#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include <gtest/gtest.h>
#include <map>
#include "Runtime/GfxDevice/opengles/ExtensionsGLES.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

namespace
{
// glGetIntegerv answers from this table first, then from GL.
std::map<GLenum, GLint> s_Integers;
PFNGLGETINTEGERVPROC s_RealGetIntegerv = nullptr;
int s_GetIntegerCalls = 0;

void GL_APIENTRY FakeGetIntegerv(GLenum name, GLint* value)
{
    ++s_GetIntegerCalls;
    const auto found = s_Integers.find(name);
    if (found != s_Integers.end())
        *value = found->second;
    else if (s_RealGetIntegerv != nullptr)
        s_RealGetIntegerv(name, value);
}

GLint s_FormatSamples = 0;
void GL_APIENTRY FakeGetInternalformativ(GLenum, GLenum, GLenum name, GLsizei, GLint* value)
{
    *value = name == GL_SAMPLES ? s_FormatSamples : 0;
}

// A call layer whose integer queries are injected.
struct InjectedApi
{
    ApiGLES api;
    InjectedApi(std::map<GLenum, GLint> integers, bool forward)
    {
        s_Integers = std::move(integers);
        s_GetIntegerCalls = 0;
        api.LoadBasicEntryPoints();
        s_RealGetIntegerv = forward ? api.glGetIntegerv : nullptr;
        api.glGetIntegerv = FakeGetIntegerv;
    }
};
}

TEST(GraphicsCapsGLES, LevelIsClampedToTheInjectedContextVersion)
{
    ASSERT_NE(nullptr, GetTestGLContext());
    struct Case
    {
        int32_t requested, major, minor, expected;
    };
    const Case cases[] = {
        {kGfxLevelES32, 3, 0, kGfxLevelES3},
        {kGfxLevelES3, 3, 2, kGfxLevelES3},
        {kGfxLevelCore45, 4, 1, kGfxLevelCore41},
        {kGfxLevelCore45, 3, 3, kGfxLevelCore33},
        {kGfxLevelCore45, 3, 2, kGfxLevelCore32},
    };
    for (const Case& c : cases)
    {
        InjectedApi injected({{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}}, false);
        GraphicsCaps caps;
        EXPECT_EQ(c.expected, GraphicsCapsGLES::ClampLevel(injected.api, caps, c.requested));
        EXPECT_EQ(c.expected, caps.gles.featureLevel);
        EXPECT_EQ(c.major, caps.gles.majorVersion);
        EXPECT_EQ(IsGfxLevelES(c.expected), caps.gles.isES);
        EXPECT_EQ(GetGLContextLevelInfo(c.expected).shaderCaps, caps.shaderCaps);
    }
    // A request for level 1 never asks GL for its version.
    InjectedApi injected({{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 2}}, false);
    GraphicsCaps caps;
    EXPECT_EQ(kGfxLevelES2, GraphicsCapsGLES::ClampLevel(injected.api, caps, kGfxLevelES2));
    EXPECT_EQ(0, s_GetIntegerCalls);
    EXPECT_EQ(2, caps.gles.majorVersion);
    EXPECT_EQ(0, caps.gles.minorVersion);
}

TEST(GraphicsCapsGLES, VersionStringGivesTheGLESNumberAndDriverVersion)
{
    struct Case
    {
        const char* version;
        int32_t gles;
        const char* driver;
        const char* full;
    };
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"  OpenGL  ES   3.0  build 7 ", 3, "build 7 ", "  OpenGL  ES   3.0  build 7 "},
        {"4.6.0 NVIDIA 535.1", 0, "n/a", "OpenGL 4.6.0 NVIDIA 535.1"},
        {"OpenGL 4.1", 0, "n/a", "OpenGL 4.1"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        GraphicsCapsGLES::InitStrings(caps, "vendor", "renderer", c.version);
        EXPECT_EQ(c.gles, caps.gles.glesVersion) << c.version;
        EXPECT_STREQ(c.driver, caps.driverVersionString.c_str()) << c.version;
        EXPECT_STREQ(c.full, caps.fullVersionString.c_str()) << c.version;
    }
}

TEST(GraphicsCapsGLES, VendorFlagsComeFromTheStringsThenEveryGpuCountsAsPowerVR)
{
    GraphicsCaps caps;
    GraphicsCapsGLES::InitVendor(caps, "Qualcomm", "Adreno (TM) 205", kGfxLevelES2);
    EXPECT_TRUE(caps.gles.isAdrenoGpu);
    EXPECT_TRUE(caps.gles.isES2LegacyGpu);
    EXPECT_TRUE(caps.gles.isAdreno2xxES2);
    EXPECT_TRUE(caps.gles.isPowerVRGpu);
    EXPECT_TRUE(caps.gles.isTiledGpu);
    EXPECT_TRUE(caps.gles.isTiledGpu2);
    EXPECT_TRUE(caps.gles.avoidFramebufferInvalidate);

    GraphicsCapsGLES::InitVendor(caps, "Vivante Corporation", "Radeon Vega ATI", kGfxLevelES2);
    EXPECT_TRUE(caps.gles.isAMDGpu);
    EXPECT_TRUE(caps.gles.isAMDVegaGpu);
    EXPECT_TRUE(caps.gles.isVivanteGpu);
    EXPECT_FALSE(caps.gles.isNotVivanteTegraES2);
    EXPECT_FALSE(caps.gles.isES2LegacyGpu);
    GraphicsCapsGLES::InitVendor(caps, "Mesa", "Mali-400", kGfxLevelES3);
    EXPECT_TRUE(caps.gles.isMaliGpu);
    EXPECT_FALSE(caps.gles.isES2LegacyGpu);
    EXPECT_TRUE(caps.gles.isNotVivanteTegraES2);
}

TEST_F(GLESTest, LlvmpipeCapabilities)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_NE(std::string::npos, m_Console.find("Renderer: llvmpipe")) << m_Console;
    EXPECT_NE(std::string::npos, m_Console.find("\nVendor:   " + std::string(caps.vendorString.c_str()) + "\n"));
    EXPECT_NE(std::string::npos, m_Console.find("\nVersion:  OpenGL ES 3.2"));
    EXPECT_NE(std::string::npos, m_Console.find("\nGLES:     3\n"));
    EXPECT_NE(std::string::npos, m_Console.find(" GL_KHR_debug"));

    // ES 3.2 context, level 2 asked: it stays 2.
    EXPECT_EQ(kGfxLevelES3, m_Level);
    EXPECT_EQ(kGfxLevelES3, caps.gles.featureLevel);
    EXPECT_EQ(3, caps.gles.majorVersion);
    EXPECT_EQ(2, caps.gles.minorVersion);
    EXPECT_EQ(4, caps.gles.maxSamples);
    EXPECT_TRUE(caps.gles.hasMultisampleRenderbuffer);
    EXPECT_EQ(8, caps.maxMRTs);
    EXPECT_EQ(0x18u, caps.shaderCaps & 0x18u);
    EXPECT_FALSE(HasGLExtension(kGLExt_EXT_sRGB));
    EXPECT_TRUE(caps.hasSRGBReadWrite);
    EXPECT_FALSE(caps.gles.hasFramebufferSRGBEnable);
    EXPECT_FALSE(caps.gles.hasPerTargetSRGBWrite);
    EXPECT_TRUE(caps.gles.isPowerVRGpu);
    EXPECT_TRUE(caps.gles.isTiledGpu);
    EXPECT_TRUE(caps.gles.isTiledGpu2);
    EXPECT_TRUE(caps.gles.avoidFramebufferInvalidate);
    EXPECT_FALSE(caps.gles.useFramebufferInvalidate);
    EXPECT_EQ(32, caps.maxTexUnits);
    EXPECT_EQ(15, caps.gles.maxVertexAttributes);
    EXPECT_FALSE(caps.gles.hasComputeShader);
    EXPECT_TRUE(caps.gles.hasUniformBuffer);
    EXPECT_TRUE(caps.gles.hasInstancing);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
    EXPECT_EQ(2, caps.gles.uploadBufferTarget);
    EXPECT_FALSE(caps.gles.hasDeviceGenerationGate);

    // Formats: RGBA8 samples, filters, renders and blends, with 4x multisampling; sRGB RGBA8 is
    // the default sRGB format.
    const uint32_t rgba8 = caps.formatCaps[kFormatRGBA8_UNorm];
    EXPECT_EQ(0x33u, rgba8 & 0x33u);
    EXPECT_EQ(0x1800u, rgba8 & 0x7800u);
    EXPECT_NE(0u, rgba8 & (1u << kFormatUsageBitReadPixels));
    EXPECT_EQ(4, caps.defaultColorFormats[1]);
    EXPECT_EQ(HasGLExtension(kGLExt_EXT_texture_compression_s3tc), (caps.formatCaps[97] & 0x1u) != 0);
    EXPECT_EQ(0u, caps.formatCaps[97] & 0x10u); // compressed formats never render
}

// What the depth and memoryless choices read of llvmpipe: the depth-only and shadow-map formats
// render and sample (the cameras' depth textures, the lights' shadow maps), and no surface can be
// memoryless, so the view never asks for a memoryless depth buffer whatever the player setting says.
TEST_F(GLESTest, LlvmpipeRendersDepthOnlyTexturesAndHasNoMemorylessSurfaces)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(caps.IsFormatSupported(142, kFormatUsageRender, 0));
    EXPECT_NE(0u, caps.formatCaps[142] & 0x1u);
    EXPECT_TRUE(caps.IsFormatSupported(143, kFormatUsageRender, 0));
    EXPECT_NE(0u, caps.formatCaps[143] & 0x1u);
    EXPECT_FALSE(caps.hasMemorylessSurfaces);
    EXPECT_FALSE(caps.hasMemorylessMSAASurfaces);
}

// The deferred paths' depth buffer serves as the camera's depth texture where it can be blitted
// into a depth texture: at OpenGL ES 3 levels, not at OpenGL ES 2 (whose deferred depth could not
// be resolved, so the camera would keep its own depth pass).
TEST_F(GLESTest, OnlyAnOpenGLES3ContextLetsTheDeferredDepthServeAsTheCameraDepthTexture)
{
    EXPECT_TRUE(GetGraphicsCaps().rendersDeferredDepthTexture) << "level " << m_Level;
    ApiGLES es2;
    int32_t level = kGfxLevelES2;
    ASSERT_TRUE(InitWithOption(es2, "-none", level));
    ASSERT_EQ(kGfxLevelES2, level);
    EXPECT_FALSE(GetGraphicsCaps().rendersDeferredDepthTexture);
}

TEST_F(GLESTest, ColorAttachmentsAndSamplesFromInjectedLimits)
{
    struct Case
    {
        GLint attachments;
        int32_t expected;
        uint32_t bits;
    };
    // The level 2 row of the shader mask already has bit 0x8.
    for (const Case& c : {Case{4, 4, 0x8}, Case{10, 8, 0x18}, Case{0, 1, 0x8}})
    {
        InjectedApi injected({{GL_MAX_COLOR_ATTACHMENTS, c.attachments}, {GL_MAX_SAMPLES, 0}}, true);
        ApiGLES& api = injected.api;
        api.LoadEntryPoints(kGfxLevelES3);
        api.glGetIntegerv = FakeGetIntegerv;
        dynamic_array<std::string_view> none(kMemTempAlloc);
        GraphicsCaps caps;
        int32_t level = kGfxLevelES3;
        TestConsoleCapture console;
        GraphicsCapsGLES::Init(api, caps, level, none);
        EXPECT_EQ(c.expected, caps.maxMRTs) << c.attachments;
        EXPECT_EQ(c.bits, caps.shaderCaps & 0x18u) << c.attachments;
        // A maximum of 0 samples turns multisampling off.
        EXPECT_FALSE(caps.gles.hasMultisampleRenderbuffer);
        EXPECT_FALSE(caps.gles.hasMultisampledRenderToTexture);
        EXPECT_EQ(1, caps.gles.maxSamples);
        EXPECT_NE(std::string::npos, console.GetText().find("glGetString(GL_EXTENSIONS) - failure"));
    }
}

TEST_F(GLESTest, FormatSampleCountsTakeTheSmallerOfDeviceAndFormat)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    m_Api.glGetInternalformativ = FakeGetInternalformativ;
    struct Case
    {
        int32_t maxSamples;
        GLint formatSamples;
        uint32_t bits;
    };
    for (const Case& c : {Case{8, 4, 0x1800}, Case{8, 16, 0x3800}, Case{16, 16, 0x7800}, Case{4, 2, 0x800}, Case{4, 1, 0}})
    {
        caps.formatCaps[kFormatRGBA8_UNorm] = 0x10;
        caps.gles.maxSamples = c.maxSamples;
        s_FormatSamples = c.formatSamples;
        GraphicsCapsGLES::InitFormatSampleCounts(m_Api, caps);
        EXPECT_EQ(0x10u | c.bits, caps.formatCaps[kFormatRGBA8_UNorm]) << c.maxSamples << " " << c.formatSamples;
    }
}

TEST(GraphicsCapsGLES, PredicatesFollowLevelAndClamping)
{
    ParseGLExtensions(dynamic_array<std::string_view>(kMemTempAlloc));
    GraphicsCaps caps;
    EXPECT_TRUE(HasGLInvalidateFramebuffer(kGfxLevelES3, true));
    EXPECT_FALSE(HasGLInvalidateFramebuffer(kGfxLevelES2, false));
    EXPECT_FALSE(HasGLInvalidateFramebuffer(kGfxLevelCore45, false));
    EXPECT_TRUE(HasGLTextureStorage(caps, kGfxLevelES3, true));
    EXPECT_FALSE(HasGLTextureStorage(caps, kGfxLevelES2, false));
    EXPECT_TRUE(HasGLMultipleRenderTargets(kGfxLevelES3));
    EXPECT_FALSE(HasGLMultipleRenderTargets(kGfxLevelES2));
    EXPECT_FALSE(HasGLTimerQuery(caps, false));
}

namespace
{
// glGetString answers GL_RENDERER from here, the rest from GL.
const char* s_Renderer = "";
PFNGLGETSTRINGPROC s_RealGetString = nullptr;
const GLubyte* GL_APIENTRY FakeRenderer(GLenum name)
{
    return name == GL_RENDERER ? reinterpret_cast<const GLubyte*>(s_Renderer) : s_RealGetString(name);
}

// Runs the start-up of a fresh call layer at a level with a renderer string of its own.
void InitWithRenderer(ApiGLES& api, int32_t& level, const char* renderer)
{
    s_Renderer = renderer;
    api.LoadBasicEntryPoints();
    s_RealGetString = api.glGetString;
    api.glGetString = FakeRenderer;
    GraphicsCaps& caps = GetGraphicsCaps();
    dynamic_array<std::string_view> extensions(kMemTempAlloc);
    QueryGLExtensionStrings(api, level, extensions);
    ParseGLExtensions(extensions);
    api.LoadEntryPoints(level);
    api.glGetString = FakeRenderer;
    TestConsoleCapture console;
    GraphicsCapsGLES::Init(api, caps, level, extensions);
}
}

TEST_F(GLESTest, ForceClampedKeepsLevelRulesAndDropsExtensionFeatures)
{
    ApiGLES clamped;
    int32_t level = kGfxLevelES3;
    ASSERT_TRUE(InitWithOption(clamped, "-force-clamped", level));
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.gles.isClamped);
    EXPECT_NE(0u, caps.formatCaps[120] & 0x1u); // ETC2 by level
    EXPECT_TRUE(caps.gles.hasTextureStorage);
    EXPECT_FALSE(caps.gles.hasSRGBDecode); // levels 4 and 5 only, else the extension
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(caps.gles.hasSparseTexture);
    EXPECT_FALSE(caps.gles.hasMultisampledRenderToTexture);
    EXPECT_EQ(0u, caps.formatCaps[97]); // S3TC is off while clamped
}

TEST_F(GLESTest, OldRadeonRenderersHaveNoTextureSwizzle)
{
    ApiGLES api;
    int32_t level = kGfxLevelES3;
    InitWithRenderer(api, level, "AMD Radeon HD 4850");
    EXPECT_FALSE(GetGraphicsCaps().gles.hasTextureSwizzle);
    EXPECT_TRUE(GetGraphicsCaps().gles.isAMDGpu);
    EXPECT_EQ(0u, GetGraphicsCaps().formatCaps[120]); // no ETC on AMD
    // Without a swizzle ARGB8 is not sampled: its uploads are converted to RGBA8.
    EXPECT_EQ(0u, GetGraphicsCaps().formatCaps[88]);
    EXPECT_EQ(8u, GetGraphicsCaps().GetCompatibleFormat(88, kFormatUsageBitSample));
    ApiGLES other;
    level = kGfxLevelES3;
    InitWithRenderer(other, level, "llvmpipe");
    EXPECT_TRUE(GetGraphicsCaps().gles.hasTextureSwizzle);
    EXPECT_EQ(88u, GetGraphicsCaps().GetCompatibleFormat(88, kFormatUsageBitSample));
}

TEST_F(GLESTest, AdrenoThreeAtES2ReadsOneStringAndRendersNoFloats)
{
    ApiGLES api;
    int32_t level = kGfxLevelES2;
    InitWithRenderer(api, level, "Adreno (TM) 330");
    EXPECT_EQ(kGfxLevelES2, level);
    EXPECT_TRUE(UsesSingleExtensionString(api, kGfxLevelES3));
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(0u, caps.formatCaps[48] & 0x10u);
    EXPECT_EQ(0u, caps.formatCaps[52] & 0x10u);
    EXPECT_EQ(128u, caps.gles.instancingBatchLimit);
}

TEST_F(GLESTest, DetectionTurnsEveryGlslWorkaroundAndTheProgramBinaryCacheOff)
{
    bool GraphicsCaps::GLES::*const switches[] = {
        &GraphicsCaps::GLES::hasAdrenoES3Workaround,
        &GraphicsCaps::GLES::hasPowerVRCubeLodWorkaround,
        &GraphicsCaps::GLES::hasStripTransposeWorkaround,
        &GraphicsCaps::GLES::hasDynamicIndexingInFragmentShaders,
        &GraphicsCaps::GLES::requireKeepShadersAttached,
        &GraphicsCaps::GLES::useProgramBinaryCache,
        &GraphicsCaps::GLES::hasGeometryStageBinaryWorkaround,
        &GraphicsCaps::GLES::hasDomainStageBinaryWorkaround,
    };
    GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    for (bool GraphicsCaps::GLES::*const on : switches)
        gles.*on = true;
    ApiGLES api;
    int32_t level = kGfxLevelES3;
    TestConsoleCapture console;
    ASSERT_TRUE(api.Init(GetGraphicsCaps(), level));
    for (bool GraphicsCaps::GLES::*const on : switches)
        EXPECT_FALSE(gles.*on);
}
