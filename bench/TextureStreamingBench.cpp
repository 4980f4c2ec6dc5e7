// The texture streaming job for 4,096 renderers and 1,024 textures (four references per renderer,
// one camera, every renderer in one slice, a budget that forces reductions) scheduled on one job
// worker and awaited, against the same screen-size mip computation in a plain loop on the main
// thread (no merge, budget or load list).
// Run once: TextureStreamingBench
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kRenderers = 4096;
constexpr int32_t kTextures = 1024;
constexpr int32_t kReferencesPerRenderer = 4;

// Both benchmarks build their input here, and nothing in it is random, so the job and the peer
// loop work on equal data.
std::shared_ptr<TextureStreamingData> MakeData()
{
    auto data = std::make_shared<TextureStreamingData>();
    for (int32_t t = 0; t < kTextures; ++t)
    {
        StreamingTextureRecord record;
        // Sides cycle through 64, 128, 256, 512 and 1,024 with t, and the priorities below cycle
        // through -3 to 3.
        const int32_t side = 64 << (t % 5);
        record.texelCount = float(side) * float(side);
        record.priority = int8_t(t % 7 - 3);
        record.loadedMip = kStreamingReferencedBit | 2;
        record.requestedMip = 2;
        uint32_t running = 0;
        // Runs from the coarsest level to mip 0, so cumulativeSizes[m] is the bytes of mip m plus
        // all coarser levels, at 4 bytes a texel. Levels past 1 x 1 still count as one texel: for
        // side 64, mips 8, 7 and 6 give 4, 8 and 12, and mip 5 (2 x 2) gives 28.
        for (int32_t m = 8; m >= 0; --m)
        {
            const uint32_t s = uint32_t(std::max(side >> m, 1));
            running += s * s * 4;
            record.cumulativeSizes[m] = running;
        }
        data->textures.push_back(record);
        // Parallel to textures: both grow by one in each pass, so one index serves both.
        data->inUse.push_back(1);
    }
    for (int32_t r = 0; r < kRenderers; ++r)
    {
        StreamingRendererRecord renderer;
        // A grid of 64 columns, 2 units apart: renderer 65 sits at x = 2, z = 3.
        renderer.bounds.m_Center = Vector3f(float(r % 64) * 2.0f, 0.0f, float(r / 64) * 2.0f + 1.0f);
        renderer.bounds.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
        renderer.areaScale = 1.0f;
        // Must be read before the entries are pushed: it is the start of this renderer's run, 4 *
        // r here.
        renderer.firstEntry = int32_t(data->entries.size());
        renderer.countAndFlags = uint32_t(kReferencesPerRenderer) | StreamingRendererRecord::kActive;
        // The stride of 131 keeps a renderer's four textures distinct (0, 131, 262, 393 for
        // renderer 0). As 7 and 1,024 share no factor, the references spread evenly, 16 to a
        // texture.
        for (int32_t e = 0; e < kReferencesPerRenderer; ++e)
            data->entries.push_back(StreamingTextureReference{(r * 7 + e * 131) % kTextures, 1.0f + float(e)});
        data->renderers.push_back(renderer);
    }
    return data;
}

TextureStreamingJobParameters MakeParameters(const std::shared_ptr<TextureStreamingData>& data)
{
    TextureStreamingJobParameters parameters;
    parameters.cameras.push_back(StreamingCamera());
    // The 204 textures of side 1,024 alone would take 816 MiB at mip 0, far over these 64 MiB.
    parameters.budget = 64ull * 1024 * 1024;
    parameters.coarsestLevel = 4;
    parameters.results = std::make_shared<TextureStreamingResults>();
    parameters.results->Prepare(kTextures, kRenderers, kRenderers, 1024, parameters.coarsestLevel, 0);
    parameters.data = data;
    return parameters;
}

void RunJob(void* userData)
{
    RunTextureStreamingJob(*static_cast<TextureStreamingJobParameters*>(userData));
}

void StreamingJobOnOneWorker(benchmark::State& state)
{
    const std::shared_ptr<TextureStreamingData> data = MakeData();
    TextureStreamingJobParameters parameters = MakeParameters(data);
    JobFence fence;
    for (auto _ : state)
    {
        parameters.data = data;
        // The job gets a pointer to this function's local, so the fence must complete before the
        // next pass writes to parameters or the function returns.
        ScheduleSingleJob(fence, &RunJob, &parameters);
        CompleteJobFence(fence);
        benchmark::DoNotOptimize(parameters.results->loadListUsed);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
// Wall time, because the benchmark's default CPU time covers the calling thread and would miss
// work done on the worker.
BENCHMARK(StreamingJobOnOneWorker)->UseRealTime();

// The peer: the per-renderer mip of every reference, smallest per texture, on the calling thread.
void MipLoopOnMainThread(benchmark::State& state)
{
    const std::shared_ptr<TextureStreamingData> data = MakeData();
    const StreamingCamera camera;
    // Half the screen height over the tangent of half the field of view, in radians: 60 degrees
    // becomes 30, or about 0.524.
    const float halfHeight = camera.pixelHeight * 0.5f / std::tan(camera.fieldOfView / 360.0f * 2.0f * 3.14159265358979f * 0.5f);
    // Squared to match the squared distance and the texel area, which spares a square root per
    // reference; the 0.5 before log2 makes up for it.
    const float k = halfHeight * halfHeight;
    std::vector<uint8_t> mips(kTextures);
    for (auto _ : state)
    {
        // Every pass starts from the coarsest level, 4, since the loop below can only lower a
        // value.
        std::fill(mips.begin(), mips.end(), uint8_t(4));
        for (const StreamingRendererRecord& renderer : data->renderers)
        {
            const float s = renderer.bounds.SqrDistance(camera.position);
            for (uint32_t e = 0; e < (renderer.countAndFlags & StreamingRendererRecord::kCountMask); ++e)
            {
                const StreamingTextureReference& entry = data->entries[size_t(renderer.firstEntry) + e];
                // A camera at or inside the bounds gets mip 0 directly, as log2(0) is minus
                // infinity and has no integer value. Otherwise each fourfold rise in the ratio
                // adds one mip: a ratio of 16 gives 2.
                const float value =
                    s < 0.000001f
                        ? 0.0f
                        : 0.5f * std::log2(s * data->textures[size_t(entry.texture)].texelCount / (entry.uvMetric * renderer.areaScale * k));
                // Floor rounds towards the finer mip, then the clamp keeps 0 to 4: 2.7 gives 2,
                // -1.3 gives 0 and 6.2 gives 4.
                const int32_t mip = std::max(0, std::min(4, int32_t(std::floor(value))));
                mips[size_t(entry.texture)] = uint8_t(std::min<int32_t>(mips[size_t(entry.texture)], mip));
            }
        }
        benchmark::DoNotOptimize(mips.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(MipLoopOnMainThread)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] { InitializeJobSystem(); });
}
