// The data builder's program: builds the authored content folder into a player data folder.
//
//     VuzadDataBuilder --content <content folder> --output <data folder> [--archive] [--resource-files]
//                      [--assemblies <folder of the managed assemblies, default <data folder>/Managed>]
//
// Exit code 0 when the data was built, 1 when the content has an error (reported, nothing
// written), 2 for a wrong command line.
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Tools/DataBuilder/Library/DataBuilder.h"

namespace
{
const char kUsage[] =
    "Usage: VuzadDataBuilder --content <content folder> --output <data folder> [--archive] [--resource-files] [--assemblies <folder>]";

bool ParseArguments(int argc, char** argv, DataBuildOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--content") == 0 && hasValue)
            options.contentFolder = argv[++i];
        else if (strcmp(argv[i], "--output") == 0 && hasValue)
            options.outputFolder = argv[++i];
        else if (strcmp(argv[i], "--assemblies") == 0 && hasValue)
            options.assemblyFolder = argv[++i];
        else if (strcmp(argv[i], "--archive") == 0)
            options.archive = true;
        else if (strcmp(argv[i], "--resource-files") == 0)
            options.resourceFiles = true;
        else
            return false;
    }
    return !options.contentFolder.empty() && !options.outputFolder.empty();
}
}

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    CreateVirtualFileSystem();

    int exitCode = 2;
    {
        DataBuildOptions options;
        if (ParseArguments(argc, argv, options))
        {
            StartBuilderEngine();
            exitCode = BuildPlayerData(options) ? 0 : 1;
            StopBuilderEngine();
        }
        else
            ErrorString(kUsage);
    }

    ExecuteStaticCleanups();
    DestroyVirtualFileSystem();
    GetMemoryManager().FrameMaintenance(true);
    CleanupMemory();
    return exitCode;
}
