#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "Platform/UIKit/Notification.h"
#include "PlatformDependent/rEvoveZovize/FrameDriverTestSupport.h"
#include "PlatformDependent/rEvoveZovize/OrientationSupport.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"

TEST_F(FrameDriverTest, ARequestWithoutAutorotationSwitchesToTheLockedController)
{
    Launch(true);
    VuzadViewHandling& views = VuzadViewHandling::Get();
    EXPECT_NE(dynamic_cast<VuzadPortraitOnlyViewController*>(views.GetRootController()), nullptr);

    // The engine's orientation 3 (landscape left) is the interface's landscape right.
    engine.requested = true;
    engine.requestedOrientation = 3;
    // The launch has already made surfaces, so the checks below count from here.
    const int surfaces = engine.surfaces;
    views.CheckOrientationRequest();
    EXPECT_NE(dynamic_cast<VuzadLandscapeRightOnlyViewController*>(views.GetRootController()), nullptr);
    EXPECT_EQ(views.GetWindow()->GetRootViewController(), views.GetRootController());
    EXPECT_EQ(views.GetRootController()->GetView(), views.GetVuzadView());
    EXPECT_EQ(UIApplicationGetStatusBarOrientation(), 3);
    EXPECT_EQ(views.GetCurOrientation(), 3);
    EXPECT_EQ(views.GetVuzadView()->GetContentOrientation(), 3);
    // The trace records the engine entries that were called; "finish;" comes from OrientInterface
    // and "clear;" from the end of CheckOrientationRequest.
    EXPECT_NE(engine.trace.find("finish;"), std::string::npos) << "rendering finishes before the turn";
    EXPECT_NE(engine.trace.find("clear;"), std::string::npos);

    // The view took the turned bounds during the switch, and its surface was made anew there:
    // the next frames keep it.
    EXPECT_EQ(views.GetVuzadView()->GetBounds().size.width, 568.0);
    // 568 points at two pixels a point give 1136.
    EXPECT_EQ(engine.systemWidth, 1136u);
    EXPECT_EQ(engine.surfaces, surfaces + 1);
    RunLoop::Main().AcceptInputOnce(0.0);
    Repaint();
    EXPECT_EQ(engine.surfaces, surfaces + 1);

    // The same request again keeps the controller; bad numbers are assertion failures.
    UIViewController* locked = views.GetRootController();
    // The requested orientation is still 3, whose kept controller is already the root, so
    // CheckOrientationRequest leaves OrientInterface out.
    engine.requested = true;
    views.CheckOrientationRequest();
    EXPECT_EQ(views.GetRootController(), locked);
    EXPECT_EQ(views.CreateVuzadViewControllerForOrientation(5), nullptr);
    EXPECT_NE(engine.logged.find("bad UIInterfaceOrientation provided"), std::string::npos);
    // Only the log is checked, because 0 still returns a controller, unlike the 5 above.
    views.CreateRootViewControllerForOrientation(0);
    EXPECT_NE(engine.logged.find("Bad UIInterfaceOrientation provided"), std::string::npos);
}

TEST_F(FrameDriverTest, AChangedMaskWhileTheTurningControllerShowsAnAllowedOrientationOnlyAttemptsARotation)
{
    engine.autorotation = true;
    // Four bits allow all four orientations. The controller reports them one position higher, as 1
    // << 1 to 1 << 4, because interface orientations count from 1.
    engine.allowed = 0xf;
    Launch(true);
    VuzadViewHandling& views = VuzadViewHandling::Get();
    UIViewController* turning = views.GetRootController();
    ASSERT_NE(dynamic_cast<VuzadDefaultViewController*>(turning), nullptr);
    EXPECT_EQ(turning->SupportedInterfaceOrientations(), 2u | 4u | 8u | 16u);

    // Upside down is taken away while portrait shows: only a new attempt to follow the device.
    engine.allowed = 0xd;
    engine.maskChanged = true;
    const int attempts = UIViewController::GetAttemptRotationCount();
    views.CheckOrientationRequest();
    EXPECT_EQ(UIViewController::GetAttemptRotationCount(), attempts + 1);
    EXPECT_EQ(views.GetRootController(), turning);
    EXPECT_EQ(views.GetViewControllerForOrientation(0), turning);
    EXPECT_FALSE(engine.maskChanged);

    // Portrait taken away while it shows: a new turning controller replaces the old one, and the
    // interface leaves portrait.
    engine.allowed = 0xc;
    engine.maskChanged = true;
    views.CheckOrientationRequest();
    // The old pointer serves only for comparison, since its controller may be gone by now. The new
    // one was created while the old one still lived, so their addresses differ.
    EXPECT_NE(views.GetRootController(), turning);
    EXPECT_EQ(views.GetViewControllerForOrientation(0), views.GetRootController());
    // Which of the two landscapes is chosen is left open; the test only requires that portrait is
    // gone.
    EXPECT_NE(UIApplicationGetStatusBarOrientation(), 1);

    // The default controller without autorotation is a misuse.
    engine.autorotation = false;
    VuzadDefaultViewController misuse;
    EXPECT_NE(engine.logged.find("VuzadDefaultViewController should be used only if vuzad is set to autorotate"), std::string::npos);
}

TEST_F(FrameDriverTest, ABoundsChangeDuringARotationRecreatesTheSurfaceAndRunsTwoFrames)
{
    engine.autorotation = true;
    engine.allowed = 0xf;
    Launch(true);
    VuzadViewHandling& views = VuzadViewHandling::Get();
    const int surfaces = engine.surfaces;
    // Runs inside each frame, so it proves that the frames drawn during the turn are not
    // presented; the check after the turn shows that the flag is cleared again.
    engine.onFrame = [&] { EXPECT_TRUE(IsSkippingPresent()); };

    UIDeviceSetOrientation(3);
    EXPECT_EQ(views.GetCurOrientation(), 3);
    EXPECT_EQ(views.GetVuzadView()->GetContentOrientation(), 3);
    EXPECT_FALSE(views.GetVuzadView()->IsRotating());
    // One turn makes exactly one new surface, however many rotation calls reach the view.
    EXPECT_EQ(engine.surfaces, surfaces + 1);
    EXPECT_EQ(engine.frames, 2);
    EXPECT_EQ(engine.systemWidth, 1136u);
    EXPECT_FALSE(IsSkippingPresent());

    // Paused, the surface is still made but no frame runs.
    engine.paused = true;
    UIDeviceSetOrientation(1);
    EXPECT_EQ(engine.surfaces, surfaces + 2);
    EXPECT_EQ(engine.frames, 2);
    EXPECT_EQ(views.GetCurOrientation(), 1);
}

TEST_F(FrameDriverTest, ControllersReadTheStatusBarKeysAndPostTheSixViewNotifications)
{
    // Each row holds the bundle's keys, the expected hidden flag and the expected style; light
    // content expects 1 and the default style 0.
    struct Case
    {
        const char* info;
        bool hidden;
        int32_t style;
    } cases[] = {
        {"", true, 0},
        {"<key>UIStatusBarHidden</key><false/><key>UIStatusBarStyle</key><string>UIStatusBarStyleLightContent</string>", false, 1},
        {"<key>UIStatusBarHidden</key><true/><key>UIStatusBarStyle</key><string>UIStatusBarStyleDefault</string>", true, 0},
    };
    for (const Case& c : cases)
    {
        TemporaryAppBundle bundle(c.info);
        // The controllers' bundle values are cached, so the cache has to be dropped for each new
        // bundle, and once more after the loop so that the launch below does not see the last
        // row's values.
        ResetViewControllerInfoCache();
        VuzadPortraitOnlyViewController controller;
        EXPECT_EQ(controller.PrefersStatusBarHidden(), c.hidden) << c.info;
        EXPECT_EQ(controller.PreferredStatusBarStyle(), c.style) << c.info;
    }
    ResetViewControllerInfoCache();

    Launch(true);
    VuzadViewHandling& views = VuzadViewHandling::Get();
    std::string posted;
    const void* root = views.GetRootController();
    bool allFromRoot = true;
    NotificationCenter::Default().AddObserver("", nullptr, [&](const Notification& n) {
        if (n.name.rfind("kVuzadView", 0) != 0)
            return;
        posted += n.name + ";";
        // The replacement controller posts the appearing notifications, so the window's current
        // root is accepted as a sender next to the original one.
        allFromRoot = allFromRoot && (n.object == root || n.object == views.GetWindow()->GetRootViewController());
    });
    views.GetVuzadView()->SetNeedsLayout();
    UIView::RunLayoutPass();
    auto other = std::make_shared<VuzadPortraitOnlyViewController>();
    // Set on the window directly, past TransitionToViewController, so the view handling still
    // keeps its old root controller.
    views.GetWindow()->SetRootViewController(other);
    // Has to come before the test ends, because the observer captures local variables by
    // reference.
    NotificationCenter::Default().Reset();
    EXPECT_EQ(posted,
              "kVuzadViewWillLayoutSubviews;kVuzadViewDidLayoutSubviews;kVuzadViewWillDisappear;kVuzadViewDidDisappear;kVuzadViewWillAppear;"
              "kVuzadViewDidAppear;");
    EXPECT_TRUE(allFromRoot);

    // The home-indicator and gesture changes reach every kept controller.
    AppControllerNotifyHomeButton();
    AppControllerNotifyDeferGestures();
    views.ExecuteForEveryViewController([](UIViewController& controller) {
        // The controllers start at 0, so 1 means that each notification arrived exactly once.
        EXPECT_EQ(controller.GetHomeIndicatorUpdateCount(), 1);
        EXPECT_EQ(controller.GetDeferringGesturesUpdateCount(), 1);
    });
}

TEST_F(FrameDriverTest, TheLaunchUIShowsTheIndicatorOnlyForAStyle)
{
    for (const char* info : {"", "<key>Vuzad_LoadingActivityIndicatorStyle</key><integer>-1</integer>"})
    {
        TemporaryAppBundle bundle(info);
        // Drops the window and controllers of the previous launch, so that each bundle is read by
        // a fresh one.
        VuzadViewHandling::Reset();
        Launch(false);
        EXPECT_EQ(GetActivityIndicator(), nullptr) << info;
    }
    TemporaryAppBundle bundle(
        "<key>Vuzad_LoadingActivityIndicatorStyle</key><integer>1</integer><key>UIViewControllerBasedStatusBarAppearance</key><false/>");
    VuzadViewHandling::Reset();
    // Captures around the launch because CreateUI prints the message to standard output.
    testing::internal::CaptureStdout();
    Launch(false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Setting UIViewControllerBasedStatusBarAppearance to NO is no longer supported."), std::string::npos);
    VuzadViewHandling& views = VuzadViewHandling::Get();
    ASSERT_NE(GetActivityIndicator(), nullptr);
    EXPECT_EQ(GetActivityIndicator()->GetStyle(), 1);
    EXPECT_TRUE(views.GetWindow()->IsKeyWindow());
    EXPECT_FALSE(UIView::AreAnimationsEnabled());
    EXPECT_EQ(views.GetRootView(), views.GetVuzadView());
    // 18 is flexible width (2) plus flexible height (16), as set by WillStartWithViewController.
    EXPECT_EQ(views.GetVuzadView()->GetAutoresizingMask(), 18u);

    // The steps Launch(false) left out are made by hand here, graphics first and then the game
    // view, so the state in between could be checked above.
    AppControllerGfxInited();
    views.ShowGameUI();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(UIView::AreAnimationsEnabled());
    // No controller is presented over the root, so the walk ends where it starts.
    EXPECT_EQ(views.TopMostController(), views.GetRootController());
}

TEST_F(FrameDriverTest, AScriptRequestReachesTheControllersThroughTheScreenManager)
{
    // The engine's own entries over this platform's screen manager.
    ResetFrameDriver();
    // The screen manager has to exist before the launch, which already reports the screen size to
    // it.
    InitScreenManager();
    ScreenManagerIPhone* screen = GetScreenManagerIPhone();
    ASSERT_NE(screen, nullptr);
    Launch(false);
    VuzadViewHandling& views = VuzadViewHandling::Get();
    const CGRect bounds = UIScreen::Main().GetBounds();
    // Two pixels a point, as in the other tests.
    EXPECT_EQ(screen->GetState().screenWidth, uint32_t(bounds.size.width * 2));
    ASSERT_NE(dynamic_cast<VuzadPortraitOnlyViewController*>(views.GetRootController()), nullptr);

    screen->RequestOrientation(kOrientationLandscapeLeft);
    ASSERT_TRUE(screen->GetState().orientationRequestPending);
    views.CheckOrientationRequest();
    EXPECT_NE(dynamic_cast<VuzadLandscapeRightOnlyViewController*>(views.GetRootController()), nullptr);
    EXPECT_EQ(UIApplicationGetStatusBarOrientation(), 3);
    // The clear entry at the end of CheckOrientationRequest reaches the screen manager and drops
    // its pending flag.
    EXPECT_FALSE(screen->GetState().orientationRequestPending);
    // The view lays out in its turned bounds on the next pass and reports them.
    RunLoop::Main().AcceptInputOnce(0.0);
    EXPECT_EQ(screen->GetScreenOrientation(), kOrientationLandscapeLeft);
    // The bounds were read before the turn, so the old height is now the width.
    EXPECT_EQ(screen->GetState().screenWidth, uint32_t(bounds.size.height * 2));
    ReleaseScreenManager();
}
