// The player's pause, focus, quit and after-load steps over managers put into the table by the
// test; the whole start-up and shutdown run on the built content in a process of their own
// (Classes/PlayerRunTests.cpp).
#include "Runtime/Misc/Player.h"
#include <gtest/gtest.h>
#include <algorithm>
#include "Modules/Audio/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// The cast is sound because the type handed to Object::Produce is T's own. The object belongs to
// the caller: a manager put into the table is destroyed by TearDown, anything else by the test
// itself through DestroySingleObject.
template<typename T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

// File-level state, since the callback is registered as a plain function. SetUp resets the count
// but not s_LastPaused, so read the flag only once the count shows that a callback has run.
int s_PauseCallbacks = 0;
bool s_LastPaused = false;
void RecordPause(bool paused)
{
    ++s_PauseCallbacks;
    s_LastPaused = paused;
}

int s_AfterLoadCalls = 0;
// Ignores its target and user data; the count alone tells a test how many scheduled calls ran.
bool RecordAfterLoad(Object*, void*)
{
    ++s_AfterLoadCalls;
    return false;
}

// The managers of the given slots, produced and put into the table; the table is restored after.
class PlayerTest : public SceneGraphTest
{
protected:
    // The slots are saved before a test can replace one. The callback is registered last, so
    // nothing done while resetting the pause state can reach the counter.
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
            m_Saved[slot] = GetManagerPtrFromTable(slot);
        s_PauseCallbacks = 0;
        s_AfterLoadCalls = 0;
        SetPlayerPauseState(0);
        GlobalCallbacks::Get().playerPauseChanged.Register(&RecordPause);
    }
    void TearDown() override
    {
        // Unregistered before the pause state is reset, so the reset cannot be recorded and the
        // callback does not stay registered beyond the test.
        GlobalCallbacks::Get().playerPauseChanged.Unregister(&RecordPause);
        SetPlayerPauseState(0);
        for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
        {
            Object* manager = GetManagerPtrFromTable(slot);
            // A slot the test left alone still holds its saved pointer and is skipped, which keeps
            // managers from outside the test alive. A slot the test set to null gets its pointer
            // back with nothing to destroy.
            if (manager != m_Saved[slot])
            {
                // The saved pointer goes back first, so the table does not refer to the manager
                // while it is being destroyed.
                SetManagerPtrInTable(slot, m_Saved[slot]);
                if (manager != nullptr)
                    DestroySingleObject(manager);
            }
        }
        SceneGraphTest::TearDown();
    }
    // Overwrites the slot without destroying what was there. Use it once per slot in a test:
    // TearDown destroys just the manager it finds in the slot at the end.
    template<typename T>
    T* Install(int32_t slot)
    {
        T* manager = Produce<T>();
        SetManagerPtrInTable(slot, manager);
        return manager;
    }

    // Pointers borrowed from the table for the length of a test, not owned here.
    Object* m_Saved[kManagerSlotCount] = {};
};
}

TEST_F(PlayerTest, PauseNeedsTheBuildSettingsAndNotifiesEachChangeOnce)
{
    // With this slot empty the request is dropped and the state stays 0.
    SetManagerPtrInTable(kBuildSettingsSlot, nullptr);
    SetPlayerPause(2, true);
    EXPECT_EQ(0, GetPlayerPause());

    Install<BuildSettings>(kBuildSettingsSlot);
    Install<TimeManager>(kTimeManagerSlot);
    SetPlayerPause(2, true);
    SetPlayerPause(2, true);
    EXPECT_EQ(2, GetPlayerPause());
    EXPECT_EQ(1, s_PauseCallbacks);
    EXPECT_TRUE(s_LastPaused);
    // Half a pause is refused while fully paused.
    SetPlayerPause(1, true);
    EXPECT_EQ(2, GetPlayerPause());
    // The second argument decides whether the callbacks hear of the change: 2 to 0 with false
    // alters the state but leaves the count at 1.
    SetPlayerPause(0, false);
    EXPECT_EQ(0, GetPlayerPause());
    EXPECT_EQ(1, s_PauseCallbacks);
    // State 1 is stored but never announced.
    SetPlayerPause(1, true);
    EXPECT_EQ(1, GetPlayerPause());
    EXPECT_EQ(1, s_PauseCallbacks);
    // Leaving state 1 for 0 is announced although entering 1 was not, so the count goes from 1 to
    // 2 and the last value heard is false.
    SetPlayerPause(0, true);
    EXPECT_EQ(2, s_PauseCallbacks);
    EXPECT_FALSE(s_LastPaused);
}

// The audio module is told whether the player is paused at every change that goes ahead; without
// a module the changes go ahead the same.
TEST_F(PlayerTest, PauseChangesTellTheAudioModuleWhetherThePlayerIsPaused)
{
    Install<BuildSettings>(kBuildSettingsSlot);
    Install<TimeManager>(kTimeManagerSlot);
    // The first half needs a process without an audio module, so this is checked before relying on
    // it.
    ASSERT_EQ(nullptr, GetIAudio());
    SetPlayerPause(2, true);
    EXPECT_EQ(2, GetPlayerPause());
    SetPlayerPause(0, true);
    EXPECT_EQ(0, GetPlayerPause());

    RecordingAudioModule audio;
    SetPlayerPause(2, true);
    // Refused because the player is fully paused, so the module hears nothing. The four requests
    // give three calls: true for 2, false for 0, then true for 1, even with the callbacks turned
    // off.
    SetPlayerPause(1, true);
    SetPlayerPause(0, true);
    SetPlayerPause(1, false);
    EXPECT_EQ((std::vector<std::string>{"SetPlayerPaused(true)", "SetPlayerPaused(false)", "SetPlayerPaused(true)"}), audio.calls);
    EXPECT_EQ(1, GetPlayerPause());
}

TEST_F(PlayerTest, AQuitThatGoesAheadStopsTheVideoTexturesOnce)
{
    Install<PlayerSettings>(kPlayerSettingsSlot);
    InputManager* input = Install<InputManager>(kInputManagerSlot);
    ASSERT_EQ(nullptr, GetIAudio());
    EXPECT_TRUE(PlayerQuit(false));
    // Clears any request left by the first quit, so the second starts from the same state and
    // differs only in having an audio module.
    input->CancelQuit();

    RecordingAudioModule audio;
    EXPECT_TRUE(PlayerQuit(false));
    // Comparing the whole list also proves that the quit makes no other recorded audio call.
    EXPECT_EQ(std::vector<std::string>{"StopVideoTextures"}, audio.calls);
    input->CancelQuit();
}

TEST_F(PlayerTest, AQuitWithoutPlayerSettingsGoesAheadAtOnce)
{
    SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
    InputManager* input = Install<InputManager>(kInputManagerSlot);
    EXPECT_TRUE(PlayerQuit(false));
    // Without player settings the quit leaves no request behind, unlike the next test, where the
    // request stays set.
    EXPECT_FALSE(input->IsQuitRequested());
}

TEST_F(PlayerTest, AQuitWithoutAManagedQueryGoesAheadAndKeepsTheRequest)
{
    Install<PlayerSettings>(kPlayerSettingsSlot);
    InputManager* input = Install<InputManager>(kInputManagerSlot);
    TestScriptHost& script = AddComponent<TestScriptHost>(NewGameObject("Listener"));
    EXPECT_TRUE(PlayerQuit(false));
    EXPECT_EQ(std::vector<std::string>{"OnApplicationQuit"}, script.received);
    EXPECT_TRUE(input->IsQuitRequested());
    input->CancelQuit();
    // Without the input manager's flags the quit still goes ahead.
    SetManagerPtrInTable(kInputManagerSlot, nullptr);
    EXPECT_TRUE(PlayerQuit(false));
    // Put back so that TearDown finds the manager in its slot and destroys it.
    SetManagerPtrInTable(kInputManagerSlot, input);
}

TEST_F(PlayerTest, FocusChangesReachTheScriptsUnlessUnchangedAndNotForced)
{
    Install<BuildSettings>(kBuildSettingsSlot);
    Install<InputManager>(kInputManagerSlot);
    TestScriptHost& script = AddComponent<TestScriptHost>(NewGameObject("Listener"));
    // SetUp does not reset the focus, so the test depends on starting focused and ends focused
    // again.
    ASSERT_TRUE(GetPlayerFocus());
    SetPlayerFocus(true, false);
    EXPECT_TRUE(script.received.empty());
    // Of these four calls the first is a change, the second is dropped as unchanged, the third is
    // sent because it is forced, and the fourth is a change: three messages.
    SetPlayerFocus(false, false);
    SetPlayerFocus(false, false);
    SetPlayerFocus(false, true);
    SetPlayerFocus(true, false);
    EXPECT_EQ((std::vector<std::string>{"OnApplicationFocus", "OnApplicationFocus", "OnApplicationFocus"}), script.received);
    EXPECT_TRUE(GetPlayerFocus());
}

TEST_F(PlayerTest, SceneGameObjectsLeaveOutPersistentAndKeptOnes)
{
    GameObject* scene = Produce<GameObject>();
    GameObject* persistent = Produce<GameObject>();
    persistent->SetIsPersistent(true);
    GameObject* kept = Produce<GameObject>();
    kept->SetHideFlags(Object::kHideFlagsDontUnloadWithScene);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectSceneGameObjectIDs(ids);
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), scene->GetInstanceID()));
    EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), persistent->GetInstanceID()));
    EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), kept->GetInstanceID()));
    // These objects are in no manager slot, so TearDown would not destroy them.
    for (GameObject* gameObject : {scene, persistent, kept})
        DestroySingleObject(gameObject);
}

TEST_F(PlayerTest, AfterASceneLoadTheAfterLoadDelayedCallsRun)
{
    Install<TimeManager>(kTimeManagerSlot);
    DelayedCallManager* calls = Install<DelayedCallManager>(kDelayedCallManagerSlot);
    GameObject* target = Produce<GameObject>();
    calls->ScheduleCall(&RecordAfterLoad, target->GetInstanceID(), nullptr, nullptr, DelayedCallManager::kAfterSceneLoad, 0.0f, 0.0f);
    // Same callback, target and zero times as the call above; the mode alone differs. After the
    // load one call has run and this one is still pending.
    calls->ScheduleCall(&RecordAfterLoad, target->GetInstanceID(), nullptr, nullptr, DelayedCallManager::kEndOfFrame, 0.0f, 0.0f);
    PlayerAfterSceneLoad();
    EXPECT_EQ(1, s_AfterLoadCalls);
    EXPECT_EQ(1u, calls->GetPendingCallCount());
    DestroySingleObject(target);
}

namespace
{
// Records what the base class asks of the platform instead of touching a real cursor, with a fixed
// 100 by 100 size.
class CursorScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 100; }
    int32_t GetHeight() const override { return 100; }
    void ApplyCursorLock(int32_t state) override { locks.push_back(state); }
    void SetShowCursor(bool visible) override { shown.push_back(visible); }
    std::vector<int32_t> locks;
    std::vector<bool> shown;
};
}

// A pause and a lost focus keep the cursor unlocked until both are over; quitting unlocks it and
// shows it.
TEST_F(PlayerTest, PauseFocusAndQuitSuppressAndReleaseTheCursorLock)
{
    // The replacement is a local object, so the previous manager is kept and set again before it
    // goes out of scope.
    ScreenManager* previous = GetScreenManagerPtr();
    CursorScreen screen;
    SetScreenManager(&screen);
    Install<BuildSettings>(kBuildSettingsSlot);
    Install<InputManager>(kInputManagerSlot);
    Install<PlayerSettings>(kPlayerSettingsSlot);
    screen.SetLockCursor(1);
    SetPlayerPause(2, false);
    SetPlayerFocus(false, false);
    EXPECT_EQ(uint32_t(kCursorLockSuppressedByPause | kCursorLockSuppressedByFocus), screen.GetCursorLockSuppression());
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    // Clears just the pause bit; the focus bit still holds the lock back.
    SetPlayerPause(0, false);
    EXPECT_EQ(0, screen.GetAppliedCursorLock()); // focus still lost
    SetPlayerFocus(true, false);
    EXPECT_EQ(1, screen.GetAppliedCursorLock());
    // 1 comes from SetLockCursor, 0 from the pause and 1 from the returning focus. Losing focus
    // while already unlocked and ending the pause while unfocused apply nothing new.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1}), screen.locks);

    // Earlier steps may have recorded entries, so this size is the index of the first one made by
    // the quit.
    const size_t shownBeforeQuit = screen.shown.size();
    EXPECT_TRUE(PlayerQuit(true));
    // Quitting clears the requested lock itself, whereas suppression kept it, which is why the
    // returning focus could apply 1 again.
    EXPECT_EQ(0, screen.GetLockCursor());
    EXPECT_EQ(0, screen.GetAppliedCursorLock());
    ASSERT_GT(screen.shown.size(), shownBeforeQuit);
    EXPECT_TRUE(screen.shown[shownBeforeQuit]);
    SetScreenManager(previous);
}
