// The upload of a 1024 x 1024 RGBA32 Texture2D without mips (its data chosen, the device format
// found, the upload and its sampler settings) against the same glTexImage2D call in raw GL, on
// one llvmpipe context of Mesa's surfaceless EGL.
// Run once: Texture2DUploadBench
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
constexpr int32_t kSide = 1024;

GfxDeviceGLES* s_Device = nullptr;
Texture2D* s_Texture = nullptr;
GLuint s_RawTexture = 0;

bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    s_Device = StartBenchDeviceGLES();
    if (s_Device == nullptr)
        return false;
    SetGfxDevice(s_Device);
    s_Texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    s_Texture->InitTexture(kSide, kSide, 4, 0, 1, 1);
    s_Device->GetApi().glGenTextures(1, &s_RawTexture);
    return true;
}

void Texture2DUploads(benchmark::State& state)
{
    for (auto _ : state)
        s_Texture->UploadTexture();
    s_Device->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(Texture2DUploads)->Unit(benchmark::kMillisecond);

void RawTexImageUpload(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    const uint8_t* pixels = s_Texture->GetSharedTextureData()->GetData();
    for (auto _ : state)
    {
        api.glBindTexture(GL_TEXTURE_2D, s_RawTexture);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    s_Device->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawTexImageUpload)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "Texture2DUploadBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
