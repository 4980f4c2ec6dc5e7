/*
 * Keeps volume textures, 2D arrays and cubemap arrays as one block of CPU memory and sends it to
 * the device. InitTexture checks its arguments, ComputeSizes measures the block and StoreLayout
 * replaces the old one; AllocateForRead makes an unfilled block instead. A volume is a single mip
 * chain whose depth shrinks too, while an array is a row of equal chains m_UnitSize bytes apart.
 * Upload checks that the block holds its layout before sending it, and a texture that is not
 * readable then gives up its pixels. m_Uploaded tells whether there is a device texture to delete.
 */
#include "Runtime/Graphics/TextureArrays.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

VZ_DEFINE_OBJECT_CLASS(Texture3D)
VZ_DEFINE_OBJECT_CLASS(Texture2DArray)
VZ_DEFINE_OBJECT_CLASS(CubemapArray)

namespace
{
// An exclusive limit: ComputeSizes accepts at most 2147483647 bytes.
constexpr uint64_t kMaxDataSize = uint64_t(1) << 31;
constexpr uint32_t kMipChainFlag = 0x1;
constexpr uint32_t kYUVFormat = 141;
// New blocks are filled with these bytes, so pixels have a defined value before anything is
// written to them.
constexpr uint8_t kVolumeFill = 0xCD;
constexpr uint8_t kArrayFill = 0xFF;

// Halves until 1 is left: 5 goes to 2 and 1, which gives 2. Zero and negative values give 0.
int32_t FloorLog2(int32_t value)
{
    int32_t result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

bool IsPowerOfTwoSize(int32_t value)
{
    // Zero has to be ruled out separately, because 0 & -1 is 0 and would pass the bit test.
    return value > 0 && (value & (value - 1)) == 0;
}

bool IsMetalDevice()
{
    const GfxDevice* device = GetGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal;
}
}

// Frees the CPU pixels alone; the device texture is deleted by Teardown, which therefore has to
// run first.
TextureElementBase::~TextureElementBase()
{
    FreePixels();
}

// The pointer is cleared, so repeated calls are harmless. m_DataSize is left for the caller to
// bring up to date.
void TextureElementBase::FreePixels()
{
    if (m_Data != nullptr)
        VZ_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

// Keeps m_TexID, so a later Upload fills the same ID. The mark keeps a texture that was not
// uploaded, or was already deleted, from being deleted here.
void TextureElementBase::DeleteDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

// Describes the read of the whole stream. The number of levels to skip is ignored, so the full
// stored chain is asked for.
void TextureElementBase::FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t)
{
    const uint32_t textureFormat = GetTextureFormat(m_Format);
    const bool volume = GetDimension() == 3;
    const bool cubeArray = GetDimension() == 6;
    job.requestFormat = static_cast<int32_t>(textureFormat);
    job.path = PathToAbsolutePath(m_StreamData.path);
    job.fileOffset = m_StreamData.offset;
    job.width = m_Width;
    job.height = m_Height;
    job.depth = GetGLDepth();
    // For a cubemap array m_Depth counts cubes, not faces.
    job.cubeArrayCount = cubeArray ? m_Depth : 0;
    // One element with its levels; a volume's levels hold all its slices.
    job.unitSize = volume ? 0 : ComputeBlockMipChainSize(m_Width, cubeArray ? m_Width : m_Height, 1, m_Format, m_MipCount);
    // A crunched size cannot be computed from the dimensions and comes from the stream. Otherwise
    // it is one chain for a volume, or one chain per element: 8 slices of 4 x 4 with 4-byte pixels
    // and one level make 8 * 64 = 512 bytes.
    job.dataSize = IsCrunchTextureFormat(textureFormat) ? m_StreamData.size
                   : volume                             ? ComputeBlockMipChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount)
                                                        : job.unitSize * static_cast<uint64_t>(GetElementCount());
    job.imageSize = job.dataSize;
    if (HasMipMap())
        job.flags |= AsyncTextureUploadJob::kHasMips;
    // Set as soon as the job is described, so that a later unload deletes the device texture.
    m_Uploaded = true;
}

void TextureElementBase::Teardown()
{
    // An upload in flight takes the device texture with it once it is done.
    if (ReleaseIDsAfterPendingUpload(TextureID()))
    {
        Super::Teardown();
        return;
    }
    DeleteDeviceTexture();
    Super::Teardown();
}

void TextureElementBase::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

// The force argument makes no difference here: the device texture goes even if no CPU pixels are
// left to send again.
void TextureElementBase::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

void TextureElementBase::UploadToGfxDevice()
{
    if (m_Data == nullptr && !m_IsReadable)
    {
        // Only the device held the pixels; reading the object again from its file belongs to the
        // persistent manager, which this texture does not reach.
        ApplySettings();
        return;
    }
    Upload();
}

void TextureElementBase::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In these two modes a texture without CPU pixels returns before its stream data is looked at.
    // In other modes the stream is tried first, and Upload follows if that did not take over.
    if ((mode == kAwakeFromLoadDefault || mode == kAwakeFromLoadCreatedOrInstantiated) && m_Data == nullptr)
        return;
    if (UploadFromPendingData())
        return;
    Upload();
}

// Works out level count and byte sizes, and returns false from 2 GB on, leaving the message to the
// caller. For arrays, depth is the number of elements, which for cubemaps means faces.
bool TextureElementBase::ComputeSizes(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t flags, int32_t requestedMips,
                                      bool volume, int32_t& mipCount, uint64_t& dataSize, uint64_t& unitSize)
{
    // A cube array's faces are width by width; only a volume's depth shrinks along its chain.
    const int32_t largest = volume ? std::max({width, height, depth}) : std::max(width, height);
    // A 16 x 8 x 32 volume counts its depth and has 6 levels; a 16 x 8 array with 32 slices has 5.
    const int32_t fullChain = FloorLog2(largest) + 1;
    mipCount = 1;
    // A request below 1, or one that reaches the full chain, means the full chain. Without the
    // flag the request is ignored and there is one level.
    if ((flags & kMipChainFlag) != 0)
        mipCount = requestedMips >= 1 && requestedMips < fullChain ? requestedMips : fullChain;
    if (volume)
    {
        dataSize = ComputeBlockMipChainSize(width, height, depth, format, mipCount);
        unitSize = 0;
    }
    else
    {
        unitSize = ComputeBlockMipChainSize(width, height, 1, format, mipCount);
        dataSize = unitSize * uint64_t(depth);
    }
    // One 8192 x 8192 level with 4-byte pixels is 268435456 bytes, so 7 slices pass and 8 reach
    // the limit exactly and are refused.
    return dataSize < kMaxDataSize;
}

// Replaces the block and all fields that describe it. The new memory is obtained before anything
// changes, so a failed allocation leaves the old texture as it was.
bool TextureElementBase::StoreLayout(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount, uint64_t dataSize,
                                     uint64_t unitSize, uint64_t extra, bool fill, uint8_t fillByte)
{
    uint8_t* data = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTexture, size_t(dataSize + extra), 32));
    if (data == nullptr)
        return false;
    if (fill)
        std::memset(data, fillByte, size_t(dataSize + extra));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_ColorSpace = IsSRGBFormat(format) ? 1 : 0;
    FreePixels();
    // The old device texture has the old size and format, so it goes together with the old pixels.
    DeleteDeviceTexture();
    m_Data = data;
    // The extra bytes are allocated and filled but not counted here, so layout checks do not take
    // them for pixel data.
    m_DataSize = dataSize;
    m_UnitSize = unitSize;
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(height));
    return true;
}

// Frees the old block first, unlike StoreLayout, so after a failure the texture holds no pixels
// and a size of 0. Zero bytes is a success without a block. The new memory is not filled, and the
// fields for size, format and m_UnitSize are left alone.
bool TextureElementBase::AllocateForRead(uint64_t dataSize, uint64_t extra)
{
    FreePixels();
    DeleteDeviceTexture();
    m_DataSize = 0;
    if (dataSize == 0)
        return true;
    m_Data = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTexture, size_t(dataSize + extra), 32));
    if (m_Data == nullptr)
        return false;
    m_DataSize = dataSize;
    return true;
}

// Gives level 0 of the first slice or face, whatever index is passed, and returns false without
// touching the image if the block does not hold its layout.
bool TextureElementBase::ExtractImage(ImageReference& image, int32_t) const
{
    if (!HoldsItsLayout())
        return false;
    const ImageReference element(m_Width, m_Height, int32_t(ComputeRowBytes(m_Width, m_Format)), ::GetTextureFormat(m_Format), m_Data);
    image.BlitImage(element);
    return true;
}

void TextureElementBase::RebuildMipMaps(const char* compressedMessage)
{
    // Returning for a single level first means that a compressed texture without mipmaps causes no
    // error below.
    if (m_MipCount == 1 || m_Data == nullptr || !HoldsItsLayout())
        return;
    if (IsCompressedFormat(m_Format))
    {
        ErrorStringObject(compressedMessage, GetInstanceID());
        return;
    }
    const uint32_t textureFormat = ::GetTextureFormat(m_Format);
    // A volume is passed in one call with its depth, because each level also merges slices. Array
    // elements are independent and are handled one by one below.
    if (GetElementCount() == 1 && GetDimension() == 3)
    {
        CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_MipCount, textureFormat);
        return;
    }
    for (int32_t element = 0; element < GetElementCount(); ++element)
        CreateMipMap(m_Data + uint64_t(element) * m_UnitSize, m_Width, m_Height, 1, m_MipCount, textureFormat);
}

// The levels have to be rebuilt before Upload, which frees the pixels of a texture that is not
// readable.
void TextureElementBase::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    Upload();
}

// Tells whether the fields and the block agree, which is not a given: AllocateForRead sets the
// block without them. Everything that computes addresses from the fields relies on this check.
bool TextureElementBase::HoldsItsLayout() const
{
    if (m_Data == nullptr || !IsValidGraphicsFormat(m_Format) || m_Width < 1 || m_Height < 1 || m_Depth < 1 || m_MipCount < 1)
        return false;
    // Bounds the sides before they enter the size computations below.
    if (m_Width > kMaxStoredSize || m_Height > kMaxStoredSize || m_Depth > kMaxStoredSize)
        return false;
    const bool volume = GetDimension() == 3;
    const int32_t largest = volume ? std::max({m_Width, m_Height, m_Depth}) : std::max(m_Width, m_Height);
    if (m_MipCount > FloorLog2(largest) + 1)
        return false;
    if (volume)
        return ComputeBlockMipChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount) <= m_DataSize;
    const uint64_t unit = ComputeBlockMipChainSize(m_Width, m_Height, 1, m_Format, m_MipCount);
    // The stride between elements may be larger than one chain but not smaller, and all elements
    // at that stride have to fit in the block.
    return unit <= m_UnitSize && m_UnitSize * uint64_t(GetElementCount()) <= m_DataSize;
}

void TextureElementBase::Upload()
{
    // These cases end silently: a kind the device lacks, no pixels, or an array whose stride is
    // not known. A volume has no stride, so its zero is accepted.
    if (!DeviceSupportsKind() || m_Data == nullptr || (GetDimension() != 3 && m_UnitSize == 0))
        return;
    if (!HoldsItsLayout())
    {
        ErrorStringObject("Texture data does not hold its size and format", GetInstanceID());
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    SendToDevice(*device, m_Format);
    RegisterTextureID(m_TexID);
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    // From here on only the device holds the pixels, and UploadToGfxDevice can do no more than
    // apply the settings. The size is zeroed so that it does not describe a freed block.
    if (!m_IsReadable)
    {
        FreePixels();
        m_DataSize = 0;
    }
}

// The volume texture.

void Texture3D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Texture3D>(row, false));
}

bool Texture3D::InitTexture(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t flags, int32_t mipCount)
{
    const int32_t id = GetInstanceID();
    const bool mipChain = (flags & kMipChainFlag) != 0;
    // Sizes that are not powers of two are refused only together with mipmaps. The test comes
    // before the range check, so on such a device a side of 0 with mipmaps is reported as NPOT.
    if (mipChain && GetGraphicsCaps().npotLevel != 2 && (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth)))
    {
        VZ_REPORT_OBJECT(kModeError, id, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        return false;
    }
    if (!IsValidGraphicsFormat(format))
    {
        VZ_REPORT_OBJECT(kModeError, id, "Invalid texture format (%d) for Texture3D", int32_t(format));
        return false;
    }
    if (IsCompressedFormat(format))
    {
        VZ_REPORT_OBJECT(kModeError, id, "Texture3D does not support compressed formats (format %d)", int32_t(format));
        return false;
    }
    if (width < 1 || height < 1 || depth < 1 || width > kMaxSize || height > kMaxSize || depth > kMaxSize)
    {
        VZ_REPORT_OBJECT(
            kModeError, id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize);
        return false;
    }
    int32_t levels = 1;
    uint64_t dataSize = 0, unitSize = 0;
    if (!ComputeSizes(width, height, depth, format, flags, mipCount, true, levels, dataSize, unitSize))
    {
        VZ_REPORT_OBJECT(kModeError, id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth);
        return false;
    }
    // Asks for one block of the format beyond the pixel data.
    return StoreLayout(width, height, depth, format, levels, dataSize, unitSize, GetBlockSize(format), true, kVolumeFill);
}

// Copies one level into the target with its slices stacked in a single tall image. Returns false
// for a null target without a message, and with one for missing pixels or a level outside 0 to
// m_MipCount - 1.
bool Texture3D::ReadMipLevel(ImageReference* target, int32_t mip) const
{
    if (target == nullptr)
        return false;
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (!HoldsItsLayout())
        return false;
    // Each side halves per level but stops at 1: level 3 of 16 x 8 x 4 is 2 x 1 x 1.
    const int32_t width = std::max(1, m_Width >> mip);
    const int32_t height = std::max(1, m_Height >> mip);
    const int32_t depth = std::max(1, m_Depth >> mip);
    // The slices are stacked into one image, whose height must be a valid image height.
    if (int64_t(height) * depth > INT32_MAX)
    {
        ErrorStringObject("Texture data does not hold its size and format", GetInstanceID());
        return false;
    }
    // The size of the levels before this one is its offset. For 8 x 8 x 4 with 4-byte pixels,
    // level 0 takes 1024 bytes and level 1 takes 128, so level 2 starts at 1152; level 1 itself is
    // read as a 4 x 8 image.
    const uint64_t offset = ComputeBlockMipChainSize(m_Width, m_Height, m_Depth, m_Format, mip);
    const ImageReference level(width, height * depth, int32_t(ComputeRowBytes(width, m_Format)), ::GetTextureFormat(m_Format), m_Data + offset);
    target->BlitImage(level);
    return true;
}

void Texture3D::ApplySettings()
{
    // The filter is fitted to the format before the base class applies the settings.
    m_TextureSettings.InvalidateFilterForTextureFormat(::GetTextureFormat(m_Format));
    Texture::ApplySettings();
}

bool Texture3D::DeviceSupportsKind() const
{
    return GetGraphicsCaps().has3DTexture;
}

void Texture3D::SendToDevice(GfxDevice& device, uint32_t deviceFormat) const
{
    // A volume passes the size of the whole block, where the two array kinds pass the size of one
    // element.
    device.UploadTexture3D(m_TexID, m_Data, size_t(m_DataSize), m_Width, m_Height, m_Depth, deviceFormat, m_MipCount, 0);
}

void Texture3D::RebuildMipMaps()
{
    TextureElementBase::RebuildMipMaps("Rebuilding mipmaps of compressed textures is not supported");
}

// The 2D texture array.

void Texture2DArray::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Texture2DArray>(row, false));
}

bool Texture2DArray::InitTexture(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t flags, int32_t mipCount)
{
    const int32_t id = GetInstanceID();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Checked first, since the limits read below matter only on a device that has this kind of
    // texture.
    if (!caps.has2DArrayTexture)
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsValidGraphicsFormat(format))
    {
        VZ_REPORT_OBJECT(kModeError, id, "Invalid texture format (%i) for Texture2DArray", int32_t(format));
        return false;
    }
    if (format == kYUVFormat && IsMetalDevice())
    {
        ErrorStringObject("Metal does not support YUV2 texture format for Texture2DArray", id);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        VZ_REPORT_OBJECT(kModeError, id, "Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        VZ_REPORT_OBJECT(kModeError, id, "Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        VZ_REPORT_OBJECT(kModeError, id, "Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices);
        return false;
    }
    int32_t levels = 1;
    uint64_t dataSize = 0, unitSize = 0;
    // The depth goes in as a slice count: it multiplies the size but adds no mip levels.
    if (!ComputeSizes(width, height, depth, format, flags, mipCount, false, levels, dataSize, unitSize))
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    return StoreLayout(width, height, depth, format, levels, dataSize, unitSize, 0, true, kArrayFill);
}

void Texture2DArray::ApplySettings()
{
    m_TextureSettings.InvalidateFilterForTextureFormat(::GetTextureFormat(m_Format));
    Texture::ApplySettings();
}

bool Texture2DArray::DeviceSupportsKind() const
{
    return GetGraphicsCaps().has2DArrayTexture;
}

void Texture2DArray::SendToDevice(GfxDevice& device, uint32_t deviceFormat) const
{
    // The size is that of one slice with its levels; the device gets the number of slices in
    // m_Depth.
    device.UploadTexture2DArray(m_TexID, m_Data, size_t(m_UnitSize), m_Width, m_Height, m_Depth, deviceFormat, m_MipCount, 0);
}

void Texture2DArray::RebuildMipMaps()
{
    TextureElementBase::RebuildMipMaps("Rebuilding mipmaps of compressed 2DArray textures is not supported");
}

// The cubemap array.

void CubemapArray::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CubemapArray>(row, false));
}

bool CubemapArray::InitTexture(int32_t width, int32_t height, int32_t count, uint32_t format, uint32_t flags, int32_t mipCount)
{
    const int32_t id = GetInstanceID();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasCubeArrayTexture)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsValidGraphicsFormat(format))
    {
        VZ_REPORT_OBJECT(kModeError, id, "Invalid texture format (%i) for TextureCubeArray", int32_t(format));
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        VZ_REPORT_OBJECT(kModeError, id, "TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        VZ_REPORT_OBJECT(kModeError, id, "TextureCubeArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize);
        return false;
    }
    // Each cube takes six slices. With a limit of 2048, 341 cubes need 2046 and pass, while 342
    // need 2052. The product is formed in 64 bits so that a huge count cannot wrap and slip
    // through.
    if (count < 1 || int64_t(count) * 6 > caps.maxTextureArraySlices)
    {
        VZ_REPORT_OBJECT(
            kModeError, id, "TextureCubeArray has out of range cubemap count (got %i max supported %i)", count, caps.maxTextureArraySlices / 6);
        return false;
    }
    int32_t levels = 1;
    uint64_t dataSize = 0, faceSize = 0;
    // The faces are square, so width is passed for both sides and height plays no part in the
    // layout. The check above keeps count * 6 within 32 bits.
    if (!ComputeSizes(width, width, count * 6, format, flags, mipCount, false, levels, dataSize, faceSize))
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    // m_Depth stores the number of cubes, while the byte size covers all six faces of each.
    if (!StoreLayout(width, width, count, format, levels, dataSize, faceSize, 0, true, kArrayFill))
        return false;
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(width));
    return true;
}

bool CubemapArray::DeviceSupportsKind() const
{
    return GetGraphicsCaps().hasCubeArrayTexture;
}

void CubemapArray::SendToDevice(GfxDevice& device, uint32_t deviceFormat) const
{
    // One side length is enough for square faces. The size is that of a single face with its
    // levels, but the count passed is in cubes.
    device.UploadTextureCubeArray(m_TexID, m_Data, size_t(m_UnitSize), m_Width, m_Depth, deviceFormat, m_MipCount, 0);
}

void CubemapArray::RebuildMipMaps()
{
    TextureElementBase::RebuildMipMaps("Rebuilding mipmaps of compressed CubemapArray textures is not supported");
}
