#include "Platform/UIKit/RunLoop.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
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
