// A typed managed event with four run-time listeners against a multicast delegate over the same
// four targets: 1,000 invocations per managed call, so the call from native code is a small share.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
// Both the argument given to the managed method and the item multiplier, so the reported rate is
// per event invocation: 10 iterations count as 10,000 items.
constexpr int32_t kInvocations = 1000;

// Null until SetUp finds the methods; the benchmarks read both pointers when they run, not when
// they are registered.
ScriptingMethodPtr s_InvokeEvent = nullptr;
ScriptingMethodPtr s_InvokeAction = nullptr;

bool SetUp()
{
    // Must come first, as the class lookup below needs the managed runtime running.
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "EventBench");
    if (klass == nullptr)
        return false;
    // The 1 matches the single integer argument that Run adds.
    s_InvokeEvent = ScriptingClassFindMethod(klass, "InvokeEvent", 1);
    s_InvokeAction = ScriptingClassFindMethod(klass, "InvokeAction", 1);
    // One missing method fails the whole set-up, since the comparison needs both.
    return s_InvokeEvent != nullptr && s_InvokeAction != nullptr;
}

void Run(benchmark::State& state, ScriptingMethodPtr method)
{
    for (auto _ : state)
    {
        // Built anew for each iteration, so its cost is timed too, spread over the 1,000
        // invocations.
        ScriptingInvocation call(method);
        call.AddInt(kInvocations);
        ScriptingExceptionPtr exception = nullptr;
        benchmark::DoNotOptimize(call.InvokeInt(&exception));
        if (exception != nullptr)
        {
            // SkipWithError does not leave the loop by itself, hence the return, which also skips
            // the item count.
            state.SkipWithError("the managed loop raised");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInvocations);
}

void BM_Events_TypedEventInvoke(benchmark::State& state)
{
    Run(state, s_InvokeEvent);
}

void BM_Events_MulticastDelegate(benchmark::State& state)
{
    Run(state, s_InvokeAction);
}
}

BENCHMARK(BM_Events_TypedEventInvoke);
BENCHMARK(BM_Events_MulticastDelegate);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the event benchmark class could not be set up.");
}
