// One frame of the Animator frame update for 100 and 1,000 Animators, each on a game object of its
// own with a child "Body" whose position its clips animate, playing the 2-layer, 6-state benchmark
// controller: the director's animation stages (state machines, the evaluate part, the write part).
// The project's rows run the Animators' jobs on 2 and 8 workers; the peer is the same frame on one
// thread (no job system, every job inline on the main thread). A further pair shows that
// invisible CullAll Animators (no renderer below them) cost about nothing once they have been
// evaluated after binding: 1,000 of them against a frame without Animators. The floor is the
// same frame's work written plainly on one thread: the scripts' parameters, both layers' state
// machines (the bool chain and the restart trigger, cross-fades over a quarter of the source
// state, interruption by the source state), the clips' position curves at the looped state
// times, the cross-fade and additive layer blends, and the write of each Body's position.
#include <benchmark/benchmark.h>
#include <cmath>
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
        for (uint32_t b = 0; b < kStateCount; ++b)
            m_NextIDs[b] = int32_t(Hash("next", b));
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
                m_Animators[i]->SetBool(m_NextIDs[b], (phase + b) % 29 < 2);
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
    // The parameters' ids, hashed once as scripts keep them.
    int32_t m_NextIDs[kStateCount] = {};
    uint32_t m_Frame = 0;
};

// The floor: the benchmark controller's frame written plainly over the same Body transforms.
class PlainFloor
{
public:
    struct Key
    {
        float time;
        Vector3f value;
        Vector3f slope;
    };
    struct Clip
    {
        Key keys[2];
        float length;
    };
    struct Layer
    {
        uint32_t state = 0;
        uint32_t next = 0;
        float time = 0.0f;     // the current state's normalised time
        float nextTime = 0.0f; // the destination's normalised time in a cross-fade
        float fade = 0.0f;     // the cross-fade's progress, 0 to 1
        float fadeLength = 0.0f;
        bool fading = false;
    };
    struct Animated
    {
        Transform* body = nullptr;
        Vector3f defaults;
        bool next[kStateCount] = {};
        bool restart[bench_animator::kLayerCount] = {};
        Layer layers[bench_animator::kLayerCount];
    };

    explicit PlainFloor(int count)
    {
        for (uint32_t c = 0; c < kClipCount; ++c)
        {
            const float length = 0.5f + float(c);
            Clip& clip = m_Clips[c];
            clip.length = length;
            clip.keys[0] = {0.0f, Vector3f(0.0f, float(c), 0.0f), Vector3f(1.0f, 0.0f, -1.0f)};
            clip.keys[1] = {length, Vector3f(length, float(c), -length), Vector3f(1.0f, 0.0f, -1.0f)};
        }
        for (int i = 0; i < count; ++i)
        {
            GameObject& root = NewGameObject("Animated", nullptr);
            NewGameObject("Body", root.QueryTransform());
            m_Roots.push_back(&root);
            Animated& animated = m_Animated.emplace_back();
            animated.body = root.QueryTransform()->GetChild(0);
            animated.defaults = animated.body->GetLocalPosition();
        }
        for (int i = 0; i < kWarmUpFrames; ++i)
            Frame();
    }
    ~PlainFloor()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
    }

    void Frame()
    {
        for (size_t i = 0; i < m_Animated.size(); ++i)
        {
            const uint32_t phase = m_Frame + uint32_t(i);
            for (uint32_t b = 0; b < kStateCount; ++b)
                m_Animated[i].next[b] = (phase + b) % 29 < 2;
        }
        const float dt = float(kFrameTime);
        for (Animated& animated : m_Animated)
        {
            Vector3f values[bench_animator::kLayerCount];
            for (uint32_t l = 0; l < bench_animator::kLayerCount; ++l)
                values[l] = UpdateLayer(animated, l, dt);
            // Layer 0 overrides, layer 1 adds its difference from the defaults.
            const Vector3f position = values[0] + (values[1] - animated.defaults);
            animated.body->SetLocalPosition(position);
        }
        ++m_Frame;
    }

    float BodyX() const { return m_Animated.empty() ? 0.0f : m_Animated[0].body->GetLocalPosition().x; }

private:
    const Clip& ClipOf(uint32_t layer, uint32_t state) const { return m_Clips[(state + layer) % kClipCount]; }

    static Vector3f EvaluateLooped(const Clip& clip, float normalizedTime)
    {
        const float t = (normalizedTime - std::floor(normalizedTime)) * clip.length;
        const Key& a = clip.keys[0];
        const Key& b = clip.keys[1];
        const float span = b.time - a.time;
        const float u = (t - a.time) / span;
        const float u2 = u * u;
        const float u3 = u2 * u;
        const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
        const float h10 = u3 - 2.0f * u2 + u;
        const float h01 = -2.0f * u3 + 3.0f * u2;
        const float h11 = u3 - u2;
        return a.value * h00 + a.slope * (h10 * span) + b.value * h01 + b.slope * (h11 * span);
    }

    Vector3f UpdateLayer(Animated& animated, uint32_t l, float dt)
    {
        Layer& layer = animated.layers[l];
        // Transitions: the restart trigger from any state, else the current state's bool (also
        // during a cross-fade, which the source state may interrupt).
        uint32_t destination = kStateCount;
        float duration = 0.0f;
        if (animated.restart[l])
        {
            animated.restart[l] = false;
            destination = 0;
            duration = 0.1f;
        }
        else if (animated.next[layer.state] && !(layer.fading && layer.next == (layer.state + 1) % kStateCount))
        {
            destination = (layer.state + 1) % kStateCount;
            duration = 0.25f;
        }
        if (destination != kStateCount)
        {
            layer.next = destination;
            layer.nextTime = 0.0f;
            layer.fade = 0.0f;
            layer.fadeLength = duration * ClipOf(l, layer.state).length;
            layer.fading = true;
        }
        const Clip& current = ClipOf(l, layer.state);
        layer.time += dt / current.length;
        if (layer.fading)
        {
            layer.nextTime += dt / ClipOf(l, layer.next).length;
            layer.fade += dt / layer.fadeLength;
            if (layer.fade >= 1.0f)
            {
                layer.state = layer.next;
                layer.time = layer.nextTime;
                layer.fading = false;
            }
        }
        Vector3f value = EvaluateLooped(ClipOf(l, layer.state), layer.time);
        if (layer.fading)
            value = value + (EvaluateLooped(ClipOf(l, layer.next), layer.nextTime) - value) * layer.fade;
        return value;
    }

    Clip m_Clips[kClipCount];
    std::vector<GameObject*> m_Roots;
    std::vector<Animated> m_Animated;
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

// The floor of the one-thread rows: the same work written plainly, on one thread.
void BM_PlainLoopFloor(benchmark::State& state)
{
    UseWorkers(0);
    PlainFloor floor(int(state.range(0)));
    for (auto _ : state)
    {
        floor.Frame();
        benchmark::ClobberMemory();
    }
    state.counters["animators"] = double(state.range(0));
    state.counters["bodyX"] = floor.BodyX();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainLoopFloor)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
