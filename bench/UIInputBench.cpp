// One standalone input module frame with ten touches over 200 buttons of one overlay canvas
// (raycasts, hover and press bookkeeping, navigation reads), against the frame's ten raycasts
// alone; the module frame also reports the managed bytes it allocates after the warm-up.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchLoops.h"
#include "bench/UIBenchRuntime.h"

namespace
{
constexpr int32_t kFramesPerLoop = 1;

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("UIInputBenchLoops", name);
}

void StandaloneModuleFrame(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("ModuleFrames"), {}, kFramesPerLoop);
    ScriptingInvocation bytes(LoopMethod("ModuleFrameBytes"));
    ScriptingObjectPtr answer = bytes.Invoke(nullptr);
    state.counters["allocated_bytes_per_1000_frames"] = answer != nullptr ? double(*static_cast<int64_t*>(ScriptingObjectUnbox(answer))) : -1.0;
}

void TenRaycasts(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("RaycastFrames"), {}, kFramesPerLoop);
}

bool SetUp()
{
    if (!StartUIBenchRuntime())
        return false;
    // Button presses fade their colour on the frame clock: a fresh time manager stands in the slot.
    if (GetManagerFromTable(kTimeManagerSlot) == nullptr)
        SetManagerPtrInTable(kTimeManagerSlot,
                             Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr || LoopMethod("ModuleFrames") == nullptr || LoopMethod("RaycastFrames") == nullptr ||
        LoopMethod("ModuleFrameBytes") == nullptr)
        return false;
    ScriptingInvocation invocation(setUp);
    invocation.AddInt(200);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}
}

BENCHMARK(StandaloneModuleFrame);
BENCHMARK(TenRaycasts);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the canvas's buttons could not be set up.");
}
