/*
 * Implements the device's render-target side: it creates and destroys surfaces, switches targets,
 * and resolves, copies or reads back what was rendered. Target changes are recorded in the current
 * FrameBufferGLES as a pending setup, and the getters for active surfaces answer from that setup.
 * Operations that need the rendered contents first call BeginPendingPass so that the pending setup
 * is in effect, then work on the frame buffer. Without a current frame buffer, target changes,
 * resolves and reads do nothing or return false, while the back-buffer getters fall back to
 * GfxDevice.
 */
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Unchecked downcast: it relies on the surface belonging to this device, whose
// GetRenderSurfaceRecordSize asks for room for a whole RenderSurfaceGLES. Null stays null.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// Formats the framebuffer cannot read straight into: read as RGBA8, or as 32-bit float RGBA from a
// float target, and converted into the destination by the blit library.
bool ReadConverted(FrameBufferGLES& frameBuffer, const RectInt& rect, ImageReference destination)
{
    constexpr uint32_t kReadFormats[] = {kFormatRGBA8_UNorm, 52};
    for (uint32_t readFormat : kReadFormats)
    {
        // Each attempt reads into its own temporary image, so a failed read leaves the destination
        // untouched and the next format is tried. An image without memory counts as a failed
        // attempt.
        Image staging(rect.width, rect.height, GetTextureFormat(readFormat), kMemTempAlloc);
        if (staging.GetImageData() != nullptr && frameBuffer.ReadPixels(rect, staging.GetImageData(), size_t(staging.GetRowBytes()), readFormat))
        {
            destination.BlitImage(staging, BLIT_COPY);
            return true;
        }
    }
    return false;
}

// The depth format for a request: a depth graphics format as it is, else the engine's depth kinds
// 16-bit (1), 24-bit with stencil (2) and 32-bit (3), with their fallbacks.
uint32_t DepthFormatForRequest(uint32_t request)
{
    if (IsDepthFormat(request) || IsStencilFormat(request))
        return request;
    // Each row lists formats in order of preference, with the request as index. Request 2 tries
    // 92, then 94, then 91; request 0 skips its zeros and returns 0. A number above 3 that is no
    // depth or stencil format is clamped to row 3.
    static const uint32_t kCandidates[4][3] = {{0, 0, 0}, {90, 91, 92}, {92, 94, 91}, {94, 93, 92}};
    const uint32_t(&candidates)[3] = kCandidates[std::min<uint32_t>(request, 3)];
    for (uint32_t format : candidates)
        if (format != 0 && GetGraphicsCaps().IsFormatSupported(format, kFormatUsageRender, 0))
            return format;
    // With no candidate supported the first choice is returned all the same, and the storage
    // creation decides the outcome.
    return candidates[0];
}

bool SameSetup(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b)
{
    // Surfaces are compared by pointer and flags are left out, so a request to bind at once has to
    // be tested separately by the caller. Equal counts are checked first, and slots beyond
    // colorCount are ignored.
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel || a.cubeFace != b.cubeFace || a.depthSlice != b.depthSlice)
        return false;
    return std::equal(a.color, a.color + a.colorCount, b.color);
}

// Asks for the pass to begin at once.
constexpr uint32_t kSetupFlagBindNow = 0x10;
// A colour surface that stores sRGB-encoded colour.
constexpr uint32_t kSurfaceFlagSRGB = 1u << 2;

// sRGB writes suit targets with an sRGB colour surface, or the back buffer when none is.
bool TargetsAllowSRGBWrite(const GfxRenderTargetSetup& setup)
{
    for (int32_t i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] != nullptr && (setup.color[i]->flags & kSurfaceFlagSRGB) != 0)
            return true;
    return setup.colorCount > 0 && setup.color[0] != nullptr && setup.color[0]->backBuffer;
}
}

size_t GfxDeviceGLES::GetRenderSurfaceRecordSize(bool) const
{
    return sizeof(RenderSurfaceGLES);
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    surface->format = format;
    return CreateRenderSurfaceStorageGLES(*this, *AsGLES(surface), format);
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat)
{
    const uint32_t format = DepthFormatForRequest(depthFormat);
    surface->format = format;
    if (!CreateRenderSurfaceStorageGLES(*this, *AsGLES(surface), format))
        return false;
    // Comparison is set up for surfaces with fewer than two samples, since multisampled textures
    // do not take sampler parameters in GL. glTexParameteri works on the bound texture, which is
    // why it is bound to unit 0 first. With GL_LEQUAL a reference of 0.4 against a stored 0.5
    // passes and 0.6 fails.
    if ((surface->flags & kSurfaceFlagShadowCompare) != 0 && surface->samples < 2)
        if (const GLESTexture* texture = TextureIdMapGLES::Get(surface->textureID.m_ID))
        {
            m_Api.BindTexture(0, texture->name, texture->target);
            m_Api.glTexParameteri(texture->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            m_Api.glTexParameteri(texture->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* gles = AsGLES(surface);
    // The frame buffer has to let go of the surface while its GL objects still exist; releasing
    // the storage first would leave it holding names that are gone.
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->DestroySurface(gles, m_ContextMap.get());
    ReleaseRenderSurfaceStorageGLES(*this, *gles);
}

void GfxDeviceGLES::AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source)
{
    if (surface != nullptr)
        AliasRenderSurfaceGLES(*AsGLES(surface), source.m_ID);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->SetBackBuffer(AsGLES(color), AsGLES(depth));
}

RenderSurfaceHandle GfxDeviceGLES::GetBackBufferColorSurface() const
{
    const FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    return frameBuffer != nullptr ? RenderSurfaceHandle{frameBuffer->GetBackBufferColor()} : GfxDevice::GetBackBufferColorSurface();
}

RenderSurfaceHandle GfxDeviceGLES::GetBackBufferDepthSurface() const
{
    const FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    return frameBuffer != nullptr ? RenderSurfaceHandle{frameBuffer->GetBackBufferDepth()} : GfxDevice::GetBackBufferDepthSurface();
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || !GetGraphicsCaps().gles.hasDebugLabel || IsPlaceholderSurface(surface))
        return;
    const RenderSurfaceGLES* gles = AsGLES(surface);
    // A texture ID of 0 means that the surface lives in a renderbuffer, so that name is labelled.
    // Otherwise the GL texture is looked up, and without a record there is nothing to label.
    if (surface->textureID.m_ID == 0)
        m_Api.SetObjectLabel(8, gles->renderbuffer, name);
    else if (const GLESTexture* texture = TextureIdMapGLES::Get(surface->textureID.m_ID))
        m_Api.SetObjectLabel(7, texture->name, name);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& handle)
{
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer(); frameBuffer != nullptr && handle.object != nullptr)
        frameBuffer->DiscardContents(AsGLES(handle.object));
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    const FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    // Answers from the pending setup, which is the latest request even if its pass has not begun.
    // An index outside 0 to colorCount - 1 gives an empty handle.
    if (frameBuffer == nullptr || index < 0 || index >= frameBuffer->GetPendingSetup().colorCount)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle{frameBuffer->GetPendingSetup().color[index]};
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    const FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    return frameBuffer != nullptr ? RenderSurfaceHandle{frameBuffer->GetPendingSetup().depth} : RenderSurfaceHandle();
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    const FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    return frameBuffer != nullptr ? frameBuffer->GetPendingSetup().colorCount : 0;
}

void GfxDeviceGLES::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    if (frameBuffer == nullptr)
        return;
    const bool bindNow = (setup.flags & kSetupFlagBindNow) != 0;
    // Repeating the pending setup returns early and is not counted as a change. The bind-now flag
    // gets past this test, because the caller wants the pass begun even when the targets are the
    // same.
    if (SameSetup(setup, frameBuffer->GetPendingSetup()) && !bindNow)
        return;
    ++MutableFrameStats().counters.renderTargetChanges;
    frameBuffer->SetRenderTargets(setup);
    // A depth-only setup has colorCount 0 but still counts as one colour target here.
    m_ColorTargetCount = std::max(1, setup.colorCount);
    if (bindNow)
        frameBuffer->BeginPendingPass();
    if (GetGraphicsCaps().gles.hasPerTargetSRGBWrite)
    {
        m_TargetsAllowSRGBWrite = TargetsAllowSRGBWrite(setup);
        EvaluateSRGBWrite();
    }
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    if (frameBuffer == nullptr || source.object == nullptr || destination.object == nullptr)
        return;
    if (!source.object->colorSurface || !destination.object->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLESTexture* texture = TextureIdMapGLES::Get(destination.object->textureID.m_ID);
    if (texture == nullptr || texture->name == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // The barrier comes first so that earlier random-access writes to the destination, known by
    // its write stamp, are ordered before the resolve. The pending pass is begun next, so the
    // resolve works with the targets last asked for.
    m_Barriers.IssueNow(m_Api, kBarrierFramebuffer, texture->writeStamp);
    frameBuffer->BeginPendingPass();
    frameBuffer->ResolveSurface(AsGLES(destination.object), AsGLES(source.object));
}

// The source handle is ignored: the frame buffer is told the destination alone. A destination
// without a texture record just skips the barrier.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle destination)
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    if (frameBuffer == nullptr || destination.object == nullptr)
        return;
    // A depth texture written by random access is resolved into only after the framebuffer barrier.
    if (const GLESTexture* texture = TextureIdMapGLES::Get(destination.object->textureID.m_ID))
        m_Barriers.IssueNow(m_Api, kBarrierFramebuffer, texture->writeStamp);
    frameBuffer->BeginPendingPass();
    frameBuffer->ResolveDepth(AsGLES(destination.object));
}

bool GfxDeviceGLES::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format)
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    if (frameBuffer == nullptr || destination == nullptr || width <= 0 || height <= 0 || IsCompressedFormat(format) || GetBlockSize(format) == 0)
        return false;
    frameBuffer->BeginPendingPass();
    const RectInt rect{x, y, width, height};
    // Rows are tightly packed: a width of 10 in a 4-byte format makes 40 bytes a row. The width is
    // widened to size_t first, so the product is not cut to 32 bits where size_t is larger.
    const size_t rowBytes = size_t(width) * GetBlockSize(format);
    if (frameBuffer->ReadPixels(rect, destination, rowBytes, format))
        return true;
    const ImageReference image(width, height, int32_t(rowBytes), GetTextureFormat(format), destination);
    return image.GetImageData() != nullptr && ReadConverted(*frameBuffer, rect, image);
}

bool GfxDeviceGLES::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination)
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    const uint32_t format = GetGraphicsFormat(destination.GetFormat(), false, kGammaColorSpace);
    if (frameBuffer == nullptr || destination.GetImageData() == nullptr || format == kFormatNone || IsCompressedFormat(format))
        return false;
    // Never past the image's rows.
    width = std::min(width, destination.GetWidth());
    height = std::min(height, destination.GetHeight());
    // Clamping can leave nothing to read, for instance with an image height of 0. A row pitch too
    // short for the clamped width is refused: 64 pixels of 4 bytes need at least 256 bytes,
    // otherwise rows would overlap.
    if (width <= 0 || height <= 0 || size_t(destination.GetRowBytes()) < size_t(width) * GetBlockSize(format))
        return false;
    frameBuffer->BeginPendingPass();
    const RectInt rect{x, y, width, height};
    // The alpha-first float format shares its graphics format with the alpha-last one: a direct
    // read would leave its channels in the wrong order, so it is read through the conversion.
    constexpr uint32_t kAlphaFirstFloatFormat = 6;
    if (destination.GetFormat() == kAlphaFirstFloatFormat)
        return ReadConverted(*frameBuffer, rect, destination);
    return frameBuffer->ReadPixels(rect, destination.GetImageData(), size_t(destination.GetRowBytes()), format) ||
           ReadConverted(*frameBuffer, rect, destination);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    FrameBufferGLES* frameBuffer = CurrentFrameBuffer();
    // A back buffer is refused as destination because the copy goes into a texture. The source
    // handle is unused, since the pixels come from the frame buffer whose pass is begun below.
    if (frameBuffer == nullptr || destination.object == nullptr || destination.object->backBuffer)
        return;
    frameBuffer->BeginPendingPass();
    frameBuffer->CopyToTexture(AsGLES(destination.object), RectInt{x, y, width, height});
}

void GfxDeviceGLES::UnbindSurfaceTexture(const RenderSurfaceGLES& surface)
{
    if (const GLESTexture* texture = TextureIdMapGLES::Get(surface.textureID.m_ID))
        m_Api.UnbindTextureFromAllUnits(texture->name);
}
