#pragma once
// The engine side of the player's life: the runtime's start, the engine without and with
// graphics, the first scene, pause, focus, low memory, quit and the shutdown, in a fixed order.
// Main thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class AsyncOperation;

// What the player asks of the platform layer above it; an absent entry is skipped.
struct PlayerPlatformServices
{
    // Creates the platform's screen manager and installs it.
    void (*createScreenManager)() = nullptr;
    // Writes the preference store to disk.
    void (*syncPreferences)() = nullptr;
    // The debugger-attach waits: first in PlayerInitEngineNoGraphics, and in
    // PlayerInitEngineGraphics after the graphics check.
    void (*waitForNativeDebugger)() = nullptr;
    void (*waitForManagedDebugger)() = nullptr;
    // Hides the on-screen keyboard (a scene that replaces the loaded ones does).
    void (*hideKeyboard)() = nullptr;
};
// Installs the services (null removes them).
void SetPlayerPlatformServices(const PlayerPlatformServices* services);
// The platform's keyboard hide, when it installed one.
void HidePlatformKeyboard();

// Stand-ins for the managed Application's static methods the player calls (without them it calls
// the core module's entry points); a missing one is skipped and a missing quit query lets the quit
// go ahead.
struct PlayerApplicationMethods
{
    ScriptingMethodPtr wantsToQuit = nullptr;  // "Internal_ApplicationWantsToQuit" () -> bool
    ScriptingMethodPtr quit = nullptr;         // "Internal_ApplicationQuit" ()
    ScriptingMethodPtr focusChanged = nullptr; // "InvokeFocusChanged" (bool)
    ScriptingMethodPtr lowMemory = nullptr;    // "CallLowMemory" ()
};
// Installs the methods (null goes back to the core module's).
void SetPlayerApplicationMethods(const PlayerApplicationMethods* methods);

// Once: records the main thread, the main thread's temporary allocator, the virtual file system
// and the static initialisations. Later calls do nothing.
void PlayerStaticInitialize();
bool IsEngineRuntimeInitialized();

// The engine without graphics over the data folder; false after the failure was printed.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder);
bool InitializeEngineNoGraphics();

// The engine with graphics (the device is created before); false after the failure was printed.
bool PlayerInitEngineGraphics();
// Once; later calls return true at once and print nothing.
bool InitializeEngineGraphics();
// Registers (once) the warm-up of the graphics settings' preloaded shader collections for the
// moment the first scene starts loading.
void RegisterPreloadedShaderWarmUp();

// The first scene of the build settings, loaded into a playing world: the queued load operation
// (one reference for the caller) when asynchronous, else null once the scene is in.
AsyncOperation* PlayerLoadFirstScene(bool async);

// State 0 running, 1 audio and playables paused while time runs, 2 paused.
void SetPlayerPause(int32_t state, bool notify);
void SetPlayerFocus(bool focused, bool force);
// Sends "OnApplicationPause" with paused to every active game object at once.
void PlayerSendApplicationPause(bool paused);
bool GetPlayerFocus();
void PlayerSendLowMemory();

// True when the quit goes ahead (or nothing is loaded); false when scripts refused it.
bool PlayerQuit(bool force);
// The quit, then the engine's clean-up; false when the quit was refused (the player runs on).
bool PlayerCleanup(bool force);
void CleanupEngine();
// Destroys every object: the scene's, the kept ones, then the managers (the first step of
// CleanupEngine).
void CleanupAllObjects();
void CleanupEngineGraphics();
// Only after PlayerStaticInitialize: the static clean-ups, the file system and the player loop.
void PlayerStaticCleanup();

// Run by the scene load once a scene has been integrated.
void PlayerAfterSceneLoad();
// Appends every live game object that is neither persistent nor kept by its hide flags.
void CollectSceneGameObjectIDs(dynamic_array<InstanceID>& out);
// Sleeps 0.01 seconds.
void PlayerSleepBriefly();

// The console texts of the start-up's failures.
inline constexpr char kNoGlobalGameManagersFormat[] = "No GlobalGameManagers file was found at %s, quitting player!\n";
