#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesGLES.h"
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <thread>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EAGLTestSupport.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/Window.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooksTestSupport.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The main display (a view of 8 x 6 points at scale 1) and the OpenGL ES 3 device over the shell's
// context.
struct EngineSurfacesTest : testing::Test
{
    void SetUp() override
    {
        DisplayManager::Destroy();
        InstallShellContextHooks();
        SetVuzadSelectedRenderingAPI(apiOpenGLES3);
        InstallFrameDriver(EngineEntriesForShell());
        m_Window = std::make_shared<UIWindow>();
        m_View = std::make_shared<VuzadRenderingView>(CGRect{{0, 0}, {8, 6}});
        m_View->SetContentScaleFactor(1);
        m_Window->AddSubview(m_View);
        AttachMainDisplay(m_Window.get(), m_View.get());
        m_Connection = DisplayManager::Instance().GetMainDisplay();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            m_Device->Destroy();
        DisplayManager::Destroy();
        ReleaseMainGraphicsContext();
        ResetRenderingGLES();
        ResetFrameDriver();
        ReleaseScreenManager();
    }
    void StartDevice()
    {
        TestConsoleCapture console;
        m_Device = static_cast<GfxDeviceGLES*>(CreateRealGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(nullptr, m_Device);
        ASSERT_EQ(m_Device, CurrentGLESDevice());
        InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
    }
    void Recreate(int32_t width, int32_t height, int32_t samples = 0)
    {
        RenderingSurfaceParams params;
        params.requestedSamples = samples;
        params.requestedWidth = width;
        params.requestedHeight = height;
        m_Connection->RecreateSurface(params);
    }
    // The engine clears its back buffer and presents: the main display presents with it.
    void DrawFrame(const ColorRGBAf& color)
    {
        const EAGLContext& context = *m_Connection->GetSurfaceGLES()->context;
        const uint32_t presented = context.GetPresentedFrameCount();
        m_Device->BeginFrame();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
        EXPECT_EQ(presented + 1, context.GetPresentedFrameCount());
    }
    // One pixel of the displayed renderbuffer, read in the display's own context.
    std::array<uint8_t, 4> DisplayedPixel(int32_t x, int32_t y) const
    {
        const VuzadDisplaySurfaceGLES& surface = *m_Connection->GetSurfaceGLES();
        ContextSwitchGuardGLES guard(surface.context);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRenderbuffer);
        std::array<uint8_t, 4> pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixel;
    }

    std::shared_ptr<UIWindow> m_Window;
    std::shared_ptr<VuzadRenderingView> m_View;
    DisplayConnection* m_Connection = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
};
}

TEST_F(EngineSurfacesTest, TheEnginesFrameLandsInTheDisplayedRenderbuffer)
{
    struct Case
    {
        int32_t width, height; // rendering size asked for; -1: the system size
        int32_t samples;
        bool separateTarget;
    };
    for (const Case& row : {Case{-1, -1, 0, false}, Case{4, 3, 0, true}, Case{-1, -1, 4, false}, Case{4, 3, 4, true}})
    {
        SCOPED_TRACE(testing::Message() << row.width << " samples " << row.samples);
        const bool multisampled = row.samples > 1;
        StartDevice();
        Recreate(row.width, row.height, row.samples);
        VuzadDisplaySurfaceGLES& surface = *m_Connection->GetSurfaceGLES();
        ASSERT_NE(nullptr, surface.engineColorSurface);
        ASSERT_NE(nullptr, surface.engineDepthSurface);
        EXPECT_EQ(row.separateTarget || multisampled, surface.systemColorBuffer != nullptr);
        EXPECT_EQ(row.separateTarget || multisampled, surface.systemDepthBuffer != nullptr);
        EXPECT_EQ(row.separateTarget && multisampled, surface.resolvedColorSurface != nullptr);
        // The engine's back buffer is the rendering source: the multisampled renderbuffer, the
        // target texture's ID, or the displayed renderbuffer itself.
        const RenderSurfaceGLES* backBuffer = m_Device->GetFrameBuffer()->GetBackBufferColor();
        const GLuint source = multisampled ? surface.msaaRenderbuffer : row.separateTarget ? 0u : surface.systemColorRenderbuffer;
        EXPECT_EQ(source, backBuffer->renderbuffer);
        EXPECT_EQ(row.separateTarget && !multisampled, backBuffer->textureID.m_ID != 0);

        const uint32_t copies = GetPresentCopyCountGLES();
        DrawFrame(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), DisplayedPixel(7, 5));
        // Binding the same surfaces again keeps the frame on the display.
        EngineSetBackBufferGLES(*m_Device, surface.engineColorSurface, surface.engineDepthSurface, ShellBackBufferID(*m_Device));
        DrawFrame(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ((std::array<uint8_t, 4>{0, 0, 255, 255}), DisplayedPixel(0, 0));
        EXPECT_EQ(copies + (row.separateTarget ? 2u : 0u), GetPresentCopyCountGLES());

        // The device going first lets go of the display's buffers without deleting them: the
        // display deletes each name once, when it goes.
        const GLuint renderbuffer = surface.systemColorRenderbuffer, texture = surface.targetTexture;
        m_Device->Destroy();
        m_Device = nullptr;
        EXPECT_EQ(nullptr, surface.engineColorSurface);
        EXPECT_EQ(nullptr, surface.systemColorBuffer);
        {
            ContextSwitchGuardGLES guard(surface.context);
            EXPECT_TRUE(glIsRenderbuffer(renderbuffer));
            EXPECT_EQ(row.separateTarget, glIsTexture(texture) == GL_TRUE);
        }
        DisplayManager::Destroy();
        ReleaseMainGraphicsContext();
        SetUp();
    }
}

TEST_F(EngineSurfacesTest, ADeviceStartedAfterTheDisplaysBuffersRendersIntoThem)
{
    ASSERT_TRUE(CreateMasterGraphicsContext(apiOpenGLES3));
    InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
    Recreate(-1, -1);
    EXPECT_EQ(nullptr, m_Connection->GetSurfaceGLES()->engineColorSurface);
    StartDevice();
    const VuzadDisplaySurfaceGLES& surface = *m_Connection->GetSurfaceGLES();
    ASSERT_NE(nullptr, surface.engineColorSurface);
    EXPECT_EQ(surface.systemColorRenderbuffer, m_Device->GetFrameBuffer()->GetBackBufferColor()->renderbuffer);
    DrawFrame(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), DisplayedPixel(3, 3));
    // An unchanged recreation keeps the engine's surfaces.
    RenderSurfaceBase* color = surface.engineColorSurface;
    Recreate(-1, -1);
    EXPECT_EQ(color, surface.engineColorSurface);
}

TEST_F(EngineSurfacesTest, TheBackBufferIsRegisteredUnderItsIdWithinTheMapsRange)
{
    StartDevice();
    Recreate(-1, -1);
    VuzadDisplaySurfaceGLES& surface = *m_Connection->GetSurfaceGLES();
    const GLESTexture* record = TextureIdMapGLES::Get(ShellBackBufferID(*m_Device));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(8, record->width);
    EXPECT_EQ(6, record->height);

    ScopedLogCapture log;
    EngineSetBackBufferGLES(*m_Device, surface.engineColorSurface, surface.engineDepthSurface, 1048576);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in SetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);
    // The frame still reaches the display.
    DrawFrame(ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 0, 255}), DisplayedPixel(1, 1));
}

TEST_F(EngineSurfacesTest, TheScreenManagerKeepsTheBackBuffersSizeAndItsInverse)
{
    InitScreenManager();
    StartDevice();
    struct Case
    {
        int32_t width, height; // rendering size asked for; -1: the system size
        int32_t backBufferWidth, backBufferHeight;
    };
    for (const Case& row : {Case{4, 3, 4, 3}, Case{-1, -1, 8, 6}})
    {
        SCOPED_TRACE(row.width);
        Recreate(row.width, row.height);
        const ScreenState& state = GetScreenManagerIPhone()->GetState();
        EXPECT_EQ(row.backBufferWidth, state.backBufferWidth);
        EXPECT_EQ(row.backBufferHeight, state.backBufferHeight);
        EXPECT_FLOAT_EQ(1.0f / float(row.backBufferWidth), state.backBufferInvWidth);
        EXPECT_FLOAT_EQ(1.0f / float(row.backBufferHeight), state.backBufferInvHeight);
    }
}

TEST_F(EngineSurfacesTest, TheScreenshotLineWritesTheDisplayedFrame)
{
    ResetHostScript();
    RegisterDisplayScriptLines();
    const std::string path = (std::filesystem::temp_directory_path() / ("shot-" + std::to_string(getpid()) + ".png")).string();
    std::vector<HostScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseHostScript("@1 screenshot\n", lines, error));
    EXPECT_FALSE(ScheduleHostScript(lines, error));
    EXPECT_NE(std::string::npos, error.find("line 1"));

    StartDevice();
    Recreate(-1, -1);
    ASSERT_TRUE(ParseHostScript("@1 screenshot \"" + path + "\"\n", lines, error)) << error;
    ASSERT_TRUE(ScheduleHostScript(lines, error)) << error;
    HostScriptFrameTick(1);
    // The frame presented next is the one written.
    EXPECT_FALSE(std::filesystem::exists(path));
    DrawFrame(ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f));
    png_uint_32 width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPNG(path, width, height);
    std::filesystem::remove(path);
    ASSERT_EQ(8u * 6u * 4u, pixels.size());
    EXPECT_EQ(8u, width);
    EXPECT_EQ(6u, height);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 255}), std::vector<uint8_t>(pixels.end() - 4, pixels.end()));
    ResetHostScript();
}

namespace
{
// A capture module with a capture pending that reads one pixel through the device, as the module
// reads the frame.
struct PixelCapture : ICaptureScreenshot
{
    explicit PixelCapture(GfxDevice& gfx)
        : device(gfx)
    {
    }
    GfxDevice& device;
    bool pending = true;
    int32_t captures = 0;
    std::array<uint8_t, 4> pixel{};
    bool IsCapturePending() override { return pending; }
    void PerformPendingCapture() override
    {
        ++captures;
        pending = false;
        device.ReadPixels(1, 1, 1, 1, pixel.data(), kFormatRGBA8_UNorm);
    }
};
}

// The present lets the capture module take its pending capture when the main display's record
// allows capture, from the frame (the back buffer, whatever target the frame ended on, before the
// copy to the displayed buffer), and leaves it pending otherwise.
TEST_F(EngineSurfacesTest, ThePresentTakesAPendingCaptureOfTheFrameWhenTheRecordAllowsIt)
{
    struct Case
    {
        int32_t width, height; // rendering size asked for; -1: the system size
        int32_t samples;
        int32_t captureEnabled;
    };
    for (const Case& row : {Case{-1, -1, 0, 1}, Case{4, 3, 0, 1}, Case{-1, -1, 4, 1}, Case{4, 3, 4, 1}, Case{4, 3, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << row.width << " samples " << row.samples << " enabled " << row.captureEnabled);
        StartDevice();
        Recreate(row.width, row.height, row.samples);
        VuzadDisplaySurfaceGLES& surface = *m_Connection->GetSurfaceGLES();
        surface.screenCaptureEnabled = row.captureEnabled;
        PixelCapture capture(*m_Device);
        SetICaptureScreenshot(&capture);
        m_Device->BeginFrame();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        // The frame ends on another target: the displayed buffer, cleared to red.
        if (surface.systemColorBuffer != nullptr)
        {
            GfxRenderTargetSetup other;
            other.colorCount = 1;
            other.color[0] = surface.systemColorBuffer;
            other.depth = surface.systemDepthBuffer;
            m_Device->GetFrameBuffer()->SetRenderTargets(other);
            m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        }
        m_Device->EndFrame();
        m_Device->PresentFrame();
        SetICaptureScreenshot(nullptr);
        EXPECT_EQ(row.captureEnabled, capture.captures);
        EXPECT_EQ(row.captureEnabled == 0, capture.pending);
        EXPECT_EQ((std::array<uint8_t, 4>{0, uint8_t(row.captureEnabled != 0 ? 255 : 0), 0, uint8_t(row.captureEnabled != 0 ? 255 : 0)}),
                  capture.pixel);
        m_Device->Destroy();
        m_Device = nullptr;
        DisplayManager::Destroy();
        ReleaseMainGraphicsContext();
        SetUp();
    }
}

TEST_F(EngineSurfacesTest, ADeviceOnItsOwnRenderThreadRendersIntoTheDisplayMadeOnTheMainThread)
{
    for (const char* argument : {"-force-gfx-direct", "-force-gfx-mt"})
    {
        SCOPED_TRACE(argument);
        GfxDevice* device = StartGraphics(argument);
        ASSERT_NE(nullptr, device);
        InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
        Recreate(-1, -1);
        ASSERT_NE(nullptr, m_Connection->GetSurfaceGLES()->engineColorSurface);
        device->BeginFrame();
        device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
        // The render thread has run the clear and the present once it passes a fence behind them.
        device->WaitOnCPUFence(device->InsertCPUFence());
        {
            const ScopedContextOwnership presented;
        }
        EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 255, 255}), DisplayedPixel(2, 2));
        StopGraphics();
        DisplayManager::Destroy();
        ReleaseMainGraphicsContext();
        SetUp();
    }
}

namespace
{
// Keeps the render thread where it runs this until the test lets it go.
std::atomic<bool> s_HoldRenderThread{false};
std::atomic<bool> s_RenderThreadHeld{false};

void HoldRenderThread(GfxDevice*, int32_t onRenderThread)
{
    if (onRenderThread == 0)
        return;
    s_RenderThreadHeld = true;
    while (s_HoldRenderThread.load())
        std::this_thread::yield();
}
}

// A file capture asked for while the render thread has yet to run a frame recorded before the
// request: the present of that frame leaves it, the present of the next frame recorded takes it.
TEST_F(EngineSurfacesTest, AFileCaptureOnTheRenderThreadIsOfTheFirstFrameRecordedAfterTheRequest)
{
    InitScreenManager();
    GfxDevice* device = StartGraphics("-force-gfx-mt");
    ASSERT_NE(nullptr, device);
    InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
    Recreate(-1, -1);
    // The screen the capture reads, as the player's display notice sets it: the whole view.
    GetScreenManagerIPhone()->SetRenderSize(8, 6);
    m_Connection->GetSurfaceGLES()->screenCaptureEnabled = 1;
    InitializeScreenCaptureModule();
    // The file is written through the virtual file system.
    vfs_test::EnsureVirtualFileSystem();
    const vfs_test::TempDirectory folder;
    const std::string path = folder.Path() + "/capture.png";

    s_HoldRenderThread = true;
    s_RenderThreadHeld = false;
    device->ExecuteOnRenderThread(&HoldRenderThread);
    device->FlushCommands();
    while (!s_RenderThreadHeld)
        std::this_thread::yield();
    const auto frame = [device](const ColorRGBAf& color) {
        device->BeginFrame();
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
    };
    frame(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    RequestScreenshotFile(path.c_str(), 1, 1);
    s_HoldRenderThread = false;
    frame(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    device->WaitOnCPUFence(device->InsertCPUFence());
    // The module's clean-up waits for the file.
    CleanupScreenCaptureModule();
    StopGraphics();

    png_uint_32 width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPNG(path, width, height);
    ASSERT_EQ(8u * 6u * 4u, pixels.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(pixels.end() - 4, pixels.end()));
}

namespace
{
// The render thread presenting for a third of a second: again and again it switches to the
// main display's context and back, as each present does, and counts the switches refused because
// another thread held that context.
std::atomic<EAGLContext*> s_DisplayContext{nullptr};
std::atomic<bool> s_Presenting{false};
std::atomic<int> s_RefusedSwitches{0};

void PresentRepeatedly(GfxDevice*, int32_t onRenderThread)
{
    if (onRenderThread == 0)
        return;
    EAGLContext* device = EAGLContext::CurrentContext();
    s_Presenting = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
    {
        EAGLFault fault = EAGLFault::kNone;
        if (EAGLContext::SetCurrentContext(s_DisplayContext.load(), &fault))
            EAGLContext::SetCurrentContext(device);
        else if (fault == EAGLFault::kHeldElsewhere)
            ++s_RefusedSwitches;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s_Presenting = false;
}
}

// A size change while the render thread presents: the rebuild on the main thread waits until the
// render thread has handed the device over, so the presents never find the display's context
// taken, and the next frame reaches the new buffers.
TEST_F(EngineSurfacesTest, ARebuildDuringPresentsOnTheRenderThreadWaitsForTheDevice)
{
    GfxDevice* device = StartGraphics("-force-gfx-mt");
    ASSERT_NE(nullptr, device);
    InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
    Recreate(-1, -1);
    VuzadDisplaySurfaceGLES& surface = *m_Connection->GetSurfaceGLES();
    s_DisplayContext = surface.context;
    s_RefusedSwitches = 0;
    device->ExecuteOnRenderThread(&PresentRepeatedly);
    device->FlushCommands();
    while (!s_Presenting)
        std::this_thread::yield();

    m_View->SetBounds(CGRect{{0, 0}, {10, 7}});
    Recreate(-1, -1);
    EXPECT_EQ(0, s_RefusedSwitches.load());
    EXPECT_EQ(10u, surface.systemWidth);
    device->BeginFrame();
    device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    device->WaitOnCPUFence(device->InsertCPUFence());
    {
        const ScopedContextOwnership presented;
    }
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), DisplayedPixel(9, 6));
    StopGraphics();
}
