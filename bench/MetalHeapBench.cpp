// A frame of 1,000 textures (64 x 64 RGBA8, 16 KiB each) placed in heaps by the Metal device's
// heap allocator and released again, with the frame's idle-heap pass, against the same textures
// made straight from the Metal kit stand-in's device.
// Run with repetitions, e.g. MetalHeapBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalHeapAllocator.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kTextures = 1000;

MTLTextureDescriptor* Descriptor()
{
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 64, 64, false);
    descriptor->usage = MTLTextureUsageShaderRead;
    return descriptor;
}

void BM_FrameTextures_Heaps(benchmark::State& state)
{
    MTLDevice* device = new MTLDevice("Bench GPU");
    MTLTextureDescriptor* descriptor = Descriptor();
    std::vector<MTLTexture*> textures(kTextures);
    {
        MetalHeapAllocator heaps(device, true);
        for (auto _ : state)
        {
            for (MTLTexture*& texture : textures)
                texture = heaps.NewTexture(descriptor, false);
            for (MTLTexture* texture : textures)
            {
                heaps.ReleaseTexture(texture);
                texture->release();
            }
            heaps.ReleaseIdleHeaps(false);
            const int32_t submitted = AdvanceMetalSubmittedFrame();
            StoreMetalCompletedFrame(submitted - 1);
        }
        state.counters["heaps"] = double(heaps.GetHeapCount());
    }
    descriptor->release();
    device->release();
}
BENCHMARK(BM_FrameTextures_Heaps);

void BM_FrameTextures_Device(benchmark::State& state)
{
    MTLDevice* device = new MTLDevice("Bench GPU");
    MTLTextureDescriptor* descriptor = Descriptor();
    std::vector<MTLTexture*> textures(kTextures);
    for (auto _ : state)
    {
        for (MTLTexture*& texture : textures)
            texture = device->newTextureWithDescriptor(descriptor);
        for (MTLTexture* texture : textures)
            texture->release();
        const int32_t submitted = AdvanceMetalSubmittedFrame();
        StoreMetalCompletedFrame(submitted - 1);
    }
    descriptor->release();
    device->release();
}
BENCHMARK(BM_FrameTextures_Device);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
