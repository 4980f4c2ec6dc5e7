#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "PlatformDependent/rEvoveZovize/AVKitVideoPlayback.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/View.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
VuzadAppController* s_Controller = nullptr;
// Read by the render thread's present callback as well.
std::atomic<bool> s_DidResignActive{false};
bool s_WasPausedExternally = false;
bool s_StartScheduled = false;

bool UsesCustomAppBackgroundBehavior()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->iosUseCustomAppBackgroundBehavior;
}

void PrintProgress(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}
}

void VuzadAppController::Register()
{
    RegisterApplicationDelegateClass(kClassName, [] { return std::make_unique<VuzadAppController>(); });
    RegisterDisplayScriptLines();
    RegisterSceneScriptLines();
    RegisterAudioScriptLines();
}

VuzadAppController* VuzadAppController::Get()
{
    return s_Controller;
}

UIViewController* GetRootViewController()
{
    UIWindow* window = s_Controller != nullptr ? VuzadViewHandling::Get().GetWindow() : nullptr;
    return window != nullptr ? window->GetRootViewController() : nullptr;
}

VuzadAppController::VuzadAppController()
{
    s_Controller = this;
}

VuzadAppController::~VuzadAppController()
{
    RunLoop::Main().CancelPerformRequests(this);
    if (s_Controller == this)
        s_Controller = nullptr;
}

bool VuzadAppController::WillFinishLaunchingWithOptions(UIApplication&, const NotificationUserInfo& options)
{
    PostAppControllerNotification(kVuzadWillFinishLaunchingWithOptions, options);
    return true;
}

bool VuzadAppController::DidFinishLaunchingWithOptions(UIApplication&, const NotificationUserInfo&)
{
    PrintProgress("-> applicationDidFinishLaunching()");
    EngineInitNoGraphics(ShellBundlePath());
    FrameDriverDidFinishLaunching();
    PreStartVuzad();
    KeyboardDelegate::Initialize();
    SetEngineKeyboardShowHandler(&KeyboardShow);
    return true;
}

void VuzadAppController::DidBecomeActive(UIApplication&)
{
    PrintProgress("-> applicationDidBecomeActive()");
    // After this callback: the snapshot, if one covers the content, goes.
    RunLoop::Main().Schedule([] {
        if (s_Controller != nullptr && s_Controller->m_SnapshotView)
        {
            s_Controller->m_SnapshotView->RemoveFromSuperview();
            s_Controller->m_SnapshotView.reset();
            // The keyboard that was up before the snapshot takes the focus back.
            if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
                keyboard->BecomeFirstResponder();
        }
    });
    if (IsEngineStarted())
    {
        if (EngineIsPaused() && !s_WasPausedExternally)
        {
            EngineOnBecomeActive();
            EnginePause(false);
        }
        // A full-screen movie paused the engine: it plays on.
        if (s_WasPausedExternally && IsFullScreenVideoPlaying())
            TryResumeFullScreenVideo();
        EngineSetFocus(true);
    }
    else if (!s_StartScheduled)
    {
        // The start runs from the run loop once this callback has returned.
        s_StartScheduled = true;
        RunLoop::Main().PerformAfterDelay(this, 0.0, [this] { StartVuzad(); });
    }
    s_DidResignActive = false;
}

void VuzadAppController::StartVuzad()
{
    if (IsEngineStarted())
        NSAssertionFailure("[VuzadAppController startVuzad:] called after Vuzad has been initialized");
    EngineInitGraphics();
    RefreshDisplaysForEngine();
    EngineLoadFirstScene();
    // The game view marks the engine started and renders the first frame; then the frames run.
    FrameDriverStartFrames();
    EngineSetFocus(true);
}

void VuzadAppController::WillResignActive(UIApplication&)
{
    PrintProgress("-> applicationWillResignActive()");
    if (IsEngineStarted())
    {
        EngineSetFocus(false);
        s_WasPausedExternally = EngineIsPaused();
        if (!EngineIsPaused() && !UsesCustomAppBackgroundBehavior())
        {
            EngineOnResignActive();
            // One more frame delivers "OnApplicationPause"(true) to the scripts.
            Repaint();
            EnginePause(true);
            // After this callback, while the application is still inactive: the snapshot view
            // (none unless a subclass makes one) covers the content.
            RunLoop::Main().Schedule([] {
                if (s_Controller == nullptr || !s_DidResignActive)
                    return;
                s_Controller->m_SnapshotView = s_Controller->CreateSnapshotView();
                if (s_Controller->m_SnapshotView)
                    if (UIView* root = VuzadViewHandling::Get().GetRootView())
                        root->AddSubview(s_Controller->m_SnapshotView);
            });
        }
    }
    s_DidResignActive = true;
}

void VuzadAppController::DidEnterBackground(UIApplication&)
{
    PrintProgress("-> applicationDidEnterBackground()");
}

void VuzadAppController::WillEnterForeground(UIApplication&)
{
    PrintProgress("-> applicationWillEnterForeground()");
    if (IsEngineStarted())
        if (VuzadView* view = VuzadViewHandling::Get().GetVuzadView())
            view->RecreateRenderingSurfaceIfNeeded();
}

void VuzadAppController::DidReceiveMemoryWarning(UIApplication&)
{
    PrintProgress("WARNING -> applicationDidReceiveMemoryWarning()");
    EngineLowMemory();
}

void VuzadAppController::WillTerminate(UIApplication&)
{
    PrintProgress("-> applicationWillTerminate()");
    EngineShutdown();
    StopMotionSensors();
}

bool VuzadAppController::OpenURL(UIApplication&, const std::string& url, const NotificationUserInfo& options)
{
    NotificationUserInfo userInfo;
    if (!url.empty())
        userInfo["url"] = url;
    for (const char* key : {kUIApplicationOpenURLOptionsSourceApplicationKey, kUIApplicationOpenURLOptionsAnnotationKey})
    {
        const auto found = options.find(key);
        if (found != options.end())
            userInfo[key == kUIApplicationOpenURLOptionsSourceApplicationKey ? "sourceApplication" : "annotation"] = found->second;
    }
    if (!url.empty())
        if (PlayerSettings* settings = GetPlayerSettings())
            settings->StoreDeepLinkURL(core::string(url.c_str()));
    PostAppControllerNotification(kVuzadOnOpenURL, std::move(userInfo));
    return true;
}

void VuzadAppController::HandleEventsForBackgroundURLSession(UIApplication&, const std::string& identifier, std::function<void()> completionHandler)
{
    NotificationUserInfo userInfo;
    userInfo[identifier] = std::function<void()>(completionHandler);
    PostAppControllerNotification(kVuzadHandleEventsForBackgroundURLSession, std::move(userInfo));
}

bool ShellDidResignActive()
{
    return s_DidResignActive.load();
}

bool ShellStartScheduled()
{
    return s_StartScheduled;
}

void ResetAppControllerState()
{
    s_DidResignActive = false;
    s_WasPausedExternally = false;
    s_StartScheduled = false;
}

void AppControllerQuit()
{
    s_DidResignActive = true;
    if (s_Controller != nullptr && s_Controller->GetQuitHandler())
    {
        s_Controller->GetQuitHandler()();
        return;
    }
    std::fflush(stdout);
    std::exit(0);
}

void PostAppControllerNotification(const std::string& name, NotificationUserInfo userInfo)
{
    NotificationCenter::Default().Post(name, s_Controller, std::move(userInfo));
}
