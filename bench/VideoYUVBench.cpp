// The CPU YUV 4:2:0 to RGBA conversion of 1280 x 720 frames (the video path when a media delivers
// RGBA frames) against libyuv's I420ToABGR, which writes the same byte order (R, G, B, A) from the
// same limited-range BT.601 planes.
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <cstdint>
#include <vector>
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

struct Frame
{
    std::vector<uint8_t> y, u, v, rgba;
    Frame()
        : y(size_t(kWidth) * kHeight)
        , u(size_t(kWidth / 2) * (kHeight / 2))
        , v(u.size())
        , rgba(size_t(kWidth) * kHeight * 4)
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(16 + (i * 7) % 220);
        for (size_t i = 0; i < u.size(); ++i)
        {
            u[i] = uint8_t(16 + (i * 13) % 225);
            v[i] = uint8_t(16 + (i * 29) % 225);
        }
    }
};

void EngineConvert(benchmark::State& state)
{
    Frame frame;
    YUV420Planes planes;
    planes.y = frame.y.data();
    planes.u = frame.u.data();
    planes.v = frame.v.data();
    planes.destination = frame.rgba.data();
    planes.destinationStride = kWidth * 4;
    planes.width = kWidth;
    planes.height = kHeight;
    planes.yStride = kWidth;
    planes.uStride = planes.vStride = kWidth / 2;
    for (auto _ : state)
    {
        VideoYUV420Convert::ConvertToRGBA(planes);
        benchmark::DoNotOptimize(frame.rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EngineConvert);

void LibyuvI420ToABGR(benchmark::State& state)
{
    Frame frame;
    for (auto _ : state)
    {
        libyuv::I420ToABGR(
            frame.y.data(), kWidth, frame.u.data(), kWidth / 2, frame.v.data(), kWidth / 2, frame.rgba.data(), kWidth * 4, kWidth, kHeight);
        benchmark::DoNotOptimize(frame.rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LibyuvI420ToABGR);
}

BENCHMARK_MAIN();
