// The round trip of one solve phase through the GI kit's thread group: every worker handed its
// task record (an empty step) and the caller waiting for all of them, for 1 to 8 workers, against
// creating and joining the same number of std::threads that run the same empty step.
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/Logging/LogAssert.h"
#include "bench/BenchMain.h"

namespace
{
class EmptyStep final : public Enlighten::ITaskWorker
{
public:
    bool RunTaskStep(int32_t) override { return false; }
};

int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

void GIThreadGroupExecute(benchmark::State& state)
{
    const int32_t workers = int32_t(state.range(0));
    SetConsoleMessageHook(SwallowConsole);
    HLRTThreadGroup* group = HLRTThreadGroup::Create(workers);
    group->StartWorkers(nullptr);
    EmptyStep step;
    std::vector<Enlighten::TaskProcessor> records;
    for (int32_t i = 0; i < workers; ++i)
        records.push_back(Enlighten::TaskProcessor{&step, nullptr, i});
    for (auto _ : state)
        group->Execute(records.data(), "Enlighten Solvers");
    group->Release();
    SetConsoleMessageHook(nullptr);
}

void ThreadCreateJoin(benchmark::State& state)
{
    const int32_t workers = int32_t(state.range(0));
    EmptyStep step;
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (auto _ : state)
    {
        for (int32_t i = 0; i < workers; ++i)
            threads.emplace_back([&step, i] { step.RunTaskStep(i); });
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
}
}

BENCHMARK(GIThreadGroupExecute)->DenseRange(1, 8)->UseRealTime();
BENCHMARK(ThreadCreateJoin)->DenseRange(1, 8)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
