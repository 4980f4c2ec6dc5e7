/*
 * Manages the lifetime and layout of a block of pixel bytes that several holders share by
 * reference count. Both factories hand out a store with one reference, and Release frees it with
 * the last. A holder that wants to write calls Unshare first, which may swap its pointer for a
 * private copy. GetImageReference then gives direct access to one level without copying or taking
 * a reference, so the view is good only while the store lives and keeps its size.
 */
#include "Runtime/Graphics/SharedTextureData.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"

SharedTextureData::SharedTextureData(MemLabelId label)
    : m_Label(label)
    , m_Data(label)
{
}

SharedTextureData* SharedTextureData::Create(MemLabelId label, int32_t width, int32_t height, uint32_t format, int64_t imageSize, int32_t imageCount,
                                             int32_t mipCount, bool allocate, bool fill)
{
    SharedTextureData* data = VZ_NEW(SharedTextureData, label)(label);
    data->m_Width = width;
    data->m_Height = height;
    data->m_Format = format;
    data->m_ImageSize = imageSize;
    data->m_ImageCount = imageCount;
    data->m_MipCount = mipCount;
    if (allocate)
    {
        // Uncompressed formats get one more pixel behind the last image: two images of 64 bytes at
        // 4 bytes a pixel take 132 bytes, while a compressed format takes exactly 128.
        const size_t tail = IsAnyCompressedTextureFormat(static_cast<int32_t>(format)) ? 0 : GetBytesFromTextureFormat(format);
        data->m_Data.resize_uninitialized(static_cast<size_t>(imageSize * imageCount) + tail, true);
        // An empty image (no pixels, uncompressed tail of 0) has no storage to fill.
        if (fill && !data->m_Data.empty())
            std::memset(data->m_Data.data(), 0xCD, data->m_Data.size());
    }
    return data;
}

SharedTextureData* SharedTextureData::CreateEmpty(MemLabelId label)
{
    return VZ_NEW(SharedTextureData, label)(label);
}

void SharedTextureData::Release() const
{
    // The acquire and release order makes what other holders did with the bytes visible to the
    // thread that deletes them.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VZ_DELETE(const_cast<SharedTextureData*>(this), m_Label);
}

// The caller's reference moves from the shared store to the copy, so other pointers to the old
// store need references of their own. A null pointer is left alone.
void SharedTextureData::Unshare(SharedTextureData*& data)
{
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    SharedTextureData* copy = VZ_NEW(SharedTextureData, data->m_Label)(data->m_Label);
    copy->m_Data.assign(data->m_Data.begin(), data->m_Data.end());
    copy->m_Width = data->m_Width;
    copy->m_Height = data->m_Height;
    copy->m_Format = data->m_Format;
    copy->m_ImageSize = data->m_ImageSize;
    copy->m_ImageCount = data->m_ImageCount;
    copy->m_MipCount = data->m_MipCount;
    // Dropped only after everything is copied: other holders may release meanwhile, which would
    // make this the last reference.
    data->Release();
    data = copy;
}

// Compares the description only, so a store without bytes can match a filled one.
bool SharedTextureData::HasSameLayout(const SharedTextureData& other) const
{
    return m_Width == other.m_Width && m_Height == other.m_Height && m_Format == other.m_Format && m_ImageSize == other.m_ImageSize &&
           m_ImageCount == other.m_ImageCount && m_MipCount == other.m_MipCount;
}

bool SharedTextureData::GetImageReference(ImageReference& view, int32_t image, int32_t mip) const
{
    if (IsAnyCompressedTextureFormat(static_cast<int32_t>(m_Format)) || m_Data.empty())
        return false;
    // Each side halves per level but stops at 1: a 16 x 4 image at level 3 is 2 x 1, since 4 >> 3
    // is 0.
    const int32_t width = std::max(m_Width >> mip, 1);
    const int32_t height = std::max(m_Height >> mip, 1);
    // Images follow each other at m_ImageSize and levels lie inside their image. Neither index is
    // checked here, so the caller must pass ones that exist.
    uint8_t* pixels = const_cast<uint8_t*>(GetImageData(image)) + CalculateMipMapOffset(m_Width, m_Height, m_Format, mip);
    view = ImageReference(width, height, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, m_Format)), m_Format, pixels);
    return true;
}
