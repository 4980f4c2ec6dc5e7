// One frame of the Animator frame update for 100 and 1,000 Animators, each on a game object of its
// own with a child "Body" whose position its clips animate, playing the 2-layer, 6-state benchmark
// controller: the director's animation stages (state machines, the evaluate part, the write part).
// The project's rows run the Animators' jobs on 2 and 8 workers; the peer is the same frame on one
// thread (no job system, every job inline on the main thread). A further pair shows that
// invisible CullAll Animators (no renderer below them) cost about nothing once they have been
// evaluated after binding: 1,000 of them against a frame without Animators.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/AnimatorBenchController.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
using bench_animator::Hash;
using bench_animator::kClipCount;
using bench_animator::kStateCount;

constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kWarmUpFrames = 60;

double s_Now = 0.0;
double BenchClock()
{
    return s_Now;
}

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(&T::GetClassTypeStatic(), &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

GameObject& NewGameObject(const char* name, Transform* parent)
{
    GameObject& gameObject = Produce<GameObject>();
    gameObject.SetName(name);
    Transform& transform = Produce<Transform>();
    gameObject.AddComponentInternal(transform);
    if (parent != nullptr)
        transform.SetParent(parent);
    gameObject.Activate();
    return gameObject;
}

// A looping clip of the body's position, a different path for each clip index.
AnimationClip* NewBodyClip(uint32_t index)
{
    AnimationClip* clip = &Produce<AnimationClip>();
    Vector3Curve curve;
    const float length = 0.5f + float(index);
    for (float time : {0.0f, length})
    {
        Vector3Keyframe key(time, Vector3f(time, float(index), -time));
        key.inSlope = key.outSlope = Vector3f(1.0f, 0.0f, -1.0f);
        curve.AddKey(key);
    }
    clip->AddPositionCurve(curve, core::string("Body"));
    clip->m_AnimationClipSettings.m_LoopTime = true;
    clip->BuildMuscleClip();
    return clip;
}

class Scene
{
public:
    Scene(int count, int32_t culling)
    {
        m_Controller = &Produce<AnimatorController>();
        m_Controller->SetName("Bench");
        m_Controller->SetController(zezazor::animation::BuildControllerConstant(bench_animator::Description(), m_Controller->GetAllocator()), 0);
        for (uint32_t c = 0; c < kClipCount; ++c)
            m_Controller->GetClipList().push_back(PPtr<AnimationClip>(NewBodyClip(c)));
        m_Controller->AwakeFromLoad(kAwakeFromLoadDefault);
        for (int i = 0; i < count; ++i)
        {
            GameObject& root = NewGameObject("Animated", nullptr);
            NewGameObject("Body", root.QueryTransform());
            Animator* animator = static_cast<Animator*>(AddComponent(root, Animator::GetClassTypeStatic()));
            animator->SetCullingMode(culling);
            animator->SetRuntimeAnimatorController(m_Controller);
            m_Roots.push_back(&root);
            m_Animators.push_back(animator);
        }
        GetDirectorManager().ProcessCommands();
        for (int i = 0; i < kWarmUpFrames; ++i)
            Frame();
    }
    ~Scene()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        GetDirectorManager().ProcessCommands();
        dynamic_array<PPtr<AnimationClip>> clips(m_Controller->GetClipList(), kMemTempAlloc);
        DestroyObjectNow(m_Controller);
        for (const PPtr<AnimationClip>& clip : clips)
            DestroyObjectNow(clip.Get());
    }

    // The scripts' parameters of this frame (unless left out), then the frame's director steps.
    void Frame(bool setParameters = true)
    {
        for (size_t i = 0; setParameters && i < m_Animators.size(); ++i)
        {
            const uint32_t phase = m_Frame + uint32_t(i);
            for (uint32_t b = 0; b < kStateCount; ++b)
                m_Animators[i]->SetBool(int32_t(Hash("next", b)), (phase + b) % 29 < 2);
        }
        s_Now += kFrameTime;
        GetTimeManager().Update();
        DirectorManager& manager = GetDirectorManager();
        manager.SampleFrameTime();
        manager.ExecuteStage(3);
        manager.ExecuteStage(4);
        ++m_Frame;
    }

    // The stage callbacks alone, on every Animator's own output (no director steps).
    void UpdateOnly()
    {
        AnimationOutputList outputs(kMemTempAlloc);
        for (Animator* animator : m_Animators)
            outputs.push_back(animator->GetOutput());
        PrepareStageCallback(outputs);
        ProcessStageCallback(outputs);
    }

    float BodyX() const { return m_Roots.empty() ? 0.0f : m_Roots[0]->QueryTransform()->GetChild(0)->GetLocalPosition().x; }

private:
    AnimatorController* m_Controller = nullptr;
    std::vector<GameObject*> m_Roots;
    std::vector<Animator*> m_Animators;
    uint32_t m_Frame = 0;
};

// 0 workers: no job system, one thread.
void UseWorkers(int32_t workers)
{
    if (JobSystemExists())
        DestroyJobQueue();
    if (workers > 0)
        CreateJobQueue("Job", "Worker", workers);
}

void RunFrames(benchmark::State& state, int count, int32_t culling, int32_t workers, bool setParameters = true)
{
    UseWorkers(workers);
    Scene scene(count, culling);
    for (auto _ : state)
    {
        scene.Frame(setParameters);
        benchmark::ClobberMemory();
    }
    state.counters["animators"] = count;
    state.counters["bodyX"] = scene.BodyX();
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_AnimatorsOnWorkers(benchmark::State& state)
{
    RunFrames(state, int(state.range(0)), Animator::kCullNone, int32_t(state.range(1)));
}
BENCHMARK(BM_AnimatorsOnWorkers)->Args({100, 2})->Args({100, 8})->Args({1000, 2})->Args({1000, 8})->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_AnimatorsOnOneThread(benchmark::State& state)
{
    RunFrames(state, int(state.range(0)), Animator::kCullNone, 0);
}
BENCHMARK(BM_AnimatorsOnOneThread)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Whole frames of invisible CullAll Animators whose parameters no script sets: what the
// Animators themselves cost, against their binding check and job collection alone below.
void BM_InvisibleCullAllAnimators(benchmark::State& state)
{
    RunFrames(state, int(state.range(0)), Animator::kCullAll, 8, false);
}
BENCHMARK(BM_InvisibleCullAllAnimators)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The frame update's own share of the culled Animators: the two stage callbacks without the
// director's traversal of their (paused) graphs.
void BM_InvisibleCullAllAnimatorUpdate(benchmark::State& state)
{
    UseWorkers(8);
    Scene scene(int(state.range(0)), Animator::kCullAll);
    for (auto _ : state)
    {
        scene.UpdateOnly();
        benchmark::ClobberMemory();
    }
    state.counters["animators"] = double(state.range(0));
}
BENCHMARK(BM_InvisibleCullAllAnimatorUpdate)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutAnimators(benchmark::State& state)
{
    RunFrames(state, 0, Animator::kCullNone, 8);
}
BENCHMARK(BM_FrameWithoutAnimators)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// The engine's and the animation classes, the benchmark engine types and a time manager on the
// benchmark's clock; the player is playing, so the Animators' graphs play.
static void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAnimationLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    GetTimeManager().SetRealTimeSource(&BenchClock);
    SetIsWorldPlaying(true);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
