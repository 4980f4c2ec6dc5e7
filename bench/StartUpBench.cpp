// Start-up to the first presented frame, headless: the player process on the virtual clock with
// the tablet's profile and one frame ("--host-frames=1", from exec to exit), against the floor, a
// process doing only the work no start-up can leave out: a surfaceless EGL context made current,
// the managed runtime started with the same assemblies (every one of the data's "Managed" folder
// opened), the first scene's files read (the global managers and their assets, "level0" and
// "sharedassets0.assets"), and the frames the player presents drawn at the same size: each the
// splash's clear, its full-screen background quad and its logo square, blended and flushed as the
// player's present does. Both are timed from spawn to exit (wall); their CPU (user + system, every
// thread) is a counter. The floor runs as this program with "--start-up-floor DATA FRAMES READ".
// Beside them the start-up to the editor's first frame: the player on a bundle of the app's own
// content whose first scene is the editor, with a probe that reads that frame back and quits,
// against the same floor reading that bundle's files and drawing the splash's frames (two seconds
// of logo at the player's 30 frames a second) and the editor's first, read back. The floors
// without frames stay as comparison rows.
// Run once: StartUpBench
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench/AppBundle.h"
#include "bench/FloorFrames.h"
#include "bench/SurfacelessEGL.h"
#include "VzTestPaths.h"

extern char** environ;

namespace
{
const std::string kData = VZ_PLAYER_DATA;
const char* s_Self = nullptr;
// The tablet profile's screen in pixels.
constexpr int kScreenWidth = 2048, kScreenHeight = 1536;
// The frames the player presents on its way: one run frame shows two splash frames; the editor's
// start-up shows the splash's logo for its two seconds at 30 frames a second, then the editor's
// first frame.
constexpr int kFirstFrameRunFrames = 2;
constexpr int kEditorRunFrames = 61;

bool ReadWhole(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fseek(file, 0, SEEK_END);
    std::vector<char> bytes(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read;
}

// The splash's frames at the screen's size: the clear, the background over the whole screen and
// the logo in a square of two fifths of the screen's height, both textured and blended; each frame
// flushed, the last read back when asked.
bool DrawSplashFrames(int frames, bool readLast)
{
    const float logoHalfHeight = 0.2f, logoHalfWidth = logoHalfHeight * float(kScreenHeight) / float(kScreenWidth);
    FloorQuads quads;
    if (!MakeFloorQuads(quads,
                        kScreenWidth,
                        kScreenHeight,
                        {-1,
                         -1,
                         0,
                         0,
                         1,
                         -1,
                         1,
                         0,
                         -1,
                         1,
                         0,
                         1,
                         1,
                         1,
                         1,
                         1,
                         -logoHalfWidth,
                         -logoHalfHeight,
                         0,
                         0,
                         logoHalfWidth,
                         -logoHalfHeight,
                         1,
                         0,
                         -logoHalfWidth,
                         logoHalfHeight,
                         0,
                         1,
                         logoHalfWidth,
                         logoHalfHeight,
                         1,
                         1}))
        return false;
    constexpr int kLogoSize = 256;
    std::vector<uint8_t> pixels(size_t(kLogoSize) * kLogoSize * 4, 255);
    const GLuint background = MakeFloorTexture(4, 4, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = uint8_t(i / 4 % 251);
        pixels[i + 3] = uint8_t(i / 4 / kLogoSize % 253);
    }
    const GLuint logo = MakeFloorTexture(kLogoSize, kLogoSize, pixels.data());
    for (int frame = 0; frame < frames; ++frame)
    {
        glClearColor(0.14f, 0.12f, 0.13f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        DrawFloorQuad(quads, 0, background, 0.14f, 0.12f, 0.13f, 1.0f);
        DrawFloorQuad(quads, 1, logo, 1.0f, 1.0f, 1.0f, float(frame + 1) / float(frames));
        glFlush();
    }
    if (readLast)
        ReadFloorFrame(kScreenWidth, kScreenHeight);
    glFinish();
    return glGetError() == GL_NO_ERROR;
}

// The floor's work on a data folder and the frames it draws; 0 when all of it was done.
int RunFloor(const std::string& data, int frames, bool readLast)
{
    SurfacelessEGL egl;
    if (!MakeSurfacelessEGLContext(egl))
        return 1;

    const std::string managed = data + "/Managed";
    mono_set_assemblies_path(managed.c_str());
    mono_config_parse(nullptr);
    MonoDomain* domain = mono_jit_init_version("Start-up floor", "v4.0.30319");
    if (domain == nullptr)
        return 1;
    DIR* folder = opendir(managed.c_str());
    if (folder == nullptr)
        return 1;
    int opened = 0;
    while (dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0 &&
            mono_domain_assembly_open(domain, (managed + "/" + name).c_str()) != nullptr)
            ++opened;
    }
    closedir(folder);
    if (opened == 0)
        return 1;

    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"})
        if (!ReadWhole(data + "/" + file))
            return 1;
    if (frames > 0 && !DrawSplashFrames(frames, readLast))
        return 1;
    DestroySurfacelessEGLContext(egl);
    return 0;
}

// Spawns the program with its arguments and waits for it: its wall and CPU seconds; false when it
// could not run or failed.
bool TimeProcess(const std::vector<std::string>& arguments, double& wall, double& cpu)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void TimeRuns(benchmark::State& state, const std::vector<std::string>& arguments)
{
    double cpuSum = 0.0;
    for (auto _ : state)
    {
        double wall = 0.0, cpu = 0.0;
        if (!TimeProcess(arguments, wall, cpu))
        {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(wall);
        cpuSum += cpu;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpuSum, benchmark::Counter::kAvgIterations);
}

void BM_StartUp_Player(benchmark::State& state)
{
    TimeRuns(state, {VZ_PLAYER_PROGRAM, "--host-clock=virtual", "--host-frames=1", "--host-device=iPad7,5"});
}
BENCHMARK(BM_StartUp_Player)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp_Floor(benchmark::State& state)
{
    TimeRuns(state, {s_Self, "--start-up-floor", kData, "0", "0"});
}
BENCHMARK(BM_StartUp_Floor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp_FramesFloor(benchmark::State& state)
{
    TimeRuns(state, {s_Self, "--start-up-floor", kData, std::to_string(kFirstFrameRunFrames), "0"});
}
BENCHMARK(BM_StartUp_FramesFloor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bundle whose first scene is the editor (built once).
const std::string& EditorBundle()
{
    static const std::string bundle = [] {
        appbench::AppBundle spec;
        spec.scenes = {"Editor"};
        spec.probeScene = "Editor";
        spec.probeClass = "PictureBookTests.SceneChangeBenchProbe";
        spec.probeFields = "\"changes\": 0";
        return appbench::BuildAppBundle("startupeditorbench", spec);
    }();
    return bundle;
}

void BM_StartUp_Editor_Player(benchmark::State& state)
{
    const std::string& bundle = EditorBundle();
    if (bundle.empty())
    {
        state.SkipWithError("the bench bundle could not be built");
        return;
    }
    // The probe's quit ends the run at the editor's first frame; the frame cap only guards it.
    TimeRuns(state,
             {VZ_PLAYER_PROGRAM,
              "--host-clock=virtual",
              "--host-frames=2000",
              "--host-device=iPad7,5",
              "--host-bundle=" + bundle,
              "--host-home=" + bundle});
}
BENCHMARK(BM_StartUp_Editor_Player)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp_Editor_Floor(benchmark::State& state)
{
    const std::string& bundle = EditorBundle();
    if (bundle.empty())
    {
        state.SkipWithError("the bench bundle could not be built");
        return;
    }
    TimeRuns(state, {s_Self, "--start-up-floor", bundle + "/Data", "0", "0"});
}
BENCHMARK(BM_StartUp_Editor_Floor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp_Editor_FramesFloor(benchmark::State& state)
{
    const std::string& bundle = EditorBundle();
    if (bundle.empty())
    {
        state.SkipWithError("the bench bundle could not be built");
        return;
    }
    TimeRuns(state, {s_Self, "--start-up-floor", bundle + "/Data", std::to_string(kEditorRunFrames), "1"});
}
BENCHMARK(BM_StartUp_Editor_FramesFloor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--start-up-floor") == 0)
        return RunFloor(argv[2], std::atoi(argv[3]), std::atoi(argv[4]) != 0);
    s_Self = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
