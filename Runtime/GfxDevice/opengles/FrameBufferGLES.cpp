/*
 * Turns render target setups into GL framebuffer objects and decides when they take effect.
 * SetRenderTargets ends the current pass and only records the next one; BeginPendingPass, which
 * Clear also calls, binds it, applies the rectangles and carries out the load actions.
 * Framebuffers are cached under the ids and names of their attachments, so entries have to go when
 * a surface is destroyed: DestroySurface does this in its own context and leaves lists for Purge
 * in the others. Two flags track whether draws into the back buffer are dropped and whether it
 * lacks a frame.
 */
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kMaxColors = GfxRenderTargetSetup::kMaxColorTargets;

// The cast is unchecked, so each surface that reaches this class must be a RenderSurfaceGLES.
const RenderSurfaceGLES* AsGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

// The GL texture behind a surface, or 0 when it is renderbuffer-backed.
GLuint SurfaceTexture(const RenderSurfaceBase* surface)
{
    if (surface->textureID.m_ID == 0)
        return 0;
    // An id without a record in the map also gives 0, and callers then treat the surface as having
    // no texture.
    const GLESTexture* texture = TextureIdMapGLES::Get(surface->textureID.m_ID);
    return texture != nullptr ? texture->name : 0;
}

bool SetupHolds(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    // Only the first colorCount slots are looked at. The null test on the depth keeps a setup
    // without depth from matching a null surface.
    for (int32_t i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface && surface != nullptr;
}

// A plain function, like the one after it, because DeleteFramebuffersWhere takes a function
// pointer.
bool KeyHoldsTexture(const FramebufferKeyGLES& key, uint32_t id)
{
    return key.HoldsTexture(id);
}

bool KeyHoldsRenderbuffer(const FramebufferKeyGLES& key, uint32_t name)
{
    return key.HoldsRenderbuffer(name);
}

bool SameRect(const RectInt& a, const RectInt& b)
{
    return a == b;
}

// Whether a clear of the flags clears all of the depth surface: its depth, and its stencil when it has one.
bool ClearFlagsCoverDepth(const RenderSurfaceBase* depth, uint32_t clearFlags)
{
    return (clearFlags & kGfxClearDepth) != 0 && (!SurfaceHasStencilGLES(depth) || (clearFlags & kGfxClearStencil) != 0);
}
}

bool SurfaceHasStencilGLES(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return false;
    // The back buffer counts as having stencil whatever its format says. Its records start without
    // a format, so this test has to come before the format is read.
    if (surface->backBuffer)
        return true;
    return IsStencilFormat(AsGLES(surface)->graphicsFormat);
}

// ---- Keys ----------------------------------------------------------------------------------------

FramebufferKeyGLES FramebufferKeyGLES::Make(const GfxRenderTargetSetup& setup)
{
    // The key holds ids and names, not surface pointers, so two surface records on the same
    // storage share one framebuffer. It also means that a key outlives its surfaces and must be
    // removed when one of them is destroyed.
    FramebufferKeyGLES key;
    // Clamping keeps the loop inside the fixed arrays of the key and of the setup.
    const int32_t count = std::clamp(setup.colorCount, 0, kMaxColors);
    // A lone placeholder colour is the same as no colour at all, so both give one depth-only
    // framebuffer. Among several colours a placeholder keeps its slot, because the index of a slot
    // is its attachment number.
    key.colorCount = count == 1 && IsPlaceholderSurface(setup.color[0]) ? 0 : uint32_t(count);
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* color = AsGLES(setup.color[i]);
        key.color[i][0] = color->textureID.m_ID;
        key.color[i][1] = color->renderbuffer;
    }
    key.hasDepth = setup.depth != nullptr && !IsPlaceholderSurface(setup.depth) ? 1 : 0;
    if (key.hasDepth != 0)
    {
        const RenderSurfaceGLES* depth = AsGLES(setup.depth);
        // The order differs from the colours: here the renderbuffer comes first and the texture id
        // second. HoldsTexture and HoldsRenderbuffer depend on these positions.
        key.depth[0] = depth->renderbuffer;
        key.depth[1] = depth->textureID.m_ID;
        key.depth[2] = depth->stencilRenderbuffer;
    }
    // Level, slice and face are part of the key even for renderbuffers, so setups that differ only
    // in these get framebuffers of their own.
    key.mipLevel = uint32_t(setup.mipLevel);
    key.depthSlice = setup.depthSlice;
    key.cubeFace = setup.cubeFace;
    return key;
}

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    // The map needs a strict ordering, so fields are compared one after another and the first
    // difference decides. The count goes first, so the loop below compares slots that both keys
    // use: one colour with id 9 sorts before two colours with id 3.
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    for (uint32_t i = 0; i < colorCount; ++i)
        for (int j = 0; j < 2; ++j)
            if (color[i][j] != other.color[i][j])
                return color[i][j] < other.color[i][j];
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    // Both keys agree on hasDepth here, so the depth fields are compared only when they were
    // filled in.
    if (hasDepth != 0)
        for (int j = 0; j < 3; ++j)
            if (depth[j] != other.depth[j])
                return depth[j] < other.depth[j];
    if (mipLevel != other.mipLevel)
        return mipLevel < other.mipLevel;
    if (depthSlice != other.depthSlice)
        return depthSlice < other.depthSlice;
    return cubeFace < other.cubeFace;
}

bool FramebufferKeyGLES::HoldsTexture(uint32_t textureID) const
{
    // Id 0 marks a surface without a texture. Without this test, destroying such a surface would
    // match every cached framebuffer that has a renderbuffer attachment.
    if (textureID == 0)
        return false;
    for (uint32_t i = 0; i < colorCount; ++i)
        if (color[i][0] == textureID)
            return true;
    return hasDepth != 0 && depth[1] == textureID;
}

bool FramebufferKeyGLES::HoldsRenderbuffer(GLuint renderbuffer) const
{
    // Name 0 stands for no renderbuffer. DestroySurface passes it for a surface without a separate
    // stencil, and it must match nothing.
    if (renderbuffer == 0)
        return false;
    for (uint32_t i = 0; i < colorCount; ++i)
        if (color[i][1] == renderbuffer)
            return true;
    return hasDepth != 0 && (depth[0] == renderbuffer || depth[2] == renderbuffer);
}

// ---- Framebuffer objects -------------------------------------------------------------------------

FrameBufferGLES::FrameBufferGLES(ApiGLES& api, GLObjectPair defaultFramebuffer)
    : m_Api(api)
    , m_DefaultFramebuffer(defaultFramebuffer)
{
    // All the invalidate switches start from the same cap but are tested separately later. Draw
    // buffers need a level above ES 2 as well as the entry point.
    const GraphicsCaps::GLES& gles = api.GetCaps().gles;
    m_Switches.invalidate = gles.useFramebufferInvalidate;
    m_Switches.invalidateAtLoad = gles.useFramebufferInvalidate;
    m_Switches.invalidateBackBufferDepth = gles.useFramebufferInvalidate;
    m_Switches.drawBuffers = gles.featureLevel != kGfxLevelES2 && api.glDrawBuffers != nullptr;
    m_CurrentFramebuffer = m_PendingFramebuffer = defaultFramebuffer;
    // Until the shell registers its drawable, the back buffer is the default framebuffer.
    for (RenderSurfaceGLES* record : {m_BackBufferColor, m_BackBufferDepth})
    {
        record->dimension = 2;
        record->samples = 1;
        record->depth = 1;
        record->backBuffer = true;
    }
    m_BackBufferColor->colorSurface = true;
    m_BackBufferSetup.colorCount = 1;
    m_BackBufferSetup.color[0] = m_BackBufferColor;
    m_BackBufferSetup.depth = m_BackBufferDepth;
    m_Current = m_Pending = m_BackBufferSetup;
    // Entering the default framebuffer under the back buffer's key makes GetFramebuffer return it
    // for that setup instead of building a new object.
    m_Cache.emplace(FramebufferKeyGLES::Make(m_BackBufferSetup), defaultFramebuffer);
}

FrameBufferGLES::~FrameBufferGLES() = default;

// A cached setup costs no GL call. For a new one the framebuffer is created, bound, filled,
// checked and stored, and the earlier binding is put back, so the caller's draw binding is the
// same before and after.
GLObjectPair FrameBufferGLES::GetFramebuffer(const GfxRenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::Make(setup);
    const auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    const GraphicsCaps::GLES& gles = m_Api.GetCaps().gles;
    const GLObjectPair previous = m_Api.GetFramebufferBinding(kGLFramebufferDraw);
    const GLObjectPair framebuffer = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    const GLenum target = gles.framebufferTarget != 0 ? gles.framebufferTarget : GL_FRAMEBUFFER;

    // Slot i may only name attachment i or GL_NONE. A colour, a placeholder and another colour
    // give GL_COLOR_ATTACHMENT0, GL_NONE, GL_COLOR_ATTACHMENT0 + 2.
    GLenum drawBuffers[kMaxColors] = {};
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES& color = *AsGLES(setup.color[i]);
        if (IsPlaceholderSurface(&color))
        {
            drawBuffers[i] = GL_NONE;
            continue;
        }
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        const GLuint texture = SurfaceTexture(&color);
        // A texture is attached only when the surface also names a format; otherwise the
        // renderbuffer name is used.
        if (texture != 0 && color.graphicsFormat != 0)
            AttachTexture(GL_COLOR_ATTACHMENT0 + i, setup, color, texture);
        else
            m_Api.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, color.renderbuffer);
    }
    if (key.hasDepth != 0)
    {
        const RenderSurfaceGLES& depth = *AsGLES(setup.depth);
        const bool hasStencil = SurfaceHasStencilGLES(&depth);
        const GLuint texture = SurfaceTexture(&depth);
        if (texture != 0)
        {
            AttachTexture(GL_DEPTH_ATTACHMENT, setup, depth, texture);
            // Attaching texture 0 leaves the stencil point empty. Otherwise a separate stencil
            // renderbuffer is preferred, and without one the depth texture is attached a second
            // time as stencil.
            if (!hasStencil || m_Switches.noDepthTextureAsStencil)
                m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (depth.stencilRenderbuffer != 0)
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth.stencilRenderbuffer);
            else
                AttachTexture(GL_STENCIL_ATTACHMENT, setup, depth, texture);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.renderbuffer);
            // A surface with stencil but no separate stencil buffer uses its depth renderbuffer
            // for both points. Name 0 leaves the stencil empty.
            const GLuint stencil = !hasStencil ? 0 : depth.stencilRenderbuffer != 0 ? depth.stencilRenderbuffer : depth.renderbuffer;
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }
    if (m_Switches.drawBuffers)
    {
        if (key.colorCount > 0)
            m_Api.SetDrawBuffers(GLsizei(key.colorCount), drawBuffers);
        else
        {
            // A new framebuffer draws to its first colour attachment by default, so one without
            // colours has to be told to draw to none.
            const GLenum none = GL_NONE;
            m_Api.SetDrawBuffers(1, &none);
        }
    }
    if (gles.hasDebugLabel)
        LabelFramebuffer(setup, key, framebuffer);
    // A framebuffer GL cannot render to would otherwise fail silently at every draw.
    const GLenum status = m_Api.glCheckFramebufferStatus(target);
    // The framebuffer is cached and returned whatever its status, so an incomplete one is reported
    // when it is built and not again on each later use of the key.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        VZ_REPORT(kModeAssert, "OpenGL ES: framebuffer %u is incomplete (status 0x%04X)", framebuffer.name, status);

    // Building is invisible to the caller: SetRenderTargets relies on the pass that is still bound
    // staying bound.
    m_Api.BindFramebuffer(kGLFramebufferDraw, previous);
    m_Cache.emplace(key, framebuffer);
    return framebuffer;
}

void FrameBufferGLES::LabelFramebuffer(const GfxRenderTargetSetup& setup, const FramebufferKeyGLES& key, GLObjectPair framebuffer)
{
    // The framebuffer takes over its attachments' label only if they all carry the same one and it
    // is not empty. Colour and depth both labelled Shadow label it Shadow; Main and Depth leave it
    // unlabelled.
    constexpr GLsizei kLabelSize = 128;
    constexpr int32_t kTextureKind = 7, kRenderbufferKind = 8, kFramebufferKind = 9;
    char first[kLabelSize] = {};
    bool any = false;
    const auto sameLabel = [&](const RenderSurfaceGLES& surface) {
        // The buffer starts zeroed, so a surface without a GL name counts as having an empty label
        // and differs from a labelled one.
        char label[kLabelSize] = {};
        GLsizei length = 0;
        const GLuint texture = SurfaceTexture(&surface);
        const GLuint name = texture != 0 ? texture : surface.renderbuffer;
        if (name != 0)
            m_Api.GetObjectLabel(texture != 0 ? kTextureKind : kRenderbufferKind, name, kLabelSize, &length, label);
        // The first surface asked about only sets the label that the others are compared with.
        if (!any)
        {
            std::memcpy(first, label, kLabelSize);
            any = true;
            return true;
        }
        return std::strncmp(first, label, kLabelSize) == 0;
    };
    for (uint32_t i = 0; i < key.colorCount; ++i)
        if (!IsPlaceholderSurface(setup.color[i]) && !sameLabel(*AsGLES(setup.color[i])))
            return;
    if (key.hasDepth != 0 && !sameLabel(*AsGLES(setup.depth)))
        return;
    if (any && first[0] != '\0')
        m_Api.SetObjectLabel(kFramebufferKind, framebuffer.name, first);
}

void FrameBufferGLES::AttachTexture(GLenum attachment, const GfxRenderTargetSetup& setup, const RenderSurfaceGLES& surface, GLuint texture)
{
    const GraphicsCaps::GLES& gles = m_Api.GetCaps().gles;
    const GLenum target = gles.framebufferTarget != 0 ? gles.framebufferTarget : GL_FRAMEBUFFER;
    // The requested level is brought into the range the texture has: 0 if the device cannot render
    // to other levels, else at most the last one. Level 5 of a texture with 4 levels becomes 3,
    // and a texture without a record counts as having one level.
    int32_t level = setup.mipLevel;
    if (level != 0 && !gles.hasRenderToMipLevels)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    const GLESTexture* record = TextureIdMapGLES::Get(surface.textureID.m_ID);
    const int32_t mipCount = record != nullptr ? std::max(1, record->mipCount) : 1;
    if (level >= mipCount)
        level = mipCount - 1;

    switch (surface.dimension)
    {
        case 4: // cube
            // Slice -1 asks for all faces as one layered attachment. Where that entry point is
            // missing, the single face path below is taken instead.
            if (setup.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr)
                m_Api.glFramebufferTexture(target, attachment, texture, level);
            else
            {
                // The face targets follow one another in GL, so adding the index is enough: face 3
                // gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. The clamp keeps an odd face number from
                // running into another enum.
                const int32_t face = std::clamp(setup.cubeFace, 0, 5);
                m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, level);
            }
            break;
        case 3:
        case 5:
        case 6:
            // Multiview is tried first, because a slice of -1 would otherwise take the layered
            // path. If neither entry point is available, -1 falls through to layer 0 in the last
            // branch.
            if (surface.dimension == 5 && setup.depthSlice == -1 && (surface.flags & kSurfaceFlagMultiviewGLES) != 0 && gles.hasMultiview &&
                m_Api.glFramebufferTextureMultiview != nullptr)
            {
                AttachMultiview(attachment, surface, texture, level);
                if (attachment == GL_STENCIL_ATTACHMENT)
                    AttachMultiview(GL_DEPTH_STENCIL_ATTACHMENT, surface, texture, level);
            }
            else if (setup.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr)
                m_Api.glFramebufferTexture(target, attachment, texture, level);
            else
                m_Api.glFramebufferTextureLayer(target, attachment, texture, level, std::max(0, setup.depthSlice));
            break;
        default:
        {
            // The texture target passed to GL must agree with the one the texture was made with,
            // so it is read from the record. With the render-to-texture extension the texture
            // itself has a single sample and GL keeps the samples aside, hence GL_TEXTURE_2D
            // there.
            const bool multisampleTexture = record != nullptr && record->target == GL_TEXTURE_2D_MULTISAMPLE;
            if (surface.samples > 1 && gles.hasMultisampledRenderToTexture && m_Api.glFramebufferTexture2DMultisample != nullptr)
                m_Api.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level, surface.samples);
            else
                m_Api.glFramebufferTexture2D(target, attachment, multisampleTexture ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, texture, level);
            break;
        }
    }
}

void FrameBufferGLES::AttachMultiview(GLenum attachment, const RenderSurfaceGLES& surface, GLuint texture, GLint level)
{
    // One view per layer, drawn at once.
    const GLsizei views = std::max<GLsizei>(1, surface.depth);
    // Without the multisampled entry point the views are attached single-sampled. A surface of
    // depth 2 gives views 0 and 1.
    if (surface.samples > 1 && m_Api.GetCaps().gles.hasMultisampledMultiview && m_Api.glFramebufferTextureMultisampleMultiview != nullptr)
        m_Api.glFramebufferTextureMultisampleMultiview(GL_DRAW_FRAMEBUFFER, attachment, texture, level, surface.samples, 0, views);
    else
        m_Api.glFramebufferTextureMultiview(GL_DRAW_FRAMEBUFFER, attachment, texture, level, 0, views);
}

// ---- Passes --------------------------------------------------------------------------------------

void FrameBufferGLES::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // The old pass ends first, while its framebuffer is still bound, because invalidating acts on
    // the bound framebuffer.
    EndCurrentPass();
    m_Pending = setup;
    m_PendingValid = true;
    // From here until BeginPendingPass the new targets exist only in the pending fields, and
    // viewport and scissor changes are recorded without a GL call.
    m_PassPending = true;
    const RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : setup.depth;
    const int32_t width = first != nullptr ? first->width : 0;
    const int32_t height = first != nullptr ? first->height : 0;
    // Both rectangles restart at the full size of the first colour, or of the depth surface when
    // there are no colours. A caller that wants others must set them after this call.
    m_RequestedViewport = RectInt{0, 0, width, height};
    m_RequestedScissor = m_RequestedViewport;
    m_PendingFramebuffer = GetFramebuffer(setup);
    // The load actions are copied out of the setup so that SetBackBufferPending can override them
    // for this one pass.
    for (int i = 0; i < kMaxColors; ++i)
        m_ColorLoad[i] = setup.colorLoadAction[i];
    m_DepthLoad = setup.depthLoadAction;
    // Created at the first multisampled target with several layers, then kept for later ones.
    if (setup.colorCount > 0 && setup.color[0]->depth > 1 && setup.color[0]->samples > 1 && m_LayerReadFramebuffer.name == 0)
        m_LayerReadFramebuffer = m_Api.CreateFramebuffer();
}

void FrameBufferGLES::BeginPendingPass(bool clearFollows)
{
    // With nothing pending this returns at once, so calling it again within a pass changes
    // nothing.
    if (!m_PassPending)
        return;
    // One bit for each colour whose old contents may be lost. Three colours of which only the
    // first is loaded give binary 110, and allColorsDontCare becomes false. Without colours it
    // stays true, which is why the count is tested as well further down.
    uint32_t dontCareColors = 0;
    bool allColorsDontCare = true;
    const int32_t colorCount = m_Pending.colorCount;
    for (int32_t i = 0; i < colorCount; ++i)
    {
        if (m_ColorLoad[i] == kGfxLoadActionDontCare)
            dontCareColors |= 1u << i;
        else
            allColorsDontCare = false;
    }
    const bool depthDontCare = m_DepthLoad == kGfxLoadActionDontCare;

    m_Current = m_Pending;
    m_CurrentFramebuffer = m_PendingFramebuffer;
    m_CurrentValid = true;
    // The bind comes before everything that acts on the bound framebuffer: the rectangles, a clear
    // and an invalidate.
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_CurrentFramebuffer);
    m_PassPending = false;
    ApplyRects();
    // A draw or a read that begins a pass on the back buffer (a clear of all of it has made it
    // hold the frame before).
    CheckBackBufferHoldsFrame();
    // These copies belong to the running pass. DiscardContents changes them without touching the
    // setup, and EndCurrentPass reads them.
    for (int i = 0; i < kMaxColors; ++i)
        m_ColorStore[i] = m_Current.colorStoreAction[i];
    m_DepthStore = m_Current.depthStoreAction;

    // Mips of the targets the previous pass rendered into, then this pass's own.
    for (RenderSurfaceGLES* surface : m_MipQueue)
        if (const GLESTexture* texture = TextureIdMapGLES::Get(surface->textureID.m_ID))
            m_Api.GenerateMipmaps(texture->name, texture->target);
    // The queued targets were rendered by the pass before, whose framebuffer is no longer bound,
    // and this pass may sample them. So their mips are made at this point, and only then is the
    // queue filled with this pass's own targets.
    m_MipQueue.clear();
    for (int32_t i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* color = m_Current.color[i];
        // Both flags have to be set: a surface with mipmaps but no automatic generation is left
        // alone.
        if ((color->flags & (kSurfaceFlagAutoMipsGLES | kSurfaceFlagMipmaps)) == (kSurfaceFlagAutoMipsGLES | kSurfaceFlagMipmaps))
            m_MipQueue.push_back(static_cast<RenderSurfaceGLES*>(color));
    }

    // The clear touches every colour, so it is used only if none has contents to keep. With a mix
    // of load actions the other branch invalidates just the colours marked in the mask.
    if (m_Switches.clearAtLoad && !m_Switches.invalidateAtLoad && colorCount > 0 && allColorsDontCare)
    {
        // When the caller is about to clear the whole target itself, a clear here would be done
        // twice.
        if (!clearFollows && m_Device != nullptr)
            m_Device->ClearWithTemporaryStates(true, depthDontCare, depthDontCare, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0, colorCount);
    }
    else if (m_Switches.invalidateAtLoad || m_Switches.clearAtLoad)
    {
        if (dontCareColors != 0 || depthDontCare)
            Invalidate(m_CurrentFramebuffer, m_Current, dontCareColors, depthDontCare);
    }
}

void FrameBufferGLES::EndCurrentPass()
{
    // A setup that lost one of its surfaces has nothing left to end.
    if (!m_CurrentValid)
        return;
    const bool renderToTexture = m_Api.GetCaps().gles.hasMultisampledRenderToTexture;
    uint32_t colors = 0;
    for (int32_t i = 0; i < m_Current.colorCount; ++i)
    {
        const RenderSurfaceBase* color = m_Current.color[i];
        if (m_ColorStore[i] != kGfxStoreActionDontCare)
            continue;
        // A memoryless multisampled colour rendered through the render-to-texture extension is
        // left out of the invalidate.
        if (color->samples > 1 && (color->flags & kSurfaceFlagMemoryless) != 0 && renderToTexture)
            continue;
        colors |= 1u << i;
    }
    const bool depth = m_DepthStore == kGfxStoreActionDontCare && m_Current.depth != nullptr;
    if (colors != 0 || depth)
        Invalidate(m_CurrentFramebuffer, m_Current, colors, depth);
}

void FrameBufferGLES::Invalidate(GLObjectPair framebuffer, const GfxRenderTargetSetup& setup, uint32_t colorMask, bool depth)
{
    // GL works on whatever framebuffer is bound. The framebuffer argument only decides which names
    // are used, so the caller must have bound it already.
    if (!m_Switches.invalidate || m_Api.glInvalidateFramebuffer == nullptr)
        return;
    // Framebuffer 0 has no attachment points, and GL takes GL_COLOR, GL_DEPTH and GL_STENCIL for
    // it instead.
    const bool isDefault = framebuffer.name == 0;
    // Room for every colour plus depth and stencil.
    GLenum list[kMaxColors + 2];
    GLsizei count = 0;
    for (int i = 0; i < kMaxColors; ++i)
        if ((colorMask & (1u << i)) != 0)
            list[count++] = isDefault ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depth && isDefault)
        depth = setup.depth != nullptr;
    if (depth)
    {
        list[count++] = isDefault ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        const GLenum stencil = isDefault ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        // With the switch on, stencil goes in a call of its own and the list below holds only
        // colours and depth.
        if (m_Switches.separateStencilInvalidate)
            m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &stencil);
        else
            list[count++] = stencil;
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

void FrameBufferGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    // Works out whether this clear makes the one at load needless. That only matters while a pass
    // is pending; otherwise the value stays false and BeginPendingPass returns without using it.
    bool covers = false;
    if (m_Switches.clearAtLoad && m_PassPending)
    {
        const RenderSurfaceBase* first = m_Pending.colorCount > 0 ? m_Pending.color[0] : nullptr;
        const bool fullViewport = first != nullptr && SameRect(m_RequestedViewport, RectInt{0, 0, first->width, first->height});
        const RenderSurfaceBase* depthSurface = m_Pending.depth;
        const bool colorOk = (clearFlags & kGfxClearColor) != 0 || depthSurface == nullptr;
        const bool depthOk = depthSurface == nullptr || ClearFlagsCoverDepth(depthSurface, clearFlags);
        covers = fullViewport && colorOk && depthOk;
    }
    // A clear of all of a back buffer that holds no frame makes it hold this one.
    if (m_BackBufferHoldsNoFrame && !m_BackBufferDrawsDropped && ClearCoversBackBuffer(m_PassPending ? m_Pending : m_Current, clearFlags))
        m_BackBufferHoldsNoFrame = false;
    // The back buffer flag is settled just before this call. BeginPendingPass checks it, and would
    // otherwise refuse further dropping because of the very clear that gives the back buffer its
    // contents.
    BeginPendingPass(covers);
    // Needed a second time because BeginPendingPass returns early, without its own check, when the
    // pass is already running.
    CheckBackBufferHoldsFrame();
    const RenderSurfaceBase* first = m_Current.colorCount > 0 ? m_Current.color[0] : nullptr;
    const RenderSurfaceBase* depthSurface = m_Current.depth;
    // The flags are narrowed to what is really attached, so a stencil clear on a depth surface
    // without stencil is left out.
    const bool clearColor = (clearFlags & kGfxClearColor) != 0 && first != nullptr && !IsPlaceholderSurface(first);
    const bool hasDepth = depthSurface != nullptr && !IsPlaceholderSurface(depthSurface);
    const bool clearDepth = (clearFlags & kGfxClearDepth) != 0 && hasDepth;
    const bool clearStencil = (clearFlags & kGfxClearStencil) != 0 && hasDepth && SurfaceHasStencilGLES(depthSurface);
    // A depth-only pass has a colour count of 0, so at least 1 is passed on.
    if (m_Device != nullptr)
        m_Device->ClearWithTemporaryStates(clearColor, clearDepth, clearStencil, color, depth, stencil, std::max(1, m_Current.colorCount));
}

void FrameBufferGLES::ApplyRects()
{
    // Each rectangle reaches GL only if it differs from the one applied last. While m_RectsApplied
    // is false the remembered values mean nothing and both are sent.
    if (!m_RectsApplied || !SameRect(m_AppliedViewport, m_RequestedViewport))
    {
        m_AppliedViewport = m_RequestedViewport;
        m_Api.glViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width, m_AppliedViewport.height);
    }
    if (!m_RectsApplied || !SameRect(m_AppliedScissor, m_RequestedScissor))
    {
        m_AppliedScissor = m_RequestedScissor;
        m_Api.glScissor(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height);
    }
    m_RectsApplied = true;
}

void FrameBufferGLES::SetViewport(const RectInt& rect)
{
    // The wish is stored in either case. During a pending pass the GL call waits for ApplyRects,
    // since the pass's framebuffer is not bound yet.
    m_RequestedViewport = rect;
    if (m_PassPending)
        return;
    if (!m_RectsApplied || !SameRect(m_AppliedViewport, rect))
    {
        m_AppliedViewport = rect;
        m_Api.glViewport(rect.x, rect.y, rect.width, rect.height);
    }
}

void FrameBufferGLES::SetScissor(const RectInt& rect)
{
    // Works like SetViewport. A scissor set before SetRenderTargets is lost, because that call
    // replaces it with the full target.
    m_RequestedScissor = rect;
    if (m_PassPending)
        return;
    if (!m_RectsApplied || !SameRect(m_AppliedScissor, rect))
    {
        m_AppliedScissor = rect;
        m_Api.glScissor(rect.x, rect.y, rect.width, rect.height);
    }
}

// Makes the next BeginPendingPass set everything up afresh: the pass counts as pending again, the
// binding is read back from GL, and the remembered rectangles are dropped so that both are sent
// again.
void FrameBufferGLES::ResetPassState()
{
    m_PassPending = true;
    for (int i = 0; i < kMaxColors; ++i)
        m_ColorLoad[i] = 0;
    if (m_Pending.depth != nullptr)
        m_DepthLoad = 0;
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(kGLFramebufferDraw);
    m_AppliedViewport = m_AppliedScissor = RectInt();
    m_RectsApplied = false;
}

// ---- Back buffer ---------------------------------------------------------------------------------

void FrameBufferGLES::SetBackBuffer(RenderSurfaceGLES* color, RenderSurfaceGLES* depth)
{
    // An empty pair asks the overload below to find or build a framebuffer from the records.
    SetBackBuffer(color, depth, GLObjectPair{});
}

void FrameBufferGLES::SetBackBuffer(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, GLObjectPair framebuffer)
{
    // The contents are copied into the device's own records, so setups that point to these records
    // stay valid when the back buffer changes. Null keeps the old contents, and passing the record
    // itself skips a copy onto itself.
    if (color != nullptr && color != m_BackBufferColor)
        *m_BackBufferColor = *color;
    if (depth != nullptr && depth != m_BackBufferDepth)
        *m_BackBufferDepth = *depth;
    for (RenderSurfaceGLES* record : {m_BackBufferColor, m_BackBufferDepth})
    {
        record->dimension = 2;
        record->samples = 1;
        record->backBuffer = true;
    }
    m_BackBufferColor->colorSurface = true;
    m_BackBufferSetup = GfxRenderTargetSetup();
    m_BackBufferSetup.colorCount = 1;
    m_BackBufferSetup.color[0] = m_BackBufferColor;
    m_BackBufferSetup.depth = m_BackBufferDepth;
    // Framebuffer 0 is handed in together with its context, which tells it apart from the empty
    // pair. ReleaseBackBuffer has erased the old entry before it comes here, so its pair does
    // enter the cache.
    if (framebuffer == GLObjectPair{})
        framebuffer = GetFramebuffer(m_BackBufferSetup);
    else
        m_Cache.emplace(FramebufferKeyGLES::Make(m_BackBufferSetup), framebuffer);
    m_DefaultFramebuffer = framebuffer;
    // Dropping is tied to one framebuffer, so it has to be moved to the new one.
    if (m_BackBufferDrawsDropped)
        m_Api.DropDrawsInto(m_DefaultFramebuffer);
}

void FrameBufferGLES::DropBackBufferDraws(bool dropped)
{
    // Once dropping has been refused, later requests for it have no effect.
    m_BackBufferDrawsDropped = dropped && !m_BackBufferDropsRefused;
    if (m_BackBufferDrawsDropped)
    {
        // Turning dropping off does not reset this flag. The back buffer still lacks a frame until
        // a clear covers all of it.
        m_BackBufferHoldsNoFrame = true;
        m_Api.DropDrawsInto(m_DefaultFramebuffer);
    }
    else
        m_Api.DropNoDraws();
}

void FrameBufferGLES::NoteRead(const RenderSurfaceGLES& source)
{
    // Reading matters in both states: while draws are being dropped, and afterwards until the back
    // buffer has been cleared.
    if (source.backBuffer && (m_BackBufferDrawsDropped || m_BackBufferHoldsNoFrame))
        RefuseBackBufferDrops();
}

void FrameBufferGLES::RefuseBackBufferDrops()
{
    ErrorString("The back buffer was read, or drawn over before a clear of all of it, while it held a frame whose drawing "
                "into it was dropped; what was read or drawn over is not that frame. Every frame is drawn from now on.");
    // Set before the call below, and not reset by it, so dropping stays off from now on. With the
    // other flag lowered too, neither NoteRead nor CheckBackBufferHoldsFrame comes here again, and
    // the error is printed once.
    m_BackBufferDropsRefused = true;
    m_BackBufferHoldsNoFrame = false;
    DropBackBufferDraws(false);
}

void FrameBufferGLES::CheckBackBufferHoldsFrame()
{
    // While draws are still dropped nothing can be drawn over the old contents, so the check waits
    // until they go through again.
    if (m_BackBufferHoldsNoFrame && !m_BackBufferDrawsDropped && m_Current.colorCount > 0 && m_Current.color[0]->backBuffer)
        RefuseBackBufferDrops();
}

bool FrameBufferGLES::ClearCoversBackBuffer(const GfxRenderTargetSetup& setup, uint32_t clearFlags) const
{
    // Colour must be cleared, and so must depth and its stencil if there is a depth surface, or
    // part of the back buffer would keep old contents.
    const RenderSurfaceBase* color = setup.colorCount > 0 ? setup.color[0] : nullptr;
    if (color == nullptr || !color->backBuffer || (clearFlags & kGfxClearColor) == 0)
        return false;
    const RenderSurfaceBase* depth = setup.depth;
    if (depth != nullptr && !IsPlaceholderSurface(depth) && !ClearFlagsCoverDepth(depth, clearFlags))
        return false;
    // GL limits a clear by the scissor but not by the viewport, so only the scissor is looked at.
    // Without a device it counts as switched off.
    if (m_Device == nullptr || !m_Device->IsScissorEnabled())
        return true;
    // The scissor may be larger than the target but must reach every edge. On 1920 by 1080, a
    // scissor of that size at 0, 0 covers it; the same size at x = -10 ends at 1910 and does not.
    const RectInt scissor = m_Device->GetScissorRect();
    return scissor.x <= 0 && scissor.y <= 0 && scissor.x + scissor.width >= color->width && scissor.y + scissor.height >= color->height;
}

void FrameBufferGLES::SetBackBufferPending(bool dontCare)
{
    SetRenderTargets(m_BackBufferSetup);
    if (!dontCare)
        return;
    // SetRenderTargets has just copied the setup's own load actions, so the override has to come
    // after it.
    for (int i = 0; i < kMaxColors; ++i)
        m_ColorLoad[i] = kGfxLoadActionDontCare;
    m_DepthLoad = kGfxLoadActionDontCare;
}

void FrameBufferGLES::MakeBackBufferCurrent()
{
    // Takes effect at once: no load action is carried out and the pending pass is left as it is.
    m_Current = m_BackBufferSetup;
    m_CurrentFramebuffer = m_DefaultFramebuffer;
    m_CurrentValid = true;
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_CurrentFramebuffer);
    ApplyRects();
}

void FrameBufferGLES::ReleaseBackBuffer(GfxDeviceGLES& device)
{
    // The key is made from the records, so the entry has to be found before they are reset below.
    const auto entry = m_Cache.find(FramebufferKeyGLES::Make(m_BackBufferSetup));
    if (entry != m_Cache.end())
        DeleteFramebuffer(entry);
    for (RenderSurfaceGLES* record : {m_BackBufferColor, m_BackBufferDepth})
    {
        // Only a record with a shared count has storage to give back. Resetting the record
        // afterwards drops its names, so a later release does not give them back again.
        if (record->sharedCount != nullptr)
            ReleaseRenderSurfaceStorageGLES(device, *record);
        *record = RenderSurfaceGLES();
    }
    // Null surfaces keep the records just reset, and this call fills in their fixed fields again
    // and makes framebuffer 0 the default.
    SetBackBuffer(nullptr, nullptr, GLObjectPair{0, m_Api.GetCurrentContext()});
    m_Current = m_Pending = m_BackBufferSetup;
    m_CurrentFramebuffer = m_PendingFramebuffer = m_DefaultFramebuffer;
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_DefaultFramebuffer);
}

void FrameBufferGLES::DiscardContents(RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    // Store actions belong to the running pass, so they are changed only when no new pass is
    // waiting. EndCurrentPass then invalidates the surface.
    if (!m_PassPending)
    {
        if (surface->colorSurface)
        {
            for (int32_t i = 0; i < m_Current.colorCount; ++i)
                if (m_Current.color[i] == surface)
                    m_ColorStore[i] = kGfxStoreActionDontCare;
        }
        else if (m_Current.depth == surface)
            m_DepthStore = kGfxStoreActionDontCare;
    }
    surface->loadAction = kGfxLoadActionDontCare;
}

void FrameBufferGLES::InvalidateBackBufferDepth(bool onlyOnBackBuffer)
{
    if (!m_Switches.invalidateBackBufferDepth)
        return;
    // Framebuffer 0 counts as the back buffer whichever context it is paired with, so two zero
    // names match even if the pairs differ.
    if (onlyOnBackBuffer && !(m_CurrentFramebuffer == m_DefaultFramebuffer || (m_CurrentFramebuffer.name == 0 && m_DefaultFramebuffer.name == 0)))
        return;
    Invalidate(m_CurrentFramebuffer, m_Current, 0, true);
}

// ---- Destroying surfaces -------------------------------------------------------------------------

void FrameBufferGLES::RemoveFromSetups(const RenderSurfaceGLES* surface)
{
    for (GfxRenderTargetSetup* setup : {&m_Pending, &m_Current})
    {
        // Closes the gap the surface leaves: A, B, C without B become A, C, null, with a count of
        // 2. No GL call is made here, because the setups may belong to a context that is not
        // current.
        int32_t kept = 0;
        for (int32_t i = 0; i < setup->colorCount; ++i)
            if (setup->color[i] != surface)
                setup->color[kept++] = setup->color[i];
        for (int32_t i = kept; i < setup->colorCount; ++i)
            setup->color[i] = nullptr;
        // The old count is needed for this comparison, so it is taken before colorCount is
        // overwritten. A setup that held the surface is marked invalid for RestoreTargets to
        // replace.
        const bool held = kept != setup->colorCount || setup->depth == surface;
        setup->colorCount = kept;
        if (setup->depth == surface)
            setup->depth = nullptr;
        (setup == &m_Pending ? m_PendingValid : m_CurrentValid) = !held;
    }
}

void FrameBufferGLES::DeleteFramebuffer(std::map<FramebufferKeyGLES, GLObjectPair>::iterator entry)
{
    // The key is a reference into the map entry, so the entry is erased only at the very end.
    const FramebufferKeyGLES& key = entry->first;
    GLObjectPair framebuffer = entry->second;
    // Framebuffer 0 belongs to the context and cannot be deleted, so only its cache entry goes.
    if (framebuffer.name != 0)
    {
        const GLenum target = m_Api.GetCaps().gles.framebufferTarget != 0 ? m_Api.GetCaps().gles.framebufferTarget : GL_FRAMEBUFFER;
        m_Api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        for (uint32_t i = 0; i < key.colorCount; ++i)
            m_Api.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, 0);
        if (key.hasDepth != 0)
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // Noted before the deletion. If the default framebuffer itself goes, framebuffer 0 of the
        // current context takes its place, so the member does not keep a deleted name.
        const bool wasDefault = framebuffer == m_DefaultFramebuffer;
        m_Api.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
        if (wasDefault)
            m_DefaultFramebuffer = GLObjectPair{0, m_Api.GetCurrentContext()};
    }
    m_Cache.erase(entry);
}

void FrameBufferGLES::DeleteFramebuffersWhere(bool (*holds)(const FramebufferKeyGLES&, uint32_t), uint32_t value)
{
    // DeleteFramebuffer binds each framebuffer it takes apart, so the earlier binding is
    // remembered and put back, unless it was one of those deleted.
    const GLObjectPair bound = m_Api.GetFramebufferBinding(kGLFramebufferDraw);
    bool boundSurvives = true;
    for (auto entry = m_Cache.begin(); entry != m_Cache.end();)
    {
        // Erasing makes the iterator unusable, so the next one is taken beforehand. Other
        // iterators of a map survive an erase.
        auto next = std::next(entry);
        if (holds(entry->first, value))
        {
            if (entry->second == bound)
                boundSurvives = false;
            DeleteFramebuffer(entry);
        }
        entry = next;
    }
    if (boundSurvives)
        m_Api.BindFramebuffer(kGLFramebufferDraw, bound);
}

void FrameBufferGLES::DestroySurface(RenderSurfaceGLES* surface, ContextMapGLES* contexts)
{
    if (surface == nullptr)
        return;
    if (m_LayerReadFramebuffer.name != 0)
        m_Api.DeleteFramebuffer(m_LayerReadFramebuffer, m_DefaultFramebuffer);
    // Framebuffer objects are not shared between contexts and can only be deleted in their own.
    // The others just drop the surface from their setups and note its names for Purge.
    if (contexts != nullptr)
        contexts->ForEachOther(this, [surface](FrameBufferGLES& other) {
            other.RemoveFromSetups(surface);
            other.m_PurgeTextures.push_back(surface->textureID.m_ID);
            for (GLuint name : {surface->renderbuffer, surface->stencilRenderbuffer})
                if (name != 0)
                    other.m_PurgeRenderbuffers.push_back(name);
        });
    if (m_Device != nullptr)
        m_Device->UnbindSurfaceTexture(*surface);
    // The queue holds plain pointers that BeginPendingPass follows, so a destroyed surface must
    // not stay in it.
    m_MipQueue.erase(std::remove(m_MipQueue.begin(), m_MipQueue.end(), surface), m_MipQueue.end());

    // Runs before the validity checks below. A surface without a texture passes 0 here, which
    // matches no key.
    DeleteFramebuffersWhere(KeyHoldsTexture, surface->textureID.m_ID);
    for (GLuint name : {surface->renderbuffer, surface->stencilRenderbuffer})
        DeleteFramebuffersWhere(KeyHoldsRenderbuffer, name);
    // If the bound framebuffer was deleted, the binding is no longer the remembered one, so it is
    // read back.
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(kGLFramebufferDraw);

    const bool pendingHeld = SetupHolds(m_Pending, surface);
    if (pendingHeld)
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    if (pendingHeld)
        m_PendingValid = false;
    if (SetupHolds(m_Current, surface))
        m_CurrentValid = false;
    // Called last, when both validity flags are up to date.
    RestoreTargets();
}

void FrameBufferGLES::RestoreTargets()
{
    if (!m_CurrentValid)
    {
        // A valid pending setup takes over at once. m_PassPending is not touched, so a pass still
        // waiting carries out its load actions later.
        if (m_PendingValid)
        {
            m_Current = m_Pending;
            m_CurrentFramebuffer = m_PendingFramebuffer;
            m_CurrentValid = true;
            m_Api.BindFramebuffer(kGLFramebufferDraw, m_CurrentFramebuffer);
        }
        else
        {
            // Neither setup is usable, so the back buffer becomes both the current target and the
            // pending one.
            MakeBackBufferCurrent();
            SetBackBufferPending(false);
        }
    }
    else if (!m_PendingValid)
        SetBackBufferPending(false);
}

void FrameBufferGLES::Purge()
{
    // Carries out what DestroySurface noted from another context. It deletes framebuffer objects,
    // so this object's own context has to be current.
    for (uint32_t id : m_PurgeTextures)
        DeleteFramebuffersWhere(KeyHoldsTexture, id);
    for (GLuint name : m_PurgeRenderbuffers)
        DeleteFramebuffersWhere(KeyHoldsRenderbuffer, name);
    m_PurgeTextures.clear();
    m_PurgeRenderbuffers.clear();
    // RemoveFromSetups only marked the setups invalid. The replacement needs GL calls and so
    // happens here.
    RestoreTargets();
}
