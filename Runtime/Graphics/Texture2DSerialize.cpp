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

// A header the read keeps: one that describes no pixels at all (as a texture without data is
// written), or sides of at least 1, at least one level and a known format whose images hold the
// levels the size, format and count lay out, in no more bytes than are held (the device reads each
// image's levels as those lay them out).
bool IsSoundImageHeader(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize, int32_t imageCount, uint64_t held)
{
    if (width == 0 && height == 0 && imageSize == 0 && imageCount == 0)
        return mipCount >= 1;
    if (width < 1 || height < 1 || mipCount < 1 || !IsValidTextureFormat(static_cast<uint32_t>(format)) || imageSize < 0 || imageCount < 1)
        return false;
    const uint64_t images = static_cast<uint64_t>(imageSize) * static_cast<uint64_t>(imageCount);
    const uint64_t needed = CalculateMipChainBytes(width, height, static_cast<uint32_t>(format), mipCount);
    return images <= static_cast<uint64_t>(INT32_MAX) && needed <= static_cast<uint64_t>(imageSize) && images <= held;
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
        const bool versionOneChain = versionOneMips && mipCount < 0;
        if (versionOneChain)
            mipCount = std::max(CalculateMipMapCount3D(RoundedSize(width, true), RoundedSize(height, true), 1), 1);
        ReadImageData(transfer, width, height, format, mipCount, imageSize, imageCount, versionOneChain);
    }
    else
    {
        // Pixels that lie in a resource file are not stored inline.
        const int32_t count = data != nullptr && m_StreamData.size == 0 ? imageSize * imageCount : 0;
        transfer.TransferTypelessData(count, "image data");
        transfer.TransferTypelessDataData(count, data != nullptr ? data->GetData() : nullptr);
        transfer.Align();
        transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
    }
}

template<typename TransferFunction>
void Texture2D::ReadImageData(TransferFunction& transfer, int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize,
                              int32_t imageCount, bool versionOneChain)
{
    // A damaged count holds no level past the 1 x 1 one of the chain's size.
    mipCount = std::min(mipCount, std::max(CalculateMipMapCount3D(RoundedSize(width, true), RoundedSize(height, true), 1), 1));
    ReleaseData(false);
    // The pixels are reserved as the stored count says, which the object's remaining bytes bound,
    // never as the header's sizes say: those are checked against what is held once it is known.
    const int32_t count = std::max(transfer.TransferTypelessData(0, "image data"), 0);
    const size_t tail = IsAnyCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(static_cast<uint32_t>(format));
    m_TexData =
        SharedTextureData::Create(GetMemoryLabel(), width, height, static_cast<uint32_t>(format), imageSize, imageCount, mipCount, false, false);
    dynamic_array<uint8_t>& bytes = m_TexData->GetBytes();
    bytes.resize_uninitialized(static_cast<size_t>(count) + tail, true);
    transfer.TransferTypelessDataData(count, bytes.data());
    if (TransferConvertsEndianess(transfer))
        SwapPixelBytes(static_cast<uint32_t>(format), bytes.data(), static_cast<size_t>(count));
    transfer.Align();
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);

    // Pixels in a resource file (a range or a path: the upload reads the named file) are held by
    // their range there, once the file is seen to hold it; the others by the inline bytes.
    const bool streamed = m_StreamData.size > 0 || !m_StreamData.path.empty();
    const bool rangeInFile = !streamed || IsStreamDataInItsFile();
    const uint64_t held = streamed ? (rangeInFile ? m_StreamData.size : 0) : static_cast<uint64_t>(count);
    const bool sound = rangeInFile && IsSoundImageHeader(width, height, format, mipCount, imageSize, imageCount, held);
    if (rangeInFile && !sound)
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
    if (!sound)
    {
        width = height = imageSize = imageCount = 0;
        mipCount = 1;
        m_StreamData = StreamingInfo();
        m_TexData->Release();
        m_TexData = SharedTextureData::Create(GetMemoryLabel(), 0, 0, static_cast<uint32_t>(format), 0, 0, 1, true, false);
    }
    m_TextureFormat = format;
    if (IsCrunchTextureFormat(static_cast<uint32_t>(format)))
        m_CreationFlags |= kCrunchData;
    if (versionOneChain || mipCount > 1)
        m_CreationFlags |= kMipChain;
    m_Width = width;
    m_Height = height;
    m_ImageDataSize = imageSize;
    m_ImageCount = imageCount;
    m_MipCount = mipCount;
    m_DataWidth = RoundedSize(width, mipCount > 1);
    m_DataHeight = RoundedSize(height, mipCount > 1);
    m_TexelSize =
        Vector2f(m_DataWidth > 0 ? 1.0f / static_cast<float>(m_DataWidth) : 1.0f, m_DataHeight > 0 ? 1.0f / static_cast<float>(m_DataHeight) : 1.0f);
    UpdatePowerOfTwoBit();
}

// Classes built on the 2D texture walk its fields first.
template void Texture2D::Transfer(BinaryWriteTransfer&);
template void Texture2D::Transfer(BinaryReadTransfer&);
template void Texture2D::Transfer(ReferenceRemapTransfer&);
template void Texture2D::Transfer(TypeTreeGenerator&);
template void Texture2D::Transfer(SafeBinaryRead&);
