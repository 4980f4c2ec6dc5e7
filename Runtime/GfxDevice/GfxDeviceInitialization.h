#pragma once
// The graphics start-up: InitializeGfxDevice creates the device once from the rendering API the
// shell chose, and the player's start-up checks the GPU before it goes on. The shell's faces are
// reached through services the platform layer installs.
#include <cstdint>

class GfxDevice;

// What the graphics layer asks of the application shell.
struct GfxShellServices
{
    // The rendering API the shell chose: 4 Metal, 3 OpenGL ES 3, 2 OpenGL ES 2, 0 none.
    int32_t (*selectedRenderingAPI)() = nullptr;
    // The shell's Metal device, or null; the engine never creates one of its own.
    void* (*metalDevice)() = nullptr;
    // Told once when the graphics device is initialised.
    void (*gfxInited)() = nullptr;
};

// Installs the shell's services (null removes them).
void SetGfxShellServices(const GfxShellServices* services);

// The renderer for a rendering API: 2 gives 8, 3 gives 11, 4 gives 16, anything else the null
// device 4 (which no backend creates).
int32_t GetRendererForRenderingAPI(int32_t api);

// The start-up entry: threading mode, pre-device callbacks, the device for the shell's API, its
// sync point, the capability checks, the back buffer as target, the player-loop hooks, then the
// shell is told. Null when no device could be created; the threading mode is then restored.
GfxDevice* InitializeGfxDevice();

// The hooks the player loop calls after the script update and after the script late update;
// null until InitializeGfxDevice installs them.
typedef void (*GfxPlayerLoopHook)();
GfxPlayerLoopHook GetAfterScriptUpdateGfxHook();
GfxPlayerLoopHook GetAfterScriptLateUpdateGfxHook();
void ClearPlayerLoopGfxHooks();

// The Metal device's factory (renderer 16): it builds on the shell's Metal device and answers
// null when there is none. The Metal backend registers its constructor.
typedef GfxDevice* (*MetalGfxDeviceConstructor)(void* mtlDevice);
void SetMetalGfxDeviceConstructor(MetalGfxDeviceConstructor constructor);
GfxDevice* CreateMetalGfxDevice();

// The player start-up's GPU check: the capability record's API-level check for the main
// device's renderer and the active colour space. A refusal is printed as
// "PlayerInitEngineGraphics: GPU not supported; %s\n" and answers false.
bool CheckGraphicsSupportedForPlayer();
