/*
 * Reads pixels of the active colour target back into CPU memory and grabs a part of that target
 * into another render texture. Both public reads go through ReadActiveSurface, which checks the
 * bounds, then through ReadbackSurfaceImage, which flips and converts, and ReadbackSurfaceRegion,
 * which does the GPU work. A read ends the open render pass, commits and waits for the GPU, so it
 * stalls the caller. Before the pass is broken off, the active targets are set to load, so that
 * later drawing continues on top of what is there. A grab stays on the GPU where formats and
 * region allow it and otherwise takes the read path.
 */
#include "Runtime/GfxDevice/metal/TextureReadbackMetal.h"
#include <algorithm>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/TextureCopiesMetal.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int32_t kDimensionCube = 4;
constexpr uint32_t kTexFormatRGBAHalf = 17;
const char kWriteOnlyBackBuffer[] = "Metal: Cannot read pixels from write-only backbuffer. Uncheck 'Metal Write-Only Backbuffer' in PlayerSettings.";

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// The samples of a multisampled texture cannot be read directly by the CPU, so its resolve texture
// stands in for it.
MTLTexture* ReadableTexture(const RenderSurfaceMetal& surface)
{
    return surface.resolveTexture != nullptr ? surface.resolveTexture : surface.texture;
}

// A memoryless texture has contents only while a render pass runs, which leaves nothing to read or
// load afterwards. No surface counts as not memoryless.
bool IsMemoryless(const RenderSurfaceMetal* surface)
{
    return surface != nullptr && (surface->metalFlags & kMetalSurfaceFlagMemoryless) != 0;
}
}

// Several Metal formats share one texture format (30, 31 and 60 all give 62), so the mapping
// cannot be turned round.
uint32_t GetTextureFormatForMetalPixelFormat(uint32_t metalFormat)
{
    switch (metalFormat)
    {
        case 1: return 1;
        case 10:
        case 11: return 63;
        case 20: return 9;
        case 25: return 15;
        case 30:
        case 31:
        case 60: return 62;
        case 40: return 7;
        case 42: return 13;
        case 55: return 18;
        case 65: return 16;
        case 70:
        case 71: return kTexFormatRGBA32;
        case 93: return 22;
        case 105: return 19;
        case 115: return kTexFormatRGBAHalf;
        case 125: return 20;
        // An unlisted format also ends up here, even if its pixels have another size.
        // ReadbackSurfaceRegion therefore compares the byte counts before it reads.
        default: return kTexFormatBGRA32;
    }
}

// Called before the open pass is ended midway. Without it the next pass could clear or discard
// what has been drawn so far. The action is written both to the surfaces and to the target setup,
// which is then handed to the context again.
void GfxDeviceMetalBase::LoadActiveTargetsNextTime()
{
    if (m_Targets.colorCount > 0 && m_Targets.color[0] != nullptr)
        m_Targets.color[0]->loadAction = kGfxLoadActionLoad;
    if (m_Targets.depth != nullptr)
        m_Targets.depth->loadAction = kGfxLoadActionLoad;
    m_Targets.colorLoadAction[0] = kGfxLoadActionLoad;
    m_Targets.depthLoadAction = kGfxLoadActionLoad;
    m_Context.SetRenderTargets(m_Targets);
}

// The returned image does not own its pixels: the caller must delete[] them, also when read is
// false. Without a texture the image is empty. Rows come in the texture's order, top row first.
ImageReference GfxDeviceMetalBase::ReadbackSurfaceRegion(RenderSurfaceMetal& surface, int32_t x, int32_t y, int32_t width, int32_t height, bool& read)
{
    read = false;
    LoadActiveTargetsNextTime();
    // The back buffer gets its drawable texture only when it is needed, so it must be taken before
    // the texture to read is chosen.
    if (&surface == &m_BackBufferColorSurface && surface.texture == nullptr)
        MTLAssign(surface.texture, TakeDrawableTexture());
    MTLTexture* texture = ReadableTexture(surface);
    EndRenderPass(true);
    if (texture == nullptr)
        return ImageReference();

    MTLTexture* twin = nullptr;
    // The CPU cannot access private storage, so the GPU first copies the texture into a shared
    // twin, which is read instead.
    if (texture->storageMode() == MTLStorageModePrivate)
    {
        twin = NewTextureLike(m_Device, texture, 0, MTLStorageModeShared);
        CopyNativeTexture(texture, twin);
    }
    MTLTexture* from = twin != nullptr ? twin : texture;
    // Drawing and the copy into the twin are finished only after this wait; reading earlier could
    // return old pixels.
    m_Context.Commit(MetalCommandContext::kWaitUntilCompleted);

    // Callers count y from the bottom, the texture from the top. In a texture 100 high, y = 10
    // with height 20 becomes 100 - (10 + 20) = 70.
    if (!m_State.invertProjection)
        y = int32_t(from->height()) - (y + height);
    // If a format with 8 bytes per pixel falls back to BGRA32 with 4, the buffer is sized for 8
    // and the comparison below then skips the read.
    const uint32_t format = GetTextureFormatForMetalPixelFormat(from->pixelFormat());
    // Sized from the texture's own pixels, so that no read runs past the buffer.
    const uint32_t pixelBytes = std::max(GetBytesFromTextureFormat(format), GetMetalFormatBlockBytes(from->pixelFormat()));
    const size_t rowBytes = size_t(width) * pixelBytes;
    // The trailing parentheses zero the buffer, so a read that does not take place leaves zeros
    // and not stray memory.
    uint8_t* pixels = new uint8_t[rowBytes * size_t(height)]();
    ImageReference result(width, height, int32_t(rowBytes), format, pixels);

    if (from->isFramebufferOnly())
        ErrorString(kWriteOnlyBackBuffer);
    else if (x >= 0 && y >= 0 && pixelBytes == GetBytesFromTextureFormat(format))
    {
        const MTLRegion region{{uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1}};
        // For a cube the face being rendered is passed as the slice; a face of -1 means none is
        // selected, and the plain form is used.
        if (surface.dimension == kDimensionCube && m_Targets.cubeFace != -1)
            read = from->getBytes(pixels, rowBytes, rowBytes * size_t(height), region, 0, uint32_t(m_Targets.cubeFace));
        else
            read = from->getBytes(pixels, rowBytes, region, 0);
    }
    MTLRelease(twin);
    return result;
}

// The destination is written only if the read succeeded; otherwise it keeps its pixels and the
// result is false.
bool GfxDeviceMetalBase::ReadbackSurfaceImage(ImageReference& destination, RenderSurfaceMetal& surface, int32_t x, int32_t y, int32_t width,
                                              int32_t height)
{
    bool read = false;
    ImageReference region = ReadbackSurfaceRegion(surface, x, y, width, height, read);
    if (read)
    {
        // The region has its top row first and the destination its bottom row first. BlitImage
        // then also converts to the destination's format.
        region.FlipImageY();
        destination.BlitImage(region);
    }
    // Frees the buffer on both paths, since the region only refers to it.
    delete[] region.GetImageData();
    return read;
}

bool GfxDeviceMetalBase::ReadActiveSurface(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination)
{
    RenderSurfaceMetal* surface = m_Targets.colorCount > 0 ? AsMetal(m_Targets.color[0]) : nullptr;
    if (surface == nullptr || destination.GetImageData() == nullptr || width <= 0 || height <= 0)
        return false;
    // The back buffer's record may carry no size: the drawable's texture tells it.
    if (surface == &m_BackBufferColorSurface && surface->texture == nullptr)
        MTLAssign(surface->texture, TakeDrawableTexture());
    const MTLTexture* texture = ReadableTexture(*surface);
    const int32_t surfaceWidth = surface->width != 0 ? int32_t(surface->width) : texture != nullptr ? int32_t(texture->width()) : 0;
    const int32_t surfaceHeight = surface->height != 0 ? int32_t(surface->height) : texture != nullptr ? int32_t(texture->height()) : 0;
    // The sums are made in 64 bits, because y + height near the top of the int32 range would
    // overflow and could slip past the check.
    if (x < 0 || y < 0 || int64_t(y) + height > surfaceHeight || int64_t(x) + width > surfaceWidth)
    {
        ErrorString("Reading pixels out of bounds of the current active render texture");
        return false;
    }
    if (IsMemoryless(surface))
        return false;
    // A window onto the destination's own memory, cut to its size: a 64 x 64 request into a 32 x
    // 32 image reads 32 x 32 pixels from x, y. The destination's row stride is kept.
    ImageReference view(std::min(width, destination.GetWidth()),
                        std::min(height, destination.GetHeight()),
                        destination.GetRowBytes(),
                        destination.GetFormat(),
                        destination.GetImageData());
    if (ReadbackSurfaceImage(view, *surface, x, y, view.GetWidth(), view.GetHeight()))
        return true;
    // Nothing unread reaches the caller.
    for (int32_t row = 0; row < view.GetHeight(); ++row)
        std::memset(view.GetRowPtr(row), 0, GetRowBytesFromWidthAndFormat(view.GetWidth(), view.GetFormat()));
    return false;
}

bool GfxDeviceMetalBase::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination)
{
    return ReadActiveSurface(x, y, width, height, destination);
}

// Writes tightly packed rows, so the destination must hold width * height * block size bytes.
// Compressed formats are refused because the row size is worked out per pixel.
bool GfxDeviceMetalBase::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format)
{
    if (destination == nullptr || width <= 0 || height <= 0 || IsCompressedFormat(format) || GetBlockSize(format) == 0)
        return false;
    const uint32_t textureFormat = GetTextureFormat(format);
    if (textureFormat == kTexFormatNone)
        return false;
    // At 4 bytes per pixel, a width of 10 gives rows of 40 bytes with no padding.
    ImageReference view(width, height, int32_t(size_t(width) * GetBlockSize(format)), textureFormat, destination);
    return ReadActiveSurface(x, y, width, height, view);
}

// The source handle is ignored: pixels come from the active colour target 0. Three routes follow:
// a blit for equal formats, a drawn copy when the grab starts at 0, 0 and fills a renderable
// destination, and a trip through CPU memory for the rest.
void GfxDeviceMetalBase::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width,
                                               int32_t height)
{
    RenderSurfaceMetal* active = m_Targets.colorCount > 0 ? AsMetal(m_Targets.color[0]) : nullptr;
    RenderSurfaceMetal* d = AsMetal(destination.object);
    if (active == nullptr || d == nullptr || width <= 0 || height <= 0)
        return;
    if (active == &m_BackBufferColorSurface && active->texture == nullptr)
        MTLAssign(active->texture, TakeDrawableTexture());
    MTLTexture* s = ReadableTexture(*active);
    MTLTexture* t = d->texture;
    if (s == nullptr || t == nullptr)
        return;
    if (s->isFramebufferOnly())
    {
        ErrorString(kWriteOnlyBackBuffer);
        return;
    }
    // The grab has to end the pass, and a memoryless depth could be neither stored nor loaded
    // again. The grab is therefore given up.
    if (IsMemoryless(AsMetal(m_Targets.depth)))
    {
        if (FramebufferDepthMemorylessMode() == 1)
            WarningString("Metal: Cannot grab pixels into RenderTexture if current render target is framebuffer with memoryless depth, because this "
                          "would require depth store (In PlayerSettings change Memoryless Depth to 'Unused' or 'Automatic')");
        ClearAutomaticMemorylessDepth();
        return;
    }
    // Comes after the checks, so a refused grab leaves the targets' load actions as they were.
    LoadActiveTargetsNextTime();

    const GraphicsCaps::Metal& caps = GetGraphicsCaps().metal;
    const bool storeAndResolve = caps.hasFeatureSet7Memoryless;
    // With deferred store actions the choice can still be made while the pass is open, so it has
    // to happen before the pass is ended below.
    if (caps.defersStoreActions)
    {
        // One sample is simply stored. A multisampled target is stored and resolved where the
        // device can do both; otherwise it is only resolved and its samples are lost.
        const uint8_t store = active->samples < 2 ? kGfxStoreActionStore : storeAndResolve ? kGfxStoreActionStoreAndResolve : kGfxStoreActionResolve;
        for (int32_t i = 0; i < m_Targets.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        {
            if (m_Targets.color[i] != nullptr)
                m_Targets.color[i]->storeAction = store;
            m_Targets.colorStoreAction[i] = store;
        }
        if (m_Targets.depth != nullptr)
            m_Targets.depth->storeAction = kGfxStoreActionStore;
        m_Targets.depthStoreAction = kGfxStoreActionStore;
        m_Context.SetRenderTargets(m_Targets);
    }
    else if (active->samples >= 2 && !storeAndResolve)
        WarningString(
            "Metal: GrabPass was requested with MSAA RenderTarget and MTLStoreActionStoreAndMultisampleResolve not supported.\nThis will result "
            "in MSAA rt being resolved but not stored, hence rendering to it after GrabPass will be broken.");

    if (s->pixelFormat() == t->pixelFormat())
    {
        EndRenderPass(true);
        // The blit's origin counts from the top: with a source 600 high, y = 0 and height 200
        // start at row 600 - 0 - 200 = 400.
        if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
            blit->copyFromTexture(s,
                                  0,
                                  0,
                                  MTLOrigin{uint32_t(x), uint32_t(int32_t(s->height()) - y - height), 0},
                                  MTLSize{uint32_t(width), uint32_t(height), 1},
                                  t,
                                  0,
                                  0,
                                  MTLOrigin{0, 0, 0});
        m_Context.EndBlitEncoder();
    }
    else if (x == 0 && y == 0 && IsColorRenderableMetalFormat(t->pixelFormat()) && t->width() == uint32_t(width) && t->height() == uint32_t(height))
        CopyTexture(d->textureID, active->textureID);
    else
    {
        bool read = false;
        ImageReference region = ReadbackSurfaceRegion(*active, x, y, width, height, read);
        // Half floats serve as the common format between the two textures; BlitImage converts the
        // region into it.
        Image image(width, height, kTexFormatRGBAHalf, kMemTempAlloc);
        if (read)
            image.BlitImage(region);
        delete[] region.GetImageData();
        // The converted pixels fit only a destination of the same layout; any other keeps its pixels.
        const bool fits = read && GetMetalFormatBlockBytes(t->pixelFormat()) == GetBytesFromTextureFormat(kTexFormatRGBAHalf);
        const MTLRegion whole{{0, 0, 0}, {uint32_t(width), uint32_t(height), 1}};
        if (fits && t->storageMode() != MTLStorageModePrivate)
            t->replaceRegion(whole, 0, 0, image.GetImageData(), size_t(image.GetRowBytes()), size_t(image.GetRowBytes()) * size_t(height));
        else if (fits)
        {
            // The CPU cannot write to a private texture either, so the pixels go into a shared
            // twin and the GPU copies them across.
            MTLTexture* twin = NewTextureLike(m_Device, t, 0, MTLStorageModeShared);
            twin->replaceRegion(whole, 0, 0, image.GetImageData(), size_t(image.GetRowBytes()), size_t(image.GetRowBytes()) * size_t(height));
            CopyNativeTexture(twin, t);
            TextureEntryMetal* entry = d->textureID.m_ID != 0 ? GetTextureEntryMetal(d->textureID.m_ID) : nullptr;
            // Only if the ID still refers to this very texture does the twin take its place. Entry
            // and surface change together, so that both keep naming the same texture.
            if (entry != nullptr && entry->texture == t)
            {
                MTLAssign(entry->texture, twin);
                MTLAssign(d->texture, twin);
            }
            // Drops the creation reference; after a swap the entry and the surface hold their own.
            twin->release();
        }
    }
    EndRenderPass(true);
    // The next pass into the destination must load it, or the grabbed pixels would be lost.
    d->loadAction = kGfxLoadActionLoad;
}
