// The callback queue on its own: entries delivered oldest first, one per pump, from handlers on
// any thread; and the module's installation of the pump into its player-loop step.
#include "Modules/GameCenter/GameCenterCallbackQueue.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Modules/GameCenter/GameCenterModule.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"

namespace
{
// Gives an entry as text that one comparison can check: integer 0 with the text "signed out"
// becomes "Method(0,signed out)", and a null text prints as "null".
std::string Describe(const GameCenterCallback& entry)
{
    std::string text = entry.method;
    switch (entry.shape)
    {
        case GameCenterCallback::kIntegerText:
            text += "(" + std::to_string(entry.integer) + "," + (entry.hasText ? entry.text : std::string("null")) + ")";
            break;
        case GameCenterCallback::kCallback: text += "(callback)"; break;
        case GameCenterCallback::kInteger: text += "(" + std::to_string(entry.integer) + ")"; break;
        case GameCenterCallback::kCallbackInteger: text += "(callback," + std::to_string(entry.integer) + ")"; break;
    }
    // The suffix shows up only for a handle with a target, so the expectations without it also
    // prove that an empty record stayed empty.
    if (entry.callback.HasTarget())
        text += "+handle";
    return text;
}

class GameCenterQueue : public testing::Test
{
protected:
    // The queue belongs to the process, so it is emptied on both sides of each test to keep
    // entries from leaking between tests.
    void SetUp() override { GetGameCenterCallbackQueue().Clear(); }
    void TearDown() override { GetGameCenterCallbackQueue().Clear(); }

    // One pump: the delivered entry's text, or "" when nothing was delivered.
    static std::string Pump()
    {
        std::string delivered;
        GetGameCenterCallbackQueue().DeliverOne([&](const GameCenterCallback& entry) { delivered = Describe(entry); });
        return delivered;
    }
};
}

TEST_F(GameCenterQueue, ResultsOfOneFrameArriveOnePerPumpOldestFirst)
{
    EXPECT_EQ("", Pump());
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 0, "signed out");
    QueueGameCenterCallback("TriggerResetAchievementCallback", 1);
    QueueGameCenterCallback("ProgressCallbackWrapper", ManagedGCHandle(), 0);
    // The null pointer selects the text overload, whose entry must print "null" and not an empty
    // text.
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1, nullptr);
    QueueGameCenterCallback("TriggerUsersCallbackWrapper", ManagedGCHandle());
    EXPECT_EQ("AuthenticateCallbackWrapper(0,signed out)", Pump());
    // Five entries were queued and one pump ran, so four must remain.
    EXPECT_EQ(4u, GetGameCenterCallbackQueue().GetCount());
    EXPECT_EQ("TriggerResetAchievementCallback(1)", Pump());
    EXPECT_EQ("ProgressCallbackWrapper(callback,0)", Pump());
    EXPECT_EQ("AuthenticateCallbackWrapper(1,null)", Pump());
    EXPECT_EQ("TriggerUsersCallbackWrapper(callback)", Pump());
    EXPECT_EQ("", Pump());
}

// A delivery that queues again (on the same thread) does not block and leaves its entry behind
// the others.
TEST_F(GameCenterQueue, ADeliveryMayQueueOnTheSameThread)
{
    QueueGameCenterCallback("ClearAchievementDescriptions", 0);
    QueueGameCenterCallback("TriggerResetAchievementCallback", 0);
    std::string first;
    GetGameCenterCallbackQueue().DeliverOne([&](const GameCenterCallback& entry) {
        first = Describe(entry);
        // Runs while DeliverOne still holds the mutex, so this line would block for good if the
        // mutex could not be taken again by its owner.
        QueueGameCenterCallback("TriggerResetAchievementCallback", 1);
    });
    EXPECT_EQ("ClearAchievementDescriptions(0)", first);
    EXPECT_EQ("TriggerResetAchievementCallback(0)", Pump());
    EXPECT_EQ("TriggerResetAchievementCallback(1)", Pump());
}

// Handlers queue from several threads while the main thread pumps: nothing is lost, and each
// thread's entries keep their order.
TEST_F(GameCenterQueue, HandlersMayQueueFromAnyThread)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    // Holds the threads back until all of them exist, so that their pushes overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &go] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", ManagedGCHandle(), t * kEach + i);
        });
    go = true;
    // Starts below the smallest value, so thread 0's first entry, 0, counts as an increase.
    std::vector<int> last(kThreads, -1);
    int delivered = 0;
    bool ordered = true;
    // Runs on the main thread alone, inside DeliverOne, so the plain counters need no
    // synchronisation.
    auto record = [&](const GameCenterCallback& entry) {
        // Each value encodes its sender: thread 2 at i = 5 queues 2 * 200 + 5 = 405, and 405 / 200
        // gives 2 again. Within one thread the values must rise.
        const int thread = entry.integer / kEach;
        ordered = ordered && entry.integer > last[size_t(thread)];
        last[size_t(thread)] = entry.integer;
        ++delivered;
    };
    while (delivered < kThreads * kEach)
        if (!GetGameCenterCallbackQueue().DeliverOne(record))
            std::this_thread::yield();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(kThreads * kEach, delivered);
    EXPECT_EQ(0u, GetGameCenterCallbackQueue().GetCount());
}

// Before the engine initialises the module, the step has no function and queued entries wait;
// initialising installs the pump once, clean-up leaves it in place.
TEST_F(GameCenterQueue, TheModuleInstallsThePumpIntoItsStep)
{
    // A reference into the process's loop table, so the test changes the real slot and has to put
    // it back.
    PlayerLoopStepFunction& slot = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PostLateUpdate/ExecuteGameCenterCallbacks")];
    const PlayerLoopStepFunction before = slot;
    slot = nullptr;
    QueueGameCenterCallback("TriggerResetAchievementCallback", 1);
    ModuleRegistry registry;
    RegisterGameCenterModule(registry);
    ASSERT_EQ(1u, registry.GetComponentRequirementLists().size());
    EXPECT_EQ(0u, registry.GetComponentRequirementLists()[0]->count);
    EXPECT_EQ(1u, registry.GetEarlyCallbacks().GetCount());
    registry.GetEarlyCallbacks().Invoke();
    // The early callback must leave the slot alone; only initialisation may fill it.
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(1u, GetGameCenterCallbackQueue().GetCount());
    // The flag is shared by the process although the registry is local, so its state is saved for
    // the end.
    const bool wasInitialized = IsGameCenterModuleInitialized();
    // Clean-up comes first because initialisation returns early while the flag is set, which would
    // leave the slot null.
    registry.GetCleanupCallbacks().Invoke();
    registry.GetInitializeCallbacks().Invoke();
    EXPECT_TRUE(IsGameCenterModuleInitialized());
    EXPECT_EQ(&ExecuteGameCenterCallbacks, slot);
    registry.GetCleanupCallbacks().Invoke();
    EXPECT_FALSE(IsGameCenterModuleInitialized());
    EXPECT_EQ(&ExecuteGameCenterCallbacks, slot);
    // Installing the pump delivers nothing by itself; the entry waits for a frame.
    EXPECT_EQ(1u, GetGameCenterCallbackQueue().GetCount());
    if (wasInitialized)
        registry.GetInitializeCallbacks().Invoke();
    // Restored last, since initialising again just above may write the slot.
    slot = before;
}
