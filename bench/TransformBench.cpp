// Moving transforms and collecting the changed ones for one change system: the parallel job path
// (*_Jobs) against the serial path on the main thread without a job system (*_Serial), in one
// process. The transforms (10,000 or 100,000) form one hierarchy (one block, so one collection
// job), or the same count split over 64 root trees, where the collection spreads over up to 16
// jobs.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"

namespace
{
// Trees of one root with 100 children that hold the rest of the tree's share as leaves (the
// count is rounded down to a multiple of the tree count).
class Forest
{
public:
    Forest(int32_t transforms, int32_t roots)
    {
        const int32_t perTree = transforms / roots;
        for (int32_t r = 0; r < roots; ++r)
        {
            Transform& root = Make();
            int32_t made = 1;
            std::vector<Transform*> branches;
            for (int32_t b = 0; b < 100 && made < perTree; ++b, ++made)
                branches.push_back(&Link(Make(), root));
            for (size_t leaf = 0; made < perTree; ++leaf, ++made)
                Link(Make(), *branches[leaf % branches.size()]);
            root.CreateHierarchyForTree();
            m_Roots.push_back(&root);
        }
        m_System = GetTransformChangeDispatch().RegisterSystem("BenchSystem", TransformChangeDispatch::kTranslation);
        for (Transform* transform : m_All)
        {
            const TransformAccess access = transform->GetTransformAccess();
            GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_System, true);
        }
    }
    ~Forest()
    {
        GetTransformChangeDispatch().UnregisterSystem(m_System);
        for (Transform* root : m_Roots)
            root->DetachForDestroy();
        for (Transform* transform : m_All)
        {
            transform->GetChildrenInternal().clear();
            transform->SetParentInternal(nullptr);
            DestroySingleObject(transform);
        }
    }

    void MoveAll(float x)
    {
        for (Transform* transform : m_All)
            transform->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    }
    size_t GetCount() const { return m_All.size(); }
    size_t Collect() { return GetTransformChangeDispatch().GetAndClearChangedTransforms(m_System, m_Changed); }

private:
    Transform& Make()
    {
        Transform* transform =
            static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        m_All.push_back(transform);
        return *transform;
    }
    static Transform& Link(Transform& child, Transform& parent)
    {
        child.SetParentInternal(&parent);
        parent.GetChildrenInternal().push_back(&child);
        return child;
    }

    std::vector<Transform*> m_All;
    std::vector<Transform*> m_Roots;
    dynamic_array<TransformAccess> m_Changed{kMemDefault};
    int32_t m_System = -1;
};

struct JobSystemScope
{
    explicit JobSystemScope(bool enabled)
        : on(enabled)
    {
        if (on)
            InitializeJobSystem();
    }
    ~JobSystemScope()
    {
        if (!on)
            return;
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
    bool on;
};

// range(0): the number of transforms; range(1): the number of root trees.
template<bool withJobs>
void BM_MoveAndCollect(benchmark::State& state)
{
    JobSystemScope jobs(withJobs);
    Forest forest(int32_t(state.range(0)), int32_t(state.range(1)));
    float x = 1.0f;
    for (auto _ : state)
    {
        forest.MoveAll(x);
        x += 1.0f;
        benchmark::DoNotOptimize(forest.Collect());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(forest.GetCount()));
}

template<bool withJobs>
void BM_CollectChanged(benchmark::State& state)
{
    JobSystemScope jobs(withJobs);
    Forest forest(int32_t(state.range(0)), int32_t(state.range(1)));
    float x = 1.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        forest.MoveAll(x);
        x += 1.0f;
        state.ResumeTiming();
        const size_t collected = forest.Collect();
        if (collected != forest.GetCount())
            state.SkipWithError("not every moved transform was collected");
        benchmark::DoNotOptimize(collected);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(forest.GetCount()));
}

void Arguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"transforms", "roots"});
    for (int64_t transforms : {10000, 100000})
        for (int64_t roots : {1, 64})
            benchmark->Args({transforms, roots});
    benchmark->Unit(benchmark::kMicrosecond);
}

void BM_MoveAndCollect_Jobs(benchmark::State& state)
{
    BM_MoveAndCollect<true>(state);
}
void BM_MoveAndCollect_Serial(benchmark::State& state)
{
    BM_MoveAndCollect<false>(state);
}
void BM_CollectChanged_Jobs(benchmark::State& state)
{
    BM_CollectChanged<true>(state);
}
void BM_CollectChanged_Serial(benchmark::State& state)
{
    BM_CollectChanged<false>(state);
}
}

BENCHMARK(BM_MoveAndCollect_Jobs)->Apply(Arguments);
BENCHMARK(BM_MoveAndCollect_Serial)->Apply(Arguments);
BENCHMARK(BM_CollectChanged_Jobs)->Apply(Arguments);
BENCHMARK(BM_CollectChanged_Serial)->Apply(Arguments);

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    RegisterObjectModelLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
