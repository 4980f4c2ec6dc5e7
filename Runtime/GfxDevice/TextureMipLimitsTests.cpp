/*
 * Checks the skip count, its effect on offset and dimensions, and the choice of fallback format.
 * These functions read the global graphics caps, so the fixture saves the caps before each test,
 * sets a known size limit and puts everything back afterwards. Tests can therefore change limits
 * and format bits freely.
 */
#include "Runtime/GfxDevice/TextureMipLimits.h"
#include <gtest/gtest.h>
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureDataSize.h"

namespace
{
class TextureMipLimitsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override { GetGraphicsCaps() = m_Saved; }

    GraphicsCaps m_Saved;
};

TEST_F(TextureMipLimitsTest, SkipFollowsTheSmallestKeptLevelAndTheMaximumSize)
{
    struct Case
    {
        int32_t request, mips, width, height;
        bool reduce;
        int32_t expected;
    };
    // In the last row the request leads to 8192, still above the limit of 4096, so the result is
    // one more than requested.
    const Case cases[] = {
        {2, 11, 1024, 1024, false, 2}, // both kept levels are large
        {2, 5, 16, 16, false, 1},      // level 2 would be 4 x 4: level 1 (8 x 8) is kept
        {0, 14, 8192, 8192, false, 1}, // the maximum size forces one
        {2, 11, 1024, 1024, true, 1},  // the flag takes one back
        {3, 2, 1024, 1024, false, 1},  // never the whole chain
        {0, 1, 8192, 8192, false, 0},  // a single level stays
        {1, 14, 16384, 16384, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ComputeMipsToSkip(c.request, c.mips, c.width, c.height, c.reduce)) << c.width << " skip " << c.request;
}

TEST_F(TextureMipLimitsTest, SkippingAddsTheLeftOutLevelsToTheOffset)
{
    // Starts above 0 to show that the level sizes are added to the caller's offset and do not
    // replace it.
    uint64_t offset = 100;
    int32_t width = 1024, height = 512, skipped = -1;
    EXPECT_TRUE(SkipMipsForUpload(2, 4, 11, offset, width, height, skipped, false));
    EXPECT_EQ(2, skipped);
    EXPECT_EQ(256, width);
    EXPECT_EQ(128, height);
    EXPECT_EQ(100u + uint64_t(CalculateImageSize(1024, 512, 4)) + uint64_t(CalculateImageSize(512, 256, 4)), offset);

    // With two levels only one can be skipped, so 1024 becomes 512, still above 128, and the call
    // returns false with its outputs already updated.
    GetGraphicsCaps().maxTextureSize = 128;
    offset = 0;
    width = 1024;
    height = 1024;
    EXPECT_FALSE(SkipMipsForUpload(0, 4, 2, offset, width, height, skipped, false)) << "one level left is still too large";
    EXPECT_EQ(1, skipped);
    EXPECT_EQ(512, width);
}

TEST_F(TextureMipLimitsTest, DecompressedFormatFollowsTheSampledFloatFormats)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Clearing both entries removes sampling support, so the float formats fall back to 4; setting
    // the sample bit below brings 17 and 22 back.
    caps.formatCaps[48] = 0;
    caps.formatCaps[73] = 0;
    EXPECT_EQ(4u, GetDecompressedTextureFormat(24));
    EXPECT_EQ(4u, GetDecompressedTextureFormat(66));
    caps.formatCaps[48] = 1u << kFormatUsageBitSample;
    caps.formatCaps[73] = 1u << kFormatUsageBitSample;
    EXPECT_EQ(17u, GetDecompressedTextureFormat(24));
    EXPECT_EQ(22u, GetDecompressedTextureFormat(66));
    EXPECT_EQ(22u, GetDecompressedTextureFormat(71));
    // 72 lies just past the range that ends at 71, so it gets 4 although sampling is supported.
    EXPECT_EQ(4u, GetDecompressedTextureFormat(72));
    EXPECT_EQ(4u, GetDecompressedTextureFormat(10));
}
} // namespace
