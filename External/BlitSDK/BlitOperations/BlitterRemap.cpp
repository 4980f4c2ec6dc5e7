/*
 * Entry points for copying one image view onto another, and the conversion used when sizes needn't
 * change. Blit sorts the work: equal formats without scaling are copied row by row, float-like
 * formats go to ScaleFloat, other scaling goes to Scale, and the rest goes to Remap. The flipped
 * and placed variants move no pixels themselves; they build adjusted views and pass those on until
 * Blit does the work. Images are never resized, so what lies outside the common area is left out.
 */
#include <algorithm>
#include <cstring>
#include "External/BlitSDK/BlitOperations/Blitter.h"
#include "External/BlitSDK/BlitOperations/BlitterConversion.h"
#include "External/BlitSDK/BlitOperations/PixelFormatDesc.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char* kRemapUnit = "External/BlitSDK/BlitOperations/BlitterRemap";

bool IsEmpty(const ImageReference& image)
{
    return image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetImageData() == nullptr;
}

// The source seen bottom row first: row bytes negated, first row the last one.
ImageReference Flipped(const ImageReference& source)
{
    // With a negative stride, row 1 of the view is the second-last row of the image. A null
    // pointer is kept null so that IsEmpty still recognises it.
    return ImageReference(source.GetWidth(),
                          source.GetHeight(),
                          -source.GetRowBytes(),
                          source.GetFormat(),
                          source.GetImageData() != nullptr ? source.GetRowPtr(source.GetHeight() - 1) : nullptr);
}
}

// Modes 1 and 2 scale when the sizes differ; another mode crops both images to their common
// top-left area.
void Blitter::Blit(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    EnsureTables();
    if (IsEmpty(source) || IsEmpty(destination))
        return;
    const bool sameSize = source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight();
    const bool scaling = !sameSize && (mode == 1 || mode == 2);
    if (!scaling && source.GetFormat() == destination.GetFormat())
    {
        // The smaller width bounds the copy, so padding at the row ends isn't written. The cast
        // comes before the multiplication to do it in size_t.
        const size_t rowBytes = size_t(std::min(source.GetWidth(), destination.GetWidth())) * GetPixelFormatDesc(source.GetFormat()).BytesPerPixel();
        const int32_t rows = std::min(source.GetHeight(), destination.GetHeight());
        for (int32_t y = 0; y < rows; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), rowBytes);
        return;
    }
    // Tested before scaling, because ScaleFloat handles both the scaled and the unscaled case.
    if (IsFloatLikeBlitFormat(source.GetFormat()) || IsFloatLikeBlitFormat(destination.GetFormat()))
        ScaleFloat(source, destination, mode);
    else if (scaling)
        Scale(source, destination, mode);
    else
        Remap(source, destination);
}

// When cropping, the destination gets the last rows of the source, since the view starts there.
void Blitter::BlitFlipped(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    Blit(Flipped(source), destination, mode);
}

void Blitter::BlitAt(const ImageReference& source, const ImageReference& destination, int32_t x, int32_t y)
{
    if (IsEmpty(source) || IsEmpty(destination))
        return;
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    // The sums are 64-bit so that a large offset plus a width can't overflow. Placing a source 8
    // wide at x = -3 on a destination 4 wide gives left 0, right 4, width 4 and a source start of
    // 3.
    const int64_t right = std::min<int64_t>(destination.GetWidth(), int64_t(x) + source.GetWidth());
    const int64_t bottom = std::min<int64_t>(destination.GetHeight(), int64_t(y) + source.GetHeight());
    const int32_t width = int32_t(std::max<int64_t>(0, right - left)), height = int32_t(std::max<int64_t>(0, bottom - top));
    if (width == 0 || height == 0)
        return;
    const uint32_t destinationBytes = GetPixelFormatDesc(destination.GetFormat()).BytesPerPixel();
    const uint32_t sourceBytes = GetPixelFormatDesc(source.GetFormat()).BytesPerPixel();
    // The view keeps the stride of the full image, so stepping down a row still lands below the
    // clipped start.
    const ImageReference to(
        width, height, destination.GetRowBytes(), destination.GetFormat(), destination.GetRowPtr(int32_t(top)) + left * destinationBytes);
    const ImageReference from(width, height, source.GetRowBytes(), source.GetFormat(), source.GetRowPtr(int32_t(top - y)) + (left - x) * sourceBytes);
    Blit(from, to, 0);
}

// Flipping comes before clipping, so y places the flipped image and clipping removes rows of that.
void Blitter::BlitAtFlipped(const ImageReference& source, const ImageReference& destination, int32_t x, int32_t y)
{
    BlitAt(Flipped(source), destination, x, y);
}

void Blitter::Remap(const ImageReference& source, const ImageReference& destination)
{
    FormatConverter converter;
    // Checked before the first row, so a refused pair leaves the destination untouched.
    if (!MakeConverter(source.GetFormat(), destination.GetFormat(), converter))
    {
        ReportFormatted(kRemapUnit,
                        420,
                        kModeError,
                        0,
                        "Remapping between formats %d -> %d is not supported",
                        int32_t(source.GetFormat()),
                        int32_t(destination.GetFormat()));
        return;
    }
    BlitRow row{};
    row.sourceBytesPerPixel = uint8_t(GetBytesFromTextureFormat(source.GetFormat()));
    row.destinationBytesPerPixel = uint8_t(GetBytesFromTextureFormat(destination.GetFormat()));
    // The count is what gets written; sourceWidth is the full row and may be larger when cropping.
    row.count = uint64_t(std::min(source.GetWidth(), destination.GetWidth()));
    row.sourceWidth = uint64_t(source.GetWidth());
    const int32_t rows = std::min(source.GetHeight(), destination.GetHeight());
    for (int32_t y = 0; y < rows; ++y)
    {
        row.source = source.GetRowPtr(y);
        row.destination = destination.GetRowPtr(y);
        RunConverter(converter, row);
    }
}
