// Saving and reloading a 2048 x 1536 RGBA32 page (white, with strokes and stamps): EncodeToPNG's
// path (EncodeTo at zlib level 1) against stb_image_write at the same level and against the raw
// libpng calls it makes; and the PNG decode into a texture against stb_image.
// Run once: ImageConversionBench
#include <cmath>
#include <csetjmp>
#include <vector>
#include <png.h>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/Texture2D_EncodeTo.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace
{
// Draws one synthetic page into a texture, encodes it once, and then times three PNG writers and
// two PNG readers on that shared data. SetUp has to succeed before a benchmark body runs: the
// writers read s_Page, the readers take s_PngFile, and the engine's reader also decodes into
// s_Loaded. The two peer writers both emit the texture's last row first, so they compress the same
// picture and their "bytes" counters can be compared.
constexpr int32_t kWidth = 2048, kHeight = 1536;

Texture2D* s_Page = nullptr;
Texture2D* s_Loaded = nullptr;
std::vector<uint8_t> s_PngFile;

// White paper with brush strokes (thick sine lines) and round stamps, as a drawn page looks.
void DrawPage(uint8_t* pixels)
{
    for (int32_t i = 0; i < kWidth * kHeight; ++i)
    {
        pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = 255;
    }
    auto dot = [&](int32_t cx, int32_t cy, int32_t radius, uint8_t r, uint8_t g, uint8_t b) {
        // The clipping is needed because strokes start at x = 0, where a radius of 6 would
        // otherwise reach column -6. The upper bounds are exclusive, so column cx + radius and row
        // cy + radius stay undrawn.
        for (int32_t y = std::max(0, cy - radius); y < std::min(kHeight, cy + radius); ++y)
            for (int32_t x = std::max(0, cx - radius); x < std::min(kWidth, cx + radius); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                {
                    // Rows are packed without padding: pixel (3, 2) starts at byte (2 * 2048 + 3)
                    // * 4 = 16396. Alpha keeps the 255 of the fill.
                    uint8_t* p = pixels + (size_t(y) * kWidth + x) * 4;
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                }
    };
    // Steps of 3 are shorter than the radius of 6, so the dots overlap into an unbroken line. The
    // colour runs from (0, 80, 255) for stroke 0 to (220, 80, 35) for stroke 11, which stays
    // within a byte.
    for (int32_t stroke = 0; stroke < 12; ++stroke)
        for (int32_t x = 0; x < kWidth; x += 3)
            dot(x,
                int32_t(kHeight * (0.1 + 0.07 * stroke) + 60 * std::sin(x * 0.01 + stroke)),
                6,
                uint8_t(20 * stroke),
                80,
                uint8_t(255 - 20 * stroke));
    // The remainder scatters the stamps over the height: stamp 4 lands at column 488 and row 200 +
    // 1324 % 1100 = 424.
    for (int32_t stamp = 0; stamp < 20; ++stamp)
        dot(100 + stamp * 97, 200 + (stamp * 331) % 1100, 70, 250, uint8_t(stamp * 12), 40);
}

bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    s_Page = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    s_Loaded = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ImageReference level;
    if (!s_Page->InitTexture(kWidth, kHeight, 4, 0, 1, 1) || !s_Page->GetWritableImageReference(level, 0, 0))
        return false;
    DrawPage(level.GetImageData());
    dynamic_array<uint8_t> file(kMemTempAlloc);
    if (!EncodeTo(*s_Page, file, kTexEncodePNG, 0))
        return false;
    // Copied out of the function's temporary array, because both decode benchmarks read these
    // bytes after SetUp has returned.
    s_PngFile.assign(file.begin(), file.end());
    return true;
}

const uint8_t* PagePixels()
{
    return s_Page->GetSharedTextureData()->GetData();
}

void EncodeToPNGPage(benchmark::State& state)
{
    dynamic_array<uint8_t> file(kMemTempAlloc);
    for (auto _ : state)
    {
        file.clear();
        EncodeTo(*s_Page, file, kTexEncodePNG, 0);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(EncodeToPNGPage)->Unit(benchmark::kMillisecond);

// Appends instead of assigning, so it works however many pieces the file arrives in; the caller
// has to clear the vector between files.
void AppendStb(void* context, void* data, int size)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void StbWritePNGPage(benchmark::State& state)
{
    // Both settings are stb globals that stay in force for later calls. The flip gives the row
    // order that RawLibpngWrite produces with its descending loop.
    stbi_write_png_compression_level = 1;
    stbi_flip_vertically_on_write(1);
    std::vector<uint8_t> file;
    for (auto _ : state)
    {
        file.clear();
        stbi_write_png_to_func(&AppendStb, &file, kWidth, kHeight, 4, PagePixels(), kWidth * 4);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(StbWritePNGPage)->Unit(benchmark::kMillisecond);

void AppendPng(png_structp png, png_bytep data, size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The libpng calls of the PNG writer, without the engine around them.
void RawLibpngWrite(std::vector<uint8_t>& file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, which then leaves the file incomplete. Both
    // pointers are set before setjmp and not changed until they are destroyed, so they are still
    // valid after the jump.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_set_write_fn(png, &file, &AppendPng, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The last texture row goes first, since PNG stores its rows from the top down. Row 1535
    // starts at byte 1535 * 8192 = 12574720.
    for (int32_t row = kHeight - 1; row >= 0; --row)
        png_write_row(png, PagePixels() + size_t(row) * kWidth * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void RawLibpngPNGPage(benchmark::State& state)
{
    std::vector<uint8_t> file;
    for (auto _ : state)
    {
        file.clear();
        RawLibpngWrite(file);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(RawLibpngPNGPage)->Unit(benchmark::kMillisecond);

void LoadImagePNGPage(benchmark::State& state)
{
    for (auto _ : state)
        DecodeImageIntoTexture(*s_Loaded, s_PngFile.data(), s_PngFile.size(), 0, false);
    // Counts decoded pixels, not file bytes: 12582912 per iteration. The product is 64 bits wide
    // from its first factor, as 171 iterations already exceed a 32-bit int.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(LoadImagePNGPage)->Unit(benchmark::kMillisecond);

void StbLoadPNGPage(benchmark::State& state)
{
    for (auto _ : state)
    {
        int width = 0, height = 0, channels = 0;
        // The last argument asks for four channels whatever the file holds. The call allocates a
        // new pixel buffer, so allocating and freeing it is part of the measured time.
        stbi_uc* pixels = stbi_load_from_memory(s_PngFile.data(), int(s_PngFile.size()), &width, &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(StbLoadPNGPage)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "ImageConversionBench: the page texture could not be made");
}
