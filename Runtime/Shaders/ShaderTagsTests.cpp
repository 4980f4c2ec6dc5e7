/*
 * Checks the exact ids the registry hands out, its case-insensitive matching and the packed stereo
 * buffer entries. Tests that depend on exact new ids use a fixture that rebuilds the registry
 * around them, since it is global to the process.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// A registry holding only the built-in tags, restored to one again afterwards.
class FreshShaderTags : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registry may already exist and hold further tags, and InitShaderTags alone would
        // then return without doing anything.
        CleanupShaderTags();
        InitShaderTags();
    }
    void TearDown() override
    {
        // Drops the tags the test added, so they do not shift ids in later tests.
        CleanupShaderTags();
        InitShaderTags();
    }
};
}

TEST_F(FreshShaderTags, BuiltinTagsHaveFixedIdsInAnyLetterCase)
{
    EXPECT_EQ(1, GetShaderTagID("LightMode"));
    EXPECT_EQ(14, GetShaderTagID("RenderType"));
    // Built-in tags take 0 to 17 and "ALWAYS" takes 18, so "FORWARDBASE" is 19.
    for (const char* spelling : {"FORWARDBASE", "forwardbase", "ForwardBase"})
        EXPECT_EQ(19, GetShaderTagID(spelling)) << spelling;
    // Five of the 15 light modes reuse built-in ids, so ten new ones run from 18 to 27.
    EXPECT_EQ(27, GetShaderTagID("SRPDefaultUnlit"));
    EXPECT_EQ(1, GetShaderTagIDs().lightMode);
    EXPECT_EQ(17, GetShaderTagIDs().renderPipeline);
    // Light modes registered earlier under another spelling keep those ids.
    const int expected[kPassLightModeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int i = 0; i < kPassLightModeCount; ++i)
        EXPECT_EQ(expected[i], kPassLightModeTagIDs[i]) << i;
}

TEST_F(FreshShaderTags, NewTagsTakeTheNextIdAndKeepTheirFirstSpelling)
{
    // 28 is the first id free after initialisation; the upper-case spelling then finds that entry
    // instead of taking 29.
    EXPECT_EQ(28, GetShaderTagID("PageLayer"));
    EXPECT_EQ(28, GetShaderTagID("PAGELAYER"));
    EXPECT_EQ(29, GetShaderTagID("Another"));
    EXPECT_STREQ("PageLayer", GetShaderTagName(28).c_str());
    EXPECT_STREQ("LIGHTMODE", GetShaderTagName(1).c_str());
    EXPECT_STREQ("", GetShaderTagName(0).c_str());
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(1000).c_str());
    EXPECT_EQ(0, GetShaderTagID(""));
}

TEST(ShaderTags, TheEmptyStringNeedsNoRegistry)
{
    // With the registry gone, only the early return for empty input can answer. InitShaderTags
    // below restores it for other tests.
    CleanupShaderTags();
    EXPECT_EQ(0, GetShaderTagID(""));
    InitShaderTags();
    EXPECT_EQ(1, GetShaderTagID("lightmode"));
}

TEST(ShaderTags, StereoBuffersCarryTheirNameIdAndSize)
{
    const uint64_t globals = GetStereoConstantBufferName(kStereoGlobals);
    EXPECT_EQ(1088u, globals >> 32);
    // The inner cast keeps the low 32 bits, dropping the size, and the outer one restores the
    // signed index for comparison.
    EXPECT_EQ(FastPropertyName("VuzadStereoGlobals").index, int32_t(uint32_t(globals)));
    EXPECT_EQ(16u, GetStereoConstantBufferName(kDrawCallInfo) >> 32);
    EXPECT_EQ(FastPropertyName("VuzadDrawCallInfo").index, int32_t(uint32_t(GetStereoConstantBufferName(kDrawCallInfo))));
    EXPECT_EQ(32u, GetStereoConstantBufferName(kStereoEyeIndicesLeftRight) >> 32);
}
