// A raycast from C#: Physics.Raycast with its hit, called from a managed loop over one box
// collider in the default scene (PhysicsRaycast_Script), against the native scene query the call
// ends in, over the same scene and ray (PhysicsRaycast_Native). Items: raycasts.
#include <benchmark/benchmark.h>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchRuntime.h"

namespace
{
// Measures 1,000 raycasts per iteration by two routes, one managed method call that loops inside
// and one native loop, so the difference is the cost of going through C#. SetUp has to run first:
// it registers the engine parts, starts the managed runtime and makes the box that both routes
// hit. Each benchmark compares its hit count with this constant and stops with an error on a miss,
// so a reported time covers only rays that hit.
constexpr int32_t kCallsPerLoop = 1000;

void PhysicsRaycast_Script(benchmark::State& state)
{
    // Looked up once, outside the timed loop; the assembly is one of the two that SetUp passes to
    // the managed runtime.
    ScriptingMethodPtr loop = LookupScriptingMethod("PhysicsBindingChecks.dll", "ScriptingTests", "PhysicsBenchmarks", "RaycastLoop");
    for (auto _ : state)
    {
        // A new invocation with its one argument is built every iteration, so its cost is timed
        // too, spread over 1,000 raycasts.
        ScriptingInvocation invocation(loop);
        invocation.AddInt(kCallsPerLoop);
        if (invocation.InvokeInt(nullptr) != kCallsPerLoop)
        {
            state.SkipWithError("a raycast from the loop missed the box");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(PhysicsRaycast_Script);

void PhysicsRaycast_Native(benchmark::State& state)
{
    const PhysicsSceneHandle scene = PhysicsManager::GetDefaultPhysicsSceneHandle();
    // From z = -5 along +z with the length of 10 used below, the ray ends at z = 5 and crosses the
    // origin halfway.
    const Ray ray(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f));
    for (auto _ : state)
    {
        int32_t hits = 0;
        for (int32_t i = 0; i < kCallsPerLoop; ++i)
        {
            RaycastHit hit;
            // The mask has every bit set except bit 2, so colliders on layer 2 are ignored.
            hits += PhysicsQuery::Raycast(scene, ray, hit, ~(1 << 2), kQueryTriggerInteractionUseGlobal, 10.0f) ? 1 : 0;
            // Nothing else reads hit, so this keeps the compiler from discarding the work of
            // filling it.
            benchmark::DoNotOptimize(hit);
        }
        if (hits != kCallsPerLoop)
        {
            state.SkipWithError("a native raycast missed the box");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(PhysicsRaycast_Native);

bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterPhysicsLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    SetManagerPtrInTable(kPhysicsManagerSlot,
                         Object::Produce(nullptr, &PhysicsManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    InitializePhysicsModule(nullptr);
    if (!StartBenchmarkManagedRuntime({"VuzadEngine.PhysicsModule.dll", "PhysicsBindingChecks.dll"}))
        return false;
    GetMonoManager().RebuildClassIDToScriptingClass();
    const char* const components[] = {"Transform", "BoxCollider", nullptr};
    CreateGameObjectWithComponents("Wall", components);
    // SetUp succeeds only if the benchmarks' own ray finds the box, so a broken scene shows up
    // before anything is timed.
    RaycastHit hit;
    return PhysicsQuery::Raycast(PhysicsManager::GetDefaultPhysicsSceneHandle(),
                                 Ray(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f)),
                                 hit,
                                 ~(1 << 2),
                                 kQueryTriggerInteractionUseGlobal,
                                 10.0f);
}
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The physics scene, the managed runtime or the benchmark loop could not be set up.");
}
