/*
 * Creates 2D textures, keeps their pixels in a reference-counted store that several owners may
 * share, and answers size, format and sampler queries from the resulting fields. Creation runs
 * through InitTexture, which Resize and InitTextureFromGraphicsFormat both end in: it checks the
 * request, drops the old data, then fills the fields and makes a new store. Code that writes
 * pixels must first unshare the store, so that other holders keep their bytes. A texture without a
 * store is a normal state, and the methods here that touch pixels test for it.
 */
#include "Runtime/Graphics/Texture2D.h"
#include <limits>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

VZ_DEFINE_OBJECT_CLASS(Texture2D)

namespace
{
// Values of 0 and 1 both give 1; 100 gives 128, and 128 stays 128.
int32_t NextPowerOfTwo(int32_t value)
{
    int32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// The float, half and the two remaining high-range formats the device must sample.
bool NeedsSamplingSupport(int32_t format)
{
    return (format >= 18 && format <= 20) || (format >= 15 && format <= 17) || format == 21 || format == 22;
}

// Formats without a crunched counterpart, including those already crunched, pass through
// unchanged.
int32_t CrunchedFormat(int32_t format)
{
    switch (format)
    {
        case 10: return 28;
        case 12: return 29;
        case 34: return 64;
        case 47: return 65;
        default: return format;
    }
}
}

Texture2D::Texture2D(MemLabelId label)
    : Texture(label)
{
    // Without a device the second ID keeps its default value.
    if (GfxDevice* device = GetGfxDevice())
        m_SecondTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    if (m_TexData != nullptr)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Texture2D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Texture2D>(row, false));
}

Texture2D* Texture2D::NewTexture2D(AwakeFromLoadMode mode, MemLabelId label)
{
    Texture2D* texture = VZ_NEW(Texture2D, label)(label);
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    texture->AwakeFromLoad(mode);
    return texture;
}

// Size, format and pixel store are left alone; slot -1 means not registered for streaming.
void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
    m_StreamingMipmaps = false;
    m_StreamingMipmapsPriority = 0;
    m_StreamingSlot = -1;
}

// A store shared with other textures is counted in full here, and a texture without one reports 0.
size_t Texture2D::GetExtraMemorySize() const
{
    return m_TexData != nullptr ? static_cast<size_t>(m_TexData->GetImageSize() * m_TexData->GetImageCount()) : 0;
}

// Block rounding comes first: with an alignment of 4, a value of 5 becomes 8. A mip chain on a
// device below level 2 then goes up to a power of two, so 12 becomes 16. The alignment is that of
// the current stored format, so the format must be set before the call.
int32_t Texture2D::RoundedSize(int32_t value, bool mipChain) const
{
    const int32_t alignment = static_cast<int32_t>(GetTextureFormatSizeAlignment(static_cast<uint32_t>(GetStoredTextureFormat())));
    int32_t rounded = (value + alignment - 1) / alignment * alignment;
    if (mipChain && GetGraphicsCaps().npotLevel != 2)
        rounded = NextPowerOfTwo(rounded);
    return rounded;
}

// Tests the requested size, not the rounded one: 100 x 64 clears the bit even where the data width
// became 128. ApplySettings passes the result on to the sampler setup.
void Texture2D::UpdatePowerOfTwoBit()
{
    if (IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height))
        m_StateBits |= kPowerOfTwo;
    else
        m_StateBits &= ~kPowerOfTwo;
}

void Texture2D::FreeCPUCopy()
{
    // With the copy gone, the flag must not let a later Apply skip its upload.
    m_DeviceHasCPUPixels = false;
    if (m_TexData != nullptr)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Texture2D::ReleaseData(bool keepDeviceTexture)
{
    FreeCPUCopy();
    if (!keepDeviceTexture)
        UnloadFromGfxDevice(true);
}

bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount, int32_t mipCount, void* nativeTexture)
{
    // Zero is in range; negative sizes and those above 16384 are refused.
    if (!IsSizeInRange(width, height))
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(static_cast<uint32_t>(format)))
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Invalid texture format (%d) for Texture2D", format);
        return false;
    }
    if (NeedsSamplingSupport(format) && !GetGraphicsCaps().IsFormatSupported(GetGraphicsFormat(static_cast<uint32_t>(format), false), 0, 0))
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "TextureFormat %d is not supported on this platform", format);
        return false;
    }

    const bool mipChain = (flags & kMipChain) != 0;
    // Set from the format here, but a caller may also pass the flag with a plain format, which is
    // then mapped to its crunched counterpart further down.
    if (IsCrunchTextureFormat(static_cast<uint32_t>(format)))
        flags |= kCrunchData;
    // RoundedSize reads the member format, so the new one is lent to it for two calls and then put
    // back, because a later check can still refuse the request.
    const int32_t previousFormat = m_TextureFormat;
    m_TextureFormat = format;
    const int32_t roundedWidth = RoundedSize(width, mipChain);
    const int32_t roundedHeight = RoundedSize(height, mipChain);
    m_TextureFormat = previousFormat;
    const int32_t fullChain = CalculateMipMapCount3D(roundedWidth, roundedHeight, 1);

    // Crunched data has no size computed from width and height, so it stays 0 and skips the
    // overflow check.
    int64_t imageSize = 0;
    if ((flags & kCrunchData) == 0)
    {
        imageSize = mipChain ? CalculateImageMipMapSize(width, height, static_cast<uint32_t>(format))
                             : CalculateImageSize(width, height, static_cast<uint32_t>(format));
        // The sum is done in 64 bits and includes one extra pixel or block. For example, 6 images
        // of 400,000,000 bytes make 2,400,000,000, above the 32-bit limit of 2,147,483,647, and
        // are refused.
        const int64_t total = imageSize * imageCount + GetBytesFromTextureFormat(static_cast<uint32_t>(format));
        if (imageSize < 0 || imageCount < 0 || total > std::numeric_limits<int32_t>::max())
        {
            VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Texture data size of %d x %d with %d images overflows", width, height, imageCount);
            return false;
        }
    }

    if (nativeTexture != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture, GetDimension());
        flags |= kExternalTexture;
    }
    if ((flags & kCrunchData) != 0)
        format = CrunchedFormat(format);

    // Every check that can refuse the request lies above, so a failed call keeps the previous
    // pixels, size and format.
    ReleaseData((flags & kKeepDeviceTexture) != 0);
    m_CreationFlags = flags;
    m_TextureDimension = 2;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_ImageDataSize = static_cast<int32_t>(imageSize);
    m_ImageCount = imageCount;
    m_DataWidth = roundedWidth;
    m_DataHeight = roundedHeight;
    // A count below 1 asks for the default: the full chain with kMipChain, else one level. A count
    // beyond the full chain falls back to one level instead of being clamped: 256 x 256 has 9
    // levels, so asking for 12 gives 1.
    if (mipCount < 1)
        m_MipCount = mipChain ? fullChain : 1;
    else
        m_MipCount = mipCount <= fullChain ? mipCount : 1;

    // An external texture gets no store, so pixel access through m_TexData fails for it. The store
    // takes the requested size, not the rounded one.
    if ((flags & kExternalTexture) == 0)
        m_TexData = SharedTextureData::Create(GetMemoryLabel(),
                                              width,
                                              height,
                                              static_cast<uint32_t>(format),
                                              imageSize,
                                              imageCount,
                                              m_MipCount,
                                              true,
                                              (flags & kDontInitializePixels) == 0);
    // Based on the rounded size: a width of 100 kept at 128 gives 1/128.
    m_TexelSize = Vector2f(1.0f / static_cast<float>(roundedWidth), 1.0f / static_cast<float>(roundedHeight));
    UpdatePowerOfTwoBit();
    return true;
}

bool Texture2D::InitTextureFromGraphicsFormat(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t flags, int32_t mipCount,
                                              void* nativeTexture)
{
    const bool ok = InitTexture(width, height, static_cast<int32_t>(::GetTextureFormat(graphicsFormat)), flags, 1, mipCount, nativeTexture);
    // The texture format passed to InitTexture carries no sRGB choice, so it is stored separately,
    // without applying sampler settings.
    SetStoredColorSpaceNoApply(IsSRGBFormat(graphicsFormat) ? 1 : 0);
    return ok;
}

bool Texture2D::Resize(int32_t width, int32_t height, int32_t format, bool mipChain)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    // The flags lack kKeepDeviceTexture, so the device copy is unloaded too; -1 selects the
    // default level count.
    return InitTexture(width, height, format, mipChain ? static_cast<uint32_t>(kMipChain) : 0u, 1, -1);
}

void Texture2D::RebuildMipMap()
{
    // Either the creation flag or an existing chain is enough to go on.
    if ((m_CreationFlags & kMipChain) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(static_cast<int32_t>(m_TexData->GetFormat())))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The levels are written in place, so the store must belong to this texture alone first.
    SharedTextureData::Unshare(m_TexData);
    for (int32_t image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMap(
            m_TexData->GetImageData(image), m_TexData->GetWidth(), m_TexData->GetHeight(), 1, m_TexData->GetMipCount(), m_TexData->GetFormat());
}

bool Texture2D::GetWritableImageReference(ImageReference& view, int32_t image, int32_t mip)
{
    if (m_TexData == nullptr)
        return false;
    // The caller may write through the view at any later time, so the device copy can no longer
    // count as current.
    m_DeviceHasCPUPixels = false;
    SharedTextureData::Unshare(m_TexData);
    return m_TexData->GetImageReference(view, image, mip);
}

bool Texture2D::SetSharedTextureData(SharedTextureData* data)
{
    // Layouts are compared only when both stores exist; null drops the current store, and a
    // texture without one accepts any layout.
    if (data != nullptr && m_TexData != nullptr && !data->HasSameLayout(*m_TexData))
        return false;
    // The reference is taken before the old store is released, since both may be the same object
    // whose last reference this texture holds.
    if (data != nullptr)
        data->AddRef();
    FreeCPUCopy();
    m_TexData = data;
    return true;
}

bool Texture2D::ExtractImage(ImageReference& image, int32_t mip) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return ExtractMipImage(*m_TexData, image, BLIT_COPY, mip > 0, 0);
}

bool Texture2D::IsNPOTUsable() const
{
    // False only for a texture with mipmaps on a level 1 device.
    return GetGraphicsCaps().npotLevel != 1 || !HasMipMap();
}

bool Texture2D::CanReupload() const
{
    // These two cases rule out a re-upload even when a CPU copy exists.
    if (m_Unreloadable || (m_CreationFlags & kExternalTexture) != 0)
        return false;
    return m_TexData != nullptr || m_IsReadable;
}

TextureID Texture2D::GetTextureID() const
{
    return (m_StateBits & kSecondTextureInUse) != 0 ? m_SecondTexID : m_TexID;
}

Vector2f Texture2D::GetTexelSize() const
{
    // The second texture is measured by the requested size, so a width of 100 gives 1/100 here
    // even if the first was rounded to 128.
    if ((m_StateBits & kSecondTextureInUse) != 0)
        return Vector2f(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    return m_TexelSize;
}

void Texture2D::ApplySettings()
{
    // The store's own format wins over the member while a store exists, and the filter is adjusted
    // to it before the settings go out.
    const int32_t format = m_TexData != nullptr ? static_cast<int32_t>(m_TexData->GetFormat()) : GetStoredTextureFormat();
    m_TextureSettings.InvalidateFilterForTextureFormat(static_cast<uint32_t>(format));
    const bool nonPowerOfTwo = (m_StateBits & kPowerOfTwo) == 0;
    ApplySettingsForID(m_TexID, nonPowerOfTwo);
    // While the second texture is in use, GetTextureID hands out its ID, so it needs the same
    // sampler settings as the first.
    if ((m_StateBits & kSecondTextureInUse) != 0)
        ApplySettingsForID(m_SecondTexID, nonPowerOfTwo);
}
