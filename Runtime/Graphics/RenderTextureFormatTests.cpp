/*
 * Checks the colour and depth-stencil format choices against a capability record that the tests
 * fill in themselves. The fixture marks just the listed formats as renderable in the global
 * capabilities and resets them after each test, so no test sees another's device. Colour tests
 * compare table results and device defaults, while the depth test varies the renderable set from
 * case to case.
 */
#include "Runtime/Graphics/RenderTextureFormat.h"
#include <gtest/gtest.h>
#include <iterator>
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Installs a capability record for the test and restores the fresh one afterwards.
class RenderTextureFormatTest : public testing::Test
{
protected:
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }
    static void OnlyRenderable(std::initializer_list<uint32_t> formats)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // Every entry is cleared first, so formats left from an earlier call within the same test
        // do not stay renderable.
        for (uint32_t& entry : caps.formatCaps)
            entry = 0;
        for (uint32_t format : formats)
            caps.formatCaps[format] = 1u << kFormatUsageRender;
    }
};
}

TEST_F(RenderTextureFormatTest, ColourFormatByReadWriteMode)
{
    struct Case
    {
        uint32_t rtFormat;
        int32_t mode;
        ColorSpace colorSpace;
        uint32_t expected;
    };
    // Covers the default mode in each colour space, where only linear selects sRGB. Mode 7 is not
    // a known mode and falls back to linear, giving 8. Format 29 lies just past the table and
    // gives 0.
    const Case cases[] = {
        {0, kRTReadWriteSRGB, kGammaColorSpace, 4},
        {0, kRTReadWriteLinear, kLinearColorSpace, 8},
        {0, kRTReadWriteDefault, kLinearColorSpace, 4},
        {0, kRTReadWriteDefault, kGammaColorSpace, 8},
        {0, kRTReadWriteDefault, kUninitializedColorSpace, 8},
        {0, 7, kLinearColorSpace, 8},
        {2, kRTReadWriteSRGB, kGammaColorSpace, 48},
        {20, kRTReadWriteSRGB, kGammaColorSpace, 57},
        {26, kRTReadWriteSRGB, kGammaColorSpace, 85},
        {27, kRTReadWriteLinear, kGammaColorSpace, 84},
        {28, kRTReadWriteSRGB, kGammaColorSpace, 21},
        {29, kRTReadWriteLinear, kGammaColorSpace, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetRenderTextureGraphicsFormat(c.rtFormat, c.mode, c.colorSpace)) << c.rtFormat << " mode " << c.mode;
}

TEST_F(RenderTextureFormatTest, EveryFormatMapsToItsLinearAndSRGBFormat)
{
    // The capabilities are filled before the defaults are chosen, and both defaults are then read
    // back, so rows 7 and 9 expect whatever this device record yields.
    OnlyRenderable({52});
    GetGraphicsCaps().InitDefaultFormats(kLinearColorSpace, 2);
    const uint32_t defaultLDR = GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR);
    const uint32_t defaultHDR = GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR);
    struct Row
    {
        uint32_t linear;
        uint32_t sRGB; // 0: no sRGB variant, the linear format serves
    };
    // Indexed by render-texture format; 7 and 9 are the device's default LDR and HDR formats.
    const Row rows[] = {
        {8, 4},   {142, 0},
        {48, 0},  {143, 0},
        {69, 0},  {67, 0},
        {71, 0},  {defaultLDR, defaultLDR},
        {75, 0},  {defaultHDR, defaultHDR},
        {24, 0},  {52, 0},
        {50, 0},  {46, 0},
        {49, 0},  {45, 0},
        {5, 0},   {44, 0},
        {42, 0},  {41, 0},
        {59, 57}, {144, 0},
        {74, 0},  {22, 0},
        {32, 0},  {6, 0},
        {86, 85}, {84, 83},
        {21, 0},
    };
    // Ties the expected rows to formats 0 to 28, so a missing or extra row stops the build.
    static_assert(std::size(rows) == 29);
    for (uint32_t format = 0; format < std::size(rows); ++format)
    {
        const Row& row = rows[format];
        EXPECT_EQ(row.linear, RenderTextureFormatToGraphicsFormat(format, false)) << format;
        EXPECT_EQ(row.sRGB != 0 ? row.sRGB : row.linear, RenderTextureFormatToGraphicsFormat(format, true)) << format;
    }
}

TEST_F(RenderTextureFormatTest, DefaultFormatsComeFromTheDevice)
{
    OnlyRenderable({52});
    GetGraphicsCaps().InitDefaultFormats(kLinearColorSpace, 2);
    for (bool sRGB : {false, true})
    {
        // Both passes expect the same values because the default formats ignore the sRGB argument.
        EXPECT_EQ(4u, RenderTextureFormatToGraphicsFormat(7, sRGB));
        EXPECT_EQ(52u, RenderTextureFormatToGraphicsFormat(9, sRGB));
    }
}

TEST_F(RenderTextureFormatTest, DepthStencilFormatByKind)
{
    struct Case
    {
        std::initializer_list<uint32_t> renderable;
        int32_t kind;
        uint32_t expected;
    };
    // With only 90 renderable, kind 2 gives 0 because it never tries that format. Kind 3 takes the
    // same list as kind 1, so it skips 90 and settles on 92. Kind 0 gives 0 even when all three
    // are renderable.
    const Case cases[] = {
        {{94}, 2, 94},
        {{92, 94}, 2, 92},
        {{90}, 2, 0},
        {{}, 1, 0},
        {{94}, 1, 94},
        {{90, 92, 94}, 1, 90},
        {{92, 94}, 3, 92},
        {{90, 92, 94}, 0, 0},
    };
    for (const Case& c : cases)
    {
        OnlyRenderable(c.renderable);
        EXPECT_EQ(c.expected, GetDepthStencilGraphicsFormat(c.kind)) << c.kind;
    }
}
