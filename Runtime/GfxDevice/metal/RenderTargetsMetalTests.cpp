// Render targets on the Metal device: passes opened with clear load actions, clears that switching
// targets still carries out, resolves, reversed depth, slices, automatic mipmaps and the
// render-pass format registry, checked through the kit's memory and its command log.
#include <cstring>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// The empty fixture gives these tests a suite of their own; the device, the surface helpers and
// the log reader come from MetalDeviceTest.
class RenderTargetsMetalTest : public MetalDeviceTest
{
};

const ColorRGBAf kBlue{0.2f, 0.4f, 0.6f, 1.0f};
// kBlue in bytes. The channels convert without rounding (0.2 x 255 = 51, 0.4 x 255 = 102, 0.6 x
// 255 = 153), so read-backs can be compared exactly.
const std::vector<uint8_t> kBluePixel = {51, 102, 153, 255};
}

// Clear just records the colour; the first BeforeDrawCall turns it into the load action of the
// pass it opens, so no separate clearing pass appears.
TEST_F(RenderTargetsMetalTest, AClearThenADrawOpensOnePassThatLoadsWithTheClear)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    EXPECT_EQ(nullptr, gfx.GetCommandContext().GetRenderEncoder()) << "the clear waits for the pass";
    gfx.BeforeDrawCall();
    // The second call has to find the pass already open, which is why the log may hold one begin
    // and no more.
    gfx.BeforeDrawCall();
    ASSERT_NE(nullptr, gfx.GetCommandContext().GetRenderPassDescriptor());
    EXPECT_EQ(uint32_t(MTLLoadActionClear), gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->loadAction);
    EXPECT_EQ(1u, Count(CurrentLog(), "render begin"));
    gfx.CommitAndWait();
    // No geometry is drawn, so the 16 pixels of the 4 by 4 target can be blue only through the
    // load action.
    EXPECT_EQ(Repeat(kBluePixel, 16), Contents(target->texture));
    EXPECT_TRUE(m_Device->validationErrors().empty());
    Destroy(target);
}

TEST_F(RenderTargetsMetalTest, AClearIsCarriedOutWhenTheTargetsChangeWithoutADraw)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* first = Color(4, 4);
    RenderSurfaceMetal* second = Color(4, 4);
    gfx.SetRenderTargets(Targets(first));
    gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    // The pending clear belongs to the first target, so this switch must open and end a pass for
    // it before the second target takes over. The ended encoder is therefore in the log before any
    // draw.
    gfx.SetRenderTargets(Targets(second));
    EXPECT_EQ(1u, Count(CurrentLog(), "render endEncoding"));
    // The second target's next pass loads: the clear was the first target's alone.
    gfx.BeforeDrawCall();
    EXPECT_EQ(uint32_t(MTLLoadActionLoad), gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->loadAction);
    gfx.CommitAndWait();
    EXPECT_EQ(Repeat(kBluePixel, 16), Contents(first->texture));
    // Zeros show that the clear did not spill over to the second target, whose pass loaded and
    // stored it with nothing drawn.
    EXPECT_EQ(Repeat({0, 0, 0, 0}, 16), Contents(second->texture));
    Destroy(first);
    Destroy(second);
}

TEST_F(RenderTargetsMetalTest, SettingTheSameTargetsWithAClearPendingOpensThePassAtOnce)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    // Read after the first SetRenderTargets has been counted, so the comparison below sees the
    // repeated call alone.
    const uint32_t changes = gfx.GetFrameStats().counters.renderTargetChanges;
    gfx.SetRenderTargets(Targets(target));
    EXPECT_NE(nullptr, gfx.GetCommandContext().GetRenderEncoder());
    EXPECT_EQ(changes, gfx.GetFrameStats().counters.renderTargetChanges) << "the same targets are no change";
    // Destroying the surface it renders into ends the pass first; the targets go back to the
    // back buffer, so nothing points at the freed surface.
    Destroy(target);
    EXPECT_EQ(nullptr, gfx.GetCommandContext().GetRenderEncoder());
    EXPECT_NE(static_cast<RenderSurfaceBase*>(target), gfx.GetActiveRenderColorSurface(0).object);
    // The device is deleted inside the test so that errors raised during its shutdown are in the
    // list when it is checked. Clearing m_Gfx leaves the fixture no dangling pointer.
    VZ_DELETE(m_Gfx, kMemGfxDevice);
    m_Gfx = nullptr;
    // The streamed front() is evaluated only when the expectation fails, that is, when the list
    // has an entry.
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
}

TEST_F(RenderTargetsMetalTest, AMultisampledSurfaceResolvesSampleZeroIntoItsResolveTexture)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4, kRGBA8, 4);
    ASSERT_NE(nullptr, target->resolveTexture);
    EXPECT_EQ(4u, target->texture->sampleCount());
    EXPECT_EQ(1u, target->resolveTexture->sampleCount());
    GfxRenderTargetSetup setup = Targets(target);
    // The resolve is asked for explicitly, so the pass must carry both the resolve texture and the
    // matching Metal store action.
    setup.colorStoreAction[0] = kGfxStoreActionResolve;
    gfx.SetRenderTargets(setup);
    gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    gfx.BeforeDrawCall();
    const MTLRenderPassColorAttachmentDescriptor* attachment = gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0];
    EXPECT_EQ(target->resolveTexture, attachment->resolveTexture());
    EXPECT_EQ(uint32_t(MTLStoreActionMultisampleResolve), attachment->storeAction);
    gfx.CommitAndWait();
    // 4 by 4 pixels of 4 bytes make 64 bytes, read back in rows of 16.
    std::vector<uint8_t> resolved(64);
    ASSERT_TRUE(target->resolveTexture->getBytes(resolved.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0));
    EXPECT_EQ(Repeat(kBluePixel, 16), resolved);
    Destroy(target);
}

// The device sends 1 minus the depth asked for: 1.0 goes out as 0.0, and 0.25 as 0.75. These
// values are exact in binary, so the comparisons need no tolerance.
TEST_F(RenderTargetsMetalTest, DepthClearsAreSentReversed)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* color = Color(4, 4);
    RenderSurfaceMetal* depth = Depth(4, 4);
    ASSERT_NE(nullptr, depth->texture);
    const struct
    {
        float asked, sent;
    } kCases[] = {{1.0f, 0.0f}, {0.25f, 0.75f}};
    for (const auto& c : kCases)
    {
        gfx.SetRenderTargets(Targets(color, depth));
        gfx.Clear(kGfxClearDepth, kBlue, c.asked, 0);
        gfx.BeforeDrawCall();
        EXPECT_EQ(double(c.sent), gfx.GetCommandContext().GetRenderPassDescriptor()->depthAttachment->clearDepth) << c.asked;
        gfx.CommitAndWait();
        float stored = -1.0f;
        // The first four bytes are the first texel's depth as a 32-bit float. The clear fills the
        // surface evenly, so one texel is enough.
        std::memcpy(&stored, Contents(depth->texture).data(), 4);
        EXPECT_EQ(c.sent, stored) << c.asked;
    }
    Destroy(color);
    Destroy(depth);
}

// The surface's dimension decides which argument counts: the face for a cube, the slice for an
// array. Face 7 is clamped to 5, and slice -1 to 0.
TEST_F(RenderTargetsMetalTest, CubeFacesAndArraySlicesAreClampedIntoTheTexture)
{
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        int32_t dimension, depth, face, slice;
        uint32_t expected;
    } kCases[] = {
        {4, 1, 7, 0, 5},   // a cube face past the last
        {4, 1, 2, 0, 2},   // a cube face
        {5, 3, -1, -1, 0}, // a negative array slice
        {5, 3, -1, 2, 2},  // an array slice
    };
    for (const auto& c : kCases)
    {
        RenderSurfaceMetal* target = Color(4, 4, kRGBA8, 1, 0, c.dimension, c.depth);
        ASSERT_NE(nullptr, target->texture);
        gfx.SetRenderTargets(Targets(target, nullptr, c.face, c.slice));
        gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
        gfx.BeforeDrawCall();
        EXPECT_EQ(c.expected, gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->slice)
            << c.dimension << " face " << c.face << " slice " << c.slice;
        gfx.CommitAndWait();
        // Reading the expected slice back shows that the clear landed there, beyond the descriptor
        // merely naming it.
        EXPECT_EQ(Repeat(kBluePixel, 16), Contents(target->texture, c.expected));
        // The targets return to the back buffer before the surface is destroyed, so the next round
        // starts with nothing pointing at it.
        gfx.SetRenderTargets(Targets(&gfx.GetBackBufferColor()));
        Destroy(target);
    }
}

// Generation needs both flag bits: 0x2 | 0x80 gives one blit when the pass ends, and either bit
// alone gives none.
TEST_F(RenderTargetsMetalTest, OnlySurfacesWithMipmapsAndAutomaticMipmapsGetThemAtPassEnd)
{
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        uint32_t flags;
        bool generated;
    } kCases[] = {{0x2 | 0x80, true}, {0x2, false}, {0x80, false}};
    for (const auto& c : kCases)
    {
        RenderSurfaceMetal* target = Color(4, 4, kRGBA8, 1, c.flags);
        gfx.SetRenderTargets(Targets(target));
        gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
        gfx.BeforeDrawCall();
        gfx.EndRenderPass(true);
        // The rounds after the first expect zero, so this relies on the log no longer holding the
        // blit that the first round committed.
        EXPECT_EQ(c.generated ? 1u : 0u, Count(CurrentLog(), "blit generateMipmapsForTexture object")) << c.flags;
        gfx.CommitAndWait();
        if (c.generated)
        {
            // Level 1 of a 4 by 4 texture is 2 by 2, hence 4 pixels, and filtering a uniform blue
            // gives the same blue.
            EXPECT_EQ(Repeat(kBluePixel, 4), Contents(target->texture, 0, 1));
        }
        gfx.SetRenderTargets(Targets(&gfx.GetBackBufferColor()));
        Destroy(target);
    }
}

TEST_F(RenderTargetsMetalTest, EachCombinationOfPassFormatsKeepsTheIndexItGotFirst)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* color = Color(4, 4);
    RenderSurfaceMetal* other = Color(4, 4);
    RenderSurfaceMetal* depth = Depth(4, 4);
    gfx.SetRenderTargets(Targets(color));
    const uint16_t first = gfx.GetCommandContext().GetFormatSetIndex();
    gfx.SetRenderTargets(Targets(color, depth));
    const uint16_t second = gfx.GetCommandContext().GetFormatSetIndex();
    gfx.SetRenderTargets(Targets(other));
    // The first index is read, not assumed to be 0, because another combination may have been
    // registered before it. Adding depth makes a new combination with the next index, while
    // another surface of the same colour format finds the first one again.
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(first, gfx.GetCommandContext().GetFormatSetIndex());
    const MetalRenderPassFormatKey& key = gfx.GetRenderPassFormats().GetKey(second);
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm, key.colorFormats[0]);
    EXPECT_EQ(depth->texture->pixelFormat(), key.depthFormat);
    EXPECT_EQ(1, key.colorCount);
    EXPECT_EQ(1, key.sampleCount);
    Destroy(color);
    Destroy(other);
    Destroy(depth);
}

TEST_F(RenderTargetsMetalTest, AnIDOutOfRangeLogsTheMapMessageAndLeavesTheAttachmentOut)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = nullptr;
    {
        // Creating the surface under the bad ID may log as well. This capture takes those messages
        // and ends with its scope, before the capture that counts entries begins.
        ScopedLogCapture quiet;
        target = Color(4, 4, kRGBA8, 1, 0, 2, 1, TextureID{GfxResourceIDMap::kMaxID + 1});
    }
    RenderSurfaceMetal* depth = Depth(4, 4);
    gfx.SetRenderTargets(Targets(target, depth));
    // Started after SetRenderTargets, so the single entry expected comes from opening the pass.
    // The ID is kMaxID + 1 = 1048576.
    ScopedLogCapture log;
    gfx.BeforeDrawCall();
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);
    // A colour texture that cannot be found does not stop the pass: it opens with the depth
    // attachment, and the colour slot has no texture.
    ASSERT_NE(nullptr, gfx.GetCommandContext().GetRenderPassDescriptor());
    EXPECT_EQ(nullptr, gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->texture());
    EXPECT_EQ(depth->texture, gfx.GetCommandContext().GetRenderPassDescriptor()->depthAttachment->texture());
    gfx.CommitAndWait();
    Destroy(target);
    Destroy(depth);
}

TEST_F(RenderTargetsMetalTest, DeferredStoreActionsAreChosenWhenThePassEnds)
{
    // Set before Create, so the device is built with the feature set already reported as
    // supported.
    m_Device->setSupportsFeatureSet(7, true);
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4, kRGBA8, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    gfx.BeforeDrawCall();
    // The pass opens with its store action left unknown; Metal then requires a real one to be set
    // on the encoder before encoding ends, which EndRenderPass does.
    EXPECT_EQ(uint32_t(MTLStoreActionUnknown), gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->storeAction);
    gfx.EndRenderPass(true);
    EXPECT_EQ(1u, Count(CurrentLog(), "render setColorStoreAction 3 0")) << "store and resolve";
    gfx.CommitAndWait();
    EXPECT_EQ(Repeat(kBluePixel, 16), Contents(target->resolveTexture));
    EXPECT_TRUE(m_Device->validationErrors().empty());
    Destroy(target);
}

TEST_F(RenderTargetsMetalTest, ViewportAndScissorReachTheEncoderWhenThePassOpens)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(8, 4);
    gfx.SetRenderTargets(Targets(target));
    // Setting targets resets the viewport to the whole of the new surface.
    EXPECT_EQ((RectInt{0, 0, 8, 4}), gfx.GetDeviceViewport());
    // No encoder exists yet, so both rectangles can only be remembered here; BeforeDrawCall has to
    // send them once it has opened the pass.
    gfx.SetViewport(RectInt{1, 1, 4, 2});
    gfx.SetScissorRect(RectInt{2, 0, 2, 2});
    gfx.BeforeDrawCall();
    const std::vector<std::string> log = CurrentLog();
    EXPECT_EQ(1u, Count(log, "render setViewport 1 1 4 2"));
    EXPECT_EQ(1u, Count(log, "render setScissorRect 2 0 2 2"));
    // Metal has no switch for the scissor test, so disabling it means sending a rectangle that
    // covers the whole 8 by 4 target, at once because the pass is open.
    gfx.DisableScissor();
    EXPECT_EQ(1u, Count(CurrentLog(), "render setScissorRect 0 0 8 4"));
    EXPECT_FALSE(gfx.IsScissorEnabled());
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(RenderTargetsMetalTest, TheStereoSupportSetsTheEyeViewportsAndScissorsOfTheDevice)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(8, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.BeforeDrawCall();
    EXPECT_FALSE(gfx.IsScissorEnabled());
    // The current eye's (the left) scissor is enabled and applied, flipped for the target as the
    // device's own scissor is.
    gfx.SetStereoEyeScissorRects(RectInt{1, 0, 2, 1}, RectInt{5, 0, 2, 1});
    EXPECT_TRUE(gfx.IsScissorEnabled());
    const RectInt eye = gfx.GetDeviceScissorRect();
    // The same rectangle through the device's own setter must end at the same place. Two equal log
    // lines are expected, one from each call.
    gfx.SetScissorRect(RectInt{1, 0, 2, 1});
    EXPECT_EQ(gfx.GetDeviceScissorRect(), eye);
    EXPECT_EQ(2u, Count(CurrentLog(), "render setScissorRect 1 " + std::to_string(eye.y) + " 2 1"));

    // Eye by eye: the device's own viewport waits, the current eye's is applied as it is set.
    gfx.SetSinglePassStereo(1);
    gfx.SetViewport(RectInt{0, 0, 8, 4});
    gfx.SetStereoEyeViewport(0, RectInt{4, 0, 4, 4});
    // The device reports the left eye's rectangle, not the 0 0 8 4 set just before it.
    EXPECT_EQ((RectInt{4, 0, 4, 4}), gfx.GetDeviceViewport());
    EXPECT_EQ(1u, Count(CurrentLog(), "render setViewport 4 0 4 4"));
    gfx.SetSinglePassStereo(0);
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(RenderTargetsMetalTest, ResolvingAColorSurfaceCopiesIntoTheDestination)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* source = Color(4, 4);
    RenderSurfaceMetal* destination = Color(4, 4);
    gfx.SetRenderTargets(Targets(source));
    gfx.Clear(kGfxClearColor, kBlue, 1.0f, 0);
    gfx.BeforeDrawCall();
    // The source's blue is still part of an open pass, so the resolve must end that pass first, or
    // the copy would read the texture before the clear is stored.
    gfx.ResolveColorSurface(RenderSurfaceHandle{source}, RenderSurfaceHandle{destination});
    EXPECT_EQ(nullptr, gfx.GetCommandContext().GetRenderEncoder());
    gfx.CommitAndWait();
    EXPECT_EQ(Repeat(kBluePixel, 16), Contents(destination->texture));
    EXPECT_TRUE(m_Device->validationErrors().empty());
    Destroy(source);
    Destroy(destination);
}
