// Loading and unloading hot paths, each next to a peer in the same process:
// - the awake queue's growable ring against boost::lockfree::spsc_queue (header-only), in one
//   thread (a burst written, then read) and between a producer thread and the consumer;
// - collecting unused assets over 100,000 objects (half of them roots, each reaching one more)
//   against a bare walk of the object registry that touches every object once.
#include <benchmark/benchmark.h>
#include <atomic>
#include <boost/lockfree/spsc_queue.hpp>
#include <cstdarg>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/dynamic_ringbuffer.h"
#include "bench/BenchEngineTypes.h"

namespace
{
// The reference is the one field this class adds to a transfer, after whatever the base class
// transfers. MakeAssets fills it on the even objects only, and on odd ones it stays as
// constructed.
class BenchAsset : public Object
{
    VZ_DECLARE_OBJECT_CLASS(BenchAsset, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit BenchAsset(MemLabelId label)
        : Object(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(reference, "reference");
    }

    PPtr<Object> reference;
};
}

VZ_DEFINE_OBJECT_CLASS(BenchAsset)
VZ_IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)

void BenchAsset::RegisterClass(const ClassRegistration& row)
{
    // The class sits in an unnamed namespace, so no other source can name it. That is why main
    // calls this by hand before Produce asks for the type.
    RegisterClassType(MakeObjectClassRegistration<BenchAsset>(row, false));
}

namespace
{
typedef boost::lockfree::spsc_queue<int32_t> BoostRing;

void BM_AwakeRingBurst_Vuzad(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    // The ring lives outside the timed loop, so its construction is not measured. Each iteration
    // drains it fully, so the next burst starts from an empty ring.
    dynamic_ringbuffer<int32_t> ring(kMemSerialization);
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
            ring.push_back(i);
        // A null front means the ring is empty and ends the loop. The value is read before
        // pop_front, because the pointer refers to the ring's own storage.
        while (int32_t* value = ring.front())
        {
            sum += *value;
            ring.pop_front();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AwakeRingBurst_BoostSpsc(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    // Sized for one whole burst. With 8192 values written before the first read, a smaller ring
    // would refuse the later pushes.
    BoostRing ring(static_cast<size_t>(count));
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
            ring.push(i);
        // Left unset on purpose: pop writes it on success, and on failure the loop ends before it
        // is read.
        int32_t value;
        while (ring.pop(value))
            sum += value;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
}

// A producer thread streams count values; the benchmark thread reads them all.
template<typename Push, typename Pop>
void Stream(benchmark::State& state, Push push, Pop pop)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    int64_t sum = 0;
    for (auto _ : state)
    {
        // The thread is started and joined inside the timed loop, so both rings carry the same
        // thread cost. Its lambda captures by reference, which holds because the join comes before
        // those variables go away.
        std::thread producer([&] {
            // A refused push is tried again with the same value, so nothing is lost or reordered
            // when a ring is full.
            for (int32_t i = 0; i < count; ++i)
                while (!push(i))
                    std::this_thread::yield();
        });
        // The count rises only on a successful pop, so the loop ends after exactly count values
        // and leaves the ring empty for the next iteration. On an empty ring it spins without
        // yielding.
        for (int32_t read = 0; read < count;)
        {
            int32_t value;
            if (pop(value))
            {
                sum += value;
                ++read;
            }
        }
        producer.join();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AwakeRingStream_Vuzad(benchmark::State& state)
{
    dynamic_ringbuffer<int32_t> ring(kMemSerialization);
    Stream(
        state,
        [&](int32_t value) { return ring.push_back(value); },
        [&](int32_t& value) {
            // Fits the front and pop_front pair to the single pop that Stream expects. The copy
            // must come first, as the slot may be reused by the producer once it is popped.
            int32_t* front = ring.front();
            if (front == nullptr)
                return false;
            value = *front;
            ring.pop_front();
            return true;
        });
}

void BM_AwakeRingStream_BoostSpsc(benchmark::State& state)
{
    // The fixed ring's size is the growable one's first block.
    BoostRing ring(1024);
    // With 100,000 values and 1024 places, push returns false whenever the reader falls that far
    // behind, and Stream's producer then yields and retries.
    Stream(
        state, [&](int32_t value) { return ring.push(value); }, [&](int32_t& value) { return ring.pop(value); });
}

// Roots at even positions, each referencing the next object.
std::vector<BenchAsset*> MakeAssets(int64_t count)
{
    // A count of 4 gives 0 -> 1 and 2 -> 3, with 0 and 2 as roots, so every asset is either a root
    // or reached from one. The vector holds plain pointers, and the caller passes it to
    // DestroyAssets.
    std::vector<BenchAsset*> assets;
    for (int64_t i = 0; i < count; ++i)
    {
        BenchAsset* asset =
            static_cast<BenchAsset*>(Object::Produce(nullptr, &BenchAsset::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        asset->SetIsPersistent(true);
        if (i % 2 == 0)
            asset->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
        else
            assets.back()->reference = PPtr<Object>(asset->GetInstanceID());
        assets.push_back(asset);
    }
    return assets;
}

void DestroyAssets(const std::vector<BenchAsset*>& assets)
{
    for (BenchAsset* asset : assets)
        DestroySingleObject(asset);
}

// Drops every message it is handed, so that console output does not weigh on the timed
// collections.
int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

// The assets must all survive each collection: later iterations are meant to walk the same set,
// and DestroyAssets uses the same pointers afterwards. The console hook is removed before that, so
// it covers the timed loop alone.
void BM_CollectUnusedAssets_Vuzad(benchmark::State& state)
{
    const std::vector<BenchAsset*> assets = MakeAssets(state.range(0));
    SetConsoleMessageHook(&SwallowConsole);
    for (auto _ : state)
        GarbageCollectSharedAssets(false, false);
    SetConsoleMessageHook(nullptr);
    DestroyAssets(assets);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollectUnusedAssets_RegistryWalk(benchmark::State& state)
{
    const std::vector<BenchAsset*> assets = MakeAssets(state.range(0));
    int64_t persistent = 0;
    for (auto _ : state)
    {
        // Made anew in each iteration, so filling the array from nothing is part of the walk's
        // time.
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
        // Reading a flag from each object brings its memory in, which a walk over the pointers
        // alone would not do.
        for (Object* object : objects)
            persistent += object->IsPersistent() ? 1 : 0;
    }
    benchmark::DoNotOptimize(persistent);
    DestroyAssets(assets);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(BM_AwakeRingBurst_Vuzad)->Arg(1024)->Arg(8192);
BENCHMARK(BM_AwakeRingBurst_BoostSpsc)->Arg(1024)->Arg(8192);
// Wall time is used because the work is split over two threads, and the benchmark thread's CPU
// time would leave out the producer's share.
BENCHMARK(BM_AwakeRingStream_Vuzad)->Arg(100000)->UseRealTime();
BENCHMARK(BM_AwakeRingStream_BoostSpsc)->Arg(100000)->UseRealTime();
BENCHMARK(BM_CollectUnusedAssets_Vuzad)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectUnusedAssets_RegistryWalk)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Order matters here: memory is set up before the static initializers and registrations that
    // may allocate, and the classes, BenchAsset included, are registered before the engine types
    // are initialized.
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    BenchAsset::RegisterClass({"Bench", "BenchAsset", 1999900301, ""});
    InitializeBenchEngineTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
