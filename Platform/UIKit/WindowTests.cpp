/*
 * Checks root controller appearance, device and forced turns, and the status-bar notification on a
 * virtual clock. Views and controllers write their callbacks into one shared string, so the tests
 * can compare the order of events across objects. The fixture resets the run loop, the main screen
 * and the device orientation before a test, then clears the trace. Tests set a root, show the
 * window, clear the trace again where setup would add noise, and then cause the turn they examine.
 */
#include "Platform/UIKit/Window.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
std::string s_Trace;

class TracingView : public UIView
{
public:
    void LayoutSubviews() override
    {
        // The size in the entry shows whether the bounds had already swapped when layout ran.
        s_Trace += "layout " + std::to_string(int(GetBounds().size.width)) + "x" + std::to_string(int(GetBounds().size.height)) + ";";
    }
    void SafeAreaInsetsDidChange() override { s_Trace += "insets;"; }
};

// A controller that traces its callbacks and supports the orientations of its mask.
class TracingController : public UIViewController
{
public:
    // The name is kept as a pointer, so it must outlive the controller. Orientation n is bit 1 <<
    // n of the mask: 8 allows only orientation 3.
    TracingController(const char* name, uint32_t mask)
        : m_Name(name)
        , m_Mask(mask)
    {
    }
    uint32_t SupportedInterfaceOrientations() const override { return m_Mask; }
    void ViewWillAppear(bool) override { s_Trace += std::string(m_Name) + ".willAppear;"; }
    void ViewDidAppear(bool) override { s_Trace += std::string(m_Name) + ".didAppear;"; }
    void ViewWillDisappear(bool) override { s_Trace += std::string(m_Name) + ".willDisappear;"; }
    void ViewDidDisappear(bool) override { s_Trace += std::string(m_Name) + ".didDisappear;"; }
    void ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override
    {
        const CGAffineTransform t = coordinator->GetTargetTransform();
        // For a rotation, atan2(b, a) gives back the angle; rounding removes the floating-point
        // error, so tests can compare whole degrees.
        lastTurnDegrees = std::lround(std::atan2(t.b, t.a) * 180.0 / M_PI);
        s_Trace += "transition " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + ";";
        // Only a completion is registered, which puts the moment completions run into the trace.
        coordinator->AnimateAlongsideTransition(nullptr, [] { s_Trace += "completion;"; });
    }

    long lastTurnDegrees = 0;

private:
    const char* m_Name;
    uint32_t m_Mask;
};

constexpr uint32_t kAllOrientations = 2 | 4 | 8 | 16;

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
        UIScreen::ResetMain(FindDeviceProfile("iPhone8,4"));
        // The device orientation is a global that outlives a test, so it is put back to portrait.
        // The trace is cleared last, after anything the resets might add.
        UIDeviceSetOrientation(1);
        s_Trace.clear();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        UIScreen::ResetMain();
        HostSetClockKind(HostClockKind::kReal);
    }

    // The view gets no frame here; the window sizes it when the controller becomes root or at
    // layout.
    std::shared_ptr<TracingController> Make(const char* name, uint32_t mask)
    {
        auto controller = std::make_shared<TracingController>(name, mask);
        controller->SetView(std::make_shared<TracingView>());
        return controller;
    }
};
}

TEST_F(WindowTest, RootsAppearAndDisappearOnlyWhileTheWindowIsVisible)
{
    auto window = std::make_shared<UIWindow>();
    auto first = Make("a", kAllOrientations);
    auto second = Make("b", kAllOrientations);
    window->SetRootViewController(first);
    // The window is still hidden, so the root is attached without appearance callbacks.
    EXPECT_EQ(s_Trace, "");
    window->MakeKeyAndVisible();
    EXPECT_TRUE(window->IsKeyWindow());
    // The exact match also shows that showing the window runs no layout at once; that waits for a
    // pass.
    EXPECT_EQ(s_Trace, "a.willAppear;a.didAppear;");
    EXPECT_EQ(first->GetView()->GetSuperview(), window.get());

    s_Trace.clear();
    window->SetRootViewController(second);
    // The old root finishes disappearing before the new one begins to appear.
    EXPECT_EQ(s_Trace, "a.willDisappear;a.didDisappear;b.willAppear;b.didAppear;");
    EXPECT_EQ(first->GetView()->GetSuperview(), nullptr);
    // No layout pass has run since the change: SetRootViewController sets the frame itself.
    EXPECT_EQ(second->GetView()->GetFrame().size.width, 320.0);

    // A root whose view comes later gets it placed by the window's layout.
    auto late = std::make_shared<TracingController>("c", kAllOrientations);
    window->SetRootViewController(late);
    late->SetView(std::make_shared<TracingView>());
    window->LayoutSubviews();
    EXPECT_EQ(late->GetView()->GetSuperview(), window.get());
    EXPECT_EQ(late->GetView()->GetBounds().size.height, 568.0);
}

TEST_F(WindowTest, TheDeviceTurnsTheInterfaceThroughTheTransitionSequence)
{
    auto window = std::make_shared<UIWindow>();
    // Leaves out bit 4, so this root does not support orientation 2, which a case below relies on.
    auto root = Make("a", 2 | 8 | 16);
    window->SetRootViewController(root);
    window->MakeKeyAndVisible();
    // Runs the layout left over from setup, so the trace compared below starts with the turn.
    RunLoop::Main().AcceptInputOnce(0.0);
    s_Trace.clear();

    // Told the new size with the turn, then the bounds swap and layout, then the completion.
    UIDeviceSetOrientation(3);
    // The insets entry precedes layout because TurnInterface reports the safe-area change before
    // its layout pass. No run loop turn is needed: the whole sequence ends before the call
    // returns.
    EXPECT_EQ(s_Trace, "transition 568x320;insets;layout 568x320;completion;");
    EXPECT_EQ(root->lastTurnDegrees, 90);
    EXPECT_EQ(UIApplicationGetStatusBarOrientation(), 3);
    EXPECT_EQ(UIScreen::Main().GetBounds().size.width, 568.0);
    EXPECT_EQ(window->GetBounds().size.width, 568.0);
    // The native bounds do not turn with the interface; their width stays 640.
    EXPECT_EQ(UIScreen::Main().GetNativeBounds().size.width, 640.0);

    // The cases run in order, each starting from the interface the previous one left: 3 to 4, then
    // still 4, then 4 to 1.
    struct Case
    {
        int32_t device;
        int32_t interface;
        long turn;
    } cases[] = {
        {4, 4, 180}, // landscape right to left: a half turn
        {2, 4, 0},   // upside down is not supported: nothing
        {1, 1, 90},
    };
    for (const Case& c : cases)
    {
        // Cleared so that 0 afterwards means no transition callback came, rather than a value left
        // by the case before.
        root->lastTurnDegrees = 0;
        UIDeviceSetOrientation(c.device);
        EXPECT_EQ(UIApplicationGetStatusBarOrientation(), c.interface) << c.device;
        // Signs are dropped because atan2 may report a half turn as 180 or -180.
        EXPECT_EQ(std::labs(root->lastTurnDegrees), std::labs(c.turn)) << c.device;
    }
}

TEST_F(WindowTest, ForcedTurnsSendNoTransitionAndAttemptRotationFollowsTheDevice)
{
    auto window = std::make_shared<UIWindow>();
    auto free = Make("free", kAllOrientations);
    window->SetRootViewController(free);
    window->MakeKeyAndVisible();
    s_Trace.clear();

    // A root locked to landscape right forces the interface there, silently.
    auto locked = Make("locked", 8);
    // The device is at 1, which mask 8 lacks, so the first supported orientation in the fallback
    // order is taken: 3.
    window->SetRootViewController(locked);
    EXPECT_EQ(UIApplicationGetStatusBarOrientation(), 3);
    EXPECT_EQ(s_Trace.find("transition"), std::string::npos);
    EXPECT_EQ(window->GetBounds().size.width, 568.0);

    // The status-bar orientation forces it too.
    UIApplicationSetStatusBarOrientation(1);
    // The interface goes to portrait although the locked root supports only orientation 3: this
    // path does not ask the root.
    EXPECT_EQ(UIScreen::Main().GetBounds().size.width, 320.0);
    EXPECT_EQ(s_Trace.find("transition"), std::string::npos);

    // The device lies in landscape left; the free root follows it only when asked.
    window->SetRootViewController(free);
    // This turns the interface to 4 as well; the next call forces it back to 1, so device and
    // interface disagree before the attempt.
    UIDeviceSetOrientation(4);
    UIApplicationSetStatusBarOrientation(1);
    // The counter is static and may already hold calls from other tests, so only its growth is
    // compared.
    const int before = UIViewController::GetAttemptRotationCount();
    s_Trace.clear();
    UIViewController::AttemptRotationToDeviceOrientation();
    EXPECT_EQ(UIViewController::GetAttemptRotationCount(), before + 1);
    EXPECT_EQ(UIApplicationGetStatusBarOrientation(), 4);
    // A transition entry shows that the attempt took the device's path, not a forced turn.
    EXPECT_NE(s_Trace.find("transition 568x320;"), std::string::npos);
}

TEST_F(WindowTest, EveryTurnOfTheMainScreenIsPostedOnceItHasTurned)
{
    std::vector<double> widths;
    const NotificationObserverId observer =
        NotificationCenter::Default().AddObserver(kUIApplicationDidChangeStatusBarOrientationNotification, nullptr, [&](const Notification&) {
            // Reading the width inside the callback proves the screen had turned before the post;
            // reading it afterwards would not.
            widths.push_back(UIScreen::Main().GetBounds().size.width);
        });
    // Without a key window the status-bar orientation turns the screen alone.
    UIApplicationSetStatusBarOrientation(4);
    UIApplicationSetStatusBarOrientation(4);
    auto window = std::make_shared<UIWindow>();
    // The interface is at 4, which this root supports, so attaching it causes no turn and no
    // entry.
    window->SetRootViewController(Make("free", kAllOrientations));
    window->MakeKeyAndVisible();
    // The device's turn, a forced one and a root that forces its orientation; the same
    // orientation again is no turn.
    UIDeviceSetOrientation(1);
    UIApplicationSetStatusBarOrientation(3);
    UIApplicationSetStatusBarOrientation(3);
    // Mask 2 lacks the current orientation 3 and the device is at 1, so the interface returns to
    // portrait and adds the last 320.
    window->SetRootViewController(Make("portrait", 2));
    // The callback refers to the local widths, so it must be removed before the test returns.
    NotificationCenter::Default().RemoveObserver(observer);
    EXPECT_EQ((std::vector<double>{568.0, 320.0, 568.0, 320.0}), widths);
}
