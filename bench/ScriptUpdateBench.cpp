// The per-frame Update of 10,000 script components, through the update manager's pass (one
// virtual call and the behaviour's guards per component, then the runtime's invoke) against the
// same managed calls made raw in one loop: mono_runtime_invoke, and the method's unmanaged thunk.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include <mono/metadata/object.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
// Builds one set of active game objects, then times three ways of running the same managed Update
// on them. SetUp fills s_Behaviours and s_Update before the benchmarks run. The two raw loops read
// both, while the manager benchmark goes through GetBehaviourManager and touches neither. All
// three count one item per behaviour and pass, so their rates compare directly.
constexpr int32_t kBehaviourCount = 10000;

// Holds behaviours whose managed instance SetUp has already checked, which is why the raw loops
// use GetInstance without a null test.
std::vector<MonoBehaviour*> s_Behaviours;
ScriptingMethodPtr s_Update = nullptr;

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

bool SetUp()
{
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    GetMonoManager().RebuildClassIDToScriptingClass();
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "UpdateCounter");
    MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
    // A class that was not found leaves script null as well, so this one test covers both failures
    // and the method look-up below gets a real class.
    if (script == nullptr)
        return false;
    s_Update = ScriptingClassFindMethod(klass, "Update", 0);
    for (int32_t i = 0; i < kBehaviourCount; ++i)
    {
        GameObject& gameObject = Produce<GameObject>();
        gameObject.AddComponentInternal(Produce<Transform>());
        MonoBehaviour& behaviour = Produce<MonoBehaviour>();
        behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        if (behaviour.GetInstance() == nullptr)
            return false;
        s_Behaviours.push_back(&behaviour);
    }
    // The first pass runs the start calls.
    GetBehaviourManager().Update();
    // A class without a parameterless Update fails here, before a raw loop could invoke a null
    // method.
    return s_Update != nullptr;
}

void BM_ScriptUpdate_Managers(benchmark::State& state)
{
    for (auto _ : state)
        GetBehaviourManager().Update();
    // One iteration is a full pass, so 50 iterations count as 500,000 items.
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_ScriptUpdate_RuntimeInvoke(benchmark::State& state)
{
    for (auto _ : state)
        for (MonoBehaviour* behaviour : s_Behaviours)
        {
            MonoObject* exception = nullptr;
            // Update takes no arguments, hence the null parameter array. Given an exception slot,
            // the runtime stores a managed exception there instead of raising it in native code.
            mono_runtime_invoke(reinterpret_cast<MonoMethod*>(s_Update), behaviour->GetInstance(), nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_ScriptUpdate_Thunk(benchmark::State& state)
{
    typedef void (*UpdateThunk)(MonoObject*, MonoException**);
    // Fetched once, outside the timed loop. The thunk takes the instance, then the method's
    // parameters (none here), then the exception slot; the cast hides a mismatch from the
    // compiler, so the typedef must follow the managed signature.
    UpdateThunk thunk = reinterpret_cast<UpdateThunk>(mono_method_get_unmanaged_thunk(reinterpret_cast<MonoMethod*>(s_Update)));
    for (auto _ : state)
        for (MonoBehaviour* behaviour : s_Behaviours)
        {
            MonoException* exception = nullptr;
            thunk(reinterpret_cast<MonoObject*>(behaviour->GetInstance()), &exception);
            benchmark::DoNotOptimize(exception);
        }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
}

BENCHMARK(BM_ScriptUpdate_Managers);
BENCHMARK(BM_ScriptUpdate_RuntimeInvoke);
BENCHMARK(BM_ScriptUpdate_Thunk);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the update script could not be set up.");
}
