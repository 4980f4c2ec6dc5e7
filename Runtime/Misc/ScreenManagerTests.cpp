#include "Runtime/Misc/ScreenManager.h"
#include <gtest/gtest.h>

namespace
{
class TestScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};
}

TEST(ScreenManager, TheBaseStartsWithNothingRequestedAndAnswersFromItsSize)
{
    TestScreen screen;
    EXPECT_EQ(-1, screen.GetRequestedWidth());
    EXPECT_EQ(-1, screen.GetRequestedHeight());
    EXPECT_EQ(-1, screen.GetRequestedFullScreenMode());
    EXPECT_EQ(-1, screen.GetRequestedRefreshRate());
    EXPECT_EQ(0u, screen.GetOrientationEnabledMask());
    EXPECT_EQ(kOrientationPortrait, screen.GetScreenOrientation());
    EXPECT_EQ(kOrientationUnknown, screen.GetRequestedOrientation());

    EXPECT_EQ(Rectf(0.0f, 0.0f, 640.0f, 480.0f), screen.GetSafeArea());
    const ScreenResolution resolution = screen.GetScreenResolution();
    EXPECT_EQ(640, resolution.width);
    EXPECT_EQ(480, resolution.height);
    EXPECT_EQ(0, resolution.refreshRate);
    EXPECT_EQ(640, screen.GetCurrentResolution().width);
    EXPECT_EQ(1.0f, screen.GetBrightness());
    EXPECT_EQ(0.0f, screen.GetDPI());
    EXPECT_FALSE(screen.SetResolutionImmediate(1, 2, 3, 4));

    ScreenManager::Cutouts cutouts;
    cutouts.push_back(Rectf(1.0f, 2.0f, 3.0f, 4.0f));
    screen.GetCutouts(cutouts);
    EXPECT_TRUE(cutouts.empty());
}

TEST(ScreenManager, RequestsAreStoredAndOrientationBitsSetOrClearedAlone)
{
    TestScreen screen;
    screen.RequestResolution(800, 600, 3, 60);
    EXPECT_EQ(800, screen.GetRequestedWidth());
    EXPECT_EQ(600, screen.GetRequestedHeight());
    EXPECT_EQ(3, screen.GetRequestedFullScreenMode());
    EXPECT_EQ(60, screen.GetRequestedRefreshRate());

    screen.RequestOrientation(kOrientationLandscapeRight);
    EXPECT_EQ(kOrientationLandscapeRight, screen.GetRequestedOrientation());
    screen.SetScreenOrientation(kOrientationLandscapeLeft);
    EXPECT_EQ(kOrientationLandscapeLeft, screen.GetScreenOrientation());

    screen.SetOrientationEnabled(kPortraitBit | kLandscapeLeftBit | kLandscapeRightBit, true);
    EXPECT_EQ(13u, screen.GetOrientationEnabledMask());
    screen.SetOrientationEnabled(kLandscapeLeftBit, false);
    EXPECT_EQ(9u, screen.GetOrientationEnabledMask());
    EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeRightBit));
    EXPECT_FALSE(screen.IsOrientationEnabled(kPortraitUpsideDownBit));
}

TEST(ScreenManager, TheGlobalManagerIsInstalledAndReleased)
{
    ScreenManager* previous = GetScreenManagerPtr();
    SetScreenManager(nullptr);
    ReleaseScreenManager(); // nothing to release
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    TestScreen* screen = new TestScreen();
    SetScreenManager(screen);
    EXPECT_EQ(screen, &GetScreenManager());
    ReleaseScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    SetScreenManager(previous);
}
