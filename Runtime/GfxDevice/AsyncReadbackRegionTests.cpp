/*
 * Calls ValidateReadbackRegion on hand-filled requests, changing a field or two between calls so
 * that each result can be traced to one rule.
 */
#include "Runtime/GfxDevice/AsyncReadbackRegion.h"

#include <gtest/gtest.h>
#include "Runtime/Graphics/GraphicsFormat.h"

TEST(AsyncReadbackRegion, RegionValidationChecksIdentityFormatKindAndBounds)
{
    uint8_t destination[4];
    AsyncReadbackRequestDesc desc;
    desc.sourceID = 3;
    desc.destination = destination;
    desc.format = kFormatRGBA8_UNorm;
    desc.dimensionKind = 2;
    desc.width = desc.height = 8;
    desc.depth = 4;
    desc.mip = 1;
    // Mip 1 of a 16 x 16 x 8 volume is 8 x 8 x 4, which the box fills exactly.
    EXPECT_TRUE(ValidateReadbackRegion(desc, 16, 16, 8, 5));
    desc.depth = 5;
    EXPECT_FALSE(ValidateReadbackRegion(desc, 16, 16, 8, 5)) << "depth halves per mip for volumes";
    // Kind 4 keeps all 8 layers at mip 1, so the depth of 5 that just failed now fits.
    desc.dimensionKind = 4;
    EXPECT_TRUE(ValidateReadbackRegion(desc, 16, 16, 8, 5)) << "layers do not";
    desc.format = 0;
    EXPECT_FALSE(ValidateReadbackRegion(desc, 16, 16, 8, 5)) << "a format without a texture kind";
    // Format and kind are now both 0, which makes this a buffer request: bytes 0 to 7 of 16.
    desc.dimensionKind = 0;
    desc.mip = 0;
    desc.depth = 1;
    EXPECT_TRUE(ValidateReadbackRegion(desc, 16, 16, 8, 1));
    desc.destination = nullptr;
    EXPECT_FALSE(ValidateReadbackRegion(desc, 16, 16, 8, 1));
}

// A texel region that fits even the smallest level: only the mip index against the mip count
// decides. The last level passes; the index equal to the count is refused.
TEST(AsyncReadbackRegion, TheMipIndexMustLieBelowTheMipCount)
{
    uint8_t destination[4];
    struct Case
    {
        uint32_t dimensionKind, depth, mip, mipCount;
        bool valid;
    };
    const Case cases[] = {
        {1, 1, 4, 5, true},
        {1, 1, 5, 5, false},
        {1, 1, 0, 1, true},
        {1, 1, 1, 1, false},
        {2, 8, 4, 5, true},
        {2, 8, 5, 5, false},
    };
    for (const Case& c : cases)
    {
        AsyncReadbackRequestDesc desc;
        desc.sourceID = 3;
        desc.destination = destination;
        desc.format = kFormatRGBA8_UNorm;
        desc.dimensionKind = c.dimensionKind;
        // Sizes never drop below 1 (16 >> 5 is 0 and is raised to 1), so this box would fit even
        // at the refused mip 5.
        desc.width = desc.height = desc.depth = 1;
        desc.mip = c.mip;
        EXPECT_EQ(c.valid, ValidateReadbackRegion(desc, 16, 16, c.depth, c.mipCount))
            << "kind " << c.dimensionKind << " mip " << c.mip << " of " << c.mipCount;
    }
}
