/*
 * Starts the runtime in a fixed order, from boot configuration through memory to the static
 * initialisations, and shuts it down with the static cleanups first, while the memory manager
 * still stands.
 */
#include "Runtime/Bootstrap/EngineRuntimeInit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

void InitializeBootConfig(const char* bundlePath, int argc, const char** argv)
{
    // Leaves out the program name: argc 3 gives two arguments starting at argv + 1, while argc 0
    // gives none and leaves argv unmoved.
    const int count = argc > 0 ? argc - 1 : 0;
    const char* const* arguments = argc > 0 ? argv + 1 : argv;
    if (!BootConfigData::InitFromFileFormatted(arguments, count, "%s/%s/%s", bundlePath, "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        // Without the file, the command line can still supply settings.
        GetBootConfig().InitFromCommandLine(arguments, count);
    }
}

void EngineRuntimeInit(int argc, const char** argv)
{
    InitializeBootConfig(GetBundlePath(), argc, argv);
    ParseCommandLine(argc, argv);
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    // Place of the virtual file system's creation: it must exist before the static
    // initialisations run. Not built yet.
    ExecuteStaticInitializations();
}

void EngineRuntimeShutdown()
{
    ExecuteStaticCleanups();
    GetMemoryManager().FrameMaintenance(true);
    CleanupMemory();
}
