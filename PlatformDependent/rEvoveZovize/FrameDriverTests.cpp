/*
 * Checks how the display link, the API choice, the presents and the GL context behave when driven
 * through the public calls of the frame driver. Most of the timing is deterministic because the
 * fixture runs on the virtual clock: a test advances the run loop until a condition holds and then
 * compares exact traces and times. The later tests put a render thread or a second thread beside
 * the shell's own and use futures to fix the order of events. Devices, frameworks, host options
 * and delegates are process-wide, so tests that set them put them back at their end.
 */
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include <unistd.h>
#include <future>
#include "Platform/EAGL/EAGL.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/DisplayLink.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/FrameDriverTestSupport.h"
#include "PlatformDependent/rEvoveZovize/RenderPluginDelegate.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// The real device behind a render thread: its present is the shell's present callback, as the
// OpenGL ES device's is.
class PresentingDevice : public RecordingGfxDevice
{
public:
    void PresentFrameImpl() override { AppControllerPresent(nullptr); }
};

// A plug-in's delegate: keeps the order of the calls it takes.
class OrderedDelegate : public RenderPluginDelegate
{
public:
    // The mask names the two recreate calls this delegate wants to receive.
    uint32_t RespondsTo() const override { return kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate; }
    void MainDisplayInited(VuzadDisplaySurfaceBase* surface) override
    {
        received.push_back("mainDisplayInited");
        // The base class still gets the surface, because GetMainDisplaySurface is read afterwards,
        // both in the recreate call below and by the tests.
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams*) override { received.push_back("before"); }
    void OnAfterMainDisplaySurfaceRecreate() override
    {
        received.push_back("after");
        // Copies the flag at the moment of the call, since it may change before the test can look.
        // -1 stands for no surface or no call at all.
        captureWhenRecreated = GetMainDisplaySurface() != nullptr ? GetMainDisplaySurface()->screenCaptureEnabled : -1;
    }
    std::vector<std::string> received;
    int32_t captureWhenRecreated = -1;
};

// An application controller subclass that attaches an array delegate over one plug-in.
class PluginAppController : public VuzadAppController
{
public:
    void ShouldAttachRenderDelegate() override
    {
        // The plug-in is wrapped in an array delegate, so the tests also cover the forwarding of
        // calls to its members. The controller keeps its own reference, which lets a test read the
        // received calls.
        auto array = std::make_shared<RenderPluginArrayDelegate>();
        array->SetDelegateArray({plugin});
        SetRenderDelegate(array);
    }
    std::shared_ptr<OrderedDelegate> plugin = std::make_shared<OrderedDelegate>();
};

// Run on the render thread: holds it until the test lets it go.
std::shared_future<void> s_RenderThreadRelease;
// Blocks in phase 1 and returns at once in other phases. The future lives at file scope because a
// plain function has nowhere else to find it.
void HoldRenderThread(GfxDevice*, int32_t phase)
{
    if (phase == 1)
        s_RenderThreadRelease.wait();
}
}

TEST_F(FrameDriverTest, TheLinkRateFollowsTheTargetUpToTheScreensMaximum)
{
    CreateDisplayLink();
    CADisplayLink* link = GetDisplayLink();
    ASSERT_NE(link, nullptr);
    // No script target: 30 frames per second, no input pump.
    EXPECT_EQ(link->GetPreferredFramesPerSecond(), 30);
    // The interval counts screen refreshes per tick: at a maximum of 60, a rate of 30 gives 60 /
    // 30 = 2.
    EXPECT_EQ(link->GetFrameInterval(), 2);
    EXPECT_FALSE(PumpsInputEachFrame());

    struct Case
    {
        int32_t fps;
        int32_t linkRate;
        // 120 is cut to the screen's 60 and still pumps, as it reaches the maximum. 0 and -1 fall
        // back to the requested rate, 30 here because the scripts set none. 20 is kept as it is.
        bool pump;
    } cases[] = {{120, 60, true}, {60, 60, true}, {0, 30, false}, {-1, 30, false}, {20, 20, false}};
    for (const Case& c : cases)
    {
        CallbackFramerateChange(c.fps);
        EXPECT_EQ(link->GetPreferredFramesPerSecond(), c.linkRate) << c.fps;
        // The pump also needs a second processor, so the expectation depends on the machine
        // running the test.
        EXPECT_EQ(PumpsInputEachFrame(), c.pump && HostProcessorCount() > 1) << c.fps;
    }

    // The scripts' target reaches the link through the time manager.
    SetTargetFrameRate(60);
    EXPECT_EQ(link->GetPreferredFramesPerSecond(), 60);
    EXPECT_EQ(link->GetFrameInterval(), 1);
    EXPECT_EQ(GetRequestedFrameRate(), 60);
    // A target below 1 counts as none, so the requested rate goes back to 30 and the link follows
    // without a further call.
    SetTargetFrameRate(-1);
    EXPECT_EQ(GetRequestedFrameRate(), 30);
    EXPECT_EQ(link->GetPreferredFramesPerSecond(), 30);
}

TEST_F(FrameDriverTest, ATickPausesTheLinkAndRunsTheFrameInOrder)
{
    Launch(true);
    CreateDisplayLink();
    CADisplayLink* link = GetDisplayLink();
    bool pausedDuringFrame = false;
    std::vector<double> frameTimes;
    // Reads the link from inside the frame, where it has to be paused; after the tick it would
    // already be running again.
    engine.onFrame = [&] {
        pausedDuringFrame = link->IsPaused();
        frameTimes.push_back(RunLoop::Now());
    };
    RunLoop::Main().RunUntil([&] { return engine.frames >= 1; });
    EXPECT_EQ(engine.trace, "orient;surface;keyboard;screen;input;frame;");
    EXPECT_TRUE(pausedDuringFrame);
    EXPECT_FALSE(link->IsPaused());

    // Paused: everything but the input and the engine frame.
    engine.trace.clear();
    engine.paused = true;
    // The screen update is the last step of a paused tick, so waiting for its mark gives a
    // complete trace, in which input or frame would show up if they had run.
    RunLoop::Main().RunUntil([&] { return engine.trace.find("screen;") != std::string::npos; });
    EXPECT_EQ(engine.trace, "orient;surface;keyboard;screen;");

    // Inactive: ticks come and go without any work.
    engine.paused = false;
    engine.resigned = true;
    engine.trace.clear();
    // The condition is never true, so the 0.2 s limit ends the run: time for about six ticks at 30
    // per second, none of which may leave a trace.
    RunLoop::Main().RunUntil([] { return false; }, 0.2);
    EXPECT_EQ(engine.trace, "");
    // The tick resumes the link even when it did no work; otherwise no tick would come after the
    // application is active again.
    EXPECT_FALSE(link->IsPaused());

    // Back: the ticks land on the link's 1/30 s boundaries.
    engine.resigned = false;
    frameTimes.clear();
    RunLoop::Main().RunUntil([&] { return frameTimes.size() >= 2; });
    ASSERT_EQ(frameTimes.size(), 2u);
    EXPECT_NEAR(frameTimes[1] - frameTimes[0], 1.0 / 30.0, 1e-9);
    // std::remainder measures the distance to the nearest multiple, so a time just below a
    // boundary also gives nearly 0, where fmod would give nearly 1/30.
    EXPECT_NEAR(std::remainder(frameTimes[0], 1.0 / 30.0), 0.0, 1e-9);
}

TEST_F(FrameDriverTest, AnOverrunningFrameSkipsTheMissedBoundariesAndPendingInputIsPumped)
{
    Launch(true);
    CreateDisplayLink();
    CADisplayLink* link = GetDisplayLink();
    std::vector<double> frameTimes;
    bool pumpedWhilePaused = false;
    engine.onFrame = [&] {
        frameTimes.push_back(RunLoop::Now());
        // The first frame after frameTimes is empty overruns; the second stays short and just
        // marks when the link ticked again.
        if (frameTimes.size() == 1)
        {
            // With a frame starting at t, the clock now stands at t + 0.05, past the boundary at t
            // + 0.033 and before the one at t + 0.067.
            HostClockAdvanceTo(RunLoop::Now() + 0.05);
            // Work left pending during the frame shows who runs it: the pump inside the tick finds
            // the link paused, the run loop after the tick finds it resumed.
            RunLoop::Main().Schedule([&] { pumpedWhilePaused = link->IsPaused(); });
        }
    };
    // 30 is below the screen's maximum of 60, so nothing is pumped in this first half.
    CallbackFramerateChange(30);
    RunLoop::Main().RunUntil([&] { return frameTimes.size() >= 2; });
    ASSERT_EQ(frameTimes.size(), 2u);
    // A frame 0.05 s long on a 1/30 s link: the next boundary is missed, the one after taken.
    EXPECT_NEAR(frameTimes[1] - frameTimes[0], 2.0 / 30.0, 1e-9);
    EXPECT_FALSE(pumpedWhilePaused);

    // At the screen's maximum the pending input runs inside the tick, while the link is paused.
    CallbackFramerateChange(60);
    // Emptying the list makes the next frame count as the first again, so it overruns and
    // schedules the check once more.
    frameTimes.clear();
    RunLoop::Main().RunUntil([&] { return frameTimes.size() >= 2; });
    EXPECT_EQ(pumpedWhilePaused, HostProcessorCount() > 1);
}

TEST_F(FrameDriverTest, TheRenderingAPIIsTheFirstThatWorks)
{
    // Before the choice: an assertion failure and 0.
    EXPECT_EQ(RenderingAPI(), 0);
    EXPECT_NE(engine.logged.find("[VuzadAppController renderingAPI] called before [VuzadAppController selectRenderingApi]"), std::string::npos);

    // Metal first, but no Metal device: OpenGL ES 3, and the framework bundle is unloaded again.
    char folder[] = "/tmp/metalbundleXXXXXX";
    // mkdtemp writes the generated name over the X characters, so folder has to be a writable
    // array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    Bundle::RegisterFramework("/System/Library/Frameworks/Metal.framework", std::make_shared<Bundle>(folder));
    engine.apis = {4, 3};
    SelectRenderingAPI();
    EXPECT_EQ(RenderingAPI(), 3);
    ASSERT_NE(ShellMetalBundle(), nullptr);
    // The bundle object is kept after the failed attempt, but its code is not left loaded.
    EXPECT_FALSE(ShellMetalBundle()->IsLoaded());
    ASSERT_NE(ShellEAGLContext(), nullptr);
    EXPECT_EQ(ShellEAGLContext()->GetAPI(), kEAGLRenderingAPIOpenGLES3);
    EXPECT_EQ(ShellMetalDevice(), nullptr);

    engine.logged.clear();
    // A second choice logs an assertion failure and leaves the first result, 3, in place.
    SelectRenderingAPI();
    EXPECT_NE(engine.logged.find("[VuzadAppController selectRenderingApi] called twice"), std::string::npos);
    EXPECT_EQ(RenderingAPI(), 3);

    // With a device, Metal is chosen and its bundle stays loaded.
    ResetFrameDriver();
    // The reset forgets the choice, so choosing again is allowed, but it also drops the recording
    // entries, which must be installed anew.
    InstallFrameDriver(engine.Entries());
    MTLDevice* device = new MTLDevice("test device");
    MTLInstallSystemDefaultDevice(device);
    // Gives up the test's own reference; from here on the pointer is just compared.
    device->release();
    SelectRenderingAPI();
    EXPECT_EQ(RenderingAPI(), 4);
    EXPECT_TRUE(ShellMetalBundle()->IsLoaded());
    EXPECT_EQ(ShellMetalDevice(), device);
    // The device and the framework registration outlive a frame driver reset, so they are
    // withdrawn by hand; the choices below and later tests must not find them.
    ReleaseShellMetalDevice();
    MTLInstallSystemDefaultDevice(nullptr);
    Bundle::RegisterFramework("/System/Library/Frameworks/Metal.framework", nullptr);
    rmdir(folder);

    // A host offering only OpenGL ES 2 gets 2 from [3, 2]; nothing usable leaves 0.
    const char* only2[] = {"test", "--host-gles-max=2"};
    int argc = 2;
    HostConsumeOptions(argc, only2);
    ResetFrameDriver();
    InstallFrameDriver(engine.Entries());
    engine.apis = {3, 2};
    // 3 is tried first and refused by the host's limit, so the choice moves on to 2.
    SelectRenderingAPI();
    EXPECT_EQ(VuzadSelectedRenderingAPI(), 2);
    ResetFrameDriver();
    InstallFrameDriver(engine.Entries());
    engine.apis = {3};
    engine.logged.clear();
    SelectRenderingAPI();
    // With 3 as the sole entry the list runs out, and 0 means that no API was chosen.
    EXPECT_EQ(VuzadSelectedRenderingAPI(), 0);
    EXPECT_EQ(ShellEAGLContext(), nullptr);
    // The choice names why; the query after it is no misuse.
    EXPECT_EQ(RenderingAPI(), 0);
    EXPECT_NE(engine.logged.find("OpenGL ES 3 cannot be used: the host does not offer the rendering API (--host-gles-max)"), std::string::npos)
        << engine.logged;
    // A choice that ended with 0 still counts as made, so asking for the result must not log the
    // assertion of a query that came too early.
    EXPECT_EQ(engine.logged.find("called before"), std::string::npos) << engine.logged;
    // The limit is a process-wide host option; raising it to 3 again keeps it from reaching later
    // tests.
    const char* both[] = {"test", "--host-gles-max=3"};
    argc = 2;
    HostConsumeOptions(argc, both);
}

TEST_F(FrameDriverTest, PresentsAreSkippedOutsideTheLinkAndWhileInactive)
{
    Launch(false);
    // The game view's first frame runs outside the link: not presented.
    engine.onFrame = [] { AppControllerPresent(nullptr); };
    // Launch(false) stopped before graphics, so this call and ShowGameUI run with the presenting
    // hook already in place.
    AppControllerGfxInited();
    EXPECT_TRUE(IsRenderingInited());
    VuzadViewHandling::Get().ShowGameUI();
    EXPECT_TRUE(IsEngineStarted());
    EXPECT_EQ(engine.frames, 2) << "the first frame and the repaint";
    // Both frames call AppControllerPresent, but the first does so while presents are skipped: 2
    // frames, 1 present.
    EXPECT_EQ(engine.presents, 1) << "only the repaint's frame presents";
    EXPECT_FALSE(IsSkippingPresent());
    engine.resigned = true;
    AppControllerPresent(nullptr);
    // The count stays at 1 although skipping is off, so resigning active alone holds the present
    // back.
    EXPECT_EQ(engine.presents, 1);
}

TEST_F(FrameDriverTest, TheControllersHookAttachesTheRenderDelegateBeforeTheMainDisplayAndItsSurfaceAreAnnounced)
{
    Launch(false);
    // The controller must exist before graphics are announced, because its hook attaches the
    // delegate during that call. Attached any later, the delegate would miss the first of the
    // three calls.
    PluginAppController controller;
    AppControllerGfxInited();
    EXPECT_EQ((std::vector<std::string>{"mainDisplayInited", "before", "after"}), controller.plugin->received);
    EXPECT_EQ(DisplayManager::Instance().GetMainDisplay()->GetSurface(), controller.plugin->GetMainDisplaySurface());
    // The attached delegate is shared state and would otherwise receive the calls of later tests.
    SetRenderDelegate(nullptr);
}

// Screen capture on the main display is switched on last, once its surface has been made.
TEST_F(FrameDriverTest, TheMainDisplaysScreenCaptureIsEnabledOnceGraphicsAreInited)
{
    // Metal chosen on a system device, and a main display whose surface record exists.
    char folder[] = "/tmp/metalbundleXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Bundle::RegisterFramework("/System/Library/Frameworks/Metal.framework", std::make_shared<Bundle>(folder));
    MTLDevice* device = new MTLDevice("test device");
    MTLInstallSystemDefaultDevice(device);
    device->release();
    engine.apis = {4};
    SelectRenderingAPI();
    ASSERT_EQ(RenderingAPI(), 4);
    // Starts from a new display manager, so the surface record cannot carry a capture flag from an
    // earlier test.
    DisplayManager::Destroy();
    // Makes the surface record ahead of graphics, so the test holds its address and can read the
    // flag before, during and after the call.
    DisplayManager::Instance().GetMainDisplay()->InitRendering();
    VuzadDisplaySurfaceBase* surface = DisplayManager::Instance().GetMainDisplay()->GetSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(0, surface->screenCaptureEnabled) << "a new record has it off";

    Launch(false);
    PluginAppController controller;
    AppControllerGfxInited();
    EXPECT_EQ((std::vector<std::string>{"mainDisplayInited", "before", "after"}), controller.plugin->received);
    EXPECT_EQ(0, controller.plugin->captureWhenRecreated) << "still off while the surface is recreated";
    // The record must still be the same object, or the flag read next would say nothing about the
    // one that was off.
    EXPECT_EQ(surface, DisplayManager::Instance().GetMainDisplay()->GetSurface());
    EXPECT_EQ(1, surface->screenCaptureEnabled);

    SetRenderDelegate(nullptr);
    DisplayManager::Destroy();
    ReleaseShellMetalDevice();
    MTLInstallSystemDefaultDevice(nullptr);
    Bundle::RegisterFramework("/System/Library/Frameworks/Metal.framework", nullptr);
    rmdir(folder);
}

TEST_F(FrameDriverTest, APresentHandedOverWhileSkippingStaysSkippedHoweverLateTheRenderThreadRunsIt)
{
    // Lives on the stack while the render thread uses it, so the worker has to be stopped before
    // this scope ends.
    PresentingDevice real;
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, 1 << 20);
    client->AttachRealDevice(&real);
    client->GetWorker()->SetRealDevice(&real);
    client->GetWorker()->StartThread();
    SetGfxDevice(client);
    // The render thread carries out both presents only after the skip has ended.
    std::promise<void> release;
    s_RenderThreadRelease = release.get_future().share();
    // Queued ahead of both presents, so the render thread can reach neither until the promise is
    // fulfilled.
    client->ExecuteOnRenderThread(&HoldRenderThread);
    SetSkipPresent(true);
    client->PresentFrame();
    EXPECT_TRUE(IsSkippingPresent());
    SetSkipPresent(false);
    client->PresentFrame();
    // By now skipping is off. If the decision were taken when the render thread runs a present,
    // both would be shown and the count would be 2; taken at the hand-over, it is 1.
    release.set_value();
    // Waits for the render thread to work through its queue, so the counter is read after both
    // presents.
    client->FinishRendering();
    EXPECT_EQ(engine.presents, 1) << "the present written while skipping is skipped, the next one shown";

    SetGfxDevice(nullptr);
    // The worker is stopped before the client is destroyed, and the direct mode and this thread's
    // ownership of the device are then restored for later tests.
    client->StopWorkerAndTakeDevice();
    SetRealGfxDevice(nullptr);
    client->Destroy();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
}

TEST_F(FrameDriverTest, OnTheVirtualClockAShellFrameEndsOnlyOnceItsPresentsAreCarriedOut)
{
    const struct
    {
        HostClockKind clock;
        int waits;
    } cases[] = {{HostClockKind::kVirtual, 1}, {HostClockKind::kReal, 0}};
    for (const auto& c : cases)
    {
        HostSetClockKind(c.clock);
        engine.frames = 0;
        engine.presentWaits = 0;
        // -1 would show that the engine frame did not run; 0 shows that it ran before the wait.
        int waitsDuringFrame = -1;
        engine.onFrame = [&] { waitsDuringFrame = engine.presentWaits; };
        RunShellFrame();
        EXPECT_EQ(engine.frames, 1);
        EXPECT_EQ(waitsDuringFrame, 0) << "the wait follows the engine frame";
        // On the real clock the shell frame returns without waiting, so the count stays 0.
        EXPECT_EQ(engine.presentWaits, c.waits) << (c.clock == HostClockKind::kVirtual ? "virtual" : "real");
    }
}

TEST_F(FrameDriverTest, TheShellFrameTakesTheMainContextOnlyOnTheThreadThatOwnsTheDevice)
{
    SetVuzadSelectedRenderingAPI(3);
    ASSERT_TRUE(CreateMasterGraphicsContext(3));
    EAGLContext* main = GetMainGraphicsContext();
    // With no context current at the start, one seen during the frame must have been set by
    // RunShellFrame.
    ReleaseCurrentContext();
    // Runs on another thread to obtain an id that differs from this one; the thread has finished
    // by the time its id is used as the owner.
    const uint64_t renderThread = std::async(std::launch::async, [] { return GetCurrentGfxThread(); }).get();
    const struct
    {
        bool ownsDevice;
        bool mainContextDuringFrame;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases)
    {
        SetRealGfxDeviceThreadOwnership(c.ownsDevice ? GetCurrentGfxThread() : renderThread);
        // During the frame a render thread that let go of the context to present takes it back.
        bool current = false, retaken = false;
        engine.onFrame = [&] {
            current = EAGLContext::CurrentContext() == main;
            // A context can be current on one thread at a time, so this attempt fails while the
            // shell thread holds it and succeeds otherwise. Waiting with get() keeps the attempt
            // inside the frame.
            retaken = std::async(std::launch::async, [main] {
                          const bool made = EAGLContext::SetCurrentContext(main);
                          // Lets go again, so the helper thread does not end while holding the
                          // context.
                          EAGLContext::SetCurrentContext(nullptr);
                          return made;
                      }).get();
        };
        RunShellFrame();
        EXPECT_EQ(current, c.mainContextDuringFrame) << c.ownsDevice;
        EXPECT_EQ(retaken, !c.mainContextDuringFrame) << c.ownsDevice;
        // The frame puts back what was current before, here none, whether or not it took the main
        // context.
        EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    }
    // Ownership may still name the finished helper thread after the second case, so it returns to
    // this thread before the context is released.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    ReleaseMainGraphicsContext();
    SetVuzadSelectedRenderingAPI(0);
}
