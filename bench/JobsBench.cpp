// The job system and the lock-free containers against well-known peers, in one run:
// - parallel-for throughput and empty-job latency against oneTBB (parallel_for, task_group);
// - AtomicQueue and AtomicStack against Boost.Lockfree's queue and stack.
// Both job systems use every processor: ours its workers plus the waiting main thread, TBB its
// default arena (which includes the calling thread).
#include <benchmark/benchmark.h>
#include <atomic>
#include <vector>
#include <boost/lockfree/queue.hpp>
#include <boost/lockfree/stack.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/JobsBenchWork.h"

namespace
{
inline void WorkRange(float* data, const tbb::blocked_range<int64_t>& range)
{
    for (int64_t i = range.begin(); i < range.end(); ++i)
        Work(data, i);
}

struct RangeJob
{
    float* data;
    JobRange* ranges;
    static void Run(void* self, unsigned range)
    {
        const RangeJob* job = static_cast<const RangeJob*>(self);
        const int64_t first = job->ranges[range].firstItem;
        const int64_t end = first + job->ranges[range].itemCount.load(std::memory_order_relaxed);
        for (int64_t i = first; i < end; ++i)
            Work(job->data, i);
    }
};

struct ItemJob
{
    float* data;
    static void Run(void* self, unsigned index) { Work(static_cast<ItemJob*>(self)->data, index); }
};

void Empty(void*) {}

// ---------------------------------------------------------------------------------------------
// Parallel-for over ranges, the way engine code splits its items.

void BM_ParallelFor_Jobs(benchmark::State& state)
{
    const int32_t items = int32_t(state.range(0));
    std::vector<float> data(size_t(items), 1.0f);
    JobRange ranges[16];
    for (auto _ : state)
    {
        const int32_t count = SplitWorkIntoJobRanges(ranges, items, 64);
        RangeJob job{data.data(), ranges};
        JobFence fence;
        ScheduleParallelForJob(fence, &RangeJob::Run, &job, count, nullptr, kJobScheduleNow);
        CompleteJobFence(fence);
    }
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * items);
}

// The same ranges on TBB: a simple partitioner splits the items in halves down to the size of
// one of our ranges, so both sides run the same number of equal pieces on the same threads.
void BM_ParallelFor_TBB(benchmark::State& state)
{
    const int64_t items = state.range(0);
    std::vector<float> data(size_t(items), 1.0f);
    JobRange ranges[16];
    SplitWorkIntoJobRanges(ranges, int32_t(items), 64);
    const int64_t grain = ranges[0].itemCount.load(std::memory_order_relaxed);
    for (auto _ : state)
        tbb::parallel_for(
            tbb::blocked_range<int64_t>(0, items, size_t(grain)),
            [&](const tbb::blocked_range<int64_t>& range) { WorkRange(data.data(), range); },
            tbb::simple_partitioner());
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * items);
}

// TBB's default: an automatic partitioner from pieces of 64 items, splitting further where
// threads run out of work (for reference; engine code splits into at most 16 ranges).
void BM_ParallelForAuto_TBB(benchmark::State& state)
{
    const int64_t items = state.range(0);
    std::vector<float> data(size_t(items), 1.0f);
    for (auto _ : state)
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, items, 64),
                          [&](const tbb::blocked_range<int64_t>& range) { WorkRange(data.data(), range); });
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * items);
}

// One job (one task) per item: the cost of scheduling itself.
void BM_ParallelForPerItem_Jobs(benchmark::State& state)
{
    const int32_t items = int32_t(state.range(0));
    std::vector<float> data(size_t(items), 1.0f);
    ItemJob job{data.data()};
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleParallelForJob(fence, &ItemJob::Run, &job, items, nullptr, kJobScheduleNow);
        CompleteJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_ParallelForPerItem_TBB(benchmark::State& state)
{
    const int64_t items = state.range(0);
    std::vector<float> data(size_t(items), 1.0f);
    for (auto _ : state)
        tbb::parallel_for(
            tbb::blocked_range<int64_t>(0, items, 1),
            [&](const tbb::blocked_range<int64_t>& range) { WorkRange(data.data(), range); },
            tbb::simple_partitioner());
    state.SetItemsProcessed(state.iterations() * items);
}

// ---------------------------------------------------------------------------------------------
// Empty-job latency: schedule one job and wait for it from the main thread.

void BM_EmptyJobLatency_Jobs(benchmark::State& state)
{
    const JobScheduleFlags flags = state.range(0) ? kJobScheduleNow : kJobScheduleQueued;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleSingleJob(fence, &Empty, nullptr, flags);
        CompleteJobFence(fence);
    }
}

void BM_EmptyJobLatency_TBB(benchmark::State& state)
{
    tbb::task_group group;
    for (auto _ : state)
    {
        group.run([] {});
        group.wait();
    }
}

// ---------------------------------------------------------------------------------------------
// Lock-free queue and stack: every thread pushes and pops in pairs, all threads at once.

AtomicQueue* s_Queue = nullptr;
boost::lockfree::queue<void*>* s_BoostQueue = nullptr;
AtomicStack* s_Stack = nullptr;
boost::lockfree::stack<void*>* s_BoostStack = nullptr;
constexpr int kNodesPerThread = 64;

void BM_Queue_AtomicQueue(benchmark::State& state)
{
    if (state.thread_index() == 0)
        s_Queue = CreateAtomicQueue(kMemThread);
    // Dequeue hands out other nodes than were enqueued; every thread keeps its count of nodes.
    std::vector<AtomicNode*> nodes;
    for (int i = 0; i < kNodesPerThread; ++i)
        nodes.push_back(static_cast<AtomicNode*>(VZ_MALLOC(kMemThread, sizeof(AtomicNode))));
    size_t next = 0;
    for (auto _ : state)
    {
        AtomicNode* node = nodes[next];
        node->data[0] = node;
        s_Queue->Enqueue(node);
        AtomicNode* out;
        while ((out = s_Queue->Dequeue()) == nullptr)
        {
        }
        nodes[next] = out;
        next = (next + 1) % kNodesPerThread;
    }
    state.SetItemsProcessed(state.iterations());
    // Every thread has left the loop: nothing touches the queue or the nodes any more.
    for (AtomicNode* node : nodes)
        VZ_FREE(kMemThread, node);
    if (state.thread_index() == 0)
        DestroyAtomicQueue(s_Queue, kMemThread);
}

void BM_Queue_BoostLockfree(benchmark::State& state)
{
    if (state.thread_index() == 0)
        s_BoostQueue = new boost::lockfree::queue<void*>(1024);
    int value = 0;
    for (auto _ : state)
    {
        s_BoostQueue->push(&value);
        void* out;
        while (!s_BoostQueue->pop(out))
        {
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        delete s_BoostQueue;
}

void BM_Stack_AtomicStack(benchmark::State& state)
{
    if (state.thread_index() == 0)
        s_Stack = CreateAtomicStack();
    std::vector<AtomicNode> nodes(kNodesPerThread);
    size_t next = 0;
    for (auto _ : state)
    {
        s_Stack->Push(&nodes[next]);
        AtomicNode* out;
        while ((out = s_Stack->Pop()) == nullptr)
        {
        }
        benchmark::DoNotOptimize(out);
        next = (next + 1) % kNodesPerThread;
    }
    state.SetItemsProcessed(state.iterations());
    // Pushes and pops came in pairs, so the stack is empty once every thread has left the loop.
    if (state.thread_index() == 0)
        DestroyAtomicStack(s_Stack);
}

void BM_Stack_BoostLockfree(benchmark::State& state)
{
    if (state.thread_index() == 0)
        s_BoostStack = new boost::lockfree::stack<void*>(1024);
    int value = 0;
    for (auto _ : state)
    {
        s_BoostStack->push(&value);
        void* out;
        while (!s_BoostStack->pop(out))
        {
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        delete s_BoostStack;
}
}

BENCHMARK(BM_ParallelFor_Jobs)->RangeMultiplier(10)->Range(1000, 1000000)->UseRealTime();
BENCHMARK(BM_ParallelFor_TBB)->RangeMultiplier(10)->Range(1000, 1000000)->UseRealTime();
BENCHMARK(BM_ParallelForAuto_TBB)->RangeMultiplier(10)->Range(1000, 1000000)->UseRealTime();
BENCHMARK(BM_ParallelForPerItem_Jobs)->Arg(1000)->Arg(10000)->UseRealTime();
BENCHMARK(BM_ParallelForPerItem_TBB)->Arg(1000)->Arg(10000)->UseRealTime();
BENCHMARK(BM_EmptyJobLatency_Jobs)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_EmptyJobLatency_TBB)->UseRealTime();
BENCHMARK(BM_Queue_AtomicQueue)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_Queue_BoostLockfree)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_Stack_AtomicStack)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_Stack_BoostLockfree)->ThreadRange(1, 8)->UseRealTime();

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    InitializeJobSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopJobSystemWorkers();
    ShutdownJobSystem();
    return 0;
}
