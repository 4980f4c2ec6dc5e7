/*
 * Exercises the display manager and its connections from outside: screens arrive and leave by
 * notification, surfaces are built on OpenGL ES contexts, and the results are checked through the
 * engine's display table, pixels read back, PNG files and managed scripts. The fixtures work on
 * process-wide state (the manager instance, the display table, the size query, the log sink, the
 * selected API and the main context), so they reset it around a test. A GL test selects the API
 * and makes the main context first, then hands the main connection its window and view, and
 * recreates the surface last. The context guard's fatal path ends its process, so it is run as a
 * death test outside the fixtures.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/Window.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "VzTestPaths.h"

namespace
{
// Lines logged since SetUp or the last clear(); the sink appends to it and Logged() searches it.
std::vector<std::string> s_Log;
// Counts calls of the stub size query. Tests compare it before and after a step, not against a
// fixed total.
int s_SizeQueries = 0;

// Base fixture: starts a test without a manager instance, with an empty log and a stub in place of
// the engine's size query. The instance is made by the test's own first call of Instance().
struct DisplayManagerTest : testing::Test
{
    void SetUp() override
    {
        s_Log.clear();
        s_SizeQueries = 0;
        SetNSLogSink([](const std::string& message) { s_Log.push_back(message); });
        ResetEngineDisplayList();
        // The stub answers 1 x 1 for whatever handle it gets, so the table can be filled without a
        // view or surface. RefreshDisplaysForEngine() puts the real sizes in its place, which is
        // why later tests read 36 x 30 and not 1 x 1.
        SetEngineDisplaySizeQuery([](const void*, int32_t* width, int32_t* height) {
            ++s_SizeQueries;
            *width = 1;
            *height = 1;
        });
        // An instance left over would keep its registered screens, and the test that counts one
        // display at the start would fail.
        DisplayManager::Destroy();
    }
    void TearDown() override
    {
        // The instance goes first, so its connections are torn down while the table, the query and
        // the log sink are still set up.
        DisplayManager::Destroy();
        ResetEngineDisplayList();
        ClearShellPlatformEvents();
        SetEngineDisplaySizeQuery(nullptr);
        SetNSLogSink(nullptr);
        ResetRenderingGLES();
        SetVuzadSelectedRenderingAPI(0);
    }
    // Matches part of a line, so a caller can leave out whatever prefix the log puts before the
    // message.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : s_Log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// The main display's connection with a window and a rendering view of the size, on a GL context
// of the API that is current.
struct GLDisplayTest : DisplayManagerTest
{
    // Makes the main connection ready but builds no surface; the test calls RecreateSurface()
    // itself. The pixel size is points times scale, so 40 x 30 at 2 gives 80 x 60. A failed ASSERT
    // in here leaves only this helper, and the calling test carries on.
    void Start(int32_t api, CGSize points, double scale)
    {
        // The selected API decides which kind of surface record the connection makes, so it is set
        // before anything can ask for one.
        SetVuzadSelectedRenderingAPI(api);
        ASSERT_TRUE(CreateMasterGraphicsContext(api));
        InitRenderingGLES(api, GetMainGraphicsContext());
        m_View = std::make_shared<VuzadRenderingView>(CGRect{{0, 0}, points});
        m_View->SetContentScaleFactor(scale);
        m_Connection = DisplayManager::Instance().GetMainDisplay();
        ASSERT_NE(nullptr, m_Connection);
        // The window is held by the connection alone, while the view is also kept in m_View so
        // that a test can change its bounds later.
        m_Connection->CreateWithWindowAndView(std::make_shared<UIWindow>(), m_View);
        DisplayManager::Instance().UpdateDisplayListCacheInVuzad();
    }
    void TearDown() override
    {
        // The connections release their GL buffers while the main context still exists. The
        // Destroy() in the base class then finds no instance.
        DisplayManager::Destroy();
        ReleaseMainGraphicsContext();
        DisplayManagerTest::TearDown();
    }
    // A width and height of -1 ask for no size of their own, so the target takes the system size;
    // one sample means no multisampling.
    static RenderingSurfaceParams Params(int32_t width, int32_t height, int32_t samples = 1)
    {
        RenderingSurfaceParams params;
        params.requestedWidth = width;
        params.requestedHeight = height;
        params.requestedSamples = samples;
        return params;
    }
    // The pixel at (x, y) of the displayed buffer, read in the display's context.
    std::vector<uint8_t> SystemPixel(int x, int y)
    {
        // Coordinates are in pixels from the lower left corner, as glReadPixels counts them, and
        // the four bytes come back as red, green, blue, alpha.
        VuzadDisplaySurfaceGLES* surface = m_Connection->GetSurfaceGLES();
        // The surface has a context of its own. The guard makes it current for the read and puts
        // the caller's context back on return.
        ContextSwitchGuardGLES guard(surface->context);
        std::vector<uint8_t> pixel(4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->systemFramebuffer);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
    // Clears the framebuffer the engine would render into.
    void ClearRenderTarget(float red, float green, float blue)
    {
        VuzadDisplaySurfaceGLES* surface = m_Connection->GetSurfaceGLES();
        ContextSwitchGuardGLES guard(surface->context);
        // A framebuffer name of 0 means that stage does not exist. Drawing goes to the earliest
        // stage there is: the multisampled buffer, else the separate target, else the displayed
        // buffer itself. With 4 samples at the system size that is the multisampled one; with 1
        // sample it is the displayed one.
        const uint32_t target = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                                : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                  : surface->systemFramebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glClearColor(red, green, blue, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // As the application controller does: the main display takes a launch window with a 12 x 10
    // point view at scale 3, on OpenGL ES 3.
    void AttachLaunchWindow()
    {
        SetVuzadSelectedRenderingAPI(apiOpenGLES3);
        ASSERT_TRUE(CreateMasterGraphicsContext(apiOpenGLES3));
        InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
        // The window and view are kept in the fixture because AttachMainDisplay() is given plain
        // pointers. No surface exists after this helper; RefreshDisplaysForEngine() brings it
        // about.
        m_Window = std::make_shared<UIWindow>();
        m_View = std::make_shared<VuzadRenderingView>(CGRect{{0, 0}, {12, 10}});
        m_View->SetContentScaleFactor(3);
        m_Window->AddSubview(m_View);
        AttachMainDisplay(m_Window.get(), m_View.get());
        m_Connection = DisplayManager::Instance().GetMainDisplay();
    }

    // Set only by AttachLaunchWindow(); it stays null in tests that use Start().
    std::shared_ptr<UIWindow> m_Window;
    std::shared_ptr<VuzadRenderingView> m_View;
    // Owned by the manager, so it dangles after Destroy() until Start() or AttachLaunchWindow()
    // fetches it again.
    DisplayConnection* m_Connection = nullptr;
};
}

// Registers 11 screens, the main one and ten external ones, to show that the manager keeps them
// all while the engine's table stops at its limit.
TEST_F(DisplayManagerTest, ScreensReachTheEngineMainFirstAndNeverMoreThanEight)
{
    DisplayManager& manager = DisplayManager::Instance();
    EXPECT_EQ(1u, manager.GetDisplayCount());
    // External screens connected after launch: each in the engine's table at once, without a view.
    std::vector<std::unique_ptr<UIScreen>> screens;
    for (int i = 0; i < 10; ++i)
    {
        screens.push_back(std::make_unique<UIScreen>(UIScreen::Main().GetProfile()));
        NotificationCenter::Default().Post(UIScreenDidConnectNotification, screens.back().get());
        // The first external screen makes 2 entries, the seventh (i = 6) makes 8, and for the last
        // three the count stays at 8.
        EXPECT_EQ(std::min(i + 2, kEngineMaxDisplays), GetEngineDisplayCount());
    }
    EXPECT_EQ(11u, manager.GetDisplayCount());
    EXPECT_EQ(kEngineMaxDisplays, GetEngineDisplayCount());
    EXPECT_EQ(&UIScreen::Main(), GetDisplayInfo(0)->handle);
    for (int i = 1; i < kEngineMaxDisplays; ++i)
        EXPECT_EQ(screens[i - 1].get(), GetDisplayInfo(i)->handle) << i;
    // One past the last valid index gives null, not a stale entry.
    EXPECT_EQ(nullptr, GetDisplayInfo(kEngineMaxDisplays));
    // Connecting only registers the screen; a view is made later, when something needs the
    // display.
    EXPECT_EQ(nullptr, manager.Display(screens[0].get())->GetView());

    // A disconnected screen leaves the manager and the table; the ninth takes its place.
    NotificationCenter::Default().Post(UIScreenDidDisconnectNotification, screens[0].get());
    EXPECT_FALSE(manager.DisplayAvailable(screens[0].get()));
    EXPECT_EQ(10u, manager.GetDisplayCount());
    EXPECT_EQ(kEngineMaxDisplays, GetEngineDisplayCount());
    // Counting the main screen as first, screens[7] is the ninth registered. With screens[0] gone,
    // the main screen and screens[1] to screens[7] fill the eight places. Only its presence is
    // checked, not its position.
    bool ninthListed = false;
    for (int i = 0; i < GetEngineDisplayCount(); ++i)
    {
        EXPECT_NE(screens[0].get(), GetDisplayInfo(i)->handle);
        ninthListed = ninthListed || GetDisplayInfo(i)->handle == screens[7].get();
    }
    EXPECT_TRUE(ninthListed);
    // The connections refer to the UIScreen objects held by the local vector, which is gone before
    // TearDown runs, so the manager has to be dropped here.
    DisplayManager::Destroy();
}

// The assertion failures here are logged and execution goes on, so the test can check both the
// message and that the state was left unchanged.
TEST_F(DisplayManagerTest, InstanceBeforeInitializeMakesItAndALaterInitializeIsAContractFault)
{
    DisplayManager& first = DisplayManager::Instance();
    DisplayManager::Initialize();
    EXPECT_EQ(&first, &DisplayManager::Instance());
    EXPECT_TRUE(Logged("[DisplayManager Initialize] called after creating handler"));
    // Emptied so that the next search can match only what CreateView() logs.
    s_Log.clear();
    // The main screen's connection is made by the application controller, not by createView:.
    first.GetMainDisplay()->CreateView(true);
    EXPECT_TRUE(Logged("DisplayConnection for mainScreen should be created with createWithWindow:andView:"));
    EXPECT_EQ(nullptr, first.GetMainDisplay()->GetView());
}

// With target and system both 80 x 60 no separate target is needed, so a present has nothing to
// copy.
TEST_F(GLDisplayTest, ATargetOfTheSystemSizeRendersStraightIntoTheDisplayedBuffer)
{
    Start(apiOpenGLES3, CGSize{40, 30}, 2);
    m_Connection->RecreateSurface(Params(-1, -1));
    VuzadDisplaySurfaceGLES* surface = m_Connection->GetSurfaceGLES();
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(apiOpenGLES3, surface->api);
    EXPECT_EQ(80u, surface->systemWidth);
    EXPECT_EQ(60u, surface->systemHeight);
    EXPECT_EQ(80u, surface->targetWidth);
    EXPECT_EQ(60u, surface->targetHeight);
    EXPECT_NE(0u, surface->systemFramebuffer);
    EXPECT_EQ(0u, surface->targetFramebuffer);
    EXPECT_EQ(0u, surface->msaaFramebuffer);
    EXPECT_EQ(nullptr, surface->systemColorBuffer);
    EXPECT_EQ(nullptr, surface->systemDepthBuffer);
    EXPECT_EQ(kColorFormatRGBA8, surface->colorFormat);
    EXPECT_EQ(kDepthFormatDepth24Stencil8, surface->depthFormat);
    EXPECT_TRUE(IsDiscardSupportedGLES() && IsMultisamplingSupportedGLES() && IsPackedDepthStencilSupportedGLES());
    {
        ContextSwitchGuardGLES guard(surface->context);
        glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFramebuffer);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    }
    ClearRenderTarget(0, 0, 1);
    // Both counters run on across presents, so the test compares differences: no further copy, one
    // further frame.
    const uint32_t copies = GetPresentCopyCountGLES();
    const uint32_t frames = surface->context->GetPresentedFrameCount();
    m_Connection->Present();
    EXPECT_EQ(copies, GetPresentCopyCountGLES());
    EXPECT_EQ(frames + 1, surface->context->GetPresentedFrameCount());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), SystemPixel(10, 10));
}

// A request passes through two steps: HostTakesMainDisplayFrame() ties it to the coming frame, and
// that frame's Present() writes the file. A present without the question before it writes nothing,
// and the request stays pending.
TEST_F(GLDisplayTest, AScreenshotIsTakenOverByTheNextFrameTheEngineAsksAboutAndWrittenByThatFramesPresent)
{
    Start(apiOpenGLES3, CGSize{40, 30}, 2);
    m_Connection->RecreateSurface(Params(-1, -1));
    const std::string first = testing::TempDir() + "display-screenshot-first.png";
    const std::string second = testing::TempDir() + "display-screenshot-second.png";
    // Files left by an earlier run would make the existence checks below pass or fail wrongly.
    std::remove(first.c_str());
    std::remove(second.c_str());
    // Tests only that the file exists; its content is not looked at.
    const auto written = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    // Headless, without a dump or a screenshot asked for, the host takes no frame.
    EXPECT_FALSE(HostTakesMainDisplayFrame());
    RequestMainDisplayScreenshot(first);
    EXPECT_TRUE(HostTakesMainDisplayFrame());
    // Asked for while that frame is drawn: it waits for a frame of its own.
    RequestMainDisplayScreenshot(second);
    ClearRenderTarget(0, 0, 1);
    m_Connection->Present();
    EXPECT_TRUE(written(first));
    EXPECT_FALSE(written(second));
    m_Connection->Present();
    EXPECT_FALSE(written(second)) << "a present of a frame not asked about";
    EXPECT_TRUE(HostTakesMainDisplayFrame());
    m_Connection->Present();
    EXPECT_TRUE(written(second));
    // With both requests served the answer falls back to false, so a request is used up by one
    // frame.
    EXPECT_FALSE(HostTakesMainDisplayFrame());
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST_F(GLDisplayTest, AnUnchangedRecreationRebuildsNothingButTheSizesAreReadAgain)
{
    Start(apiOpenGLES3, CGSize{20, 10}, 1);
    m_Connection->RecreateSurface(Params(-1, -1));
    // A copy, because the record is updated in place; a reference would compare the new values
    // with themselves.
    const VuzadDisplaySurfaceGLES before = *m_Connection->GetSurfaceGLES();
    ASSERT_NE(nullptr, GetDisplayInfo(0));
    // Taken after a table lookup, so a size reading still due is already counted. The one further
    // query then belongs to the second recreation and the lookup that follows it.
    const int queries = s_SizeQueries;
    m_Connection->RecreateSurface(Params(-1, -1));
    const VuzadDisplaySurfaceGLES& after = *m_Connection->GetSurfaceGLES();
    EXPECT_EQ(before.systemFramebuffer, after.systemFramebuffer);
    EXPECT_EQ(before.systemColorRenderbuffer, after.systemColorRenderbuffer);
    EXPECT_EQ(before.depthRenderbuffer, after.depthRenderbuffer);
    ASSERT_NE(nullptr, GetDisplayInfo(0));
    EXPECT_EQ(queries + 1, s_SizeQueries);
    // A new view size rebuilds the displayed buffer.
    m_View->SetBounds(CGRect{{0, 0}, {30, 10}});
    m_Connection->RecreateSurface(Params(-1, -1));
    EXPECT_EQ(30u, m_Connection->GetSurfaceGLES()->systemWidth);
}

// Covers when a request is applied and how its size is treated: fractions are cut off, so 16.7 x
// 8.2 becomes 16 x 8 where rounding would give 17 for the width.
TEST_F(GLDisplayTest, ARequestedResolutionTakesEffectAfterTheNextPresentAndZeroMeansTheSystemSize)
{
    Start(apiOpenGLES3, CGSize{32, 16}, 1);
    m_Connection->RecreateSurface(Params(-1, -1));
    m_Connection->RequestRenderingResolution(CGSize{16.7, 8.2});
    EXPECT_EQ(32u, m_Connection->GetSurfaceGLES()->targetWidth);
    m_Connection->Present();
    // The same record serves the rest of the test; later recreations change its fields, not its
    // address.
    VuzadDisplaySurfaceGLES* surface = m_Connection->GetSurfaceGLES();
    EXPECT_EQ(16u, surface->targetWidth);
    EXPECT_EQ(8u, surface->targetHeight);
    EXPECT_NE(0u, surface->targetFramebuffer);
    EXPECT_EQ(16.0, m_Connection->GetRequestedRenderingSize().width);

    // The smaller target is scaled onto the displayed buffer at present.
    ClearRenderTarget(1, 0, 0);
    const uint32_t copies = GetPresentCopyCountGLES();
    m_Connection->Present();
    EXPECT_EQ(copies + 1, GetPresentCopyCountGLES());
    // The far corner of the 32 x 16 buffer lies outside a 16 x 8 area, so red there shows that the
    // target was stretched over the whole buffer and not copied one to one.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), SystemPixel(31, 15));

    // Going to 16 x 8 first in each pass makes the return to 32 x 16 a real change. Afterwards the
    // requested size holds the system size, 32 wide, and not the 0 or -3 that was passed in.
    for (const CGSize request : {CGSize{0, 0}, CGSize{-3, -1}})
    {
        m_Connection->RequestRenderingResolution(CGSize{16, 8});
        m_Connection->Present();
        m_Connection->RequestRenderingResolution(request);
        m_Connection->Present();
        EXPECT_EQ(32u, surface->targetWidth);
        EXPECT_EQ(16u, surface->targetHeight);
        EXPECT_EQ(0u, surface->targetFramebuffer);
        EXPECT_EQ(32.0, m_Connection->GetRequestedRenderingSize().width);
    }
}

TEST_F(GLDisplayTest, MultisamplingResolvesIntoTheDisplayedBufferOnOpenGLES3AndStaysOffOnOpenGLES2)
{
    Start(apiOpenGLES3, CGSize{16, 16}, 1);
    m_Connection->RecreateSurface(Params(-1, -1, 4));
    VuzadDisplaySurfaceGLES* surface = m_Connection->GetSurfaceGLES();
    EXPECT_EQ(4, surface->surfaceSamples);
    EXPECT_NE(0u, surface->msaaFramebuffer);
    // The target is as large as the displayed buffer, so the samples resolve straight into it with
    // no buffer in between.
    EXPECT_EQ(0u, surface->targetFramebuffer);
    EXPECT_EQ(nullptr, surface->resolvedColorSurface);
    ClearRenderTarget(0, 1, 0);
    m_Connection->Present();
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), SystemPixel(8, 8));
    // One sample is no multisampling.
    m_Connection->RecreateSurface(Params(-1, -1, 1));
    EXPECT_EQ(0u, surface->msaaFramebuffer);

    // Changing the API needs a new main context, and the connection has to go before the old one
    // is released. From here on surface dangles, so the checks below ask the new connection for
    // its record.
    DisplayManager::Destroy();
    ReleaseMainGraphicsContext();
    Start(apiOpenGLES2, CGSize{16, 16}, 1);
    EXPECT_FALSE(IsMultisamplingSupportedGLES());
    m_Connection->RecreateSurface(Params(-1, -1, 4));
    // The four samples asked for are dropped to 0 and not reported as a failure.
    EXPECT_EQ(0, m_Connection->GetSurfaceGLES()->surfaceSamples);
    EXPECT_EQ(0u, m_Connection->GetSurfaceGLES()->msaaFramebuffer);
}

// Flips the flag on one connection at an unchanged size, so the depth setting alone must be enough
// to remove or add the buffer.
TEST_F(GLDisplayTest, WithoutDepthAndStencilNoDepthBufferIsMade)
{
    Start(apiOpenGLES3, CGSize{8, 8}, 1);
    RenderingSurfaceParams params = Params(-1, -1);
    params.noDepthStencil = true;
    m_Connection->RecreateSurface(params);
    EXPECT_EQ(0u, m_Connection->GetSurfaceGLES()->depthRenderbuffer);
    params.noDepthStencil = false;
    m_Connection->RecreateSurface(params);
    EXPECT_NE(0u, m_Connection->GetSurfaceGLES()->depthRenderbuffer);
}

TEST_F(GLDisplayTest, TheContextGuardPutsThePreviousContextBack)
{
    Start(apiOpenGLES3, CGSize{8, 8}, 1);
    m_Connection->RecreateSurface(Params(-1, -1));
    EAGLContext* main = GetMainGraphicsContext();
    // Recreating the surface worked in the display's own context, yet the main context is the
    // current one again afterwards.
    ASSERT_EQ(main, CurrentContextGLES());
    {
        ContextSwitchGuardGLES guard(m_Connection->GetSurface());
        EXPECT_EQ(m_Connection->GetSurfaceGLES()->context, CurrentContextGLES());
        EXPECT_NE(main, CurrentContextGLES());
    }
    EXPECT_EQ(main, CurrentContextGLES());
    // Asking an external screen's resolution gives it a view and a surface; the engine's context
    // stays current.
    UIScreen external(UIScreen::Main().GetProfile());
    // Calls the handler directly instead of posting the notification.
    DisplayManager::Instance().ScreenDidConnect(external);
    int width = 0, height = 0;
    VuzadDisplaySystemResolution(&external, &width, &height);
    const CGRect native = external.GetNativeBounds();
    EXPECT_EQ(int(native.size.width), width);
    EXPECT_EQ(int(native.size.height), height);
    EXPECT_NE(nullptr, DisplayManager::Instance().Display(&external)->GetView());
    EXPECT_NE(nullptr, DisplayManager::Instance().Display(&external)->GetSurface());
    EXPECT_EQ(main, CurrentContextGLES());
    EXPECT_EQ(m_Connection->GetSurfaceGLES()->context, VuzadMainScreenContextGLES());
    // The manager still refers to the local screen and outlives this function, so the screen is
    // taken out before it goes out of scope.
    DisplayManager::Instance().ScreenDidDisconnect(external);
}

namespace
{
// The trap the guard ends the process with, or the abort the managed runtime's crash handler
// turns it into.
bool Trapped(int status)
{
    // The signal number means something only when a signal ended the process, hence the order. A
    // plain exit with code 2 or 3 is rejected by the first test.
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGABRT);
}

// A guard whose previous context another thread made current meanwhile (as a render thread takes
// its context back while this one presents) cannot put it back: it ends the process. Exit code 2:
// no contexts to try with; 3: the guard returned.
[[noreturn]] void DropAGuardWhosePreviousContextAnotherThreadHolds()
{
    EAGLContext* previous = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    EAGLContext* wanted = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    if (previous == nullptr || wanted == nullptr || !EAGLContext::SetCurrentContext(previous))
        std::_Exit(2);
    // The two promises fix the order: taken tells this thread that the other one holds the
    // context, and done lets the other one give it up.
    std::promise<void> taken, done;
    // Declared outside the guard's block so that the thread still holds the context while the
    // guard's destructor runs.
    std::thread holder;
    {
        // Making wanted current frees previous on this thread; without that the other thread could
        // not take it.
        ContextSwitchGuardGLES guard(wanted);
        holder = std::thread([&] {
            EAGLContext::SetCurrentContext(previous);
            taken.set_value();
            done.get_future().wait();
            EAGLContext::SetCurrentContext(nullptr);
        });
        // Without this wait the guard could run its destructor before the context was taken, and
        // putting it back would succeed.
        taken.get_future().wait();
    }
    // Reached only when the guard's destructor returned; the thread is then let go and joined so
    // that the exit code can report it.
    done.set_value();
    holder.join();
    std::_Exit(3);
}
}

TEST(DisplayContextGuardDeathTest, APreviousContextThatCannotBeMadeCurrentAgainEndsTheProcess)
{
    // The statement runs in a child process. The test passes only if the predicate accepts the way
    // it ended and its error output matches the message, which is used as a pattern.
    EXPECT_EXIT(DropAGuardWhosePreviousContextAnotherThreadHolds(),
                Trapped,
                "The previous GL context could not be made current again: the context is current on another thread");
}

TEST_F(GLDisplayTest, TheEngineReadsTheMainDisplaysSizesFromItsSurface)
{
    AttachLaunchWindow();
    EXPECT_EQ(m_View.get(), m_Connection->GetView());
    EXPECT_EQ(m_Window.get(), m_Connection->GetWindow());
    EXPECT_EQ(nullptr, m_Connection->GetSurface());

    // Fills the table and has the sizes asked of the displays, which is what gives the main
    // connection its surface: 12 x 10 points at scale 3 make 36 x 30.
    RefreshDisplaysForEngine();
    ASSERT_EQ(1, GetEngineDisplayCount());
    const EngineDisplayInfo* info = GetDisplayInfo(0);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(&UIScreen::Main(), info->handle);
    EXPECT_EQ(36, info->renderingWidth);
    EXPECT_EQ(30, info->renderingHeight);
    ASSERT_NE(nullptr, m_Connection->GetSurfaceGLES());
    EXPECT_NE(0u, m_Connection->GetSurfaceGLES()->systemFramebuffer);
    EXPECT_EQ(GetMainGraphicsContext(), CurrentContextGLES());
    // The query the refresh set up asks the displays, so it is removed while the manager still
    // exists.
    SetEngineDisplaySizeQuery(nullptr);
}

// The start of graphics refreshes the engine's display table; handed to the managed list (as the
// entry layer does once the scripting manager's classes exist: without them, as here, the hand-over
// does nothing), scripts see the main display with the sizes of its surface.
TEST_F(GLDisplayTest, AfterTheRefreshScriptsSeeTheMainDisplayWithItsSizes)
{
    AttachLaunchWindow();
    RefreshDisplaysForEngine();
    EngineRecreateDisplayList();
    ASSERT_EQ(1, GetEngineDisplayCount());

    ScriptingImagePtr core = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
    // A missing assembly leaves the class null too, so the one ASSERT below covers both failures.
    ScriptingClassPtr display = core != nullptr ? ScriptingClassFromName(core, "VuzadEngine", "Display") : nullptr;
    ASSERT_NE(nullptr, display);
    // An array with one element, which takes the native screen handle as a pointer-sized integer.
    ScriptingArrayPtr handles = ScriptingArrayNew(ScriptingGetCorlibClass("System", "IntPtr"), sizeof(intptr_t), 1);
    *static_cast<const void**>(ScriptingArrayElementAddress(handles, 0, sizeof(intptr_t))) = GetDisplayInfo(0)->handle;
    ScriptingInvocation recreate(ScriptingClassFindMethod(display, "RecreateDisplayList", 1));
    recreate.AddArray(handles);
    ScriptingExceptionPtr exception = nullptr;
    // A managed exception ends up in the variable, which must still be null before it is used
    // again for the second call.
    recreate.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);

    int systemWidth = 0, systemHeight = 0;
    VuzadDisplaySystemResolution(&UIScreen::Main(), &systemWidth, &systemHeight);
    ScriptingImagePtr tests = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/ScriptingRuntimeTests.dll");
    ScriptingClassPtr calls = tests != nullptr ? ScriptingClassFromName(tests, "ScriptingTests", "RuntimeServiceCalls") : nullptr;
    ASSERT_NE(nullptr, calls);
    ScriptingStringPtr answer = ScriptingInvocation(ScriptingClassFindMethod(calls, "DisplaySizes", 0)).InvokeString(&exception);
    ASSERT_EQ(nullptr, exception);
    // The rendering size is fixed by the launch view, but the system size depends on the screen
    // profile, so it is compared with what the native entry returned.
    EXPECT_EQ("1 True 36x30 " + std::to_string(systemWidth) + "x" + std::to_string(systemHeight), ScriptingStringToCoreString(answer).c_str());
    // Had both sides reported 0, the comparison above would still pass.
    EXPECT_GT(systemWidth, 0);
    SetEngineDisplaySizeQuery(nullptr);
}
