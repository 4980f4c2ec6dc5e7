#pragma once
// Timing a managed loop of the test assembly: one call per iteration with the loop's objects and
// its step count, the steps counted as items.
#include <initializer_list>
#include <benchmark/benchmark.h>
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "bench/ManagedBenchRuntime.h"

// The static method of ScriptingTests.<className>, or null.
inline ScriptingMethodPtr BenchLoopMethod(const char* className, const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

inline void RunBenchLoop(benchmark::State& state, ScriptingMethodPtr loop, std::initializer_list<ScriptingObjectPtr> objects, int32_t steps)
{
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        for (ScriptingObjectPtr object : objects)
            invocation.AddObject(object);
        invocation.AddInt(steps);
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
