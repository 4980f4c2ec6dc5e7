// Time.deltaTime read from managed code 1,000 times per iteration: through the engine's internal
// call table (the Time face), through a raw call registered by hand that reads the same field,
// and as a plain managed static property. Goal: the table's call within 1.2x of the hand-registered
// one.
#include <benchmark/benchmark.h>
#include <mono/metadata/loader.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
constexpr int32_t kCallsPerLoop = 1000;

float HandDeltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

ScriptingMethodPtr LoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "TimeBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void RunLoop(benchmark::State& state, const char* loopName)
{
    ScriptingMethodPtr loop = LoopMethod(loopName);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        invocation.AddInt(kCallsPerLoop);
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void TimeDeltaTable(benchmark::State& state)
{
    RunLoop(state, "LoopTable");
}

void TimeDeltaHandRaw(benchmark::State& state)
{
    RunLoop(state, "LoopHandRaw");
}

void TimeDeltaPlainManaged(benchmark::State& state)
{
    RunLoop(state, "LoopPlain");
}

bool SetUp()
{
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    // The player's managers are not loaded here: a fresh time manager stands in the slot.
    if (GetManagerFromTable(kTimeManagerSlot) == nullptr)
        SetManagerPtrInTable(kTimeManagerSlot,
                             Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    if (GetManagerFromTable(kTimeManagerSlot) == nullptr)
        return false;
    mono_dangerous_add_raw_internal_call("ScriptingTests.TimeBenchLoops::HandDeltaTime", reinterpret_cast<const void*>(&HandDeltaTime));
    return LoopMethod("LoopTable") != nullptr && LoopMethod("LoopHandRaw") != nullptr && LoopMethod("LoopPlain") != nullptr;
}
}

BENCHMARK(TimeDeltaTable);
BENCHMARK(TimeDeltaHandRaw);
BENCHMARK(TimeDeltaPlainManaged);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime, the time manager or the time loops could not be set up.");
}
