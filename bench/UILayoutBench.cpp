// A layout pass over 5 nested levels of rows and columns with 500 leaves, through the layout
// rebuilder and the layout groups, against the same sums and placements over plain arrays. The
// managed bytes allocated by 20 passes after a warm-up are reported as the counter "bytes".
#include <benchmark/benchmark.h>
#include "Modules/UI/UIModule.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"

namespace
{
constexpr int32_t kPassesPerLoop = 1;

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("UILayoutBenchLoops", name);
}

void LayoutPass(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("LayoutPasses"), {}, kPassesPerLoop);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr bytes = ScriptingInvocation(LoopMethod("AllocatedAfterWarmUp")).Invoke(&exception);
    if (bytes != nullptr)
        state.counters["bytes"] = double(*static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}

void PlainArrays(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("PlainPasses"), {}, kPassesPerLoop);
}

bool SetUp()
{
    RegisterUILibrary();
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr || LoopMethod("LayoutPasses") == nullptr || LoopMethod("PlainPasses") == nullptr ||
        LoopMethod("AllocatedAfterWarmUp") == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation(setUp).Invoke(&exception);
    return exception == nullptr;
}
}

BENCHMARK(LayoutPass);
BENCHMARK(PlainArrays);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the nested layout could not be set up.");
}
