/*
 * Drives the Metal display-surface helpers on one 8 by 4 surface and checks when a drawable is
 * taken, when a present happens, and which sample counts and pixel formats are chosen. The fixture
 * builds the device, queue, layer and system buffers, and Frame runs start, optional acquire,
 * present, commit and end in that order. Tests then read the layer's present count, the copied
 * command buffer log and the fields the helpers left in the shared surface.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"

namespace
{
class MetalHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new MTLDevice("Surfaces GPU");
        // The tests read the present count and log straight after commit without waiting, so the
        // work has to be finished by then.
        m_Device->setExecutesAtCommit(true);
        m_Queue = m_Device->newCommandQueue();
        m_Surface.device = m_Device;
        m_Surface.layer = new CAMetalLayer();
        m_Surface.systemWidth = m_Surface.targetWidth = 8;
        m_Surface.systemHeight = m_Surface.targetHeight = 4;
        CreateSystemBuffersMTL(m_Surface, false);
    }
    void TearDown() override
    {
        // Tests that ended their own frame, or began none, still pass through here, so ending must
        // tolerate having no open frame. An ASSERT that fails mid-frame leaves one open, and it is
        // closed before the buffers go.
        EndFrameRenderingMTL(m_Surface);
        DestroySystemBuffersMTL(m_Surface);
        // Only the sample-count test creates target and depth buffers, so this call and the next
        // also run on a surface that has none.
        DestroyTargetBuffersMTL(m_Surface);
        DestroyDepthBufferMTL(m_Surface);
        m_Surface.layer->release();
        m_Queue->release();
        m_Device->release();
    }
    // A frame: start, optionally a render into the back buffer, present and end.
    void Frame(bool rendersIntoBackBuffer)
    {
        StartFrameRenderingMTL(m_Surface);
        MTLCommandBuffer* commandBuffer = m_Queue->commandBuffer();
        if (rendersIntoBackBuffer)
            AcquireDrawableMTL(&m_Surface);
        PresentMTL(m_Surface, commandBuffer, 120000, 60);
        commandBuffer->commit();
        // Copied before the release, since the command buffer may be gone afterwards.
        m_Log = commandBuffer->log();
        commandBuffer->release();
        EndFrameRenderingMTL(m_Surface);
    }

    MTLDevice* m_Device = nullptr;
    MTLCommandQueue* m_Queue = nullptr;
    VuzadDisplaySurfaceMTL m_Surface;
    std::vector<std::string> m_Log;
};
}

TEST_F(MetalHelperTest, OnlyAFrameThatRendersIntoTheBackBufferTakesADrawableAndPresents)
{
    StartFrameRenderingMTL(m_Surface);
    // Until a drawable is acquired, the system colour buffer is the proxy.
    EXPECT_EQ(m_Surface.drawableProxyRT[0], m_Surface.systemColorRB);
    EXPECT_EQ("DrawableProxy", m_Surface.drawableProxyRT[1]->label());
    EndFrameRenderingMTL(m_Surface);

    Frame(false);
    EXPECT_EQ(0u, m_Surface.layer->presentCount());
    EXPECT_TRUE(m_Log.empty());
    Frame(true);
    ASSERT_EQ(1u, m_Surface.layer->presentCount());
    // Paced to 60 frames a second.
    ASSERT_EQ(1u, m_Log.size());
    // A find result of 0 means the entry starts with this text. 1/60 is 0.01666..., so the short
    // prefix holds however the later digits are rounded.
    EXPECT_EQ(0u, m_Log[0].find("presentDrawable 0 after 0.0166"));
    EXPECT_EQ(nullptr, m_Surface.drawable);
}

TEST_F(MetalHelperTest, WithoutADrawableTheEngineKeepsTheProxyAndNothingIsPresented)
{
    m_Surface.layer->setRefusesDrawables(true);
    StartFrameRenderingMTL(m_Surface);
    EXPECT_EQ(nullptr, AcquireDrawableMTL(&m_Surface));
    EXPECT_EQ(m_Surface.drawableProxyRT[0], m_Surface.systemColorRB);
    EndFrameRenderingMTL(m_Surface);
    // Present still runs here, although the acquire inside the frame got nothing.
    Frame(true);
    EXPECT_EQ(0u, m_Surface.layer->presentCount());
    EXPECT_EQ(nullptr, AcquireDrawableMTL(nullptr));
}

TEST_F(MetalHelperTest, AnUnsupportedSampleCountFallsBackToFourForColourAndDepth)
{
    // 3 is raised to 4 and 8 is lowered to it. The second round creates over the buffers of the
    // first.
    for (int32_t samples : {3, 8})
    {
        m_Surface.surfaceSamples = samples;
        CreateTargetBuffersMTL(m_Surface, false);
        CreateDepthBufferMTL(m_Surface);
        ASSERT_NE(nullptr, m_Surface.targetAAColorRT);
        EXPECT_EQ(4u, m_Surface.targetAAColorRT->sampleCount()) << samples;
        EXPECT_EQ(4u, m_Surface.depthRB->sampleCount()) << samples;
        EXPECT_EQ(m_Surface.depthRB, m_Surface.stencilRB);
        // The resolve texture.
        ASSERT_NE(nullptr, m_Surface.targetColorRT);
        EXPECT_EQ(1u, m_Surface.targetColorRT->sampleCount());
    }
    m_Surface.surfaceSamples = 2;
    CreateDepthBufferMTL(m_Surface);
    EXPECT_EQ(2u, m_Surface.depthRB->sampleCount());
    // A depth buffer with 2 samples exists at this point, so creating with the flag set must also
    // clear the old pointer.
    m_Surface.noDepthStencil = 1;
    CreateDepthBufferMTL(m_Surface);
    EXPECT_EQ(nullptr, m_Surface.depthRB);
}

TEST_F(MetalHelperTest, WideColourNeedsDeviceSupportAndSRGBPicksTheSRGBVariant)
{
    struct Case
    {
        int32_t wideGamut, isSRGB;
        bool deviceHasWideColor;
        uint32_t format;
    };
    // The sRGB format is one above its plain partner: 80 and 81, 554 and 555. Wide gamut on a
    // device without support gives the ordinary pair, so {1, 1, false} and {0, 1, true} both yield
    // 81.
    for (const Case& c : {Case{1, 0, false, 80}, Case{1, 1, false, 81}, Case{1, 0, true, 554}, Case{1, 1, true, 555}, Case{0, 1, true, 81}})
    {
        m_Surface.wideGamut = c.wideGamut;
        m_Surface.isSRGB = c.isSRGB;
        EXPECT_EQ(c.format, ColorFormatForSurfaceMTL(m_Surface, c.deviceHasWideColor));
    }
    m_Surface.wideGamut = 0;
    m_Surface.isSRGB = 1;
    // SetUp made the buffers with the earlier settings; making them again must bring the layer and
    // the proxy to the same format.
    CreateSystemBuffersMTL(m_Surface, false);
    EXPECT_EQ(81u, m_Surface.layer->pixelFormat());
    EXPECT_EQ(81u, m_Surface.drawableProxyRT[0]->pixelFormat());
}

TEST_F(MetalHelperTest, AFurtherDisplayPresentsOnItsOwnCommandBufferAtTheFramesEnd)
{
    m_Surface.drawableCommandQueue = m_Queue;
    StartFrameRenderingMTL(m_Surface);
    ASSERT_NE(nullptr, AcquireDrawableMTL(&m_Surface));
    // This only prepares the present: the count stays 0 until the frame's end, which also clears
    // presentCommandBuffer.
    PresentFurtherDisplayMTL(m_Surface);
    EXPECT_EQ(0u, m_Surface.layer->presentCount());
    EndFrameRenderingMTL(m_Surface);
    EXPECT_EQ(1u, m_Surface.layer->presentCount());
    EXPECT_EQ(nullptr, m_Surface.presentCommandBuffer);
}
