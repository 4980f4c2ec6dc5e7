// Coroutines of script components with real scripts: the passes each yield kind resumes in,
// nested coroutines and waits on other coroutines, the stop entries, and when records are freed.
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Seconds reported by TestClock, at file scope because the time manager takes a plain function as
// its source. SetUp puts it back to 10 for each test, and Frame moves it on.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

// Taking the log also empties it, so each expectation sees just the entries written since the last
// call. Entries arrive joined by commas, as in "outer 1,inner 1,Outer running".
std::string TakeLog()
{
    ScriptingInvocation take(TestMethod("LifeLog", "Take"));
    return ScriptingStringToCoreString(take.InvokeString(nullptr)).c_str();
}

// Matches by substring and adds at most one per log entry, so a text found twice in one message
// still counts once.
size_t CountMessages(const ScopedLogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

// Counts the records still linked to the behaviour by walking its list. A record that is unlinked
// but not yet freed is missing here and shows up in LiveRecords instead.
size_t ListLength(MonoBehaviour& behaviour)
{
    size_t length = 0;
    for (Coroutine* record = behaviour.GetCoroutines().first; record != nullptr; record = record->GetNext())
        ++length;
    return length;
}

// An operation the test finishes by hand.
class ManualOperation : public AsyncOperation
{
public:
    // The operation starts with one reference, which belongs to the test and is given back with
    // Release at its end.
    ManualOperation()
        : AsyncOperation(kMemDefault)
    {
    }
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    // The flag is set before the event runs, because waiting coroutines resume inside this call
    // and must find the operation done.
    void Finish()
    {
        m_Done = true;
        InvokeCompletionEvent();
    }

private:
    bool m_Done = false;
};

// The operation a behaviour's OnDisable completes.
ManualOperation* s_Pending = nullptr;
void FinishPending()
{
    // Null outside the one test that sets it, so an OnDisable that runs in any other test finishes
    // nothing.
    if (s_Pending != nullptr)
        s_Pending->Finish();
}

class CoroutineTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static initializer registers the call once per process, even when the suite is set
        // up again. The comma expression exists to give the static a value.
        static const bool registered =
            (ScriptingRegisterInternalCall("ScriptingTests.CoroutineScript::FinishPending", reinterpret_cast<const void*>(&FinishPending)), true);
        (void)registered;
    }

    void SetUp() override
    {
        // The managed log outlives a test, so it is cleared before this test's script can write to
        // it.
        ScriptingInvocation(TestMethod("LifeLog", "Reset")).Invoke(nullptr);
        s_Now = 10.0;
        m_Time->SetRealTimeSource(&TestClock);
        m_Time->ResetTime(true);
        m_Time->Update();
        // The record count is global to the process and may include records of earlier tests, so
        // it is sampled before this behaviour starts any coroutine.
        m_LiveBefore = Coroutine::GetLiveRecordCount();

        m_Script = CreateMonoScriptForClass(TestClass("CoroutineScript"));
        m_GameObject = &ProduceObject<GameObject>();
        m_GameObject->SetName("host");
        m_GameObject->AddComponentInternal(ProduceObject<Transform>());
        m_Behaviour = &ProduceObject<MonoBehaviour>();
        // The script is set before the component joins the game object, and activation comes last,
        // when transform and script are both in place.
        m_Behaviour->GetScriptReference().SetScript(*m_Behaviour, m_Script->GetInstanceID());
        m_GameObject->AddComponentInternal(*m_Behaviour);
        m_GameObject->Activate();
        // The engine starts Start as a coroutine from the delayed start call.
        m_Delayed->Update(7);
        // The two halves are kept apart by a bar: "Start 1" from the delayed start call, "Start 2"
        // from the frame after it. Running that frame here also ends the Start coroutine, so test
        // bodies begin with an empty list and an empty log.
        m_StartLog = TakeLog();
        Frame();
        m_StartLog += "|" + TakeLog();
    }

    void TearDown() override
    {
        // Null when a test has already destroyed the game object itself. The script goes after the
        // object that uses it.
        if (m_GameObject != nullptr)
            DestroyObjectNow(m_GameObject);
        DestroyObjectNow(m_Script);
        // Completes any finalization queued during the test, so that it does not reach into the
        // next one.
        EndOfFrameCallback::RunAll();
        TakeLog();
    }

    // A script method of the behaviour, with a string argument when one is given.
    void Call(const char* method, const char* argument = nullptr)
    {
        // A null argument adds no parameter at all, which is what methods such as StopAll and
        // BeginRoutine need.
        ScriptingInvocation call(m_Behaviour->GetInstance(), method);
        if (argument != nullptr)
            call.AddString(argument);
        call.Invoke(nullptr);
    }

    // The next frame: the clocks advance, then the frame pass of the delayed calls.
    void Frame(double seconds = 0.1)
    {
        // The order matters: the time manager reads the moved clock first, so the pass judges
        // which calls are due by the new time.
        s_Now += seconds;
        m_Time->Update();
        m_Delayed->Update(DelayedCallManager::kDelayedDynamicFrameRate);
    }
    // A script method with a string and an object argument.
    void Call(const char* method, const char* argument, ScriptingObjectPtr value)
    {
        ScriptingInvocation call(m_Behaviour->GetInstance(), method);
        call.AddString(argument);
        call.AddObject(value);
        call.Invoke(nullptr);
    }
    // Neither this pass nor the end-of-frame one moves the clock, so whatever resumes in them does
    // so because of the kind of pass, not because time went by.
    void FixedPass() { m_Delayed->Update(DelayedCallManager::kDelayedFixedFrameRate); }
    void EndOfFramePass() { m_Delayed->Update(DelayedCallManager::kEndOfFrame); }

    // Frees the records of earlier tests whose wrappers are unreachable, then counts from there.
    void DrainFinalizedRecords()
    {
        // The steps depend on each other: the collection finds the unreachable wrappers, the wait
        // lets their finalizers queue the records, and RunAll then frees them on this thread.
        ScriptingGCCollect();
        ScriptingInvocation(ScriptingClassFindMethod(ScriptingGetCorlibClass("System", "GC"), "WaitForPendingFinalizers", 0)).Invoke(nullptr);
        EndOfFrameCallback::RunAll();
        // Taken anew because the drain may have lowered the global count, which would make
        // LiveRecords negative against the value from SetUp.
        m_LiveBefore = Coroutine::GetLiveRecordCount();
    }

    int32_t LiveRecords() const { return Coroutine::GetLiveRecordCount() - m_LiveBefore; }

    // Must stay declared before m_Time and m_Delayed, whose initializers read from it; members are
    // initialized in declaration order.
    ScopedTestPlayerManagers m_Managers;
    TimeManager* m_Time = &m_Managers.GetTime();
    DelayedCallManager* m_Delayed = &m_Managers.GetDelayed();
    MonoScript* m_Script = nullptr;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    std::string m_StartLog;
    int32_t m_LiveBefore = 0;
};

TEST_F(CoroutineTest, StartReturningAnEnumeratorRunsAsACoroutine)
{
    EXPECT_EQ("Start 1|Start 2", m_StartLog);
    // The record of Start is already gone, as its second step ended it during SetUp's frame.
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(CoroutineTest, EachYieldKindResumesInItsPass)
{
    // One row per yield kind, with the log expected after each pass in the order the loop runs
    // them. For YieldFixed the fixed pass gives "fixed 2" and the later columns are empty, which
    // shows that it resumes once and in that pass only.
    struct Case
    {
        const char* method;
        const char* first;
        const char* afterFixed;
        const char* afterEndOfFrame;
        const char* afterNextFrame;
    };
    const Case cases[] = {
        {"YieldNull", "null 1,YieldNull running", "", "", "null 2"},
        {"YieldZeroSeconds", "zero 1,YieldZeroSeconds running", "", "", "zero 2"},
        {"YieldFixed", "fixed 1,YieldFixed running", "fixed 2", "", ""},
        {"YieldEndOfFrame", "end 1,YieldEndOfFrame running", "", "end 2", ""},
        {"YieldOther", "other 1,YieldOther running", "", "", "other 2"},
        {"Immediate", "immediate,Immediate done", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // The first step runs inside the start call, so its entry precedes the one Begin writes.
        // That entry says "running" when a coroutine came back and "done" when none did, as for
        // Immediate, which ends in its first step.
        Call("Begin", c.method);
        EXPECT_EQ(c.first, TakeLog());
        // Nothing resumes in the pass of the step that yielded.
        m_Delayed->Update(DelayedCallManager::kDelayedDynamicFrameRate);
        EXPECT_EQ("", TakeLog());
        FixedPass();
        EXPECT_EQ(c.afterFixed, TakeLog());
        EndOfFramePass();
        EXPECT_EQ(c.afterEndOfFrame, TakeLog());
        Frame();
        EXPECT_EQ(c.afterNextFrame, TakeLog());
        // Every row has to end its coroutine, or the leftover would log into the next row.
        EXPECT_EQ(0u, ListLength(*m_Behaviour));
    }
}

TEST_F(CoroutineTest, WaitForSecondsWaitsItsTimeAndNaNForever)
{
    ScopedLogCapture log;
    Call("Begin", "YieldHalfSecond");
    Call("Begin", "YieldNaN");
    TakeLog();
    const char* const nanText = "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.";
    EXPECT_EQ(1u, CountMessages(log, nanText));
    // Four frames of 0.1 bring the clock to about 0.4 seconds, short of the half second.
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    EXPECT_EQ("", TakeLog());
    // The fifth frame lands at about 0.5, where rounding of the summed steps could fall on either
    // side. A sixth makes the wait certain to be over before the log is read.
    Frame();
    Frame();
    EXPECT_EQ("half 2", TakeLog());
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(1u, CountMessages(log, nanText));
    // The record left is the NaN one: still listed after all these frames, and its warning was
    // logged once, at the yield, not once per frame.
    EXPECT_EQ(1u, ListLength(*m_Behaviour));
}

TEST_F(CoroutineTest, ACustomYieldInstructionIsSteppedEachFrameWhileItKeepsWaiting)
{
    Call("Begin", "YieldCustom");
    EXPECT_EQ("custom 1,YieldCustom running", TakeLog());
    // The instruction still asks to wait in the first frame and lets go in the second, so the
    // coroutine resumes there.
    Frame();
    EXPECT_EQ("", TakeLog());
    Frame();
    EXPECT_EQ("custom 2", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
}

TEST_F(CoroutineTest, AnAsynchronousOperationResumesItsCoroutineOnCompletionOnly)
{
    ManualOperation* operation = VZ_NEW(ManualOperation, kMemDefault)();
    ScriptingObjectPtr wrapper = ScriptingObjectNew(GetCoreScriptingClasses().Class(kCore_AsyncOperation));
    // Unboxing gives the address of the managed object's fields, and the native pointer is stored
    // in the first of them. This takes no reference, so the count below is the test's own plus the
    // waiting record's.
    ASSERT_NE(nullptr, wrapper);
    *static_cast<AsyncOperation**>(ScriptingObjectUnbox(wrapper)) = operation;
    ScopedLogCapture log;
    Call("BeginWith", "YieldOperation", wrapper);
    EXPECT_EQ("operation 1,YieldOperation running", TakeLog());
    EXPECT_EQ(2, operation->GetRefCount()) << "the waiting record holds the operation";
    // A second waiter is refused and goes on in the next frame.
    Call("BeginWith", "YieldOperation", wrapper);
    EXPECT_EQ(1u,
              CountMessages(log,
                            "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only "
                            "be yielded once."));
    TakeLog();
    Frame();
    // This entry comes from the refused second waiter. The first is still waiting, as the quiet
    // frame after it shows.
    EXPECT_EQ("operation 2", TakeLog());
    Frame();
    EXPECT_EQ("", TakeLog());
    // Completion resumes the waiter synchronously, so its entry is there without any pass being
    // run.
    operation->Finish();
    EXPECT_EQ("operation 2", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
    EXPECT_EQ(1, operation->GetRefCount()) << "the finished record let go of the operation";
    operation->Release();

    // A stopped coroutine is not resumed by the completion, and its record lets go.
    operation = VZ_NEW(ManualOperation, kMemDefault)();
    *static_cast<AsyncOperation**>(ScriptingObjectUnbox(wrapper)) = operation;
    Call("BeginWith", "YieldOperation", wrapper);
    TakeLog();
    Call("StopAll");
    operation->Finish();
    // No frame is needed to prove this, since a resumed coroutine would have logged inside Finish.
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(1, operation->GetRefCount());
    *static_cast<AsyncOperation**>(ScriptingObjectUnbox(wrapper)) = nullptr;
    // The wrapper's pointer is cleared before the last reference goes, so nothing managed can
    // follow it to the deleted operation.
    operation->Release();
}

TEST_F(CoroutineTest, AThrowingFirstStepGivesNoCoroutine)
{
    ScopedLogCapture log;
    Call("Begin", "Throwing");
    // The step logs before it throws, and Begin then reports "done" because it got no coroutine.
    // The exception itself goes to the log, and the record is already freed.
    EXPECT_EQ("throwing,Throwing done", TakeLog());
    EXPECT_EQ(1u, CountMessages(log, "step failed"));
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
    EXPECT_EQ(0, LiveRecords());
}

TEST_F(CoroutineTest, ANestedCoroutineResumesItsOuterInTheSameFrame)
{
    Call("Begin", "Outer");
    EXPECT_EQ("outer 1,inner 1,Outer running", TakeLog());
    // Outer and inner each have a record on the same behaviour.
    EXPECT_EQ(2u, ListLength(*m_Behaviour));
    Frame();
    // The ending inner coroutine continues the outer one directly, so a single frame pass produces
    // both entries.
    EXPECT_EQ("inner 2,outer 2", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
}

// A coroutine started by the step of another one runs on its own: the starter ending in that
// step (its first, a later one, or the first after all of the behaviour's coroutines were
// stopped) leaves it running.
TEST_F(CoroutineTest, ACoroutineStartedInAStepThatEndsItsStarterKeepsRunning)
{
    Call("Begin", "StartsInnerAndEnds");
    EXPECT_EQ("starter,inner 1,StartsInnerAndEnds done", TakeLog());
    // The one record left is the inner coroutine's; the starter's has gone with its first step.
    EXPECT_EQ(1u, ListLength(*m_Behaviour));
    Frame();
    EXPECT_EQ("inner 2", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));

    // Here the starter yields first, so it starts the inner coroutine and ends from a delayed call
    // and not from within Begin.
    Call("Begin", "WaitsThenStartsInnerAndEnds");
    EXPECT_EQ("WaitsThenStartsInnerAndEnds running", TakeLog());
    Frame();
    EXPECT_EQ("starter,inner 1", TakeLog());
    EXPECT_EQ(1u, ListLength(*m_Behaviour));
    Frame();
    EXPECT_EQ("inner 2", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));

    // Started right after every coroutine of the behaviour was stopped.
    Call("Begin", "Loop");
    TakeLog();
    Call("RestartWithStarter");
    EXPECT_EQ("starter,inner 1", TakeLog());
    Frame();
    EXPECT_EQ("inner 2", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
    // Shows that the stopped Loop left no continuation behind either.
    EXPECT_EQ(0u, m_Delayed->GetPendingCallCount());
}

TEST_F(CoroutineTest, OnlyOneCoroutineMayWaitForAnother)
{
    ScopedLogCapture log;
    Call("BeginTarget");
    Call("Begin", "Waiter");
    Call("Begin", "Waiter");
    // The second waiter runs its first step and is then refused, so it logs "waiter 1" but Begin
    // reports "done". The two records left are the target and the first waiter, and just one
    // "waiter 2" follows.
    EXPECT_EQ("target 1,waiter 1,Waiter running,waiter 1,Waiter done", TakeLog());
    EXPECT_EQ(1u,
              CountMessages(log,
                            "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another "
                            "coroutine!"));
    EXPECT_EQ(2u, ListLength(*m_Behaviour)) << "the refused waiter is abandoned";
    Frame();
    EXPECT_EQ("target 2,waiter 2", TakeLog());
    Frame();
    EXPECT_EQ("", TakeLog());
    // Waiting for a finished coroutine continues at once.
    Call("Begin", "Waiter");
    // With nothing to wait for, both steps run inside the start call and no record remains.
    EXPECT_EQ("waiter 1,waiter 2,Waiter done", TakeLog());
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
}

TEST_F(CoroutineTest, StopEntriesCancelWhatTheyStop)
{
    // A null start means BeginRoutine, a null stopArgument a stop method without parameters. The
    // field starts is how many coroutines are begun before the single stop: "by name" begins Loop
    // twice, calls StopByName once and expects neither to remain.
    struct Case
    {
        const char* name;
        const char* start;
        const char* stop;
        const char* stopArgument;
        int starts;
    };
    // A record whose continuation is cancelled loses its last reference and leaves the list.
    const Case cases[] = {
        // Stopping the outer cancels the inner one's continuation.
        {"outer record", "Outer", "StopLast", nullptr, 1},
        // Three levels: the middle and the innermost go with the outermost.
        {"outermost of three", "Outermost", "StopLast", nullptr, 1},
        {"enumerator", nullptr, "StopRoutine", nullptr, 1},
        // The first by name is stopped; the other one's continuation goes as well.
        {"by name", "Loop", "StopByName", "Loop", 2},
        {"all", "Loop", "StopAll", nullptr, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.starts; ++i)
            c.start != nullptr ? Call("Begin", c.start) : Call("BeginRoutine");
        TakeLog();
        Call(c.stop, c.stopArgument);
        EXPECT_EQ(0u, ListLength(*m_Behaviour));
        // Checked apart from the list, because a continuation left pending would still call into a
        // record that was stopped.
        EXPECT_EQ(0u, m_Delayed->GetPendingCallCount());
        Frame();
        Frame();
        EXPECT_EQ("", TakeLog());
    }
}

TEST_F(CoroutineTest, DeactivationStopsAllAndStartingNeedsAnActiveGameObject)
{
    ScopedLogCapture log;
    Call("Begin", "Loop");
    Call("Begin", "Outer");
    TakeLog();
    m_GameObject->Deactivate(0);
    // Three records go here: Loop, Outer and the inner coroutine that Outer started.
    EXPECT_EQ(0u, ListLength(*m_Behaviour));
    Frame();
    EXPECT_EQ("", TakeLog());
    Call("Begin", "Loop");
    // No entry from Loop itself, so the start is refused before its first step runs.
    EXPECT_EQ("Loop done", TakeLog());
    EXPECT_EQ(1u, CountMessages(log, "Coroutine 'Loop' couldn't be started because the the game object 'host' is inactive!"));
    // Active again, so the refusal that follows is due to the missing method and not to the game
    // object's state.
    m_GameObject->Activate();
    Call("Begin", "Missing");
    EXPECT_EQ(1u, CountMessages(log, "Coroutine 'Missing' couldn't be started!"));
}

TEST_F(CoroutineTest, ANestedStartRefusedDuringDeactivationAbandonsTheYieldingCoroutine)
{
    // A second behaviour whose coroutine resumes while the first one's OnDisable runs.
    MonoBehaviour& other = ProduceObject<MonoBehaviour>();
    other.GetScriptReference().SetScript(other, m_Script->GetInstanceID());
    m_GameObject->AddComponentInternal(other);
    ManualOperation* operation = VZ_NEW(ManualOperation, kMemDefault)();
    ScriptingObjectPtr wrapper = ScriptingObjectNew(GetCoreScriptingClasses().Class(kCore_AsyncOperation));
    *static_cast<AsyncOperation**>(ScriptingObjectUnbox(wrapper)) = operation;
    ScriptingInvocation make(other.GetInstance(), "OperationThenInner");
    make.AddObject(wrapper);
    // Started natively and without a managed wrapper, so the record's lifetime hangs on its
    // references alone and LiveRecords can be checked without a collection.
    ASSERT_NE(nullptr, other.StartCoroutineWithEnumerator(make.Invoke(nullptr)));
    TakeLog();
    ScopedLogCapture log;
    s_Pending = operation;
    // The chain runs within this call: the first behaviour's OnDisable finishes the operation,
    // which resumes the other behaviour's coroutine, whose inner start is refused because the game
    // object is going inactive.
    m_GameObject->Deactivate(0);
    // Cleared at once, so that no later OnDisable reaches the operation after it is released
    // below.
    s_Pending = nullptr;
    EXPECT_EQ("operation done", TakeLog());
    EXPECT_EQ(1u, CountMessages(log, "Coroutine couldn't be started because the game object 'host' is being deactivated!"));
    EXPECT_EQ(0u, ListLength(other));
    EXPECT_EQ(0, LiveRecords()) << "nothing will resume it: its record is freed";
    *static_cast<AsyncOperation**>(ScriptingObjectUnbox(wrapper)) = nullptr;
    operation->Release();
}

TEST_F(CoroutineTest, DestroyingTheBehaviourFreesItsRecords)
{
    // Records without managed wrappers are freed by their last release.
    for (const char* method : {"Loop", "Outer"})
    {
        ScriptingInvocation make(m_Behaviour->GetInstance(), method);
        EXPECT_NE(nullptr, m_Behaviour->StartCoroutineWithEnumerator(make.Invoke(nullptr)));
    }
    TakeLog();
    // Loop, Outer and the inner coroutine Outer starts in its first step.
    EXPECT_EQ(3, LiveRecords());
    DestroyObjectNow(m_GameObject);
    // Keeps TearDown from destroying the game object a second time.
    m_GameObject = nullptr;
    EXPECT_EQ(0, LiveRecords());
    EXPECT_EQ(0u, m_Delayed->GetPendingCallCount());
    Frame();
    EXPECT_EQ("", TakeLog());
}

// Records with a managed wrapper are freed by the later of the last release and the wrapper's
// finalization; finalization arrives on another thread and is completed on the main thread.
TEST_F(CoroutineTest, RecordsAreFreedOnceByTheLaterOfReleaseAndFinalization)
{
    // RunAll below would otherwise also free records of earlier tests and shift the exact counts
    // expected here.
    DrainFinalizedRecords();
    for (bool finalizedFirst : {false, true})
    {
        SCOPED_TRACE(finalizedFirst ? "finalized while running" : "finalized after the end");
        ScriptingInvocation make(m_Behaviour->GetInstance(), "Target");
        Coroutine* record = m_Behaviour->StartCoroutineWithEnumerator(make.Invoke(nullptr));
        ASSERT_NE(nullptr, record);
        ScriptingObjectPtr wrapper = Coroutine::CreateManagedCoroutine(record);
        ASSERT_NE(nullptr, wrapper);
        EXPECT_EQ(record, *static_cast<Coroutine**>(ScriptingObjectUnbox(wrapper)));
        TakeLog();
        if (finalizedFirst)
        {
            // The thread stands in for the finalizer thread. Joining it at once means the cleanup
            // request has been made before the counts are read.
            std::thread([record] { Coroutine::CleanupCoroutineGC(record); }).join();
            EXPECT_EQ(1, LiveRecords());
            EndOfFrameCallback::RunAll();
            EXPECT_EQ(1, LiveRecords()) << "still running";
            // Target ends in this frame, and with the finalization already handled its last
            // release frees the record.
            Frame();
            EXPECT_EQ(0, LiveRecords());
        }
        else
        {
            Frame();
            EXPECT_EQ("target 2", TakeLog());
            // Reading the record after its end is valid because it stays allocated until its
            // wrapper's finalization is completed.
            EXPECT_TRUE(record->IsDone());
            EXPECT_EQ(1, LiveRecords()) << "the wrapper still names the record";
            std::thread([record] { Coroutine::CleanupCoroutineGC(record); }).join();
            EXPECT_EQ(1, LiveRecords()) << "freed on the main thread only";
            EndOfFrameCallback::RunAll();
            EXPECT_EQ(0, LiveRecords());
        }
        // The real finalizer of this wrapper must not reach the freed record.
        *static_cast<Coroutine**>(ScriptingObjectUnbox(wrapper)) = nullptr;
    }
}
}
