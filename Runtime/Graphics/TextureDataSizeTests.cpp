/*
 * Checks the size, offset, count and decode functions against literal numbers, with texture
 * formats given by their numeric values. The tests share no state and can run in any order. The
 * two table-driven ones stream the size and the format or level, so a failure names its case.
 */
#include "Runtime/Graphics/TextureDataSize.h"

#include <gtest/gtest.h>
#include "Runtime/Graphics/TextureFormat.h"

TEST(TextureDataSize, LevelSizesFollowEachFormatsBlocks)
{
    struct Case
    {
        int32_t width, height;
        uint32_t format;
        int32_t bytes;
    };
    // The rows cover sizes below one block, sizes just past a block edge, the minimum sizes of 30
    // and 32, uncompressed rows, and zero or negative sides. For instance 5 x 5 in format 34 needs
    // 2 x 2 blocks of 8 bytes, 32 in all, and 6 x 6 in format 49 needs 2 x 2 blocks of 16, 64 in
    // all.
    const Case cases[] = {
        {1, 1, 34, 8},
        {5, 5, 34, 32},
        {1, 1, 30, 32},
        {1, 1, 32, 32},
        {17, 17, 53, 64},
        {16, 8, 30, 32},
        {3, 3, 47, 16},
        {4, 4, 66, 16},
        {2, 3, 4, 24},
        {3, 2, 21, 12},
        {0, 4, 4, 0},
        {4, -1, 34, 0},
        {4, 4, 28, 0},
        {6, 6, 49, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.width, c.height, c.format)) << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureDataSize, MipChainsOffsetsAndCounts)
{
    // Levels of 4 x 4, 2 x 2 and 1 x 1 at 4 bytes a texel: 64 + 16 + 4 = 84.
    EXPECT_EQ(84, CalculateImageMipMapSize(4, 4, 4));
    EXPECT_EQ(0, CalculateMipMapOffset(8, 8, 4, 0));
    EXPECT_EQ(256 + 64, CalculateMipMapOffset(8, 8, 4, 2));
    // Compressed levels never shrink below one block.
    EXPECT_EQ(8 + 8 + 8, CalculateImageMipMapSize(4, 4, 34));
    // RGB24 levels of 16 x 4, 8 x 2 and 4 x 1 before level 3.
    EXPECT_EQ(192 + 48 + 12, CalculateMipMapOffset(16, 4, 3, 3));
    EXPECT_EQ(192 + 48 + 12, CalculateMipMapOffsetForLevel(16, 4, 3, 3));
    EXPECT_EQ(1, CalculateMipMapCount3D(1, 1, 1));
    // The largest of the three sides decides, here the depth: 512 is 2^9, so there are 10 levels.
    EXPECT_EQ(10, CalculateMipMapCount3D(256, 16, 512));
    EXPECT_EQ(0, CalculateMipMapCount3D(0, 0, 0));
}

// A level count read from a damaged file counts no level past the 1 x 1 one, however large (a
// shift of the size by 32 or more was undefined).
TEST(TextureDataSize, MipOffsetsStopAtTheLevelsTheSizeHas)
{
    const struct
    {
        // The last case, 2 x 16, has five levels (2 x 16, 1 x 8, 1 x 4, 1 x 2, 1 x 1), so asking
        // for level 33 gives the sum of those five.
        int32_t width, height, level, bytes;
    } cases[] = {{4, 4, 3, 84}, {4, 4, 4, 84}, {4, 4, 40, 84}, {1, 1, 32, 4}, {1, 1, 255, 4}, {2, 16, 33, 128 + 32 + 16 + 8 + 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, CalculateMipMapOffset(c.width, c.height, 4, c.level)) << c.width << "x" << c.height << " level " << c.level;
}

TEST(TextureDataSize, BlockEdgesBytesPerTexelAndMipsToSkip)
{
    EXPECT_EQ(4, GetTextureFormatBlockSize(48));
    EXPECT_EQ(12, GetTextureFormatBlockSize(71));
    EXPECT_EQ(5, GetTextureFormatBlockSize(49));
    EXPECT_EQ(4, GetTextureFormatBlockSize(4));
    EXPECT_EQ(4u, GetUncompressedBytesPerPixel(4));
    EXPECT_EQ(0u, GetUncompressedBytesPerPixel(12));
    EXPECT_EQ(0u, GetUncompressedBytesPerPixel(61));
    EXPECT_EQ(GetBytesFromTextureFormat(54), GetUncompressedBytesPerPixel(54));
    // R8G8 and R8 are uncompressed: their bytes, not 0.
    EXPECT_EQ(2u, GetUncompressedBytesPerPixel(62));
    EXPECT_EQ(1u, GetUncompressedBytesPerPixel(63));
    EXPECT_EQ(0u, GetUncompressedBytesPerPixel(64));
    EXPECT_EQ(1, GetMipLevelsToSkipForSize(4096, 2048, 2048, 2048));
    // Sides are rounded up to powers of two before they are compared: 100 counts as 128 and fits,
    // while 300 counts as 512 and needs two halvings to reach 128.
    EXPECT_EQ(0, GetMipLevelsToSkipForSize(100, 100, 128, 128));
    EXPECT_EQ(2, GetMipLevelsToSkipForSize(300, 40, 128, 64));
}

TEST(TextureDataSize, DecodeValuesPerUsageMode)
{
    // Exact comparison works for these vectors because their constants come back untouched or
    // scaled by factors that lose nothing, such as 1 or 0.5.
    EXPECT_EQ(Vector4f(34.493244f, 2.2f, 0, 1), GetTextureDecodeValues(9, true));
    EXPECT_EQ(Vector4f(5, 1, 0, 1), GetTextureDecodeValues(2, false));
    EXPECT_EQ(Vector4f(4.5947938f, 1, 0, 0), GetTextureDecodeValues(7, true));
    EXPECT_EQ(Vector4f(2, 1, -1, 0), GetTextureDecodeValues(4, true));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetTextureDecodeValues(3, true));
    EXPECT_EQ(Vector4f(1.5f, 1, 0, 0), GetTextureDecodeValuesScaled(1, false, 0, 0.75f));
    EXPECT_EQ(Vector4f(34.493244f, 2.2f, 0, 1), GetTextureDecodeValuesScaled(5, true, 1, 1.0f));
    EXPECT_EQ(Vector4f(5 * 0.5f, 1, 0, 1), GetTextureDecodeValuesScaled(9, false, 0, 0.5f));
    // With colorSpace 1 the intensity is linearised even though decodeLinear is false: ((0.5 +
    // 0.055) / 1.055)^2.4 is about 0.214. The value comes from std::pow, hence the tolerance.
    const Vector4f linearIntensity = GetTextureDecodeValuesScaled(0, false, 1, 0.5f);
    EXPECT_NEAR(0.2140411f, linearIntensity.x, 1e-6f);
}
