#pragma once
// The start-up splash screen's state, without its drawing: 0 not started, 1 showing the logos,
// 2 fading out (0.5 s), 3 done. The state advances on the engine clock (GetTimeSinceStartup)
// each time it is asked whether it is done; a pause freezes it without losing the logo's time.
#include <cstdint>

class PlayerSettingsSplashScreen;

// The show-splash-screen setting of the player settings; false without them.
bool IsSplashScreenEnabled();
// The splash has passed its logos: state above 1.
bool SplashScreenClosing();
// Advances the state (a disabled splash goes to 3 at once) and tells whether it is done.
bool SplashScreenFinished();
// Pausing remembers the time; resuming moves the state's start forward by the paused span.
void PauseSplashScreenClock(bool paused);
int32_t GetSplashScreenState();
// Back to not started (tests, and a new engine start).
void ResetSplashScreen();

// The state machine over given settings and time (SplashScreenFinished passes the player
// settings and the engine clock); null settings count as a disabled splash.
bool AdvanceSplashScreen(const PlayerSettingsSplashScreen* settings, double now);
