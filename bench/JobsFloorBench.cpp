// What the job system's hand-overs cost on this machine at the least, measured with bare threads:
// - a cache-line ping-pong between two spinning threads (one-way cost = half the round trip);
// - a futex wake with nobody asleep (the price of a semaphore signal that enters the kernel), a
//   wake-up round trip between two sleeping threads, and the wake of a thread that has slept for
//   a while (the waker's cost and the time until the sleeper runs);
// - the hand-over a shared scheduled-group queue and shared record free lists require when the
//   scheduling thread runs the job itself and a spinning thread retires the queue entry, with one
//   such thread and with as many as the job queue has workers;
// - a parallel-for of the benchmark's work split over bare spinning std::threads (the split the
//   job system makes, without any scheduling), and the same work on one thread;
// - batches reserving room in one output array through one shared counter, as the transform
//   change collection does, on those threads and on one thread.
// Each is a floor for the matching JobsBench path.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <linux/futex.h>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"
#include "bench/JobsBenchWork.h"

namespace
{
struct alignas(64) PaddedWord
{
    std::atomic<uint32_t> value{0};
};

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, nullptr, nullptr, 0);
}

// A partner thread that runs body(stop) until the benchmark ends.
class Partner
{
public:
    template<typename Body>
    explicit Partner(Body body)
        : m_Thread([this, body] { body(m_Stop); })
    {
    }
    ~Partner()
    {
        m_Stop.store(true, std::memory_order_relaxed);
        m_Thread.join();
    }

private:
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// ---------------------------------------------------------------------------------------------
// Cache-line hand-over: the main thread writes a line the partner spins on, the partner answers
// on another line. One iteration is a round trip of two transfers.

void BM_CacheLinePingPong(benchmark::State& state)
{
    PaddedWord ping;
    PaddedWord pong;
    {
        Partner partner([&](std::atomic<bool>& stop) {
            uint32_t seen = 0;
            while (!stop.load(std::memory_order_relaxed))
            {
                const uint32_t value = ping.value.load(std::memory_order_acquire);
                if (value == seen)
                {
                    Thread::YieldProcessor();
                    continue;
                }
                seen = value;
                pong.value.store(value, std::memory_order_release);
            }
        });
        uint32_t i = 0;
        for (auto _ : state)
        {
            ping.value.store(++i, std::memory_order_release);
            while (pong.value.load(std::memory_order_acquire) != i)
            {
            }
        }
    }
    state.counters["one_way_ns"] = benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same with the partner answering by an atomic read-modify-write on the line it was pinged
// on, as a job's completion does on the group it was handed.
void BM_CacheLinePingPongRmw(benchmark::State& state)
{
    PaddedWord word;
    {
        Partner partner([&](std::atomic<bool>& stop) {
            while (!stop.load(std::memory_order_relaxed))
            {
                uint32_t value = word.value.load(std::memory_order_acquire);
                if ((value & 1) == 0)
                {
                    Thread::YieldProcessor();
                    continue;
                }
                word.value.compare_exchange_strong(value, value + 1, std::memory_order_acq_rel);
            }
        });
        for (auto _ : state)
        {
            const uint32_t odd = word.value.fetch_add(1, std::memory_order_acq_rel) + 1;
            while (word.value.load(std::memory_order_acquire) == odd)
            {
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The kernel's part of a semaphore.

void BM_FutexWakeNobodyWaiting(benchmark::State& state)
{
    std::atomic<uint32_t> word{0};
    for (auto _ : state)
        benchmark::DoNotOptimize(Futex(&word, FUTEX_WAKE_PRIVATE, 1));
}

// A partner thread that sleeps on a futex word until woken, answers on a word of the main
// thread's (waking a main thread that sleeps on it, when asked to) and sleeps again.
class FutexPartner
{
public:
    explicit FutexPartner(bool wakesMain)
        : m_Thread([this, wakesMain] { Run(wakesMain); })
    {
    }
    ~FutexPartner()
    {
        m_Done.store(true, std::memory_order_relaxed);
        Wake();
        m_Thread.join();
    }
    void Wake()
    {
        m_ToPartner.value.store(1, std::memory_order_release);
        Futex(&m_ToPartner.value, FUTEX_WAKE_PRIVATE, 1);
    }
    void SpinForAnswer()
    {
        while (m_ToMain.value.exchange(0, std::memory_order_acquire) == 0)
            Thread::YieldProcessor();
    }
    void SleepForAnswer()
    {
        while (m_ToMain.value.exchange(0, std::memory_order_acquire) == 0)
            Futex(&m_ToMain.value, FUTEX_WAIT_PRIVATE, 0);
    }

private:
    void Run(bool wakesMain)
    {
        for (;;)
        {
            while (m_ToPartner.value.exchange(0, std::memory_order_acquire) == 0)
                Futex(&m_ToPartner.value, FUTEX_WAIT_PRIVATE, 0);
            if (m_Done.load(std::memory_order_relaxed))
                return;
            m_ToMain.value.store(1, std::memory_order_release);
            if (wakesMain)
                Futex(&m_ToMain.value, FUTEX_WAKE_PRIVATE, 1);
        }
    }

    PaddedWord m_ToPartner;
    PaddedWord m_ToMain;
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

// The main thread wakes a partner sleeping on a futex and sleeps until the partner wakes it back.
void BM_FutexWakeUpRoundTrip(benchmark::State& state)
{
    FutexPartner partner(true);
    for (auto _ : state)
    {
        partner.Wake();
        partner.SleepForAnswer();
    }
}

// A partner that has slept for a while (the main thread busy on its own for 150 µs, as between
// two bursts of jobs) is woken. Timed: the wake call alone, on the waking thread; the counter
// "answer_us" is the time until the partner runs and answers.
void BM_FutexWakeAfterIdle(benchmark::State& state)
{
    FutexPartner partner(false);
    double answer = 0;
    for (auto _ : state)
    {
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(150);
        while (std::chrono::steady_clock::now() < busyUntil)
            Thread::YieldProcessor();
        const auto start = std::chrono::steady_clock::now();
        partner.Wake();
        const auto woken = std::chrono::steady_clock::now();
        partner.SpinForAnswer();
        answer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(woken - start).count());
    }
    state.counters["answer_us"] = answer * 1e6 / double(state.iterations());
}

// ---------------------------------------------------------------------------------------------
// The least a queued single job needs when the scheduling thread also runs it: a record popped
// from a shared free list, its entry enqueued on the shared queue and a counter word it shares
// with the thread that retires the entry; a spinning partner dequeues the entry, drops its
// reference on the counter and pushes the record back. No job function, no fence, no wake-up.

struct alignas(64) Record
{
    AtomicNode node;
    std::atomic<uint32_t> references{0};
};

// range(0) = 1 adds the wake-up a scheduled group requires: the scheduling thread adds a unit to
// a counter the partners spin on, and a partner takes one before it dequeues (a semaphore whose
// waiters never sleep, the cheapest form).
void RunSharedQueueHandOver(benchmark::State& state, int32_t partnerCount)
{
    const bool wakes = state.range(0) != 0;
    PaddedWord units;
    AtomicStack* freeList = CreateAtomicStack();
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    std::vector<Record> records(64);
    // Dequeue hands back other nodes than were enqueued; the queue's own nodes travel with them.
    std::vector<AtomicNode*> nodes;
    for (Record& record : records)
    {
        AtomicNode* node = static_cast<AtomicNode*>(VZ_MALLOC(kMemThread, sizeof(AtomicNode)));
        node->data[0] = &record;
        record.node.data[0] = node;
        freeList->Push(&record.node);
    }
    {
        const auto retire = [&](std::atomic<bool>& stop) {
            while (!stop.load(std::memory_order_relaxed))
            {
                if (wakes)
                {
                    uint32_t available = units.value.load(std::memory_order_relaxed);
                    if (available == 0 || !units.value.compare_exchange_weak(available, available - 1, std::memory_order_acquire))
                    {
                        Thread::YieldProcessor();
                        continue;
                    }
                }
                AtomicNode* node;
                while ((node = queue->Dequeue()) == nullptr && !stop.load(std::memory_order_relaxed))
                    Thread::YieldProcessor();
                if (node == nullptr)
                    break;
                Record* record = static_cast<Record*>(node->data[0]);
                record->node.data[0] = node;
                if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    freeList->Push(&record->node);
            }
        };
        std::vector<std::unique_ptr<Partner>> partners;
        for (int32_t i = 0; i < partnerCount; ++i)
            partners.push_back(std::make_unique<Partner>(retire));
        for (auto _ : state)
        {
            AtomicNode* popped;
            while ((popped = freeList->Pop()) == nullptr)
            {
            }
            Record* record = reinterpret_cast<Record*>(popped);
            AtomicNode* node = static_cast<AtomicNode*>(record->node.data[0]);
            node->data[0] = record;
            // One reference for the queue entry, one for the "job" this thread runs at once.
            record->references.store(2, std::memory_order_relaxed);
            queue->Enqueue(node);
            if (wakes)
                units.value.fetch_add(1, std::memory_order_release);
            if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
                freeList->Push(&record->node);
        }
        // Let the partners retire what is queued before they stop.
        while (!queue->IsEmpty())
        {
        }
    }
    while (AtomicNode* popped = freeList->Pop())
        VZ_FREE(kMemThread, reinterpret_cast<Record*>(popped)->node.data[0]);
    DestroyAtomicQueue(queue, kMemThread);
    DestroyAtomicStack(freeList);
}

void BM_SharedQueueHandOver(benchmark::State& state)
{
    RunSharedQueueHandOver(state, 1);
}

// The same with as many partners as the job queue has workers (one per processor but the
// scheduling thread's): each of them takes units and retires entries, as every active worker
// dequeues the scheduled groups.
void BM_SharedQueueHandOverAllWorkers(benchmark::State& state)
{
    RunSharedQueueHandOver(state, int32_t(std::max(2u, std::thread::hardware_concurrency())) - 1);
}

// ---------------------------------------------------------------------------------------------
// Work over 16 ranges without a scheduler, taken by the main thread and hardware_concurrency - 1
// bare threads that spin between calls and claim ranges from one counter.

class SpinningRangePool
{
public:
    static constexpr int32_t kRanges = 16;

    template<typename RunRange>
    explicit SpinningRangePool(RunRange runRange)
        : m_RunRange(runRange)
    {
        const int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
        for (int32_t t = 1; t < threads; ++t)
            m_Pool.emplace_back([this] { Spin(); });
    }
    ~SpinningRangePool()
    {
        m_Stop.store(true, std::memory_order_relaxed);
        for (std::thread& thread : m_Pool)
            thread.join();
    }

    // Every range once; returns when all have run.
    void Run()
    {
        m_DoneRanges.store(0, std::memory_order_relaxed);
        m_NextRange.store(0, std::memory_order_release);
        m_Generation.fetch_add(1, std::memory_order_acq_rel);
        RunRanges();
        while (m_DoneRanges.load(std::memory_order_acquire) != kRanges)
            Thread::YieldProcessor();
    }

private:
    void RunRanges()
    {
        int32_t range;
        while ((range = m_NextRange.fetch_add(1, std::memory_order_acq_rel)) < kRanges)
        {
            m_RunRange(range);
            m_DoneRanges.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    void Spin()
    {
        uint32_t seen = 0;
        uint32_t idle = 0;
        while (!m_Stop.load(std::memory_order_relaxed))
        {
            const uint32_t now = m_Generation.load(std::memory_order_acquire);
            if (now == seen)
            {
                // Yield now and then, so that on a busy machine a spinning thread is not preempted
                // while it holds a range.
                if (++idle % 64 == 0)
                    Thread::Yield();
                else
                    Thread::YieldProcessor();
                continue;
            }
            idle = 0;
            seen = now;
            RunRanges();
        }
    }

    std::function<void(int32_t)> m_RunRange;
    alignas(64) std::atomic<uint32_t> m_Generation{0};
    alignas(64) std::atomic<int32_t> m_NextRange{kRanges};
    alignas(64) std::atomic<int32_t> m_DoneRanges{0};
    alignas(64) std::atomic<bool> m_Stop{false};
    std::vector<std::thread> m_Pool;
};

// The JobsBench parallel-for work over the pool's 16 equal ranges (the split the job system makes).
void BM_BareThreadsParallelFor(benchmark::State& state)
{
    const int64_t items = state.range(0);
    std::vector<float> data(size_t(items), 1.0f);
    const int64_t perRange = (items + SpinningRangePool::kRanges - 1) / SpinningRangePool::kRanges;
    SpinningRangePool pool([&](int32_t range) {
        const int64_t end = std::min(items, int64_t(range + 1) * perRange);
        for (int64_t i = int64_t(range) * perRange; i < end; ++i)
            Work(data.data(), i);
    });
    for (auto _ : state)
        pool.Run();
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * items);
}

// Collecting into one output array the way the transform change collection must: each batch of up
// to 32 16-byte entries reserves its room by a fetch-and-add on one shared counter, then copies
// itself there. range(0) entries over 16 ranges; range(1) = 1 on the pool, 0 on the main thread
// alone. On the pool every reservation can move the counter's line to another processor.
void BM_SharedCounterReservations(benchmark::State& state)
{
    struct Entry
    {
        void* hierarchy;
        uint64_t index;
    };
    const int64_t items = state.range(0);
    const int64_t perRange = (items + SpinningRangePool::kRanges - 1) / SpinningRangePool::kRanges;
    std::vector<Entry> source(size_t(items), Entry{nullptr, 1});
    std::vector<Entry> output(size_t(items), Entry{nullptr, 0});
    alignas(64) std::atomic<int64_t> reserved{0};
    const auto runRange = [&](int32_t range) {
        const int64_t end = std::min(items, int64_t(range + 1) * perRange);
        for (int64_t i = int64_t(range) * perRange; i < end; i += 32)
        {
            const int64_t count = std::min<int64_t>(32, end - i);
            const int64_t at = reserved.fetch_add(count, std::memory_order_relaxed);
            std::memcpy(&output[size_t(at)], &source[size_t(i)], size_t(count) * sizeof(Entry));
        }
    };
    if (state.range(1) == 0)
    {
        for (auto _ : state)
        {
            reserved.store(0, std::memory_order_relaxed);
            for (int32_t range = 0; range < SpinningRangePool::kRanges; ++range)
                runRange(range);
            benchmark::ClobberMemory();
        }
    }
    else
    {
        SpinningRangePool pool(runRange);
        for (auto _ : state)
        {
            reserved.store(0, std::memory_order_relaxed);
            pool.Run();
        }
    }
    if (reserved.load() != items)
        state.SkipWithError("the reservations did not cover every entry");
    benchmark::DoNotOptimize(output.data());
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_OneThreadFor(benchmark::State& state)
{
    const int64_t items = state.range(0);
    std::vector<float> data(size_t(items), 1.0f);
    for (auto _ : state)
    {
        for (int64_t i = 0; i < items; ++i)
            Work(data.data(), i);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(data.data());
    state.SetItemsProcessed(state.iterations() * items);
}
}

BENCHMARK(BM_CacheLinePingPong)->UseRealTime();
BENCHMARK(BM_CacheLinePingPongRmw)->UseRealTime();
BENCHMARK(BM_FutexWakeNobodyWaiting)->UseRealTime();
BENCHMARK(BM_FutexWakeUpRoundTrip)->UseRealTime();
BENCHMARK(BM_FutexWakeAfterIdle)->UseManualTime();
BENCHMARK(BM_SharedQueueHandOver)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_SharedQueueHandOverAllWorkers)->Arg(1)->UseRealTime();
BENCHMARK(BM_BareThreadsParallelFor)->RangeMultiplier(10)->Range(10000, 1000000)->UseRealTime();
BENCHMARK(BM_OneThreadFor)->RangeMultiplier(10)->Range(10000, 1000000)->UseRealTime();
BENCHMARK(BM_SharedCounterReservations)->ArgsProduct({{10000, 100000}, {0, 1}})->UseRealTime();

int main(int argc, char** argv)
{
    InitializeMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
