// The scene change from the menu to the editor, as a user waits for it: the player runs a bundle of
// the app's menu and editor scenes with the scene-change probe in the menu, which five times lets
// the menu run a second, loads the editor as the menu's buttons do, and measures from that call to
// the editor's first frame read back (wall time; the processor time of the engine's threads and of
// the software rasteriser's as counters). Each benchmark iteration is one change; one player run
// gives five. The items are the editor scene's objects, so that the time per object compares with
// the whole-file load's floor per object (bench/pairs.txt: PersistentManagerBench's floor).
// The change's floor does in this process, on a surfaceless context made beforehand, the work no
// change to the editor can leave out: the editor scene's level file and its assets' file read
// whole, the assets' bytes uploaded as textures (RGBA8 rows of the screen's width, as many bytes as
// the file holds), and the editor's first frame drawn at the tablet's size (the clear and a
// full-screen quad sampling them) and read back. The scene's scripts' start-up has no bare
// counterpart and is left out of it.
// Run once: SceneChangeBench
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "bench/AppBundle.h"
#include "bench/FloorFrames.h"
#include "bench/SurfacelessEGL.h"
#include "VzTestPaths.h"

namespace
{
constexpr int kChangesPerRun = 5;

struct Change
{
    double wallMs = -1.0, engineMs = -1.0, rasterMs = -1.0;
};

// The objects the shipped editor scene builds: its objects and the assets it names with a class.
int EditorObjectCount()
{
    std::ifstream in(VZ_CONTENT_FOLDER "/Scenes/Editor.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (size_t at = text.find("\"class\":"); at != std::string::npos; at = text.find("\"class\":", at + 1))
        ++count;
    return count;
}

const std::string& Bundle()
{
    static const std::string bundle = [] {
        appbench::AppBundle spec;
        spec.scenes = {"Menu", "Editor"};
        spec.probeScene = "Menu";
        spec.probeClass = "PictureBookTests.SceneChangeBenchProbe";
        spec.probeFields = "\"changes\": " + std::to_string(kChangesPerRun);
        return appbench::BuildAppBundle("scenechangebench", spec);
    }();
    return bundle;
}

// One player run's changes; false with the failure when the probe did not report them all.
bool RunChanges(std::vector<Change>& changes, std::string& failure)
{
    const std::string& bundle = Bundle();
    if (bundle.empty())
    {
        failure = "the bench bundle could not be built";
        return false;
    }
    const std::string output = appbench::RunPlayer(bundle);
    changes.clear();
    for (int i = 0; i < kChangesPerRun; ++i)
    {
        Change change;
        std::istringstream(appbench::Reported(output, "app-note bench change", std::to_string(i))) >> change.wallMs >> change.engineMs >>
            change.rasterMs;
        if (change.wallMs < 0.0 || change.engineMs < 0.0)
            break;
        changes.push_back(change);
    }
    if (changes.size() != size_t(kChangesPerRun) || output.find("app-note bench changes-done") == std::string::npos)
    {
        failure = "the probe did not report the changes: " + appbench::Tail(output);
        return false;
    }
    return true;
}

void BM_SceneChange_MenuToEditor(benchmark::State& state)
{
    const int objects = EditorObjectCount();
    std::vector<Change> changes;
    double engineSum = 0.0, rasterSum = 0.0;
    for (auto _ : state)
    {
        std::string failure;
        if (changes.empty() && !RunChanges(changes, failure))
        {
            state.SkipWithError(failure.c_str());
            return;
        }
        const Change change = changes.back();
        changes.pop_back();
        state.SetIterationTime(change.wallMs / 1e3);
        engineSum += change.engineMs;
        rasterSum += change.rasterMs;
    }
    state.counters["engine_ms"] = benchmark::Counter(engineSum, benchmark::Counter::kAvgIterations);
    state.counters["raster_ms"] = benchmark::Counter(rasterSum, benchmark::Counter::kAvgIterations);
    state.counters["objects"] = objects;
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_SceneChange_MenuToEditor)->Iterations(kChangesPerRun)->UseManualTime()->Unit(benchmark::kMillisecond);

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fseek(file, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read;
}

// One change's floor; false when a file could not be read or the drawing failed.
bool ChangeFloor(const FloorQuads& quads, const std::string& data)
{
    constexpr int kWidth = 2048, kHeight = 1536;
    // The editor is the bundle's second scene: its level file and its assets' file.
    std::vector<uint8_t> level, assets;
    if (!ReadWhole(data + "/level1", level) || !ReadWhole(data + "/sharedassets1.assets", assets))
        return false;
    const size_t row = size_t(kWidth) * 4;
    std::vector<GLuint> textures;
    for (size_t at = 0; at + row <= assets.size(); at += size_t(kHeight) * row)
        textures.push_back(MakeFloorTexture(kWidth, int(std::min(assets.size() - at, size_t(kHeight) * row) / row), assets.data() + at));
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (GLuint texture : textures)
        DrawFloorQuad(quads, 0, texture, 1.0f, 1.0f, 1.0f, 0.5f);
    const std::vector<uint8_t> frame = ReadFloorFrame(kWidth, kHeight);
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    return !textures.empty() && glGetError() == GL_NO_ERROR;
}

void BM_SceneChange_Floor(benchmark::State& state)
{
    const std::string& bundle = Bundle();
    SurfacelessEGL egl;
    FloorQuads quads;
    if (bundle.empty() || !MakeSurfacelessEGLContext(egl) || !MakeFloorQuads(quads, 2048, 1536, {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1}))
    {
        state.SkipWithError("the bench bundle or the context could not be made");
        return;
    }
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!ChangeFloor(quads, bundle + "/Data"))
        {
            state.SkipWithError("the floor's files could not be read or drawn");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    DestroySurfacelessEGLContext(egl);
}
BENCHMARK(BM_SceneChange_Floor)->Iterations(kChangesPerRun)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
