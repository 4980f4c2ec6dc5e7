// The CPU pixel operations of 2D textures, over a recording device (read-back against a real
// device is in the OpenGL ES tests).
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Graphics/Texture2DTestSupport.h"

using Texture2DPixelsTest = Texture2DCPUTest;

// Writes a level, fails to read it with one entry too few, then reads it back with exactly enough.
TEST_F(Texture2DPixelsTest, Pixels32OfALevelNeedABufferOfItsSize)
{
    Texture2D& texture = Make(256, 256, kTexFormatRGBA32);
    std::vector<ColorRGBA32> colors(65536);
    // The two bytes of the index go to red and green, so all 65536 texels differ and a shifted or
    // swapped one is noticed: texel 257 is (1, 1, 7, 255).
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 7, 255);
    ASSERT_TRUE(texture.SetPixels32(colors.data(), int32_t(colors.size()), 0));

    std::vector<ColorRGBA32> read(65536);
    {
        // The inner scope ends the capture before the successful read.
        ScopedLogCapture capture;
        EXPECT_FALSE(texture.GetPixels32(0, read.data(), 65535));
        EXPECT_EQ(std::vector<std::string>{"GetPixels32 failed: insufficent pixel buffer size (65535), must be at least 256 x 256"},
                  Messages(capture));
    }
    ASSERT_TRUE(texture.GetPixels32(0, read.data(), 65536));
    EXPECT_TRUE(std::equal(colors.begin(), colors.end(), read.begin(), [](const ColorRGBA32& a, const ColorRGBA32& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }));
}

TEST_F(Texture2DPixelsTest, ACompressedLevelIsRaisedToItsBlockBeforeTheBufferCheck)
{
    // Mip 7 of 256 x 256 DXT5 is 2 x 2, read as one 4 x 4 block.
    Texture2D& texture = Make(256, 256, 12, Texture2D::kMipChain);
    // 256 halves eight times to reach 1, which makes nine levels, so mip 7 is a valid one and the
    // size check is what refuses the first call.
    ASSERT_EQ(9, texture.GetMipmapCount());
    std::vector<ColorRGBA32> read(16);
    ScopedLogCapture capture;
    // The result is not looked at; the message shows which size the buffer was held against.
    texture.GetPixels32(7, read.data(), 15);
    EXPECT_EQ(std::vector<std::string>{"GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"}, Messages(capture));
    // The capture spans both calls, so the one entry still counted below is the one from the 15
    // entry buffer.
    texture.GetPixels32(7, read.data(), 16);
    EXPECT_EQ(1u, capture.GetEntries().size()) << "16 entries pass the size check";
}

TEST_F(Texture2DPixelsTest, Pixels32AreRefusedForFormatsTheyCannotBeWrittenTo)
{
    Texture2D& half = Make(4, 4, 17);
    std::vector<ColorRGBA32> colors(16);
    ScopedLogCapture capture;
    // The count and the block below would fit a 4 x 4 texture, which leaves the format as the only
    // reason to refuse. Both methods must give the same text, each time they are called.
    EXPECT_FALSE(half.SetPixels32(colors.data(), 16, 0));
    EXPECT_FALSE(half.SetPixels32Block(0, 0, 2, 2, colors.data(), 0));
    const std::string expected =
        "SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on GraphicsFormat RGBA16 SFloat (48)";
    EXPECT_EQ((std::vector<std::string>{expected, expected}), Messages(capture));
}

TEST_F(Texture2DPixelsTest, Pixels32BlocksAndCountsAreChecked)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    std::vector<ColorRGBA32> colors(16, ColorRGBA32(1, 2, 3, 4));
    ScopedLogCapture capture;
    // One colour short, then a block ending at column 5 of 4, then one starting before column 0:
    // three different causes that share one message.
    EXPECT_FALSE(texture.SetPixels32(colors.data(), 15, 0));
    EXPECT_FALSE(texture.SetPixels32Block(3, 0, 2, 2, colors.data(), 0));
    EXPECT_FALSE(texture.SetPixels32Block(-1, 0, 2, 2, colors.data(), 0));
    const std::string count = "SetPixels32 called with invalid number of pixels in the array";
    EXPECT_EQ((std::vector<std::string>{count, count, count}), Messages(capture));

    // Taken after the refused calls, so the difference belongs to the accepted block alone.
    const int32_t before = texture.GetUpdateCount();
    // Covers columns 2 to 3 and rows 1 to 2. The texel at (3, 2) is therefore its far corner, and
    // (1, 2) lies just left of it and must keep the value it had, which also shows that the
    // refused calls wrote nothing.
    ASSERT_TRUE(texture.SetPixels32Block(2, 1, 2, 2, colors.data(), 0));
    EXPECT_EQ(before + 1, texture.GetUpdateCount());
    ColorRGBA32 texel;
    ASSERT_TRUE(texture.GetPixels32Rect(3, 2, 1, 1, 0, 0, &texel));
    EXPECT_EQ(3, texel.b);
    ASSERT_TRUE(texture.GetPixels32Rect(1, 2, 1, 1, 0, 0, &texel));
    EXPECT_EQ(0xCD, texel.b) << "outside the block";
}

TEST_F(Texture2DPixelsTest, RectanglesOfFloatColoursAreCheckedInOrder)
{
    Texture2D& texture = Make(8, 4, kTexFormatRGBA32, Texture2D::kMipChain);
    const std::vector<ColorRGBAf> colors(8, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    ColorRGBAf read[8];
    ScopedLogCapture capture;
    // The level count is itself one past the last valid mip, and in the next call image 1 is one
    // past the only image.
    EXPECT_FALSE(texture.GetPixels(0, 0, 2, 2, texture.GetMipmapCount(), 0, read));
    EXPECT_FALSE(texture.SetPixels(0, 0, 2, 2, colors.data(), 8, 0, 1));
    EXPECT_EQ((std::vector<std::string>{"Invalid mip level", "SetPixels called on an undefined image (valid values are 0 - 0"}), Messages(capture));

    const int32_t before = texture.GetUpdateCount();
    // Columns 2 to 5 do not fit in 4. The rectangle is refused after the update count was raised,
    // which is why the count has grown by two once the next call succeeds.
    EXPECT_FALSE(texture.SetPixels(2, 1, 4, 2, colors.data(), 8, 1, 0)) << "mip 1 is 4 x 2";
    ASSERT_TRUE(texture.SetPixels(0, 0, 4, 2, colors.data(), 8, 1, 0));
    EXPECT_EQ(before + 2, texture.GetUpdateCount());
    // Reads the last two texels of the second row, so a wrong row length or level offset would
    // show.
    ASSERT_TRUE(texture.GetPixels(2, 1, 2, 1, 1, 0, read));
    EXPECT_EQ(1.0f, read[0].r);
    EXPECT_EQ(0.0f, read[1].g);
}

TEST_F(Texture2DPixelsTest, AnUnreadableTextureAnswersWhiteAndSaysSoOnce)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    texture.SetName("page");
    // Gives up the CPU copy of the pixels, which later reads then miss. It is done before the
    // capture starts, so only messages of the reads are compared.
    texture.Apply(false, true);
    ScopedLogCapture capture;
    ColorRGBAf pixels[4];
    EXPECT_TRUE(texture.GetPixels(0, 0, 0, 10, 0, 0, pixels)) << "an empty rectangle succeeds before the readability check";
    // Two calls, each answered with white, against a single expected message: the second one is
    // suppressed as a repeat for the same texture.
    for (int i = 0; i < 2; ++i)
    {
        const ColorRGBAf white = texture.GetPixelBilinear(0, 0.5f, 0.5f);
        EXPECT_TRUE(white.r == 1.0f && white.g == 1.0f && white.b == 1.0f && white.a == 1.0f);
    }
    EXPECT_EQ(std::vector<std::string>{"Texture 'page' is not readable, the texture memory can not be accessed from scripts. You can make the "
                                       "texture readable in the Texture Import Settings."},
              Messages(capture));
}

TEST_F(Texture2DPixelsTest, ReadPixelsChecksItsTargetAndClipsTheRectangle)
{
    // Without this the format check would refuse the calls that are meant to reach the image check
    // and the device.
    Allow(kTexFormatRGBA32, kFormatUsageBitReadPixels);
    Texture2D& texture = Make(128, 64, kTexFormatRGBA32);
    // Keeps the report about reading the system frame buffer outside a frame out of the expected
    // messages.
    m_Device.SetInsideFrame(true);
    {
        ScopedLogCapture capture;
        // Column 128 is one past the last of 128. The calls after it try a negative row, a
        // negative width and an image that does not exist.
        EXPECT_FALSE(texture.ReadPixels(0, 0, 0, 10, 10, 128, 0, 0));
        EXPECT_FALSE(texture.ReadPixels(0, 0, 0, 10, 10, 0, -1, 0));
        EXPECT_FALSE(texture.ReadPixels(0, 0, 0, -1, 10, 0, 0, 0));
        EXPECT_FALSE(texture.ReadPixels(1, 0, 0, 10, 10, 0, 0, 0));
        EXPECT_EQ((std::vector<std::string>{"Trying to read pixels out of bounds",
                                            "Trying to read pixels out of bounds",
                                            "Negative read pixels rectangle width|height",
                                            "ReadPixels called on undefined image 1 (valid values are 0 - 0"}),
                  Messages(capture));
    }
    // Leaves only the two reads below in the record.
    m_Device.m_Calls.clear();
    // The source cut turns x -10, width 100 into x 0, width 90, and the height of 200 is cut to
    // the texture's 64. In the second call 28 columns and 4 rows remain right of and above (100,
    // 60).
    texture.ReadPixels(0, -10, 5, 100, 200, 0, 0, 0);
    texture.ReadPixels(0, 0, 0, 100, 10, 100, 60, 0);
    EXPECT_EQ((std::vector<std::string>{"ReadbackImage(0, 5, 90, 64)", "ReadbackImage(0, 0, 28, 4)"}), m_Device.m_Calls);
}

TEST_F(Texture2DPixelsTest, ReadPixelsNeedsAReadableFormatAndNamesIt)
{
    Texture2D& half = Make(4, 4, 17);
    m_Device.SetInsideFrame(true);
    ScopedLogCapture capture;
    // Format 17 was not allowed on the device, and the rectangle is valid, so the format check
    // answers. The message pairs the graphics format's name with the texture format's number, 17,
    // where the one of SetPixels32 prints 48.
    EXPECT_FALSE(half.ReadPixels(0, 0, 0, 4, 4, 0, 0, 0));
    EXPECT_EQ(std::vector<std::string>{"Texture2D: Unsupported texture format for ReadPixels (RGBA16 SFloat, 17). Use "
                                       "SystemInfo.IsFormatSupported(format, FormatUsage.ReadPixels) to check supported formats"},
              Messages(capture));
}
