/*
 * Checks the GraphicsCaps record: which usages a format supports, how an unsupported format is
 * replaced through its fallback chain, and what the API-level and deferred-rendering checks
 * decide. All but one of the tests build a local record, adjust its fields by hand and compare the
 * answers with expected values, often from a table of cases. The expected format numbers rest on
 * the links in the graphics format table, so changing a fallback there can change results here.
 * The global record from GetGraphicsCaps and the callback list in GlobalCallbacks outlive the test
 * that touches them.
 */
#include "Runtime/Graphics/GraphicsCaps.h"
#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTextureFormat.h"
#include "Runtime/Graphics/TextureFormat.h"

// A new record is expected to have usage bits 1, 5 and 10 on for the formats from 1 upward and the
// other bits off. Tests that need an empty start must therefore zero formatCaps themselves.
TEST(GraphicsCaps, FreshRecordHasOnlyDefaultUsagesAndNeverFormatZero)
{
    const GraphicsCaps caps;
    for (uint32_t format = 1; format < kGraphicsFormatCount; ++format)
        for (uint32_t bit = 0; bit < 32; ++bit)
            EXPECT_EQ(bit == 1 || bit == 5 || bit == 10, caps.HasUsage(format, bit)) << format << " " << bit;
    // Format 0 has to stay unsupported even for the three default bits, both when asked directly
    // (mode 0) and through fallbacks (mode 1).
    for (uint32_t bit : {1u, 5u, 10u})
    {
        EXPECT_FALSE(caps.IsFormatSupported(0, bit, 0));
        EXPECT_FALSE(caps.IsFormatSupported(0, bit, 1));
        EXPECT_EQ(0u, caps.GetCompatibleFormat(0, bit));
    }
    // kGraphicsFormatCount is the first value that is not a format, so this pins the upper bound
    // check: the answer is false even for a default bit.
    EXPECT_FALSE(caps.HasUsage(kGraphicsFormatCount, 1));
    EXPECT_EQ(2, caps.activeTier);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
}

TEST(GraphicsCaps, FallbackChainAnswersOnlyInModeOne)
{
    GraphicsCaps caps;
    for (uint32_t& entry : caps.formatCaps)
        entry = 0;
    // 1 falls back to 4, then 8.
    caps.formatCaps[8] = 1u << kFormatUsageRender;
    // Only entry 8 has the bit, so format 1 can pass only if its chain 1, 4, 8 is followed. Modes
    // 0 and 2 must not follow it.
    EXPECT_FALSE(caps.IsFormatSupported(1, kFormatUsageRender, 0));
    EXPECT_FALSE(caps.IsFormatSupported(1, kFormatUsageRender, 2));
    EXPECT_TRUE(caps.IsFormatSupported(1, kFormatUsageRender, 1));
    EXPECT_EQ(8u, caps.GetCompatibleFormat(1, kFormatUsageRender));
    // A format that has the usage itself is its own answer; the chain is not entered.
    EXPECT_EQ(8u, caps.GetCompatibleFormat(8, kFormatUsageRender));
    // With both 4 and 8 renderable, the nearer link wins: the search from 1 stops at 4.
    caps.formatCaps[4] = 1u << kFormatUsageRender;
    EXPECT_EQ(4u, caps.GetCompatibleFormat(1, kFormatUsageRender));
    // A chain that ends without a supported format.
    EXPECT_EQ(0u, caps.GetCompatibleFormat(45, kFormatUsageRender));
    // 45 leads to 48, then 52, then 0, and none of these has the bit, so the walk ends at 0, which
    // counts as unsupported.
    EXPECT_FALSE(caps.IsFormatSupported(45, kFormatUsageRender, 1));
}

TEST(GraphicsCaps, DefaultFormats)
{
    struct Case
    {
        ColorSpace colorSpace;
        int32_t hdrMode;
        // Formats that get the render bit for this case; the HDR result depends on which of them
        // are present.
        std::initializer_list<uint32_t> renderable;
        uint32_t ldr, hdr;
    };
    // The LDR result is 4 in linear space and 8 otherwise. For HDR, mode 2 yields 74 when it
    // renders, then 48, then 52, while mode 1 yields 48 even though 74 renders. With none of them
    // renderable, HDR ends up as the LDR format 8.
    const Case cases[] = {
        {kGammaColorSpace, 2, {74, 48, 52}, 8, 74},
        {kLinearColorSpace, 1, {74, 48, 52}, 4, 48},
        {kUninitializedColorSpace, 2, {48}, 8, 48},
        {kGammaColorSpace, 2, {52}, 8, 52},
        {kGammaColorSpace, 2, {}, 8, 8},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        // The bit is added with |= so that the usages a new record starts with stay in place.
        for (uint32_t format : c.renderable)
            caps.formatCaps[format] |= 1u << kFormatUsageRender;
        caps.InitDefaultFormats(c.colorSpace, c.hdrMode);
        EXPECT_EQ(c.ldr, caps.GetDefaultFormat(kDefaultFormatLDR)) << c.hdrMode;
        EXPECT_EQ(c.hdr, caps.GetDefaultFormat(kDefaultFormatHDR)) << c.hdrMode;
        // Slots 2 to 4 are the same in every case: they depend neither on color space and HDR mode
        // nor on what is renderable.
        EXPECT_EQ(92u, caps.GetDefaultFormat(2));
        EXPECT_EQ(90u, caps.GetDefaultFormat(3));
        EXPECT_EQ(141u, caps.GetDefaultFormat(4));
        // Indices on either side of the valid range, 5 and -1, give format 0 instead of reading
        // outside the stored defaults.
        EXPECT_EQ(0u, caps.GetDefaultFormat(5));
        EXPECT_EQ(0u, caps.GetDefaultFormat(-1));
    }
}

TEST(GraphicsCaps, FormatLists)
{
    GraphicsCaps caps;
    EXPECT_TRUE(GraphicsCaps::IsDirectColor32Format(87));
    EXPECT_FALSE(GraphicsCaps::IsDirectColor32Format(2));
    EXPECT_TRUE(GraphicsCaps::IsSetPixelsFormat(89));
    EXPECT_FALSE(GraphicsCaps::IsSetPixelsFormat(0));
    for (uint32_t format = 1; format < kGraphicsFormatCount; ++format)
    {
        // Reads as an implication: if a format is compressed, GetPixels must accept it. A
        // compressed format added to the table without a matching entry in that list fails here.
        EXPECT_TRUE(!IsCompressedFormat(format) || GraphicsCaps::IsGetPixelsFormat(format)) << format;
    }
    // Format 69 is readable only when the record's flag says so, which is why the same query is
    // made before and after setting it.
    EXPECT_FALSE(caps.IsReadPixelsFormat(69));
    caps.hasReadableFormat69 = true;
    EXPECT_TRUE(caps.IsReadPixelsFormat(69));
    EXPECT_TRUE(caps.IsReadPixelsFormat(52));
}

// An empty string means the device is accepted; otherwise the text is the full message for the
// user, compared word for word.
TEST(GraphicsCaps, CheckGraphicsAPILevel)
{
    struct Case
    {
        int32_t renderer;
        // The required level is not a version number: with the GLES3x renderer, level 2 asks for
        // 3.0, level 4 for 3.1 and level 5 for 3.2. On OpenGL Core, level 1 asks for 3.2.
        int32_t level, major, minor;
        ColorSpace colorSpace;
        bool sRGB;
        const char* expected;
    };
    // Version 0.0 gets its own message at level 2 but passes at level 6. Metal passes with 0.0 as
    // well, so the GL version plays no part there. Linear color space needs sRGB read and write on
    // Metal, while the null renderer is excused from it.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 3, 0, kGammaColorSpace, false, ""},
        {kGfxRendererOpenGLES3x,
         2,
         2,
         0,
         kGammaColorSpace,
         false,
         "OpenGL ES 3.0 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, kGammaColorSpace, false, "Your GPU (GPU-X) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES20,
         1,
         1,
         1,
         kGammaColorSpace,
         false,
         "OpenGL ES 2.0 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES3x, 1, 2, 0, kGammaColorSpace, false, ""},
        {kGfxRendererOpenGLES3x,
         4,
         3,
         0,
         kGammaColorSpace,
         false,
         "OpenGL ES 3.1 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x,
         5,
         3,
         1,
         kGammaColorSpace,
         false,
         "OpenGL ES 3.2 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLES3x, 6, 0, 0, kGammaColorSpace, false, ""},
        {kGfxRendererOpenGLCore,
         1,
         3,
         1,
         kGammaColorSpace,
         false,
         "OpenGL 3.2 is required. Your GPU (GPU-X) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 1, 3, 2, kGammaColorSpace, false, ""},
        {kGfxRendererMetal, 5, 0, 0, kGammaColorSpace, false, ""},
        {kGfxRendererMetal, 1, 0, 0, kLinearColorSpace, false, "Your GPU (GPU-X) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, 1, 0, 0, kLinearColorSpace, true, ""},
        {kGfxRendererNull, 1, 0, 0, kLinearColorSpace, false, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = "GPU-X";
        caps.gles.requiredLevel = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        caps.hasSRGBReadWrite = c.sRGB;
        EXPECT_STREQ(c.expected, caps.CheckGraphicsAPILevel(c.renderer, c.colorSpace).c_str()) << c.renderer << " level " << c.level;
    }
}

namespace
{
// The callback is registered as a plain function and can't carry state of its own, so the count
// lives here.
int s_CapsReadyCount = 0;
void CountCapsReady()
{
    ++s_CapsReadyCount;
}
}

TEST(GraphicsCaps, AdjustDeferredSupport)
{
    struct Case
    {
        int32_t renderer;
        uint32_t shaderCaps;
        bool nativeDepth;
        int32_t memoryMB, mrts;
        bool featureSet1;
        bool lighting, shading;
    };
    // The rows step across one limit at a time. On GLES3x, 449 MB fails and 450 passes, but 0 MB
    // is not treated as too little. Three render targets instead of four cost only deferred
    // shading. Without native depth textures or shader capability bit 7, both paths go. Metal
    // keeps shading only with hasFeatureSet1.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 1u << 7, true, 449, 4, false, false, false},
        {kGfxRendererOpenGLES3x, 1u << 7, true, 450, 4, false, true, true},
        {kGfxRendererOpenGLES3x, 1u << 7, true, 450, 3, false, true, false},
        {kGfxRendererOpenGLES3x, 1u << 7, true, 0, 4, false, true, true},
        {kGfxRendererOpenGLES3x, 1u << 7, false, 2048, 4, false, false, false},
        {kGfxRendererOpenGLES3x, 1, true, 2048, 4, false, false, false},
        {kGfxRendererMetal, 1u << 7, true, 2048, 4, false, true, false},
        {kGfxRendererMetal, 1u << 7, true, 2048, 4, true, true, true},
    };
    GlobalCallbacks::Get().graphicsCapsInitialized.Register(&CountCapsReady);
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.hasNativeDepthTexture = c.nativeDepth;
        caps.maxMRTs = c.mrts;
        caps.metal.hasFeatureSet1 = c.featureSet1;
        // Both flags start as true, so a false afterwards can only come from the call under test.
        caps.hasDeferredLighting = caps.hasDeferredShading = true;
        s_CapsReadyCount = 0;
        caps.AdjustDeferredSupport(c.renderer, c.memoryMB);
        EXPECT_EQ(c.lighting, caps.hasDeferredLighting) << c.memoryMB << " " << c.mrts;
        EXPECT_EQ(c.shading, caps.hasDeferredShading) << c.memoryMB << " " << c.mrts;
        // The callback must fire exactly once per call, also when deferred support has been turned
        // off. The counter is reset before each call to check this.
        EXPECT_EQ(1, s_CapsReadyCount);
    }
    // The callback list is global. Left registered, the function would go on being called for
    // records adjusted by later tests.
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&CountCapsReady);
}

TEST(GraphicsCaps, ClearStringsAndGlobalRecord)
{
    // This is the shared record and not a copy, so the strings stay empty for whatever runs
    // afterwards.
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(&caps, &GetGraphicsCaps());
    caps.rendererString = "a";
    caps.vendorString = "b";
    caps.versionString = "c";
    caps.fullVersionString = "d";
    caps.driverVersionString = "e";
    caps.ClearStrings();
    EXPECT_TRUE(caps.rendererString.empty() && caps.vendorString.empty() && caps.versionString.empty() && caps.fullVersionString.empty() &&
                caps.driverVersionString.empty());
}

// Scripts get a stricter answer than the raw bits give: a usage may also depend on a second usage
// bit or on an equivalent in the older format enums.
TEST(GraphicsCaps, FormatSupportAsScriptsSeeIt)
{
    GraphicsCaps caps;
    for (uint32_t& entry : caps.formatCaps)
        entry = 0;
    struct Case
    {
        uint32_t format, bits, usage;
        // Lifts the need for a render-texture equivalent: format 53 has none and passes the render
        // query only with this set.
        bool renderToAny, expected;
    };
    const uint32_t render = 1u << kFormatUsageRender;
    const Case cases[] = {
        {0, ~0u, 6, false, false},
        {8, render, 4, false, true},
        {8, 1u << 5, 5, false, false}, // blending needs rendering too
        {8, render | (1u << 5), 5, false, true},
        {8, 1u << 12, 12, false, false}, // so does multisampling
        {53, render, 4, false, false},   // no render-texture equivalent
        {53, render, 4, true, true},
        {53, 1u << 4, 9, true, false}, // read-back needs its own bit
        {8, 1u << 6, 6, false, true},  // other usages need only their bit
        {8, 1u << 3, 3, false, true},
        {8, 1u << 0, 0, false, true},
        {8, 1u << 1, 1, false, false},  // sampling usages need sampling
        {55, 1u << 0, 0, false, false}, // and a texture-format equivalent
        {8, ~0u, 40, false, false},
    };
    for (const Case& c : cases)
    {
        // One entry is filled per case and cleared again at the end of the loop, so no case sees
        // the bits of another. Usage 40 in the last row lies beyond the 32 bits of an entry and
        // must give false even with all of them set.
        caps.formatCaps[c.format] = c.bits;
        caps.hasRenderToAnyFormat = c.renderToAny;
        EXPECT_EQ(c.expected, caps.IsFormatSupportedForScripts(c.format, c.usage)) << c.format << " usage " << c.usage;
        caps.formatCaps[c.format] = 0;
    }
}

TEST(GraphicsCaps, SimilarSupportedFormats)
{
    GraphicsCaps caps;
    const uint32_t render = 1u << kFormatUsageRender;
    struct Case
    {
        uint32_t supported; // the one format that renders
        uint32_t wanted;
        uint32_t expected;
    };
    // 8 RGBA8 UNorm, 4 its sRGB form; 59 and 57 the BGRA8 UNorm and sRGB forms.
    const Case cases[] = {
        {8, 8, 8},
        {59, 8, 59},
        {57, 8, 0}, // an sRGB format only stands in for an sRGB one
        {57, 4, 57},
        {53, 8, 0}, // a one-channel format is not alike
        {8, 0, 0},
        {8, kGraphicsFormatCount, 0},
        {8, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases)
    {
        // A new record already has default usages, and the previous case left its format set.
        // Clearing all entries leaves the one supported format as the only possible match.
        for (uint32_t& entry : caps.formatCaps)
            entry = 0;
        caps.formatCaps[c.supported] = render;
        EXPECT_EQ(c.expected, caps.FindSimilarSupportedFormat(c.wanted, kFormatUsageRender)) << c.supported << " for " << c.wanted;
    }

    // A compressed format (96, falling back to 4) is not matched by layout: only its chain counts,
    // and only when its answer passes the script check.
    for (uint32_t& entry : caps.formatCaps)
        entry = 0;
    caps.formatCaps[4] = 1u << kFormatUsageBitSample;
    // Format 96 is sRGB DXT1, whose fallback is the uncompressed sRGB format 4, so sampling
    // support on 4 is enough.
    EXPECT_EQ(4u, caps.FindSimilarSupportedFormat(96, kFormatUsageBitSample));
    // Blending without rendering: the chain finds 4, which scripts may not blend into.
    caps.formatCaps[4] = 1u << kFormatUsageBitBlend;
    // The two calls differ on purpose: the plain chain looks only at the blend bit, while the
    // similar-format search also asks the script rules, which want rendering for blending.
    EXPECT_EQ(4u, caps.GetCompatibleFormat(96, kFormatUsageBitBlend));
    EXPECT_EQ(0u, caps.FindSimilarSupportedFormat(96, kFormatUsageBitBlend));
}

TEST(GraphicsCaps, NativeRenderTextureAndTextureFormats)
{
    GraphicsCaps caps;
    for (uint32_t& entry : caps.formatCaps)
        entry = 0;
    // Render-texture format 0 is RGBA8 UNorm (8); texture format 4 (RGBA32) samples as 8 too.
    caps.formatCaps[8] = (1u << kFormatUsageRender) | (1u << kFormatUsageBitSample);
    // Both queries take numbers from the older enums, which are translated to graphics formats
    // first. Here two different numbers reach the same entry, 8.
    EXPECT_TRUE(caps.HasRenderTextureNative(0));
    EXPECT_TRUE(caps.SupportsTextureFormatNative(4));
    // Render-texture format 16 is format 5, whose fallback is 8: the chain counts.
    EXPECT_TRUE(caps.HasRenderTextureNative(16));
    // Format 2 is the float format 48, whose fallback 52 renders: a float format's chain does not.
    caps.formatCaps[52] = 1u << kFormatUsageRender;
    EXPECT_FALSE(caps.HasRenderTextureNative(2));
    caps.formatCaps[48] = 1u << kFormatUsageRender;
    EXPECT_TRUE(caps.HasRenderTextureNative(2));
    // Format 8 has no further fallback, so clearing its entry makes both queries fail even though
    // 48 and 52 still render.
    caps.formatCaps[8] = 0;
    EXPECT_FALSE(caps.HasRenderTextureNative(0));
    EXPECT_FALSE(caps.SupportsTextureFormatNative(4));
}
