// The stored form of the volume, 2D-array and cubemap-array textures, written and read by one
// transfer description, and what reading does to the texture.
#include <algorithm>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
VZ_IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)

template<typename TransferFunction>
void TextureElementBase::TransferElementFields(TransferFunction& transfer, int32_t version, bool volume, bool cubeArray)
{
    Texture::Transfer(transfer);
    transfer.SetVersion(version);
    // Only the tolerant reader meets older data.
    bool olderData = false;
    bool versionOne = false;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        olderData = transfer.IsVersionAtMost(version - 1);
        versionOne = transfer.IsVersionAtMost(1);
    }

    m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    int32_t format = static_cast<int32_t>(m_Format);
    transfer.Transfer(format, "m_Format");
    if constexpr (TransferFunction::IsReading())
    {
        uint32_t graphicsFormat = static_cast<uint32_t>(format);
        // Older data names a texture format: its sRGB member for sRGB data where one exists.
        if (olderData)
            graphicsFormat = GetGraphicsFormat(graphicsFormat, m_ColorSpace == 1, kLinearColorSpace);
        if (IsValidGraphicsFormat(graphicsFormat))
            graphicsFormat = GetQueriedActiveColorSpace() == kLinearColorSpace && m_ColorSpace == 1 ? GetSRGBFormat(graphicsFormat)
                                                                                                    : GetLinearFormat(graphicsFormat);
        m_Format = graphicsFormat;
    }

    transfer.Transfer(m_Width, "m_Width");
    if (cubeArray)
    {
        transfer.Transfer(m_Depth, "m_CubemapCount");
        m_Height = m_Width;
    }
    else
    {
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Depth, "m_Depth");
    }
    if constexpr (TransferFunction::IsReading())
    {
        // Damaged sizes must not reach the size sums: a side, depth or count outside the stored
        // bounds reads as an empty texture.
        const auto inBounds = [](int32_t size) { return size >= 0 && size <= kMaxStoredSize; };
        if (!inBounds(m_Width) || !inBounds(m_Height) || !inBounds(m_Depth))
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Texture '%s' has an out of range size (%d x %d x %d); it is read as empty",
                             GetName(),
                             m_Width,
                             m_Height,
                             m_Depth);
            m_Width = m_Height = m_Depth = 0;
        }
    }
    bool mipMapFlag = false;
    if (volume && versionOne)
    {
        transfer.Transfer(mipMapFlag, "m_MipMap");
        int32_t largest = std::max({m_Width, m_Height, m_Depth});
        int32_t levels = 1;
        while (mipMapFlag && largest > 1)
        {
            largest >>= 1;
            ++levels;
        }
        m_MipCount = levels;
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount");
    if constexpr (TransferFunction::IsReading())
    {
        // A damaged count holds no level past the 1 x 1 one of the size's chain, so that no walk
        // of the levels runs for billions of steps.
        const int32_t largest = volume ? std::max({m_Width, m_Height, m_Depth}) : std::max(m_Width, m_Height);
        int32_t levels = 1;
        for (int32_t side = largest; side > 1; side >>= 1)
            ++levels;
        m_MipCount = std::min(m_MipCount, levels);
    }
    if (volume)
        transfer.Align();

    uint32_t dataSize = static_cast<uint32_t>(m_DataSize);
    transfer.Transfer(dataSize, "m_DataSize");
    const uint64_t extra = volume && IsValidGraphicsFormat(m_Format) ? GetBlockSize(m_Format) : 0;
    // The old pixels and device texture go; the new buffer is sized once the stored bytes are seen.
    if constexpr (TransferFunction::IsReading())
        AllocateForRead(0, 0);

    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();

    if constexpr (TransferFunction::IsReading())
    {
        int32_t count = transfer.TransferTypelessData(0, "image data");
        if (count < 0)
            count = 0;
        // The buffer holds the bytes that are there: a size field claiming more than the stored
        // pixels (damaged data) shrinks to them; without stored pixels (they stream from a resource
        // file) the size is kept and no buffer is made.
        m_DataSize = dataSize;
        if (count > 0 && AllocateForRead(static_cast<uint64_t>(count), extra))
        {
            transfer.TransferTypelessDataData(count, m_Data);
            m_DataSize = std::min<uint64_t>(dataSize, static_cast<uint64_t>(count));
        }
        else
            transfer.TransferTypelessDataData(count, nullptr);
        const int64_t divisor = volume ? 0 : cubeArray ? int64_t(m_Depth) * 6 : int64_t(m_Depth);
        m_UnitSize = divisor > 0 && m_DataSize > 0 ? m_DataSize / static_cast<uint64_t>(divisor) : 0;
        m_TexelSize = Vector2f(m_Width > 0 ? 1.0f / float(m_Width) : 1.0f, m_Height > 0 ? 1.0f / float(m_Height) : 1.0f);
    }
    else
    {
        const int32_t count = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
        transfer.TransferTypelessData(count, "image data");
        transfer.TransferTypelessDataData(count, m_Data);
    }
    transfer.Align();
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
    // A range its file does not hold (reported) leaves the texture without pixels.
    if constexpr (TransferFunction::IsReading())
        if (!IsStreamDataInItsFile())
        {
            m_StreamData = StreamingInfo();
            AllocateForRead(0, 0);
            m_UnitSize = 0;
        }
}

template<typename TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    TransferElementFields(transfer, 3, true, false);
}

template<typename TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    TransferElementFields(transfer, 2, false, false);
}

template<typename TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    TransferElementFields(transfer, 2, false, true);
}
