/*
 * Pins the exact values of the image reductions and of the half-float conversion, on images small
 * enough to work out by hand. Dilation and halving are tested apart by passing zero for the other
 * count. Expected numbers rely on truncation, so a change to rounding would break them.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/TextureOperations.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/FloatToHalf.h"

namespace
{
// Four bytes a texel, so a row of three matches the stride of 12 given to the image.
struct Texel8
{
    uint8_t c[4];
};

// A 3 x 2 image whose first row is a covered texel, an uncovered one and a covered one.
std::vector<Texel8> RowBetweenTwoCoveredTexels()
{
    return {{{200, 100, 50, 255}}, {{0, 0, 0, 0}}, {{0, 0, 0, 51}}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}};
}
}

TEST(GITextureOperations, AnUncoveredTexelTakesTheCoverageWeightedMeanOfItsNeighbours)
{
    std::vector<Texel8> texels = RowBetweenTwoCoveredTexels();
    ImageReference image(3, 2, 12, kTexFormatRGBA32, texels.data());
    std::vector<Texel8> output(6);
    ReduceRGBA8Image(image, 0, 1, output.data(), nullptr);
    // Coverages 255 and 51 weigh 1 and 0.2. Red is 200 / 1.2 = 166.7, stored as 166; the coverage
    // is the plain mean 0.6, or 153.
    const uint8_t expected[4] = {166, 83, 41, 153};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(output[1].c[k], expected[k]) << k;
    // Covered texels are kept as they are.
    EXPECT_EQ(output[0].c[0], 200);
    EXPECT_EQ(output[2].c[3], 51);
}

TEST(GITextureOperations, ANeighbourOfAnotherChartDoesNotDilate)
{
    std::vector<Texel8> texels = RowBetweenTwoCoveredTexels();
    ImageReference image(3, 2, 12, kTexFormatRGBA32, texels.data());
    ChartMask* mask = ChartMask::Create(3, 2);
    // Each column is its own chart. The mask has the image's size, as one of another size would be
    // ignored. Texel 1 finds only texel 4 in chart 2, and that is uncovered.
    const int32_t charts[6] = {1, 2, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        mask->data[i] = charts[i];
    std::vector<Texel8> output(6);
    ReduceRGBA8Image(image, 0, 1, output.data(), mask);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(output[1].c[k], 0) << k;
    // The texel below the first one shares its chart and takes it.
    EXPECT_EQ(output[3].c[0], 200);
    ChartMask::Destroy(mask);
}

TEST(GITextureOperations, HalvingAveragesEachTwoByTwoBlockWithATruncatingShift)
{
    std::vector<Texel8> texels(8, Texel8{{2, 2, 2, 255}});
    // The left block's red sums to 1 + 2 + 2 + 2 = 7, and 7 >> 2 is 1.
    texels[0].c[0] = 1;
    // This lies in the right block, whose green sums to 2 + 8 + 2 + 2 = 14 and gives 3.
    texels[3].c[1] = 8;
    ImageReference image(4, 2, 16, kTexFormatRGBA32, texels.data());
    std::vector<Texel8> output(2, Texel8{{9, 9, 9, 9}});
    ReduceRGBA8Image(image, 1, 0, output.data(), nullptr);
    EXPECT_EQ(output[0].c[0], 1);
    EXPECT_EQ(output[0].c[1], 2);
    EXPECT_EQ(output[1].c[1], 3);
    EXPECT_EQ(output[1].c[3], 255);
}

TEST(GITextureOperations, HalfFloatTexelsDilateToFractionalValues)
{
    // Only texel 0 is covered, and in a 2 x 2 image it neighbours all the others. With a weight of
    // 1 they take its values, which half precision holds exactly.
    std::vector<uint16_t> texels(4 * 4, 0);
    texels[0] = FloatToHalfTruncated(0.25f);
    texels[1] = FloatToHalfTruncated(0.5f);
    texels[3] = FloatToHalfTruncated(1.0f);
    ImageReference image(2, 2, 16, uint32_t(17), texels.data());
    std::vector<uint16_t> output(16, 0);
    ReduceRGBAHalfImage(image, 0, 1, output.data(), nullptr);
    for (int texel = 1; texel < 4; ++texel)
    {
        EXPECT_EQ(HalfToFloat(output[texel * 4 + 0]), 0.25f);
        EXPECT_EQ(HalfToFloat(output[texel * 4 + 1]), 0.5f);
        EXPECT_EQ(HalfToFloat(output[texel * 4 + 3]), 1.0f);
    }
}

TEST(GITextureOperations, HalfConversionTruncatesAndOverflowsToInfinity)
{
    // The third row lies just under the next half above 1.0 and must not round up. 65504 is the
    // largest finite half, and the last row is 2^-24, the smallest subnormal.
    const struct
    {
        float value;
        uint16_t half;
    } rows[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {1.0f + 1.0f / 1024.0f * 0.99f, 0x3C00},
        {65504.0f, 0x7BFF},
        {70000.0f, 0x7C00},
        {1e-9f, 0x0000},
        {5.9604645e-8f, 0x0001},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FloatToHalfTruncated(row.value), row.half) << row.value;
}
