/*
 * Checks the orientation arithmetic, the number conversions, the turning of views and the loading
 * indicator on a simulated phone screen. The fixture collects log output in one shared string,
 * which tells a test whether an assertion fired. Screen, log sink and indicator outlive a single
 * test, so the fixture sets up the first two and puts all three back afterwards.
 */
#include "PlatformDependent/rEvoveZovize/OrientationSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Window.h"

namespace
{
std::string s_Logged;

CGAffineTransform Degrees(double degrees)
{
    return CGAffineTransform::MakeRotation(degrees * M_PI / 180.0);
}

class OrientationSupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Logged.clear();
        SetNSLogSink([](const std::string& message) { s_Logged += message; });
        // Pins the main screen to one device, so results do not depend on what an earlier test
        // left behind.
        UIScreen::ResetMain(FindDeviceProfile("iPhone8,4"));
    }
    void TearDown() override
    {
        // There is one indicator for the whole process; left shown, it would make the next test's
        // show call do nothing.
        HideActivityIndicator();
        SetNSLogSink(nullptr);
        UIScreen::ResetMain();
    }
};
}

TEST_F(OrientationSupportTest, TurnsMoveOrientationsByTheTable)
{
    struct Case
    {
        int32_t from;
        double degrees;
        // 89.6 and 90.4 both round to 90, so 3 goes to 2 and 2 goes to 4. 180 and -180 are the
        // same half turn, swapping 1 and 2.
        int32_t after;
    } cases[] = {{1, 0, 1}, {1, 90, 3}, {4, -90, 2}, {2, 180, 1}, {3, 89.6, 2}, {1, -180, 2}, {4, 90, 1}, {3, -90, 1}, {2, 90.4, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(c.after, OrientationAfterTransform(c.from, Degrees(c.degrees))) << c.from << " by " << c.degrees;
    EXPECT_EQ(s_Logged, "");

    // The turn between two orientations always leads from the one to the other.
    for (int32_t from = 1; from <= 4; ++from)
        for (int32_t to = 1; to <= 4; ++to)
            EXPECT_EQ(to, OrientationAfterTransform(from, RotationBetweenOrientations(from, to))) << from << " to " << to;

    // Unknown orientations are printed and kept; other angles are an assertion failure.
    testing::internal::CaptureStdout();
    // The message goes to standard output, not to the log sink, hence the capture; the number
    // printed is the angle, not the orientation.
    EXPECT_EQ(7, OrientationAfterTransform(7, Degrees(-90)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: -90\n");
    EXPECT_EQ(2, OrientationAfterTransform(2, Degrees(45)));
    // The assertion's own text lists the accepted angles; 45 is none of them.
    EXPECT_NE(s_Logged.find("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180"), std::string::npos);
}

TEST_F(OrientationSupportTest, ConversionsKeepOneToFourAndControllersReadTheirScreen)
{
    struct Case
    {
        int64_t given;
        // 0 passes through unchanged, values above 4 become 1. The low 32 bits of 2^40 are zero,
        // so narrowing before the comparison would give 0 here, not 1.
        int32_t kept;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 1}, {6, 1}, {int64_t(1) << 40, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.kept, EngineToInterfaceOrientation(c.given)) << c.given;
        // The other direction takes a 32-bit number, which 2^40 does not fit.
        if (c.given < (int64_t(1) << 31))
        {
            EXPECT_EQ(c.kept, InterfaceToEngineOrientation(int32_t(c.given))) << c.given;
        }
    }

    auto window = std::make_shared<UIWindow>();
    auto controller = std::make_shared<UIViewController>();
    // The controller has no view in a window yet, so the main screen answers, still in portrait.
    EXPECT_EQ(1, ControllerInterfaceOrientation(controller.get()));
    controller->SetView(std::make_shared<UIView>());
    window->AddSubview(controller->GetViewPtr());
    // Each value differs from the one before, so every step is a real turn.
    for (int32_t orientation : {3, 2, 4, 1})
    {
        window->TurnInterface(orientation, false);
        EXPECT_EQ(orientation, ControllerInterfaceOrientation(controller.get()));
        EXPECT_EQ(orientation, ControllerEngineOrientation(controller.get()));
    }
    EXPECT_EQ(RotationForOrientation(9).b, 0.0);
    EXPECT_NEAR(RotationForOrientation(3).b, 1.0, 1e-12);
}

TEST_F(OrientationSupportTest, ApplyingAnOrientationTurnsTheViewAndSwapsItsBoundsOnce)
{
    auto controller = std::make_shared<UIViewController>();
    auto view = std::make_shared<UIView>(CGRect{{0, 0}, {320, 568}});
    // The second pass asks for the orientation already applied: bounds must stay 568 by 320, where
    // a swap on each call would give 320 by 568.
    for (int pass = 0; pass < 2; ++pass)
    {
        ApplyOrientationToView(controller.get(), view.get(), 3);
        EXPECT_NEAR(view->GetBounds().size.width, 568.0, 1e-9) << pass;
        EXPECT_NEAR(view->GetBounds().size.height, 320.0, 1e-9) << pass;
        EXPECT_NEAR(view->GetTransform().b, 1.0, 1e-12);
    }
    // From 3 to 2 is a quarter turn, so the bounds swap back to 320 by 568, while the transform,
    // measured from portrait, is a half turn: cos π = -1.
    ApplyOrientationToView(controller.get(), view.get(), 2);
    EXPECT_NEAR(view->GetBounds().size.width, 320.0, 1e-9);
    EXPECT_NEAR(view->GetTransform().a, -1.0, 1e-12);
    ApplyOrientationToView(controller.get(), view.get(), 1);
    EXPECT_NEAR(view->GetBounds().size.height, 568.0, 1e-9);
    EXPECT_NEAR(view->GetTransform().a, 1.0, 1e-12);
}

TEST_F(OrientationSupportTest, TheActivityIndicatorShowsOnceAndNeverForANegativeStyle)
{
    auto parent = std::make_shared<UIView>(CGRect{{0, 0}, {320, 568}});
    ShowActivityIndicator(parent, -1);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(parent->GetSubviews().empty());

    ShowActivityIndicator(parent, 2);
    ActivityIndicator* indicator = GetActivityIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->GetStyle(), 2);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_EQ(indicator->GetContentScaleFactor(), 2.0);
    EXPECT_EQ(indicator->GetSuperview(), parent.get());
    indicator->LayoutSubviews();
    EXPECT_EQ(indicator->GetCenter().x, 160.0);
    EXPECT_EQ(indicator->GetCenter().y, 284.0);

    // Neither the new style nor a second subview may appear while an indicator is shown.
    ShowActivityIndicator(parent, 0);
    EXPECT_EQ(GetActivityIndicator(), indicator);
    EXPECT_EQ(parent->GetSubviews().size(), 1u);
    HideActivityIndicator();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(parent->GetSubviews().empty());
}
