#include "Platform/UIKit/RunLoop.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Host/Host.h"

namespace
{
// Each test starts from an empty main loop on the clock it asks for.
class RunLoopTest : public ::testing::Test
{
protected:
    void UseClock(HostClockKind kind)
    {
        HostSetClockKind(kind);
        RunLoop::Main().Reset();
    }
    void SetUp() override { UseClock(HostClockKind::kVirtual); }
    void TearDown() override { UseClock(HostClockKind::kReal); }

    RunLoop& loop = RunLoop::Main();
    std::string trace;
};
}

TEST_F(RunLoopTest, BlocksRunInOrderAfterTheCurrentCallback)
{
    loop.Schedule([&] {
        trace += "a";
        loop.Schedule([&] { trace += "c"; });
        trace += "A";
    });
    loop.Schedule([&] { trace += "b"; });
    // A block that schedules itself runs once per pass, so delayed calls still get their turn.
    int again = 0;
    std::function<void()> self = [&] {
        if (++again < 100)
            loop.Schedule(self);
    };
    loop.Schedule(self);
    loop.PerformAfterDelay(nullptr, 0.0, [&] { trace += "d"; });
    EXPECT_TRUE(loop.AcceptInputOnce(0.0));
    EXPECT_EQ(trace, "aAbd");
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(loop.AcceptInputOnce(0.0));
    EXPECT_EQ(trace, "aAbdc");
}

TEST_F(RunLoopTest, DelayedCallsRunInTimeOrderAndAreCancelledByOwner)
{
    int ownerA = 0;
    int ownerB = 0;
    loop.PerformAfterDelay(&ownerA, 2.0, [&] { trace += "2"; });
    loop.PerformAfterDelay(&ownerB, 1.0, [&] { trace += "1"; });
    loop.PerformAfterDelay(&ownerA, 3.0, [&] { trace += "3"; });
    loop.PerformAfterDelay(&ownerB, 1.0, [&] { trace += "1b"; });
    EXPECT_EQ(loop.PendingPerformRequests(&ownerA), 2);
    // A null owner cancels nothing.
    EXPECT_EQ(loop.CancelPerformRequests(nullptr), 0);

    EXPECT_TRUE(loop.RunUntil([&] { return trace.size() >= 4; }));
    EXPECT_EQ(trace, "11b2");
    EXPECT_DOUBLE_EQ(RunLoop::Now(), 2.0);
    EXPECT_EQ(loop.CancelPerformRequests(&ownerA), 1);
    EXPECT_EQ(loop.CancelPerformRequests(&ownerA), 0);
    EXPECT_FALSE(loop.HasWork());
    // Nothing left and no timeout: RunUntil returns what done() says.
    EXPECT_FALSE(loop.RunUntil([] { return false; }));
    EXPECT_EQ(trace, "11b2");
}

TEST_F(RunLoopTest, TimersRepeatOnTheHostClockAndSkipMissedSlots)
{
    std::vector<double> fired;
    RunLoopTimerId timer = loop.AddTimer(0.5, 0.25, [&] { fired.push_back(RunLoop::Now()); });
    ASSERT_NE(timer, 0u);
    loop.RunUntil([&] { return fired.size() == 3; });
    EXPECT_EQ(fired, (std::vector<double>{0.5, 0.75, 1.0}));
    // Behind by several slots: it fires once and goes on from the next slot after now.
    HostClockAdvanceTo(2.1);
    fired.clear();
    loop.AcceptInputOnce(0.0);
    loop.AcceptInputOnce(10.0);
    EXPECT_EQ(fired, (std::vector<double>{2.1, 2.25}));

    EXPECT_TRUE(loop.SetTimerFireTime(timer, 5.0));
    fired.clear();
    loop.AcceptInputOnce(10.0);
    EXPECT_EQ(fired, (std::vector<double>{5.0}));

    // A timer may remove itself from its own block.
    int count = 0;
    RunLoopTimerId self = 0;
    self = loop.AddTimer(6.0, 1.0, [&] {
        ++count;
        EXPECT_TRUE(loop.RemoveTimer(self));
    });
    EXPECT_TRUE(loop.RemoveTimer(timer));
    EXPECT_FALSE(loop.RemoveTimer(timer));
    EXPECT_FALSE(loop.SetTimerFireTime(timer, 1.0));
    loop.RunUntil([] { return false; });
    EXPECT_EQ(count, 1);
}

TEST_F(RunLoopTest, LoopsNestAndTimeOutOnTheVirtualClock)
{
    bool inner = false;
    bool outerDone = false;
    loop.Schedule([&] {
        // The nested loop runs the items that come due meanwhile, the outer one waits for it.
        loop.PerformAfterDelay(nullptr, 1.0, [&] { inner = true; });
        EXPECT_TRUE(loop.RunUntil([&] { return inner; }));
        trace += "nested";
        EXPECT_FALSE(loop.RunUntil([] { return false; }, 0.5));
        outerDone = true;
    });
    EXPECT_TRUE(loop.RunUntil([&] { return outerDone; }));
    EXPECT_EQ(trace, "nested");
    EXPECT_DOUBLE_EQ(RunLoop::Now(), 1.5);
}

TEST_F(RunLoopTest, RealClockWaitsAreBoundedAndWokenByOtherThreads)
{
    UseClock(HostClockKind::kReal);
    const double start = RunLoop::Now();
    EXPECT_FALSE(loop.AcceptInputOnce(0.05));
    EXPECT_GE(RunLoop::Now() - start, 0.04);

    bool ran = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Schedule([&] { ran = true; });
    });
    EXPECT_TRUE(loop.AcceptInputOnce(30.0));
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(RunLoop::Now() - start, 20.0);

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Stop();
    });
    loop.AddTimer(RunLoop::Now() + 1000.0, 0.0, [] {});
    loop.Run();
    stopper.join();
    EXPECT_TRUE(loop.IsStopped());
    EXPECT_LT(RunLoop::Now() - start, 20.0);
}

namespace
{
// An input source that counts its calls; its Wait blocks until Wake (or returns at once when
// told), and each Poll or Wait may report input.
class FakeInputSource : public RunLoopInputSource
{
public:
    bool Poll() override
    {
        ++polls;
        return pollInput > 0 && pollInput-- > 0;
    }
    bool Wait(double seconds) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        waits.push_back(seconds);
        // Bounded, so that a missing wake fails the test instead of hanging it.
        if (blockInWait)
            woken.wait_for(lock, std::chrono::seconds(30), [this] { return wakes > 0; });
        return waitInput;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        woken.notify_all();
    }

    int polls = 0;
    int pollInput = 0;
    bool waitInput = false;
    bool blockInWait = false;
    int wakes = 0;
    std::vector<double> waits;
    std::mutex mutex;
    std::condition_variable woken;
};

class RunLoopInputSourceTest : public RunLoopTest
{
protected:
    void SetUp() override
    {
        RunLoopTest::SetUp();
        loop.SetInputSource(&source);
    }
    void TearDown() override
    {
        loop.SetInputSource(nullptr);
        RunLoopTest::TearDown();
    }
    FakeInputSource source;
};
}

TEST_F(RunLoopInputSourceTest, TheSourceIsPolledEveryPassAndNeverWaitedInOnTheVirtualClock)
{
    EXPECT_EQ(&source, loop.GetInputSource());
    // Input found by a poll counts as work: the pass returns true without waiting.
    source.pollInput = 1;
    EXPECT_TRUE(loop.AcceptInputOnce(5.0));
    EXPECT_EQ(1, source.polls);
    EXPECT_DOUBLE_EQ(0.0, RunLoop::Now());
    // Idle: polled, the clock moves on to the timer, polled again in the pass that runs it.
    bool fired = false;
    loop.AddTimer(2.0, 0.0, [&] { fired = true; });
    EXPECT_TRUE(loop.AcceptInputOnce(5.0));
    EXPECT_TRUE(fired);
    EXPECT_EQ(3, source.polls);
    EXPECT_TRUE(source.waits.empty());
    EXPECT_DOUBLE_EQ(2.0, RunLoop::Now());
    // Reset keeps the source.
    loop.Reset();
    EXPECT_EQ(&source, loop.GetInputSource());
}

TEST_F(RunLoopInputSourceTest, AnIdleRealClockLoopWaitsInTheSourceUntilTheNextItem)
{
    UseClock(HostClockKind::kReal);
    // The wait is bounded by the next timer and by the caller's limit.
    loop.AddTimer(RunLoop::Now() + 1000.0, 0.0, [] {});
    EXPECT_FALSE(loop.AcceptInputOnce(0.5));
    ASSERT_EQ(1u, source.waits.size());
    EXPECT_LE(source.waits[0], 0.5);
    EXPECT_GT(source.waits[0], 0.25);
    // Input handled in the wait counts, and what became due runs in the same call.
    source.waitInput = true;
    bool ran = false;
    const double due = RunLoop::Now() + 0.001;
    loop.AddTimer(due, 0.0, [&] { ran = true; });
    while (RunLoop::Now() < due)
        std::this_thread::yield();
    EXPECT_TRUE(loop.AcceptInputOnce(10.0));
    EXPECT_TRUE(ran);
    // A block scheduled from another thread wakes the wait through the source.
    source.waitInput = false;
    source.blockInWait = true;
    source.wakes = 0;
    const size_t before = source.waits.size();
    std::thread poster([&] {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(source.mutex);
                if (source.waits.size() > before)
                    break;
            }
            std::this_thread::yield();
        }
        loop.Schedule([&] { trace += "posted"; });
    });
    EXPECT_TRUE(loop.AcceptInputOnce(30.0));
    poster.join();
    EXPECT_EQ("posted", trace);
    EXPECT_GE(source.wakes, 1);
}
