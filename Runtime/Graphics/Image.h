#pragma once
// CPU images that own their pixels (16-byte aligned, under a memory label), and mip-chain
// generation in place. The operations on views are ImageReference's.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/ImageReference.h"

class Image : public ImageReference
{
public:
    explicit Image(MemLabelId label = kMemImage)
        : m_Label(label)
    {
    }
    // Nothing is allocated for an invalid (width, height, format) triple.
    Image(int32_t width, int32_t height, uint32_t format, MemLabelId label = kMemImage);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    // As the constructor, on a fresh image, with row bytes at least minRowBytes.
    void SetSize(int32_t width, int32_t height, int32_t minRowBytes, uint32_t format);
    // Re-shapes, keeping the allocation when it is big enough (or, with exactSize, the same size);
    // the pixels are undefined afterwards.
    void SetImage(int32_t width, int32_t height, uint32_t format, bool exactSize);
    // Re-shapes to the other image and copies its pixels.
    void SetImage(const Image& other, bool exactSize);
    // A new buffer of the given shape, filled from the source (which may view this image).
    void ReformatImage(const ImageReference& source, int32_t width, int32_t height, uint32_t format, BlitMode mode = BLIT_COPY);
    // The same from this image, only when the shape differs.
    void ReformatImage(int32_t width, int32_t height, uint32_t format, BlitMode mode = BLIT_COPY);

private:
    void Adopt(uint8_t* buffer, size_t size, int32_t width, int32_t height, int32_t rowBytes, uint32_t format);

    MemLabelId m_Label;
    uint8_t* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
};

// Fills levels 1 to mipCount - 1 of a chain laid out level after level in one buffer (each level
// tightly packed), level 0 being filled: bilinear halving, 3D levels averaging pairs of slices.
void CreateMipMap(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t format);

// Resamples the source into the destination, both in the same working format of the
// high-quality path; false when the format is not one or the resampler refuses.
bool ResampleImage(const ImageReference& source, const ImageReference& destination);
