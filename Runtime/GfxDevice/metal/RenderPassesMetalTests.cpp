// Render passes on the Metal device: the targets a pass opens with, the attachment remap word of
// each subpass, the marker after the pass, texture labels and debug groups on the encoders.
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Fixture with builders for pass setups and a decoder for the remap word. The integers these tests
// pass around are positions in the setup's attachment list, where depth takes a slot like any
// colour; the remap turns them into colour indices with that slot left out.
class RenderPassesMetalTest : public MetalDeviceTest
{
protected:
    // The store action is fixed, so what a pass draws outlives it. Clear values are set afterwards
    // on the copy inside the setup.
    static GfxRenderPassAttachment Attachment(RenderSurfaceBase* surface, int32_t load = kGfxLoadActionLoad)
    {
        GfxRenderPassAttachment attachment;
        attachment.surface = surface;
        attachment.loadAction = load;
        attachment.storeAction = kGfxStoreActionStore;
        return attachment;
    }
    // Order matters: an entry's place in its list picks the nibble it fills in the remap word, and
    // its value is the attachment it names.
    static GfxRenderPassSubPass SubPass(std::initializer_list<int32_t> colors, std::initializer_list<int32_t> inputs = {})
    {
        GfxRenderPassSubPass subPass;
        for (int32_t c : colors)
            subPass.colors.push_back(c);
        for (int32_t i : inputs)
            subPass.inputs.push_back(i);
        return subPass;
    }
    // The high (output) or low (input) word's nibbles, element 0 first.
    static std::vector<uint32_t> Nibbles(uint64_t remap, bool outputs)
    {
        // Shifting before narrowing to 32 bits leaves the chosen half alone. From 0x76543210 the
        // loop yields 0, 1, 2 and so on up to 7, the identity.
        const uint32_t word = uint32_t(outputs ? remap >> 32 : remap);
        std::vector<uint32_t> nibbles;
        for (int i = 0; i < 8; ++i)
            nibbles.push_back((word >> (4 * i)) & 0xF);
        return nibbles;
    }
};
}

TEST_F(RenderPassesMetalTest, EachSubpassNumbersItsColoursWithoutTheDepthAttachment)
{
    struct Case
    {
        const char* what;
        GfxRenderPassSubPass subPass;
        uint32_t depthIndex;
        std::vector<uint32_t> outputs, inputs;
    };
    // Elements a subpass does not name keep their own number, so each expected list runs on as the
    // identity. With depth at 0, colours 1 and 2 become 0 and 1; with depth at 2, colours 0 and 1
    // lie before it and stay. In the last case input 3 drops to 2, while input 1 is depth itself
    // and becomes 7, then 6.
    const Case cases[] = {
        {"colour, colour, depth; writes 0 and 1", SubPass({0, 1}), 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"depth, colour, colour; writes 1 and 2", SubPass({1, 2}), 0, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"no depth: nothing subtracted", SubPass({2, 1}), kMetalNoDepthAttachment, {2, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"an input naming depth reads 7, less one", SubPass({1}, {0, 2}), 0, {0, 1, 2, 3, 4, 5, 6, 7}, {6, 1, 2, 3, 4, 5, 6, 7}},
        {"inputs after depth move down", SubPass({0}, {3, 1}), 1, {0, 1, 2, 3, 4, 5, 6, 7}, {2, 6, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        const uint64_t remap = ComputeMetalAttachmentRemap(c.subPass, c.depthIndex);
        EXPECT_EQ(c.outputs, Nibbles(remap, true)) << c.what;
        EXPECT_EQ(c.inputs, Nibbles(remap, false)) << c.what;
    }
}

TEST_F(RenderPassesMetalTest, APassOpensItsAttachmentsAsTargetsAndRemapsUntilItEnds)
{
    GfxDeviceMetal& gfx = Create();
    EXPECT_EQ(kMetalNoAttachmentRemap, gfx.GetCommandContext().GetAttachmentRemap());
    EXPECT_EQ(kMetalNoDepthAttachment, gfx.GetCommandContext().GetDepthAttachmentIndex());
    RenderSurfaceMetal* depth = Depth(4, 4);
    RenderSurfaceMetal* a = Color(4, 4);
    RenderSurfaceMetal* b = Color(4, 4);
    // Depth takes slot 0 and shifts both colours by one, so a and b, attachments 1 and 2, must
    // turn up as colour targets 0 and 1.
    GfxRenderPassSetup setup;
    setup.attachments.push_back(Attachment(depth, kGfxLoadActionClear));
    setup.attachments[0].SetDepthClear(0.25f, 3);
    setup.attachments.push_back(Attachment(a, kGfxLoadActionClear));
    setup.attachments[1].clearValue[0] = 1.0f;
    setup.attachments.push_back(Attachment(b));
    setup.depthAttachment = 0;
    setup.subPasses.push_back(SubPass({1, 2}));
    setup.subPasses.push_back(SubPass({2}, {1}));
    // Read before the pass because the counter is compared as a difference: two colours and a
    // depth target opened together count as one change.
    const uint32_t changes = gfx.GetFrameStats().counters.renderTargetChanges;
    gfx.BeginRenderPassCommon(setup);
    EXPECT_EQ(changes + 1, gfx.GetFrameStats().counters.renderTargetChanges);
    EXPECT_EQ(0u, gfx.GetCommandContext().GetDepthAttachmentIndex());
    EXPECT_EQ(2, gfx.GetActiveRenderTargetCount());
    EXPECT_EQ(static_cast<RenderSurfaceBase*>(a), gfx.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(static_cast<RenderSurfaceBase*>(b), gfx.GetActiveRenderColorSurface(1).object);
    EXPECT_EQ(static_cast<RenderSurfaceBase*>(depth), gfx.GetActiveRenderDepthSurface().object);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}), Nibbles(gfx.GetCommandContext().GetAttachmentRemap(), true));

    // The descriptor is inspected only after this call, which opens the encoder; the clears
    // requested in the setup must have reached it by then.
    gfx.BeforeDrawCall();
    const MTLRenderPassDescriptor* pass = gfx.GetCommandContext().GetRenderPassDescriptor();
    ASSERT_NE(nullptr, pass);
    EXPECT_EQ(uint32_t(MTLLoadActionClear), pass->colorAttachments[0]->loadAction);
    EXPECT_EQ(1.0, pass->colorAttachments[0]->clearColor.red);
    EXPECT_EQ(uint32_t(MTLLoadActionClear), pass->depthAttachment->loadAction);
    // The clear depth handed to Metal is one minus the requested one: 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(0.75, pass->depthAttachment->clearDepth) << "depth runs reversed";

    // The second subpass writes attachment 2 and reads attachment 1. Less one for the depth slot,
    // output element 0 becomes 1 and input element 0 becomes 0, so the input half looks like the
    // identity although it was remapped.
    gfx.NextSubPass();
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 2, 3, 4, 5, 6, 7}), Nibbles(gfx.GetCommandContext().GetAttachmentRemap(), true));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}), Nibbles(gfx.GetCommandContext().GetAttachmentRemap(), false));
    EXPECT_NE(nullptr, gfx.GetCommandContext().GetRenderEncoder()) << "a subpass stays in the same encoder";
    // The cast reaches the overload without arguments; called on GfxDeviceMetal itself, as in the
    // debug group test, EndRenderPass takes a bool.
    static_cast<GfxDevice&>(gfx).EndRenderPass();
    // Not the identity a subpass starts from: the lowest nibble here is 7, while an identity half
    // reads 0x76543210.
    EXPECT_EQ(0x0123456701234567ull, gfx.GetCommandContext().GetAttachmentRemap());

    // A pass without depth after one whose depth came first: nothing is subtracted.
    GfxRenderPassSetup colours;
    colours.attachments.push_back(Attachment(a));
    colours.attachments.push_back(Attachment(b));
    colours.subPasses.push_back(SubPass({1, 0}));
    // A depth index of 0 left over from the first pass would turn output 1 into 0; the expected 1,
    // 0 shows that it was reset.
    gfx.BeginRenderPassCommon(colours);
    EXPECT_EQ(kMetalNoDepthAttachment, gfx.GetCommandContext().GetDepthAttachmentIndex());
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 2, 3, 4, 5, 6, 7}), Nibbles(gfx.GetCommandContext().GetAttachmentRemap(), true));
    EXPECT_EQ(nullptr, gfx.GetActiveRenderDepthSurface().object);
    static_cast<GfxDevice&>(gfx).EndRenderPass();
    gfx.CommitAndWait();
    // The streamed front() is evaluated only when the expectation fails, so it is not called on an
    // empty list.
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
    gfx.SetRenderTargets(Targets(nullptr));
    Destroy(a);
    Destroy(b);
    Destroy(depth);
}

TEST_F(RenderPassesMetalTest, TexturesAreLabelledWithMSAAAndTheirResolveTextureAsResolved)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID multisampledID = gfx.CreateTextureID();
    RenderSurfaceMetal* multisampled = Color(4, 4, kRGBA8, 4, 0, 2, 1, multisampledID);
    const TextureID plainID = gfx.CreateTextureID();
    RenderSurfaceMetal* plain = Color(4, 4, kRGBA8, 1, 0, 2, 1, plainID);
    const TextureEntryMetal* entry = GetTextureEntryMetal(multisampledID.m_ID);
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->resolveTexture);
    // One call renames both textures of the entry. The resolve label extends the finished main
    // label, hence the two suffixes.
    gfx.SetTextureName(multisampledID, "Shadow");
    EXPECT_EQ("Shadow MSAA", entry->texture->label());
    EXPECT_EQ("Shadow MSAA resolved", entry->resolveTexture->label());
    gfx.SetTextureName(plainID, "Page");
    EXPECT_EQ("Page", GetTextureEntryMetal(plainID.m_ID)->texture->label());
    // 0x100000 is 1048576, one past the largest accepted index 0xFFFFF. The capture must exist
    // before the call for the error to land in it.
    ScopedLogCapture log;
    gfx.SetTextureName(TextureID{0x100000}, "Out");
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);
    Destroy(multisampled);
    Destroy(plain);
}

TEST_F(RenderPassesMetalTest, ADebugGroupPushedWithoutAnEncoderOpensOnTheEncodersThatFollow)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    const ProfilerMarker marker(0, "Camera.Render");
    // With no encoder open there is nothing to push on, so the group waits on the stack.
    gfx.PushDebugGroup(marker);
    EXPECT_EQ(1u, GetMetalDebugGroupStack().size());
    EXPECT_TRUE(CurrentLog().empty()) << "only the stack changes";
    // Opening the render encoder replays the stack onto it, which gives depth 1 without another
    // push.
    gfx.BeforeDrawCall();
    EXPECT_EQ(1, gfx.GetCommandContext().GetRenderEncoder()->debugGroupDepth());
    const ProfilerMarker inner(0, "Draw");
    // An encoder is open now, so this push reaches it at once, as does the pop that follows.
    gfx.PushDebugGroup(inner);
    EXPECT_EQ(2, gfx.GetCommandContext().GetRenderEncoder()->debugGroupDepth());
    gfx.PopDebugGroup();
    EXPECT_EQ(1, gfx.GetCommandContext().GetRenderEncoder()->debugGroupDepth());
    gfx.EndRenderPass(true);
    // "Draw" was popped before this encoder opened, so only the outer group is replayed and the
    // depth is 1, not 2.
    MTLBlitCommandEncoder* blit = gfx.GetCommandContext().GetBlitEncoder();
    EXPECT_EQ(1, blit->debugGroupDepth());
    gfx.GetCommandContext().EndBlitEncoder();
    gfx.PopDebugGroup();
    EXPECT_TRUE(GetMetalDebugGroupStack().empty());
    // One push for each of the two encoders; the last pop, made with none open, only empties the
    // stack.
    EXPECT_EQ(2u, Count(CurrentLog(), "render pushDebugGroup Camera.Render") + Count(CurrentLog(), "blit pushDebugGroup Camera.Render"));
    gfx.CommitAndWait();
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
    Destroy(target);
}
