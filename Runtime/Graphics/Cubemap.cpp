/*
 * Sets up, uploads and re-mips a texture whose pixel store holds six square images, on top of what
 * Texture2D does. InitTexture checks the shape and lets the base class set up the faces.
 * UploadTexture sends the store to the device directly, while FillAsyncUploadDesc describes the
 * stored data as one read for an upload job. Both upload paths force clamped addressing and set
 * m_Uploaded. RebuildMipMap works on the store and uploads nothing itself.
 */
#include "Runtime/Graphics/Cubemap.h"
#include <cstdlib>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(Cubemap)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

namespace
{
constexpr uint32_t kUploadFlagDefault = 1;
constexpr uint32_t kUploadFlagDecompressed = 4;
}

Cubemap::Cubemap(MemLabelId label)
    : Texture2D(label)
{
    // Six null references from the start, one per face, before anything is loaded or assigned.
    m_SourceTextures.resize_initialized(kFaceCount, PPtr<Texture2D>());
}

Cubemap::~Cubemap() = default;

void Cubemap::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Cubemap>(row, false));
}

// The shape is checked before any state changes. A size that is not a power of two fails only when
// a mip chain is wanted and npotLevel is not 2: 100x100 passes with mipCount 1, which counts as no
// chain, but with kMipChain and mipCount 7 it needs npotLevel 2.
bool Cubemap::InitTexture(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t flags, int32_t mipCount, void* nativeTexture)
{
    const bool mipMaps = (flags & kMipChain) != 0 && mipCount != 1;
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && mipMaps && GetGraphicsCaps().npotLevel != 2)
    {
        ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    // The base call runs with the new colour space already in place, so the old one is kept and
    // put back if that call fails.
    const int32_t previousColorSpace = m_ColorSpace;
    m_ColorSpace = IsSRGBFormat(graphicsFormat) ? 1 : 0;
    if (!Texture2D::InitTexture(width, width, static_cast<int32_t>(::GetTextureFormat(graphicsFormat)), flags, kFaceCount, mipCount, nativeTexture))
    {
        m_ColorSpace = previousColorSpace;
        return false;
    }
    m_TextureDimension = 4;
    return true;
}

void Cubemap::UploadTexture()
{
    if (GetDataWidth() != GetDataHeight() || m_TexData == nullptr || m_TexData->GetImageCount() != kFaceCount)
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
    // Nothing to send without a store: the device texture stays as it is.
    if (m_TexData == nullptr)
        return;
    SharedTextureData::Unshare(m_TexData);

    const int32_t format = static_cast<int32_t>(m_TexData->GetFormat());
    const bool crunched = IsCrunchTextureFormat(static_cast<uint32_t>(format)) || (m_CreationFlags & kCrunchData) != 0;
    size_t faceSize = static_cast<size_t>(m_TexData->GetImageSize());
    // A Crunch blob packs all the faces, so its size is not multiplied. Plain 64x64 RGBA32 faces
    // without mips take 16384 bytes each, 98304 for the upload.
    size_t uploadSize = crunched ? faceSize : faceSize * kFaceCount;
    const int32_t edge = GetDataWidth();
    // The device reads six faces from the store: a store that does not hold them (its image count
    // reported above) is not uploaded.
    if (!crunched && uploadSize > m_TexData->GetDataSize())
        return;

    const SharedTextureData* data = m_TexData;
    // Holds the store across the decode and the device call. The failed decode gives this
    // reference back itself, the normal path through ReleaseUploadedStore.
    data->AddRef();
    uint32_t deviceFormat = GetGraphicsFormat(static_cast<uint32_t>(format), m_ColorSpace == 1);
    const uint8_t* bytes = data->GetData();
    uint8_t* decompressed = nullptr;
    uint32_t flags = kUploadFlagDefault;
    if (crunched)
    {
        uint32_t size = static_cast<uint32_t>(uploadSize);
        uint32_t outputFormat = static_cast<uint32_t>(format);
        // size and outputFormat go in describing the packed blob and come back describing the
        // decoded pixels; the upload length and device format below are taken from them.
        decompressed = DecompressCrunchTexture(bytes, size, outputFormat, m_MipCount, edge, edge, kFaceCount, kMemTempAlloc, 0);
        if (decompressed == nullptr)
        {
            ErrorStringObject("Decrunching failed.", GetInstanceID());
            data->Release();
            return;
        }
        bytes = decompressed;
        uploadSize = size;
        faceSize = size / kFaceCount;
        deviceFormat = GetGraphicsFormat(outputFormat, m_ColorSpace == 1);
        flags = kUploadFlagDecompressed;
    }

    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
        device->UploadTextureCube(m_TexID, bytes, uploadSize, edge, deviceFormat, m_MipCount, flags);
    if (decompressed != nullptr)
        VZ_FREE(kMemTempAlloc, decompressed);
    ReleaseUploadedStore(data);

    RegisterTextureID(m_TexID);
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    ApplySettings();
    m_Uploaded = true;
    if (device != nullptr)
        device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        FreeCPUCopy();
}

void Cubemap::FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t)
{
    const uint32_t format = static_cast<uint32_t>(GetStoredTextureFormat());
    job.requestFormat = static_cast<int32_t>(format);
    job.path = PathToAbsolutePath(m_StreamData.path);
    job.fileOffset = m_StreamData.offset;
    // The six faces travel as one block; a Crunch blob holds all six, its stored range is the read.
    job.imageSize = static_cast<uint64_t>(m_ImageDataSize);
    const bool crunched = IsCrunchTextureFormat(format) || (m_CreationFlags & kCrunchData) != 0;
    job.dataSize = crunched ? m_StreamData.size : job.imageSize * static_cast<uint64_t>(m_ImageCount);
    job.imageCount = 1;
    job.width = m_Width;
    job.height = m_Height;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    constexpr uint32_t kWrapBits = 0x3Fu << 25;
    // The three two-bit fields at bits 25, 27 and 29 are cleared and each set to 1, matching the
    // wrap modes just written to m_TextureSettings.
    job.packedDescription = (job.packedDescription & ~kWrapBits) | (1u << 25) | (1u << 27) | (1u << 29);
    if (HasMipMap())
        job.flags |= AsyncTextureUploadJob::kHasMips;
    m_Uploaded = true;
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const int32_t format = m_TexData != nullptr ? static_cast<int32_t>(m_TexData->GetFormat()) : GetStoredTextureFormat();
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // The mips are written in place, so the store must not be shared with another texture by then.
    SharedTextureData::Unshare(m_TexData);
    for (int32_t face = 0; face < kFaceCount; ++face)
        CreateMipMap(m_TexData->GetImageData(face), m_TexData->GetWidth(), m_TexData->GetHeight(), 1, m_MipCount, m_TexData->GetFormat());
}

template<typename TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    // The base fields come first and the references after them; this order is the serialized
    // layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
