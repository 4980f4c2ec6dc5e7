/*
 * Drives the command context against a Metal device object that keeps a text log per command
 * buffer and a list of validation errors, so encoder order, fences and store actions can be
 * checked as lines of text. The fixture makes the device and two queues, and each of its tests
 * builds its own context from the fixture's services. Those services are plain function pointers,
 * so their lambdas capture nothing and reach the queues, switches and recorded GPU times through
 * file-level statics. A test flips a static or a services field, asks the context for encoders,
 * then reads back logs, statuses and getters.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

namespace
{
MTLCommandQueue* s_MainQueue = nullptr;
MTLCommandQueue* s_SecondQueue = nullptr;
bool s_VRWantsSecondQueue = false;
bool s_FrameTimingStats = false;
// Each entry is the slot and the seconds passed to storeGPUTime. It is read only after a commit
// that waits for completion, because the callback runs on the GPU's thread.
std::vector<std::pair<int, double>> s_GPUTimes;

// A context over a device whose command buffers run at commit.
class MetalCommandContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new MTLDevice("Context GPU");
        // A buffer has completed by the time its commit returns, even without a wait. The tests
        // that expect a Completed status after RequestCommit or a queue change depend on this.
        m_Device->setExecutesAtCommit(true);
        s_MainQueue = m_Device->newCommandQueue();
        s_SecondQueue = m_Device->newCommandQueue();
        // The statics outlive a test, so they are set back here; otherwise one test's switches
        // would carry into the next.
        s_VRWantsSecondQueue = false;
        s_FrameTimingStats = false;
        s_GPUTimes.clear();
        m_Services.device = m_Device;
        m_Services.mainQueue = [] { return s_MainQueue; };
        m_Services.secondQueue = [] { return s_SecondQueue; };
        m_Services.frameTimingStatsEnabled = [] { return s_FrameTimingStats; };
        m_Services.storeGPUTime = [](int slot, double seconds) { s_GPUTimes.emplace_back(slot, seconds); };
        // Both switches are on by default. A test that needs one off changes a copy of the
        // services, as the heap test does.
        m_Services.hasHeapsAndFences = true;
        m_Services.defersStoreActions = true;
    }
    void TearDown() override
    {
        // The group stack is process-wide, so names left on it would be opened by the encoders of
        // later tests.
        GetMetalDebugGroupStack().clear();
        // The contexts are locals of the test bodies and are gone by now, so the textures, queues
        // and device are released after their last user.
        for (RenderSurfaceMetal& surface : m_Surfaces)
        {
            MTLRelease(surface.texture);
            MTLRelease(surface.resolveTexture);
        }
        s_MainQueue->release();
        s_SecondQueue->release();
        m_Device->release();
    }

    // The caller owns the returned texture: it either goes into m_Surfaces, which TearDown
    // releases, or the test releases it. More than one sample also needs the multisample texture
    // type, so 4 samples gives a 2D multisample texture and 1 a plain 2D one.
    MTLTexture* NewTexture(uint32_t samples, MTLHeap* heap = nullptr)
    {
        MTLTextureDescriptor* d = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, false);
        d->sampleCount = samples;
        d->textureType = samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
        d->usage = MTLTextureUsageRenderTarget;
        MTLTexture* texture = heap != nullptr ? heap->newTextureWithDescriptor(d) : m_Device->newTextureWithDescriptor(d);
        d->release();
        return texture;
    }

    // A pass over the surface's texture with the store action left to the end of the encoder.
    MTLRenderPassDescriptor* DeferredPass(RenderSurfaceMetal& color, MTLTexture* depth, MTLTexture* depthResolve)
    {
        // The caller releases the pass. Metal wants a store action of Unknown replaced before the
        // encoder ends, which is the work these passes leave to the context.
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments[0]->setTexture(color.texture);
        pass->colorAttachments[0]->setResolveTexture(color.resolveTexture);
        pass->colorAttachments[0]->storeAction = MTLStoreActionUnknown;
        pass->depthAttachment->setTexture(depth);
        pass->depthAttachment->setResolveTexture(depthResolve);
        pass->depthAttachment->storeAction = MTLStoreActionUnknown;
        return pass;
    }

    GfxRenderTargetSetup Targets(RenderSurfaceMetal* color, uint8_t store)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.colorStoreAction[0] = store;
        return setup;
    }

    // Compares whole lines, so an expected line has to carry its arguments exactly as logged.
    static bool Has(const std::vector<std::string>& log, const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }
    static size_t Count(const std::vector<std::string>& log, const std::string& line) { return size_t(std::count(log.begin(), log.end(), line)); }

    MTLDevice* m_Device = nullptr;
    MetalCommandContextServices m_Services;
    RenderSurfaceMetal m_Surfaces[4];
};
}

// The whole log is compared, so an extra begin, a group opened twice or a missing pop fails the
// test. No heap target is set, so no fence lines appear either.
TEST_F(MetalCommandContextTest, ABlitEncoderAskedForTwiceIsOneEncoderThatOpensTheStackedGroupsOnce)
{
    MetalCommandContext context;
    context.SetDevice(m_Services);
    GetMetalDebugGroupStack().push_back("Frame");
    GetMetalDebugGroupStack().push_back("Camera.Render");
    MTLBlitCommandEncoder* blit = context.GetBlitEncoder();
    ASSERT_NE(nullptr, blit);
    EXPECT_EQ(blit, context.GetBlitEncoder());
    context.EndBlitEncoder();
    EXPECT_EQ(nullptr, context.GetOpenBlitEncoder());
    const std::vector<std::string> log = context.GetCurrentCommandBuffer()->log();
    EXPECT_EQ(std::vector<std::string>({"blit begin",
                                        "blit pushDebugGroup Frame",
                                        "blit pushDebugGroup Camera.Render",
                                        "blit popDebugGroup",
                                        "blit popDebugGroup",
                                        "blit endEncoding"}),
              log);
    context.Commit(MetalCommandContext::kWaitUntilCompleted);
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(MetalCommandContextTest, ASplitRequestDuringARenderEncoderCommitsRightAfterItEnds)
{
    MetalCommandContext context;
    context.SetDevice(m_Services);
    m_Surfaces[0].texture = NewTexture(1);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments[0]->setTexture(m_Surfaces[0].texture);
    pass->colorAttachments[0]->storeAction = MTLStoreActionStore;
    context.BeginRenderEncoder(pass, false);
    pass->release();
    // The extra reference keeps the buffer readable after the commit, when the context has let go
    // of it.
    MTLCommandBuffer* commandBuffer = MTLRetain(context.GetCurrentCommandBuffer());
    ASSERT_NE(nullptr, context.GetRenderEncoder());
    context.RequestCommit();
    // Still not enqueued: with a render encoder open, the request is only remembered.
    EXPECT_EQ(MTLCommandBufferStatusNotEnqueued, commandBuffer->status());
    EXPECT_TRUE(context.IsCommitAfterEncoderRequested());
    context.EndRenderPass();
    EXPECT_EQ(MTLCommandBufferStatusCompleted, commandBuffer->status());
    EXPECT_EQ(nullptr, context.GetCurrentCommandBuffer());
    EXPECT_FALSE(context.IsCommitAfterEncoderRequested());
    commandBuffer->release();

    // Without an open render encoder the request commits at once.
    context.GetCommandBuffer(true);
    context.RequestCommit();
    EXPECT_EQ(nullptr, context.GetCurrentCommandBuffer());
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

// One context makes both buffers and the static changes between them, so the setting has to be
// read again after SetDevice for the second half to pass.
TEST_F(MetalCommandContextTest, GPUTimesAreHandledOnlyWithFrameTimingStats)
{
    MetalCommandContext context;
    context.SetDevice(m_Services);
    context.GetCommandBuffer(true);
    context.Commit(MetalCommandContext::kWaitUntilCompleted);
    EXPECT_TRUE(s_GPUTimes.empty());

    s_FrameTimingStats = true;
    context.GetCommandBuffer(true);
    context.Commit(MetalCommandContext::kWaitUntilCompleted);
    // One buffer was committed with the setting on, so exactly one time arrives, in slot 0.
    ASSERT_EQ(1u, s_GPUTimes.size());
    EXPECT_EQ(0, s_GPUTimes[0].first);
    EXPECT_GE(s_GPUTimes[0].second, 0.0);
}

TEST_F(MetalCommandContextTest, StoreActionsLeftUnknownAreChosenWhenThePassEnds)
{
    MetalCommandContext context;
    context.SetDevice(m_Services);
    struct Case
    {
        uint8_t storeSetting;
        bool resolves;
        uint32_t colorAction;
    };
    // A resolving attachment resolves whatever its store setting: DontCare with a resolve texture
    // gives MultisampleResolve, and Store adds keeping the samples, giving
    // StoreAndMultisampleResolve. Without a resolve texture the setting maps straight across.
    for (const Case& c : {Case{kGfxStoreActionStore, false, MTLStoreActionStore},
                          Case{kGfxStoreActionDontCare, false, MTLStoreActionDontCare},
                          Case{kGfxStoreActionResolve, true, MTLStoreActionMultisampleResolve},
                          Case{kGfxStoreActionStore, true, MTLStoreActionStoreAndMultisampleResolve},
                          Case{kGfxStoreActionDontCare, true, MTLStoreActionMultisampleResolve}})
    {
        RenderSurfaceMetal& surface = m_Surfaces[0];
        // Frees the textures of the previous case; in the first case both are still unset.
        MTLRelease(surface.texture);
        MTLRelease(surface.resolveTexture);
        surface.texture = NewTexture(c.resolves ? 4 : 1);
        surface.resolveTexture = c.resolves ? NewTexture(1) : nullptr;
        MTLTexture* depth = NewTexture(4);
        MTLTexture* depthResolve = NewTexture(1);
        context.SetRenderTargets(Targets(&surface, c.storeSetting));
        // Flag 1 marks the attachment as resolving, which lets GetResolveTexture return the
        // resolve texture below; with 0 it is expected to return null.
        context.SetAttachmentFlag(&surface, c.resolves ? 1 : 0);
        MTLRenderPassDescriptor* pass = DeferredPass(surface, depth, depthResolve);
        context.BeginRenderEncoder(pass, false);
        pass->release();
        EXPECT_EQ(c.resolves ? surface.resolveTexture : nullptr, context.GetResolveTexture(&surface));
        MTLCommandBuffer* commandBuffer = MTLRetain(context.GetCurrentCommandBuffer());
        context.EndRenderPass();
        const std::vector<std::string> log = commandBuffer->log();
        // The logged arguments are the action and then the attachment index, here 0.
        EXPECT_TRUE(Has(log, "render setColorStoreAction " + std::to_string(c.colorAction) + " 0")) << int(c.storeSetting) << " " << c.resolves;
        // A depth attachment with a resolve texture resolves.
        EXPECT_TRUE(Has(log, "render setDepthStoreAction 2"));
        // Committing gives the next case a new command buffer with an empty log. In a shared log,
        // lines of earlier cases could satisfy the checks.
        context.Commit(MetalCommandContext::kWaitUntilCompleted);
        commandBuffer->release();
        depth->release();
        depthResolve->release();
    }
    // The kit reports any store action still unknown when an encoder ends.
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(MetalCommandContextTest, TheHeapFlagFollowsHeapTargetsUntilTheCommit)
{
    MetalCommandContext context;
    context.SetDevice(m_Services);
    MTLHeapDescriptor* heapDescriptor = new MTLHeapDescriptor();
    heapDescriptor->size = 1 << 20;
    MTLHeap* heap = m_Device->newHeapWithDescriptor(heapDescriptor);
    heapDescriptor->release();
    m_Surfaces[0].texture = NewTexture(1);
    // The same kind of texture as the one above, but allocated from the heap; that is the only
    // difference the flag can react to.
    m_Surfaces[1].texture = NewTexture(1, heap);
    ASSERT_NE(nullptr, m_Surfaces[1].texture);

    context.SetRenderTargets(Targets(&m_Surfaces[0], kGfxStoreActionStore));
    EXPECT_FALSE(context.HasHeapTargets());
    context.SetRenderTargets(Targets(&m_Surfaces[1], kGfxStoreActionStore));
    EXPECT_TRUE(context.HasHeapTargets());
    // With heap targets, encoders wait for the fence of the encoder before them.
    context.GetBlitEncoder();
    context.EndBlitEncoder();
    context.GetBlitEncoder();
    context.EndBlitEncoder();
    const std::vector<std::string> log = context.GetCurrentCommandBuffer()->log();
    // The first blit encoder has no earlier fence to wait for and only updates its own; the second
    // waits for that one and updates another. That makes one wait and two updates.
    EXPECT_EQ(1u, Count(log, "blit waitForFence object"));
    EXPECT_EQ(2u, Count(log, "blit updateFence object"));
    // The commit clears the flag, so setting the heap target again must raise it anew.
    context.Commit(MetalCommandContext::kWaitNone);
    EXPECT_FALSE(context.HasHeapTargets());
    context.SetRenderTargets(Targets(&m_Surfaces[1], kGfxStoreActionStore));
    EXPECT_TRUE(context.HasHeapTargets());
    heap->release();

    // Before heaps exist (the OS-10 switch off) nothing is fenced.
    MetalCommandContext old;
    MetalCommandContextServices services = m_Services;
    services.hasHeapsAndFences = false;
    old.SetDevice(services);
    old.SetRenderTargets(Targets(&m_Surfaces[1], kGfxStoreActionStore));
    EXPECT_FALSE(old.HasHeapTargets());
}

TEST_F(MetalCommandContextTest, ChangingToTheSecondQueueCommitsTheBufferOfTheFirst)
{
    MetalCommandContext context;
    // Set before SetDevice, which receives the services. The lambda reads the static at each call,
    // so changing it later changes the answer.
    m_Services.vrUsesSecondQueue = [] { return s_VRWantsSecondQueue; };
    context.SetDevice(m_Services);
    // The second queue is for back-buffer rendering, so the target has to be marked as the back
    // buffer for the switch to matter.
    m_Surfaces[0].backBuffer = true;
    context.SetRenderTargets(Targets(&m_Surfaces[0], kGfxStoreActionStore));
    // Holding a reference keeps this buffer's address from being reused, so the later comparison
    // with the second buffer is meaningful.
    MTLCommandBuffer* first = MTLRetain(context.GetCommandBuffer(true));
    EXPECT_EQ(s_MainQueue, context.GetQueue());
    s_VRWantsSecondQueue = true;
    // Asking for the buffer checks the queue choice again; a change commits the old buffer before
    // a new one is made on the other queue.
    MTLCommandBuffer* second = context.GetCommandBuffer(true);
    EXPECT_EQ(s_SecondQueue, context.GetQueue());
    EXPECT_NE(first, second);
    EXPECT_EQ(MTLCommandBufferStatusCompleted, first->status());
    first->release();
    context.Commit(MetalCommandContext::kWaitNone);
}

TEST(MetalClasses, EveryClassOfTheTableIsFoundByName)
{
    EXPECT_TRUE(LoadMetalClasses());
    ASSERT_NE(nullptr, GetMetalClass(5));
    EXPECT_STREQ("MTLRenderPassDescriptor", GetMetalClass(5)->name);
    EXPECT_STREQ("MTLCaptureManager", GetMetalClass(kMetalClassCount - 1)->name);
    // The index just past the table gives null, not a read beyond it.
    EXPECT_EQ(nullptr, GetMetalClass(kMetalClassCount));
}
