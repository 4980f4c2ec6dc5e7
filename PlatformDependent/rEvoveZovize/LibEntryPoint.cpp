/*
 * Takes the engine from process start to shutdown on behalf of the hosting app: boot config and
 * command line, then libraries, scripting and file systems, then graphics, then the first scene,
 * then one EngineFrame call per frame. The record s_Entry ties these calls together: it holds the
 * scene load in progress, decides whether a frame may run the player loop, and keeps the shutdown
 * from running twice. Platform functions reach the engine as tables and pointers installed before
 * it starts. Focus changes are queued as shell events, while sensor, key and joystick values go
 * straight on to the input code.
 */
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/GameCenter/GameCenterModule.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/GI/GIModule.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/Terrain/Public/TerrainModule.h"
#include "Modules/TLS/TLSModule.h"
#include "Modules/UI/UIModule.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/VuzadAnalytics/AnalyticsLibrary.h"
#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include "Modules/XR/XRModule.h"
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"
#include "Modules/TextRendering/GetFonts.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Modules/Video/VideoModule.h"
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/Host/Host.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/ApplicationInformation.h"
#include "PlatformDependent/rEvoveZovize/AssetCatalogFileSystem.h"
#include "PlatformDependent/rEvoveZovize/DebuggerAttach.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "PlatformDependent/rEvoveZovize/InputEntryPoints.h"
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "PlatformDependent/rEvoveZovize/VuzadWebRequest.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/VuzadVersion.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// The entry layer's own record, empty at process start.
struct EntryState
{
    // Owned here: made and mounted in EngineStartNoGraphics, unmounted and deleted in
    // EngineShutdown. Not null means it is mounted.
    AssetCatalogFileSystemHandler* assetCatalogHandler = nullptr;
    // Set only while the first scene loads behind the splash screen. The reference is given back
    // by EngineFrame when the load is done, or by EngineShutdown if that comes first.
    AsyncOperation* firstSceneOperation = nullptr;
    // Also true when no load operation came back, as there is then nothing to wait for.
    // EngineLoadScene refuses to work before this is set.
    bool firstSceneLoaded = false;
    // True from the moment a focus event is queued until the next EnginePause, which then does not
    // send the pause message itself.
    bool pauseMessageHandled = false;
    // Limits the input reset in EngineProcessInput to the first frame that reads input.
    bool inputStarted = false;
    // The engine has been shut down: a later termination finds nothing to shut down.
    bool shutDown = false;
};
EntryState s_Entry;
// Optional: while it is null, a request to show the keyboard is taken and has no effect.
void (*s_KeyboardShow)() = nullptr;

// A fatal start-up failure: the reason on the console, then the process ends with code 1.
[[noreturn]] void FailStartUp()
{
    // The caller has already printed the reason. The flush puts it out before exit handlers and
    // static destructors run.
    std::fflush(stdout);
    std::exit(1);
}

// Only warns: the caller goes on with its work on whatever thread it is.
void WarnOffMainThread()
{
    if (!CurrentThreadIsMainThread())
        std::printf("Warning: Calling VuzadPause functions should be done on the main thread!");
}

// The allowed autorotation orientations of the player settings (bit orientation - 1: portrait,
// upside down, landscape left, landscape right), then the default orientation as the engine
// orientation it requests: 0 portrait, 1 upside down, 2 landscape right, 3 landscape left, 4 auto
// rotation; other values request nothing.
void ApplyOrientationSettings()
{
    // Without the settings or the screen manager nothing is applied, so this has to run after the
    // engine has created both.
    PlayerSettings* settings = GetPlayerSettings();
    ScreenManager* screen = GetScreenManagerPtr();
    if (settings == nullptr || screen == nullptr)
        return;
    screen->EnableOrientationsFromPlayerSettings(*settings);
    // Start-up asks for auto-rotation itself; the screen's mapping requests nothing for it.
    if (settings->defaultScreenOrientation == 4)
        screen->RequestOrientation(kOrientationAutoRotation);
    else
        screen->SetRequestedOrientationFromSettings(settings->defaultScreenOrientation);
}

int32_t GetPreferenceInt(const char* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

void ReapplyScreenResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ReapplyResolution();
}

// A null answer from the device becomes an empty string, so the analytics code gets a valid string
// in either case.
core::string DeviceText(const char* text)
{
    return core::string(text != nullptr ? text : "");
}

// The analytics client's answers from the preference store, the device and the application.
const AnalyticsPlatformServices s_AnalyticsServices = {
    [](const core::string& key, const core::string& fallback) { return PlayerPrefs::GetString(key, fallback); },
    [](const core::string& key, const core::string& value) { PlayerPrefs::SetString(key, value); },
    &PlayerPrefs::Sync,
    [] { return DeviceText(DeviceInformation::GetModel()); },
    [] { return DeviceText(DeviceInformation::GetDeviceName()); },
    [] { return DeviceText(DeviceInformation::GetSystemName()); },
    [] { return DeviceText(DeviceInformation::GetSystemVersion()); },
    [] { return DeviceText(DeviceInformation::GetProcessorType()); },
    &DeviceInformation::GetProcessorCount,
    &DeviceInformation::GetPhysicalMemoryMB,
    &DeviceInformation::GetSystemLanguage,
    &IsGyroAvailable,
    &IsMultiTouchEnabled,
    &IsSensorCapabilityAvailable,
    &ApplicationInformation::IsARKitLoaded,
    &ApplicationInformation::GetBundleIdentifier,
    &ApplicationInformation::GetBundleVersion,
    &ApplicationInformation::GetInstallerName,
    [] { return int(ApplicationInformation::GetInstallMode()); },
    // This host reports no integrity problem.
    [] { return 0; },
    [](core::string& identifier, bool& trackingEnabled) {
        // Starts as null, so the identifier comes out empty if the call leaves the text alone.
        const char* text = nullptr;
        DeviceInformation::GetAdvertisingIdentifier(text, trackingEnabled);
        identifier = DeviceText(text);
    },
    [] { return DeviceText(DeviceInformation::GetVendorIdentifier()); },
};

// Run at each engine start, because EngineShutdown sets several of these services back to null.
void InstallPlatformServices()
{
    SetAnalyticsPlatformServices(&s_AnalyticsServices);
    // The setter gets an address, so the table is static: a local one would be gone on return
    // while the engine could still call through it.
    static const PlayerPlatformServices services = {
        &InitScreenManager, &PlayerPrefs::Sync, &WaitForNativeDebugger, &WaitForManagedDebugger, &KeyboardHide};
    SetPlayerPlatformServices(&services);
    SetNativeWebRequestBridge(&GetURLSessionWebRequestBridge());
    SetSplashScreenOverlay(&SplashScreenFrame);
    // Without the option the engine draws every frame (a run's timing on the virtual clock, e.g. how
    // many frames a download spans, depends on how long frames take to draw).
    SetHostTakesFrameQuery(GetHostOptions().GetValue("host-draw-taken-only") != nullptr ? &HostTakesMainDisplayFrame : nullptr);
    static const QualitySettingsServices quality = {&GetPreferenceInt, &ReapplyScreenResolution};
    SetQualitySettingsServices(&quality);
    TextRendering::SetPlatformFallbackFontNamesFunction(&ShellCJKFallbackFonts);
}
}

void InitializeBootConfig(const char* bundlePath, int argc, const char** argv)
{
    // Leaves out the program name: an argc of 3 gives a count of 2 starting at argv[1]. With an
    // argc of 0 or 1 the count is 0 and no argument is read.
    const int count = argc > 1 ? argc - 1 : 0;
    const char* const* arguments = argc > 1 ? argv + 1 : argv;
    // For a bundle at /App this reads /App/Data/boot.config, with the command line arguments
    // passed along.
    if (!BootConfigData::InitFromFileFormatted(arguments, count, "%s/%s/%s", bundlePath, "Data", "boot.config"))
    {
        DebugStringToFile("no boot config - using default values", VZ_SOURCE_UNIT, 167, kModeLog);
        // A missing file is no failure: the command line still applies on top of the default
        // values.
        GetBootConfig().InitFromCommandLine(arguments, count);
    }
}

// The first stage of a start, with EngineRuntimeShutdown as its counterpart. Preference defaults,
// boot config and command line are all in place before PlayerStaticInitialize runs.
void EngineRuntimeInit(int argc, const char** argv)
{
    NSLog("Built from '%s' branch, Version '%s', Build type '%s', Scripting Backend '%s'",
          GetVuzadBuildBranchText(),
          GetVuzadVersionFullText(),
          "Release",
          "va2rud");
    // Every later preference read sees the settings bundle's defaults.
    RegisterSettingsBundleDefaults();
    InitializeBootConfig(GetBundlePath(), argc, argv);
    ParseCommandLine(argc, argv);
    PlayerStaticInitialize();
}

// Returns false after printing the reason. Nothing set up before the failing step is undone here,
// so the caller decides what happens next; EngineInitNoGraphics ends the process.
bool EngineStartNoGraphics(const char* bundlePath)
{
    // Comes first so that no later start step runs without its platform functions.
    InstallPlatformServices();
    RegisterEngineLibraries();
    RegisterAllGraphicsLibraries();
    RegisterDirectorLibrary();
    RegisterAudioLibrary();
    RegisterAnimationLibrary();
    RegisterGILibrary();
    RegisterTerrainLibrary();
    RegisterParticleSystemLibrary();
    RegisterUILibrary();
    RegisterTextRenderingLibrary();
    RegisterVideoLibrary();
    RegisterIMGUILibrary();
    RegisterNetworkingLibrary();
    RegisterAnalyticsLibrary();
    RegisterPhysicsLibrary();
    RegisterPhysics2DLibrary();
    RegisterXRLibrary();
    RegisterGameCenterLibrary();
    // The native functions that scripts call are registered before the scripting runtime starts on
    // the managed assemblies.
    RegisterEnginePlatformInternalCalls();
    // For a bundle at /App the two folders are /App/Data and /App/Data/Managed.
    const core::string dataFolder = AppendPathName(bundlePath, "Data");
    const core::string managedFolder = AppendPathName(dataFolder, "Managed");
    const char* arguments[] = {""};
    // The runtime starts on the bundle's own assemblies: without their folder it cannot start.
    FileEntryData managedEntry(managedFolder.c_str());
    // Kept for two uses: a missing folder gets its own message, and then the runtime's
    // initialization is skipped by the short-circuit below. Both messages are printed in that
    // case.
    const bool managedFolderFound = managedEntry.IsExistingDirectory();
    if (!managedFolderFound)
        PrintConsoleMessage("The managed assemblies' folder %s was not found\n", managedFolder.c_str());
    if (!managedFolderFound || !InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments))
    {
        PrintConsoleMessage("   %s\n", "VA2RUD initialization failed");
        return false;
    }
    // Keeps a repeated start from mounting a second handler; EngineShutdown clears the pointer, so
    // a start after it mounts a new one.
    if (s_Entry.assetCatalogHandler == nullptr)
    {
        // Mounted before the engine initializes on its data folder. The memory label has to match
        // the one EngineShutdown deletes with.
        s_Entry.assetCatalogHandler = VZ_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
        GetVirtualFileSystem()->Mount(s_Entry.assetCatalogHandler);
    }
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
    {
        PrintConsoleMessage("   %s\n", "engine initialization failed");
        return false;
    }
    // Both calls wait for the engine's initialization, since the orientation step silently does
    // nothing while the player settings or the screen manager are missing.
    InstallShellPlatformEventsStep();
    ApplyOrientationSettings();
    return true;
}

void EngineInitNoGraphics(const char* bundlePath)
{
    if (!EngineStartNoGraphics(bundlePath))
        FailStartUp();
}

// Writes the graphics APIs of the build settings to out in their listed order and returns how many
// were written, never more than max. A list of 11 and 8 with a max of 4 gives 3 and 2 and returns
// 2.
int EngineGetGraphicsAPIs(int max, int* out)
{
    int count = 0;
    if (BuildSettings* build = GetBuildSettingsPtr())
    {
        const int listed = int(build->m_GraphicsAPIs.size());
        // The count cannot pass i, and i stays below max, so the writes stay inside the caller's
        // array.
        for (int i = 0; i < listed && i < max; ++i)
        {
            const int32_t kind = build->m_GraphicsAPIs[size_t(i)];
            // Zero marks a kind that has no number here and is left out of the result.
            const int api = kind == 8 ? 2 : kind == 11 ? 3 : kind == 16 ? 4 : 0;
            if (api != 0)
                out[count++] = api;
        }
    }
    // With nothing usable listed, or no build settings at all, the answer is the single value 2. A
    // max of 0 writes nothing and returns 0.
    if (count == 0 && max > 0)
        out[count++] = 2;
    return count;
}

// With createDevice false the hooks and the device are left alone, and only the engine's own
// graphics part is initialized.
bool EngineStartGraphics(bool createDevice)
{
    // The OpenGL ES device's factories and the shell's context hooks (again, when installed).
    if (createDevice)
        InstallShellContextHooks();
    // The hooks above have to be in before the device is made. A null device means failure.
    if (createDevice && InitializeGfxDevice() == nullptr)
    {
        PrintConsoleMessage("   %s\n", "gfx device intialization failed");
        return false;
    }
    if (!PlayerInitEngineGraphics())
    {
        PrintConsoleMessage("   %s\n", "gfx intialization failed");
        return false;
    }
    return true;
}

void EngineInitGraphics()
{
    if (!EngineStartGraphics(true))
        FailStartUp();
    const PlayerSettings* settings = GetPlayerSettings();
    // Missing settings count as the old input manager being in use, with a frequency of 0.
    // EngineSetKeyStateBoth treats them the same way.
    if (settings == nullptr || !settings->disableOldInputManagerSupport)
        StartMotionSensors(settings != nullptr ? settings->accelerometerFrequency : 0);
    InitializeInput();
}

// Has two ways. Without a splash screen, or with a VR device present, the scene is loaded at once.
// Otherwise the load runs behind the splash screen, and EngineFrame brings the scene in over the
// following frames.
void EngineLoadFirstScene()
{
    EngineRecreateDisplayList();
    if (!IsSplashScreenEnabled() || GetIVRDevice() != nullptr)
    {
        PlayerLoadFirstScene(false);
        s_Entry.firstSceneLoaded = true;
    }
    else
    {
        // The scene may load but not come in: activation stays blocked until EngineFrame sees the
        // splash screen closing. A null operation leaves nothing to wait for, so the scene then
        // counts as loaded.
        s_Entry.firstSceneOperation = PlayerLoadFirstScene(true);
        if (s_Entry.firstSceneOperation != nullptr)
            s_Entry.firstSceneOperation->SetAllowSceneActivation(false);
        else
            s_Entry.firstSceneLoaded = true;
    }
    // Done last, so that frame timing starts afresh after the loading work above.
    if (GfxDevice* device = GetGfxDevice())
        device->RestartFrameTiming();
}

namespace
{
// The build index a text of decimal digits names; -1 for any other text (a name) and for a number
// too large to be an index.
int32_t BuildIndexFromText(const char* text)
{
    // Without this test an empty text would pass the loop untouched and come out as index 0.
    if (text == nullptr || *text == '\0')
        return -1;
    // Wider than the result, with the limit checked after each digit, so it cannot overflow
    // however long the text is. "007" gives 7, "2147483647" is still accepted and "2147483648"
    // gives -1.
    int64_t index = 0;
    for (const char* digit = text; *digit != '\0'; ++digit)
    {
        // A sign is not a digit either, so "-1" and "+3" are taken as names.
        if (*digit < '0' || *digit > '9')
            return -1;
        index = index * 10 + (*digit - '0');
        if (index > INT32_MAX)
            return -1;
    }
    return int32_t(index);
}
}

// True means that the load was accepted, not that the scene is already in.
bool EngineLoadScene(const char* nameOrIndex)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    // Also refuses after a shutdown or without a scene manager; the log line is the same for all
    // three cases.
    if (!s_Entry.firstSceneLoaded || s_Entry.shutDown || scenes == nullptr)
    {
        NSLog("load-scene %s: the first scene has not loaded yet", nameOrIndex);
        return false;
    }
    // As a script's LoadScene: one scene in place of the others, in by the next frame. The
    // scene manager reports a scene the build settings do not have.
    const int32_t buildIndex = BuildIndexFromText(nameOrIndex);
    // Only one of the two is filled: "3" passes an empty name with index 3, while "Level1" passes
    // the name with index -1.
    const core::string name(buildIndex >= 0 ? "" : nameOrIndex, kMemTempAlloc);
    LoadSceneOperation* operation = scenes->LoadSceneAsyncByNameOrIndex(name, buildIndex, LoadSceneParameters(), true);
    if (operation == nullptr)
        return false;
    // Nothing here waits for the load, so the reference that came with the operation is given back
    // at once.
    operation->Release();
    return true;
}

void RegisterSceneScriptLines()
{
    // The first function checks the argument count when given a line's arguments; the second
    // relies on that check when it reads arguments[0]. The result of EngineLoadScene is not used.
    RegisterHostScriptLineKind("load-scene",
                               {[](const std::vector<std::string>& arguments) { return arguments.size() == 1; },
                                [](const HostScriptLine& line) { EngineLoadScene(line.arguments[0].c_str()); }});
}

void RegisterAudioScriptLines()
{
    RegisterHostScriptLineKind("audio-devices-changed",
                               {[](const std::vector<std::string>& arguments) { return arguments.empty(); },
                                [](const HostScriptLine&) {
                                    // Without an audio manager or a sound system the line has no
                                    // effect.
                                    AudioManagerAccess* audio = GetAudioManagerAccess();
                                    if (FMOD::System* system = audio != nullptr ? audio->GetSoundSystem() : nullptr)
                                        VuzadAudioKitRaiseDeviceListChanged(system);
                                }});
}

// A drawn frame for callers that need a function without parameters.
void EngineFrameEntry()
{
    EngineFrame(false);
}

// Runs one frame in one of three ways: the full player loop once no first scene is pending, only a
// render while the splash screen covers the load, or the end of the load followed at once by the
// first player loop. A quit request is handled at the end.
void EngineFrame(bool batchMode)
{
    // Both switches are set anew on each call, so batch frames and drawn frames can alternate.
    SetBatchMode(batchMode);
    SetPlayerRendering(!batchMode);
    // Without a load in progress nothing holds the player loop back.
    if (s_Entry.firstSceneLoaded || s_Entry.firstSceneOperation == nullptr)
        PlayerLoop();
    else
    {
        // The splash's state machine advances once per loading frame (its drawing is the render's).
        SplashScreenFinished();
        // Cannot be null here, as the branch above has taken that case.
        AsyncOperation* operation = s_Entry.firstSceneOperation;
        // The second condition makes this happen once, in the first frame that finds the splash
        // screen closing. Its clock then stands still until the scene is in, so the time spent
        // activating does not count as splash time.
        if (SplashScreenClosing() && !operation->GetAllowSceneActivation())
        {
            operation->SetAllowSceneActivation(true);
            PauseSplashScreenClock(true);
        }
        // On the virtual clock the loading thread's pace must not decide the frame the scene comes
        // in: once it may activate, the load is finished in this frame (a real wait).
        if (SplashScreenClosing() && HostGetClockKind() == HostClockKind::kVirtual)
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        else
            GetPreloadManager().UpdatePreloading();
        // Until both hold, the frame only renders, and no player loop runs.
        if (SplashScreenClosing() && operation->IsDone())
        {
            // The reference is returned and the record updated before PlayerLoop runs, so scene
            // code in that first loop already finds the first scene loaded and EngineLoadScene
            // usable.
            operation->Release();
            s_Entry.firstSceneOperation = nullptr;
            s_Entry.firstSceneLoaded = true;
            PauseSplashScreenClock(false);
            PlayerLoop();
        }
        else
            PlayerRender(true);
    }
    // Asked after the frame's work, so a quit requested by a script during this frame takes effect
    // without another frame. The engine goes down before the app is told to quit.
    if (InputManager* input = GetInputManagerPtr(); input != nullptr && input->IsQuitRequested())
    {
        EngineShutdown();
        AppControllerQuit();
    }
}

void EngineProcessInput()
{
    // Paused, or with the splash screen not finished, nothing is read from the sensors or the
    // touches.
    if (EngineIsPaused() || !SplashScreenFinished())
        return;
    if (!s_Entry.inputStarted)
    {
        // Happens once, just before the first sensor and touch values are read.
        // ResetEngineEntryState makes it happen again.
        ResetInput();
        s_Entry.inputStarted = true;
    }
    ReadGyroscope();
    ReadAccelerometer();
    UpdateTouches();
}

void EngineSetGyroRotationRate(float x, float y, float z)
{
    SetGyroRotationRate(x, y, z);
}

// The unbiased rate has a setter of its own, apart from the plain rate that
// EngineSetGyroRotationRate passes on.
void EngineSetGyroRotationRateUnbiased(float x, float y, float z)
{
    SetGyroDeviceMotionRotationRate(x, y, z);
}

void EngineSetGyroGravity(float x, float y, float z)
{
    SetGyroGravity(x, y, z);
}

void EngineSetGyroUserAcceleration(float x, float y, float z)
{
    SetGyroUserAcceleration(x, y, z);
}

void EngineSetGyroAttitude(float x, float y, float z, float w)
{
    SetGyroAttitude(x, y, z, w);
}

void EngineSetAcceleration(float x, float y, float z, double timestamp)
{
    SetAccelerationSample(x, y, z, timestamp);
}

void EngineSetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    // A value that arrives while there is no input manager is dropped.
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

void EngineSetKeyState(int32_t key, bool down)
{
    SendKeyState(key, down);
}

// One key change can reach both input systems: the new one when its context exists, and the old
// one unless the player settings turn it off. EngineSetKeyState sends by the old way alone.
void EngineSetKeyStateBoth(int32_t key, bool down)
{
    if (NewInputContext* context = GetNewInputContext())
        NewInputKeyEvent(*context, key, down);
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr || !settings->disableOldInputManagerSupport)
        SendKeyState(key, down);
}

int32_t EngineKeyCodeForName(const char* name)
{
    // A null name gives 0 instead of reaching the string's constructor.
    return name != nullptr ? StringToKey(core::string(name)) : 0;
}

bool EngineGyroAvailable()
{
    return IsGyroAvailable();
}

// Replaces the handler set before; null takes it out.
void SetEngineKeyboardShowHandler(void (*show)())
{
    s_KeyboardShow = show;
}

void EngineApplyScreenUpdates()
{
    // The event is taken before the handler is tested, so a request is used up even when no
    // handler is set.
    if (TakeShellPlatformEvent(ShellPlatformEvent::kKeyboardShow) && s_KeyboardShow != nullptr)
        s_KeyboardShow();
}

void EnginePause(bool paused)
{
    WarnOffMainThread();
    // When a focus event has been queued for this change, the message is left to that event and
    // not sent a second time.
    if (!s_Entry.pauseMessageHandled)
        SendShellPauseMessage(paused);
    // Cleared in either case: the mark covers one pause or resume and must not silence the next
    // one.
    s_Entry.pauseMessageHandled = false;
    // The value 2 is the one EngineIsPaused looks for, and 0 resumes.
    SetPlayerPause(paused ? 2 : 0, true);
    // A suspended iOS app can be ended without further notice, so preferences are stored now and
    // not left for the shutdown.
    PlayerPrefs::Sync();
}

bool EngineIsPaused()
{
    // Other pause values of the player do not count as paused here.
    return GetPlayerPause() == 2;
}

void EngineOnResignActive()
{
    WarnOffMainThread();
    // An engine that is already paused gets no further focus event.
    if (EngineIsPaused())
        return;
    // While a regained focus still waits to be handled, no loss is queued on top of it.
    if (IsShellPlatformEventPending(ShellPlatformEvent::kFocusRegained))
        return;
    // Tells the EnginePause call that follows that the queued event stands in for its message.
    s_Entry.pauseMessageHandled = true;
    QueueShellPlatformEvent(ShellPlatformEvent::kFocusLost);
}

void EngineOnBecomeActive()
{
    WarnOffMainThread();
    // The mirror of EngineOnResignActive: only a paused engine can regain focus, and a loss still
    // waiting blocks it.
    if (!EngineIsPaused() || IsShellPlatformEventPending(ShellPlatformEvent::kFocusLost))
        return;
    s_Entry.pauseMessageHandled = true;
    QueueShellPlatformEvent(ShellPlatformEvent::kFocusRegained);
}

void EngineSetFocus(bool focused)
{
    SetPlayerFocus(focused, false);
}

void EngineLowMemory()
{
    PlayerSendLowMemory();
}

void EngineShutdown()
{
    // Both a quit from EngineFrame and the app's own termination can lead here; the second call
    // returns at once.
    if (s_Entry.shutDown)
        return;
    // Set before the work begins, so a call made during the cleanup returns as well.
    s_Entry.shutDown = true;
    if (s_Entry.assetCatalogHandler != nullptr)
    {
        // The handler leaves the file system before it is deleted, or the file system would keep a
        // pointer to freed memory.
        if (VirtualFileSystem* files = GetVirtualFileSystem())
            files->Unmount(s_Entry.assetCatalogHandler);
        VZ_DELETE(s_Entry.assetCatalogHandler, kMemPermanent);
        s_Entry.assetCatalogHandler = nullptr;
    }
    // Reached when the app ends while the first scene is still loading; the reference that
    // EngineFrame would have released is given back here.
    if (s_Entry.firstSceneOperation != nullptr)
    {
        s_Entry.firstSceneOperation->Release();
        s_Entry.firstSceneOperation = nullptr;
    }
    ShutdownInput();
    PlayerCleanup(true);
    DestroyGfxDevice();
    // The services go only after the player's cleanup and the end of the device, so those steps
    // can still call them.
    SetPlayerPlatformServices(nullptr);
    SetNativeWebRequestBridge(nullptr);
    SetSplashScreenOverlay(nullptr);
    SetHostTakesFrameQuery(nullptr);
    SetQualitySettingsServices(nullptr);
    ClearShellPlatformEvents();
    // Comes last, because it undoes the static set-up from the first stage of the start.
    EngineRuntimeShutdown();
}

void EngineRuntimeShutdown()
{
    PlayerStaticCleanup();
}

bool IsEnginePauseMessageHandled()
{
    // Reading does not clear the mark; EnginePause and ResetEngineEntryState do that.
    return s_Entry.pauseMessageHandled;
}

// Returns the flags to their values at process start, so the entry calls can be used again. The
// two pointers are not touched: EngineShutdown frees what they hold and clears them.
void ResetEngineEntryState()
{
    s_Entry.pauseMessageHandled = false;
    s_Entry.firstSceneLoaded = false;
    s_Entry.inputStarted = false;
    s_Entry.shutDown = false;
}
