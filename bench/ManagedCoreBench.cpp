// The managed core's hot value paths, 1,000 steps per iteration from managed code: engine-object
// equality and the null test against the same loop over plain references, and quaternion and
// vector products against the same arithmetic with the class library's System.Numerics types.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Scripting/Scripting.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"

namespace
{
constexpr int32_t kStepsPerLoop = 1000;

ScriptingObjectPtr s_First = nullptr;
ScriptingObjectPtr s_Second = nullptr;

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("CoreBenchLoops", name);
}

void EngineObjectEquality(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("EngineEquality"), {s_First, s_Second}, kStepsPerLoop);
}

void PlainReferenceEquality(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("PlainEquality"), {}, kStepsPerLoop);
}

void EngineVectorQuaternionProducts(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("EngineProducts"), {}, kStepsPerLoop);
}

void NumericsVectorQuaternionProducts(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("NumericsProducts"), {}, kStepsPerLoop);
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
