// One second of stereo 48 kHz audio taken from a sample provider at speed 1.5, in 1024-frame
// blocks: each block queues the 1536 frames it reads and consumes 1024 (the reads are spliced
// with crossfades). The peer moves the same frames with plain memcpy: 1536 into a ring and 1024
// out of it, the floor of the data movement without splicing.
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "bench/BenchMain.h"

namespace
{
constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBlock = 1024;
// Multiplying before dividing keeps the integer result exact: 1024 * 3 / 2 = 1536. The ratio has
// to match the speed given to the provider, so that a block queues as much as it uses up.
constexpr uint32_t kRead = kBlock * 3 / 2;
// The division truncates, 48000 / 1024 to 46, so one iteration covers 47104 output frames. The
// item counts use the same product and stay exact.
constexpr uint32_t kBlocksPerSecond = kRate / kBlock;

// A ramp from -0.5 to just under 0.5 that restarts every 97 floats, one block's input long.
std::vector<float> Source()
{
    std::vector<float> samples(size_t(kRead) * kChannels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i % 97) / 97.0f - 0.5f;
    return samples;
}

void BM_SampleProviderSpeed15(benchmark::State& state)
{
    const uint32_t id = CreateSampleProvider(kChannels, kRate);
    AudioSampleProviderHandle provider;
    AcquireSampleProvider(id, provider);
    provider->SetSpeed(1.5f);
    const std::vector<float> source = Source();
    std::vector<float> out(size_t(kBlock) * kChannels);
    for (auto _ : state)
        for (uint32_t block = 0; block < kBlocksPerSecond; ++block)
        {
            provider->QueueSampleFrames(source.data(), kRead);
            // The queue call above takes frames (1536), while this one is given the buffer's
            // length in floats: 2048 for 1024 stereo frames.
            benchmark::DoNotOptimize(provider->ConsumeSampleFrames(out.data(), out.size()));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlocksPerSecond * kBlock);
    provider.Reset();
    RemoveSampleProvider(id);
}

void BM_PlainMemcpyOfTheSameFrames(benchmark::State& state)
{
    const std::vector<float> source = Source();
    std::vector<float> ring(size_t(kRate) * kChannels);
    std::vector<float> out(size_t(kBlock) * kChannels);
    size_t write = 0, read = 0;
    const size_t capacity = ring.size();
    // The position counts floats and is never wrapped itself; only the offset is. A copy that
    // meets the ring's end is split: a write of 3072 floats at 95232 puts 768 at the end and 2304
    // at the start.
    auto copy = [&](float* to, const float* from, size_t count, size_t& position, bool intoRing) {
        while (count > 0)
        {
            const size_t offset = position % capacity;
            const size_t chunk = std::min(count, capacity - offset);
            if (intoRing)
                std::memcpy(ring.data() + offset, from, chunk * sizeof(float));
            else
                std::memcpy(to, ring.data() + offset, chunk * sizeof(float));
            from += chunk;
            to += chunk;
            count -= chunk;
            position += chunk;
        }
    };
    for (auto _ : state)
        for (uint32_t block = 0; block < kBlocksPerSecond; ++block)
        {
            copy(nullptr, source.data(), source.size(), write, true);
            copy(out.data(), nullptr, out.size(), read, false);
            // Skips the 1024 floats this block wrote but did not read, so the next read begins
            // where the next write does.
            read = write;
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlocksPerSecond * kBlock);
}
}

BENCHMARK(BM_SampleProviderSpeed15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMemcpyOfTheSameFrames)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
