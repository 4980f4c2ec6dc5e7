// The managed core's hot value paths, 1,000 steps per iteration from managed code: engine-object
// equality and the null test against the same loop over plain references, and quaternion and
// vector products against the same arithmetic with the class library's System.Numerics types.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
constexpr int32_t kStepsPerLoop = 1000;

ScriptingObjectPtr s_First = nullptr;
ScriptingObjectPtr s_Second = nullptr;

ScriptingMethodPtr LoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "CoreBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void RunLoop(benchmark::State& state, const char* loopName, bool withObjects)
{
    ScriptingMethodPtr loop = LoopMethod(loopName);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        if (withObjects)
        {
            invocation.AddObject(s_First);
            invocation.AddObject(s_Second);
        }
        invocation.AddInt(kStepsPerLoop);
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerLoop);
}

void EngineObjectEquality(benchmark::State& state)
{
    RunLoop(state, "EngineEquality", true);
}

void PlainReferenceEquality(benchmark::State& state)
{
    RunLoop(state, "PlainEquality", false);
}

void EngineVectorQuaternionProducts(benchmark::State& state)
{
    RunLoop(state, "EngineProducts", false);
}

void NumericsVectorQuaternionProducts(benchmark::State& state)
{
    RunLoop(state, "NumericsProducts", false);
}

bool SetUp()
{
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    s_First = ScriptingWrapperFor(&CreateGameObjectNamed("First"));
    s_Second = ScriptingWrapperFor(&CreateGameObjectNamed("Second"));
    return s_First != nullptr && s_Second != nullptr && LoopMethod("EngineEquality") != nullptr && LoopMethod("NumericsProducts") != nullptr;
}
}

BENCHMARK(EngineObjectEquality);
BENCHMARK(PlainReferenceEquality);
BENCHMARK(EngineVectorQuaternionProducts);
BENCHMARK(NumericsVectorQuaternionProducts);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the core loops could not be set up.");
}
