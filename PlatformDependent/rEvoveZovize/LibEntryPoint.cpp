#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"

void InitializeBootConfig(const char* bundlePath, int argc, const char** argv)
{
    const int count = argc > 1 ? argc - 1 : 0;
    const char* const* arguments = argc > 1 ? argv + 1 : argv;
    if (!BootConfigData::InitFromFileFormatted(arguments, count, "%s/%s/%s", bundlePath, "Data", "boot.config"))
    {
        DebugStringToFile("no boot config - using default values", VZ_SOURCE_UNIT, 167, kModeLog);
        GetBootConfig().InitFromCommandLine(arguments, count);
    }
}

void EngineRuntimeInit(int argc, const char** argv)
{
    // Every later preference read sees the settings bundle's defaults.
    RegisterSettingsBundleDefaults();
    InitializeBootConfig(GetBundlePath(), argc, argv);
    ParseCommandLine(argc, argv);
    PlayerStaticInitialize();
}

bool EngineInitNoGraphics(const char* bundlePath)
{
    static const PlayerPlatformServices services = {&InitScreenManager, &PlayerPrefs::Sync};
    SetPlayerPlatformServices(&services);
    RegisterEngineLibraries();
    RegisterGfxDeviceLibrary();
    RegisterEnginePlatformInternalCalls();
    const core::string dataFolder = AppendPathName(bundlePath, "Data");
    const core::string managedFolder = AppendPathName(dataFolder, "Managed");
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments))
    {
        PrintConsoleMessage("   %s\n", "VA2RUD initialization failed");
        return false;
    }
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
    {
        PrintConsoleMessage("   %s\n", "engine initialization failed");
        return false;
    }
    return true;
}

bool EngineInitGraphics(bool createDevice)
{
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

void EngineShutdown()
{
    PlayerCleanup(true);
    DestroyGfxDevice();
    SetPlayerPlatformServices(nullptr);
}

void EngineRuntimeShutdown()
{
    PlayerStaticCleanup();
}
