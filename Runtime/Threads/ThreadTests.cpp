/*
 * Tests threads, thread identity, clocks and per-thread storage mostly through small bodies that
 * record what they see in a struct owned by the test. A test joins the thread before it reads the
 * plain fields of that struct, and uses atomics where it must watch a body that is still running.
 * Expected errors are read from a log listener that lives as long as the test's scope. The last
 * test runs the process-wide clean-up, and does so in a child process.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadLocalContextPair.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Collects the error messages logged while it lives, from any thread.
class ErrorCapture
{
public:
    ErrorCapture() { GetLogSystem().GetListeners().Register(nullptr, &Listen, this); }
    ~ErrorCapture() { GetLogSystem().GetListeners().Unregister(&Listen, this); }

    std::vector<std::string> Messages()
    {
        // Returns a copy made under the lock, because another thread may be logging an error at
        // the same moment.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages;
    }

private:
    // A static function, so the instance comes back through the user pointer given at
    // registration.
    static void Listen(void* self, const LogEntryData& entry, LogType kind, bool isMainThread)
    {
        ErrorCapture* capture = static_cast<ErrorCapture*>(self);
        if (kind != kLogTypeError)
            return;
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Messages.push_back(entry.message);
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};

// What a thread body saw about itself.
struct Observation
{
    std::atomic<bool> started{false};
    char systemName[32] = {};
    int policy = -1;
    // Starts as true, the value the tests do not expect, so a body that never ran cannot pass the
    // check.
    bool isMainThread = true;
    int iterations = 0;
};

void* Observe(void* data)
{
    Observation* observation = static_cast<Observation*>(data);
    // Linux needs room for 16 bytes here, terminator included, and fails with a smaller buffer; 32
    // is enough.
    pthread_getname_np(pthread_self(), observation->systemName, sizeof(observation->systemName));
    sched_param parameters;
    pthread_getschedparam(pthread_self(), &observation->policy, &parameters);
    observation->isMainThread = CurrentThreadIsMainThread();
    // Stored last, after the plain fields, so a thread that sees it set also sees them filled in.
    observation->started = true;
    return nullptr;
}

struct QuitPoll
{
    Thread* thread;
    Observation observation;
};

// Runs until the quit flag is seen, so a test can act on a thread that is certain not to have
// finished by itself.
void* PollUntilQuit(void* data)
{
    QuitPoll* poll = static_cast<QuitPoll*>(data);
    poll->observation.started = true;
    while (!poll->thread->IsQuitSignaled())
    {
        ++poll->observation.iterations;
        Thread::YieldProcessor();
    }
    return nullptr;
}

// Calls WaitForExit from the thread's own body, where the join must fail because a thread cannot
// wait for its own end.
void* JoinItself(void* data)
{
    static_cast<Thread*>(data)->WaitForExit();
    return nullptr;
}
}

TEST(Thread, FreshThreadHasTheDocumentedDefaults)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(thread.GetPriority(), 2);
    EXPECT_EQ(thread.GetTempStackSize(), 65536u);
    EXPECT_TRUE(thread.GetName().empty());
    EXPECT_EQ(thread.GetName().get_memory_label(), kMemThread);
    thread.WaitForExit(); // never started: nothing to join
}

TEST(Thread, SystemNameIsCutTo15BytesWhileTheEngineKeepsTheFullName)
{
    Thread thread;
    thread.SetName("Background Job.Worker 15");
    Observation observation;
    ASSERT_TRUE(thread.Run(&Observe, &observation));
    // The join orders the body's writes before the checks below, which read plain fields.
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    // The first 15 bytes end with the dot: 10 for the first word, 1 for the space, 3 for the
    // second word and 1 for the dot.
    EXPECT_STREQ(observation.systemName, "Background Job.");
    EXPECT_STREQ(thread.GetName().c_str(), "Background Job.Worker 15");
    EXPECT_FALSE(observation.isMainThread);
    EXPECT_TRUE(CurrentThreadIsMainThread());
}

// Stack size 0 means default attributes: never a real-time policy, whatever the priority. The
// default policy's range clamps the table value, so the engine priority stays as asked.
TEST(Thread, HighPriorityThreadIsNotCreatedWithRealTimeScheduling)
{
    Thread thread;
    thread.SetPriority(5);
    Observation observation;
    ASSERT_TRUE(thread.Run(&Observe, &observation, 0));
    thread.WaitForExit();
    EXPECT_NE(observation.policy, SCHED_RR);
    EXPECT_NE(observation.policy, SCHED_FIFO);
    EXPECT_EQ(thread.GetPriority(), 5);
}

TEST(Thread, ThreadWithAStackSizeRunsAndCanBeStartedAgain)
{
    Thread thread;
    // The second round starts only because WaitForExit cleared the handle; with the handle still
    // held, Run would return false.
    for (int run = 0; run < 2; ++run)
    {
        Observation observation;
        ASSERT_TRUE(thread.Run(&Observe, &observation, 256 * 1024));
        thread.WaitForExit();
        EXPECT_TRUE(observation.started);
        EXPECT_EQ(thread.GetPriority(), 2);
    }
}

TEST(Thread, WaitForExitWithQuitStopsAPollingBody)
{
    Thread thread;
    QuitPoll poll{&thread, {}};
    ASSERT_TRUE(thread.Run(&PollUntilQuit, &poll));
    thread.SetPriority(3); // on a running thread: the stored priority stays as asked
    EXPECT_EQ(thread.GetPriority(), 3);
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());

    // Run clears the quit request.
    ASSERT_TRUE(thread.Run(&PollUntilQuit, &poll));
    // Here the request and the join are separate calls, so WaitForExit without its argument must
    // still end once the body has seen the flag.
    thread.SignalQuit();
    thread.WaitForExit();
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt)
{
    // Declared outside the inner block so that it outlives the thread, whose body reads it until
    // the destructor's join returns.
    QuitPoll poll{nullptr, {}};
    {
        Thread thread;
        poll.thread = &thread;
        ASSERT_TRUE(thread.Run(&PollUntilQuit, &poll));
        // Waits for the body to start, so the destructor meets a thread that is already polling.
        while (!poll.observation.started)
            Thread::Yield();
    }
    EXPECT_TRUE(poll.observation.started);
}

TEST(Thread, StartingAgainBeforeTheJoinIsRefused)
{
    ErrorCapture errors;
    Thread thread;
    thread.SetName("Twice");
    QuitPoll poll{&thread, {}};
    ASSERT_TRUE(thread.Run(&PollUntilQuit, &poll));
    // Refused at the handle check, before any flag is reset, so the first thread keeps running and
    // can still be asked to quit below.
    EXPECT_FALSE(thread.Run(&PollUntilQuit, &poll));
    ASSERT_EQ(errors.Messages().size(), 1u);
    EXPECT_EQ(errors.Messages()[0], "Thread 'Twice' was started again before it was joined");
    thread.WaitForExit(true);
}

TEST(Thread, JoiningItselfIsReported)
{
    ErrorCapture errors;
    // The self-join leaves nobody to join the thread, so its object must outlive the test.
    static Thread thread;
    thread.SetName("SelfJoiner");
    ASSERT_TRUE(thread.Run(&JoinItself, &thread));
    // WaitForExit lowers the running flag after Join has returned, so when this loop ends the
    // failed join is over and its result can be checked.
    while (thread.IsRunning())
        Thread::Yield();
    EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
    const std::vector<std::string> messages = errors.Messages();
    // A separate lower bound first, so that the first message is still compared when the total
    // count is wrong.
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], "***Thread 'SelfJoiner' tried to join itself!***");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Error joining threads: " + std::to_string(EDEADLK));
}

TEST(Thread, FailedCreationIsReportedAndReturned)
{
    ErrorCapture errors;
    Thread thread;
    thread.SetName("TooLarge");
    Observation observation;
    // A stack of 2^60 bytes is more than the system can map, so creation fails and Run has to
    // lower the running flag it had already raised.
    EXPECT_FALSE(thread.Run(&Observe, &observation, uint64_t(1) << 60));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
    ASSERT_EQ(errors.Messages().size(), 1u);
    // Looks for the thread's name only, leaving the rest of the wording free to change.
    EXPECT_NE(errors.Messages()[0].find("TooLarge"), std::string::npos);
    thread.WaitForExit(); // nothing to join
    EXPECT_FALSE(observation.started);
}

TEST(Thread, PriorityTablesMapBothWays)
{
    // Engine priorities 2 and 3 share the value 25, so the way back cannot tell them apart and
    // gives 2.
    const int32_t expected[] = {15, 20, 25, 25, 35, 45};
    for (int32_t priority = 0; priority <= 5; ++priority)
        EXPECT_EQ(ThreadPriorityToSchedulingPriority(priority), expected[priority]) << priority;
    EXPECT_EQ(ThreadPriorityToSchedulingPriority(6), 25);
    EXPECT_EQ(ThreadPriorityToSchedulingPriority(-1), 25);

    // The current priority passed in is 3, which no table value maps back to, so a 3 in the last
    // check can only be the fallback.
    EXPECT_EQ(SchedulingPriorityToThreadPriority(15, 3), 0);
    EXPECT_EQ(SchedulingPriorityToThreadPriority(20, 3), 1);
    EXPECT_EQ(SchedulingPriorityToThreadPriority(25, 3), 2);
    EXPECT_EQ(SchedulingPriorityToThreadPriority(35, 3), 4);
    EXPECT_EQ(SchedulingPriorityToThreadPriority(45, 3), 5);
    EXPECT_EQ(SchedulingPriorityToThreadPriority(30, 3), 3);
}

TEST(Thread, SleepIntervalTruncatesToWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    };
    // The first case tells truncation from rounding: 1.5 microseconds must give 1000 nanoseconds,
    // not 2000. The fourth is 0.9 microseconds and gives nothing, and the negative time gives zero
    // instead of a negative interval.
    const Case cases[] = {{1.0000015, 1, 1000}, {0.25, 0, 250000000}, {2.0, 2, 0}, {0.0000009, 0, 0}, {-1.0, 0, 0}};
    for (const Case& c : cases)
    {
        const timespec interval = Thread::GetSleepInterval(c.seconds);
        EXPECT_EQ(interval.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }
    Thread::Sleep(0.001);
}

TEST(CurrentThread, IdentifiesTheCallingThread)
{
    const ThreadId self = GetCurrentThreadID();
    EXPECT_TRUE(IsCurrentThread(self));
    // Starts as true so that the other thread's answer has to change it.
    bool otherIsCurrent = true;
    std::thread([&] { otherIsCurrent = IsCurrentThread(self); }).join();
    EXPECT_FALSE(otherIsCurrent);
}

TEST(Clocks, MonotonicTimeStartsAtLoadAndNeverGoesBack)
{
    EXPECT_EQ(GetTimebaseRatio(), 1.0);
    const double first = GetMonotonicTime();
    const uint64_t firstTicks = GetHighResolutionTicks();
    EXPECT_GE(first, 0.0);
    double previous = first;
    uint64_t previousTicks = firstTicks;
    // Neighbouring readings may be equal, since a clock need not advance between two calls, so the
    // checks forbid only a step back.
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetMonotonicTime();
        const uint64_t ticks = GetHighResolutionTicks();
        ASSERT_GE(now, previous);
        ASSERT_GE(ticks, previousTicks);
        previous = now;
        previousTicks = ticks;
    }
}

namespace
{
// The result depends on the calling thread, so the test calls it from inside a second thread.
void* ReadValue(void* value)
{
    return static_cast<ThreadSpecificValue*>(value)->GetValue();
}
}

TEST(ThreadSpecificValue, ValuesArePerThreadAndForgottenByTheCleanupPass)
{
    // A list of its own keeps the passes below away from the callbacks registered in the global
    // list.
    StaticInitCleanupList list;
    ThreadSpecificValue value(list);
    int mine = 1;
    value.SetValue(&mine);
    // Preset to a pointer, so that the null checked below must come from the other thread's read.
    void* otherThreadValue = &mine;
    std::thread([&] { otherThreadValue = ReadValue(&value); }).join();
    EXPECT_EQ(otherThreadValue, nullptr);
    EXPECT_EQ(value.GetValue(), &mine);

    list.ExecuteInitializations();
    // Runs RecreateKey for this value: the old key goes with its values, and a new key reads null
    // until something is set.
    list.ExecuteCleanups();
    EXPECT_EQ(value.GetValue(), nullptr);
    value.SetValue(&mine);
    EXPECT_EQ(value.GetValue(), &mine);
}

TEST(ThreadLocalContextPair, SlotsArePerThread)
{
    int a = 0, b = 0;
    ThreadLocalContextPair::Set(&a, &b);
    // Both start as pointers, so null afterwards shows that the other thread had a clear pair of
    // its own.
    void* otherFirst = &a;
    void* otherSecond = &b;
    std::thread([&] { ThreadLocalContextPair::Get(otherFirst, otherSecond); }).join();
    void* first = nullptr;
    void* second = nullptr;
    ThreadLocalContextPair::Get(first, second);
    EXPECT_EQ(&a, first);
    EXPECT_EQ(&b, second);
    EXPECT_EQ(nullptr, otherFirst);
    EXPECT_EQ(nullptr, otherSecond);
    // Clears the pair, which belongs to the thread and not to the test, so that later tests on
    // this thread do not inherit it.
    ThreadLocalContextPair::Set(nullptr, nullptr);
}

// Set when either slot holds a pointer, whichever one it is.
TEST(ThreadLocalContextPair, IsSetWhenEitherSlotHoldsAPointer)
{
    int a = 0, b = 0;
    struct Case
    {
        void* first;
        void* second;
        bool set;
    };
    // Each slot is also filled alone, which a check of just one slot, or one that needs both,
    // would fail.
    for (const Case& c : {Case{nullptr, nullptr, false}, Case{&a, nullptr, true}, Case{nullptr, &b, true}, Case{&a, &b, true}})
    {
        ThreadLocalContextPair::Set(c.first, c.second);
        EXPECT_EQ(ThreadLocalContextPair::IsSet(), c.set) << c.first << " " << c.second;
    }
    ThreadLocalContextPair::Set(nullptr, nullptr);
}

namespace
{
// A pair set before the clean-up pass reads as clear after it, on every thread, and a pair set
// afterwards reads back.
bool PairsSetBeforeTheCleanupPassReadAsClear()
{
    int a = 0;
    int b = 0;
    // Filled with a pointer first, so the nulls expected later must have been written by Get.
    void* left[2] = {&a, &a};
    // Orders the two threads: 1 means the second thread has set its pair, 2 means the clean-up is
    // done and it may read.
    std::atomic<int> step{0};
    std::thread waiting([&] {
        ThreadLocalContextPair::Set(&b, &b);
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        ThreadLocalContextPair::Get(left[0], left[1]);
    });
    ThreadLocalContextPair::Set(&a, &b);
    while (step.load() != 1)
        std::this_thread::yield();
    // Both pairs carry the clean-up count from before this call; the pass raises the count, so
    // neither matches any more although the pointers are still stored.
    ExecuteStaticCleanups();
    // The count is raised with relaxed ordering, so it is this store, and the load that sees it,
    // that make the new count visible to the waiting thread.
    step = 2;
    waiting.join();
    void* first = &a;
    void* second = &a;
    ThreadLocalContextPair::Get(first, second);
    bool ok = first == nullptr && second == nullptr && left[0] == nullptr && left[1] == nullptr && !ThreadLocalContextPair::IsSet();
    // The pair is set in the opposite order to the one before the clean-up, so old contents coming
    // back would not pass.
    ThreadLocalContextPair::Set(&b, &a);
    ThreadLocalContextPair::Get(first, second);
    return ok && first == &b && second == &a && ThreadLocalContextPair::IsSet();
}
}

// The process-wide passes run in a child process so that the test binary's services stay untouched.
TEST(ThreadLocalContextPairDeathTest, PairsSetBeforeTheCleanupPassAreForgotten)
{
    // The child leaves through _exit, which skips exit handlers and static destructors after the
    // clean-up has already run; its exit code carries the result back.
    EXPECT_EXIT(_exit(PairsSetBeforeTheCleanupPassReadAsClear() ? 0 : 1), testing::ExitedWithCode(0), "");
}
