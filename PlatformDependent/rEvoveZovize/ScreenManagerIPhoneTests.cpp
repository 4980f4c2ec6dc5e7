/*
 * Builds ScreenManagerIPhone objects from fixed device facts, feeds them what the shell would
 * report (sizes, orientations, safe area, cut-outs) and what a game would request, and checks what
 * the getters and the state read afterwards. Most tests use managers of their own on the stack, so
 * nothing carries over between them. The global screen manager, the display table and the canvas
 * services are shared by the whole process. The tests that touch those save or reset them first
 * and put them back at the end.
 */
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include <gtest/gtest.h>
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/EngineCanvasServices.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Portrait, both landscapes, no upside down (bits 2, 8 and 16).
constexpr ScreenDeviceFacts kNarrowDevice = {false, 26, 458.0f, 60};
// Every orientation.
constexpr ScreenDeviceFacts kFullDevice = {true, 30, 264.0f, 120};
// Portrait only.
constexpr ScreenDeviceFacts kPortraitDevice = {false, 2, 326.0f, 60};
}

// Resize takes the reported orientation as a hint and returns the one that fits the aspect. The
// corrections are not inverses of each other: portrait on a wide screen becomes landscape left,
// but landscape left on a tall screen becomes upside down. A matching orientation and a square
// size such as 800x800 leave the hint alone.
TEST(ScreenManagerIPhone, AResizeCorrectsTheOrientationToTheAspect)
{
    const struct
    {
        uint32_t width, height;
        int32_t orientation, expected;
    } cases[] = {
        {1024, 768, kOrientationPortrait, kOrientationLandscapeLeft},
        {1024, 768, kOrientationPortraitUpsideDown, kOrientationLandscapeRight},
        {768, 1024, kOrientationLandscapeLeft, kOrientationPortraitUpsideDown},
        {768, 1024, kOrientationLandscapeRight, kOrientationPortrait},
        {768, 1024, kOrientationPortrait, kOrientationPortrait},
        {1024, 768, kOrientationLandscapeRight, kOrientationLandscapeRight},
        {800, 800, kOrientationPortrait, kOrientationPortrait},
    };
    for (const auto& c : cases)
    {
        // A new manager per row, so that no row starts from the orientation the previous one left
        // behind.
        ScreenManagerIPhone screen(kFullDevice);
        EXPECT_EQ(c.expected, screen.Resize(c.width, c.height, c.orientation)) << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(c.expected, screen.GetScreenOrientation());
        EXPECT_EQ(int32_t(c.width), screen.GetWidth());
        EXPECT_EQ(int32_t(c.height), screen.GetHeight());
    }

    ScreenManagerIPhone screen(kFullDevice);
    screen.Resize(375, 812, kOrientationPortrait);
    // Orientation 0 gives nothing to correct: Resize hands back 0 and the manager stays in
    // portrait. The state takes the new 812x375 at once, while GetWidth still reads the old 375.
    EXPECT_EQ(0, screen.Resize(812, 375, 0));
    EXPECT_EQ(kOrientationPortrait, screen.GetScreenOrientation());
    EXPECT_EQ(812u, screen.GetState().screenWidth);
    EXPECT_EQ(375, screen.GetWidth()); // the system size waits for a resize with an orientation
    // The current resolution follows the raw screen size, not the size GetWidth reads, and takes
    // its refresh rate from the device facts (120 for kFullDevice).
    EXPECT_EQ(812, screen.GetCurrentResolution().width);
    EXPECT_EQ(120, screen.GetCurrentResolution().refreshRate);
}

TEST(ScreenManagerIPhone, RequestedSizesFollowTheOrientation)
{
    ScreenManagerIPhone screen(kFullDevice);
    screen.Resize(2436, 1125, kOrientationLandscapeLeft);
    // The request is portrait-shaped while the screen is landscape, so the state holds it swapped,
    // 1920x1080. GetRequestedWidth still gives the 1080 that was asked for, so the two must not be
    // used interchangeably.
    screen.RequestResolution(1080, 1920, 0, 60);
    EXPECT_EQ(1920, screen.GetState().requestedWidth);
    EXPECT_EQ(1080, screen.GetState().requestedHeight);
    EXPECT_EQ(1080, screen.GetRequestedWidth()); // the base keeps what was asked
    // The next report renders at the requested size; turning to portrait swaps it.
    screen.Resize(2436, 1125, kOrientationLandscapeLeft);
    EXPECT_EQ(1920, screen.GetWidth());
    EXPECT_EQ(1080, screen.GetHeight());
    EXPECT_EQ(1920, screen.GetScreenResolution().width);
    screen.Resize(1125, 2436, kOrientationPortrait);
    EXPECT_EQ(1080, screen.GetWidth());
    EXPECT_EQ(1920, screen.GetHeight());
    // Only the return value is checked here; the size after this call is left open.
    EXPECT_TRUE(screen.SetResolutionImmediate(1, 1, 0, 0));

    // No request: the screen size.
    ScreenManagerIPhone plain(kFullDevice);
    // A width of 0 voids the whole request, even with a height of 1920, so the following Resize
    // renders at the full 640x1136.
    plain.RequestResolution(0, 1920, 0, 60);
    plain.Resize(640, 1136, kOrientationPortrait);
    EXPECT_EQ(640, plain.GetWidth());
    EXPECT_EQ(1136, plain.GetHeight());
    // A render size set directly shows in GetWidth and GetHeight at once, without another Resize.
    plain.SetRenderSize(320, 568);
    EXPECT_EQ(320, plain.GetWidth());
    EXPECT_EQ(568, plain.GetHeight());
}

TEST(ScreenManagerIPhone, TheSafeAreaAndCutoutsReadInRenderedPixels)
{
    ScreenManagerIPhone screen(kNarrowDevice);
    screen.Resize(375, 812, kOrientationPortrait);
    // The view is 375x812 points and renders at 750x1624, a factor of 2 on both axes, so a top
    // inset of 44 reads as 88 and a height of 734 as 1468.
    screen.SetRenderSize(750, 1624);
    screen.SetSafeArea(Rectf(0.0f, 44.0f, 375.0f, 734.0f));
    EXPECT_EQ(Rectf(0.0f, 88.0f, 750.0f, 1468.0f), screen.GetSafeArea());

    // Uneven factors, 500 / 375 = 1.333 across and 1000 / 812 = 1.231 down, show that each axis is
    // scaled by its own and make the rounding visible. The area is given again after the size
    // change, so the test does not settle what an area set earlier would read.
    screen.SetRenderSize(500, 1000);
    screen.SetSafeArea(Rectf(1.0f, 1.0f, 2.0f, 3.0f));
    // 1.333, 1.231, 2.667, 3.695: rounded to nearest; cut-outs truncate.
    EXPECT_EQ(Rectf(1.0f, 1.0f, 3.0f, 4.0f), screen.GetSafeArea());
    const float x[] = {1.0f}, y[] = {1.0f}, w[] = {2.0f}, h[] = {3.0f};
    screen.SetCutoutsFromView(x, y, w, h, 1);
    ScreenManager::Cutouts cutouts;
    // A stale entry goes in first: GetCutouts must replace the contents of the list, not append to
    // them.
    cutouts.push_back(Rectf(9.0f, 9.0f, 9.0f, 9.0f));
    screen.GetCutouts(cutouts);
    ASSERT_EQ(1u, cutouts.size());
    EXPECT_EQ(Rectf(1.0f, 1.0f, 2.0f, 3.0f), cutouts[0]);

    // Before any report the scale is 1, not a division by zero.
    ScreenManagerIPhone fresh(kNarrowDevice);
    fresh.SetSafeArea(Rectf(0.0f, 10.0f, 20.0f, 30.0f));
    EXPECT_EQ(Rectf(0.0f, 10.0f, 20.0f, 30.0f), fresh.GetSafeArea());
}

// The view's rectangle is the same in every row, x 10, y 20, 30 wide and 40 high; only the
// orientation and the matching screen size change. No render size is set, so the scale is 1 and
// the results show the turn alone.
TEST(ScreenManagerIPhone, CutoutsTurnIntoEngineScreenCoordinates)
{
    // Upside down mirrors both axes: 100 - 10 - 30 = 60 and 200 - 20 - 40 = 140. The landscapes
    // also swap width and height: left gives x = 200 - 20 - 40 = 140 and y = 10, right gives x =
    // 20 and y = 100 - 10 - 30 = 60.
    const struct
    {
        int32_t orientation;
        uint32_t width, height;
        Rectf expected;
    } cases[] = {
        {kOrientationPortrait, 100, 200, Rectf(10.0f, 20.0f, 30.0f, 40.0f)},
        {kOrientationPortraitUpsideDown, 100, 200, Rectf(60.0f, 140.0f, 30.0f, 40.0f)},
        {kOrientationLandscapeLeft, 200, 100, Rectf(140.0f, 10.0f, 40.0f, 30.0f)},
        {kOrientationLandscapeRight, 200, 100, Rectf(20.0f, 60.0f, 40.0f, 30.0f)},
    };
    for (const auto& c : cases)
    {
        ScreenManagerIPhone screen(kFullDevice);
        screen.Resize(c.width, c.height, c.orientation);
        const float x[] = {10.0f}, y[] = {20.0f}, w[] = {30.0f}, h[] = {40.0f};
        screen.SetCutoutsFromView(x, y, w, h, 1);
        ScreenManager::Cutouts cutouts;
        screen.GetCutouts(cutouts);
        ASSERT_EQ(1u, cutouts.size()) << c.orientation;
        EXPECT_EQ(c.expected, cutouts[0]) << c.orientation;
    }
}

// One request can be read in three ways. GetRequestedOrientation gives what was asked, the state's
// requestedOrientation what the device can show instead, and GetRequestedOrientationForShell what
// the shell should turn to now.
TEST(ScreenManagerIPhone, OrientationRequestsFollowWhatTheDeviceShows)
{
    {
        ScreenManagerIPhone screen(kNarrowDevice);
        screen.Resize(375, 812, kOrientationPortrait);
        TestConsoleCapture console;
        // The mask 26 lacks the upside-down bit 4, so portrait takes its place. The replaced
        // request still counts as pending.
        screen.RequestOrientation(kOrientationPortraitUpsideDown);
        EXPECT_EQ("This device does not support UpsideDown orientation, so we use Portrait instead.\n", console.GetText());
        EXPECT_EQ(kOrientationPortrait, screen.GetState().requestedOrientation);
        EXPECT_TRUE(screen.GetState().orientationRequestPending);
        EXPECT_EQ(kOrientationPortraitUpsideDown, screen.GetRequestedOrientation());
    }
    {
        ScreenManagerIPhone screen(kFullDevice);
        screen.Resize(768, 1024, kOrientationPortrait);
        // Without a request the shell is told the current orientation, so it has no reason to
        // turn.
        EXPECT_EQ(kOrientationPortrait, screen.GetRequestedOrientationForShell());
        screen.RequestOrientation(kOrientationPortraitUpsideDown);
        EXPECT_EQ(kOrientationPortraitUpsideDown, screen.GetRequestedOrientationForShell());
        EXPECT_FALSE(screen.GetState().requestedAutoRotation);
        screen.RequestOrientation(kOrientationAutoRotation);
        EXPECT_EQ(kOrientationAutoRotation, screen.GetRequestedOrientationForShell());
        EXPECT_TRUE(screen.GetState().requestedAutoRotation);
    }
    {
        // A request the device cannot show is ignored, but the requested size is still aligned.
        ScreenManagerIPhone screen(kPortraitDevice);
        screen.Resize(640, 1136, kOrientationPortrait);
        // A landscape-shaped size on a portrait screen is stored as 640x1136, just as on a device
        // that can show every orientation.
        screen.RequestResolution(1136, 640, 0, 60);
        EXPECT_EQ(640, screen.GetState().requestedWidth);
        screen.RequestOrientation(kOrientationLandscapeLeft);
        EXPECT_FALSE(screen.GetState().orientationRequestPending);
        EXPECT_EQ(kOrientationPortrait, screen.GetRequestedOrientationForShell());
        EXPECT_EQ(kOrientationLandscapeLeft, screen.GetRequestedOrientation());
        // Neither 0 nor 99 is an orientation that can be requested, so neither leaves a request
        // pending.
        screen.RequestOrientation(0);
        screen.RequestOrientation(99);
        EXPECT_FALSE(screen.GetState().orientationRequestPending);
    }
    {
        // A landscape request swaps a portrait-shaped requested size.
        ScreenManagerIPhone screen(kFullDevice);
        screen.Resize(768, 1024, kOrientationPortrait);
        screen.RequestResolution(768, 1024, 0, 60);
        // The swap happens at the request itself, before any Resize reports that the screen has
        // turned.
        screen.RequestOrientation(kOrientationLandscapeRight);
        EXPECT_EQ(1024, screen.GetState().requestedWidth);
        EXPECT_EQ(768, screen.GetState().requestedHeight);
    }
}

TEST(ScreenManagerIPhone, TheOrientationIsNeverSetDirectly)
{
    ScreenManagerIPhone screen(kFullDevice);
    screen.Resize(768, 1024, kOrientationPortrait);
    TestConsoleCapture console;
    // The setter only logs its message. The orientation changes through Resize, once the shell
    // reports it.
    screen.SetScreenOrientation(kOrientationLandscapeLeft);
    EXPECT_EQ("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", console.GetText());
    EXPECT_EQ(kOrientationPortrait, screen.GetScreenOrientation());

    EXPECT_FALSE(screen.GetState().orientationFlagsDirty);
    screen.SetOrientationEnabled(kLandscapeLeftBit | kPortraitBit, true);
    EXPECT_TRUE(screen.GetState().orientationFlagsDirty);
    // Portrait is 1 and landscape left is 4 in this mask, 5 together. The device facts use other
    // values (portrait is 2 there), so the two masks cannot be mixed.
    EXPECT_EQ(5u, screen.GetOrientationEnabledMask());
    // Cleared in between, so that the next check proves the second call raised the flag again.
    // Both calls change the mask; a call that leaves it as it was is not covered.
    screen.ClearOrientationFlagsDirty();
    screen.SetOrientationEnabled(kPortraitBit, false);
    EXPECT_TRUE(screen.GetState().orientationFlagsDirty);
    EXPECT_EQ(4u, screen.GetOrientationEnabledMask());
}

TEST(ScreenManagerIPhone, BrightnessDensityAndTheGlobalManager)
{
    ScreenManagerIPhone screen(kNarrowDevice);
    const struct
    {
        // Brightness is held to 0 through 1. NaN must read as 0, and it needs its own row because
        // it fails every ordered comparison. The last row shows that a normal value works again
        // after it.
        float set, read;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {std::nanf(""), 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        screen.SetBrightness(c.set);
        EXPECT_EQ(c.read, screen.GetBrightness()) << c.set;
    }
    EXPECT_EQ(458.0f, screen.GetDPI());

    ScreenManager* previous = GetScreenManagerPtr();
    // Starting with no manager proves that the lookup gives null and that InitScreenManager is
    // what creates the iPhone one.
    SetScreenManager(nullptr);
    EXPECT_EQ(nullptr, GetScreenManagerIPhone());
    InitScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerIPhone());
    EXPECT_EQ(GetScreenManagerPtr(), GetScreenManagerIPhone());
    EXPECT_EQ(ScreenDeviceFacts::Current().dpi, GetScreenManager().GetDPI());
    // The created manager is released while it is still the installed one; putting the previous
    // one back first would make the release act on that instead.
    ReleaseScreenManager();
    SetScreenManager(previous);
}

TEST(ScreenManagerIPhone, TheViewControllersReadTheHomeIndicatorAndGestureEdgesFromThePlayerSettings)
{
    // Both functions accept null settings and then answer with the neutral values, false and 0.
    EXPECT_FALSE(GetHideHomeIndicator(nullptr));
    EXPECT_EQ(0, GetDeferSystemGesturesEdges(nullptr));
    PlayerSettings settings(kMemBaseObject);
    settings.hideHomeButton = true;
    // The sum is 41 but 9 is read back: 1 and 8 pass through, and the bit 32 is dropped.
    settings.deferSystemGesturesMode = 1 | 8 | 32;
    EXPECT_TRUE(GetHideHomeIndicator(&settings));
    EXPECT_EQ(9, GetDeferSystemGesturesEdges(&settings));
}

TEST(ScreenManagerIPhone, ClearingARequestKeepsTheAutorotationChoice)
{
    ScreenManagerIPhone screen(kFullDevice);
    screen.Resize(768, 1024, kOrientationPortrait);
    screen.SetOrientationEnabled(kLandscapeLeftBit | kPortraitBit, true);
    screen.RequestOrientation(kOrientationAutoRotation);
    // One call clears both the pending request and the dirty flags, while requestedAutoRotation
    // outlives it. The shell then reads the current orientation again, not autorotation.
    screen.ClearOrientationRequest();
    EXPECT_FALSE(screen.GetState().orientationRequestPending);
    EXPECT_FALSE(screen.GetState().orientationFlagsDirty);
    EXPECT_TRUE(screen.GetState().requestedAutoRotation);
    EXPECT_EQ(kOrientationPortrait, screen.GetRequestedOrientationForShell());
    // Indexed by orientation number: 1 (portrait) and 3 (landscape left) were enabled above, and
    // numbers outside 1 to 4 are refused.
    const bool allowed[] = {false, true, false, true, false, false};
    for (int32_t orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(allowed[orientation], screen.IsAutorotationAllowed(orientation)) << orientation;
}

namespace
{
// Only the addresses matter: they stand in for native display handles, and DisplaySize tells them
// apart by pointer.
int s_Displays[2];
void DisplaySize(const void* handle, int32_t* width, int32_t* height)
{
    *width = handle == &s_Displays[1] ? 1920 : 640;
    *height = handle == &s_Displays[1] ? 1080 : 480;
}
}

TEST(ScreenManagerIPhone, DisplayRectsComeFromTheDisplayTableAndAMissingDisplayIsEmpty)
{
    ResetEngineDisplayList();
    SetEngineDisplaySizeQuery(&DisplaySize);
    ScreenManagerIPhone screen(kFullDevice);
    screen.Resize(750, 1334, kOrientationPortrait);
    // Display 0 is the screen itself and has a size even while the table is empty, as the count of
    // 0 below confirms.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 750.0f, 1334.0f), screen.GetDisplayRect(0));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), screen.GetDisplayRect(1)); // no such display
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), screen.GetDisplayRect(-3));
    const void* handles[] = {&s_Displays[0], &s_Displays[1]};
    EXPECT_EQ(0, screen.GetDisplayCount());
    EngineUpdateDisplayList(handles, 2);
    EXPECT_EQ(2, screen.GetDisplayCount());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1920.0f, 1080.0f), screen.GetDisplayRect(1));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), screen.GetDisplayRect(8));

    // The idle timer: -1 disables it, anything else lets it run (15).
    EXPECT_EQ(15, screen.GetSleepTimeout());
    screen.SetSleepTimeout(-1);
    EXPECT_EQ(-1, screen.GetSleepTimeout());
    screen.SetSleepTimeout(30);
    EXPECT_EQ(15, screen.GetSleepTimeout());
    SetEngineDisplaySizeQuery(nullptr);
    ResetEngineDisplayList();
}

// With a second display connected, canvases that target it take its rendering size through the
// engine's canvas services; the main display and displays that are not connected take the
// screen's.
TEST(ScreenManagerIPhone, CanvasesOnTheSecondDisplayTakeThatDisplaysSize)
{
    ResetEngineDisplayList();
    SetEngineDisplaySizeQuery(&DisplaySize);
    ScreenManagerIPhone screen(kFullDevice);
    screen.Resize(750, 1334, kOrientationPortrait);
    ScreenManager* previousScreen = GetScreenManagerPtr();
    // The manager lives on this test's stack, so the global pointer must be moved off it before
    // the test returns.
    SetScreenManager(&screen);
    UI::CanvasRenderServices* previousServices = UI::GetCanvasRenderServices();
    UI::InstallEngineCanvasServices();
    const void* handles[] = {&s_Displays[0], &s_Displays[1]};
    EngineUpdateDisplayList(handles, 2);

    // The screen's 750x1334 and not the 640x480 that DisplaySize would give for the first handle:
    // the main display does not go through the query.
    EXPECT_EQ(Vector2f(750.0f, 1334.0f), UI::CanvasManager::GetDisplaySize(0));
    EXPECT_EQ(Vector2f(1920.0f, 1080.0f), UI::CanvasManager::GetDisplaySize(1));
    // A display that is not connected gives canvases the screen's size, unlike GetDisplayRect,
    // which gives an empty rectangle.
    EXPECT_EQ(Vector2f(750.0f, 1334.0f), UI::CanvasManager::GetDisplaySize(2));
    // The second display gone: its canvases fall back to the screen.
    EngineUpdateDisplayList(handles, 1);
    EXPECT_EQ(Vector2f(750.0f, 1334.0f), UI::CanvasManager::GetDisplaySize(1));

    // The engine's services come out while the screen they read is still installed; then the
    // earlier services and screen return.
    UI::RemoveEngineCanvasServices();
    UI::SetCanvasRenderServices(previousServices);
    SetScreenManager(previousScreen);
    SetEngineDisplaySizeQuery(nullptr);
    ResetEngineDisplayList();
}
