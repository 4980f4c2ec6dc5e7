// The built player under the window host, in processes of its own, on an X server this program
// starts: it runs and dumps its frames like a headless run, its first frame equals the headless
// one, a script's life-cycle lines still run, runs on the real clock end without a crash, and a
// host that cannot make its window ends with 1.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"
#include "Platform/EAGL/XvfbTestEnvironment.h"
#include "VzTestPaths.h"

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new XvfbTestEnvironment);

const std::string kFrameOptions = "--host-clock=virtual --host-frames=4 --host-dump=";
}

TEST(PlayerWindow, RunsItsFramesAndItsFirstFrameEqualsTheHeadlessOne)
{
    const PlayerTestFolder window, headless;
    const TestProcessRun windowRun = RunPlayerProcess("--host=sdl " + kFrameOptions + window.path.string());
    ASSERT_EQ(0, windowRun.exitCode) << windowRun.output;
    EXPECT_NE(std::string::npos, windowRun.output.find("-> applicationWillTerminate()\n")) << windowRun.output;
    const TestProcessRun headlessRun = RunPlayerProcess(kFrameOptions + headless.path.string(), "env -u DISPLAY");
    ASSERT_EQ(0, headlessRun.exitCode) << headlessRun.output;

    // One dump per presented frame: at least the four frames of the display link.
    const std::vector<std::string> frames = DumpedFrameNames(window.path);
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ("frame00000.png", frames[0]);
    EXPECT_EQ(DumpedFrameNames(headless.path).size(), frames.size());
    const DumpedFrame windowFrame(window.path / frames[0]), headlessFrame(headless.path / frames[0]);
    ASSERT_FALSE(windowFrame.pixels.empty());
    EXPECT_EQ(headlessFrame.width, windowFrame.width);
    EXPECT_EQ(headlessFrame.height, windowFrame.height);
    EXPECT_TRUE(headlessFrame.pixels == windowFrame.pixels);
}

TEST(PlayerWindow, TheWindowScaleSizesTheWindowsFrames)
{
    const PlayerTestFolder full, half;
    ASSERT_EQ(0, RunPlayerProcess("--host=sdl --host-frames=1 --host-clock=virtual --host-dump=" + full.path.string()).exitCode);
    const TestProcessRun run =
        RunPlayerProcess("--host=sdl --host-window-scale=0.5 --host-frames=1 --host-clock=virtual --host-dump=" + half.path.string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> fullFrames = DumpedFrameNames(full.path), halfFrames = DumpedFrameNames(half.path);
    ASSERT_FALSE(fullFrames.empty());
    ASSERT_FALSE(halfFrames.empty());
    const DumpedFrame fullFrame(full.path / fullFrames[0]), halfFrame(half.path / halfFrames[0]);
    EXPECT_EQ(fullFrame.width / 2, halfFrame.width);
    EXPECT_EQ(fullFrame.height / 2, halfFrame.height);
}

TEST(PlayerWindow, AScriptsLifeCycleLinesRunUnderTheWindowHost)
{
    const PlayerTestFolder folder;
    const std::string script = folder.Write("script.txt", "t=3.1 resign-active\nt=3.2 become-active\n@150 quit\n");
    ASSERT_FALSE(script.empty());
    const TestProcessRun run = RunPlayerProcess("--host=sdl --host-clock=virtual --host-frames=200 --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    // Active at launch, resigned and active again by the script, then terminated.
    size_t at = 0;
    for (const char* line : {"-> applicationDidBecomeActive()\n",
                             "-> applicationWillResignActive()\n",
                             "-> applicationDidBecomeActive()\n",
                             "-> applicationWillTerminate()\n"})
    {
        at = run.output.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << run.output;
        ++at;
    }
}

TEST(PlayerWindow, TwentyRunsOnTheRealClockEndWithoutACrash)
{
    // On the real clock the main thread starts its next frame while the render thread still
    // presents into the window: short runs catch that moment in each run.
    const PlayerTestFolder folder;
    for (int run = 0; run < 20; ++run)
    {
        const TestProcessRun result =
            RunTestProcess("cd '" + folder.path.string() + "' && '" VZ_PLAYER_PROGRAM "' --host=sdl --host-clock=real --host-frames=3 2>&1");
        ASSERT_EQ(0, result.exitCode) << "run " << run << ": " << result.output;
        ASSERT_NE(std::string::npos, result.output.find("-> applicationWillTerminate()\n")) << "run " << run << ": " << result.output;
        ASSERT_EQ(std::string::npos, result.output.find("Crash: ")) << "run " << run << ": " << result.output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path)) << "the working folder holds no crash report files";
}

TEST(PlayerWindow, AWindowHostWithoutItsWindowEndsWithOneAndALine)
{
    const struct
    {
        const char* environment;
        const char* arguments;
        const char* line;
    } cases[] = {
        {"env -u DISPLAY", "--host=sdl", "--host=sdl: the X display cannot be opened (is DISPLAY set?)\n"},
        {"DISPLAY=:65000", "--host=sdl", "--host=sdl: the X display cannot be opened (is DISPLAY set?)\n"},
        {"", "--host=sdl --host-window-scale=0", "--host-window-scale=0: expected a positive number\n"},
        {"", "--host=sdl --host-window-scale=100", "--host-window-scale=100: the window would be "},
    };
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunPlayerProcess(c.arguments, c.environment);
        EXPECT_EQ(1, run.exitCode) << c.arguments << run.output;
        EXPECT_EQ(0u, run.output.find(c.line)) << c.environment << " " << c.arguments << ": " << run.output;
    }
}

TEST(PlayerWindow, ASceneCameraClearingToBlueDumpsBlueFrames)
{
    ExpectBlueCameraFrames("--host=sdl");
}
