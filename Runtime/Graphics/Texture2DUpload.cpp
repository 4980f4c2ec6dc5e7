// How a 2D texture reaches the device and leaves it: Apply, the main upload with its padded or
// scaled copies and second device texture, unloading and re-uploading, and the load hooks.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureMipLimits.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int32_t kUsageModeHDRPadded = 6;
constexpr uint32_t kUploadFlagDefault = 1;
constexpr uint32_t kUploadFlagReadable = 2;
constexpr uint32_t kUploadFlagCrunch = 4;
constexpr uint32_t kUploadFlag8 = 8;

// A store at the given size in the given format, each level filled from the source.
SharedTextureData* MakeCopy(const SharedTextureData& source, int32_t width, int32_t height, uint32_t format, int32_t mipCount, bool rawBlocks)
{
    const int64_t imageSize = mipCount > 1 ? CalculateMipMapOffset(width, height, format, mipCount) : CalculateImageSize(width, height, format);
    SharedTextureData* copy =
        SharedTextureData::Create(source.GetMemoryLabel(), width, height, format, imageSize, source.GetImageCount(), mipCount, true, false);
    for (int32_t image = 0; image < source.GetImageCount(); ++image)
        for (int32_t level = 0; level < mipCount; ++level)
            SharedTextureData::CopyMip(source, *copy, image, level, rawBlocks, !rawBlocks);
    return copy;
}

// The neutral 1 x 1 image uploaded when the data cannot be sized to the device.
const uint8_t kFallbackTexel[4] = {0xFF, 0x80, 0x80, 0xFF};
}

void Texture2D::UploadStore(const SharedTextureData& data, TextureID id, uint32_t uploadFlags, bool skipLevels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const uint8_t* bytes = data.GetData();
    size_t size = data.GetDataSize();
    int32_t width = data.GetWidth();
    int32_t height = data.GetHeight();
    uint32_t format = data.GetFormat();
    int32_t mipCount = data.GetMipCount();
    const int32_t requested = skipLevels && !GetIgnoreMasterTextureLimit() ? GetMasterTextureLimit() : 0;
    uint64_t offset = 0;
    int32_t skipped = 0;
    if (SkipMipsForUpload(std::min(requested, mipCount - 1), format, mipCount, offset, width, height, skipped, false))
    {
        bytes += offset;
        size -= static_cast<size_t>(offset);
        mipCount -= skipped;
    }
    else
    {
        bytes = kFallbackTexel;
        size = sizeof(kFallbackTexel);
        width = height = 1;
        format = 5;
        mipCount = 1;
    }
    const uint32_t graphicsFormat = GetGraphicsFormat(format, GetActiveStoredColorSpace() == 1);
    device->UploadTexture2D(id, 2, bytes, size, width, height, graphicsFormat, mipCount, uploadFlags);
    RegisterTextureID(id);
    m_TextureSettings.ApplyToDevice(id,
                                    m_TextureDimension,
                                    data.GetMipCount() > 1,
                                    GetActiveStoredColorSpace(),
                                    GetSamplingMode(),
                                    !IsPowerOfTwo(data.GetWidth()) || !IsPowerOfTwo(data.GetHeight()));
}

void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        if ((m_CreationFlags & kExternalTexture) != 0)
            WarningStringObject("You are trying to upload data for texture created with external texture pointer", GetInstanceID());
        else
            ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;

    const uint32_t format = m_TexData->GetFormat();
    const int32_t alignment = static_cast<int32_t>(GetTextureFormatSizeAlignment(format));
    const bool aligned = m_Width % alignment == 0 && m_Height % alignment == 0;
    SharedTextureData* upload = nullptr;
    SharedTextureData* spare = nullptr;
    if (aligned && ((m_StateBits & kPowerOfTwo) != 0 || IsNPOTUsable()))
    {
        upload = spare = m_TexData;
        upload->AddRef();
        spare->AddRef();
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    }
    else
    {
        const bool compressed = IsAnyCompressedTextureFormat(static_cast<int32_t>(format));
        SharedTextureData* padded = MakeCopy(*m_TexData, m_DataWidth, m_DataHeight, format, m_MipCount, true);
        if (m_LightmapFormat != kUsageModeHDRPadded)
        {
            upload = MakeCopy(*m_TexData, m_DataWidth, m_DataHeight, compressed ? kTexFormatRGBA32 : format, m_MipCount, false);
            spare = padded;
        }
        else
        {
            upload = padded;
            spare = m_TexData;
            spare->AddRef();
            m_DataWidth = padded->GetWidth();
            m_DataHeight = padded->GetHeight();
            m_TexelSize = Vector2f(1.0f / static_cast<float>(m_DataWidth), 1.0f / static_cast<float>(m_DataHeight));
        }
    }

    uint32_t flags = kUploadFlagDefault;
    if (m_IsReadable)
        flags |= kUploadFlagReadable;
    if ((m_CreationFlags & kUploadFlag8) != 0)
        flags |= kUploadFlag8;
    if ((m_CreationFlags & kCrunchData) != 0)
        flags |= kUploadFlagCrunch;
    UploadStore(*upload, m_TexID, flags, true);
    m_Uploaded = true;

    const bool ownDataRounded = m_TexData->GetWidth() == m_DataWidth && m_TexData->GetHeight() == m_DataHeight;
    if (!ownDataRounded && m_LightmapFormat != kUsageModeHDRPadded)
    {
        m_StateBits |= kSecondTextureInUse;
        UploadStore(*spare, m_SecondTexID, kUploadFlagDefault, true);
    }
    upload->Release();
    spare->Release();

    if (GfxDevice* device = GetGfxDevice())
        device->SetTextureName(GetTextureID(), GetName());
    if (!m_IsReadable)
        FreeCPUCopy();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    if (m_TexData != nullptr && !IsAnyCompressedTextureFormat(static_cast<int32_t>(m_TexData->GetFormat())) && updateMipmaps)
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
    if (!m_IsReadable)
        FreeCPUCopy();
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture();
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    if (m_Unreloadable && !force)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if ((m_CreationFlags & kExternalTexture) != 0 && !m_Uploaded)
        device->UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if ((m_StateBits & kSecondTextureInUse) != 0)
    {
        device->DeleteTexture(m_SecondTexID);
        m_StateBits &= ~kSecondTextureInUse;
    }
}

void Texture2D::UploadToGfxDevice()
{
    if (m_Unreloadable)
        return;
    if (m_TexData == nullptr && !m_IsReadable)
    {
        // The device copy was the only one; reading the object again from its file is the
        // persistent manager's, which this texture does not reach.
        ApplySettings();
        return;
    }
    UploadTexture();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((static_cast<int32_t>(mode) & 0x20) == 0 && UploadFromPendingData())
        return;
    if (m_TexData != nullptr)
        UploadTexture();
}

bool Texture2D::UploadFromPendingData()
{
    if (m_StreamData.path.empty())
        return false;
    if ((m_Width != m_DataWidth || m_Height != m_DataHeight) && m_LightmapFormat != kUsageModeHDRPadded)
        RegisterTextureID(GetTextureID());
    const bool done = Super::UploadFromPendingData();
    FreeCPUCopy();
    return done;
}

void Texture2D::Teardown()
{
    UnloadFromGfxDevice(true);
    UnregisterTextureID(m_SecondTexID);
    if (m_SecondTexID.m_ID != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->FreeTextureID(m_SecondTexID);
    m_SecondTexID = TextureID();
    Super::Teardown();
}
