// The canvas update registry's frame: 1,000 elements at three depths queued for layout and for
// graphics, then the update (depth sort, three layout stages, the clippers, two graphic stages),
// against the same work over plain lists without duplicate tests: add, sort by depth, walk the
// stages, clear.
#include <benchmark/benchmark.h>
#include "Modules/UI/UIModule.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"

namespace
{
constexpr int32_t kFramesPerLoop = 1;

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("UIRegistryBenchLoops", name);
}

void RegistryUpdate(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("RegistryFrames"), {}, kFramesPerLoop);
}

void PlainListSortAndWalk(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("PlainListFrames"), {}, kFramesPerLoop);
}

bool SetUp()
{
    RegisterUILibrary();
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr || LoopMethod("RegistryFrames") == nullptr || LoopMethod("PlainListFrames") == nullptr)
        return false;
    ScriptingInvocation invocation(setUp);
    invocation.AddInt(1000);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}
}

BENCHMARK(RegistryUpdate);
BENCHMARK(PlainListSortAndWalk);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the registry's elements could not be set up.");
}
