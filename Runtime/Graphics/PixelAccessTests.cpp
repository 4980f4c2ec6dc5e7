/*
 * Pins down how texels are packed, unpacked, wrapped, blended and copied in rectangles, using
 * small byte buffers whose expected values can be worked out by hand. Formats are passed as plain
 * numbers. Single-texel calls come first, and the last test then uses them as the reference for
 * whole-row rectangle conversion. Refused calls are judged by their console text, and by the
 * return value where there is one, so a TestConsoleCapture must be alive before such a call is
 * made.
 */
#include "Runtime/Graphics/PixelAccess.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// One ETC1 block in individual mode with both halves of colour (r, g, b) in 4 bits and every
// texel at modifier +2: texels read ((r * 17) + 2, (g * 17) + 2, (b * 17) + 2).
std::vector<uint8_t> FlatETCBlock(uint8_t r, uint8_t g, uint8_t b)
{
    // Each of the first three bytes repeats one 4-bit channel for the two halves, so arguments
    // must stay within 0 to 15. The zero fourth byte picks individual mode and modifier table 0
    // for both halves, and the zero selector bytes pick that table's first entry, +2, for all 16
    // texels.
    return {uint8_t(r << 4 | r), uint8_t(g << 4 | g), uint8_t(b << 4 | b), 0, 0, 0, 0, 0};
}
}

TEST(PixelAccess, TexelsRoundTripThroughEveryWritableFormat)
{
    const ColorRGBAf color(0.2f, 0.6f, 1.0f, 0.4f);
    struct Case
    {
        uint32_t format;
        float tolerance;
        bool green; // the format stores green
    };
    // Tolerances follow the storage step: 1/500 is just over half of a 1/255 step, so a correctly
    // rounded 8-bit channel passes and one that is a whole step off fails. A tolerance of 0
    // demands exact equality.
    const Case cases[] = {{2, 1 / 30.0f, true},
                          {3, 1 / 500.0f, true},
                          {4, 1 / 500.0f, true},
                          {5, 1 / 500.0f, true},
                          {6, 0, true},
                          {7, 1 / 60.0f, true},
                          {8, 1 / 500.0f, true},
                          {9, 1e-5f, false},
                          {13, 1 / 30.0f, true},
                          {14, 1 / 500.0f, true},
                          {15, 1e-3f, false},
                          {16, 1e-3f, true},
                          {17, 1e-3f, true},
                          {18, 0, false},
                          {19, 0, true},
                          {20, 0, true},
                          {22, 1 / 250.0f, true},
                          {23, 0, true},
                          {62, 1 / 500.0f, true},
                          {63, 1 / 500.0f, false},
                          {1000, 1 / 500.0f, true},
                          {1002, 1 / 60.0f, true}};
    for (const Case& c : cases)
    {
        // Sixteen bytes hold four 32-bit floats. Zeroing them on each pass keeps one format's
        // bytes from helping the next one pass.
        uint8_t texel[16] = {};
        SetPixelFloatToFormat(texel, color, c.format);
        const ColorRGBAf back = GetPixelFloatFromFormat(texel, c.format);
        EXPECT_NEAR(color.r, back.r, c.tolerance) << c.format;
        // A format without green must read it back as 1, not 0.
        EXPECT_NEAR(c.green ? color.g : 1.0f, back.g, c.tolerance) << c.format;
    }
    // These two formats are checked by their stored byte: 0.4 * 255 = 102 for format 1, and a
    // rounded weighted sum of red, green and blue for 1001, 0.526 * 255 + 0.5 = 134.6, stored as
    // 134.
    uint8_t alpha = 0;
    SetPixelFloatToFormat(&alpha, color, 1);
    EXPECT_EQ(102, alpha);
    SetPixelFloatToFormat(&alpha, color, 1001);
    EXPECT_EQ(uint8_t((0.299f * 0.2f + 0.587f * 0.6f + 0.114f) * 255 + 0.5f), alpha);
}

TEST(PixelAccess, PackingRulesOfSingleTexels)
{
    uint8_t texel[4] = {};
    // The 8-bit path puts the byte in the upper half of the word and leaves the lower half zero,
    // 255 * 256 = 65280, whereas the float path below scales 1 to the full 65535. The two writers
    // are therefore not interchangeable for format 9.
    SetPixel32ToFormat(texel, ColorRGBA32(255, 0, 0, 0), 9);
    uint16_t word;
    std::memcpy(&word, texel, 2);
    EXPECT_EQ(65280, word);
    SetPixelFloatToFormat(texel, ColorRGBAf(1, 0, 0, 0), 9);
    std::memcpy(&word, texel, 2);
    EXPECT_EQ(65535, word);
    EXPECT_EQ(ColorRGBAf(65535 / 65535.0f, 1, 1, 1), GetPixelFloatFromFormat(texel, 9));
    // The alpha bit of 1002: from 0.5 up, and from byte 128 up.
    SetPixelFloatToFormat(texel, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 1002);
    // A single alpha bit can only expand to 0 or 255, so the threshold value itself must already
    // read as fully opaque.
    EXPECT_EQ(255, GetPixel32FromFormat(texel, 1002).a);
    SetPixel32ToFormat(texel, ColorRGBA32(0, 0, 0, 128), 1002);
    EXPECT_EQ(255, GetPixel32FromFormat(texel, 1002).a);
    SetPixel32ToFormat(texel, ColorRGBA32(0, 0, 0, 127), 1002);
    EXPECT_EQ(0, GetPixel32FromFormat(texel, 1002).a);
    SetPixel32ToFormat(texel, ColorRGBA32(100, 50, 200, 0), 1001);
    EXPECT_EQ(82, texel[0]); // 29.9 + 29.35 + 22.8, truncated
    TestConsoleCapture console;
    // The setter returns nothing, so the console line is the only sign that the format was
    // refused.
    SetPixel32ToFormat(texel, ColorRGBA32(1, 2, 3, 4), 10);
    EXPECT_NE(std::string::npos, console.GetText().find("Unsupported TextureFormat(10) for SetPixel operations."));
}

TEST(PixelAccess, SingleTexelsWrapOrClampAndBilinearHasNoHalfTexelOffset)
{
    const uint8_t row[4] = {10, 20, 30, 40};
    // Column -1 repeats to column 3, the 40, while clamping holds it at column 0. Column 9 further
    // down repeats to 9 - 2 * 4 = 1, the 20.
    EXPECT_EQ(40 / 255.0f, GetImagePixel(row, 4, 1, 63, false, false, -1, 0).r);
    EXPECT_EQ(10 / 255.0f, GetImagePixel(row, 4, 1, 63, true, true, -1, 0).r);
    EXPECT_EQ(20 / 255.0f, GetImagePixel(row, 4, 1, 63, false, false, 9, 0).r);
    const uint8_t square[4] = {0, 100, 200, 50};
    EXPECT_EQ(0.0f, GetImagePixelBilinear(square, 2, 2, 63, false, false, 0, 0).r);
    // u = 0.5 lands on column 1 exactly: repeat blends in nothing of column 0.
    EXPECT_FLOAT_EQ(100 / 255.0f, GetImagePixelBilinear(square, 2, 2, 63, false, false, 0.5f, 0).r);
    // 0.25 * 2 = 0.5 lies halfway between columns 0 and 1, giving (0 + 100) / 2 = 50. A half-texel
    // offset would shift this sample onto column 0 and return 0.
    EXPECT_FLOAT_EQ(50 / 255.0f, GetImagePixelBilinear(square, 2, 2, 63, false, false, 0.25f, 0).r);
}

TEST(PixelAccess, RectanglesReportTheirFaults)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    ColorRGBAf out[16];
    TestConsoleCapture console;
    // This rectangle breaks both the left and the right bound, since -1 + 8 = 7 exceeds 4. Only
    // the right-hand fault may be reported, which the absence check below confirms.
    EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, 4, -1, 0, 8, 1, out));
    EXPECT_NE(std::string::npos, console.GetText().find("Texture rectangle is out of bounds (-1 + 8 > 4)"));
    EXPECT_EQ(std::string::npos, console.GetText().find("(-1 < 0)"));
    console.Clear();
    EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, 4, 0, 0, 0, 1, out));
    EXPECT_NE(std::string::npos, console.GetText().find("Width and height must be positive"));
    console.Clear();
    // Format 13 can be read one texel at a time, as the round trip shows, yet rectangle reads
    // refuse it.
    EXPECT_FALSE(GetImagePixels(pixels.data(), 2, 2, 13, 0, 0, 1, 1, out));
    EXPECT_NE(std::string::npos, console.GetText().find("Unsupported TextureFormat(13) for GetPixel operations."));
    console.Clear();
    EXPECT_FALSE(GetImagePixels(pixels.data(), 8, 8, 10, 0, 0, 4, 4, out));
    EXPECT_NE(std::string::npos,
              console.GetText().find("Cannot access pixel data of compressed texture formats which cannot be partially decompressed"));
    EXPECT_TRUE(GetImagePixels(pixels.data(), 4, 4, 4, 1, 2, 3, 2, out));
    // Index 5 is the last of the 3 x 2 texels, so the read has to fill the output through to its
    // end.
    EXPECT_EQ(ColorRGBAf(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 9 / 255.0f), out[5]);

    std::vector<uint8_t> target(4 * 4 * 4, 0);
    const ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 0)};
    console.Clear();
    // The array size counts colours, not bytes: 2 * 2 = 4 are needed and 3 are announced.
    EXPECT_FALSE(SetImagePixels(target.data(), 4, 4, 4, 0, 0, 2, 2, 3, colors));
    EXPECT_NE(std::string::npos, console.GetText().find("Array size must be at least width*height"));
    EXPECT_FALSE(SetImagePixels(target.data(), 4, 4, 4, 3, 0, 2, 2, 4, colors));
    EXPECT_NE(std::string::npos, console.GetText().find("Texture rectangle is out of bounds"));
    EXPECT_FALSE(SetImagePixels(target.data(), 4, 4, 34, 0, 0, 2, 2, 4, colors));
    EXPECT_NE(std::string::npos, console.GetText().find("Unsupported TextureFormat(34) for SetPixel operations."));
    // All three refusals must come before the first write, leaving the target untouched.
    EXPECT_EQ(std::vector<uint8_t>(64, 0), target);
    EXPECT_TRUE(SetImagePixels(target.data(), 4, 4, 4, 2, 2, 2, 2, 4, colors));
    ColorRGBA32 read[4];
    EXPECT_TRUE(GetImagePixels32(target.data(), 4, 4, 4, 2, 2, 2, 2, read));
    // Colours run row by row, so the fourth one lands on texel (3, 3), the far corner of the
    // image. Its zero alpha must survive next to full colour.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), read[3]);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), GetPixel32FromFormat(target.data(), 4));
}

TEST(PixelAccess, CompressedTexelsDecodeOnlyTheirBlock)
{
    // An 8 x 4 ETC level of two blocks; the second one holds the texel read.
    std::vector<uint8_t> level = FlatETCBlock(1, 2, 3);
    const std::vector<uint8_t> second = FlatETCBlock(8, 4, 2);
    level.insert(level.end(), second.begin(), second.end());
    // Column 5 falls in the second block, whose bytes start at offset 8. Its red is 8 * 17 + 2 =
    // 138.
    const ColorRGBAf texel = GetImagePixel(level.data(), 8, 4, 34, false, false, 5, 1);
    EXPECT_EQ(ColorRGBAf(138 / 255.0f, 70 / 255.0f, 36 / 255.0f, 1.0f), texel);
    ColorRGBA32 rectangle[4];
    // Columns 3 and 4 straddle the block border, so one row of the rectangle takes its texels from
    // two different blocks.
    EXPECT_TRUE(GetImagePixels32(level.data(), 8, 4, 34, 3, 0, 2, 2, rectangle));
    EXPECT_EQ(ColorRGBA32(19, 36, 53, 255), rectangle[0]);
    EXPECT_EQ(ColorRGBA32(138, 70, 36, 255), rectangle[1]);
    // Whole blocks only for PVRTC: a single texel cannot be read.
    TestConsoleCapture console;
    // A refused single read still returns a colour, opaque white, so callers cannot detect the
    // failure from the value alone.
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetImagePixel(level.data(), 8, 8, 32, false, false, 0, 0));
    EXPECT_NE(std::string::npos, console.GetText().find("Unsupported TextureFormat(32) for GetPixel operations."));
}

// Rectangles of RGBA32 and ARGB32 convert whole rows at once: every byte value reads as the
// single texel reads it, and floats outside [0, 1], between steps and NaN write as the single
// texel writes them, in a rectangle inside a wider image, of a width that the row writer's
// groups of four texels divide and of one that leaves three.
TEST(PixelAccess, FourByteRectanglesConvertAsSingleTexels)
{
    // The rectangle leaves columns free on both sides and row 0 above it, so a wrong row stride or
    // start offset shows up as a mismatch.
    constexpr int32_t kWidth = 70, kHeight = 5, kX = 3, kY = 1, kBlockHeight = 4;
    const float floats[] = {-1.0f, 0.0f, 0.5f / 255.0f, 0.3f, 0.5f, 127.5f / 255.0f, 1.0f, 2.0f, std::nanf("")};
    for (const int32_t kBlockWidth : {64, 63})
        for (uint32_t format : {4u, 5u})
        {
            std::vector<uint8_t> image(size_t(kWidth) * kHeight * 4);
            // Because 7 is odd, any 256 consecutive bytes hold each value once, and a row of 64
            // texels is exactly that long.
            for (size_t i = 0; i < image.size(); ++i)
                image[i] = uint8_t(i * 7);
            std::vector<ColorRGBAf> block(size_t(kBlockWidth) * kBlockHeight);
            ASSERT_TRUE(GetImagePixels(image.data(), kWidth, kHeight, format, kX, kY, kBlockWidth, kBlockHeight, block.data()));
            for (int32_t row = 0; row < kBlockHeight; ++row)
                for (int32_t column = 0; column < kBlockWidth; ++column)
                {
                    const ColorRGBAf single = GetPixelFloatFromFormat(&image[(size_t(kY + row) * kWidth + kX + column) * 4], format);
                    const ColorRGBAf& read = block[size_t(row) * kBlockWidth + column];
                    // Comparing bits rather than values allows no rounding difference between the
                    // row path and the single-texel path.
                    EXPECT_EQ(0, std::memcmp(&single, &read, sizeof single)) << format << " " << row << " " << column;
                }

            // Nine values share no factor with four, so red and alpha bring each value, NaN
            // included, to each position within a group of four. Alpha runs four entries ahead of
            // red: texel 0 pairs -1 with 0.5.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = ColorRGBAf(floats[i % 9], floats[(i / 9) % 9], floats[(i / 81) % 9], floats[(i + 4) % 9]);
            // Both copies start from the same image, so the final comparison of the whole buffers
            // also catches bytes written outside the rectangle.
            std::vector<uint8_t> written = image, expected = image;
            ASSERT_TRUE(
                SetImagePixels(written.data(), kWidth, kHeight, format, kX, kY, kBlockWidth, kBlockHeight, int32_t(block.size()), block.data()));
            for (int32_t row = 0; row < kBlockHeight; ++row)
                for (int32_t column = 0; column < kBlockWidth; ++column)
                    SetPixelFloatToFormat(
                        &expected[(size_t(kY + row) * kWidth + kX + column) * 4], block[size_t(row) * kBlockWidth + column], format);
            EXPECT_EQ(expected, written) << format;
        }
}
