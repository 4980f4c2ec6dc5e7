/*
 * Checks the delayed-call queue by scheduling named probes and comparing a shared journal of
 * strings with the expected order. A probe is the user data of its call: the call writes the
 * probe's name, the cleanup writes the same name with a leading "~". The fixture puts its own time
 * manager and call manager into the manager table and drives them with a fake clock, so time moves
 * only when a test calls Frame. A test schedules calls, runs passes with a mask, then takes the
 * journal, which also empties it for the next check.
 */
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CallDelayed.h"

namespace
{
typedef DelayedCallManager DCM;

// The fake real time, in seconds. SetUp restarts it at 10.0 and Frame adds to it; the time manager
// reads it through TestClock.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

std::vector<std::string> s_Journal;

// The user data of a test call: its name, what the call returns and what it does.
struct Probe
{
    std::string name;
    // False says that the call gave up its user data, so a pass runs no cleanup after it. Clearing
    // the queue runs the cleanup even then.
    bool result = true;
    std::function<void()> action;
};

bool RecordCall(Object* object, void* userData)
{
    Probe& probe = *static_cast<Probe*>(userData);
    // The name goes in before the action runs, so whatever the action causes stands behind it in
    // the journal.
    s_Journal.push_back(probe.name);
    // Calling an empty std::function throws, so a probe without an action must skip the call.
    if (probe.action)
        probe.action();
    return probe.result;
}

// Behaves like RecordCall but has another address, which lets a test tell two calls of one object
// apart by function pointer alone.
bool OtherCall(Object* object, void* userData)
{
    return RecordCall(object, userData);
}

void RecordCleanup(void* userData)
{
    s_Journal.push_back("~" + static_cast<Probe*>(userData)->name);
}

// The two arguments have different types: the first is the Probe given to ScheduleCall, the second
// the C string given to the query or the cancel. The comparison is by content, not by address.
bool SameName(void* callUserData, void* matchData)
{
    return static_cast<Probe*>(callUserData)->name == static_cast<const char*>(matchData);
}

class DelayedCallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Journal.clear();
        // The managers now in the table are kept so that TearDown can put them back for whatever
        // runs after this test.
        m_PreviousTime = GetManagerFromTable(kTimeManagerSlot);
        m_PreviousCalls = GetManagerFromTable(kDelayedCallManagerSlot);
        m_Time = Produce<TimeManager>();
        m_Calls = Produce<DelayedCallManager>();
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        SetManagerPtrInTable(kDelayedCallManagerSlot, m_Calls);
        s_Now = 10.0;
        m_Time->SetRealTimeSource(&TestClock);
        m_Time->ResetTime(true);
        m_Time->Update();
        m_Time->Update();
        m_Object = Produce<TestLoner>();
        m_Other = Produce<TestLoner>();
    }
    // The call manager goes first, while the time manager and both objects still exist, because
    // clearing it may run calls on living objects. The probes are members and outlive TearDown, so
    // cleanups run here can still read their names. A test that destroys one of these objects
    // itself sets the pointer to null to avoid a second destruction.
    void TearDown() override
    {
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Object);
        DestroySingleObject(m_Other);
        DestroySingleObject(m_Time);
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        SetManagerPtrInTable(kDelayedCallManagerSlot, m_PreviousCalls);
    }

    template<typename T>
    static T* Produce()
    {
        return static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    }

    // The queue keeps the address of the probe as user data, so the returned reference has to stay
    // valid while more probes are added.
    Probe& MakeProbe(const std::string& name, bool result = true)
    {
        m_Probes.push_back(Probe{name, result, {}});
        return m_Probes.back();
    }
    // Schedules a recorded call of the test object with a cleanup.
    Probe& Schedule(const std::string& name, int32_t mode, float delay = 0.0f, float repeatRate = 0.0f, Object* object = nullptr)
    {
        Probe& probe = MakeProbe(name);
        // Only the instance ID is handed to the queue, so a test may destroy the object while its
        // call is still pending.
        const InstanceID id = (object != nullptr ? object : m_Object)->GetInstanceID();
        m_Calls->ScheduleCall(&RecordCall, id, &probe, &RecordCleanup, mode, delay, repeatRate);
        // The caller may still set the action or the result through this reference, since the call
        // runs in a later pass.
        return probe;
    }
    // One frame: real (and game) time advances by seconds, then a pass of the mask.
    void Frame(double seconds, int32_t mask)
    {
        s_Now += seconds;
        // Time is updated before the pass, so the pass already sees the new frame.
        m_Time->Update();
        m_Calls->Update(mask);
    }
    // Swapping leaves the shared journal empty, so the next check sees only what was recorded
    // after this one.
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> journal;
        journal.swap(s_Journal);
        return journal;
    }

    typedef std::vector<std::string> Names;

    Object* m_PreviousTime = nullptr;
    Object* m_PreviousCalls = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    TestLoner* m_Object = nullptr;
    TestLoner* m_Other = nullptr;
    // A deque and not a vector: push_back on a deque leaves references to existing elements valid,
    // while a growing vector would move the probes away from the addresses held by the queue.
    std::deque<Probe> m_Probes;
};
}

TEST_F(DelayedCallTest, EqualTimesRunInRegistrationOrderAndCallsAddedInAPassWait)
{
    // "late" has no delay and is due at once, yet it was added during the pass and has to wait for
    // the next one. Its probe is added while RecordCall still holds a reference to the probe of
    // "a".
    Schedule("a", DCM::kDelayedDynamicFrameRate).action = [&] { Schedule("late", DCM::kDelayedDynamicFrameRate); };
    Schedule("b", DCM::kDelayedDynamicFrameRate);
    Schedule("c", DCM::kDelayedDynamicFrameRate);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"a", "~a", "b", "~b", "c", "~c"}), TakeJournal());
    // With null for the matcher, object and function alone decide; the entry found is "late", as
    // the other three have run.
    EXPECT_TRUE(m_Calls->HasPendingCall(m_Object->GetInstanceID(), &RecordCall, nullptr, nullptr));

    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"late", "~late"}), TakeJournal());
    EXPECT_EQ(0u, m_Calls->GetPendingCallCount());
}

TEST_F(DelayedCallTest, APassRunsOnlyDueCallsOfItsMask)
{
    Schedule("fixed", DCM::kDelayedFixedFrameRate);
    Schedule("later", DCM::kDelayedDynamicFrameRate, 0.5f);
    // A negative delay makes a call overdue from the start, but it still waits for a pass with a
    // bit of its mode.
    Schedule("end", DCM::kEndOfFrame, -1.0f);
    Schedule("startup", DCM::kDelayedStartupFrame | DCM::kDelayedFixedFrameRate | DCM::kDelayedDynamicFrameRate, -10.0f);
    // "startup" is the one that fits: it is overdue and has the dynamic bit among its three.
    // "fixed" and "end" lack that bit, and "later" is not due for another 0.5 seconds.
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"startup", "~startup"}), TakeJournal());
    m_Calls->Update(DCM::kEndOfFrame);
    EXPECT_EQ((Names{"end", "~end"}), TakeJournal());
    m_Calls->Update(DCM::kDelayedFixedFrameRate);
    EXPECT_EQ((Names{"fixed", "~fixed"}), TakeJournal());
    // After 0.25 seconds "later" is still short of its 0.5; the next frame brings the total to
    // 0.55 and it runs.
    Frame(0.25, DCM::kDelayedDynamicFrameRate);
    EXPECT_TRUE(TakeJournal().empty());
    Frame(0.3, DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"later", "~later"}), TakeJournal());
}

TEST_F(DelayedCallTest, TheModeChoosesTheClock)
{
    // Frame time about 0.05, fixed time 0.04 after the steps of the frame.
    Frame(0.03, 0);
    // Steps until no fixed step is left, so the fixed time ends at its last step, behind the frame
    // time.
    while (m_Time->StepFixedTime())
    {
    }
    // The gap between the clocks must exceed the delay of 0.005 used below; with a smaller gap all
    // three calls would be due later than the frame time and the test could not tell the clocks
    // apart.
    ASSERT_LT(m_Time->GetFixedCurrentTime(), m_Time->GetFrameCurrentTime() - 0.005);
    // The fixed bit selects the fixed clock even with the dynamic bit set: 0.04 + 0.005 = 0.045
    // lies before the frame time of about 0.05, so the call is due. "frame clock" starts from 0.05
    // and is due at 0.055, so it stays pending, as does "current time".
    Schedule("fixed clock", DCM::kDelayedFixedFrameRate | DCM::kDelayedDynamicFrameRate, 0.005f);
    Schedule("frame clock", DCM::kDelayedDynamicFrameRate, 0.005f);
    Schedule("current time", DCM::kEndOfFrame, 0.005f);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate | DCM::kEndOfFrame);
    EXPECT_EQ((Names{"fixed clock", "~fixed clock"}), TakeJournal());
    EXPECT_EQ(2u, m_Calls->GetPendingCallCount());
}

TEST_F(DelayedCallTest, NotBeforeNextFrameWaitsForTheNextFrame)
{
    Schedule("next frame", DCM::kDelayedDynamicFrameRate | DCM::kNotBeforeNextFrame);
    // Neither pass is preceded by a time update, so both belong to the frame in which the call was
    // scheduled, and a delay of zero does not help.
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_TRUE(TakeJournal().empty());
    Frame(0.01, DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"next frame", "~next frame"}), TakeJournal());
}

TEST_F(DelayedCallTest, CallsOfMissingObjectsAreDroppedWithTheirCleanup)
{
    Schedule("gone", DCM::kDelayedDynamicFrameRate, 0.0f, 0.0f, m_Other);
    DestroySingleObject(m_Other);
    m_Other = nullptr;
    m_Calls->ScheduleCall(&RecordCall, kInstanceIDNone, &MakeProbe("none"), &RecordCleanup, DCM::kDelayedDynamicFrameRate, 0.0f, 0.0f);
    // A null cleanup is accepted; the entry leaves the queue without a trace in the journal, which
    // is why the count is checked as well.
    m_Calls->ScheduleCall(&RecordCall, kInstanceIDNone, &MakeProbe("none without cleanup"), nullptr, DCM::kDelayedDynamicFrameRate, 0.0f, 0.0f);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"~gone", "~none"}), TakeJournal());
    EXPECT_EQ(0u, m_Calls->GetPendingCallCount());
}

TEST_F(DelayedCallTest, ACallThatGaveUpItsUserDataGetsNoCleanup)
{
    // The result is changed after scheduling but before the pass that reads it.
    Schedule("handed over", DCM::kDelayedDynamicFrameRate).result = false;
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"handed over"}), TakeJournal());
}

TEST_F(DelayedCallTest, CancellingTheNextEntryFromACallbackContinuesAfterIt)
{
    const InstanceID other = m_Other->GetInstanceID();
    // "b" is the entry right behind the running one. Removing it must not stop the pass or lead it
    // to a removed entry, so "c" still has to run.
    Schedule("a", DCM::kDelayedDynamicFrameRate).action = [&] { m_Calls->CancelCalls(other, &RecordCall, nullptr, nullptr); };
    Schedule("b", DCM::kDelayedDynamicFrameRate, 0.0f, 0.0f, m_Other);
    Schedule("c", DCM::kDelayedDynamicFrameRate);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    // Cancelling runs the cleanup of "b" at once, inside the call of "a"; the cleanup of "a"
    // follows after its call has returned.
    EXPECT_EQ((Names{"a", "~b", "~a", "c", "~c"}), TakeJournal());
}

TEST_F(DelayedCallTest, CancelMatchesObjectCallAndUserData)
{
    const InstanceID id = m_Object->GetInstanceID();
    Schedule("x", DCM::kDelayedDynamicFrameRate, 1.0f);
    Schedule("y", DCM::kDelayedDynamicFrameRate, 2.0f);
    // Same name and function as the first entry but another object, so a cancel that ignored the
    // object would wrongly remove it.
    Schedule("x", DCM::kDelayedDynamicFrameRate, 3.0f, 0.0f, m_Other);
    m_Calls->ScheduleCall(&OtherCall, id, &MakeProbe("other"), &RecordCleanup, DCM::kDelayedDynamicFrameRate, 4.0f, 0.0f);

    // Arrays and not literals, because the match data is a void pointer without const.
    char x[] = "x";
    char z[] = "z";
    EXPECT_TRUE(m_Calls->HasPendingCall(id, &RecordCall, &SameName, x));
    EXPECT_FALSE(m_Calls->HasPendingCall(id, &RecordCall, &SameName, z));
    EXPECT_FALSE(m_Calls->HasPendingCall(m_Other->GetInstanceID(), &OtherCall, nullptr, nullptr));

    // One entry fits in all three respects. "y" differs in its user data, "other" in its function
    // and the second "x" in its object.
    m_Calls->CancelCalls(id, &RecordCall, &SameName, x);
    EXPECT_EQ((Names{"~x"}), TakeJournal());
    EXPECT_TRUE(m_Calls->HasPendingCall(m_Other->GetInstanceID(), &RecordCall, &SameName, x));

    // Removes the calls of both functions whatever their user data, leaving the entry of m_Other
    // as the one still pending.
    m_Calls->CancelCallsOfEither(id, &RecordCall, &OtherCall);
    EXPECT_EQ((Names{"~y", "~other"}), TakeJournal());
    EXPECT_EQ(1u, m_Calls->GetPendingCallCount());
}

TEST_F(DelayedCallTest, ARepeatingCallRunsOncePerPass)
{
    // Due at 0, 0.1 and 0.2 seconds, with the clock at 0.25. The pass in Frame runs it once and
    // moves it on to 0.1, the next two passes move it to 0.2 and 0.3, and 0.3 is past the clock,
    // so the fourth pass finds nothing due. No "~repeat" appears because the entry stays in the
    // queue with its user data.
    Schedule("repeat", DCM::kDelayedDynamicFrameRate, 0.0f, 0.1f);
    Frame(0.25, DCM::kDelayedDynamicFrameRate); // several intervals have passed
    EXPECT_EQ((Names{"repeat"}), TakeJournal());
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"repeat", "repeat"}), TakeJournal());
    m_Calls->Update(DCM::kDelayedDynamicFrameRate); // re-armed past the current time
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(1u, m_Calls->GetPendingCallCount());
}

// The entry is re-armed before its call runs, so a call that cancels its own invoke finds it.
TEST_F(DelayedCallTest, ARepeatingCallCancellingItselfIsRemovedWithOneCleanup)
{
    const InstanceID id = m_Object->GetInstanceID();
    Schedule("repeat", DCM::kDelayedDynamicFrameRate, 0.0f, 0.1f).action = [&] { m_Calls->CancelCalls(id, &RecordCall, nullptr, nullptr); };
    Frame(0.25, DCM::kDelayedDynamicFrameRate);
    // A second frame, long after the next interval, shows that the entry is really gone.
    Frame(0.25, DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"repeat", "~repeat"}), TakeJournal());
    EXPECT_EQ(0u, m_Calls->GetPendingCallCount());
}

// "repeat" is due at 0 and is re-armed for 0.1 during the pass. With "other" also at 0.1 it lands
// behind "other" and the same pass reaches it again; with "other" at 0.15 it lands before "other",
// where the pass has already been, and waits although the clock stands at 1.0.
TEST_F(DelayedCallTest, ARearmedCallRunsAgainOnlyWhenDueNoEarlierThanTheNextEntry)
{
    const struct
    {
        float otherDelay;
        Names expected;
    } cases[] = {
        {0.1f, {"repeat", "other", "~other", "repeat"}}, // re-armed behind the entry of the same time
        {0.15f, {"repeat", "other", "~other"}},          // re-armed before the next entry
    };
    for (const auto& c : cases)
    {
        // The repeating entry of the previous case is still queued and must go. Its cleanup writes
        // to the journal, which is why the journal is emptied after scheduling.
        m_Calls->ClearAll();
        Schedule("repeat", DCM::kDelayedDynamicFrameRate, 0.0f, 0.1f);
        Schedule("other", DCM::kDelayedDynamicFrameRate, c.otherDelay);
        TakeJournal();
        Frame(1.0, DCM::kDelayedDynamicFrameRate);
        EXPECT_EQ(c.expected, TakeJournal()) << c.otherDelay;
    }
}

TEST_F(DelayedCallTest, ARepeatingCallWaitingForTheNextFrameIsRearmedForTheNextFrame)
{
    // The interval of 0.001 has long passed after a frame of 0.25 seconds, so time alone would let
    // the second pass run the call again. The frame condition holds it back until the next time
    // update.
    Schedule("repeat", DCM::kDelayedDynamicFrameRate | DCM::kNotBeforeNextFrame, 0.0f, 0.001f);
    Frame(0.25, DCM::kDelayedDynamicFrameRate);
    m_Calls->Update(DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"repeat"}), TakeJournal());
    Frame(0.01, DCM::kDelayedDynamicFrameRate);
    EXPECT_EQ((Names{"repeat"}), TakeJournal());
}

TEST_F(DelayedCallTest, ClearingRunsRunOnClearCallsOfLivingObjectsAndEveryCleanup)
{
    // The delays below lie in the future and no time passes, so a call that runs does so because
    // of kRunOnClear and not because it is due. kInvokeMode lacks that bit and gets its cleanup
    // alone.
    const int32_t kDestroyMode = DCM::kDelayedFixedFrameRate | DCM::kDelayedDynamicFrameRate | DCM::kRunOnClear;
    const int32_t kInvokeMode = DCM::kDelayedFixedFrameRate | DCM::kDelayedDynamicFrameRate;
    Schedule("destroy", kDestroyMode, 5.0f);
    Schedule("invoke", kInvokeMode, 6.0f, 1.0f);
    // Its object is destroyed before the clearing, so the call is skipped in spite of kRunOnClear
    // and the cleanup still runs.
    Schedule("destroy gone", kDestroyMode, 7.0f, 0.0f, m_Other);
    Schedule("handed over", kDestroyMode, 8.0f).result = false;
    DestroySingleObject(m_Other);
    m_Other = nullptr;

    // Destroying the manager tears it down: it is cleared and leaves its slot.
    DestroySingleObject(m_Calls);
    m_Calls = nullptr;
    EXPECT_EQ((Names{"destroy", "~destroy", "~invoke", "~destroy gone", "handed over", "~handed over"}), TakeJournal());
    EXPECT_EQ(nullptr, GetManagerFromTable(kDelayedCallManagerSlot));
}

TEST_F(DelayedCallTest, ACallRunOnClearCanCancelTheCallsOfItsObject)
{
    const InstanceID id = m_Object->GetInstanceID();
    // "first" cancels "second" while the queue is being cleared. "second" also has kRunOnClear,
    // but once cancelled it gets its cleanup and not its call, and "first" is still cleaned up
    // just once.
    Schedule("first", DCM::kDelayedDynamicFrameRate | DCM::kRunOnClear, 1.0f).action = [&] {
        m_Calls->CancelCalls(id, &RecordCall, nullptr, nullptr);
    };
    Schedule("second", DCM::kDelayedDynamicFrameRate | DCM::kRunOnClear, 2.0f);
    m_Calls->ClearAll();
    EXPECT_EQ((Names{"first", "~second", "~first"}), TakeJournal());
    EXPECT_EQ(0u, m_Calls->GetPendingCallCount());
}

TEST_F(DelayedCallTest, TheManagerIsFoundInSlotEight)
{
    // The accessor must return the manager that SetUp put into kDelayedCallManagerSlot.
    EXPECT_EQ(m_Calls, &GetDelayedCallManager());
}
