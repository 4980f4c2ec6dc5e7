/*
 * Turns the bytes of one picture file into straight RGBA pixels with the bottom row first.
 * ReadPicture loads the whole file into memory and picks a reader by the path's suffix. Each
 * reader settles the width and height within the size limit before it allocates the pixels.
 * Failures pass through ReportPictureError, which logs the path with a message. After a false
 * result the image may be partly filled, so callers must go by the return value.
 */
#include "Tools/DataBuilder/Library/PictureFile.h"
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <cmath>
#include <cstring>
#include <memory>
#include "Modules/ImageConversion/ImageConversionCore.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The largest side of a picture, as of a texture.
constexpr int32_t kMaxPictureSide = 16384;

// The result is false in every case, so a caller can report and fail in one return statement.
bool ReportPictureError(const core::string& path, const char* message)
{
    ErrorString(FormatToString("%s: %s", path.c_str(), message).c_str());
    return false;
}

// The comparison is case-sensitive: "A.svg" ends with ".svg", "A.SVG" does not. The length test
// comes first, so that the pointer cannot start before the text.
bool EndsWith(const core::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && std::strcmp(text.c_str() + text.size() - length, suffix) == 0;
}

bool ReadPNG(const core::string& path, const dynamic_array<uint8_t>& bytes, PictureImage& image)
{
    PngDecoder decoder(bytes.data(), bytes.size());
    decoder.ReadHeader();
    // The header is checked before any allocation, so a damaged or huge size never reaches the
    // resize below, and both sides fit the signed fields.
    if (decoder.IsFailed() || decoder.GetWidth() == 0 || decoder.GetHeight() == 0 || decoder.GetWidth() > uint32_t(kMaxPictureSide) ||
        decoder.GetHeight() > uint32_t(kMaxPictureSide))
        return ReportPictureError(path, "the picture is no PNG image of a usable size");
    image.width = int32_t(decoder.GetWidth());
    image.height = int32_t(decoder.GetHeight());
    image.pixels.resize_initialized(size_t(image.width) * size_t(image.height) * 4, uint8_t(0));
    decoder.Decode(image.pixels.data(), image.width * 4, true, kTexFormatRGBA32);
    // A good header says nothing about the pixel data, so the decoder is asked again after
    // decoding.
    if (decoder.IsFailed())
        return ReportPictureError(path, "the PNG image's pixels cannot be decoded");
    return true;
}

// The deleters let the early returns below release the library objects. An RsvgHandle is a
// GObject, so it is let go by dropping its reference.
struct GObjectRelease
{
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceRelease
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease
{
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The pixel count of one of the SVG's sides, or 0 after an error report naming the attribute.
int32_t SVGSide(const core::string& path, gboolean has, const RsvgLength& length, const char* attribute)
{
    // A missing side and one in another unit, such as "3mm" or a percentage, are refused alike,
    // since neither gives a size in points.
    if (!has || length.unit != RSVG_UNIT_PX)
    {
        ReportPictureError(path, FormatToString("the SVG's root has no '%s' in points (a plain number or \"px\")", attribute).c_str());
        return 0;
    }
    const double pixels = length.length * kPictureScale;
    // The range test is negated so that NaN fails it too. With a scale of 2, 4.5 points give 9
    // pixels and pass, while 4.25 points give 8.5 and are refused. The largest side is 8192
    // points.
    if (!(pixels >= 1 && pixels <= kMaxPictureSide) || pixels != std::floor(pixels))
    {
        ReportPictureError(path,
                           FormatToString("the SVG's '%s' of %g points is no whole number of pixels from 1 to %d at scale %d",
                                          attribute,
                                          length.length,
                                          kMaxPictureSide,
                                          kPictureScale)
                               .c_str());
        return 0;
    }
    return int32_t(pixels);
}

bool ReadSVG(const core::string& path, const dynamic_array<uint8_t>& bytes, PictureImage& image)
{
    // Read from memory with no base location, so the drawing can load no other file.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, GObjectRelease> handle(rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error));
    if (handle == nullptr)
    {
        // The message is formatted into its own string first, because the error's text is gone
        // once the error is freed.
        const core::string message = FormatToString("the SVG cannot be read: %s", error != nullptr ? error->message : "no document");
        if (error != nullptr)
            g_error_free(error);
        return ReportPictureError(path, message.c_str());
    }
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    image.width = SVGSide(path, hasWidth, width, "width");
    // The height is looked at only when the width is good, so a picture gets one error report, not
    // two.
    image.height = image.width != 0 ? SVGSide(path, hasHeight, height, "height") : 0;
    if (image.width == 0 || image.height == 0)
        return false;

    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
    // The viewport below stays in points and this scale turns it into pixels: a drawing 4 points
    // wide fills 8 pixels.
    cairo_scale(context.get(), kPictureScale, kPictureScale);
    const RsvgRectangle viewport{0, 0, width.length, height.length};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error))
    {
        const core::string message = FormatToString("the SVG cannot be drawn: %s", error != nullptr ? error->message : "no reason given");
        if (error != nullptr)
            g_error_free(error);
        return ReportPictureError(path, message.c_str());
    }
    // Cairo may still hold drawing back, so it must be flushed before the surface's memory is read
    // directly.
    cairo_surface_flush(surface.get());

    // Cairo's rows are premultiplied words (alpha, red, green, blue from the high byte), top row
    // first; the picture's are straight RGBA bytes, bottom row first.
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    // Cairo chooses the row length in bytes, which may include padding, so source rows are found
    // by the stride and not by the width.
    const int32_t stride = cairo_image_surface_get_stride(surface.get());
    image.pixels.resize_initialized(size_t(image.width) * size_t(image.height) * 4, uint8_t(0));
    for (int32_t row = 0; row < image.height; ++row)
    {
        const uint32_t* source = reinterpret_cast<const uint32_t*>(data + size_t(row) * size_t(stride));
        // Rows are flipped here: in a picture 8 rows high, source row 0 lands in target row 7.
        uint8_t* target = image.pixels.data() + size_t(image.height - 1 - row) * size_t(image.width) * 4;
        for (int32_t x = 0; x < image.width; ++x, target += 4)
        {
            const uint32_t word = source[x];
            const uint32_t alpha = word >> 24;
            const uint32_t premultiplied[3] = {(word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF};
            // Undoes the premultiplication, rounding to nearest: a channel of 64 at alpha 128
            // gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero, so such pixels
            // become all zero. The minimum keeps a channel above its alpha from wrapping around in
            // the byte.
            for (int32_t c = 0; c < 3; ++c)
                target[c] = alpha == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (premultiplied[c] * 255 + alpha / 2) / alpha));
            target[3] = uint8_t(alpha);
        }
    }
    return true;
}
}

// The suffix is tested last, so a missing or empty file is reported as such whatever its name ends
// with.
bool ReadPicture(const core::string& path, PictureImage& image)
{
    if (!FileExists(path))
        return ReportPictureError(path, "the picture file is missing");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(static_cast<size_t>(GetFileLength(path)));
    // An empty file stops here, so neither reader is handed zero bytes.
    if (bytes.empty() || !ReadFromFile(path, bytes.data(), 0, bytes.size()))
        return ReportPictureError(path, "the picture file cannot be read");
    if (EndsWith(path, ".svg"))
        return ReadSVG(path, bytes, image);
    if (EndsWith(path, ".png"))
        return ReadPNG(path, bytes, image);
    return ReportPictureError(path, "a picture is a \".svg\" or \".png\" file");
}
