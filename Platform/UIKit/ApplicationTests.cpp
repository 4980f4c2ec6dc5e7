/*
 * Drives the application through its life cycle and compares one running text of everything that
 * happened, so a call in the wrong order fails as surely as one left out. A recording delegate and
 * a notification observer write to that same text. The first test works on the shared application
 * in process and resets it afterwards. The rest end the process by exit code or signal, so they
 * run in a child and are judged by its status and what it wrote to standard error.
 */
#include "Platform/UIKit/Application.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
// The delegate and the fixture's observer both append here, each entry closed by ";", so the text
// shows which of a pair came first.
std::string s_Trace;

// A delegate that records each call, and the state the application was in at the call.
class RecordingDelegate : public UIApplicationDelegate
{
public:
    bool WillFinishLaunchingWithOptions(UIApplication&, const NotificationUserInfo&) override { return Mark("willFinish"); }
    bool DidFinishLaunchingWithOptions(UIApplication&, const NotificationUserInfo&) override { return Mark("didFinish"); }
    void DidBecomeActive(UIApplication&) override { Mark("active"); }
    void WillResignActive(UIApplication&) override { Mark("resign"); }
    void DidEnterBackground(UIApplication&) override { Mark("background"); }
    void WillEnterForeground(UIApplication&) override { Mark("foreground"); }
    void DidReceiveMemoryWarning(UIApplication&) override { Mark("memory"); }
    void WillTerminate(UIApplication&) override
    {
        // Terminating ends the process, and the parent of a death test sees only the child's
        // standard error, so the trace has to be printed here, with its last entry already in it.
        Mark("terminate");
        std::fputs(s_Trace.c_str(), stderr);
    }
    bool OpenURL(UIApplication&, const std::string& url, const NotificationUserInfo& options) override
    {
        const auto source = options.find(kUIApplicationOpenURLOptionsSourceApplicationKey);
        return Mark("url " + url + (source != options.end() ? " " + std::any_cast<std::string>(source->second) : ""));
    }

private:
    // Returns true so that the bool methods can record and answer in one expression.
    bool Mark(const std::string& what)
    {
        s_Trace += what + ";";
        return true;
    }
};

struct ApplicationTest : testing::Test
{
    void SetUp() override
    {
        s_Trace.clear();
        NotificationCenter::Default().Reset();
        // Cuts the leading "UIApplication" (13 characters) and the trailing "Notification" (12),
        // so "UIApplicationDidBecomeActiveNotification" is traced as "DidBecomeActive!;". A
        // notification of this sender without that prefix and suffix would be cut wrongly.
        NotificationCenter::Default().AddObserver(
            "", &UIApplication::Shared(), [](const Notification& n) { s_Trace += n.name.substr(13, n.name.size() - 13 - 12) + "!;"; });
    }
    void TearDown() override
    {
        // The application is shared by the whole process, so its state and delegate would
        // otherwise reach the next test.
        UIApplication::Shared().Reset();
        NotificationCenter::Default().Reset();
    }
};
}

TEST_F(ApplicationTest, LaunchAndLaterEventsCallTheDelegateFirstAndSkipEventsOfTheWrongState)
{
    UIApplication& application = UIApplication::Shared();
    application.Launch(std::make_unique<RecordingDelegate>());
    // Both launch methods run before the one launch notification; will-finish has none of its own.
    EXPECT_EQ(s_Trace, "willFinish;didFinish;DidFinishLaunching!;active;DidBecomeActive!;");
    EXPECT_EQ(application.GetState(), UIApplicationState::kActive);

    s_Trace.clear();
    // The application is active here, so this call and the next leave no entry.
    application.BecomeActive();
    application.EnterForeground();
    application.ResignActive();
    // Already inactive: the second resignation adds nothing, and the trace holds one pair for the
    // two calls.
    application.ResignActive();
    application.BecomeActive();
    // Called while active, so the resignation is traced before the background entry.
    application.EnterBackground();
    // Ignored, since only an inactive application becomes active; the return from the background
    // has to go through EnterForeground, which delivers two pairs.
    application.BecomeActive();
    application.EnterForeground();
    application.ReceiveMemoryWarning();
    EXPECT_EQ(s_Trace,
              "resign;WillResignActive!;active;DidBecomeActive!;resign;WillResignActive!;background;DidEnterBackground!;"
              "foreground;WillEnterForeground!;active;DidBecomeActive!;memory;DidReceiveMemoryWarning!;");
}

namespace
{
// In a child process: the options are the process's.
[[noreturn]] void RunApplicationMain(std::vector<const char*> argv, const char* delegateClass)
{
    int argc = int(argv.size());
    // Added after argc is taken, so the closing null that main's argv also has is not counted.
    argv.push_back(nullptr);
    HostConsumeOptions(argc, argv.data());
    // Must come before UIApplicationMain, which looks the delegate class up by this name.
    RegisterApplicationDelegateClass("Recording", [] { return std::make_unique<RecordingDelegate>(); });
    // Turns a returned failure into the exit code the parent checks; a run that terminates
    // normally has already left with 0.
    std::exit(UIApplicationMain(argc, const_cast<char**>(argv.data()), nullptr, delegateClass));
}
}

// GoogleTest runs suites whose names end in "DeathTest" before the others, so the child starts
// with an empty trace. No fixture means no observer: the expected text has delegate calls only.
TEST(ApplicationMainDeathTest, RunsTheScriptThenTerminatesWithZeroOnceTheLoopHasNothingLeft)
{
    // mkstemp writes the chosen name over the X's, so this must be a writable array, and it names
    // the real file afterwards.
    char path[] = "/tmp/hostscriptXXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    const std::string script = "t=1 resign-active\nt=2 open-url vuzad://page mail\nt=3 become-active\n";
    ASSERT_EQ(write(file, script.data(), script.size()), ssize_t(script.size()));
    close(file);
    const std::string option = std::string("--host-script=") + path;
    EXPECT_EXIT(RunApplicationMain({"player", option.c_str(), "--host-clock=virtual"}, "Recording"),
                testing::ExitedWithCode(0),
                "^willFinish;didFinish;active;resign;url vuzad://page mail;active;terminate;$");
    unlink(path);
}

TEST(ApplicationMainDeathTest, AnUnknownDelegateClassOrABadScriptReturnsOne)
{
    EXPECT_EXIT(RunApplicationMain({"player"}, "Missing"),
                testing::ExitedWithCode(1),
                "^Unable to instantiate the UIApplication delegate instance. No class named Missing is loaded.\n$");
    // The class is registered this time, so the failure can only come from the script.
    EXPECT_EXIT(RunApplicationMain({"player", "--host-script=/nonexistent"}, "Recording"),
                testing::ExitedWithCode(1),
                "^host script /nonexistent: cannot read \"/nonexistent\"\n$");
}

TEST(ApplicationMainDeathTest, ACrashSignalEndsTheProcessWithItselfAfterItsLine)
{
    // The numbers and descriptions are those of Linux, where SIGBUS is 7; other systems may number
    // it differently. The patterns have no closing "$" because the native stack follows the line.
    const struct
    {
        int signal;
        const char* line;
    } cases[] = {{SIGSEGV, "^Crash: signal 11 \\(Segmentation fault\\) on the thread \"[^\"]*\"\n"},
                 {SIGBUS, "^Crash: signal 7 \\(Bus error\\) on the thread \"[^\"]*\"\n"},
                 {SIGILL, "^Crash: signal 4 \\(Illegal instruction\\) on the thread \"[^\"]*\"\n"},
                 {SIGFPE, "^Crash: signal 8 \\(Floating point exception\\) on the thread \"[^\"]*\"\n"},
                 {SIGABRT, "^Crash: signal 6 \\(Aborted\\) on the thread \"[^\"]*\"\n"}};
    // Each signal gets its own child. The exit with 0 is reached only if the signal did not end
    // the process, and then the expectation fails.
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                UIApplicationEndOnCrashSignals();
                raise(c.signal);
                std::exit(0);
            },
            testing::KilledBySignal(c.signal),
            c.line)
            << c.signal;
}
