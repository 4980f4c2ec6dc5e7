/*
 * Opens and ends the encoders of a frame and commits their command buffers. Render passes and
 * blits go into the main command buffer, while tessellation compute can go into a second one that
 * is committed first. SetRenderTargets comes before a pass, since the targets decide the queue,
 * the store actions and whether a heap is in use. A commit asked for while a render encoder is
 * open waits until EndRenderPass. Fence pairs chain the encoders: each waits for the older fence
 * and signals the newer one.
 */
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

namespace
{
// The position in this table is the index that GetMetalClass takes, so entries can't be reordered
// without changing its callers.
const char* const kMetalClassNames[kMetalClassCount] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
    "MTLStageInputOutputDescriptor",
    "MTLHeapDescriptor",
    "MTLBufferLayoutDescriptor",
    "MTLAttributeDescriptor",
    "MTLCaptureManager",
};
const MTLClass* s_MetalClasses[kMetalClassCount] = {};

// The texture a render surface renders into, or nil.
MTLTexture* SurfaceTexture(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const RenderSurfaceMetal*>(surface)->texture : nullptr;
}
}

// Holds the names of the open debug groups as bare pointers, so a name must stay alive while it is
// on the stack. The list is made on first use and shared by the encoders of all contexts.
dynamic_array<const char*>& GetMetalDebugGroupStack()
{
    static dynamic_array<const char*> s_Stack(kMemDynamicArray);
    return s_Stack;
}

// Goes on after a missing class, so the others are still loaded, and returns false if at least one
// wasn't found.
bool LoadMetalClasses()
{
    bool all = true;
    for (int i = 0; i < kMetalClassCount; ++i)
    {
        s_MetalClasses[i] = MTLClassFromName(kMetalClassNames[i]);
        all = all && s_MetalClasses[i] != nullptr;
    }
    return all;
}

// Gives null for an index out of range, for a class that wasn't found, and before LoadMetalClasses
// has run.
const MTLClass* GetMetalClass(int index)
{
    return index >= 0 && index < kMetalClassCount ? s_MetalClasses[index] : nullptr;
}

// Picks the final action of a colour attachment whose choice was put off. With a resolve, a wish
// to store gives store and resolve, unless the texture is memoryless, which has no memory to store
// to and can just be resolved.
uint32_t ChooseDeferredColorStoreAction(uint8_t s, uint32_t storageMode, bool hasResolve)
{
    if (hasResolve)
    {
        if (storageMode == MTLStorageModeMemoryless || s == kGfxStoreActionDontCare)
            return MTLStoreActionMultisampleResolve;
        if (s == kGfxStoreActionStore || s == kGfxStoreActionStoreAndResolve)
            return MTLStoreActionStoreAndMultisampleResolve;
        return MTLStoreActionMultisampleResolve;
    }
    // Without a resolve this rests on the order of the enum: values up to StoreAndResolve store,
    // and later ones drop the contents.
    if (s <= kGfxStoreActionStoreAndResolve)
        return MTLStoreActionStore;
    return MTLStoreActionDontCare;
}

MetalCommandContext::MetalCommandContext() = default;

// Releases what is held without ending or committing anything, so work that should reach the GPU
// must be committed before.
MetalCommandContext::~MetalCommandContext()
{
    MTLRelease(m_Queue);
    MTLRelease(m_CommandBuffer);
    MTLRelease(m_ComputeCommandBuffer);
    if (m_Services.hasHeapsAndFences)
    {
        DropFences(m_FencesA);
        DropFences(m_FencesB);
    }
    DropFences(m_FencesC);
    MTLRelease(m_ParallelEncoder);
    MTLRelease(m_RenderEncoder);
    MTLRelease(m_ComputeEncoder);
    MTLRelease(m_BlitEncoder);
    MTLRelease(m_RenderPassDescriptor);
}

void MetalCommandContext::SetDevice(const MetalCommandContextServices& services)
{
    m_Services = services;
}

// Replaces any earlier callback. It runs at the end of each EndRenderPass, even when no encoder
// was open, and null turns it off.
void MetalCommandContext::SetEndOfPassCallback(EndOfPassCallback callback, void* userData)
{
    m_EndOfPass = callback;
    m_EndOfPassUserData = userData;
}

// The second queue is used just when VR asks for it and the first colour target is the back
// buffer. The service functions are optional, and without a main queue the result is null.
MTLCommandQueue* MetalCommandContext::ChooseQueue() const
{
    const bool backBuffer = m_Targets.colorCount > 0 && m_Targets.color[0] != nullptr && m_Targets.color[0]->backBuffer;
    if (m_Services.vrUsesSecondQueue != nullptr && m_Services.secondQueue != nullptr && m_Services.vrUsesSecondQueue() && backBuffer)
        return m_Services.secondQueue();
    return m_Services.mainQueue != nullptr ? m_Services.mainQueue() : nullptr;
}

// Slot 0 stands for the main command buffer and slot 1 for the compute one. It must run before the
// commit, since Metal takes no completion handlers afterwards.
void MetalCommandContext::AddGPUTimeHandler(MTLCommandBuffer* commandBuffer, int slot)
{
    if (m_Services.frameTimingStatsEnabled == nullptr || !m_Services.frameTimingStatsEnabled() || m_Services.storeGPUTime == nullptr)
        return;
    // The handler captures this copy and not the context, because it runs when the GPU is done,
    // possibly after the context is gone.
    void (*store)(int, double) = m_Services.storeGPUTime;
    // GPU times exist from OS 10.3; before, a command buffer reports 0 for both.
    const bool hasGPUTimes = IsMetalOSVersionAtLeast(10, 3, 0);
    commandBuffer->addCompletedHandler(
        [store, slot, hasGPUTimes](MTLCommandBuffer* buffer) { store(slot, hasGPUTimes ? buffer->GPUEndTime() - buffer->GPUStartTime() : 0.0); });
}

// Returns the main command buffer and moves to another queue when the targets call for it. With
// create false the result can be null.
MTLCommandBuffer* MetalCommandContext::GetCommandBuffer(bool create)
{
    MTLCommandQueue* queue = ChooseQueue();
    // A command buffer stays with the queue that made it, so a change of queue needs a new one.
    // While a render pass is open the old buffer can't be committed yet; it is marked for a later
    // commit and still returned.
    if (m_CommandBuffer != nullptr && queue != m_Queue)
    {
        if (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr)
            m_CommitAfterEncoder = true;
        else
            Commit(kWaitNone);
    }
    MTLAssign(m_Queue, queue);
    if (m_CommandBuffer == nullptr && create && m_Queue != nullptr)
    {
        m_CommandBuffer = m_Queue->commandBuffer();
        AddGPUTimeHandler(m_CommandBuffer, 0);
    }
    return m_CommandBuffer;
}

// Submits the compute buffer and then the main one, and applies the wait to each. Buffers that
// don't exist are skipped, so a call with nothing recorded does no harm.
void MetalCommandContext::Commit(WaitKind wait)
{
    // A command buffer can't be committed while one of its encoders is open.
    EndComputeEncoder();
    auto finish = [wait](MTLCommandBuffer* buffer) {
        if (wait == kWaitUntilScheduled)
            buffer->waitUntilScheduled();
        else if (wait == kWaitUntilCompleted)
            buffer->waitUntilCompleted();
    };
    if (m_ComputeCommandBuffer != nullptr)
    {
        // Goes first because the draws in the main buffer use what tessellation computed.
        m_ComputeCommandBuffer->commit();
        finish(m_ComputeCommandBuffer);
        MTLRelease(m_ComputeCommandBuffer);
        m_ComputeCommandBuffer = nullptr;
        if (FencesInUse())
            DropFences(m_FencesB);
    }
    if (m_CommandBuffer != nullptr)
    {
        // The main buffer takes its place in the queue here, while the compute buffer took its own
        // when it was made and so runs earlier.
        m_CommandBuffer->enqueue();
        m_CommandBuffer->commit();
        finish(m_CommandBuffer);
        MTLRelease(m_CommandBuffer);
        m_CommandBuffer = nullptr;
        if (FencesInUse())
            DropFences(m_FencesA);
        // The next main buffer starts without the heap flag, and SetRenderTargets raises it again
        // when a target lives in a heap.
        m_HeapFlag = false;
    }
}

// Commits at once, or leaves a mark while a pass is being encoded, since cutting the pass short
// would lose its open encoder.
void MetalCommandContext::RequestCommit()
{
    if (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr)
        m_CommitAfterEncoder = true;
    else
        Commit(kWaitNone);
}

// Shifts the pair by one. The first call gives newer F1 and no older fence, so the first encoder
// waits for nothing; the second gives newer F2 and older F1, so the second encoder waits for what
// the first one signals. Without a device or fence support the pair stays as it is.
void MetalCommandContext::MakeFence(FencePair& pair)
{
    if (!m_Services.hasHeapsAndFences || m_Services.device == nullptr)
        return;
    MTLRelease(pair.older);
    pair.older = pair.newer;
    pair.newer = m_Services.device->newFence();
}

void MetalCommandContext::DropFences(FencePair& pair)
{
    MTLRelease(pair.newer);
    MTLRelease(pair.older);
    pair.newer = pair.older = nullptr;
}

// The new fence is signalled by EndComputeEncoder, or after the vertex stage by EndRenderPass, as
// long as the heap flag is down.
void MetalCommandContext::MakeTessellationFence()
{
    MakeFence(m_FencesC);
}

// Debug groups belong to one encoder, so a new encoder has to open again the groups that are open
// at that moment.
void MetalCommandContext::OpenDebugGroups(MTLCommandEncoder* encoder)
{
    for (const char* name : GetMetalDebugGroupStack())
        encoder->pushDebugGroup(name);
}

// Before the encoder ends: an ended encoder takes no more calls.
void MetalCommandContext::CloseDebugGroups(MTLCommandEncoder* encoder)
{
    // Pops as many groups as the stack holds now, so the encoder must have had the same number
    // pushed for the two to balance.
    for (size_t i = 0; i < GetMetalDebugGroupStack().size(); ++i)
        encoder->popDebugGroup();
}

// Starts a pass on the main command buffer; EndRenderPass is its counterpart. Without a command
// buffer no encoder is made, but the descriptor is still kept until then.
void MetalCommandContext::BeginRenderEncoder(MTLRenderPassDescriptor* descriptor, bool parallel)
{
    // Kept beyond this call because SettleStoreActions and GetResolveTexture read the attachments
    // from it.
    MTLAssign(m_RenderPassDescriptor, descriptor);
    MTLCommandBuffer* commandBuffer = GetCommandBuffer(true);
    if (commandBuffer == nullptr)
        return;
    // A parallel encoder gets neither a fence nor debug groups here.
    if (parallel)
    {
        m_ParallelEncoder = commandBuffer->parallelRenderCommandEncoderWithDescriptor(descriptor);
        m_Parallel = true;
        return;
    }
    m_RenderEncoder = commandBuffer->renderCommandEncoderWithDescriptor(descriptor);
    if (m_RenderEncoder == nullptr)
        return;
    if (FencesInUse())
    {
        MakeFence(m_FencesA);
        // Both stages wait, since the vertex stage as well as the fragment stage may read what the
        // encoder before wrote.
        if (m_FencesA.older != nullptr)
            m_RenderEncoder->waitForFence(m_FencesA.older, MTLRenderStageVertex | MTLRenderStageFragment);
    }
    OpenDebugGroups(m_RenderEncoder);
}

// Gives a final action to the attachments whose store action was left unknown, which Metal
// requires before the encoder ends. Attachments with a known action are left alone.
void MetalCommandContext::SettleStoreActions()
{
    for (int i = 0; i < m_Targets.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
    {
        MTLRenderPassColorAttachmentDescriptor* attachment = m_RenderPassDescriptor->colorAttachments[i];
        if (attachment->storeAction != MTLStoreActionUnknown)
            continue;
        MTLTexture* texture = attachment->texture();
        // A missing texture counts as shared, which keeps the memoryless rule from applying to it.
        const uint32_t storageMode = texture != nullptr ? texture->storageMode() : MTLStorageModeShared;
        const uint32_t action = ChooseDeferredColorStoreAction(m_Targets.colorStoreAction[i], storageMode, m_AttachmentFlags[i] != 0);
        if (m_Parallel)
            m_ParallelEncoder->setColorStoreAction(action, uint32_t(i));
        else
            m_RenderEncoder->setColorStoreAction(action, uint32_t(i));
    }
    MTLRenderPassDepthAttachmentDescriptor* depth = m_RenderPassDescriptor->depthAttachment;
    if (depth->texture() != nullptr && depth->storeAction == MTLStoreActionUnknown)
    {
        // A resolve texture outranks the wish to drop the depth; without one the contents are
        // stored unless the targets say otherwise.
        uint32_t action = MTLStoreActionStore;
        if (depth->resolveTexture() != nullptr)
            action = MTLStoreActionMultisampleResolve;
        else if (m_Targets.depthStoreAction == kGfxStoreActionDontCare)
            action = MTLStoreActionDontCare;
        if (m_Parallel)
            m_ParallelEncoder->setDepthStoreAction(action);
        else
            m_RenderEncoder->setDepthStoreAction(action);
    }
    MTLRenderPassStencilAttachmentDescriptor* stencil = m_RenderPassDescriptor->stencilAttachment;
    if (stencil->texture() != nullptr && stencil->storeAction == MTLStoreActionUnknown)
    {
        // Stencil follows the depth's store action, as the targets carry one setting for both, and
        // it has no resolve case.
        const uint32_t action = m_Targets.depthStoreAction == kGfxStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
        if (m_Parallel)
            m_ParallelEncoder->setStencilStoreAction(action);
        else
            m_RenderEncoder->setStencilStoreAction(action);
    }
}

// Ends the pass in a fixed order: compute encoder, store actions, fences, debug groups, the
// encoder itself, then a commit that was put off. It can be called without an open encoder; the
// pending clear is then still reset and the callback still runs.
void MetalCommandContext::EndRenderPass()
{
    EndComputeEncoder();
    // Must happen while the encoder is open and the descriptor is still held.
    if (m_Services.defersStoreActions && m_RenderPassDescriptor != nullptr && (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr))
        SettleStoreActions();
    MTLRelease(m_RenderPassDescriptor);
    m_RenderPassDescriptor = nullptr;
    if (m_Parallel)
    {
        if (m_ParallelEncoder != nullptr)
        {
            m_ParallelEncoder->endEncoding();
            m_ParallelEncoder->release();
            m_ParallelEncoder = nullptr;
        }
        m_Parallel = false;
    }
    else if (m_RenderEncoder != nullptr)
    {
        if (m_Services.hasHeapsAndFences)
        {
            if (m_HeapFlag)
            {
                // The next encoder that shifts this pair finds this fence as its older one and
                // waits for it.
                if (m_FencesA.newer != nullptr)
                    m_RenderEncoder->updateFence(m_FencesA.newer, MTLRenderStageVertex | MTLRenderStageFragment);
            }
            else if (m_FencesC.newer != nullptr)
            {
                // Signalled as soon as the vertex stage is done, without waiting for the
                // fragments. Moving it to the older place keeps a later pass from signalling it
                // again.
                m_RenderEncoder->updateFence(m_FencesC.newer, MTLRenderStageVertex);
                MTLRelease(m_FencesC.older);
                m_FencesC.older = m_FencesC.newer;
                m_FencesC.newer = nullptr;
            }
        }
        CloseDebugGroups(m_RenderEncoder);
        m_RenderEncoder->endEncoding();
        m_RenderEncoder->release();
        m_RenderEncoder = nullptr;
        if (m_CommitAfterEncoder)
        {
            // The encoder has ended and its pointer is null by now, so the commit is allowed.
            Commit(kWaitNone);
            m_CommitAfterEncoder = false;
        }
    }
    ResetPendingClear();
    // Comes last, so the callback finds the pass fully closed.
    if (m_EndOfPass != nullptr)
        m_EndOfPass(m_EndOfPassUserData);
}

// An encoder that is already open is returned whatever command buffer is passed; the argument
// counts just when a new one is made. With a null buffer and no open encoder the result is null.
MTLComputeCommandEncoder* MetalCommandContext::GetComputeEncoder(MTLCommandBuffer* commandBuffer)
{
    if (m_ComputeEncoder == nullptr && commandBuffer != nullptr)
    {
        m_ComputeEncoder = commandBuffer->computeCommandEncoder();
        if (FencesInUse())
        {
            FencePair& pair = commandBuffer == m_ComputeCommandBuffer ? m_FencesB : m_FencesA;
            MakeFence(pair);
            if (pair.older != nullptr)
                m_ComputeEncoder->waitForFence(pair.older);
        }
        OpenDebugGroups(m_ComputeEncoder);
    }
    return m_ComputeEncoder;
}

// Returns the open compute encoder or starts one on the separate compute buffer, so compute work
// can be recorded while a render pass is open on the main buffer. It gives null until
// GetCommandBuffer has chosen a queue.
MTLComputeCommandEncoder* MetalCommandContext::GetTessellationComputeEncoder()
{
    if (m_ComputeEncoder != nullptr)
        return m_ComputeEncoder;
    if (m_ComputeCommandBuffer == nullptr)
    {
        if (m_Queue == nullptr)
            return nullptr;
        m_ComputeCommandBuffer = m_Queue->commandBuffer();
        // Reserves the place in the queue at once, ahead of a main buffer that is enqueued at its
        // commit.
        m_ComputeCommandBuffer->enqueue();
        AddGPUTimeHandler(m_ComputeCommandBuffer, 1);
    }
    m_ComputeEncoder = m_ComputeCommandBuffer->computeCommandEncoder();
    if (FencesInUse())
    {
        MakeFence(m_FencesB);
        if (m_FencesB.older != nullptr)
            m_ComputeEncoder->waitForFence(m_FencesB.older);
        if (m_FencesA.newer != nullptr)
        {
            m_ComputeEncoder->waitForFence(m_FencesA.newer);
            if (m_RenderEncoder != nullptr && m_FencesB.newer != nullptr)
                m_RenderEncoder->waitForFence(m_FencesB.newer, MTLRenderStageVertex | MTLRenderStageFragment);
        }
    }
    return m_ComputeEncoder;
}

// Does nothing without an open encoder, so Commit and EndRenderPass call it without checking.
// Fences are signalled before endEncoding, because an ended encoder takes no more calls.
void MetalCommandContext::EndComputeEncoder()
{
    if (m_ComputeEncoder == nullptr)
        return;
    if (m_Services.hasHeapsAndFences)
    {
        if (m_HeapFlag)
        {
            FencePair& pair = m_ComputeCommandBuffer != nullptr ? m_FencesB : m_FencesA;
            if (pair.newer != nullptr)
                m_ComputeEncoder->updateFence(pair.newer);
        }
        else if (m_FencesC.newer != nullptr)
            m_ComputeEncoder->updateFence(m_FencesC.newer);
    }
    CloseDebugGroups(m_ComputeEncoder);
    m_ComputeEncoder->endEncoding();
    m_ComputeEncoder->release();
    m_ComputeEncoder = nullptr;
}

// Keeps one blit encoder open across calls. Commit and BeginRenderEncoder don't end it, and Metal
// allows one open encoder per command buffer, so EndBlitEncoder must be called before either of
// them.
MTLBlitCommandEncoder* MetalCommandContext::GetBlitEncoder()
{
    if (m_BlitEncoder != nullptr)
        return m_BlitEncoder;
    MTLCommandBuffer* commandBuffer = GetCommandBuffer(true);
    if (commandBuffer == nullptr)
        return nullptr;
    m_BlitEncoder = commandBuffer->blitCommandEncoder();
    if (FencesInUse())
    {
        // Uses the same pair as the render encoders, so blits and passes on the main buffer wait
        // for each other in the order they were recorded.
        MakeFence(m_FencesA);
        if (m_FencesA.older != nullptr)
            m_BlitEncoder->waitForFence(m_FencesA.older);
    }
    OpenDebugGroups(m_BlitEncoder);
    return m_BlitEncoder;
}

void MetalCommandContext::EndBlitEncoder()
{
    if (m_BlitEncoder == nullptr)
        return;
    if (FencesInUse() && m_FencesA.newer != nullptr)
        m_BlitEncoder->updateFence(m_FencesA.newer);
    CloseDebugGroups(m_BlitEncoder);
    m_BlitEncoder->endEncoding();
    m_BlitEncoder->release();
    m_BlitEncoder = nullptr;
}

// Stores the targets and raises the heap flag if one of their textures was made from a heap. The
// flag isn't lowered by later targets: once up, it stays until the main command buffer is
// committed.
void MetalCommandContext::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    m_Targets = setup;
    if (m_HeapFlag || !m_Services.hasHeapsAndFences)
        return;
    bool inHeap = false;
    for (int i = 0; i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        if (MTLTexture* texture = SurfaceTexture(setup.color[i]))
            inHeap = inHeap || texture->heap() != nullptr;
    if (MTLTexture* texture = SurfaceTexture(setup.depth))
        inHeap = inHeap || texture->heap() != nullptr;
    m_HeapFlag = inHeap;
}

// Marks each colour slot that holds the surface. A value other than 0 makes SettleStoreActions
// treat the slot as having a resolve; a surface that isn't a target changes nothing.
void MetalCommandContext::SetAttachmentFlag(const RenderSurfaceMetal* surface, uint8_t flag)
{
    for (int i = 0; i < m_Targets.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        if (m_Targets.color[i] == surface)
            m_AttachmentFlags[i] = flag;
}

// Gives an answer just between the start and the end of a pass, while the descriptor is held;
// otherwise, or for a surface that isn't a colour target, the result is null.
MTLTexture* MetalCommandContext::GetResolveTexture(const RenderSurfaceMetal* surface) const
{
    if (m_RenderPassDescriptor == nullptr)
        return nullptr;
    for (int i = 0; i < m_Targets.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        if (m_Targets.color[i] == surface)
            return m_RenderPassDescriptor->colorAttachments[i]->resolveTexture();
    return nullptr;
}

// Replaces a clear that was still waiting instead of merging with it, so the flags must name all
// the parts wanted.
void MetalCommandContext::SetPendingClear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    m_PendingClear.flags = flags;
    for (int i = 0; i < 4; ++i)
        m_PendingClear.color[i] = color[i];
    m_PendingClear.depth = depth;
    m_PendingClear.stencil = stencil;
    m_PendingClear.pending = true;
}

void MetalCommandContext::ResetPendingClear()
{
    m_PendingClear = PendingClear();
}
