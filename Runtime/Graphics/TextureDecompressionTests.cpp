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

// A PVRTC block: the modulation word, then the colour word with colour A in bits 1-15, colour B
// in bits 16-31 and the mode bit; both words little endian.
std::vector<uint8_t> PVRTCBlock(uint32_t modulation, uint32_t colourA, uint32_t colourB, bool mode)
{
    const uint32_t colour = colourB << 16 | colourA << 1 | (mode ? 1u : 0u);
    std::vector<uint8_t> block(8);
    for (int i = 0; i < 4; ++i)
        block[i] = uint8_t(modulation >> (8 * i)), block[4 + i] = uint8_t(colour >> (8 * i));
    return block;
}
uint32_t OpaqueA(uint32_t r5, uint32_t g5, uint32_t b4)
{
    return 1u << 14 | r5 << 9 | g5 << 4 | b4;
}
uint32_t OpaqueB(uint32_t r5, uint32_t g5, uint32_t b5)
{
    return 1u << 15 | r5 << 10 | g5 << 5 | b5;
}
const uint32_t kBlack = OpaqueA(0, 0, 0), kWhite = OpaqueB(31, 31, 31);

std::vector<uint8_t> Repeated(const std::vector<uint8_t>& block, int count)
{
    std::vector<uint8_t> level;
    for (int i = 0; i < count; ++i)
        level.insert(level.end(), block.begin(), block.end());
    return level;
}

// The RGBA texels of a PVRTC level decoded into a destination of exactly its size.
std::vector<uint8_t> DecodePVRTCLevel(uint32_t format, int width, int height, const std::vector<uint8_t>& level)
{
    std::vector<uint8_t> texels(size_t(width) * height * 4 + 4, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, 4, width, height, level.data(), width, height, texels.data()));
    EXPECT_EQ(std::vector<uint8_t>(4, 0xCD), std::vector<uint8_t>(texels.end() - 4, texels.end()));
    texels.resize(texels.size() - 4);
    return texels;
}

std::vector<uint8_t> Texel(const std::vector<uint8_t>& texels, int width, int x, int y)
{
    const size_t at = (size_t(y) * width + x) * 4;
    return std::vector<uint8_t>(texels.begin() + at, texels.begin() + at + 4);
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

TEST(TextureDecompression, PVRTCFourBitModulationWeighsTheTwoColours)
{
    // Texel column x of every block carries modulation value x: weights 0, 3, 5, 8 eighths of B,
    // or 0, 4, 4, 8 in punch-through mode, where value 2 is transparent.
    uint32_t modulation = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            modulation |= x << (2 * (y * 4 + x));
    const struct
    {
        bool punchThrough;
        uint8_t grey[4];
        uint8_t alpha[4];
    } cases[] = {
        {false, {0, 95, 159, 255}, {255, 255, 255, 255}},
        {true, {0, 127, 127, 255}, {255, 255, 0, 255}},
    };
    for (const auto& c : cases)
    {
        const auto texels = DecodePVRTCLevel(33, 8, 8, Repeated(PVRTCBlock(modulation, kBlack, kWhite, c.punchThrough), 4));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t g = c.grey[x % 4];
                ASSERT_EQ((std::vector<uint8_t>{g, g, g, c.alpha[x % 4]}), Texel(texels, 8, x, y)) << x << "," << y;
            }
    }
}

TEST(TextureDecompression, PVRTCColoursBlendBetweenBlockCentresAndWrap)
{
    // A 4 x 4 level is read as 8 x 8: 2 x 2 blocks in Morton order (y's bit lowest), the left
    // column red, the right black. Texel x blends the blocks whose centres lie around it; the
    // first column's left neighbour is the right column, by wrapping.
    const uint32_t red = OpaqueA(31, 0, 0);
    std::vector<uint8_t> level = Repeated(PVRTCBlock(0, red, kWhite, false), 2);
    const std::vector<uint8_t> black = Repeated(PVRTCBlock(0, kBlack, kWhite, false), 2);
    level.insert(level.end(), black.begin(), black.end());
    const auto texels = DecodePVRTCLevel(32, 4, 4, level);
    const uint8_t expected[4] = {127, 191, 255, 191};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ((std::vector<uint8_t>{expected[x], 0, 0, 255}), Texel(texels, 4, x, y)) << x << "," << y;

    // A translucent colour B (ARGB 3444): alpha 7 of 3 bits is 238, the 4-bit channels widen.
    const uint32_t translucent = 7u << 12 | 15u << 8 | 8u << 4 | 0u;
    const auto clear = DecodePVRTCLevel(32, 8, 8, Repeated(PVRTCBlock(0xFFFFFFFFu, kBlack, translucent, false), 4));
    EXPECT_EQ((std::vector<uint8_t>{255, 140, 0, 238}), Texel(clear, 8, 5, 3));
}

TEST(TextureDecompression, PVRTCTwoBitTexelsBetweenStoredOnesAverageTheirNeighbours)
{
    // 2 x 2 identical blocks of 8 x 4 texels. In the interpolating mode the texels with x + y even
    // store 2-bit values (here one value per row); bit 0 clear averages all four neighbours, set
    // with the centre texel's bit 20 clear the horizontal pair, with it set the vertical pair.
    auto stored = [](const uint32_t rows[4]) {
        uint32_t modulation = 0;
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                if (((x + y) & 1) == 0)
                    modulation |= rows[y] << ((y * 8 + x) & ~1u);
        return modulation;
    };
    const struct
    {
        const char* name;
        uint32_t rows[4];
        uint8_t at00, at10, at01;
    } cases[] = {
        {"all four", {2, 1, 2, 1}, 159, 127, 127},
        {"horizontal", {3, 0, 2, 0}, 255, 255, 0},
        {"vertical", {3, 0, 3, 0}, 255, 0, 255},
    };
    for (const auto& c : cases)
    {
        const auto texels = DecodePVRTCLevel(31, 16, 8, Repeated(PVRTCBlock(stored(c.rows), kBlack, kWhite, true), 4));
        EXPECT_EQ(c.at00, Texel(texels, 16, 0, 0)[0]) << c.name;
        EXPECT_EQ(c.at10, Texel(texels, 16, 1, 0)[0]) << c.name;
        EXPECT_EQ(c.at01, Texel(texels, 16, 0, 1)[0]) << c.name;
    }
    // Mode bit clear: one bit per texel, weight 0 or 8 (here the odd columns).
    const auto oneBit = DecodePVRTCLevel(30, 16, 8, Repeated(PVRTCBlock(0xAAAAAAAAu, kBlack, kWhite, false), 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Texel(oneBit, 16, 2, 1));
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Texel(oneBit, 16, 3, 1));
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
