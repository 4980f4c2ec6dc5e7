#pragma once
// The framebuffer state of one GL context: the cache of framebuffer objects made for render-target
// setups, the back buffer, and the render-pass rules. A setup asked for is pending until the first
// draw, clear or read-back begins its pass; then its load actions run (invalidate or clear what need
// not be kept), and the next setup ends the pass with its store actions. Viewport and scissor reach
// GL only when they differ from what GL last received.
#include <map>
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class ContextMapGLES;
struct GLESTexture;

// What identifies a framebuffer object; compared field by field (depth slice and cube face signed).
struct FramebufferKeyGLES
{
    uint32_t colorCount = 0;
    uint32_t color[GfxRenderTargetSetup::kMaxColorTargets][2] = {}; // texture ID, renderbuffer
    uint8_t hasDepth = 0;
    uint32_t depth[3] = {}; // renderbuffer, texture ID, stencil renderbuffer
    uint32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubeFace = -1;

    static FramebufferKeyGLES Make(const GfxRenderTargetSetup& setup);
    bool operator<(const FramebufferKeyGLES& other) const;
    bool HoldsTexture(uint32_t textureID) const;
    bool HoldsRenderbuffer(GLuint renderbuffer) const;
};

// Driver-dependent choices of the pass rules; set from the capabilities, changeable by tests.
struct FramebufferSwitchesGLES
{
    bool invalidate = false;                // the device can invalidate attachments
    bool invalidateAtLoad = false;          // don't-care loads are invalidated
    bool clearAtLoad = false;               // don't-care loads are cleared (tilers that prefer it)
    bool invalidateBackBufferDepth = false; // back-buffer depth is dropped at frame end
    bool separateStencilInvalidate = false; // stencil is invalidated by a call of its own
    bool noDepthTextureAsStencil = false;   // depth textures are never attached as stencil
    bool drawBuffers = false;               // draw-buffer lists can be set
    bool opaqueBackBuffer = false;          // the back buffer's alpha is made 1 before present
};

class FrameBufferGLES
{
public:
    FrameBufferGLES(ApiGLES& api, GLObjectPair defaultFramebuffer);
    ~FrameBufferGLES();
    FrameBufferGLES(const FrameBufferGLES&) = delete;
    FrameBufferGLES& operator=(const FrameBufferGLES&) = delete;

    // The device whose clear routine and texture bindings the passes use (null in plain tests).
    void SetDevice(GfxDeviceGLES* device) { m_Device = device; }
    FramebufferSwitchesGLES& GetSwitches() { return m_Switches; }
    BlitterGLES& GetBlitter() { return m_Blitter; }

    GLObjectPair GetFramebuffer(const GfxRenderTargetSetup& setup);
    void SetRenderTargets(const GfxRenderTargetSetup& setup);
    void BeginPendingPass(bool clearFollows = false);
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // Registers the back buffer; without a framebuffer one is made for the two surfaces.
    void SetBackBuffer(RenderSurfaceGLES* color, RenderSurfaceGLES* depth);
    void SetBackBuffer(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, GLObjectPair framebuffer);
    // Targets the back buffer; with dontCare its previous contents need not be kept.
    void SetBackBufferPending(bool dontCare);
    void MakeBackBufferCurrent();
    // Deletes the registered back buffer's framebuffer and storage; framebuffer 0 is the back
    // buffer again.
    void ReleaseBackBuffer(GfxDeviceGLES& device);
    void DiscardContents(RenderSurfaceGLES* surface);
    void InvalidateBackBufferDepth(bool onlyOnBackBuffer);
    // Draws, clears and blits into the back buffer are dropped (its framebuffer's, also after the
    // shell registers another) until called with false. After a frame whose draws were dropped the
    // back buffer holds no frame until a clear of all of it: a read of it while its draws are
    // dropped, or a use of it before that clear, is reported once and ends the dropping for good
    // (what it reads or draws over is not what the frames would have left there).
    void DropBackBufferDraws(bool dropped);
    bool AreBackBufferDrawsDropped() const { return m_BackBufferDrawsDropped; }
    // Drops the framebuffers that hold the surface here (and, given the map, later in the other
    // contexts) and retargets a pass that used it.
    void DestroySurface(RenderSurfaceGLES* surface, ContextMapGLES* contexts);
    // After GL's state was reset: the pass begins again and the next rectangles reach GL.
    void ResetPassState();
    // Deletes the framebuffers queued by surfaces destroyed while another context was current.
    void Purge();
    // At device shutdown: the framebuffers go with their contexts; the blitter is deleted.
    void Shutdown()
    {
        m_Cache.clear();
        m_Blitter.Release(m_Api);
    }

    GLObjectPair GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    GLObjectPair GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    const GfxRenderTargetSetup& GetCurrentSetup() const { return m_Current; }
    const GfxRenderTargetSetup& GetPendingSetup() const { return m_Pending; }
    const GfxRenderTargetSetup& GetBackBufferSetup() const { return m_BackBufferSetup; }
    bool IsPassPending() const { return m_PassPending; }
    size_t GetCacheSize() const { return m_Cache.size(); }
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    const RectInt& GetRequestedScissor() const { return m_RequestedScissor; }
    RenderSurfaceGLES* GetBackBufferColor() const { return m_BackBufferColor; }
    RenderSurfaceGLES* GetBackBufferDepth() const { return m_BackBufferDepth; }

    // Pixels of the current colour target into rows of a graphics format (pitch in bytes),
    // resolved first when multisampled; false for a format that would need a conversion.
    bool ReadPixels(const RectInt& rect, uint8_t* destination, size_t rowPitch, uint32_t destinationFormat);
    // The rectangle of the current colour target into level 0 of the surface's texture at (0, 0):
    // a resolve, a texture copy, a blit, a read and upload, or a blitter draw, by the formats.
    void CopyToTexture(RenderSurfaceGLES* destination, const RectInt& rect);
    // Resolves a multisampled surface of the current setup into a single-sample one.
    // A destination of several layers is resolved layer by layer from the source's texture.
    void ResolveSurface(RenderSurfaceGLES* destination, RenderSurfaceGLES* source);
    // Blits the current target's depth into the depth surface, at the surface's size.
    void ResolveDepth(RenderSurfaceGLES* surface);

private:
    // Gives the framebuffer its attachments' label when they all have the same one.
    void LabelFramebuffer(const GfxRenderTargetSetup& setup, const FramebufferKeyGLES& key, GLObjectPair framebuffer);
    void AttachTexture(GLenum attachment, const GfxRenderTargetSetup& setup, const RenderSurfaceGLES& surface, GLuint texture);
    void AttachMultiview(GLenum attachment, const RenderSurfaceGLES& surface, GLuint texture, GLint level);
    void Invalidate(GLObjectPair framebuffer, const GfxRenderTargetSetup& setup, uint32_t colorMask, bool depth);
    void EndCurrentPass();
    void ApplyRects();
    void DeleteFramebuffersWhere(bool (*holds)(const FramebufferKeyGLES&, uint32_t), uint32_t value);
    void DeleteFramebuffer(std::map<FramebufferKeyGLES, GLObjectPair>::iterator entry);
    // Restores a valid current and pending setup after a surface went away.
    void RestoreTargets();
    void RemoveFromSetups(const RenderSurfaceGLES* surface);
    // Whether reading the surface needs a resolve into a single-sample copy first.
    bool NeedsResolve(const RenderSurfaceGLES& source);
    RenderSurfaceGLES* ResolveIntoTemporary(RenderSurfaceGLES& source);
    // The GL format and type that read the source into the destination format without a
    // conversion; false when there are none.
    bool ReadFormat(uint32_t source, uint32_t destination, GLenum& format, GLenum& type) const;
    void ResolveLayers(RenderSurfaceGLES* destination, const GLESTexture& source);
    void DestroyTemporary(RenderSurfaceGLES* temporary);
    // A read of the source surface: reported when it is the back buffer while its draws are dropped
    // or while it holds no frame.
    void NoteRead(const RenderSurfaceGLES& source);
    // The back buffer is used while it holds no frame: reported, and its draws are never dropped again.
    void RefuseBackBufferDrops();
    // Refuses them when the current target is the back buffer while it holds no frame.
    void CheckBackBufferHoldsFrame();
    // Whether a clear of the flags covers the whole back buffer of the setup (colour, depth and stencil, unscissored).
    bool ClearCoversBackBuffer(const GfxRenderTargetSetup& setup, uint32_t clearFlags) const;

    ApiGLES& m_Api;
    GfxDeviceGLES* m_Device = nullptr;
    FramebufferSwitchesGLES m_Switches;
    std::map<FramebufferKeyGLES, GLObjectPair> m_Cache;
    GfxRenderTargetSetup m_BackBufferSetup;
    GfxRenderTargetSetup m_Current;
    GLObjectPair m_CurrentFramebuffer;
    RectInt m_AppliedViewport, m_AppliedScissor;
    bool m_CurrentValid = false;
    GfxRenderTargetSetup m_Pending;
    GLObjectPair m_PendingFramebuffer;
    RectInt m_RequestedViewport, m_RequestedScissor;
    bool m_PendingValid = false;
    bool m_BackBufferDrawsDropped = false;
    bool m_BackBufferHoldsNoFrame = false;
    bool m_BackBufferDropsRefused = false;
    int32_t m_ColorLoad[GfxRenderTargetSetup::kMaxColorTargets] = {};
    int32_t m_DepthLoad = 0;
    int32_t m_ColorStore[GfxRenderTargetSetup::kMaxColorTargets] = {};
    int32_t m_DepthStore = 0;
    bool m_PassPending = true;
    bool m_RectsApplied = false;
    GLObjectPair m_DefaultFramebuffer;
    RenderSurfaceGLES m_BackBufferColorRecord{};
    RenderSurfaceGLES m_BackBufferDepthRecord{};
    RenderSurfaceGLES* const m_BackBufferColor = &m_BackBufferColorRecord;
    RenderSurfaceGLES* const m_BackBufferDepth = &m_BackBufferDepthRecord;
    dynamic_array<uint32_t> m_PurgeTextures{kMemGfxDevice};
    dynamic_array<GLuint> m_PurgeRenderbuffers{kMemGfxDevice};
    dynamic_array<RenderSurfaceGLES*> m_MipQueue{kMemGfxDevice};
    GLObjectPair m_LayerReadFramebuffer;
    BlitterGLES m_Blitter;
};
