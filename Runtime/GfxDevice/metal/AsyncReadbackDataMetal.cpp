/*
 * Copies a texture region or a buffer range into CPU-readable staging memory on the GPU and
 * delivers it to the caller's destination once the command buffer completes. Request ends the
 * render pass and picks the texture or buffer path; each validates the region, encodes a blit,
 * adds a completion handler, marks the record in flight and commits, in that order. The handler
 * runs on another thread and shares only the atomic status with Update, so its release store is
 * what publishes the destination bytes. The record and the destination must stay alive until the
 * handler has run.
 */
#include "Runtime/GfxDevice/metal/AsyncReadbackDataMetal.h"
#include <cstring>
#include <thread>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/AsyncReadbackRegion.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"

namespace
{
// An exclusive limit: 0xFFFFF is the highest texture ID accepted.
constexpr uint32_t kTextureIDLimit = 0x100000;
constexpr int32_t kBufferKind = 0, k3DKind = 2, kLastTextureKind = 5;

// The request as the readback validation reads it; an empty region never passes.
bool IsValidRegion(const GfxAsyncReadbackRequest& request, uint32_t width, uint32_t height, uint32_t layers, uint32_t mipCount)
{
    // Signs are checked before the casts below, because a negative x of -1 would turn into
    // 4294967295 as an unsigned value.
    if (request.width <= 0 || request.height <= 0 || request.depth <= 0 || request.x < 0 || request.y < 0 || request.z < 0 || request.mipLevel < 0)
        return false;
    AsyncReadbackRequestDesc desc;
    desc.sourceID = request.resourceID;
    desc.destination = request.destination;
    // A buffer range has no pixel format, so its destinationFormat is ignored and 0 is passed on.
    desc.format = request.resourceKind == kBufferKind ? 0 : request.destinationFormat;
    desc.dimensionKind = uint32_t(request.resourceKind);
    desc.x = uint32_t(request.x);
    desc.y = uint32_t(request.y);
    desc.z = uint32_t(request.z);
    desc.width = uint32_t(request.width);
    desc.height = uint32_t(request.height);
    desc.depth = uint32_t(request.depth);
    desc.mip = uint32_t(request.mipLevel);
    return ValidateReadbackRegion(desc, width, height, layers, mipCount);
}

// Gives the bound for z plus depth in the validation. Metal counts whole cubes in a cube array's
// length, so two cubes give 6 * 2 = 12 layers, while a plain 2D texture has one.
uint32_t LayerCount(const MTLTexture* texture, int32_t kind)
{
    if (kind == k3DKind)
        return texture->depth() * texture->arrayLength();
    switch (texture->textureType())
    {
        case MTLTextureType1DArray:
        case MTLTextureType2DArray: return texture->arrayLength();
        case MTLTextureTypeCube: return 6;
        case MTLTextureTypeCubeArray:
            // Every face of every cube.
            return 6 * texture->arrayLength();
        default: return 1;
    }
}

void EndRenderPass(const AsyncReadbackDataMetal::DeviceParts& parts)
{
    if (parts.endRenderPass != nullptr)
        parts.endRenderPass(parts.userData);
}
}

// The render pass has to end first because a Metal command buffer takes one encoder at a time, and
// the blit needs its own.
void AsyncReadbackDataMetal::Request(const DeviceParts& parts, const GfxAsyncReadbackRequest& request)
{
    if (parts.context == nullptr || parts.device == nullptr)
        return;
    // Everything rendered so far is encoded before the copy.
    EndRenderPass(parts);
    if (request.resourceKind == kBufferKind)
        RequestBuffer(parts, request);
    else if (request.resourceKind > kBufferKind && request.resourceKind <= kLastTextureKind)
        RequestTexture(parts, request);
    else
        m_Status.store(kAsyncReadbackNotStartedOrFailed, std::memory_order_release);
}

void AsyncReadbackDataMetal::RequestTexture(const DeviceParts& parts, const GfxAsyncReadbackRequest& request)
{
    // The map reports an ID out of range itself.
    const TextureEntryMetal* entry = GetTextureEntryMetal(request.resourceID);
    if (request.resourceID >= kTextureIDLimit || entry == nullptr || entry->texture == nullptr)
        return;
    // A multisampled surface's pixels are read from its single-sample resolve texture.
    MTLTexture* texture = entry->texture->sampleCount() > 1 && entry->resolveTexture != nullptr ? entry->resolveTexture : entry->texture;
    const bool volume = request.resourceKind == k3DKind;
    // Validated against the texture actually copied from, which may be the resolve texture, so
    // sizes and mip count match the blit below.
    if (!IsValidRegion(request, texture->width(), texture->height(), LayerCount(texture, request.resourceKind), texture->mipmapLevelCount()))
        return;
    const uint32_t pixelBytes = GetMetalFormatBlockBytes(texture->pixelFormat());
    const uint32_t width = uint32_t(request.width), height = uint32_t(request.height), images = uint32_t(request.depth);
    // Widened to size_t before multiplying, so large regions do not wrap at 32 bits. Rows and
    // images are tightly packed: a 4 x 4 region with 4-byte pixels has 16-byte rows and 64-byte
    // images.
    const size_t rowBytes = size_t(pixelBytes) * width;
    const size_t imageBytes = rowBytes * height;
    // Width and height are positive here, so this catches a pixel format that reports zero bytes.
    if (imageBytes == 0)
        return;
    // Options of 0 select shared storage, which lets the CPU read the contents later. This
    // function owns the new buffer and passes that ownership to the completion handler, which
    // releases it.
    MTLBuffer* staging = parts.device->newBufferWithLength(imageBytes * images, 0);
    if (staging == nullptr)
        return;

    MTLBlitCommandEncoder* blit = parts.context->GetBlitEncoder();
    const uint32_t level = uint32_t(request.mipLevel);
    // A volume's planes are addressed through the origin's z and fit in one copy. Array slices and
    // cube faces are separate images, so z becomes the first slice, each gets its own copy, and
    // image i lands at i * imageBytes. Both layouts are the same for the handler.
    if (volume)
        blit->copyFromTextureToBuffer(texture,
                                      0,
                                      level,
                                      MTLOrigin{uint32_t(request.x), uint32_t(request.y), uint32_t(request.z)},
                                      MTLSize{width, height, images},
                                      staging,
                                      0,
                                      rowBytes,
                                      imageBytes);
    else
        for (uint32_t slice = 0; slice < images; ++slice)
            blit->copyFromTextureToBuffer(texture,
                                          uint32_t(request.z) + slice,
                                          level,
                                          MTLOrigin{uint32_t(request.x), uint32_t(request.y), 0},
                                          MTLSize{width, height, 1},
                                          staging,
                                          slice * imageBytes,
                                          rowBytes,
                                          imageBytes);
    parts.context->EndBlitEncoder();

    const uint32_t sourceFormat = GetTextureFormat(GetGraphicsFormatForMetalPixelFormat(texture->pixelFormat()));
    const uint32_t destinationFormat = GetTextureFormat(request.destinationFormat);
    // The destination's row size follows the requested format and can differ from rowBytes, which
    // follows the texture's format.
    const size_t destinationRowBytes = ComputeRowBytes(int32_t(width), request.destinationFormat);
    uint8_t* destination = static_cast<uint8_t*>(request.destination);
    const size_t destinationSize = request.destinationSize;
    MTLCommandBuffer* commandBuffer = parts.context->GetCommandBuffer(true);
    // The handler runs after this function has returned, so it captures values rather than the
    // request, which is only a reference. It has to be added before the commit, as Metal takes no
    // handlers on a committed command buffer.
    commandBuffer->addCompletedHandler([this,
                                        staging,
                                        images,
                                        width,
                                        height,
                                        rowBytes,
                                        imageBytes,
                                        sourceFormat,
                                        destinationFormat,
                                        destinationRowBytes,
                                        destination,
                                        destinationSize](MTLCommandBuffer*) {
        const uint8_t* bytes = static_cast<const uint8_t*>(staging->contents());
        const size_t destinationImageBytes = destinationRowBytes * height;
        for (uint32_t image = 0; image < images && bytes != nullptr; ++image)
        {
            // Never past the destination's end.
            if ((image + 1) * destinationImageBytes > destinationSize)
                break;
            ImageReference source(int32_t(width), int32_t(height), int32_t(rowBytes), sourceFormat, const_cast<uint8_t*>(bytes + image * imageBytes));
            ImageReference target(
                int32_t(width), int32_t(height), int32_t(destinationRowBytes), destinationFormat, destination + image * destinationImageBytes);
            // With equal formats and row sizes the images are byte-identical, as the height is
            // shared, and a plain copy will do. Otherwise BlitImage handles the different format
            // or row size.
            if (sourceFormat == destinationFormat && rowBytes == destinationRowBytes)
                std::memcpy(destination + image * destinationImageBytes, bytes + image * imageBytes, imageBytes);
            else
                target.BlitImage(source);
        }
        staging->release();
        // Must stay the last step: a thread that sees the arrived status may read the destination
        // and delete this record.
        m_Status.store(kAsyncReadbackArrived, std::memory_order_release);
    });
    // Set before the commit. The handler may run as soon as the commit happens, and storing this
    // afterwards could overwrite the arrived status and leave a waiting Update looping forever.
    m_Status.store(kAsyncReadbackInFlight, std::memory_order_release);
    parts.context->Commit(MetalCommandContext::kWaitNone);
}

void AsyncReadbackDataMetal::RequestBuffer(const DeviceParts& parts, const GfxAsyncReadbackRequest& request)
{
    BufferMetal* buffer = parts.buffers != nullptr ? parts.buffers->FindBuffer(int32_t(request.resourceID)) : nullptr;
    if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
        return;
    buffer->StampFrame(GetMetalSubmittedFrame());
    // A buffer is treated as a single row of bytes: x is the byte offset, width the byte count,
    // and the caller's height and depth are replaced by 1. With a size of 16, offset 12 and count
    // 8 reach 20 and are refused.
    GfxAsyncReadbackRequest asBytes = request;
    asBytes.height = asBytes.depth = 1;
    if (!IsValidRegion(asBytes, buffer->GetDesc().size, 1, 1, 1))
        return;
    const size_t count = size_t(request.width);
    MTLBuffer* staging = parts.device->newBufferWithLength(count, 0);
    if (staging == nullptr)
        return;
    const MetalBufferAllocation& region = buffer->GetRegion();
    MTLBlitCommandEncoder* blit = parts.context->GetBlitEncoder();
    // The validated offset counts from the start of the data, so the buffer's place in its
    // allocation and its counter prefix are added here. Without the prefix the copy would begin at
    // the counter instead of the data.
    blit->copyFromBuffer(region.buffer, region.offset + buffer->GetCounterPrefix() + uint32_t(request.x), staging, 0, count);
    parts.context->EndBlitEncoder();

    uint8_t* destination = static_cast<uint8_t*>(request.destination);
    // A smaller destination shortens the copy: a range of 8 bytes with room for 6 delivers the
    // first 6.
    const size_t copied = std::min(count, request.destinationSize);
    parts.context->GetCommandBuffer(true)->addCompletedHandler([this, staging, destination, copied](MTLCommandBuffer*) {
        std::memcpy(destination, staging->contents(), copied);
        staging->release();
        m_Status.store(kAsyncReadbackArrived, std::memory_order_release);
    });
    m_Status.store(kAsyncReadbackInFlight, std::memory_order_release);
    parts.context->Commit(MetalCommandContext::kWaitNone);
}

// Without wait there is nothing to do, as the completion handler updates the status itself. With
// wait, the loop leaves on any status other than in flight, so a record whose request was refused
// returns at once.
void AsyncReadbackDataMetal::Update(bool wait)
{
    if (!wait)
        return;
    // The acquire load pairs with the handler's release store, so the destination bytes are
    // visible to the caller once the loop ends.
    while (m_Status.load(std::memory_order_acquire) == kAsyncReadbackInFlight)
        std::this_thread::yield();
}
