// 256 textures of 256 x 256 RGBA8 uploaded through the Metal device (a texture made per ID, its
// level written, the ID's entry replaced) against the same bytes written with replaceRegion
// straight into textures made on the Metal kit stand-in.
// Run once: MetalTextureUploadBench
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kTextureCount = 256;
constexpr int32_t kSide = 256;
constexpr uint32_t kRGBA8 = 8;

const std::vector<uint8_t>& Texels()
{
    static const std::vector<uint8_t> texels = [] {
        // 256 x 256 x 4 = 262,144 bytes, so 256 uploads move 64 MiB per iteration.
        std::vector<uint8_t> bytes(size_t(kSide) * kSide * 4);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7);
        return bytes;
    }();
    return texels;
}

// At namespace scope so that the capture-less commandQueue lambda can return it.
MTLCommandQueue* s_Queue = nullptr;

void BM_Upload_MetalDevice(benchmark::State& state)
{
    // The benchmark library may call this function more than once, so a call builds its own
    // device, queue and IDs and takes them all down again.
    MTLDevice* device = new MTLDevice("Bench GPU");
    device->setSupportsFeatureSet(1, true);
    device->setExecutesAtCommit(true);
    s_Queue = device->newCommandQueue();
    MetalDeviceServices services;
    services.commandQueue = [] { return s_Queue; };
    SetMetalDeviceServices(&services);
    GfxDevice* gfx = CreateGfxDeviceMetal(device);
    std::vector<TextureID> ids;
    for (int32_t i = 0; i < kTextureCount; ++i)
        ids.push_back(gfx->CreateTextureID());
    const std::vector<uint8_t>& texels = Texels();
    for (auto _ : state)
    {
        // The first iteration fills fresh IDs; later ones upload over the textures already held by
        // the same IDs.
        for (TextureID id : ids)
            gfx->UploadTexture2D(id, 2, texels.data(), texels.size(), kSide, kSide, kRGBA8, 1, 0);
        benchmark::ClobberMemory();
    }
    // Teardown runs from user to used: textures and IDs, then the gfx device, then the services
    // pointer, which refers to a local of this function, and last the queue and the Metal device.
    for (TextureID id : ids)
    {
        gfx->DeleteTexture(id);
        gfx->FreeTextureID(id);
    }
    VZ_DELETE(gfx, kMemGfxDevice);
    SetMetalDeviceServices(nullptr);
    s_Queue->release();
    device->release();
    SetMetalFrameCountersForTests(1, 0);
}
BENCHMARK(BM_Upload_MetalDevice)->Unit(benchmark::kMillisecond);

void BM_Upload_ReplaceRegion(benchmark::State& state)
{
    MTLDevice* device = new MTLDevice("Bench GPU");
    std::vector<MTLTexture*> textures(kTextureCount, nullptr);
    const std::vector<uint8_t>& texels = Texels();
    for (auto _ : state)
    {
        // A reference to the slot, so the new texture can be stored back into the vector.
        for (MTLTexture*& texture : textures)
        {
            MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, kSide, kSide, false);
            MTLTexture* made = device->newTextureWithDescriptor(descriptor);
            descriptor->release();
            made->replaceRegion(MTLRegionMake2D(0, 0, kSide, kSide), 0, 0, texels.data(), kSide * 4, 0);
            // The old texture goes after the new one is written, as in a replacement. In the first
            // iteration the slot is still null, so MTLRelease must accept null.
            MTLRelease(texture);
            texture = made;
        }
        benchmark::ClobberMemory();
    }
    for (MTLTexture* texture : textures)
        MTLRelease(texture);
    device->release();
}
BENCHMARK(BM_Upload_ReplaceRegion)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
