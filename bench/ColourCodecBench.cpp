// Encoding 1M float RGB pixels to the shared-exponent word against converting the same pixels'
// three channels to half precision, the format the image code offers beside it. Both read one
// buffer of pixels spread over [0, 1000) and write one 32-bit word (or three halves) per pixel.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Math/ColorRGB9e5.h"
#include "Runtime/Math/FloatToHalf.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kPixels = 1 << 20;

const std::vector<float>& Pixels()
{
    static const std::vector<float> pixels = [] {
        std::vector<float> values(kPixels * 3);
        uint32_t state = 12345;
        for (float& v : values)
        {
            state = state * 1664525u + 1013904223u;
            v = float(state >> 8) / float(1 << 24) * 1000.0f;
        }
        return values;
    }();
    return pixels;
}

void EncodeRGB9E5(benchmark::State& state)
{
    const std::vector<float>& pixels = Pixels();
    std::vector<uint32_t> out(kPixels);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kPixels; ++i)
            out[i] = EncodeRGB9e5(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
BENCHMARK(EncodeRGB9E5);

void FloatToHalfRGB(benchmark::State& state)
{
    const std::vector<float>& pixels = Pixels();
    std::vector<uint16_t> out(kPixels * 3);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kPixels * 3; ++i)
            out[i] = FloatToHalf(pixels[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
BENCHMARK(FloatToHalfRGB);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] { InitializeFloatToHalfTable(); });
}
