#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// ETC2 punch-through block in differential mode, colour 16 in every 5-bit channel, every texel at
// index 2 (most significant index bits set); the opaque flag is bit 33.
std::vector<uint8_t> PunchThroughBlock(bool opaque)
{
    return {0x80, 0x80, 0x80, uint8_t(opaque ? 0x02 : 0x00), 0xFF, 0xFF, 0x00, 0x00};
}

// Crunch header fields: signature, header size 33, size, levels and faces, format and user data.
std::vector<uint8_t> CrunchHeader(uint32_t userData0)
{
    std::vector<uint8_t> header(40, 0);
    header[0] = 'H', header[1] = 'x', header[3] = 33;
    header[13] = 4, header[15] = 4, header[16] = 1, header[17] = 1, header[18] = 0;
    header[28] = uint8_t(userData0);
    return header;
}
}

TEST(TextureDecompression, ETCLevelsWriteOnlyTheDestinationsTexels)
{
    // 6 x 6 texels: 2 x 2 blocks of one flat colour (individual mode, modifier +2).
    const std::vector<uint8_t> block = {0x88, 0x44, 0x22, 0, 0, 0, 0, 0};
    std::vector<uint8_t> level;
    for (int i = 0; i < 4; ++i)
        level.insert(level.end(), block.begin(), block.end());
    std::vector<uint8_t> texels(6 * 6 * 4 + 8, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(45, 4, 6, 6, level.data(), 6, 6, texels.data()));
    for (int i = 0; i < 36; ++i)
        ASSERT_EQ((std::vector<uint8_t>{138, 70, 36, 255}), std::vector<uint8_t>(texels.begin() + 4 * i, texels.begin() + 4 * i + 4)) << i;
    EXPECT_EQ(std::vector<uint8_t>(8, 0xCD), std::vector<uint8_t>(texels.end() - 8, texels.end()));
    // RGB565 output keeps the top bits.
    std::vector<uint8_t> packed(16 * 2, 0);
    EXPECT_TRUE(DecompressNativeTextureFormat(34, 7, 4, 4, block.data(), 4, 4, packed.data()));
    EXPECT_EQ(uint8_t(((138 >> 3) << 11 | (70 >> 2) << 5 | (36 >> 3)) & 0xFF), packed[0]);
    // An output format the ETC decoder does not write: handled, nothing written.
    std::vector<uint8_t> untouched(64, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(34, 3, 4, 4, block.data(), 4, 4, untouched.data()));
    EXPECT_EQ(std::vector<uint8_t>(64, 0xCD), untouched);
}

TEST(TextureDecompression, PunchThroughIndexTwoIsTransparentUnlessOpaque)
{
    std::vector<uint8_t> clear(64, 0xCD), opaque(64, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(46, 4, 4, 4, PunchThroughBlock(false).data(), 4, 4, clear.data()));
    EXPECT_TRUE(DecompressNativeTextureFormat(46, 4, 4, 4, PunchThroughBlock(true).data(), 4, 4, opaque.data()));
    EXPECT_EQ(std::vector<uint8_t>(64, 0), clear);
    EXPECT_EQ((std::vector<uint8_t>{130, 130, 130, 255}), std::vector<uint8_t>(opaque.begin(), opaque.begin() + 4));
}

TEST(TextureDecompression, EACChannelsAndUnhandledFormats)
{
    // Base 100, multiplier 0: every texel is the base.
    const std::vector<uint8_t> eac = {100, 0x0B, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::vector<uint8_t> red(16, 0), rgba(64, 0);
    EXPECT_TRUE(DecompressNativeTextureFormat(41, 63, 4, 4, eac.data(), 4, 4, red.data()));
    EXPECT_EQ(std::vector<uint8_t>(16, 100), red);
    EXPECT_TRUE(DecompressNativeTextureFormat(41, 4, 4, 4, eac.data(), 4, 4, rgba.data()));
    EXPECT_EQ((std::vector<uint8_t>{100, 0, 0, 255}), std::vector<uint8_t>(rgba.begin() + 60, rgba.end()));
    // Multiplier 1 with table 0: the texel at index 7 (0b111, first texel) adds 14.
    const std::vector<uint8_t> scaled = {100, 0x10, 0xE0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(DecompressNativeTextureFormat(41, 63, 4, 4, scaled.data(), 4, 4, red.data()));
    EXPECT_EQ(114, red[0]);
    EXPECT_EQ(97, red[4]); // index 0: -3
    std::vector<uint8_t> untouched(64, 0xCD);
    EXPECT_FALSE(DecompressNativeTextureFormat(42, 4, 4, 4, eac.data(), 4, 4, untouched.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(44, 4, 4, 4, eac.data(), 4, 4, untouched.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(10, 4, 4, 4, eac.data(), 4, 4, untouched.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(4, 4, 4, 4, eac.data(), 4, 4, untouched.data()));
    EXPECT_EQ(std::vector<uint8_t>(64, 0xCD), untouched);
}

TEST(TextureDecompression, ASTCGoesThroughTheCodecStandInAsMagenta)
{
    const std::vector<uint8_t> blocks(4 * 16, 0x5A);
    std::vector<uint8_t> texels(10 * 10 * 4 + 4, 0xCD);
    TestConsoleCapture console;
    EXPECT_TRUE(DecompressNativeTextureFormat(50, 4, 10, 10, blocks.data(), 10, 10, texels.data()));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ((std::vector<uint8_t>{255, 0, 255, 255}), std::vector<uint8_t>(texels.begin() + 4 * i, texels.begin() + 4 * i + 4)) << i;
    EXPECT_EQ(std::vector<uint8_t>(4, 0xCD), std::vector<uint8_t>(texels.end() - 4, texels.end()));
    EXPECT_NE(std::string::npos, console.GetText().find("ASTC"));
    console.Clear();
    ReportASTCInternalError("astc.cpp", 12);
    EXPECT_NE(std::string::npos, console.GetText().find("ASTCenc: Internal error: File=astc.cpp Line=12\n"));
}

TEST(TextureDecompression, CrunchDataIsRefusedWithItsReason)
{
    struct Case
    {
        std::vector<uint8_t> data;
        const char* message;
    };
    const Case cases[] = {
        {std::vector<uint8_t>(40, 7), "Failed getting crunch texture info."},
        {CrunchHeader(0), "The texture could not be loaded because it has been encoded with an older version of Crunch."},
        {CrunchHeader(1), "Failed unpacking crunch mip level."},
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        uint32_t size = uint32_t(c.data.size()), format = 28;
        EXPECT_EQ(nullptr, DecompressCrunchTexture(c.data.data(), size, format, 1, 4, 4, 1, kMemTexture, 0));
        EXPECT_NE(std::string::npos, console.GetText().find(c.message)) << c.message;
    }
}

TEST(TextureDecompression, WholeImagesConvertBetweenGraphicsFormats)
{
    // RGBA8 UNorm (8) into graphics format 88, whose texture format is 5 (A, R, G, B): two images.
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> out(8, 0);
    ConvertImages(kFormatRGBA8_UNorm, rgba.data(), 88, out.data(), 1, 1, 2);
    EXPECT_EQ((std::vector<uint8_t>{4, 1, 2, 3, 8, 5, 6, 7}), out);
}
