// The stored form of a 2D texture, written and read by one transfer description, and what
// reading does to the texture.
#include <algorithm>
#include <cstdint>
#include <utility>
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
constexpr int32_t kSizeFieldFlags = 16;
constexpr int32_t kFormatFieldFlags = 1;

// Pixels stored in the other byte order: 16-bit units for formats 2, 7 and 13, 32-bit units for
// format 6.
void SwapPixelBytes(uint32_t format, uint8_t* bytes, size_t size)
{
    if (format == 2 || format == 7 || format == 13)
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    else if (format == 6)
        for (size_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
}
}

template<typename TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    const SharedTextureData* data = m_TexData;
    int32_t width = data != nullptr ? m_DataWidth : 0;
    int32_t height = data != nullptr ? m_DataHeight : 0;
    int32_t imageSize = data != nullptr ? static_cast<int32_t>(data->GetImageSize()) : 0;
    int32_t format = data != nullptr ? static_cast<int32_t>(data->GetFormat()) : 0;
    int32_t mipCount = data != nullptr ? data->GetMipCount() : 1;
    int32_t imageCount = data != nullptr ? data->GetImageCount() : 0;
    if (data != nullptr)
    {
        width = data->GetWidth();
        height = data->GetHeight();
    }
    if constexpr (TransferFunction::IsReading())
    {
        UnshareTextureData();
        width = height = imageSize = format = imageCount = 0;
        mipCount = 1;
    }

    transfer.Transfer(width, "m_Width", kSizeFieldFlags);
    transfer.Transfer(height, "m_Height", kSizeFieldFlags);
    transfer.Transfer(imageSize, "m_CompleteImageSize", kSizeFieldFlags);
    transfer.Transfer(format, "m_TextureFormat", kFormatFieldFlags);
    bool versionOneMips = false;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            versionOneMips = true;
            mipCount = mipMap ? -1 : 1;
        }
    }
    if (!versionOneMips)
        transfer.Transfer(mipCount, "m_MipCount", kSizeFieldFlags);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
    transfer.Align();
    transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kSizeFieldFlags);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kFormatFieldFlags);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;

    if constexpr (TransferFunction::IsReading())
    {
        format = static_cast<int32_t>(GetCanonicalASTCTextureFormat(static_cast<uint32_t>(format)));
        // A damaged header must not size the pixel store: sides outside the texture range (whose
        // rounding to powers of two would overflow) read as empty.
        if (!IsSizeInRange(width, height))
        {
            ErrorStringObject("Texture has out of range width / height", GetInstanceID());
            width = height = imageSize = imageCount = 0;
        }
        m_TextureFormat = format;
        if (format == 28 || format == 29 || format == 64 || format == 65)
            m_CreationFlags |= kCrunchData;
        if (mipCount < 0)
        {
            // Version 1: a full chain of the size in whole blocks and powers of two.
            m_CreationFlags |= kMipChain;
            mipCount = CalculateMipMapCount3D(RoundedSize(width, true), RoundedSize(height, true), 1);
        }
        else if (mipCount > 1)
            m_CreationFlags |= kMipChain;
        // A damaged count holds no level past the 1 x 1 one of the chain's size.
        mipCount = std::min(mipCount, std::max(CalculateMipMapCount3D(RoundedSize(width, true), RoundedSize(height, true), 1), 1));
        // Negative or overflowing sizes read as empty, and so does a header that asks for more
        // bytes than an image holds (a damaged side, format or level count): the device reads
        // each image's levels as the size, format and count lay them out.
        const bool sizesHold = imageSize >= 0 && imageCount >= 0 &&
                               static_cast<uint64_t>(imageSize) * static_cast<uint64_t>(imageCount) <= static_cast<uint64_t>(INT32_MAX);
        const uint64_t needed = CalculateMipChainBytes(width, height, static_cast<uint32_t>(format), mipCount);
        if (!sizesHold || needed > static_cast<uint64_t>(imageSize) || (needed > 0 && imageCount < 1))
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Texture data of '%s' does not hold its size and format (%d x %d, format %d, %d levels, %d images of %d bytes)",
                             GetName(),
                             width,
                             height,
                             format,
                             mipCount,
                             imageCount,
                             imageSize);
            width = height = imageSize = imageCount = 0;
            mipCount = 1;
        }
        m_Width = width;
        m_Height = height;
        m_ImageDataSize = imageSize;
        m_ImageCount = imageCount;
        m_MipCount = mipCount;
        m_DataWidth = RoundedSize(width, mipCount > 1);
        m_DataHeight = RoundedSize(height, mipCount > 1);

        ReleaseData(false);
        m_TexData =
            SharedTextureData::Create(GetMemoryLabel(), width, height, static_cast<uint32_t>(format), imageSize, imageCount, mipCount, true, false);
        m_TexelSize = Vector2f(m_DataWidth > 0 ? 1.0f / static_cast<float>(m_DataWidth) : 1.0f,
                               m_DataHeight > 0 ? 1.0f / static_cast<float>(m_DataHeight) : 1.0f);
        UpdatePowerOfTwoBit();

        const int32_t count = transfer.TransferTypelessData(0, "image data");
        dynamic_array<uint8_t>& bytes = m_TexData->GetBytes();
        // More bytes than the header describes are kept rather than written past the store.
        if (count > 0 && static_cast<size_t>(count) > bytes.size())
            bytes.resize_uninitialized(static_cast<size_t>(count), true);
        transfer.TransferTypelessDataData(count, bytes.data());
        if (TransferConvertsEndianess(transfer))
            SwapPixelBytes(static_cast<uint32_t>(format), bytes.data(), static_cast<size_t>(count));
    }
    else
    {
        // Pixels that lie in a resource file are not stored inline.
        const int32_t count = data != nullptr && m_StreamData.size == 0 ? imageSize * imageCount : 0;
        transfer.TransferTypelessData(count, "image data");
        transfer.TransferTypelessDataData(count, data != nullptr ? data->GetData() : nullptr);
    }
    transfer.Align();
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

// Classes built on the 2D texture walk its fields first.
template void Texture2D::Transfer(BinaryWriteTransfer&);
template void Texture2D::Transfer(BinaryReadTransfer&);
template void Texture2D::Transfer(ReferenceRemapTransfer&);
template void Texture2D::Transfer(TypeTreeGenerator&);
template void Texture2D::Transfer(SafeBinaryRead&);
