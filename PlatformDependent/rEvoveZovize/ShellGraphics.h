#pragma once
// The shell's graphics faces: the rendering API it chose, its Metal device, and the application
// controller's message that the graphics device is initialised. The graphics layer reaches them
// through the services InstallShellGraphicsServices installs.

class MTLDevice;

// The rendering API the shell chose: 4 Metal, 3 OpenGL ES 3, 2 OpenGL ES 2; 0 until it chooses.
extern "C" int VuzadSelectedRenderingAPI();
void SetVuzadSelectedRenderingAPI(int api);

// The shell's Metal device: the system's default device, taken on the first request that finds
// one and kept; nil while there is none.
MTLDevice* GetShellMetalDevice();
// Lets go of the kept device (at shutdown, and in tests).
void ReleaseShellMetalDevice();

// The application controller's callbackGfxInited message: runs the handler the frame driver
// installs (none yet).
void CallbackGfxInited();
void SetCallbackGfxInitedHandler(void (*handler)());

// Installs the faces above into the graphics layer and registers the Metal device factory.
void InstallShellGraphicsServices();
void RemoveShellGraphicsServices();
