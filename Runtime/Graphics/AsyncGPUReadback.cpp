/*
 * Validates readback requests for textures and compute buffers, turns them into device requests
 * and manages the memory that receives the copy. A buffer goes through Init, a request call and
 * then Update or GetStatus until the status is no longer in progress; Release ends the cycle and
 * Init may start it again. Both request paths validate the arguments, check the result against the
 * capacity, fill a region description and meet in Issue, which passes it to the device. Refused
 * arguments come back as a size of 0 or as an error status.
 */
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int32_t kDimension3D = 3;
constexpr int32_t kDimensionCube = 4;

// Head of a doubly linked list threaded through the buffers themselves: Init puts a buffer in,
// Release takes it out.
AsyncGPUReadbackBuffer* s_FirstBuffer = nullptr;

void LogError(const core::string& message)
{
    ErrorString(message.c_str());
}

// The texture's own graphics format; volumes and arrays keep theirs beside their pixels.
uint32_t SourceFormat(const Texture& texture)
{
    if (const auto* elements = dynamic_cast<const TextureElementBase*>(&texture))
        return elements->GetFormat();
    return GetTextureGraphicsFormat(texture);
}

bool IsCPUImageFormat(uint32_t graphicsFormat)
{
    // The 1 by 1 size leaves the format as the only thing that can fail the check.
    return CheckImageFormatValid(1, 1, GetTextureFormat(graphicsFormat));
}
} // namespace

void AsyncGPUReadbackBuffer::GetMipSize(const Texture& texture, uint32_t mip, uint32_t& width, uint32_t& height, uint32_t& depth)
{
    // A 256 by 64 texture at mip 7 gives 256 >> 7 = 2 and 64 >> 7 = 0, which is raised to 1.
    width = std::max(uint32_t(texture.GetDataWidth()) >> mip, 1u);
    height = std::max(uint32_t(texture.GetDataHeight()) >> mip, 1u);
    const int32_t dimension = texture.GetDimension();
    // Only a volume loses depth from mip to mip. A cube counts its 6 faces as depth, and other
    // kinds keep their layer count at every level.
    if (dimension == kDimension3D)
        depth = std::max(uint32_t(texture.GetGLDepth()) >> mip, 1u);
    else if (dimension == kDimensionCube)
        depth = 6;
    else
        depth = uint32_t(std::max(texture.GetGLDepth(), 1));
}

// A return of 0 means refusal, so a caller needs no separate error flag. The checks build on each
// other: the texture must exist before its format is read, and the mip must exist before its size
// is used.
uint32_t ValidateTextureReadback(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                 uint32_t depth, uint32_t destinationFormat)
{
    if (texture == nullptr)
    {
        LogError("AsyncGPUReadback - Texture is NULL");
        return 0;
    }
    if (texture->GetTextureID().m_ID == 0)
    {
        LogError("AsyncGPUReadback - TextureID is invalid");
        return 0;
    }
    const uint32_t source = SourceFormat(*texture);
    if (IsCompressedFormat(source))
    {
        LogError(Format("AsyncGPUReadback - The source format %s (%d) is a compressed format which is not supported by async read back",
                        GetFormatString(source).c_str(),
                        int32_t(source)));
        return 0;
    }
    if (IsCompressedFormat(destinationFormat))
    {
        LogError(Format("AsyncGPUReadback - The destination format %s (%d) is a compressed format which is not supported by async read back",
                        GetFormatString(destinationFormat).c_str(),
                        int32_t(destinationFormat)));
        return 0;
    }
    if (!IsCPUImageFormat(source))
    {
        LogError(Format("AsyncGPUReadback - %s (%d) graphics format is not supported as source for async read back",
                        GetFormatString(source).c_str(),
                        int32_t(source)));
        return 0;
    }
    if (!IsCPUImageFormat(destinationFormat))
    {
        LogError(Format("AsyncGPUReadback - %s (%d) graphics format is not supported as destination for async read back",
                        GetFormatString(destinationFormat).c_str(),
                        int32_t(destinationFormat)));
        return 0;
    }
    // Must come before the size is computed: GetMipSize clamps to 1, so a level past the end would
    // look like a valid 1 by 1 image.
    if (mip >= uint32_t(texture->GetMipmapCount()))
    {
        LogError(Format("AsyncGPUReadback - Invalid mipIndex: %u", mip));
        return 0;
    }
    if (width == 0 || height == 0 || depth == 0)
    {
        LogError("AsyncGPUReadback - width, height and depth cannot be 0");
        return 0;
    }
    uint32_t mipWidth, mipHeight, mipDepth;
    AsyncGPUReadbackBuffer::GetMipSize(*texture, mip, mipWidth, mipHeight, mipDepth);
    // The sums are made in 64 bits. In 32 bits an x of 0xFFFFFFFF with a width of 2 would wrap to
    // 1 and pass as in range.
    if (uint64_t(x) + width > mipWidth || uint64_t(y) + height > mipHeight || uint64_t(z) + depth > mipDepth)
    {
        LogError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:(%u,%u,%u) dst dim:(%u,%u,%u) src dim:(%u,%u,%u)",
                        x,
                        y,
                        z,
                        width,
                        height,
                        depth,
                        mipWidth,
                        mipHeight,
                        mipDepth));
        return 0;
    }
    // The size is that of the region in the destination format, which may differ from the source
    // format; it is what the receiving memory has to hold.
    return uint32_t(ComputeTextureSize3D(int32_t(width), int32_t(height), int32_t(depth), destinationFormat));
}

uint32_t ValidateComputeBufferReadback(const ComputeBuffer* buffer, uint32_t byteCount, uint32_t byteOffset)
{
    if (buffer == nullptr)
    {
        LogError("AsyncGPUReadback - ComputeBuffer is NULL");
        return 0;
    }
    if (buffer->GetBufferHandle() == nullptr)
    {
        LogError("AsyncGPUReadback - ComputeBufferID is invalid");
        return 0;
    }
    const uint64_t size = buffer->GetCount() * buffer->GetStride();
    // The end of the range may touch the end of the buffer: with 256 bytes, 64 bytes at offset 192
    // end at 256 and pass, while offset 193 ends at 257 and is refused. The sum is 64 bits wide so
    // that a large offset cannot wrap.
    if (byteCount == 0 || size < uint64_t(byteCount) + byteOffset)
    {
        LogError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:%u dst size:%u src size:%u", byteOffset, byteCount, uint32_t(size)));
        return 0;
    }
    return byteCount;
}

// ---- Buffer ------------------------------------------------------------------------------------

void AsyncGPUReadbackBuffer::Link()
{
    // The new buffer becomes the head, so nothing has to be searched.
    m_Next = s_FirstBuffer;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    m_Previous = nullptr;
    s_FirstBuffer = this;
}

void AsyncGPUReadbackBuffer::Unlink()
{
    // A buffer that was never linked has no previous one either. The comparison with the head
    // keeps releasing such a buffer from overwriting the head with null and losing the whole list.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else if (s_FirstBuffer == this)
        s_FirstBuffer = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Next = m_Previous = nullptr;
}

void AsyncGPUReadbackBuffer::Init(uint32_t capacity, bool forManager)
{
    // Lets a buffer be initialised again: an earlier copy is waited for and its memory given back
    // before the new capacity is stored.
    Release();
    m_Capacity = capacity;
    m_Label = forManager ? kMemTempBackgroundJobAlloc : kMemDefault;
    // 64 bytes fit the inline array and 65 are allocated. Both kinds of memory are aligned to 16
    // bytes.
    m_Data = capacity <= kInlineBytes ? static_cast<void*>(m_Inline) : VZ_MALLOC_ALIGNED(m_Label, capacity, 16);
    // Without a device there is no readback object; the status then reads as an error and the
    // request calls refuse.
    if (GfxDevice* device = GetGfxDevice())
        m_DeviceData = device->CreateAsyncReadbackData();
    Link();
}

// The order matters: the copy is finished first, then the device's object is deleted, and only
// then is the destination memory freed. Calling it on an empty or already released buffer changes
// nothing, which Init and the destructor rely on.
void AsyncGPUReadbackBuffer::Release()
{
    GfxDevice* device = GetGfxDevice();
    if (m_DeviceData != nullptr && device != nullptr)
    {
        if (m_DeviceData->m_Status.load(std::memory_order_acquire) == kReadbackInProgress)
            device->UpdateAsyncReadbackData(m_DeviceData, true);
        device->DeleteAsyncReadbackData(m_DeviceData);
    }
    m_DeviceData = nullptr;
    // The capacity tells allocated memory from inline memory, and the label must be the one used
    // to allocate, so both are reset only after this.
    if (m_Data != nullptr && m_Capacity > kInlineBytes)
        VZ_FREE(m_Label, m_Data);
    m_Data = nullptr;
    m_Request = AsyncReadbackRequestDesc();
    m_Label = kMemDefault;
    m_LayerDataSize = 0;
    m_Capacity = 0;
    Unlink();
}

int32_t AsyncGPUReadbackBuffer::GetStatus() const
{
    // The acquire load keeps reads of the copied data that follow from being moved ahead of the
    // status check.
    return m_DeviceData != nullptr ? m_DeviceData->m_Status.load(std::memory_order_acquire) : kReadbackError;
}

int32_t AsyncGPUReadbackBuffer::Update(bool wait)
{
    // The device is asked only while the copy is in progress; a final status is returned as it
    // stands.
    if (GetStatus() == kReadbackInProgress)
        if (GfxDevice* device = GetGfxDevice())
            device->UpdateAsyncReadbackData(m_DeviceData, wait);
    return GetStatus();
}

// The shared last step of both request paths. The callers have already checked the device, the
// readback object and the capacity, which is why the device is used here without a test. The
// source sizes are those of mip 0, with the level itself in the description.
int32_t AsyncGPUReadbackBuffer::Issue(const AsyncReadbackRequestDesc& desc, uint32_t required, uint32_t sourceWidth, uint32_t sourceHeight,
                                      uint32_t sourceDepth, uint32_t mipCount)
{
    if (!ValidateReadbackRegion(desc, sourceWidth, sourceHeight, sourceDepth, mipCount))
        return kReadbackError;
    // Bytes per depth slice, layer or cube face: 6 faces needing 6144 bytes in all give 1024 each.
    // The lower limit of 1 keeps the division from failing on a depth of 0.
    m_LayerDataSize = required / std::max(desc.depth, 1u);
    m_Request = desc;
    GfxAsyncReadbackRequest request;
    request.resourceID = desc.sourceID;
    request.resourceKind = int32_t(desc.dimensionKind);
    request.x = int32_t(desc.x);
    request.y = int32_t(desc.y);
    request.z = int32_t(desc.z);
    request.width = int32_t(desc.width);
    request.height = int32_t(desc.height);
    request.depth = int32_t(desc.depth);
    request.mipLevel = int32_t(desc.mip);
    request.destinationFormat = desc.format;
    request.destination = desc.destination;
    request.destinationSize = required;
    GetGfxDevice()->RequestAsyncReadback(m_DeviceData, request);
    return GetStatus();
}

int32_t AsyncGPUReadbackBuffer::RequestComputeBuffer(const ComputeBuffer* buffer, uint32_t byteCount, uint32_t byteOffset)
{
    // Cleared before any check, so that after a refusal GetRequest does not still describe an
    // earlier copy.
    m_Request = AsyncReadbackRequestDesc();
    const uint32_t required = ValidateComputeBufferReadback(buffer, byteCount, byteOffset);
    if (required == 0)
        return kReadbackError;
    if (m_DeviceData == nullptr || GetGfxDevice() == nullptr)
    {
        LogError("AsyncGPUReadback - Buffer has been disposed");
        return kReadbackError;
    }
    if (required > m_Capacity)
    {
        LogError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %u/%u", required, m_Capacity));
        return kReadbackError;
    }
    AsyncReadbackRequestDesc desc;
    desc.sourceID = uint32_t(buffer->GetBufferID());
    desc.destination = m_Data;
    // A byte range is expressed as a region one row high: 64 bytes at offset 192 of a 256-byte
    // buffer become x 192 and width 64 in a source of width 256.
    desc.x = byteOffset;
    desc.width = byteCount;
    desc.height = desc.depth = 1;
    return Issue(desc, required, uint32_t(buffer->GetCount() * buffer->GetStride()), 1, 1, 1);
}

int32_t AsyncGPUReadbackBuffer::RequestTexture(const Texture* texture, uint32_t mip)
{
    // A null texture is passed on with format 0, so that the validation logs it in the same way as
    // for the other calls.
    return RequestTexture(texture, mip, texture != nullptr ? SourceFormat(*texture) : 0);
}

int32_t AsyncGPUReadbackBuffer::RequestTexture(const Texture* texture, uint32_t mip, uint32_t destinationFormat)
{
    // These sizes remain only for a null texture, which the validation refuses before it looks at
    // them.
    uint32_t width = 1, height = 1, depth = 1;
    if (texture != nullptr)
        GetMipSize(*texture, mip, width, height, depth);
    return RequestTextureRegion(texture, mip, 0, width, 0, height, 0, depth, destinationFormat);
}

int32_t AsyncGPUReadbackBuffer::RequestTextureRegion(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                                     uint32_t z, uint32_t depth, uint32_t destinationFormat)
{
    m_Request = AsyncReadbackRequestDesc();
    const uint32_t required = ValidateTextureReadback(texture, mip, x, width, y, height, z, depth, destinationFormat);
    if (required == 0)
        return kReadbackError;
    if (m_DeviceData == nullptr || GetGfxDevice() == nullptr)
    {
        LogError("AsyncGPUReadback - Buffer has been disposed");
        return kReadbackError;
    }
    const int32_t dimension = texture->GetDimension();
    // Dimensions 2 to 6 map to kinds 1 to 5 in the description, so a volume (3) becomes 2 and a
    // cube (4) becomes 3.
    if (dimension < 2 || dimension > 6)
    {
        LogError(Format("AsyncGPUReadback - Invalid texture dimension: %d", dimension));
        return kReadbackError;
    }
    if (required > m_Capacity)
    {
        LogError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %u/%u", required, m_Capacity));
        return kReadbackError;
    }
    AsyncReadbackRequestDesc desc;
    desc.sourceID = texture->GetTextureID().m_ID;
    desc.destination = m_Data;
    desc.format = destinationFormat;
    desc.dimensionKind = uint32_t(dimension - 1);
    desc.x = x;
    desc.y = y;
    desc.z = z;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mip = mip;
    uint32_t layers = 1, unusedWidth, unusedHeight;
    // Only the depth or layer count of mip 0 is wanted here; the width and height are passed from
    // the texture directly.
    GetMipSize(*texture, 0, unusedWidth, unusedHeight, layers);
    return Issue(desc, required, uint32_t(texture->GetDataWidth()), uint32_t(texture->GetDataHeight()), layers, uint32_t(texture->GetMipmapCount()));
}
