// General heap allocate/free through the memory manager against the system heap (glibc
// malloc/free) and mimalloc, in one process, single- and multi-threaded, for sizes of 16 to 512
// bytes. Also a free under another label, the per-thread temporary stack and global new/delete
// (label NewDelete) with its floor: the system heap's malloc and free and the ownership mark that
// the new/delete allocator keeps of every block, with nothing between them.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <mimalloc.h>
#include "Runtime/Allocator/BlockMarkMap.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kBatch = 64;

// Sizes from 16 to 512 bytes in a fixed pseudo-random order.
size_t SizeAt(int i)
{
    return 16 + (size_t)((i * 2654435761u) % 497);
}

template<class AllocateFn, class FreeFn>
void RunBatches(benchmark::State& state, AllocateFn allocate, FreeFn release)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = allocate(SizeAt(i));
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_GeneralHeap_Vuzad(benchmark::State& state)
{
    RunBatches(
        state,
        [](size_t size) { return AllocateWithLabel(size, 16, kMemDefault, kAllocateOptionNone, "bench", 0); },
        [](void* ptr) { FreeWithLabel(ptr, kMemDefault); });
}

void BM_GeneralHeap_Glibc(benchmark::State& state)
{
    RunBatches(
        state, [](size_t size) { return malloc(size); }, [](void* ptr) { free(ptr); });
}

void BM_GeneralHeap_Mimalloc(benchmark::State& state)
{
    RunBatches(
        state, [](size_t size) { return mi_malloc(size); }, [](void* ptr) { mi_free(ptr); });
}

void BM_DefaultHeapFreedUnderOtherLabel(benchmark::State& state)
{
    // A game-object block freed under Default: the free pays for the ownership search.
    RunBatches(
        state,
        [](size_t size) { return AllocateWithLabel(size, 16, kMemBaseObject, kAllocateOptionNone, "bench", 0); },
        [](void* ptr) { FreeWithLabel(ptr, kMemDefault); });
}

void BM_NewDelete_Vuzad(benchmark::State& state)
{
    RunBatches(
        state, [](size_t size) { return ::operator new(size); }, [](void* ptr) { ::operator delete(ptr); });
}

constinit BlockMarkMap s_FloorMarks;

void BM_NewDeleteFloor(benchmark::State& state)
{
    RunBatches(
        state,
        [](size_t size) {
            void* ptr = malloc(size);
            s_FloorMarks.Add(ptr);
            return ptr;
        },
        [](void* ptr) {
            if (s_FloorMarks.Remove(ptr))
                free(ptr);
        });
}

void BM_TempAllocStack(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = AllocateWithLabel(SizeAt(i), 16, kMemTempAlloc, kAllocateOptionNone, "bench", 0);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
}

BENCHMARK(BM_GeneralHeap_Vuzad)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_GeneralHeap_Glibc)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_GeneralHeap_Mimalloc)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_DefaultHeapFreedUnderOtherLabel);
BENCHMARK(BM_NewDelete_Vuzad)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_NewDeleteFloor)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK(BM_TempAllocStack);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
