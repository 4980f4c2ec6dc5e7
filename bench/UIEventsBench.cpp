// The event system's raycast of one pointer over 500 graphics of one overlay canvas (the graphic
// raycaster's tests, then the merge and sort of its hits), against a linear scan of the same
// rectangles for the point.
#include <benchmark/benchmark.h>
#include "bench/BenchMain.h"
#include "bench/ManagedBenchLoops.h"
#include "bench/UIBenchRuntime.h"

namespace
{
constexpr int32_t kRaycastsPerLoop = 1;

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
    if (!StartUIBenchRuntime())
        return false;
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
