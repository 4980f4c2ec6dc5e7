#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
const char* const kWarning = "no boot config - using default values";

// A bundle folder with a "Data" folder, removed again afterwards.
struct TemporaryBundle
{
    std::string path;
    TemporaryBundle()
    {
        char directory[] = "/tmp/bundleXXXXXX";
        path = mkdtemp(directory);
        mkdir((path + "/Data").c_str(), 0700);
    }
    ~TemporaryBundle()
    {
        std::remove((path + "/Data/boot.config").c_str());
        rmdir((path + "/Data").c_str());
        rmdir(path.c_str());
    }
    void WriteBootConfig(const char* text)
    {
        FILE* file = std::fopen((path + "/Data/boot.config").c_str(), "wb");
        std::fputs(text, file);
        std::fclose(file);
    }
};

struct BootConfigStartUpTest : testing::Test
{
    void TearDown() override { GetBootConfig().Clear(); }
};
}

TEST_F(BootConfigStartUpTest, ReadsTheBundleFileAndOverlaysTheArgumentsAfterTheProgramName)
{
    TemporaryBundle bundle;
    bundle.WriteBootConfig("gfx-jobs-sync = wait-for-present\nwait-for-native-debugger=1\n");
    const char* argv[] = {"-player", "-wait-for-native-debugger", "-force-gfx-mt"};
    TestConsoleCapture capture;
    InitializeBootConfig(bundle.path.c_str(), 3, argv);

    EXPECT_EQ(capture.GetText(), "");
    BootConfigData& config = GetBootConfig();
    EXPECT_STREQ(config.GetValue("gfx-jobs-sync", 0), "wait-for-present");
    EXPECT_TRUE(config.HasKey("wait-for-native-debugger"));
    EXPECT_EQ(config.GetValue("wait-for-native-debugger", 0), nullptr);
    EXPECT_TRUE(BootConfig::Parameter<bool>("force-gfx-mt", false)[0]);
    EXPECT_FALSE(config.HasKey("player"));
}

TEST_F(BootConfigStartUpTest, WithoutTheFileWarnsAndUsesTheArgumentsAlone)
{
    TemporaryBundle bundle;
    GetBootConfig().AppendValue("stale", "1");
    const char* argv[] = {"player", "-headless", "-max-num-loops-no-job-before-going-idle", "3"};
    TestConsoleCapture capture;
    InitializeBootConfig(bundle.path.c_str(), 4, argv);

    // A plain log: the message and one line break.
    EXPECT_EQ(capture.GetText(), std::string(kWarning) + "\n");
    EXPECT_FALSE(GetBootConfig().HasKey("stale"));
    EXPECT_TRUE(GetBootConfig().HasKey("headless"));
    EXPECT_EQ(BootConfig::Parameter<int32_t>("max-num-loops-no-job-before-going-idle", 10)[0], 3);
}

// The whole start, run in a child process; the exit code holds one bit per failed check.
// The bundle of the test executable has no boot config.
namespace
{
void RunEngineStartAndExit()
{
    const char* argv[] = {"player", "-batchmode", "-nographics", "-x", "1"};
    TestConsoleCapture capture;
    EngineRuntimeInit(5, argv);
    int failures = 0;
    failures |= capture.GetText().find(kWarning) == std::string::npos ? 1 : 0;
    failures |= GetBootConfig().GetValue("x", 0) == nullptr ? 2 : 0;
    failures |= !IsBatchMode() ? 4 : 0;
    failures |= !IsHeadless() ? 8 : 0;
    failures |= GetFirstValueForCommandLineArgument("x") == "1" ? 0 : 16;
    failures |= GetVirtualFileSystem() == nullptr ? 32 : 0;
    EngineRuntimeShutdown();
    _exit(failures);
}
}

TEST(EngineRuntimeInitDeathTest, StartsAndStopsBootConfigCommandLineMemoryAndFileSystem)
{
    EXPECT_EXIT(RunEngineStartAndExit(), testing::ExitedWithCode(0), "");
}
