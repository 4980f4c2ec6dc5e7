// Writing one "--host-dump" frame of the tablet's screen (2048 x 1536 RGBA8, bottom row first as GL
// reads it back): EAGLWritePNG (made opaque, flipped, written under a temporary name and renamed)
// against the floor, libpng's own encode of the same rows at deflate level 1 without row filters
// into a file of the same folder, nothing else around it.
// Run once: FrameDumpBench
#include <benchmark/benchmark.h>
#include <png.h>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Platform/EAGL/EAGL.h"

namespace
{
constexpr int32_t kWidth = 2048, kHeight = 1536;

std::vector<uint8_t> s_Frame;
std::string s_Folder;

// A menu screen as the app draws it: a sky gradient, rounded buttons of flat colour with a shade
// at their lower edge, rows of small glyph-like marks, and an alpha channel that is not all 255
// (GL leaves what blending wrote there).
void DrawFrame()
{
    s_Frame.resize(size_t(kWidth) * kHeight * 4);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &s_Frame[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(120 + y * 100 / kHeight);
            p[1] = uint8_t(180 + y * 60 / kHeight);
            p[2] = 250;
            p[3] = uint8_t(y < kHeight / 2 ? 255 : 200);
        }
    for (int32_t button = 0; button < 6; ++button)
    {
        const int32_t left = 200 + (button % 3) * 580, top = 400 + (button / 3) * 520, size = 420, radius = 60;
        for (int32_t y = top; y < top + size; ++y)
            for (int32_t x = left; x < left + size; ++x)
            {
                const int32_t dx = std::max(0, std::max(left + radius - x, x - (left + size - radius)));
                const int32_t dy = std::max(0, std::max(top + radius - y, y - (top + size - radius)));
                if (dx * dx + dy * dy > radius * radius)
                    continue;
                uint8_t* p = &s_Frame[(size_t(y) * kWidth + x) * 4];
                const bool shade = y > top + size - 40;
                p[0] = uint8_t(shade ? 180 : 250);
                p[1] = uint8_t(shade ? 90 : 40 * button);
                p[2] = uint8_t(shade ? 30 : 60);
                p[3] = 255;
            }
    }
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t x = 300; x < 1750; ++x)
            for (int32_t y = 150 + line * 60; y < 190 + line * 60; ++y)
                if (((x / 7) * 31 + (y / 5) * 17 + line) % 5 < 2 && (x / 28) % 6 != 5)
                {
                    uint8_t* p = &s_Frame[(size_t(y) * kWidth + x) * 4];
                    p[0] = p[1] = p[2] = 30;
                }
}

void BM_FrameDump_Vuzad(benchmark::State& state)
{
    const std::string path = s_Folder + "/frame.png";
    for (auto _ : state)
        if (!EAGLWritePNG(path, s_Frame.data(), kWidth, kHeight))
            state.SkipWithError("EAGLWritePNG failed");
    struct stat written = {};
    stat(path.c_str(), &written);
    state.counters["bytes"] = double(written.st_size);
}
BENCHMARK(BM_FrameDump_Vuzad)->Unit(benchmark::kMillisecond);

// The floor: libpng's calls alone, the rows handed over as they lie, bottom row first.
bool EncodeLevel1(FILE* file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int32_t row = kHeight - 1; row >= 0; --row)
        png_write_row(png, &s_Frame[size_t(row) * kWidth * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_FrameDump_LibpngLevel1(benchmark::State& state)
{
    const std::string path = s_Folder + "/floor.png";
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool encoded = file != nullptr && EncodeLevel1(file);
        if (file == nullptr || std::fclose(file) != 0 || !encoded)
            state.SkipWithError("libpng encode failed");
    }
    struct stat written = {};
    stat(path.c_str(), &written);
    state.counters["bytes"] = double(written.st_size);
}
BENCHMARK(BM_FrameDump_LibpngLevel1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    char folder[] = "/tmp/vuzad-frame-dump-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    s_Folder = folder;
    DrawFrame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove((s_Folder + "/frame.png").c_str());
    std::remove((s_Folder + "/floor.png").c_str());
    rmdir(folder);
    return 0;
}
