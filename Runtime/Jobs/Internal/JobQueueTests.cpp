#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
class ErrorCapture
{
public:
    ErrorCapture() { GetLogSystem().GetListeners().Register(nullptr, &Listen, this); }
    ~ErrorCapture() { GetLogSystem().GetListeners().Unregister(&Listen, this); }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        messages.swap(m_Messages);
        return messages;
    }

private:
    static void Listen(void* self, const LogEntryData& entry, LogType kind, bool)
    {
        ErrorCapture* capture = static_cast<ErrorCapture*>(self);
        if (kind != kLogTypeError)
            return;
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Messages.push_back(std::string(entry.file) + ": " + entry.message);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};

// The threads of the process whose system name starts with the queue's job name and a dot: its
// workers, and no thread of anyone else (a sanitizer's own background thread, another queue's).
int WorkerThreadCount(const std::string& jobName)
{
    const std::string prefix = jobName + ".";
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            char name[64] = {};
            const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
            if (FILE* file = std::fopen(path.c_str(), "r"))
            {
                const size_t length = std::fread(name, 1, sizeof name - 1, file);
                std::fclose(file);
                count += length >= prefix.size() && std::string(name, prefix.size()) == prefix;
            }
        }
        closedir(tasks);
    }
    return count;
}

// The worker count once it is expected, or after 10 s the last one read: a joined thread stays
// listed until the kernel reaps it, a moment after the join returned.
int WorkerThreadCountOnceAt(const std::string& jobName, int expected)
{
    int count = WorkerThreadCount(jobName);
    for (int wait = 0; wait < 1000 && count != expected; ++wait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = WorkerThreadCount(jobName);
    }
    return count;
}

// A job that blocks until its gate opens.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    static void Wait(void* self)
    {
        Gate* gate = static_cast<Gate*>(self);
        gate->entered.fetch_add(1);
        while (!gate->open.load())
            std::this_thread::yield();
    }
    void WaitUntilEntered(int count = 1)
    {
        while (entered.load() < count)
            std::this_thread::yield();
    }
};

struct ParallelFor
{
    std::vector<std::atomic<int>> calls;
    std::atomic<int> finished{0};
    std::atomic<int> completions{0};
    std::atomic<int> completedAfter{-1};
    explicit ParallelFor(size_t count)
        : calls(count)
    {
    }

    static void Iteration(void* self, unsigned index)
    {
        ParallelFor* run = static_cast<ParallelFor*>(self);
        run->calls[index].fetch_add(1);
        run->finished.fetch_add(1);
    }
    static void Completion(void* self)
    {
        ParallelFor* run = static_cast<ParallelFor*>(self);
        run->completedAfter.store(run->finished.load());
        run->completions.fetch_add(1);
    }
    bool EveryIndexOnce() const
    {
        for (const std::atomic<int>& count : calls)
            if (count.load() != 1)
                return false;
        return true;
    }
};

// Appends its index to a shared order log.
struct OrderLog
{
    std::mutex mutex;
    std::vector<int> order;
    void Add(int value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(value);
    }
};
struct OrderEntry
{
    OrderLog* log;
    int value;
    static void Run(void* self)
    {
        OrderEntry* entry = static_cast<OrderEntry*>(self);
        entry->log->Add(entry->value);
    }
};

void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

void RecordThread(void* thread)
{
    *static_cast<ThreadId*>(thread) = GetCurrentThreadID();
}
}

TEST(JobQueue, WorkerCountIsProcessorsMinusOneClampedToOneTo128)
{
    struct Case
    {
        int32_t threads, processors, expected;
    };
    const Case cases[] = {{-1, 6, 5}, {-1, 1, 1}, {-1, 0, 1}, {-1, 200, 128}, {0, 8, 1}, {3, 8, 3}, {500, 8, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JobQueue::CalculateWorkerCount(c.threads, c.processors)) << c.threads << " " << c.processors;
}

TEST(JobQueue, WorkersAreNamedAndStopCleanly)
{
    EXPECT_EQ(0, WorkerThreadCountOnceAt("Named", 0));
    for (int round = 0; round < 3; ++round)
    {
        JobQueue queue(5, 256 * 1024, -1, "Named", "Worker");
        ASSERT_EQ(5, queue.GetWorkerCount());
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ("Named.Worker " + std::to_string(i), std::string(queue.GetWorkerThread(i).GetName().c_str()));
            EXPECT_EQ(256u * 1024u, queue.GetWorkerThread(i).GetTempStackSize());
        }
        EXPECT_EQ(5, WorkerThreadCountOnceAt("Named", 5));
    }
    EXPECT_EQ(0, WorkerThreadCountOnceAt("Named", 0));
}

// Each worker allocates its thread's temporary stack as it starts; the queue is handed out only
// after every worker has, so no worker the system started late allocates during the first work.
TEST(JobQueue, ANewQueuesWorkersHaveSetThemselvesUp)
{
    JobQueue queue(8, 65536, -1, "Test", "Worker");
    allocator_test::ScopedAllocationCounter counter;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, counter.Calls()) << counter.Describe();
}

// A thread that completes a group returns its record a moment after the waiter sees the group
// done, so the waiter's next group may find the free list a record short. A list that runs dry
// grows by a spare record per worker and one more: a record per worker held beyond the steady
// state, with the warm-up's record perhaps not yet returned, costs no allocation.
TEST(JobQueue, AGrownFreeListKeepsASpareRecordPerWorkerAndOneMore)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    // The steady state: one group at a time, its waiter asleep.
    const JobFunc nap = [](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    const JobFence warm = queue.ScheduleJobDepends(nap, nullptr, JobFence(), JobQueue::kScheduleNow);
    queue.WaitForJobGroup(warm.group, warm.tag, JobQueue::kWaitSleep);

    allocator_test::ScopedAllocationCounter counter;
    Gate gate;
    JobFence held[2];
    for (JobFence& fence : held)
        fence = queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleNow);
    gate.WaitUntilEntered(2);
    gate.open.store(true);
    for (const JobFence& fence : held)
        queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitSleep);
    EXPECT_EQ(0, counter.Calls()) << counter.Describe();
}

TEST(JobQueue, EmptyGroupsAndTheDefaultDependencyNeedNoWait)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    const JobFence empty = queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, nullptr, 0, nullptr, JobFence(), JobQueue::kScheduleQueued);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(JobQueue::IsFenceDone(empty));
    queue.WaitForJobGroup(empty.group, empty.tag, JobQueue::kWaitRunJobs);

    const JobFence& sentinel = queue.GetDefaultDependency();
    ASSERT_FALSE(sentinel.IsEmpty());
    EXPECT_TRUE(JobQueue::IsFenceDone(sentinel));
    queue.WaitForJobGroup(sentinel.group, sentinel.tag, JobQueue::kWaitRunJobs);
    queue.WaitForJobGroup(sentinel.group, sentinel.tag, JobQueue::kWaitSleep);

    // A dependency on the default dependency counts as none.
    std::atomic<int> counter{0};
    JobFence fence = queue.ScheduleJobDepends(&Increment, &counter, sentinel, JobQueue::kScheduleQueued);
    queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitSleep);
    EXPECT_EQ(1, counter.load());
}

TEST(JobQueue, ParallelForCallsEveryIndexOnceThenTheCompletionOnce)
{
    JobQueue queue(3, 65536, -1, "Test", "Worker");
    struct Variant
    {
        JobQueue::ScheduleMode schedule;
        JobQueue::WaitMode wait;
    };
    const Variant variants[] = {{JobQueue::kScheduleQueued, JobQueue::kWaitRunJobs},
                                {JobQueue::kScheduleNow, JobQueue::kWaitRunJobs},
                                {JobQueue::kScheduleQueued, JobQueue::kWaitSleep},
                                {JobQueue::kScheduleNow, JobQueue::kWaitSleep}};
    for (const Variant& variant : variants)
    {
        ParallelFor run(1000);
        JobFence fence = queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &run, 1000, &ParallelFor::Completion, JobFence(), variant.schedule);
        queue.WaitForJobGroup(fence.group, fence.tag, variant.wait);
        EXPECT_TRUE(JobQueue::IsFenceDone(fence));
        EXPECT_TRUE(run.EveryIndexOnce());
        EXPECT_EQ(1, run.completions.load());
        EXPECT_EQ(1000, run.completedAfter.load());
    }
}

TEST(JobQueue, FenceOfARecycledGroupStaysDone)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    std::atomic<int> counter{0};
    const JobFence first = queue.ScheduleJobDepends(&Increment, &counter, JobFence(), JobQueue::kScheduleNow);
    queue.WaitForJobGroup(first.group, first.tag, JobQueue::kWaitRunJobs);
    ASSERT_TRUE(JobQueue::IsFenceDone(first));

    // Keep scheduling blocked jobs until one reuses the first group's record.
    Gate gate;
    std::vector<JobFence> blocked;
    bool reused = false;
    for (int i = 0; i < 100 && !reused; ++i)
    {
        blocked.push_back(queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleNow));
        reused = blocked.back().group == first.group;
    }
    ASSERT_TRUE(reused);
    EXPECT_FALSE(JobQueue::IsFenceDone(blocked.back()));
    EXPECT_TRUE(JobQueue::IsFenceDone(first));
    queue.WaitForJobGroup(first.group, first.tag, JobQueue::kWaitRunJobs);
    gate.open.store(true);
    for (const JobFence& fence : blocked)
        queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitRunJobs);
    EXPECT_TRUE(JobQueue::IsFenceDone(first));
}

TEST(JobQueue, WaitingOnAGroupStartsItsNotYetStartedDependencyFirst)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    OrderLog log;
    OrderEntry a{&log, 1}, b{&log, 2};
    // Batched and never handed to the workers: only the wait can start them.
    JobGroup* groupA = queue.BatchJob(&OrderEntry::Run, &a, JobFence(), nullptr);
    const JobFence fenceA(groupA, uint32_t(groupA->scheduledTag + 2));
    JobGroup* groupB = queue.BatchJob(&OrderEntry::Run, &b, fenceA, groupA);
    const JobFence fenceB(groupB, uint32_t(groupB->scheduledTag + 2));

    queue.WaitForJobGroup(fenceB.group, fenceB.tag, JobQueue::kWaitRunJobs);
    EXPECT_EQ((std::vector<int>{1, 2}), log.order);
    EXPECT_TRUE(JobQueue::IsFenceDone(fenceA));
    // Handing them over now only drops the batch's references.
    queue.ScheduleGroups(groupA, groupB, 2);
    while (queue.GetPendingJobCount() != 0)
        std::this_thread::yield();
    EXPECT_EQ(2u, log.order.size());
}

TEST(JobQueue, DependenciesChainAcrossGroupsAndModes)
{
    JobQueue queue(3, 65536, -1, "Test", "Worker");
    OrderLog log;
    std::vector<OrderEntry> entries(30);
    JobFence previous;
    for (int i = 0; i < 30; ++i)
    {
        entries[i] = OrderEntry{&log, i};
        previous = queue.ScheduleJobDepends(&OrderEntry::Run, &entries[i], previous, i % 2 ? JobQueue::kScheduleNow : JobQueue::kScheduleQueued);
    }
    queue.WaitForJobGroup(previous.group, previous.tag, JobQueue::kWaitSleep);
    ASSERT_EQ(30u, log.order.size());
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(i, log.order[i]);
}

TEST(JobQueue, DependencyGroupCompletesAfterAllItsFences)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    Gate gate;
    std::atomic<int> counter{0};
    JobFence fences[3] = {
        queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleNow),
        queue.ScheduleJobDepends(&Increment, &counter, JobFence(), JobQueue::kScheduleQueued),
        JobFence(),
    };
    const JobFence all = queue.ScheduleDependencies(fences, 3, kMemTempJobAlloc);
    std::atomic<int> after{0};
    const JobFence dependent = queue.ScheduleJobDepends(&Increment, &after, all, JobQueue::kScheduleQueued);
    gate.WaitUntilEntered();
    EXPECT_FALSE(JobQueue::IsFenceDone(all));
    EXPECT_EQ(0, after.load());
    gate.open.store(true);
    queue.WaitForJobGroup(dependent.group, dependent.tag, JobQueue::kWaitRunJobs);
    EXPECT_TRUE(JobQueue::IsFenceDone(all));
    EXPECT_EQ(1, counter.load());
    EXPECT_EQ(1, after.load());
}

TEST(JobQueue, MainThreadRunsReadyJobsWhileTheWorkersAreBusy)
{
    JobQueue queue(1, 65536, -1, "Test", "Worker");
    Gate gate;
    const JobFence busy = queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleNow);
    gate.WaitUntilEntered();
    ThreadId ranOn{};
    const JobFence own = queue.ScheduleJobDepends(&RecordThread, &ranOn, JobFence(), JobQueue::kScheduleNow);
    queue.WaitForJobGroup(own.group, own.tag, JobQueue::kWaitRunJobs);
    EXPECT_TRUE(pthread_equal(ranOn, GetCurrentThreadID()));

    // Nothing the main thread could run: it sleeps until the group completes.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open.store(true);
    });
    queue.WaitForJobGroup(busy.group, busy.tag, JobQueue::kWaitRunJobs);
    EXPECT_TRUE(JobQueue::IsFenceDone(busy));
    opener.join();
}

TEST(JobQueue, ManualFencesCompleteOnceAndReportMisuse)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    ErrorCapture errors;
    TestConsoleCapture console;

    JobFence manual = queue.CreateManualJobFence();
    EXPECT_FALSE(JobQueue::IsFenceDone(manual));
    std::atomic<int> after{0};
    const JobFence dependent = queue.ScheduleJobDepends(&Increment, &after, manual, JobQueue::kScheduleNow);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, after.load());
    EXPECT_TRUE(queue.CompleteManualJobFenceGroup(manual));
    queue.WaitForJobGroup(dependent.group, dependent.tag, JobQueue::kWaitRunJobs);
    EXPECT_EQ(1, after.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(manual));
    EXPECT_TRUE(errors.Take().empty());

    EXPECT_FALSE(queue.CompleteManualJobFenceGroup(manual));
    EXPECT_EQ((std::vector<std::string>{
                  "Runtime/Jobs/Internal/JobQueue: JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed"}),
              errors.Take());

    Gate gate;
    const JobFence running = queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleNow);
    EXPECT_FALSE(queue.CompleteManualJobFenceGroup(running));
    EXPECT_EQ((std::vector<std::string>{"Runtime/Jobs/Internal/JobQueue: JobQueue::CompleteManualJobFenceGroup was called on a non-manual JobFence"}),
              errors.Take());
    gate.open.store(true);
    queue.WaitForJobGroup(running.group, running.tag, JobQueue::kWaitRunJobs);
    EXPECT_FALSE(queue.CompleteManualJobFenceGroup(JobFence()));
}

TEST(JobQueue, FinishingShutdownRunsEverythingQueued)
{
    std::atomic<int> counter{0};
    {
        JobQueue queue(1, 65536, -1, "Test", "Worker");
        Gate gate;
        queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleQueued);
        for (int i = 0; i < 50; ++i)
            queue.ScheduleJobDepends(&Increment, &counter, JobFence(), JobQueue::kScheduleQueued);
        gate.WaitUntilEntered();
        gate.open.store(true);
        queue.Shutdown(JobQueue::kShutdownFinishQueued);
        EXPECT_EQ(50, counter.load());
        queue.Shutdown(JobQueue::kShutdownStop);
    }
    EXPECT_EQ(50, counter.load());
}

TEST(JobQueue, WorkerCanWaitOnAnotherGroupFromInsideAJob)
{
    JobQueue queue(2, 65536, -1, "Test", "Worker");
    struct Nested
    {
        JobQueue* queue;
        std::atomic<int> inner{0};
        static void Outer(void* self)
        {
            Nested* nested = static_cast<Nested*>(self);
            for (JobQueue::WaitMode mode : {JobQueue::kWaitRunJobs, JobQueue::kWaitSleep})
            {
                JobFence fence = nested->queue->ScheduleJobDepends(&Increment, &nested->inner, JobFence(), JobQueue::kScheduleQueued);
                nested->queue->WaitForJobGroup(fence.group, fence.tag, mode);
            }
        }
    } nested{&queue};
    const JobFence outer = queue.ScheduleJobDepends(&Nested::Outer, &nested, JobFence(), JobQueue::kScheduleQueued);
    queue.WaitForJobGroup(outer.group, outer.tag, JobQueue::kWaitSleep);
    EXPECT_EQ(2, nested.inner.load());
}

// Threads on every core schedule chains of parallel-for groups and wait on them, all at once.
TEST(JobQueue, ConcurrentSchedulersAndWaiters)
{
    JobQueue queue(3, 65536, -1, "Test", "Worker");
    const int schedulers = std::max(2u, std::thread::hardware_concurrency());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < schedulers; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round)
            {
                ParallelFor first(16), second(8);
                const JobQueue::ScheduleMode mode = (round + t) % 2 ? JobQueue::kScheduleNow : JobQueue::kScheduleQueued;
                const JobFence a = queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &first, 16, &ParallelFor::Completion, JobFence(), mode);
                const JobFence b = queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &second, 8, &ParallelFor::Completion, a, mode);
                queue.WaitForJobGroup(b.group, b.tag, round % 3 ? JobQueue::kWaitRunJobs : JobQueue::kWaitSleep);
                if (!JobQueue::IsFenceDone(a) || !first.EveryIndexOnce() || !second.EveryIndexOnce() || first.completions.load() != 1 ||
                    second.completions.load() != 1 || second.completedAfter.load() != 8)
                    failures.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

// Single jobs scheduled one at a time for a waiter that sleeps, so that only a worker runs each:
// the workers are still spinning for the next one, spinning and offering their processor to
// other threads, or asleep, on processors of their own or all on the waiter's processor. A
// wake-up lost on the way would leave the waiter asleep for ever.
TEST(JobQueue, JobsReachWorkersThatSpinYieldOrSleep)
{
    struct Case
    {
        int gapMicroseconds;
        bool oneProcessor;
    };
    const Case cases[] = {{0, false}, {20, false}, {300, false}, {0, true}, {20, true}, {300, true}};
    cpu_set_t allowed;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    for (const Case& c : cases)
    {
        if (c.oneProcessor)
        {
            // Threads inherit the mask of the thread that starts them: the workers too.
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
        }
        {
            JobQueue queue(3, 65536, -1, "Test", "Worker");
            std::atomic<int> counter{0};
            int waitedFor = 0;
            for (int i = 0; i < 200; ++i)
            {
                const JobFence fence = queue.ScheduleJobDepends(&Increment, &counter, JobFence(), JobQueue::kScheduleQueued);
                queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitSleep);
                waitedFor += counter.load() == i + 1;
                std::this_thread::sleep_for(std::chrono::microseconds(c.gapMicroseconds));
            }
            EXPECT_EQ(200, waitedFor) << "gap " << c.gapMicroseconds << " us, one processor " << c.oneProcessor;
            EXPECT_EQ(200, counter.load());
        }
        ASSERT_EQ(0, sched_setaffinity(0, sizeof(allowed), &allowed));
    }
}

// A worker woken for a job keeps counting as a taker of the job semaphore's units while it looks
// for it, so that signals meanwhile wake nobody; once it runs the job (popped from the ready stack
// or activated from the scheduled-group queue) it must no longer count, or the next job would
// wake no sleeping worker. The first job waits for the second, which only the other worker can
// run: the waiter sleeps.
TEST(JobQueue, AWorkerThatRunsAJobNoLongerTakesTheNextJobsWakeUp)
{
    for (const JobQueue::ScheduleMode mode : {JobQueue::kScheduleQueued, JobQueue::kScheduleNow})
    {
        JobQueue queue(2, 65536, -1, "Test", "Worker");
        struct Pair
        {
            std::atomic<bool> started{false};
            std::atomic<bool> secondRan{false};
            std::atomic<bool> metTheSecond{false};
            static void First(void* self)
            {
                Pair* pair = static_cast<Pair*>(self);
                pair->started.store(true);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!pair->secondRan.load() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                pair->metTheSecond.store(pair->secondRan.load());
            }
            static void Second(void* self) { static_cast<Pair*>(self)->secondRan.store(true); }
        } pair;
        // Both workers past their spin, asleep.
        std::this_thread::sleep_for(std::chrono::nanoseconds(PlatformSemaphore::kMaxSpinNanoseconds) * 4 + std::chrono::milliseconds(20));
        const JobFence first = queue.ScheduleJobDepends(&Pair::First, &pair, JobFence(), mode);
        while (!pair.started.load())
            std::this_thread::yield();
        const JobFence second = queue.ScheduleJobDepends(&Pair::Second, &pair, JobFence(), mode);
        queue.WaitForJobGroup(second.group, second.tag, JobQueue::kWaitSleep);
        queue.WaitForJobGroup(first.group, first.tag, JobQueue::kWaitSleep);
        EXPECT_TRUE(pair.metTheSecond.load()) << "mode " << mode;
    }
}

// A thread waiting through its own queue that starts another queue's group runs one job itself and
// leaves the rest to the other queue, whose workers are woken for them: its own loop never runs
// them. The two jobs each wait for the other to start, so they finish only when both run at once.
TEST(JobQueue, JobsLeftToAnotherQueueWakeItsWorkers)
{
    JobQueue own(1, 65536, -1, "Test", "Worker");
    JobQueue other(1, 65536, -1, "Other", "Worker");
    struct Pair
    {
        JobQueue* other;
        std::atomic<int> started{0};
        std::atomic<int> metTheOther{0};
        static void Run(void* self, unsigned)
        {
            Pair* pair = static_cast<Pair*>(self);
            pair->started.fetch_add(1);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (pair->started.load() < 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (pair->started.load() == 2)
                pair->metTheOther.fetch_add(1);
            else
                pair->other->ExecuteOneJob(); // nobody came: run the job left behind, so the test ends
        }
    } pair{&other};
    // Batched only, so nothing has woken the other queue's worker; by now it sleeps.
    JobGroup* group = other.BatchJobForEach(&Pair::Run, &pair, 2, nullptr, JobFence(), nullptr);
    const JobFence fence(group, uint32_t(group->scheduledTag + 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    own.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitRunJobs);
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
    EXPECT_EQ(2, pair.metTheOther.load());
    // Handing the batch over only drops its reference.
    other.ScheduleGroups(group, group, 2);
}

// A queue whose workers did not start: waiters, sleeping ones included, run the work themselves.
TEST(JobQueue, WaitersRunTheJobsOfAQueueWithoutWorkers)
{
    JobQueue queue(0, 65536, -1, "Test", "Worker");
    EXPECT_EQ(0, queue.GetWorkerCount());
    ParallelFor run(10);
    const JobFence first =
        queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &run, 10, &ParallelFor::Completion, JobFence(), JobQueue::kScheduleQueued);
    std::atomic<int> counter{0};
    const JobFence second = queue.ScheduleJobDepends(&Increment, &counter, first, JobQueue::kScheduleQueued);
    queue.WaitForJobGroup(second.group, second.tag, JobQueue::kWaitSleep);
    EXPECT_TRUE(run.EveryIndexOnce());
    EXPECT_EQ(1, counter.load());
    // What is left are the queue's references to the two groups the waiter started.
    int dropped = 0;
    while (queue.ExecuteOneJob())
        ++dropped;
    EXPECT_EQ(2, dropped);
    EXPECT_EQ(1, counter.load());
    EXPECT_EQ(1, run.completions.load());
}

// Many threads schedule small groups with and without completion functions, so that records
// come back from the free list for new groups while the threads that ran the old ones are
// still finishing. Each completion runs once, after all of its own group's jobs.
TEST(JobQueue, CompletionsRunOncePerGroupWhileRecordsAreRecycled)
{
    JobQueue queue(3, 65536, -1, "Test", "Worker");
    const int schedulers = std::max(2u, std::thread::hardware_concurrency());
    const int groupsWithCompletion = 10000;
    const int rounds = (groupsWithCompletion + 2 * schedulers - 1) / (2 * schedulers);
    std::atomic<int> completions{0};
    std::atomic<int> expected{0};
    std::atomic<int> early{0};
    std::atomic<int> repeated{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < schedulers; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round)
            {
                ParallelFor with[2] = {ParallelFor(2), ParallelFor(2)};
                ParallelFor without[2] = {ParallelFor(2), ParallelFor(2)};
                JobFence fences[4];
                for (int i = 0; i < 2; ++i)
                {
                    const JobQueue::ScheduleMode mode = (round + t + i) % 2 ? JobQueue::kScheduleNow : JobQueue::kScheduleQueued;
                    fences[2 * i] = queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &without[i], 2, nullptr, JobFence(), mode);
                    fences[2 * i + 1] =
                        queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &with[i], 2, &ParallelFor::Completion, JobFence(), mode);
                }
                for (const JobFence& fence : fences)
                    queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitRunJobs);
                for (const ParallelFor& run : with)
                {
                    expected.fetch_add(1);
                    completions.fetch_add(run.completions.load());
                    early.fetch_add(run.completedAfter.load() != 2);
                    repeated.fetch_add(run.completions.load() > 1);
                }
                for (const ParallelFor& run : without)
                    completions.fetch_add(run.completions.load());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(expected.load(), completions.load());
    EXPECT_EQ(0, early.load());
    EXPECT_EQ(0, repeated.load());
}

// Lowering the allowed number parks the workers above it without stopping their threads;
// raising it brings them back.
TEST(JobQueue, AllowedWorkerCountLimitsTheRunningWorkers)
{
    struct Concurrency
    {
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        static void Iteration(void* self, unsigned)
        {
            Concurrency* concurrency = static_cast<Concurrency*>(self);
            const int now = concurrency->running.fetch_add(1) + 1;
            int most = concurrency->most.load();
            while (now > most && !concurrency->most.compare_exchange_weak(most, now))
            {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            concurrency->running.fetch_sub(1);
        }
    };

    EXPECT_EQ(0, WorkerThreadCountOnceAt("Allowed", 0));
    {
        JobQueue queue(4, 65536, -1, "Allowed", "Worker");
        EXPECT_EQ(4, queue.GetAllowedWorkerCount());
        const int32_t clamped[][2] = {{0, 1}, {-3, 1}, {9, 4}, {3, 3}};
        for (const auto& c : clamped)
        {
            queue.SetAllowedWorkerCount(c[0]);
            EXPECT_EQ(c[1], queue.GetAllowedWorkerCount()) << c[0];
        }

        for (int allowed : {1, 2})
        {
            queue.SetAllowedWorkerCount(allowed);
            // Workers that were already past their check finish what they hold first.
            while (queue.GetActiveWorkerCount() > allowed)
                std::this_thread::yield();
            Concurrency concurrency;
            const JobFence fence =
                queue.ScheduleJobForEachDepends(&Concurrency::Iteration, &concurrency, 64, nullptr, JobFence(), JobQueue::kScheduleQueued);
            // The sleeping waiter runs no job itself, and at least one worker is always allowed.
            queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitSleep);
            EXPECT_GE(concurrency.most.load(), 1);
            EXPECT_LE(concurrency.most.load(), allowed);
            EXPECT_EQ(4, WorkerThreadCountOnceAt("Allowed", 4));
        }

        queue.SetAllowedWorkerCount(4);
        Gate gate;
        std::vector<JobFence> fences;
        for (int i = 0; i < 4; ++i)
            fences.push_back(queue.ScheduleJobDepends(&Gate::Wait, &gate, JobFence(), JobQueue::kScheduleNow));
        gate.WaitUntilEntered(4);
        gate.open.store(true);
        for (const JobFence& fence : fences)
            queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitRunJobs);

        // Shutting down wakes parked workers too.
        queue.SetAllowedWorkerCount(1);
        std::atomic<int> counter{0};
        const JobFence last = queue.ScheduleJobForEachDepends([](void* self, unsigned) { static_cast<std::atomic<int>*>(self)->fetch_add(1); },
                                                              &counter,
                                                              16,
                                                              nullptr,
                                                              JobFence(),
                                                              JobQueue::kScheduleQueued);
        queue.WaitForJobGroup(last.group, last.tag, JobQueue::kWaitSleep);
        EXPECT_EQ(16, counter.load());
    }
    EXPECT_EQ(0, WorkerThreadCountOnceAt("Allowed", 0));
}

// A stopping shutdown drops what has not run: a parallel for whose jobs are ready, a job that
// waits for it, and a queued group. Nothing of it runs, not even the completion, every fence of
// it tests as done, and every record goes back: the label's allocations return to their count
// from before the queue.
TEST(JobQueue, AStoppingShutdownDropsUnrunWorkAndGivesBackItsRecords)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    const int32_t before = allocator->GetNumberOfAllocations();
    {
        JobQueue queue(0, 65536, -1, "Test", "Worker");
        ParallelFor run(4);
        std::atomic<int> counter{0};
        const JobFence ready =
            queue.ScheduleJobForEachDepends(&ParallelFor::Iteration, &run, 4, &ParallelFor::Completion, JobFence(), JobQueue::kScheduleNow);
        const JobFence waiting = queue.ScheduleJobDepends(&Increment, &counter, ready, JobQueue::kScheduleNow);
        const JobFence queued = queue.ScheduleJobDepends(&Increment, &counter, JobFence(), JobQueue::kScheduleQueued);
        EXPECT_FALSE(JobQueue::IsFenceDone(ready));
        EXPECT_FALSE(JobQueue::IsFenceDone(waiting));
        queue.Shutdown(JobQueue::kShutdownStop);
        for (const JobFence& fence : {ready, waiting, queued})
            EXPECT_TRUE(JobQueue::IsFenceDone(fence));
        EXPECT_EQ(0, run.finished.load());
        EXPECT_EQ(0, run.completions.load());
        EXPECT_EQ(0, counter.load());
    }
    EXPECT_EQ(before, allocator->GetNumberOfAllocations());
}
