// The splash screen's state machine: logos one after another (each at least 2 s), then the fade.
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include <algorithm>
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Profiler/TimeHelper.h"

namespace
{
constexpr double kMinimumLogoSeconds = 2.0;
constexpr double kFadeOutSeconds = 0.5;

struct SplashState
{
    int32_t state = 0;
    bool paused = false;
    double pauseStart = 0.0;
    double stateStart = 0.0;
    double stateDuration = 0.0;
    size_t logoIndex = 0;
};
SplashState s_Splash;

// The logo at index becomes current: false beyond the list.
bool SetCurrentLogo(const PlayerSettingsSplashScreen& settings, size_t index)
{
    if (index >= settings.m_SplashScreenLogos.size())
        return false;
    s_Splash.stateDuration = std::max(double(settings.m_SplashScreenLogos[index].duration), kMinimumLogoSeconds);
    return true;
}

void BeginSplashScreen(const PlayerSettingsSplashScreen& settings, double now)
{
    s_Splash.state = 1;
    s_Splash.logoIndex = 0;
    // No logo: the engine logo alone, or only the background, for the minimum time.
    if (!SetCurrentLogo(settings, 0))
        s_Splash.stateDuration = kMinimumLogoSeconds;
    s_Splash.stateStart = now;
}
}

bool AdvanceSplashScreen(const PlayerSettingsSplashScreen* settings, double now)
{
    if (settings == nullptr || !settings->GetShowVuzadSplashScreen())
    {
        s_Splash.state = 3;
        return true;
    }
    if (s_Splash.paused)
        return s_Splash.state == 3;
    // Measured before a start, so that a late first frame may already be past the first logo.
    const double elapsed = now - s_Splash.stateStart;
    if (s_Splash.state == 0)
        BeginSplashScreen(*settings, now);
    if ((s_Splash.state == 1 || s_Splash.state == 2) && s_Splash.stateDuration <= elapsed)
    {
        if (s_Splash.state == 1)
        {
            if (!SetCurrentLogo(*settings, ++s_Splash.logoIndex))
            {
                s_Splash.state = 2;
                s_Splash.stateDuration = kFadeOutSeconds;
            }
        }
        else
            s_Splash.state = 3;
        s_Splash.stateStart = now;
    }
    return s_Splash.state == 3;
}

bool IsSplashScreenEnabled()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetSplashScreen().GetShowVuzadSplashScreen();
}

bool SplashScreenClosing()
{
    return s_Splash.state > 1;
}

bool SplashScreenFinished()
{
    PlayerSettings* settings = GetPlayerSettings();
    return AdvanceSplashScreen(settings != nullptr ? &settings->GetSplashScreen() : nullptr, GetTimeSinceStartup());
}

void PauseSplashScreenClock(bool paused)
{
    if (paused == s_Splash.paused)
        return;
    const double now = GetTimeSinceStartup();
    if (paused)
        s_Splash.pauseStart = now;
    else
        s_Splash.stateStart += now - s_Splash.pauseStart;
    s_Splash.paused = paused;
}

int32_t GetSplashScreenState()
{
    return s_Splash.state;
}

void ResetSplashScreen()
{
    s_Splash = SplashState();
}
