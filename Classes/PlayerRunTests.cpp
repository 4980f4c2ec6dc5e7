// The player on the demo content of its tests (two scenes and a keeper that changes between
// them, built beside the program as its own bundle), in a process of its own: the program itself
// on good and broken data folders and on the app's built content, then the whole start-up, first
// scene, frames, a scene change, pause, focus, a refused quit and the shutdown, in this order,
// with a test clock. The in-process tests share the one engine start of this process, which
// whichever of them runs first makes, so that each also runs alone; the life cycle's steps follow
// one another in declaration order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <numeric>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <set>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Foundation/Foundation.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Platform/UIKit/Application.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include "Modules/Animation/Constraints/ConstraintTestSupport.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Misc/LoadOperation.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "Runtime/Utilities/Argv.h"
#include "VzTestPaths.h"

namespace
{
// ---- The program on whole data folders --------------------------------------------------------

// The player on the demo bundle; a later --host-bundle among the arguments wins.
TestProcessRun RunDemoProcess(const std::string& arguments, const std::string& environment = "", const std::string& errorFile = "")
{
    return RunPlayerProcess("--host-bundle='" VZ_DEMO_BUNDLE "' " + arguments, environment, errorFile);
}

// A bundle folder with an empty "Data" folder, removed again afterwards.

TEST(PlayerProgram, RunsTheBuiltContentAndExitsWithZero)
{
    const TestProcessRun run = RunPlayerProcess("");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Initialize engine version: ")) << run.output;
}

// A relative bundle folder is found from the working folder, as an absolute one is.
TEST(PlayerProgram, ARelativeBundleFolderRunsFromTheWorkingFolder)
{
    const std::filesystem::path demo(VZ_DEMO_BUNDLE);
    for (const std::string& bundle : {demo.filename().string(), "./" + demo.filename().string()})
    {
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-frames=3 --host-bundle='" + bundle + "'", "cd '" + demo.parent_path().string() + "' &&");
        EXPECT_EQ(0, run.exitCode) << bundle << run.output.substr(0, 4000);
        EXPECT_EQ(std::string::npos, run.output.find("Failed to load PlayerSettings")) << bundle;
    }
}

// A scene whose transforms loop (one its own parent, two each other's) is repaired as it loads: a
// loop's link is dropped with a line and the run ends as usual instead of hanging. The settings
// name the demo scripts, whose methods that run before the first scene loads have the scene's
// transform hierarchies built ahead of the awakening.
TEST(PlayerProgram, ASceneWithTransformsThatAreTheirOwnAncestorsRunsWithTheLoopsBroken)
{
    const std::string settings = R"({"objects": [
      {"class": "PlayerSettings", "fields": {"companyName": "Fixture Company", "productName": "Blue Camera Fixture"}},
      {"class": "TimeManager"}, {"class": "InputManager"}, {"class": "DelayedCallManager"},
      {"class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.TextRenderingModule.dll",
        "VuzadEngine.IMGUIModule.dll", "VuzadEngine.UIModule.dll", "VuzadEngine.ImageConversionModule.dll", "VuzadEngine.JSONSerializeModule.dll",
        "PlayerDemoFixture.dll"]}},
      {"class": "BuildSettings", "fields": {"usesOnMouseEvents": false, "scenes": ["Scenes/BlueCamera.json"], "m_GraphicsAPIs": [16, 11]}}]})";
    const std::string camera = R"({"id": "Camera", "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": true,
      "m_Component": [{"component": "Camera/Transform"}, {"component": "Camera/Camera"}]}},
    {"id": "Camera/Camera", "class": "Camera", "fields": {"m_GameObject": "Camera", "m_Enabled": 1, "m_ClearFlags": 2}},)";
    const std::string other = R"({"id": "Other", "class": "GameObject", "fields": {"m_Name": "Other", "m_IsActive": true,
      "m_Component": [{"component": "Other/Transform"}]}},)";
    const std::string loops[] = {
        camera + R"({"id": "Camera/Transform", "class": "Transform", "fields": {"m_GameObject": "Camera", "m_Father": "Camera/Transform",
          "m_Children": ["Camera/Transform"]}})",
        camera + other + R"({"id": "Camera/Transform", "class": "Transform", "fields": {"m_GameObject": "Camera", "m_Father": "Other/Transform",
          "m_Children": ["Other/Transform"]}},
        {"id": "Other/Transform", "class": "Transform", "fields": {"m_GameObject": "Other", "m_Father": "Camera/Transform",
          "m_Children": ["Camera/Transform"]}})",
    };
    for (const std::string& objects : loops)
    {
        const PlayerTestFolder content;
        std::filesystem::copy(VZ_PLAYER_FIXTURES "/BlueCamera", content.path, std::filesystem::copy_options::recursive);
        ASSERT_FALSE(content.Write("Scenes/BlueCamera.json", "{\"objects\": [" + objects + "]}").empty());
        ASSERT_FALSE(content.Write("Settings.json", settings).empty());
        const ContentBundle bundle(content.path.string());
        ASSERT_TRUE(bundle.built) << objects;
        // A hang is ended from outside and fails the case.
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-frames=30 --host-bundle='" + bundle.path.string() + "'", "timeout -s KILL 60");
        EXPECT_EQ(0, run.exitCode) << objects << run.output.substr(0, 4000);
        EXPECT_NE(std::string::npos, run.output.find("CheckConsistency: Transform is its own ancestor; its parent link was removed"))
            << objects << run.output.substr(0, 4000);
    }
}

// A scene or shared-assets file that is missing, or a folder in its place, is named in an error
// line; the load goes on without its objects and the run ends as usual.
TEST(PlayerProgram, AMissingOrUnreadableSceneFileIsNamedAndTheLoadGoesOn)
{
    for (const char* name : {"level0", "level1", "sharedassets0.assets"})
        for (const bool folderInItsPlace : {false, true})
        {
            const PlayerTestFolder folder;
            const std::string bundle = folder.path.string() + "/b";
            ASSERT_EQ(0, std::system(("cp -r '" VZ_DEMO_BUNDLE "' '" + bundle + "'").c_str()));
            const std::string file = bundle + "/Data/" + name;
            ASSERT_TRUE(std::filesystem::remove(file)) << file;
            if (folderInItsPlace)
                std::filesystem::create_directory(file);
            const TestProcessRun run =
                RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=300 --host-bundle='" + bundle + "'");
            EXPECT_EQ(0, run.exitCode) << name << run.output.substr(0, 4000);
            EXPECT_NE(std::string::npos, run.output.find("Could not open file " + std::string(name) + " for read\n"))
                << name << (folderInItsPlace ? " (folder)" : "") << run.output.substr(0, 4000);
        }
}

TEST(PlayerProgram, ADataFolderWithoutGlobalManagersIsNamedAndEndsWithOne)
{
    TemporaryBundle bundle;
    // The managed folder of the built data, so that the runtime starts.
    std::system(("cp -r '" + std::string(GetBundlePath()) + "/Data/Managed' '" + bundle.data() + "/'").c_str());
    const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("No GlobalGameManagers file was found at " + bundle.data() + ", quitting player!\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("   engine initialization failed\n")) << run.output;
}

TEST(PlayerProgram, AManagersFileWithoutPlayerSettingsFailsWithIndexZero)
{
    TemporaryBundle bundle;
    std::system(("cp -r '" + std::string(GetBundlePath()) + "/Data/Managed' '" + bundle.data() + "/'").c_str());
    std::system(("cp '" + std::string(GetBundlePath()) + "/Data/globalgamemanagers.assets' '" + bundle.data() + "/globalgamemanagers'").c_str());
    const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find("PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0).\r\nMost likely data "
                              "file is corrupted, or built with mismatching\r\neditor and platform support versions.\n"))
        << run.output;
}

// A resources file that cannot be read is reported at the start as the other data files are, and
// the player runs on.
TEST(PlayerProgram, AnEmptyOrTruncatedResourcesFileIsReportedAtTheStart)
{
    for (const bool empty : {true, false})
    {
        SCOPED_TRACE(empty ? "empty" : "truncated");
        TemporaryBundle bundle;
        std::system(("cp -r '" + std::string(GetBundlePath()) + "/Data/.' '" + bundle.data() + "/'").c_str());
        std::system(("cp '" + std::string(GetBundlePath()) + "/Info.plist' '" + bundle.path.string() + "/'").c_str());
        const std::filesystem::path resources = bundle.data() + "/resources.assets";
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(resources, error);
        ASSERT_FALSE(error) << "the built data has a resources file";
        std::filesystem::resize_file(resources, empty ? 0 : size / 2, error);
        ASSERT_FALSE(error);

        const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "' --host-clock=virtual --host-frames=3");
        EXPECT_EQ(0, run.exitCode) << run.output;
        // The serialized-file reader's error, as for a scene file that cannot be read.
        const std::string report = "Unknown error occurred while loading '" + resources.string() + "'.\n \n(Filename: ";
        const size_t at = run.output.find(report);
        ASSERT_NE(std::string::npos, at) << run.output;
        EXPECT_LT(run.output.find("Runtime/Serialize/SerializedFile Line: ", at), run.output.find('\n', at + report.size())) << run.output;
    }
}

// The program's output lines in the order given, each found after the one before; the first
// missing one names itself.
std::string MissingInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = output.find(line, at);
        if (found == std::string::npos)
            return line;
        at = found + line.size();
    }
    return "";
}

// What two virtual-clock runs print alike: the output without the lines that hold a native handle
// (the GL context's) or a thread's id (the GI workers'), and without the lines the loading thread prints. The loading thread performs an
// operation while the main thread integrates the one before it, so where its lines fall among the
// main thread's depends on the threads' pace; they go to loadingLines, sorted.
std::string ComparableOutput(const std::string& output, std::vector<std::string>& loadingLines)
{
    std::string kept;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        if (line.find(" Unused Serialized files (Serialized files now loaded: ") != std::string::npos)
            loadingLines.push_back(line);
        else if (line.find("Context handle ") == std::string::npos && line.rfind("  Thread -> id: ", 0) != 0)
            kept += line + "\n";
        start = end + 1;
    }
    std::sort(loadingLines.begin(), loadingLines.end());
    return kept;
}

// How often the text holds the piece.
int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// The id of the process's thread of the name (kernel thread names keep 15 characters); 0 while
// it has none.
pid_t FindThread(pid_t process, const std::string& name)
{
    std::error_code missing;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", missing))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return pid_t(std::stoi(task.path().filename().string()));
    }
    return 0;
}

// Waits up to seconds for the process to end: its wait status, or -1 (then it is killed).
int WaitForProcess(pid_t process, int seconds)
{
    int status = 0;
    for (int tick = 0; tick < seconds * 20; ++tick)
    {
        if (waitpid(process, &status, WNOHANG) == process)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(process, SIGKILL);
    waitpid(process, &status, 0);
    return -1;
}

// The player on the real clock with far more frames than the run needs, working in the folder
// with its output in the folder's "output.txt". Once it is in the background (no engine frames
// and no scripts run, so every thread waits in native code), the thread of the name (null: the
// main thread) gets the segmentation-fault signal, as a crash there would raise it. The run's
// wait status, or -1.
int CrashPlayerThread(const PlayerTestFolder& folder, const char* threadName)
{
    const PlayerTestFolder scripts;
    const std::string script = "--host-script=" + scripts.Write("background.txt", "t=0.5 background\n");
    const std::filesystem::path output = folder.path / "output.txt";
    const pid_t player = fork();
    if (player == 0)
    {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(folder.path.c_str()) == 0 && file >= 0 && dup2(file, 1) >= 0 && dup2(file, 2) >= 0)
            execl(VZ_PLAYER_PROGRAM, VZ_PLAYER_PROGRAM, "--host-clock=real", "--host-frames=100000000", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (player < 0)
        return -1;
    bool background = false;
    for (int tick = 0; tick < 1200 && !background; ++tick)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream file(output);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        background = text.find("-> applicationDidEnterBackground()\n") != std::string::npos;
    }
    // A slow start (an instrumented build) may reach the background before the thread exists.
    pid_t thread = background ? (threadName != nullptr ? FindThread(player, threadName) : player) : 0;
    for (int tick = 0; tick < 600 && background && thread == 0; ++tick)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        thread = FindThread(player, threadName);
    }
    if (thread != 0)
    {
        // Signalled once it waits in the kernel (the delegate's callback has returned and the
        // thread sleeps in its run loop or queue): two readings of its state in a row say so.
        const std::string stat = "/proc/" + std::to_string(player) + "/task/" + std::to_string(thread) + "/stat";
        for (int tick = 0, sleeping = 0; tick < 500 && sleeping < 2; ++tick)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream file(stat);
            const std::string text{std::istreambuf_iterator<char>(file), {}};
            const size_t name = text.rfind(')');
            sleeping = name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S' ? sleeping + 1 : 0;
        }
        syscall(SYS_tgkill, player, thread, SIGSEGV);
    }
    return WaitForProcess(player, thread != 0 ? 60 : 0);
}

TEST(PlayerProgram, LaunchesInTheLifeCycleOrderStartsGraphicsHeadlessAndTerminatesAfterItsFrames)
{
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-frames=3");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("",
              MissingInOrder(run.output,
                             {"Built from '2019.2/staging' branch, Version '2019.2.17f1 (8e603399ca02)', Build type 'Release', "
                              "Scripting Backend 'va2rud'\n",
                              "no boot config - using default values",
                              "-> registered mono modules\n",
                              "-> applicationDidFinishLaunching()\n",
                              "-> applicationDidBecomeActive()\n",
                              "Renderer: llvmpipe",
                              "Version:  ",
                              "GLES:     3",
                              "Initialize engine version: ",
                              "-> applicationWillTerminate()\n"}))
        << run.output;
    // Both streams in one pipe: a console line comes once, not mirrored into the log as well.
    const std::string bootLine = "no boot config - using default values\n";
    EXPECT_EQ(run.output.find(bootLine), run.output.rfind(bootLine)) << run.output;
    // Without a debugger the console is mirrored into the log, where that is another file.
    const PlayerTestFolder folder;
    const std::string errors = (folder.path / "errors.txt").string();
    const TestProcessRun separate = RunDemoProcess("--host-clock=virtual --host-frames=3", "", errors);
    std::ifstream errorFile(errors);
    const std::string errorOutput{std::istreambuf_iterator<char>(errorFile), {}};
    EXPECT_EQ(1, Occurrences(separate.output, bootLine)) << separate.output;
    EXPECT_EQ(1, Occurrences(errorOutput, bootLine)) << errorOutput;
    // The application became active once.
    EXPECT_EQ(run.output.find("-> applicationDidBecomeActive()"), run.output.rfind("-> applicationDidBecomeActive()")) << run.output;
    // The display's surfaces become the engine's back buffer whole.
    EXPECT_EQ(std::string::npos, run.output.find("is incomplete")) << run.output;
}

namespace
{
// The files of a folder, by name, with their bytes.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(file), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
}
}

// The screenshot and the second run's frames go into folders that are made when missing.
TEST(PlayerProgram, EveryFrameIsPresentedAndTwoHeadlessRunsDumpTheSameFrames)
{
    const TemporaryBundle first, second, direct;
    const std::string shot = first.path.string() + "/shots/made/shot.png";
    const std::string script = first.Write("script.txt", "@2 screenshot \"" + shot + "\"\n");
    ASSERT_FALSE(script.empty());
    // Two runs with the render thread, whose pace must change nothing, and one without it.
    const std::string options = "--host-clock=virtual --host-frames=4 --host-script=" + script + " --host-dump=";
    const TestProcessRun run = RunDemoProcess(options + first.data());
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string madeFolder = second.data() + "/made/frames";
    ASSERT_EQ(0, RunDemoProcess(options + madeFolder).exitCode);
    ASSERT_EQ(0, RunDemoProcess("-force-gfx-direct " + options + direct.data()).exitCode);
    const auto frames = FolderFiles(first.data());
    // One dump per presented frame: at least the four frames of the display link.
    EXPECT_GE(frames.size(), 4u);
    EXPECT_EQ("frame00000.png", frames.empty() ? "" : frames[0].first);
    for (const std::string& other : {madeFolder, direct.data()})
    {
        const auto otherFrames = FolderFiles(other);
        EXPECT_EQ(frames.size(), otherFrames.size()) << other;
        for (size_t i = 0; i < std::min(frames.size(), otherFrames.size()); ++i)
            EXPECT_TRUE(frames[i] == otherFrames[i]) << frames[i].first << " against " << other << "/" << otherFrames[i].first;
    }
    const DumpedFrame screenshot(shot);
    EXPECT_FALSE(screenshot.pixels.empty());
    ASSERT_FALSE(frames.empty());
    const DumpedFrame frame(first.data() + "/" + frames[0].first);
    EXPECT_FALSE(frame.pixels.empty());
    EXPECT_EQ(frame.width, screenshot.width);
    EXPECT_EQ(frame.height, screenshot.height);
    EXPECT_GT(screenshot.width, 0u);
}

// The splash frames before the first scene are presented in batch mode too; the player loop's
// frames after it are not: a longer run presents no more frames, while its loop keeps running
// (the keeper's scene change).
TEST(PlayerProgram, StartedInBatchModeTheLoopsFramesPresentNothing)
{
    size_t presented[2] = {};
    const int frames[2] = {200, 300};
    for (int i = 0; i < 2; ++i)
    {
        const TemporaryBundle dumps;
        const TestProcessRun run =
            RunDemoProcess("-batchmode --host-clock=virtual --host-frames=" + std::to_string(frames[i]) + " --host-dump=" + dumps.data());
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("OnLevelWasLoaded 1\n")) << run.output;
        presented[i] = FolderFiles(dumps.data()).size();
    }
    EXPECT_GT(presented[0], 0u);
    EXPECT_LT(presented[0], size_t(frames[0]));
    EXPECT_EQ(presented[0], presented[1]);
}

TEST(PlayerProgram, AHostScriptThatCannotRunEndsWithOneAndNamesItsFault)
{
    const PlayerTestFolder folder;
    const struct
    {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.Write("bad.txt", "t=1 wobble\n"), "bad.txt: "},
        {(folder.path / "missing.txt").string(), "missing.txt: "},
        {folder.path.string(), folder.path.filename().string() + ": "},
    };
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-frames=3 --host-script='" + c.path + "'");
        EXPECT_EQ(1, run.exitCode) << c.path << run.output;
        EXPECT_NE(std::string::npos, run.output.find("host script ")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("-> applicationDidFinishLaunching()")) << run.output;
    }
}

// A FIFO in the place of a file the player reads would block its open for ever, and a link to a
// device would read without end: each is refused with a line naming it, and the run ends.
TEST(PlayerProgram, AFifoOrDeviceInThePlaceOfAFileItReadsIsRefusedAndTheRunEnds)
{
    const struct
    {
        const char* file; // below the copied bundle ("b/") or the home ("h/")
        bool device;      // a link to /dev/zero, else a FIFO
        const char* line;
        int exitCode;
    } cases[] = {
        {"h/script.txt", false, "script.txt\" is not a regular file", 1},
        {"h/script.txt", true, "script.txt\" is not a regular file", 1},
        {"b/Info.plist", false, "Info.plist\" names no bundle identifier", 0},
        {"b/Info.plist", true, "Info.plist\" names no bundle identifier", 0},
        {"h/Library/Preferences/com.vuzad.picturebook.plist", false, "com.vuzad.picturebook.plist\" is no preference list", 0},
        {"b/Data/Managed/PlayerDemoFixture.dll", false, "PlayerDemoFixture.dll' is not a regular file; it is not loaded.", 0},
        {"b/Data/Managed/PlayerDemoFixture.dll", true, "PlayerDemoFixture.dll' is not a regular file; it is not loaded.", 0},
    };
    for (const auto& c : cases)
    {
        const PlayerTestFolder folder;
        const std::string bundle = folder.path.string() + "/b";
        const std::string home = folder.path.string() + "/h";
        ASSERT_EQ(0, std::system(("cp -r '" VZ_DEMO_BUNDLE "' '" + bundle + "' && mkdir -p '" + home + "/Library/Preferences'").c_str()));
        const std::string file = folder.path.string() + "/" + c.file;
        std::filesystem::remove(file);
        if (c.device)
            std::filesystem::create_symlink("/dev/zero", file);
        else
            ASSERT_EQ(0, mkfifo(file.c_str(), 0600)) << file;
        const std::string script = std::string(c.file) == "h/script.txt" ? " --host-script='" + file + "'" : "";
        // A hang is ended from outside and fails the case.
        const TestProcessRun run = RunPlayerProcess(
            "--host-clock=virtual --host-frames=3 --host-bundle='" + bundle + "' --host-home='" + home + "'" + script, "timeout -s KILL 60");
        EXPECT_EQ(c.exitCode, run.exitCode) << c.file << (c.device ? " (device)" : " (FIFO)") << run.output.substr(0, 4000);
        EXPECT_NE(std::string::npos, run.output.find(c.line)) << c.file << (c.device ? " (device)" : " (FIFO)") << run.output.substr(0, 4000);
    }
}

TEST(PlayerProgram, HelpListsEveryHostOptionAndScriptLineAndStartsNothing)
{
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --help");
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* item : {"--host=",
                             "--host-bundle=",
                             "--host-home=",
                             "--host-clock=",
                             "--host-script=",
                             "--host-frames=",
                             "--host-dump=",
                             "--host-device=",
                             "--host-lang=",
                             "--host-gles-max=",
                             "--host-window-scale=",
                             "--host-auto-dismiss-alerts",
                             "--host-draw-taken-only",
                             "resign-active",
                             "become-active",
                             "background",
                             "foreground",
                             "memory-warning",
                             "quit",
                             "open-url",
                             "alert-press",
                             "touch-down",
                             "screenshot",
                             "load-scene NAME|INDEX",
                             "key INPUT",
                             "text \"TEXT\"",
                             "keyboard-done",
                             "keyboard-cancel",
                             "accel X Y Z",
                             "audio-devices-changed"})
        EXPECT_NE(std::string::npos, run.output.find(item)) << item;
    EXPECT_NE(std::string::npos, run.output.find("--host-audio=PATH.wav|sdl")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("applicationDidFinishLaunching")) << run.output;
}

TEST(PlayerProgram, AnInterruptOrTerminationSignalTerminatesTheApplicationInOrder)
{
    const PlayerTestFolder folder;
    for (const char* signal : {"INT", "TERM"})
    {
        // A log of its own per run: the wait below must not find the previous run's line before
        // the new process has even started.
        const std::string log = (folder.path / (std::string("output-") + signal + ".txt")).string();
        // Far more frames than the run needs: the signals, sent twice once the application is
        // active, end it with one termination.
        const std::string command = std::string("'" VZ_PLAYER_PROGRAM "' --host-clock=real --host-frames=100000000 > '") + log +
                                    "' 2>&1 & pid=$!; while kill -0 $pid 2>/dev/null && ! grep -q 'applicationDidBecomeActive' '" + log +
                                    "'; do sleep 0.05; done; kill -" + signal + " $pid; kill -" + signal + " $pid; wait $pid";
        const TestProcessRun run = RunTestProcess(command);
        std::ifstream file(log);
        const std::string output{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(0, run.exitCode) << signal << output;
        EXPECT_EQ(1, Occurrences(output, "-> applicationWillTerminate()\n")) << signal << output;
    }
}

TEST(PlayerProgram, ACrashOnAnyThreadEndsTheRunWithItsSignalAndLeavesNoReportFiles)
{
    // The render thread is one the managed runtime does not know; the main thread it knows.
    const struct
    {
        const char* thread;
        const char* line;
    } cases[] = {{"VuzadGfxDeviceW", "Crash: signal 11 (Segmentation fault) on the thread \"VuzadGfxDeviceW\"\n"},
                 {nullptr, "Crash: signal 11 (Segmentation fault) on the thread \"VuzadPlayer\"\n"}};
    for (const auto& c : cases)
    {
        const PlayerTestFolder folder;
        const int status = CrashPlayerThread(folder, c.thread);
        std::ifstream file(folder.path / "output.txt");
        const std::string output{std::istreambuf_iterator<char>(file), {}};
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status << output;
        EXPECT_NE(std::string::npos, output.find(c.line)) << output;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"output.txt"}, left) << "the working folder holds no crash report files";
    }
}

TEST(PlayerProgram, AFrameLimitThatEndsTheRunBeforeTheScriptSaysSo)
{
    const PlayerTestFolder folder;
    const std::string script = folder.Write("late.txt", "t=100 background\n@5000 quit\n");
    const TestProcessRun cut = RunDemoProcess("--host-clock=virtual --host-frames=3 --host-script=" + script);
    EXPECT_EQ(0, cut.exitCode) << cut.output;
    EXPECT_NE(std::string::npos, cut.output.find("host: the frame limit (--host-frames=3) ends the run before 2 host-script lines ran\n"))
        << cut.output;
    // A script that has run to its end: not a word.
    const std::string early = folder.Write("early.txt", "@1 memory-warning\n");
    const TestProcessRun whole = RunDemoProcess("--host-clock=virtual --host-frames=3 --host-script=" + early);
    EXPECT_EQ(0, whole.exitCode) << whole.output;
    EXPECT_EQ(std::string::npos, whole.output.find("host: the frame limit")) << whole.output;
}

TEST(PlayerProgram, HostOptionsTheHeadlessHostCannotHonourEndWithOneBeforeTheStart)
{
    const struct
    {
        const char* option;
        const char* message;
    } cases[] = {
        {"--host=window", "--host=window: expected \"headless\" or \"sdl\"\n"},
        {"--host-clock=wall", "--host-clock=wall: expected \"real\" or \"virtual\"\n"},
        {"--host-frames=0", "--host-frames=0: expected a count of at least 1\n"},
        {"--host-framez=3", "--host-framez=3: no such host option\n"},
        {"--host-frames", "--host-frames: no such host option\n"}, // a value option without its value
        {"--host-dump=/dev/null/frames", "--host-dump=/dev/null/frames: the folder cannot be made (Not a directory)\n"},
    };
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunDemoProcess(c.option);
        EXPECT_EQ(1, run.exitCode) << c.option << run.output;
        EXPECT_EQ(c.message, run.output) << c.option;
    }
}

TEST(PlayerProgram, WithoutTheManagedFolderTheRuntimeStartFailsWithOne)
{
    TemporaryBundle bundle;
    const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(1, run.exitCode) << run.output;
    // The missing folder is named first.
    const std::string missing = "The managed assemblies' folder " + bundle.data() + "/Managed was not found\n   VA2RUD initialization failed\n";
    EXPECT_NE(std::string::npos, run.output.find(missing)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> applicationDidBecomeActive()")) << run.output;
}

TEST(PlayerProgram, AGraphicsDeviceThatCannotStartEndsWithOne)
{
    // Without the GL drivers no context can be made: no rendering API, so no device.
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual", "LIBGL_DRIVERS_PATH=/nonexistent");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("   gfx device intialization failed\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;
}

TEST(PlayerProgram, AScriptedLifeCycleRunsInOrderAndTwoVirtualClockRunsPrintTheSame)
{
    // The events come once the first scene is in (the splash holds it back for two seconds), so
    // that the loading thread's pace cannot change what is printed.
    const PlayerTestFolder folder;
    const std::string script = folder.Write("script.txt",
                                            "t=3.1 resign-active\nt=3.2 become-active\nt=3.25 memory-warning\n"
                                            "t=3.3 background\nt=3.4 foreground\nt=3.5 open-url vuzad://page/2 mail\n@150 quit\n");
    ASSERT_FALSE(script.empty());
    const std::string arguments = "--host-clock=virtual --host-frames=200 --host-script=" + script;
    // Each stream is kept on its own: how two streams interleave in one pipe is the system's choice.
    const auto run = [&](const char* errorName, std::string& errorOutput) {
        const std::string errors = (folder.path / errorName).string();
        const TestProcessRun result = RunDemoProcess(arguments, "", errors);
        std::ifstream errorFile(errors);
        errorOutput.assign(std::istreambuf_iterator<char>(errorFile), {});
        return result;
    };
    std::string firstErrors, secondErrors;
    const TestProcessRun first = run("first-errors.txt", firstErrors);
    EXPECT_EQ(0, first.exitCode) << first.output << firstErrors;
    EXPECT_EQ("",
              MissingInOrder(first.output,
                             {"-> applicationDidBecomeActive()\n",
                              "-> applicationWillResignActive()\n",
                              "-> applicationDidBecomeActive()\n",
                              "WARNING -> applicationDidReceiveMemoryWarning()\n",
                              "-> applicationWillResignActive()\n",
                              "-> applicationDidEnterBackground()\n",
                              "-> applicationWillEnterForeground()\n",
                              "-> applicationDidBecomeActive()\n",
                              "-> applicationWillTerminate()\n"}))
        << first.output;
    const TestProcessRun second = run("second-errors.txt", secondErrors);
    std::vector<std::string> firstLoading, secondLoading;
    EXPECT_EQ(ComparableOutput(first.output, firstLoading), ComparableOutput(second.output, secondLoading));
    EXPECT_FALSE(firstLoading.empty());
    EXPECT_EQ(firstLoading, secondLoading);
    std::vector<std::string> firstErrorLoading, secondErrorLoading;
    EXPECT_EQ(ComparableOutput(firstErrors, firstErrorLoading), ComparableOutput(secondErrors, secondErrorLoading));
    EXPECT_EQ(firstErrorLoading, secondErrorLoading);
}

// A scene whose one camera clears to blue: once the scene runs, every dumped frame is blue.
TEST(PlayerProgram, ASceneCameraClearingToBlueDumpsBlueFrames)
{
    ExpectBlueCameraFrames("");
}

// A boot configuration naming an XR pre-init library that does not exist: the loader's warning,
// and otherwise the start and the first frames of a run without it.
TEST(PlayerProgram, AMissingXRPreInitLibraryStartsAndDrawsAsWithoutIt)
{
    const FixtureBundle plain("BlueCamera");
    const FixtureBundle named("BlueCamera");
    ASSERT_TRUE(plain.built && named.built);
    {
        std::ofstream boot(named.data() + "/boot.config");
        boot << "zizad-pre-init-library=libMissingXRPlugin\n";
    }
    std::vector<DumpedFrame> firstFrames;
    std::vector<std::string> outputs;
    for (const FixtureBundle* bundle : {&plain, &named})
    {
        const PlayerTestFolder dumps;
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-frames=2 --host-bundle='" + bundle->path.string() + "' --host-dump=" + dumps.path.string());
        ASSERT_EQ(0, run.exitCode) << run.output;
        const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
        ASSERT_FALSE(frames.empty()) << run.output;
        firstFrames.emplace_back(dumps.path / frames.front());
        outputs.push_back(run.output);
    }
    EXPECT_EQ(std::string::npos, outputs[0].find("libMissingXRPlugin")) << outputs[0];
    EXPECT_NE(std::string::npos, outputs[1].find("Plugins: Couldn't open libMissingXRPlugin, error: ")) << outputs[1];
    EXPECT_NE(std::string::npos, outputs[1].find("-> applicationDidBecomeActive()")) << outputs[1];
    ASSERT_FALSE(firstFrames[0].pixels.empty());
    EXPECT_EQ(firstFrames[0].width, firstFrames[1].width);
    EXPECT_TRUE(firstFrames[0].pixels == firstFrames[1].pixels);
}

// A behaviour whose OnGUI draws a box style with a red background at (10, 10, 20, 20) over a
// camera clearing to blue: the GUI repaint after the camera puts exactly that square (rows
// counting down from the top) over the camera's image, and the GUI module runs the behaviour: no
// line says a module is stripped.
TEST(PlayerProgram, AnOnGUIBoxIsDrawnOverTheCamerasImage)
{
    const FixtureBundle bundle("GUIBox");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const std::string script = dumps.Write("last.txt", FrameShotLines(dumps.path, 200, 200));
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=200 --host-bundle='" +
                                                bundle.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("stripped")) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame last(dumps.path / frames.back());
    ASSERT_GE(last.width, 40u);
    ASSERT_GE(last.height, 40u);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x)
        {
            const uint8_t* pixel = last.pixels.data() + (size_t(y) * last.width + x) * 4;
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            EXPECT_EQ(inside ? (std::vector<uint8_t>{255, 0, 0}) : (std::vector<uint8_t>{0, 0, 255}), std::vector<uint8_t>(pixel, pixel + 3))
                << x << "," << y;
        }
}

// A script's graph of one scripted playable feeding a script output, played from its Start: the
// director's steps give the behaviour OnGraphStart once, in the frame the graph starts, then
// PrepareFrame and ProcessFrame once in every frame from that one on.
TEST(PlayerProgram, AScriptedPlayableStartsOnceThenPreparesAndProcessesOncePerFrame)
{
    const FixtureBundle bundle("Director");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=5 --host-bundle='" + bundle.path.string() + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    int started = -1;
    std::vector<std::pair<std::string, int>> calls;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        char callback[32] = {};
        int frame = 0;
        if (std::sscanf(line.c_str(), "director started %d", &frame) == 1)
            started = frame;
        else if (std::sscanf(line.c_str(), "director %31s %d", callback, &frame) == 2)
            calls.emplace_back(callback, frame);
    }
    ASSERT_GE(started, 0) << run.output;
    ASSERT_GE(calls.size(), 5u) << run.output;
    EXPECT_EQ(std::make_pair(std::string("OnGraphStart"), started), calls[0]);
    const size_t frames = (calls.size() - 1) / 2;
    EXPECT_EQ(1 + 2 * frames, calls.size()) << run.output;
    for (size_t i = 0; i < frames; ++i)
    {
        EXPECT_EQ(std::make_pair(std::string("PrepareFrame"), started + int(i)), calls[1 + 2 * i]) << i;
        EXPECT_EQ(std::make_pair(std::string("ProcessFrame"), started + int(i)), calls[2 + 2 * i]) << i;
    }
}

// The last frame of an 80-frame run of the fixture (the scene runs from about frame 60 on), taken
// by the host script and the one frame drawn; every frame is drawn for a scene that reads the
// screen back or draws over it without a clear (the frames before would be missing). No pixels
// when it was not taken.
DumpedFrame LastFrame(const char* fixture, const std::string& options = "", bool everyFrameDrawn = false)
{
    const FixtureBundle bundle(fixture);
    EXPECT_TRUE(bundle.built) << fixture;
    const PlayerTestFolder shots;
    const std::string script = shots.Write("last.txt", FrameShotLines(shots.path, 80, 80));
    const TestProcessRun run =
        RunPlayerProcess(options + (everyFrameDrawn ? "" : " --host-draw-taken-only") + " --host-clock=virtual --host-frames=80 --host-bundle='" +
                         bundle.path.string() + "' --host-script='" + script + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(shots.path);
    return DumpedFrame(frames.empty() ? shots.path : shots.path / frames.back());
}

// An OnGUI drawing a 2 x 2 texture over the whole screen scaled to fit: on the tall screen the
// picture is a square of the screen's width, centred, its four texels as four quadrants (its
// bottom row red and green at the bottom), the bands above and below it the camera's black.
TEST(PlayerProgram, AGUITextureScaledToFitIsCentredAndLetterboxed)
{
    const DumpedFrame last = LastFrame("GUITexture");
    ASSERT_GT(last.height, last.width);
    const int32_t w = int32_t(last.width), h = int32_t(last.height);
    const int32_t top = (h - w) / 2;
    const auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = last.pixels.data() + (size_t(y) * last.width + size_t(x)) * 4;
        return std::vector<uint8_t>(p, p + 3);
    };
    const std::vector<uint8_t> black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    const struct
    {
        int32_t x, y;
        std::vector<uint8_t> colour;
    } samples[] = {
        {w / 2, top / 2, black},
        {w / 2, top - 2, black},
        {w / 4, top + 2, blue},
        {w / 4, top + w / 4, blue},
        {3 * w / 4, top + w / 4, white},
        {w / 4, top + 3 * w / 4, red},
        {3 * w / 4, top + w - 3, green},
        {w / 2, top + w + 2, black},
        {w / 2, h - 1 - top / 2, black},
    };
    for (const auto& sample : samples)
        EXPECT_EQ(sample.colour, pixel(sample.x, sample.y)) << sample.x << "," << sample.y << " of " << w << " x " << h;
}

namespace
{
// The link overlay's frame: the button is the box of neutral grey pixels (its fill and its dark
// caption), the labels the other pixels that are not the camera's blue.
struct OverlayLayout
{
    // Pixels this close below or right of the button are its caption's descenders and its edge.
    static constexpr int32_t kEdgeSlack = 4;

    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1; // the button, inclusive
    bool labelAbove = false, labelBeside = false, labelElsewhere = false;
    std::vector<uint8_t> fill; // a pixel of the button's fill inside its left border

    explicit OverlayLayout(const DumpedFrame& frame)
    {
        const auto at = [&](uint32_t x, uint32_t y) { return frame.pixels.data() + (size_t(y) * frame.width + x) * 4; };
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x)
            {
                const uint8_t* p = at(x, y);
                if (p[0] == p[1] && p[1] == p[2] && p[0] >= 20 && p[0] <= 200)
                {
                    left = std::min(left, int32_t(x));
                    right = std::max(right, int32_t(x));
                    top = std::min(top, int32_t(y));
                    bottom = std::max(bottom, int32_t(y));
                }
            }
        for (uint32_t y = 0; right >= 0 && y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x)
            {
                const uint8_t* p = at(x, y);
                const bool inButton = int32_t(x) >= left && int32_t(x) <= right && int32_t(y) >= top && int32_t(y) <= bottom;
                if (inButton || (p[0] == 0 && p[1] == 0 && p[2] == 255))
                    continue;
                if (int32_t(y) < top)
                    labelAbove = true;
                else if (int32_t(y) <= bottom && int32_t(x) < left)
                    labelBeside = true;
                else if (int32_t(y) > bottom + kEdgeSlack || int32_t(x) > right + kEdgeSlack)
                    labelElsewhere = true;
            }
        if (right >= 0)
        {
            const uint8_t* p = at(uint32_t(left + 3), uint32_t((top + bottom) / 2));
            fill.assign(p, p + 3);
        }
    }
};

constexpr char kOverlayLink[] = "open URL: https://www.vuzad.com/books";
// The default device profile's pixels per point, which host-script touches are given in.
constexpr int32_t kPixelsPerPoint = 2;
}

// The link overlay over a camera clearing to blue: a first label above a row of a second label
// and the link button; a tap on the button opens its caption's link once, and the button draws
// its pressed state while the touch is down; a tap beside the button opens nothing.
TEST(PlayerProgram, TheLinkOverlayShowsTwoLabelsAndAButtonWhoseTapOpensItsLinkOnce)
{
    const OverlayLayout layout{LastFrame("GUILink")};
    ASSERT_GE(layout.right, 0) << "no button";
    EXPECT_GT(layout.right - layout.left, 50);
    EXPECT_GT(layout.bottom - layout.top, 10);
    EXPECT_TRUE(layout.labelAbove);
    EXPECT_TRUE(layout.labelBeside);
    EXPECT_FALSE(layout.labelElsewhere);

    const FixtureBundle bundle("GUILink");
    ASSERT_TRUE(bundle.built);
    const int32_t x = (layout.left + layout.right) / 2 / kPixelsPerPoint, y = (layout.top + layout.bottom) / 2 / kPixelsPerPoint;
    const int32_t besideY = (layout.bottom + 40) / kPixelsPerPoint;
    const struct
    {
        const char* name;
        int32_t x, y;
        int expected;
    } taps[] = {{"on the button", x, y, 1}, {"beside it", x, besideY, 0}};
    for (const auto& tap : taps)
    {
        const PlayerTestFolder dumps;
        const std::string point = std::to_string(tap.x) + " " + std::to_string(tap.y);
        // Half-way through the touch (frame 93 at 30 frames a second), and the frames from a while
        // after it to the quit.
        const std::string script = dumps.Write("tap.txt",
                                               "t=3.0 touch-down 1 " + point + "\nt=3.2 touch-up 1 " + point + "\nt=3.6 quit\n" +
                                                   FrameShotLines(dumps.path, 93, 93) + FrameShotLines(dumps.path, 100, 200));
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=200 --host-bundle='" +
                                                    bundle.path.string() + "' --host-script=" + script);
        EXPECT_EQ(0, run.exitCode) << tap.name << run.output;
        EXPECT_EQ(tap.expected, Occurrences(run.output, kOverlayLink)) << tap.name << run.output;
        const OverlayLayout held{DumpedFrame(dumps.path / "frame00093.png")};
        const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
        ASSERT_FALSE(frames.empty());
        const OverlayLayout after{DumpedFrame(dumps.path / frames.back())};
        EXPECT_EQ(layout.fill, after.fill) << tap.name;
        if (tap.expected == 1)
            EXPECT_LT(held.fill.at(0) + 10, layout.fill.at(0)) << "the pressed state is darker";
        else
            EXPECT_EQ(layout.fill, held.fill) << tap.name;
    }
}

// A dynamic font of size 16 over Liberation Sans, the face of the built-in font here, with the
// texture (none when null).
TextRendering::Font* NewLiberationSansFont(Texture2D* texture)
{
    TextRendering::Font* font = VZ_NEW(TextRendering::Font, kMemFont)(kMemFont);
    font->AllocateAndRegisterInstanceID();
    font->Reset();
    font->SetFontSize(16);
    font->SetName("Liberation Sans");
    std::ifstream stream(VZ_LIBERATION_FONTS "/LiberationSans-Regular.ttf", std::ios::binary);
    font->GetImpl().m_FontData.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    font->GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    font->SetTexture(texture);
    TextRendering::SetupDynamicFont(*font);
    return font;
}

// The pixels of that frame, each as "r,g,b,a" with how often it occurs.
std::map<std::string, size_t> LastFramePixels(const char* fixture, const std::string& options = "", bool everyFrameDrawn = false)
{
    std::map<std::string, size_t> counts;
    const DumpedFrame last = LastFrame(fixture, options, everyFrameDrawn);
    for (size_t i = 0; i + 3 < last.pixels.size(); i += 4)
        ++counts[std::to_string(last.pixels[i]) + "," + std::to_string(last.pixels[i + 1]) + "," + std::to_string(last.pixels[i + 2]) + "," +
                 std::to_string(last.pixels[i + 3])];
    return counts;
}

std::string PixelCounts(const std::map<std::string, size_t>& counts)
{
    std::string text = counts.empty() ? "no frame" : "";
    for (const auto& entry : counts)
        text += entry.first + " x" + std::to_string(entry.second) + "; ";
    return text;
}

// A camera clearing to (51, 102, 153) with two script image effects, in component order a tint
// (red kept, green halved, blue dropped) then an invert, each reading its source back and
// blitting its changed texels: every pixel of the screen is (204, 204, 255); the other order
// would give (204, 76, 0). So on the threaded device (the default) as on the direct one; on the
// small phone, as every pixel is the same at any size.
TEST(PlayerProgram, ACamerasScriptImageEffectsRunInComponentOrder)
{
    for (const std::string options : {"", "-force-gfx-direct"})
    {
        SCOPED_TRACE(!options.empty() ? options : "threaded device");
        const std::map<std::string, size_t> pixels = LastFramePixels("ImageEffects", options + " --host-device=iPhone8,4", true);
        ASSERT_EQ(1u, pixels.size()) << PixelCounts(pixels);
        EXPECT_EQ("204,204,255,255", pixels.begin()->first);
    }
}

// The "Lights" fixture: a camera before the built-in quad (normal towards it) of a lit material,
// under a directional light of colour (0, 1, 1) at N·L 0.8 and a red point light of range 10 five
// units from the quad's centre, also at N·L 0.8. The centre pixel is the directional light's 0.8
// (204 in green and blue) plus the point light's additive pass: 0.8 · 1 / (1 + 25 · 25 / 100) of
// red, 28.
TEST(PlayerProgram, ALitQuadShowsItsMainLightAndThePointLightsAdditivePass)
{
    const DumpedFrame frame = LastFrame("Lights");
    ASSERT_FALSE(frame.pixels.empty());
    const uint8_t* centre = frame.pixels.data() + ((size_t(frame.height) / 2) * frame.width + frame.width / 2) * 4;
    const int expected[3] = {28, 204, 204};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c], int(centre[c]), 2) << "channel " << c;
}

// The "Billboards" fixture: three particle systems, each holding one still particle (a cone shape
// of no angle and no speed) 5 units before a camera of 60 degrees, drawn as view-aligned quads of
// its start size in its start colour times its colour over lifetime, each channel
// (a x (b + 1)) >> 8. The third renderer shows its particles only outside sprite masks: the
// stencil a quad mesh wrote over the right half of it (x 0 to 1, y -1.7 to -1.1) clips it there.
// Every quad fills its projected corners and nothing beyond them; a second run dumps the same
// pixels.
TEST(PlayerProgram, BillboardParticlesFillTheirProjectedQuadsInTheirColoursAndMasksClipThem)
{
    const FixtureBundle bundle("Billboards");
    ASSERT_TRUE(bundle.built);
    const auto run = [&] {
        const PlayerTestFolder dumps;
        const TestProcessRun process =
            RunPlayerProcess(" --host-clock=virtual --host-frames=6 --host-bundle='" + bundle.path.string() + "' --host-dump=" + dumps.path.string());
        EXPECT_EQ(0, process.exitCode) << process.output;
        const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
        return frames.empty() ? DumpedFrame(dumps.path) : DumpedFrame(dumps.path / frames.back());
    };
    const DumpedFrame frame = run();
    ASSERT_FALSE(frame.pixels.empty());
    const double w = double(frame.width), h = double(frame.height);
    const double tanHalf = std::tan(3.14159265358979 / 6.0);
    // The pixel of a point of the plane z = 5.
    const auto pixel = [&](double x, double y) {
        const double px = (x / (5.0 * tanHalf * w / h) + 1.0) * 0.5 * w;
        const double py = (1.0 - y / (5.0 * tanHalf)) * 0.5 * h;
        const uint8_t* p = frame.pixels.data() + (size_t(py) * frame.width + size_t(px)) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto multiply = [](int a, int b) { return (a * (b + 1)) >> 8; };
    const auto product = [&](std::vector<int> a, std::vector<int> b) {
        return std::vector<int>{multiply(a[0], b[0]), multiply(a[1], b[1]), multiply(a[2], b[2])};
    };
    struct Quad
    {
        const char* name;
        double x, y, size;
        std::vector<int> colour;
    };
    const std::vector<int> black{0, 0, 0};
    const Quad quads[] = {
        {"warm", -0.6, 1.0, 0.8, product({255, 153, 51}, {153, 255, 255})},
        {"cool", 0.6, 0.0, 0.8, product({51, 102, 255}, {255, 255, 255})},
    };
    // Corners a little inside and a little outside (5 percent of the size).
    for (const Quad& q : quads)
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0})
            {
                SCOPED_TRACE(testing::Message() << q.name << " corner " << sx << ", " << sy);
                const double in = q.size * 0.45, out = q.size * 0.55;
                EXPECT_EQ(q.colour, pixel(q.x + sx * in, q.y + sy * in));
                EXPECT_EQ(black, pixel(q.x + sx * out, q.y + sy * out));
            }
    EXPECT_EQ((std::vector<int>{153, 153, 51}), quads[0].colour); // the start colour (255, 153, 51) changed by the module
    // The masked quad (centre (0, -1.4), size 1): its left half shows, inside the mask it is clipped.
    const std::vector<int> masked{102, 255, 153};
    EXPECT_EQ(masked, pixel(-0.45, -1.4));
    EXPECT_EQ(masked, pixel(0.3, -1.8));
    EXPECT_EQ(black, pixel(0.3, -1.4));
    EXPECT_EQ(black, pixel(0.45, -1.2));
    EXPECT_EQ(black, pixel(-0.55, -1.4));

    const DumpedFrame again = run();
    EXPECT_TRUE(again.pixels == frame.pixels) << "two runs dumped different frames";
}

// The "ParticleLights" fixture: the "Lights" scene with its red point light switched off and
// serving as the template of a particle system five units from the quad's centre that emits one
// particle of half a second's life, which carries a copy of the light. While it lives the
// quad's centre shows the copy's additive red as the point light itself would (28); once it has
// died no red is left, only the directional light's green and blue.
TEST(PlayerProgram, AParticleCarryingACopyOfARedPointLightLightsTheQuadUntilItDies)
{
    const FixtureBundle bundle("ParticleLights");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const TestProcessRun run =
        RunPlayerProcess(" --host-clock=virtual --host-frames=80 --host-bundle='" + bundle.path.string() + "' --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_GT(frames.size(), 40u) << run.output;
    const auto centre = [](const DumpedFrame& frame) {
        const uint8_t* p = frame.pixels.data() + ((size_t(frame.height) / 2) * frame.width + frame.width / 2) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The particle is born with the scene's first frame (after the start-up screen) and lives
    // for 0.5 s, past the tenth frame before the last; the last comes after its death.
    const DumpedFrame alive(dumps.path / frames[frames.size() - 10]);
    const DumpedFrame dead(dumps.path / frames.back());
    ASSERT_FALSE(alive.pixels.empty());
    ASSERT_FALSE(dead.pixels.empty());
    const std::vector<int> lit = centre(alive), unlit = centre(dead);
    EXPECT_NEAR(28, lit[0], 2) << "the copy's additive red while the particle lives";
    EXPECT_EQ(0, unlit[0]) << "no red once the particle has died";
    for (int c = 1; c < 3; ++c)
    {
        EXPECT_NEAR(204, lit[c], 2) << "channel " << c;
        EXPECT_NEAR(204, unlit[c], 2) << "channel " << c;
    }
}

// The "QuadParticles" fixture: one still particle of size 0.6 per quad family, 5 units before a
// camera of 60 degrees at the origin: a view- and a world-aligned billboard, a vertical and a
// horizontal billboard (squares of half side 0.6 x 0.3536 upright and lying), a camera-facing
// billboard off-centre (its frame turned towards the camera), a stretched particle moving slowly
// along +x (head at the particle, its tail 0.6 behind it), and two systems that draw no particles:
// a particle trail and a ribbon of particles moving along +x at 1 unit a second, 0.6 wide; and a
// cube mesh particle copied into the vertex buffer. Every
// quad is projected by hand here; points a little inside show the system's colour, points a little
// outside the clear's black.
TEST(PlayerProgram, EveryQuadFamilyTrailAndCopiedMeshFillsItsHandProjectedShape)
{
    const FixtureBundle bundle("QuadParticles");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const TestProcessRun process =
        RunPlayerProcess(" --host-clock=virtual --host-frames=6 --host-bundle='" + bundle.path.string() + "' --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, process.exitCode) << process.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame frame(dumps.path / frames.back());
    ASSERT_FALSE(frame.pixels.empty());
    const double w = double(frame.width), h = double(frame.height);
    const double tanHalf = std::tan(3.14159265358979 / 6.0);
    // The pixel a world point projects to.
    const auto pixel = [&](double x, double y, double z) {
        const double px = (x / (z * tanHalf * w / h) + 1.0) * 0.5 * w;
        const double py = (1.0 - y / (z * tanHalf)) * 0.5 * h;
        const uint8_t* p = frame.pixels.data() + (size_t(py) * frame.width + size_t(px)) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> black{0, 0, 0};
    struct Point
    {
        double x, y, z;
    };
    struct Shape
    {
        const char* name;
        std::vector<int> colour;
        std::vector<Point> inside, outside;
    };
    std::vector<Shape> shapes;
    // Axis-aligned squares facing the camera: corners at 90 and 110 percent of the half side.
    const auto square = [&](const char* name, std::vector<int> colour, double x, double y, double half) {
        Shape shape{name, colour, {{x, y, 5}}, {}};
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0})
            {
                shape.inside.push_back({x + sx * half * 0.9, y + sy * half * 0.9, 5});
                shape.outside.push_back({x + sx * half * 1.1, y + sy * half * 1.1, 5});
            }
        shapes.push_back(shape);
    };
    square("view", {255, 51, 51}, -0.7, 2.0, 0.3);
    square("world", {51, 255, 51}, 0.7, 2.0, 0.3);
    square("vertical", {255, 255, 51}, -0.7, 0.7, 0.3 * 0.70710678);
    {
        // Facing: depth d towards the particle, right r = up x d, up u = d x r.
        Shape facing{"facing", {51, 51, 255}, {{0.9, 0.7, 5}}, {}};
        const double length = std::sqrt(0.9 * 0.9 + 0.7 * 0.7 + 25.0);
        const double d[3] = {0.9 / length, 0.7 / length, 5.0 / length};
        double r[3] = {d[2], 0.0, -d[0]};
        const double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        r[0] /= rl, r[2] /= rl;
        const double u[3] = {d[1] * r[2] - d[2] * r[1], d[2] * r[0] - d[0] * r[2], d[0] * r[1] - d[1] * r[0]};
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0})
                for (const double k : {0.27, 0.33})
                {
                    const Point p{0.9 + k * (sx * r[0] + sy * u[0]), 0.7 + k * (sx * r[1] + sy * u[1]), 5 + k * (sx * r[2] + sy * u[2])};
                    (k < 0.3 ? facing.inside : facing.outside).push_back(p);
                }
        shapes.push_back(facing);
    }
    {
        // Horizontal: a square lying in the x-z plane.
        const double half = 0.3 * 0.70710678;
        Shape flat{"horizontal", {51, 255, 255}, {{-0.7, -0.6, 5}}, {}};
        for (const double s : {-1.0, 1.0})
        {
            flat.inside.push_back({-0.7 + s * half * 0.9, -0.6, 5});
            flat.inside.push_back({-0.7, -0.6, 5 + s * half * 0.9});
            flat.outside.push_back({-0.7 + s * half * 1.1, -0.6, 5});
            flat.outside.push_back({-0.7, -0.6, 5 + s * half * 1.3});
        }
        shapes.push_back(flat);
    }
    // Stretched: from the head (1.1, -0.6) back to the tail at x 0.5, 0.3 to each side.
    shapes.push_back({"stretched",
                      {255, 51, 255},
                      {{1.05, -0.6, 5}, {0.55, -0.6, 5}, {0.8, -0.33, 5}, {0.8, -0.87, 5}},
                      {{1.15, -0.6, 5}, {0.45, -0.6, 5}, {0.8, -0.27, 5}, {0.8, -0.93, 5}}});
    // The trail from the emission point (-1.1, -1.9) to the particle 0.2 further, the ribbon from
    // its oldest particle back to the newest at the emission point (0.3, -1.9).
    shapes.push_back(
        {"trail", {204, 204, 204}, {{-1.0, -1.9, 5}, {-1.0, -1.65, 5}, {-1.0, -2.15, 5}}, {{-1.15, -1.9, 5}, {-1.0, -1.55, 5}, {-1.0, -2.25, 5}}});
    shapes.push_back(
        {"ribbon", {255, 153, 51}, {{0.4, -1.9, 5}, {0.4, -1.65, 5}, {0.4, -2.15, 5}}, {{0.25, -1.9, 5}, {0.4, -1.55, 5}, {0.4, -2.25, 5}}});
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        for (const Point& p : shape.inside)
            EXPECT_EQ(shape.colour, pixel(p.x, p.y, p.z)) << "inside at " << p.x << ", " << p.y << ", " << p.z;
        for (const Point& p : shape.outside)
            EXPECT_EQ(black, pixel(p.x, p.y, p.z)) << "outside at " << p.x << ", " << p.y << ", " << p.z;
    }
}

// The "MeshParticles" fixture: a camera-only start scene, then (by the host script) the
// "Instanced" scene of two mesh-particle systems with GPU instancing on and a material whose pass
// has an instancing variant reading the instance records from "vuzad_ParticleInstanceData" (six
// cube particles; eight particles over a cube and a pyramid), then the "Copied" scene, the same
// systems with GPU instancing off. Eleven frames after each load the two frames are the same,
// both systems in their colours. (The player's OpenGL ES 3.0 level has no compute buffers, so
// there the instancing systems are drawn as copies too; the OpenGL ES 3.2 level's instanced draws
// are compared in the particle tests.)
TEST(PlayerProgram, MeshParticlesWithGPUInstancingGiveTheFramesOfTheirCopies)
{
    const FixtureBundle bundle("MeshParticles");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const std::string script = dumps.Write("scenes.txt", "@2 load-scene Instanced\n@14 load-scene Copied\n");
    const TestProcessRun process = RunPlayerProcess(" --host-clock=virtual --host-frames=26 --host-bundle='" + bundle.path.string() +
                                                    "' --host-script='" + script + "' --host-dump=" + (dumps.path / "frames").string());
    ASSERT_EQ(0, process.exitCode) << process.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path / "frames");
    ASSERT_EQ(27u, frames.size());
    const DumpedFrame instanced(dumps.path / "frames" / frames[13]);
    const DumpedFrame copied(dumps.path / "frames" / frames[25]);
    ASSERT_FALSE(copied.pixels.empty());
    EXPECT_TRUE(instanced.pixels == copied.pixels) << "the instancing scene's frame differs from the copies' frame";
    size_t pink = 0, cyan = 0;
    for (size_t i = 0; i + 3 < copied.pixels.size(); i += 4)
    {
        const uint8_t* p = copied.pixels.data() + i;
        pink += p[0] == 255 && p[1] == 153 && p[2] == 255 ? 1 : 0;
        cyan += p[0] == 51 && p[1] == 255 && p[2] == 255 ? 1 : 0;
    }
    EXPECT_GT(pink, 0u);
    EXPECT_GT(cyan, 0u);
}

// The "Deferred" fixture: a perspective camera on the deferred path before the built-in sphere
// (white, emitting 0.1, its centre 3 units ahead) under a directional light of colour
// (1, 0.5, 0.25) that meets the sphere's camera-facing point at N·L 0.8; a forward camera over the
// left quarter of the screen shows a second sphere the same way. The deferred sphere's centre
// pixel (the screen's centre) reads 0.8 of the light's colour in the linear colour space the
// fixture renders in, plus the emission, through the geometry buffer, the light and the final
// pass, within 2 of the forward sphere's centre pixel (the left quarter's centre). A third sphere,
// 1.2 above the first on a layer the light's culling mask leaves out, keeps only its emission: the
// light's stencil test rejects that layer. The corners stay the clear's black.
TEST(PlayerProgram, ADeferredSphereIsLitByItsNDotLAsTheForwardOneIs)
{
    const DumpedFrame frame = LastFrame("Deferred", "", true);
    ASSERT_FALSE(frame.pixels.empty());
    const auto pixel = [&](size_t x, size_t y) { return frame.pixels.data() + (y * frame.width + x) * 4; };
    const uint8_t* deferred = pixel(frame.width / 2, frame.height / 2);
    const uint8_t* forward = pixel(frame.width / 8, frame.height / 2);
    const double excludedNdc = 1.2 / (3.0 * std::tan(3.14159265358979 / 6.0));
    const uint8_t* excluded = pixel(frame.width / 2, size_t((1.0 - excludedNdc) * 0.5 * double(frame.height)));
    const uint8_t* corner = pixel(frame.width - 1, 0);
    const double colour[3] = {1.0, 0.5, 0.25};
    const double emission = 0.1 * 255.0;
    for (int c = 0; c < 3; ++c)
    {
        const double linear = std::pow((colour[c] + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(0.8 * 255.0 * linear + emission, double(deferred[c]), 2.0) << "deferred, channel " << c;
        EXPECT_NEAR(int(forward[c]), int(deferred[c]), 2) << "deferred against forward, channel " << c;
        EXPECT_NEAR(emission, double(excluded[c]), 2.0) << "excluded layer, channel " << c;
        EXPECT_EQ(0, int(corner[c])) << "background, channel " << c;
    }
}

// The "Shadows" fixture: a camera 10 above a plane, looking straight down (60 degrees), a unit
// cube standing 0.5 above the plane, and a directional light of shadow strength 0.6 shining down
// at 45 degrees towards +z. The plane reads N·L 0.707 of white where lit; its point at z 1.25
// lies in the cube's shadow and reads 0.4 of that, its point at z -2.5 stays lit.
TEST(PlayerProgram, ACubesHardShadowDarkensThePlaneByTheLightsStrength)
{
    const DumpedFrame frame = LastFrame("Shadows");
    ASSERT_FALSE(frame.pixels.empty());
    const double tanHalf = std::tan(3.14159265358979 / 6.0);
    const auto pixelAtZ = [&](double z) {
        const double ndc = z / (10.0 * tanHalf);
        const size_t row = size_t((1.0 - ndc) * 0.5 * double(frame.height));
        return frame.pixels.data() + (row * frame.width + frame.width / 2) * 4;
    };
    const double lit = 255.0 * std::sqrt(0.5);
    const uint8_t* shadowed = pixelAtZ(1.25);
    const uint8_t* open = pixelAtZ(-2.5);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(lit, double(open[c]), 2.0) << "lit, channel " << c;
        EXPECT_NEAR(0.4 * lit, double(shadowed[c]), 2.0) << "shadowed, channel " << c;
    }
}

// The "Halo" fixture: a camera clearing to black and, four units before it, a point light of
// colour (1, 0.5, 0) and range 2 that draws a halo, through the graphics settings' halo shader.
// The halo's centre glows in the light's hue (red above green, no blue), brighter than a point
// half its radius out, and the screen's corners stay black.
TEST(PlayerProgram, APointLightsHaloGlowsAtItsCentreAndFadesTowardsItsRim)
{
    const DumpedFrame frame = LastFrame("Halo");
    ASSERT_FALSE(frame.pixels.empty());
    const auto pixel = [&](size_t x, size_t y) { return frame.pixels.data() + (y * frame.width + x) * 4; };
    const uint8_t* centre = pixel(frame.width / 2, frame.height / 2);
    const uint8_t* corner = pixel(0, 0);
    EXPECT_GT(centre[0], 100);
    EXPECT_GT(centre[0], centre[1]);
    EXPECT_GT(centre[1], 20);
    EXPECT_EQ(0, centre[2]);
    // Half the halo's radius out: the radius is 1 unit at depth 4 with a 60-degree view.
    const size_t halfRadius = size_t(0.5 / (4.0 * std::tan(3.14159265 / 6.0)) * 0.5 * double(frame.height));
    const uint8_t* rim = pixel(frame.width / 2 + halfRadius, frame.height / 2);
    EXPECT_GT(centre[0], rim[0] + 20);
    EXPECT_GT(rim[0], 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(0, corner[c]) << "channel " << c;
}

// An overlay canvas covered by one image of (40, 160, 220): drawn by the player's frame through
// the content's UI shader, every pixel of the screen is that colour (on the small phone, as at any
// size).
TEST(PlayerProgram, ASolidColourOverlayCanvasCoversTheScreenPixelForPixel)
{
    const std::map<std::string, size_t> pixels = LastFramePixels("SolidCanvas", "--host-device=iPhone8,4", true);
    ASSERT_EQ(1u, pixels.size()) << PixelCounts(pixels);
    EXPECT_EQ("40,160,220,255", pixels.begin()->first);
}

// The "PictureCanvas" fixture: an overlay canvas whose left half is an image of the sprite of an
// SVG picture (red over blue, bilinear) and whose right half one of a 2 x 2 PNG picture (green and
// yellow over white and black, point filtered) packed into a sprite atlas, both named in the
// scene's assets. Each colour fills its part of the screen, upright and unmixed away from the edges
// between them (the atlas page's empty pixels around the packed one show nowhere).
TEST(PlayerProgram, ImagesOfTheSpritesOfAnSVGAndAPNGPictureShowTheirPixels)
{
    const DumpedFrame frame = LastFrame("PictureCanvas", "", true);
    ASSERT_FALSE(frame.pixels.empty());
    const int32_t width = int32_t(frame.width), height = int32_t(frame.height);
    struct Part
    {
        float left, top, right, bottom; // fractions of the screen, from its top left
        uint8_t rgb[3];
    };
    const Part parts[] = {
        {0.0f, 0.0f, 0.5f, 0.5f, {255, 0, 0}},
        {0.0f, 0.5f, 0.5f, 1.0f, {0, 0, 255}},
        {0.5f, 0.0f, 0.75f, 0.5f, {0, 255, 0}},
        {0.75f, 0.0f, 1.0f, 0.5f, {255, 255, 0}},
        {0.5f, 0.5f, 0.75f, 1.0f, {255, 255, 255}},
        {0.75f, 0.5f, 1.0f, 1.0f, {0, 0, 0}},
    };
    // Wider than the blend of one SVG pixel stretched over the screen (a 40th of its height).
    const int32_t marginX = width / 32, marginY = height / 32;
    for (const Part& part : parts)
    {
        size_t off = 0, checked = 0;
        for (int32_t y = int32_t(part.top * height) + marginY; y < int32_t(part.bottom * height) - marginY; ++y)
            for (int32_t x = int32_t(part.left * width) + marginX; x < int32_t(part.right * width) - marginX; ++x, ++checked)
            {
                const uint8_t* pixel = frame.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                off += pixel[0] != part.rgb[0] || pixel[1] != part.rgb[1] || pixel[2] != part.rgb[2] ? 1 : 0;
            }
        EXPECT_LT(1000u, checked);
        EXPECT_EQ(0u, off) << "the part from (" << part.left << ", " << part.top << ") of colour " << int(part.rgb[0]) << "," << int(part.rgb[1])
                           << "," << int(part.rgb[2]);
    }
}

// The "CanvasText" fixture: an overlay canvas of scale 1 with a text of the built-in font, "Hello"
// at size 64 in (255, 255, 0), centred, over a camera clearing to (0, 0, 255), at the content's
// quality level (forced anisotropic filtering would soften the texels on the software rasteriser
// even at one texel per pixel). Each pixel is the background with the text colour blended over it
// by a coverage c, so (c, c, 255 - c) within one; the pixels with coverage are the glyphs' texels
// one to one, so their coverage values are those of the glyph bitmaps the font texture holds,
// value for value. Glyph quads drawn solid (a white texture in place of the font texture) cover
// far more pixels, all at 255.
TEST(PlayerProgram, ACanvasTextBlendsItsColourByTheCoverageOfTheFontTexture)
{
    const DumpedFrame frame = LastFrame("CanvasText");
    ASSERT_FALSE(frame.pixels.empty());
    std::map<int32_t, size_t> onScreen;
    size_t offTheBlend = 0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
    {
        const int32_t r = frame.pixels[i], g = frame.pixels[i + 1], b = frame.pixels[i + 2], a = frame.pixels[i + 3];
        if (g != r || std::abs(r + b - 255) > 1 || a != 255)
            ++offTheBlend;
        else if (r != 0)
            ++onScreen[r];
    }
    EXPECT_EQ(0u, offTheBlend);

    // The engine of this process may not have started the font class: FreeType is started for
    // these glyphs alone then.
    struct ProcessFreeType
    {
        const bool started = TextRendering::GetFreeTypeLibrary() == nullptr;
        ProcessFreeType()
        {
            if (started)
                TextRendering::InitializeTextRenderingFonts();
        }
        ~ProcessFreeType()
        {
            if (started)
                TextRendering::CleanupTextRenderingFonts();
        }
    } freeType;
    TextRendering::Font* font = NewLiberationSansFont(nullptr);
    std::map<int32_t, size_t> inGlyphs;
    for (const char character : std::string("Hello"))
    {
        TextRendering::RenderedGlyph glyph;
        const bool rendered = TextRendering::RenderGlyph(*font, glyph, uint8_t(character), 64, 1.0f, 0);
        EXPECT_TRUE(rendered) << character;
        for (int32_t row = 0; rendered && row < glyph.rows; ++row)
            for (int32_t column = 0; column < glyph.width; ++column)
                if (const uint8_t coverage = glyph.bitmap[row * std::abs(glyph.pitch) + column])
                    ++inGlyphs[coverage];
    }
    DestroyObjectNow(font);
    ASSERT_FALSE(inGlyphs.empty());
    EXPECT_EQ(inGlyphs, onScreen);
}

// How much redder and greener than the background colour a dumped frame is, summed over its
// pixels (a camera clearing to blue adds nothing).
double LightAbove(const DumpedFrame& frame, const uint8_t background[2])
{
    double light = 0.0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        for (size_t c = 0; c < 2; ++c)
            light += std::max(0, int(frame.pixels[i + c]) - int(background[c]));
    return light;
}

// How many pixels of a dumped frame have exactly the given RGBA colour.
size_t CountPixelsOf(const DumpedFrame& frame, const uint8_t* rgba)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        count += std::equal(rgba, rgba + 4, frame.pixels.begin() + std::ptrdiff_t(i)) ? 1 : 0;
    return count;
}

// "load-scene" opens a scene of the built content by name or by build index: afterwards the
// editor's white page is on the screen, alike either way. A name or an index the build settings do
// not have, and a line before the first scene is in, are reported and the run goes on with the
// screen it had.
TEST(PlayerProgram, AHostScriptLoadsASceneOfTheContentByNameOrBuildIndex)
{
    const PlayerTestFolder folder;
    const auto run = [&](const std::string& name, const std::string& lines, TestProcessRun& result) {
        const std::string shot = (folder.path / (name + ".png")).string();
        const std::string script = folder.Write(name + ".txt", lines + "t=9 screenshot \"" + shot + "\"\nt=9.5 quit\n");
        result = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=1000 --host-home='" + folder.path.string() +
                                  "' --host-script='" + script + "'");
        return DumpedFrame(shot);
    };
    const uint8_t white[4] = {255, 255, 255, 255};
    TestProcessRun byName, byIndex, refused;
    const DumpedFrame named = run("name", "t=6 load-scene Editor\n", byName);
    const DumpedFrame indexed = run("index", "t=6 load-scene 4\n", byIndex);
    const DumpedFrame unchanged = run("refused", "t=1 load-scene Editor\nt=6 load-scene Nope\nt=6.2 load-scene 9\n", refused);
    for (const TestProcessRun* result : {&byName, &byIndex, &refused})
    {
        EXPECT_EQ(0, result->exitCode) << result->output;
        EXPECT_NE(std::string::npos, result->output.find("-> applicationWillTerminate()\n")) << result->output;
    }
    ASSERT_FALSE(named.pixels.empty()) << byName.output;
    EXPECT_GT(CountPixelsOf(named, white), 0u);
    EXPECT_TRUE(named.pixels == indexed.pixels);
    EXPECT_EQ("",
              MissingInOrder(refused.output,
                             {"load-scene Editor: the first scene has not loaded yet\n",
                              "Scene 'Nope' couldn't be loaded because it has not been added to the build settings",
                              "Scene with build index: 9 couldn't be loaded because it has not been added to the build settings.\n"}))
        << refused.output;
    ASSERT_FALSE(unchanged.pixels.empty()) << refused.output;
    // The menu's white is its texts alone, far less than the editor's page.
    EXPECT_LT(CountPixelsOf(unchanged, white) * 20, CountPixelsOf(named, white));
}

namespace
{
// Where a picture is drawn on a dumped frame: its content path, its rectangle in pixels from the
// top left, its tint (multiplied into it) and the margin of the rectangle that other pictures may
// cover.
struct DrawnPicture
{
    std::string picture;
    int32_t left, top, width, height;
    float tint[3];
    int32_t margin;
};

// The picture bilinearly resampled to the rectangle, as the GPU samples it, and tinted. Only
// pixels whose four texels are all opaque are compared, so what lies behind and the outlines drawn
// under the palette's items do not count; a pixel is off when a channel differs by more than the
// tolerance. "" when every compared pixel is within it, else the count and the first one off.
std::string CompareWithPicture(const DumpedFrame& frame, const DrawnPicture& drawn, size_t& compared)
{
    PictureImage image;
    if (!ReadPicture(core::string(VZ_CONTENT_FOLDER "/") + drawn.picture.c_str(), image))
        return drawn.picture + " cannot be read";
    const auto texel = [&](int32_t x, int32_t y) {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        // The picture's rows go from the bottom, the frame's from the top.
        return image.pixels.data() + (size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * 4;
    };
    const int32_t tolerance = 4;
    size_t off = 0;
    std::string first;
    compared = 0;
    for (int32_t y = drawn.margin; y < drawn.height - drawn.margin; ++y)
        for (int32_t x = drawn.margin; x < drawn.width - drawn.margin; ++x)
        {
            const float u = (float(x) + 0.5f) * float(image.width) / float(drawn.width) - 0.5f;
            const float v = (float(y) + 0.5f) * float(image.height) / float(drawn.height) - 0.5f;
            const int32_t u0 = int32_t(std::floor(u)), v0 = int32_t(std::floor(v));
            const float fu = u - float(u0), fv = v - float(v0);
            const uint8_t* corners[4] = {texel(u0, v0), texel(u0 + 1, v0), texel(u0, v0 + 1), texel(u0 + 1, v0 + 1)};
            const float weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
            if (std::any_of(corners, corners + 4, [](const uint8_t* corner) { return corner[3] != 255; }))
                continue;
            const uint8_t* pixel = frame.pixels.data() + (size_t(drawn.top + y) * frame.width + size_t(drawn.left + x)) * 4;
            ++compared;
            for (int32_t c = 0; c < 3; ++c)
            {
                float expected = 0.0f;
                for (int32_t corner = 0; corner < 4; ++corner)
                    expected += weights[corner] * float(corners[corner][c]);
                if (std::abs(int32_t(pixel[c]) - int32_t(std::lround(expected * drawn.tint[c]))) <= tolerance)
                    continue;
                if (off++ == 0)
                    first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(pixel[0]) + "," +
                            std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
                break;
            }
        }
    return off == 0 ? "" : std::to_string(off) + " of " + std::to_string(compared) + " pixels off" + first;
}

// The frame at `shot` seconds of the shipped editor opened first on the landscape tablet (2048 x
// 1536 pixels: its 1024 x 768 layout at twice its size), the host script's lines run after it has
// opened, the run ending a tenth of a second later; the drawing demonstration, which the first
// two new books show, already seen twice.
DumpedFrame ShippedEditorOnTheTablet(const std::string& lines, double shot)
{
    const PlayerTestFolder dumps;
    EXPECT_TRUE(WriteDemonstrationSeenPreferences(dumps.path));
    const std::filesystem::path frame = dumps.path / "shot.png";
    const std::string script = dumps.Write("editor.txt",
                                           "t=3 load-scene Editor\n" + lines + "t=" + std::to_string(shot) + " screenshot \"" + frame.string() +
                                               "\"\nt=" + std::to_string(shot + 0.1) + " quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=1000 --host-device=iPad7,5 --host-home='" +
                                                dumps.path.string() + "' --host-script='" + script + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("load-scene Editor:")) << run.output;
    EXPECT_TRUE(std::filesystem::exists(frame)) << run.output;
    // Without a frame, an empty one: its size fails the checks.
    return DumpedFrame(frame);
}

// A picture of the layout drawn at its position in points from the centre, y up, and its size:
// on the tablet's frame, in pixels from the top left (every position and size of the layout lands
// on whole pixels).
DrawnPicture AtPoints(const std::string& picture, int32_t x, int32_t y, int32_t width, int32_t height, float r = 1, float g = 1, float b = 1)
{
    const auto pixels = [](int32_t points) { return points * 2; };
    return DrawnPicture{picture, 1024 + pixels(x - width / 2), 768 - pixels(y + height / 2), pixels(width), pixels(height), {r, g, b}, 0};
}

// The palette's grid from its top left, in two columns of 64-point cells 16 points apart.
DrawnPicture InPalette(const std::string& picture, int32_t cell, float r = 1, float g = 1, float b = 1)
{
    return AtPoints(picture, 384 + 80 * (cell % 2), 160 - 80 * (cell / 2), 64, 64, r, g, b);
}

// Each picture matches its rasterised art (twice the size of its points, so drawn texel for
// texel) over at least a fifth of its rectangle (the moon is a thin crescent).
void ExpectPicturesOnFrame(const DumpedFrame& frame, const std::vector<DrawnPicture>& pictures)
{
    ASSERT_EQ(2048u, frame.width);
    ASSERT_EQ(1536u, frame.height);
    for (const DrawnPicture& drawn : pictures)
    {
        size_t compared = 0;
        EXPECT_EQ("", CompareWithPicture(frame, drawn, compared)) << drawn.picture << " at (" << drawn.left << ", " << drawn.top << ")";
        EXPECT_LT(size_t(drawn.width * drawn.height / 5), compared) << drawn.picture;
    }
}

const char* const kShippedStamps[] = {"Star", "Heart", "Flower", "Sun", "Cloud", "Fish", "Tree", "House", "Cat", "Moon"};
} // namespace

// The shipped editor opened first on the tablet: the page, each tool's icon and the palette's
// swatches in their colours show their art; the pencil's colours fill the palette, its stamps wait
// for the stamp tool.
TEST(PlayerProgram, TheShippedEditorOnTheTabletShowsThePageToolsPaletteAndStampsAsTheirArt)
{
    const DumpedFrame frame = ShippedEditorOnTheTablet("", 3.5);
    // The page's frame overlaps its edge by a few points.
    std::vector<DrawnPicture> pictures = {AtPoints("Art/Page/Background.svg", 0, 40, 608, 456)};
    pictures[0].margin = 16;
    const char* tools[] = {"Pencil", "Brush", "Crayon", "Paint", "Stamp", "Eraser"};
    for (int32_t i = 0; i < 6; ++i)
        pictures.push_back(AtPoints("Art/Tools/" + std::string(tools[i]) + ".svg", -295 + 118 * i, -320, 76, 76));
    // The swatches in the colours of their palette items: red, orange, yellow, green, blue, black.
    const float swatches[6][3] = {{0.9f, 0.1f, 0.1f}, {1, 0.55f, 0}, {1, 0.9f, 0.1f}, {0.1f, 0.7f, 0.2f}, {0.1f, 0.3f, 0.9f}, {0.1f, 0.1f, 0.1f}};
    for (int32_t i = 0; i < 6; ++i)
        pictures.push_back(InPalette("Art/Palette/Swatch.svg", i, swatches[i][0], swatches[i][1], swatches[i][2]));
    ExpectPicturesOnFrame(frame, pictures);
}

// A tap on the stamp tool (at its place in the tool bar, in the tablet's points), once the editor's
// opening has made its pages, puts the ten stamps' pictures in the palette's grid in place of the
// colours, in the order the tool lists them.
TEST(PlayerProgram, TheStampToolOfTheShippedEditorShowsItsTenStampsInThePalette)
{
    const DumpedFrame frame = ShippedEditorOnTheTablet("t=4.5 touch-down 1 689 704\nt=4.6 touch-up 1 689 704\n", 5.5);
    std::vector<DrawnPicture> pictures;
    for (int32_t i = 0; i < 10; ++i)
        pictures.push_back(InPalette("Art/Stamps/" + std::string(kShippedStamps[i]) + ".svg", i));
    ExpectPicturesOnFrame(frame, pictures);
}

// Each tool of the shipped editor tapped in turn (at its place in the tool bar, in the tablet's
// points), its pop settled: the chosen tool shows its chosen art raised by 5 points at twice its
// size (its bottom off the screen), and covers none of the others, which show their own art at
// rest, nor the hand button or the blank previews strip left of the page.
TEST(PlayerProgram, TheChosenToolOfTheShippedEditorGrowsWithoutCoveringTheToolBarsNeighbours)
{
    const PlayerTestFolder home;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
    const char* tools[] = {"Pencil", "Brush", "Crayon", "Paint", "Stamp", "Eraser"};
    const auto place = [](int32_t tool) { return -295 + 118 * tool; };
    std::string lines = "t=3 load-scene Editor\n";
    for (int32_t tool = 0; tool < 6; ++tool)
    {
        const std::string x = std::to_string(512 + place(tool)), down = std::to_string(4.5 + tool), up = std::to_string(4.6 + tool);
        lines += "t=" + down + " touch-down 1 " + x + " 704\nt=" + up + " touch-up 1 " + x + " 704\nt=" + std::to_string(5.3 + tool) +
                 " screenshot \"" + (home.path / (std::string(tools[tool]) + ".png")).string() + "\"\n";
    }
    const std::string script = home.Write("tools.txt", lines + "t=11 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=1000 --host-device=iPad7,5 --host-home='" +
                                                home.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    for (int32_t chosen = 0; chosen < 6; ++chosen)
    {
        SCOPED_TRACE(tools[chosen]);
        const DumpedFrame frame(home.path / (std::string(tools[chosen]) + ".png"));
        ASSERT_EQ(2048u, frame.width) << run.output;
        ASSERT_EQ(1536u, frame.height) << run.output;
        std::vector<DrawnPicture> pictures = {AtPoints("Art/Demo/Hand.svg", 424, -320, 96, 96)};
        for (int32_t tool = 0; tool < 6; ++tool)
            pictures.push_back(tool == chosen ? AtPoints("Art/Tools/" + std::string(tools[tool]) + "Selected.svg", place(tool), -315, 152, 152)
                                              : AtPoints("Art/Tools/" + std::string(tools[tool]) + ".svg", place(tool), -320, 76, 76));
        // The grown tool's bottom 7 points lie below the screen.
        pictures[size_t(chosen) + 1].margin = 16;
        ExpectPicturesOnFrame(frame, pictures);
        // The previews strip: 128 x 96 points at (-424, -186), white while the book has no page before.
        size_t notWhite = 0;
        for (uint32_t y = 1044; y < 1044 + 192; ++y)
            for (uint32_t x = 48; x < 48 + 256; ++x)
            {
                const uint8_t* pixel = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
                notWhite += pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255;
            }
        EXPECT_EQ(0u, notWhite);
    }
}

// On page 1 of a new book in the shipped editor, a flick over the previous-page slider and then
// one over the next-page slider, each lifted within a frame and a tenth of a second, before its
// press has stored the page: neither turns a page nor leaves the board held. A stroke drawn next
// is on the page in the pencil's red, and the save that follows keeps the book without a fault.
TEST(PlayerProgram, SliderFlicksLiftedBeforeTheirDragBeginsTurnNoPageAndLeaveTheBoardDrawing)
{
    const PlayerTestFolder home;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
    const std::string shot = (home.path / "drawn.png").string();
    const std::string script = home.Write("flicks.txt",
                                          "t=3 load-scene Editor\n"
                                          "t=6 touch-down 1 220 600\nt=6.02 touch-move 1 300 600\nt=6.04 touch-move 1 400 600\n"
                                          "t=6.06 touch-up 1 400 600\n"
                                          "t=6.5 touch-down 1 520 600\nt=6.52 touch-move 1 600 600\nt=6.54 touch-move 1 700 600\n"
                                          "t=6.56 touch-up 1 700 600\n"
                                          "t=7 touch-down 1 300 300\nt=7.05 touch-move 1 400 250\nt=7.1 touch-move 1 500 300\n"
                                          "t=7.15 touch-move 1 600 250\nt=7.2 touch-up 1 600 250\n"
                                          "t=8 screenshot \"" +
                                              shot +
                                              "\"\n"
                                              "t=8.5 touch-down 1 160 54\nt=8.6 touch-up 1 160 54\nt=11 quit\n");
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=100000 --host-device=iPad7,5 --host-home='" +
                         home.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const DumpedFrame drawn(shot);
    ASSERT_EQ(2048u, drawn.width) << run.output;
    const uint8_t pencilRed[4] = {230, 26, 26, 255};
    EXPECT_LT(1000u, CountPixelsOf(drawn, pencilRed));
    EXPECT_TRUE(std::filesystem::exists(home.path / "Documents" / "PictureBookSavedBookNum_0.json")) << run.output;
}

// The menu's next arrow moves to the library page, whose demonstration plays three sequences a
// second each: a next tap 2.4 s after arriving is refused, one 3.4 s after moves on to the sample
// books. Each page is known by its background colour.
TEST(PlayerProgram, TheMenuRefusesAPageChangeWhileTheLibraryPagesDemonstrationPlays)
{
    const PlayerTestFolder home;
    const std::string during = (home.path / "during.png").string(), after = (home.path / "after.png").string();
    const std::string script = home.Write("menu.txt",
                                          "t=9 touch-down 1 974 384\nt=9.1 touch-up 1 974 384\n"
                                          "t=11.4 touch-down 1 974 384\nt=11.5 touch-up 1 974 384\n"
                                          "t=12.4 screenshot \"" +
                                              during +
                                              "\"\n"
                                              "t=12.4 touch-down 1 974 384\nt=12.5 touch-up 1 974 384\n"
                                              "t=14.5 screenshot \"" +
                                              after + "\"\nt=15 quit\n");
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=100000 --host-device=iPad7,5 --host-home='" +
                         home.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const uint8_t library[3] = {158, 107, 66}, samples[3] = {114, 191, 114};
    for (const auto& [file, colour] : {std::pair{during, library}, std::pair{after, samples}})
    {
        const DumpedFrame frame(file);
        ASSERT_EQ(2048u, frame.width) << file << run.output;
        const uint8_t* pixel = frame.pixels.data() + (size_t(300) * frame.width + 1024) * 4;
        EXPECT_TRUE(std::equal(colour, colour + 3, pixel)) << file << ": " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
    }
}

// On the virtual clock the app's dates are the clock's, from its fixed start at 2026-01-01 00:00
// UTC: the shipped editor's export, tapped at 5.1 s, writes a PDF created between 5 and 8 s in
// UTC, the same file byte for byte in UTC and in Tokyo (9 hours ahead), and names it by the local
// time of the export in each zone.
TEST(PlayerProgram, OnTheVirtualClockTheExportedBookIsDatedByTheClockAndTheSameInEveryZone)
{
    struct Export
    {
        std::string zone, name, bytes;
    };
    std::vector<Export> exports = {{"UTC", "", ""}, {"Asia/Tokyo", "", ""}};
    for (Export& exported : exports)
    {
        const PlayerTestFolder home;
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
        const std::string script = home.Write("export.txt", "t=3 load-scene Editor\nt=5 touch-down 1 864 54\nt=5.1 touch-up 1 864 54\nt=8 quit\n");
        const TestProcessRun run =
            RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=100000 --host-device=iPad7,5 --host-home='" +
                                 home.path.string() + "' --host-script='" + script + "'",
                             "TZ=" + exported.zone);
        ASSERT_EQ(0, run.exitCode) << run.output;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(home.path / "Exports", missing))
        {
            exported.name = entry.path().filename().string();
            std::ifstream in(entry.path(), std::ios::binary);
            exported.bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_FALSE(exported.bytes.empty()) << exported.zone << run.output;
    }
    EXPECT_TRUE(exports[0].bytes == exports[1].bytes);
    const size_t date = exports[0].bytes.find("/CreationDate (D:");
    ASSERT_NE(std::string::npos, date);
    const std::string created = exports[0].bytes.substr(date + 17, 15);
    EXPECT_EQ("202601010000", created.substr(0, 12)) << created;
    EXPECT_GE(created.substr(12), "05Z") << created;
    EXPECT_LE(created.substr(12), "08Z") << created;
    // "PictureBook_20260101_HHMMSS.pdf": the same minutes and seconds, the hour 0 in UTC and 9 in Tokyo.
    ASSERT_EQ(31u, exports[0].name.size()) << exports[0].name;
    ASSERT_EQ(31u, exports[1].name.size()) << exports[1].name;
    EXPECT_EQ("PictureBook_20260101_00", exports[0].name.substr(0, 23));
    EXPECT_EQ("PictureBook_20260101_09", exports[1].name.substr(0, 23));
    EXPECT_EQ(exports[0].name.substr(23), exports[1].name.substr(23));
}

// The built content (no logos, the engine logo on) shows the engine logo alone for 2 s; the
// fixture lists one logo of 0.5 s without a picture, which is shown for 2 s with the engine logo
// underneath, on black. Either way the engine logo fades in and out over 0.8 s: 0.4 s from either
// end it is about half as bright as in the middle, and from 2 s on it is gone. Frames are 1/30 s
// apart on the virtual clock; the fixture's scene then clears to blue.
TEST(PlayerProgram, TheSplashShowsTheEngineLogoForTwoSecondsFadingInAndOut)
{
    const FixtureBundle fixture("Splash");
    ASSERT_TRUE(fixture.built);
    const struct
    {
        std::string bundle;
        uint8_t background[2];
    } cases[] = {{"", {35, 31}}, {" --host-bundle='" + fixture.path.string() + "'", {0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bundle);
        // The frames checked are taken (and only they drawn).
        const PlayerTestFolder dumps;
        std::string shots;
        for (const size_t present : {12, 30, 36, 48, 62})
            shots += FrameShotLines(dumps.path, present, present);
        const std::string script = dumps.Write("shots.txt", shots);
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=70" + c.bundle + " --host-script='" + script + "'");
        ASSERT_EQ(0, run.exitCode) << run.output;
        ASSERT_EQ(5u, DumpedFrameNames(dumps.path).size()) << run.output;
        const auto frame = [&](size_t present) {
            char name[32];
            std::snprintf(name, sizeof(name), "frame%05zu.png", present);
            return DumpedFrame(dumps.path / name);
        };
        const auto light = [&](size_t present) { return LightAbove(frame(present), c.background); };
        const double full = light(30);
        ASSERT_GT(full, 0.0);
        EXPECT_NEAR(0.5, light(12) / full, 0.08);
        EXPECT_NEAR(0.5, light(48) / full, 0.08);
        // The built content's logo zooms slowly; the fixture's is static.
        EXPECT_NEAR(1.0, light(36) / full, 0.05);
        // From 2 s on the scene's camera clear alone fills the frame: one colour everywhere.
        const DumpedFrame after = frame(62);
        ASSERT_GE(after.pixels.size(), 4u);
        EXPECT_EQ(after.pixels.size() / 4, CountPixelsOf(after, &after.pixels[0]));
    }
}

// The splash fixture built with its built-in images' pixels in a resource file beside the
// built-in resources shows the same frames as when they are stored inline: the logo's texture
// arrives through the asynchronous upload.
TEST(PlayerProgram, BuiltInImagesFromAResourceFileDumpTheSameFramesAsInlineOnes)
{
    const FixtureBundle inlined("Splash");
    const FixtureBundle streamed("Splash", " --resource-files");
    ASSERT_TRUE(inlined.built);
    ASSERT_TRUE(streamed.built);
    ASSERT_TRUE(std::filesystem::exists(streamed.data() + "/vuzad default resources.resS"));
    ASSERT_FALSE(std::filesystem::exists(inlined.data() + "/vuzad default resources.resS"));
    std::vector<DumpedFrame> frames[2];
    const ContentBundle* bundles[2] = {&inlined, &streamed};
    for (int32_t i = 0; i < 2; ++i)
    {
        const PlayerTestFolder dumps;
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=40 --host-bundle='" + bundles[i]->path.string() +
                                                    "' --host-dump=" + dumps.path.string());
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("async texture load")) << run.output;
        for (const std::string& name : DumpedFrameNames(dumps.path))
            frames[i].emplace_back(dumps.path / name);
    }
    ASSERT_GE(frames[0].size(), 40u);
    ASSERT_EQ(frames[0].size(), frames[1].size());
    const uint8_t black[2] = {0, 0};
    // The engine logo is up in the middle of its two seconds.
    EXPECT_GT(LightAbove(frames[1][30], black), 0.0);
    for (size_t frame = 0; frame < frames[0].size(); ++frame)
    {
        EXPECT_FALSE(frames[0][frame].pixels.empty()) << "frame " << frame;
        EXPECT_TRUE(frames[0][frame].pixels == frames[1][frame].pixels) << "frame " << frame;
    }
}

// Touches from the host script reach a behaviour through Input, frame by frame: the down as
// Began without movement, quiet frames as Stationary, the move with its delta, the up as Ended;
// positions are screen pixels with y from the bottom.
TEST(PlayerProgram, ScriptedTouchesReachABehaviourFrameByFrame)
{
    const FixtureBundle bundle("Touches");
    ASSERT_TRUE(bundle.built);
    const std::string script =
        bundle.Write("touches.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-move 1 110 210\nt=3.4 touch-up 1 110 210\nt=3.6 quit\n");
    const TestProcessRun run =
        RunDemoProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;

    float width = 0, height = 0;
    struct Reading
    {
        int update, phase;
        float rawX, rawY, x, y, dx, dy;
    };
    std::vector<Reading> readings;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        Reading r{};
        if (std::sscanf(line.c_str(), "screen %f %f", &width, &height) == 2)
            continue;
        if (std::sscanf(line.c_str(), "touch %d %d %f %f %f %f %f %f", &r.update, &r.phase, &r.rawX, &r.rawY, &r.x, &r.y, &r.dx, &r.dy) == 8)
            readings.push_back(r);
    }
    ASSERT_GT(height, 0.0f) << run.output;
    ASSERT_GE(readings.size(), 3u) << run.output;
    // One reading per frame, in order; the phases run Began, Stationary..., Moved, Stationary..., Ended.
    std::string phases;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_EQ(readings[i - 1].update + 1, readings[i].update) << i;
        }
        if (phases.empty() || phases.back() != char('0' + readings[i].phase))
            phases += char('0' + readings[i].phase);
    }
    EXPECT_EQ("02123", phases);
    const Reading& began = readings.front();
    const float scale = began.x / began.rawX;
    EXPECT_EQ(100.0f, began.rawX);
    EXPECT_EQ(200.0f, began.rawY);
    EXPECT_NEAR(height - 200.0f * scale, began.y, 0.01f);
    EXPECT_EQ(0.0f, began.dx);
    EXPECT_EQ(0.0f, began.dy);
    const auto moved = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.phase == 1; });
    ASSERT_NE(readings.end(), moved);
    EXPECT_NEAR(10.0f * scale, moved->dx, 0.01f);
    EXPECT_NEAR(-10.0f * scale, moved->dy, 0.01f);
    const Reading& ended = readings.back();
    EXPECT_EQ(3, ended.phase);
    EXPECT_EQ(110.0f, ended.rawX);
    EXPECT_EQ(0.0f, ended.dx);
    EXPECT_EQ(0.0f, ended.dy);
}

// A scripted tap on a button that fills an overlay canvas of a built scene runs the button's
// click listener once.
TEST(PlayerProgram, AScriptedTapClicksASceneButtonOnce)
{
    const FixtureBundle bundle("UITap");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("tap.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-up 1 100 200\nt=3.6 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-bundle='" +
                                                bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("clicked 1\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("clicked 2")) << run.output;
}

// The legacy input module's step runs the mouse-event sender over the scene's camera (with its GUI
// layer) in the frames of a player whose build says that scripts use the mouse messages, without
// an exception, and never in one whose build says not; a scripted tap drives mouse button 0 either
// way.
TEST(PlayerProgram, TheMouseEventSenderRunsOnlyWhenTheBuildSaysScriptsUseMouseMessages)
{
    for (const bool usesOnMouseEvents : {true, false})
    {
        SCOPED_TRACE(usesOnMouseEvents);
        const PlayerTestFolder content;
        std::filesystem::copy(VZ_PLAYER_FIXTURES "/MouseEvents", content.path, std::filesystem::copy_options::recursive);
        std::ifstream in(content.path / "Settings.json");
        std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string flag = "\"usesOnMouseEvents\": true";
        ASSERT_NE(std::string::npos, settings.find(flag));
        if (!usesOnMouseEvents)
            settings.replace(settings.find(flag), flag.size(), "\"usesOnMouseEvents\": false");
        ASSERT_FALSE(content.Write("Settings.json", settings).empty());
        const ContentBundle bundle(content.path.string());
        ASSERT_TRUE(bundle.built);
        const std::string script = bundle.Write("tap.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-up 1 100 200\nt=3.6 quit\n");
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-bundle='" +
                                                    bundle.path.string() + "' --host-script=" + script);
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("sender class found\n")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
        // What the sender listed, in the order it changed.
        std::string listed;
        int down = 0, up = 0;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            int update = 0;
            char seen[16] = {}, edge[8] = {};
            if (std::sscanf(line.c_str(), "sender %d %15s", &update, seen) == 2)
                listed += (listed.empty() ? "" : " ") + std::string(seen);
            else if (std::sscanf(line.c_str(), "mouse %d %7s", &update, edge) == 2)
                (std::strcmp(edge, "down") == 0 ? down : up) = update;
        }
        EXPECT_EQ(usesOnMouseEvents ? "1" : "none", listed) << run.output;
        EXPECT_GT(down, 0) << run.output;
        EXPECT_GT(up, down) << run.output;
    }
}

// A scripted tap over a box wall (with a second wall behind it) in a player whose build says
// scripts use the mouse messages: the camera's ray hits the front wall's collider, which gets
// "OnMouseDown" once; the wall behind it none.
TEST(PlayerProgram, ATapOverABoxColliderSendsOnMouseDownOnceToTheNearestOne)
{
    const FixtureBundle bundle("MouseBox");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("tap.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-up 1 100 200\nt=3.6 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-bundle='" +
                                                bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const size_t first = run.output.find("mouse down Wall\n");
    EXPECT_NE(std::string::npos, first) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("mouse down Wall\n", first + 1)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("mouse down Behind")) << run.output;
}

// The sample wall clip guard over real box colliders: its camera rests 10 behind its pivot, with
// a box wall 5 behind, and between them a small yellow trigger box and a small magenta kinematic
// body tagged "Player" on the guard's ray. Pulled in front of the wall and past both, the camera
// sees the trigger box in the middle of the last dumped frame and blue around it (from behind the
// wall all would be green; stopped at the trigger the middle would be magenta, at the body the red
// marker beyond).
TEST(PlayerProgram, TheWallClipGuardPullsTheCameraInFrontOfABoxWallPastATriggerAndATaggedBody)
{
    const FixtureBundle bundle("WallGuard");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const std::string script = dumps.Write("last.txt", FrameShotLines(dumps.path, 90, 90));
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=90 --host-bundle='" +
                                                bundle.path.string() + "' --host-script='" + script + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty()) << run.output;
    const DumpedFrame last(dumps.path / frames.back());
    ASSERT_GT(last.width, 0u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = last.pixels.data() + (size_t(y) * last.width + size_t(x)) * 4;
        return std::vector<uint8_t>(p, p + 3);
    };
    EXPECT_EQ(pixel(last.width / 2, last.height / 2), (std::vector<uint8_t>{255, 255, 0})) << frames.back();
    EXPECT_EQ(pixel(4, 4), (std::vector<uint8_t>{0, 0, 255})) << frames.back();
}

// A script's device model and operating system are those of the host's device profile: the
// model named by "--host-device" and the system's name with the profile's version.
TEST(PlayerProgram, ScriptsSeeTheHostDeviceProfile)
{
    const FixtureBundle bundle("Touches");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("quit.txt", "t=4.0 quit\n");
    const DeviceProfile* profile = FindDeviceProfile("iPhone8,4");
    ASSERT_NE(nullptr, profile);
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-frames=400 --host-device=iPhone8,4 --host-bundle='" +
                                              bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::string expected = std::string("device iPhone8,4|") + DeviceSystemName() + " " + profile->systemVersion + "\n";
    EXPECT_NE(std::string::npos, run.output.find(expected)) << run.output;
}

// The host script's accelerometer samples reach Input.acceleration turned into the content
// orientation (landscape left here), and its hardware keys reach Input as key-downs: a repeat
// within half a second is no new press, a press after the release is. A script's on-screen
// keyboard takes the script's typed text, and its done button ends it.
TEST(PlayerProgram, ScriptedSensorsAndKeysReachABehaviour)
{
    const FixtureBundle bundle("Input");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("input.txt",
                                            "t=3.0 accel 0.1 0.2 -0.9\nt=3.0 key a\nt=3.3 key a\nt=4.0 key a\nt=4.2 key A shift\n"
                                            "t=4.4 key 5 numpad\nt=4.6 key up\nt=5.0 key k\nt=5.5 text \"hi\"\nt=5.6 key a\n"
                                            "t=5.7 keyboard-done\nt=6.0 quit\n");
    const TestProcessRun run =
        RunDemoProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("accel -0.2 0.1 -0.9\n")) << run.output;
    std::vector<int> downs;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        int update = 0, code = 0;
        if (std::sscanf(line.c_str(), "keydown %d %d", &update, &code) == 2)
            downs.push_back(code);
    }
    // The key "a" while the keyboard shows is no hardware key.
    EXPECT_EQ((std::vector<int>{97, 97, 304, 261, 273, 107}), downs) << run.output;
    // The keyboard the script opened takes the typed text; done ends it with status 1.
    const size_t typed = run.output.find("keyboard 0 hi\n");
    const size_t done = run.output.find("keyboard 1 hi\n");
    EXPECT_NE(std::string::npos, run.output.find("keyboard 0 \n")) << run.output;
    EXPECT_NE(std::string::npos, typed) << run.output;
    EXPECT_NE(std::string::npos, done) << run.output;
    EXPECT_LT(typed, done);
}

// The reports of a run's log that come from other sources than the script's own Debug.Log lines
// and the deprecation warning of the keeper's OnLevelWasLoaded ("(Filename: SOURCE Line: N)"),
// each after its message's first line; and every line naming an exception.
std::vector<std::string> UnexpectedReports(const std::string& output)
{
    static const char* const kExpected[] = {"./Runtime/Export/Debug/Debug.bindings.h", "Runtime/Mono/MonoScriptCache"};
    // The shelf's character adds an animator, not an engine type until the Animator class exists:
    // that refusal alone is expected from the add-component export.
    static const char* const kAnimatorRefusal = "AddComponent asking for \"Animator\" which is not a Vuzad engine type.";
    static const char* const kAddComponentSource = "./Runtime/Export/Scripting/GameObjectExport.cpp";
    const std::string report = "(Filename: ";
    std::vector<std::string> unexpected;
    std::string message;
    bool refusalSeen = false;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        // A message starts after a blank line or a report; the player's progress lines come between.
        if (message.empty() && line.rfind("-> ", 0) != 0)
            message = line;
        // The refusal's text comes before its stack trace, a blank line and its report.
        refusalSeen = refusalSeen || line == kAnimatorRefusal;
        const bool isReport = line.rfind(report, 0) == 0;
        const auto fromSource = [&](const char* source) {
            return line.compare(report.size(), std::strlen(source) + 1, std::string(source) + " ") == 0;
        };
        const bool expected =
            isReport && (std::any_of(std::begin(kExpected), std::end(kExpected), fromSource) || (fromSource(kAddComponentSource) && refusalSeen));
        if ((isReport && !expected) || line.find("Exception") != std::string::npos)
            unexpected.push_back(message + " " + line);
        if (isReport || line.empty())
            message.clear();
        if (isReport)
            refusalSeen = false;
    }
    return unexpected;
}

// A run of the host script as ./run.sh runs it (3600 virtual frames on the tablet), with a home of its own and
// standard error apart: the run and what it wrote there. bundle is a host option or "".
struct HostScriptRun
{
    TestProcessRun run;
    std::string errors;
};
HostScriptRun RunHostScript(const std::string& bundle, const char* script, const PlayerTestFolder& home)
{
    const std::string errors = (home.path / "errors.txt").string();
    const TestProcessRun run = RunPlayerProcess(bundle + " --host-clock=virtual --host-frames=3600 --host-device=iPad7,5 --host-script='" + script +
                                                    "' --host-home='" + home.path.string() + "'",
                                                "",
                                                errors);
    std::ifstream errorFile(errors);
    return {run, std::string(std::istreambuf_iterator<char>(errorFile), {})};
}

// The demo's run (what ./run.sh ran before the app had scenes of its own): the scene change, one
// trip to the background and back, the preferences the keeper's script stored on disk, the quit.
// The console (standard output) has each script line once; standard error mirrors it.
TEST(PlayerProgram, TheDemoRunChangesScenePausesOnceKeepsItsPreferencesAndQuits)
{
    const PlayerTestFolder home;
    const auto [run, errorOutput] = RunHostScript("--host-bundle='" VZ_DEMO_BUNDLE "'", VZ_DEMO_RUN_SCRIPT, home);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("",
              MissingInOrder(run.output,
                             {"OnLevelWasLoaded 1\n",
                              "-> applicationWillResignActive()\n",
                              "OnApplicationPause True\n",
                              "-> applicationDidEnterBackground()\n",
                              "-> applicationWillEnterForeground()\n",
                              "OnApplicationPause False\n",
                              "-> applicationWillTerminate()\n"}))
        << run.output;
    for (const char* line : {"OnLevelWasLoaded 1\n", "OnApplicationPause True", "OnApplicationPause False"})
        EXPECT_EQ(1, Occurrences(run.output, line)) << line;
    // Three lines of the script, each with its one report.
    EXPECT_EQ(3, Occurrences(run.output, "(Filename: ./Runtime/Export/Debug/Debug.bindings.h "));
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(run.output));
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(errorOutput));

    // The bundle's identifier names the preferences file.
    const std::string identifier = Bundle::Main().GetIdentifier();
    ASSERT_FALSE(identifier.empty());
    PlistValue stored;
    ASSERT_TRUE(PlistReadFile((home.path.string() + "/Library/Preferences/" + identifier + ".plist").c_str(), stored));
    const PlistValue* pauses = stored.Find("BookKeeper.Pauses");
    ASSERT_NE(nullptr, pauses);
    EXPECT_EQ(1, pauses->GetIntValue());
}

// A change of the host's audio output devices while the default device plays: the sound system
// selects the default driver again and reports the change once, to a script's handler of the
// audio settings' event, with device-was-changed true; a later frame reports nothing more.
TEST(PlayerProgram, AnAudioDeviceChangeReachesAScriptsConfigurationHandlerOnceAsADeviceChange)
{
    const FixtureBundle bundle("AudioDevices");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("devices.txt", "t=3.0 audio-devices-changed\nt=4.0 quit\n");
    const TestProcessRun run =
        RunDemoProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("", MissingInOrder(run.output, {"audio configuration reader ready\n", "audio configuration changed True\n"})) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "audio configuration changed ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Default audio device was changed")) << run.output;
}

// Two script filters on the listener's object, in component order one that writes 0.25 into
// every sample and one that negates its block: the listener chains the second at the head, after
// the first, so the rendered output is -0.25 once the scene runs (the reverse order would give
// 0.25); the stereo mix of 1024-frame blocks hands the scripts 2048 floats and 2 channels.
TEST(PlayerProgram, ScriptFiltersOnTheListenerProcessTheMixInComponentOrder)
{
    const FixtureBundle bundle("AudioFilters");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string wave = (home.path / "filters.wav").string();
    const std::string script = bundle.Write("filters.txt", "t=4.0 quit\n");
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" + wave +
                                              "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "filter block 2048 floats 2 channels\n")) << run.output;
    std::ifstream in(wave, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 44u + 48000u * 8u);
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    // Silence until the listener joins, then the filtered mix to the end.
    const auto first = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(samples.end(), first);
    EXPECT_EQ(samples.end(), std::find_if(first, samples.end(), [](float v) { return v != -0.25f; }));
    EXPECT_GT(samples.end() - first, 48000 * 2 / 2) << "at least half a second of filtered sound";
}

// A new user's first sound: the fixture scene has an audio source on a built 440 Hz WAV clip and a
// full-screen button whose script plays it. Tapped at 1 s, the rendered WAV is exactly silent
// before the tap's frame and holds the tone after it, starting within one frame and one block of
// the tap; a second run writes the same bytes. A second source, silent, runs the script calls once
// at start: none of them makes a sound.
// The fixture content copied with a built 3 s 440 Hz tone as its "Sounds/Tone.wav", built.
ContentBundle ToneFixtureBundle(const char* fixture, const PlayerTestFolder& content)
{
    std::filesystem::copy(std::string(VZ_PLAYER_FIXTURES "/") + fixture, content.path, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(content.path / "Sounds");
    const std::vector<uint8_t> tone =
        audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, 3 * audiotest::kRate), 1, audiotest::kRate, false);
    std::ofstream(content.path / "Sounds/Tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
    return ContentBundle(content.path.string());
}

// The interleaved float samples of a rendered WAV file.
std::vector<float> WaveSamples(const std::string& bytes)
{
    std::vector<float> samples(bytes.size() > 44 ? (bytes.size() - 44) / 4 : 0);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    return samples;
}

// The rendered WAV of a headless run of the tone fixture that quits at the script's time; empty
// (after the failure is reported) when the run fails. The run's output goes to output when given.
std::vector<float> RenderedToneFixture(const char* fixture, const char* quitScript, std::string* output = nullptr)
{
    const PlayerTestFolder content;
    const ContentBundle bundle = ToneFixtureBundle(fixture, content);
    EXPECT_TRUE(bundle.built);
    if (!bundle.built)
        return {};
    const PlayerTestFolder home;
    const std::string wave = (home.path / "rendered.wav").string();
    const std::string script = bundle.Write("quit.txt", quitScript);
    const TestProcessRun run = RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" +
                                                wave + "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    if (output != nullptr)
        *output = run.output;
    std::ifstream in(wave, std::ios::binary);
    return WaveSamples(std::string((std::istreambuf_iterator<char>(in)), {}));
}

// Half a second of stereo sound whose power is at 440 Hz, not beside it.
void ExpectToneAt440(const float* sound)
{
    const size_t count = 24000;
    const double at440 = audiotest::Goertzel(sound, count, 2, 440.0, 48000);
    EXPECT_GT(at440, 0.01);
    for (const double other : {220.0, 330.0, 550.0, 880.0})
        EXPECT_GT(at440, 100.0 * audiotest::Goertzel(sound, count, 2, other, 48000)) << other;
}

// A script filter on an object with both a source and a listener is the source's: the filter that
// fills its blocks with 0.25 replaces the object's own source, while the tone of a second source
// reaches the output untouched (on the listener it would turn the whole mix into 0.25).
TEST(PlayerProgram, AScriptFilterOnAnObjectWithASourceAndAListenerStaysOnTheSource)
{
    const std::vector<float> samples = RenderedToneFixture("SourceFilter", "t=2.0 quit\n");
    ASSERT_GT(samples.size(), 2u * 48000u);
    // The last half second: the tone over the filled block, not a constant.
    const float* last = samples.data() + samples.size() - 2 * 24000;
    EXPECT_GT(audiotest::Goertzel(last, 24000, 2, 440.0, 48000), 0.01);
    EXPECT_NE(last + 2 * 24000, std::find_if(last, last + 2 * 24000, [](float v) { return v != 0.25f; }));
}

// A script filter on an object with a source and a listener, played by that source as its sound
// (the source has no clip): the listener passes over the object's filters again at each component
// a script adds to the object. At 0.5 s and 1 s, while the source plays the filter, each pass logs
// that the filter stays with the source and leaves it there: the filter's 0.25 is heard once,
// through the source, beside the untouched tone of a second source. At 1.5 s the source stops
// first: the filter is free, the pass takes it without a word, and from then on it turns the whole
// mix into 0.25.
TEST(PlayerProgram, AScriptFilterPlayedByASourceStaysOnItWhileItPlaysAndTheListenerWarnsAtEachOfItsPasses)
{
    std::string output;
    const std::vector<float> samples = RenderedToneFixture("PlayedFilter", "t=2.5 quit\n", &output);
    const char kWarning[] = "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
                            "instantiated separately, the custom script DSP filter components may only be used by either the "
                            "AudioSource or AudioListener at a time. In this case it was attached to the AudioSource firstly, so it "
                            "remains connected to that.";
    EXPECT_EQ(2, Occurrences(output, kWarning)) << output;
    EXPECT_EQ("",
              MissingInOrder(output, {kWarning, "component added 1\n", kWarning, "component added 2\n", "sources stopped\n", "component added 3\n"}))
        << output;
    const size_t count = 12000;
    ASSERT_GT(samples.size(), 2u * (96000u + count));
    // From 1.2 s to 1.45 s, after both warned passes: the tone over the filter's constant 0.25.
    std::vector<float> tone(samples.begin() + 2 * 57600, samples.begin() + 2 * (57600 + count));
    for (float& value : tone)
        value -= 0.25f;
    EXPECT_NEAR(0.0, std::accumulate(tone.begin(), tone.end(), 0.0) / double(tone.size()), 0.001);
    const auto [low, high] = std::minmax_element(tone.begin(), tone.end());
    EXPECT_NEAR(-0.5, *low, 0.001);
    EXPECT_NEAR(0.5, *high, 0.001);
    EXPECT_GT(audiotest::Goertzel(tone.data(), count, 2, 440.0, 48000), 0.01);
    // From 2 s to 2.25 s, on the listener: nothing but 0.25.
    const auto mix = samples.begin() + 2 * 96000;
    EXPECT_EQ(mix + 2 * count, std::find_if(mix, mix + 2 * count, [](float v) { return v != 0.25f; }));
}

// The shipped shelf's second clip as a new user meets it, headless on the virtual clock with every
// second frame from the video button's tap on taken and the sound written: the menu's shelf button, then
// the shelf's video button, tapped. The clip frames the taken frames show (its picture being
// drawn) never go back and cover most of the clip's 125 frames, and the rendered sound holds the
// clip's melody from within 0.2 s of the first shown frame: its first note, A4, first; then each
// of its four notes (A4, C#5, E5, A5) a peak of its own over the tones between them (no steady
// tone), and none of the first clip's notes (C4, D4, G4, C5). The frames and the sound both end
// at the quit, which lines up their times (a frame every 60th of a second).
TEST(PlayerProgram, TheShelfsVideoButtonPlaysTheSecondClipWithItsMelody)
{
    const PlayerTestFolder home;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
    // Every tenth frame from half a second before the video button's tap (at 11 s, present 599:
    // the start-up's frames run slower), then every second frame from present 640 (the clip shows
    // from about 668) to the quit is taken: the clip's 25 frames a second each stay for two or
    // three of the display's 60, so every clip frame is in one at least.
    const std::filesystem::path frames = home.path / "frames";
    const std::string script =
        home.Write("video.txt",
                   "t=8.5 touch-down 1 512 384\nt=8.6 touch-up 1 512 384\nt=11 touch-down 1 976 54\nt=11.1 touch-up 1 976 54\nt=18 quit\n" +
                       FrameShotLines(frames, {{570, 640, 10}, {640, 1100, 2}}));
    const std::string wave = (home.path / "video.wav").string();
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=3600 --host-device=iPad7,5 --host-home='" +
                         home.path.string() + "' --host-script='" + script + "' --host-audio='" + wave + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "The clip plays.\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    // Seven and a half seconds of frames.
    const std::vector<std::string> names = DumpedFrameNames(frames);
    ASSERT_LT(180u, names.size());
    EXPECT_EQ("frame00570.png", names.front());
    EXPECT_EQ(640 + 2 * int64_t(names.size() - 8), FrameNumber(names.back()));
    std::vector<std::pair<size_t, int32_t>> shown;
    for (size_t i = 0; i < names.size(); ++i)
        if (const int32_t number = ShownClipFrameNumber(DumpedFrame(frames / names[i])); number >= 0)
            shown.emplace_back(i, number);
    ASSERT_FALSE(shown.empty()) << run.output;
    std::set<int32_t> numbers;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        numbers.insert(shown[i].second);
        if (i > 0)
        {
            EXPECT_LE(shown[i - 1].second, shown[i].second) << names[shown[i].first];
        }
    }
    EXPECT_LE(shown.front().second, 5) << names[shown.front().first];
    EXPECT_LE(119, shown.back().second) << names[shown.back().first];
    EXPECT_LE(100u, numbers.size());
    EXPECT_GE(125u, numbers.size());

    std::ifstream in(wave, std::ios::binary);
    const std::vector<float> samples = WaveSamples(std::string((std::istreambuf_iterator<char>(in)), {}));
    const size_t frames48k = samples.size() / 2;
    ASSERT_LT(size_t(48000 * 10), frames48k);
    // The first 50 ms window that holds the tone, and how far before the end it is.
    constexpr size_t kWindow = 2400;
    size_t onset = frames48k;
    for (size_t at = 0; at + kWindow <= frames48k && onset == frames48k; at += kWindow / 4)
        if (audiotest::Goertzel(samples.data() + 2 * at, kWindow, 2, 440.0, 48000) > 0.01)
            onset = at;
    ASSERT_NE(frames48k, onset);
    const double soundFromEnd = double(frames48k - onset) / 48000.0;
    // The last frame taken is at most one before the quit's, the first shown one at most one after
    // the clip's first.
    const double pictureFromEnd = double(FrameNumber(names.back()) - FrameNumber(names[shown.front().first])) / 60.0;
    EXPECT_NEAR(pictureFromEnd, soundFromEnd, 0.2);
    // From the first frame on, four seconds of the clip's melody: each of its notes a peak above
    // the tones between them, and none of the other clip's notes.
    const size_t first = std::min(onset, frames48k);
    const size_t count = std::min<size_t>(4 * 48000, frames48k - first);
    const auto level = [&](double hz) { return audiotest::Goertzel(samples.data() + 2 * first, count, 2, hz, 48000); };
    const double notes[] = {440.0, 554.37, 659.26, 880.0};
    double quietest = 1.0;
    for (const double note : notes)
    {
        EXPECT_GT(level(note), 2e-5) << note;
        quietest = std::min(quietest, level(note));
    }
    for (const double between : {497.0, 607.0, 770.0, 1000.0})
        EXPECT_GT(quietest, 20.0 * level(between)) << between;
    for (const double other : {261.63, 293.66, 392.0, 523.25})
        EXPECT_GT(quietest, 20.0 * level(other)) << other;
}

// A looping source whose output is a mixer group, and a script that drives the group's exposed
// volume: the script reads the start snapshot's 0 dB, a name the mixer lacks is refused, and once
// a second has passed the script sets the volume to -80 dB and reads it back. The tone is heard
// through the group until then and the rendered output is exactly silent from one block after
// that frame's time on.
TEST(PlayerProgram, AScriptSilencesAMixerGroupThroughItsExposedVolume)
{
    const PlayerTestFolder content;
    const ContentBundle bundle = ToneFixtureBundle("Mixer", content);
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string wave = (home.path / "mixer.wav").string();
    const std::string script = bundle.Write("quit.txt", "t=2.0 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" +
                                                wave + "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "mixer child volume True 0\n")) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "mixer unknown name False\n")) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "Exposed name does not exist: NoSuchName")) << run.output;
    const char kSilenced[] = "mixer silenced True read back True -80 at time ";
    const size_t silencedAt = run.output.find(kSilenced);
    ASSERT_NE(std::string::npos, silencedAt) << run.output;
    const double time = std::atof(run.output.c_str() + silencedAt + std::strlen(kSilenced));
    std::ifstream in(wave, std::ios::binary);
    const std::vector<float> samples = WaveSamples(std::string((std::istreambuf_iterator<char>(in)), {}));
    // The script's time and its frame (at most 1/30 s), then the block that ramps the gain down.
    const size_t silentFrom = size_t((time + 1.0 / 30.0) * 48000.0) + 2u * 1024u;
    ASSERT_GT(samples.size() / 2, silentFrom + 4800u);
    ExpectToneAt440(samples.data() + 2 * 12000);
    const auto lastSound = std::find_if(samples.rbegin(), samples.rend(), [](float v) { return v != 0.0f; });
    EXPECT_EQ(samples.end(), std::find_if(samples.begin() + std::ptrdiff_t(2 * silentFrom), samples.end(), [](float v) { return v != 0.0f; }))
        << "last sound at frame " << (samples.rend() - lastSound) / 2 << ", script time " << time;
}

// A looping source set to play on awake in the first scene, with no script: it is heard from the
// scene's first frames on, the 440 Hz tone and nothing beside it.
TEST(PlayerProgram, APlayOnAwakeSourceInTheFirstSceneIsHeardFromTheStart)
{
    const std::vector<float> samples = RenderedToneFixture("PlayOnAwake", "t=1.5 quit\n");
    ASSERT_GT(samples.size(), 2u * 48000u);
    const auto heard = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(samples.end(), heard) << "the source never played";
    // Within the first frames: two frames of 1/60 s and a block of 1024 frames.
    EXPECT_LE(size_t(heard - samples.begin()) / 2, 2u * 800u + 1024u);
    ExpectToneAt440(samples.data() + (heard - samples.begin()) + 2 * 1024);
}

TEST(PlayerProgram, AScriptedPlayOnATappedButtonIsHeardFromTheTapsFrameOn)
{
    const PlayerTestFolder content;
    const ContentBundle bundle = ToneFixtureBundle("Sound", content);
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string script = bundle.Write("tap.txt", "t=1.0 touch-down 1 100 200\nt=1.0 touch-up 1 100 200\nt=2.5 quit\n");
    std::string files[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string wave = (home.path / ("sound" + std::to_string(i) + ".wav")).string();
        const TestProcessRun run = RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" +
                                                    wave + "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(1, Occurrences(run.output, "play clicked\n")) << run.output;
        // The checks of the script calls on the second, silent source.
        EXPECT_EQ("",
                  MissingInOrder(run.output,
                                 {"same clip wrapper True length 3\n",
                                  "pitch kept True\n",
                                  "one-shot without a clip raised NullReferenceException\n",
                                  "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                                  "clip after clearing is null True\n",
                                  "a destroyed source raised NullReferenceException\n"}))
            << run.output;
        EXPECT_EQ(2, Occurrences(run.output, "Attempt to set pitch to infinite value from script ignored!")) << run.output;
        EXPECT_EQ(1, Occurrences(run.output, "Attempt to set pitch to NaN value from script ignored!")) << run.output;
        std::ifstream in(wave, std::ios::binary);
        files[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_TRUE(files[0] == files[1]);
    const std::vector<float> samples = WaveSamples(files[0]);
    ASSERT_GT(samples.size(), 2u * 2u * 48000u);
    // Frames of 1/60 s and blocks of 1024 frames at 48 kHz.
    const size_t tap = 48000;
    const size_t first = size_t(std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }) - samples.begin()) / 2;
    EXPECT_GE(first, tap);
    EXPECT_LE(first, tap + 800 + 1024);
    // Half a second of the tone after the start.
    ExpectToneAt440(samples.data() + 2 * (first + 1024));
}

// The default run of ./run.sh on the app's built content: the start-up scene opens its next scene
// two seconds in (the single-mode load unloads the start-up scene's files), one trip to the
// background and back, the quit; nothing is reported but the engine's own start-up lines.
TEST(PlayerProgram, TheDefaultRunOpensTheAppsNextScenePausesOnceAndQuitsWithoutErrors)
{
    const PlayerTestFolder home;
    // As run.sh runs it without arguments, but drawing only the frames something takes (none here):
    // the checks read the log, and drawing each of its 3,240 tablet-sized frames on the software
    // rasteriser would cost minutes.
    const auto [run, errorOutput] = RunHostScript("--host-draw-taken-only", VZ_DEFAULT_RUN_SCRIPT, home);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("",
              MissingInOrder(run.output,
                             {"-> applicationDidBecomeActive()\n",
                              " Unused Serialized files (Serialized files now loaded: 0)\n",
                              "-> applicationWillResignActive()\n",
                              "-> applicationDidEnterBackground()\n",
                              "-> applicationWillEnterForeground()\n",
                              "-> applicationWillTerminate()\n"}))
        << run.output;
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(run.output));
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(errorOutput));
}

// The default run with its sound written to a WAV file: 48000 Hz, 32-bit float, stereo, as long
// as the run's virtual time (up to its script's quit) to two blocks, silent (the default run plays
// nothing), the same bytes on a second run; no audio message is printed.
TEST(PlayerProgram, TheDefaultRunsSoundIsASilentWaveAsLongAsItsVirtualTimeAndTheSameTwice)
{
    const PlayerTestFolder home;
    std::string files[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string wave = (home.path / ("run" + std::to_string(i) + ".wav")).string();
        // Its sound follows the virtual clock, not the frames drawn: only the frames something takes are drawn.
        const auto [run, errorOutput] = RunHostScript("--host-draw-taken-only --host-audio='" + wave + "'", VZ_DEFAULT_RUN_SCRIPT, home);
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("FMOD")) << run.output;
        EXPECT_EQ(std::string::npos, errorOutput.find("FMOD")) << errorOutput;
        std::ifstream in(wave, std::ios::binary);
        files[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string& bytes = files[0];
    ASSERT_GT(bytes.size(), 44u);
    auto number = [&](size_t at, size_t width) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, width);
        return value;
    };
    EXPECT_EQ("RIFF", bytes.substr(0, 4));
    EXPECT_EQ(3u, number(20, 2)); // float samples
    EXPECT_EQ(2u, number(22, 2)); // stereo
    EXPECT_EQ(48000u, number(24, 4));
    EXPECT_EQ(32u, number(34, 2));
    const size_t frames = (bytes.size() - 44) / 8;
    EXPECT_EQ(bytes.size() - 44, number(40, 4));
    std::ifstream script(VZ_DEFAULT_RUN_SCRIPT);
    double quitTime = -1.0;
    for (std::string line; std::getline(script, line);)
        if (line.rfind("t=", 0) == 0 && line.find(" quit") != std::string::npos)
            quitTime = std::atof(line.c_str() + 2);
    ASSERT_GT(quitTime, 0.0);
    EXPECT_NEAR(quitTime * 48000.0, double(frames), 2048.0);
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    EXPECT_EQ(samples.end(), std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }));
    EXPECT_TRUE(files[0] == files[1]);
}

// The default run with the report of the class-table rows still to come: the player-connection,
// memory-profiler, reflection-probe, preloading and notification rows are found, so none of them
// is listed, while rows of later subsystems still are.
TEST(PlayerProgram, TheReportOfRowsStillToComeListsNoneOfTheCoreEntriesNowProvided)
{
    const PlayerTestFolder home;
    // The report reads the class table, not the frames: only the frames something takes are drawn.
    const auto [run, errorOutput] = RunHostScript("--host-draw-taken-only -report-unprovided-scripting-classes 1", VZ_DEFAULT_RUN_SCRIPT, home);
    ASSERT_EQ(0, run.exitCode) << run.output;
    std::vector<std::string> listed;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("is not provided yet") != std::string::npos)
            listed.push_back(line);
    EXPECT_NE(listed.end(),
              std::find(listed.begin(),
                        listed.end(),
                        "Method OnNotify of [VuzadEngine.CoreModule.dll]VuzadEngine.Playables.INotificationReceiver is not provided "
                        "yet; its slot stays empty"))
        << run.output;
    for (const char* provided : {"PlayerConnection",
                                 "MemoryProfiler",
                                 "LocalNotification",
                                 "RemoteNotification",
                                 "ReflectionProbe",
                                 "PreloadData",
                                 "PlayableAsset",
                                 "PlayableBehaviour"})
        for (const std::string& line : listed)
            EXPECT_EQ(std::string::npos, line.find(provided)) << line;
}

TEST(PlayerProgram, TheDebuggerVariableHoldsTheStartInTheDialogUntilOkIsPressed)
{
    const PlayerTestFolder folder;
    const std::string press = folder.Write("press.txt", "t=0.5 alert-press Ok\n");
    const std::string none = folder.Write("none.txt", "");
    ASSERT_FALSE(press.empty());
    ASSERT_FALSE(none.empty());
    // The timeout kills the process: a termination signal would let the application terminate.
    const auto run = [](const std::string& script, const char* seconds) {
        return RunDemoProcess("--host-clock=virtual --host-frames=2 --host-script=" + script,
                              std::string("VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER=1 timeout -s KILL ") + seconds);
    };
    // Pressed, the run ends by itself; the long timeout only guards against a hang.
    const TestProcessRun pressed = run(press, "120");
    EXPECT_EQ(0, pressed.exitCode) << pressed.output;
    EXPECT_NE(std::string::npos, pressed.output.find("-> applicationWillTerminate()")) << pressed.output;
    // Nobody presses: the start never goes on (the timeout kills it: 128 + 9).
    const TestProcessRun waiting = run(none, "5");
    EXPECT_EQ(137, waiting.exitCode) << waiting.output;
    EXPECT_EQ(std::string::npos, waiting.output.find("-> applicationWillTerminate()")) << waiting.output;
}

// In a child process of its own (the death test runs this program again): the engine started on
// the built data, a script's quit with code 3, one engine frame.
[[noreturn]] void QuitFromAScriptAfterOneFrame()
{
    GlobalCallbacks::playerQuitting.Register(+[] { std::fputs("engine shutting down\n", stderr); });
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(5);
    PlayerLoadFirstScene(false);
    GetInputManager().RequestQuit(3);
    EngineFrame(true);
    std::_Exit(6);
}

int s_Shutdowns = 0;

// In a child process of its own: as above with the controller's quit handler, then the
// application's termination.
[[noreturn]] void QuitIntoTheHandlerThenTerminate()
{
    GlobalCallbacks::playerQuitting.Register(+[] { ++s_Shutdowns; });
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    PlayerLoadFirstScene(false);
    VuzadAppController controller;
    int shutdownsAtQuit = -1;
    controller.SetQuitHandler([&] { shutdownsAtQuit = s_Shutdowns; });
    GetInputManager().RequestQuit(3);
    EngineFrame(true);
    int failures = shutdownsAtQuit == 1 ? 0 : 1;
    failures |= ShellDidResignActive() ? 0 : 2;
    // The termination after a quit finds the engine already shut down.
    controller.WillTerminate(UIApplication::Shared());
    failures |= s_Shutdowns == 1 ? 0 : 4;
    std::_Exit(failures);
}

TEST(PlayerProgramDeathTest, AScriptsQuitRunsTheQuitHandlerAfterTheShutdownAndATerminationShutsDownNoMore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitIntoTheHandlerThenTerminate(), testing::ExitedWithCode(0), "");
}

TEST(PlayerProgramDeathTest, AScriptsQuitShutsTheEngineDownAndExitsWithZeroWhateverItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitFromAScriptAfterOneFrame(), testing::ExitedWithCode(0), "engine shutting down");
}

// ---- The engine in this process ---------------------------------------------------------------

// The test clock: real time advances only when a test says so.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

// The scene load the content's script asks for is held back until the scene-load test lets it
// activate, so that the loading thread's pace cannot decide which test's frames it lands in.
AsyncOperation* s_HeldSceneLoad = nullptr;

ScriptingClassPtr ManagedClass(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(assembly);
    return image != nullptr ? ScriptingClassFromName(image, nameSpace, name) : nullptr;
}

std::string ContentAssembly()
{
    return std::string(GetBundlePath()) + "/Data/Managed/PlayerDemoFixture.dll";
}

// What a static managed method without arguments returns as text.
std::string TakeLog(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr text = ScriptingInvocation(ScriptingClassFindMethod(klass, "Take", 0)).InvokeString(&exception);
    return exception == nullptr ? std::string(ScriptingStringToCoreString(text).c_str()) : "<thrown>";
}

std::string TakeJournal()
{
    return TakeLog(ManagedClass(ContentAssembly().c_str(), "PictureBook", "Journal"));
}

ScriptingClassPtr TestScriptClass(const char* name)
{
    return ManagedClass(VZ_MANAGED_DIR "/ScriptingRuntimeTests.dll", "ScriptingTests", name);
}

ScriptingClassPtr ApplicationCalls()
{
    return TestScriptClass("ApplicationCalls");
}

int s_PauseCallbacks = 0;
bool s_LastPause = false;
void CountPause(bool paused)
{
    ++s_PauseCallbacks;
    s_LastPause = paused;
}

int s_PreferenceSyncs = 0;
void CountedSync()
{
    ++s_PreferenceSyncs;
    PlayerPrefs::Sync();
}

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType<GameObject>(objects);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The scene load the keeper's script started and keeps (its field "m_SceneLoad"), while it runs.
AsyncOperation* KeepersRunningSceneLoad()
{
    GameObject* keeper = FindGameObject("Keeper");
    MonoBehaviour* script = keeper != nullptr ? keeper->QueryComponent<MonoBehaviour>() : nullptr;
    ScriptingObjectPtr instance = script != nullptr ? script->GetInstance() : nullptr;
    ScriptingFieldPtr field = instance != nullptr ? ScriptingClassGetField(ScriptingObjectGetClass(instance), "m_SceneLoad") : nullptr;
    if (field == nullptr)
        return nullptr;
    ScriptingObjectPtr load = *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field));
    AsyncOperation* operation = load != nullptr ? ScriptingObjectGetCachedPtr<AsyncOperation>(load) : nullptr;
    return operation != nullptr && !operation->IsDone() ? operation : nullptr;
}

// One frame of the player loop after the clock moved on by seconds. A scene load the frame's
// scripts started is held back at once: it can activate no earlier than the next frame's preload
// update.
void Frame(double seconds)
{
    s_Now += seconds;
    PlayerLoop();
    AsyncOperation* started = KeepersRunningSceneLoad();
    if (started != nullptr && s_HeldSceneLoad == nullptr)
    {
        started->SetAllowSceneActivation(false);
        started->Retain();
        s_HeldSceneLoad = started;
    }
}

// The journal's entries.
std::vector<std::string> Entries(const std::string& journal)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < journal.size())
    {
        const size_t end = std::min(journal.find(',', start), journal.size());
        if (end > start)
            entries.push_back(journal.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

int Count(const std::vector<std::string>& entries, const std::string& entry)
{
    return int(std::count(entries.begin(), entries.end(), entry));
}

// In a child process of its own: the engine on the built data with the virtual clock, the first
// scene asked for by the shell's entry point, then engine frames 1/30 s apart. The exit code has
// one bit per failed check.
[[noreturn]] void RunFirstSceneFrames(bool splash)
{
    HostSetClockKind(HostClockKind::kVirtual);
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    GetPlayerSettings()->GetSplashScreen().m_ShowVuzadSplashScreen = splash;
    EngineLoadFirstScene();
    TakeJournal();
    int failures = 0;
    double firstUpdate = -1.0;
    for (int frame = 1; frame <= 600 && firstUpdate < 0.0; ++frame)
    {
        HostClockAdvanceTo(frame / 30.0);
        EngineFrame(true);
        const std::string journal = TakeJournal();
        if (journal.find("Update") != std::string::npos)
            firstUpdate = HostClockNow();
        // The scene awakes only once the splash closes, and the loop runs in the frame it is in.
        if (journal.find("Awake") != std::string::npos && (!SplashScreenClosing() || journal.find("Update") == std::string::npos))
            failures |= 1;
        if (splash)
            PlayerSleepBriefly();
    }
    if (firstUpdate < 0.0)
        failures |= 2;
    // The splash's two seconds run from its first frame; without it the first frame runs the loop.
    if (splash ? firstUpdate < 2.0 + 1.0 / 30.0 - 1e-9 : firstUpdate != 1.0 / 30.0)
        failures |= 4;
    std::_Exit(failures);
}

TEST(PlayerRunDeathTest, TheSplashHoldsTheFirstSceneBackAndTheLoopStartsInTheFrameItIsIn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunFirstSceneFrames(true), testing::ExitedWithCode(0), "");
}

TEST(PlayerRunDeathTest, WithoutTheSplashTheFirstFrameRunsThePlayerLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunFirstSceneFrames(false), testing::ExitedWithCode(0), "");
}

// What the process's one engine start on the built data showed on its way.
struct EngineStartRecord
{
    bool started = false;
    // The settings managers there once the start without graphics is done.
    bool settingsWithoutGraphics = false;
    // A graphics start with no rendering API chosen: its answer and its console.
    bool startedWithoutAnAPI = true;
    std::string withoutAnAPIConsole;
    // The engine graphics' start: its console and the scripts' journal.
    std::string graphicsConsole;
    std::string graphicsJournal;
};

// The engine start every in-process test runs on, made by whichever of them comes first: without
// graphics, a graphics start refused for want of a rendering API, then with graphics on the test
// clock, the managed application's methods and the platform services given to the player.
const EngineStartRecord& StartedEngine()
{
    static bool attempted = false;
    static EngineStartRecord record;
    if (attempted)
        return record;
    attempted = true;
    if (!EngineStartNoGraphics(GetBundlePath()) || GetScreenManagerPtr() == nullptr)
        return record;
    record.settingsWithoutGraphics = IsManagerPresent(kPlayerSettingsSlot) && IsManagerPresent(kBuildSettingsSlot) &&
                                     IsManagerPresent(kGraphicsSettingsSlot) && IsManagerPresent(kQualitySettingsSlot);
    {
        TestConsoleCapture failure;
        record.startedWithoutAnAPI = EngineStartGraphics(true);
        record.withoutAnAPIConsole = failure.GetText();
    }
    if (!EngineStartGraphics(false))
        return record;
    GetTimeManager().SetRealTimeSource(&TestClock);
    TestConsoleCapture capture;
    const bool graphics = InitializeEngineGraphics();
    record.graphicsConsole = capture.GetText();
    record.graphicsJournal = TakeJournal();
    ScriptingClassPtr application = ApplicationCalls();
    if (!graphics || application == nullptr)
        return record;
    static PlayerApplicationMethods methods;
    methods.wantsToQuit = ScriptingClassFindMethod(application, "Internal_ApplicationWantsToQuit", 0);
    methods.quit = ScriptingClassFindMethod(application, "Internal_ApplicationQuit", 0);
    methods.focusChanged = ScriptingClassFindMethod(application, "InvokeFocusChanged", 1);
    methods.lowMemory = ScriptingClassFindMethod(application, "CallLowMemory", 0);
    SetPlayerApplicationMethods(&methods);
    static const PlayerPlatformServices services = {&InitScreenManager, &CountedSync};
    SetPlayerPlatformServices(&services);
    record.started = true;
    return record;
}

// The player's life cycle, from the first scene to the clean-up: tests each going on from the
// state the one before left, in this order. A step that needs that state is skipped when it does
// not follow: run out of order (alone, shuffled), after another test ran player frames since the
// step before, or, for the clean-up, with tests of the suite still to come. The pause, focus and
// resign steps need only the started engine and run either way.
const char* const kLifeCycle[] = {"TheFirstSceneLoadsAsynchronouslyUnderPreloadingAndRenderFrames",
                                  "LoopFramesRunTheScriptAsOftenAsTheClocksImply",
                                  "TheScenesLoadKeepsTheRootAndTellsTheScripts",
                                  "TheApplicationsLevelLoadReplacesTheSceneByTheNextFrameAndAnUnknownNameLoadsNothing",
                                  "PauseChangesNotifyOnceAndTheNextFrameAdvancesOneStep",
                                  "FocusNotifiesOnlyOnAChangeOrWhenForced",
                                  "ResigningPausesWithOneDeferredMessageAndAScriptsPauseSurvivesReactivation",
                                  "AQuitTheScriptsRefuseLeavesThePlayerRunning",
                                  "TheConstraintManagersStepEvaluatesASceneConstraintInEveryFrame",
                                  "TheCleanupQuitsDestroysEverythingAndStopsTheThreads"};
size_t s_LifeCycleStepsRun = 0;
bool s_LifeCycleInterrupted = false;
bool s_InLifeCycleStep = false;

// Whether a test of the running suite that this run includes has not run yet.
bool SuiteTestsToCome()
{
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    const testing::TestSuite& suite = *run.current_test_suite();
    for (int i = 0; i < suite.total_test_count(); ++i)
    {
        const testing::TestInfo& test = *suite.GetTestInfo(i);
        if (&test != run.current_test_info() && test.should_run() && test.result()->start_timestamp() == 0)
            return true;
    }
    return false;
}

// Whether the running test follows as the life cycle's next step; if so it is taken as run.
bool TakeLifeCycleStep()
{
    const char* name = testing::UnitTest::GetInstance()->current_test_info()->name();
    const bool follows = s_LifeCycleStepsRun < std::size(kLifeCycle) && std::strcmp(name, kLifeCycle[s_LifeCycleStepsRun]) == 0 &&
                         !s_LifeCycleInterrupted && (s_LifeCycleStepsRun + 1 < std::size(kLifeCycle) || !SuiteTestsToCome());
    if (follows)
    {
        ++s_LifeCycleStepsRun;
        s_InLifeCycleStep = true;
    }
    return follows;
}

// Why a step that does not follow is skipped.
std::string OutOfLifeCycleOrder()
{
    if (s_LifeCycleInterrupted)
        return "another test ran player frames since the life cycle's last step";
    if (s_LifeCycleStepsRun + 1 == std::size(kLifeCycle))
        return "tests of the suite still to come need the engine the clean-up ends";
    return s_LifeCycleStepsRun == 0 ? std::string("the life cycle has not begun with ") + kLifeCycle[0]
                                    : std::string("the life cycle's last step was ") + kLifeCycle[s_LifeCycleStepsRun - 1];
}

// The in-process tests: each starts from the engine start, so that it runs alone as in the whole
// run. Player frames a test outside the life cycle runs, once that began, leave its state behind.
class PlayerRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartedEngine().started && IsManagerPresent(kTimeManagerSlot)) << "the engine did not start on the built data, or was cleaned up";
        m_FramesBefore = GetTimeManager().GetFrameCount();
    }
    void TearDown() override
    {
        if (!s_InLifeCycleStep && s_LifeCycleStepsRun > 0 && IsManagerPresent(kTimeManagerSlot) && GetTimeManager().GetFrameCount() != m_FramesBefore)
            s_LifeCycleInterrupted = true;
        s_InLifeCycleStep = false;
    }

private:
    int32_t m_FramesBefore = 0;
};

TEST_F(PlayerRun, StartsWithoutAndWithGraphicsOnTheBuiltData)
{
    const EngineStartRecord& start = StartedEngine();
    // The graphics and quality settings are loaded without graphics too.
    EXPECT_TRUE(start.settingsWithoutGraphics);
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    {
        // The built data lists Metal, then OpenGL ES 3.
        int apis[3] = {};
        ASSERT_EQ(2, EngineGetGraphicsAPIs(3, apis));
        EXPECT_EQ(4, apis[0]);
        EXPECT_EQ(3, apis[1]);
        EXPECT_EQ(1, EngineGetGraphicsAPIs(1, apis));
    }
    {
        // The orientation settings reach the screen: the allowed autorotation and the default
        // orientation's request (settings 0-4 ask for the engine's 1, 2, 4, 3, 5).
        const PlayerSettings& settings = *GetPlayerSettings();
        const ScreenManager& screen = *GetScreenManagerPtr();
        EXPECT_EQ(settings.allowedAutorotateToPortrait, screen.IsOrientationEnabled(1u << 0));
        EXPECT_EQ(settings.allowedAutorotateToLandscapeLeft, screen.IsOrientationEnabled(1u << 2));
        EXPECT_EQ(settings.allowedAutorotateToLandscapeRight, screen.IsOrientationEnabled(1u << 3));
        const int32_t expected[] = {1, 2, 4, 3, 5};
        ASSERT_GE(settings.defaultScreenOrientation, 0);
        ASSERT_LE(settings.defaultScreenOrientation, 4);
        EXPECT_EQ(expected[settings.defaultScreenOrientation], screen.GetRequestedOrientation());
    }
    // No rendering API chosen: no device, and the graphics start does not begin.
    EXPECT_FALSE(start.startedWithoutAnAPI);
    EXPECT_NE(std::string::npos, start.withoutAnAPIConsole.find("   gfx device intialization failed\n")) << start.withoutAnAPIConsole;
    EXPECT_EQ(std::string::npos, start.withoutAnAPIConsole.find("Initialize engine version")) << start.withoutAnAPIConsole;
    EXPECT_TRUE(IsManagerPresent(kTimeManagerSlot));
    EXPECT_TRUE(IsManagerPresent(kScriptingManagerSlot));
    EXPECT_EQ("", start.graphicsConsole);
    EXPECT_EQ("SubsystemRegistration,AfterAssembliesLoaded", start.graphicsJournal);

    // The built-in resource files stand behind their path names, whatever the letters' case.
    EXPECT_TRUE(GetBuiltinResourceManager().IsInitialized());
    // The start keeps the built-in error shader and the largest level-of-detail limit.
    ASSERT_NE(nullptr, Shader::GetErrorShaderIfLoaded());
    EXPECT_STREQ("Hidden/InternalErrorShader", Shader::GetErrorShaderIfLoaded()->GetName());
    EXPECT_EQ(INT32_MAX, GetGlobalMaximumLOD());
    EXPECT_EQ(std::string(GetBundlePath()) + "/Data/vuzad default resources",
              GetPersistentManager()->ResolvePath("Library/vuzad default resources").c_str());
    EXPECT_STREQ("Resources/vuzad_builtin_extra", GetPersistentManager()->ResolvePath("Resources/vuzad_builtin_extra").c_str());
}

namespace
{
// A static method of the faces' test assembly with object arguments, its answer as text.
std::string AssetFacesAnswer(const char* method, std::initializer_list<ScriptingObjectPtr> arguments)
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", "AssetFaces");
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int32_t(arguments.size())) : nullptr;
    if (found == nullptr)
        return "<missing>";
    ScriptingInvocation invocation(found);
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    if (exception != nullptr || answer == nullptr)
        return "<thrown>";
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str();
}

// While alive, the device samples RGBA32 textures: started without a rendering API it samples no
// format.
class ScopedSampledRGBA32
{
public:
    ScopedSampledRGBA32()
        : m_Saved(GetGraphicsCaps())
    {
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(kTexFormatRGBA32, false, kGammaColorSpace)] |= 1u << kFormatUsageBitSample;
    }
    ~ScopedSampledRGBA32() { GetGraphicsCaps() = m_Saved; }

private:
    const GraphicsCaps m_Saved;
};

// A static method of the assembly's class, given object arguments; a raised exception fails the
// test.
ScriptingObjectPtr AssetFacesCall(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> arguments = {})
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", className);
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, found) << method;
    if (found == nullptr)
        return nullptr;
    ScriptingInvocation invocation(found);
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return exception == nullptr ? answer : nullptr;
}

std::string AnswerText(ScriptingObjectPtr answer)
{
    return answer != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str() : "<null>";
}

// The canvas renderer's own mesh: "<count>:" and every step-th vertex from the first as "x,y",
// with "/r,g,b,a" of its colours or "/u,v" of a UV channel when a channel is given.
std::string CanvasMeshText(ScriptingObjectPtr wrapper, int32_t channel = -1, uint32_t step = 1)
{
    const UI::CanvasRenderer* renderer = wrapper != nullptr ? ScriptingObjectGetCachedPtr<UI::CanvasRenderer>(wrapper) : nullptr;
    const SharedMeshData* mesh = renderer != nullptr ? renderer->GetMeshSnapshot() : nullptr;
    if (mesh == nullptr)
        return "<no mesh>";
    const VertexData& vertices = mesh->m_VertexData;
    const bool colours = channel == kVertexAttrColor;
    if (vertices.GetChannel(kVertexAttrPosition).format != kChannelFormatFloat ||
        (channel >= 0 && vertices.GetChannel(channel).format != (colours ? kChannelFormatUNorm8 : kChannelFormatFloat)))
        return "<other channel formats>";
    std::ostringstream text;
    text << vertices.GetVertexCount() << ':';
    for (uint32_t i = 0; i < vertices.GetVertexCount(); i += step)
    {
        const float* position = reinterpret_cast<const float*>(vertices.GetChannelPointer(kVertexAttrPosition, i));
        // Plus zero: the pixel adjustment may leave negative zeros.
        text << ' ' << position[0] + 0.0f << ',' << position[1] + 0.0f;
        if (channel < 0)
            continue;
        const uint8_t* value = vertices.GetChannelPointer(channel, i);
        if (colours)
            text << '/' << int(value[0]) << ',' << int(value[1]) << ',' << int(value[2]) << ',' << int(value[3]);
        else
            text << '/' << reinterpret_cast<const float*>(value)[0] + 0.0f << ',' << reinterpret_cast<const float*>(value)[1] + 0.0f;
    }
    return text.str();
}

ScriptingObjectPtr NewScriptTexture(int width, int height)
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", "AssetFaces");
    ScriptingInvocation invocation(ScriptingClassFindMethod(klass, "NewTexture", 2));
    invocation.AddInt(width);
    invocation.AddInt(height);
    return invocation.Invoke(nullptr);
}
} // namespace

// Scripts on the engine's own textures: a texture of a width and a height is RGBA32 with the
// whole chain; whole-level reads shrink with the level; Apply after the CPU copy was
// released raises before the engine; JPEG encodes at 75 by default and clamps 150 to 100; bytes
// that are no image load as the 8 x 8 error picture and answer true; an unreadable texture cannot
// be encoded.
TEST_F(PlayerRun, ScriptsReadWriteEncodeAndLoadTheEnginesTextures)
{
    ScopedSampledRGBA32 sampled;
    ScriptingObjectPtr pixels = NewScriptTexture(4, 4);
    Texture2D* texture = ScriptingObjectGetCachedPtr<Texture2D>(pixels);
    ASSERT_NE(nullptr, texture);
    texture->SetName("pixels");
    EXPECT_EQ(3, texture->GetMipmapCount());
    EXPECT_EQ(4, texture->GetStoredTextureFormat());
    const std::string answer = AssetFacesAnswer("RealPixels", {pixels});
    EXPECT_EQ(0u, answer.find("RGBA32 1 4 16 False\nVuzadException|Texture 'pixels' is not readable")) << answer;
    EXPECT_FALSE(texture->IsReadable());

    TestConsoleCapture console;
    ScriptingObjectPtr picture = NewScriptTexture(16, 8);
    Texture2D* encoded = ScriptingObjectGetCachedPtr<Texture2D>(picture);
    ASSERT_NE(nullptr, encoded);
    encoded->SetName("page");
    const std::string encodings = AssetFacesAnswer("Encodings", {picture});
    EXPECT_EQ(0u, encodings.find("same differs same True 8x8\nArgumentException(")) << encodings;
    EXPECT_NE(std::string::npos, encodings.find("page")) << encodings;
    DestroyObjectNow(texture);
    DestroyObjectNow(encoded);
}

// A script reads the engine's CPU copy of a texture as raw bytes; a memory snapshot's metadata
// carries them after the platform text, with the screenshot's size and format. A texture without
// a readable copy answers unfilled bytes and logs why.
TEST_F(PlayerRun, RawTextureDataCopiesTheCPUImageIntoSnapshotMetadata)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 pixels[] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)};
    ASSERT_TRUE(texture->SetPixels32(pixels, 2, 0));
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(texture);
    EXPECT_EQ("8|01-02-03-04-05-06-07-08", AnswerText(AssetFacesCall("SnapshotFaces", "RawData", {wrapper})));

    AssetFacesCall("SnapshotFaces", "ShowScreenshot", {wrapper});
    ScriptingInvocation prepare(GetCoreScriptingClasses().MethodToInvoke(kCore_MemoryProfiler_PrepareMetadata));
    ScriptingExceptionPtr exception = nullptr;
    const std::vector<int> blob = ScriptingByteArrayValues(reinterpret_cast<ScriptingArrayPtr>(prepare.Invoke(&exception)));
    EXPECT_EQ(nullptr, exception);
    AssetFacesCall("SnapshotFaces", "ShowScreenshot", {nullptr});
    EXPECT_EQ(
        (std::vector<int>{0, 0, 0, 0, 3, 0, 0, 0, 'i', 0, 'o', 0, 's', 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}),
        blob);

    texture->MarkNoLongerReadable();
    {
        TestConsoleCapture console;
        EXPECT_EQ("8|00-00-00-00-00-00-00-00", AnswerText(AssetFacesCall("SnapshotFaces", "RawData", {wrapper})));
        EXPECT_NE(std::string::npos, console.GetText().find("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player"))
            << console.GetText();
    }
    DestroyObjectNow(texture);
}

// Sprites a script creates are the engine's: a tight request too narrow to trace keeps the full
// rectangle, a traced one has more vertices and whole triangles within its rectangle, and a full
// rectangle around a corner pivot lies from (0, 0) to (0.32, 0.32).
TEST_F(PlayerRun, ScriptsCreateTheEnginesSpritesWithFullOrTracedMeshes)
{
    ScopedSampledRGBA32 sampled;
    EXPECT_EQ("4 True True True 50 4 0,0.32", AssetFacesAnswer("RealSprites", {}));
}

// A script on an engine renderer: the order 40000 reads -25536; the first read of its material
// makes one copy of the shared one, named as its instance, the second read answers that copy, and
// a tint given to the copy leaves the shared material's as it was.
TEST_F(PlayerRun, ScriptsOnAnEngineRendererKeepTheOrderIn16BitsAndCopyTheMaterialOnce)
{
    EXPECT_EQ("-25536 True True 1 brush (Instance)|brush 1,1,1,1 1,0,0,1", AnswerText(AssetFacesCall("AssetFaces", "RealRenderer")));
}

// The engine's index and channel writes told of more elements than their arrays hold raise
// ArgumentException and copy nothing.
TEST_F(PlayerRun, TheEnginesMeshWritesRefuseCountsAboveTheirArraysLength)
{
    EXPECT_EQ("ArgumentException|The count 6 is outside the array's 3 elements.\n"
              "ArgumentException|The count 3 is outside the array's 2 elements.\n0 0",
              AnswerText(AssetFacesCall("AssetFaces", "OversizedMeshWrites")));
}

// The names of this process's threads.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* task = readdir(tasks))
        {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names.push_back(name);
        }
        closedir(tasks);
    }
    return names;
}

bool HasRenderThread()
{
    const std::vector<std::string> names = ThreadNames();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.rfind("VuzadGfxDevice", 0) == 0; });
}

// Whether the render thread is there once the expected state has had up to two seconds to show: a new thread takes
// its name when it first runs.
bool RenderThreadSettlesAs(bool expected)
{
    for (int attempt = 0; attempt < 200 && HasRenderThread() != expected; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return HasRenderThread();
}

TEST_F(PlayerRun, GraphicsStartsHeadlessOnTheShellsOpenGLES3InEveryThreadingModeAndShutsDown)
{
    struct Row
    {
        const char* argument;
        int32_t mode;
    };
    SetVuzadSelectedRenderingAPI(3);
    InstallShellGraphicsServices();
    InstallShellContextHooks();
    for (const Row& row : {Row{"-force-gfx-direct", kGfxThreadingModeDirect},
                           Row{"-force-gfx-st", kGfxThreadingModeNonThreaded},
                           Row{"-force-gfx-mt", kGfxThreadingModeThreaded}})
    {
        GetBootConfig().Clear();
        GetBootConfig().InitFromCommandLine(&row.argument, 1);
        TestConsoleCapture console;
        ASSERT_NE(nullptr, InitializeGfxDevice()) << row.argument << console.GetText();
        ASSERT_TRUE(PlayerInitEngineGraphics()) << row.argument << console.GetText();
        // Each start tells the scripts once.
        EXPECT_EQ("SubsystemRegistration,AfterAssembliesLoaded", TakeJournal()) << row.argument;
        EXPECT_EQ(row.mode, GetActiveGfxThreadingMode());
        EXPECT_EQ(kGfxRendererOpenGLES3x, GetRealGfxDevice()->GetRenderer());
        EXPECT_NE(std::string::npos, std::string(GetGraphicsCaps().rendererString.c_str()).find("llvmpipe")) << row.argument;
        // Threaded, only the render thread holds the context.
        EXPECT_EQ(row.mode == kGfxThreadingModeThreaded, EAGLContext::CurrentContext() == nullptr) << row.argument;
        EXPECT_EQ(row.mode == kGfxThreadingModeThreaded, RenderThreadSettlesAs(row.mode == kGfxThreadingModeThreaded)) << row.argument;

        // The graphics part of the shutdown ends the render thread and both devices.
        DestroyGfxDevice();
        EXPECT_FALSE(HasGfxDevice()) << row.argument;
        EXPECT_EQ(nullptr, GetRealGfxDevice()) << row.argument;
        EXPECT_FALSE(RenderThreadSettlesAs(false)) << row.argument;
        ClearPlayerLoopGfxHooks();
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
    ReleaseMainGraphicsContext();
    RemoveShellGraphicsServices();
    SetVuzadSelectedRenderingAPI(0);
    GetBootConfig().Clear();
}

namespace
{
// The shell's OpenGL ES 3 device, direct and headless, for one test on the started engine, optionally
// with the screen rendering at a size of the test's; the start tells the scripts, whose journal is taken.
class HeadlessGraphics
{
public:
    explicit HeadlessGraphics(int32_t width = 0, int32_t height = 0)
        : m_Screen(*GetScreenManagerIPhone())
        , m_Width(m_Screen.GetWidth())
        , m_Height(m_Screen.GetHeight())
    {
        if (width > 0)
            m_Screen.SetRenderSize(width, height);
        SetVuzadSelectedRenderingAPI(3);
        InstallShellGraphicsServices();
        InstallShellContextHooks();
        const char* argument = "-force-gfx-direct";
        GetBootConfig().Clear();
        GetBootConfig().InitFromCommandLine(&argument, 1);
        m_Started = InitializeGfxDevice() != nullptr && PlayerInitEngineGraphics();
        TakeJournal();
    }
    ~HeadlessGraphics()
    {
        DestroyGfxDevice();
        ClearPlayerLoopGfxHooks();
        ReleaseMainGraphicsContext();
        RemoveShellGraphicsServices();
        SetVuzadSelectedRenderingAPI(0);
        GetBootConfig().Clear();
        m_Screen.SetRenderSize(m_Width, m_Height);
    }
    bool Started() const { return m_Started; }

private:
    ScreenManagerIPhone& m_Screen;
    const int32_t m_Width;
    const int32_t m_Height;
    bool m_Started = false;
};

// The texture whose mip bias the capture's renders record.
Texture2D* s_BiasedTexture = nullptr;
std::vector<float> s_SeenBiases;

// The cameras of the capture test, whose renders are recorded: any other camera is another test's.
std::vector<const Camera*> s_CaptureCameras;

void RecordMipBias(Camera& camera, CullResults&, SharedRenderData&, ShaderPassContext&, uint32_t)
{
    if (std::find(s_CaptureCameras.begin(), s_CaptureCameras.end(), &camera) != s_CaptureCameras.end())
        s_SeenBiases.push_back(s_BiasedTexture->GetSettings().m_MipBias);
}

Camera& NewCamera(const char* name)
{
    GameObject& gameObject = CreateGameObjectNamed(name);
    return *static_cast<Camera*>(AddComponentByName(gameObject, "Camera"));
}
} // namespace

// A 2D texture whose pixels lie in a resource file, through the engine's own upload hooks: the
// awake queue keeps it as an upload entry and integrates nothing while its request is in flight,
// and lets it through once the device has uploaded the pixels.
TEST_F(PlayerRun, TheAwakeQueueHoldsATextureWhoseUploadIsInFlightUntilItsRequestIsDone)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    GfxDevice& device = *GetGfxDevice();
    ASSERT_NE(nullptr, GetAsyncUploadHooks());
    std::vector<InstanceID> made;
    Texture2D& texture = MakeTestTexture<Texture2D>(made);
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    const SharedTextureData& data = *texture.GetSharedTextureData();
    const PlayerTestFolder folder;
    const std::string file = (folder.path / "pixels.resS").string();
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.GetData()), std::streamsize(data.GetImageSize()));
    }
    StreamingInfo info;
    info.path = file.c_str();
    info.size = uint32_t(data.GetImageSize());
    texture.SetStreamData(info);
    texture.DidReloadFromFile();
    const AsyncUploadHandle handle = texture.GetAsyncUploadHandle();
    ASSERT_TRUE(handle.IsValid());
    ASSERT_FALSE(GetAsyncUploadManager().IsRequestDone(handle)) << "nothing uploads outside the device's slices";

    TimeSliceAwakeFromLoadQueue queue;
    TimeSliceAwakeFromLoadQueue::SortObject(&queue, texture);
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IsEmpty());

    AsyncUploadBufferSettings settings = GetQualityAsyncUploadBufferSettings();
    device.WaitForAsyncUpload(handle, &settings);
    ASSERT_TRUE(GetAsyncUploadManager().IsRequestDone(handle));
    EXPECT_TRUE(queue.IntegrateTimeSliced(100));
    EXPECT_TRUE(queue.IsEmpty());
    DestroyTestTextures(made);
}

// Graphics on a canvas over the engine's textures and meshes, read from their canvas renderers'
// own meshes: the raw image's quad shows the texture twice per axis; a shadow puts 6 offset,
// half-transparent black vertices before the quad's 6 opaque white ones; an outline gives 30
// vertices. A 300 x 200 texture shown from its left half has the native size 150 x 200.
TEST_F(PlayerRun, GraphicsOnACanvasReachTheirCanvasRenderersOwnMeshes)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    AssetFacesCall("CanvasGraphics", "Build");
    EXPECT_EQ("4: 0,0/0,0 0,10/0,2 10,10/2,2 10,0/2,0", CanvasMeshText(AssetFacesCall("CanvasGraphics", "ImageRenderer"), kVertexAttrTexCoord0));
    EXPECT_EQ("12: 1,-1/0,0,0,127 1,9/0,0,0,127 11,9/0,0,0,127 11,9/0,0,0,127 11,-1/0,0,0,127 1,-1/0,0,0,127 "
              "0,0/255,255,255,255 0,10/255,255,255,255 10,10/255,255,255,255 10,10/255,255,255,255 10,0/255,255,255,255 0,0/255,255,255,255",
              CanvasMeshText(AssetFacesCall("CanvasGraphics", "QuadRenderer"), kVertexAttrColor));
    // The outline's four copies in the order (+x, +y), (+x, -y), (-x, +y), (-x, -y), then the quad.
    EXPECT_EQ("30: 2,3 2,-3 -2,3 -2,-3 0,0", CanvasMeshText(AssetFacesCall("CanvasGraphics", "OutlinedRenderer"), -1, 6));
    // A disabled position-as-UV1 still writes the positions into the second UVs.
    EXPECT_EQ("4: 0,0/0,0 0,10/0,10 10,10/10,10 10,0/10,0",
              CanvasMeshText(AssetFacesCall("CanvasGraphics", "SecondUVRenderer"), kVertexAttrTexCoord0 + 1));
    EXPECT_EQ("150,200", AnswerText(AssetFacesCall("CanvasGraphics", "NativeSize")));
    AssetFacesCall("CanvasGraphics", "Destroy");
}

// A dynamic Liberation Sans font over an engine texture packs real glyphs: a label on a canvas at
// scale factor 2 lays out at 2 pixels per unit and its preferred width is the generator's width
// (not zero) halved.
TEST_F(PlayerRun, ADynamicFontsLabelFollowsTheCanvasScale)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    TextRendering::Font* font = NewLiberationSansFont(texture);
    ASSERT_FALSE(font->GetImpl().m_FontData.empty());
    AssetFacesCall("CanvasGraphics", "Build");
    std::istringstream answer(AnswerText(AssetFacesCall("CanvasGraphics", "ScaledLabel", {ScriptingWrapperFor(font)})));
    float pixelsPerUnit = 0.0f, generatorWidth = 0.0f, preferredWidth = 0.0f;
    answer >> pixelsPerUnit >> generatorWidth >> preferredWidth;
    EXPECT_EQ(2.0f, pixelsPerUnit);
    EXPECT_GT(generatorWidth, 0.0f);
    EXPECT_EQ(generatorWidth / 2, preferredWidth);
    AssetFacesCall("CanvasGraphics", "Destroy");
    DestroyObjectNow(font);
    DestroyObjectNow(texture);
}

// In the per-frame rendering, a script rendering its camera from that camera's "OnPreRender" is
// refused with the error and the frame's render finishes; one emptying the viewport there gets
// the "no longer valid" error, and the next frame, with the viewport restored, renders.
TEST_F(PlayerRun, ScriptsRenderingTheirCameraFromItsPreRenderAreRefused)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    const auto call = [](const char* method) { return AnswerText(AssetFacesCall("CameraEntries", method)); };
    call("Build");
    {
        TestConsoleCapture console;
        call("RenderAgainInPreRender");
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ("1", call("Finished"));
        EXPECT_EQ(1, Occurrences(console.GetText(), "Attempting to render from camera 'probe camera' that is currently being used to render."))
            << console.GetText();
    }
    {
        TestConsoleCapture console;
        call("EmptyViewportInPreRender");
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ("0", call("Finished"));
        call("RestoreViewport");
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ("1", call("Finished"));
        EXPECT_EQ(
            1, Occurrences(console.GetText(), "After executing OnPreRender callback, Camera 'probe camera' is no longer valid to use for rendering."))
            << console.GetText();
    }
    call("Destroy");
}

// A script's GUI layer on its camera hit-tests through the engine: nothing without elements, and
// a destroyed layer raises.
TEST_F(PlayerRun, AScriptsGUILayerHitTestsThroughTheEngine)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    EXPECT_EQ("none none NullReferenceException", AnswerText(AssetFacesCall("CameraEntries", "GUILayerHits")));
}

// Super size 4 over the engine's cameras: each of the 16 tiles renders every camera with the
// textures' mip bias lowered by 3, restored afterwards; an explicit projection is kept exactly and
// a computed one is computed again.
TEST_F(PlayerRun, ASuperSizeCaptureLowersTheMipBiasAndKeepsTheCamerasProjections)
{
    HeadlessGraphics graphics(100, 50);
    ASSERT_TRUE(graphics.Started());
    ScriptingObjectPtr wrapper = NewScriptTexture(4, 4);
    s_BiasedTexture = ScriptingObjectGetCachedPtr<Texture2D>(wrapper);
    ASSERT_NE(nullptr, s_BiasedTexture);
    Camera& computed = NewCamera("computed");
    Camera& given = NewCamera("given");
    s_CaptureCameras = {&computed, &given};
    Matrix4x4f explicitMatrix = given.GetProjectionMatrix();
    explicitMatrix.Get(0, 0) *= 0.5f;
    given.SetProjectionMatrix(explicitMatrix);
    const CameraPerformRenderFunction loop = GetCameraRenderLoop();
    SetCameraRenderLoop(&RecordMipBias);
    s_SeenBiases.clear();
    Image* image = CaptureScreenshotToImage(4, 1);
    SetCameraRenderLoop(loop);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(400, image->GetWidth());
    EXPECT_EQ(200, image->GetHeight());
    VZ_DELETE(image, kMemScreenCapture);
    EXPECT_EQ(std::vector<float>(32, -3.0f), s_SeenBiases);
    EXPECT_EQ(0.0f, s_BiasedTexture->GetSettings().m_MipBias);
    EXPECT_TRUE(computed.IsImplicitProjection());
    EXPECT_FALSE(given.IsImplicitProjection());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(explicitMatrix[i], given.GetProjectionMatrix()[i]) << i;
    DestroyObjectNow(computed.GetGameObject());
    DestroyObjectNow(given.GetGameObject());
    DestroyObjectNow(s_BiasedTexture);
}

namespace
{
// The screen of the read-back tests: 32 x 32 pixels, shown by an orthographic camera at 100 pixels
// per unit, so that a pixel is 0.01 units and the pixel edges fall on multiples of 0.01.
constexpr int32_t kScreenPixels = 32;
typedef std::vector<uint8_t> Rgba;
const Rgba kScreenBlue{0, 0, 255, 255}, kTexelRed{255, 0, 0, 255}, kTexelWhite{255, 255, 255, 255};

// A camera at z -10 looking down +z, clearing to blue, 0.32 units high.
Camera& PixelCamera()
{
    Camera& camera = NewCamera("pixel camera");
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(kScreenPixels / 200.0f);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    camera.SetHDR(false);
    camera.GetGameObject()->QueryTransform()->SetPosition(Vector3f(0, 0, -10));
    return camera;
}

// The end of a player frame: the renderer update step, then the frame's cameras rendered as the
// render step renders them (those drawing into textures, then the main display's), without the
// splash overlay this process has not closed; the screen read back, bottom row first.
std::vector<uint8_t> RenderScreen()
{
    UpdateAllRenderers();
    RenderManager& cameras = GetRenderManager();
    cameras.RenderOffscreenCameras();
    RenderTexture::SetActive(nullptr);
    cameras.RenderCameras(0);
    RenderTexture::SetActive(nullptr);
    std::vector<uint8_t> pixels(size_t(kScreenPixels) * kScreenPixels * 4, 0xCD);
    EXPECT_TRUE(GetGfxDevice()->ReadPixels(0, 0, kScreenPixels, kScreenPixels, pixels.data(), kFormatRGBA8_UNorm));
    return pixels;
}

Rgba ScreenPixel(const std::vector<uint8_t>& screen, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * kScreenPixels + size_t(x)) * 4;
    return Rgba(screen.begin() + ptrdiff_t(at), screen.begin() + ptrdiff_t(at + 4));
}

// A 4 x 4 checker sprite (red where x + y is even, white elsewhere; 100 pixels per unit, pivot at
// the centre, sampled nearest) over a texture of its own.
Sprite* CheckerSprite()
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texels.insert(
                texels.end(), (x + y) % 2 == 0 ? kTexelRed.begin() : kTexelWhite.begin(), (x + y) % 2 == 0 ? kTexelRed.end() : kTexelWhite.end());
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
    std::memcpy(const_cast<SharedTextureData*>(texture->GetSharedTextureData())->GetImageData(0), texels.data(), texels.size());
    texture->GetSettings().m_FilterMode = 0;
    texture->UploadTexture();
    texture->ApplySettings();
    Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
    sprite->SetName("checker");
    sprite->m_Rect = Rectf(0, 0, 4, 4);
    sprite->m_Pivot = Vector2f(0.5f, 0.5f);
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture = texture;
    data.textureRect = sprite->m_Rect;
    data.GenerateFullRectMesh(sprite->m_Rect, Vector2f(0, 0), 100.0f);
    return sprite;
}

void CallScriptedDrawing(const char* method, std::initializer_list<float> arguments)
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", "ScriptedDrawing");
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    ASSERT_NE(nullptr, found) << method;
    ScriptingInvocation invocation(found);
    for (float argument : arguments)
        invocation.AddFloat(argument);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
}
} // namespace

// A script gives a sprite renderer a 4 x 4 checker sprite (red where x + y is even, white
// elsewhere; 100 pixels per unit, pivot at the centre) and the tint (1, 0.6, 1, 1). Drawn by the
// player's render step through the camera, the 4 x 4 pixels around the centre show the texels one
// for one, red staying red and white tinted (255, 153, 255); every other pixel is the clear colour.
// So it does with the data's default sprite material, which a renderer added by a script takes.
// The script messages of a sprite's renderer are checked on the same graphics device (a device
// started again in this process draws nothing with a shader an earlier one drew with).
TEST_F(PlayerRun, AScriptsSpriteAndTintDrawThroughTheCameraTexelForTexel)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    Sprite* sprite = CheckerSprite();
    Texture2D* texture = sprite->GetRenderData().texture;
    Camera& camera = PixelCamera();

    // The data's default sprite material, which a sprite renderer is added with.
    const Material* defaultMaterial = PPtr<Material>(GetGraphicsSettings().GetDefaultSpriteMaterial(0)).Get();
    ASSERT_NE(nullptr, defaultMaterial);
    EXPECT_STREQ("Sprites-Default", defaultMaterial->GetName());
    ASSERT_NE(nullptr, defaultMaterial->GetShader());
    EXPECT_STREQ("Sprites/Default", defaultMaterial->GetShader()->GetName());
    const Rgba tinted{255, 153, 255, 255};
    // With a material of the script's own, then with the one the renderer was added with.
    for (const char* script : {"ShowTintedSprite", "ShowTintedSpriteWithTheAddedMaterial"})
    {
        EXPECT_EQ("checker 1,0.6,1,1", AnswerText(AssetFacesCall("ScriptedDrawing", script, {ScriptingWrapperFor(sprite)}))) << script;
        const std::vector<uint8_t> screen = RenderScreen();
        for (int32_t y = 0; y < kScreenPixels; ++y)
            for (int32_t x = 0; x < kScreenPixels; ++x)
            {
                const bool inside = x >= 14 && x < 18 && y >= 14 && y < 18;
                EXPECT_EQ(!inside ? kScreenBlue : (x + y) % 2 == 0 ? kTexelRed : tinted, ScreenPixel(screen, x, y)) << script << " " << x << "," << y;
            }
        AssetFacesCall("ScriptedDrawing", "Destroy");
    }

    // A script component of the sprite's game object hears "OnWillRenderObject" once per render of
    // the visible sprite, and its move there (to x 0.08) shows in that render, 8 pixels right. Its
    // visibility messages follow the player's frames, each running the early step that ends the
    // previous frame's visibility before rendering: visible in the first frame that shows it;
    // moved out of view, invisible at the next frame's step; visible again back in view; disabling
    // the renderer sends "OnBecameInvisible" at once.
    const int32_t step = FindPlayerLoopStep("EarlyUpdate/RendererNotifyInvisible");
    ASSERT_GE(step, 0);
    // The player renders in these frames, whatever the tests before left.
    const bool wasRendering = IsPlayerRendering();
    SetPlayerRendering(true);
    const auto frame = [step]() {
        GetPlayerLoopCallbacks().stepFunctions[step]();
        return RenderScreen();
    };
    const auto messages = []() { return AnswerText(AssetFacesCall("ScriptedDrawing", "RenderMessages")); };
    AssetFacesCall("ScriptedDrawing", "ShowTintedSprite", {ScriptingWrapperFor(sprite)});
    CallScriptedDrawing("WatchRenderMessages", {0.08f});
    const std::vector<uint8_t> moved = frame();
    for (int32_t y = 0; y < kScreenPixels; ++y)
        for (int32_t x = 0; x < kScreenPixels; ++x)
        {
            const bool inside = x >= 22 && x < 26 && y >= 14 && y < 18;
            EXPECT_EQ(!inside ? kScreenBlue : (x + y) % 2 == 0 ? kTexelRed : tinted, ScreenPixel(moved, x, y)) << "moved " << x << "," << y;
        }
    EXPECT_EQ("1 visible;", messages());
    frame();
    EXPECT_EQ("1 ", messages());
    CallScriptedDrawing("MoveTo", {10.0f});
    frame();
    EXPECT_EQ("0 ", messages());
    frame();
    EXPECT_EQ("0 invisible;", messages());
    frame();
    EXPECT_EQ("0 ", messages());
    CallScriptedDrawing("MoveTo", {0.0f});
    frame();
    EXPECT_EQ("1 visible;", messages());
    AssetFacesCall("ScriptedDrawing", "DisableRenderer");
    EXPECT_EQ("0 invisible;", messages());
    frame();
    frame();
    EXPECT_EQ("0 ", messages());
    SetPlayerRendering(wasRendering);
    AssetFacesCall("ScriptedDrawing", "Destroy");
    DestroyObjectNow(camera.GetGameObject());
    DestroyObjectNow(sprite);
    DestroyObjectNow(texture);
}

// Brush strokes through the camera. A script's two-point line of width 0.04 from x -1 to 1 at
// y 0 covers the four middle rows (y -0.02 .. 0.02) white across the whole screen, the rows beyond
// stay the clear colour. A trail of width 0.04 whose object a script moves from x -0.12 to 0 and
// on to 0.12, each move followed by the player's renderer update, leaves a white strip from where
// it started to where the object is, and nothing beyond either end.
TEST_F(PlayerRun, AScriptsLineAndTrailDrawThroughTheCamera)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    // The brush material samples the built-in white texture, which this process's engine start
    // (made without a device) has not created.
    BuiltinTextures::Create();
    Camera& camera = PixelCamera();
    CallScriptedDrawing("DrawLine", {-1.0f, 1.0f, 0.0f, 0.04f});
    const std::vector<uint8_t> line = RenderScreen();
    for (int32_t x = 0; x < kScreenPixels; ++x)
    {
        for (int32_t y = 14; y < 18; ++y)
            EXPECT_EQ(kTexelWhite, ScreenPixel(line, x, y)) << x << "," << y;
        for (int32_t y : {12, 13, 18, 19})
            EXPECT_EQ(kScreenBlue, ScreenPixel(line, x, y)) << x << "," << y;
    }

    CallScriptedDrawing("StartTrail", {-0.12f, 0.04f});
    RenderScreen();
    CallScriptedDrawing("MoveTo", {0.0f});
    RenderScreen();
    CallScriptedDrawing("MoveTo", {0.12f});
    const std::vector<uint8_t> trail = RenderScreen();
    // Pixel column c spans x (c - 16) / 100 .. (c - 15) / 100: the strip covers columns 4 .. 27.
    for (int32_t x = 6; x < 26; ++x)
        for (int32_t y = 14; y < 18; ++y)
            EXPECT_EQ(kTexelWhite, ScreenPixel(trail, x, y)) << x << "," << y;
    for (int32_t x : {0, 1, 2, 29, 30, 31})
        EXPECT_EQ(kScreenBlue, ScreenPixel(trail, x, 16)) << x;
    for (int32_t x : {8, 16, 24})
        EXPECT_EQ(kScreenBlue, ScreenPixel(trail, x, 19)) << x;
    AssetFacesCall("ScriptedDrawing", "Destroy");
    DestroyObjectNow(camera.GetGameObject());
    BuiltinTextures::Release();
}

TEST_F(PlayerRun, TheFirstSceneLoadsAsynchronouslyUnderPreloadingAndRenderFrames)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    SetBatchMode(true);
    SetPlayerRendering(false);
    AsyncOperation* firstScene = PlayerLoadFirstScene(true);
    ASSERT_NE(nullptr, firstScene);
    EXPECT_EQ("BeforeSplashScreen", TakeJournal());
    int frames = 0;
    // Frames as the shell runs them, a little apart, so that the loading thread gets on.
    while (!firstScene->IsDone() && frames < 1000)
    {
        GetPreloadManager().UpdatePreloading();
        PlayerRender(true);
        PlayerSleepBriefly();
        ++frames;
    }
    EXPECT_TRUE(firstScene->IsDone());
    firstScene->Release();
    EXPECT_EQ("BeforeSceneLoad,Awake,AfterSceneLoad", TakeJournal());
    EXPECT_NE(nullptr, FindGameObject("Book"));
    EXPECT_NE(nullptr, FindGameObject("Keeper"));
}

TEST_F(PlayerRun, LoopFramesRunTheScriptAsOftenAsTheClocksImply)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    // The first frame starts the script; every frame updates it once and runs its fixed update
    // once per fixed step the time manager took.
    Frame(0.0);
    const std::vector<std::string> first = Entries(TakeJournal());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ("Start", first.front());
    EXPECT_EQ("Update", first.back());
    TimeManager& time = GetTimeManager();
    int fixedSteps = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        const double fixedBefore = time.GetFixedCurrentTime();
        Frame(0.05);
        const std::vector<std::string> entries = Entries(TakeJournal());
        const int steps = int((time.GetFixedCurrentTime() - fixedBefore) / time.GetFixedDeltaTime() + 0.5);
        EXPECT_EQ(steps, Count(entries, "FixedUpdate")) << frame;
        EXPECT_EQ(1, Count(entries, "Update")) << frame;
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ("Update", entries.back());
        fixedSteps += steps;
    }
    // Once the frames after the load are past, a frame moves by its real time.
    EXPECT_FLOAT_EQ(0.05f, time.GetDeltaTime());
    EXPECT_GE(fixedSteps, 6);
}

TEST_F(PlayerRun, TheScenesLoadKeepsTheRootAndTellsTheScripts)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    // The third Update asked for the scene "Second"; once it may activate, its load finishes within a few frames.
    GameObject* keeper = FindGameObject("Keeper");
    ASSERT_NE(nullptr, keeper);
    GameObject* book = FindGameObject("Book");
    ASSERT_NE(nullptr, book);
    ASSERT_NE(nullptr, s_HeldSceneLoad);
    const InstanceID keeperID = keeper->GetInstanceID();
    const InstanceID bookID = book->GetInstanceID();
    // Held since the frame that started it: not in yet.
    EXPECT_FALSE(s_HeldSceneLoad->IsDone());
    s_HeldSceneLoad->SetAllowSceneActivation(true);
    std::string journal;
    for (int frame = 0; frame < 500 && FindGameObject("Cover") == nullptr; ++frame)
    {
        Frame(0.02);
        journal += TakeJournal() + ",";
        PlayerSleepBriefly();
    }
    EXPECT_TRUE(s_HeldSceneLoad->IsDone());
    s_HeldSceneLoad->Release();
    s_HeldSceneLoad = nullptr;
    EXPECT_NE(nullptr, FindGameObject("Cover"));
    EXPECT_EQ(nullptr, FindRegisteredObject(bookID));
    EXPECT_EQ(nullptr, FindGameObject("Page"));
    EXPECT_EQ(keeper, FindRegisteredObject(keeperID));
    const std::vector<std::string> entries = Entries(journal);
    EXPECT_EQ(1, Count(entries, "OnLevelWasLoaded 1")) << journal;
    EXPECT_EQ(0, Count(entries, "Awake")) << journal;
}

namespace
{
// What a static method of the test assembly answers for a text argument; "<thrown>" for an exception.
std::string CallText(const char* className, const char* method, const char* argument)
{
    ScriptingInvocation call(ScriptingClassFindMethod(TestScriptClass(className), method, 1));
    call.AddString(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = call.InvokeString(&exception);
    return exception == nullptr && answer != nullptr ? ScriptingStringToCoreString(answer).c_str() : "<thrown>";
}

// The application's level load as a script makes it in a frame, answering "done" when it returns.
std::string LoadLevel(const char* name)
{
    return CallText("SceneLoads", "LoadLevel", name);
}

std::string ShaderLookup(const char* name)
{
    return CallText("GraphicsFaces", "ShaderLookup", name);
}
}

// Scripts find the built content's shaders by name; a name no shader has gives null.
TEST_F(PlayerRun, ScriptsFindTheContentsShadersByName)
{
    EXPECT_EQ("found True Vuzad/BrushStroke", ShaderLookup("Vuzad/BrushStroke"));
    EXPECT_EQ("null", ShaderLookup("Vuzad/NoSuchShader"));
    EXPECT_EQ("null", ShaderLookup(""));
}

// GL.Begin refuses mode 3 with an ArgumentException; of seventeen pushes the sixteenth and
// seventeenth are refused by each of the world, view and projection stacks, of seventeen pops the
// last two find each stack empty, and the pops put the device's projection back after the
// LoadOrtho.
TEST_F(PlayerRun, ScriptsImmediateModeCallsRefuseBadModesAndKeepTheMatrixStackBounded)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    TestConsoleCapture console;
    EXPECT_EQ("System.ArgumentException|Invalid mode for GL.Begin: 3", CallText("GraphicsFaces", "GLMatrixCalls", ""));
    EXPECT_EQ(6, Occurrences(console.GetText(), "Matrix stack full depth reached")) << console.GetText();
    EXPECT_EQ(6, Occurrences(console.GetText(), "Matrix stack empty")) << console.GetText();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection[i], device.GetProjectionMatrix()[i]) << i;
}

// Graphics.Blit copies a script's texture into a render texture with the content's copy shader:
// read back, every texel is the source's.
TEST_F(PlayerRun, ScriptsBlitATextureIntoARenderTextureTexelForTexel)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    EXPECT_EQ("same", AssetFacesAnswer("BlitReadBack", {}));
}

// A render texture's depth of 24 bits selects depth format 2, 16 bits format 1, 0 none. The
// device gives the formats a render texture may have.
TEST_F(PlayerRun, ARenderTexturesDepthBitsSelectItsDepthFormat)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    const std::string ids = AssetFacesAnswer("RenderTextureDepths", {});
    std::istringstream list(ids);
    const int32_t expected[] = {2, 1, 1, 0, 0};
    for (int32_t format : expected)
    {
        std::string id;
        ASSERT_TRUE(std::getline(list, id, ',')) << ids;
        RenderTexture* texture = dynamic_cast<RenderTexture*>(FindRegisteredObject(InstanceID(std::stoi(id))));
        ASSERT_NE(nullptr, texture) << id;
        EXPECT_EQ(format, texture->GetRenderTextureDesc().depthFormat) << id;
        DestroyObjectNow(texture);
    }
}

// On its return the level load has queued the named scene in place of the loaded one, as the last
// in the list, and the next frame has put it there; an unknown name logs and loads nothing.
TEST_F(PlayerRun, TheApplicationsLevelLoadReplacesTheSceneByTheNextFrameAndAnUnknownNameLoadsNothing)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    RuntimeSceneManager& scenes = *GetSceneManager();
    ASSERT_EQ(1, scenes.GetSceneCount());
    VuzadScene* previous = scenes.GetActiveScene();
    ASSERT_NE(nullptr, previous);
    const int32_t previousHandle = previous->GetHandle();
    GameObject* cover = FindGameObject("Cover");
    ASSERT_NE(nullptr, cover);
    const InstanceID coverID = cover->GetInstanceID();
    const InstanceID keeperID = FindGameObject("Keeper")->GetInstanceID();

    EXPECT_EQ("done", LoadLevel("Second"));
    ASSERT_EQ(2, scenes.GetSceneCount());
    VuzadScene* loaded = scenes.GetSceneAt(1);
    EXPECT_EQ("Second", std::string(loaded->GetName().c_str()));
    const int32_t loadedHandle = loaded->GetHandle();
    EXPECT_NE(previousHandle, loadedHandle);
    Frame(0.02);
    TakeJournal();
    ASSERT_EQ(1, scenes.GetSceneCount());
    EXPECT_EQ(loadedHandle, scenes.GetActiveScene()->GetHandle());
    EXPECT_EQ(nullptr, FindRegisteredObject(coverID));
    EXPECT_NE(nullptr, FindGameObject("Cover"));
    EXPECT_NE(nullptr, FindRegisteredObject(keeperID));

    TestConsoleCapture console;
    EXPECT_EQ("done", LoadLevel("Nowhere"));
    EXPECT_NE(std::string::npos, console.GetText().find("Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings"));
    EXPECT_EQ(1, scenes.GetSceneCount());
    Frame(0.02);
    TakeJournal();
    EXPECT_EQ(1, scenes.GetSceneCount());
    EXPECT_EQ(loadedHandle, scenes.GetActiveScene()->GetHandle());
}

TEST_F(PlayerRun, PauseChangesNotifyOnceAndTheNextFrameAdvancesOneStep)
{
    TakeLifeCycleStep();
    // The frame after the scene load stands still; this one is past it.
    Frame(0.02);
    const CallbackArray<bool>::CallbackFunction callback = &CountPause;
    GlobalCallbacks::Get().playerPauseChanged.Register(callback);
    SetPlayerPause(2, true);
    SetPlayerPause(2, true);
    EXPECT_EQ(1, s_PauseCallbacks);
    EXPECT_TRUE(s_LastPause);
    SetPlayerPause(1, true);
    EXPECT_EQ(2, GetPlayerPause());
    EXPECT_EQ(1, s_PauseCallbacks);

    s_Now += 30.0;
    SetPlayerPause(0, true);
    EXPECT_EQ(2, s_PauseCallbacks);
    EXPECT_FALSE(s_LastPause);
    // However long the pause was, the game time moves on by one resume step.
    GetTimeManager().SetTimeScale(2.0f);
    const double before = GetTimeManager().GetFrameCurrentTime();
    Frame(0.0);
    EXPECT_NEAR(0.02 * 2.0, GetTimeManager().GetFrameCurrentTime() - before, 1e-6);
    GetTimeManager().SetTimeScale(1.0f);
    GlobalCallbacks::Get().playerPauseChanged.Unregister(callback);
    TakeJournal();
}

TEST_F(PlayerRun, FocusNotifiesOnlyOnAChangeOrWhenForced)
{
    TakeLifeCycleStep();
    ScriptingClassPtr application = ApplicationCalls();
    TakeLog(application);
    SetPlayerFocus(true, false);
    EXPECT_EQ("", TakeLog(application));
    SetPlayerFocus(true, true);
    EXPECT_EQ("focus True;", TakeLog(application));
    SetPlayerFocus(false, false);
    SetPlayerFocus(false, false);
    EXPECT_EQ("focus False;", TakeLog(application));
    EXPECT_FALSE(GetPlayerFocus());
    SetPlayerFocus(true, false);
    EXPECT_EQ("focus True;", TakeLog(application));
    PlayerSendLowMemory();
    EXPECT_EQ("lowMemory;", TakeLog(application));
}

std::string s_PauseMessages;
void RecordPauseMessage(bool paused)
{
    s_PauseMessages += paused ? "true;" : "false;";
}

TEST_F(PlayerRun, ResigningPausesWithOneDeferredMessageAndAScriptsPauseSurvivesReactivation)
{
    TakeLifeCycleStep();
    static const ShellPlatformEventActions actions = {&RecordPauseMessage, nullptr};
    SetShellPlatformEventActions(&actions);
    const int32_t step = FindPlayerLoopStep("EarlyUpdate/DeliverIosPlatformEvents");
    ASSERT_GE(step, 0);
    EXPECT_EQ(&DeliverIosPlatformEvents, GetPlayerLoopCallbacks().stepFunctions[step]);
    VuzadAppController controller;
    SetEngineStarted(true);
    // The frame driver's repaint runs the engine's frame.
    SetShellEngineEntries(EngineEntriesForShell());
    UIApplication& application = UIApplication::Shared();

    // The resign's extra frame delivers the message; the pause itself sends none.
    controller.WillResignActive(application);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ("true;", s_PauseMessages);
    // Becoming active resumes at once and tells the scripts in the next frame.
    controller.DidBecomeActive(application);
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ("true;", s_PauseMessages);
    Frame(0.02);
    EXPECT_EQ("true;false;", s_PauseMessages);

    // Paused by the scripts: the application's round trip leaves it paused and says nothing.
    SetPlayerPause(2, true);
    controller.WillResignActive(application);
    controller.DidBecomeActive(application);
    Frame(0.02);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ("true;false;", s_PauseMessages);
    SetPlayerPause(0, true);

    // With the custom background behaviour nothing pauses.
    GetPlayerSettings()->iosUseCustomAppBackgroundBehavior = true;
    controller.WillResignActive(application);
    EXPECT_FALSE(EngineIsPaused());
    controller.DidBecomeActive(application);
    Frame(0.02);
    EXPECT_EQ("true;false;", s_PauseMessages);
    GetPlayerSettings()->iosUseCustomAppBackgroundBehavior = false;

    SetShellPlatformEventActions(nullptr);
    ResetAppControllerState();
    SetEngineStarted(false);
    SetShellEngineEntries(ShellEngineEntries());
    SetBatchMode(true);
    SetPlayerRendering(false);
    TakeJournal();
}

TEST_F(PlayerRun, AQuitTheScriptsRefuseLeavesThePlayerRunning)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    ScriptingClassPtr application = ApplicationCalls();
    ScriptingInvocation refuse(ScriptingClassFindMethod(application, "SetWantsToQuit", 1));
    refuse.AddBoolean(false);
    ScriptingExceptionPtr exception = nullptr;
    refuse.Invoke(&exception);
    TakeLog(application);

    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ("wantsToQuit;", TakeLog(application));
    EXPECT_EQ(0, GetPlayerPause());
    EXPECT_FALSE(GetInputManager().IsQuitRequested());
    EXPECT_NE(nullptr, FindGameObject("Keeper"));
    Frame(0.02);
    EXPECT_EQ(1, Count(Entries(TakeJournal()), "Update"));
}

// The build registers no constraint class: this process registers the test-only constraint
// component (before the classes are numbered), so that a scene can hold one constraint.
void RegisterConstraintClassesOfTheTests(void*)
{
    RegisterConstraintTestClasses();
}
StaticInitCleanupRegistration s_ConstraintTestClasses(&RegisterConstraintClassesOfTheTests, nullptr, 1);

// A game object of the running scene following a moving source through one position
// constraint: every loop frame's step "PreLateUpdate/ConstraintManagerUpdate" schedules the
// manager's job, which puts the follower at the source's place of that frame.
TEST_F(PlayerRun, TheConstraintManagersStepEvaluatesASceneConstraintInEveryFrame)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    ASSERT_NE(nullptr, GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PreLateUpdate/ConstraintManagerUpdate")]);
    ConstraintManager* manager = GetConstraintManagerIfCreated();
    ASSERT_NE(nullptr, manager);
    const char* const transformOnly[] = {"Transform", nullptr};
    GameObject& source = CreateGameObjectWithComponents("ConstraintSource", transformOnly);
    GameObject& follower = CreateGameObjectWithComponents("ConstraintFollower", transformOnly);
    TestConstraint* constraint = static_cast<TestConstraint*>(AddComponent(follower, TestConstraint::GetClassTypeStatic()));
    ASSERT_NE(nullptr, constraint);
    constraint->AddSource(source.QueryTransform(), 1.0f);
    for (int frame = 1; frame <= 4; ++frame)
    {
        const Vector3f place(float(frame), 2.0f * float(frame), 0.0f);
        source.QueryTransform()->SetPosition(place);
        const uint64_t jobsBefore = manager->GetScheduledJobCount();
        Frame(0.02);
        EXPECT_EQ(jobsBefore + 1, manager->GetScheduledJobCount()) << frame;
        EXPECT_EQ(place, follower.QueryTransform()->GetPosition()) << frame;
    }
    TakeJournal();
    DestroyObjectNow(&follower);
    DestroyObjectNow(&source);
    // Without a constraint the step runs and schedules nothing.
    const uint64_t jobsBefore = manager->GetScheduledJobCount();
    Frame(0.02);
    EXPECT_EQ(jobsBefore, manager->GetScheduledJobCount());
    TakeJournal();
}

// What the managed Application heard by the time the quit went ahead.
std::string s_ApplicationLogAtQuit;
void TakeApplicationLogAtQuit()
{
    s_ApplicationLogAtQuit = TakeLog(ApplicationCalls());
}

// What the life-cycle scripts logged by the time the objects were destroyed.
std::string s_LifeLogAtModuleCleanup;
void TakeLifeLogAtModuleCleanup()
{
    s_LifeLogAtModuleCleanup = TakeLog(TestScriptClass("LifeLog"));
}

TEST_F(PlayerRun, TheCleanupQuitsDestroysEverythingAndStopsTheThreads)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    // Scriptable objects are in no manager: the clean-up disables them before destroying them.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(nullptr, ScriptingInvocation(ScriptingClassFindMethod(TestScriptClass("LifeAssets"), "ByType", 0)).Invoke(nullptr));
    TakeLog(TestScriptClass("LifeLog"));
    // The scripts still refuse; the forced quit asks them and goes ahead anyway.
    TakeLog(ApplicationCalls());
    GlobalCallbacks::playerQuitting.Register(&TakeApplicationLogAtQuit);
    GetModuleRegistry().GetCleanupCallbacks().Register(&TakeLifeLogAtModuleCleanup);
    EXPECT_TRUE(PlayerCleanup(true));
    GetModuleRegistry().GetCleanupCallbacks().Unregister(&TakeLifeLogAtModuleCleanup);
    GlobalCallbacks::playerQuitting.Unregister(&TakeApplicationLogAtQuit);
    EXPECT_EQ("wantsToQuit;quit;", s_ApplicationLogAtQuit);
    EXPECT_EQ("Asset OnDisable,Asset OnDisable", s_LifeLogAtModuleCleanup);
    EXPECT_EQ(1, s_PreferenceSyncs);
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType<Object>(objects);
    EXPECT_EQ(0u, objects.size());
    for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_FALSE(IsManagerPresent(slot)) << slot;
    EXPECT_FALSE(JobSystemExists());
    EXPECT_FALSE(IsScriptingRuntimeInitialized());
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    SetPlayerPlatformServices(nullptr);
    SetPlayerApplicationMethods(nullptr);
}
}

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

// The new input path, switched on by a fixture's player settings: the backend starts once, and
// the script's touches and keys reach it through the shell without an error or a dropped event.
TEST(PlayerProgram, TheNewInputSettingStartsTheBackendOnceAndTakesTheScriptsInput)
{
    const FixtureBundle bundle("NewInput");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder folder;
    const std::string script = folder.Write("input.txt",
                                            "@5 touch-down 1 100 100\n@6 touch-move 1 120 110\n@7 touch-up 1 120 110\n@8 key a\n@9 key return\n"
                                            "@10 touch-down 2 50 50\n@11 touch-cancel 2 50 50\n");
    ASSERT_FALSE(script.empty());
    const TestProcessRun run =
        RunPlayerProcess("--host-clock=virtual --host-frames=40 --host-script=" + script + " --host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(0, run.exitCode) << run.output.substr(0, 4000);
    EXPECT_EQ(1, Occurrences(run.output, "New input system (experimental) initialized\n")) << run.output.substr(0, 4000);
    for (const char* absent : {"Touch was already", "Unknown touch event", "New input events dropped", "Could not initialize new input system"})
        EXPECT_EQ(std::string::npos, run.output.find(absent)) << absent;
}

namespace
{
struct FrameEvents : IInputEventConsumer
{
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t) override
    {
        const uint8_t* cursor = events;
        while (const InputEventHeader* event = NextInputEvent(cursor, events + byteCount))
        {
            uint32_t format = 0;
            if (event->sizeInBytes >= 24)
                std::memcpy(&format, reinterpret_cast<const uint8_t*>(event) + 20, sizeof(format));
            const char name[] = {char(format >> 24), char(format >> 16), char(format >> 8), char(format), 0};
            text += (text.empty() ? "" : " ") + std::string(name);
            if (format == MakeInputFourCC('T', 'O', 'U', 'C'))
                text += std::to_string(int(reinterpret_cast<const uint8_t*>(event)[56]));
        }
    }
    std::string Take()
    {
        std::string taken = text;
        text.clear();
        return taken;
    }
    std::string text;
};

std::shared_ptr<UITouch> s_NewInputTouch;
std::shared_ptr<UIView> s_NewInputView;

void SendTouch(UITouchPhase phase)
{
    if (s_NewInputTouch == nullptr)
    {
        s_NewInputTouch = std::make_shared<UITouch>();
        s_NewInputView = std::make_shared<UIView>(CGRect{CGPoint{0, 0}, CGSize{320, 568}});
    }
    UITouchSample sample;
    sample.phase = phase;
    sample.view = s_NewInputView;
    sample.location = {10, 10};
    sample.Apply(*s_NewInputTouch);
    const UIEvent event;
    InputSendTouchesBegan({s_NewInputTouch}, event);
}

// In a child process of its own: the engine on the built data, its input start-up run again with
// the player setting on (as the fixture's settings have it); the shell's touch and key entries of
// each frame reach the consumer in that frame's drain, and nothing is left queued after it. The
// exit code has one bit per failed check.
[[noreturn]] void NewInputEventsAreDrainedEachFrame()
{
    HostSetClockKind(HostClockKind::kVirtual);
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    ShutdownInput();
    GetPlayerSettings()->enableNativePlatformBackendsForNewInputSystem = true;
    InitializeInput();
    if (GetNewInputContext() == nullptr)
        std::_Exit(101);
    PlayerLoadFirstScene(false);
    FrameEvents consumer;
    SetInputEventConsumer(&consumer);
    int failures = 0;
    const auto frame = [&](int number, const std::string& expected, int bit) {
        HostClockAdvanceTo(number / 30.0);
        EngineFrame(true);
        const std::string seen = consumer.Take();
        if (seen != expected || GetQueuedInputEventCount() != 0)
        {
            std::fprintf(stderr, "frame %d: \"%s\"\n", number, seen.c_str());
            failures |= bit;
        }
    };
    frame(1, "", 1);
    SendTouch(UITouchPhaseBegan);
    EngineSetKeyStateBoth(97, true);
    frame(2, "TOUC1 KEYS", 2);
    SendTouch(UITouchPhaseMoved);
    frame(3, "TOUC2", 4);
    SendTouch(UITouchPhaseEnded);
    EngineSetKeyStateBoth(97, false);
    frame(4, "TOUC3 KEYS", 8);
    frame(5, "", 16);
    SetInputEventConsumer(nullptr);
    std::_Exit(failures);
}

// The same on the shipped data, whose settings leave the new input path off: no backend at all.
[[noreturn]] void TheShippedDataMakesNoInputBackend()
{
    HostSetClockKind(HostClockKind::kVirtual);
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    PlayerLoadFirstScene(false);
    for (int number = 1; number <= 3; ++number)
    {
        HostClockAdvanceTo(number / 30.0);
        EngineFrame(true);
    }
    std::_Exit((GetNewInputContext() == nullptr ? 0 : 1) | (IsInputBackendCreated() ? 2 : 0));
}
}

TEST(PlayerProgramDeathTest, NewInputEventsAreQueuedAndDrainedEachFrame)
{
    EXPECT_EXIT(NewInputEventsAreDrainedEachFrame(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(TheShippedDataMakesNoInputBackend(), testing::ExitedWithCode(0), "");
}

namespace
{
// The lines of a run's output that start with one of the prefixes, in their order.
std::string LinesStartingWith(const std::string& output, std::initializer_list<const char*> prefixes)
{
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                kept += line + "\n";
                break;
            }
    return kept;
}

// Two runs' dump folders hold the same frames, byte for byte.
void ExpectSameDumps(const std::filesystem::path& first, const std::filesystem::path& second, const std::vector<std::string>& frames)
{
    ASSERT_EQ(frames, DumpedFrameNames(second));
    const auto bytes = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const std::string& name : frames)
        EXPECT_TRUE(bytes(first / name) == bytes(second / name)) << name << " differs between the runs";
}
} // namespace

// A box dropped onto a floor box, its script logging each fixed step's height, each frame's
// number of steps taken and its collision messages, headless on the virtual clock: until the touch
// the box follows the hand-computed fall of the 0.02 s steps (semi-implicit Euler under -9.81, each
// logged height the one before the step), then "collision enter Floor" comes once and a stay every
// step while it rests awake at 0.5. The dumped frames show it: an orthographic camera of size 2.5
// at height 1 looks along +z at the red unit box and the green floor (its top at 0) before blue, so
// the box's centre row in the middle column gives its height, which is the hand-computed height
// after the steps its frame's update logged, until the touch. Two runs print the same and dump the
// same frames.
TEST(PlayerProgram, ABoxDroppedOnAFloorFallsAsComputedThenEntersOnceAndStaysWhileResting)
{
    const FixtureBundle bundle("FallingBox");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("fall.txt", "t=2.0 quit\n");
    const PlayerTestFolder dumps[2];
    const auto options = [&](int run) {
        return "--host-clock=virtual --host-frames=200 --host-bundle='" + bundle.path.string() + "' --host-script=" + script +
               " --host-dump=" + dumps[run].path.string();
    };
    const TestProcessRun first = RunPlayerProcess(options(0));
    ASSERT_EQ(0, first.exitCode) << first.output;
    std::vector<float> computed{2.0f};
    std::vector<int> frameSteps;
    std::istringstream lines(first.output);
    std::string line;
    float v = 0.0f;
    int steps = 0, enters = 0, staysAfterEnter = 0, stepsAfterEnter = 0, stepsBeforeEnter = -1;
    bool touched = false;
    while (std::getline(lines, line))
    {
        int step = 0;
        float logged = 0.0f;
        if (std::sscanf(line.c_str(), "fixed step %d y %f", &step, &logged) == 2)
        {
            ++steps;
            if (!touched)
            {
                EXPECT_NEAR(logged, computed.back(), 1.5e-4f) << "step " << step;
                v += -9.81f * 0.02f;
                computed.push_back(computed.back() + v * 0.02f);
            }
            else
            {
                ++stepsAfterEnter;
                EXPECT_NEAR(logged, 0.5f, 0.02f) << "step " << step;
            }
        }
        else if (std::sscanf(line.c_str(), "update after %d steps", &step) == 1)
            frameSteps.push_back(step);
        else if (line.rfind("collision enter Floor", 0) == 0)
        {
            ++enters;
            if (!touched)
                stepsBeforeEnter = steps;
            touched = true;
        }
        else if (line == "collision stay Floor" && touched)
            ++staysAfterEnter;
    }
    EXPECT_EQ(1, enters) << first.output;
    EXPECT_GT(steps, 60);
    EXPECT_GT(staysAfterEnter, 10) << "a stay per step until the box sleeps";
    EXPECT_LE(staysAfterEnter, stepsAfterEnter);
    EXPECT_EQ(0, Occurrences(first.output, "collision exit"));

    // The frames, matched to the updates from the last on (the first frame's update has no dumped
    // frame), are checked while their pose is one of the steps before the touch.
    const std::vector<std::string> frames = DumpedFrameNames(dumps[0].path);
    ASSERT_LE(frameSteps.size(), frames.size() + 1) << first.output;
    const size_t undrawn = frameSteps.size() - std::min(frameSteps.size(), frames.size());
    ASSERT_GT(stepsBeforeEnter, 10) << first.output;
    int checkedFalling = 0;
    for (size_t i = undrawn; i < frameSteps.size(); ++i)
    {
        const int k = frameSteps[i];
        if (k >= stepsBeforeEnter)
            continue;
        const std::string& name = frames[frames.size() - (frameSteps.size() - i)];
        const DumpedFrame frame(dumps[0].path / name);
        ASSERT_FALSE(frame.pixels.empty()) << name;
        const auto colourAt = [&](uint32_t row) {
            const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + frame.width / 2) * 4;
            return p[0] > 200 && p[1] < 50 && p[2] < 50   ? 'r'
                   : p[0] < 50 && p[1] > 200 && p[2] < 50 ? 'g'
                   : p[0] < 50 && p[1] < 50 && p[2] > 200 ? 'b'
                                                          : '?';
        };
        int top = -1, bottom = -1, floorTop = -1;
        for (uint32_t row = 0; row < frame.height; ++row)
        {
            const char c = colourAt(row);
            if (c == 'r')
                bottom = int(row), top = top < 0 ? int(row) : top;
            else if (c == 'g' && floorTop < 0)
                floorTop = int(row);
        }
        const double unitsPerRow = 5.0 / double(frame.height);
        ASSERT_GE(top, 0) << "no box in " << name << " after " << k << " steps";
        const double shown = 1.0 + 2.5 - (0.5 * double(top + bottom + 1)) * unitsPerRow;
        EXPECT_NEAR(double(computed[size_t(k)]), shown, 2.0 * unitsPerRow) << name << " after " << k << " steps";
        EXPECT_NEAR(0.0, 1.0 + 2.5 - double(floorTop) * unitsPerRow, 2.0 * unitsPerRow) << "the floor's top after " << k << " steps";
        EXPECT_NEAR(1.0, double(bottom + 1 - top) * unitsPerRow, 2.0 * unitsPerRow) << "the box's height after " << k << " steps";
        ++checkedFalling;
    }
    EXPECT_GT(checkedFalling, 5) << first.output;

    const TestProcessRun second = RunPlayerProcess(options(1));
    ASSERT_EQ(0, second.exitCode);
    EXPECT_EQ(LinesStartingWith(first.output, {"fixed step ", "collision ", "update after "}),
              LinesStartingWith(second.output, {"fixed step ", "collision ", "update after "}));
    ExpectSameDumps(dumps[0].path, dumps[1].path, frames);
}

// The "MeshFloor" fixture: the falling box of "FallingBox" over a floor whose collider is a mesh
// collider of the built-in plane (its top at 0; a green slab below shows it). The box lands once
// on the plane's triangles and comes to rest on them at the hand-computed height 0.5 (its half
// size), flat and without drifting: the last dumped frame shows the red unit box with its centre
// at 0.5 and its height 1, on the slab's top at 0.
TEST(PlayerProgram, ABoxDroppedOnAMeshColliderFloorRestsOnThePlaneAtItsHalfSize)
{
    const FixtureBundle bundle("MeshFloor");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("rest.txt", "t=3.0 quit\n");
    const PlayerTestFolder dumps;
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=200 --host-bundle='" + bundle.path.string() +
                                                "' --host-script=" + script + " --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "collision enter Floor")) << run.output;
    EXPECT_EQ(0, Occurrences(run.output, "collision exit")) << run.output;
    EXPECT_EQ(0, Occurrences(run.output, "MeshCollider")) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    float last = -1.0f;
    int steps = 0;
    while (std::getline(lines, line))
    {
        int step = 0;
        float logged = 0.0f;
        if (std::sscanf(line.c_str(), "fixed step %d y %f", &step, &logged) == 2)
            last = logged, ++steps;
    }
    EXPECT_GT(steps, 100) << run.output;
    EXPECT_NEAR(last, 0.5f, 0.01f) << run.output;

    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame frame(dumps.path / frames.back());
    ASSERT_FALSE(frame.pixels.empty());
    int top = -1, bottom = -1, floorTop = -1;
    for (uint32_t row = 0; row < frame.height; ++row)
    {
        const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + frame.width / 2) * 4;
        if (p[0] > 200 && p[1] < 50 && p[2] < 50)
            bottom = int(row), top = top < 0 ? int(row) : top;
        else if (p[0] < 50 && p[1] > 200 && p[2] < 50 && floorTop < 0)
            floorTop = int(row);
    }
    const double unitsPerRow = 5.0 / double(frame.height);
    ASSERT_GE(top, 0) << "no box in " << frames.back();
    EXPECT_NEAR(0.5, 1.0 + 2.5 - (0.5 * double(top + bottom + 1)) * unitsPerRow, 2.0 * unitsPerRow) << frames.back();
    EXPECT_NEAR(1.0, double(bottom + 1 - top) * unitsPerRow, 2.0 * unitsPerRow) << frames.back();
    EXPECT_NEAR(0.0, 1.0 + 2.5 - double(floorTop) * unitsPerRow, 2.0 * unitsPerRow) << frames.back();
}

// A 2D body falling from a height of 2 under the 2D settings' gravity, its script logging its
// Transform before each fixed step and asking, in step 20, to move it to (0.6, 2.5): until then
// it follows the hand-computed fall of the 0.02 s steps (semi-implicit Euler under -9.81); after the
// move's step it is at the target (less the step's gravity, g dt^2) and goes on from there at the
// velocity it had before the move. The dumped frames (the body's sprite, a red unit square, before blue, an orthographic
// camera of size 2.5 at height 1) show its centre at those positions. The fixture's 2D settings
// step on jobs: two runs print the same and dump the same frames, and so does a run of the same
// content with the jobs switched off.
TEST(PlayerProgram, A2DBodyFallsAsComputedAndAMoveReachesItsTargetThenGoesOnAtTheEarlierVelocity)
{
    const FixtureBundle bundle("FallingBody2D");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("fall2d.txt", "t=1.2 quit\n");
    // The same content stepping serially.
    const PlayerTestFolder serialContent;
    std::filesystem::copy(VZ_PLAYER_FIXTURES "/FallingBody2D", serialContent.path / "FallingBody2D", std::filesystem::copy_options::recursive);
    const std::filesystem::path serialSettings = serialContent.path / "FallingBody2D" / "Settings.json";
    std::string settings;
    {
        std::ifstream in(serialSettings);
        settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string jobsOn = "\"useMultithreading\": true";
    ASSERT_NE(std::string::npos, settings.find(jobsOn));
    settings.replace(settings.find(jobsOn), jobsOn.size(), "\"useMultithreading\": false");
    {
        std::ofstream out(serialSettings, std::ios::trunc);
        out << settings;
        ASSERT_TRUE(out.good());
    }
    const ContentBundle serialBundle((serialContent.path / "FallingBody2D").string());
    ASSERT_TRUE(serialBundle.built);
    const PlayerTestFolder dumps[3];
    const auto options = [&](int run) {
        return "--host-clock=virtual --host-frames=200 --host-bundle='" + (run == 2 ? serialBundle : bundle).path.string() +
               "' --host-script=" + script + " --host-dump=" + dumps[run].path.string();
    };
    const TestProcessRun first = RunPlayerProcess(options(0));
    ASSERT_EQ(0, first.exitCode) << first.output;

    // The positions after k steps, by hand.
    constexpr int kMoveStep = 20;
    constexpr float kDt = 0.02f;
    constexpr float kG = -9.81f;
    std::vector<float> xs{0.0f}, ys{2.0f};
    float v = 0.0f;
    for (int k = 1; k <= 200; ++k)
    {
        if (k == kMoveStep)
        {
            // The move's velocity and the step's gravity, then the velocity from before.
            ys.push_back(2.5f + kG * kDt * kDt);
            xs.push_back(0.6f);
            continue;
        }
        v += kG * kDt;
        ys.push_back(ys.back() + v * kDt);
        xs.push_back(xs.back());
    }

    std::vector<int> frameSteps;
    std::istringstream lines(first.output);
    std::string line;
    int steps = 0, moves = 0;
    while (std::getline(lines, line))
    {
        int step = 0;
        float x = 0.0f, y = 0.0f;
        if (std::sscanf(line.c_str(), "fixed2d step %d x %f y %f", &step, &x, &y) == 3)
        {
            ++steps;
            EXPECT_NEAR(xs[size_t(step - 1)], x, 2e-4f) << "before step " << step;
            EXPECT_NEAR(ys[size_t(step - 1)], y, 1e-3f) << "before step " << step;
        }
        else if (std::sscanf(line.c_str(), "update after %d steps", &step) == 1)
            frameSteps.push_back(step);
        else if (line == "move at step 20")
            ++moves;
    }
    EXPECT_EQ(1, moves) << first.output;
    EXPECT_GT(steps, 40);

    const std::vector<std::string> frames = DumpedFrameNames(dumps[0].path);
    ASSERT_LE(frameSteps.size(), frames.size() + 1) << first.output;
    const size_t undrawn = frameSteps.size() - std::min(frameSteps.size(), frames.size());
    int checked = 0, checkedAfterMove = 0;
    for (size_t i = undrawn; i < frameSteps.size(); ++i)
    {
        const int k = frameSteps[i];
        const std::string& name = frames[frames.size() - (frameSteps.size() - i)];
        const DumpedFrame frame(dumps[0].path / name);
        ASSERT_FALSE(frame.pixels.empty()) << name;
        int top = -1, bottom = -1, left = -1, right = -1;
        for (uint32_t row = 0; row < frame.height; ++row)
        {
            for (uint32_t column = 0; column < frame.width; ++column)
            {
                const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + column) * 4;
                if (!(p[0] > 200 && p[1] < 50 && p[2] < 50))
                    continue;
                top = top < 0 ? int(row) : top;
                bottom = int(row);
                left = left < 0 || int(column) < left ? int(column) : left;
                right = std::max(right, int(column));
            }
        }
        const double unitsPerPixel = 5.0 / double(frame.height);
        const double centreY = 1.0 + 2.5 - (0.5 * double(top + bottom + 1)) * unitsPerPixel;
        // Only frames where the whole box is in view.
        if (top <= 0 || bottom + 1 >= int(frame.height) || left <= 0 || right + 1 >= int(frame.width))
            continue;
        const double centreX = (0.5 * double(left + right + 1) - 0.5 * double(frame.width)) * unitsPerPixel;
        EXPECT_NEAR(double(ys[size_t(k)]), centreY, 2.0 * unitsPerPixel) << name << " after " << k << " steps";
        EXPECT_NEAR(double(xs[size_t(k)]), centreX, 2.0 * unitsPerPixel) << name << " after " << k << " steps";
        EXPECT_NEAR(1.0, double(bottom + 1 - top) * unitsPerPixel, 2.0 * unitsPerPixel) << "the box's height after " << k << " steps";
        ++checked;
        checkedAfterMove += k >= kMoveStep ? 1 : 0;
    }
    EXPECT_GT(checked, 10) << first.output;
    EXPECT_GT(checkedAfterMove, 3) << first.output;

    for (int run : {1, 2})
    {
        SCOPED_TRACE(run == 1 ? "second run" : "serial run");
        const TestProcessRun again = RunPlayerProcess(options(run));
        ASSERT_EQ(0, again.exitCode);
        EXPECT_EQ(LinesStartingWith(first.output, {"fixed2d step ", "move at ", "update after "}),
                  LinesStartingWith(again.output, {"fixed2d step ", "move at ", "update after "}));
        ExpectSameDumps(dumps[0].path, dumps[run].path, frames);
    }
}

// The "ParticleHits" fixture: a particle system fires small particles straight down onto a box
// resting on the ground (a dynamic body on a floor), colliding with the world in high quality
// with collision messages on; the box's script logs each "OnParticleCollision" it receives with
// the frame count. The particles reach the box within the first second and keep hitting it while
// the system emits: one message per frame of contact, from the system's game object, the same
// frames in a second run.
TEST(PlayerProgram, ParticlesFiredOntoABoxSendItOneCollisionMessagePerFrameOfContact)
{
    const FixtureBundle bundle("ParticleHits");
    ASSERT_TRUE(bundle.built);
    std::vector<int> firstRun;
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        SCOPED_TRACE(runIndex);
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=40 --host-bundle='" + bundle.path.string() + "'");
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("could not be read")) << run.output;
        std::vector<int> frames;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            int frame = 0;
            char other[32] = {};
            if (std::sscanf(line.c_str(), "particle collision %31s frame %d", other, &frame) == 2)
            {
                EXPECT_STREQ("Sparks", other);
                frames.push_back(frame);
            }
        }
        ASSERT_GT(frames.size(), 10u) << run.output;
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_LT(frames[i - 1], frames[i]) << "one message per frame";
        EXPECT_LT(frames.front(), 30) << "within the first second";
        if (runIndex == 0)
            firstRun = frames;
        else
            EXPECT_EQ(firstRun, frames);
    }
}

// The "ParticleUpgrades" fixture, whose renderers and shape modules are stored in older forms, read
// by the player itself: nothing fails to read, and the shapes' upgrades show where a script's
// emission spreads (the renderers' bounds in frame 6, each particle's billboard adding at most
// 0.71): the shell sphere of version 4 and the hemisphere of version 5 were stored with an arc of
// 90 degrees and emit over the whole circle, reaching negative x and y; the cone stored by version
// 4 as a shell and today's cone keep the quarter circle of their stored arc.
TEST(PlayerProgram, ParticleShapesStoredInOlderFormsLoadUpgradedInThePlayer)
{
    const FixtureBundle bundle("ParticleUpgrades");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=8 --host-bundle='" + bundle.path.string() + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not be read")) << run.output;
    struct Spread
    {
        float min[3], max[3];
        bool seen = false;
    };
    std::map<std::string, Spread> spreads;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        char name[32] = {};
        char word[16] = {};
        Spread spread;
        if (std::sscanf(line.c_str(), "shape %31s %15s", name, word) == 2 && std::string(word) == "missing")
            ADD_FAILURE() << line;
        if (std::sscanf(line.c_str(),
                        "shape %31s %f %f %f %f %f %f",
                        name,
                        &spread.min[0],
                        &spread.min[1],
                        &spread.min[2],
                        &spread.max[0],
                        &spread.max[1],
                        &spread.max[2]) == 7)
        {
            spread.seen = true;
            spreads[name] = spread;
        }
    }
    const struct
    {
        const char* name;
        bool wholeCircle;
    } cases[] = {{"SphereShellV4", true}, {"ConeShellV4", false}, {"HemisphereV5", true}, {"ConeV6", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Spread& spread = spreads[c.name];
        ASSERT_TRUE(spread.seen) << run.output;
        for (int axis = 0; axis < 2; ++axis)
        {
            EXPECT_GT(spread.max[axis], 1.0f) << axis;
            if (c.wholeCircle)
                EXPECT_LT(spread.min[axis], -1.0f) << axis;
            else
                EXPECT_GT(spread.min[axis], -0.75f) << axis;
        }
    }
    EXPECT_GT(spreads["HemisphereV5"].min[2], -0.75f) << "a hemisphere stays on its side of the plane";
}

// The "Particles" fixture: a one-second, non-looping particle system authored in the scene (its
// main and emission settings over the class defaults) with the "callback" stop action, a script
// beside it and a child system its dying particles start (a death sub-emitter, which stops without
// a message of its own). The scene loads without a message, the script finds the component, and
// the stop message reaches it once, after the last particle of the cycle died: emission ends at 1 s, the
// last particle lives 0.5 s more, so at the virtual clock's 30 frames a second the message comes
// in frame 45, the same in a second run.
TEST(PlayerProgram, AnAuthoredParticleSystemPlaysItsCycleAndTellsItsScriptOnceWhenItStopped)
{
    const FixtureBundle bundle("Particles");
    ASSERT_TRUE(bundle.built);
    std::vector<int> firstRun;
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        SCOPED_TRACE(runIndex);
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=90 --host-bundle='" + bundle.path.string() + "'");
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("particles seen")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("particles missing")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("could not be read")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Unexpected ParticleSystemStopAction")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Sub-emitters must be children")) << run.output;
        std::vector<int> stops;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            int frame = 0;
            if (std::sscanf(line.c_str(), "particles stopped %d", &frame) == 1)
                stops.push_back(frame);
        }
        EXPECT_EQ(std::vector<int>{45}, stops) << run.output;
        if (runIndex == 0)
            firstRun = stops;
        else
            EXPECT_EQ(firstRun, stops);
    }
}
