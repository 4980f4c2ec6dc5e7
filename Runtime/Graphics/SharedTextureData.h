#pragma once
// The reference-counted CPU pixel store of the 2D texture family: all images and their mip
// levels in one byte array. Upload and conversion jobs hold references on other threads, so
// writers make the store their own first (Unshare).
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class ImageReference;

class SharedTextureData
{
public:
    // A store of image size times image count bytes plus one pixel of tail, filled with 0xCD
    // when asked; without allocation it holds no bytes.
    static SharedTextureData* Create(MemLabelId label, int32_t width, int32_t height, uint32_t format, int64_t imageSize, int32_t imageCount,
                                     int32_t mipCount, bool allocate, bool fill);
    // A store with a label, one reference and no bytes (the target of a Crunch decompression).
    static SharedTextureData* CreateEmpty(MemLabelId label);

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the store.
    void Release() const;
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // Replaces a store others also hold by a private copy.
    static void Unshare(SharedTextureData*& data);

    bool HasSameLayout(const SharedTextureData& other) const;
    // A view of one image and level; false for block-compressed and Crunch formats.
    bool GetImageReference(ImageReference& view, int32_t image, int32_t mip) const;

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    dynamic_array<uint8_t>& GetBytes() { return m_Data; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t GetFormat() const { return m_Format; }
    int64_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }
    uint8_t* GetImageData(int32_t image) { return m_Data.data() + image * m_ImageSize; }
    const uint8_t* GetImageData(int32_t image) const { return m_Data.data() + image * m_ImageSize; }

    // Fills one level of one image of destination from source: raw blocks for block formats
    // when rawBlocks is set, otherwise through an extracted and blitted image.
    static void CopyMip(const SharedTextureData& source, SharedTextureData& destination, int32_t image, int32_t level, bool rawBlocks, bool bilinear);
    // Copies the source level whose size best matches width x height, block for block, into a
    // zero-filled destination laid out for width x height.
    static void CopyCompressedMipBlocks(const SharedTextureData& source, uint8_t* destination, int32_t width, int32_t height, int32_t image);

private:
    SharedTextureData(MemLabelId label);

    MemLabelId m_Label;
    mutable std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Format = 0;
    int64_t m_ImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_MipCount = 0;
};

// Copies the block rows of a source level to the start of the destination's rows; zeroFill
// clears the rest of each row and the rows beyond the source's.
void CopyCompressedBlocksPadded(uint32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                                int32_t destinationWidth, int32_t destinationHeight, bool zeroFill);
// Copies level data of one image of source into target: level 0, or with pickNearest the level
// whose size best matches the target; block formats are decompressed first. False when the data
// cannot be decoded.
bool ExtractMipImage(const SharedTextureData& source, ImageReference& target, int32_t blitMode, bool pickNearest, int32_t image);
