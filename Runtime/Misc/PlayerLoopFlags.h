#pragma once
// Frame flags of the player loop. Main thread.

// True while the world is playing; the player loop sets it at the start of every frame. Steps
// that only run while playing (the fixed-step phase) test it. Initially false.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);
