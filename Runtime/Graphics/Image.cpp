/*
 * Allocates, converts, scales and copies pixel buffers on the CPU. An ImageReference describes
 * pixels without owning them, while an Image owns its buffer, replaces it through Adopt and frees
 * it in its destructor. The free BlitImage picks the Blitter call by offset and mode, and its
 * high-quality mode may build temporary images in a working format around ResampleImage. The
 * drawing methods of ImageReference do nothing without pixels, which is the state of an Image
 * allocated with a refused size or format. CreateMipMap works on raw memory that its caller
 * provides.
 */
#include "Runtime/Graphics/Image.h"
#include <algorithm>
#include <cstring>
#include "External/BlitSDK/BlitOperations/Blitter.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalf.h"

// Decides whether an Image gets a buffer at all. The accepted formats have gaps: 9 and 13 pass,
// while 10 to 12 are refused, as is a width or height of 0.
bool CheckImageFormatValid(int32_t width, int32_t height, uint32_t f)
{
    if (width <= 0 || height <= 0 || f == 0)
        return false;
    return (f >= 1 && f <= 9) || (f >= 13 && f <= 23) || f == 62 || f == 63 || f == 1000 || f == 1002;
}

namespace
{
// The working format of a high-quality blit between two formats (0: none).
uint32_t HighQualityWorkingFormat(uint32_t source, uint32_t destination)
{
    // The order is the priority, and the first entry equal to either format wins. Source 3 with
    // destination 4 gives 3, since 3 comes first. Source 13 with destination 2 matches no entry,
    // and as 2 is tested before 13 below, the result is 5.
    static constexpr uint32_t kWorking[] = {1, 3, 8, 4, 14, 5, 9, 23, 6, 20};
    // Working in the destination's format must not drop alpha before the resampling, so it is
    // allowed only if that format has alpha or the source has none.
    const bool destinationTakes = HasAlphaTextureFormat(destination) || !HasAlphaTextureFormat(source);
    for (uint32_t w : kWorking)
        if (w == source || (w == destination && destinationTakes))
            return w;
    if (source == 2 || destination == 2)
        return 5;
    if (source == 13 || destination == 13)
        return 4;
    if (source == 7 || destination == 7)
        return 3;
    return 0;
}

void HighQualityBlit(const ImageReference& destination, const ImageReference& source)
{
    const int32_t w = destination.GetWidth(), h = destination.GetHeight();
    // Equal sizes need no resampling, so a plain converting copy is enough.
    if (source.GetWidth() == w && source.GetHeight() == h)
    {
        Blitter::Blit(source, destination, BLIT_COPY);
        return;
    }
    const uint32_t working = HighQualityWorkingFormat(source.GetFormat(), destination.GetFormat());
    // Each side already in the working format saves one temporary image and one conversion. The
    // conversion to the working format comes before the resampling, the conversion from it after.
    const bool isSource = working == source.GetFormat(), isDestination = working == destination.GetFormat();
    if (isSource && isDestination)
        ResampleImage(source, destination);
    else if (isSource)
    {
        Image resampled(w, h, working);
        // When the resampling fails, the destination is left as it was instead of receiving the
        // temporary's unset pixels.
        if (ResampleImage(source, resampled))
            Blitter::Blit(resampled, destination, BLIT_COPY);
    }
    else if (isDestination)
    {
        Image converted(source.GetWidth(), source.GetHeight(), working);
        Blitter::Blit(source, converted, BLIT_COPY);
        ResampleImage(converted, destination);
    }
    else
    {
        Image converted(source.GetWidth(), source.GetHeight(), working);
        Blitter::Blit(source, converted, BLIT_COPY);
        Image resampled(w, h, working);
        if (ResampleImage(converted, resampled))
            Blitter::Blit(resampled, destination, BLIT_COPY);
    }
}

// Bytes for tightly packed rows plus one spare pixel: 4 by 2 pixels of 4 bytes need 32 + 4 = 36.
// Negative sizes count as 0, since a cast to size_t would turn them into huge values.
size_t Footprint(int32_t width, int32_t height, uint32_t format)
{
    const size_t bytes = GetBytesFromTextureFormat(format);
    return size_t(std::max(height, 0)) * size_t(std::max(width, 0)) * bytes + bytes;
}
}

void BlitImage(const ImageReference& destination, int32_t x, int32_t y, const ImageReference& source, bool sRGB, BlitMode mode, bool flip)
{
    if (destination.GetImageData() == nullptr || source.GetImageData() == nullptr)
        return;
    // Any offset other than (0, 0) selects the positioned blit, and the mode is then ignored.
    if (x != 0 || y != 0)
    {
        if (flip)
            Blitter::BlitAtFlipped(source, destination, x, y);
        else
            Blitter::BlitAt(source, destination, x, y);
    }
    else if (mode == BLIT_COPY || mode == BLIT_SCALE || mode == BLIT_BILINEAR_SCALE)
    {
        if (flip)
            Blitter::BlitFlipped(source, destination, mode);
        else
            Blitter::Blit(source, destination, mode);
    }
    else if (mode == BLIT_HIGH_QUALITY_SCALE)
    {
        // The flip is a second pass over the finished destination, so it turns over the whole
        // destination image.
        HighQualityBlit(destination, source);
        if (flip)
            Blitter::FlipVertical(destination);
    }
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    ::BlitImage(*this, 0, 0, source, false, mode, false);
}

void ImageReference::BlitImageAt(int32_t x, int32_t y, const ImageReference& source)
{
    if (m_Pixels == nullptr || source.GetImageData() == nullptr)
        return;
    Blitter::BlitAt(source, *this, x, y);
}

void ImageReference::BlitImageAtFlipped(int32_t x, int32_t y, const ImageReference& source)
{
    if (m_Pixels == nullptr || source.GetImageData() == nullptr)
        return;
    Blitter::BlitAtFlipped(source, *this, x, y);
}

void ImageReference::FlipImageY()
{
    if (m_Pixels != nullptr)
        Blitter::FlipVertical(*this);
}

void ImageReference::ClearImage(const ColorRGBA32& color, uint32_t mask)
{
    if (m_Pixels != nullptr)
        Blitter::Clear(*this, color, mask);
}

// Returns a view into the same pixels, not a copy, so it is valid only as long as this image's
// buffer. The row stride stays that of the full image, which lets the view step from row to row.
ImageReference ImageReference::ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (m_Pixels == nullptr)
        return ImageReference(m_Width, m_Height, 0, m_Format, nullptr);
    // The sums are done in 64 bits so that a large x plus width can't overflow. In an image 10
    // wide, x = 8 and width = 5 give min(13, 10) - 8 = 2 columns; a negative width gives 0.
    const int64_t x0 = std::clamp<int64_t>(x, 0, m_Width), y0 = std::clamp<int64_t>(y, 0, m_Height);
    const int64_t w = std::max<int64_t>(std::min<int64_t>(x0 + width, m_Width) - x0, 0);
    const int64_t h = std::max<int64_t>(std::min<int64_t>(y0 + height, m_Height) - y0, 0);
    return ImageReference(int32_t(w), int32_t(h), m_RowBytes, m_Format, m_Pixels + x0 * GetBytesFromTextureFormat(m_Format) + y0 * m_RowBytes);
}

// Repeats the last used column and row over the unused rest of the image. With 3 of 5 columns
// used, pixel 2 of each used row is copied to pixels 3 and 4.
void ImageReference::PadImageEdges(int32_t usedWidth, int32_t usedHeight)
{
    if (m_Pixels == nullptr || usedWidth <= 0 || usedHeight <= 0)
        return;
    usedWidth = std::min(usedWidth, m_Width);
    usedHeight = std::min(usedHeight, m_Height);
    const size_t bytes = GetBytesFromTextureFormat(m_Format);
    for (int32_t y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = GetRowPtr(y);
        const uint8_t* edge = row + (usedWidth - 1) * bytes;
        for (int32_t x = usedWidth; x < m_Width; ++x)
            std::memcpy(row + x * bytes, edge, bytes);
    }
    // Has to follow the column loop: the last used row is already padded to full width by then, so
    // copying it fills the corner too.
    for (int32_t y = usedHeight; y < m_Height; ++y)
        std::memcpy(GetRowPtr(y), GetRowPtr(usedHeight - 1), size_t(m_Width) * bytes);
}

Image::Image(int32_t width, int32_t height, uint32_t format, MemLabelId label)
    : m_Label(label)
{
    SetSize(width, height, 0, format);
}

Image::~Image()
{
    if (m_Buffer != nullptr)
        VZ_FREE(m_Label, m_Buffer);
}

// Takes ownership of the buffer, which must come from this image's memory label because it is
// freed with that label. Passing the current buffer again keeps it and changes only the
// description. A null buffer leaves an image with a size and format but no pixels.
void Image::Adopt(uint8_t* buffer, size_t size, int32_t width, int32_t height, int32_t rowBytes, uint32_t format)
{
    if (m_Buffer != nullptr && m_Buffer != buffer)
        VZ_FREE(m_Label, m_Buffer);
    m_Buffer = buffer;
    m_BufferSize = size;
    *static_cast<ImageReference*>(this) = ImageReference(width, height, rowBytes, format, buffer);
}

// Allocates anew even when the size is unchanged, and the old pixels are not carried over.
// minRowBytes can widen the rows but never narrow them.
void Image::SetSize(int32_t width, int32_t height, int32_t minRowBytes, uint32_t format)
{
    const int32_t rowBytes = std::max(int32_t(GetRowBytesFromWidthAndFormat(width, format)), minRowBytes);
    uint8_t* buffer = nullptr;
    size_t size = 0;
    if (CheckImageFormatValid(width, height, format))
    {
        size = size_t(height) * size_t(rowBytes) + GetBytesFromTextureFormat(format);
        // The old buffer is freed only later, in Adopt, so both exist for a moment.
        buffer = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(m_Label, size, 16));
    }
    Adopt(buffer, size, width, height, rowBytes, format);
}

// Sets the size and format, reusing the buffer where it can, without converting the pixels in it.
// Going from 8 by 8 to 4 by 4 pixels of 4 bytes lowers the footprint from 260 to 68 bytes: the
// buffer is kept by default, but replaced when exactSize asks for a matching allocation.
void Image::SetImage(int32_t width, int32_t height, uint32_t format, bool exactSize)
{
    const size_t oldFootprint = size_t(std::max(m_Height, 0)) * size_t(std::max(m_RowBytes, 0)) + GetBytesFromTextureFormat(m_Format);
    const size_t newFootprint = Footprint(width, height, format);
    const int32_t rowBytes = int32_t(GetRowBytesFromWidthAndFormat(width, format));
    const bool reallocate = exactSize ? newFootprint != oldFootprint : newFootprint > oldFootprint;
    // The capacity is checked as well, because the old footprint is worked out from the current
    // description and not from the allocation.
    if (!reallocate && m_Buffer != nullptr && newFootprint <= m_BufferSize)
    {
        Adopt(m_Buffer, m_BufferSize, width, height, rowBytes, format);
        return;
    }
    uint8_t* buffer = nullptr;
    size_t size = 0;
    if (CheckImageFormatValid(width, height, format))
    {
        size = newFootprint;
        buffer = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(m_Label, size, 16));
    }
    if (m_Buffer != nullptr)
        VZ_FREE(m_Label, m_Buffer);
    // Cleared so that Adopt doesn't free the same buffer a second time.
    m_Buffer = nullptr;
    Adopt(buffer, size, width, height, rowBytes, format);
}

void Image::SetImage(const Image& other, bool exactSize)
{
    if (&other == this)
        return;
    // Gives both images the same size and format first, so the blit is a plain copy.
    SetImage(other.GetWidth(), other.GetHeight(), other.GetFormat(), exactSize);
    BlitImage(other, BLIT_COPY);
}

// The source may be this very image or a view into it, so the blit into the new buffer has to
// finish before the old buffer is freed. A refused size or format skips the blit and drops the old
// pixels.
void Image::ReformatImage(const ImageReference& source, int32_t width, int32_t height, uint32_t format, BlitMode mode)
{
    const int32_t rowBytes = int32_t(GetRowBytesFromWidthAndFormat(width, format));
    uint8_t* buffer = nullptr;
    size_t size = 0;
    if (CheckImageFormatValid(width, height, format))
    {
        size = Footprint(width, height, format);
        buffer = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(m_Label, size, 16));
        ::BlitImage(ImageReference(width, height, rowBytes, format, buffer), 0, 0, source, false, mode, false);
    }
    if (m_Buffer != nullptr)
        VZ_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
    Adopt(buffer, size, width, height, rowBytes, format);
}

void Image::ReformatImage(int32_t width, int32_t height, uint32_t format, BlitMode mode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatImage(*this, width, height, format, mode);
}

// Fills levels 1 to mipCount - 1 from the level before, so level 0 must be filled already and
// mipCount includes it. The levels lie tightly one after another, and the memory must have room
// for all of them. Sizes halve, rounding down, to no less than 1: 8 by 4 gives 4 by 2, 2 by 1,
// then 1 by 1.
void CreateMipMap(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t format)
{
    if (width == 0 || height == 0)
    {
        VZ_REPORT(kModeWarning, "Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        return;
    }
    const size_t bytes = GetBytesFromTextureFormat(format);
    uint8_t* scratch = nullptr;
    // A depth of 0 is treated as a single slice.
    int32_t w = width, h = height, d = std::max(depth, 1);
    uint8_t* level = pixels;
    for (int32_t mip = 1; mip < mipCount; ++mip)
    {
        uint8_t* next = level + size_t(w) * h * d * bytes;
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = size_t(w) * h * bytes, nextSliceBytes = size_t(nw) * nh * bytes;
        if (d < 2)
            Blitter::Blit(ImageReference(w, h, int32_t(w * bytes), format, level),
                          ImageReference(nw, nh, int32_t(nw * bytes), format, next),
                          BLIT_BILINEAR_SCALE);
        else
        {
            // Allocated once, at the first level with depth. Later levels have slices of the same
            // size or smaller, so they fit in it.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, nextSliceBytes + bytes, 16));
            // Each output slice is the mean of two input slices, both first shrunk to the new
            // width and height. With 5 slices, nd is 2: slices 0 and 1 make the first, 2 and 3 the
            // second, and slice 4 is not read.
            for (int32_t j = 0; j < nd; ++j)
            {
                uint8_t* out = next + j * nextSliceBytes;
                const ImageReference first(w, h, int32_t(w * bytes), format, level + (2 * j) * sliceBytes);
                const ImageReference second(w, h, int32_t(w * bytes), format, level + (2 * j + 1) * sliceBytes);
                Blitter::Blit(first, ImageReference(nw, nh, int32_t(nw * bytes), format, out), BLIT_BILINEAR_SCALE);
                Blitter::Blit(second, ImageReference(nw, nh, int32_t(nw * bytes), format, scratch), BLIT_BILINEAR_SCALE);
                // Half and float channels are averaged as numbers, since averaging their separate
                // bytes would not give the mean value. The memcpy calls read them from byte memory
                // without alignment or aliasing trouble.
                if (IsHalfTextureFormat(format))
                    for (size_t i = 0; i < nextSliceBytes; i += 2)
                    {
                        uint16_t a, b;
                        std::memcpy(&a, out + i, 2);
                        std::memcpy(&b, scratch + i, 2);
                        const uint16_t mean = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
                        std::memcpy(out + i, &mean, 2);
                    }
                else if (IsFloatTextureFormat(format))
                    for (size_t i = 0; i < nextSliceBytes; i += 4)
                    {
                        float a, b;
                        std::memcpy(&a, out + i, 4);
                        std::memcpy(&b, scratch + i, 4);
                        const float mean = (a + b) * 0.5f;
                        std::memcpy(out + i, &mean, 4);
                    }
                else
                    for (size_t i = 0; i < nextSliceBytes; ++i)
                        out[i] = uint8_t((out[i] + scratch[i]) >> 1);
            }
        }
        level = next;
        w = nw, h = nh, d = nd;
    }
    if (scratch != nullptr)
        VZ_FREE(kMemTempAlloc, scratch);
}
