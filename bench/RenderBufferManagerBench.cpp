// 10,000 get/release pairs of one temporary render-texture descriptor through the render-buffer
// manager's pool against a plain std::unordered_multimap pool of the same textures keyed by the
// same descriptor hash. The temporaries are script requests, made on the device on first use, so
// both measure the pool alone.
// Run once: RenderBufferManagerBench
#include <cstring>
#include <unordered_map>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kPairs = 10000;

RenderTextureDesc Request()
{
    RenderTextureDesc desc;
    desc.width = desc.height = 512;
    desc.flags |= kRTFlagFromScript;
    return desc;
}

void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    // No device: a device that renders format 8 up to 4096 pixels, as the validation asks.
    GetGraphicsCaps().formatCaps[8] |= 1u << 4;
    GetGraphicsCaps().maxRenderTextureSize = 4096;
    RenderBufferManager::Create();
}

void RenderBufferManagerPairs(benchmark::State& state)
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i)
        {
            RenderTextureDesc desc = Request();
            RenderTexture* texture = pool.GetTempBuffer(desc);
            benchmark::DoNotOptimize(texture);
            pool.ReleaseTempBuffer(texture);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(RenderBufferManagerPairs)->Unit(benchmark::kMicrosecond);

struct DescHash
{
    size_t operator()(const RenderTextureDesc& desc) const { return HashBytes(&desc, sizeof(desc)); }
};
struct DescEqual
{
    bool operator()(const RenderTextureDesc& a, const RenderTextureDesc& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

void UnorderedMultimapPairs(benchmark::State& state)
{
    std::unordered_multimap<RenderTextureDesc, RenderTexture*, DescHash, DescEqual> free;
    RenderTexture* texture = RenderTexture::NewRenderTexture();
    texture->SetRenderTextureDesc(Request());
    free.emplace(texture->GetRenderTextureDesc(), texture);
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i)
        {
            const RenderTextureDesc desc = Request();
            const auto found = free.find(desc);
            RenderTexture* taken = found->second;
            free.erase(found);
            benchmark::DoNotOptimize(taken);
            free.emplace(taken->GetRenderTextureDesc(), taken);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(UnorderedMultimapPairs)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
