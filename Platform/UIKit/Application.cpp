// The application's launch and life cycle over the main run loop.
#include "Platform/UIKit/Application.h"
#include <execinfo.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Alert.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Motion.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/TextInput.h"
#include "Platform/UIKit/Touch.h"

namespace
{
// Built on first use, so a class registered during static initialisation finds the map whatever
// the order of the source files.
std::map<std::string, UIApplicationDelegateFactory>& DelegateClasses()
{
    static std::map<std::string, UIApplicationDelegateFactory> s_Classes;
    return s_Classes;
}

void PostApplicationNotification(const char* name)
{
    NotificationCenter::Default().Post(name, &UIApplication::Shared());
}

bool NoArguments(const std::vector<std::string>& arguments)
{
    return arguments.empty();
}

void AddEvent(const char* kind, void (UIApplication::*event)())
{
    RegisterHostScriptLineKind(kind, {&NoArguments, [event](const HostScriptLine&) { (UIApplication::Shared().*event)(); }});
}
}

void RegisterApplicationDelegateClass(const std::string& name, UIApplicationDelegateFactory factory)
{
    // Registering a name again replaces its earlier factory.
    DelegateClasses()[name] = std::move(factory);
}

UIApplication& UIApplication::Shared()
{
    static UIApplication s_Application;
    return s_Application;
}

// The delegate hears of an event before the notification's observers do. Callers that change
// m_State do so first, so both see the new state. Without a delegate the notification is still
// posted.
void UIApplication::Deliver(void (UIApplicationDelegate::*method)(UIApplication&), const char* notification)
{
    if (m_Delegate != nullptr)
        (m_Delegate.get()->*method)(*this);
    PostApplicationNotification(notification);
}

void UIApplication::ResignActive()
{
    if (m_State != UIApplicationState::kActive)
        return;
    m_State = UIApplicationState::kInactive;
    Deliver(&UIApplicationDelegate::WillResignActive, kUIApplicationWillResignActiveNotification);
}

void UIApplication::BecomeActive()
{
    if (m_State != UIApplicationState::kInactive)
        return;
    m_State = UIApplicationState::kActive;
    Deliver(&UIApplicationDelegate::DidBecomeActive, kUIApplicationDidBecomeActiveNotification);
}

// An active application passes through inactive, so it delivers WillResignActive and then
// DidEnterBackground. From inactive, ResignActive does nothing and only the second is delivered.
void UIApplication::EnterBackground()
{
    if (m_State == UIApplicationState::kBackground)
        return;
    ResignActive();
    m_State = UIApplicationState::kBackground;
    Deliver(&UIApplicationDelegate::DidEnterBackground, kUIApplicationDidEnterBackgroundNotification);
}

void UIApplication::EnterForeground()
{
    if (m_State != UIApplicationState::kBackground)
        return;
    // BecomeActive acts only from inactive, so this state has to be set before the call below; it
    // is also what the delegate sees in WillEnterForeground.
    m_State = UIApplicationState::kInactive;
    Deliver(&UIApplicationDelegate::WillEnterForeground, kUIApplicationWillEnterForegroundNotification);
    BecomeActive();
}

void UIApplication::ReceiveMemoryWarning()
{
    Deliver(&UIApplicationDelegate::DidReceiveMemoryWarning, kUIApplicationDidReceiveMemoryWarningNotification);
}

bool UIApplication::OpenURL(const std::string& url, const NotificationUserInfo& options)
{
    return m_Delegate != nullptr && m_Delegate->OpenURL(*this, url, options);
}

void UIApplication::OpenExternalURL(const std::string& url)
{
    NSLog("open URL: %s", url.c_str());
    m_OpenedExternalURLs.push_back(url);
}

void UIApplication::HandleEventsForBackgroundURLSession(const std::string& identifier, std::function<void()> completionHandler)
{
    if (m_Delegate != nullptr)
        m_Delegate->HandleEventsForBackgroundURLSession(*this, identifier, std::move(completionHandler));
}

// Does not return. The delegate and observers are told while the process is still whole, then
// std::exit runs the exit handlers and static destructors.
void UIApplication::Terminate()
{
    Deliver(&UIApplicationDelegate::WillTerminate, kUIApplicationWillTerminateNotification);
    std::fflush(stdout);
    std::exit(0);
}

void UIApplication::Launch(std::unique_ptr<UIApplicationDelegate> delegate)
{
    m_Delegate = std::move(delegate);
    // Set before the delegate's callbacks, which therefore run while inactive. The closing
    // BecomeActive needs this state too, or it would do nothing and DidBecomeActive would not be
    // delivered.
    m_State = UIApplicationState::kInactive;
    const NotificationUserInfo options;
    if (m_Delegate != nullptr)
    {
        m_Delegate->WillFinishLaunchingWithOptions(*this, options);
        m_Delegate->DidFinishLaunchingWithOptions(*this, options);
    }
    PostApplicationNotification(kUIApplicationDidFinishLaunchingNotification);
    BecomeActive();
}

// Drops the delegate without a WillTerminate or any notification, and returns to the state from
// which BecomeActive can act.
void UIApplication::Reset()
{
    m_Delegate.reset();
    m_State = UIApplicationState::kInactive;
    m_OpenedExternalURLs.clear();
}

void RegisterApplicationScriptLines()
{
    AddEvent("resign-active", &UIApplication::ResignActive);
    AddEvent("become-active", &UIApplication::BecomeActive);
    AddEvent("background", &UIApplication::EnterBackground);
    AddEvent("foreground", &UIApplication::EnterForeground);
    AddEvent("memory-warning", &UIApplication::ReceiveMemoryWarning);
    AddEvent("quit", &UIApplication::Terminate);
    RegisterHostScriptLineKind("open-url",
                               {[](const std::vector<std::string>& arguments) { return arguments.size() == 1 || arguments.size() == 2; },
                                [](const HostScriptLine& line) {
                                    NotificationUserInfo options;
                                    // The optional second argument is the source application:
                                    // "open-url a:b app" passes "app" under that key, while
                                    // "open-url a:b" passes empty options.
                                    if (line.arguments.size() > 1)
                                        options[kUIApplicationOpenURLOptionsSourceApplicationKey] = line.arguments[1];
                                    UIApplication::Shared().OpenURL(line.arguments[0], options);
                                }});
    RegisterHostScriptLineKind("alert-press",
                               {[](const std::vector<std::string>& arguments) { return arguments.size() == 1; },
                                [](const HostScriptLine& line) { PressAlertButton(line.arguments[0]); }});
}

int UIApplicationMain(int, char**, const char*, const char* delegateClassName)
{
    // A null name is looked up as the empty string, because a std::string cannot be made from a
    // null pointer.
    const auto found = DelegateClasses().find(delegateClassName != nullptr ? delegateClassName : "");
    if (found == DelegateClasses().end())
    {
        NSLog("Unable to instantiate the UIApplication delegate instance. No class named %s is loaded.",
              delegateClassName != nullptr ? delegateClassName : "(null)");
        return 1;
    }
    // The line kinds are registered before the script that uses them is read and scheduled.
    RegisterApplicationScriptLines();
    RegisterTouchScriptLines();
    RegisterKeyboardScriptLines();
    RegisterKeyCommandScriptLines();
    RegisterMotionScriptLines();
    if (const char* path = GetHostOptions().GetValue("host-script"))
    {
        std::vector<HostScriptLine> lines;
        std::string error;
        // Scheduling is tried only after a successful read, so error tells of the step that
        // failed. Either failure ends the start before a delegate is created.
        if (!ReadHostScriptFile(path, lines, error) || !ScheduleHostScript(lines, error))
        {
            NSLog("host script %s: %s", path, error.c_str());
            return 1;
        }
    }
    UIApplication& application = UIApplication::Shared();
    application.Launch(found->second());
    RunLoop::Main().Run();
    // When the run loop returns, the exit still goes through WillTerminate. Terminate ends the
    // process, so no return value follows.
    application.Terminate();
}

namespace
{
// The write end of the pipe the signal handler reports interrupts and terminations through.
int s_SignalPipe = -1;

void ForwardTerminationSignal(int)
{
    // The signal can land between a failed call and the interrupted code's look at errno, and
    // write may change it, so the old value is put back.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(s_SignalPipe, &byte, 1);
    errno = saved;
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kCrashStackFrames = 64;

// Uses write directly, because stdio takes locks that the crashed thread may already hold.
void WriteCrashText(const char* text)
{
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

// Only async-signal-safe calls: the line, the native stack, then the signal's own end.
void EndOnCrashSignal(int signal)
{
    // The default action is restored first, so the raise below ends the process by this signal
    // instead of entering this handler again.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Digits are written from the end backwards, as formatting functions such as snprintf are not
    // async-signal-safe: signal 11 stores the terminator, then '1', then '1'. A 32-bit value needs
    // at most ten digits and the terminator, which fits in 12.
    char number[12];
    char* digits = number + sizeof(number);
    *--digits = '\0';
    unsigned value = unsigned(signal);
    do
        *--digits = char('0' + value % 10);
    while ((value /= 10) != 0);
    // Linux thread names take at most 16 bytes with their terminator, so the zeroed array always
    // ends in a null.
    char thread[17] = {};
    prctl(PR_GET_NAME, thread, 0, 0, 0);
    const char* description = sigdescr_np(signal);
    const char* const parts[] = {
        "Crash: signal ", digits, " (", description != nullptr ? description : "unknown", ") on the thread \"", thread, "\"\n"};
    for (const char* part : parts)
        WriteCrashText(part);
    void* frames[kCrashStackFrames];
    // Writes the symbols straight to the descriptor; backtrace_symbols would allocate, which may
    // deadlock if the crash happened inside the allocator.
    backtrace_symbols_fd(frames, backtrace(frames, kCrashStackFrames), STDERR_FILENO);
    // A signal is blocked while its own handler runs, so without this the raise would only leave
    // it pending.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signal);
    // Reached only if the raise did not end the process. The status follows the shell's
    // convention: SIGSEGV, 11, gives 139.
    _exit(128 + signal);
}
}

void UIApplicationEndOnCrashSignals()
{
    // The unwinder is loaded now: in the handler no library may be opened.
    void* frame = nullptr;
    backtrace(&frame, 1);
    struct sigaction action = {};
    action.sa_handler = &EndOnCrashSignal;
    sigemptyset(&action.sa_mask);
    // On a thread that has an alternate signal stack the handler runs there, which it needs after
    // a stack overflow. Other threads use their ordinary stack.
    action.sa_flags = SA_ONSTACK;
    for (int signal : kCrashSignals)
        sigaction(signal, &action, nullptr);
}

void UIApplicationTerminateOnSignals()
{
    int ends[2];
    if (pipe(ends) != 0)
        return;
    // Stored before the handlers are installed, so the first signal already finds a descriptor to
    // write to.
    s_SignalPipe = ends[1];
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Every later thread starts with the signals blocked; one that unblocks them (the managed
    // runtime's may) runs the handler, which only writes to the pipe, so no thread is ended by them.
    struct sigaction action = {};
    action.sa_handler = &ForwardTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it, instead of
    // failing with EINTR in code that does not expect it.
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0 || pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
        return;
    const int readEnd = ends[0];
    // The captures are copies, because the detached thread outlives this function's locals. It
    // unblocks the two signals for itself, so there is a thread to take them while the others keep
    // them blocked.
    std::thread([signals, readEnd] {
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        // One termination: later signals (a sender that signals the process and its group gives
        // two) find it under way.
        char byte = 0;
        while (read(readEnd, &byte, 1) != 1)
        {
        }
        // Terminate is handed to the main run loop, so the delegate's WillTerminate runs there and
        // not on this thread. Afterwards the thread keeps reading, which stops later bytes from
        // piling up in the pipe and keeps a thread alive that accepts the signals.
        RunLoop::Main().Schedule([] { UIApplication::Shared().Terminate(); });
        for (;;)
            if (read(readEnd, &byte, 1) < 0 && errno != EINTR)
                return;
    }).detach();
}

long long UIApplicationHostFrameLimit()
{
    // The default stands unless the option's parse stores another count.
    long long frames = kDefaultHostFrames;
    HostParseFrameCount(GetHostOptions().GetValue("host-frames"), frames);
    return frames;
}

void UIApplicationHostTick(long long tick)
{
    // The script gets this tick before the limit is tested, so the limit's own tick still reaches
    // it. With a limit of 100, ticks up to 99 return early and tick 100 ends the run.
    HostScriptFrameTick(tick);
    if (tick < UIApplicationHostFrameLimit())
        return;
    // A script cut short says so: its later lines (a quit among them) never run.
    if (const int pending = HostScriptPendingLineCount(); pending > 0)
        NSLog("host: the frame limit (--host-frames=%lld) ends the run before %d host-script line%s ran", tick, pending, pending == 1 ? "" : "s");
    UIApplication::Shared().Terminate();
}
