// Moving transforms and collecting the changed ones for one change system: the parallel job path
// (*_Jobs) against the serial path on the main thread without a job system (*_Serial), in one
// process. The transforms (10,000 or 100,000) form one hierarchy (one block, so one collection
// job), or the same count split over 64 root trees, where the collection spreads over up to 16
// jobs. BM_CollectChanged_WakeFloor is the same collection without a job system: the same walk
// over the same blocks in the same ranges (at most 16), on bare threads that sleep between two
// collections and are woken from a futex, as the job queue's idle workers are.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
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
    int32_t GetSystem() const { return m_System; }
    // The trees' blocks, one per root.
    std::vector<TransformHierarchy*> GetBlocks() const
    {
        std::vector<TransformHierarchy*> blocks;
        for (Transform* root : m_Roots)
            blocks.push_back(root->GetTransformAccessNoSync().hierarchy);
        return blocks;
    }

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

// The main thread and hardware_concurrency - 1 bare threads (the job queue's worker count) claim
// the ranges of a run from one counter. Between two runs the threads poll a few times, yielding,
// and then sleep on a futex. The main thread runs the first range itself and wants the threads
// for the others woken, at most one each: it wakes one sleeper, and the first thread to wake
// wakes the rest with one call, the cheapest way to get a sleeping pool going.
class SleepingRangePool
{
public:
    static constexpr int32_t kPollsBeforeSleep = 10;

    template<typename RunRange>
    explicit SleepingRangePool(RunRange runRange)
        : m_RunRange(runRange)
    {
        const int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
        for (int32_t t = 1; t < threads; ++t)
            m_Pool.emplace_back([this] { Work(); });
    }
    ~SleepingRangePool()
    {
        m_Stop.store(true, std::memory_order_relaxed);
        m_Generation.fetch_add(1, std::memory_order_acq_rel);
        Futex(FUTEX_WAKE_PRIVATE, 0x7FFFFFFF);
        for (std::thread& thread : m_Pool)
            thread.join();
    }

    // Ranges 0 .. ranges - 1 once each; returns when all have run.
    void Run(int32_t ranges)
    {
        m_Ranges.store(ranges, std::memory_order_relaxed);
        m_DoneRanges.store(0, std::memory_order_relaxed);
        // Range 0 is this thread's, so that a woken thread does not take it from under the one
        // whose cache holds the data.
        m_NextRange.store(1, std::memory_order_release);
        m_ToWake.store(std::min(int32_t(m_Pool.size()), ranges - 1), std::memory_order_relaxed);
        m_Generation.fetch_add(1, std::memory_order_acq_rel);
        if (ranges > 1 && m_Sleepers.load(std::memory_order_acquire) != 0)
            Futex(FUTEX_WAKE_PRIVATE, 1);
        m_RunRange(0);
        m_DoneRanges.fetch_add(1, std::memory_order_acq_rel);
        RunRanges();
        while (m_DoneRanges.load(std::memory_order_acquire) != ranges)
            Thread::YieldProcessor();
    }

private:
    long Futex(int operation, uint32_t value)
    {
        return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_Generation), operation, value, nullptr, nullptr, 0);
    }
    void RunRanges()
    {
        int32_t range;
        while ((range = m_NextRange.fetch_add(1, std::memory_order_acq_rel)) < m_Ranges.load(std::memory_order_relaxed))
        {
            m_RunRange(range);
            m_DoneRanges.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    void Work()
    {
        uint32_t seen = 0;
        while (!m_Stop.load(std::memory_order_relaxed))
        {
            uint32_t now = m_Generation.load(std::memory_order_acquire);
            for (int32_t poll = 0; now == seen && poll < kPollsBeforeSleep; ++poll)
            {
                Thread::Yield();
                now = m_Generation.load(std::memory_order_acquire);
            }
            if (now == seen)
            {
                m_Sleepers.fetch_add(1, std::memory_order_acq_rel);
                Futex(FUTEX_WAIT_PRIVATE, seen);
                m_Sleepers.fetch_sub(1, std::memory_order_acq_rel);
                const int32_t wanted = m_ToWake.exchange(0, std::memory_order_acq_rel);
                if (wanted > 1)
                    Futex(FUTEX_WAKE_PRIVATE, uint32_t(wanted - 1));
                continue;
            }
            seen = now;
            RunRanges();
        }
    }

    std::function<void(int32_t)> m_RunRange;
    std::atomic<int32_t> m_Ranges{0};
    alignas(64) std::atomic<uint32_t> m_Generation{0};
    alignas(64) std::atomic<int32_t> m_Sleepers{0};
    std::atomic<int32_t> m_ToWake{0};
    alignas(64) std::atomic<int32_t> m_NextRange{0};
    alignas(64) std::atomic<int32_t> m_DoneRanges{0};
    alignas(64) std::atomic<bool> m_Stop{false};
    std::vector<std::thread> m_Pool;
};

// A batch's reservation and copy, out of line as the collection's callback is (a copy of a size
// known here would be inlined as a string move, slower for this size).
__attribute__((noinline)) void FlushBatch(const TransformAccess* batch, int32_t& batched, TransformAccess* output, std::atomic<size_t>& reserved)
{
    std::memcpy(static_cast<void*>(output + reserved.fetch_add(size_t(batched))), batch, sizeof(TransformAccess) * size_t(batched));
    batched = 0;
}

// The collection of one range of blocks, written out: for each used slot along the links whose
// changed bits meet the system, clear them and append the access to a batch of 32; each batch
// reserves its room in the output by a fetch-and-add on the shared counter and is copied there.
// The walk guesses that the next slot follows (checked against the link), so that it does not
// wait for each link's load.
void CollectBlocks(TransformHierarchy* const* blocks, int32_t count, uint64_t system, TransformAccess* output, std::atomic<size_t>& reserved)
{
    TransformAccess batch[TransformChangeDispatch::kBatchSize];
    int32_t batched = 0;
    for (int32_t b = 0; b < count; ++b)
    {
        TransformHierarchy& block = *blocks[b];
        if ((block.changedSystems & system) == 0)
            continue;
        // In locals: the stores below could alias the block's fields.
        uint64_t* const systemChanged = block.systemChanged;
        const int32_t* const nextIndices = block.nextIndices;
        for (int32_t slot = 0; slot != -1;)
        {
            const int32_t next = nextIndices[slot];
            const uint64_t changed = systemChanged[slot];
            if ((changed & system) != 0)
            {
                systemChanged[slot] = changed & ~system;
                batch[batched].hierarchy = &block;
                batch[batched].index = uint32_t(slot);
                if (++batched == TransformChangeDispatch::kBatchSize)
                    FlushBatch(batch, batched, output, reserved);
            }
            if (next == slot + 1) [[likely]]
            {
                int32_t guess = slot + 1;
                asm("" : "+r"(guess));
                slot = guess;
            }
            else
                slot = next;
        }
        block.changedSystems &= ~system;
    }
    if (batched != 0)
        FlushBatch(batch, batched, output, reserved);
}

// The blocks split as the collection splits them into jobs: at most 16 ranges, at least one block
// each.
void BM_CollectChanged_WakeFloor(benchmark::State& state)
{
    Forest forest(int32_t(state.range(0)), int32_t(state.range(1)));
    const std::vector<TransformHierarchy*> blocks = forest.GetBlocks();
    const uint64_t system = uint64_t(1) << forest.GetSystem();
    const int32_t blockCount = int32_t(blocks.size());
    const int32_t ranges = std::min(blockCount, 16);
    std::vector<TransformAccess> output;
    alignas(64) std::atomic<size_t> reserved{0};
    SleepingRangePool pool([&](int32_t range) {
        const int32_t first = int32_t(int64_t(range) * blockCount / ranges);
        const int32_t end = int32_t(int64_t(range + 1) * blockCount / ranges);
        CollectBlocks(blocks.data() + first, end - first, system, output.data(), reserved);
    });
    float x = 1.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        forest.MoveAll(x);
        x += 1.0f;
        state.ResumeTiming();
        // The output is sized to every changed block's transforms.
        size_t bound = 0;
        for (TransformHierarchy* block : blocks)
            if ((block->changedSystems & system) != 0)
                bound += block->deepChildCount[0];
        output.resize(bound);
        reserved.store(0, std::memory_order_relaxed);
        pool.Run(ranges);
        if (reserved.load() != forest.GetCount())
            state.SkipWithError("not every moved transform was collected");
        benchmark::DoNotOptimize(output.data());
    }
    // The blocks are still in the change queue, their bits cleared: the engine's collection takes
    // them off before the forest goes.
    forest.Collect();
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
BENCHMARK(BM_CollectChanged_WakeFloor)->Apply(Arguments);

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
