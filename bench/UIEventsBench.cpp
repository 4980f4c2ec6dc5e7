// The event system's raycast of one pointer over 500 graphics of one overlay canvas (the graphic
// raycaster's tests, then the merge and sort of its hits), against a linear scan of the same
// rectangles for the point.
#include <benchmark/benchmark.h>
#include "Modules/UI/UIModule.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/CameraTestNatives.h"
#include "Runtime/Scripting/UIEventNativesTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"

namespace
{
constexpr int32_t kRaycastsPerLoop = 1;

class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("UIEventBenchLoops", name);
}

void RaycastAllGraphics(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("RaycastFrames"), {}, kRaycastsPerLoop);
}

void LinearRectScan(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("RectScanFrames"), {}, kRaycastsPerLoop);
}

bool SetUp()
{
    RegisterUILibrary();
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    SetScreenManager(new BenchScreen());
    // The UI module's assembly gives canvases their wrappers; the requirements of script classes
    // (the raycaster's canvas) are the runtime's.
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.UIModule.dll", kBenchmarkTestAssembly})
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(names.size(), 2, kMemTempAlloc);
    GetMonoManager().SetAssemblies(names, types);
    GetMonoManager().LoadAssemblies();
    GetMonoManager().RebuildClassIDToScriptingClass();
    SetScriptComponentServices(&GetMonoScriptComponentServices());
    UIGraphicNativesTest::RegisterTextureRows();
    RegisterCameraTestNatives();
    UIEventNativesTest::RegisterEventNatives();
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr || LoopMethod("RaycastFrames") == nullptr || LoopMethod("RectScanFrames") == nullptr)
        return false;
    ScriptingInvocation invocation(setUp);
    invocation.AddInt(500);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}
}

BENCHMARK(RaycastAllGraphics);
BENCHMARK(LinearRectScan);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the canvas's graphics could not be set up.");
}
