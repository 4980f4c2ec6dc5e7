// Render-target switches with their checks, the row flip of top-origin targets, and the base
// emulation of render passes: each subpass becomes a render-target switch with its derived load
// and store actions, a clear and the frame-buffer-fetch inputs; the pass's end resolves
// multisampled attachments.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The colour slots and the input list share this limit. It also sizes the local inputs array in
// NextSubPassImpl, so the size check in BeginRenderPass is what keeps that array within bounds.
constexpr int kMaxSubPassAttachments = GfxRenderTargetSetup::kMaxColorTargets;

// Negative indices fail as well, so a caller for which -1 means "no attachment" has to test for
// that first.
bool IsAttachmentIndex(const GfxRenderPassSetup& setup, int32_t index)
{
    return index >= 0 && size_t(index) < setup.attachments.size();
}

// Both actions give up what the surface held before, which is only right at the attachment's first
// use in a pass.
bool IsClearOrDontCare(int32_t loadAction)
{
    return loadAction == kGfxLoadActionClear || loadAction == kGfxLoadActionDontCare;
}

bool IsResolve(int32_t storeAction)
{
    return storeAction == kGfxStoreActionResolve || storeAction == kGfxStoreActionStoreAndResolve;
}

// Where an attachment is used across the pass.
struct AttachmentSpan
{
    // Starts above any real subpass index, so std::min takes the first use, and an attachment
    // never written stays "not used earlier" for DeriveLoad.
    int32_t first = 134217727;
    int32_t last = 0;
    // Holds for the whole pass and doesn't say which subpass reads the attachment, so DeriveStore
    // keeps the contents after every subpass that writes it.
    bool usedAsInput = false;
};

// Turns a clear or don't-care into a load once an earlier subpass has used the attachment. With
// Clear and first = 0, subpass 0 clears and subpass 1 loads; clearing again would wipe what
// subpass 0 drew. An explicit load passes through unchanged.
uint8_t DeriveLoad(int32_t loadAction, const AttachmentSpan& span, int32_t subPass)
{
    if (IsClearOrDontCare(loadAction) && span.first < subPass)
        return kGfxLoadActionLoad;
    return uint8_t(loadAction);
}

// Resolving actions become a plain store, because the resolve itself waits for EndRenderPassImpl
// and needs the samples kept until then. A don't-care becomes a store while something may still
// need the contents: with last = 1 and no input use, subpass 0 stores and subpass 1 may discard.
uint8_t DeriveStore(int32_t storeAction, const AttachmentSpan& span, int32_t subPass)
{
    if (IsResolve(storeAction))
        return kGfxStoreActionStore;
    if (storeAction == kGfxStoreActionDontCare && (span.last > subPass || span.usedAsInput))
        return kGfxStoreActionStore;
    return uint8_t(storeAction);
}
}

// Mirrors the rectangle vertically in place, leaving x and width alone. On a surface 100 high, y
// 10 with height 30 gives bottom 90 and top 60, so the result is y 60, height 30. A null surface
// or one that isn't flipped leaves the rectangle as it was.
void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect)
{
    if (surface == nullptr || (!surface->backBuffer && (surface->flags & kSurfaceFlagFlipped) == 0))
        return;
    const int32_t bottom = int32_t(surface->height) - rect.y;
    const int32_t top = bottom - rect.height;
    // Taking the smaller edge as y lets a negative height work: y 10 with height -20 gives edges
    // 90 and 110, so y 90, height 20. A part below zero is cut off: y 90 with height 20 gives
    // edges 10 and -10, so y 0, height 10. The outer max turns a rectangle wholly below zero into
    // an empty one.
    const int32_t y = std::max(0, std::min(top, bottom));
    rect.height = std::max(0, std::max(top, bottom) - y);
    rect.y = y;
}

// All checks come before the first write to a member, so a refused setup leaves the previous
// target element and the dirty flag untouched. No colour targets and a null depth are both
// accepted.
void GfxDevice::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // Every slot below the count is read as a surface: an empty one or a count beyond the slots
    // is refused rather than read.
    if (setup.colorCount < 0 || setup.colorCount > GfxRenderTargetSetup::kMaxColorTargets)
    {
        ErrorString("SetRenderTargets: Invalid color render target count");
        return;
    }
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] == nullptr)
        {
            ErrorString("SetRenderTargets: Color render target surface == NULL");
            return;
        }
        if (!setup.color[i]->colorSurface)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    // The element is recorded before the backend call, so SetRenderTargetsImpl already finds the
    // new values in m_RenderPass.
    m_RenderPass.cubeFace = setup.cubeFace;
    m_RenderPass.mipLevel = setup.mipLevel;
    m_RenderPass.depthSlice = setup.depthSlice;
    m_State.stateDirty = true;
    SetRenderTargetsImpl(setup);
}

// Only checks the setup and changes no device state. It stops at the first problem, so a refused
// setup logs one message. Later code indexes attachments and dereferences their surfaces without
// testing again, relying on this having returned true.
bool BeginRenderPass(const GfxRenderPassSetup& setup)
{
    if (setup.attachments.empty())
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return false;
    }
    if (setup.subPasses.empty())
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return false;
    }
    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    int32_t referenceSamples = 0;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = setup.attachments[i].surface;
        if (surface == nullptr)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return false;
        }
        // The reference is the first surface with a known size. Given 0x0, 1024x768 and 512x384,
        // the second replaces the first as reference and the third is reported as attachment 2.
        // The sample count is taken from the same surface.
        if (i == 0 || referenceWidth == 0 || referenceHeight == 0)
        {
            referenceWidth = surface->width;
            referenceHeight = surface->height;
            referenceSamples = surface->samples;
            continue;
        }
        // A surface without a size is compared neither by resolution nor by sample count.
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (surface->width != referenceWidth || surface->height != referenceHeight)
        {
            VZ_REPORT(kModeError,
                      "BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d",
                      referenceWidth,
                      referenceHeight,
                      int(surface->width),
                      int(surface->height),
                      int(i));
            return false;
        }
        if (surface->samples != referenceSamples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return false;
        }
    }
    // -1 means the pass has no depth. The range test has to come before the surface is read; the
    // surface itself is known not to be null after the loop above.
    if (setup.depthAttachment != -1)
    {
        if (!IsAttachmentIndex(setup, setup.depthAttachment))
        {
            ErrorString("BeginRenderPass: Depth attachment index out of range");
            return false;
        }
        if (setup.attachments[setup.depthAttachment].surface->colorSurface)
        {
            ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
            return false;
        }
    }
    for (const GfxRenderPassSubPass& subPass : setup.subPasses)
    {
        // A subpass becomes one render-target switch of at most eight colours, and there are
        // eight input names: larger subpasses are refused, not cut.
        if (subPass.colors.size() > size_t(kMaxSubPassAttachments) || subPass.inputs.size() > size_t(kMaxSubPassAttachments))
        {
            ErrorString("BeginRenderPass: A subpass uses more than 8 color or input attachments");
            return false;
        }
        // Inputs are checked for range alone, so colour and depth surfaces can both be read as
        // inputs.
        for (int32_t index : subPass.inputs)
        {
            if (!IsAttachmentIndex(setup, index))
            {
                ErrorString("BeginRenderPass: Attachment index out of range");
                return false;
            }
        }
        for (int32_t index : subPass.colors)
        {
            if (!IsAttachmentIndex(setup, index))
            {
                ErrorString("BeginRenderPass: Attachment index out of range");
                return false;
            }
            if (!setup.attachments[index].surface->colorSurface)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return false;
            }
        }
    }
    return true;
}

// On a refused setup nothing is stored and subPassIndex isn't touched, so with no pass open, later
// NextSubPass and EndRenderPass calls report that they are outside one.
void GfxDevice::BeginRenderPassCommon(const GfxRenderPassSetup& setup)
{
    if (!BeginRenderPass(setup))
        return;
    m_RenderPass.subPasses = setup.subPasses;
    m_RenderPass.attachments = setup.attachments;
    m_RenderPass.depthAttachment = setup.depthAttachment;
    // Has to be set before BeginRenderPassImpl, whose base version starts the first subpass
    // through NextSubPassImpl, and that reads this index.
    m_RenderPass.subPassIndex = 0;
    BeginRenderPassImpl(setup);
}

void GfxDevice::NextSubPass()
{
    if (m_RenderPass.subPassIndex == -1)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // Advances before the range test, so NextSubPassImpl sees the new index. Going past the end
    // leaves the index there; as it isn't -1, EndRenderPass still works.
    ++m_RenderPass.subPassIndex;
    if (size_t(m_RenderPass.subPassIndex) < m_RenderPass.subPasses.size())
        NextSubPassImpl();
    else
        ErrorString("NextSubPass: Already at the last subpass");
}

void GfxDevice::EndRenderPass()
{
    if (m_RenderPass.subPassIndex == -1)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    EndRenderPassImpl();
    // Reset only after the hook, so the pass still counts as open while EndRenderPassImpl runs.
    m_RenderPass.subPassIndex = -1;
}

// Works in two sweeps, because a subpass's store action depends on later subpasses: the first
// gathers each attachment's span over the whole pass, the second derives the actions for every
// subpass. It then enters subpass 0.
void GfxDevice::BeginRenderPassImpl(const GfxRenderPassSetup& setup)
{
    const int32_t subPassCount = int32_t(setup.subPasses.size());
    dynamic_array<AttachmentSpan> spans(setup.attachments.size(), AttachmentSpan(), kMemTempAlloc);
    if (setup.depthAttachment != -1)
    {
        // Depth is bound in every subpass without being listed, so its span covers the whole pass.
        // With two subpasses, a cleared depth is cleared in the first and loaded in the second.
        spans[setup.depthAttachment].first = 0;
        spans[setup.depthAttachment].last = subPassCount - 1;
    }
    for (int32_t i = 0; i < subPassCount; ++i)
    {
        for (int32_t index : setup.subPasses[i].inputs)
            spans[index].usedAsInput = true;
        for (int32_t index : setup.subPasses[i].colors)
        {
            spans[index].first = std::min(spans[index].first, i);
            spans[index].last = std::max(spans[index].last, i);
        }
    }
    // Emptied first so that no entry carries over actions from an earlier pass.
    m_RenderPass.actions.clear();
    m_RenderPass.actions.resize_initialized(subPassCount);
    for (int32_t i = 0; i < subPassCount; ++i)
    {
        GfxSubPassActions& actions = m_RenderPass.actions[i];
        const dynamic_array<int32_t>& colors = setup.subPasses[i].colors;
        for (size_t c = 0; c < colors.size(); ++c)
        {
            const GfxRenderPassAttachment& attachment = setup.attachments[colors[c]];
            actions.colorLoad[c] = DeriveLoad(attachment.loadAction, spans[colors[c]], i);
            actions.colorStore[c] = DeriveStore(attachment.storeAction, spans[colors[c]], i);
        }
        if (setup.depthAttachment != -1)
        {
            const GfxRenderPassAttachment& depth = setup.attachments[setup.depthAttachment];
            actions.depthLoad = DeriveLoad(depth.loadAction, spans[setup.depthAttachment], i);
            actions.depthStore = DeriveStore(depth.storeAction, spans[setup.depthAttachment], i);
        }
    }
    NextSubPassImpl();
}

// Sets up the subpass at subPassIndex from the stored pass and the derived actions, so both must
// be in place and the index within range.
void GfxDevice::NextSubPassImpl()
{
    const int32_t index = m_RenderPass.subPassIndex;
    const GfxRenderPassSubPass& subPass = m_RenderPass.subPasses[index];
    const GfxSubPassActions& actions = m_RenderPass.actions[index];

    GfxRenderTargetSetup setup;
    setup.flags = 32;
    setup.colorCount = int32_t(subPass.colors.size());
    uint32_t clearFlags = 0;
    ColorRGBAf clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    float clearDepth = 1.0f;
    int32_t clearStencil = 0;
    for (size_t c = 0; c < subPass.colors.size(); ++c)
    {
        const GfxRenderPassAttachment& attachment = m_RenderPass.attachments[subPass.colors[c]];
        setup.color[c] = attachment.surface;
        setup.colorLoadAction[c] = actions.colorLoad[c];
        setup.colorStoreAction[c] = actions.colorStore[c];
        // The setup holds a single mip, face and slice for all targets, and the first colour
        // attachment supplies them. A subpass without colours keeps the setup's initial values.
        if (c == 0)
        {
            setup.mipLevel = attachment.MipLevel();
            setup.cubeFace = attachment.CubeFace();
            setup.depthSlice = attachment.DepthSlice();
        }
        if (actions.colorLoad[c] == kGfxLoadActionClear)
        {
            clearFlags |= 1;
            clearColor = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2], attachment.clearValue[3]);
        }
    }
    if (m_RenderPass.depthAttachment != -1)
    {
        const GfxRenderPassAttachment& depth = m_RenderPass.attachments[m_RenderPass.depthAttachment];
        setup.depth = depth.surface;
        setup.depthLoadAction = actions.depthLoad;
        setup.depthStoreAction = actions.depthStore;
        if (actions.depthLoad == kGfxLoadActionClear)
        {
            // Depth and stencil are cleared together. With a colour clear in the same subpass the
            // flags become 1 | 6 = 7, and one Clear call does both.
            clearFlags |= 6;
            clearDepth = depth.ClearDepth();
            clearStencil = depth.ClearStencil();
        }
        if (subPass.readOnlyDepth)
            setup.flags |= GfxRenderTargetSetup::kFlagReadOnlyDepth;
    }
    // The switch has to come before the clear, which acts on the targets then bound.
    SetRenderTargets(setup);
    if (clearFlags != 0)
        Clear(clearFlags, clearColor, clearDepth, clearStencil);
    if (!subPass.inputs.empty())
    {
        const RenderSurfaceBase* inputs[kMaxSubPassAttachments];
        // Slot k gets the k-th listed input, so the order of the subpass's input list matters.
        // Only the filled slots are covered by the count passed on.
        for (size_t k = 0; k < subPass.inputs.size(); ++k)
            inputs[k] = m_RenderPass.attachments[subPass.inputs[k]].surface;
        SetFrameBufferInputs(inputs, int32_t(subPass.inputs.size()));
    }
}

// Goes by the attachments' declared store actions, since the derived ones have turned every
// resolve into a store. A failing attachment is logged and the loop carries on with the next.
void GfxDevice::EndRenderPassImpl()
{
    for (const GfxRenderPassAttachment& attachment : m_RenderPass.attachments)
    {
        if (!IsResolve(attachment.storeAction))
            continue;
        RenderSurfaceBase* surface = attachment.surface;
        // The pointers are tested before the sample count, so a surface lacking a target gets that
        // message whatever its sample count.
        if (surface == nullptr || surface->resolveTarget == nullptr)
            ErrorString("Error: Attempting to resolve render surface with no resolve target specified.");
        else if (surface->samples <= 1)
            ErrorString("Error: Attempting to resolve a render surface that isn't antialiased.");
        else if (surface->colorSurface)
            ResolveColorSurface(RenderSurfaceHandle{surface}, RenderSurfaceHandle{surface->resolveTarget});
        else
            ResolveDepthIntoTexture(RenderSurfaceHandle{surface}, RenderSurfaceHandle{surface->resolveTarget});
    }
}
