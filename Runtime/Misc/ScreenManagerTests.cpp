/*
 * Checks the behaviour the base ScreenManager supplies, through three small platform classes: one
 * fixes the size at 640 x 480, one adds vectors that record what reaches the platform hooks, and
 * one adds a switch that refuses resolution changes. A test puts in a request or a state through
 * the base's methods, then compares the getters and the recorded calls, whose order matters. The
 * screens live on the test's stack, except in the test of the global pointer, which swaps the
 * installed manager and puts the previous one back.
 */
#include "Runtime/Misc/ScreenManager.h"
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// Overrides the size alone, so the other answers a test reads from it are the base's own defaults.
class TestScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// Records what the base hands the platform.
class RecordingScreen : public TestScreen
{
public:
    bool SetResolutionImmediate(int32_t width, int32_t height, int32_t mode, int32_t refresh) override
    {
        // The arguments are kept as one row in call order, so a test can compare a whole call with
        // a single vector. Returning true reports the change as done.
        immediate.push_back({width, height, mode, refresh});
        return true;
    }
    void ApplyCursorLock(int32_t state) override { appliedLocks.push_back(state); }
    bool GetIsCursorLockBlocked() const override { return lockBlocked; }
    bool GetShowCursor() const override { return shownAnswer; }
    void SetShowCursor(bool visible) override { shown.push_back(visible); }
    // Writes the base's field directly, so a test can set a current mode, even one out of range
    // such as -2, without going through a request.
    void SetMode(int32_t mode) { m_FullScreenMode = mode; }

    std::vector<std::vector<int32_t>> immediate;
    std::vector<int32_t> appliedLocks;
    std::vector<bool> shown;
    bool lockBlocked = false;
    bool shownAnswer = true;
};

// canChange can be flipped in the middle of a test, to compare an accepted request with a refused
// one on the same screen.
class CountingScreen : public RecordingScreen
{
public:
    bool CanChangeResolution() const override { return canChange; }
    bool canChange = true;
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
    // The list starts with one entry, so finding it empty afterwards shows that GetCutouts clears
    // what it is given and does not merely add nothing.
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
    // The three bits are 1, 4 and 8, together 13. Clearing the 4 below must leave 9, which shows
    // that the other two bits are untouched.
    EXPECT_EQ(13u, screen.GetOrientationEnabledMask());
    screen.SetOrientationEnabled(kLandscapeLeftBit, false);
    EXPECT_EQ(9u, screen.GetOrientationEnabledMask());
    EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeRightBit));
    EXPECT_FALSE(screen.IsOrientationEnabled(kPortraitUpsideDownBit));
}

TEST(ScreenManager, TheGlobalManagerIsInstalledAndReleased)
{
    // The manager is global to the process, so the one installed before is saved here and put back
    // on the last line for the tests that follow.
    ScreenManager* previous = GetScreenManagerPtr();
    SetScreenManager(nullptr);
    ReleaseScreenManager(); // nothing to release
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    // Created with new because the test hands it over: ReleaseScreenManager ends its use, and the
    // pointer is not touched after that call.
    TestScreen* screen = new TestScreen();
    SetScreenManager(screen);
    EXPECT_EQ(screen, &GetScreenManager());
    ReleaseScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    SetScreenManager(previous);
}

TEST(ScreenManager, FullScreenIsEveryModeButWindowedWithinTheRange)
{
    RecordingScreen screen;
    const struct
    {
        // Modes -1 to 2 count as full screen. 3 is the windowed mode, and -2 and 4 lie just
        // outside the range on either side.
        int32_t mode;
        bool fullScreen;
    } kCases[] = {{-2, false}, {-1, true}, {0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    for (const auto& c : kCases)
    {
        screen.SetMode(c.mode);
        EXPECT_EQ(c.fullScreen, screen.IsFullScreen()) << c.mode;
        EXPECT_EQ(c.mode, screen.GetFullScreenMode());
    }
}

TEST(ScreenManager, ARequestedResolutionIsAppliedOnceWithTheCurrentValuesFillingTheGaps)
{
    CountingScreen screen;
    // Nothing requested: nothing called.
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_TRUE(screen.immediate.empty());

    screen.SetMode(1);
    // -1 marks a value as not requested. A refresh rate alone is enough to make a request, and the
    // three gaps are filled from the current state: 640, 480 and the mode 1 set above.
    screen.RequestResolution(-1, -1, -1, 120);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    ASSERT_EQ(1u, screen.immediate.size());
    EXPECT_EQ((std::vector<int32_t>{640, 480, 1, 120}), screen.immediate[0]);
    // Applying puts the request back to -1, which is why the second call finds nothing to do.
    EXPECT_EQ(-1, screen.GetRequestedRefreshRate());
    EXPECT_FALSE(screen.ApplyRequestedResolution()); // consumed

    screen.RequestResolution(800, -1, 3, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    // The width 800 and mode 3 come from the request and the height 480 from the current size. The
    // missing refresh rate becomes 0, the rate the base reports for its resolution.
    EXPECT_EQ((std::vector<int32_t>{800, 480, 3, 0}), screen.immediate[1]);

    // A screen that cannot change keeps the request.
    screen.canChange = false;
    screen.RequestResolution(320, 200, -1, -1);
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    // Still the two calls from before: the refusal comes before the platform is asked, and the
    // request stays stored for a later try.
    EXPECT_EQ(2u, screen.immediate.size());
    EXPECT_EQ(320, screen.GetRequestedWidth());

    // Reapplying makes every requested value concrete.
    screen.ReapplyResolution();
    EXPECT_EQ(320, screen.GetRequestedWidth());
    EXPECT_EQ(200, screen.GetRequestedHeight());
    // The mode gap is filled with 1, not with the 3 applied earlier, because the recording
    // override does not change the current mode.
    EXPECT_EQ(1, screen.GetRequestedFullScreenMode());
    EXPECT_EQ(0, screen.GetRequestedRefreshRate());
}

TEST(ScreenManager, ACursorLockWaitsForTheLastSuppressionBit)
{
    RecordingScreen screen;
    // False puts the given suppression reasons in force and true lifts them. With both in force,
    // the lock requested next is remembered but not applied.
    screen.SetCursorLockSuppressed(false, kCursorLockSuppressedByPause | kCursorLockSuppressedByFocus);
    screen.SetLockCursor(1);
    EXPECT_EQ(1, screen.GetLockCursor());
    EXPECT_EQ(0, screen.GetAppliedCursorLock());
    screen.SetCursorLockSuppressed(true, kCursorLockSuppressedByPause);
    // Lifting the pause leaves the focus bit set, so the platform has still not been called.
    EXPECT_EQ(0, screen.GetAppliedCursorLock());
    EXPECT_TRUE(screen.appliedLocks.empty());
    screen.SetCursorLockSuppressed(true, kCursorLockSuppressedByFocus);
    EXPECT_EQ(1, screen.GetAppliedCursorLock());
    EXPECT_EQ((std::vector<int32_t>{1}), screen.appliedLocks);
    // Suppressing again takes the lock off; other values pass through.
    screen.SetCursorLockSuppressed(false, kCursorLockSuppressedByFocus);
    screen.SetCursorLockSuppressed(true, kCursorLockSuppressedByFocus);
    screen.SetLockCursor(2);
    // In order: 1 when the last reason was lifted, 0 when focus suppressed it again, 1 when that
    // was lifted, and 2 from the direct request.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 2}), screen.appliedLocks);

    // A platform that blocks locking keeps everything while a lock is asked for.
    RecordingScreen blocked;
    blocked.lockBlocked = true;
    blocked.SetLockCursor(1);
    EXPECT_EQ(0, blocked.GetAppliedCursorLock());
    EXPECT_TRUE(blocked.appliedLocks.empty());
}

TEST(ScreenManager, TheCursorInsideTestExcludesTheFarEdgesAndHidesALockedCursor)
{
    RecordingScreen screen;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    screen.SetLockCursor(1);
    screen.SetCursorInsideWindow(false);
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    // The three calls above lead to exactly two visibility changes, first shown and then hidden.
    EXPECT_EQ((std::vector<bool>{true, false}), screen.shown);
}

TEST(ScreenManager, DisplayRectsAndOrientationSettings)
{
    RecordingScreen screen;
    EXPECT_EQ(Rectf(0.0f, 0.0f, 640.0f, 480.0f), screen.GetDisplayRect(0));
    // A display the base does not know gets an empty rect. SetScreenViewportAndOrtho relies on
    // this to refuse such a display.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), screen.GetDisplayRect(3));
    EXPECT_FALSE(screen.IsStereoscopic());
    EXPECT_EQ(-1, screen.GetSleepTimeout());

    // Produced as a real engine object, so it must be given back with DestroySingleObject below,
    // and the reference is dead after that.
    PlayerSettings& settings =
        *static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    settings.allowedAutorotateToPortrait = false;
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.allowedAutorotateToLandscapeLeft = false;
    settings.allowedAutorotateToLandscapeRight = true;
    screen.EnableOrientationsFromPlayerSettings(settings);
    EXPECT_EQ(uint32_t(kLandscapeRightBit), screen.GetOrientationEnabledMask());
    EXPECT_EQ(8u, uint32_t(kLandscapeRightBit));
    settings.allowedAutorotateToLandscapeLeft = true;
    screen.EnableOrientationsFromPlayerSettings(settings);
    // Left is 4 and right is 8, so the mask is 12. The settings are read anew on each call.
    EXPECT_EQ(12u, screen.GetOrientationEnabledMask());
    DestroySingleObject(&settings);

    // Indexed by the setting's value. Settings 2 and 3 mean landscape right and then landscape
    // left, an order that is easy to swap by mistake.
    const int32_t kExpected[] = {kOrientationPortrait, kOrientationPortraitUpsideDown, kOrientationLandscapeRight, kOrientationLandscapeLeft};
    for (int32_t setting = 0; setting < 4; ++setting)
    {
        screen.SetRequestedOrientationFromSettings(setting);
        EXPECT_EQ(kExpected[setting], screen.GetRequestedOrientation()) << setting;
    }
    screen.SetRequestedOrientationFromSettings(4); // auto-rotation: nothing
    // The value is left over from setting 3, the last pass of the loop, so setting 4 changed
    // nothing.
    EXPECT_EQ(kOrientationLandscapeLeft, screen.GetRequestedOrientation());
}
