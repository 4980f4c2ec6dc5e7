/*
 * Checks on which refresh boundaries a display link fires, by running the main loop on the virtual
 * clock and recording the time and timestamp of every tick. Since that clock makes the times
 * repeatable, they are compared with exact multiples of 1/60 second. The tests cover the rate
 * arithmetic, a change of rate, overrunning ticks, pausing and invalidation, and the layout done
 * before a tick. The loop and the clock are shared by the process, so the fixture resets both
 * around each test.
 */
#include "Platform/UIKit/DisplayLink.h"
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/Window.h"

namespace
{
// Only the rate is replaced, so the expected times do not depend on the current device's own rate.
DeviceProfile ProfileWithRate(int rate)
{
    DeviceProfile profile = CurrentDeviceProfile();
    profile.maximumFramesPerSecond = rate;
    return profile;
}

// Each test runs on the virtual clock from an empty main loop, with a 60 Hz screen.
class DisplayLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        HostSetClockKind(HostClockKind::kReal);
    }

    // A link whose ticks record their times, running the extra work given.
    std::shared_ptr<CADisplayLink> MakeLink(std::function<void(CADisplayLink&)> work = nullptr)
    {
        // The target holds the fixture by pointer; the links are locals of the tests and are gone
        // before the vectors are. The time is noted before the extra work, so work that moves the
        // clock does not change its own tick's entry.
        auto link = CADisplayLink::DisplayLinkWithTarget(
            [this, work](CADisplayLink& l) {
                times.push_back(RunLoop::Now());
                stamps.push_back(l.GetTimestamp());
                if (work)
                    work(l);
            },
            screen);
        return link;
    }
    void RunFor(double seconds)
    {
        // The condition is never met, so it is not what ends the run; the time limit is.
        RunLoop::Main().RunUntil([] { return false; }, seconds);
    }

    UIScreen screen{ProfileWithRate(60)};
    std::vector<double> times;
    std::vector<double> stamps;
};
}

TEST(DisplayLinkInterval, IsTheRoundedRatioOfTheMaximumToTheRate)
{
    struct Case
    {
        // 24 on 60 is 2.5 and rounds to 3; 45 on 120 is 2.67 and also gives 3. 120 on 60 is 0.5
        // and gives 1, while 0 and -1 take the fallback of 1.
        int fps, maximum, interval;
    } cases[] = {{120, 60, 1}, {60, 60, 1}, {30, 60, 2}, {40, 60, 2}, {24, 60, 3}, {45, 120, 3}, {20, 60, 3}, {0, 60, 1}, {-1, 60, 1}, {1, 60, 60}};
    for (const Case& c : cases)
        EXPECT_EQ(c.interval, CADisplayLink::FrameIntervalFor(c.fps, c.maximum)) << c.fps << " on " << c.maximum;
}

TEST_F(DisplayLinkTest, TicksFallOnTheChosenBoundaries)
{
    auto link = MakeLink();
    link->SetPreferredFramesPerSecond(30);
    EXPECT_DOUBLE_EQ(link->GetDuration(), 2.0 / 60.0);
    link->AddToRunLoop(RunLoop::Main());
    RunLoop::Main().RunUntil([this] { return times.size() >= 3; });
    ASSERT_EQ(times.size(), 3u);
    for (size_t i = 0; i < times.size(); ++i)
    {
        // At interval 2 the ticks fall on 2/60, 4/60 and 6/60.
        EXPECT_NEAR(times[i], double(i + 1) * 2.0 / 60.0, 1e-9);
        EXPECT_NEAR(stamps[i], times[i], 1e-9);
    }
    // The last tick was at 6/60 and the period is 2/60, so the next is due at 8/60.
    EXPECT_NEAR(link->GetTargetTimestamp(), 4.0 * 2.0 / 60.0, 1e-9);

    // A new rate applies from the next boundary of its own period.
    link->SetPreferredFramesPerSecond(60);
    // The timer pending for 8/60 was replaced when the rate changed at 6/60, so 7/60 comes next.
    RunLoop::Main().RunUntil([this] { return times.size() >= 5; });
    EXPECT_NEAR(times[3], 7.0 / 60.0, 1e-9);
    EXPECT_NEAR(times[4], 8.0 / 60.0, 1e-9);
}

TEST_F(DisplayLinkTest, AnOverrunningTickSkipsTheMissedBoundaries)
{
    // Both ways a tick may run long: with the link left running, and paused around the work as
    // the frame driver does it.
    for (bool pauseAroundWork : {false, true})
    {
        // Starts the second pass from an empty loop and a restarted clock, as the same expected
        // times apply to both.
        SetUp();
        times.clear();
        bool overrun = true;
        auto link = MakeLink([&](CADisplayLink& l) {
            if (pauseAroundWork)
                l.SetPaused(true);
            // Only the first tick overruns; moving the clock stands for slow work.
            if (overrun)
                HostClockAdvanceTo(RunLoop::Now() + 0.04);
            overrun = false;
            // Resuming arms the next tick from the time after the work, and the arming at the end
            // of the tick then finds it set. That is why both ways land on 4/60.
            if (pauseAroundWork)
                l.SetPaused(false);
        });
        link->AddToRunLoop(RunLoop::Main());
        RunLoop::Main().RunUntil([this] { return times.size() >= 3; });
        ASSERT_EQ(times.size(), 3u);
        // 1/60 + 0.04 lies between the boundaries 3/60 and 4/60: 2/60 and 3/60 are dropped.
        EXPECT_NEAR(times[0], 1.0 / 60.0, 1e-9) << pauseAroundWork;
        EXPECT_NEAR(times[1], 4.0 / 60.0, 1e-9) << pauseAroundWork;
        EXPECT_NEAR(times[2], 5.0 / 60.0, 1e-9) << pauseAroundWork;
        // The target refers to locals of this pass, so the link is stopped before they go.
        link->Invalidate();
    }
}

TEST_F(DisplayLinkTest, PausedOrInvalidatedLinksDoNotFire)
{
    auto link = MakeLink();
    link->AddToRunLoop(RunLoop::Main());
    link->SetPaused(true);
    RunFor(0.1);
    EXPECT_TRUE(times.empty());
    const double resumedAt = RunLoop::Now();
    link->SetPaused(false);
    RunLoop::Main().RunUntil([this] { return !times.empty(); });
    ASSERT_EQ(times.size(), 1u);
    // The moment of resuming need not lie on a boundary, so the tick is only bounded: strictly
    // later, and within one period.
    EXPECT_GT(times[0], resumedAt);
    EXPECT_LE(times[0], resumedAt + 1.0 / 60.0 + 1e-9);

    link->Invalidate();
    EXPECT_FALSE(link->IsValid());
    // The link's timer was the loop's only work, so none left shows that it was removed.
    EXPECT_FALSE(RunLoop::Main().HasWork());
    // Resuming tries to arm the link again, which an invalid link must refuse.
    link->SetPaused(true);
    link->SetPaused(false);
    RunFor(0.1);
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(DisplayLinkTest, FrameIntervalFallbackSetsThePeriod)
{
    auto link = MakeLink();
    // Zero is raised to 1, since an interval of 0 would make the period zero.
    link->SetFrameInterval(0);
    EXPECT_EQ(link->GetFrameInterval(), 1);
    link->SetFrameInterval(3);
    // The interval was set before joining the loop, so even the first tick waits for 3/60.
    link->AddToRunLoop(RunLoop::Main());
    RunLoop::Main().RunUntil([this] { return times.size() >= 2; });
    EXPECT_NEAR(times[0], 3.0 / 60.0, 1e-9);
    EXPECT_NEAR(times[1], 6.0 / 60.0, 1e-9);
}

TEST_F(DisplayLinkTest, ViewsMarkedForLayoutAreLaidOutBeforeTheTick)
{
    struct LayoutCounter : UIView
    {
        void LayoutSubviews() override { ++layouts; }
        int layouts = 0;
    };
    auto window = std::make_shared<UIWindow>();
    auto view = std::make_shared<LayoutCounter>();
    window->AddSubview(view);
    view->SetNeedsLayout();
    // The layout pass the mark scheduled is dropped: only the tick can run it now.
    RunLoop::Main().Reset();
    // Tells a tick that never ran (-1) from one that ran before any layout (0).
    int layoutsSeenByTick = -1;
    auto link = MakeLink([&](CADisplayLink&) { layoutsSeenByTick = view->layouts; });
    link->AddToRunLoop(RunLoop::Main());
    RunLoop::Main().RunUntil([this] { return !times.empty(); });
    // The count was read inside the target, so 1 means the pass had finished by then and had run
    // once.
    EXPECT_EQ(layoutsSeenByTick, 1);
    EXPECT_FALSE(view->NeedsLayout());
}
