// A transform's position read and written from managed code 1,000 times per iteration: through
// the Transform face (its registered raw internal calls), through raw calls registered by hand
// that do the same native work, and as a plain managed property. Goal: the face within 1.2x of
// the hand-registered calls.
#include <benchmark/benchmark.h>
#include <mono/metadata/loader.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"

namespace
{
// Enough calls per managed loop that the cost of entering the loop from native code is spread
// thin.
constexpr int32_t kCallsPerLoop = 1000;

ScriptingObjectPtr s_Transform = nullptr;
ScriptingObjectPtr s_Holder = nullptr;

// The position goes back through a pointer supplied by the caller. If the wrapper has no native
// transform, *ret is left as it was, so the caller's earlier value stands.
void HandGetPosition(ScriptingObjectPtr self, Vector3f* ret)
{
    Transform* transform = ScriptingObjectGetCachedPtr<Transform>(self);
    if (transform != nullptr)
        *ret = transform->GetPosition();
}

// The value arrives by pointer too, and a wrapper without a native transform makes the call do
// nothing.
void HandSetPosition(ScriptingObjectPtr self, Vector3f* value)
{
    Transform* transform = ScriptingObjectGetCachedPtr<Transform>(self);
    if (transform != nullptr)
        transform->SetPosition(*value);
}

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("TransformBenchLoops", name);
}

void TransformPositionFace(benchmark::State& state)
{
    // The loop is looked up once, as an argument, and not once per call measured.
    RunBenchLoop(state, LoopMethod("LoopFace"), {s_Transform}, kCallsPerLoop);
}

void TransformPositionHandRaw(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("LoopHandRaw"), {s_Transform}, kCallsPerLoop);
}

void TransformPositionPlainManaged(benchmark::State& state)
{
    // Takes the managed holder in place of the transform's wrapper, as this loop measures a
    // property with no native object behind it.
    RunBenchLoop(state, LoopMethod("LoopPlain"), {s_Holder}, kCallsPerLoop);
}

// The runtime must be up before calls are registered or objects made, and both objects must exist
// before a benchmark passes them to its loop.
bool SetUp()
{
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    // The string must match the managed declaration's namespace, class and method exactly. A raw
    // call gets no wrapper that switches the thread's GC mode, so the functions registered here
    // should stay short and not block.
    mono_dangerous_add_raw_internal_call("ScriptingTests.TransformBenchLoops::HandGetPosition", reinterpret_cast<const void*>(&HandGetPosition));
    mono_dangerous_add_raw_internal_call("ScriptingTests.TransformBenchLoops::HandSetPosition", reinterpret_cast<const void*>(&HandSetPosition));
    Transform* transform = CreateGameObjectNamed("Bench").QueryTransform();
    s_Transform = ScriptingWrapperFor(transform);
    // The holder is created by managed code, through a method called without an argument; a null
    // result fails the setup below.
    ScriptingInvocation holder(LoopMethod("NewHolder"));
    s_Holder = holder.Invoke(nullptr);
    return s_Transform != nullptr && s_Holder != nullptr && LoopMethod("LoopFace") != nullptr;
}
}

BENCHMARK(TransformPositionFace);
BENCHMARK(TransformPositionHandRaw);
BENCHMARK(TransformPositionPlainManaged);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the transform loops could not be set up.");
}
