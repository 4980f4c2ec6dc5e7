// A frame's constant data on the Metal device: 2,000 constant blocks (64 to 1,024 bytes, aligned
// 64) taken from the upload scratch buffer, then the end-of-frame update and a completed frame,
// against malloc and free of the same sizes.
// Run with repetitions, e.g. MetalScratchBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kBlocks = 2000;

const std::vector<uint32_t>& BlockSizes()
{
    static const std::vector<uint32_t> sizes = [] {
        std::vector<uint32_t> v;
        for (int i = 0; i < kBlocks; ++i)
            v.push_back(64u * (1u + uint32_t(i * 7 % 16)));
        return v;
    }();
    return sizes;
}

void BM_FrameConstants_MetalScratch(benchmark::State& state)
{
    MTLDevice* device = new MTLDevice("Bench GPU");
    MetalRetiredChunks retired;
    {
        MetalScratchBuffer upload(device, &retired, 0, 0x400000, 16, 4, 0);
        const std::vector<uint32_t>& sizes = BlockSizes();
        for (auto _ : state)
        {
            for (uint32_t size : sizes)
            {
                void* block = upload.Allocate(size, nullptr, 64);
                benchmark::DoNotOptimize(block);
            }
            upload.EndFrame();
            // The frame is submitted and the GPU finishes the one before it.
            const int32_t submitted = AdvanceMetalSubmittedFrame();
            StoreMetalCompletedFrame(submitted - 1);
        }
    }
    ReleaseRetiredScratchChunks(retired, true);
    device->release();
}
BENCHMARK(BM_FrameConstants_MetalScratch);

void BM_FrameConstants_Malloc(benchmark::State& state)
{
    const std::vector<uint32_t>& sizes = BlockSizes();
    std::vector<void*> blocks(sizes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            blocks[i] = std::malloc(sizes[i]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (void* block : blocks)
            std::free(block);
    }
}
BENCHMARK(BM_FrameConstants_Malloc);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
