#pragma once
// The application delegate: it starts the engine in stages through the engine entry points
// (without graphics at launch, with graphics and the first scene on the first activation), turns
// the application's activity changes into the engine's pause and focus, posts the application's
// events on the default notification centre and ends the process on quit. One per process; main
// thread. The life-cycle progress lines are printed with puts.
#include <functional>
#include <memory>
#include <string>
#include "Platform/UIKit/Application.h"

class UIView;
class UIViewController;

// The notifications the controller posts (object: the controller).
inline constexpr char kVuzadDidReceiveLocalNotification[] = "kVuzadDidReceiveLocalNotification";
inline constexpr char kVuzadOnOpenURL[] = "kVuzadOnOpenURL";
inline constexpr char kVuzadWillFinishLaunchingWithOptions[] = "kVuzadWillFinishLaunchingWithOptions";
inline constexpr char kVuzadHandleEventsForBackgroundURLSession[] = "kVuzadHandleEventsForBackgroundURLSession";

class VuzadAppController : public UIApplicationDelegate
{
public:
    // The delegate class name UIApplicationMain is given.
    static constexpr const char* kClassName = "VuzadAppController";
    // Makes the class known to UIApplicationMain.
    static void Register();
    // The singleton: the controller made last (null before).
    static VuzadAppController* Get();

    VuzadAppController();
    ~VuzadAppController() override;

    bool WillFinishLaunchingWithOptions(UIApplication& application, const NotificationUserInfo& options) override;
    bool DidFinishLaunchingWithOptions(UIApplication& application, const NotificationUserInfo& options) override;
    void DidBecomeActive(UIApplication& application) override;
    void WillResignActive(UIApplication& application) override;
    void DidEnterBackground(UIApplication& application) override;
    void WillEnterForeground(UIApplication& application) override;
    void DidReceiveMemoryWarning(UIApplication& application) override;
    void WillTerminate(UIApplication& application) override;
    bool OpenURL(UIApplication& application, const std::string& url, const NotificationUserInfo& options) override;
    // Posts kVuzadHandleEventsForBackgroundURLSession with one entry: the identifier to a copy of
    // the handler (a std::function<void()>), for an observer to call when it is done.
    void HandleEventsForBackgroundURLSession(UIApplication& application, const std::string& identifier,
                                             std::function<void()> completionHandler) override;

    // startVuzad: graphics, the display list, the first scene, the first frame, the frames, focus.
    void StartVuzad();

    // Run on quit instead of ending the process.
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }

    // Hooks for a subclass, empty here.
    virtual void PreStartVuzad() {}
    // Called once graphics exist, before the render delegate hears of the main display: a
    // subclass installs its delegate here (SetRenderDelegate).
    virtual void ShouldAttachRenderDelegate() {}
    // The view covering the content while the application is inactive; none here.
    virtual std::shared_ptr<UIView> CreateSnapshotView() { return nullptr; }
    UIView* GetSnapshotView() const { return m_SnapshotView.get(); }

private:
    std::function<void()> m_QuitHandler;
    std::shared_ptr<UIView> m_SnapshotView;
};

// The process-wide shell state the life cycle keeps (whether the engine started is the frame
// driver's, IsEngineStarted).
bool ShellDidResignActive();
bool ShellStartScheduled();
// Back to the process start (tests).
void ResetAppControllerState();

// The end after a script's quit: no more frames, then the quit handler, else exit(0).
void AppControllerQuit();
// The root view controller of the application controller's window, over which plug-ins present
// their sheets; null without an application controller or a window.
UIViewController* GetRootViewController();
// Posts the name with the controller as the object.
void PostAppControllerNotification(const std::string& name, NotificationUserInfo userInfo = {});
