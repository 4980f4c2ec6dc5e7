// One frame of XR statistics: 1,000 values set through the lock-free queue and the frame's
// consolidation into the values array, against the same 1,000 values pushed into a
// mutex-guarded std::vector and copied into a values array under the mutex.
#include <benchmark/benchmark.h>
#include <mutex>
#include <vector>
#include "Modules/XR/Stats/XRStats.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kValuesPerFrame = 1000;
constexpr uint64_t kSource = 1;
uint32_t s_Ids[4];

// The source is registered before the definitions that name it, and the ids kept here serve both
// benchmarks.
void SetUp()
{
    ExecuteStaticInitializations();
    XRStatsRegisterStatSource(kSource);
    const char* names[] = {"Frame Time", "GPU Time", "Dropped Frames", "Compositor Time"};
    for (int i = 0; i < 4; ++i)
        s_Ids[i] = XRStatsRegisterStatDefinition(kSource, names[i], 0);
}

void StatsFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        XRFrameCallbacks::EarlyUpdate();
        // i & 3 cycles through the four ids, so each stat is set 250 times a frame, and the last
        // values set are 996 to 999.
        for (int i = 0; i < kValuesPerFrame; ++i)
            XRStatsSetStatFloat(s_Ids[i & 3], float(i));
        XRFrameCallbacks::FrameComplete();
    }
    benchmark::DoNotOptimize(GetXRStatsIfCreated()->GetValues().data());
    state.counters["values"] = kValuesPerFrame;
}
BENCHMARK(StatsFrame)->Repetitions(1);

struct Pending
{
    uint32_t id;
    float value;
    int32_t frame;
};

void MutexVectorFrame(benchmark::State& state)
{
    std::mutex mutex;
    std::vector<Pending> pending;
    std::vector<float> values(4, 0.0f);
    int32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kValuesPerFrame; ++i)
        {
            // The lock is taken per value and dropped at the end of each pass. It must be free
            // before the copy below locks the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex);
            pending.push_back({s_Ids[i & 3], float(i), frame});
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Entries are applied in push order, so the latest value for an id wins. The id is used
        // directly as the index, so it has to be below 4, the size of values.
        for (const Pending& value : pending)
            values[value.id] = value.value;
        // Clearing keeps the capacity, so once the vector has grown to 1,000 entries later frames
        // push without allocating.
        pending.clear();
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["values"] = kValuesPerFrame;
}
BENCHMARK(MutexVectorFrame)->Repetitions(1);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
