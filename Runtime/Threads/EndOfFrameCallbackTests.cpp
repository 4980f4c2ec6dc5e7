/*
 * Checks in which frame a callback runs, using local queues so that a test decides when a frame
 * ends, and the process's own queues in the last test. Journals record the order of runs on one
 * thread, while atomic counters show that callbacks scheduled from several threads run exactly
 * once.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Threads/EndOfFrameCallback.h"

namespace
{
// Appends its name to a journal each time it runs; may schedule itself again while running.
class JournalCallback : public EndOfFrameCallback
{
public:
    JournalCallback(std::string name, std::vector<std::string>& journal)
        : m_Name(std::move(name))
        , m_Journal(journal)
    {
    }

    void Run() override
    {
        m_Journal.push_back(m_Name);
        // The repeat count bounds the rescheduling: a callback that always queued itself for this
        // frame would keep RunAll from ever returning.
        if (queues != nullptr && repeats > 0)
        {
            --repeats;
            queues->Schedule(this, rescheduleForNextFrame);
        }
    }

    EndOfFrameQueues* queues = nullptr;
    int repeats = 0;
    bool rescheduleForNextFrame = false;

private:
    std::string m_Name;
    std::vector<std::string>& m_Journal;
};

class CountingCallback : public EndOfFrameCallback
{
public:
    // Relaxed is enough, because the threaded test reads the count only after joining the thread
    // that ran the callbacks.
    void Run() override { runs.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> runs{0};
};
}

TEST(EndOfFrameCallback, RunsAtTheEndOfThisOrOfTheNextFrame)
{
    std::vector<std::string> journal;
    JournalCallback now("now", journal), next("next", journal), later("later", journal);
    EndOfFrameQueues queues;
    // Queue 0 is current, so this goes to queue 1. The first run flips the index to 1, and "later"
    // then goes to queue 0, which the third run empties.
    queues.Schedule(&next, true);
    queues.Schedule(&now, false);

    queues.RunAll();
    EXPECT_EQ((std::vector<std::string>{"now"}), journal);
    // Scheduled for the next frame during the frame that the first run ended.
    queues.Schedule(&later, true);
    queues.RunAll();
    EXPECT_EQ((std::vector<std::string>{"now", "next"}), journal);
    queues.RunAll();
    EXPECT_EQ((std::vector<std::string>{"now", "next", "later"}), journal);
    queues.RunAll();
    EXPECT_EQ(3u, journal.size());
}

TEST(EndOfFrameCallback, RescheduledDuringTheRunForThisFrameRunsInTheSamePass)
{
    std::vector<std::string> journal;
    EndOfFrameQueues queues;
    // Declared after the queues, so these are destroyed first; the repeat counts make sure nothing
    // is still queued when the queues' destructor runs.
    JournalCallback again("again", journal), wait("wait", journal);
    again.queues = wait.queues = &queues;
    again.repeats = 2;
    wait.repeats = 1;
    wait.rescheduleForNextFrame = true;
    queues.Schedule(&again, false);
    queues.Schedule(&wait, false);

    queues.RunAll();
    // "again" requeues itself behind "wait", then once more, and the same pass drains both; "wait"
    // went into the other queue and appears in the second run.
    EXPECT_EQ((std::vector<std::string>{"again", "wait", "again", "again"}), journal);
    queues.RunAll();
    EXPECT_EQ((std::vector<std::string>{"again", "wait", "again", "again", "wait"}), journal);
}

TEST(EndOfFrameCallback, DestroyingTheQueuesRunsBothOfThem)
{
    CountingCallback now, next;
    {
        EndOfFrameQueues queues;
        queues.Schedule(&now, false);
        queues.Schedule(&next, true);
    }
    EXPECT_EQ(1, now.runs.load());
    EXPECT_EQ(1, next.runs.load());
}

TEST(EndOfFrameCallback, CallbacksScheduledFromManyThreadsEachRunOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // Sized once at construction, since the atomic member makes the elements impossible to copy or
    // move.
    std::vector<CountingCallback> callbacks(kThreads * kPerThread);
    EndOfFrameQueues queues;
    std::atomic<bool> producing{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Threads use disjoint ranges (t = 1, i = 5 is callback 2005), and odd indices go to
            // the next frame.
            for (int i = 0; i < kPerThread; ++i)
                queues.Schedule(&callbacks[t * kPerThread + i], (i & 1) != 0);
        });
    // Frames end on this thread while the others schedule.
    std::thread frames([&] {
        while (producing.load())
            queues.RunAll();
    });
    for (std::thread& thread : threads)
        thread.join();
    // Cleared only after the producers are joined, so frames keep ending throughout the
    // scheduling.
    producing.store(false);
    frames.join();
    // Either queue may still hold callbacks, and one run empties only the current one.
    queues.RunAll();
    queues.RunAll();
    for (const CountingCallback& callback : callbacks)
        ASSERT_EQ(1, callback.runs.load());
}

TEST(EndOfFrameCallback, TheProcessQueuesRunAtTheProcessFrameEnds)
{
    CountingCallback now, next;
    EndOfFrameCallback::Schedule(&now, false);
    EndOfFrameCallback::Schedule(&next, true);
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(1, now.runs.load());
    // This also needs the process's queues to exist: without them Schedule would have run the
    // callback at once.
    EXPECT_EQ(0, next.runs.load());
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(1, next.runs.load());
}
