// Finding a method of a managed class by name, as message sending does: hits of the lazy script
// cache against the runtime's own lookup by name (mono_class_get_method_from_name), over the same
// class and names in one run. Run with repetitions and random interleaving, e.g.
//   LazyScriptCacheBench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <cstdio>
#include <mono/metadata/class.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Threads/CurrentThread.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchRuntime.h"

namespace
{
// Methods the class declares itself, so that both lookups find each of them.
const char* const kMethodNames[] = {"OnText", "OnValue", "OnInt", "OnFloat", "OnNothing", "Throw", "QueueMore", "DestroyOwner"};
constexpr size_t kNameCount = sizeof(kMethodNames) / sizeof(kMethodNames[0]);

ScriptingClassPtr s_Class = nullptr;

void FindMethod_Vuzad(benchmark::State& state)
{
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(LazyScriptCache::FindMethod(s_Class, kMethodNames[next]));
        next = next + 1 == kNameCount ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void FindMethod_Mono(benchmark::State& state)
{
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mono_class_get_method_from_name(s_Class, kMethodNames[next], -1));
        next = next + 1 == kNameCount ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

bool StartRuntime()
{
    if (!StartBenchmarkManagedRuntime())
        return false;
    s_Class = LookupScriptingClass("ScriptingRuntimeTests.dll", "ScriptingTests", "MessageReceiver");
    if (s_Class == nullptr)
        return false;
    LazyScriptCache::Create();
    // Both sides find every name; the cache then holds them all.
    for (const char* name : kMethodNames)
        if (LazyScriptCache::FindMethod(s_Class, name) == nullptr || mono_class_get_method_from_name(s_Class, name, -1) == nullptr)
            return false;
    return true;
}
}

BENCHMARK(FindMethod_Vuzad);
BENCHMARK(FindMethod_Mono);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, StartRuntime, "The managed runtime or the benchmark class could not be loaded.");
}
