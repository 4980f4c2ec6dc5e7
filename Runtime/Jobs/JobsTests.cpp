/*
 * Runs the public scheduling functions, fences and batchers against real worker threads. The
 * fixture starts the job system for a test and takes it down afterwards, while the
 * JobSystemLifetime tests need it absent when they begin. Jobs get raw pointers to atomics or to a
 * Sequence on the test's stack, so a test that schedules jobs waits for their fences before those
 * objects leave scope, then compares the totals.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
// Runs every test with the whole job system up, as the engine has it.
class JobSystem : public testing::Test
{
protected:
    void SetUp() override
    {
        // A job system left over from an earlier test fails here, and a fatal failure in SetUp
        // keeps the test body from running.
        ASSERT_FALSE(JobSystemExists());
        InitializeJobSystem();
    }
    void TearDown() override
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
};

void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// Shows whether Second ran after First had finished: secondSawFirst becomes 1 if so, 0 if Second
// ran too early, and stays -1 if it never ran.
struct Sequence
{
    std::atomic<int> first{0};
    std::atomic<int> secondSawFirst{-1};
    static void First(void* self)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        static_cast<Sequence*>(self)->first.store(1);
    }
    static void Second(void* self)
    {
        Sequence* sequence = static_cast<Sequence*>(self);
        sequence->secondSawFirst.store(sequence->first.load());
    }
};

// Indexes 0 to n - 1 add up to n * (n - 1) / 2, so an index above 0 that is skipped or run twice
// changes the total.
void AddIndex(void* sum, unsigned index)
{
    static_cast<std::atomic<int>*>(sum)->fetch_add(int(index));
}
}

TEST(JobSystemLifetime, FencesAreDoneWithoutAJobSystem)
{
    ASSERT_FALSE(JobSystemExists());
    EXPECT_TRUE(IsJobFenceDone(JobFence()));
    EXPECT_EQ(0, GetJobWorkerCount());
    EXPECT_FALSE(ExecuteJobQueueJob());
    EXPECT_EQ(nullptr, GetBackgroundJobQueue());
    EXPECT_EQ(nullptr, GetGlobalJobBatcher());
}

// A process that exits with the job system up stops its workers before the statics made before
// the start are destroyed (the boot configuration the workers read is one): a handler registered
// before the start runs after the workers' stop.
TEST(JobSystemLifetimeDeathTest, ExitStopsTheWorkersBeforeEarlierStaticsAreDestroyed)
{
    // exit runs handlers in reverse order of registration, so this one runs after any that
    // InitializeJobSystem registers. Its _exit replaces status 2 with 0 when the job system still
    // exists without workers, and with 1 otherwise. _exit(3) runs no handlers, so that status gets
    // through.
    EXPECT_EXIT(
        {
            std::atexit([] { _exit(JobSystemExists() && GetJobQueue().GetWorkerCount() == 0 ? 0 : 1); });
            InitializeJobSystem();
            if (GetJobQueue().GetWorkerCount() == 0)
                _exit(3); // nothing to stop: the check would prove nothing
            std::exit(2);
        },
        testing::ExitedWithCode(0),
        "");
}

TEST_F(JobSystem, StartsTheMainAndBackgroundWorkers)
{
    const int expected = JobQueue::CalculateWorkerCount(-1, GetProcessorCount());
    EXPECT_EQ(expected, GetJobWorkerCount());
    EXPECT_EQ("Job.Worker 0", std::string(GetJobQueue().GetWorkerThread(0).GetName().c_str()));
    JobQueue& background = GetBackgroundJobQueue()->GetJobQueue();
    // Fatal on a mismatch, since the loop asks for workers 0 to 15 by index.
    ASSERT_EQ(16, background.GetWorkerCount());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ("Background Job.Worker " + std::to_string(i), std::string(background.GetWorkerThread(i).GetName().c_str()));
        EXPECT_EQ(0, background.GetWorkerThread(i).GetPriority());
        EXPECT_EQ(32u * 1024u, background.GetWorkerThread(i).GetTempStackSize());
    }
    ASSERT_NE(nullptr, GetGlobalJobBatcher());
    EXPECT_EQ(JobBatcher::kNoBatchLimit, GetGlobalJobBatcher()->GetBatchLimit());
}

TEST_F(JobSystem, SchedulingOverAFenceCompletesItsOldJobFirst)
{
    Sequence sequence;
    JobFence fence;
    ScheduleSingleJob(fence, &Sequence::First, &sequence);
    // Without the default dependency, only the wait for the fence's old job puts Second after
    // First.
    ScheduleSingleJob(fence, &Sequence::Second, &sequence, kJobScheduleNow | kJobScheduleNoDefaultDependency);
    CompleteJobFence(fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(1, sequence.secondSawFirst.load());
    EXPECT_TRUE(IsJobFenceDone(fence));
}

TEST_F(JobSystem, ListsParallelForsAndDependenciesComplete)
{
    std::atomic<int> a{0}, b{0}, sum{0};
    // The list, the loop and the last job form a chain, with single outside it. The list adds 2 to
    // a; b gets 1 each from the list, single and after; the loop adds 0 to 99, which is 4950.
    const JobListEntry list[3] = {{&Increment, &a}, {&Increment, &b}, {&Increment, &a}};
    JobFence listFence;
    ScheduleJobList(listFence, list, 3, JobFence());
    JobFence loop;
    ScheduleParallelForJobAfter(loop, &AddIndex, &sum, 100, nullptr, listFence);
    JobFence single = ScheduleSingleJobReturningFence(&Increment, &b);
    JobFence after;
    ScheduleSingleJobAfter(after, &Increment, &b, loop);

    const JobFence fences[4] = {listFence, loop, single, after};
    // Takes the fences as const copies, so after is still set below until CompleteJobFenceIfSet
    // clears it.
    CompleteJobFences(fences, 4);
    for (const JobFence& fence : fences)
        EXPECT_TRUE(IsJobFenceDone(fence));
    EXPECT_EQ(2, a.load());
    EXPECT_EQ(3, b.load());
    EXPECT_EQ(4950, sum.load());

    JobFence empty;
    ScheduleJobList(empty, list, 0, JobFence());
    EXPECT_TRUE(empty.IsEmpty());
    WaitForJobFence(after);
    EXPECT_FALSE(after.IsEmpty());
    CompleteJobFenceIfSet(after);
    EXPECT_TRUE(after.IsEmpty());
    while (ExecuteJobQueueJob())
    {
    }
}

TEST_F(JobSystem, ManualFenceHoldsBackItsDependents)
{
    JobFence manual = CreateManualJobFence();
    std::atomic<int> counter{0};
    JobFence dependent;
    ScheduleSingleJobAfter(dependent, &Increment, &counter, manual);
    // Cannot race with the workers: the dependent job waits for a fence that only this thread
    // completes.
    EXPECT_FALSE(IsJobFenceDone(dependent));
    EXPECT_TRUE(CompleteManualJobFence(manual));
    EXPECT_TRUE(manual.IsEmpty());
    CompleteJobFence(dependent, JobQueue::kWaitSleep);
    EXPECT_EQ(1, counter.load());
}

TEST_F(JobSystem, BatcherSubmitsAtTheWorkerCountLimit)
{
    const int workers = GetJobWorkerCount();
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(workers);
    {
        JobBatcher batcher(0, JobBatcher::kBatchLimitWorkerCount);
        EXPECT_EQ(workers, batcher.GetBatchLimit());
        // One job short of the limit stays pending and the next submits the batch: with 7 workers,
        // 6 are pending and the 7th brings the count to 0.
        for (int i = 0; i + 1 < workers; ++i)
            batcher.ScheduleJob(fences[i], &Increment, &counter, JobFence());
        EXPECT_EQ(workers - 1, batcher.GetPendingJobCount());
        batcher.ScheduleJob(fences[workers - 1], &Increment, &counter, JobFence());
        EXPECT_EQ(0, batcher.GetPendingJobCount());
    }
    for (JobFence& fence : fences)
        CompleteJobFence(fence);
    EXPECT_EQ(workers, counter.load());
}

TEST_F(JobSystem, BatcherHoldsJobsUntilSubmittedAndCombinesFences)
{
    JobBatcher& batcher = *GetGlobalJobBatcher();
    std::atomic<int> counter{0}, sum{0};
    JobFence first, loop;
    batcher.ScheduleJob(first, &Increment, &counter, JobFence());
    batcher.ScheduleParallelForJob(loop, &AddIndex, &sum, 10, nullptr, first);
    // Each index of the loop counts as a job: 1 + 10.
    EXPECT_EQ(11, batcher.GetPendingJobCount());
    // Gives the workers time to run the jobs, had they been submitted.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, counter.load());

    // Equal fences need no new job: the result is that fence itself and the batch stays pending.
    // Combining two different fences, further down, submits it.
    const JobFence same[3] = {first, first, first};
    JobFence combined;
    batcher.CombineDependencies(combined, same, 3, kMemTempJobAlloc);
    EXPECT_EQ(first, combined);
    EXPECT_EQ(11, batcher.GetPendingJobCount());
    batcher.CombineDependencies(combined, same, 0, kMemTempJobAlloc);
    EXPECT_TRUE(combined.IsEmpty());

    const JobFence both[2] = {first, loop};
    batcher.CombineDependencies(combined, both, 2, kMemTempJobAlloc);
    EXPECT_EQ(0, batcher.GetPendingJobCount());
    CompleteJobFence(combined);
    EXPECT_TRUE(IsJobFenceDone(first));
    EXPECT_TRUE(IsJobFenceDone(loop));
    EXPECT_EQ(1, counter.load());
    EXPECT_EQ(45, sum.load());
}

TEST_F(JobSystem, RangesUseTheMainQueueWorkers)
{
    JobRange ranges[16];
    // CalculateJobCount must predict how many ranges the split makes for the same arguments.
    const int32_t count = SplitWorkIntoJobRanges(ranges, 1000, 1);
    EXPECT_EQ(count, CalculateJobCount(1000, 1));
    EXPECT_LE(CalculateJobCountLimitedByWorkers(1000, 1), GetJobWorkerCount());
    EXPECT_GE(CalculateJobCountLimitedByWorkers(1000, 1), 1);
}
