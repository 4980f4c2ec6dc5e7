// How a 2D texture reaches the device and leaves it: Apply, the main upload with its padded or
// scaled copies and second device texture, uploads of images the texture does not keep,
// unloading and re-uploading, and the load hooks.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureMipLimits.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The m_LightmapFormat value under which a padded copy itself becomes the main upload: no scaled
// copy is made and no second device texture is filled.
constexpr int32_t kUsageModeHDRPadded = 6;
// Lets the device take the pixels by pointer, so the memory has to outlive the call;
// UploadImageDescription leaves the flag out for its temporary copy.
constexpr uint32_t kUploadFlagDefault = 1;
constexpr uint32_t kUploadFlagReadable = 2;
constexpr uint32_t kUploadFlagCrunch = 4;
// Passed for creation flag kUploadFlag8 (0x20).
constexpr uint32_t kUploadFlagFromCreation = 8;

// A store at the given size in the given format, each level filled from the source.
SharedTextureData* MakeCopy(const SharedTextureData& source, int32_t width, int32_t height, uint32_t format, int32_t mipCount, bool rawBlocks)
{
    // Bytes of one image. The offset of the level after the last is the size of all levels before
    // it: three levels of a 4 x 4 RGBA32 image give 64 + 16 + 4 = 84.
    const int64_t imageSize = mipCount > 1 ? CalculateMipMapOffset(width, height, format, mipCount) : CalculateImageSize(width, height, format);
    SharedTextureData* copy =
        SharedTextureData::Create(source.GetMemoryLabel(), width, height, format, imageSize, source.GetImageCount(), mipCount, true, false);
    // The last two arguments are opposites: either the source blocks are taken as they are, for a
    // padded copy, or the pixels are scaled, which also allows another format. The caller owns the
    // returned reference and has to release it.
    for (int32_t image = 0; image < source.GetImageCount(); ++image)
        for (int32_t level = 0; level < mipCount; ++level)
            SharedTextureData::CopyMip(source, *copy, image, level, rawBlocks, !rawBlocks);
    return copy;
}

// The neutral 1 x 1 image uploaded when the data cannot be sized to the device.
const uint8_t kFallbackTexel[4] = {0xFF, 0x80, 0x80, 0xFF};
}

// Drops one reference to a store that was handed to an upload. With a device the release goes
// through it, because the device may still be reading the pixels by pointer; without one nobody
// else reads them and the reference is dropped at once.
void Texture2D::ReleaseUploadedStore(const SharedTextureData* store)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ReleaseSharedTextureData(store);
    else
        store->Release();
}

// Tells UploadStore how many levels may be sent. The store's own count is only a starting point,
// cut first by size, then by bytes, then by what the renderer accepts.
int32_t Texture2D::UploadMipCount(const SharedTextureData& data) const
{
    // The device reads every level it is told of, so no more than the size has and the bytes of
    // one image hold.
    int32_t held = std::max(std::min(data.GetMipCount(), CalculateMipMapCount3D(data.GetWidth(), data.GetHeight(), 1)), 1);
    // An 8 x 8 RGBA32 store that states 4 levels needs 256 + 64 + 16 + 4 = 340 bytes. If one image
    // holds 320, four levels and three (336) are too many and two (320) fit.
    while (held > 1 && CalculateMipMapOffset(data.GetWidth(), data.GetHeight(), data.GetFormat(), held) > data.GetImageSize())
        --held;
    GfxDevice* device = GetGfxDevice();
    const GfxDeviceRenderer renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    const bool openGL = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    if (!openGL || GetGraphicsCaps().keepsTextureMipCount || m_MipCount <= 1)
        return held;
    // A store without the whole chain sends its first level alone: a complete texture without mipmaps.
    const int32_t fullChain = CalculateMipMapCount3D(data.GetWidth(), data.GetHeight(), 1);
    // On these renderers it is all or nothing: an 8 x 8 store has a full chain of 4, so with 3
    // levels held it sends 1.
    return held >= fullChain ? fullChain : 1;
}

void Texture2D::UploadStore(const SharedTextureData& data, TextureID id, uint32_t uploadFlags, bool skipLevels)
{
    const int32_t mipCount = UploadMipCount(data);
    // The byte size has to match the level count that goes with it, so a shortened chain is
    // measured again instead of passing the size of the whole store.
    const size_t size = mipCount == data.GetMipCount()
                            ? data.GetDataSize()
                            : static_cast<size_t>(CalculateMipMapOffset(data.GetWidth(), data.GetHeight(), data.GetFormat(), mipCount));
    UploadSourceToDevice({data.GetData(), size, data.GetWidth(), data.GetHeight(), data.GetFormat(), mipCount}, id, uploadFlags, skipLevels);
}

// Leaves out the top levels by moving the start of the data, without copying. The result points
// into the caller's memory, or to the static texel, so it is valid no longer than the source is.
Texture2D::UploadSource Texture2D::PrepareUpload(const UploadSource& source, int32_t levelsToSkip)
{
    UploadSource prepared = source;
    uint64_t offset = 0;
    int32_t skipped = 0;
    // The clamp leaves at least one level to send: with 5 levels and a limit of 7, a skip of 4 is
    // asked for, and with a single level a skip of 0.
    if (SkipMipsForUpload(std::max(std::min(levelsToSkip, source.mipCount - 1), 0),
                          source.format,
                          prepared.mipCount,
                          offset,
                          prepared.width,
                          prepared.height,
                          skipped,
                          false))
    {
        // Start and size move together so that the end of the data stays where it was. The
        // subtraction is capped because size is unsigned and would wrap to a huge value if the
        // offset were larger.
        prepared.bytes += offset;
        prepared.size -= static_cast<size_t>(std::min<uint64_t>(offset, prepared.size));
        prepared.mipCount -= skipped;
        return prepared;
    }
    return UploadSource{kFallbackTexel, sizeof(kFallbackTexel), 1, 1, 5, 1};
}

void Texture2D::UploadImmediate(GfxDevice& device, const UploadSource& source, TextureID id, uint32_t uploadFlags, int32_t colorSpace,
                                int32_t levelsToSkip)
{
    const UploadSource prepared = PrepareUpload(source, levelsToSkip);
    device.UploadTexture2D(id,
                           2,
                           prepared.bytes,
                           prepared.size,
                           prepared.width,
                           prepared.height,
                           GetGraphicsFormat(prepared.format, colorSpace == 1),
                           prepared.mipCount,
                           uploadFlags);
}

// Common end of the full uploads: sends the pixels, then registers the ID and applies the sampler
// settings to it. Without a device it does nothing.
void Texture2D::UploadSourceToDevice(const UploadSource& source, TextureID id, uint32_t uploadFlags, bool skipLevels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The global limit counts only if the caller allows skipping and this texture does not opt out
    // of it.
    const int32_t requested = skipLevels && !GetIgnoreMasterTextureLimit() ? GetMasterTextureLimit() : 0;
    UploadImmediate(*device, source, id, uploadFlags, GetActiveStoredColorSpace(), requested);
    RegisterTextureID(id);
    // The settings describe the source as it was before levels were left out: a chain cut down to
    // one level still counts as having mipmaps, and the power-of-two test uses the full size.
    m_TextureSettings.ApplyToDevice(id,
                                    m_TextureDimension,
                                    source.mipCount > 1,
                                    GetActiveStoredColorSpace(),
                                    GetSamplingMode(),
                                    !IsPowerOfTwo(source.width) || !IsPowerOfTwo(source.height));
}

// Sends pixels the texture does not store. False means nothing was sent, and the caller has to
// take another way: the texture has its own store, the image is invalid, its size or format
// differs from the texture's, or there is no device.
bool Texture2D::UploadImageDescription(const ImageReference& description, bool skip)
{
    if (m_TexData != nullptr || !description.IsValidImage() || description.GetWidth() != m_Width || description.GetHeight() != m_Height ||
        static_cast<int32_t>(description.GetFormat()) != GetStoredTextureFormat())
        return false;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    // The device reads whole rows one after the other from the first: a view with padded or
    // bottom-up rows is sent through a packed copy.
    const uint32_t format = description.GetFormat();
    const int32_t rowBytes = static_cast<int32_t>(GetRowBytesFromWidthAndFormat(m_Width, format));
    Image packed(kMemTempAlloc);
    const ImageReference* rows = &description;
    // A row of 3 RGBA32 pixels packs into 12 bytes, so a view with a stride of 16 goes through the
    // copy. A bottom-up view has a negative stride and fails the same test.
    if (description.GetRowBytes() != rowBytes)
    {
        packed.SetImage(m_Width, m_Height, format, true);
        packed.BlitImage(description);
        rows = &packed;
    }
    const size_t size = static_cast<size_t>(m_Height) * static_cast<size_t>(rowBytes);
    // A texture that is already on the device has its level 0 overwritten in place. Where the
    // device forbids that, or on the first upload, the full path below sends it as a texture with
    // one level.
    if (m_Uploaded && !GetGraphicsCaps().forbidsInPlaceTextureUpdates)
    {
        RectInt whole;
        whole.width = m_Width;
        whole.height = m_Height;
        device->UploadTextureSubData2D(m_TexID, rows->GetImageData(), size, 0, whole, GetGraphicsFormat(format, GetActiveStoredColorSpace() == 1));
        return true;
    }
    // A packed copy lives only for this call: it goes with the command, not by pointer.
    const uint32_t flags = rows == &packed ? 0u : kUploadFlagDefault;
    UploadSourceToDevice({rows->GetImageData(), size, m_Width, m_Height, format, 1}, m_TexID, flags, skip);
    m_Uploaded = true;
    return true;
}

// Picks a store for the main texture and one for the second, holding one reference to each until
// its upload is issued. Sizes the device takes go up as they are; others go as copies at
// m_DataWidth x m_DataHeight.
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
    // An empty texture has nothing to send, and the texel size below divides by both sides.
    if (m_Width == 0 || m_Height == 0)
        return;

    const uint32_t format = m_TexData->GetFormat();
    const int32_t alignment = static_cast<int32_t>(GetTextureFormatSizeAlignment(format));
    // Block formats need whole blocks: with an alignment of 4, a 6 x 8 texture leaves a remainder
    // of 2 in width and takes the copying path even where odd sizes are usable.
    const bool aligned = m_Width % alignment == 0 && m_Height % alignment == 0;
    SharedTextureData* upload = nullptr;
    SharedTextureData* spare = nullptr;
    if (aligned && ((m_StateBits & kPowerOfTwo) != 0 || IsNPOTUsable()))
    {
        // Both names stand for the same store here, yet each gets its own reference, since both
        // are released separately below.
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
            // The main texture gets the image stretched over the whole data size, say 100 x 60
            // scaled to 128 x 64, and the second gets it unscaled with padding. Scaling works on
            // pixels, not on blocks, so compressed formats turn into RGBA32.
            upload = MakeCopy(*m_TexData, m_DataWidth, m_DataHeight, compressed ? kTexFormatRGBA32 : format, m_MipCount, false);
            spare = padded;
        }
        else
        {
            // The padded copy is the main texture here, so the data size and texel size follow it.
            // The spare is not uploaded; its reference only keeps the release below balanced.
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
        flags |= kUploadFlagFromCreation;
    if ((m_CreationFlags & kCrunchData) != 0)
        flags |= kUploadFlagCrunch;
    UploadStore(*upload, m_TexID, flags, true);
    m_Uploaded = true;

    const bool ownDataRounded = m_TexData->GetWidth() == m_DataWidth && m_TexData->GetHeight() == m_DataHeight;
    // The second texture is filled when the store itself does not have the data size. Its
    // reference then goes back through the device, which was given its pixels; a spare that was
    // not sent as a second texture is released directly.
    if (!ownDataRounded && m_LightmapFormat != kUsageModeHDRPadded)
    {
        m_StateBits |= kSecondTextureInUse;
        UploadStore(*spare, m_SecondTexID, kUploadFlagDefault, true);
        ReleaseUploadedStore(spare);
    }
    else
        spare->Release();
    ReleaseUploadedStore(upload);

    if (GfxDevice* device = GetGfxDevice())
        device->SetTextureName(GetTextureID(), GetName());
    // Has to stay last: the size test above still reads m_TexData, and the pixels must have been
    // handed over before the CPU copy goes.
    if (!m_IsReadable)
        FreeCPUCopy();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Set before the upload, so that UploadTexture leaves out the readable flag and frees the CPU
    // copy. m_Unreloadable then keeps unforced unloads from deleting a device texture that could
    // not be sent again.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    if (m_TexData != nullptr && !IsAnyCompressedTextureFormat(static_cast<int32_t>(m_TexData->GetFormat())) && updateMipmaps)
    {
        // Nothing changed since the last full update (as after LoadImage): the same mip chain
        // and upload would follow, so only the device's label is brought up to date. Making the
        // texture no longer readable uploads it again under the flags that says so.
        if (m_DeviceHasCPUPixels && m_Uploaded && !makeNoLongerReadable)
        {
            if (GfxDevice* device = GetGfxDevice())
                device->SetTextureName(GetTextureID(), GetName());
        }
        else
            UpdateImageData();
    }
    else
        UpdateImageDataDontTouchMipmap();
    // UploadTexture frees the copy itself after sending; this also covers the ways through it that
    // return early.
    if (!m_IsReadable)
        FreeCPUCopy();
}

// The mip levels are rebuilt first because the upload sends the whole chain. The mark that lets
// Apply skip a repeat is set only if the store is still there afterwards.
void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture();
    m_DeviceHasCPUPixels = m_TexData != nullptr && m_Uploaded;
}

// Sends the levels as they stand and, unlike UpdateImageData, leaves m_DeviceHasCPUPixels as it
// was.
void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture();
}

// Deletes the device textures but keeps their IDs, so that UploadToGfxDevice can fill the same
// ones again. Each mark is cleared with its texture, which makes a second call harmless.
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
    // Matches the early return in UnloadFromGfxDevice: an unforced unload left the device texture
    // in place, so there is nothing to restore.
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
    // Streamed data comes first, unless mode bit 0x20 is set; pixels in m_TexData are used if no
    // streamed upload was started.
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
    // The CPU store is let go whether or not the request succeeded.
    FreeCPUCopy();
    return done;
}

void Texture2D::FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t levelsToSkip)
{
    const uint32_t format = static_cast<uint32_t>(GetStoredTextureFormat());
    const bool crunched = (m_CreationFlags & kCrunchData) != 0 || IsCrunchTextureFormat(format);
    int32_t width = m_Width;
    int32_t height = m_Height;
    int32_t mipCount = m_MipCount;
    uint64_t offset = m_StreamData.offset;
    // The images lie one after the other, each with its whole chain: only a single image's top
    // levels are left out of the read.
    if (levelsToSkip > 0 && !crunched && m_ImageCount == 1)
    {
        int32_t skipped = 0;
        // Moves the file offset past the skipped levels and shrinks the size with it. Leaving out
        // two levels of a 64 x 64 RGBA32 chain of 7 moves it by 16384 + 4096 = 20480 bytes, and
        // the read starts at 16 x 16 with 5 levels.
        SkipMipsForUpload(std::min(levelsToSkip, mipCount - 1), format, mipCount, offset, width, height, skipped, false);
        mipCount -= skipped;
        job.SetMipCount(mipCount);
    }
    job.requestFormat = static_cast<int32_t>(format);
    job.path = PathToAbsolutePath(m_StreamData.path);
    job.fileOffset = offset;
    job.width = width;
    job.height = height;
    job.imageCount = m_ImageCount;
    if (HasMipMap())
        job.flags |= AsyncTextureUploadJob::kHasMips;
    // An image with mipmaps is stored with the full chain of its size (after a skip, the rest of
    // the chain).
    job.dataSize = crunched      ? m_StreamData.size
                   : HasMipMap() ? static_cast<uint64_t>(CalculateImageMipMapSize(width, height, format))
                                 : static_cast<uint64_t>(CalculateImageSize(width, height, format));
    job.imageSize = job.dataSize;

    // The sizes the device cannot take go as a scaled copy and a padded one, as UploadTexture makes.
    const int32_t alignment = static_cast<int32_t>(GetTextureFormatSizeAlignment(format));
    const bool aligned = m_Width % alignment == 0 && m_Height % alignment == 0;
    if (aligned && ((m_StateBits & kPowerOfTwo) != 0 || IsNPOTUsable()))
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    else
    {
        job.flags |= AsyncTextureUploadJob::kPaddedUpload;
        // Both copies share size and level count and differ in format alone, which changes the
        // bytes: one 8 x 8 level takes 256 in RGBA32 but 32 in DXT1.
        const auto describe = [&](AsyncTextureImage& image, uint32_t imageFormat) {
            image.width = m_DataWidth;
            image.height = m_DataHeight;
            image.format = static_cast<int32_t>(imageFormat);
            image.imageCount = m_ImageCount;
            image.imageSize = static_cast<uint64_t>(mipCount > 1 ? CalculateMipMapOffset(m_DataWidth, m_DataHeight, imageFormat, mipCount)
                                                                 : CalculateImageSize(m_DataWidth, m_DataHeight, imageFormat));
        };
        describe(job.scaledImage, IsAnyCompressedTextureFormat(static_cast<int32_t>(format)) ? kTexFormatRGBA32 : format);
        describe(job.paddedImage, format);
        job.smallerThanPadded = m_Width < m_DataWidth || m_Height < m_DataHeight;
    }
    const bool rounded = m_Width != m_DataWidth || m_Height != m_DataHeight;
    if (rounded && m_LightmapFormat != kUsageModeHDRPadded)
    {
        job.flags |= AsyncTextureUploadJob::kSecondTexture;
        // Marked when the request is made, not when it ends, so that Teardown passes the second ID
        // along while the upload is in flight.
        m_StateBits |= kSecondTextureInUse;
        job.secondTextureID = m_SecondTexID;
    }
    else if (m_LightmapFormat == kUsageModeHDRPadded)
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_DataWidth), 1.0f / static_cast<float>(m_DataHeight));
    m_Uploaded = true;
    RequestResourcesAhead(job, GetGraphicsFormat(format, GetActiveStoredColorSpace() == 1));
}

void Texture2D::Teardown()
{
    // An upload in flight takes both device textures with it once it is done.
    const TextureID second = (m_StateBits & kSecondTextureInUse) != 0 ? m_SecondTexID : TextureID();
    if (ReleaseIDsAfterPendingUpload(second))
    {
        m_StateBits &= ~kSecondTextureInUse;
        // The upload was not given this ID, so it is still the texture's own and is freed here.
        if (second.m_ID == 0)
        {
            UnregisterTextureID(m_SecondTexID);
            if (GfxDevice* device = GetGfxDevice())
                device->FreeTextureID(m_SecondTexID);
        }
        m_SecondTexID = TextureID();
        Super::Teardown();
        return;
    }
    // Forced, since m_Unreloadable would otherwise keep the device textures alive. It runs before
    // the second ID is freed because it deletes the texture by that ID.
    UnloadFromGfxDevice(true);
    UnregisterTextureID(m_SecondTexID);
    if (m_SecondTexID.m_ID != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->FreeTextureID(m_SecondTexID);
    m_SecondTexID = TextureID();
    Super::Teardown();
}
