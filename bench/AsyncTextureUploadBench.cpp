// Twenty 512 x 512 RGBA textures loaded from a resource file through the asynchronous upload
// (reads started for all of them after their objects are read, then each awaited as it is
// awoken) against the same textures stored inline: their bytes read from the file with the object
// and uploaded synchronously. One llvmpipe context of Mesa's surfaceless EGL.
// Run once: AsyncTextureUploadBench
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
constexpr int32_t kTextureCount = 20;
constexpr int32_t kSide = 512;
constexpr uint32_t kTextureBytes = kSide * kSide * 4;

GfxDeviceGLES* s_Device = nullptr;
std::string s_ResourceFile;

bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    if (GetVirtualFileSystem() == nullptr)
        CreateVirtualFileSystem();
    CreateAsyncReadManager();
    s_Device = StartBenchDeviceGLES();
    if (s_Device == nullptr)
        return false;
    SetGfxDevice(s_Device);
    SetRealGfxDevice(s_Device);
    char folder[] = "/tmp/vzbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    s_ResourceFile = std::string(folder) + "/textures.resS";
    std::vector<uint8_t> bytes(size_t(kTextureBytes) * kTextureCount);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    return WriteBytesToFile(bytes.data(), bytes.size(), s_ResourceFile.c_str());
}

// A texture of the size whose pixels are the file's i-th range.
Texture2D* MakeTexture(int32_t index)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, 1);
    StreamingInfo stream;
    stream.path = s_ResourceFile.c_str();
    stream.offset = uint32_t(index) * kTextureBytes;
    stream.size = kTextureBytes;
    texture->SetStreamData(stream);
    return texture;
}

// Makes the twenty textures (prepare takes each as its object is read), awakes them, waits for
// the device and destroys them, once per iteration.
void LoadTextures(benchmark::State& state, void (*prepare)(Texture2D& texture, int32_t index))
{
    std::vector<Texture2D*> textures(kTextureCount);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kTextureCount; ++i)
        {
            textures[i] = MakeTexture(i);
            prepare(*textures[i], i);
        }
        for (Texture2D* texture : textures)
            texture->AwakeFromLoad(kAwakeFromLoadReadFromFile);
        s_Device->FinishRendering();
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTextureBytes * kTextureCount);
}

// As a load does: every object read starts its upload, then awaking waits for each.
void TexturesFromResourceFiles(benchmark::State& state)
{
    LoadTextures(state, [](Texture2D& texture, int32_t) { texture.DidReloadFromFile(); });
}
BENCHMARK(TexturesFromResourceFiles)->Unit(benchmark::kMillisecond);

// Inline pixels are read with their object, then uploaded as it awakes.
void TexturesInlineSync(benchmark::State& state)
{
    LoadTextures(state, [](Texture2D& texture, int32_t index) {
        ImageReference level;
        texture.GetWritableImageReference(level, 0, 0);
        ReadFromFile(s_ResourceFile.c_str(), level.GetImageData(), uint64_t(index) * kTextureBytes, kTextureBytes);
        texture.SetStreamData(StreamingInfo());
    });
}
BENCHMARK(TexturesInlineSync)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "AsyncTextureUploadBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
