// Generated scenes of 10^3, 10^4 and 10^5 objects (root game objects with their transforms, half
// and half), built by the data builder, loaded through the scene manager and the preload queue:
// asynchronously, frame by frame, and synchronously (the queue waited for at once). Both report
// objects and bytes (the scene's file) per second, so that the time per object can be compared
// across the sizes. The asynchronous run also reports the largest main-thread slice of one frame
// (the integration budget is 4 ms by default); frames sleep 1 ms between updates, as a frame
// leaves the loading thread time. One load per run: a load reads the file afresh, and the scene
// is unloaded and its file let go between runs, outside the timing. Both also report the load's
// own timings: the loading thread's work, the time-sliced awakening and the activation, which a
// synchronous load's waits (10 ms and 1 ms sleeps between its steps) overlap and round up.
// A run loads a scene of each size as often as it takes to load 10^5 objects (at least once, a
// hundred times for the empty scene), so that a small load's timings are a mean, not one sample.
// The "Work" runs time each load by its own timings alone (loading thread, time slices and
// activation), so that their objects per second leave out the fixed waits of a load; the
// "MainThread" runs time each synchronous load by its main thread's part of that work alone (the
// time slices and the activation, where the loaded objects are checked and awoken); the "CPU"
// runs time each synchronous load by the CPU time of the whole process over it, and the "WaitTurn"
// run times the sleeps alone of one turn of the queue's wait loop.
#include <benchmark/benchmark.h>
#include "bench/BenchMain.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Tools/DataBuilder/Library/DataBuilder.h"

namespace
{
// The scene sizes in objects; each root game object has one transform. The empty scene gives
// the fixed cost of a load: the preload queue's steps and their waits, with nothing to read.
constexpr int64_t kObjectCounts[] = {0, 1000, 10000, 100000};

std::string s_Folder;

std::string DataFolder(int64_t objectCount)
{
    return s_Folder + "/Data" + std::to_string(objectCount);
}

// Settings naming one scene, and the scene: root game objects, each with its transform.
bool WriteSceneContent(const std::string& content, int rootCount)
{
    if (!CreateDirectoryRecursive(core::string((content + "/Scenes").c_str())))
        return false;
    const std::string settings = R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Flat.json"]}}]})";
    std::string scene = "{\"objects\": [";
    for (int i = 0; i < rootCount; ++i)
    {
        const std::string name = "Root" + std::to_string(i);
        scene += std::string(i == 0 ? "\n" : ",\n") + "{\"id\": \"" + name + "\", \"class\": \"GameObject\", \"fields\": {\"m_Name\": \"" + name +
                 "\", \"m_IsActive\": true, \"m_Component\": [{\"component\": \"" + name + "/T\"}]}},\n{\"id\": \"" + name +
                 "/T\", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": \"" + name +
                 "\", \"m_LocalPosition\": {\"y\": " + std::to_string(i) + "}}}";
    }
    scene += "\n]}";
    return WriteBytesToFile(settings.data(), settings.size(), core::string((content + "/Settings.json").c_str())) &&
           WriteBytesToFile(scene.data(), scene.size(), core::string((content + "/Scenes/Flat.json").c_str()));
}

SceneInfo BenchSceneInfo(int64_t objectCount)
{
    SceneInfo info;
    info.path = "Scenes/Flat.json";
    info.dataFile = core::string((DataFolder(objectCount) + "/level0").c_str());
    info.sharedAssetsPath = core::string((DataFolder(objectCount) + "/sharedassets0.assets").c_str());
    info.buildIndex = 0;
    return info;
}

// The bytes of the scene's file.
int64_t SceneFileSize(int64_t objectCount)
{
    return static_cast<int64_t>(GetFileLength(BenchSceneInfo(objectCount).dataFile));
}

// Unloads the loaded scene (its roots destroyed) and lets its files go; whether it held them all.
bool ReleaseScene(VuzadScene* scene, int64_t objectCount)
{
    const bool complete = scene->GetRoots().size() == size_t(objectCount / 2);
    GetSceneManager()->UnloadScene(scene, true);
    const SceneInfo info = BenchSceneInfo(objectCount);
    GetPersistentManager()->UnloadStream(info.dataFile, true);
    GetPersistentManager()->UnloadStream(info.sharedAssetsPath, true);
    return complete;
}

// The loads of one run of a size.
int64_t LoadsPerRun(int64_t objectCount)
{
    constexpr int64_t kObjectsPerRun = 100000;
    return objectCount == 0 ? 100 : std::max<int64_t>(1, kObjectsPerRun / objectCount);
}

// The sums of the timings the run's completed loads reported.
struct TimingSums
{
    double performMs = 0.0, slicedMs = 0.0, activateMs = 0.0;
};
TimingSums s_TimingSums;
// The last completed load's own time, and its main thread's part of it.
double s_LastWorkSeconds = 0.0;
double s_LastMainThreadSeconds = 0.0;

void RecordTimings(const SceneLoadTimings& timings, const char*)
{
    s_LastWorkSeconds = (double(timings.performMs) + timings.timeSlicedMs + timings.integrateMainThreadMs) / 1000.0;
    s_LastMainThreadSeconds = (double(timings.timeSlicedMs) + timings.integrateMainThreadMs) / 1000.0;
    s_TimingSums.performMs += timings.performMs;
    s_TimingSums.slicedMs += timings.timeSlicedMs;
    s_TimingSums.activateMs += timings.integrateMainThreadMs;
}

// Rates over the run's loads, and the load's own timings as their means.
void ReportRates(benchmark::State& state, int64_t objectCount)
{
    state.SetItemsProcessed(state.iterations() * objectCount);
    state.SetBytesProcessed(state.iterations() * SceneFileSize(objectCount));
    state.counters["perform_ms"] = benchmark::Counter(s_TimingSums.performMs, benchmark::Counter::kAvgIterations);
    state.counters["sliced_ms"] = benchmark::Counter(s_TimingSums.slicedMs, benchmark::Counter::kAvgIterations);
    state.counters["activate_ms"] = benchmark::Counter(s_TimingSums.activateMs, benchmark::Counter::kAvgIterations);
}

template<bool kWorkTime>
void BM_SceneLoadAsync(benchmark::State& state)
{
    const int64_t objectCount = state.range(0);
    s_TimingSums = TimingSums();
    double largestSliceMs = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        VuzadScene* scene = nullptr;
        LoadSceneOperation* operation = GetSceneManager()->CreateSceneAndQueueLoad(BenchSceneInfo(objectCount), kLoadSceneAdditive, 0, false, &scene);
        while (!operation->IsDone())
        {
            const auto start = std::chrono::steady_clock::now();
            GetPreloadManager().UpdatePreloading();
            const std::chrono::duration<double, std::milli> slice = std::chrono::steady_clock::now() - start;
            largestSliceMs = std::max(largestSliceMs, slice.count());
            ++frames;
            if (!operation->IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        operation->Release();
        if constexpr (kWorkTime)
            state.SetIterationTime(s_LastWorkSeconds);
        state.PauseTiming();
        if (!ReleaseScene(scene, objectCount))
            state.SkipWithError("the scene did not hold every root");
        state.ResumeTiming();
    }
    state.counters["largest_slice_ms"] = largestSliceMs;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    ReportRates(state, objectCount);
}

// What a synchronous load's run is timed by: the wall clock, the load's own timings, their main
// thread's part, or the CPU time of every thread of the process over the load (the loading
// thread's included), so that the wall time a load spends waiting shows beside the CPU it takes.
enum class SyncTiming
{
    kWall,
    kWork,
    kMainThread,
    kProcessCPU,
};

double ProcessCPUSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template<SyncTiming kTiming>
void BM_SceneLoadSync(benchmark::State& state)
{
    const int64_t objectCount = state.range(0);
    s_TimingSums = TimingSums();
    for (auto _ : state)
    {
        const double cpuStart = ProcessCPUSeconds();
        VuzadScene* scene = nullptr;
        LoadSceneOperation* operation = GetSceneManager()->CreateSceneAndQueueLoad(BenchSceneInfo(objectCount), kLoadSceneAdditive, 0, true, &scene);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        operation->Release();
        if constexpr (kTiming == SyncTiming::kWork)
            state.SetIterationTime(s_LastWorkSeconds);
        else if constexpr (kTiming == SyncTiming::kMainThread)
            state.SetIterationTime(s_LastMainThreadSeconds);
        else if constexpr (kTiming == SyncTiming::kProcessCPU)
            state.SetIterationTime(ProcessCPUSeconds() - cpuStart);
        state.PauseTiming();
        if (!ReleaseScene(scene, objectCount))
            state.SkipWithError("the scene did not hold every root");
        state.ResumeTiming();
    }
    ReportRates(state, objectCount);
}

// One turn of a synchronous load's wait loop without its step: the sleeps of 10 ms, then 1 ms, as
// long as they take on this machine now. A load's wall time over this turn is the count of turns
// its waits round it up to.
void BM_SceneLoadSyncWaitTurn(benchmark::State& state)
{
    for (auto _ : state)
    {
        Thread::Sleep(0.01);
        Thread::Sleep(0.001);
    }
}
BENCHMARK(BM_SceneLoadSyncWaitTurn)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The engine the builder needs, each scene built into "<folder>/Data<object count>", and the scene
// manager with the empty start-up scene the loads join.
bool SetUp()
{
    ExecuteStaticInitializations();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    StartBuilderEngine();
    char folder[] = "/tmp/vuzad-scene-load-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    s_Folder = folder;
    for (const int64_t objectCount : kObjectCounts)
    {
        const std::string content = s_Folder + "/Content" + std::to_string(objectCount);
        if (!WriteSceneContent(content, static_cast<int>(objectCount / 2)))
            return false;
        DataBuildOptions options;
        options.contentFolder = content.c_str();
        options.outputFolder = DataFolder(objectCount).c_str();
        if (!BuildPlayerData(options))
            return false;
    }
    InitializeSceneManager();
    GetSceneManager()->GetSceneLoadTimingEvent().Register(&RecordTimings);
    GetSceneManager()->CreateEmptySceneAndActivate();
    return true;
}
}

namespace
{
// Each size with its own count of loads per run, timed by the wall clock, by the load's work, by
// its main thread's work and by the process's CPU time.
void RegisterBenchmarks()
{
    struct Family
    {
        const char* name;
        void (*function)(benchmark::State&);
        bool manualTime;
    };
    const Family families[] = {
        {"BM_SceneLoadAsync", &BM_SceneLoadAsync<false>, false},
        {"BM_SceneLoadSync", &BM_SceneLoadSync<SyncTiming::kWall>, false},
        {"BM_SceneLoadAsyncWork", &BM_SceneLoadAsync<true>, true},
        {"BM_SceneLoadSyncWork", &BM_SceneLoadSync<SyncTiming::kWork>, true},
        {"BM_SceneLoadSyncMainThread", &BM_SceneLoadSync<SyncTiming::kMainThread>, true},
        {"BM_SceneLoadSyncCPU", &BM_SceneLoadSync<SyncTiming::kProcessCPU>, true},
    };
    for (const Family& family : families)
        for (const int64_t objectCount : kObjectCounts)
        {
            benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(family.name, family.function)
                                                            ->ArgName("objects")
                                                            ->Arg(objectCount)
                                                            ->Iterations(LoadsPerRun(objectCount));
            if (family.manualTime)
                benchmark->UseManualTime();
            else
                benchmark->UseRealTime();
            benchmark->Unit(benchmark::kMillisecond);
        }
}
}

int main(int argc, char** argv)
{
    RegisterBenchmarks();
    const int result = RunBenchmarks(argc, argv, &SetUp, "The benchmark scene could not be built");
    ReleasePreloadManager();
    CleanupSceneManager();
    StopBuilderEngine();
    if (!s_Folder.empty())
        DeletePath(core::string(s_Folder.c_str()), true);
    return result;
}
