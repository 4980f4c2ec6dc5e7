// 1,000 running value tweens of the tween engine, each on one of the thirty-two easing curves in
// turn: one frame is one behaviour update pass (every tween's update hook runs its apply step
// through its bound curve, hands the value to its table, looks up its update callback and
// advances its fraction). The peer is a plain C# loop that evaluates the same 1,000 curves once.
// One run times both, frame by frame, and reports their ratio.
#include <benchmark/benchmark.h>
#include <chrono>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
constexpr int32_t kTweenCount = 1000;
const char kBenchAssembly[] = "VuzadSamplesBench.dll";

ScriptingMethodPtr LoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchAssembly, "VuzadSamplesBench", "TweenBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void TweenFrameAgainstPlainLoop(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    ScriptingMethodPtr plain = LoopMethod("PlainLoop");
    Clock::duration tweens{}, loops{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        GetBehaviourManager().Update();
        const Clock::time_point framed = Clock::now();
        benchmark::DoNotOptimize(ScriptingInvocation(plain).Invoke(nullptr));
        loops += Clock::now() - framed;
        tweens += framed - start;
    }
    const double frames = double(state.iterations());
    state.counters["tween_frame_us"] = std::chrono::duration<double, std::micro>(tweens).count() / frames;
    state.counters["plain_loop_us"] = std::chrono::duration<double, std::micro>(loops).count() / frames;
    state.counters["ratio"] = std::chrono::duration<double>(tweens).count() / std::chrono::duration<double>(loops).count();
    state.SetItemsProcessed(state.iterations() * kTweenCount);
}

// The engine with a time manager (the tweens read the frame time) and the managed runtime over
// the tween engine and the loops' assembly; the tweens launched, and begun by the first update
// pass (their start hooks).
bool SetUp()
{
    if (!StartBenchmarkEngineAndManagedRuntime({"VuzadEngine.AudioModule.dll", "VuzadEngine.PhysicsModule.dll", "VuzadSamples.dll", kBenchAssembly}))
        return false;
    GetMonoManager().RebuildClassIDToScriptingClass();
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    ScriptingMethodPtr running = LoopMethod("RunningCount");
    if (setUp == nullptr || running == nullptr || LoopMethod("PlainLoop") == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation launch(setUp);
    launch.AddInt(kTweenCount);
    ScriptingObjectPtr ready = launch.Invoke(&exception);
    if (exception != nullptr || ready == nullptr || !*static_cast<bool*>(ScriptingObjectUnbox(ready)))
        return false;
    GetBehaviourManager().Update();
    ScriptingObjectPtr count = ScriptingInvocation(running).Invoke(&exception);
    return exception == nullptr && count != nullptr && *static_cast<int32_t*>(ScriptingObjectUnbox(count)) == kTweenCount;
}
} // namespace

BENCHMARK(TweenFrameAgainstPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "TweenEngineBench: the engine, the managed runtime or the tweens did not start");
}
