// One frame of 1,000 animator controller playables, each the source of its own playing graph:
// 2 layers, each its own state machine of 6 states chained by bool conditions with a trigger
// back to the first state from any state, one clip per state. The director prepares the graphs
// (the controllers' state machines, layer weights and clip times) one job per graph on the job
// system's workers, at 1, 2 and 8 workers; the peer is the same graphs prepared on the main
// thread. Each row reports the allocations of the timed frames, which must be 0.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/AnimatorBenchController.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
namespace za = zezazor::animation;

constexpr int kControllerCount = 1000;
using bench_animator::Description;
using bench_animator::Hash;
using bench_animator::kClipCount;
using bench_animator::kLayerCount;
using bench_animator::kStateCount;
constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kWarmUpFrames = 120;

// The time manager's real time: one 60 Hz frame per benchmark frame.
double s_Now = 0.0;
double BenchClock()
{
    return s_Now;
}

// A clip of the given length without curves.
AnimationClip* NewClip(float length)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(&AnimationClip::GetClassTypeStatic(), &AnimationClip::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    za::ClipMuscleConstant* muscle = NewBlobRecord<za::ClipMuscleConstant>(clip->GetAllocator(), 16);
    muscle->m_Clip.Set(NewBlobRecord<za::Clip>(clip->GetAllocator(), 8));
    muscle->m_StopTime = length;
    muscle->m_LoopTime = true;
    clip->SetMuscleClip(muscle, 1);
    return clip;
}

struct Scene
{
    AnimatorController* controller = nullptr;
    std::vector<AnimatorControllerPlayable*> playables;
    uint32_t frame = 0;

    Scene()
    {
        controller = static_cast<AnimatorController*>(Object::Produce(
            &AnimatorController::GetClassTypeStatic(), &AnimatorController::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        controller->SetController(za::BuildControllerConstant(Description(), controller->GetAllocator()), 0);
        for (uint32_t c = 0; c < kClipCount; ++c)
            controller->GetClipList().push_back(PPtr<AnimationClip>(NewClip(0.5f + float(c))));
        controller->AwakeFromLoad(kAwakeFromLoadDefault);
        DirectorManager& manager = GetDirectorManager();
        for (int i = 0; i < kControllerCount; ++i)
        {
            PlayableGraph* graph = manager.CreateGraph(nullptr);
            graph->SetUpdateMode(kUpdateGameTime);
            AnimatorControllerPlayable* playable = graph->CreatePlayable<AnimatorControllerPlayable>(0);
            playable->SetAnimatorController(controller);
            AnimationPlayableOutput::Create(*graph, AnimationPlayableOutput::kAnimatorOutputName)->SetSourcePlayable(playable);
            graph->Play();
            playables.push_back(playable);
        }
        manager.ProcessCommands();
    }

    // The scripts' parameters of this frame, then the director's prepare stage.
    void Frame()
    {
        for (int i = 0; i < kControllerCount; ++i)
        {
            const uint32_t phase = frame + uint32_t(i);
            for (uint32_t b = 0; b < kStateCount; ++b)
                playables[size_t(i)]->SetBool(NextID(b), (phase + b) % 29 < 2);
            if (phase % 131 == 0)
                playables[size_t(i)]->SetTrigger(RestartID(phase & 1));
        }
        s_Now += kFrameTime;
        GetTimeManager().Update();
        DirectorManager& manager = GetDirectorManager();
        manager.SampleFrameTime();
        manager.ExecuteStage(2);
        ++frame;
    }

    static uint32_t NextID(uint32_t state)
    {
        static const std::vector<uint32_t> ids = [] {
            std::vector<uint32_t> made;
            for (uint32_t i = 0; i < kStateCount; ++i)
                made.push_back(Hash("next", i));
            return made;
        }();
        return ids[state];
    }
    static uint32_t RestartID(uint32_t layer)
    {
        static const uint32_t ids[kLayerCount] = {Hash("restart", 0), Hash("restart", 1)};
        return ids[layer];
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void UseWorkers(int32_t workers)
{
    if (JobSystemExists() && GetJobWorkerCount() == workers)
        return;
    DestroyJobQueue();
    CreateJobQueue("Job", "Worker", workers);
}

void RunFrames(benchmark::State& state)
{
    Scene& scene = TheScene();
    // Warm-up frames: every worker has run jobs and every transition path has been taken once.
    for (int i = 0; i < kWarmUpFrames; ++i)
        scene.Frame();
    allocator_test::ScopedAllocationCounter allocations;
    for (auto _ : state)
    {
        scene.Frame();
        benchmark::ClobberMemory();
    }
    // Read before the counters' own map allocates.
    const int calls = allocations.Calls();
    const std::string described = calls != 0 ? allocations.Describe() : std::string();
    state.counters["allocations"] = double(calls);
    state.counters["controllers"] = kControllerCount;
    // The state machines advanced: the first controller's base layer time.
    state.counters["layer0time"] = scene.playables[0]->GetLayerStateMachineMemory(0)->m_CurrentTime;
    if (calls != 0)
        state.SetLabel(described);
    state.SetItemsProcessed(int64_t(state.iterations()) * kControllerCount);
}

void BM_ControllerPlayablesOnWorkers(benchmark::State& state)
{
    UseWorkers(int32_t(state.range(0)));
    RunFrames(state);
}
BENCHMARK(BM_ControllerPlayablesOnWorkers)->Arg(1)->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same graphs on the main thread: each marked not thread-safe, so the director keeps them in
// the stage's main list.
void BM_ControllerPlayablesOnOneThread(benchmark::State& state)
{
    DirectorManager& manager = GetDirectorManager();
    for (AnimatorControllerPlayable* playable : TheScene().playables)
        playable->m_Graph->MarkNotThreadSafe();
    manager.ProcessCommands();
    RunFrames(state);
    for (AnimatorControllerPlayable* playable : TheScene().playables)
        playable->m_Graph->RequestThreadSafetyUpdate();
    manager.ProcessCommands();
}
BENCHMARK(BM_ControllerPlayablesOnOneThread)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// The engine's and the animation classes, the benchmark engine types, a time manager on the
// benchmark's clock and the job system.
static void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAnimationLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    // The player's managers are not loaded here: a fresh time manager stands in the slot.
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    GetTimeManager().SetRealTimeSource(&BenchClock);
    InitializeJobSystem();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
