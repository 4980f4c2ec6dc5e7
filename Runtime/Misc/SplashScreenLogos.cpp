/*
 * Chooses the splash screen's current logo, its colour and its time, and writes them to one state
 * shared by the whole process. SelectSplashLogo takes an entry by index and passes the engine's
 * own logo on to SelectEngineSplashLogo.
 */
#include "Runtime/Misc/SplashScreenLogos.h"
#include <algorithm>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// A lower bound in seconds: an entry of 0.5 is shown for 2.0, one of 3.5 keeps 3.5.
constexpr double kMinimumLogoDuration = 2.0;
constexpr ColorRGBAf kLightColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr ColorRGBAf kDarkColor{0.0f, 0.0f, 0.0f, 1.0f};
}

SplashLogoState& GetSplashLogoState()
{
    static SplashLogoState state;
    return state;
}

void SelectEngineSplashLogo(const PlayerSettingsSplashScreen& settings, const SplashScreenLogo* entry)
{
    SplashLogoState& state = GetSplashLogoState();
    state.currentDuration = std::max(entry != nullptr ? double(entry->duration) : 0.0, kMinimumLogoDuration);
    state.currentLogo = state.engineLogo;
    state.currentColor = int32_t(settings.m_SplashScreenLogoStyle) == 0 ? kDarkColor : kLightColor;
}

bool SelectSplashLogo(const PlayerSettingsSplashScreen& settings, uint32_t index)
{
    SplashLogoState& state = GetSplashLogoState();
    if (index >= settings.m_SplashScreenLogos.size())
    {
        state.currentLogo = kInstanceIDNone;
        return false;
    }
    const SplashScreenLogo& entry = settings.m_SplashScreenLogos[index];
    const InstanceID logo = entry.logo.GetInstanceID();
    const bool resolves = logo != kInstanceIDNone && InstanceIDToObjectThreadSafe(logo, false) != nullptr;
    // The engine logo can also stand in the list; it then follows the logo style instead of being
    // drawn light.
    if (resolves && logo == state.engineLogo)
    {
        SelectEngineSplashLogo(settings, &entry);
        return true;
    }
    if (resolves)
    {
        state.currentLogo = logo;
        state.currentColor = kLightColor;
    }
    else
        state.currentLogo = kInstanceIDNone;
    // An entry without a sprite still takes up its time, and true lets the sequence go on.
    state.currentDuration = std::max(double(entry.duration), kMinimumLogoDuration);
    return true;
}
