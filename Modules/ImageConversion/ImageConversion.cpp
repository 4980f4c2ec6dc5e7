/*
 * Turns CPU images into PNG, TGA, JPEG and EXR bytes, and decodes PNG or JPEG bytes into a
 * texture. On the way out an image is first brought to a pixel layout the writer takes, in a
 * scratch image if need be, and the encoded bytes are appended to the caller's array, which is not
 * cleared. On the way in the first byte picks a decoder, and its header gives the size the texture
 * is prepared for before pixels are written. A failed decode is replaced by a built-in picture, so
 * it does not by itself show in the return value.
 */
#include "Modules/ImageConversion/ImageConversion.h"
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <tinyexr.h>
#include "Runtime/File/FileVFS.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

#define W 0xFF, 0xFF, 0xFF
#define R 0xFF, 0x00, 0x00
const uint8_t kErrorImageRGB[192] = {
    W, W, W, R, R, W, W, W, // row 0, the bottom
    W, W, W, R, R, W, W, W, //
    W, W, W, W, W, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, R, R, W, W, //
    W, R, R, W, W, R, R, W, //
    W, R, R, W, W, R, R, W, //
    W, W, R, R, R, R, W, W, // row 7, the top
};
#undef W
#undef R

namespace
{
constexpr uint32_t kFormatRGB24 = 3;
constexpr uint32_t kFormatARGB32 = 5;
constexpr uint32_t kFormatDXT5 = 12;
constexpr uint32_t kFormatRGBAFloat = 20;
constexpr uint32_t kFormatRGBFloat = 23;
// DXT5-compressed RGBA, not sRGB.
constexpr uint32_t kGraphicsFormatDXT5 = 101;

// libpng holds this as a bare pointer, so it has to outlive the whole write; WritePNG keeps it on
// its stack around WritePngRows.
struct PngWriteContext
{
    dynamic_array<uint8_t>* output;
    AppendBytesFunction append;
};

void WritePngBytes(png_structp png, png_bytep bytes, size_t length)
{
    PngWriteContext* context = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    context->append(*context->output, bytes, length);
}

// libpng would put its own stdio flush in place of a null callback, and the pointer it holds here
// is not a FILE.
void FlushNothing(png_structp) {}

// The libpng calls under one return point; both structures are destroyed on every way out.
bool WritePngRows(png_structp png, png_infop info, PngWriteContext& context, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                  uint32_t format)
{
    // An error inside libpng jumps back here and skips destructors, so no local of this function
    // may need one. The png and info pointers are not changed between here and a jump, which keeps
    // their values defined after it. Bytes appended before the error stay in the output.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &context, &WritePngBytes, &FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png,
                 info,
                 png_uint_32(width),
                 png_uint_32(height),
                 8,
                 format == kFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first while the images hold the bottom row first, so the last row in
    // memory goes out first. The 64-bit product keeps the offset of a large image from
    // overflowing.
    for (int32_t row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + int64_t(row) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The image itself in the target format, or a converted copy in the scratch image.
const ImageReference& InFormat(const ImageReference& image, uint32_t format, Image& scratch)
{
    // The result refers to either the argument or the scratch image, so both have to live as long
    // as it is used.
    if (image.GetFormat() == format)
        return image;
    scratch.SetImage(image.GetWidth(), image.GetHeight(), format, false);
    scratch.BlitImage(image, BLIT_COPY);
    return scratch;
}

// Prepares the texture for a picture of the size and format: its own pixels when they already
// match, else a re-created texture; compressing, the pixels go to the RGBA staging array instead.
bool PrepareTextureForDecoding(Texture2D& texture, uint32_t format, int32_t width, int32_t height, bool compress, ImageReference& image,
                               dynamic_array<uint8_t>& staging)
{
    const bool mipChain = (texture.GetCreationFlags() & Texture2D::kMipChain) != 0 || texture.HasMipMap();
    const bool matches = texture.GetSharedTextureData() != nullptr && texture.GetDataWidth() == width && texture.GetDataHeight() == height &&
                         texture.GetStoredTextureFormat() == int32_t(format);
    if (!matches && !texture.InitTexture(
                        width, height, int32_t(format), Texture2D::kDontInitializePixels | (mipChain ? uint32_t(Texture2D::kMipChain) : 0u), 1, -1))
        return false;
    if (compress)
    {
        // The 64-bit size catches pictures whose first level does not fit a signed 32-bit count:
        // 32768 x 16384 at 4 bytes is 2147483648, one more than INT32_MAX, and is refused.
        const int64_t levelSize = int64_t(width) * height * 4;
        const int64_t size =
            mipChain ? CalculateImageMipMapSize(width, height, kTexFormatRGBA32) : CalculateImageSize(width, height, kTexFormatRGBA32);
        if (levelSize > INT32_MAX || size <= 0)
            return false;
        staging.resize_uninitialized(size_t(size));
        image = ImageReference(width, height, width * 4, kTexFormatRGBA32, staging.data());
        return true;
    }
    return texture.GetWritableImageReference(image, 0, 0);
}

// Reads the header first because its size decides the texture's storage, then decodes straight
// into the prepared pixels. A failed header is not tested on its own: Fail leaves the size at 0 x
// 0, Decode returns at once on a failed decoder, and IsFailed has the final word.
template<typename Decoder>
bool LoadIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, bool compress, uint32_t naturalFormat, dynamic_array<uint8_t>& staging)
{
    Decoder decoder(data, length);
    decoder.ReadHeader();
    ImageReference image;
    if (!PrepareTextureForDecoding(
            texture, compress ? kFormatDXT5 : naturalFormat, int32_t(decoder.GetWidth()), int32_t(decoder.GetHeight()), compress, image, staging))
        return false;
    // The flip puts the file's top row last, to match bottom-up textures. The format comes from
    // the image and not from naturalFormat, since the staging array is RGBA whatever the decoder's
    // natural format is.
    decoder.Decode(image.GetImageData(), image.GetRowBytes(), true, image.GetFormat());
    if (!decoder.IsFailed())
        return true;
    staging.clear();
    return false;
}
}

bool EncodeImageWithWriter(const ImageReference& image, dynamic_array<uint8_t>& output, ImageRowWriter writer)
{
    const uint32_t target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kFormatRGB24;
    // Declared here, and not inside InFormat, because source may refer to it until the writer
    // returns.
    Image scratch(kMemTempAlloc);
    const ImageReference& source = InFormat(image, target, scratch);
    if (output.capacity() < output.size() + 4096)
        output.reserve(output.size() + 4096);
    const bool written =
        writer(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), target, output, &AppendToByteArray);
    return written && !output.empty();
}

bool WritePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, uint32_t format, dynamic_array<uint8_t>& output,
              AppendBytesFunction append)
{
    // With null error callbacks libpng keeps its default error handler, which jumps to the return
    // point that WritePngRows sets.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngWriteContext context{&output, append};
    return WritePngRows(png, info, context, pixels, width, height, rowBytes, format);
}

bool WriteTGA(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, uint32_t format, dynamic_array<uint8_t>& output,
              AppendBytesFunction append)
{
    if (format != kFormatRGB24 && format != kTexFormatRGBA32)
        return false;
    const int32_t channels = format == kFormatRGB24 ? 3 : 4;
    // The bytes left at zero matter too: no image ID, no colour map, and a descriptor whose zero
    // origin bits mean bottom-left, so the rows can follow in memory order. Type 2 is uncompressed
    // true colour. Sizes are little-endian: a width of 300 is stored as 0x2C, 0x01.
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(width & 0xFF);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height & 0xFF);
    header[15] = uint8_t(height >> 8);
    header[16] = uint8_t(channels * 8);
    append(output, header, sizeof(header));
    dynamic_array<uint8_t> line(size_t(width) * channels, kMemTempAlloc);
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* source = pixels + int64_t(row) * rowBytes;
        for (int32_t x = 0; x < width; ++x)
        {
            // TGA wants blue first. The swap works on a copy of the row, so the source stays
            // untouched: 10, 20, 30, 40 becomes 30, 20, 10, 40, with alpha in place.
            uint8_t* texel = line.data() + x * channels;
            std::memcpy(texel, source + x * channels, size_t(channels));
            std::swap(texel[0], texel[2]);
        }
        append(output, line.data(), line.size());
    }
    return true;
}

bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality)
{
    Image scratch(kMemTempAlloc);
    // JPEG has no alpha channel and WriteJPEG takes three bytes a pixel, so an image with alpha
    // loses it here.
    const ImageReference& source = InFormat(image, kFormatRGB24, scratch);
    const bool written =
        WriteJPEG(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), quality, output, &AppendToByteArray);
    return written && !output.empty();
}

bool EncodeImageToEXR(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t flags)
{
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    Image scratch(kMemTempAlloc);
    const ImageReference& source = image.GetFormat() == kFormatRGBAFloat || image.GetFormat() == kFormatRGBFloat
                                       ? image
                                       : InFormat(image, alpha ? kFormatRGBAFloat : kFormatRGBFloat, scratch);
    const int32_t sourceChannels = source.GetFormat() == kFormatRGBAFloat ? 4 : 3;
    const int32_t channels = alpha ? 4 : 3;
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    const size_t count = size_t(width) * height;

    // Channel arrays in the file's order: A (with alpha), B, G, R; the top row first.
    dynamic_array<float> planes(count * channels, kMemTempAlloc);
    float* pointers[4] = {};
    EXRChannelInfo infos[4] = {};
    int inputTypes[4], storedTypes[4];
    static const char* const kNames[4] = {"A", "B", "G", "R"};
    static const int32_t kComponent[4] = {3, 2, 1, 0};
    // Without alpha the tables are entered at index 1, skipping A; the first plane is then B,
    // taken from component 2 of each pixel. The names run in alphabetical order, as EXR expects of
    // its channel list.
    const int32_t first = alpha ? 0 : 1;
    for (int32_t c = 0; c < channels; ++c)
    {
        const int32_t which = first + c;
        pointers[c] = planes.data() + count * c;
        std::strcpy(infos[c].name, kNames[which]);
        inputTypes[c] = TINYEXR_PIXELTYPE_FLOAT;
        storedTypes[c] = (flags & 1) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
        const int32_t component = kComponent[which];
        for (int32_t y = 0; y < height; ++y)
        {
            // Plane row 0 is the top of the picture and so reads the last row in memory. With
            // three channels, width 4, y 1 and x 2, element 6 of the B plane takes row[2 * 3 + 2],
            // which is row[8].
            const float* row = reinterpret_cast<const float*>(source.GetRowPtr(height - 1 - y));
            for (int32_t x = 0; x < width; ++x)
                pointers[c][size_t(y) * width + x] = component < sourceChannels ? row[x * sourceChannels + component] : 1.0f;
        }
    }

    EXRHeader header;
    InitEXRHeader(&header);
    EXRImage exr;
    InitEXRImage(&exr);
    // The image and header borrow the arrays above, which belong to this function. For that reason
    // tinyexr's free functions for the two, which would release those arrays, must not be called
    // on them.
    exr.images = reinterpret_cast<unsigned char**>(pointers);
    exr.width = width;
    exr.height = height;
    exr.num_channels = channels;
    header.num_channels = channels;
    header.channels = infos;
    header.pixel_types = inputTypes;
    header.requested_pixel_types = storedTypes;
    // The first set flag wins, in the order ZIP, RLE, PIZ: flags 6 gives ZIP.
    header.compression_type = (flags & 2) != 0   ? TINYEXR_COMPRESSIONTYPE_ZIP
                              : (flags & 4) != 0 ? TINYEXR_COMPRESSIONTYPE_RLE
                              : (flags & 8) != 0 ? TINYEXR_COMPRESSIONTYPE_PIZ
                                                 : TINYEXR_COMPRESSIONTYPE_NONE;
    unsigned char* memory = nullptr;
    const char* error = nullptr;
    // A failure returns 0 and may allocate a message, which has its own release function. The file
    // bytes come from malloc and are released with free once copied.
    const size_t size = SaveEXRImageToMemory(&exr, &header, &memory, &error);
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    if (size == 0 || memory == nullptr)
        return false;
    AppendToByteArray(output, memory, size);
    std::free(memory);
    return !output.empty();
}

bool SaveImageAsPNGFile(const ImageReference& image, core::string_ref path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageWithWriter(image, bytes, &WritePNG))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}

bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compression, bool markNonReadable)
{
    const bool compress = compression != 0 && GetGraphicsCaps().IsFormatSupported(kGraphicsFormatDXT5, kFormatUsageBitSample, 0);
    texture.UnshareTextureData();
    dynamic_array<uint8_t> staging(kMemTempAlloc);
    bool loaded = false;
    if (data != nullptr && length != 0)
    {
        // The first byte merely picks the decoder, which then judges the rest. Without compression
        // JPEG decodes to RGB24, having no alpha, and PNG to ARGB32. Null, empty and other data
        // fall through to the error image.
        if (data[0] == 0xFF)
            loaded = LoadIntoTexture<JpegDecoder>(texture, data, length, compress, kFormatRGB24, staging);
        else if (data[0] == 0x89)
            loaded = LoadIntoTexture<PngDecoder>(texture, data, length, compress, kFormatARGB32, staging);
    }
    if (!loaded)
    {
        ErrorStringObject("The image data could not be decoded as PNG or JPEG: the texture holds the 8 x 8 error image", texture.GetInstanceID());
        // Flags 0 ask for no mip chain, and format 3 lies outside the range tested below, so the
        // function returns true with the error image in place.
        if (!texture.InitTexture(8, 8, int32_t(kFormatRGB24), 0, 1, -1))
            return false;
        ImageReference level;
        // Copies row by row through GetRowPtr, which leaves the row spacing to the texture. Eight
        // RGB texels take 24 bytes, so row 7 comes from offset 168.
        if (texture.GetWritableImageReference(level, 0, 0))
            for (int32_t row = 0; row < 8; ++row)
                std::memcpy(level.GetRowPtr(row), kErrorImageRGB + row * 24, 24);
    }
    const int32_t format = texture.GetStoredTextureFormat();
    if (format >= 10 && format <= 12)
        return false;
    if (markNonReadable)
        texture.MarkNoLongerReadable();
    return true;
}

// True means that a picture was uploaded, possibly the error image.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compression, bool markNonReadable)
{
    if (!DecodeImageIntoTexture(texture, data, length, compression, markNonReadable))
        return false;
    texture.UpdateImageData();
    return true;
}
