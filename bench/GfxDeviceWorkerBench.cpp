// The threaded device against direct calls: one scripted frame (5,000 state changes, 2,000 draws,
// a small and a large texture upload, a read-back, a fence and a present) made on the main
// thread, either straight on the device (threading mode 0) or recorded into the 8 MiB ring that
// the render thread replays (mode 2). Time is the main thread's per frame; the render thread's
// replay of a frame finishes outside the timed part. "ring bytes" counts what a frame writes.
// Run with repetitions, e.g. GfxDeviceWorkerBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/threaded/ScriptedFrameTestSupport.h"
#include "bench/BenchMain.h"

namespace
{
struct ScriptedFrame
{
    std::vector<uint8_t> small = std::vector<uint8_t>(1024, 5);
    std::vector<uint8_t> large = std::vector<uint8_t>(GfxDeviceClient::kMainStreamSize / 2 + 4096, 6);

    void Run(GfxDevice& device, GfxBuffer* vertices) { RunScriptedFrame(device, vertices, small, large); }
};

void BM_ScriptedFrame_Direct(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxBuffer* vertices = device.CreateBuffer(GfxBufferDesc{256, 16});
    ScriptedFrame frame;
    for (auto _ : state)
    {
        frame.Run(device, vertices);
        state.PauseTiming();
        device.m_Calls.clear();
        state.ResumeTiming();
    }
    device.DeleteBuffer(vertices);
}
BENCHMARK(BM_ScriptedFrame_Direct)->Unit(benchmark::kMicrosecond);

void BM_ScriptedFrame_Threaded(benchmark::State& state)
{
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    RecordingGfxDevice device;
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainStreamSize);
    client->AttachRealDevice(&device);
    client->GetWorker()->SetRealDevice(&device);
    client->GetWorker()->StartThread();
    GfxBuffer* vertices = client->CreateBuffer(GfxBufferDesc{256, 16});
    ScriptedFrame frame;
    ThreadedStreamBuffer& ring = *client->GetMainStream();
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        const uint32_t start = ring.GetWriterPosition();
        frame.Run(*client, vertices);
        bytes += ring.GetWriterPosition() - start;
        state.PauseTiming();
        client->FinishRendering();
        device.m_Calls.clear();
        state.ResumeTiming();
    }
    state.counters["ring bytes/frame"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    client->DeleteBuffer(vertices);
    client->StopWorkerAndTakeDevice();
    // The worker destroys the process's real device with itself: this one lives on the stack.
    SetRealGfxDevice(nullptr);
    client->Destroy();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
}
BENCHMARK(BM_ScriptedFrame_Threaded)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
