/*
 * Checks the order, draining, destruction and delay of BackgroundJobQueue callbacks with small
 * records passed as user data. Each callback writes its number into a shared CallbackLog, and the
 * tests compare the whole sequence. The test thread plays the main thread by calling
 * ExecuteMainThreadJobs itself.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/Jobs/BackgroundJobQueue.h"

namespace
{
struct CallbackLog
{
    // Needed just by callbacks that post further ones; the delay test leaves it null.
    BackgroundJobQueue* queue = nullptr;
    std::mutex mutex;
    std::vector<int> calls;
    void Add(int value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(value);
    }
};

struct Post
{
    // The queue gets a bare pointer to this record, so it must stay alive until its callback has
    // run or been dropped.
    CallbackLog* log;
    int value;
    static void Run(void* self)
    {
        Post* post = static_cast<Post*>(self);
        post->log->Add(post->value);
    }
    // A background job that posts Run for the main thread.
    static void PostFromBackground(void* self)
    {
        Post* post = static_cast<Post*>(self);
        post->log->queue->ScheduleMainThreadJob(&Post::Run, post);
    }
};

struct Chained
{
    CallbackLog* log;
    Post second;
    static void Run(void* self)
    {
        Chained* chained = static_cast<Chained*>(self);
        // Logs before posting, so 1 precedes the 2 that the second callback adds.
        chained->log->Add(1);
        chained->log->queue->ScheduleMainThreadJob(&Post::Run, &chained->second);
    }
};

void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}
}

TEST(BackgroundJobQueue, CallbacksRunOnTheMainThreadInPostingOrder)
{
    BackgroundJobQueue queue;
    CallbackLog log;
    log.queue = &queue;
    Post fromJob{&log, 1};
    JobFence fence = queue.ScheduleJob(&Post::PostFromBackground, &fromJob);
    // Without this wait the worker could post its callback after the two below, and the expected
    // 1, 2, 3 would not be certain.
    queue.GetJobQueue().WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitSleep);
    Post direct{&log, 2}, later{&log, 3};
    queue.ScheduleMainThreadJob(&Post::Run, &direct);
    queue.ScheduleMainThreadJob(&Post::Run, &later);
    EXPECT_TRUE(log.calls.empty());
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), log.calls);
    // A second drain adds nothing: each posting runs once.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(3u, log.calls.size());
}

TEST(BackgroundJobQueue, ACallbackPostedDuringTheDrainRunsInTheSameDrain)
{
    BackgroundJobQueue queue;
    CallbackLog log;
    log.queue = &queue;
    Chained chained{&log, Post{&log, 2}};
    queue.ScheduleMainThreadJob(&Chained::Run, &chained);
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{1, 2}), log.calls);
}

TEST(BackgroundJobQueue, DestructionRunsScheduledJobsAndDropsQueuedCallbacks)
{
    CallbackLog log;
    // Lives outside the inner scope because jobs may still increment it while the queue's
    // destructor finishes them.
    std::atomic<int> counter{0};
    {
        BackgroundJobQueue queue;
        log.queue = &queue;
        for (int i = 0; i < 64; ++i)
            queue.ScheduleJob(&Increment, &counter);
        Post dropped{&log, 1};
        queue.ScheduleMainThreadJob(&Post::Run, &dropped);
        // Posting the same record twice takes two separate nodes, and neither may reach the log.
        queue.ScheduleMainThreadJob(&Post::Run, &dropped);
    }
    EXPECT_EQ(64, counter.load());
    EXPECT_TRUE(log.calls.empty());
}

// A delayed callback waits for its time: drains before it leave it waiting (the 30 s one), the
// first drain after runs it behind the callbacks queued meanwhile; callbacks due together keep
// their order. Only the sleep's lower bound is relied on, so a slow machine cannot break it.
TEST(BackgroundJobQueue, ADelayedCallbackRunsAtTheFirstDrainAfterItsDelay)
{
    BackgroundJobQueue queue;
    CallbackLog log;
    Post soon{&log, 1}, alsoSoon{&log, 2}, later{&log, 3}, direct{&log, 4};
    queue.ScheduleMainThreadJobAfter(0.02, &Post::Run, &soon);
    // Posted between the two short ones, so the drain must skip over it without upsetting their
    // order. It is still waiting when the queue is destroyed, and its callback never runs.
    queue.ScheduleMainThreadJobAfter(30.0, &Post::Run, &later);
    queue.ScheduleMainThreadJobAfter(0.02, &Post::Run, &alsoSoon);
    // 40 ms exceeds the 20 ms delay, so both short callbacks are due by the drain.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    queue.ScheduleMainThreadJob(&Post::Run, &direct);
    queue.ExecuteMainThreadJobs();
    // The direct callback was already in the queue when the drain moved the due ones in behind it,
    // hence 4 before 1 and 2.
    EXPECT_EQ((std::vector<int>{4, 1, 2}), log.calls);
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{4, 1, 2}), log.calls);
}
