// The screen-capture module's registration: its start-up installs the capture interface and its
// player-loop step, its clean-up removes them and waits for the last file to be written.
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
void InitializeModule(void*)
{
    InitializeScreenCaptureModule();
}

void CleanupModule(void*)
{
    CleanupScreenCaptureModule();
}
}

void RegisterModule_ScreenCapture()
{
    GetModuleRegistry().RegisterModule(GetScreenCaptureComponentRequirements(), &ModuleEarlyNothing, &InitializeModule, &CleanupModule, nullptr);
}
