/*
 * Reads, copies and resolves the colour or depth of the current pass. A read or copy first begins
 * the pending pass, so that load actions have run, then takes the first colour target, or the back
 * buffer when the setup has none. A multisampled source goes through a single-sample temporary, or
 * straight into the destination when a copy covers it whole. Resolves read from the current
 * framebuffer, so the source must belong to the current setup. A colour resolve that runs also
 * ends the pass, while the depth resolve leaves it open.
 */
#include <vector>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"

namespace
{
// 32-bit float RGBA: what float sources are read back as.
constexpr uint32_t kFormatRGBAFloat = 52;

// A setup of one colour surface, as resolves and copies draw into.
GfxRenderTargetSetup SingleColorSetup(RenderSurfaceGLES* color)
{
    GfxRenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = color;
    return setup;
}

// False for a format with neither colour nor alpha. Without this test two such formats would
// compare as 0 >= 0 below and count as covering each other.
bool HasComponents(uint32_t format)
{
    return GetColorComponentCount(format) + GetAlphaComponentCount(format) > 0;
}

// The source has at least the destination's colour and alpha components.
bool CoversComponents(uint32_t source, uint32_t destination)
{
    // Colour and alpha are compared separately, not as a sum: 3+1 covers 2+0, but 3+0 does not
    // cover 3+1, nor does 0+1 cover 1+0.
    return HasComponents(source) && HasComponents(destination) && GetColorComponentCount(source) >= GetColorComponentCount(destination) &&
           GetAlphaComponentCount(source) >= GetAlphaComponentCount(destination);
}

// Null for a null surface or texture ID 0. Callers take null to mean that there is nothing to
// sample and the pixels must come from a framebuffer.
GLESTexture* TextureOf(const RenderSurfaceGLES* surface)
{
    return surface != nullptr && surface->textureID.m_ID != 0 ? TextureIdMapGLES::Get(surface->textureID.m_ID) : nullptr;
}
}

bool FrameBufferGLES::NeedsResolve(const RenderSurfaceGLES& source)
{
    const GraphicsCaps::GLES& gles = m_Api.GetCaps().gles;
    if (!gles.hasMultisampleRenderbuffer)
        return false;
    // The multisampled-render-to-texture extension resolves by itself (not for framebuffer 0).
    if (gles.hasMultisampledRenderToTexture && !(source.backBuffer && m_DefaultFramebuffer.name == 0))
        return false;
    // GL_SAMPLES describes the framebuffer bound at the time of the query, so the back buffer's
    // must be bound here; both callers begin the pending pass first.
    if (source.backBuffer)
        return m_Api.GetInteger(GL_SAMPLES) > 0;
    return source.samples > 1;
}

// Makes a single-sample surface of the source's full size, so rectangles in source coordinates
// stay valid in it. The caller owns the result and hands it to DestroyTemporary; it is null when
// no surface could be created. Needs a device.
RenderSurfaceGLES* FrameBufferGLES::ResolveIntoTemporary(RenderSurfaceGLES& source)
{
    // A back buffer counts with the device's default colour format.
    const uint32_t format = source.backBuffer            ? m_Api.GetCaps().GetDefaultFormat(kDefaultFormatLDR)
                            : source.graphicsFormat != 0 ? source.graphicsFormat
                                                         : kFormatRGBA8_UNorm;
    RenderSurfaceHandle temporary = m_Device->CreateRenderColorSurface(TextureID(), source.width, source.height, 1, 1, -1, 2, format, 0);
    if (temporary.object != nullptr)
        ResolveSurface(static_cast<RenderSurfaceGLES*>(temporary.object), &source);
    return static_cast<RenderSurfaceGLES*>(temporary.object);
}

// Accepts null, so callers need not remember whether they resolved. They call it after rebinding
// the previous read framebuffer, when the temporary's own is no longer needed.
void FrameBufferGLES::DestroyTemporary(RenderSurfaceGLES* temporary)
{
    if (temporary == nullptr)
        return;
    RenderSurfaceHandle handle{temporary};
    m_Device->DestroyRenderSurface(handle);
}

// Returns false before reading anything when the formats would need a conversion, though the pass
// has begun by then. The destination must hold rect.height rows, rowPitch bytes apart, the first
// being the row at rect.y.
bool FrameBufferGLES::ReadPixels(const RectInt& rect, uint8_t* destination, size_t rowPitch, uint32_t destinationFormat)
{
    BeginPendingPass();
    RenderSurfaceGLES* source = m_Current.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(m_Current.color[0]) : m_BackBufferColor;
    NoteRead(*source);
    // The default is stored in the surface, so later users of it see RGBA8 too; CopyToTexture only
    // assumes it locally.
    if (source->graphicsFormat == 0)
        source->graphicsFormat = kFormatRGBA8_UNorm;
    GLenum format = GL_NONE, type = GL_NONE;
    if (!ReadFormat(source->graphicsFormat, destinationFormat, format, type))
        return false;
    RenderSurfaceGLES* temporary = m_Device != nullptr && NeedsResolve(*source) ? ResolveIntoTemporary(*source) : nullptr;
    const GLObjectPair previousRead = m_Api.GetFramebufferBinding(kGLFramebufferRead);
    m_Api.BindFramebuffer(kGLFramebufferRead, temporary != nullptr ? GetFramebuffer(SingleColorSetup(temporary)) : m_CurrentFramebuffer);
    // With a larger alignment GL would pad the rows: three RGB8 pixels take 9 bytes, but 12 at an
    // alignment of 4.
    m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Tight rows are read in one call. For 100 RGBA8 pixels that is a pitch of 400; with a pitch
    // of 512 each row is read by itself, row 2 landing at byte 1024.
    if (rowPitch == size_t(rect.width) * GetBlockSize(destinationFormat))
        m_Api.glReadPixels(rect.x, rect.y, rect.width, rect.height, format, type, destination);
    else
        for (int32_t row = 0; row < rect.height; ++row)
            m_Api.glReadPixels(rect.x, rect.y + row, rect.width, 1, format, type, destination + row * rowPitch);
    m_Api.BindFramebuffer(kGLFramebufferRead, previousRead);
    DestroyTemporary(temporary);
    return true;
}

// The type must come in as GL_NONE, since whether it was set decides the result. The format may
// have been changed even when this returns false.
bool FrameBufferGLES::ReadFormat(uint32_t source, uint32_t destination, GLenum& format, GLenum& type) const
{
    // Straight into the rows: an RGBA destination of the source's own format, or a 32-bit float one
    // for a 16-bit float source (desktop GL also reads single channels).
    const FormatDescGLES& gl = m_Api.GetTranslate().GetFormat(source);
    const uint32_t components = GetColorComponentCount(destination) + GetAlphaComponentCount(destination);
    const uint32_t sourceComponents = GetColorComponentCount(source) + GetAlphaComponentCount(source);
    // The source's own layout serves only when it has the destination's components: OpenGL ES
    // reads a float source of fewer channels as RGBA only.
    if ((components == 4 && sourceComponents == 4) || (components == 1 && m_Api.GetCaps().gles.isDesktop))
    {
        // Equal formats use the source's own type, and RGBA16F into 32-bit float RGBA uses
        // GL_FLOAT. Another pair leaves the type at GL_NONE and falls through to the general
        // formats below.
        format = gl.externalFormat;
        if (destination == source)
            type = gl.type;
        else if (IsFullFloatFormat(destination) && IsHalfFloatFormat(source))
            type = GL_FLOAT;
        if (type != GL_NONE)
            return true;
    }
    // Other pairs are read as RGBA8, or as 32-bit float RGBA from a float source, and converted
    // into the destination: only a destination of that very format needs no conversion.
    format = GL_RGBA;
    // On OpenGL ES, a single-channel half-float source read into 32-bit float RGBA gets here and
    // succeeds with GL_FLOAT; the same source into RGBA8 fails.
    const bool floatSource = IsIEEEFloatFormat(source);
    if (destination == kFormatRGBA8_UNorm && !floatSource)
        type = GL_UNSIGNED_BYTE;
    else if (destination == kFormatRGBAFloat && floatSource)
        type = GL_FLOAT;
    return type != GL_NONE;
}

// Without a destination texture or a device nothing happens, and the pending pass stays pending.
// Otherwise the read binding found on entry is put back on both ways out.
void FrameBufferGLES::CopyToTexture(RenderSurfaceGLES* destination, const RectInt& rect)
{
    GLESTexture* texture = TextureOf(destination);
    if (texture == nullptr || m_Device == nullptr)
        return;
    BeginPendingPass();
    RenderSurfaceGLES* source = m_Current.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(m_Current.color[0]) : m_BackBufferColor;
    NoteRead(*source);
    const uint32_t sourceFormat = source->graphicsFormat != 0 ? source->graphicsFormat : kFormatRGBA8_UNorm;
    const uint32_t destinationFormat = destination->graphicsFormat;
    const GLObjectPair previousRead = m_Api.GetFramebufferBinding(kGLFramebufferRead);
    m_Api.BindFramebuffer(kGLFramebufferRead, m_CurrentFramebuffer);

    // A multisampled source: one resolve straight into the destination when it covers it all.
    const bool resolve = NeedsResolve(*source);
    const bool fullSize = rect.x == 0 && rect.y == 0 && rect.width == source->width && rect.height == source->height;
    // ResolveSurface takes no rectangle, so the direct way serves only a copy of the whole source.
    // From a 1920x1080 source, a 960x540 rectangle goes through the temporary instead.
    if (resolve && fullSize && (sourceFormat == destinationFormat || CoversComponents(sourceFormat, destinationFormat)))
    {
        ResolveSurface(destination, source);
        m_Api.BindFramebuffer(kGLFramebufferRead, previousRead);
        return;
    }
    RenderSurfaceGLES* temporary = resolve ? ResolveIntoTemporary(*source) : nullptr;
    RenderSurfaceGLES* read = temporary != nullptr ? temporary : source;
    const GLObjectPair readFramebuffer = temporary != nullptr ? GetFramebuffer(SingleColorSetup(temporary)) : m_CurrentFramebuffer;
    // Both glCopyTexSubImage2D and glReadPixels take their pixels from the bound read framebuffer,
    // so the temporary's must be bound before them.
    m_Api.BindFramebuffer(kGLFramebufferRead, readFramebuffer);

    const bool sourceInteger = IsIntegerFormat(sourceFormat), destinationInteger = IsIntegerFormat(destinationFormat);
    const GLESTexture* readTexture = TextureOf(read);
    // A source without a texture cannot be sampled, and an integer one is kept from the blitter
    // even if it has a texture. Both are taken from the read framebuffer; the rest are drawn.
    if (readTexture == nullptr || sourceInteger)
    {
        // Differing formats must agree on being integer or not. Beyond that, OpenGL ES needs a
        // non-float source that covers the destination: RGBA8 to RG8 is copied, while RG8 to RGBA8
        // or RGBA16F to RGBA8 goes on to the next branch.
        const bool copyWorks =
            sourceFormat == destinationFormat ||
            (sourceInteger == destinationInteger &&
             (m_Api.GetCaps().gles.isDesktop || (!IsIEEEFloatFormat(sourceFormat) && CoversComponents(sourceFormat, destinationFormat))));
        if (copyWorks)
        {
            m_Api.BindTexture(0, texture->name, texture->target);
            m_Api.glCopyTexSubImage2D(texture->target, 0, 0, 0, rect.x, rect.y, rect.width, rect.height);
        }
        else if (m_Api.GetCaps().gles.hasFramebufferBlit && sourceInteger == destinationInteger)
        {
            const GLRect from{rect.x, rect.y, rect.width, rect.height}, to{0, 0, rect.width, rect.height};
            m_Api.BlitFramebuffer(
                readFramebuffer, kGLReadBufferColor0, GetFramebuffer(SingleColorSetup(destination)), GLObjectPair{}, from, to, kGLBlitColor, false);
        }
        else
        {
            // Four bytes a pixel in tight rows: a 64x32 rectangle takes 8192 bytes. The cast comes
            // first so that the product is computed in size_t.
            std::vector<uint8_t> pixels(size_t(rect.width) * rect.height * 4);
            m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            m_Api.glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            m_Api.UploadTextureSubImage(
                texture->name, texture->target, kFormatRGBA8_UNorm, 0, GLRegion{0, 0, 0, rect.width, rect.height, 1}, pixels.data());
        }
    }
    else
    {
        m_Api.BindFramebuffer(kGLFramebufferDraw, GetFramebuffer(SingleColorSetup(destination)));
        m_Blitter.Create(*m_Device, 1, false);
        m_Blitter.DrawRect(*m_Device, read->width, read->height, read->textureID.m_ID, rect, RectInt{0, 0, rect.width, rect.height});
        // The pass is still open, so later draws must go to its framebuffer again and not to the
        // destination's.
        m_Api.BindFramebuffer(kGLFramebufferDraw, m_CurrentFramebuffer);
    }
    m_Api.BindFramebuffer(kGLFramebufferRead, previousRead);
    DestroyTemporary(temporary);
}

// The source only selects which attachment is read; the pixels come from the current framebuffer,
// or from the source's texture for a layered destination. Does nothing, and leaves the pass open,
// where multisampled renderbuffers are missing or the render-to-texture extension resolves by
// itself.
void FrameBufferGLES::ResolveSurface(RenderSurfaceGLES* destination, RenderSurfaceGLES* source)
{
    const GraphicsCaps::GLES& gles = m_Api.GetCaps().gles;
    if (!gles.hasMultisampleRenderbuffer || gles.hasMultisampledRenderToTexture)
        return;
    // Depth that need not be stored is dropped before the resolve; the colour mask of 0 keeps the
    // colours, which are still to be read.
    if (m_DepthStore == kGfxStoreActionDontCare)
        Invalidate(m_CurrentFramebuffer, m_Current, 0, true);
    // A source in the third colour target gives slot 2, added to the read-buffer constant below.
    // One that is not among the targets reads slot 0.
    int32_t slot = 0;
    for (int32_t i = 0; i < m_Current.colorCount; ++i)
        if (m_Current.color[i] == source)
            slot = i;
    const GLObjectPair previousDraw = m_Api.GetFramebufferBinding(kGLFramebufferDraw);
    const GLObjectPair target = GetFramebuffer(SingleColorSetup(destination));
    // This entry point takes no arguments and works on the bound read and draw framebuffers, so
    // both are bound first. The pointer is tested because the driver may not offer it.
    if (gles.isES2 && source->samples >= 2 && m_Api.glResolveMultisampleFramebuffer != nullptr)
    {
        const GLObjectPair previousRead = m_Api.GetFramebufferBinding(kGLFramebufferRead);
        m_Api.BindFramebuffer(kGLFramebufferRead, m_CurrentFramebuffer);
        m_Api.BindFramebuffer(kGLFramebufferDraw, target);
        m_Api.glResolveMultisampleFramebuffer();
        m_Api.BindFramebuffer(kGLFramebufferRead, previousRead);
    }
    else if (destination->depth >= 2 && TextureOf(source) != nullptr)
        ResolveLayers(destination, *TextureOf(source));
    else
        m_Api.Blit(m_CurrentFramebuffer, kGLReadBufferColor0 + slot, target, destination->width, destination->height, kGLBlitColor);
    m_Api.BindFramebuffer(kGLFramebufferDraw, previousDraw);
    // Comes after the resolve because ending the pass runs its store actions, which may discard
    // the very colours being resolved.
    EndCurrentPass();
}

// Resolves slice n of the texture into slice n of the destination, so the source needs at least as
// many layers. One read framebuffer is made at first use and kept; only its attachment changes.
void FrameBufferGLES::ResolveLayers(RenderSurfaceGLES* destination, const GLESTexture& source)
{
    if (m_LayerReadFramebuffer.name == 0)
        m_LayerReadFramebuffer = m_Api.CreateFramebuffer();
    const GLObjectPair previousRead = m_Api.GetFramebufferBinding(kGLFramebufferRead);
    GfxRenderTargetSetup layer = SingleColorSetup(destination);
    for (int32_t slice = 0; slice < destination->depth; ++slice)
    {
        // The slice is part of the framebuffer's cache key, so each layer gets a framebuffer of
        // its own: two for a destination of depth 2.
        layer.depthSlice = slice;
        const GLObjectPair target = GetFramebuffer(layer);
        // Bound anew for every slice, as the attachment call below changes whichever framebuffer
        // is bound for reading.
        m_Api.BindFramebuffer(kGLFramebufferRead, m_LayerReadFramebuffer);
        m_Api.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, source.name, 0, slice);
        m_Api.Blit(m_LayerReadFramebuffer, kGLReadBufferColor0, target, destination->width, destination->height, kGLBlitColor);
    }
    m_Api.BindFramebuffer(kGLFramebufferRead, previousRead);
}

void FrameBufferGLES::ResolveDepth(RenderSurfaceGLES* surface)
{
    if (!m_Api.GetCaps().gles.hasFramebufferBlit || surface == nullptr)
        return;
    BeginPendingPass();
    // No colour target is set, so the destination framebuffer has depth alone. The read buffer can
    // stay unchanged because it selects only colour.
    GfxRenderTargetSetup setup;
    setup.depth = surface;
    m_Api.Blit(m_CurrentFramebuffer, kGLReadBufferUnchanged, GetFramebuffer(setup), surface->width, surface->height, kGLBlitDepth);
}
