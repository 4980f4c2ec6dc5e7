// The engine's surfaces over a display's Metal textures, rendered by the Metal device: the back
// buffer takes the frame's drawable only when a pass renders into it, keeps the proxy without one,
// and multisampled targets render into their own textures.
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Drives the real Metal graphics device over a hand-filled 4 x 2 display record. A test adjusts
// the record first, calls Make to build textures and engine surfaces, then runs whole frames with
// Frame and reads the layer or the textures back.
class DisplayEngineSurfacesMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMetalFrameCountersForTests(1, 0);
        m_Device = new MTLDevice("Surfaces GPU");
        m_Device->setExecutesAtCommit(true);
        m_Surface.device = m_Device;
        m_Surface.layer = new CAMetalLayer();
        m_Surface.commandQueue = m_Device->newCommandQueue();
        m_Surface.systemWidth = m_Surface.targetWidth = 4;
        m_Surface.systemHeight = m_Surface.targetHeight = 2;
        m_Surface.surfaceSamples = 1;
        s_Surface = &m_Surface;
        // This lambda captures nothing and finds the queue through the static s_Surface, which is
        // why that pointer is set just before.
        m_Services.commandQueue = [] { return s_Surface->commandQueue; };
        // The pointer handed in is the displaySurface link of a render surface, so an unlinked
        // surface has no display to take a drawable from.
        m_Services.displayDrawableTexture = [](void* display) { return AcquireDrawableMTL(static_cast<VuzadDisplaySurfaceMTL*>(display)); };
        SetMetalDeviceServices(&m_Services);
        TestConsoleCapture quiet;
        m_Gfx = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(m_Device));
    }
    void TearDown() override
    {
        // The engine surfaces are destroyed through m_Gfx, so they go before it. The textures
        // follow once the device is gone, and the queue, layer and Metal device are released last
        // because the buffers were made from them.
        DestroyEngineSurfacesMTL(m_Surface, *m_Gfx);
        VZ_DELETE(m_Gfx, kMemGfxDevice);
        SetMetalDeviceServices(nullptr);
        EndFrameRenderingMTL(m_Surface);
        DestroySystemBuffersMTL(m_Surface);
        DestroyTargetBuffersMTL(m_Surface);
        DestroyDepthBufferMTL(m_Surface);
        m_Surface.commandQueue->release();
        m_Surface.layer->release();
        m_Device->release();
        s_Surface = nullptr;
        SetMetalFrameCountersForTests(1, 0);
    }
    void Make()
    {
        // The engine surfaces come last because they are built from the textures the three calls
        // before them put in the record.
        CreateSystemBuffersMTL(m_Surface, false);
        CreateTargetBuffersMTL(m_Surface, false);
        CreateDepthBufferMTL(m_Surface);
        CreateEngineSurfacesMTL(m_Surface, *m_Gfx);
    }
    RenderSurfaceMetal* EngineColor() const { return static_cast<RenderSurfaceMetal*>(m_Surface.engineColorSurface); }
    // A frame: start, a cleared pass into the engine's colour surface when asked, present and end.
    void Frame(bool rendersIntoBackBuffer)
    {
        StartFrameRenderingMTL(m_Surface);
        if (rendersIntoBackBuffer)
        {
            GfxRenderTargetSetup setup;
            setup.color[0] = m_Surface.engineColorSurface;
            setup.colorCount = 1;
            setup.depth = m_Surface.engineDepthSurface;
            m_Gfx->SetRenderTargets(setup);
            // Red, 1 0 0 1, is stored in BGRA order as the bytes 0, 0, 255, 255, which is the
            // pixel repeated in kRed.
            m_Gfx->Clear(kGfxClearColor, ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
            m_Gfx->BeforeDrawCall();
        }
        // The pass is closed before the present is recorded into the same context's command
        // buffer.
        m_Gfx->EndRenderPass(true);
        MTLCommandBuffer* commandBuffer = m_Gfx->GetCommandContext().GetCommandBuffer(true);
        PresentMTL(m_Surface, commandBuffer, 120000, 60);
        // Waiting here lets a test read the presented contents or a texture as soon as Frame
        // returns.
        m_Gfx->CommitAndWait();
        EndFrameRenderingMTL(m_Surface);
    }

    MTLDevice* m_Device = nullptr;
    VuzadDisplaySurfaceMTL m_Surface;
    MetalDeviceServices m_Services;
    GfxDeviceMetal* m_Gfx = nullptr;
    static inline VuzadDisplaySurfaceMTL* s_Surface = nullptr;
};

// A 4 x 2 BGRA8 plane of red.
const std::vector<uint8_t> kRed = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                   0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
}

TEST_F(DisplayEngineSurfacesMetalTest, TheBackBufferTakesTheDrawableOnlyInAFrameThatRendersIntoIt)
{
    Make();
    ASSERT_NE(nullptr, EngineColor());
    EXPECT_EQ(m_Surface.drawableProxyRT[0], EngineColor()->texture);
    EXPECT_EQ(&m_Surface, EngineColor()->displaySurface);
    // With no pass on the back buffer no drawable is taken, so the layer has nothing to present.
    Frame(false);
    EXPECT_EQ(0u, m_Surface.layer->presentCount());

    Frame(true);
    ASSERT_EQ(1u, m_Surface.layer->presentCount());
    EXPECT_EQ(kRed, m_Surface.layer->presents()[0].contents);
    // The next frame starts on the proxy again, linked.
    StartFrameRenderingMTL(m_Surface);
    EXPECT_EQ(m_Surface.drawableProxyRT[0], EngineColor()->texture);
    EXPECT_EQ(&m_Surface, EngineColor()->displaySurface);
    EndFrameRenderingMTL(m_Surface);
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(DisplayEngineSurfacesMetalTest, WithoutADrawableTheFrameRendersIntoTheProxyAndPresentsNothing)
{
    Make();
    // The refusal is set after Make, so the proxy texture already exists and can receive the
    // frame.
    m_Surface.layer->setRefusesDrawables(true);
    Frame(true);
    EXPECT_EQ(0u, m_Surface.layer->presentCount());
    EXPECT_EQ(m_Surface.drawableProxyRT[0], EngineColor()->texture);
    // 4 x 2 pixels of four bytes make 32 bytes, read in rows of 16.
    std::vector<uint8_t> proxy(32);
    ASSERT_TRUE(m_Surface.drawableProxyRT[0]->getBytes(proxy.data(), 16, MTLRegionMake2D(0, 0, 4, 2), 0));
    EXPECT_EQ(kRed, proxy);
}

TEST_F(DisplayEngineSurfacesMetalTest, AMultisampledTargetRendersIntoItsOwnTexturesAndDepthStencil)
{
    // The sample count has to be in the record before Make, which sizes the textures and chooses
    // the surfaces from it.
    m_Surface.surfaceSamples = 4;
    Make();
    ASSERT_NE(nullptr, m_Surface.targetAAColorRT);
    EXPECT_EQ(m_Surface.targetAAColorRT, EngineColor()->texture);
    EXPECT_EQ(m_Surface.targetColorRT, EngineColor()->resolveTexture);
    EXPECT_EQ(nullptr, EngineColor()->displaySurface);
    EXPECT_EQ(4, EngineColor()->samples);
    const RenderSurfaceMetal* depth = static_cast<RenderSurfaceMetal*>(m_Surface.engineDepthSurface);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(m_Surface.depthRB, depth->texture);
    // Depth and stencil share one combined texture, so both fields name depthRB.
    EXPECT_EQ(m_Surface.depthRB, depth->stencilTexture);
    // The system surfaces stand for the back buffer.
    EXPECT_EQ(&m_Surface, static_cast<RenderSurfaceMetal*>(m_Surface.systemColorBuffer)->displaySurface);
    EXPECT_TRUE(HasNoOwnTextures(m_Surface.systemDepthBuffer));
    Frame(true);
    std::vector<uint8_t> resolved(32);
    // The resolve texture is read, not the multisampled one: red here shows that the pass resolved
    // as well as cleared.
    ASSERT_TRUE(m_Surface.targetColorRT->getBytes(resolved.data(), 16, MTLRegionMake2D(0, 0, 4, 2), 0));
    EXPECT_EQ(kRed, resolved);
    EXPECT_EQ(0u, m_Surface.layer->presentCount()) << "the target is not the back buffer";
}
