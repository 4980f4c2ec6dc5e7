#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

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
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    CreateVirtualFileSystem();
    ExecuteStaticInitializations();
}

void EngineRuntimeShutdown()
{
    ExecuteStaticCleanups();
    DestroyVirtualFileSystem();
    GetMemoryManager().FrameMaintenance(true);
    CleanupMemory();
}
