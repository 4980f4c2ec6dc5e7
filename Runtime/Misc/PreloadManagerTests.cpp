/*
 * Drives a PreloadManager with scripted operations and checks the order, thread, state, budget and
 * reference counts it produces. The fixture stands in for the main thread: it queues operations
 * and calls UpdatePreloading in a loop, while the manager's own thread runs Perform. Both threads
 * write to one journal, whose order the tests compare. The loading thread starts only at an
 * integration step with work queued, so checks made between queueing and the first update cannot
 * race with it. At the end the fixture stops the manager before it releases its operations.
 */
#include "Runtime/Misc/PreloadManager.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PlayerLoopSteps.h"

namespace
{
// What the operations did, in order, from both threads.
class Journal
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the lock, so a test can walk it while the loading thread goes on
    // adding.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    bool Contains(const std::string& event)
    {
        // The lock is taken inside Events and not here: std::mutex is not recursive, and locking
        // it twice on one thread is undefined.
        for (const std::string& recorded : Events())
            if (recorded == event)
                return true;
        return false;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// An operation whose answers are set through public fields. Only gate and allowActivation are
// atomic, because tests change them while the loading thread is at work; the other settings have
// to be in place before AddToQueue.
class ScriptedOperation : public PreloadManagerOperation
{
public:
    ScriptedOperation(Journal& journal, const char* name, int32_t priority = 0)
        : PreloadManagerOperation(kMemDefault)
        , m_Journal(journal)
        , m_Name(name)
    {
        SetPriority(priority);
    }
    ~ScriptedOperation() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    void Perform() override
    {
        // Recorded before the wait on the gate, so a test can see that the operation was taken
        // while Perform is still held.
        m_Journal.Add("perform " + m_Name);
        performThread = std::this_thread::get_id();
        pthread_attr_t attributes;
        // If the attributes cannot be read, performStackSize stays 0, which the stack size test
        // rejects.
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &performStackSize);
            pthread_attr_destroy(&attributes);
        }
        while (!gate.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set only once the gate is open, so a held operation does not yet show this progress.
        SetProgress(progressAfterPerform);
    }
    bool IntegrateTimeSliced(int32_t budgetMs) override
    {
        budgets.push_back(budgetMs);
        // Sampled inside the slice because a full wait raises the thread's priority for its
        // duration only; afterwards the raised value could not be seen.
        threadPriorities.push_back(threadOf != nullptr ? threadOf->GetPriority() : -1);
        // The value is tested before it is lowered: with slicesLeft 3 the calls see 3, 2 and 1 and
        // report unfinished, then see 0 and report finished, four calls in all. With the default 0
        // the first call finishes.
        return slicesLeft-- <= 0;
    }
    void IntegrateMainThread() override { m_Journal.Add("integrate " + m_Name); }
    void ReportTimings(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs) override
    {
        reportedTotalMs = totalMs;
        reportedPerformMs = performMs;
    }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool CanContinueLoadingAfterPerform() override { return canContinue; }

    // While false, Perform does not return, and whatever waits for the loading thread waits too.
    std::atomic<bool> gate{true};
    std::atomic<bool> allowActivation{true};
    bool mustComplete = false;
    bool canContinue = true;
    int32_t slicesLeft = 0;
    float progressAfterPerform = 0.5f;
    std::vector<int32_t> budgets;
    std::vector<int32_t> threadPriorities;
    Thread* threadOf = nullptr;
    std::thread::id performThread;
    size_t performStackSize = 0;
    // Negative until ReportTimings runs, so a check for at least 0 also proves that the report was
    // made.
    float reportedTotalMs = -1.0f;
    float reportedPerformMs = -1.0f;
    // Set to true by the destructor; the flag pointed to has to outlive the last reference.
    bool* destroyed = nullptr;

private:
    // Held by reference: the journal must outlive the operation, which holds in the fixture
    // because TearDown releases the operations before the members are destroyed.
    Journal& m_Journal;
    std::string m_Name;
};

// Counts the calls of a completion callback and of its cleanup.
struct CompletionCalls
{
    int callbacks = 0;
    int cleanups = 0;

    // The lambdas capture nothing and reach the counters through the data pointer, so this object
    // must stay at its address until the cleanup has run.
    void Watch(AsyncOperation& operation, Object* owner)
    {
        operation.SetCompletionCallback([](Object*, void* data) { ++static_cast<CompletionCalls*>(data)->callbacks; },
                                        owner,
                                        this,
                                        [](void* data) { ++static_cast<CompletionCalls*>(data)->cleanups; });
    }
};

// The caller destroys the result with DestroySingleObject; the fixture does not keep track of it.
TestLoner* MakeOwner()
{
    return static_cast<TestLoner*>(Object::Produce(nullptr, &TestLoner::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// RecordActivity is a plain function without a data argument, so it finds the running test's log
// through this pointer. It is null outside a fixture's SetUp and TearDown.
std::vector<bool>* s_ActivityLog = nullptr;
void RecordActivity(bool busy)
{
    if (s_ActivityLog != nullptr)
        s_ActivityLog->push_back(busy);
}

class PreloadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ActivityLog = &m_Activity;
        GlobalCallbacks::preloadActivityChanged.Register(&RecordActivity);
    }
    void TearDown() override
    {
        // The thread has to end first: it may still be inside an operation or writing to the
        // journal. Stop also drops the references the queue holds, so the Release below is
        // normally the last one.
        m_Manager.Stop();
        for (ScriptedOperation* operation : m_Operations)
            operation->Release();
        GlobalCallbacks::preloadActivityChanged.Unregister(&RecordActivity);
        s_ActivityLog = nullptr;
    }

    // A new operation; the fixture keeps the creator's reference.
    ScriptedOperation& Make(const char* name, int32_t priority = 0)
    {
        ScriptedOperation* operation = VZ_NEW(ScriptedOperation, kMemDefault)(m_Journal, name, priority);
        // Lets the operation read the loading thread's priority during its slices.
        operation->threadOf = &m_Manager.GetThread();
        m_Operations.push_back(operation);
        return *operation;
    }
    ScriptedOperation& Queue(const char* name, int32_t priority = 0)
    {
        ScriptedOperation& operation = Make(name, priority);
        // The queue takes a reference of its own, which makes two until the operation completes or
        // is discarded.
        m_Manager.AddToQueue(&operation);
        return operation;
    }
    // Frames until the condition holds; false after 10 s.
    template<typename Condition>
    bool UpdateUntil(Condition condition)
    {
        // 10000 frames with a sleep of at least 1 ms give the 10 s. The condition is tested before
        // the update, so one that already holds runs no frame.
        for (int frame = 0; frame < 10000; ++frame)
        {
            if (condition())
                return true;
            m_Manager.UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Tests once more, since the last update may have been the one that fulfilled it.
        return condition();
    }
    // Waits without updating the manager, so only progress made by the loading thread can fulfil
    // the condition.
    template<typename Condition>
    static bool WaitUntil(Condition condition)
    {
        for (int i = 0; i < 10000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    }

    // Members are destroyed in reverse order, so the journal goes before the manager; by then
    // TearDown has stopped the thread that writes to it.
    PreloadManager m_Manager;
    Journal m_Journal;
    std::vector<ScriptedOperation*> m_Operations;
    std::vector<bool> m_Activity;
};
}

TEST_F(PreloadManagerTest, AnOperationIsPerformedOnTheLoadingThreadAndCompletedOnTheMainThread)
{
    ScriptedOperation& operation = Queue("a");
    EXPECT_EQ(PreloadManagerOperation::kQueued, operation.GetState());
    EXPECT_EQ(0.0f, operation.GetProgress());
    EXPECT_FALSE(operation.IsDone());
    // One reference is the fixture's, the other the queue's.
    EXPECT_EQ(2, operation.GetRefCount());
    EXPECT_TRUE(m_Manager.IsLoadingOrQueued());

    ASSERT_TRUE(UpdateUntil([&] { return operation.IsDone(); }));
    EXPECT_EQ(PreloadManagerOperation::kCompleted, operation.GetState());
    EXPECT_EQ(0.5f, operation.GetProgress());
    EXPECT_NE(std::this_thread::get_id(), operation.performThread);
    EXPECT_EQ((std::vector<std::string>{"perform a", "integrate a"}), m_Journal.Events());
    EXPECT_GE(operation.reportedTotalMs, operation.reportedPerformMs);
    EXPECT_GE(operation.reportedPerformMs, 0.0f);
    // The queue's reference is gone; the creator's stays.
    EXPECT_EQ(1, operation.GetRefCount());
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
}

TEST_F(PreloadManagerTest, TheCreatorMayDropItsReferenceAtOnce)
{
    bool destroyed = false;
    TestLoner* owner = MakeOwner();
    CompletionCalls calls;
    ScriptedOperation* operation = VZ_NEW(ScriptedOperation, kMemDefault)(m_Journal, "dropped");
    // This operation is made without the fixture's Make, so TearDown does not release it a second
    // time.
    operation->destroyed = &destroyed;
    calls.Watch(*operation, owner);
    m_Manager.AddToQueue(operation);
    // From here on the queue holds the only reference. The pointer must not be used again, which
    // is why the wait below watches the flag and not IsDone.
    operation->Release();
    EXPECT_FALSE(destroyed);
    ASSERT_TRUE(UpdateUntil([&] { return destroyed; }));
    EXPECT_EQ((std::vector<std::string>{"perform dropped", "integrate dropped"}), m_Journal.Events());
    EXPECT_EQ(1, calls.callbacks);
    EXPECT_EQ(1, calls.cleanups);
    DestroySingleObject(owner);
}

TEST_F(PreloadManagerTest, ACallbackWhoseOwnerIsGoneIsSkippedButItsCleanupRuns)
{
    TestLoner* owner = MakeOwner();
    CompletionCalls calls;
    ScriptedOperation& operation = Make("orphan");
    calls.Watch(operation, owner);
    m_Manager.AddToQueue(&operation);
    // No update has run yet, so the owner is certainly gone before the operation can complete.
    DestroySingleObject(owner);
    ASSERT_TRUE(UpdateUntil([&] { return operation.IsDone(); }));
    EXPECT_EQ(0, calls.callbacks);
    EXPECT_EQ(1, calls.cleanups);
}

// Everything is queued before the first integration step starts the thread.
TEST_F(PreloadManagerTest, EqualPrioritiesRunInQueueOrderAndAStrictlyHigherOneFirst)
{
    Queue("first");
    Queue("second");
    Queue("higher", 5);
    Queue("equal to higher", 5);
    Queue("third");
    // A thread already running could take "first" before "higher" is queued; with it stopped, all
    // five compete at once.
    ASSERT_FALSE(m_Manager.GetThread().IsRunning());
    ASSERT_TRUE(UpdateUntil([&] { return !m_Manager.IsLoadingOrQueued(); }));
    // Completed on the main thread in the order taken.
    std::vector<std::string> performed, integrated;
    // Splits the journal by its prefix and keeps what follows the first space: "perform equal to
    // higher" has that space at index 7, so "equal to higher" is kept whole.
    for (const std::string& event : m_Journal.Events())
        (event.rfind("perform ", 0) == 0 ? performed : integrated).push_back(event.substr(event.find(' ') + 1));
    const std::vector<std::string> expected = {"higher", "equal to higher", "first", "second", "third"};
    EXPECT_EQ(expected, performed);
    EXPECT_EQ(expected, integrated);
}

TEST_F(PreloadManagerTest, TheBudgetFollowsTheLoadingThreadsPriority)
{
    struct Case
    {
        int32_t priority;
        int32_t budgetMs;
    };
    // Priorities 3, 5 and -1 get the same 4 ms as priority 1, so the budget does not grow steadily
    // with the priority.
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(c.budgetMs, PreloadManager::GetIntegrationBudgetMs(c.priority)) << c.priority;

    ScriptedOperation& byDefault = Queue("default");
    ASSERT_TRUE(UpdateUntil([&] { return byDefault.IsDone(); }));
    ASSERT_FALSE(byDefault.budgets.empty());
    // A thread whose priority was not changed has priority 1, hence 4 ms.
    EXPECT_EQ(4, byDefault.budgets.front());

    m_Manager.GetThread().SetPriority(2);
    ScriptedOperation& normal = Queue("normal");
    ASSERT_TRUE(UpdateUntil([&] { return normal.IsDone(); }));
    EXPECT_EQ(10, normal.budgets.front());
}

TEST_F(PreloadManagerTest, TheThreadStartsAtTheFirstIntegrationStepWithItsSettings)
{
    Thread& thread = m_Manager.GetThread();
    EXPECT_EQ("Loading.PreloadManager", std::string(thread.GetName().c_str()));
    EXPECT_EQ(1, thread.GetPriority());
    ScriptedOperation& operation = Queue("a");
    EXPECT_FALSE(thread.IsRunning());
    // A stopping step never starts it.
    EXPECT_FALSE(m_Manager.UpdatePreloadingSingleStep(PreloadManager::kStepStopping, 4));
    EXPECT_FALSE(thread.IsRunning());
    // The same call without the stopping flag starts the thread, because an operation is queued.
    m_Manager.UpdatePreloadingSingleStep(0, 4);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(PreloadManager::kThreadTempStackSize, thread.GetTempStackSize());
    // Pins the constant itself at 262144 bytes, which the comparison above would not notice
    // changing.
    EXPECT_EQ(256u * 1024u, thread.GetTempStackSize());
    ASSERT_TRUE(UpdateUntil([&] { return operation.IsDone(); }));
}

namespace
{
// The stack size of a thread made with the default attributes.
size_t DefaultThreadStackSize()
{
    // Stays 0 when the default cannot be read, and the caller then asks for 24 MiB. A default of 8
    // MiB makes it ask for 5 * 8 = 40 MiB, one of 2 MiB for 24 MiB again.
    size_t size = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}
} // namespace

TEST_F(PreloadManagerTest, TheStackSizeOptionSizesTheLoadingThreadsStack)
{
    // The C library keeps the stacks of ended threads and may give a new default thread a kept one
    // of up to four times the default size: the size asked for is beyond that, so that the default
    // thread cannot be handed the sized thread's stack.
    const size_t kStackSize = std::max<size_t>(24 * 1024 * 1024, 5 * DefaultThreadStackSize());
    // Has to be set before the first update, since that is where the thread is created.
    GetBootConfig().SetValue("preload-manager-thread-stack-size", std::to_string(kStackSize).c_str());
    ScriptedOperation& sized = Queue("sized");
    ASSERT_TRUE(UpdateUntil([&] { return sized.IsDone(); }));
    // Ends the sized thread, so that the operation queued below gets a newly created one; a
    // running thread keeps its stack.
    m_Manager.Stop();
    GetBootConfig().SetValue("preload-manager-thread-stack-size", nullptr);
    EXPECT_EQ(kStackSize, sized.performStackSize);

    // Without a value the system's default stack.
    ScriptedOperation& byDefault = Queue("default");
    ASSERT_TRUE(UpdateUntil([&] { return byDefault.IsDone(); }));
    EXPECT_NE(kStackSize, byDefault.performStackSize);
    EXPECT_NE(0u, byDefault.performStackSize);
}

TEST_F(PreloadManagerTest, TheLoadingThreadRaisesItsTickEachTimeItWakes)
{
    static std::atomic<int> ticks{0};
    // The counter is static so that the lambda can use it without a capture; it therefore keeps
    // its value when the test is repeated in one process.
    ticks = 0;
    const auto tick = [] { ++ticks; };
    GlobalCallbacks::Get().loadingThreadTick.Register(tick);
    ScriptedOperation& first = Queue("a");
    ScriptedOperation& second = Queue("b");
    ASSERT_TRUE(UpdateUntil([&] { return first.IsDone() && second.IsDone(); }));
    // One wake for each operation taken. The third tick, checked below, comes from Stop waking the
    // thread to end it.
    EXPECT_EQ(2, ticks.load());
    m_Manager.Stop();
    GlobalCallbacks::Get().loadingThreadTick.Unregister(tick);
    EXPECT_EQ(3, ticks.load());
}

TEST_F(PreloadManagerTest, UpdatingWithNothingQueuedReportsIdle)
{
    m_Manager.UpdatePreloading();
    // Exactly one report, and it says idle: an update with no work does not announce a busy phase
    // first.
    EXPECT_EQ((std::vector<bool>{false}), m_Activity);
    EXPECT_FALSE(m_Manager.GetThread().IsRunning());
}

TEST_F(PreloadManagerTest, AnUnfinishedSliceResumesInTheNextFrame)
{
    ScriptedOperation& operation = Make("sliced");
    operation.slicesLeft = 3;
    m_Manager.AddToQueue(&operation);
    ASSERT_TRUE(UpdateUntil([&] { return operation.IsDone(); }));
    EXPECT_GE(operation.budgets.size(), 4u);
}

TEST_F(PreloadManagerTest, AnOperationNotAllowedToActivateHoldsBackTheLaterOnes)
{
    ScriptedOperation& held = Make("held");
    held.allowActivation = false;
    held.progressAfterPerform = 0.9f;
    m_Manager.AddToQueue(&held);
    ScriptedOperation& later = Queue("later");
    ASSERT_TRUE(UpdateUntil([&] { return m_Journal.Contains("perform later"); }));
    // The journal entry is written at the start of Perform, so the state can follow a little
    // later. No update runs here, so the wait rests on the loading thread alone.
    ASSERT_TRUE(WaitUntil([&] { return later.GetState() == PreloadManagerOperation::kPerformed; }));
    // Gives the manager twenty chances to integrate either operation too early.
    for (int frame = 0; frame < 20; ++frame)
        m_Manager.UpdatePreloading();
    EXPECT_EQ(PreloadManagerOperation::kPerformed, held.GetState());
    EXPECT_EQ(0.9f, held.GetProgress());
    EXPECT_FALSE(later.IsDone());

    // Waiting for everything finishes it anyway, at priority 4 with budget 16, and restores the
    // priority afterwards.
    m_Activity.clear();
    m_Manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(held.IsDone());
    EXPECT_TRUE(later.IsDone());
    // The budget table gives 50 for priority 4, so 16 shows that the full wait uses a budget of
    // its own.
    EXPECT_EQ(16, held.budgets.back());
    EXPECT_EQ(4, held.threadPriorities.back());
    EXPECT_EQ(1, m_Manager.GetThread().GetPriority());
    ASSERT_FALSE(m_Activity.empty());
    // The wait reports busy at its start and idle at its end.
    EXPECT_TRUE(m_Activity.front());
    EXPECT_FALSE(m_Activity.back());
    EXPECT_EQ((std::vector<std::string>{"perform held", "perform later", "integrate held", "integrate later"}), m_Journal.Events());
}

// The must-complete answers are read under the queue mutex and waited for after it is released:
// the loading thread takes the next operation meanwhile.
TEST_F(PreloadManagerTest, AMustCompleteOperationMakesTheNextUpdateFinishEverything)
{
    ScriptedOperation& first = Queue("first");
    ScriptedOperation& urgent = Make("urgent");
    urgent.mustComplete = true;
    m_Manager.AddToQueue(&urgent);
    ScriptedOperation& last = Queue("last");
    // A single update, not a loop: it starts the thread, then finishes the operation queued before
    // the urgent one and also the one queued after it.
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(urgent.IsDone());
    EXPECT_TRUE(last.IsDone());
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
}

TEST_F(PreloadManagerTest, AnOperationThatCannotContinueHoldsTheLoadingThreadUntilItIsIntegrated)
{
    ScriptedOperation& exclusive = Make("exclusive");
    exclusive.canContinue = false;
    // Keeps the operation in the performed state, so that the hold on the loading thread lasts
    // long enough to be seen.
    exclusive.allowActivation = false;
    m_Manager.AddToQueue(&exclusive);
    ScriptedOperation& next = Queue("next");
    ASSERT_TRUE(UpdateUntil([&] { return exclusive.GetState() == PreloadManagerOperation::kPerformed; }));
    // Time in which a loading thread that was not held would take "next". No update runs
    // meanwhile, so nothing can integrate the first operation.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(m_Journal.Contains("perform next"));
    exclusive.allowActivation = true;
    ASSERT_TRUE(UpdateUntil([&] { return next.IsDone(); }));
    // Strictly alternating, unlike the activation test above, where both operations are performed
    // before either is integrated.
    EXPECT_EQ((std::vector<std::string>{"perform exclusive", "integrate exclusive", "perform next", "integrate next"}), m_Journal.Events());
}

TEST_F(PreloadManagerTest, StopFinishesTheTakenOperationAndDiscardsTheQueuedOnes)
{
    CompletionCalls taken, discarded;
    TestLoner* owner = MakeOwner();

    ScriptedOperation& running = Make("running");
    running.gate = false;
    // Stop has to integrate the taken operation even though it does not allow activation.
    running.allowActivation = false;
    taken.Watch(running, owner);
    m_Manager.AddToQueue(&running);
    ScriptedOperation& waiting = Make("waiting");
    discarded.Watch(waiting, owner);
    m_Manager.AddToQueue(&waiting);
    // The entry precedes the gate, so the loading thread is now inside Perform and cannot take
    // "waiting".
    ASSERT_TRUE(UpdateUntil([&] { return m_Journal.Contains("perform running"); }));

    // Stop blocks this thread until the taken operation is performed, so another thread has to
    // open the gate. The 50 ms make it likely that Stop is already waiting by then.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running.gate = true;
    });
    m_Manager.Stop();
    // A std::thread destroyed while still joinable ends the process.
    opener.join();
    EXPECT_FALSE(m_Manager.GetThread().IsRunning());
    EXPECT_TRUE(running.IsDone());
    EXPECT_EQ(1, taken.callbacks);
    // The discarded operation never leaves the queued state; its callback is skipped, but the
    // cleanup runs and the queue's reference is dropped.
    EXPECT_EQ(PreloadManagerOperation::kQueued, waiting.GetState());
    EXPECT_EQ(0, discarded.callbacks);
    EXPECT_EQ(1, discarded.cleanups);
    EXPECT_EQ(1, waiting.GetRefCount());
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
    EXPECT_EQ((std::vector<std::string>{"perform running", "integrate running"}), m_Journal.Events());

    // Queued again after the stop, the thread starts over.
    ScriptedOperation& again = Queue("again");
    ASSERT_TRUE(UpdateUntil([&] { return again.IsDone(); }));
    DestroySingleObject(owner);
}

TEST(PreloadManagerSingleton, IsCreatedOnFirstUseAndReleasedByItsStep)
{
    PreloadManager& first = GetPreloadManager();
    EXPECT_EQ(&first, &GetPreloadManager());
    // A copy of the whole callback table, because the install below changes global state that
    // other tests share. It is put back before the step is called.
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    const PlayerLoopStepFunction step = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("EarlyUpdate/UpdatePreloading")];
    GetPlayerLoopCallbacks() = saved;
    EXPECT_EQ(&UpdatePreloadingStep, step);
    step();
    EXPECT_FALSE(first.IsLoadingOrQueued());
    ReleasePreloadManager();
    // A second release with no manager left must do nothing. The reference taken above is invalid
    // from the first release on.
    ReleasePreloadManager();
}
