#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
std::string s_Sent;
void RecordPause(bool paused)
{
    s_Sent += paused ? "pause(true);" : "pause(false);";
}
void RecordDisplays()
{
    s_Sent += "displays;";
}

// The delivery and the pause entry points record what they send instead of sending it.
struct ShellPlatformEventsTest : testing::Test
{
    void SetUp() override
    {
        s_Sent.clear();
        ClearShellPlatformEvents();
        ResetEngineEntryState();
        SetPlayerPauseState(0);
        static const ShellPlatformEventActions actions = {&RecordPause, &RecordDisplays};
        SetShellPlatformEventActions(&actions);
    }
    void TearDown() override
    {
        SetShellPlatformEventActions(nullptr);
        ClearShellPlatformEvents();
        ResetEngineEntryState();
        SetPlayerPauseState(0);
    }
};
}

TEST_F(ShellPlatformEventsTest, EachFlagIsDeliveredOnceInItsOrderByTheStep)
{
    InstallShellPlatformEventsStep();
    const int32_t step = FindPlayerLoopStep("EarlyUpdate/DeliverIosPlatformEvents");
    ASSERT_GE(step, 0);
    EXPECT_EQ(GetPlayerLoopCallbacks().stepFunctions[step], &DeliverIosPlatformEvents);

    QueueShellPlatformEvent(ShellPlatformEvent::kDisplaysUpdated);
    QueueShellPlatformEvent(ShellPlatformEvent::kFocusRegained);
    QueueShellPlatformEvent(ShellPlatformEvent::kFocusLost);
    QueueShellPlatformEvent(ShellPlatformEvent::kFocusLost);
    QueueShellPlatformEvent(ShellPlatformEvent::kKeyboardShow);
    EXPECT_TRUE(IsShellFocusEventPending());
    GetPlayerLoopCallbacks().stepFunctions[step]();
    GetPlayerLoopCallbacks().stepFunctions[step]();
    EXPECT_EQ(s_Sent, "pause(true);pause(false);displays;");
    EXPECT_FALSE(IsShellFocusEventPending());
    // The keyboard request waits for the repaint.
    EXPECT_TRUE(TakeShellPlatformEvent(ShellPlatformEvent::kKeyboardShow));
    EXPECT_FALSE(TakeShellPlatformEvent(ShellPlatformEvent::kKeyboardShow));
}

TEST_F(ShellPlatformEventsTest, AFlagSetOnAnotherThreadPublishesWhatWasWrittenBeforeIt)
{
    // The delivery must see the setter's earlier writes once it sees the flag.
    for (int round = 0; round < 200; ++round)
    {
        std::atomic<int> payload{0};
        int seen = -1;
        std::thread setter([&] {
            payload.store(round + 1, std::memory_order_relaxed);
            QueueShellPlatformEvent(ShellPlatformEvent::kDisplaysUpdated);
        });
        while (!TakeShellPlatformEvent(ShellPlatformEvent::kDisplaysUpdated))
            std::this_thread::yield();
        seen = payload.load(std::memory_order_relaxed);
        setter.join();
        ASSERT_EQ(seen, round + 1);
    }
}

TEST_F(ShellPlatformEventsTest, ResigningQueuesOnePauseMessageAndThePauseEntrySendsNoSecond)
{
    EngineOnResignActive();
    EXPECT_TRUE(IsShellPlatformEventPending(ShellPlatformEvent::kFocusLost));
    EXPECT_TRUE(IsEnginePauseMessageHandled());
    DeliverIosPlatformEvents();
    EnginePause(true);
    EXPECT_EQ(s_Sent, "pause(true);");
    EXPECT_FALSE(IsEnginePauseMessageHandled());
    // Without a queued message the pause entry sends at once.
    EnginePause(false);
    EXPECT_EQ(s_Sent, "pause(true);pause(false);");
}

TEST_F(ShellPlatformEventsTest, BecomingActiveQueuesOnlyWhenPausedAndNeitherFocusEventOverridesThePendingOther)
{
    // Not paused: becoming active queues nothing.
    EngineOnBecomeActive();
    EXPECT_FALSE(IsShellFocusEventPending());

    SetPlayerPauseState(2);
    EngineOnBecomeActive();
    EXPECT_TRUE(IsShellPlatformEventPending(ShellPlatformEvent::kFocusRegained));
    // Paused already: resigning queues nothing, and the pending event stays as it is.
    EngineOnResignActive();
    EXPECT_FALSE(IsShellPlatformEventPending(ShellPlatformEvent::kFocusLost));
    // The resume entry after becoming active sends nothing at once; the frame delivers it.
    EnginePause(false);
    EXPECT_EQ(s_Sent, "");
    DeliverIosPlatformEvents();
    EXPECT_EQ(s_Sent, "pause(false);");

    // A focus-regained event still pending keeps a resign from queuing.
    SetPlayerPauseState(0);
    QueueShellPlatformEvent(ShellPlatformEvent::kFocusRegained);
    EngineOnResignActive();
    EXPECT_FALSE(IsShellPlatformEventPending(ShellPlatformEvent::kFocusLost));
}

TEST_F(ShellPlatformEventsTest, EveryPauseEntryWritesThePreferences)
{
    TemporaryAppBundle bundle;
    for (bool paused : {true, false})
    {
        std::remove(bundle.GetPreferencesPath().c_str());
        UserDefaults::Standard().SetInteger(paused ? "a" : "b", 1);
        EnginePause(paused);
        PlistValue stored;
        ASSERT_TRUE(PlistReadFile(bundle.GetPreferencesPath().c_str(), stored)) << paused;
        EXPECT_NE(stored.Find(paused ? "a" : "b"), nullptr);
    }
}

namespace
{
int s_KeyboardShows = 0;
void CountKeyboardShow()
{
    ++s_KeyboardShows;
}
}

TEST_F(ShellPlatformEventsTest, ThePendingKeyboardIsShownOnceByTheNextScreenUpdate)
{
    SetEngineKeyboardShowHandler(&CountKeyboardShow);
    EngineApplyScreenUpdates();
    EXPECT_EQ(s_KeyboardShows, 0);
    QueueShellPlatformEvent(ShellPlatformEvent::kKeyboardShow);
    EngineApplyScreenUpdates();
    EngineApplyScreenUpdates();
    EXPECT_EQ(s_KeyboardShows, 1);
    SetEngineKeyboardShowHandler(nullptr);
}

TEST(EngineGraphicsAPIs, WithoutAnAllowedKindTheAnswerIsOpenGLES2)
{
    // No build settings here: nothing is allowed.
    int apis[3] = {};
    EXPECT_EQ(EngineGetGraphicsAPIs(3, apis), 1);
    EXPECT_EQ(apis[0], 2);
    EXPECT_EQ(EngineGetGraphicsAPIs(0, apis), 0);
}

namespace
{
// In a child process: the pause entry points called from a thread that is not the main one.
[[noreturn]] void PauseFromAnotherThread()
{
    SetCurrentThreadAsMainThread();
    dup2(2, 1);
    static const ShellPlatformEventActions actions = {&RecordPause, &RecordDisplays};
    SetShellPlatformEventActions(&actions);
    std::thread([] {
        EngineOnResignActive();
        std::fflush(stdout);
        std::fputs("|", stderr);
        EnginePause(true);
        std::fflush(stdout);
    }).join();
    // The warning does not stop them: the message was queued and the pause went ahead.
    std::_Exit(IsEnginePauseMessageHandled() || !IsShellPlatformEventPending(ShellPlatformEvent::kFocusLost) ? 1 : 0);
}
}

TEST(ShellPlatformEventsDeathTest, ThePauseEntriesWarnOffTheMainThreadAndGoOn)
{
    EXPECT_EXIT(PauseFromAnotherThread(),
                testing::ExitedWithCode(0),
                // The pause's preference sync may report on afterwards (this bundle has no identifier).
                "^Warning: Calling VuzadPause functions should be done on the main thread!\\|"
                "Warning: Calling VuzadPause functions should be done on the main thread!");
}
