/*
 * Checks the screen's geometry and its resettable state against known device profiles. The first
 * test works on a local screen and walks one table of orientations, comparing bounds, insets and
 * converted points for each. The second works on the shared main screen, so it has to put that
 * back before it ends.
 */
#include "Platform/UIKit/Screen.h"
#include <gtest/gtest.h>
#include <cmath>

TEST(Screen, BoundsInsetsAndTheFixedSpaceFollowTheInterfaceOrientation)
{
    // The iPhone X profile: 375 x 812 points at scale 3, insets 44/34 in portrait, 44/21 across.
    const DeviceProfile* profile = FindDeviceProfile("iPhone10,3");
    ASSERT_NE(profile, nullptr);
    UIScreen screen(*profile);
    EXPECT_EQ(screen.GetInterfaceOrientation(), UIInterfaceOrientationPortrait);
    EXPECT_EQ(screen.GetScale(), 3.0);
    EXPECT_EQ(screen.GetMaximumFramesPerSecond(), 60);

    // Each row holds what one orientation must give. The last row passes 7, which is out of range,
    // and expects the portrait values; it follows a landscape row, so keeping the old orientation
    // would fail.
    struct Case
    {
        int32_t orientation;
        double width, height;
        UIEdgeInsets insets;
        CGPoint origin;   // (0, 0) of the interface in the fixed space
        CGPoint farPoint; // (10, 20) of the interface in the fixed space
    } cases[] = {
        {1, 375, 812, {44, 0, 34, 0}, {0, 0}, {10, 20}},
        {2, 375, 812, {34, 0, 44, 0}, {375, 812}, {365, 792}},
        {3, 812, 375, {0, 44, 21, 44}, {375, 0}, {355, 10}},
        {4, 812, 375, {0, 44, 21, 44}, {0, 812}, {20, 802}},
        {7, 375, 812, {44, 0, 34, 0}, {0, 0}, {10, 20}},
    };
    for (const Case& c : cases)
    {
        screen.SetInterfaceOrientation(c.orientation);
        SCOPED_TRACE(c.orientation);
        EXPECT_EQ(screen.GetBounds().size.width, c.width);
        EXPECT_EQ(screen.GetBounds().size.height, c.height);
        EXPECT_EQ(screen.GetNativeBounds().size.width, 1125.0);
        EXPECT_EQ(screen.GetNativeBounds().size.height, 2436.0);
        const UIEdgeInsets insets = screen.GetSafeAreaInsets();
        EXPECT_EQ(insets.top, c.insets.top);
        EXPECT_EQ(insets.left, c.insets.left);
        EXPECT_EQ(insets.bottom, c.insets.bottom);
        EXPECT_EQ(insets.right, c.insets.right);
        // The origin shows the offset of the conversion, and the second point the direction of the
        // axes. Its coordinates differ, so swapped axes show up: landscape right gives (375 - 20,
        // 10) = (355, 10).
        const CGPoint origin = screen.ConvertPointToFixedCoordinateSpace({0, 0});
        EXPECT_EQ(origin.x, c.origin.x);
        EXPECT_EQ(origin.y, c.origin.y);
        const CGPoint far = screen.ConvertPointToFixedCoordinateSpace({10, 20});
        EXPECT_EQ(far.x, c.farPoint.x);
        EXPECT_EQ(far.y, c.farPoint.y);
    }
}

TEST(Screen, BrightnessIsClampedAndTheMainScreenResets)
{
    UIScreen& main = UIScreen::ResetMain(FindDeviceProfile("iPad8,1"));
    EXPECT_EQ(main.GetMaximumFramesPerSecond(), 120);
    // The first pair fixes the element type for the braced ones. NaN comes last and leaves the
    // brightness at 0, so the later check for 1 proves that the reset restored it.
    for (auto [given, kept] : {std::pair{0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {std::nanf(""), 0.0f}})
    {
        main.SetBrightness(given);
        EXPECT_EQ(main.GetBrightness(), kept) << given;
    }
    // Landscape is set so that the return to portrait can be seen after the reset.
    main.SetInterfaceOrientation(3);
    UIScreen& again = UIScreen::ResetMain(FindDeviceProfile("iPhone8,4"));
    EXPECT_EQ(&again, &main);
    EXPECT_EQ(again.GetInterfaceOrientation(), UIInterfaceOrientationPortrait);
    EXPECT_EQ(again.GetBounds().size.width, 320.0);
    EXPECT_EQ(again.GetBrightness(), 1.0f);
    // Leaves the main screen on the current device profile for tests that run later in the
    // process.
    UIScreen::ResetMain();
}
