/*
 * Lets a test run the frame driver and view handling against an engine made of lambdas that write
 * what they are asked into plain fields. SetUp resets process-wide state (clock, run loop,
 * touches, screen, driver, views) and installs the recording entries; TearDown undoes this before
 * the engine member is destroyed. A test sets inputs such as paused or apis, runs ticks or calls,
 * then compares the trace string and the counters.
 */
#pragma once
// Test helper: a recording engine behind the shell's entry points, on the virtual clock, with a
// fresh main screen, window kit, frame driver and view handling for each test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/Window.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/VuzadViewControllers.h"

// The entries capture this object's address, so it must not move or be destroyed while they are
// installed.
struct RecordingEngine
{
    std::string trace;
    std::string logged;
    bool paused = false;
    bool resigned = false;
    bool autorotation = false;
    uint32_t allowed = 0; // bit (orientation - 1) per allowed orientation
    bool requested = false;
    bool maskChanged = false;
    int32_t requestedOrientation = 1;
    int frames = 0;
    int presents = 0;
    int presentWaits = 0;
    int surfaces = 0;
    std::vector<int32_t> apis;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    float safeArea[4] = {};
    // -1 tells a run without any setCutouts call from one that reported 0 cut-outs.
    int32_t cutoutCount = -1;
    float cutout[4] = {};
    std::function<void()> onFrame;

    ShellEngineEntries Entries()
    {
        ShellEngineEntries e;
        e.getGraphicsAPIs = [this](int32_t max, int32_t* out) {
            int32_t n = 0;
            // APIs beyond max are dropped: with apis {4, 3} and max 1, 4 is written and 1
            // returned.
            for (int32_t api : apis)
                if (n < max)
                    out[n++] = api;
            return n;
        };
        e.isPaused = [this] { return paused; };
        e.didResignActive = [this] { return resigned; };
        e.orientationRequested = [this] {
            trace += "orient;";
            return requested;
        };
        e.autorotationMaskChanged = [this] { return maskChanged; };
        e.autorotationOn = [this] { return autorotation; };
        // The range test comes before the shift because orientation 0 would shift by -1, which is
        // undefined. With allowed = 5, orientations 1 and 3 pass while 2 and 4 do not.
        e.isAutorotationAllowed = [this](int32_t o) { return o >= 1 && o <= 4 && (allowed & (1u << (o - 1))) != 0; };
        e.requestedOrientation = [this] { return requestedOrientation; };
        e.clearOrientationRequest = [this] {
            trace += "clear;";
            requested = false;
            maskChanged = false;
        };
        e.getRenderingSize = [this](int32_t& w, int32_t& h) {
            trace += "surface;";
            w = int32_t(systemWidth);
            h = int32_t(systemHeight);
        };
        e.setSystemSize = [this](uint32_t w, uint32_t h, int32_t orientation) {
            systemWidth = w;
            systemHeight = h;
            return orientation;
        };
        e.setSafeArea = [this](float x, float y, float w, float h) {
            safeArea[0] = x;
            safeArea[1] = y;
            safeArea[2] = w;
            safeArea[3] = h;
        };
        e.setCutouts = [this](const float* x, const float* y, const float* w, const float* h, int32_t count) {
            cutoutCount = count;
            // With count 0 the arrays are not read, and cutout keeps the values of an earlier
            // call.
            if (count > 0)
            {
                cutout[0] = x[0];
                cutout[1] = y[0];
                cutout[2] = w[0];
                cutout[3] = h[0];
            }
        };
        e.processKeyboard = [this] { trace += "keyboard;"; };
        e.applyScreenUpdates = [this] { trace += "screen;"; };
        e.processInput = [this] { trace += "input;"; };
        e.frameEntry = [this] {
            trace += "frame;";
            ++frames;
            if (onFrame)
                onFrame();
        };
        e.recreateMainDisplaySurface = [this](const RenderingSurfaceParams&) { ++surfaces; };
        // Presents, like surfaces and waits, are counted but leave no mark in the trace, so exact
        // trace comparisons are not disturbed by them.
        e.present = [this] { ++presents; };
        e.waitForPresents = [this] { ++presentWaits; };
        e.finishRendering = [this] { trace += "finish;"; };
        return e;
    }
};

// The log sink reaches the engine through this pointer, so it has to be set for as long as the
// sink is installed.
inline RecordingEngine* g_RecordingEngine = nullptr;

class FrameDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
        UITouchReset();
        UIScreen::ResetMain(FindDeviceProfile("iPhone8,4"));
        UIDeviceSetOrientation(1);
        // Resetting puts the default entries back, so it must come before InstallFrameDriver,
        // which would otherwise be undone.
        ResetFrameDriver();
        VuzadViewHandling::Reset();
        ResetViewControllerInfoCache();
        g_RecordingEngine = &engine;
        SetNSLogSink([](const std::string& message) { g_RecordingEngine->logged += message; });
        InstallFrameDriver(engine.Entries());
    }
    void TearDown() override
    {
        // The driver lets go of the recording entries here, while the engine they point to still
        // exists.
        ResetFrameDriver();
        VuzadViewHandling::Reset();
        // Removed before g_RecordingEngine becomes null, since the sink dereferences it.
        SetNSLogSink(nullptr);
        UITouchReset();
        RunLoop::Main().Reset();
        UIScreen::ResetMain();
        HostSetClockKind(HostClockKind::kReal);
        g_RecordingEngine = nullptr;
    }

    // The launch as the application controller runs it: window, view, root controller, then
    // graphics and the game view, as far as asked.
    void Launch(bool showGame)
    {
        VuzadViewHandling& views = VuzadViewHandling::Get();
        views.CreateWindowAndView();
        views.CreateUI();
        // The test then calls AppControllerGfxInited itself and can watch what that call and the
        // game view do.
        if (!showGame)
            return;
        AppControllerGfxInited();
        views.ShowGameUI();
        // Takes one pass of the run loop, then forgets the launch's trace and frame count. The
        // other counters and the log keep what the launch left in them.
        RunLoop::Main().AcceptInputOnce(0.0);
        engine.trace.clear();
        engine.frames = 0;
    }

    RecordingEngine engine;
};
