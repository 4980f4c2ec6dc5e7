// Queueing analytics events: 10,000 event lines handed to the event queue from the main thread,
// which only schedules them, while the "CloudJob" worker groups them into containers of 300 and
// writes each to the archive, against writing the same lines to one file with stdio on the
// calling thread. "main_ms" is what the main thread spends queueing, "worker_ms" the time until
// the worker has archived every container; one run each. The stream benchmark paces the same
// 10,000 events as one second of 100 frames of 100 events, each frame ending with the queue's
// tick: "frame_main_us" is the main thread's mean work per frame (queueing and ticking), the
// peer being the stdio write of one frame's lines on the calling thread.
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "Modules/VuzadAnalytics/Dispatcher/DataProducer.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchEventData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kEvents = 10000;
std::string s_Folder;

std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < kEvents; ++i)
        lines.push_back("{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":1700000000000,\"name\":\"page_turn\",\"custom_params\":{\"page\":" +
                        std::to_string(i) + "}}}");
    return lines;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The event queue of one run on a fresh archive folder, with its worker.
struct BenchQueue
{
    explicit BenchQueue(const std::string& name)
    {
        const std::string folder = s_Folder + "/" + name;
        std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
        scheduler.Initialize();
        queue.Initialize(folder.c_str(), &scheduler);
        queue.Start("{\"appid\":\"bench\"}", 300, 300);
    }
    void Queue(const std::string& line)
    {
        DispatchEventData* event = DispatchEventData::Create();
        event->name = "custom";
        event->line = line.c_str();
        queue.QueueEvent(event);
        event->Release();
    }
    // Stops the queue and waits until the worker has archived everything queued.
    void StopAndDrain()
    {
        queue.Stop();
        std::atomic<bool> drained{false};
        scheduler.Schedule([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &drained);
        while (!drained.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        scheduler.Shutdown();
    }

    CloudJobScheduler scheduler;
    DataProducer queue;
};

// The peer: the lines written with stdio on the calling thread.
void WriteLines(const std::string& path, const char* mode, const std::vector<std::string>& lines, size_t begin, size_t end)
{
    FILE* file = fopen(path.c_str(), mode);
    for (size_t i = begin; i < end; ++i)
    {
        fwrite(lines[i].data(), 1, lines[i].size(), file);
        fputc('\n', file);
    }
    fclose(file);
}

void BM_EventQueueToArchive(benchmark::State& state)
{
    const std::vector<std::string> lines = Lines();
    for (auto _ : state)
    {
        BenchQueue bench("queue");
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& line : lines)
            bench.Queue(line);
        bench.queue.TimerCheck();
        const double mainMs = MillisecondsSince(start);
        bench.StopAndDrain();
        const double workerMs = MillisecondsSince(start);
        state.counters["main_ms"] = mainMs;
        state.counters["worker_ms"] = workerMs;
        state.counters["containers"] = static_cast<double>(bench.queue.GetClosedContainers());
    }
}
BENCHMARK(BM_EventQueueToArchive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdioLinesToOneFile(benchmark::State& state)
{
    const std::vector<std::string> lines = Lines();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        WriteLines(s_Folder + "/lines.txt", "wb", lines, 0, lines.size());
        state.counters["main_ms"] = MillisecondsSince(start);
    }
}
BENCHMARK(BM_StdioLinesToOneFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EventStreamTenThousandPerSecond(benchmark::State& state)
{
    constexpr size_t kFrames = 100;
    constexpr size_t kPerFrame = kEvents / kFrames;
    const std::vector<std::string> lines = Lines();
    for (auto _ : state)
    {
        BenchQueue bench("stream");
        double mainMs = 0.0;
        double stdioMs = 0.0;
        const auto streamStart = std::chrono::steady_clock::now();
        for (size_t frame = 0; frame < kFrames; ++frame)
        {
            const auto frameStart = std::chrono::steady_clock::now();
            for (size_t i = frame * kPerFrame; i < (frame + 1) * kPerFrame; ++i)
                bench.Queue(lines[i]);
            bench.queue.TimerCheck();
            mainMs += MillisecondsSince(frameStart);
            const auto peerStart = std::chrono::steady_clock::now();
            WriteLines(s_Folder + "/frame.txt", "ab", lines, frame * kPerFrame, (frame + 1) * kPerFrame);
            stdioMs += MillisecondsSince(peerStart);
            std::this_thread::sleep_until(streamStart + std::chrono::milliseconds(10 * (frame + 1)));
        }
        bench.StopAndDrain();
        state.counters["archived_after_ms"] = MillisecondsSince(streamStart);
        state.counters["frame_main_us"] = mainMs * 1000.0 / kFrames;
        state.counters["frame_stdio_us"] = stdioMs * 1000.0 / kFrames;
        state.counters["containers"] = static_cast<double>(bench.queue.GetClosedContainers());
    }
}
BENCHMARK(BM_EventStreamTenThousandPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SetUp()
{
    InitializeJobSystem();
    CreateVirtualFileSystem();
    char pattern[] = "/tmp/vuzad-analytics-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        s_Folder = pattern;
}
}

int main(int argc, char** argv)
{
    const int result = RunBenchmarks(argc, argv, &SetUp);
    if (!s_Folder.empty())
        std::system(("rm -rf '" + s_Folder + "'").c_str());
    return result;
}
