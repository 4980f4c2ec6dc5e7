#pragma once
// The shell's engine entry points: plain functions through which the application shell starts
// the engine in stages, runs its frames, turns the application's activity into pause and focus,
// and shuts it down. The fatal start-up failures print "   %s\n" with the reason and end the
// process with code 1. Main thread.
#include <cstdint>

// ---- Start-up ---------------------------------------------------------------------------------

// The banner (NSLog), the settings bundle's preference defaults, the boot configuration from
// "<bundle>/Data/boot.config" and the arguments, the command line, then the player's static start.
void EngineRuntimeInit(int argc, const char** argv);

// The boot configuration from "<bundlePath>/Data/boot.config" overlaid by the arguments after the
// program name; without the file, a log line and the arguments alone.
void InitializeBootConfig(const char* bundlePath, int argc, const char** argv);

// The engine without graphics over "<bundlePath>/Data": the managed runtime over "Data/Managed",
// the "res:" mount, the player's start, the default orientation request. Exits with 1 on failure.
void EngineInitNoGraphics(const char* bundlePath);
// The same steps, returning false after the failure line instead of ending the process.
bool EngineStartNoGraphics(const char* bundlePath);

// The rendering APIs the build settings allow, in preference order, at most max of them (2 OpenGL
// ES 2, 3 OpenGL ES 3, 4 Metal; other kinds skipped); the single entry 2 when none is allowed.
int EngineGetGraphicsAPIs(int max, int* out);

// The graphics device for the shell's rendering API, the player's graphics start, the input
// start. Exits with 1 on failure.
void EngineInitGraphics();
// The same steps without ending the process: false after the failure line. Without createDevice
// the device is expected to exist already (or the start runs without one).
bool EngineStartGraphics(bool createDevice);

// The display list to the scripts, then the first scene: synchronously when the splash screen is
// disabled, else asynchronously with its activation held back while the splash plays.
void EngineLoadFirstScene();

// The scene of the build settings with that build index (text of decimal digits) or else that
// name, loaded in place of the open scenes as a script's LoadScene loads it (done by the next
// frame). False, with the reason logged, for a scene the build settings do not have or before the
// first scene is in; nothing changes then.
bool EngineLoadScene(const char* nameOrIndex);
// Registers the host-script line "load-scene NAME|INDEX", which runs EngineLoadScene.
void RegisterSceneScriptLines();
// Registers the host-script line "audio-devices-changed": the host's list of audio output devices
// changed, which the running sound system's kit reports at its next update (nothing while no
// sound system runs).
void RegisterAudioScriptLines();

// ---- Frames and life cycle --------------------------------------------------------------------

// One engine frame (batch mode off).
void EngineFrameEntry();
// One engine frame: the player loop once the first scene is in, else the first scene's loading
// frames; then, when a quit was asked for, the shutdown and the shell's quit.
void EngineFrame(bool batchMode);
// The per-frame sensors and touches; nothing while paused or while the splash plays.
void EngineProcessInput();
// Shows the on-screen keyboard whose creation is pending, once.
void EngineApplyScreenUpdates();

// Sensor samples and keys from the shell, forwarded to the input layer.
void EngineSetGyroRotationRate(float x, float y, float z);
void EngineSetGyroRotationRateUnbiased(float x, float y, float z);
void EngineSetGyroGravity(float x, float y, float z);
void EngineSetGyroUserAcceleration(float x, float y, float z);
void EngineSetGyroAttitude(float x, float y, float z, float w);
void EngineSetAcceleration(float x, float y, float z, double timestamp);
void EngineSetJoystickAxis(int32_t joystick, int32_t axis, float value);
// The legacy key state and key event, unless the player settings switch the legacy input off;
// the "both" form also serves the new input backend, which this player does not have.
void EngineSetKeyState(int32_t key, bool down);
void EngineSetKeyStateBoth(int32_t key, bool down);
// The input manager's key code for a key name, 0 when unknown.
int32_t EngineKeyCodeForName(const char* name);
// Whether the motion manager reports a gyroscope.
bool EngineGyroAvailable();
// Installs what shows the pending keyboard (the keyboard's owner; none until it exists).
void SetEngineKeyboardShowHandler(void (*show)());

// The engine's pause (2) or run (0): the scripts' "OnApplicationPause" at once unless a deferred
// one was queued for this change, then the preference store is written.
void EnginePause(bool paused);
bool EngineIsPaused();
// Queue the deferred "OnApplicationPause"(true) / (false) for the next player-loop frame.
void EngineOnResignActive();
void EngineOnBecomeActive();
void EngineSetFocus(bool focused);
void EngineLowMemory();
// The engine's end: the "res:" mount, the player's clean-up, the graphics device, the static
// clean-ups. Nothing restarts the engine in the process.
void EngineShutdown();

// ---- Displays ---------------------------------------------------------------------------------

// One connected display of the table.
struct EngineDisplayInfo
{
    const void* handle;
    int32_t renderingWidth;
    int32_t renderingHeight;
    bool sizeKnown;
};
constexpr int kEngineMaxDisplays = 8;

// The connected displays: entries of handles not given become free, new handles take the first
// free entry or are appended while fewer than 8 exist (else dropped), every size is forgotten, and
// the scripts hear of it in the next player-loop frame.
void EngineUpdateDisplayList(const void* const* handles, int count);
// Hands the table's handles to the scripts' display list.
void EngineRecreateDisplayList();
// The display list to the scripts, then their displays-updated event.
void EngineRefreshDisplaysForScripts();
// Forgets the size of the display with that handle.
void EngineInvalidateDisplaySize(const void* handle);
// A pointer position relative to the display under it: this platform keeps no such answer, so
// both outputs are 0 and so is the display index returned (scripts then use the position as it is).
int32_t EngineRelativeMouseAt(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY);
// The entry of index, its size asked of the shell on the first query after a change; null for an
// index outside the table or a free entry.
const EngineDisplayInfo* GetDisplayInfo(int index);
bool IsMainDisplay(int index);
int GetEngineDisplayCount();
// How the shell answers a display's rendering size (none: 0 by 0).
void SetEngineDisplaySizeQuery(void (*query)(const void* handle, int32_t* width, int32_t* height));
// Empties the table (tests).
void ResetEngineDisplayList();

// ---- For tests --------------------------------------------------------------------------------

// The entry layer's pause-message mark: a deferred "OnApplicationPause" has been queued for the
// coming pause change.
bool IsEnginePauseMessageHandled();
// Back to the state at process start (the pause mark, the first-scene record).
void ResetEngineEntryState();

// The player's static clean-ups, once (the last step of EngineShutdown; also for a process that
// ran only EngineRuntimeInit).
void EngineRuntimeShutdown();
