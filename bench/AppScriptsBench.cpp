// The app's stroke and scaler: a brush stroke's AddPoint (refit, resample and the line's
// positions) at 100, 500 and 1000 points against the Bezier fit and sampling of as many points
// alone; the threaded scaler's bilinear pixels of a 2048 x 1536 page into 600 x 518 on one
// processor against all of them.
#include <benchmark/benchmark.h>
#include "Platform/Host/Host.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "VzTestPaths.h"

namespace
{
const char kBenchAssembly[] = "VuzadAppBench.dll";

ScriptingMethodPtr LoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchAssembly, "PictureBookBench", "AppBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void RunLoop(benchmark::State& state, const char* name, int32_t argument, int32_t steps)
{
    ScriptingMethodPtr loop = LoopMethod(name);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        invocation.AddInt(argument);
        invocation.AddInt(steps);
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * steps);
}

void StrokeAddPoint(benchmark::State& state)
{
    RunLoop(state, "AddPointAt", int32_t(state.range(0)), 1);
}

void BezierFitAlone(benchmark::State& state)
{
    RunLoop(state, "FitAt", int32_t(state.range(0)), 1);
}

void ScaleOnOneProcessor(benchmark::State& state)
{
    RunLoop(state, "ScaleOn", 1, 1);
}

// The host's processors, as the engine reports them to scripts.
void ScaleOnAllProcessors(benchmark::State& state)
{
    RunLoop(state, "ScaleOn", HostProcessorCount(), 1);
}

// The engine with the graphics library's classes and calls (line renderers) and a time manager
// (strokes read the time), and a scripting manager over the engine assemblies, the app and the
// loops' assembly.
bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllGraphicsLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments))
        return false;
    MonoManager* manager = new MonoManager();
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name :
         {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.ImageConversionModule.dll", "VuzadApp.dll", kBenchAssembly})
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(names.size(), 2, kMemTempAlloc);
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr ready = ScriptingInvocation(setUp).Invoke(&exception);
    return exception == nullptr && ready != nullptr && *static_cast<bool*>(ScriptingObjectUnbox(ready));
}
} // namespace

BENCHMARK(StrokeAddPoint)->Arg(100)->Arg(500)->Arg(1000);
BENCHMARK(BezierFitAlone)->Arg(100)->Arg(500)->Arg(1000);
BENCHMARK(ScaleOnOneProcessor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScaleOnAllProcessors)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "AppScriptsBench: the engine, the managed runtime or the app's assemblies did not start");
}
