// The scene change from the menu to the editor, as a user waits for it: the player runs a bundle of
// the app's menu and editor scenes with the scene-change probe in the menu, which five times lets
// the menu run a second, loads the editor as the menu's buttons do, and measures from that call to
// the editor's first frame read back (wall time; the processor time of the engine's threads and of
// the software rasteriser's as counters). Each benchmark iteration is one change; one player run
// gives five. The items are the editor scene's objects, so that the time per object compares with
// the whole-file load's floor per object (bench/pairs.txt: PersistentManagerBench's floor).
// Run once: SceneChangeBench
#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "bench/AppBundle.h"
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
}

BENCHMARK_MAIN();
