// Render passes on the Metal device: a pass becomes one set of render targets (its colour
// attachments in order, its depth attachment) with the attachments' actions and clear values, and
// each subpass a remapping of the colour outputs and inputs that framebuffer fetch reads; the
// command buffer may be split at the pass boundary. Also the labels of textures and the debug
// groups the profiler opens on the encoders.
#include <algorithm>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// The signed fields of an attachment's packed target word.
int32_t SignedField(uint32_t word, int shift, int bits)
{
    const uint32_t field = (word >> shift) & ((1u << bits) - 1);
    const uint32_t sign = 1u << (bits - 1);
    return int32_t(field ^ sign) - int32_t(sign);
}

void SetNibble(uint32_t& map, uint32_t element, uint32_t value)
{
    map |= (value & 0xF) << (4 * element);
}
}

uint64_t ComputeMetalAttachmentRemap(const GfxRenderPassSubPass& subPass, uint32_t depthIndex)
{
    uint32_t outputs = 0, inputs = 0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        uint32_t c = i;
        if (i < subPass.colors.size())
        {
            c = uint32_t(subPass.colors[i]);
            if (c > depthIndex)
                c -= 1;
        }
        SetNibble(outputs, i, c);
        uint32_t input = i;
        if (i < subPass.inputs.size())
        {
            input = uint32_t(subPass.inputs[i]);
            if (input == depthIndex)
                input = 7;
            if (input > depthIndex)
                input -= 1;
        }
        SetNibble(inputs, i, input);
    }
    return (uint64_t(outputs) << 32) | inputs;
}

void GfxDeviceMetalBase::BeginRenderPassImpl(const GfxRenderPassSetup& pass)
{
    GfxRenderTargetSetup setup;
    setup.cubeFace = 0;
    float clearColors[GfxRenderTargetSetup::kMaxColorTargets][4] = {};
    float clearDepth = 0.0f;
    int32_t clearStencil = 0;
    uint32_t depthIndex = kMetalNoDepthAttachment;
    for (size_t j = 0; j < pass.attachments.size(); ++j)
    {
        const GfxRenderPassAttachment& attachment = pass.attachments[j];
        if (int32_t(j) == pass.depthAttachment)
        {
            setup.depth = attachment.surface;
            setup.depthLoadAction = uint8_t(attachment.loadAction);
            setup.depthStoreAction = uint8_t(attachment.storeAction);
            clearDepth = attachment.ClearDepth();
            clearStencil = attachment.ClearStencil();
            depthIndex = uint32_t(j);
            continue;
        }
        if (setup.colorCount >= GfxRenderTargetSetup::kMaxColorTargets)
            continue;
        const int32_t slot = setup.colorCount++;
        setup.color[slot] = attachment.surface;
        setup.colorLoadAction[slot] = uint8_t(attachment.loadAction);
        setup.colorStoreAction[slot] = uint8_t(attachment.storeAction);
        std::copy(attachment.clearValue, attachment.clearValue + 4, clearColors[slot]);
    }
    m_Context.SetDepthAttachmentIndex(depthIndex);
    if (!pass.attachments.empty())
    {
        const uint32_t word = pass.attachments[0].target;
        setup.mipLevel = SignedField(word, 20, 8);
        setup.cubeFace = SignedField(word, 28, 4);
        setup.depthSlice = SignedField(word, 0, 20);
    }
    ++MutableFrameStats().counters.renderTargetChanges;
    SwitchTargets(setup);
    std::copy(&clearColors[0][0], &clearColors[0][0] + sizeof(clearColors) / sizeof(float), &m_TargetClearColors[0][0]);
    m_TargetClearDepth = clearDepth;
    m_TargetClearStencil = clearStencil;
    SplitCommandBuffer();
    NextSubPassImpl();
}

void GfxDeviceMetalBase::NextSubPassImpl()
{
    const GfxRenderPassState& state = GetRenderPassState();
    if (state.subPassIndex < 0 || size_t(state.subPassIndex) >= state.subPasses.size())
        return;
    m_Context.SetAttachmentRemap(ComputeMetalAttachmentRemap(state.subPasses[state.subPassIndex], m_Context.GetDepthAttachmentIndex()));
}

// Resolves are the store actions' work: the device layer's resolve at the end of a pass is not run.
void GfxDeviceMetalBase::EndRenderPassImpl()
{
    m_Context.SetAttachmentRemap(kMetalNoAttachmentRemap);
}

void GfxDeviceMetalBase::SplitCommandBuffer()
{
    if (GetGraphicsCaps().metal.splitsCommandBuffers)
        m_Context.RequestCommit();
}

void GfxDeviceMetalBase::SetTextureName(TextureID texture, const char* name)
{
    const TextureEntryMetal* entry = GetTextureEntryMetal(texture.m_ID);
    if (entry == nullptr || entry->texture == nullptr || name == nullptr)
        return;
    LabelSurfaceTexture(entry->texture, entry->resolveTexture, name);
}

namespace
{
MTLCommandEncoder* OpenEncoder(MetalCommandContext& context)
{
    if (MTLRenderCommandEncoder* render = context.GetRenderEncoder())
        return render;
    if (MTLComputeCommandEncoder* compute = context.GetOpenComputeEncoder())
        return compute;
    return context.GetOpenBlitEncoder();
}
}

void GfxDeviceMetalBase::PushDebugGroup(const ProfilerMarker& marker)
{
    const char* name = marker.GetName() != nullptr ? marker.GetName() : "";
    GetMetalDebugGroupStack().push_back(name);
    if (MTLCommandEncoder* encoder = OpenEncoder(m_Context))
        encoder->pushDebugGroup(name);
}

void GfxDeviceMetalBase::PopDebugGroup()
{
    // Unbalanced pops are the caller's fault; an empty stack is left alone.
    if (GetMetalDebugGroupStack().empty())
        return;
    GetMetalDebugGroupStack().pop_back();
    if (MTLCommandEncoder* encoder = OpenEncoder(m_Context))
        encoder->popDebugGroup();
}
