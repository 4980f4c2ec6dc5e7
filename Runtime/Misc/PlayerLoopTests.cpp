/*
 * Checks the frame loop itself: how its flat node table is laid out and walked, and how a frame
 * treats its clock marks, recursion, a pending table and clean-up. Small recording functions go
 * into the callback slots, and s_Calls shows which ran and in what order. A node holds the address
 * of its slot and not the function in it, so slots can be filled or changed after the table is
 * built. The base fixture's clock counts its reads, which is how the tests see a frame's start and
 * end marks.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
std::vector<int> s_Calls;
int s_ConditionAnswers = 0;
int s_ConditionAsks = 0;

// One function for each step number, so a slot can be given a function that logs the number of
// that slot.
template<int Step>
void RecordStep()
{
    s_Calls.push_back(Step);
}

// Answers true as many times as s_ConditionAnswers says, whatever the name suggests. Starting from
// 3 it gives true, true, true, false, which makes four asks.
bool ThreeTimes()
{
    ++s_ConditionAsks;
    return s_ConditionAnswers-- > 0;
}

// Logs -1, which cannot be mistaken for a step number, before it calls the loop from inside a
// running frame.
void ReenterLoop()
{
    s_Calls.push_back(-1);
    PlayerLoop();
}

class PlayerLoopTest : public PlayerLoopTestBase
{
protected:
    void SetUp() override
    {
        PlayerLoopTestBase::SetUp();
        s_Calls.clear();
        s_ConditionAsks = 0;
    }
};

struct PhaseRow
{
    int index;
    uint64_t subNodes;
    bool hasCondition;
};

TEST_F(PlayerLoopTest, TheDefaultTableHas118NodesInPreOrderWithStepSlotsInLoopOrder)
{
    PlayerLoop::InitializeDefault();
    const PlayerLoopTable& table = PlayerLoop::GetDefaultTable();
    ASSERT_EQ(118u, table.size());
    EXPECT_EQ(117u, table[0].subNodeCount);
    EXPECT_EQ(table.data(), PlayerLoop::GetCurrentLoop());
    // In pre-order a phase starts right after the last step of the one before: 1 + 5 + 1 = 7, 7 +
    // 31 + 1 = 39, and so on. The steps add up to 110, which with seven phases and the root makes
    // 118 nodes.
    const PhaseRow phases[] = {{1, 5, false}, {7, 31, false}, {39, 12, true}, {52, 9, false}, {62, 4, false}, {67, 9, false}, {77, 40, false}};
    // Runs on across the phases and is not reset, because step slots are numbered through the
    // whole loop.
    int step = 0;
    for (const PhaseRow& row : phases)
    {
        SCOPED_TRACE(row.index);
        const PlayerLoopSystemInternal& phase = table[row.index];
        EXPECT_EQ(row.subNodes, phase.subNodeCount);
        EXPECT_EQ(row.hasCondition, phase.loopCondition != nullptr);
        EXPECT_EQ(nullptr, phase.updateFunction);
        for (uint64_t i = 1; i <= row.subNodes; ++i, ++step)
        {
            const PlayerLoopSystemInternal& node = table[row.index + i];
            EXPECT_EQ(0u, node.subNodeCount);
            EXPECT_EQ(&GetPlayerLoopCallbacks().stepFunctions[step], node.updateFunction);
        }
    }
    EXPECT_EQ(110, step);
}

TEST_F(PlayerLoopTest, StepsInstalledAfterTheBuildRunInLoopOrder)
{
    PlayerLoop();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.stepFunctions[109] = &RecordStep<109>;
    callbacks.stepFunctions[0] = &RecordStep<0>;
    callbacks.stepFunctions[57] = &RecordStep<57>;
    // Node 39 is the fixed-update phase, which holds steps 36 to 47. Without a condition it runs
    // once per frame, so step 40 can be expected exactly once.
    PlayerLoop::GetDefaultTable()[39].loopCondition = nullptr;
    callbacks.stepFunctions[40] = &RecordStep<40>;
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{0, 40, 57, 109}), s_Calls);
}

TEST_F(PlayerLoopTest, TheFixedConditionIsAskedBeforeEveryPass)
{
    PlayerLoop::InitializeDefault();
    PlayerLoop::GetDefaultTable()[39].loopCondition = &ThreeTimes;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // Steps 36 and 47 are the first and last of the fixed phase, and 48 is the first step after
    // it.
    callbacks.stepFunctions[36] = &RecordStep<36>;
    callbacks.stepFunctions[47] = &RecordStep<47>;
    callbacks.stepFunctions[48] = &RecordStep<48>;
    const struct
    {
        int answers;
        int asks;
        // With 3 answers the phase runs three times and the fourth ask ends it, giving 2 * 3 + 1 =
        // 7 logged calls. With 0 it is asked once and just step 48 is logged.
        int fixedRuns;
    } rows[] = {{0, 1, 0}, {3, 4, 3}};
    for (const auto& row : rows)
    {
        s_Calls.clear();
        s_ConditionAsks = 0;
        s_ConditionAnswers = row.answers;
        PlayerLoop();
        EXPECT_EQ(row.asks, s_ConditionAsks);
        ASSERT_EQ(static_cast<size_t>(2 * row.fixedRuns + 1), s_Calls.size());
        for (int i = 0; i < row.fixedRuns; ++i)
        {
            EXPECT_EQ(36, s_Calls[2 * i]);
            EXPECT_EQ(47, s_Calls[2 * i + 1]);
        }
        EXPECT_EQ(48, s_Calls.back());
    }
}

void AdvanceTime()
{
    GetTimeManager().Update();
}

// Fills the time manager's frame history so that the end mark reads the clock as well; the frames
// keep advancing time, so a frame then reads it three times: start mark, advance, end mark.
void FillFrameHistory()
{
    // Without a step that advances time the frames would not add to the history, so slot 0 does
    // it.
    GetPlayerLoopCallbacks().stepFunctions[0] = &AdvanceTime;
    for (int i = 0; i < TimeManager::kFrameStartHistorySize + 1; ++i)
        PlayerLoop();
}

TEST_F(PlayerLoopTest, AFrameWithEmptySlotsMarksItsStartAndTakesThePlayState)
{
    // Starts from the opposite value, so the two can agree at the end only if the frame copied the
    // play state.
    SetIsWorldPlaying(!IsPlaying());
    const int before = s_ClockReads;
    PlayerLoop();
    // The one read is the start mark: the slots are empty, so time is not advanced, and the
    // history is not yet full enough for the end mark to read the clock.
    EXPECT_EQ(1, s_ClockReads - before);
    EXPECT_EQ(IsPlaying(), IsWorldPlaying());
}

TEST_F(PlayerLoopTest, AFrameMarksItsEnd)
{
    FillFrameHistory();
    const int before = s_ClockReads;
    PlayerLoop();
    EXPECT_EQ(3, s_ClockReads - before);
}

TEST_F(PlayerLoopTest, ARecursiveFrameIsRefusedAndTheOuterFrameEnds)
{
    FillFrameHistory();
    GetPlayerLoopCallbacks().stepFunctions[57] = &ReenterLoop;
    ScopedLogCapture log;
    const int before = s_ClockReads;
    PlayerLoop();
    // Three reads are what a plain frame takes here, so the refused inner call read no clock and
    // the outer frame still marked its end.
    EXPECT_EQ(3, s_ClockReads - before);
    EXPECT_EQ((std::vector<int>{-1}), s_Calls);
    ASSERT_EQ(1u, log.GetEntries().size());
    const CapturedLogEntry& entry = log.GetEntries()[0];
    EXPECT_EQ("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact Customer "
              "Support with a sample project so that we can reproduce the problem and troubleshoot it.",
              entry.message);
    EXPECT_EQ("Runtime/Misc/PlayerLoop", entry.file);
    EXPECT_EQ(323, entry.line);
    EXPECT_EQ(kModeError, entry.mode);
    // The guard is clear again.
    GetPlayerLoopCallbacks().stepFunctions[57] = &RecordStep<57>;
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{-1, 57}), s_Calls);
    EXPECT_EQ(1u, log.GetEntries().size());
}

TEST_F(PlayerLoopTest, CleanupEmptiesTheTablesAndTheNextFrameRebuilds)
{
    PlayerLoop();
    PlayerLoop::Cleanup();
    EXPECT_TRUE(PlayerLoop::GetDefaultTable().empty());
    EXPECT_EQ(nullptr, PlayerLoop::GetCurrentLoop());
    GetPlayerLoopCallbacks().stepFunctions[57] = &RecordStep<57>;
    PlayerLoop();
    EXPECT_EQ(118u, PlayerLoop::GetDefaultTable().size());
    // Clean-up drops the tables and leaves the callback slots alone, so the rebuilt table finds
    // the step that was set in between.
    EXPECT_EQ((std::vector<int>{57}), s_Calls);
}

TEST_F(PlayerLoopTest, APendingLoopTakesOverAtTheNextFrameAndFlipsTheScriptLoopOnce)
{
    PlayerLoop();
    // The smallest loop: a root with one child, whose node points at slot 3.
    PlayerLoopTable other(2, kMemDynamicArray);
    other[0].subNodeCount = 1;
    other[1].updateFunction = &GetPlayerLoopCallbacks().stepFunctions[3];
    GetPlayerLoopCallbacks().stepFunctions[3] = &RecordStep<3>;
    GetPlayerLoopCallbacks().stepFunctions[57] = &RecordStep<57>;
    PlayerLoop::SetPendingLoop(other.data());
    const int index = PlayerLoop::GetScriptLoopIndex();
    PlayerLoop();
    PlayerLoop();
    // Slot 57 is filled as well but has no node in the new table, so its absence shows that the
    // default table was not walked.
    EXPECT_EQ((std::vector<int>{3, 3}), s_Calls);
    // The index is 0 or 1. A flip in both frames would bring it back to its old value, so this
    // proves a single flip.
    EXPECT_EQ(1 - index, PlayerLoop::GetScriptLoopIndex());
    EXPECT_EQ(other.data(), PlayerLoop::GetCurrentLoop());
    // The table is local, so the loop must drop its pointer now; the base's clean-up runs after
    // the table is gone.
    PlayerLoop::Cleanup();
}

TEST_F(PlayerLoopTest, ResetIsRegisteredOnceAndMakesTheDefaultTablePending)
{
    GlobalCallbacks::EventArray& quitting = GlobalCallbacks::Get().playerQuitting;
    const uint32_t before = quitting.GetCount();
    for (int i = 0; i < 3; ++i)
    {
        PlayerLoop();
        PlayerLoop::Cleanup();
    }
    PlayerLoop();
    EXPECT_TRUE(quitting.IsRegistered(&PlayerLoop::Reset));
    // Reset may already be registered from an earlier test, in which case the count does not
    // change; otherwise it grows by one.
    EXPECT_LE(quitting.GetCount(), before + 1);
    quitting.Unregister(&PlayerLoop::Reset);
    // One Unregister is enough to remove it, so the four builds above did not register it more
    // than once.
    EXPECT_FALSE(quitting.IsRegistered(&PlayerLoop::Reset));
    quitting.Register(&PlayerLoop::Reset);
    EXPECT_EQ(nullptr, PlayerLoop::GetPendingLoop());
    // Reset only marks the default table as pending; a later frame would make the switch.
    quitting.Invoke();
    EXPECT_EQ(PlayerLoop::GetDefaultTable().data(), PlayerLoop::GetPendingLoop());
}
}
