// The frame driver: rendering-API choice, display link, the per-frame work and the device's
// callbacks.
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/RenderPluginDelegate.h"
#include <algorithm>
#include <atomic>
#include "Platform/EAGL/EAGL.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/Host/Host.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Screen.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// Chooses a rendering API, then runs one engine frame for each display link tick and answers the
// engine's callbacks for graphics start, presenting and frame rate. Engine and shell meet in a
// table of entries, most of which are looked up when they are called, so the table can be filled
// before the engine's objects exist. A tick goes through RepaintDisplayLink to Repaint and from
// there to RunShellFrame, while presents come back through CallbackPresent. One state object is
// shared by all of this, apart from the skip flag, which the presenting thread reads. The API must
// be selected before the views are made, and the link is created last.
constexpr char kMetalFrameworkPath[] = "/System/Library/Frameworks/Metal.framework";
// The frame rate without a script target.
constexpr int32_t kDefaultFrameRate = 30;
// Both the size of the array handed to the engine and the upper bound for the count it returns.
constexpr int32_t kMaxGraphicsAPIs = 3;

struct FrameDriverState
{
    // Calls EngineEntriesForShell while the state is still being constructed, so that function
    // must not call State() itself. The lambdas it stores may, since they run later.
    ShellEngineEntries entries = EngineEntriesForShell();
    bool selected = false;
    std::shared_ptr<Bundle> metalBundle;
    EAGLContext* glContext = nullptr;
    bool renderingInited = false;
    bool skipPresent = false;
    bool pumpInputEachFrame = false;
    bool engineStarted = false;
    std::shared_ptr<CADisplayLink> displayLink;
    std::function<void(int64_t)> tickObserver;
    int64_t ticks = 0;
};

// Never destroyed: the link it holds would otherwise leave the run loop at exit, whose own state
// may already be gone.
FrameDriverState& State()
{
    static FrameDriverState& s_State = *new FrameDriverState();
    return s_State;
}

// The skip as the presents see it. With a render thread it changes in command order, between the
// presents written before and after the change; the thread that presents reads it.
std::atomic<bool> s_PresentsSkipped{false};

void SkipPresents(GfxDevice*, int32_t phase)
{
    // Acts in phase 1 only. A call with another phase leaves the flag as it is.
    if (phase == 1)
        s_PresentsSkipped.store(true);
}

void ResumePresents(GfxDevice*, int32_t phase)
{
    if (phase == 1)
        s_PresentsSkipped.store(false);
}

bool DidResignActive()
{
    const ShellEngineEntries& engine = State().entries;
    // A table without this entry counts as active, so frames and presents go on.
    return engine.didResignActive && engine.didResignActive();
}

bool EnginePaused()
{
    const ShellEngineEntries& engine = State().entries;
    return engine.isPaused && engine.isPaused();
}

// Keeps the context made while probing, releasing the one kept before (also for none).
void KeepGLContext(EAGLContext* context)
{
    // The state owns the context through a plain pointer, so replacing it must go through here or
    // the old context would never be released.
    EAGLContext::Release(State().glContext);
    State().glContext = context;
}
}

void SetShellEngineEntries(const ShellEngineEntries& entries)
{
    State().entries = entries;
}

const ShellEngineEntries& GetShellEngineEntries()
{
    // A reference to the live table: a later SetShellEngineEntries or ResetFrameDriver changes
    // what the holder sees.
    return State().entries;
}

int32_t GetRequestedFrameRate()
{
    // No headset is ever present here, so only the script's target counts.
    const int32_t target = GetTargetFrameRate();
    // A target of 0 or below means that the script has set none: -1 gives 30, while 60 stays 60.
    return target >= 1 ? target : kDefaultFrameRate;
}

void SelectRenderingAPI()
{
    FrameDriverState& state = State();
    if (state.selected)
    {
        NSAssertionFailure("[VuzadAppController selectRenderingApi] called twice");
        return;
    }
    // Set before the probing, so RenderingAPI can tell a choice that found nothing from one that
    // was never made. Both leave the API at 0.
    state.selected = true;
    int32_t apis[kMaxGraphicsAPIs] = {};
    // Without the entry the count is 0 and no API is tried. The clamp keeps the loop inside the
    // array whatever number the engine returns.
    const int32_t count = state.entries.getGraphicsAPIs ? std::clamp(state.entries.getGraphicsAPIs(kMaxGraphicsAPIs, apis), 0, kMaxGraphicsAPIs) : 0;
    // The engine's order is the order of preference. With Metal first and OpenGL ES 3 second, a
    // host without a Metal device unloads the framework and goes on to ES 3, and the first API
    // that works ends the search.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t api = apis[i];
        if (api == apiOpenGLES2 || api == apiOpenGLES3)
        {
            EAGLFault fault = EAGLFault::kNone;
            KeepGLContext(EAGLContext::InitWithAPI(static_cast<EAGLRenderingAPI>(api), &fault));
            if (state.glContext != nullptr)
            {
                SetVuzadSelectedRenderingAPI(api);
                return;
            }
            // The host's reason, so that a refused start names it.
            NSLog("OpenGL ES %d cannot be used: %s%s",
                  api == apiOpenGLES3 ? 3 : 2,
                  EAGLFaultText(fault),
                  fault == EAGLFault::kNotOffered ? " (--host-gles-max)" : "");
        }
        else if (api == apiMetal)
        {
            state.metalBundle = Bundle::WithPath(kMetalFrameworkPath);
            if (state.metalBundle == nullptr)
                continue;
            state.metalBundle->Load();
            if (GetShellMetalDevice() != nullptr)
            {
                SetVuzadSelectedRenderingAPI(api);
                return;
            }
            state.metalBundle->Unload();
        }
    }
    // Nothing on the list could be used. 0 is stored as the answer, and the caller has to deal
    // with it.
    SetVuzadSelectedRenderingAPI(0);
}

int32_t RenderingAPI()
{
    const int32_t api = VuzadSelectedRenderingAPI();
    // After a choice that found no API the choice has said why; the call order was right.
    if (api == 0 && !State().selected)
        NSAssertionFailure("[VuzadAppController renderingAPI] called before [VuzadAppController selectRenderingApi]");
    return api;
}

std::shared_ptr<Bundle> ShellMetalBundle()
{
    return State().metalBundle;
}

MTLDevice* ShellMetalDevice()
{
    // Gives the device only when Metal was the API chosen, even if the host has one.
    return VuzadSelectedRenderingAPI() == apiMetal ? GetShellMetalDevice() : nullptr;
}

EAGLContext* ShellEAGLContext()
{
    return State().glContext;
}

void CreateDisplayLink()
{
    FrameDriverState& state = State();
    // A second call keeps the running link, so there are never two links driving frames.
    if (state.displayLink != nullptr)
        return;
    state.displayLink = CADisplayLink::DisplayLinkWithTarget([](CADisplayLink&) { RepaintDisplayLink(); }, UIScreen::Main());
    // The link must already be in the state, because the rate is set on the link found there.
    // Setting it before the link joins the run loop gives the first tick the right rate.
    CallbackFramerateChange(-1);
    state.displayLink->AddToRunLoop(RunLoop::Main());
}

void DestroyDisplayLink()
{
    FrameDriverState& state = State();
    if (state.displayLink != nullptr)
        state.displayLink->Invalidate();
    state.displayLink.reset();
}

CADisplayLink* GetDisplayLink()
{
    return State().displayLink.get();
}

void CallbackFramerateChange(int32_t fps)
{
    FrameDriverState& state = State();
    const int32_t maximum = UIScreen::Main().GetMaximumFramesPerSecond();
    if (fps <= 0)
        fps = GetRequestedFrameRate();
    // Input is pumped by hand only when frames are asked for at the screen's full rate or above
    // and there is more than one processor. On a 60 Hz screen a rate of 30 turns it off, while 120
    // allows it and the link below is still held to 60.
    state.pumpInputEachFrame = fps >= maximum && HostProcessorCount() > 1;
    if (state.displayLink != nullptr)
        state.displayLink->SetPreferredFramesPerSecond(std::min(fps, maximum));
}

bool PumpsInputEachFrame()
{
    return State().pumpInputEachFrame;
}

void RepaintDisplayLink()
{
    FrameDriverState& state = State();
    // The copy keeps the link alive for the whole tick, even if the frame destroys the display
    // link.
    std::shared_ptr<CADisplayLink> link = state.displayLink;
    const int64_t tick = ++state.ticks;
    if (link != nullptr)
        link->SetPaused(true);
    if (!DidResignActive())
    {
        Repaint();
        ProcessTouchEvents();
    }
    // A link destroyed during the frame is invalid by now and must not be started again.
    if (link != nullptr && link->IsValid())
        link->SetPaused(false);
    // The observer hears of every tick, also while the app is inactive and no frame is drawn. The
    // number was taken before the frame and starts at 1.
    if (state.tickObserver)
        state.tickObserver(tick);
}

void Repaint()
{
    VuzadViewHandling& views = VuzadViewHandling::Get();
    const ShellEngineEntries& engine = State().entries;
    views.CheckOrientationRequest();
    // A lost or outdated surface is renewed before the frame that would draw to it.
    if (VuzadView* view = views.GetVuzadView())
        view->RecreateRenderingSurfaceIfNeeded();
    if (engine.processKeyboard)
        engine.processKeyboard();
    if (engine.applyScreenUpdates)
        engine.applyScreenUpdates();
    // A pause holds back only the engine's frame. Orientation, surface, keyboard and screen
    // updates above still go on.
    if (!EnginePaused())
        RunShellFrame();
}

void RunShellFrame()
{
    const ShellEngineEntries& engine = State().entries;
    // The engine draws with the main display's context current; the caller's comes back after.
    // While a render thread owns the real device the context is its own: this thread only records
    // commands, and taking the context in the moment the render thread has switched to a display's
    // context to present would leave it drawing the next frame with the display's context.
    EAGLContext* previous = EAGLContext::CurrentContext();
    const bool gl = VuzadSelectedRenderingAPI() == apiOpenGLES2 || VuzadSelectedRenderingAPI() == apiOpenGLES3;
    // The order of the tests matters: the main context is made current only when all the
    // conditions before it hold. The result stays false when nothing was switched, and then
    // nothing is put back below.
    const bool switched =
        gl && IsRealGfxDeviceThread() && GetMainGraphicsContext() != nullptr && previous != GetMainGraphicsContext() && MakeMainContextCurrent();
    // Input goes first, so the frame entered next already works with it.
    if (engine.processInput)
        engine.processInput();
    if (engine.frameEntry)
        engine.frameEntry();
    // With the virtual clock the frame does not end until the render thread has dealt with the
    // presents written so far, so virtual time cannot run ahead of them.
    if (HostGetClockKind() == HostClockKind::kVirtual && engine.waitForPresents)
        engine.waitForPresents();
    if (switched)
        EAGLContext::SetCurrentContext(previous);
}

void ProcessTouchEvents()
{
    if (!State().pumpInputEachFrame || UIApplication::Shared().IsIgnoringInteractionEvents())
        return;
    // A timeout of 0 takes only input that is already waiting, so the frame is never held up here.
    RunLoop::Main().AcceptInputOnce(0.0);
}

void CallbackGfxInitedByDevice()
{
    State().renderingInited = true;
    // The controller's hook installs the render delegate, which then learns of the main display
    // and sees its surface made.
    if (VuzadAppController* controller = VuzadAppController::Get())
        controller->ShouldAttachRenderDelegate();
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    NotifyRenderDelegateMainDisplayInited(main != nullptr ? main->GetSurface() : nullptr);
    if (VuzadView* view = VuzadViewHandling::Get().GetVuzadView())
        view->RecreateRenderingSurface();
    // Screen capture from the main display's surface is allowed once graphics are up.
    if (DisplayConnection* display = DisplayManager::Instance().GetMainDisplay(); display != nullptr && display->GetSurface() != nullptr)
        display->GetSurface()->screenCaptureEnabled = 1;
}

void CallbackPresent()
{
    // Checked when the present is carried out, not when the frame was recorded, so an app that has
    // become inactive in between presents nothing.
    if (s_PresentsSkipped.load() || DidResignActive())
        return;
    if (const ShellEngineEntries& engine = State().entries; engine.present)
        engine.present();
}

bool IsRenderingInited()
{
    return State().renderingInited;
}

bool IsEngineStarted()
{
    return State().engineStarted;
}

void SetEngineStarted(bool started)
{
    State().engineStarted = started;
}

bool IsSkippingPresent()
{
    return State().skipPresent;
}

void SetSkipPresent(bool skip)
{
    // IsSkippingPresent sees the change at once, while the presents see it only when the device
    // reaches the queued command. Without a device no present can be waiting, so the flag is then
    // set directly.
    State().skipPresent = skip;
    if (GfxDevice* device = GetGfxDevice())
        device->ExecuteOnRenderThread(skip ? &SkipPresents : &ResumePresents);
    else
        s_PresentsSkipped.store(skip);
}

void SetDisplayLinkTickObserver(std::function<void(int64_t tick)> observer)
{
    State().tickObserver = std::move(observer);
}

void AppControllerGfxInited()
{
    CallbackGfxInitedByDevice();
}

void AppControllerPresent(const void*)
{
    CallbackPresent();
}

void AppControllerFramerateChange(int32_t fps)
{
    CallbackFramerateChange(fps);
}

void InstallFrameDriver(const ShellEngineEntries& entries)
{
    SetShellEngineEntries(entries);
    SetCallbackGfxInitedHandler(&AppControllerGfxInited);
    // From here on a new script target reaches the display link at once. The link need not exist
    // yet, since CreateDisplayLink works out the rate again.
    SetTargetFrameRateListener(&AppControllerFramerateChange);
}

void ResetFrameDriver()
{
    // The link and the context go first, because the assignment further down only overwrites them
    // and would neither invalidate the one nor release the other.
    DestroyDisplayLink();
    KeepGLContext(nullptr);
    SetTargetFrameRateListener(nullptr);
    SetCallbackGfxInitedHandler(nullptr);
    SetVuzadSelectedRenderingAPI(0);
    // Assigned in place, so references from State() stay valid. The entries return to the shell's
    // defaults and not to an empty table, and the tick count starts again from 0.
    State() = FrameDriverState();
    s_PresentsSkipped.store(false);
}

ShellEngineEntries EngineEntriesForShell()
{
    ShellEngineEntries e;
    e.getGraphicsAPIs = [](int32_t max, int32_t* apis) { return int32_t(EngineGetGraphicsAPIs(max, apis)); };
    e.isPaused = &EngineIsPaused;
    e.applyScreenUpdates = &EngineApplyScreenUpdates;
    e.processInput = &EngineProcessInput;
    e.processKeyboard = [] {
        if (VuzadView* view = VuzadViewHandling::Get().GetVuzadView())
            view->ProcessKeyboard();
    };
    e.frameEntry = &EngineFrameEntry;
    e.didResignActive = &ShellDidResignActive;
    e.recreateMainDisplaySurface = [](const RenderingSurfaceParams& params) {
        if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
            main->RecreateSurface(params);
    };
    e.present = [] { DisplayManager::Instance().Present(); };
    e.waitForPresents = [] {
        // Only a threaded device has presents waiting on another thread. For any other device, or
        // none, the cast gives null and nothing is waited for.
        if (GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(GetGfxDevice()))
            client->WaitForWrittenPresents();
    };
    e.finishRendering = [] {
        if (GfxDevice* device = GetGfxDevice())
            device->FinishRendering();
    };
    e.setSystemSize = [](uint32_t width, uint32_t height, int32_t orientation) {
        ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        // Without a screen manager the orientation passed in comes back unchanged.
        return screen != nullptr ? screen->Resize(width, height, orientation) : orientation;
    };
    e.setSafeArea = [](float x, float y, float width, float height) {
        if (ScreenManagerIPhone* screen = GetScreenManagerIPhone())
            screen->SetSafeArea(Rectf(x, y, width, height));
    };
    e.setCutouts = [](const float* x, const float* y, const float* width, const float* height, int32_t count) {
        if (ScreenManagerIPhone* screen = GetScreenManagerIPhone())
            screen->SetCutoutsFromView(x, y, width, height, count);
    };
    e.getRenderingSize = [](int32_t& width, int32_t& height) {
        const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        if (screen == nullptr)
            return;
        const ScreenState& state = screen->GetState();
        // A requested size counts only when both sides are above 0. A request of 1280 by 0 gives
        // the screen's current width and height, never a mixture of the two.
        const bool requested = state.requestedWidth > 0 && state.requestedHeight > 0;
        width = requested ? state.requestedWidth : screen->GetWidth();
        height = requested ? state.requestedHeight : screen->GetHeight();
    };
    e.isAutorotationAllowed = [](int32_t orientation) {
        const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        return screen != nullptr && screen->IsAutorotationAllowed(orientation);
    };
    e.orientationRequested = [] {
        const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        return screen != nullptr && screen->GetState().orientationRequestPending;
    };
    e.autorotationOn = [] {
        const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        return screen != nullptr && screen->GetState().requestedAutoRotation;
    };
    e.autorotationMaskChanged = [] {
        const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        return screen != nullptr && screen->GetState().orientationFlagsDirty;
    };
    e.requestedOrientation = [] {
        const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
        return screen != nullptr ? screen->GetRequestedOrientationForShell() : int32_t(1);
    };
    e.clearOrientationRequest = [] {
        if (ScreenManagerIPhone* screen = GetScreenManagerIPhone())
            screen->ClearOrientationRequest();
    };
    return e;
}

void FrameDriverDidFinishLaunching()
{
    // The entries must be in place before the selection, which asks them for the list of APIs.
    InstallFrameDriver(EngineEntriesForShell());
    SetDisplayLinkTickObserver([](int64_t tick) { UIApplicationHostTick(tick); });
    SelectRenderingAPI();
    // The view class is set up for the chosen API before the window and view are made from it.
    // Asking for the API before the selection would trip the assertion in RenderingAPI.
    VuzadRenderingView::InitializeForAPI(RenderingAPI());
    VuzadViewHandling& views = VuzadViewHandling::Get();
    views.CreateWindowAndView();
    // Needs the window and the view made just above.
    AttachMainDisplay(views.GetWindow(), views.GetVuzadView());
    views.CreateUI();
}

void FrameDriverStartFrames()
{
    // The game's view is shown before the link starts, so the first tick already finds it in
    // place.
    VuzadViewHandling::Get().ShowGameUI();
    CreateDisplayLink();
}
