// The blit library's hot paths against their peers, in one run: rows of 4096 pixels converted
// RGBA32 -> RGB24 -> RGB565 through the converters (bulk kernels where a cell has one) against
// the scalar kernels alone and against a plain memcpy of the source bytes; and the high-quality
// 2048 -> 256 downscale of an RGBA32 image against stbir_resize_uint8 called directly.
#include <cstring>
#include <random>
#include <vector>
#include "External/BlitSDK/BlitOperations/BlitterConversion.h"
#include "Runtime/Graphics/Image.h"
#include "bench/BenchMain.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// Shared by every row benchmark, so one iteration reads the same 4096 * 4 = 16384 source bytes in
// each and the reported rates compare directly.
constexpr uint64_t kRowPixels = 4096;

// The fixed seed gives every caller asking for the same count identical bytes, so rival benchmarks
// work on the same pixels from run to run.
std::vector<uint8_t> RandomBytes(size_t count)
{
    std::mt19937 random(2048);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// The row borrows both pointers: each buffer must outlive the kernel call and hold at least
// kRowPixels times its bytes per pixel. Fields not assigned here stay zero from the value
// initialisation.
BlitRow Row(const uint8_t* source, uint8_t* destination, uint32_t sourceBytes, uint32_t destinationBytes)
{
    BlitRow row{};
    row.source = source;
    row.destination = destination;
    row.sourceBytesPerPixel = uint8_t(sourceBytes);
    row.destinationBytesPerPixel = uint8_t(destinationBytes);
    row.count = kRowPixels;
    row.sourceWidth = kRowPixels;
    return row;
}

// RGBA32 -> RGB24 (two stages through ARGB32) -> RGB565, as every blit runs them.
void BM_RowChainConverters(benchmark::State& state)
{
    const std::vector<uint8_t> rgba = RandomBytes(kRowPixels * 4);
    std::vector<uint8_t> rgb(kRowPixels * 3), packed(kRowPixels * 2);
    FormatConverter toRGB, toPacked;
    // Both converters are chosen before the timed loop, so only their running is measured. The
    // format numbers are 4 for RGBA32, 3 for RGB24 and 7 for RGB565.
    MakeConverter(4, 3, toRGB);
    MakeConverter(3, 7, toPacked);
    for (auto _ : state)
    {
        RunConverter(toRGB, Row(rgba.data(), rgb.data(), 4, 3));
        // Reads the RGB24 row the call above has just written, so the two calls must keep this
        // order.
        RunConverter(toPacked, Row(rgb.data(), packed.data(), 3, 2));
        // Makes the compiler treat the written pixels as observed, so the conversions cannot be
        // dropped as dead stores.
        benchmark::ClobberMemory();
    }
    // Counts the RGBA32 source bytes once and leaves out the intermediate row, which keeps the
    // figure comparable with the plain copy.
    state.SetBytesProcessed(int64_t(state.iterations() * kRowPixels * 4));
}

// The same chain through the scalar kernels only.
void BM_RowChainScalar(benchmark::State& state)
{
    const std::vector<uint8_t> rgba = RandomBytes(kRowPixels * 4);
    std::vector<uint8_t> argb(kRowPixels * 4), rgb(kRowPixels * 3), packed(kRowPixels * 2);
    // The results are dereferenced at once, so the tables must be ready and hold these pairs.
    // Format 5 is ARGB32, the intermediate stage, which needs its own buffer here.
    const BlitRowKernel toARGB = FindConversionCell(4, 5)->scalar, toRGB = FindConversionCell(5, 3)->scalar;
    const BlitRowKernel toPacked = FindConversionCell(3, 7)->scalar;
    for (auto _ : state)
    {
        toARGB(Row(rgba.data(), argb.data(), 4, 4));
        toRGB(Row(argb.data(), rgb.data(), 4, 3));
        toPacked(Row(rgb.data(), packed.data(), 3, 2));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kRowPixels * 4));
}

// The bound: copying the source row's bytes.
void BM_RowMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> rgba = RandomBytes(kRowPixels * 4);
    std::vector<uint8_t> copy(rgba.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), rgba.data(), rgba.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kRowPixels * 4));
}

// Single bulk kernels against their scalar kernels: ARGB32 -> RGB24 and ARGB32 -> RGBA32.
void BM_KernelBulk(benchmark::State& state)
{
    const ConversionCell& cell = *FindConversionCell(5, uint32_t(state.range(0)));
    // The argument is a format number, not a size: 3 gives 3 bytes a pixel, while 4 (RGBA32) gives
    // 4.
    const uint32_t destinationBytes = uint32_t(state.range(0)) == 3 ? 3 : 4;
    const std::vector<uint8_t> source = RandomBytes(kRowPixels * 4);
    std::vector<uint8_t> destination(kRowPixels * 4 + 16);
    for (auto _ : state)
    {
        // Calls the bulk kernel directly with no fallback to the scalar one, so every registered
        // argument needs a cell that has a bulk kernel.
        cell.bulk(Row(source.data(), destination.data(), 4, destinationBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kRowPixels * 4));
}

// Same source bytes, buffers and arguments as the bulk benchmark, so the two differ only in the
// kernel called.
void BM_KernelScalar(benchmark::State& state)
{
    const ConversionCell& cell = *FindConversionCell(5, uint32_t(state.range(0)));
    const uint32_t destinationBytes = uint32_t(state.range(0)) == 3 ? 3 : 4;
    const std::vector<uint8_t> source = RandomBytes(kRowPixels * 4);
    std::vector<uint8_t> destination(kRowPixels * 4 + 16);
    for (auto _ : state)
    {
        cell.scalar(Row(source.data(), destination.data(), 4, destinationBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kRowPixels * 4));
}

// A reduction of 8 to 1 on each axis, so 64 source pixels stand behind each destination pixel.
constexpr int32_t kLargeSize = 2048, kSmallSize = 256;

void BM_HighQualityDownscale(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = RandomBytes(size_t(kLargeSize) * kLargeSize * 4);
    // The row stride is 2048 * 4 = 8192 bytes. The cast is needed because the vector is const; the
    // image serves only as the blit's source.
    const ImageReference source(kLargeSize, kLargeSize, kLargeSize * 4, 4, const_cast<uint8_t*>(pixels.data()));
    Image destination(kSmallSize, kSmallSize, 4);
    for (auto _ : state)
    {
        destination.BlitImage(source, BLIT_HIGH_QUALITY_SCALE);
        benchmark::ClobberMemory();
    }
    // Items are source pixels, 2048 * 2048 = 4194304 an iteration, in both downscale benchmarks.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLargeSize * kLargeSize);
}

void BM_HighQualityDownscaleStb(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = RandomBytes(size_t(kLargeSize) * kLargeSize * 4);
    std::vector<uint8_t> destination(size_t(kSmallSize) * kSmallSize * 4);
    for (auto _ : state)
    {
        // A stride of 0 tells stb the rows are tightly packed; the last argument is the channel
        // count.
        stbir_resize_uint8(pixels.data(), kLargeSize, kLargeSize, 0, destination.data(), kSmallSize, kSmallSize, 0, 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLargeSize * kLargeSize);
}
}

BENCHMARK(BM_RowChainConverters);
BENCHMARK(BM_RowChainScalar);
BENCHMARK(BM_RowMemcpy);
// Each argument reaches the benchmark as state.range(0), the destination format.
BENCHMARK(BM_KernelBulk)->Arg(3)->Arg(4);
BENCHMARK(BM_KernelScalar)->Arg(3)->Arg(4);
BENCHMARK(BM_HighQualityDownscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighQualityDownscaleStb)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Table setup is handed to the runner, so no timed loop contains it; the cell lookups above
    // depend on it.
    return RunBenchmarks(argc, argv, [] { EnsureTables(); });
}
