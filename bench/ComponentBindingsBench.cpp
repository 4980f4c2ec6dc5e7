// The component's transform getter and its fast component lookup, each called from a C# loop in
// one run three ways: through the internal-call table (the rows are registered raw), the same
// native functions registered raw by hand, and a plain managed call returning a cached reference.
// The table's calls should stay within 1.2 times the hand-registered ones. The typed component
// query runs beside them against the query by runtime type and the raw fast path: it should stay
// within 1.2 times the raw fast path and beat the query by runtime type.
#include <benchmark/benchmark.h>
#include <mono/metadata/loader.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
constexpr int32_t kCallsPerLoop = 1000;

ScriptingObjectPtr s_Component = nullptr;

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

void RunLoop(benchmark::State& state, const char* loopName)
{
    ScriptingMethodPtr loop = LookupScriptingMethod(kBenchmarkTestAssembly, "ScriptingTests", "ComponentBenchmarks", loopName);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        invocation.AddObject(s_Component);
        invocation.AddInt(kCallsPerLoop);
        if (invocation.InvokeInt(nullptr) != kCallsPerLoop)
        {
            state.SkipWithError("the loop did not find the transform on every call");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_ComponentTransform_Table(benchmark::State& state)
{
    RunLoop(state, "TransformTable");
}

void BM_ComponentTransform_RawByHand(benchmark::State& state)
{
    RunLoop(state, "TransformRaw");
}

void BM_ComponentTransform_PlainManaged(benchmark::State& state)
{
    RunLoop(state, "TransformPlain");
}

void BM_GetComponentFastPath_Table(benchmark::State& state)
{
    RunLoop(state, "FastPathTable");
}

void BM_GetComponentFastPath_RawByHand(benchmark::State& state)
{
    RunLoop(state, "FastPathRaw");
}

void BM_GetComponentTyped(benchmark::State& state)
{
    RunLoop(state, "TypedQuery");
}

void BM_GetComponentByType(benchmark::State& state)
{
    RunLoop(state, "ByTypeQuery");
}

bool SetUp()
{
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    GetMonoManager().RebuildClassIDToScriptingClass();
    mono_dangerous_add_raw_internal_call("ScriptingTests.ComponentBenchmarks::RawTransform", reinterpret_cast<const void*>(&Component_get_transform));
    mono_dangerous_add_raw_internal_call("ScriptingTests.ComponentBenchmarks::RawFastPath",
                                         reinterpret_cast<const void*>(&Component_GetComponentFastPath));
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "InvokeTarget");
    MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
    if (script == nullptr)
        return false;
    GameObject& gameObject = Produce<GameObject>();
    gameObject.AddComponentInternal(Produce<Transform>());
    MonoBehaviour& behaviour = Produce<MonoBehaviour>();
    behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
    gameObject.AddComponentInternal(behaviour);
    s_Component = behaviour.GetInstance();
    return s_Component != nullptr;
}
}

BENCHMARK(BM_ComponentTransform_Table);
BENCHMARK(BM_ComponentTransform_RawByHand);
BENCHMARK(BM_ComponentTransform_PlainManaged);
BENCHMARK(BM_GetComponentFastPath_Table);
BENCHMARK(BM_GetComponentFastPath_RawByHand);
BENCHMARK(BM_GetComponentTyped);
BENCHMARK(BM_GetComponentByType);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the benchmark script could not be set up.");
}
