// A frame of 2,000 draws (one range of 6 vertices each, alternating between two raster states so
// that the raster settings are re-sent) on the Metal device over the recording Metal kit stand-in,
// committed and completed at the frame's end, against the same frame on the recording device the
// graphics tests use: the Metal backend's own cost per draw.
// Run with repetitions, e.g. MetalDrawBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kDraws = 2000;

// At file scope because Lookup and the queue callback capture nothing and can reach them no other
// way. BM_Frame_MetalDevice fills both before its first draw and releases them at its end.
MTLCommandQueue* s_Queue = nullptr;
MTLRenderPipelineState* s_Pipeline = nullptr;

// Gives the same ready-made pipeline for every request without reading it, so the timed frames
// never build one here.
MetalPipelineAnswer Lookup(const MetalPipelineRequest&, void*)
{
    MetalPipelineAnswer answer;
    answer.pipeline = s_Pipeline;
    return answer;
}

DrawBuffersRange Range()
{
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 6;
    range.instanceCount = 1;
    return range;
}

// Only channel 0 is described, with three components. Both benchmarks build their declaration from
// this, so the two devices draw with the same layout.
VertexChannelsInfo Layout()
{
    VertexChannelsInfo layout;
    layout.channels[0].dimension = 3;
    return layout;
}

// The loop shared by both benchmarks. Even draws take raster[0] and odd ones raster[1], so each
// draw's state differs from the one before, also across frames: draw 1999 ends on raster[1] and
// the next frame starts on raster[0].
void DrawFrame(GfxDevice& device, VertexDeclaration* declaration, const DeviceRasterState* const raster[2])
{
    const DrawBuffersRange range = Range();
    for (int i = 0; i < kDraws; ++i)
    {
        device.SetRasterState(raster[i & 1]);
        device.DrawBuffersStereoAware(nullptr, 0, nullptr, nullptr, 0, &range, 1, declaration);
    }
}

void BM_Frame_MetalDevice(benchmark::State& state)
{
    SetMetalFrameCountersForTests(1, 0);
    MTLDevice* device = new MTLDevice("Bench GPU");
    device->setSupportsFeatureSet(1, true);
    device->setExecutesAtCommit(true);
    s_Queue = device->newCommandQueue();
    MetalDeviceServices services;
    services.commandQueue = [] { return s_Queue; };
    // The services object is a local whose address is handed over here, so it has to be withdrawn
    // before this function returns.
    SetMetalDeviceServices(&services);
    MTLError error;
    MTLLibrary* library = device->newLibraryWithSource("vertex float4 vmain() {}", nullptr, &error);
    MTLFunction* function = library->newFunctionWithName("vmain");
    MTLRenderPipelineDescriptor* descriptor = new MTLRenderPipelineDescriptor();
    descriptor->setVertexFunction(function);
    s_Pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    {
        // The device lives only inside this block. It is deleted before the services are withdrawn
        // and before the queue and pipeline it was given are released.
        GfxDeviceMetal* gfx = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(device));
        gfx->SetPipelineLookup(&Lookup, nullptr);
        RenderSurfaceHandle target = gfx->CreateRenderColorSurface(TextureID(), 64, 64, 1, 1, -1, 2, 8, 0);
        GfxRenderTargetSetup setup;
        setup.color[0] = target.object;
        setup.colorCount = 1;
        gfx->SetRenderTargets(setup);
        VertexDeclaration* declaration = gfx->GetVertexDeclaration(Layout());
        // Only front has its cullMode set. With equal descriptions the alternation in DrawFrame
        // would switch nothing.
        RasterStateDesc back, front;
        front.cullMode = 1;
        const DeviceRasterState* raster[2] = {gfx->CreateRasterState(back), gfx->CreateRasterState(front)};
        for (auto _ : state)
        {
            DrawFrame(*gfx, declaration, raster);
            // Inside the timed loop, so the frame's commit and wait count towards the result along
            // with the draws.
            gfx->CommitAndWait();
        }
        // Total draws over iterations: 20,000 draws in 10 iterations would show as 2,000.
        state.counters["draws"] = double(gfx->GetFrameStats().counters.drawCalls) / double(state.iterations());
        gfx->DestroyRenderSurface(target);
        VZ_DELETE(gfx, kMemGfxDevice);
    }
    SetMetalDeviceServices(nullptr);
    descriptor->release();
    function->release();
    library->release();
    MTLRelease(s_Pipeline);
    s_Queue->release();
    device->release();
}
BENCHMARK(BM_Frame_MetalDevice);

void BM_Frame_RecordingDevice(benchmark::State& state)
{
    RecordingGfxDevice device;
    VertexDeclaration* declaration = device.GetVertexDeclaration(Layout());
    RasterStateDesc back, front;
    front.cullMode = 1;
    const DeviceRasterState* raster[2] = {device.CreateRasterState(back), device.CreateRasterState(front)};
    for (auto _ : state)
    {
        DrawFrame(device, declaration, raster);
        // Without this the call log would grow by a whole frame with each iteration. The clearing
        // is timed too.
        device.m_Calls.clear();
    }
}
BENCHMARK(BM_Frame_RecordingDevice);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
