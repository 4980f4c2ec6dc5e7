/*
 * Looks up the registered internal calls by their script name and checks answers that come from
 * the format tables. Each test registers the bindings itself, so the tests run in any order. The
 * colour-space query is process-wide state that the second test sets and clears again.
 */
#include "Runtime/Graphics/GraphicsFormatBindings.h"

#include <gtest/gtest.h>
#include "Runtime/GfxDevice/BoundInternalCallTestSupport.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
const char* const kClass = "VuzadEngine.Experimental.Rendering.GraphicsFormatUtility::";

// The caller supplies the function pointer type, which has to match the bound function's
// parameters and result.
template<typename Function>
Function Bound(const char* method)
{
    const std::string name = std::string(kClass) + method;
    return FindHandedInternalCallAs<Function>(name.c_str());
}
}

TEST(GraphicsFormatBindings, FormatQueriesAnswerFromTheTables)
{
    AddGraphicsFormatBindings();
    auto isCompressed = Bound<bool (*)(int32_t)>("IsCompressedTextureFormat");
    auto isSRGB = Bound<bool (*)(uint32_t)>("IsSRGBFormat");
    auto graphicsFormat = Bound<uint32_t (*)(uint32_t, bool)>("GetGraphicsFormat_Native_TextureFormat");
    auto renderTextureFormat = Bound<uint32_t (*)(uint32_t)>("GetRenderTextureFormat");
    ASSERT_NE(nullptr, isCompressed);
    ASSERT_NE(nullptr, isSRGB);
    ASSERT_NE(nullptr, graphicsFormat);
    ASSERT_NE(nullptr, renderTextureFormat);

    EXPECT_TRUE(isCompressed(24));
    EXPECT_TRUE(isCompressed(27));
    for (int32_t format : {23, 35, 40, 54, 63, -4})
        EXPECT_FALSE(isCompressed(format)) << format;
    EXPECT_TRUE(isSRGB(4));
    EXPECT_FALSE(isSRGB(8));
    // 200 is past the last format, 150, so it is read as format 0, which has no sRGB flag.
    EXPECT_FALSE(isSRGB(200));
    // No player settings in this test: the colour space is unknown, so the linear member.
    EXPECT_EQ(8u, graphicsFormat(4, true));
    EXPECT_EQ(54u, graphicsFormat(1, true));
    EXPECT_EQ(20u, renderTextureFormat(59));
    EXPECT_EQ(29u, renderTextureFormat(151));
}

// Render-texture format 0 (ARGB32): its sRGB member only when sRGB is asked in the linear colour
// space, as for texture formats.
TEST(GraphicsFormatBindings, RenderTextureFormatConversionFollowsTheColourSpace)
{
    AddGraphicsFormatBindings();
    auto fromRenderTexture = Bound<uint32_t (*)(uint32_t, bool)>("GetGraphicsFormat_Native_RenderTextureFormat");
    ASSERT_NE(nullptr, fromRenderTexture);
    EXPECT_EQ(8u, fromRenderTexture(0, true));
    // Set only after the ASSERT above, whose early return would otherwise skip the reset at the
    // end.
    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    EXPECT_EQ(4u, fromRenderTexture(0, true));
    EXPECT_EQ(8u, fromRenderTexture(0, false));
    EXPECT_EQ(0u, fromRenderTexture(29, true));
    // Without this reset, a later test that expects an unknown colour space would get 4 instead of
    // 8.
    SetActiveColorSpaceQuery(nullptr);
}
