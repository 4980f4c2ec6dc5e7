/*
 * Copies textures and buffers on the GPU, lets a native plug-in supply a texture's pixels, and
 * draws one texture onto another with a textured quad. The texture copies turn IDs or native
 * textures into a retained MetalCopyPair, clamp their arguments into a MetalCopyRegion and hand
 * both to CopyMetalTextures. That function uses the blit encoder where the formats allow it and
 * otherwise draws through a MetalFinalBlit. A MetalFinalBlit must be prepared for a destination
 * before it draws, and its two shared instances keep their pipelines between calls. Render passes
 * are ended before blit work because a command buffer takes one open encoder at a time.
 */
#include "Runtime/GfxDevice/metal/TextureCopiesMetal.h"
#include <algorithm>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// These four values go straight into Metal calls and descriptors, so they must equal the numbers
// in Metal's own enumerations.
constexpr uint32_t kPrimitiveTriangle = 3;
constexpr uint32_t kIndexTypeUInt16 = 0;
constexpr uint32_t kVertexFormatFloat4 = 31;
constexpr uint32_t kCullModeNone = 0;

// The quad's corners (x, y, u, v) and its two triangles.
const float kQuadVertices[16] = {-1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
// Corners 0 to 3 run top left, bottom left, bottom right, top right, and the two triangles share
// the diagonal from 0 to 2. v is 0 at the top, matching Metal's texture origin, so the image is
// not flipped.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Prepare looks up vprog and fshader by name and binds attribute 0, and Draw binds texture 0, so a
// change here must be matched there. The source parameter is a plain texture2d, which is why Draw
// makes 2D views of other textures. Linear filtering lets source and destination differ in size.
const char kFinalBlitSource[] = "#include <metal_stdlib>\n"
                                "using namespace metal;\n"
                                "struct BlitVertex { float4 positionAndUV [[attribute(0)]]; };\n"
                                "struct BlitFragment { float4 position [[position]]; float2 uv; };\n"
                                "vertex BlitFragment vprog(BlitVertex in [[stage_in]])\n"
                                "{\n"
                                "    BlitFragment out;\n"
                                "    out.position = float4(in.positionAndUV.xy, 0.0, 1.0);\n"
                                "    out.uv = in.positionAndUV.zw;\n"
                                "    return out;\n"
                                "}\n"
                                "constexpr sampler blitSampler(coord::normalized, address::clamp_to_edge, filter::linear);\n"
                                "fragment half4 fshader(BlitFragment in [[stage_in]], texture2d<half> source [[texture(0)]])\n"
                                "{\n"
                                "    return source.sample(blitSampler, in.uv);\n"
                                "}\n";

bool IsArrayType(uint32_t type)
{
    return type == MTLTextureType1DArray || type == MTLTextureType2DArray;
}

// The slices a view of the texture covers: its array length, 6 for a cube, 1 otherwise.
uint32_t ViewSlices(const MTLTexture* texture)
{
    if (IsArrayType(texture->textureType()))
        return texture->arrayLength();
    return texture->textureType() == MTLTextureTypeCube ? 6 : 1;
}

// A copy of the texture with the usage bit added, filled by a blit of every slice and level; the
// caller's reference.
MTLTexture* CopyWithUsage(GfxDeviceMetalBase& device, MTLTexture* texture, uint32_t usage)
{
    MTLDevice* mtl = static_cast<MTLDevice*>(device.GetNativeGfxDevice());
    // The storage mode is kept; the usage bit is the one property that differs from the original.
    MTLTexture* copy = NewTextureLike(mtl, texture, usage, texture->storageMode());
    if (copy == nullptr)
        return nullptr;
    // The copy has the same slices and levels, so each level is copied whole to the same position,
    // using that level's own size.
    if (MTLBlitCommandEncoder* blit = device.GetCommandContext().GetBlitEncoder())
        for (uint32_t slice = 0; slice < texture->sliceCount(); ++slice)
            for (uint32_t level = 0; level < texture->mipmapLevelCount(); ++level)
                blit->copyFromTexture(texture,
                                      slice,
                                      level,
                                      MTLOrigin{0, 0, 0},
                                      MTLSize{texture->levelWidth(level), texture->levelHeight(level), texture->levelDepth(level)},
                                      copy,
                                      slice,
                                      level,
                                      MTLOrigin{0, 0, 0});
    // Closed here so that the caller can open a render or blit encoder next; the fill is encoded
    // ahead of whatever uses the copy.
    device.GetCommandContext().EndBlitEncoder();
    return copy;
}

// Replaces side (the pair's source or destination) by a copy that has the usage bit; the
// destination's copy also takes its place under the destination's texture ID.
void EnsureUsage(GfxDeviceMetalBase& device, MetalCopyPair& pair, bool destination, uint32_t usage)
{
    // A reference to the pair's own pointer, so the assignment below changes the pair and not a
    // local copy.
    MTLTexture*& side = destination ? pair.destination : pair.source;
    // One shared bit is enough to pass, so usage should be a single flag, as it is in the calls
    // below.
    if ((side->usage() & usage) != 0)
        return;
    MTLTexture* copy = CopyWithUsage(device, side, usage);
    // On failure the pair keeps its original texture, and the caller goes on with that.
    if (copy == nullptr)
        return;
    // ID 0 marks a pair built from bare textures, which has no table entry to redirect. A replaced
    // source is not stored under an ID, so it serves this pair alone.
    if (destination && pair.destinationID != 0)
        StoreTextureEntry(pair.destinationID, copy);
    // The pair takes its own reference first; then the one from creation is given up, which leaves
    // the copy owned by its holders.
    MTLAssign(side, copy);
    copy->release();
}

// Compares with the size of the mip level, not of the whole texture: 64 texels is partial at level
// 1 of a 256-wide texture, whose width there is 128. A size rounded up beyond the level does not
// count as partial.
bool IsPartial(const MTLTexture* texture, uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return x > 0 || y > 0 || width < texture->levelWidth(mip) || height < texture->levelHeight(mip);
}
}

// Gives the same figures as ViewSlices but accepts null, for which it returns 0. A 3D texture
// counts as one element; its layers are covered by a region's depth.
uint32_t GetMetalTextureElementCount(const MTLTexture* texture)
{
    if (texture == nullptr)
        return 0;
    if (IsArrayType(texture->textureType()))
        return texture->arrayLength();
    return texture->textureType() == MTLTextureTypeCube ? 6 : 1;
}

// Creates an empty texture of the same shape and format; no contents are copied. The extra usage
// is added to the existing bits, the storage mode is the caller's choice, and the returned
// reference is the caller's to release. Null is returned for a null device or texture.
MTLTexture* NewTextureLike(MTLDevice* device, const MTLTexture* texture, uint32_t extraUsage, uint32_t storageMode)
{
    if (device == nullptr || texture == nullptr)
        return nullptr;
    MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
    descriptor->textureType = texture->textureType();
    descriptor->pixelFormat = texture->pixelFormat();
    descriptor->width = texture->width();
    descriptor->height = texture->height();
    descriptor->depth = texture->depth();
    descriptor->mipmapLevelCount = texture->mipmapLevelCount();
    descriptor->sampleCount = texture->sampleCount();
    descriptor->arrayLength = texture->arrayLength();
    descriptor->usage = texture->usage() | extraUsage;
    descriptor->storageMode = storageMode;
    MTLTexture* copy = device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    return copy;
}

MetalCopyPair::MetalCopyPair(MTLTexture* source_, MTLTexture* destination_, uint32_t id, bool direct)
{
    // Shares Assign with MakeMetalCopyPair, so a pair built from textures and one built from IDs
    // follow the same rules.
    Assign(source_, destination_, id, direct);
}

void MetalCopyPair::Assign(MTLTexture* source_, MTLTexture* destination_, uint32_t id, bool direct)
{
    MTLAssign(source, source_);
    MTLAssign(destination, destination_);
    destinationID = id;
    // Reset before the empty check, so a pair that lacks a texture reports no elements, no levels
    // and not copyable, instead of values from an earlier use.
    elementCount = mipCount = 0;
    copyable = false;
    blockExtent = 1;
    if (IsEmpty())
        return;
    // The smaller count wins, so a whole copy stays inside both textures: a cube's 6 faces into a
    // 4-slice array copies 4.
    elementCount = std::min(GetMetalTextureElementCount(source), GetMetalTextureElementCount(destination));
    mipCount = std::min(source->mipmapLevelCount(), destination->mipmapLevelCount());
    // Decides between blitting and drawing. Drawing is left for differing formats where the
    // destination can be rendered to and the caller did not ask for a direct copy. A destination
    // that is not colour-renderable cannot be drawn into, so it is blitted through a view.
    copyable = source->pixelFormat() == destination->pixelFormat() || !IsColorRenderableMetalFormat(destination->pixelFormat()) || direct;
    // The smallest width and height a copy may have, for example 4 for a format with 4 by 4 blocks
    // and 1 for an uncompressed one.
    blockExtent = GetMetalFormatBlockExtent(source->pixelFormat());
}

MetalCopyPair::~MetalCopyPair()
{
    MTLRelease(source);
    MTLRelease(destination);
}

void MakeMetalCopyPair(uint32_t sourceID, uint32_t destinationID, bool direct, MetalCopyPair& pair)
{
    const TextureEntryMetal* from = GetTextureEntryMetal(sourceID);
    const TextureEntryMetal* to = GetTextureEntryMetal(destinationID);
    // A source with a resolve texture is read from there, since that holds the single-sampled
    // image. An unknown ID gives null, which makes the pair empty and the copy a no-op.
    MTLTexture* source = from == nullptr ? nullptr : from->resolveTexture != nullptr ? from->resolveTexture : from->texture;
    MTLTexture* destination = to != nullptr ? to->texture : nullptr;
    pair.Assign(source, destination, destinationID, direct);
}

void CopyMetalTextures(GfxDeviceMetalBase& device, MetalCopyPair& pair, const MetalCopyRegion& r)
{
    // Ends the pass before the empty check, so even a copy that does nothing closes an open pass.
    // Ending it first also puts earlier draws ahead of the copy.
    device.EndRenderPass(true);
    if (pair.IsEmpty())
        return;
    // A width or height of 0 stands for the whole source level.
    const uint32_t width = r.width != 0 ? r.width : pair.source->levelWidth(r.sourceMip);
    const uint32_t height = r.height != 0 ? r.height : pair.source->levelHeight(r.sourceMip);
    const uint32_t depth = std::max(1u, r.depth);

    // A view of the destination in the source's format, or a render target to draw into.
    MTLTexture* view = nullptr;
    // Equal formats need no preparation. Otherwise the blit path needs a view, because Metal's
    // texture copy wants matching formats on both sides.
    if (!(pair.copyable && pair.source->pixelFormat() == pair.destination->pixelFormat()))
    {
        // The side that will be viewed gets the bit: the destination when blitting, the source
        // when drawing. This must come before the view is made, as it may replace pair.destination
        // with a copy.
        EnsureUsage(device, pair, pair.copyable, MTLTextureUsagePixelFormatView);
        if (pair.copyable)
            view = pair.destination->newTextureViewWithPixelFormat(
                pair.source->pixelFormat(), pair.destination->textureType(), 0, pair.mipCount, 0, ViewSlices(pair.destination));
        else
            EnsureUsage(device, pair, true, MTLTextureUsageRenderTarget);
    }

    // Tested after EnsureUsage, whose copies keep the dimensions, and against each side's own
    // level, since the same size can be whole on one side and partial on the other.
    const bool partialSource = IsPartial(pair.source, r.sourceMip, r.sourceX, r.sourceY, width, height);
    const bool partialDestination = IsPartial(pair.destination, r.destinationMip, r.destinationX, r.destinationY, width, height);
    if ((partialSource && IsPVRTCMetalFormat(pair.source->pixelFormat())) ||
        (partialDestination && IsPVRTCMetalFormat(pair.destination->pixelFormat())))
    {
        PrintConsoleMessage("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
        // The view is a reference owned by this function, so leaving early has to release it too.
        MTLRelease(view);
        return;
    }

    if (pair.copyable)
    {
        MTLTexture* target = view != nullptr ? view : pair.destination;
        uint32_t mips = r.mipCount;
        // The comparison comes before the subtraction because the counts are unsigned: a start
        // level past the end gives 0 levels instead of wrapping. With 10 levels and a start at 8,
        // at most 2 are copied, and the destination's limit is applied next.
        mips = std::min(mips, pair.source->mipmapLevelCount() > r.sourceMip ? pair.source->mipmapLevelCount() - r.sourceMip : 0);
        mips = std::min(mips, pair.destination->mipmapLevelCount() > r.destinationMip ? pair.destination->mipmapLevelCount() - r.destinationMip : 0);
        // Offsets and sizes halve with each level, and the size stops at one block. A width of 16
        // with 4 by 4 blocks goes 16, 8, 4, 4, 4, as compressed data cannot be copied in less than
        // a block.
        if (MTLBlitCommandEncoder* blit = device.GetCommandContext().GetBlitEncoder())
            for (uint32_t i = 0; i < r.elementCount; ++i)
                for (uint32_t j = 0; j < mips; ++j)
                    blit->copyFromTexture(
                        pair.source,
                        r.sourceElement + i,
                        r.sourceMip + j,
                        MTLOrigin{r.sourceX >> j, r.sourceY >> j, r.sourceZ >> j},
                        MTLSize{std::max(width >> j, pair.blockExtent), std::max(height >> j, pair.blockExtent), std::max(depth >> j, 1u)},
                        target,
                        r.destinationElement + i,
                        r.destinationMip + j,
                        MTLOrigin{r.destinationX >> j, r.destinationY >> j, r.destinationZ >> j});
        device.GetCommandContext().EndBlitEncoder();
        MTLRelease(view);
        return;
    }

    // Regions are not honoured when drawing: whole levels are drawn.
    MetalFinalBlit& blit = GetCopyFinalBlit();
    // Prepare follows EnsureUsage so that it takes the destination as finally chosen. One call
    // serves the whole loop, because the format is the same for all slices and levels.
    blit.Prepare(static_cast<MTLDevice*>(device.GetNativeGfxDevice()), pair.destination, device.PreservesFramebufferAlpha());
    // Each slice and level gets a Draw call of its own, and with it its own render pass, since an
    // attachment names one slice and one level.
    for (uint32_t i = 0; i < r.elementCount; ++i)
        for (uint32_t j = 0; j < r.mipCount; ++j)
            blit.Draw(device, pair.source, r.sourceElement + i, r.sourceMip + j, r.destinationElement + i, r.destinationMip + j);
    device.EndRenderPass(true);
}

// ---- The device's copy operations ----

void GfxDeviceMetalBase::CopyTexture(TextureID destination, TextureID source)
{
    MetalCopyPair pair;
    // The public call takes the destination first, while the pair takes the source first. Without
    // a direct copy, differing formats are converted by drawing if the destination can be rendered
    // to.
    MakeMetalCopyPair(source.m_ID, destination.m_ID, false, pair);
    MetalCopyRegion region;
    region.elementCount = pair.elementCount;
    region.mipCount = pair.mipCount;
    CopyMetalTextures(*this, pair, region);
}

void GfxDeviceMetalBase::CopyNativeTexture(MTLTexture* source, MTLTexture* destination)
{
    // ID 0, since these textures come without an entry in the texture table.
    MetalCopyPair pair(source, destination, 0, false);
    MetalCopyRegion region;
    region.elementCount = pair.elementCount;
    region.mipCount = pair.mipCount;
    CopyMetalTextures(*this, pair, region);
}

void GfxDeviceMetalBase::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                                            int32_t destinationElement, int32_t destinationMip)
{
    MetalCopyPair pair;
    MakeMetalCopyPair(source.m_ID, destination.m_ID, false, pair);
    MetalCopyRegion region;
    // Negative values become 0 before the cast; otherwise -1 would turn into a huge unsigned
    // index.
    region.sourceElement = uint32_t(std::max(0, sourceElement));
    region.sourceMip = uint32_t(std::max(0, sourceMip));
    region.destinationElement = uint32_t(std::max(0, destinationElement));
    region.destinationMip = uint32_t(std::max(0, destinationMip));
    region.elementCount = 1;
    region.mipCount = 1;
    // The sizes come from the source, which may be null in an empty pair; CopyMetalTextures then
    // returns without using them.
    if (!pair.IsEmpty())
    {
        // The level's size, but at least one block: a width of 8 at level 2 is 2, raised to 4 for
        // 4 by 4 blocks. Being larger than the level, it is still not taken for a partial copy.
        region.width = std::max(pair.source->width() >> region.sourceMip, pair.blockExtent);
        region.height = std::max(pair.source->height() >> region.sourceMip, pair.blockExtent);
        region.depth = pair.source->depth();
    }
    CopyMetalTextures(*this, pair, region);
}

void GfxDeviceMetalBase::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect,
                                           TextureID destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                           int32_t destinationY)
{
    MetalCopyPair pair;
    // A direct copy keeps this off the drawing path, which would ignore the rectangle. Differing
    // formats go through a view of the destination instead, so the bits are reinterpreted and not
    // converted.
    MakeMetalCopyPair(source.m_ID, destination.m_ID, true, pair);
    MetalCopyRegion region;
    region.sourceElement = uint32_t(std::max(0, sourceElement));
    region.sourceMip = uint32_t(std::max(0, sourceMip));
    region.sourceX = uint32_t(std::max(0, sourceRect.x));
    region.sourceY = uint32_t(std::max(0, sourceRect.y));
    // At least 1, because 0 would be read by CopyMetalTextures as the whole level.
    region.width = uint32_t(std::max(1, sourceRect.width));
    region.height = uint32_t(std::max(1, sourceRect.height));
    region.destinationElement = uint32_t(std::max(0, destinationElement));
    region.destinationMip = uint32_t(std::max(0, destinationMip));
    region.destinationX = uint32_t(std::max(0, destinationX));
    region.destinationY = uint32_t(std::max(0, destinationY));
    region.elementCount = 1;
    region.mipCount = 1;
    CopyMetalTextures(*this, pair, region);
}

void GfxDeviceMetalBase::GenerateMips(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    // A surface without the mipmap flag has no lower levels to fill, so it is left alone, and an
    // open pass stays open.
    if (s == nullptr || (s->flags & kSurfaceFlagMipmaps) == 0 || s->texture == nullptr)
        return;
    // Level 0 has to be finished and stored before the blit reads it to build the smaller levels.
    EndRenderPass(true);
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        blit->generateMipmapsForTexture(s->texture);
    m_Context.EndBlitEncoder();
}

void GfxDeviceMetalBase::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    BufferMetal* from = static_cast<BufferMetal*>(source);
    BufferMetal* to = static_cast<BufferMetal*>(destination);
    // A buffer that has no Metal storage makes this a no-op, checked before the pass is disturbed.
    if (from == nullptr || to == nullptr || from->GetRegion().buffer == nullptr || to->GetRegion().buffer == nullptr)
        return;
    EndRenderPass(true);
    // Copying starts after each buffer's counter prefix, so the counters are not carried over. The
    // length is the source's described size, and the destination needs as much room beyond its own
    // offset.
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        blit->copyFromBuffer(from->GetRegion().buffer,
                             from->GetCounterPrefix() + from->GetRegion().offset,
                             to->GetRegion().buffer,
                             to->GetCounterPrefix() + to->GetRegion().offset,
                             from->GetDesc().size);
    m_Context.EndBlitEncoder();
    MarkBufferWrittenByGPU(*to);
}

// ---- A native plug-in's texture update ----

namespace
{
// Byte offsets in the plug-in's block: the data pointer first, then texture ID, format, width,
// height and bits per pixel; the second layout carries a 64-bit texture ID. Events before and
// after the update per layout.
struct PluginUpdateLayout
{
    size_t textureID, textureIDSize, format, width, height, bitsPerPixel;
    int32_t beginEvent, endEvent;
};
// In the first layout the texture ID takes bytes 12 to 15 and the format follows at 16, with
// events 7 and 8. In the second the ID takes bytes 8 to 15 and the format sits at 20, with events
// 9 and 10.
constexpr PluginUpdateLayout kPluginUpdateLayouts[2] = {{12, 4, 16, 20, 24, 28, 7, 8}, {8, 8, 20, 24, 28, 32, 9, 10}};

// Uses memcpy because the block is raw bytes and the field is not reached through a typed pointer.
void WriteU32(uint8_t* block, size_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}
}

void GfxDeviceMetalBase::IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params)
{
    if (callback == nullptr)
        return;
    // A non-zero layout number selects the second row, so the index stays within the table.
    const PluginUpdateLayout& layout = kPluginUpdateLayouts[params.layout != 0 ? 1 : 0];
    // Works on a local copy, since params is const and fields are about to be filled in.
    GfxTextureUpdateParams update = params;
    uint8_t* block = update.block;
    // Starts at zero because the first layout fills just 4 of the 8 bytes; the rest must not hold
    // leftovers.
    uint64_t id = 0;
    std::memcpy(&id, block + layout.textureID, layout.textureIDSize);
    const TextureEntryMetal* entry = GetTextureEntryMetal(uint32_t(id));
    // An unknown texture ends the update before the first event, so the plug-in hears of neither
    // begin nor end.
    if (entry == nullptr || entry->texture == nullptr)
        return;
    MTLTexture* texture = entry->texture;
    const uint32_t format = GetGraphicsFormatForMetalPixelFormat(texture->pixelFormat());
    // The fields describe the texture as it really is and replace what the block held, for example
    // 4 bytes x 8 = 32 bits for an RGBA8 pixel.
    WriteU32(block, layout.format, format);
    WriteU32(block, layout.width, texture->width());
    WriteU32(block, layout.height, texture->height());
    WriteU32(block, layout.bitsPerPixel, GetMetalFormatBlockBytes(texture->pixelFormat()) * 8);
    // The data pointer is cleared before the begin event, so a plug-in that supplies nothing
    // leaves null and the upload below is skipped.
    std::memset(block, 0, sizeof(void*));
    callback(layout.beginEvent, block);
    const uint8_t* pixels = nullptr;
    // The plug-in answers by writing its pixel pointer at the start of the block. The pixels must
    // cover the texture's full width and height in the format announced to it.
    std::memcpy(&pixels, block, sizeof(pixels));
    if (pixels != nullptr)
        m_Textures.UpdateSubImage(uint32_t(id), pixels, 0, 0, 0, int32_t(texture->width()), int32_t(texture->height()), format);
    // Sent after the upload call, and also when no pixels were given, so a begin event is followed
    // by its end event.
    callback(layout.endEvent, block);
}

// ---- The Final Blit ----

MetalFinalBlit::~MetalFinalBlit()
{
    Release();
}

void MetalFinalBlit::Release()
{
    MTLRelease(m_Library);
    MTLRelease(m_Vertex);
    MTLRelease(m_Fragment);
    MTLRelease(m_VertexBuffer);
    MTLRelease(m_IndexBuffer);
    MTLRelease(m_VertexDescriptor);
    MTLRelease(m_Pipeline);
    MTLRelease(m_Destination);
    // The nulls matter: Prepare takes a null library or pipeline as the sign to build it, so a
    // released blit can be prepared again.
    m_Library = nullptr;
    m_Vertex = m_Fragment = nullptr;
    m_VertexBuffer = m_IndexBuffer = nullptr;
    m_VertexDescriptor = nullptr;
    m_Pipeline = nullptr;
    m_PipelineFormat = 0;
    m_Destination = nullptr;
}

void MetalFinalBlit::Prepare(MTLDevice* device, MTLTexture* destination, bool blend)
{
    if (device == nullptr || destination == nullptr)
        return;
    // The parts that do not depend on the destination's format are made here and reused; the
    // library's pointer marks whether that has happened.
    if (m_Library == nullptr)
    {
        MTLCompileOptions* options = new MTLCompileOptions();
        MTLError error;
        m_Library = device->newLibraryWithSource(kFinalBlitSource, options, &error);
        options->release();
        if (m_Library != nullptr)
        {
            m_Vertex = m_Library->newFunctionWithName("vprog");
            m_Fragment = m_Library->newFunctionWithName("fshader");
        }
        m_VertexBuffer = device->newBufferWithBytes(kQuadVertices, sizeof(kQuadVertices), 0);
        m_IndexBuffer = device->newBufferWithBytes(kQuadIndices, sizeof(kQuadIndices), 0);
        m_VertexDescriptor = new MTLVertexDescriptor();
        m_VertexDescriptor->attributes[0]->format = kVertexFormatFloat4;
        m_VertexDescriptor->attributes[0]->offset = 0;
        m_VertexDescriptor->attributes[0]->bufferIndex = 0;
        // One vertex is four floats, x, y, u and v, of 4 bytes each: 16 bytes, the layout of
        // kQuadVertices.
        m_VertexDescriptor->layouts[0]->stride = 16;
        m_VertexDescriptor->layouts[0]->stepFunction = 1;
        m_VertexDescriptor->layouts[0]->stepRate = 1;
    }
    // A Metal pipeline is tied to its attachment's pixel format, so a new destination format needs
    // a new pipeline. One is kept at a time, and alternating between two formats rebuilds it on
    // each change.
    if (m_Pipeline == nullptr || m_PipelineFormat != destination->pixelFormat())
    {
        MTLRelease(m_Pipeline);
        m_Pipeline = nullptr;
        MTLRenderPipelineDescriptor* descriptor = new MTLRenderPipelineDescriptor();
        // The pipeline is single-sampled, so the destination must be too.
        descriptor->sampleCount = 1;
        descriptor->colorAttachments[0]->pixelFormat = destination->pixelFormat();
        descriptor->colorAttachments[0]->blendingEnabled = blend;
        descriptor->setVertexFunction(m_Vertex);
        descriptor->setFragmentFunction(m_Fragment);
        descriptor->setVertexDescriptor(m_VertexDescriptor);
        descriptor->setLabel("Final Blit");
        MTLError error;
        m_Pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        descriptor->release();
        m_PipelineFormat = destination->pixelFormat();
        // The pointer stays null after a failure, so the next Prepare tries again and reports
        // again.
        if (m_Pipeline == nullptr)
        {
            const core::string message = Format("Metal: Error creating pipeline state: %s\n%s\n", error.description.c_str(), error.reason.c_str());
            // The message goes through "%s" because the error text may itself contain percent
            // signs.
            PrintConsoleMessage("%s", message.c_str());
        }
    }
    // Kept for the Draw calls that follow, until the next Prepare or Release replaces or drops it.
    MTLAssign(m_Destination, destination);
}

// a and b are the source's slice and level, c and d the destination's. Each call encodes one
// full-target quad in a render pass of its own. It does nothing without a source or a prepared
// destination.
void MetalFinalBlit::Draw(GfxDeviceMetalBase& device, MTLTexture* source, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (source == nullptr || m_Destination == nullptr)
        return;
    MTLTexture* view = nullptr;
    // The shader samples a plain 2D texture, so a source that is not 2D, or a slice or level other
    // than 0, needs a view. Face 3 at level 2 of a cube becomes a 2D texture with one slice and
    // one level.
    if (a != 0 || b != 0 || source->textureType() != MTLTextureType2D)
    {
        const uint32_t type = source->textureType();
        // Other types, such as 3D or multisampled textures, are not drawn; leaving here also
        // leaves the open pass as it was.
        if (type != MTLTextureType2D && type != MTLTextureType2DArray && type != MTLTextureTypeCube)
            return;
        view = source->newTextureViewWithPixelFormat(source->pixelFormat(), MTLTextureType2D, b, 1, a, 1);
        if (view == nullptr)
            return;
    }
    device.EndRenderPass(true);
    MetalCommandContext& context = device.GetCommandContext();
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments[0];
    color->setTexture(m_Destination);
    color->slice = c;
    color->level = d;
    // The quad covers the whole level, so the old contents need not be loaded.
    color->loadAction = MTLLoadActionDontCare;
    color->clearColor = MTLClearColor{0.0, 0.0, 0.0, 1.0};
    color->storeAction = MTLStoreActionStore;
    // Compute and blit encoders are closed as well, since a render encoder cannot be opened beside
    // them.
    context.EndComputeEncoder();
    context.EndBlitEncoder();
    context.BeginRenderEncoder(pass, false);
    pass->release();
    if (MTLRenderCommandEncoder* encoder = context.GetRenderEncoder())
    {
        encoder->setRenderPipelineState(m_Pipeline);
        encoder->setCullMode(kCullModeNone);
        encoder->setVertexBuffer(m_VertexBuffer, 0, 0);
        encoder->setFragmentTexture(view != nullptr ? view : source, 0);
        // Six indices, the two triangles of kQuadIndices.
        encoder->drawIndexedPrimitives(kPrimitiveTriangle, 6, kIndexTypeUInt16, m_IndexBuffer, 0);
    }
    // The blit's own pass: the device's targets are untouched and open again at the next draw.
    context.EndRenderPass();
    MTLRelease(view);
}

void DrawTextureOntoDrawable(GfxDeviceMetalBase& device, uint32_t textureID, MTLTexture* drawable)
{
    const TextureEntryMetal* entry = GetTextureEntryMetal(textureID);
    if (entry == nullptr || drawable == nullptr)
        return;
    // The resolved image is preferred because the shader cannot sample a multisampled texture.
    MTLTexture* source = entry->resolveTexture != nullptr ? entry->resolveTexture : entry->texture;
    if (source == nullptr)
        return;
    MetalFinalBlit& blit = GetShellFinalBlit();
    blit.Prepare(static_cast<MTLDevice*>(device.GetNativeGfxDevice()), drawable, device.PreservesFramebufferAlpha());
    // Draws slice 0, level 0 of the source into slice 0, level 0 of the drawable, stretched to
    // fill it.
    blit.Draw(device, source, 0, 0, 0, 0);
}

namespace
{
// Released at the process's end.
struct FinalBlits
{
    // Two instances, so a copy into another format does not displace the pipeline kept for the
    // drawable.
    MetalFinalBlit shell, copies;
};
FinalBlits& TheFinalBlits()
{
    // Built at the first call, so nothing is set up if no blit is used.
    static FinalBlits s_Blits;
    return s_Blits;
}
}

MetalFinalBlit& GetShellFinalBlit()
{
    return TheFinalBlits().shell;
}

MetalFinalBlit& GetCopyFinalBlit()
{
    return TheFinalBlits().copies;
}

const char* GetFinalBlitSource()
{
    // The very text that Prepare compiles, in static storage: callers must not free it.
    return kFinalBlitSource;
}
