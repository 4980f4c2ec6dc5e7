#pragma once
// The application and its delegate. UIApplicationMain makes the delegate of the class named,
// launches (will-finish, did-finish, then becoming active) and runs the main run loop; each
// life-cycle event calls the delegate first and posts the matching notification after it. The
// host delivers the later events (from its script, or a test): resigning and becoming active,
// background and foreground, a memory warning, an opened URL, and the termination, which calls
// applicationWillTerminate and ends the process with code 0. A process that ends through exit()
// never sees applicationWillTerminate.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform/UIKit/Notification.h"

inline constexpr char kUIApplicationDidFinishLaunchingNotification[] = "UIApplicationDidFinishLaunchingNotification";
inline constexpr char kUIApplicationDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";
inline constexpr char kUIApplicationWillResignActiveNotification[] = "UIApplicationWillResignActiveNotification";
inline constexpr char kUIApplicationDidEnterBackgroundNotification[] = "UIApplicationDidEnterBackgroundNotification";
inline constexpr char kUIApplicationWillEnterForegroundNotification[] = "UIApplicationWillEnterForegroundNotification";
inline constexpr char kUIApplicationDidReceiveMemoryWarningNotification[] = "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr char kUIApplicationWillTerminateNotification[] = "UIApplicationWillTerminateNotification";

// The keys of an opened URL's options.
inline constexpr char kUIApplicationOpenURLOptionsSourceApplicationKey[] = "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr char kUIApplicationOpenURLOptionsAnnotationKey[] = "UIApplicationOpenURLOptionsAnnotationKey";

class UIApplication;

// The delegate's life-cycle methods; each does nothing unless overridden.
class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool WillFinishLaunchingWithOptions(UIApplication&, const NotificationUserInfo&) { return true; }
    virtual bool DidFinishLaunchingWithOptions(UIApplication&, const NotificationUserInfo&) { return true; }
    virtual void DidBecomeActive(UIApplication&) {}
    virtual void WillResignActive(UIApplication&) {}
    virtual void DidEnterBackground(UIApplication&) {}
    virtual void WillEnterForeground(UIApplication&) {}
    virtual void DidReceiveMemoryWarning(UIApplication&) {}
    virtual void WillTerminate(UIApplication&) {}
    // url is the URL's absolute string; options hold the source application and the annotation
    // (strings) when present.
    virtual bool OpenURL(UIApplication&, const std::string&, const NotificationUserInfo&) { return true; }
    // Events of the background URL session named identifier wait for the app; the delegate calls
    // completionHandler once it has handled them.
    virtual void HandleEventsForBackgroundURLSession(UIApplication&, const std::string&, std::function<void()>) {}
};

using UIApplicationDelegateFactory = std::function<std::unique_ptr<UIApplicationDelegate>()>;
// Makes a delegate class known to UIApplicationMain by name.
void RegisterApplicationDelegateClass(const std::string& name, UIApplicationDelegateFactory factory);

enum class UIApplicationState
{
    kActive,
    kInactive,
    kBackground,
};

class UIApplication
{
public:
    static UIApplication& Shared();

    UIApplicationDelegate* GetDelegate() const { return m_Delegate.get(); }
    UIApplicationState GetState() const { return m_State; }
    bool IsIgnoringInteractionEvents() const { return false; }

    // The host's events; each is ignored in a state where the platform would not send it.
    // Active → inactive.
    void ResignActive();
    // Inactive → active.
    void BecomeActive();
    // Resigns first when active, then → background.
    void EnterBackground();
    // Background → inactive, then becomes active.
    void EnterForeground();
    void ReceiveMemoryWarning();
    bool OpenURL(const std::string& url, const NotificationUserInfo& options);
    // The app asks the system to open a URL elsewhere (a browser, the mail app). Nothing is
    // launched here: each request is logged ("open URL: <url>") and kept in order for the host
    // and tests to read.
    void OpenExternalURL(const std::string& url);
    const std::vector<std::string>& GetOpenedExternalURLs() const { return m_OpenedExternalURLs; }
    void HandleEventsForBackgroundURLSession(const std::string& identifier, std::function<void()> completionHandler);
    // applicationWillTerminate, its notification, then exit(0).
    [[noreturn]] void Terminate();

    // Launches with a delegate of its own (tests; UIApplicationMain makes its delegate by name).
    void Launch(std::unique_ptr<UIApplicationDelegate> delegate);
    // Drops the delegate and the opened URLs and goes back to before the launch (tests).
    void Reset();

private:
    // The delegate's method, then the notification.
    void Deliver(void (UIApplicationDelegate::*method)(UIApplication&), const char* notification);

    std::unique_ptr<UIApplicationDelegate> m_Delegate;
    UIApplicationState m_State = UIApplicationState::kInactive;
    std::vector<std::string> m_OpenedExternalURLs;
};

// Registers the script lines of the life cycle: "resign-active", "become-active", "background",
// "foreground", "memory-warning", "open-url URL [SOURCE]", "alert-press TITLE" and "quit" (the
// termination).
void RegisterApplicationScriptLines();

// Makes the delegate of the class named, reads and schedules "--host-script", launches and runs
// the main run loop; when the loop has nothing left to run, the application terminates. Returns
// 1 (after a log line) when the delegate class is unknown or the script is malformed.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);

// SIGINT and SIGTERM ask the application to terminate, as the system's own quit would: the main
// run loop runs the termination (its notification and the delegate's duties) at its next pass;
// later signals change nothing. Call first in main, before any thread exists, so that every
// thread leaves the signals to the one thread that waits for them.
void UIApplicationTerminateOnSignals();

// A crash signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) ends the process with that signal, as
// the system ends a crashed app, so the run's status says it crashed: first one line on standard
// error, "Crash: signal N (DESCRIPTION) on the thread \"NAME\"", then the native stack. Call in
// main before the managed runtime starts: the runtime hands these handlers the faults outside
// managed code and keeps its own for managed code (a null reference there is an exception).
void UIApplicationEndOnCrashSignals();

// The host's duties at each display-link tick (numbered from 1): the script's frame lines due by
// then, and the termination once "--host-frames" ticks (default kDefaultHostFrames) have run.
inline constexpr long long kDefaultHostFrames = 10;
void UIApplicationHostTick(long long tick);
// The tick count "--host-frames" asks for, else kDefaultHostFrames.
long long UIApplicationHostFrameLimit();
