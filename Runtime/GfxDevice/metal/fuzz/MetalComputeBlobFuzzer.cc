// Fuzz target of the Metal compute blob: kernel source followed by its 12-byte thread-group
// trailer, made into a compute program on a device over the kit. Whatever the bytes, the program
// is made or refused without a read outside them, and a program made keeps the trailer's three
// sizes exactly.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCompute.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
MTLCommandQueue* s_Queue = nullptr;

GfxDeviceMetal& Device()
{
    static GfxDeviceMetal* s_Gfx = [] {
        SetMetalFrameCountersForTests(1, 0);
        MTLDevice* device = new MTLDevice("Apple A12 GPU");
        device->setSupportsFeatureSet(1, true);
        device->setExecutesAtCommit(true);
        s_Queue = device->newCommandQueue();
        static MetalDeviceServices services;
        services.commandQueue = [] { return s_Queue; };
        services.drawableTexture = []() -> MTLTexture* { return nullptr; };
        SetMetalDeviceServices(&services);
        return static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(device));
    }();
    return *s_Gfx;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    GfxDeviceMetal& gfx = Device();
    VZ_FUZZ_CHECK(GetGraphicsCaps().HasComputeShaders());
    // An exact-size copy: a read past the end is caught.
    std::vector<uint8_t> code(data, data + size);
    GfxComputeProgram* program = gfx.CreateComputeProgram(code.empty() ? nullptr : code.data(), code.size(), "Fuzz");
    if (program != nullptr)
    {
        VZ_FUZZ_CHECK(size >= kMetalComputeTrailerSize);
        const MetalComputeProgram* record = reinterpret_cast<const MetalComputeProgram*>(program);
        VZ_FUZZ_CHECK(std::memcmp(record->threadGroupSize, data + size - kMetalComputeTrailerSize, kMetalComputeTrailerSize) == 0);
        gfx.DestroyComputeProgram(program);
        VZ_FUZZ_CHECK(program == nullptr);
    }
    return 0;
}
