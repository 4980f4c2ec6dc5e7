/*
 * Drives the splash state machine with hand-made settings and chosen times, so the tests need
 * neither a device nor player settings. The state lives in a global, so the fixture resets it
 * before and after each test. Pausing reads the engine clock instead of a passed time, so the
 * pause test switches to the virtual clock and keeps the two in step.
 */
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Host/Host.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// Splash settings without their owner: only the fields the state machine reads.
struct SplashSettings
{
    PlayerSettingsSplashScreen splash{nullptr, kMemDefault};
    SplashSettings(bool show, std::vector<float> durations)
    {
        splash.Reset();
        splash.m_ShowVuzadSplashScreen = show;
        for (float duration : durations)
        {
            SplashScreenLogo logo;
            logo.duration = duration;
            splash.m_SplashScreenLogos.push_back(logo);
        }
    }
};

struct SplashScreenTest : testing::Test
{
    void SetUp() override { ResetSplashScreen(); }
    void TearDown() override
    {
        ResetSplashScreen();
        // Undoes the virtual clock of the pause test, even when that test fails.
        HostSetClockKind(HostClockKind::kReal);
    }
};
}

TEST_F(SplashScreenTest, LogosLastAtLeastTwoSecondsThenTheFadeTakesHalfASecond)
{
    // 0.5 counts as 2, so the first case fades at 2 + 3 = 5; an empty list still lasts 2.
    const struct
    {
        std::vector<float> durations;
        double fadeStart;
    } cases[] = {
        {{0.5f, 3.0f}, 5.0},
        {{}, 2.0},
        {{2.5f}, 2.5},
    };
    for (const auto& c : cases)
    {
        ResetSplashScreen();
        SplashSettings settings(true, c.durations);
        // Updates every quarter second from the start: the fade starts and ends on the spot.
        double fade = -1.0;
        double done = -1.0;
        // Quarter seconds are exact in binary, so the steps hit the expected times without
        // rounding.
        for (double t = 0.0; t < 10.0 && done < 0.0; t += 0.25)
        {
            const bool finished = AdvanceSplashScreen(&settings.splash, t);
            if (fade < 0.0 && SplashScreenClosing())
                fade = t;
            if (finished)
                done = t;
        }
        EXPECT_DOUBLE_EQ(fade, c.fadeStart);
        EXPECT_DOUBLE_EQ(done, c.fadeStart + 0.5);
        EXPECT_EQ(GetSplashScreenState(), 3);
    }
}

TEST_F(SplashScreenTest, AFirstUpdateThatComesLateMayAlreadyEndTheFirstLogo)
{
    SplashSettings settings(true, {2.0f, 2.0f});
    // Begins and moves on to the second logo at once; its 2 s count from 3.0 and end at 5.0.
    AdvanceSplashScreen(&settings.splash, 3.0);
    AdvanceSplashScreen(&settings.splash, 4.9);
    EXPECT_EQ(GetSplashScreenState(), 1);
    AdvanceSplashScreen(&settings.splash, 5.0);
    EXPECT_EQ(GetSplashScreenState(), 2);
}

TEST_F(SplashScreenTest, ADisabledSplashIsDoneAtOnce)
{
    SplashSettings settings(false, {3.0f});
    EXPECT_TRUE(AdvanceSplashScreen(&settings.splash, 0.0));
    EXPECT_EQ(GetSplashScreenState(), 3);
    ResetSplashScreen();
    EXPECT_TRUE(AdvanceSplashScreen(nullptr, 0.0));
}

TEST_F(SplashScreenTest, APauseFreezesTheLogoWithoutLosingItsTime)
{
    HostSetClockKind(HostClockKind::kVirtual);
    SplashSettings settings(true, {3.0f});
    AdvanceSplashScreen(&settings.splash, 0.0);
    HostClockAdvanceTo(1.0);
    PauseSplashScreenClock(true);
    // Time 20.0 is far past the logo's end, yet a paused splash ignores it.
    EXPECT_FALSE(AdvanceSplashScreen(&settings.splash, 20.0));
    EXPECT_EQ(GetSplashScreenState(), 1);
    HostClockAdvanceTo(11.0);
    // The start moves from 0 to 10, so the 3 s logo ends at 13.0.
    PauseSplashScreenClock(false);
    // Two seconds of the logo were left at the pause.
    AdvanceSplashScreen(&settings.splash, 12.9);
    EXPECT_EQ(GetSplashScreenState(), 1);
    AdvanceSplashScreen(&settings.splash, 13.0);
    EXPECT_EQ(GetSplashScreenState(), 2);
}
