#pragma once
// The start-up splash screen: 0 not started, 1 showing the logos, 2 fading out (0.5 s), 3 done.
// The state advances on the engine clock (GetTimeSinceStartup) each time it is asked whether it is
// done; a pause freezes it without losing the logo's time. While it runs, the render step draws it
// over the main display: the background (colour or image, slowly zooming), the current logo with
// its fades and, when no listed logo is the engine's, the engine logo underneath. Main thread.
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

// The render step's splash overlay: once the splash is done its engine logo is released;
// before, one frame of it is drawn, over a cleared target while the logos show.
void SplashScreenFrame();
// Advances the state and draws one splash frame on the engine clock with the player settings.
void DrawSplashScreen(bool clearFirst);
// Unloads the engine logo from the built-in resources when it is loaded.
void EndSplashScreen();
