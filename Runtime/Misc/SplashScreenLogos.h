#pragma once
// Which logo the splash screen shows next: the logos of the player settings in order, each for at
// least 2 seconds, with the engine's own logo drawn dark or light after the logo style.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/InstanceID.h"

class PlayerSettingsSplashScreen;
struct SplashScreenLogo;

struct SplashLogoState
{
    // The sprite drawn now, 0 for none.
    InstanceID currentLogo = kInstanceIDNone;
    double currentDuration = 0.0;
    ColorRGBAf currentColor{0.0f, 0.0f, 0.0f, 0.0f};
    // The engine's logo sprite, set when the splash screen starts.
    InstanceID engineLogo = kInstanceIDNone;
};

SplashLogoState& GetSplashLogoState();
// Makes logo number index the current one; false (and no logo) past the last.
bool SelectSplashLogo(const PlayerSettingsSplashScreen& settings, uint32_t index);
// Makes the engine logo current for the entry's duration (0 without one), at least 2 seconds.
void SelectEngineSplashLogo(const PlayerSettingsSplashScreen& settings, const SplashScreenLogo* entry);
