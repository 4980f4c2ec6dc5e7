// The component life cycle's per-frame and per-instantiation costs, each next to a plain peer in
// the same process:
// - the behaviour update pass over N enabled behaviours on active game objects against a loop
//   over a std::vector<Behaviour*> making the same virtual calls in the same order, and the O(1)
//   churn of leaving and rejoining the manager (SetEnabled false/true);
// - a delayed-call pass with K calls due among M calls far in the future against a
//   std::priority_queue and a std::multimap doing the same due-scan and the same object lookup
//   per call; the pass must not grow with M beyond the logarithmic re-insertion of the K
//   repeating calls;
// The peers use the standard library only, whose code does not change with NDEBUG, so they share
// the engine's translation unit.
// - CloneObject of a tree of 100 and 1000 game objects against writing the same objects once
//   with the binary write transfer alone (what the copy costs beyond serialization).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <queue>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"

namespace
{
// Joins the update manager under its queue index; Update counts its calls.
class BenchBehaviour : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(BenchBehaviour, Behaviour)
    explicit BenchBehaviour(MemLabelId label)
        : Behaviour(label)
    {
    }

    void AddToManager() override { GetBehaviourManager().Register(node, queueIndex); }
    void RemoveFromManager() override { node.Unlink(); }
    void Update() override { ++updates; }

    ManagerListNode node{this};
    int32_t queueIndex = 0;
    int64_t updates = 0;
};

// Serialized data with a reference into the cloned tree, so the copy has references to rewrite.
class BenchLink : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(BenchLink, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit BenchLink(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(weight, "m_Weight");
        transfer.Transfer(target, "m_Target");
    }

    int32_t value = 0;
    float weight = 0.0f;
    PPtr<Object> target;
};

VZ_DEFINE_OBJECT_CLASS(BenchBehaviour)
VZ_DEFINE_OBJECT_CLASS(BenchLink)
VZ_IMPLEMENT_OBJECT_SERIALIZE(BenchLink)

void BenchBehaviour::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BenchBehaviour>(row, false));
}

void BenchLink::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BenchLink>(row, false));
}

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

template<typename T>
T& AddComponent(GameObject& gameObject)
{
    T& component = Produce<T>();
    gameObject.AddComponentInternal(component);
    return component;
}

// An active game object with a transform, under parent when given.
GameObject& NewGameObject(GameObject* parent)
{
    GameObject& gameObject = Produce<GameObject>();
    gameObject.SetName("Bench");
    AddComponent<Transform>(gameObject);
    if (parent != nullptr)
        gameObject.QueryTransform()->SetParent(parent->QueryTransform(), false);
    gameObject.Activate();
    return gameObject;
}

// Live allocations of every allocator the memory manager lists.
int64_t LiveAllocationCount()
{
    MemoryManager& manager = GetMemoryManager();
    int64_t count = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        if (BaseAllocator* allocator = manager.GetAllocatorAtIndex(i))
            count += allocator->GetNumberOfAllocations();
    return count;
}

// ------------------------------------------------------------------------------------------
// Behaviour update pass

constexpr int32_t kQueueIndices[] = {-100, 0, 100, 1000};

// N root game objects, each with a transform and one enabled behaviour, the behaviours spread
// over the queue indices in turn.
class BehaviourField
{
public:
    explicit BehaviourField(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GameObject& gameObject = NewGameObject(nullptr);
            BenchBehaviour& behaviour = Produce<BenchBehaviour>();
            behaviour.queueIndex = kQueueIndices[size_t(i) % std::size(kQueueIndices)];
            gameObject.AddComponentInternal(behaviour);
            m_GameObjects.push_back(&gameObject);
            m_Behaviours.push_back(&behaviour);
        }
        // The first pass merges the added lists into the main lists.
        GetBehaviourManager().Update();
        for (BenchBehaviour* behaviour : m_Behaviours)
            behaviour->updates = 0;
    }
    ~BehaviourField()
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectNow(gameObject);
    }

    const std::vector<BenchBehaviour*>& GetBehaviours() const { return m_Behaviours; }
    // The behaviours in the order a pass calls them: by queue index, then by registration.
    std::vector<Behaviour*> GetBehavioursInPassOrder() const
    {
        std::vector<BenchBehaviour*> ordered = m_Behaviours;
        std::stable_sort(
            ordered.begin(), ordered.end(), [](const BenchBehaviour* a, const BenchBehaviour* b) { return a->queueIndex < b->queueIndex; });
        return std::vector<Behaviour*>(ordered.begin(), ordered.end());
    }
    // Every behaviour was updated exactly passes times and is registered.
    bool EachUpdated(int64_t passes) const
    {
        for (BenchBehaviour* behaviour : m_Behaviours)
            if (behaviour->updates != passes || !behaviour->IsRegistered())
                return false;
        return true;
    }

private:
    std::vector<GameObject*> m_GameObjects;
    std::vector<BenchBehaviour*> m_Behaviours;
};

// One BehaviourManager::Update pass (merge, temporary-memory scope, the intrusive lists of every
// queue index) over N behaviours.
void BM_BehaviourPass_Vuzad(benchmark::State& state)
{
    BehaviourField field(int32_t(state.range(0)));
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    if (!field.EachUpdated(int64_t(state.iterations())))
        state.SkipWithError("a behaviour was not updated once per pass");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Peer: the same virtual Update call on the same behaviours, in the same order, through a plain
// pointer vector.
void BM_BehaviourPass_Vector(benchmark::State& state)
{
    BehaviourField field(int32_t(state.range(0)));
    const std::vector<Behaviour*> behaviours = field.GetBehavioursInPassOrder();
    for (auto _ : state)
    {
        for (Behaviour* behaviour : behaviours)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    if (!field.EachUpdated(int64_t(state.iterations())))
        state.SkipWithError("a behaviour was not updated once per pass");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Unregistration and registration of every behaviour (SetEnabled false, then true): O(1) each,
// so the time per item stays flat over N (until the objects outgrow the caches). netAllocs is the
// change in live allocations over the run (the allocators count live blocks only, so an
// allocation freed within the run would not show).
void BM_BehaviourEnableChurn(benchmark::State& state)
{
    BehaviourField field(int32_t(state.range(0)));
    const std::vector<BenchBehaviour*>& behaviours = field.GetBehaviours();
    const int64_t allocationsBefore = LiveAllocationCount();
    for (auto _ : state)
    {
        for (BenchBehaviour* behaviour : behaviours)
        {
            behaviour->SetEnabled(false);
            behaviour->SetEnabled(true);
        }
        benchmark::ClobberMemory();
    }
    state.counters["netAllocs"] = double(LiveAllocationCount() - allocationsBefore);
    if (!field.EachUpdated(0))
        state.SkipWithError("a behaviour did not end registered");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

void BehaviourCounts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("behaviours")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

// ------------------------------------------------------------------------------------------
// Delayed calls

typedef DelayedCallManager::PendingCall PendingCall;

constexpr int32_t kDueMode = DelayedCallManager::kDelayedDynamicFrameRate;
// One frame on a dyadic step, so every clock value and due time is exact and each repeating call
// falls due again on the next frame.
constexpr double kFrameStep = 1.0 / 128.0;
constexpr float kFarDelay = 1.0e6f;

double s_RealTime = 0.0;
double BenchClock()
{
    return s_RealTime;
}

int64_t s_CallsRun = 0;
bool CountCall(Object*, void*)
{
    ++s_CallsRun;
    return true;
}

// A time manager and a delayed-call manager installed in their slots, an object the calls are
// bound to, and the clock.
class DelayedCallScope
{
public:
    DelayedCallScope()
        : m_PreviousTime(GetManagerFromTable(kTimeManagerSlot))
        , m_PreviousCalls(GetManagerFromTable(kDelayedCallManagerSlot))
        , m_Time(Produce<TimeManager>())
        , m_Calls(Produce<DelayedCallManager>())
        , m_Target(Produce<GameObject>())
    {
        SetManagerPtrInTable(kTimeManagerSlot, &m_Time);
        SetManagerPtrInTable(kDelayedCallManagerSlot, &m_Calls);
        s_RealTime = 10.0;
        m_Time.SetRealTimeSource(&BenchClock);
        m_Time.ResetTime(true);
        m_Time.Update();
        m_Time.Update();
    }
    ~DelayedCallScope()
    {
        DestroySingleObject(&m_Calls);
        DestroySingleObject(&m_Time);
        DestroyObjectNow(&m_Target);
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        SetManagerPtrInTable(kDelayedCallManagerSlot, m_PreviousCalls);
    }

    void NextFrame()
    {
        s_RealTime += kFrameStep;
        m_Time.Update();
    }
    DelayedCallManager& GetCalls() { return m_Calls; }
    InstanceID GetTargetID() const { return m_Target.GetInstanceID(); }
    // A call bound to the target, due at time and repeating every repeatRate seconds (0: once).
    PendingCall MakeEntry(double time, float repeatRate) const
    {
        PendingCall entry{};
        entry.time = time;
        entry.frame = -1;
        entry.repeatRate = repeatRate;
        entry.repeat = repeatRate != 0.0f;
        entry.call = &CountCall;
        entry.objectInstanceID = m_Target.GetInstanceID();
        entry.mode = kDueMode;
        return entry;
    }
    double Now() const { return m_Time.GetCurTime(); }

private:
    Object* m_PreviousTime;
    Object* m_PreviousCalls;
    TimeManager& m_Time;
    DelayedCallManager& m_Calls;
    GameObject& m_Target;
};

// range(0) = K calls due every frame (repeating each frame), range(1) = M calls due in about
// 11.6 days. Only the pass is timed (manual time): the frame step before it is not.
template<typename Pass>
void RunDelayedPasses(benchmark::State& state, DelayedCallScope& scope, Pass&& pass)
{
    s_CallsRun = 0;
    for (auto _ : state)
    {
        scope.NextFrame();
        const auto start = std::chrono::steady_clock::now();
        pass(scope.Now());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (s_CallsRun != int64_t(state.iterations()) * state.range(0))
        state.SkipWithError("not every due call ran once per pass");
    state.SetItemsProcessed(s_CallsRun);
}

// DelayedCallManager::Update: the due-scan from the earliest entry, each due call looked up by
// instance ID, run and re-armed.
void BM_DelayedCallPass_Vuzad(benchmark::State& state)
{
    DelayedCallScope scope;
    DelayedCallManager& calls = scope.GetCalls();
    for (int64_t i = 0; i < state.range(1); ++i)
        calls.ScheduleCall(&CountCall, scope.GetTargetID(), nullptr, nullptr, kDueMode, kFarDelay + float(i % 1000), 0.0f);
    for (int64_t i = 0; i < state.range(0); ++i)
        calls.ScheduleCall(&CountCall, scope.GetTargetID(), nullptr, nullptr, kDueMode, float(kFrameStep), float(kFrameStep));
    RunDelayedPasses(state, scope, [&](double) { calls.Update(kDueMode); });
    if (calls.GetPendingCallCount() != size_t(state.range(0) + state.range(1)))
        state.SkipWithError("entries were lost");
}

struct LaterFirst
{
    bool operator()(const PendingCall& a, const PendingCall& b) const { return a.time > b.time; }
};

// Peer: a binary heap of the same entries; due entries are popped, their object looked up by
// instance ID as the manager does, called and pushed back.
void BM_DelayedCallPass_PriorityQueue(benchmark::State& state)
{
    DelayedCallScope scope;
    std::priority_queue<PendingCall, std::vector<PendingCall>, LaterFirst> queue;
    const double now = scope.Now();
    for (int64_t i = 0; i < state.range(1); ++i)
        queue.push(scope.MakeEntry(now + double(kFarDelay + float(i % 1000)), 0.0f));
    for (int64_t i = 0; i < state.range(0); ++i)
        queue.push(scope.MakeEntry(now + kFrameStep, float(kFrameStep)));
    RunDelayedPasses(state, scope, [&](double time) {
        while (!queue.empty() && queue.top().time <= time)
        {
            PendingCall entry = queue.top();
            queue.pop();
            entry.call(FindRegisteredObject(entry.objectInstanceID), entry.userData);
            entry.time += entry.repeatRate;
            queue.push(entry);
        }
    });
}

// Peer: an ordered multimap keyed by due time; due entries are erased, their object looked up,
// called and re-inserted (one node allocation each).
void BM_DelayedCallPass_Multimap(benchmark::State& state)
{
    DelayedCallScope scope;
    std::multimap<double, PendingCall> entries;
    const double now = scope.Now();
    for (int64_t i = 0; i < state.range(1); ++i)
    {
        const PendingCall entry = scope.MakeEntry(now + double(kFarDelay + float(i % 1000)), 0.0f);
        entries.emplace(entry.time, entry);
    }
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        const PendingCall entry = scope.MakeEntry(now + kFrameStep, float(kFrameStep));
        entries.emplace(entry.time, entry);
    }
    RunDelayedPasses(state, scope, [&](double time) {
        auto it = entries.begin();
        while (it != entries.end() && it->first <= time)
        {
            PendingCall entry = it->second;
            it = entries.erase(it);
            entry.call(FindRegisteredObject(entry.objectInstanceID), entry.userData);
            entry.time += entry.repeatRate;
            entries.emplace(entry.time, entry);
        }
    });
}

void DelayedCounts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"due", "future"});
    for (int64_t future : {0, 1000, 100000, 1000000})
        benchmark->Args({16, future});
    benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
}

// ------------------------------------------------------------------------------------------
// Cloning

// A tree of count game objects, each with a transform, a behaviour and a link to its parent's
// transform (the root's to itself); each node has up to four children.
class CloneSource
{
public:
    explicit CloneSource(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GameObject* parent = i == 0 ? nullptr : m_GameObjects[size_t(i - 1) / 4];
            GameObject& gameObject = NewGameObject(parent);
            AddComponent<BenchBehaviour>(gameObject);
            BenchLink& link = AddComponent<BenchLink>(gameObject);
            link.value = i;
            link.weight = float(i) * 0.5f;
            link.target = (parent != nullptr ? parent : &gameObject)->QueryTransform();
            m_GameObjects.push_back(&gameObject);
        }
    }
    ~CloneSource() { DestroyObjectNow(m_GameObjects.front()); }

    GameObject& GetRoot() { return *m_GameObjects.front(); }
    // Every object of the tree: each game object followed by its components.
    std::vector<Object*> GetObjects() const
    {
        std::vector<Object*> objects;
        for (GameObject* gameObject : m_GameObjects)
        {
            objects.push_back(gameObject);
            for (const ComponentPair& pair : gameObject->GetComponentPairs())
                objects.push_back(pair.component);
        }
        return objects;
    }

private:
    std::vector<GameObject*> m_GameObjects;
};

// CloneObject of the root: production, the transform block copy, the write, read and reference
// rewrite of every component, the renaming and the awakening. The clone is destroyed untimed.
void BM_CloneObjectTree(benchmark::State& state)
{
    CloneSource source(int32_t(state.range(0)));
    for (auto _ : state)
    {
        Object* clone = CloneObject(source.GetRoot());
        state.PauseTiming();
        if (clone == nullptr || static_cast<GameObject*>(clone)->QueryTransform()->CountTransformsInSubtree() != int32_t(state.range(0)))
            state.SkipWithError("the clone is not a copy of the whole tree");
        DestroyObjectNow(clone);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Peer: every object of the same tree written once with the binary write transfer, through one
// set of memory blocks as the copy uses; bytesWritten is the size of one such write.
void BM_BinaryWriteTree(benchmark::State& state)
{
    CloneSource source(int32_t(state.range(0)));
    const std::vector<Object*> objects = source.GetObjects();
    size_t written = 0;
    for (auto _ : state)
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        written = 0;
        for (Object* object : objects)
        {
            BinaryWriteTransfer write(kNoTransferInstructionFlags);
            write.GetCachedWriter().Open(&sink);
            object->VirtualRedirectTransfer(write);
            write.GetCachedWriter().Close();
            written += sink.GetLength();
        }
        benchmark::DoNotOptimize(written);
    }
    state.counters["bytesWritten"] = double(written);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void TreeSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("transforms")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
}
}

BENCHMARK(BM_BehaviourPass_Vuzad)->Apply(BehaviourCounts);
BENCHMARK(BM_BehaviourPass_Vector)->Apply(BehaviourCounts);
BENCHMARK(BM_BehaviourEnableChurn)->Apply(BehaviourCounts);
BENCHMARK(BM_DelayedCallPass_Vuzad)->Apply(DelayedCounts);
BENCHMARK(BM_DelayedCallPass_PriorityQueue)->Apply(DelayedCounts);
BENCHMARK(BM_DelayedCallPass_Multimap)->Apply(DelayedCounts);
BENCHMARK(BM_CloneObjectTree)->Apply(TreeSizes);
BENCHMARK(BM_BinaryWriteTree)->Apply(TreeSizes);

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    BenchBehaviour::RegisterClass({"Bench", "BenchBehaviour", 1999900101, ""});
    BenchLink::RegisterClass({"Bench", "BenchLink", 1999900102, ""});
    InitializeBenchEngineTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
