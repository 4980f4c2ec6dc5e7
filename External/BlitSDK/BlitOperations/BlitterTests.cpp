/*
 * Pins down the pixel results of the blit library with small hand-computed images. The conversion
 * tests go below Blitter and call the converter tables and kernels themselves, while the others go
 * through the public operations. Small helpers build byte arrays and tightly packed views, so
 * expected values can be compared as raw bytes. Destinations that must stay unchanged are filled
 * with a known pattern first, and error reports are read back from a console capture that has to
 * exist before the call.
 */
#include "External/BlitSDK/BlitOperations/Blitter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "External/BlitSDK/BlitOperations/BlitterConversion.h"
#include "External/BlitSDK/BlitOperations/PixelFormatDesc.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Converts one row of pixels through the converter of the pair.
std::vector<uint8_t> ConvertRow(uint32_t from, uint32_t to, const std::vector<uint8_t>& pixels)
{
    const uint32_t sourceBytes = GetBytesFromTextureFormat(from), destinationBytes = GetBytesFromTextureFormat(to);
    const size_t count = pixels.size() / sourceBytes;
    // The filler makes bytes that the converter fails to write show up in the comparison.
    std::vector<uint8_t> out(count * destinationBytes, 0xCD);
    FormatConverter converter;
    // A missing converter is recorded with its format pair, and the test goes on to the next
    // statement.
    EXPECT_TRUE(MakeConverter(from, to, converter)) << from << " -> " << to;
    BlitRow row{};
    row.source = pixels.data();
    row.destination = out.data();
    row.sourceBytesPerPixel = uint8_t(sourceBytes);
    row.destinationBytesPerPixel = uint8_t(destinationBytes);
    // Both counts are equal because the row is converted without cropping.
    row.count = count;
    row.sourceWidth = count;
    RunConverter(converter, row);
    return out;
}

// Lays values out in the byte order of the host. Expected words are therefore written as numbers,
// not as separate bytes.
template<typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// The view points into the vector and owns nothing, so the vector must outlive it and must not be
// resized meanwhile. Rows follow each other without padding.
ImageReference View(std::vector<uint8_t>& pixels, int32_t width, int32_t height, uint32_t format)
{
    return ImageReference(width, height, width * int32_t(GetBytesFromTextureFormat(format)), format, pixels.data());
}
}

// One row for each rule: filling of missing channels, rounding, clamping and the route taken. A
// failure names its format pair.
TEST(BlitterConversion, ChannelRulesOfTheDirectAndTwoStageConversions)
{
    struct Case
    {
        uint32_t from, to;
        std::vector<uint8_t> source, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked values: 2 -> 7 widens each nibble 8 to 136, then keeps 17, 34 and 17, which pack to
    // 0x8C51. 18 -> 5 turns -1 and NaN into 0, 0.5 into 128 and 2 into 255. 20 -> 22 uses exponent
    // field 16, where mantissa 256 means 1, 128 means 0.5 and 64 means 0.25. 9 -> 18 passes
    // through 5 and so keeps the high byte alone: 0xFF00 counts as 255.
    const Case cases[] = {
        {5, 1001, {7, 255, 255, 255, 9, 0, 0, 0}, {254, 0}},
        {63, 5, {77}, {255, 77, 255, 255}},
        {1, 5, {99}, {99, 0, 0, 0}},
        {7, 5, Bytes<uint16_t>({0xFFFF, 0x0841}), {255, 255, 255, 255, 255, 8, 8, 8}},
        {2, 7, Bytes<uint16_t>({0xF888}), Bytes<uint16_t>({0x8C51})},
        {18, 5, Bytes<float>({-1.0f, 0.5f, 2.0f, nan}), {255, 0, 255, 255, 255, 128, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255}},
        {6, 9, Bytes<float>({0.5f, 0.1f, 0.2f, 0.3f}), Bytes<uint16_t>({32767})},
        {62, 5, {10, 20}, {255, 10, 20, 255}},
        {1001, 3, {40}, {40, 40, 40}},
        {9, 5, Bytes<uint16_t>({0xAB12}), {255, 0xAB, 0xAB, 0xAB}},
        {9, 6, Bytes<uint16_t>({65535}), Bytes<float>({1.0f, 1.0f, 1.0f, 1.0f})},
        {5, 9, {0, 0x80, 0, 0}, Bytes<uint16_t>({0x8080})},
        {5, 1002, {0x80, 255, 0, 8}, Bytes<uint16_t>({0xFC01})},
        {1002, 5, Bytes<uint16_t>({0x7C00}), {0, 255, 0, 0}},
        {5, 18, {0, 255, 0, 0}, Bytes<float>({255 * 0.003921569f})},
        {5, 15, {0, 255, 0, 0}, Bytes<uint16_t>({0x3C00})},
        {15, 18, Bytes<uint16_t>({0x3555}), Bytes<float>({0.33325195f})},
        {18, 16, Bytes<float>({65520.0f}), Bytes<uint16_t>({0x7C00, 0x3C00})}, // overflow to infinity; missing green is 1
        {20, 22, Bytes<float>({1.0f, 0.5f, 0.25f, 0.0f}), Bytes<uint32_t>({0x80000000u | (64u << 18) | (128u << 9) | 256u})},
        {13, 4, Bytes<uint16_t>({0x1234}), {0x11, 0x22, 0x33, 0x44}},           // two stages through 5
        {9, 18, Bytes<uint16_t>({0xFF00}), Bytes<float>({255 * 0.003921569f})}, // two stages through 5
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ConvertRow(c.from, c.to, c.source)) << c.from << " -> " << c.to;
}

// A null cell means there is no direct conversion, not that the pair is impossible: 15 -> 22 and 9
// -> 18 have none and still convert in two stages. Equal formats have no cell either, as Blit
// copies them.
TEST(BlitterConversion, PairsRunDirectlyThroughTwentyOrThroughFiveOrNotAtAll)
{
    EXPECT_NE(nullptr, FindConversionCell(5, 3));
    EXPECT_EQ(nullptr, FindConversionCell(15, 22));
    EXPECT_EQ(nullptr, FindConversionCell(22, 15));
    EXPECT_NE(nullptr, FindConversionCell(22, 20));
    EXPECT_NE(nullptr, FindConversionCell(15, 20));
    EXPECT_NE(nullptr, FindConversionCell(20, 22));
    EXPECT_EQ(nullptr, FindConversionCell(9, 18));
    EXPECT_EQ(nullptr, FindConversionCell(5, 5));
    FormatConverter converter;
    // Unsupported numbers must fail on either side of the pair, including one far outside the
    // others used here.
    EXPECT_FALSE(MakeConverter(34, 5, converter));
    EXPECT_FALSE(MakeConverter(5, 10, converter));
    EXPECT_FALSE(MakeConverter(5, 2000, converter));
    EXPECT_TRUE(MakeConverter(15, 22, converter));
    // 15 -> 22 goes through float RGBA: the missing green and blue read as 1.
    const std::vector<uint8_t> shared = ConvertRow(15, 22, Bytes<uint16_t>({0x3800}));
    // Red 0.5 is mantissa 128 at exponent field 16, and the filled-in green and blue are 256,
    // which means 1.
    EXPECT_EQ(Bytes<uint32_t>({(16u << 27) | (256u << 18) | (256u << 9) | 128u}), shared);
}

// The bulk kernel may touch memory past the pixels it converts, so a row must have room to spare
// before it is used. Ten pixels give it 8 and leave 2, while nine give it none.
TEST(BlitterConversion, SplitGivesTheBulkKernelWholeChunksInsideTheRow)
{
    const ConversionCell* cell = FindConversionCell(5, 3);
    ASSERT_NE(nullptr, cell);
    // Fatal checks, because the cell and its fields are used directly below.
    ASSERT_NE(nullptr, cell->bulk);
    EXPECT_EQ(4, cell->chunk);
    EXPECT_EQ(4, cell->overAccess);
    EXPECT_EQ(0u, BulkPixelCount(*cell, 7, 4, 3));
    EXPECT_EQ(0u, BulkPixelCount(*cell, 9, 4, 3));
    EXPECT_EQ(8u, BulkPixelCount(*cell, 10, 4, 3));
    EXPECT_EQ(0u, BulkPixelCount(*FindConversionCell(5, 4), 7, 4, 4));
    EXPECT_EQ(8u, BulkPixelCount(*FindConversionCell(5, 4), 11, 4, 4));
}

TEST(BlitterConversion, BulkKernelsMatchTheirScalarKernelsByteForByte)
{
    // A fixed seed repeats the same pixels on each run, so a mismatch can be reproduced.
    std::mt19937 random(71);
    const uint32_t pairs[][2] = {{5, 1}, {5, 3}, {5, 8},    {5, 1000}, {5, 14},    {5, 4},  {5, 63}, {5, 20},   {5, 6},  {1001, 5}, {1001, 3},
                                 {3, 5}, {8, 5}, {1000, 5}, {14, 5},   {14, 1000}, {14, 4}, {4, 5},  {4, 1000}, {63, 5}, {18, 5},   {20, 5}};
    for (const auto& pair : pairs)
    {
        const ConversionCell* cell = FindConversionCell(pair[0], pair[1]);
        // A missing cell ends the whole test, including the pairs after it, since going on would
        // dereference null.
        ASSERT_NE(nullptr, cell) << pair[0] << " -> " << pair[1];
        ASSERT_NE(nullptr, cell->bulk) << pair[0] << " -> " << pair[1];
        const uint32_t sourceBytes = GetBytesFromTextureFormat(pair[0]), destinationBytes = GetBytesFromTextureFormat(pair[1]);
        constexpr uint64_t kCount = 64;
        // Sixteen spare bytes give the bulk kernel room to read past the last pixel, as it is
        // called here without BulkPixelCount limiting it.
        std::vector<uint8_t> source(kCount * sourceBytes + 16);
        for (uint8_t& b : source)
            b = uint8_t(random());
        if (IsFloatLikeBlitFormat(pair[0]))
        {
            // Floats across and beyond [0, 1], with NaN and infinities among them.
            const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0f, 1.0f, 0.5f};
            for (size_t i = 0; i + 4 <= kCount * sourceBytes; i += 4)
            {
                // Yields -1.000 to 1.999 in steps of a thousandth, so both clamps are exercised.
                // Purely random bits would seldom fall within [0, 1].
                float v = float(int32_t(random() % 3000) - 1000) / 1000.0f;
                if (random() % 8 == 0)
                    v = specials[random() % 5];
                std::memcpy(&source[i], &v, 4);
            }
        }
        // Both outputs start as zeros and have the same spare room at the end for writes past the
        // last pixel.
        std::vector<uint8_t> bulk(kCount * destinationBytes + 16, 0), scalar(bulk.size(), 0);
        BlitRow row{};
        row.source = source.data();
        row.sourceBytesPerPixel = uint8_t(sourceBytes);
        row.destinationBytesPerPixel = uint8_t(destinationBytes);
        row.count = kCount;
        row.sourceWidth = kCount;
        row.destination = bulk.data();
        cell->bulk(row);
        row.destination = scalar.data();
        cell->scalar(row);
        // Compares the 64 pixels and leaves out the spare bytes, where the two kernels may differ.
        EXPECT_EQ(0, std::memcmp(bulk.data(), scalar.data(), kCount * destinationBytes)) << pair[0] << " -> " << pair[1];
    }
}

// White loses one step, giving 254, because the fractions are cut before the sum. The last case
// would not be 0 if any product reached 1.
TEST(BlitterConversion, LuminanceWeightsTruncateEachProduct)
{
    EXPECT_EQ(254, BlitLuminance(255, 255, 255));
    EXPECT_EQ(76, BlitLuminance(255, 0, 0));
    EXPECT_EQ(0, BlitLuminance(3, 1, 8));
}

TEST(Blitter, CopiesConvertsAndCropsWithoutScalingInModeZero)
{
    std::vector<uint8_t> source(4 * 4 * 4);
    // Each byte holds its own offset, so a wrong row or column shows directly in the result.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i);
    std::vector<uint8_t> small(2 * 2 * 4, 0);
    // The crop takes two pixels from each of rows 0 and 1: bytes 0 to 7 and, one 16-byte row
    // further on, 16 to 23.
    Blitter::Blit(View(source, 4, 4, 4), View(small, 2, 2, 4), 0);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}), small);
    // Equal sizes in mode 2 copy exactly.
    std::vector<uint8_t> same(source.size(), 0);
    Blitter::Blit(View(source, 4, 4, 4), View(same, 4, 4, 4), 2);
    EXPECT_EQ(source, same);
    // A view without pixels (zero width, negative height, a compressed format) is left alone.
    std::vector<uint8_t> untouched(64, 0xCD);
    Blitter::Blit(View(source, 4, 4, 4), ImageReference(0, 4, 16, 4, untouched.data()), 0);
    Blitter::Blit(View(source, 4, 4, 4), ImageReference(4, -4, 16, 4, untouched.data()), 0);
    Blitter::Blit(View(source, 4, 4, 4), ImageReference(4, 4, 16, 10, untouched.data()), 0);
    EXPECT_EQ(std::vector<uint8_t>(64, 0xCD), untouched);
}

TEST(Blitter, PointAndBilinearScalingOfRows)
{
    std::vector<uint8_t> two = {10, 200};
    std::vector<uint8_t> four(4, 0), three(3, 0);
    // The step is half a pixel and the start a quarter, so the samples at 0.25, 0.75, 1.25 and
    // 1.75 fall into pixels 0, 0, 1 and 1.
    Blitter::Blit(View(two, 2, 1, 63), View(four, 4, 1, 63), 1);
    EXPECT_EQ((std::vector<uint8_t>{10, 10, 200, 200}), four);
    // The ends are kept and the middle sample lies at 0.5: (10 + 200) / 2 = 105.
    Blitter::Blit(View(two, 2, 1, 63), View(three, 3, 1, 63), 2);
    EXPECT_EQ((std::vector<uint8_t>{10, 105, 200}), three);
    std::vector<uint8_t> quad = {10, 21, 100, 151}, half(2, 0);
    // Shrinking samples at 0.5 and 2.5. The averages 15.5 and 125.5 are both cut down, which pins
    // the truncation.
    Blitter::Blit(View(quad, 4, 1, 63), View(half, 2, 1, 63), 2);
    EXPECT_EQ((std::vector<uint8_t>{15, 125}), half);
    // One row upscaled to two repeats it.
    std::vector<uint8_t> tall(2 * 2, 0);
    // With a single source row the vertical step is 0 and the upper and lower rows are the same.
    Blitter::Blit(View(two, 2, 1, 63), View(tall, 2, 2, 63), 2);
    EXPECT_EQ((std::vector<uint8_t>{10, 200, 10, 200}), tall);
}

TEST(Blitter, ScalingBetweenFormatsRunsInAWorkingFormat)
{
    // 9 -> 63 bilinear works in format 5: the high bytes are blended, red stored.
    std::vector<uint8_t> shorts = Bytes<uint16_t>({0x10FF, 0x30FF}), reds(3, 0);
    // The low bytes 0xFF vanish in the conversion to format 5, leaving 0x10 and 0x30 with 0x20
    // between them.
    Blitter::Blit(View(shorts, 2, 1, 9), View(reds, 3, 1, 63), 2);
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x20, 0x30}), reds);
    // 1002 has no bilinear kernel: it scales through 5 with two converters.
    std::vector<uint8_t> packed = Bytes<uint16_t>({0xFC00, 0x801F}), wide(3 * 2, 0);
    // The middle pixel blends opaque red with opaque blue: 255 at half weight gives 127, which
    // narrows to 15, while the alpha bit stays set.
    Blitter::Blit(View(packed, 2, 1, 1002), View(wide, 3, 1, 1002), 2);
    uint16_t middle;
    // Offset 2 is the second of three two-byte pixels, the blended one.
    std::memcpy(&middle, &wide[2], 2);
    EXPECT_EQ(0x8000u | (15u << 10) | 15u, middle);
    // A float image in mode 1 blends bilinearly too.
    std::vector<uint8_t> halves = Bytes<uint16_t>({0x0000, 0x0000, 0x0000, 0x0000, 0x3C00, 0x3C00, 0x3C00, 0x3C00});
    std::vector<uint8_t> blended(3 * 8, 0);
    // Point sampling would return 0 or 1 for the middle pixel; the expected 0x3800 is the half
    // value 0.5.
    Blitter::Blit(View(halves, 2, 1, 17), View(blended, 3, 1, 17), 1);
    std::memcpy(&middle, &blended[8], 2);
    EXPECT_EQ(0x3800, middle);
}

TEST(Blitter, FloatBilinearScalingBetweenDifferentFloatFormatsIsRefused)
{
    std::vector<uint8_t> halves(2 * 2, 0), pairs(4 * 4, 0xCD);
    // Must be created before the blit so that the report is captured.
    TestConsoleCapture console;
    // The widths differ on purpose: at equal size this pair would be remapped and never reach the
    // refusal.
    Blitter::Blit(View(halves, 2, 1, 15), View(pairs, 4, 1, 16), 2);
    EXPECT_NE(std::string::npos, console.GetText().find("Bilinear floating-point blitter is not supported for different pixel formats"));
    // The report alone isn't enough: the pattern shows that no row was written before the refusal.
    EXPECT_EQ(std::vector<uint8_t>(16, 0xCD), pairs);
}

TEST(Blitter, UnconvertiblePairsAreReportedAndLeaveTheDestination)
{
    std::vector<uint8_t> source(16, 1), destination(8, 0xCD);
    TestConsoleCapture console;
    // Equal sizes in mode 0 lead to Remap, which finds no converter and reports the two format
    // numbers.
    Blitter::Blit(View(source, 2, 2, 21), View(destination, 2, 2, 7), 0);
    EXPECT_NE(std::string::npos, console.GetText().find("Remapping between formats 21 -> 7 is not supported"));
    EXPECT_EQ(std::vector<uint8_t>(8, 0xCD), destination);
}

TEST(Blitter, PlacesAtOffsetsClippedAndFlipsWhileCopying)
{
    std::vector<uint8_t> source(16), destination(16, 0);
    for (size_t i = 0; i < 16; ++i)
        source[i] = uint8_t(i);
    // Two columns hang over the left edge, so source columns 2 and 3 land in 0 and 1, and the rest
    // of the destination keeps its zeros.
    Blitter::BlitAt(View(source, 4, 4, 63), View(destination, 4, 4, 63), -2, 0);
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 0, 0, 6, 7, 0, 0, 10, 11, 0, 0, 14, 15, 0, 0}), destination);
    std::vector<uint8_t> flipped(16, 0);
    Blitter::BlitFlipped(View(source, 4, 4, 63), View(flipped, 4, 4, 63), 0);
    EXPECT_EQ((std::vector<uint8_t>{12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}), flipped);
    std::vector<uint8_t> placed(16, 0);
    // One row fits below y = 3. It is the last source row, because the image is flipped before it
    // is clipped.
    Blitter::BlitAtFlipped(View(source, 4, 4, 63), View(placed, 4, 4, 63), 0, 3);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 13, 14, 15}), placed);
}

// In the channel mask, 1 writes colour, 2 writes alpha and 3 both. Channels that aren't selected
// must keep their old bytes.
TEST(Blitter, ClearWritesTheSelectedChannelsIntoEachMask)
{
    struct Case
    {
        uint32_t format;
        ColorRGBA32 color;
        uint32_t channels;
        std::vector<uint8_t> before, after;
    };
    // Selecting a channel the format lacks changes nothing, as with alpha in format 3 or colour in
    // format 1. For format 7, red 31 and green 32 pack to 0xFC00. For format 9, red fills the high
    // byte and the low byte becomes 0, unlike the repeated byte that a conversion from format 5
    // stores.
    const Case cases[] = {
        {4, {10, 20, 30, 40}, 3, {1, 2, 3, 4}, {10, 20, 30, 40}},
        {4, {10, 20, 30, 40}, 1, {1, 2, 3, 4}, {10, 20, 30, 4}},
        {4, {10, 20, 30, 40}, 2, {1, 2, 3, 4}, {1, 2, 3, 40}},
        {7, {255, 128, 0, 9}, 3, {0, 0}, Bytes<uint16_t>({0xFC00})},
        {9, {0xAB, 0, 0, 0}, 3, {0x11, 0x22}, Bytes<uint16_t>({0xAB00})},
        {3, {5, 6, 7, 8}, 2, {1, 2, 3}, {1, 2, 3}},
        {1, {5, 6, 7, 8}, 1, {1}, {1}},
        {1, {5, 6, 7, 8}, 2, {1}, {8}},
        {8, {5, 6, 7, 8}, 1, {1, 2, 3}, {7, 6, 5}},
    };
    for (const Case& c : cases)
    {
        // Works on a copy, since the cases are constant.
        std::vector<uint8_t> pixels = c.before;
        Blitter::Clear(View(pixels, 1, 1, c.format), c.color, c.channels);
        EXPECT_EQ(c.after, pixels) << "format " << c.format << " channels " << c.channels;
    }
    std::vector<uint8_t> floats(16, 0x11);
    TestConsoleCapture console;
    // Clearing a float image is refused with a report, and the sixteen pattern bytes must survive.
    Blitter::Clear(View(floats, 1, 1, 20), ColorRGBA32(1, 2, 3, 4), 3);
    EXPECT_NE(std::string::npos, console.GetText().find("Clearing float images not supported in player"));
    EXPECT_EQ(std::vector<uint8_t>(16, 0x11), floats);
}

TEST(Blitter, FlipReversesRowsKeepingTheMiddleRowAndRowPadding)
{
    std::vector<uint8_t> pixels = {1, 2, 0xEE, 3, 4, 0xEE, 5, 6, 0xEE};
    // One two-byte pixel in a three-byte row leaves a padding byte, here 0xEE, at each row end.
    // With three rows the outer two swap and the middle one stays.
    Blitter::FlipVertical(ImageReference(1, 3, 3, 15, pixels.data()));
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 0xEE, 3, 4, 0xEE, 1, 2, 0xEE}), pixels);
    std::vector<uint8_t> single = {1, 2};
    // A single row has no partner to swap with and must come back unchanged, without its pixels
    // being reversed.
    Blitter::FlipVertical(ImageReference(2, 1, 2, 63, single.data()));
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), single);
}
