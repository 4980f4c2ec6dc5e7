/*
 * Tests touch delivery from queued finger events through hit testing to the view callbacks. A test
 * moves a virtual clock, queues events by finger number and runs one run-loop pass, and recording
 * views note what reached them. The views are nested, so the one that recorded a delivery shows
 * where the finger landed. Touch state, run loop and clock outlive a single test, so the fixture
 * resets them before and after.
 */
#include "Platform/UIKit/Touch.h"
#include <gtest/gtest.h>
#include <string>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Window.h"

namespace
{
struct Delivery
{
    std::string phase;
    UITouchSet touches;
    // Counts the touches of the whole event, so it can be larger than touches, which holds those
    // handed to this view for this phase.
    size_t allTouches;
    double timestamp;
};

class RecordingView : public UIView
{
public:
    using UIView::UIView;
    void TouchesBegan(const UITouchSet& t, const UIEvent& e) override { Record("began", t, e); }
    void TouchesMoved(const UITouchSet& t, const UIEvent& e) override { Record("moved", t, e); }
    void TouchesEnded(const UITouchSet& t, const UIEvent& e) override { Record("ended", t, e); }
    void TouchesCancelled(const UITouchSet& t, const UIEvent& e) override { Record("cancelled", t, e); }

    std::vector<Delivery> deliveries;

private:
    // The event comes by reference, so its count and time are copied for checks made after the
    // callback returns. The touches stay shared objects: reading one later shows its present
    // position and phase, not those at delivery.
    void Record(const char* phase, const UITouchSet& touches, const UIEvent& event)
    {
        deliveries.push_back({phase, touches, event.GetAllTouches().size(), event.GetTimestamp()});
    }
};

class TouchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
        UITouchReset();
        UIScreen::ResetMain(FindDeviceProfile("iPhone8,4"));
        window = std::make_shared<UIWindow>();
        root = std::make_shared<RecordingView>(CGRect{{0, 0}, {320, 568}});
        // Covers 100 up to but not including 150 on both axes of root, so {110, 110} lands here
        // and {10, 20} goes to root.
        button = std::make_shared<RecordingView>(CGRect{{100, 100}, {50, 50}});
        window->AddSubview(root);
        root->AddSubview(button);
        window->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        UITouchReset();
        RunLoop::Main().Reset();
        HostSetClockKind(HostClockKind::kReal);
    }
    void Pass() { RunLoop::Main().AcceptInputOnce(0.0); }
    void At(double time) { HostClockAdvanceTo(time); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RecordingView> root;
    std::shared_ptr<RecordingView> button;
};
}

TEST_F(TouchTest, ATouchKeepsItsIdentityAndMovesCollapseInOneDelivery)
{
    At(1.0);
    UITouchQueueEvent(TouchAction::kDown, 7, {10, 20});
    EXPECT_TRUE(root->deliveries.empty());
    Pass();
    ASSERT_EQ(root->deliveries.size(), 1u);
    // Holding the pointer keeps the object alive after the finger lifts, so later deliveries can
    // be compared by identity.
    const std::shared_ptr<UITouch> touch = root->deliveries[0].touches.at(0);
    EXPECT_EQ(root->deliveries[0].phase, "began");
    EXPECT_EQ(touch->GetTimestamp(), 1.0);
    EXPECT_EQ(touch->GetView(), root.get());

    At(1.5);
    UITouchQueueEvent(TouchAction::kMove, 7, {30, 40});
    At(1.6);
    UITouchQueueEvent(TouchAction::kMove, 7, {50, 60});
    // A second finger joins in the same delivery.
    UITouchQueueEvent(TouchAction::kDown, 8, {110, 110});
    Pass();
    ASSERT_EQ(root->deliveries.size(), 2u);
    EXPECT_EQ(root->deliveries[1].phase, "moved");
    EXPECT_EQ(root->deliveries[1].touches.at(0), touch);
    EXPECT_EQ(root->deliveries[1].allTouches, 2u);
    // The two moves arrive as one: the position is the last one queued, while the previous
    // position is that of the last delivery, x 10, not the skipped 30.
    EXPECT_EQ(touch->LocationInView(nullptr).x, 50.0);
    EXPECT_EQ(touch->PreviousLocationInView(nullptr).x, 10.0);
    EXPECT_EQ(touch->GetTimestamp(), 1.6);
    ASSERT_EQ(button->deliveries.size(), 1u);
    const CGPoint inButton = button->deliveries[0].touches.at(0)->LocationInView(button.get());
    EXPECT_EQ(inButton.x, 10.0);
    EXPECT_EQ(inButton.y, 10.0);

    // Up and cancel: the touch still counts in the event that ends it, then it is gone.
    UITouchQueueEvent(TouchAction::kUp, 7, {50, 60});
    UITouchQueueEvent(TouchAction::kCancel, 8, {0, 0});
    Pass();
    ASSERT_EQ(root->deliveries.size(), 3u);
    EXPECT_EQ(root->deliveries[2].phase, "ended");
    EXPECT_EQ(root->deliveries[2].touches.at(0), touch);
    EXPECT_EQ(root->deliveries[2].allTouches, 2u);
    EXPECT_EQ(touch->GetPhase(), UITouchPhaseEnded);
    ASSERT_EQ(button->deliveries.size(), 2u);
    EXPECT_EQ(button->deliveries[1].phase, "cancelled");

    // Events for fingers that are not down are dropped.
    UITouchQueueEvent(TouchAction::kMove, 7, {1, 1});
    UITouchQueueEvent(TouchAction::kUp, 9, {1, 1});
    Pass();
    EXPECT_EQ(root->deliveries.size(), 3u);
}

TEST_F(TouchTest, AFingerThatChangedWaitsForTheNextDelivery)
{
    UITouchQueueEvent(TouchAction::kDown, 1, {10, 10});
    UITouchQueueEvent(TouchAction::kMove, 1, {12, 10});
    UITouchQueueEvent(TouchAction::kUp, 1, {12, 10});
    // A new down of the finger after its up starts a new touch, one delivery later.
    UITouchQueueEvent(TouchAction::kDown, 1, {90, 90});
    // One finger gets one change per pass, so four queued events need four passes. The joined
    // string checks both the order and the number of deliveries.
    std::string phases;
    for (int pass = 0; pass < 4; ++pass)
        Pass();
    for (const Delivery& d : root->deliveries)
        phases += d.phase + ";";
    EXPECT_EQ(phases, "began;moved;ended;began;");
}

TEST_F(TouchTest, QuickNearbyTapsCountUp)
{
    struct Case
    {
        double downAt;
        CGPoint point;
        int32_t taps;
    } cases[] = {{1.0, {10, 10}, 1}, {1.2, {15, 15}, 2}, {1.4, {10, 10}, 3}, {2.0, {10, 10}, 1}, {2.1, {60, 10}, 1}};
    // The rows share touch state and depend on their order. Row two comes 0.2 s later and 5 points
    // off on each axis, so it counts 2. Row four comes 0.6 s after the tap before it and row five
    // lies 50 points away, so both start again at 1.
    for (const Case& c : cases)
    {
        At(c.downAt);
        UITouchQueueEvent(TouchAction::kDown, 1, c.point);
        Pass();
        UITouchQueueEvent(TouchAction::kUp, 1, c.point);
        Pass();
        EXPECT_EQ(root->deliveries.back().touches.at(0)->GetTapCount(), c.taps) << c.downAt;
    }
}

TEST_F(TouchTest, ScriptLinesQueueTouchesAtTheirTimes)
{
    ResetHostScript();
    RegisterTouchScriptLines();
    std::vector<HostScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseHostScript("t=2 touch-down 3 10 20\nt=2.5 touch-move 3 11.5 20\nt=3 touch-up 3 11.5 20\n", lines, error)) << error;
    ASSERT_TRUE(ScheduleHostScript(lines, error)) << error;
    RunLoop::Main().RunUntil([this] { return root->deliveries.size() >= 3; }, 10.0);
    ASSERT_EQ(root->deliveries.size(), 3u);
    EXPECT_EQ(root->deliveries[0].timestamp, 2.0);
    EXPECT_EQ(root->deliveries[1].timestamp, 2.5);
    EXPECT_EQ(root->deliveries[2].timestamp, 3.0);
    EXPECT_EQ(root->deliveries[2].touches.at(0)->LocationInView(nullptr).x, 11.5);

    // Wrong arguments are refused when the script is scheduled.
    for (const char* bad : {"t=1 touch-down 3 10\n", "t=1 touch-up x 1 2\n", "t=1 touch-move 1.5 1 2\n", "t=1 touch-cancel 1 2 nan\n"})
    {
        // Parsing accepts these four lines; scheduling refuses them, for a missing y, a finger
        // that is not a number, a fractional finger and a nan coordinate.
        ASSERT_TRUE(ParseHostScript(bad, lines, error)) << bad;
        EXPECT_FALSE(ScheduleHostScript(lines, error)) << bad;
    }
    ResetHostScript();
}
