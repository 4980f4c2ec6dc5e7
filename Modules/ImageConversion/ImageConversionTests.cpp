// Encoding textures to PNG, JPEG, TGA and EXR, and loading PNG and JPEG bytes into textures;
// every written file is read back with the library's own reader.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageConversionBindings.h"
#include "Modules/ImageConversion/Texture2D_EncodeTo.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2DTestSupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// What ReadPng hands back. The colour type is held apart because the pixels are converted to RGBA
// whatever the file stores, so they cannot show whether it had an alpha channel. Empty rgba means
// the read failed.
struct PngPicture
{
    int colorType = -1;
    uint32_t width = 0, height = 0;
    // RGBA rows, top row first, as libpng's simplified reader gives them.
    Bytes rgba;
};

// Reads the colour type straight from the file, then lets libpng decode the rest. A failure
// returns with rgba empty, which the callers' size check catches.
PngPicture ReadPng(const dynamic_array<uint8_t>& file)
{
    PngPicture picture;
    // The colour type is byte 25: 8 bytes of signature, 4 of chunk length, 4 of "IHDR", 4 of
    // width, 4 of height and 1 of bit depth come before it. Shorter input has no such byte.
    if (file.size() < 26)
        return picture;
    picture.colorType = file[25];
    png_image image;
    // libpng's simplified reader needs a zeroed struct with the version filled in before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
        return picture;
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0)
        picture.rgba.clear();
    return picture;
}

// RGB scanlines, top first, through libjpeg's memory source.
Bytes ReadJpeg(const dynamic_array<uint8_t>& file, int& width, int& height)
{
    // The standard error manager exits the process on a libjpeg error, so this helper is for files
    // expected to be valid; a broken one ends the whole test run. The manager must be in place
    // before jpeg_create_decompress, which can already report through it.
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // The output colour space can be chosen only between reading the header and starting the
    // decompression; the output size is settled once decompression has started.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    Bytes rows(size_t(width) * height * 3);
    while (info.output_scanline < info.output_height)
    {
        // libjpeg advances output_scanline as it delivers rows, so the row address has to be
        // worked out afresh on each pass.
        JSAMPROW row = rows.data() + size_t(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

// A PNG file written with libpng itself: rows top first, in the colour type's own layout.
struct PngSpec
{
    uint32_t width = 2, height = 2;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // One entry per row, each holding at least the packed row size, since libpng reads that many
    // bytes from it. Two RGB pixels take 6 bytes at 8 bits and 12 at 16 bits; two grey pixels at 4
    // bits share 1 byte.
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    // Alpha values for the palette entries, in palette order; empty writes no tRNS chunk.
    Bytes transparency;
    // Zero writes no gAMA chunk.
    double gamma = 0.0;
};

// libpng's write callback: the io pointer is the byte vector that MakePng registered, and each
// call adds to its end.
void AppendPngBytes(png_structp png, png_bytep data, size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Builds the file in memory from the spec. A libpng error jumps back to the setjmp below, and the
// result is then an empty vector.
Bytes MakePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
    // The header fields go in first because png_set_PLTE looks at the colour type. The optional
    // chunks must be set before png_write_info, which writes out what the info struct holds.
    png_set_IHDR(
        png, info, spec.width, spec.height, spec.bitDepth, spec.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    if (spec.gamma > 0.0)
        png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    for (const Bytes& row : spec.rows)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

class ImageConversionTest : public Texture2DCPUTest
{
protected:
    // Texel (x, y) of memory is (40 y, 200 - 40 y, 30 + x, 255 - 10 y), each clamped to 0-255.
    static int32_t Byte(int32_t value) { return std::clamp(value, 0, 255); }
    static ColorRGBAf RowColor(int32_t x, int32_t y)
    {
        return ColorRGBAf(Byte(40 * y) / 255.0f, Byte(200 - 40 * y) / 255.0f, Byte(30 + x) / 255.0f, Byte(255 - 10 * y) / 255.0f);
    }
    // Replaces the whole of level 0. Red rises by 40 a row, so a test can tell from one red byte
    // which memory row it came from, up to the clamp at row 7.
    static void Fill(Texture2D& texture)
    {
        const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
        std::vector<ColorRGBAf> colors;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                colors.push_back(RowColor(x, y));
        ASSERT_TRUE(texture.SetPixels(0, 0, width, height, colors.data(), int32_t(colors.size()), 0, 0));
    }
    // Rows below the middle blue, the others red: a picture JPEG keeps apart row by row.
    static void FillHalves(Texture2D& texture)
    {
        const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
        std::vector<ColorRGBAf> colors;
        for (int32_t y = 0; y < height; ++y)
            colors.insert(colors.end(), width, y < height / 2 ? ColorRGBAf(0, 0, 1, 1) : ColorRGBAf(1, 0, 0, 1));
        ASSERT_TRUE(texture.SetPixels(0, 0, width, height, colors.data(), int32_t(colors.size()), 0, 0));
    }
    // The texture's CPU pixels as a copy, or an empty vector when it holds none.
    static Bytes LevelBytes(const Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetSharedTextureData();
        return data != nullptr ? Bytes(data->GetData(), data->GetData() + data->GetImageSize()) : Bytes();
    }
};
}

// Formats 4 and 5 must give an RGBA file and the other three an RGB one. The decoded size is 48
// bytes in both cases, as ReadPng expands to RGBA, so only the colour type tells them apart.
TEST_F(ImageConversionTest, PngColourTypeFollowsTheTexturesAlpha)
{
    struct Row
    {
        int32_t format;
        int colorType;
    };
    const Row rows[] = {
        {3, PNG_COLOR_TYPE_RGB}, {4, PNG_COLOR_TYPE_RGBA}, {5, PNG_COLOR_TYPE_RGBA}, {63, PNG_COLOR_TYPE_RGB}, {15, PNG_COLOR_TYPE_RGB}};
    for (const Row& row : rows)
    {
        Texture2D& texture = Make(3, 4, row.format);
        Fill(texture);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(EncodeTo(texture, file, kTexEncodePNG, 0)) << row.format;
        const PngPicture picture = ReadPng(file);
        EXPECT_EQ(row.colorType, picture.colorType) << row.format;
        ASSERT_EQ(3u * 4u * 4u, picture.rgba.size()) << row.format;
        // The file's first row is the last row in memory (y = 3): red 120.
        EXPECT_NEAR(120, picture.rgba[0], 1) << row.format;
        // Index (3 * 3) * 4 skips three file rows of three RGBA pixels, landing on the fourth and
        // last row, where red is 40 * 0 = 0.
        EXPECT_NEAR(0, picture.rgba[(3 * 3) * 4], 1) << row.format << ": the last file row is memory row 0";
    }
}

TEST_F(ImageConversionTest, PngIsWrittenAtTheFastestZlibLevel)
{
    Texture2D& texture = Make(16, 16, 4);
    Fill(texture);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(EncodeTo(texture, file, kTexEncodePNG, 0));
    // The zlib header of the first IDAT chunk: deflate, and FLEVEL 0 (the fastest level, 1).
    const std::string text(file.begin(), file.end());
    // The chunk's data follows its four-letter type, so idat + 4 is the first zlib header byte,
    // with the method in its low four bits, and idat + 5 is the second, with the level in its top
    // two.
    const size_t idat = text.find("IDAT");
    ASSERT_NE(std::string::npos, idat);
    EXPECT_EQ(8, file[idat + 4] & 0x0F);
    EXPECT_EQ(0, file[idat + 5] & 0xC0);
}

TEST_F(ImageConversionTest, JpegStartsWithTheLastRowAndClampsItsQuality)
{
    Texture2D& texture = Make(16, 16, 4);
    FillHalves(texture);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ScriptingExceptionPtr exception = nullptr;
    ASSERT_TRUE(ImageConversionBindings::EncodeToJPG(&texture, 75, file, &exception));
    int width = 0, height = 0;
    const Bytes rows = ReadJpeg(file, width, height);
    ASSERT_EQ(16, width);
    ASSERT_EQ(16, height);
    EXPECT_NEAR(255, rows[0], 16) << "the first scanline is memory row 15";
    EXPECT_NEAR(0, rows[size_t(15) * 16 * 3], 16) << "the last scanline is memory row 0";

    // Encodes the same texture by one of two routes: through the binding, which clamps the
    // quality, or straight through EncodeTo with a quality already in range.
    auto encoded = [&](int32_t quality, bool clamped) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (clamped)
            EXPECT_TRUE(ImageConversionBindings::EncodeToJPG(&texture, quality, bytes, &exception));
        else
            EXPECT_TRUE(EncodeTo(texture, bytes, kTexEncodeJPG, quality));
        return Bytes(bytes.begin(), bytes.end());
    };
    // -10 must give the same bytes as 0, and 250 the same as 100. The comparison of 0 with 100
    // shows that quality changes the file at all; without it an ignored quality would pass too.
    EXPECT_EQ(encoded(0, false), encoded(-10, true));
    EXPECT_EQ(encoded(100, false), encoded(250, true));
    EXPECT_NE(encoded(0, false), encoded(100, false));
    EXPECT_EQ(nullptr, exception);
}

TEST_F(ImageConversionTest, ALargeJpegArrivesThroughTheStagingBuffer)
{
    Texture2D& texture = Make(512, 512, 3);
    ImageReference level;
    ASSERT_TRUE(texture.GetWritableImageReference(level, 0, 0));
    uint32_t seed = 1;
    // Pseudo-random bytes compress badly, which with quality 100 pushes the file past 65535 bytes.
    // The 32-bit seed wraps by design, and its top byte is used because the low bits of such a
    // generator repeat quickly.
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512 * 3; ++x)
            level.GetRowPtr(y)[x] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(EncodeTo(texture, file, kTexEncodeJPG, 100));
    ASSERT_GT(file.size(), 65535u);
    int width = 0, height = 0;
    // Reading the file back to its last scanline gives 512 * 512 * 3 = 786432 bytes, so the pieces
    // must have been joined into a file libjpeg accepts.
    EXPECT_EQ(size_t(512) * 512 * 3, ReadJpeg(file, width, height).size());
}

TEST_F(ImageConversionTest, ALibjpegErrorFailsTheWriteInsteadOfEndingTheProcess)
{
    // Wider than JPEG's 65500 pixels: libjpeg refuses it in jpeg_start_compress.
    std::vector<uint8_t> row(70000 * 3, 0x80);
    dynamic_array<uint8_t> output(kMemTempAlloc);
    EXPECT_FALSE(WriteJPEG(row.data(), 70000, 1, 70000 * 3, 75, output, &AppendToByteArray));
    // A width of zero is an error to libjpeg as well, so it takes the same failure route.
    EXPECT_FALSE(WriteJPEG(row.data(), 0, 1, 0, 75, output, &AppendToByteArray));

    Texture2D& texture = Make(2, 2, 4);
    ScopedLogCapture capture;
    // 7 matches no TextureEncodeFormat value, so no encoder runs and the label in the message is
    // the fallback text.
    EXPECT_FALSE(EncodeTo(texture, output, 7, 0));
    EXPECT_EQ(std::vector<std::string>{"Failed to encode to <Unknown 'TextureEncodeFormat' value>"}, Messages(capture));
}

TEST_F(ImageConversionTest, TgaKeepsTheMemoryOrderWithABottomLeftOrigin)
{
    Texture2D& texture = Make(3, 2, 4);
    Fill(texture);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(EncodeTo(texture, file, kTexEncodeTGA, 0));
    // An 18-byte header, then 3 * 2 pixels of 4 bytes: 42 in all, so the pixels are not compressed
    // and nothing follows them.
    ASSERT_EQ(18u + 3 * 2 * 4, file.size());
    // Header bytes: 2 is uncompressed true colour, 12 and 14 are the low bytes of width and
    // height, 16 is the bits per pixel, and a clear bit 5 in byte 17 puts the origin at the bottom
    // left.
    EXPECT_EQ(2, file[2]);
    EXPECT_EQ(3, file[12]);
    EXPECT_EQ(2, file[14]);
    EXPECT_EQ(32, file[16]);
    EXPECT_EQ(0, file[17]);
    // Memory row 0 first, as BGRA.
    EXPECT_EQ(30, file[18]);
    EXPECT_EQ(200, file[19]);
    EXPECT_EQ(0, file[20]);
    EXPECT_EQ(255, file[21]);
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(3, width);
    EXPECT_EQ(2, height);
    // stb_image returns the top row first and so turns a bottom-left file over: memory row 1 has
    // red 40, and one row of 3 * 4 bytes later comes memory row 0 with red 0.
    EXPECT_EQ(40, pixels[0]) << "the reader's top row is memory row 1";
    EXPECT_EQ(0, pixels[3 * 4]);
    stbi_image_free(pixels);
}

TEST_F(ImageConversionTest, ExrOfAHalfTextureWritesItsChannelsAsHalves)
{
    Texture2D& texture = Make(2, 2, 17);
    // Memory row 0 holds the first pair and row 1 the second. A half stores each of these values
    // exactly, so the checks below can compare for equality.
    const ColorRGBAf colors[4] = {{0.25f, 0.5f, 1.0f, 0.75f}, {0.25f, 0.5f, 1.0f, 0.75f}, {2.0f, 4.0f, 8.0f, 1.0f}, {2.0f, 4.0f, 8.0f, 1.0f}};
    ASSERT_TRUE(texture.SetPixels(0, 0, 2, 2, colors, 4, 0, 0));
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(EncodeTo(texture, file, kTexEncodeEXR, 0));

    EXRVersion version;
    ASSERT_EQ(TINYEXR_SUCCESS, ParseEXRVersionFromMemory(&version, file.data(), file.size()));
    EXRHeader header;
    InitEXRHeader(&header);
    const char* error = nullptr;
    ASSERT_EQ(TINYEXR_SUCCESS, ParseEXRHeaderFromMemory(&header, &version, file.data(), file.size(), &error));
    ASSERT_EQ(4, header.num_channels);
    // EXR keeps its channels in alphabetical order, which is why red is images[3] and alpha
    // images[0] further down.
    const char* names[4] = {"A", "B", "G", "R"};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_STREQ(names[c], header.channels[c].name);
        EXPECT_EQ(TINYEXR_PIXELTYPE_HALF, header.pixel_types[c]);
        // Asks tinyexr to widen the halves to floats. It has to be set before the image is loaded,
        // or the float pointers below would read half data.
        header.requested_pixel_types[c] = TINYEXR_PIXELTYPE_FLOAT;
    }
    EXPECT_EQ(TINYEXR_COMPRESSIONTYPE_NONE, header.compression_type);
    EXRImage image;
    InitEXRImage(&image);
    ASSERT_EQ(TINYEXR_SUCCESS, LoadEXRImageFromMemory(&image, &header, file.data(), file.size(), &error));
    const float* red = reinterpret_cast<const float*>(image.images[3]);
    const float* alpha = reinterpret_cast<const float*>(image.images[0]);
    EXPECT_EQ(2.0f, red[0]) << "the top row (memory row 1) comes first";
    // Index 2 is the first pixel of the second row, as each channel is its own 2 x 2 plane; that
    // row is memory row 0.
    EXPECT_EQ(0.25f, red[2]);
    EXPECT_EQ(0.75f, alpha[3]);
    FreeEXRImage(&image);
    FreeEXRHeader(&header);

    Texture2D& bytes = Make(2, 2, 4);
    ScopedLogCapture capture;
    EXPECT_FALSE(EncodeTo(bytes, file, kTexEncodeEXR, 0));
    // Just one message: the HDR check returns at once, without the general "Failed to encode"
    // report.
    EXPECT_EQ(std::vector<std::string>{"Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format."},
              Messages(capture));
}

TEST_F(ImageConversionTest, CompressedAndEmptyTexturesAreNotEncoded)
{
    Texture2D& dxt5 = Make(4, 4, 12);
    Texture2D& empty = Make(4, 4, 4);
    // Without its pixel store the texture has no image to refer to, so the encode stops before any
    // writer is called.
    empty.SetSharedTextureData(nullptr);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ScriptingExceptionPtr exception = nullptr;
    ScopedLogCapture capture;
    EXPECT_FALSE(ImageConversionBindings::EncodeToPNG(&dxt5, file, &exception));
    EXPECT_FALSE(EncodeTo(empty, file, kTexEncodePNG, 0));
    EXPECT_FALSE(ImageConversionBindings::EncodeToPNG(nullptr, file, &exception));
    // Three failures but two messages: a null texture is turned down silently, with neither a log
    // line nor an exception. The extra parentheses keep the commas in the braces from splitting
    // the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.",
                                        "Unable to retrieve image reference"}),
              Messages(capture));
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(nullptr, exception);
}

TEST_F(ImageConversionTest, PngAndJpegLoadIntoTheirOwnFormatsTopRowLast)
{
    // A 2 x 2 RGB file: top row red, green; bottom row blue, white.
    PngSpec spec;
    spec.rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}};
    const Bytes png = MakePng(spec);
    Texture2D& texture = Make(1, 1, 4);
    // The texture starts as 1 x 1 in format 4, so the load has to change both its size and its
    // format.
    ASSERT_TRUE(LoadImageIntoTexture(texture, png.data(), png.size(), 0, false));
    EXPECT_EQ(5, texture.GetStoredTextureFormat());
    // Memory row 0 is the file's bottom row, blue then white; row 1 is red then green. Each texel
    // is A, R, G, B, so blue reads 255, 0, 0, 255.
    EXPECT_EQ((Bytes{255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0}), LevelBytes(texture))
        << "ARGB, alpha 255, the file's top row in memory row 1";

    dynamic_array<uint8_t> jpeg(kMemTempAlloc);
    Texture2D& source = Make(8, 8, 3);
    FillHalves(source);
    ASSERT_TRUE(EncodeTo(source, jpeg, kTexEncodeJPG, 100));
    ASSERT_TRUE(LoadImageIntoTexture(texture, jpeg.data(), jpeg.size(), 0, false));
    EXPECT_EQ(3, texture.GetStoredTextureFormat());
    const Bytes rgb = LevelBytes(texture);
    ASSERT_EQ(192u, rgb.size());
    // A row is 8 * 3 = 24 bytes, so 7 * 24 is the start of memory row 7, in the red half. Encoder
    // and decoder each turn the rows over, and the two cancel out.
    EXPECT_NEAR(255, rgb[7 * 24], 16) << "the round trip keeps the row order";
    EXPECT_NEAR(0, rgb[0], 16);
}

TEST_F(ImageConversionTest, PngVariantsAreExpandedToEightBitArgb)
{
    struct Row
    {
        const char* what;
        PngSpec spec;
        Bytes firstTexel; // memory row 0 (the file's last row), column 0: A, R, G, B
    };
    PngSpec grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 4;
    // Two 4-bit pixels share a byte, the left one in the high half. In the last row that is 0xA,
    // and 10 * 255 / 15 = 170.
    grey.rows = {{0x0F}, {0xA0}};
    PngSpec palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    palette.transparency = {128, 255};
    // Rows hold palette indices. The last row starts with index 0: colour 10, 20, 30 with the
    // first tRNS value, 128, as its alpha.
    palette.rows = {{1, 1}, {0, 1}};
    PngSpec deep;
    deep.bitDepth = 16;
    // 16-bit samples are stored high byte first, and the 8-bit result is within one of that high
    // byte: 0xABCD becomes about 0xAB.
    deep.rows = {Bytes(12, 0x11), {0xAB, 0xCD, 0x12, 0x34, 0xFE, 0xDC, 0, 0, 0, 0, 0, 0}};
    PngSpec gamma;
    gamma.gamma = 1.0 / 2.2;
    gamma.rows = {Bytes(6, 128), Bytes(6, 128)};
    // The exponent is 1 / (file gamma * 2.0), here 1.1, which takes 128 down to about 119.
    const double corrected = 255.0 * std::pow(128.0 / 255.0, 1.0 / ((1.0 / 2.2) * 2.0));
    const uint8_t g = uint8_t(std::lround(corrected));
    const Row rows[] = {
        {"grey 4-bit", grey, {255, 170, 170, 170}},
        {"palette with tRNS", palette, {128, 10, 20, 30}},
        {"16-bit", deep, {255, 0xAB, 0x12, 0xFE}},
        {"gAMA", gamma, {255, g, g, g}},
    };
    for (const Row& row : rows)
    {
        const Bytes file = MakePng(row.spec);
        Texture2D& texture = Make(1, 1, 4);
        ASSERT_TRUE(LoadImageIntoTexture(texture, file.data(), file.size(), 0, false)) << row.what;
        ASSERT_EQ(5, texture.GetStoredTextureFormat()) << row.what;
        const Bytes level = LevelBytes(texture);
        ASSERT_GE(level.size(), 4u) << row.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(row.firstTexel[i], level[i], 1) << row.what << " byte " << i;
    }
    // Makes sure the gamma case proves something: were the corrected value 128, a decoder ignoring
    // gAMA would pass.
    EXPECT_NE(128, g);
}

TEST_F(ImageConversionTest, UndecodableBytesLeaveTheErrorImage)
{
    PngSpec wide;
    // A well-formed PNG whose only trouble is its width, so it fails on the size range and logs a
    // message of its own before the common one.
    wide.width = 16385;
    wide.height = 1;
    wide.rows = {Bytes(16385 * 3, 0)};
    const Bytes wideFile = MakePng(wide);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    // Starts with 0xFF like a JPEG, but 0xD8 does not follow, so there is no start-of-image
    // marker.
    const Bytes badJpeg = {0xFF, 0x00, 0x12, 0x34};
    // The full 8-byte PNG signature with two bytes after it, too few for even a chunk length.
    const Bytes badPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
    struct Row
    {
        const char* what;
        const Bytes* data;
        std::vector<std::string> messages;
    };
    const std::string error = "The image data could not be decoded as PNG or JPEG: the texture holds the 8 x 8 error image";
    const Row rows[] = {
        {"GIF", &gif, {error}},
        {"empty", nullptr, {error}},
        {"bad JPEG", &badJpeg, {error}},
        {"bad PNG", &badPng, {error}},
        {"too wide", &wideFile, {"Texture has out of range width / height", error}},
    };
    for (const Row& row : rows)
    {
        Texture2D& texture = Make(4, 4, 4);
        ScopedLogCapture capture;
        const uint8_t* data = row.data != nullptr ? row.data->data() : nullptr;
        // The load returns true even though decoding failed, so a caller cannot tell from the
        // result; the log and the 8 x 8 picture are the signs.
        EXPECT_TRUE(LoadImageIntoTexture(texture, data, row.data != nullptr ? row.data->size() : 0, 0, false)) << row.what;
        EXPECT_EQ(row.messages, Messages(capture)) << row.what;
        EXPECT_EQ(3, texture.GetStoredTextureFormat()) << row.what;
        EXPECT_EQ(8, texture.GetDataWidth()) << row.what;
        EXPECT_EQ(Bytes(std::begin(kErrorImageRGB), std::end(kErrorImageRGB)), LevelBytes(texture)) << row.what;
    }
}

TEST_F(ImageConversionTest, ATruncatedJpegCompletesWithSuppliedEndMarkers)
{
    Texture2D& source = Make(64, 64, 3);
    Fill(source);
    dynamic_array<uint8_t> jpeg(kMemTempAlloc);
    ASSERT_TRUE(EncodeTo(source, jpeg, kTexEncodeJPG, 90));
    Texture2D& texture = Make(1, 1, 4);
    ASSERT_TRUE(LoadImageIntoTexture(texture, jpeg.data(), jpeg.size() * 2 / 3, 0, false));
    // The width is the check that counts: the error image is also in format 3, but it is 8 wide,
    // so 64 shows that the JPEG itself was decoded.
    EXPECT_EQ(64, texture.GetDataWidth());
    EXPECT_EQ(3, texture.GetStoredTextureFormat());
}

TEST_F(ImageConversionTest, ALoadIntoTheSameSizeAndFormatKeepsTheTexture)
{
    PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.rows = std::vector<Bytes>(4, Bytes(12, 7));
    const Bytes file = MakePng(spec);
    // Same size and format as the decoded PNG (4 x 4, format 5), the condition for keeping the
    // store. The mip chain is 4, 2, 1, hence the three levels expected below.
    Texture2D& texture = Make(4, 4, 5, Texture2D::kMipChain);
    const int32_t mips = texture.GetMipmapCount();
    const SharedTextureData* store = texture.GetSharedTextureData();
    ASSERT_TRUE(LoadImageIntoTexture(texture, file.data(), file.size(), 0, false));
    EXPECT_EQ(3, mips);
    EXPECT_EQ(mips, texture.GetMipmapCount());
    EXPECT_EQ(store, texture.GetSharedTextureData()) << "decoded straight into the texture's own pixels";
    // Byte 0 is the alpha of the first ARGB texel, so byte 1 is its red, which is 7 throughout the
    // file. The store is read here because the next load makes the texture let go of it.
    EXPECT_EQ(7, store->GetData()[1]);

    ASSERT_TRUE(LoadImageIntoTexture(texture, file.data(), file.size(), 0, true));
    EXPECT_FALSE(texture.IsReadable()) << "marked not readable";
    EXPECT_EQ(nullptr, texture.GetSharedTextureData()) << "the upload dropped the CPU copy";
}
