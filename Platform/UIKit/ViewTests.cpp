/*
 * Checks when and in which order views lay out, how flexible subviews resize, and how points are
 * hit-tested and converted. The fixture switches to a virtual clock and resets the main run loop
 * and main screen, so tests start from the same state. In the layout test, views and the
 * controller append to one shared string, cleared before the steps under test. A turn of the run
 * loop or a direct RunLayoutPass then drives the layout.
 */
#include "Platform/UIKit/View.h"
#include <gtest/gtest.h>
#include <string>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Window.h"

namespace
{
std::string s_Trace;

class TracingView : public UIView
{
public:
    TracingView(const char* name, CGRect frame)
        : UIView(frame)
        , m_Name(name)
    {
    }
    void LayoutSubviews() override { s_Trace += std::string("layout ") + m_Name + ";"; }

private:
    // Kept as a pointer, not copied, so the text must outlive the view; the tests pass string
    // literals.
    const char* m_Name;
};

class TracingController : public UIViewController
{
public:
    void ViewWillLayoutSubviews() override { s_Trace += "willLayout;"; }
    void ViewDidLayoutSubviews() override { s_Trace += "didLayout;"; }
};

class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
        // This profile gives a screen of 320 by 568 points, the size the frames in the tests
        // assume.
        UIScreen::ResetMain(FindDeviceProfile("iPhone8,4"));
        s_Trace.clear();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        HostSetClockKind(HostClockKind::kReal);
    }
};
}

TEST_F(ViewTest, LayoutRunsOnTheNextPassInsideTheControllersBrackets)
{
    auto window = std::make_shared<UIWindow>();
    auto controller = std::make_shared<TracingController>();
    auto root = std::make_shared<TracingView>("root", CGRect{});
    auto child = std::make_shared<TracingView>("child", CGRect{{0, 0}, {10, 10}});
    controller->SetView(root);
    window->SetRootViewController(controller);
    window->MakeKeyAndVisible();
    root->AddSubview(child);
    // Settles the layout that building the tree asked for, so the trace below holds only what the
    // next calls cause.
    RunLoop::Main().AcceptInputOnce(0.0);
    s_Trace.clear();

    // Nothing happens at once; the pass lays out parents first, each once.
    child->SetNeedsLayout();
    root->SetNeedsLayout();
    root->SetNeedsLayout();
    EXPECT_EQ(s_Trace, "");
    RunLoop::Main().AcceptInputOnce(0.0);
    // didLayout comes before the child's entry: the brackets close around the controller's own
    // view, not around its whole subtree.
    EXPECT_EQ(s_Trace, "willLayout;layout root;didLayout;layout child;");

    // A bounds change marks the view; the same size does not.
    s_Trace.clear();
    child->SetBounds({{0, 0}, {10, 10}});
    EXPECT_FALSE(child->NeedsLayout());
    child->SetBounds({{0, 0}, {20, 10}});
    EXPECT_TRUE(child->NeedsLayout());
    // A view outside any window waits until it joins one.
    child->RemoveFromSuperview();
    RunLoop::Main().AcceptInputOnce(0.0);
    EXPECT_EQ(s_Trace, "");
    root->AddSubview(child);
    UIView::RunLayoutPass();
    EXPECT_EQ(s_Trace, "layout child;");
}

TEST_F(ViewTest, FlexibleSubviewsFollowTheirSuperviewAndHitsFindTheTopmostView)
{
    auto window = std::make_shared<UIWindow>();
    auto root = std::make_shared<UIView>(CGRect{{0, 0}, {320, 568}});
    auto full = std::make_shared<UIView>(CGRect{{0, 0}, {320, 568}});
    auto button = std::make_shared<UIView>(CGRect{{10, 20}, {100, 50}});
    full->SetAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window->AddSubview(root);
    root->AddSubview(full);
    root->AddSubview(button);
    // The width grows by 248 and the height shrinks by 248. The flexible view takes both changes,
    // while the button, given no mask, keeps its 100 points.
    root->SetBounds({{0, 0}, {568, 320}});
    EXPECT_EQ(full->GetBounds().size.width, 568.0);
    EXPECT_EQ(full->GetBounds().size.height, 320.0);
    EXPECT_EQ(button->GetBounds().size.width, 100.0);

    root->SetBounds({{0, 0}, {320, 568}});
    EXPECT_EQ(window->HitTest({15, 25}), nullptr) << "a hidden window takes no touches";
    window->MakeKeyAndVisible();
    // The point lies in both subviews; the button wins because it was added later. (200, 300) is
    // outside the button's 10 to 110 by 20 to 70.
    EXPECT_EQ(window->HitTest({15, 25}), button.get());
    EXPECT_EQ(window->HitTest({200, 300}), full.get());
    button->SetHidden(true);
    EXPECT_EQ(window->HitTest({15, 25}), full.get());
    EXPECT_EQ(window->HitTest({-1, 25}), nullptr);
    const CGPoint local = button->ConvertPointFromWindow({15, 25});
    EXPECT_EQ(local.x, 5.0);
    EXPECT_EQ(local.y, 5.0);

    // A quarter-turned view: its frame swaps the bounds, and points turn back into it.
    auto turned = std::make_shared<UIView>(CGRect{{0, 0}, {100, 50}});
    turned->SetCenter({50, 50});
    turned->SetTransform(CGAffineTransform::MakeRotation(M_PI / 2.0));
    EXPECT_NEAR(turned->GetFrame().size.width, 50.0, 1e-9);
    EXPECT_NEAR(turned->GetFrame().size.height, 100.0, 1e-9);
    window->AddSubview(turned);
    // The point is (0, -40) from the centre. Turned back by 90 degrees that is (-40, 0), and added
    // to the bounds' middle (50, 25) it gives (10, 25).
    const CGPoint inTurned = turned->ConvertPointFromWindow({50, 10});
    EXPECT_NEAR(inTurned.x, 10.0, 1e-9);
    EXPECT_NEAR(inTurned.y, 25.0, 1e-9);
}
