// A book of 12 stored pages (600 x 518 RGBA32, white with strokes and grain) saved and reopened
// as the book controller does it, in managed code: the save encodes each page as PNG, puts it as
// Base64 into its page record's JSON and writes the book's JSON as UTF-8; the reopening reads and
// parses the file, parses each page record, decodes its PNG into a new page texture of the stored
// size (with mip maps, as the page textures are made) and applies it, uploads to an llvmpipe
// context included. Against the floor, libpng's
// own encode of the same 12 pictures at the same settings (deflate level 1, default row filters,
// RGBA, bottom row first) and its decode of those PNGs into RGBA rows, nothing else around them.
// Run once: BookFilesBench
#include <benchmark/benchmark.h>
#include <png.h>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/GLESBenchSupport.h"

namespace
{
const char kBenchAssembly[] = "VuzadAppBench.dll";
constexpr int32_t kPages = 12;

struct Picture
{
    const uint8_t* pixels;
    int32_t width, height;
};
std::vector<Picture> s_Pictures;
std::vector<std::vector<uint8_t>> s_Pngs;
std::string s_Folder;

ScriptingMethodPtr LoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchAssembly, "PictureBookBench", "BookBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void AppendPng(png_structp png, png_bytep bytes, size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

void FlushNothing(png_structp) {}

bool EncodeFloor(const Picture& picture, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &AppendPng, &FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = size_t(picture.width) * 4;
    for (int32_t row = picture.height - 1; row >= 0; --row)
        png_write_row(png, picture.pixels + row * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct PngSource
{
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void ReadPng(png_structp png, png_bytep destination, size_t count)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->at + count > source->bytes->size())
        png_error(png, "past the end");
    std::copy_n(source->bytes->data() + source->at, count, destination);
    source->at += count;
}

bool DecodeFloor(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PngSource source{&file, 0};
    png_set_read_fn(png, &source, &ReadPng);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels.resize(size_t(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 row = 0; row < height; ++row)
        rows[row] = pixels.data() + size_t(height - 1 - row) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void RunLoop(benchmark::State& state, const char* name)
{
    ScriptingMethodPtr loop = LoopMethod(name);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        invocation.AddInt(1);
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_SaveBook_App(benchmark::State& state)
{
    RunLoop(state, "SaveBook");
    ScriptingObjectPtr bytes = ScriptingInvocation(LoopMethod("BookBytes")).Invoke(nullptr);
    state.counters["book_bytes"] = double(*static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}

void BM_SaveBook_LibpngFloor(benchmark::State& state)
{
    std::vector<uint8_t> out;
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (const Picture& picture : s_Pictures)
        {
            out.clear();
            EncodeFloor(picture, out);
            total += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["png_bytes"] = double(total);
}

void BM_ReopenBook_App(benchmark::State& state)
{
    RunLoop(state, "ReopenBook");
}

void BM_ReopenBook_LibpngFloor(benchmark::State& state)
{
    std::vector<uint8_t> pixels;
    for (auto _ : state)
        for (const std::vector<uint8_t>& file : s_Pngs)
        {
            DecodeFloor(file, pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    state.SetItemsProcessed(state.iterations() * kPages);
}

// The engine with the graphics library's classes and calls (textures) on an OpenGL ES device of
// Mesa's surfaceless EGL (page textures upload as in the player), the platform's calls (the
// texture formats a texture may take), a time manager and a scripting manager over the engine assemblies, the JSON
// and image conversion modules, the app and the loops' assembly; the book's pages made and saved
// once, and the floor's PNGs of the same pictures.
bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterGfxDeviceLibrary();
    RegisterEnginePlatformInternalCalls();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    GfxDeviceGLES* device = StartBenchDeviceGLES();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The JSON module starts before the scripting manager makes its tables, as in the player.
    InitializeJSONSerializeModule(nullptr);
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments))
        return false;
    MonoManager* manager = new MonoManager();
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.ImageConversionModule.dll",
                             "VuzadEngine.JSONSerializeModule.dll", "VuzadApp.dll", kBenchAssembly})
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(names.size(), 2, kMemTempAlloc);
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);

    char folder[] = "/tmp/bookfilesbenchXXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    s_Folder = folder;
    ScriptingMethodPtr setUp = LoopMethod("SetUpBook");
    if (setUp == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation invocation(setUp);
    invocation.AddString(s_Folder.c_str());
    ScriptingObjectPtr ready = invocation.Invoke(&exception);
    if (exception != nullptr || ready == nullptr || !*static_cast<bool*>(ScriptingObjectUnbox(ready)))
        return false;
    for (int32_t i = 0; i < kPages; ++i)
    {
        ScriptingInvocation pictureAt(LoopMethod("Picture"));
        pictureAt.AddInt(i);
        Texture2D* texture = ScriptingObjectGetCachedPtr<Texture2D>(pictureAt.Invoke(nullptr));
        if (texture == nullptr || texture->GetSharedTextureData() == nullptr)
            return false;
        s_Pictures.push_back({texture->GetSharedTextureData()->GetData(), texture->GetDataWidth(), texture->GetDataHeight()});
        s_Pngs.emplace_back();
        if (!EncodeFloor(s_Pictures.back(), s_Pngs.back()))
            return false;
    }
    return true;
}
} // namespace

BENCHMARK(BM_SaveBook_App)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBook_LibpngFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenBook_App)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenBook_LibpngFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int status = RunBenchmarks(argc, argv, &SetUp, "BookFilesBench: the engine, the managed runtime or the book did not start");
    if (!s_Folder.empty())
        std::system(("rm -rf '" + s_Folder + "'").c_str());
    return status;
}
