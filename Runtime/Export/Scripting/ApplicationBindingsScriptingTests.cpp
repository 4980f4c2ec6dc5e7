// The managed Application's, Screen's, Time's and SceneManager's calls over the player's managers.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Export/Application/ApplicationBindings.h"
#include "Runtime/Export/SceneManager/SceneManagerExport.h"
#include "Runtime/Export/Time/TimeBindings.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// The safe area starts at 20 and is 728 high, so it ends at 748 and leaves 20 of the 768 rows free
// on the far side too.
class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
    float GetDPI() const override { return 264.0f; }
    Rectf GetSafeArea() const override { return Rectf(0.0f, 20.0f, 1024.0f, 728.0f); }
};

// The seconds Now() reports. It sits at file level because the time manager is given a plain
// function address, which carries no state; tests move the real clock by writing here.
double s_Now = 0.0;
double Now()
{
    return s_Now;
}

// Runs a managed method without arguments and gives its string. An exception fails the test
// without stopping it, and a null string becomes "<null>", so the comparison fails with readable
// text.
std::string CallText(const char* method)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr text = ScriptingInvocation(TestMethod("ApplicationEvents", method)).InvokeString(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return text != nullptr ? ScriptingStringToCoreString(text).c_str() : "<null>";
}
}

TEST(ApplicationBindings, ScreenReadingsComeFromTheScreenManager)
{
    // Installed before the managed call, which reads the current manager. The test keeps no
    // pointer to it and relies on ReleaseScreenManager to remove it afterwards.
    SetScreenManager(new FixedScreen());
    EXPECT_EQ("1024x768 dpi 264 safe 0 20 1024 728", CallText("ScreenReadings"));
    ReleaseScreenManager();
}

TEST(ApplicationBindings, PathsAreNewStringsAndSettingsReachThePlayer)
{
    EXPECT_EQ(std::string(GetPersistentDataPath().c_str()) + "|" + GetTemporaryCachePath().c_str(), CallText("Paths"));
    EXPECT_TRUE(ScriptingInvocation(TestMethod("ApplicationEvents", "PathsAreNewStrings")).InvokeBoolean(nullptr));

    EXPECT_TRUE(ScriptingInvocation(TestMethod("ApplicationEvents", "IsPlaying")).InvokeBoolean(nullptr));

    // The frame rate outlives the test, so the former value is kept and put back after the check.
    const int32_t previous = GetTargetFrameRate();
    ScriptingInvocation set(TestMethod("ApplicationEvents", "SetTargetFrameRate"));
    set.AddInt(30);
    set.Invoke(nullptr);
    EXPECT_EQ(30, GetTargetFrameRate());
    SetTargetFrameRate(previous);

    // No player settings here: the colour space is not known yet.
    EXPECT_EQ(int32_t(GetActiveColorSpace()), ScriptingInvocation(TestMethod("ApplicationEvents", "ActiveColorSpace")).InvokeInt(nullptr));
    // The comparison above only shows that both sides agree; this one pins the value itself.
    EXPECT_EQ(-1, ScriptingInvocation(TestMethod("ApplicationEvents", "ActiveColorSpace")).InvokeInt(nullptr));
}

namespace
{
// A fresh time manager whose real clock is s_Now, started at 100 s.
class ApplicationClock : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock's value and source must be in place before ResetTime, so that real time counts
        // from 100.
        s_Now = 100.0;
        m_Time.SetRealTimeSource(&Now);
        m_Time.ResetTime(true);
    }

    // Declared before m_Time: members are initialised in declaration order, and the reference is
    // drawn from this object.
    ScopedTestPlayerManagers m_Managers;
    TimeManager& m_Time = m_Managers.GetTime();
};
}

TEST_F(ApplicationClock, TimeReadingsAreTheActiveClocksFields)
{
    TimeManager& time = m_Time;
    // Real time since the reset is 102.25 - 100 = 2.25, the last field expected below.
    s_Now = 102.25;
    time.SetTimeScale(0.5f);
    time.SetFixedDeltaTime(0.04f);
    const ClockState& clock = time.GetActiveClock();
    // time, delta, unscaled time, unscaled delta, fixed delta, smoothed delta, scale, frames, real time
    const std::string expected = FormatToString("%g %g %g %g %g %g %g %d %g",
                                                float(clock.current),
                                                clock.delta,
                                                float(clock.unscaledTime),
                                                clock.unscaledDelta,
                                                0.04f,
                                                clock.smoothDelta,
                                                0.5f,
                                                time.GetFrameCount(),
                                                2.25f)
                                     .c_str();
    EXPECT_EQ(expected, CallText("TimeReadings"));
}

// The scene queries through the managed SceneManager: an index outside the loaded scenes writes
// handle 0 into the caller's scene before the exception is raised.
TEST(ApplicationBindings, SceneQueriesWriteTheHandleBeforeRaising)
{
    InitializeSceneManager();
    RuntimeSceneManager& scenes = *GetSceneManager();
    VuzadScene* active = scenes.CreateEmptySceneAndActivate();
    ScriptingClassPtr manager = LookupScriptingClass("VuzadEngine.CoreModule.dll", "VuzadEngine.SceneManagement", "SceneManager");
    ASSERT_NE(nullptr, manager);

    // Invoke hands back the int boxed in an object, so the number is read through the unboxed
    // pointer.
    ScriptingObjectPtr count = ScriptingInvocation(ScriptingClassFindMethod(manager, "get_sceneCount", 0)).Invoke(nullptr);
    ASSERT_NE(nullptr, count);
    EXPECT_EQ(scenes.GetSceneCount(), *static_cast<int32_t*>(ScriptingObjectUnbox(count)));

    // The starting value -7 differs from the 0 of a failed query, so an untouched handle cannot
    // pass for a written one.
    int32_t handle = -7;
    ScriptingInvocation activeScene(ScriptingClassFindMethod(manager, "GetActiveScene_Injected", 1));
    activeScene.AddStruct(&handle);
    activeScene.Invoke(nullptr);
    EXPECT_EQ(active->GetHandle(), handle);

    const int32_t last = scenes.GetSceneCount() - 1;
    // One index below the range, the last valid one and the first beyond it; with a single scene
    // these are -1, 0 and 1.
    for (const int32_t index : {-1, last, last + 1})
    {
        // Set again on each turn, or the 0 left by index -1 could hide a missing write later.
        handle = -7;
        ScriptingInvocation at(ScriptingClassFindMethod(manager, "GetSceneAt_Injected", 2));
        at.AddInt(index);
        at.AddStruct(&handle);
        at.m_LogException = false;
        ScriptingExceptionPtr exception = nullptr;
        at.Invoke(&exception);
        const bool inRange = index == last;
        EXPECT_EQ(inRange ? scenes.GetSceneAt(last)->GetHandle() : 0, handle) << index;
        EXPECT_EQ(!inRange, exception != nullptr) << index;
    }

    // A scene the build does not list: no operation and no exception, the refusal is logged.
    LoadSceneParameters parameters;
    ScriptingInvocation load(ScriptingClassFindMethod(manager, "LoadSceneAsyncNameIndexInternal_Injected", 4));
    load.AddString("no such page");
    load.AddInt(-1);
    load.AddStruct(&parameters);
    load.AddBoolean(false);
    // Capture starts just before the call, so the first entry is expected to be the refusal.
    ScopedLogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, load.Invoke(&exception));
    EXPECT_EQ(nullptr, exception);
    ASSERT_FALSE(log.GetEntries().empty());
    EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("Scene 'no such page' couldn't be loaded")) << log.GetEntries()[0].message;
}

// A real-time wait arms on its first step, ends once the real clock reaches its end time whatever
// the time scale, and waits in full again when yielded once more.
TEST_F(ApplicationClock, ARealtimeWaitFollowsTheRealClockAndRearms)
{
    // At scale 0 scaled time stands still, so only a wait on the real clock can end.
    m_Time.SetTimeScale(0.0f);
    ScriptingInvocation make(TestMethod("RealtimeWait", "Make"));
    make.AddFloat(1.0f);
    make.Invoke(nullptr);

    // The rows form one sequence. The step at 100 arms a wait of 1 s ending at 101; 100.5 still
    // waits, and 101 ends it because reaching the end time is enough. The second 101 arms it anew
    // until 102, so 101.75 waits and 102 ends it.
    const struct
    {
        double now;
        bool waiting;
    } steps[] = {{100.0, true}, {100.5, true}, {101.0, false}, {101.0, true}, {101.75, true}, {102.0, false}};
    for (const auto& step : steps)
    {
        s_Now = step.now;
        EXPECT_EQ(step.waiting, ScriptingInvocation(TestMethod("RealtimeWait", "Step")).InvokeBoolean(nullptr)) << step.now;
    }
}
