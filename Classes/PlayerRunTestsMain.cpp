// The main of the player run tests: the engine of this process runs on the demo bundle, and the
// preference store of this process and of the programs its tests run goes to a home of its own.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "VzTestPaths.h"

int main(int argc, char** argv)
{
    // A death test's child process runs this program again with the parent's home: it keeps that home.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0;
    testing::InitGoogleTest(&argc, argv);
    // The engine of this process runs on the demo bundle.
    static const char* hostArguments[] = {"player", "--host-bundle=" VZ_DEMO_BUNDLE, nullptr};
    int hostCount = 2;
    HostConsumeOptions(hostCount, hostArguments);
    // The preference store of this process and of the programs it runs goes to a home of its own.
    char home[] = "/tmp/playerhomeXXXXXX";
    if (!deathTestChild)
    {
        if (mkdtemp(home) == nullptr)
            return 1;
        setenv("HOME", home, 1);
    }
    const char* arguments[] = {"player"};
    EngineRuntimeInit(1, arguments);
    const int result = RUN_ALL_TESTS();
    EngineRuntimeShutdown();
    if (!deathTestChild)
        std::system(("rm -rf '" + std::string(home) + "'").c_str());
    return result;
}
