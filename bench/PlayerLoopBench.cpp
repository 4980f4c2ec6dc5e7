// One frame of the default player loop with every step slot holding an empty function (the
// fixed-update phase run once), against the same 110 calls made directly through a flat array.
#include <benchmark/benchmark.h>
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
int s_Counter = 0;

__attribute__((noinline)) void EmptyStep()
{
    benchmark::DoNotOptimize(++s_Counter);
}

PlayerLoopStepFunction s_Flat[PlayerLoopCallbacks::kStepCount];

void SetUp()
{
    ExecuteStaticInitializations();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (int32_t i = 0; i < PlayerLoopCallbacks::kStepCount; ++i)
        callbacks.stepFunctions[i] = s_Flat[i] = &EmptyStep;
    PlayerLoop::InitializeDefault();
    PlayerLoop::GetDefaultTable()[39].loopCondition = nullptr;
}

void DefaultLoopFrame(benchmark::State& state)
{
    for (auto _ : state)
        PlayerLoop();
    state.counters["steps"] = static_cast<double>(s_Counter) / static_cast<double>(state.iterations());
    s_Counter = 0;
}
BENCHMARK(DefaultLoopFrame)->Repetitions(1);

void FlatArrayCalls(benchmark::State& state)
{
    for (auto _ : state)
    {
        PlayerLoopStepFunction* volatile steps = s_Flat;
        for (int32_t i = 0; i < PlayerLoopCallbacks::kStepCount; ++i)
            steps[i]();
    }
    state.counters["steps"] = static_cast<double>(s_Counter) / static_cast<double>(state.iterations());
    s_Counter = 0;
}
BENCHMARK(FlatArrayCalls)->Repetitions(1);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
