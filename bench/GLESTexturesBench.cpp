// 2D texture uploads through the OpenGL ES device (UploadTexture2D of a 1024 x 1024 RGBA8 texture
// with its 11 mip levels: the upload format chosen, storage given once, each level uploaded)
// against raw glTexImage2D calls of the same levels and bytes, on one llvmpipe context of Mesa's
// surfaceless EGL.
// Run once: GLESTexturesBench
#include <algorithm>
#include <vector>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
constexpr int32_t kSide = 1024;
constexpr int32_t kMips = 11;

GfxDeviceGLES* s_Device = nullptr;
TextureID s_Texture;
GLuint s_RawTexture = 0;
std::vector<uint8_t> s_Pixels;

bool SetUp()
{
    s_Device = StartBenchDeviceGLES();
    if (s_Device == nullptr)
        return false;
    s_Pixels.assign(size_t(ComputeMipChainSize(kSide, kSide, kFormatRGBA8_UNorm, kMips)), 0x5A);
    s_Texture = s_Device->CreateTextureID();
    s_Device->GetApi().glGenTextures(1, &s_RawTexture);
    return true;
}

void DeviceUploads(benchmark::State& state)
{
    for (auto _ : state)
        s_Device->UploadTexture2D(s_Texture, 2, s_Pixels.data(), s_Pixels.size(), kSide, kSide, kFormatRGBA8_UNorm, kMips, 0);
    s_Device->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_Pixels.size()));
}
BENCHMARK(DeviceUploads)->Unit(benchmark::kMillisecond);

void RawTexImageUploads(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    for (auto _ : state)
    {
        api.glBindTexture(GL_TEXTURE_2D, s_RawTexture);
        const uint8_t* level = s_Pixels.data();
        for (int32_t mip = 0; mip < kMips; ++mip)
        {
            const int32_t side = std::max(kSide >> mip, 1);
            api.glTexImage2D(GL_TEXTURE_2D, mip, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            level += size_t(side) * side * 4;
        }
    }
    s_Device->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_Pixels.size()));
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawTexImageUploads)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "GLESTexturesBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
