#pragma once
// The process's realtime GI runtime: one manager, made at engine initialisation and destroyed at
// shutdown, reached through GetIEnlighten; its per-frame update is the player-loop step
// "PostLateUpdate/EnlightenRuntimeUpdate".
class EnlightenRuntimeManager;

// Makes the manager and installs it: as the IEnlighten interface, as the step's function, as the
// reflection probes' GI readiness query, with the irradiance format chosen once the graphics
// capabilities are known, and with its clean-up on the player's quit. Nothing when it exists.
void InitializeEnlightenRuntime();
// Undoes all of it and destroys the manager (joining the kit's threads). Nothing without one.
void CleanupEnlightenRuntime();
// The step's function: the manager's per-frame update.
void EnlightenRuntimeUpdateCallback();
// Texture format 22 (shared-exponent floats) when the device samples graphics format 73, else 4.
void SelectIrradianceFormat();
// The manager, or null outside its lifetime.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
