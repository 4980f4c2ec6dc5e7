// Recording cost of the threaded device client: one frame of 5,000 state changes and 2,000 draws
// written into the 8 MiB ring while a reader thread drains it. The counters give commands and
// ring bytes per second (state changes never publish on their own; the draws do).
// Run with repetitions, e.g. GfxDeviceClientBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <atomic>
#include <thread>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "bench/BenchMain.h"

namespace
{
// Reads and drops every command; answers waited ones; ends at Quit.
void DrainRing(GfxDeviceClient* client)
{
    GfxCommandReader reader(*client->GetMainStream());
    GfxDecodedCommand command;
    while (reader.Read(command))
    {
        if (GetGfxCommandInfo(command.id)->after == kGfxAfterWait)
            client->GetWorker()->SignalCommandDone();
        if (command.id == kGfxCmd_Quit)
            return;
    }
}

void BM_RecordFrame(benchmark::State& state)
{
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    RecordingGfxDevice real;
    GfxDeviceWorker worker(nullptr);
    GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagExternalWorker, GfxDeviceClient::kMainStreamSize, &worker);
    client.AttachRealDevice(&real);
    std::thread reader(DrainRing, &client);

    GfxBuffer* streams[1] = {reinterpret_cast<GfxBuffer*>(uintptr_t(0x1000))};
    const uint32_t strides[1] = {32};
    DrawBuffersRange range;
    range.indexCount = 6;
    const Matrix4x4f matrix = MakeIdentityMatrix4x4();
    ThreadedStreamBuffer& ring = *client.GetMainStream();
    uint64_t commands = 0;
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        const uint32_t start = ring.GetWriterPosition();
        for (int draw = 0; draw < 2000; ++draw)
        {
            // Two or three state changes per draw: 5,000 in all.
            client.SetWorldMatrix(matrix);
            client.SetViewport(RectInt{0, 0, 640, 480});
            if (draw % 2 == 0)
                client.SetInvertCulling(draw % 4 == 0);
            client.DrawBuffersStereoAware(nullptr, 2, streams, strides, 1, &range, 1, nullptr);
        }
        client.FlushCommands();
        commands += 7001;
        bytes += ring.GetWriterPosition() - start;
    }
    state.counters["commands/s"] = benchmark::Counter(double(commands), benchmark::Counter::kIsRate);
    state.counters["ring bytes/s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate);
    GfxCommandWriter(&ring).Write(kGfxCmd_Quit, {});
    worker.WaitForSignal();
    reader.join();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
