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
    EXPECT_TRUE(ValidateReadbackRegion(desc, 16, 16, 8, 5));
    desc.depth = 5;
    EXPECT_FALSE(ValidateReadbackRegion(desc, 16, 16, 8, 5)) << "depth halves per mip for volumes";
    desc.dimensionKind = 4;
    EXPECT_TRUE(ValidateReadbackRegion(desc, 16, 16, 8, 5)) << "layers do not";
    desc.format = 0;
    EXPECT_FALSE(ValidateReadbackRegion(desc, 16, 16, 8, 5)) << "a format without a texture kind";
    desc.dimensionKind = 0;
    desc.mip = 0;
    desc.depth = 1;
    EXPECT_TRUE(ValidateReadbackRegion(desc, 16, 16, 8, 1));
    desc.destination = nullptr;
    EXPECT_FALSE(ValidateReadbackRegion(desc, 16, 16, 8, 1));
}
