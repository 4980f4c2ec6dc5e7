/*
 * Checks the image views, owned images, blits, mip chains and edge padding on small pictures whose
 * results can be worked out by hand. Each test builds its own pixels, runs one operation and
 * compares bytes or pointers, so the tests share no state. Formats are given by number: 4 and 20
 * have four channels per pixel (bytes and floats), 63 has a single byte. The resampler is reached
 * only through high-quality blits, not called directly.
 */
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Narrows each value to a byte. The array is a temporary, so its data() may be used only within
// the same full expression, as the memcpy and memcmp calls do.
std::array<uint8_t, 4> Bytes4(int a, int b, int c, int d)
{
    return {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
}

// Reads four floats per pixel, so it suits four-channel float images only. Going through GetRowPtr
// leaves out any bytes between the rows.
std::vector<float> Floats(const ImageReference& image)
{
    std::vector<float> values;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        const float* row = reinterpret_cast<const float*>(image.GetRowPtr(y));
        values.insert(values.end(), row, row + image.GetWidth() * 4);
    }
    return values;
}
}

TEST(Image, ViewsOfInvalidShapesHaveNoPixelsAndTakeNoBlits)
{
    uint8_t pixels[64] = {};
    // One case per way to be invalid: zero width, negative height, and two numbers (10 and 1001)
    // just outside the accepted format ranges. The pointer passed in is real each time, so a null
    // result comes from the shape check.
    EXPECT_EQ(nullptr, ImageReference(0, 4, 16, 4, pixels).GetImageData());
    EXPECT_EQ(nullptr, ImageReference(4, -1, 16, 4, pixels).GetImageData());
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, 10, pixels).GetImageData());
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, 1001, pixels).GetImageData());
    EXPECT_TRUE(ImageReference(4, 4, 16, 1000, pixels).IsValidImage());
    // The source is all sevens and the target all zeros, so a single byte written through the
    // invalid view would show.
    std::vector<uint8_t> source(64, 7);
    ImageReference invalid(4, 4, 16, 10, pixels);
    invalid.BlitImage(ImageReference(4, 4, 16, 4, source.data()), BLIT_BILINEAR_SCALE);
    EXPECT_EQ(std::vector<uint8_t>(64, 0), std::vector<uint8_t>(pixels, pixels + 64));
    Image empty(0, 8, 4);
    EXPECT_EQ(nullptr, empty.GetImageData());
}

TEST(Image, ClipClampsTheOriginAndCutsAtTheEdges)
{
    Image image(16, 16, 4);
    // The origin moves from -5 to 0 but the width stays 10; it isn't reduced by the five columns
    // that lay outside.
    const ImageReference clipped = image.ClipImage(-5, 0, 10, 4);
    EXPECT_EQ(10, clipped.GetWidth());
    EXPECT_EQ(4, clipped.GetHeight());
    EXPECT_EQ(image.GetImageData(), clipped.GetImageData());
    // 16 - 12 leaves 4 columns and 16 - 14 leaves 2 rows.
    const ImageReference corner = image.ClipImage(12, 14, 10, 10);
    EXPECT_EQ(4, corner.GetWidth());
    EXPECT_EQ(2, corner.GetHeight());
    EXPECT_EQ(image.GetRowPtr(14) + 12 * 4, corner.GetImageData());
    // An origin past the right edge leaves a width of 0, which makes the view invalid and so drops
    // its pixel pointer.
    const ImageReference outside = image.ClipImage(20, 0, 4, 4);
    EXPECT_EQ(0, outside.GetWidth());
    EXPECT_EQ(nullptr, outside.GetImageData());
}

TEST(Image, MipChainsHalveEachLevelDownToOne)
{
    // Levels of 8, 4, 2 and 1 one-byte pixels lie end to end, starting at bytes 0, 8, 12 and 14.
    std::vector<uint8_t> chain(8 + 4 + 2 + 1, 0);
    for (int i = 0; i < 8; ++i)
        chain[i] = uint8_t(i * 10);
    // Level 0 holds 0, 10, up to 70. Pairs average to 5, 25, 45, 65, then to 15 and 55, then to
    // 35.
    CreateMipMap(chain.data(), 1, 8, 1, 4, 63);
    EXPECT_EQ((std::vector<uint8_t>{5, 25, 45, 65}), std::vector<uint8_t>(chain.begin() + 8, chain.begin() + 12));
    EXPECT_EQ((std::vector<uint8_t>{15, 55}), std::vector<uint8_t>(chain.begin() + 12, chain.begin() + 14));
    EXPECT_EQ(35, chain[14]);

    // Depth 3: slices 0 and 1 are averaged byte by byte, slice 2 is left out.
    std::vector<uint8_t> volume(2 * 2 * 3 * 2 + 2, 0);
    for (int slice = 0; slice < 3; ++slice)
        for (int i = 0; i < 4; ++i)
        {
            // Slices 0 and 1 hold different bits, so the average tells bytes from packed channels:
            // the low bytes 0x00 and 0xFF give 0x7F, the high bytes 0xF8 and 0x07 give 0x7F too.
            // Any trace of 0x1234 would mean that slice 2 was read.
            const uint16_t texel = slice == 0 ? 0xF800 : slice == 1 ? 0x07FF : 0x1234;
            std::memcpy(&volume[size_t(slice * 4 + i) * 2], &texel, 2);
        }
    CreateMipMap(volume.data(), 2, 2, 3, 2, 7);
    uint16_t averaged;
    // Level 0 takes 2 * 2 * 3 texels of 2 bytes, so the only texel of level 1 starts at byte 24.
    std::memcpy(&averaged, &volume[24], 2);
    EXPECT_EQ(uint16_t((((0x00 + 0xFF) >> 1)) | (((0xF8 + 0x07) >> 1) << 8)), averaged);

    // The capture has to exist before the call whose message it is to catch.
    TestConsoleCapture console;
    CreateMipMap(chain.data(), 0, 8, 1, 4, 63);
    EXPECT_NE(std::string::npos, console.GetText().find("Invalid width (0) or height (8) used for creating mipmaps."));
}

TEST(Image, HighQualityBlitsConvertSameSizesExactlyAndResampleOthers)
{
    Image source(4, 4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            std::memcpy(source.GetRowPtr(y) + x * 4, Bytes4(uint8_t(x * 60), uint8_t(y * 60), 7, uint8_t(x + y)).data(), 4);
    // Same size, other format: the first three bytes of each pixel must survive unchanged, so the
    // softening filters can't have run.
    Image same(4, 4, 3);
    same.BlitImage(source, BLIT_HIGH_QUALITY_SCALE);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(0, std::memcmp(source.GetRowPtr(y) + x * 4, same.GetRowPtr(y) + x * 3, 3)) << x << "," << y;

    // A constant image stays constant through the resampler; the flip turns the result over.
    Image flat(8, 8, 4);
    flat.ClearImage(ColorRGBA32(10, 20, 30, 40));
    Image smaller(3, 5, 4);
    smaller.BlitImage(flat, BLIT_HIGH_QUALITY_SCALE);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(0, std::memcmp(smaller.GetRowPtr(y) + x * 4, Bytes4(10, 20, 30, 40).data(), 4));
    // The ramp differs in every row, so a missing flip would show. The later check that row 0 is
    // darker than row 3 rules out two constant results that match by accident.
    Image gradient(1, 8, 1), up(1, 4, 1), down(1, 4, 1);
    for (int32_t y = 0; y < 8; ++y)
        gradient.GetRowPtr(y)[0] = uint8_t(y * 30);
    up.BlitImage(gradient, BLIT_HIGH_QUALITY_SCALE);
    BlitImage(down, 0, 0, gradient, false, BLIT_HIGH_QUALITY_SCALE, true);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(up.GetRowPtr(y)[0], down.GetRowPtr(3 - y)[0]);
    EXPECT_LT(up.GetRowPtr(0)[0], up.GetRowPtr(3)[0]);
    // A format with no working format of the resampler (R8): nothing is written.
    Image red(1, 8, 63), untouched(1, 4, 63);
    // The nines mark the target: if the refused blit wrote anything to row 2, the value read back
    // would change.
    untouched.ClearImage(ColorRGBA32(9, 9, 9, 9));
    untouched.BlitImage(red, BLIT_HIGH_QUALITY_SCALE);
    EXPECT_EQ(9, untouched.GetRowPtr(2)[0]);
}

TEST(Image, FloatDownscalesNeverUndershootTheSmallestSourceValue)
{
    // A fixed seed gives the same picture on every run.
    std::mt19937 random(9);
    Image source(16, 16, 20);
    float smallest = 1e9f;
    for (int32_t y = 0; y < 16; ++y)
    {
        float* row = reinterpret_cast<float*>(source.GetRowPtr(y));
        // 64 floats are 16 pixels of four channels. i / 4 is the pixel, so all four channels share
        // the diagonal stripes of 8.0; the rest lies between 0.25 and 0.349.
        for (int32_t i = 0; i < 64; ++i)
        {
            // Sharp edges: what makes a kernel with negative lobes ring below the minimum.
            row[i] = ((i / 4 + y) % 3 == 0) ? 8.0f : 0.25f + float(random() % 100) / 1000.0f;
            smallest = std::min(smallest, row[i]);
        }
    }
    Image destination(5, 7, 20);
    destination.BlitImage(source, BLIT_HIGH_QUALITY_SCALE);
    const std::vector<float> values = Floats(destination);
    // Weights that are non-negative and add up to 1 bound the result on both sides, so the largest
    // value is checked as well.
    EXPECT_GE(*std::min_element(values.begin(), values.end()), smallest);
    EXPECT_LE(*std::max_element(values.begin(), values.end()), 8.0f);
}

TEST(Image, ReshapingKeepsOrReplacesTheBuffer)
{
    Image image(8, 8, 4);
    uint8_t* const first = image.GetImageData();
    // 4x4 at four bytes needs 64 of the 256 bytes already held, and without exactSize the buffer
    // stays where it is.
    image.SetImage(4, 4, 4, false);
    EXPECT_EQ(first, image.GetImageData());
    EXPECT_EQ(16, image.GetRowBytes());
    image.SetImage(4, 4, 63, false);
    EXPECT_EQ(4, image.GetRowBytes());
    image.ClearImage(ColorRGBA32(9, 0, 0, 0));
    // A one-channel 9 becomes 9, 255, 255, 255: the channels the source lacks are filled with 255.
    image.ReformatImage(2, 2, 4, BLIT_SCALE);
    EXPECT_EQ(8, image.GetRowBytes());
    EXPECT_EQ(0, std::memcmp(image.GetImageData(), Bytes4(9, 255, 255, 255).data(), 4));
    Image copy;
    copy.SetImage(image, false);
    // Two rows of two four-byte pixels, 16 bytes in all.
    EXPECT_EQ(0, std::memcmp(copy.GetImageData(), image.GetImageData(), 16));
    copy.SetImage(0, 4, 4, true);
    EXPECT_EQ(nullptr, copy.GetImageData());
}

TEST(Image, PaddingReplicatesTheLastUsedColumnAndRow)
{
    // The used part is 1, 2 over 3, 4 in a 3x3 view. Column 2 repeats 2 and 4, and row 2 repeats
    // the padded row 1, so the corner becomes 4.
    std::vector<uint8_t> pixels = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    ImageReference view(3, 3, 3, 63, pixels.data());
    view.PadImageEdges(2, 2);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}), pixels);
}
