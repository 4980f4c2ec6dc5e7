#pragma once
// Frame flags of the player loop. Main thread.
#include <cstdint>

// True while the world is playing; the player loop sets it at the start of every frame. Steps
// that only run while playing (the fixed-step phase) test it. Initially false.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// Whether the player renders this frame; the shell's frame entry sets it before each frame.
// Initially true.
bool IsPlayerRendering();
void SetPlayerRendering(bool rendering);

// Set after the render step drew a frame, cleared when a frame is presented. Initially true.
bool IsPresentPending();
void SetPresentPending(bool pending);

// Set until the first after-draw present step ran. Initially true.
bool IsFirstPresent();
void SetFirstPresent(bool first);

// 0 running, 1 audio and playables paused while time runs on, 2 paused. Only stores; the full
// pause operation lives with the player's start-up and shutdown.
int32_t GetPlayerPause();
void SetPlayerPauseState(int32_t state);
