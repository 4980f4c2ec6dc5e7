// The two crossings between native and managed code, each measured the engine's way and raw in
// one run: an internal call made from a C# loop (registered through the engine's table, and
// registered raw, without the runtime's thread-state transition), and a native call into a
// managed method (through ScriptingInvocation, and through the runtime's unmanaged thunk).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Threads/CurrentThread.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchRuntime.h"

namespace
{
const char* const kTestAssembly = "ScriptingRuntimeTests.dll";
constexpr int32_t kCallsPerLoop = 1000;

int32_t Add(int32_t a, int32_t b)
{
    return a + b;
}

ScriptingMethodPtr BenchmarkMethod(const char* name)
{
    return LookupScriptingMethod(kTestAssembly, "ScriptingTests", "Benchmarks", name);
}

void RunLoop(benchmark::State& state, const char* loopName)
{
    ScriptingMethodPtr loop = BenchmarkMethod(loopName);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        invocation.AddInt(kCallsPerLoop);
        benchmark::DoNotOptimize(invocation.InvokeInt(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void InternalCallRegistered(benchmark::State& state)
{
    RunLoop(state, "LoopRegistered");
}

void InternalCallRaw(benchmark::State& state)
{
    RunLoop(state, "LoopRaw");
}

void InvokeThroughScriptingInvocation(benchmark::State& state)
{
    ScriptingMethodPtr empty = BenchmarkMethod("Empty");
    int32_t value = 0;
    for (auto _ : state)
    {
        ScriptingInvocation invocation(empty);
        invocation.AddInt(value);
        value = invocation.InvokeInt(nullptr) + 1;
    }
    benchmark::DoNotOptimize(value);
    state.SetItemsProcessed(state.iterations());
}

void InvokeThroughUnmanagedThunk(benchmark::State& state)
{
    typedef int32_t (*EmptyThunk)(int32_t, MonoException**);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(BenchmarkMethod("Empty")));
    int32_t value = 0;
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        value = thunk(value, &exception) + 1;
    }
    benchmark::DoNotOptimize(value);
    state.SetItemsProcessed(state.iterations());
}

bool StartRuntime()
{
    ScriptingRegisterInternalCall("ScriptingTests.Benchmarks::RegisteredAdd", reinterpret_cast<const void*>(&Add));
    if (!StartBenchmarkManagedRuntime())
        return false;
    // Raw calls bypass the engine's table; registered before the loop that calls it is compiled.
    mono_dangerous_add_raw_internal_call("ScriptingTests.Benchmarks::RawAdd", reinterpret_cast<const void*>(&Add));
    return BenchmarkMethod("LoopRaw") != nullptr;
}
}

BENCHMARK(InternalCallRegistered);
BENCHMARK(InternalCallRaw);
BENCHMARK(InvokeThroughScriptingInvocation);
BENCHMARK(InvokeThroughUnmanagedThunk);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, StartRuntime, "The managed runtime or the benchmark assembly could not be loaded.");
}
