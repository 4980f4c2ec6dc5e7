/*
 * Runs a real GfxDeviceMetal against the shell's services and a real display manager, on a test
 * Metal device, and reads the results from the display's surface and its layer. The fixture builds
 * the chain from the system device through the display connection to the graphics device, and
 * takes it down from the other end. Each test first recreates the surface with its own parameters,
 * then draws frames or resizes. Presents are observed through the layer, which keeps a list of
 * them.
 */
#include "PlatformDependent/rEvoveZovize/ShellMetalServices.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Platform/AVFoundation/CoreMedia.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/Window.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "PlatformDependent/rEvoveZovize/CVTextureCache.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"

namespace
{
// The shell with Metal chosen: the system's Metal device, the main display on an 8 x 4 view, the
// shell's services installed and the Metal device made on the shell's device.
class ShellMetalServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetMetalFrameCountersForTests(1, 0);
        ResetRenderingMTL();
        // Drops a manager left by an earlier test, so that the connection below belongs to a new
        // one.
        DisplayManager::Destroy();
        m_Device = new MTLDevice("Shell GPU");
        m_Device->setExecutesAtCommit(true);
        MTLInstallSystemDefaultDevice(m_Device);
        // Chosen before the display gets its surface, because the tests need that surface to be a
        // Metal one.
        SetVuzadSelectedRenderingAPI(apiMetal);
        // Must precede the making of the device, which already calls back into the services to
        // start rendering.
        InstallShellMetalServices();
        m_View = std::make_shared<UIView>(CGRect{{0, 0}, {8, 4}});
        // At scale 1 the 8 x 4 points of the view are also 8 x 4 pixels, the size the tests expect
        // of the targets.
        m_View->SetContentScaleFactor(1.0);
        m_Connection = DisplayManager::Instance().GetMainDisplay();
        ASSERT_NE(nullptr, m_Connection);
        m_Connection->CreateWithWindowAndView(std::make_shared<UIWindow>(), m_View);
        TestConsoleCapture console;
        m_Gfx = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(GetShellMetalDevice()));
        ASSERT_NE(nullptr, m_Gfx);
    }
    void TearDown() override
    {
        // The graphics device goes first, while the displays and services it may call are still
        // there.
        VZ_DELETE(m_Gfx, kMemGfxDevice);
        DisplayManager::Destroy();
        RemoveShellMetalServices();
        ResetRenderingMTL();
        SetVuzadSelectedRenderingAPI(0);
        MTLInstallSystemDefaultDevice(nullptr);
        ReleaseShellMetalDevice();
        // The fixture's own reference, given up after the system's and the shell's.
        m_Device->release();
        SetMetalFrameCountersForTests(1, 0);
    }
    // Looks the surface up again on each call and gives null unless it is a Metal one.
    VuzadDisplaySurfaceMTL* Surface() const
    {
        VuzadDisplaySurfaceBase* surface = m_Connection->GetSurface();
        return surface != nullptr && surface->api == apiMetal ? static_cast<VuzadDisplaySurfaceMTL*>(surface) : nullptr;
    }
    static RenderingSurfaceParams Params(int32_t samples)
    {
        RenderingSurfaceParams params;
        // -1 asks for no particular size, so the surface takes that of the view.
        params.requestedWidth = -1;
        params.requestedHeight = -1;
        params.requestedSamples = samples;
        return params;
    }
    // One frame of the device: optionally a clear of the back buffer, then the present.
    void Frame(const ColorRGBAf* clear)
    {
        m_Gfx->BeginFrame();
        // Clears colour only; the depth of 1 and the stencil of 0 are passed along but not asked
        // for by the flag.
        if (clear != nullptr)
            m_Gfx->Clear(kGfxClearColor, *clear, 1.0f, 0);
        m_Gfx->PresentFrameImpl();
        m_Gfx->EndFrame();
    }

    MTLDevice* m_Device = nullptr;
    std::shared_ptr<UIView> m_View;
    DisplayConnection* m_Connection = nullptr;
    GfxDeviceMetal* m_Gfx = nullptr;
};
}

TEST_F(ShellMetalServicesTest, TheDisplaysMetalSurfaceIsBuiltOnTheShellsDeviceWithMultisampling)
{
    // The device's start of rendering made multisampled surfaces available.
    EXPECT_TRUE(IsMultisamplingSupportedMTL());
    m_Connection->RecreateSurface(Params(2));
    VuzadDisplaySurfaceMTL* surface = Surface();
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(m_Device, surface->device);
    ASSERT_NE(nullptr, surface->drawableProxyRT[0]);
    EXPECT_EQ(8u, surface->drawableProxyRT[0]->width());
    EXPECT_EQ(4u, surface->drawableProxyRT[0]->height());
    ASSERT_NE(nullptr, surface->targetAAColorRT);
    // The two samples asked for arrive in the multisampled colour target.
    EXPECT_EQ(2u, surface->targetAAColorRT->sampleCount());
    ASSERT_NE(nullptr, surface->depthRB);
    // Depth and stencil share one texture.
    EXPECT_EQ(surface->depthRB, surface->stencilRB);
    EXPECT_NE(nullptr, surface->commandQueue);
    // The surface has a queue of its own for the drawable, which the services hand out as the
    // second command queue.
    EXPECT_NE(surface->commandQueue, surface->drawableCommandQueue);
}

TEST_F(ShellMetalServicesTest, AFrameThatClearsTheBackBufferPresentsTheDrawableAndOneThatDoesNotPresentsNothing)
{
    m_Connection->RecreateSurface(Params(1));
    VuzadDisplaySurfaceMTL* surface = Surface();
    ASSERT_NE(nullptr, surface);
    CAMetalLayer* layer = surface->layer;

    const ColorRGBAf red{1.0f, 0.0f, 0.0f, 1.0f};
    Frame(&red);
    // A copy of the list, so the second frame below cannot change what is checked here.
    const std::vector<CAMetalLayer::Present> presents = layer->presents();
    ASSERT_EQ(1u, presents.size());
    // BGRA8: blue, green, red, alpha.
    ASSERT_GE(presents[0].contents.size(), 4u);
    // The first pixel is enough: opaque red in this byte order is 0, 0, 255, 255.
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 255, 255}), std::vector<uint8_t>(presents[0].contents.begin(), presents[0].contents.begin() + 4));
    // The frame's end forgot the drawable.
    EXPECT_EQ(nullptr, surface->drawable);

    Frame(nullptr);
    // The count is still that of the first frame: a frame that never touched the back buffer adds
    // no present.
    EXPECT_EQ(1u, layer->presentCount());
}

TEST_F(ShellMetalServicesTest, WhenTheLayerHasNoDrawableTheFramePresentsNothing)
{
    m_Connection->RecreateSurface(Params(1));
    VuzadDisplaySurfaceMTL* surface = Surface();
    ASSERT_NE(nullptr, surface);
    // The layer now hands out no drawable, as can happen on a real system; the frame must still
    // run to its end.
    surface->layer->setRefusesDrawables(true);
    const ColorRGBAf green{0.0f, 1.0f, 0.0f, 1.0f};
    Frame(&green);
    EXPECT_EQ(0u, surface->layer->presentCount());
}

TEST_F(ShellMetalServicesTest, ANewSurfaceSizeGivesTheMainDisplaysLayerItsPixelSize)
{
    m_Connection->RecreateSurface(Params(1));
    ASSERT_NE(nullptr, Surface());
    // This view is not the one the display was created with; its size update must still reach the
    // main display's layer.
    auto view = std::make_shared<VuzadView>(CGRect{{0, 0}, {100, 50}}, 2.0);
    view->OnUpdateSurfaceSize(CGSize{100.5, 50.0});
    // The scale is applied to the fractional size: 100.5 x 2 = 201. Cutting to whole points first
    // would give 200.
    EXPECT_EQ(201u, Surface()->layer->drawableWidth());
    EXPECT_EQ(100u, Surface()->layer->drawableHeight());
}

TEST_F(ShellMetalServicesTest, AReadableTargetIsAPixelBuffersTextureInTheDisplaysFormatAndGoesWithTheNextRecreation)
{
    // Taken as a baseline, so buffers alive from elsewhere do not disturb the two counts below.
    const int32_t buffers = avf::PixelBuffer::GetLiveCount();
    RenderingSurfaceParams params = Params(1);
    params.usesVideoTextureCache = true;
    params.isSRGB = true;
    m_Connection->RecreateSurface(params);
    VuzadDisplaySurfaceMTL* surface = Surface();
    ASSERT_NE(nullptr, surface);
    ASSERT_NE(nullptr, surface->cvTextureCache);
    ASSERT_NE(nullptr, surface->cvPixelBuffer);
    ASSERT_NE(nullptr, surface->cvTextureCacheTexture);
    ASSERT_NE(nullptr, surface->targetColorRT);
    // The render target is no texture of its own but the very one behind the cache's texture
    // object.
    EXPECT_EQ(TextureHandleFromCVTexture(static_cast<avf::Object*>(surface->cvTextureCacheTexture)), uint64_t(uintptr_t(surface->targetColorRT)));
    EXPECT_EQ("targetColorRT", surface->targetColorRT->label());
    // The cache's texture takes the main display's format: sRGB BGRA8.
    EXPECT_EQ(81u, surface->colorFormat);
    EXPECT_EQ(81u, surface->targetColorRT->pixelFormat());
    // Exactly one pixel buffer was made for the target.
    EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());

    params.usesVideoTextureCache = false;
    m_Connection->RecreateSurface(params);
    // The test reads through the pointer it got before: recreation rebuilds the contents of the
    // same surface object.
    EXPECT_EQ(nullptr, surface->cvTextureCache);
    EXPECT_EQ(nullptr, surface->cvPixelBuffer);
    // The target is the system size again: none of its own.
    EXPECT_EQ(nullptr, surface->targetColorRT);
    // Back at the baseline: the buffer was really freed, not merely forgotten by the surface.
    EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());
}
