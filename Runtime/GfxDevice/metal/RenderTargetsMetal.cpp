/*
 * Turns render-target setups into Metal render passes and keeps the textures behind render
 * surfaces. Target changes, and clears made outside a pass, are recorded in m_Targets and
 * m_Context; the encoder usually opens later, when a draw needs it or a waiting clear has to be
 * carried out. BuildRenderPassDescriptor then turns the recorded state into attachments, using up
 * the pending clear and the surfaces' never-rendered marks. Viewport, scissor and bindings are
 * kept on the device and sent again to a new encoder. A pass has to end before its targets are
 * replaced or a blit reads them, so those paths call EndRenderPass first.
 */
#include "Runtime/GfxDevice/metal/RenderTargetsMetal.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/GraphicsCaps.h"

bool MetalRenderPassFormatKey::operator<(const MetalRenderPassFormatKey& other) const
{
    // The order is bytewise and has no numeric meaning; the map only needs it to be consistent.
    // Every byte of the object takes part, so two keys count as the same only when all their bytes
    // match.
    return std::memcmp(this, &other, sizeof(MetalRenderPassFormatKey)) < 0;
}

// Gives equal keys the same small index, so a set of pass formats can be passed around as one
// number. The index is the key's position in m_Keys, which is why it is read before push_back: the
// first key gets 0, the second 1, and a repeat of the first gets 0 again. It has to fit in 16
// bits.
uint16_t MetalRenderPassFormats::Register(const MetalRenderPassFormatKey& key)
{
    const auto found = m_Indices.find(key);
    if (found != m_Indices.end())
        return found->second;
    const uint16_t index = uint16_t(m_Keys.size());
    m_Indices.emplace(key, index);
    m_Keys.push_back(key);
    return index;
}

namespace
{
constexpr int32_t kDimension3D = 3, kDimensionCube = 4, kDimension2DArray = 5, kDimensionCubeArray = 6;

const GraphicsCaps::Metal& MetalSwitches()
{
    return GetGraphicsCaps().metal;
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Compares surfaces and the subresource only. Load and store actions and colorCount are left out,
// so a setup that differs just in its actions counts as the same targets and does not end the open
// pass.
bool SameTargets(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b)
{
    for (int32_t i = 0; i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return a.depth == b.depth && a.mipLevel == b.mipLevel && a.cubeFace == b.cubeFace && a.depthSlice == b.depthSlice;
}

// A current size of 0 means the surface has not been scaled, so the full size applies. A surface
// 1920 wide gives 1920 with currentWidth 0 and 960 with currentWidth 960.
int32_t ScaledWidth(const RenderSurfaceBase* surface)
{
    return surface->currentWidth != 0 ? surface->currentWidth : surface->width;
}
int32_t ScaledHeight(const RenderSurfaceBase* surface)
{
    return surface->currentHeight != 0 ? surface->currentHeight : surface->height;
}

// Level, slice and depth plane of an attachment from the setup and the surface's dimension.
void PlaceAttachment(MTLRenderPassAttachmentDescriptor* attachment, const RenderSurfaceBase* surface, const MTLTexture* texture,
                     const GfxRenderTargetSetup& setup)
{
    // The level is held within the texture's mip chain: with 5 levels, a request for 7 gives 4 and
    // a request for -1 gives 0.
    attachment->level = uint32_t(std::clamp<int32_t>(setup.mipLevel, 0, int32_t(texture->mipmapLevelCount()) - 1));
    attachment->slice = 0;
    attachment->depthPlane = 0;
    // A 3D texture is addressed by depth plane, while cubes and arrays are addressed by slice.
    // Negative values become 0, so the cubeFace of -1 that BindBackBuffer sets would select face 0
    // on a cube. Other dimensions keep slice 0 and plane 0.
    switch (surface->dimension)
    {
        case kDimension3D: attachment->depthPlane = uint32_t(std::max(0, setup.depthSlice)); break;
        case kDimensionCube: attachment->slice = uint32_t(std::clamp(setup.cubeFace, 0, 5)); break;
        case kDimension2DArray:
        case kDimensionCubeArray: attachment->slice = uint32_t(std::max(0, setup.depthSlice)); break;
        default: break;
    }
}

// Call this after PlaceAttachment, because the resolve level follows attachment->level. It is
// limited to the last level of the resolve texture: rendering level 2 into a resolve texture with
// a single level resolves into level 0.
void SetResolve(MTLRenderPassAttachmentDescriptor* attachment, MTLTexture* resolve)
{
    attachment->setResolveTexture(resolve);
    if (resolve != nullptr)
        attachment->resolveLevel = std::min(attachment->level, resolve->mipmapLevelCount() - 1);
}

// A recorded clear wins over the load setting. The never-rendered mark is used up by the first
// pass: with DontCare and the mark set, the first call returns Clear, so undefined memory is never
// shown, and the second call returns DontCare. Load is left as Load even on first use.
uint8_t LoadAction(bool recordedClear, uint8_t loadSetting, uint8_t& neverRendered)
{
    uint32_t action = recordedClear || loadSetting == kGfxLoadActionClear ? MTLLoadActionClear
                      : loadSetting == kGfxLoadActionDontCare             ? MTLLoadActionDontCare
                                                                          : MTLLoadActionLoad;
    if (neverRendered != 0)
    {
        neverRendered = 0;
        if (action == MTLLoadActionDontCare)
            action = MTLLoadActionClear;
    }
    return uint8_t(action);
}

// Scale pair last seen by a resize (process-wide).
float s_LastScale[2] = {0.0f, 0.0f};
}

// The void pointer must have been made from a GfxDeviceMetalBase pointer, since the cast back from
// void* makes no adjustment. The constant buffers have to drop the encoder here because it ends
// with the pass and must not receive further bindings.
void GfxDeviceMetalBase::EndOfPass(void* device)
{
    GfxDeviceMetalBase& self = *static_cast<GfxDeviceMetalBase*>(device);
    self.m_Textures.CopyPendingNativeTextures();
    self.m_ConstantBuffers.SetEncoders(nullptr, nullptr);
    self.m_ConstantBuffers.OnBindingsLost();
}

void GfxDeviceMetalBase::EndPassKeepingTargets(void* device)
{
    static_cast<GfxDeviceMetalBase*>(device)->EndRenderPass(true);
}

void GfxDeviceMetalBase::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    // Inside an open pass the clear is drawn; otherwise the next pass opens with it in its load
    // actions.
    if (m_Context.GetRenderEncoder() != nullptr)
    {
        DrawClear(clearFlags, color);
        return;
    }
    // There is no render encoder here, but an earlier clear may still be waiting. Ending the pass
    // carries that one out first, so a color clear followed by a separate depth clear does not
    // lose the color.
    EndRenderPass(true);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    m_Context.SetPendingClear(clearFlags, rgba, depth, stencil);
}

void GfxDeviceMetalBase::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    // With unchanged targets the open pass carries on. A waiting clear is turned into a pass
    // before RecordTargets runs, so it opens with the load and store actions of the setup it was
    // recorded under; the new actions count from the next pass.
    if (SameTargets(setup, m_Targets))
    {
        if (m_Context.GetPendingClear().pending && m_Context.GetRenderEncoder() == nullptr && m_Context.GetParallelEncoder() == nullptr)
            OpenRenderPass();
        RecordTargets(setup);
        return;
    }
    ++MutableFrameStats().counters.renderTargetChanges;
    SwitchTargets(setup);
    // With splitting on, the work so far is committed at the target change (after the open
    // encoder, if any, ends).
    if (MetalSwitches().splitsCommandBuffers)
        m_Context.RequestCommit();
}

void GfxDeviceMetalBase::SwitchTargets(const GfxRenderTargetSetup& setup)
{
    if (MetalSwitches().hasNeitherFeatureSet7Nor4)
        ResetMemorylessFlags(m_Targets, setup, false);
    // This must come before RecordTargets: EndRenderPass reads m_Targets to carry out a waiting
    // clear and to generate mipmaps, and both belong to the old targets.
    EndRenderPass(true);
    RecordTargets(setup);
    const RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : setup.depth;
    // The default viewport and scissor cover the selected mip level of the first target: a surface
    // 1024 wide at mip level 2 gives 1024 >> 2 = 256. A setup with no surface gives an empty
    // rectangle.
    const int32_t width = first != nullptr ? ScaledWidth(first) >> std::max(0, setup.mipLevel) : 0;
    const int32_t height = first != nullptr ? ScaledHeight(first) >> std::max(0, setup.mipLevel) : 0;
    m_Viewport = m_DeviceViewport = m_Scissor = m_DeviceScissor = RectInt{0, 0, width, height};
    // These values are used when a load setting asks for a clear but no clear was recorded, so
    // values from the previous targets must not carry over.
    std::memset(m_TargetClearColors, 0, sizeof(m_TargetClearColors));
    m_TargetClearDepth = 0.0f;
    m_TargetClearStencil = 0;
}

// Updates the device's setup, the context's setup and the format index together; they must always
// describe the same targets. It neither ends nor opens a pass, so callers finish the old pass
// first when the surfaces change.
void GfxDeviceMetalBase::RecordTargets(const GfxRenderTargetSetup& setup)
{
    m_Targets = setup;
    m_Context.SetRenderTargets(setup);
    MetalRenderPassFormatKey key;
    const int32_t count = std::clamp(setup.colorCount, 0, int32_t(GfxRenderTargetSetup::kMaxColorTargets));
    for (int32_t i = 0; i < count; ++i)
        key.colorFormats[i] = uint16_t(GetSurfacePixelFormat(setup.color[i]));
    key.depthFormat = uint16_t(GetSurfacePixelFormat(setup.depth));
    if (count > 0 && setup.color[0] != nullptr)
    {
        const RenderSurfaceMetal* first = AsMetal(setup.color[0]);
        // Without the feature set 7 support, a memoryless multisampled target is rendered straight
        // into its resolve texture, so the key has to say one sample. BuildRenderPassDescriptor
        // makes the matching swap of textures, and the two conditions have to stay in step.
        const bool memoryless = (first->metalFlags & kMetalSurfaceFlagMemoryless) != 0 && !MetalSwitches().hasFeatureSet7Memoryless;
        key.sampleCount = uint8_t(memoryless ? 1 : first->samples);
    }
    key.colorCount = uint8_t(count);
    m_Context.SetFormatSetIndex(m_PassFormats.Register(key));
}

// Returns a descriptor the caller must release, or null when no target has a texture. Building has
// side effects: it may take a drawable, it clears never-rendered marks and it uses up the pending
// clear. Call it only when a pass is really about to open.
MTLRenderPassDescriptor* GfxDeviceMetalBase::BuildRenderPassDescriptor()
{
    const GraphicsCaps::Metal& caps = MetalSwitches();
    const bool fs7 = caps.hasFeatureSet7Memoryless, deferred = caps.defersStoreActions, fs4 = caps.hasFeatureSet4Resolve;
    const MetalCommandContext::PendingClear clear = m_Context.GetPendingClear();
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    bool any = false;

    const int32_t colorCount = std::clamp(m_Targets.colorCount, 0, int32_t(GfxRenderTargetSetup::kMaxColorTargets));
    for (int32_t i = 0; i < colorCount; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(m_Targets.color[i]);
        // An empty slot is skipped but not closed up: with slots 0 and 2 filled, the attachments
        // stay at 0 and 2, where the shader outputs expect them.
        if (s == nullptr)
            continue;
        if (s == &m_BackBufferColorSurface && s->texture == nullptr)
            MTLAssign(s->texture, TakeDrawableTexture());
        if (s->displaySurface != nullptr)
        {
            // The drawable as late as possible: without one the surface keeps its stand-in texture.
            // A multisampled surface resolves into the drawable.
            if (MTLTexture* drawable = TakeDisplayDrawableTexture(s->displaySurface))
                MTLAssign(s->samples > 1 ? s->resolveTexture : s->texture, drawable);
            s->displaySurface = nullptr;
        }
        // A surface bound to an ID renders into what the ID holds (a multisampled one resolves into it).
        const bool idBound = s->textureID.m_ID != 0 && !s->backBuffer;
        MTLTexture* idTexture = nullptr;
        if (idBound)
            if (const TextureEntryMetal* entry = GetTextureEntryMetal(s->textureID.m_ID))
                idTexture = entry->resolveTexture != nullptr ? entry->resolveTexture : entry->texture;
        // A multisampled surface always renders into its own texture. A single-sampled one renders
        // into its own texture when it has no ID, and into the ID's texture otherwise; if the ID
        // holds nothing, the slot is skipped below.
        MTLTexture* texture = s->samples > 1 || !idBound ? s->texture : idTexture;
        MTLTexture* resolveTarget = nullptr;
        if (s->samples > 1)
        {
            // The texture held by the ID takes precedence over the surface's own resolve texture.
            // The no-resolve flag blocks only the second choice.
            if (idTexture != nullptr && idTexture != s->texture)
                resolveTarget = idTexture;
            else if (s->resolveTexture != nullptr && (s->flags & kMetalSurfaceNoResolveTarget) == 0)
                resolveTarget = s->resolveTexture;
        }
        const bool memoryless = (s->metalFlags & kMetalSurfaceFlagMemoryless) != 0 && !fs7;
        // The samples would have no memory to be kept in, so the resolve texture becomes the
        // attachment itself and nothing is left to resolve.
        if (memoryless && resolveTarget != nullptr)
        {
            texture = resolveTarget;
            resolveTarget = nullptr;
        }
        if (texture == nullptr)
            continue;
        any = true;
        MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments[i];
        attachment->setTexture(texture);
        PlaceAttachment(attachment, s, texture, m_Targets);
        const bool clearColor = (clear.flags & kGfxClearColor) != 0;
        // One recorded clear color goes to all color targets of the pass. Without it, the slot's
        // own value is set, which matters only if the load setting asks for a clear.
        const float* rgba = clearColor ? clear.color : m_TargetClearColors[i];
        attachment->clearColor = MTLClearColor{rgba[0], rgba[1], rgba[2], rgba[3]};
        attachment->loadAction = LoadAction(clearColor, m_Targets.colorLoadAction[i], s->neverRendered);
        // With deferred stores the action stays unknown, and Metal requires it to be set on the
        // encoder before encoding ends. The resolve texture is attached even when no resolve was
        // chosen, because it cannot be added once the pass is open; the flag tells the context
        // which case applies.
        if (deferred)
        {
            attachment->storeAction = MTLStoreActionUnknown;
            SetResolve(attachment, resolveTarget != nullptr ? resolveTarget : s->samples > 1 ? s->resolveTexture : nullptr);
            m_Context.SetAttachmentFlag(s, resolveTarget != nullptr ? 1 : 0);
            continue;
        }
        // A memoryless surface in this mode renders into a texture whose contents are wanted
        // afterwards, so the requested store action is overridden with a plain store.
        const uint8_t store = memoryless ? uint8_t(kGfxStoreActionStore) : m_Targets.colorStoreAction[i];
        uint32_t action;
        if (resolveTarget != nullptr)
        {
            // Memoryless storage cannot be stored and discarded samples need not be, so in both
            // cases only the resolved image is written. With a store request, feature set 7 keeps
            // the samples as well; elsewhere only the resolved image survives the pass.
            if (texture->storageMode() == MTLStorageModeMemoryless || store == kGfxStoreActionDontCare)
                action = MTLStoreActionMultisampleResolve;
            else if (store == kGfxStoreActionStore || store == kGfxStoreActionStoreAndResolve)
                action = fs7 ? MTLStoreActionStoreAndMultisampleResolve : MTLStoreActionMultisampleResolve;
            else
                action = MTLStoreActionMultisampleResolve;
        }
        else
            action = store <= kGfxStoreActionStoreAndResolve ? MTLStoreActionStore : MTLStoreActionDontCare;
        attachment->storeAction = action;
        SetResolve(attachment, resolveTarget);
    }

    if (RenderSurfaceMetal* d = AsMetal(m_Targets.depth))
    {
        const bool memoryless = (d->metalFlags & kMetalSurfaceFlagMemoryless) != 0 && !fs7;
        // In this mode depth renders into resolveTexture, so a multisampled surface that lacks one
        // gets it now, before the texture is chosen below. Later passes find it already there.
        if (memoryless && d->samples > 1 && d->resolveTexture == nullptr)
            CreateDepthBackingTexture(m_Device, *d, d->surfaceFormat != 0 ? d->surfaceFormat : 2);
        // Depth and stencil share one store setting, and below they also share one load setting;
        // only their clear flags and never-rendered marks are separate.
        const uint32_t storeAction = m_Targets.depthStoreAction == kGfxStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
        const bool resolves = !memoryless && (d->metalFlags & kMetalSurfaceFlagMemoryless) == 0 && fs4 && !fs7;
        if (MTLTexture* texture = memoryless ? d->resolveTexture : d->texture)
        {
            any = true;
            MTLRenderPassDepthAttachmentDescriptor* attachment = pass->depthAttachment;
            attachment->setTexture(texture);
            PlaceAttachment(attachment, d, texture, m_Targets);
            // A recorded clear depth of 1 therefore reaches Metal as 0.0, and the default
            // m_TargetClearDepth of 0 reaches it as 1.0.
            const bool clearDepth = (clear.flags & kGfxClearDepth) != 0;
            // Depth runs reversed.
            attachment->clearDepth = 1.0 - double(clearDepth ? clear.depth : m_TargetClearDepth);
            attachment->loadAction = LoadAction(clearDepth, m_Targets.depthLoadAction, d->neverRendered);
            attachment->storeAction = storeAction;
            if (d->resolveTexture != nullptr && resolves && !memoryless)
            {
                attachment->storeAction = MTLStoreActionMultisampleResolve;
                SetResolve(attachment, d->resolveTexture);
            }
            // This has to follow the resolve block above, since it replaces whichever store action
            // was chosen there.
            if (deferred)
            {
                attachment->storeAction = MTLStoreActionUnknown;
                if (!memoryless && d->samples > 1)
                    SetResolve(attachment, d->resolveTexture);
            }
        }
        if (MTLTexture* texture = memoryless ? d->stencilResolveTexture : d->stencilTexture)
        {
            any = true;
            MTLRenderPassStencilAttachmentDescriptor* attachment = pass->stencilAttachment;
            attachment->setTexture(texture);
            PlaceAttachment(attachment, d, texture, m_Targets);
            const bool clearStencil = (clear.flags & kGfxClearStencil) != 0;
            attachment->clearStencil = uint32_t(clearStencil ? clear.stencil : m_TargetClearStencil);
            attachment->loadAction = LoadAction(clearStencil, m_Targets.depthLoadAction, d->stencilNeverRendered);
            // In this case the stencil is cleared whatever the setup asked for. The override comes
            // after LoadAction so that the never-rendered mark is still used up.
            if (d->stencilResolveTexture != nullptr && (d->metalFlags & kMetalSurfaceFlagMemoryless) != 0 && fs4 && !fs7)
                attachment->loadAction = MTLLoadActionClear;
            attachment->storeAction = storeAction;
            if (d->stencilResolveTexture != nullptr && resolves)
            {
                attachment->storeAction = MTLStoreActionMultisampleResolve;
                SetResolve(attachment, d->stencilResolveTexture);
            }
            if (deferred)
                attachment->storeAction = MTLStoreActionUnknown;
        }
    }
    // The recorded clear belongs to this pass alone: later passes of other targets load as set.
    m_Context.ResetPendingClear();
    // The pending clear has already been reset at this point. A clear on targets without textures
    // is therefore dropped instead of being tried again on every later call.
    if (!any)
    {
        pass->release();
        return nullptr;
    }
    return pass;
}

// Can return without an encoder when no target has a texture, so callers must check for one, as
// BeforeDrawCall does.
void GfxDeviceMetalBase::OpenRenderPass()
{
    MTLRenderPassDescriptor* pass = BuildRenderPassDescriptor();
    if (pass == nullptr)
        return;
    // Metal allows one open encoder per command buffer, so compute and blit work has to end before
    // the render encoder begins.
    m_Context.EndComputeEncoder();
    m_Context.EndBlitEncoder();
    m_Context.BeginRenderEncoder(pass, false);
    pass->release();
    // A new encoder starts with default state. Viewport, scissor and bindings that were set while
    // no pass was open reach the GPU only through the calls from here on.
    RenderEncoderOpened();
    ApplyViewport();
    ApplyScissor();
    AttachRenderEncoderBindings();
}

namespace
{
constexpr int32_t kVendorNVIDIA = 0x10DE;
}

void GfxDeviceMetalBase::AttachRenderEncoderBindings()
{
    // A new encoder has no bindings: constant buffers are bound again, and every texture and
    // sampler bound so far is sent (NVIDIA GPUs take samplers one call per slot).
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    m_ConstantBuffers.ResetBindings();
    m_ConstantBuffers.OnBindingsLost();
    m_ConstantBuffers.SetEncoders(encoder, nullptr);
    // The true argument asks for the full set, because this encoder has seen nothing yet;
    // BeforeDrawCall passes false for the draws that follow.
    m_TextureBindings.ApplyGraphicsTextureBindings(encoder, true, GetGraphicsCaps().vendorID == kVendorNVIDIA);
}

void GfxDeviceMetalBase::BindRandomWriteTargets()
{
    // Fragment shaders write target k at binding k: a texture without a sampler, or a buffer at
    // its region, which then waits for this command buffer before the CPU reads it.
    constexpr int32_t kFragmentStage = 2;
    MTLCommandBuffer* commandBuffer = m_Context.GetCurrentCommandBuffer();
    // The bound is inclusive, so a highest of 2 visits slots 0, 1 and 2, and a negative highest
    // visits none. If a slot names both a texture and a buffer, the texture is used.
    for (int32_t k = 0; k <= m_RandomWrite.highest && k < MetalRandomWriteTargets::kCount; ++k)
    {
        if (m_RandomWrite.textures[k] != 0)
        {
            GfxTextureBinding binding{};
            binding.bindIndex = k;
            binding.samplerIndex = -1;
            binding.texture.m_ID = m_RandomWrite.textures[k];
            SetTextures(kFragmentStage, 1, &binding);
            continue;
        }
        if (m_RandomWrite.buffers[k] == 0)
            continue;
        BufferMetal* buffer = m_Buffers.FindBuffer(int32_t(m_RandomWrite.buffers[k]));
        // A buffer ID that no longer resolves, or a buffer without memory behind it, leaves its
        // slot untouched.
        if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
            continue;
        buffer->StampFrame(GetMetalSubmittedFrame());
        m_ConstantBuffers.SetBinding(kFragmentStage, k, buffer->GetRegion().buffer, uint32_t(buffer->GetRegion().offset), false);
        MarkBufferWrittenByGPU(*buffer);
        if (buffer->HasCounter())
            buffer->MarkCounterUsed(commandBuffer);
    }
}

// Opens the pass as late as possible, so that clears and changes of load actions made before the
// first draw still go into its descriptor. If there is still no render encoder, either because
// only a parallel encoder is active or because no target has a texture, nothing is bound here.
void GfxDeviceMetalBase::BeforeDrawCall()
{
    if (m_Context.GetRenderEncoder() == nullptr && m_Context.GetParallelEncoder() == nullptr)
        OpenRenderPass();
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    // The draw's constants, per-draw buffers, textures and samplers reach the encoder.
    m_ConstantBuffers.BindAll();
    m_ConstantBuffers.FlushPerDrawBlock();
    // Random-write buffers go through m_ConstantBuffers, so they have to be set before the flush
    // that follows, or this draw would run without them.
    BindRandomWriteTargets();
    m_ConstantBuffers.Flush(1, 2);
    m_TextureBindings.ApplyGraphicsTextureBindings(encoder, false, GetGraphicsCaps().vendorID == kVendorNVIDIA);
}

// With a pass open, ends it and generates mipmaps for color targets that ask for them. With none
// open, only a waiting clear is carried out, and the function returns before touching the targets.
void GfxDeviceMetalBase::EndRenderPass(bool keepTargets)
{
    if (m_Context.GetRenderEncoder() == nullptr && m_Context.GetParallelEncoder() == nullptr)
    {
        // A clear no pass took yet: a pass that only loads with it and stores.
        if (m_Context.GetPendingClear().pending)
        {
            OpenRenderPass();
            m_Context.EndRenderPass();
        }
        return;
    }
    m_Context.EndRenderPass();
    const int32_t colorCount = std::clamp(m_Targets.colorCount, 0, int32_t(GfxRenderTargetSetup::kMaxColorTargets));
    for (int32_t i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceMetal* s = AsMetal(m_Targets.color[i]);
        // Both flags are needed: the surface must have mipmaps and must want them generated
        // automatically. The blit can only be encoded now that the render encoder has ended.
        if (s == nullptr || s->texture == nullptr || (s->flags & kSurfaceFlagMipmaps) == 0 || (s->flags & kMetalSurfaceAutoMipmaps) == 0)
            continue;
        // A multisampled texture has no mip chain, so the levels are built in the texture it
        // resolved into.
        MTLTexture* mipmapped = s->samples > 1 && s->resolveTexture != nullptr ? s->resolveTexture : s->texture;
        if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
            blit->generateMipmapsForTexture(mipmapped);
        m_Context.EndBlitEncoder();
    }
    if (keepTargets)
        return;
    // RecordTargets is called directly, not SetRenderTargetsImpl, so switching to the back buffer
    // neither opens a pass nor counts as a target change. The rectangles have to be reset with it,
    // as they still described the old target.
    GfxRenderTargetSetup setup = m_Targets;
    setup.color[0] = &m_BackBufferColorSurface;
    for (int32_t i = 1; i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = 1;
    setup.depth = &m_BackBufferDepthSurface;
    RecordTargets(setup);
    m_Viewport = m_DeviceViewport = m_Scissor = m_DeviceScissor =
        RectInt{0, 0, ScaledWidth(&m_BackBufferColorSurface), ScaledHeight(&m_BackBufferColorSurface)};
}

void GfxDeviceMetalBase::BindBackBuffer()
{
    // The qualified call picks the base version on purpose: this class's override would also end
    // the current pass. That is left to SetRenderTargets below.
    GfxDevice::SetBackBufferColorDepthSurface(&m_BackBufferColorSurface, &m_BackBufferDepthSurface);
    if (MetalSwitches().hasFeatureSet4Resolve)
        m_BackBufferColorSurface.metalFlags = m_BackBufferDepthSurface.metalFlags = 0;
    GfxRenderTargetSetup setup;
    setup.color[0] = &m_BackBufferColorSurface;
    setup.colorCount = 1;
    setup.depth = &m_BackBufferDepthSurface;
    setup.cubeFace = -1;
    SetRenderTargets(setup);
    ++m_BackBufferBinds;
}

void GfxDeviceMetalBase::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    EndRenderPass(false);
}

void GfxDeviceMetalBase::ApplyViewport()
{
    // Without an encoder nothing is sent; the rectangle waits in m_DeviceViewport until
    // OpenRenderPass applies it.
    if (MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder())
        encoder->setViewport(MTLViewport{
            double(m_DeviceViewport.x), double(m_DeviceViewport.y), double(m_DeviceViewport.width), double(m_DeviceViewport.height), 0.0, 1.0});
}

void GfxDeviceMetalBase::ApplyScissor()
{
    // A new Metal encoder's scissor already covers the whole render target, so with scissoring off
    // there is nothing to send.
    if (!m_ScissorEnabled)
        return;
    // Metal takes unsigned values, so negatives are raised to 0 first; a cast of -10 would
    // otherwise become a huge offset. The components are limited one by one: x = -10 with width
    // 100 becomes x = 0 with width still 100.
    if (MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder())
        encoder->setScissorRect(MTLScissorRect{uint32_t(std::max(0, m_DeviceScissor.x)),
                                               uint32_t(std::max(0, m_DeviceScissor.y)),
                                               uint32_t(std::max(0, m_DeviceScissor.width)),
                                               uint32_t(std::max(0, m_DeviceScissor.height))});
}

// m_Viewport keeps the rectangle as requested, while m_DeviceViewport holds the version adjusted
// for the target's orientation. In stereo mode 1 only the request is recorded and the device
// rectangle is left to ApplyEyeViewport.
void GfxDeviceMetalBase::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    RectInt flipped = rect;
    FlipRectForSurface(m_Targets.colorCount > 0 ? m_Targets.color[0] : nullptr, flipped);
    if (m_State.stereoMode == 1)
        return;
    m_DeviceViewport = flipped;
    ApplyViewport();
}

void GfxDeviceMetalBase::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    RectInt flipped = rect;
    FlipRectForSurface(m_Targets.colorCount > 0 ? m_Targets.color[0] : nullptr, flipped);
    m_DeviceScissor = flipped;
    ApplyScissor();
}

// Takes a rectangle already in device orientation, so no flip is applied, and leaves m_Viewport as
// the caller last set it.
void GfxDeviceMetalBase::ApplyEyeViewport(const RectInt& rect)
{
    m_DeviceViewport = rect;
    ApplyViewport();
}

// Does not turn scissoring on. If it is off, the rectangle is only stored and ApplyScissor sends
// nothing.
void GfxDeviceMetalBase::ApplyEyeScissorRect(const RectInt& rect)
{
    RectInt flipped = rect;
    FlipRectForSurface(m_Targets.colorCount > 0 ? m_Targets.color[0] : nullptr, flipped);
    m_DeviceScissor = flipped;
    ApplyScissor();
}

void GfxDeviceMetalBase::DisableScissor()
{
    const RenderSurfaceBase* first = m_Targets.colorCount > 0 ? m_Targets.color[0] : nullptr;
    m_DeviceScissor = first != nullptr ? RectInt{0, 0, ScaledWidth(first), ScaledHeight(first)} : RectInt{};
    // Metal has no switch for the scissor test, so an open encoder is given a rectangle the size
    // of the target instead. The flag must be cleared afterwards: ApplyScissor returns early once
    // it is false, and the old rectangle would stay in force.
    ApplyScissor();
    m_ScissorEnabled = false;
}

// ---- Render surfaces ----

size_t GfxDeviceMetalBase::GetRenderSurfaceRecordSize(bool) const
{
    // This has to be the size of the Metal type, not of the base, because AsMetal casts surfaces
    // to it without a check.
    return sizeof(RenderSurfaceMetal);
}

bool GfxDeviceMetalBase::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format)
{
    RenderSurfaceMetal& s = *AsMetal(surface);
    // The sample count is settled first because the textures are created with it.
    ValidateSurfaceSampleCount(m_Device, s);
    CreateColorSurfaceTextures(m_Device, s, format, 0, 0);
    // Fresh textures have undefined contents. The mark makes the first pass clear where it would
    // otherwise not care, and makes InitializeNeverRendered clear before a copy.
    s.neverRendered = s.texture != nullptr ? 1 : 0;
    return true;
}

bool GfxDeviceMetalBase::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat)
{
    RenderSurfaceMetal& s = *AsMetal(surface);
    ValidateSurfaceSampleCount(m_Device, s);
    CreateDepthSurfaceTextures(m_Device, s, depthFormat, 0, 0);
    s.neverRendered = s.texture != nullptr ? 1 : 0;
    s.stencilNeverRendered = s.stencilTexture != nullptr ? 1 : 0;
    return true;
}

void GfxDeviceMetalBase::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // A surface the device renders into ends its pass while its textures still exist, and the
    // targets go back to the back buffer: nothing is left pointing at the surface.
    bool bound = m_Targets.depth == surface;
    // All slots are searched, including those beyond colorCount, since a pointer can remain there
    // too.
    for (int32_t i = 0; i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        bound = bound || m_Targets.color[i] == surface;
    if (bound)
        EndRenderPass(false);
    DestroySurfaceTextures(*this, *AsMetal(surface));
}

void GfxDeviceMetalBase::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The textures go first, because the base class may free the record that holds their pointers.
    ReleaseSurfaceTextures(*AsMetal(surface));
    GfxDevice::DeallocRenderSurface(surface);
}

// Changes the size a surface renders at by replacing its textures, while width and height keep the
// full size. Does nothing without dynamic resolution support.
void GfxDeviceMetalBase::SetRenderSurfaceScale(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    if (surface == nullptr || !GetGraphicsCaps().hasDynamicResolution)
        return;
    RenderSurfaceMetal& s = *AsMetal(surface);
    // Sizes round up, so 101 pixels at 0.5 is 50.5 and becomes 51. Scales that round to the
    // current size return below without touching the textures.
    const uint16_t width = uint16_t(std::ceil(float(s.width) * widthScale)), height = uint16_t(std::ceil(float(s.height) * heightScale));
    if (width == s.currentWidth && height == s.currentHeight)
        return;
    s.currentWidth = width;
    s.currentHeight = height;
    // Waiting for the GPU is expensive, so it happens once per new scale pair: when several
    // surfaces in a row are resized by the same pair, only the first one waits.
    if (widthScale != s_LastScale[0] || heightScale != s_LastScale[1])
    {
        // No old texture may still be in use when it is replaced.
        s_LastScale[0] = widthScale;
        s_LastScale[1] = heightScale;
        CommitAndWait();
    }
    // What existed and how it was labeled must be read before the release, as the old textures are
    // gone afterwards. The labels are put back so that captures still show the surface's name.
    const bool hadMain = s.texture != nullptr, hadStencil = s.stencilTexture != nullptr;
    auto labelOf = [](const MTLTexture* texture) { return texture != nullptr ? texture->label() : std::string(); };
    const std::string labels[4] = {labelOf(s.texture), labelOf(s.resolveTexture), labelOf(s.stencilTexture), labelOf(s.stencilResolveTexture)};
    ReleaseSurfaceTextures(s);
    if (s.colorSurface)
        CreateColorSurfaceTextures(m_Device, s, s.surfaceFormat, width, height);
    else
        CreateDepthSurfaceTextures(m_Device, s, s.surfaceFormat, width, height);
    MTLTexture* const textures[4] = {s.texture, s.resolveTexture, s.stencilTexture, s.stencilResolveTexture};
    for (int i = 0; i < 4; ++i)
        if (textures[i] != nullptr && !labels[i].empty())
            textures[i]->setLabel(labels[i]);
    // The replacement textures hold undefined contents, so they are treated as never rendered and
    // cleared on next use.
    if (hadMain)
        s.neverRendered = 1;
    if (hadStencil)
        s.stencilNeverRendered = 1;
    s.loadAction = kGfxLoadActionClear;
}

void GfxDeviceMetalBase::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copying a surface onto itself must stop here: the release below would drop the very textures
    // about to be copied.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal& d = *AsMetal(destination);
    const RenderSurfaceMetal& s = *static_cast<const RenderSurfaceMetal*>(source);
    const bool sameSize = d.width == s.width && d.height == s.height && d.currentWidth == s.currentWidth && d.currentHeight == s.currentHeight;
    const uint32_t flags = d.flags, metalFlags = d.metalFlags;
    ReleaseSurfaceTextures(d);
    d = s;
    // After the assignment both records hold the same texture pointers, so the destination needs
    // its own references; without them, releasing one surface would free the textures of the
    // other.
    for (MTLTexture* texture : {d.texture, d.resolveTexture, d.stencilTexture, d.stencilResolveTexture})
        MTLRetain(texture);
    // With equal sizes the destination keeps its own flags and takes only the rest of the
    // description; with different sizes it takes the source's flags too.
    if (sameSize)
    {
        d.flags = flags;
        d.metalFlags = metalFlags;
    }
}

void GfxDeviceMetalBase::AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal& s = *AsMetal(surface);
    // The entry updated is the one for the surface's own textureID, so lookups by that ID find the
    // surface's current texture.
    if (s.textureID.m_ID != 0 && s.texture != nullptr)
        StoreTextureEntry(s.textureID.m_ID, s.texture);
}

void GfxDeviceMetalBase::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal& s = *AsMetal(surface);
    if (!MetalSwitches().hasFeatureSet7Memoryless && (flags & kMetalSurfaceFlagMemoryless) != 0 && s.texture != nullptr)
    {
        // A target already in use keeps rendering into memory.
        bool current = m_Targets.depth != nullptr && AsMetal(m_Targets.depth)->texture == s.texture;
        for (int32_t i = 0; i < m_Targets.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
            current = current || (m_Targets.color[i] != nullptr && AsMetal(m_Targets.color[i])->texture == s.texture);
        if (current)
            flags &= ~kMetalSurfaceFlagMemoryless;
    }
    s.metalFlags = flags;
}

void GfxDeviceMetalBase::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || HasNoOwnTextures(surface))
        return;
    RenderSurfaceMetal& s = *AsMetal(surface);
    LabelSurfaceTexture(s.texture, s.resolveTexture, name);
    // Depth and stencil can be one combined texture, in which case it already has its label.
    if (!s.colorSurface && s.stencilTexture != nullptr && s.stencilTexture != s.texture)
        LabelSurfaceTexture(s.stencilTexture, s.stencilResolveTexture, name);
}

// Changes the recorded setup, which is read when the next descriptor is built. For a multisampled
// color target with a resolve texture, DontCare drops the samples but the resolved image is still
// written.
void GfxDeviceMetalBase::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.object == nullptr)
        return;
    for (int32_t i = 0; i < m_Targets.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        if (m_Targets.color[i] == handle.object)
            m_Targets.colorStoreAction[i] = kGfxStoreActionDontCare;
    if (m_Targets.depth == handle.object)
        m_Targets.depthStoreAction = kGfxStoreActionDontCare;
    m_Context.SetRenderTargets(m_Targets);
}

RenderSurfaceHandle GfxDeviceMetalBase::GetActiveRenderColorSurface(int32_t index) const
{
    RenderSurfaceHandle handle;
    if (index >= 0 && index < m_Targets.colorCount && index < GfxRenderTargetSetup::kMaxColorTargets)
        handle.object = m_Targets.color[index];
    return handle;
}

RenderSurfaceHandle GfxDeviceMetalBase::GetActiveRenderDepthSurface() const
{
    RenderSurfaceHandle handle;
    handle.object = m_Targets.depth;
    return handle;
}

// Gives a surface defined contents by running a pass that clears and draws nothing. It begins its
// own render encoder, so the caller must have ended the current pass, as both resolve functions
// do.
void GfxDeviceMetalBase::InitializeNeverRendered(RenderSurfaceMetal& s)
{
    const bool color = s.colorSurface;
    // The stencil mark counts only for depth surfaces; a color surface is judged by neverRendered
    // alone.
    if (s.neverRendered == 0 && (color || s.stencilNeverRendered == 0))
        return;
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    auto store = [](MTLRenderPassAttachmentDescriptor* attachment, MTLTexture* resolve) {
        // With a resolve texture only the resolved image is kept, as the cleared samples
        // themselves are not needed.
        attachment->storeAction = resolve != nullptr ? MTLStoreActionMultisampleResolve : MTLStoreActionStore;
        attachment->setResolveTexture(resolve);
    };
    bool any = false;
    if (color && s.neverRendered != 0 && s.texture != nullptr)
    {
        MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments[0];
        attachment->setTexture(s.texture);
        attachment->loadAction = MTLLoadActionClear;
        attachment->clearColor = MTLClearColor{0.0, 0.0, 0.0, 1.0};
        store(attachment, s.samples > 1 ? s.resolveTexture : nullptr);
        any = true;
    }
    if (!color && s.neverRendered != 0 && s.texture != nullptr)
    {
        pass->depthAttachment->setTexture(s.texture);
        pass->depthAttachment->loadAction = MTLLoadActionClear;
        // This is Metal's own value, without the 1 - depth step of BuildRenderPassDescriptor: it
        // matches a clear to depth 1 through Clear.
        pass->depthAttachment->clearDepth = 0.0;
        store(pass->depthAttachment, s.samples > 1 ? s.resolveTexture : nullptr);
        any = true;
    }
    if (!color && s.stencilNeverRendered != 0 && s.stencilTexture != nullptr)
    {
        pass->stencilAttachment->setTexture(s.stencilTexture);
        pass->stencilAttachment->loadAction = MTLLoadActionClear;
        pass->stencilAttachment->clearStencil = 0;
        store(pass->stencilAttachment, s.samples > 1 ? s.stencilResolveTexture : nullptr);
        any = true;
    }
    s.neverRendered = 0;
    s.stencilNeverRendered = 0;
    if (any)
    {
        m_Context.BeginRenderEncoder(pass, false);
        m_Context.EndRenderPass();
    }
    pass->release();
}

// Avoids a copy where it can: the destination simply takes over the source texture if the surface
// is flagged memoryless, or the context's resolved texture if a multisampled source has one.
// Otherwise the source is blitted.
void GfxDeviceMetalBase::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceMetal* s = AsMetal(sourceHandle.object);
    RenderSurfaceMetal* d = AsMetal(destinationHandle.object);
    if (s == nullptr || d == nullptr)
        return;
    MTLTexture* sourceTexture = s->resolveTexture != nullptr ? s->resolveTexture : s->texture;
    auto takeByReference = [d](MTLTexture* texture) {
        // If the destination has an ID, its table entry must follow the new texture, or shaders
        // sampling by ID would still read the old one.
        MTLAssign(d->texture, texture);
        if (d->textureID.m_ID != 0)
            StoreTextureEntry(d->textureID.m_ID, texture);
    };
    if ((s->flags & kMetalSurfaceMemoryless) != 0)
    {
        takeByReference(sourceTexture);
        return;
    }
    if (s->samples > 1)
        if (MTLTexture* resolved = m_Context.GetResolveTexture(s))
        {
            takeByReference(resolved);
            return;
        }
    // Finishes the pass that may still be writing the source, and carries out a waiting clear, so
    // that the copy sees the final contents. A blit encoder could not be open beside it anyway.
    EndRenderPass(true);
    InitializeNeverRendered(*d);
    if (sourceTexture == nullptr || d->texture == nullptr)
        return;
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        blit->copyFromTexture(
            sourceTexture, 0, 0, MTLOrigin{0, 0, 0}, MTLSize{uint32_t(s->width), uint32_t(s->height), 1}, d->texture, 0, 0, MTLOrigin{0, 0, 0});
    m_Context.EndBlitEncoder();
}

// Copies the depth surface that is currently bound; the source handle is not consulted.
// EndRenderPass(true) keeps the targets, so the bound depth surface stays the same throughout.
void GfxDeviceMetalBase::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceMetal* d = AsMetal(destinationHandle.object);
    const RenderSurfaceMetal* depth = AsMetal(m_Targets.depth);
    if (d == nullptr)
        return;
    EndRenderPass(true);
    InitializeNeverRendered(*d);
    if (depth == nullptr || depth->texture == nullptr || d->texture == nullptr)
        return;
    // Only the area in use is copied: a surface 1920 wide that is currently scaled to 960 copies
    // 960 columns.
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        blit->copyFromTexture(depth->texture,
                              0,
                              0,
                              MTLOrigin{0, 0, 0},
                              MTLSize{uint32_t(ScaledWidth(depth)), uint32_t(ScaledHeight(depth)), 1},
                              d->texture,
                              0,
                              0,
                              MTLOrigin{0, 0, 0});
    m_Context.EndBlitEncoder();
}
