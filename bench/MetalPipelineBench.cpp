// The Metal draw's pipeline look-up: per iteration 10,000 draws each build their pipeline key
// (zeroed record, programs, declaration, blend state, strides, format set, buffer base, remap
// word) and find its pipeline among 64 present ones, in the vertex program's lock-free cache,
// against a std::unordered_map keyed by the same bytes under a std::mutex.
// Run with repetitions, e.g. MetalPipelineBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstring>
#include <mutex>
#include <unordered_map>
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalPipelineCache.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kDraws = 10000;
constexpr int kCombinations = 64;

// Stand-in identities, never dereferenced.
template<typename T>
const T* Fake(uintptr_t n)
{
    return reinterpret_cast<const T*>(uintptr_t(0x10000) + 64 * n);
}

// Draw d's state: 8 fragment programs, 4 declarations, 2 strides of stream 0.
metal::PipeKey DrawKey(int d, const GpuProgramMetal* vertex)
{
    const int c = d % kCombinations;
    const uint32_t strides[2] = {uint32_t(c % 2 == 0 ? 20 : 24), 16};
    return metal::MakePipeKey(vertex,
                              Fake<GpuProgramMetal>(1 + c / 8),
                              Fake<VertexDeclarationMetal>(20 + (c / 2) % 4),
                              Fake<BlendStateDesc>(40),
                              strides,
                              2,
                              3,
                              2,
                              kMetalNoAttachmentRemap,
                              false);
}

MTLRenderPipelineState* ValueOf(const metal::PipeKey& key)
{
    return reinterpret_cast<MTLRenderPipelineState*>(uintptr_t(key.fragmentProgram) ^ key.strides[0]);
}

const GpuProgramMetal* Vertex()
{
    return Fake<GpuProgramMetal>(0);
}

struct KeyEqual
{
    bool operator()(const metal::PipeKey& a, const metal::PipeKey& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

void BM_DrawPipeline_GfxDoubleCache(benchmark::State& state)
{
    static MetalPipelineCache* cache = [] {
        auto* c = new MetalPipelineCache(kMemGfxDevice, true);
        for (int d = 0; d < kCombinations; ++d)
            c->Get(DrawKey(d, Vertex()), [](const metal::PipeKey& k) { return ValueOf(k); });
        return c;
    }();
    for (auto _ : state)
        for (int d = 0; d < kDraws; ++d)
        {
            const metal::PipeKey key = DrawKey(d, Vertex());
            MTLRenderPipelineState* value = cache->Get(key, [](const metal::PipeKey& k) { return ValueOf(k); });
            benchmark::DoNotOptimize(value);
        }
}
BENCHMARK(BM_DrawPipeline_GfxDoubleCache);

void BM_DrawPipeline_UnorderedMapMutex(benchmark::State& state)
{
    static std::mutex lock;
    static std::unordered_map<metal::PipeKey, MTLRenderPipelineState*, GfxGenericHash, KeyEqual> map = [] {
        std::unordered_map<metal::PipeKey, MTLRenderPipelineState*, GfxGenericHash, KeyEqual> m;
        for (int d = 0; d < kCombinations; ++d)
            m.emplace(DrawKey(d, Vertex()), ValueOf(DrawKey(d, Vertex())));
        return m;
    }();
    for (auto _ : state)
        for (int d = 0; d < kDraws; ++d)
        {
            const metal::PipeKey key = DrawKey(d, Vertex());
            std::lock_guard<std::mutex> guard(lock);
            auto found = map.find(key);
            MTLRenderPipelineState* value = found != map.end() ? found->second : nullptr;
            benchmark::DoNotOptimize(value);
        }
}
BENCHMARK(BM_DrawPipeline_UnorderedMapMutex);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
