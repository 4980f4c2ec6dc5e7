// Fuzz target of the compute shader's stored form: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it). A shader read is loaded as on a device
// with compute support (kernels built, constant buffers laid out), every stored parameter is set
// through its constant buffer and every kernel dispatched once, so that stored offsets, sizes and
// binding counts that do not fit are caught; it must then write and read back to the same bytes.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
constexpr uint32_t kComputeShaderCaps = 1u << 14;

// Hands out one program for every kernel; the constant buffers get handles.
class ComputeDevice : public RecordingGfxDevice
{
public:
    GfxComputeProgram* CreateComputeProgram(const uint8_t*, size_t, const char*) override { return reinterpret_cast<GfxComputeProgram*>(&m_Program); }
    void DestroyComputeProgram(GfxComputeProgram*& program) override { program = nullptr; }
    void CreateComputeConstantBuffers(int32_t count, const uint32_t*, int32_t* handles) override
    {
        for (int32_t i = 0; i < count; ++i)
            handles[i] = 100 + i;
    }

private:
    int m_Program = 0;
};

void Walk(ComputeShader& shader)
{
    shader.AwakeFromLoad(kAwakeFromLoadDefault);
    const std::vector<uint8_t> values(256, 1);
    for (const ComputeShaderVariant& variant : shader.GetVariants())
        for (const ComputeShaderCB& buffer : variant.constantBuffers)
            for (const ComputeShaderParam& param : buffer.params)
                shader.SetValueParam(param.name, uint32_t(values.size()), values.data(), false);
    for (int32_t kernel = 0; kernel < shader.GetKernelCount(); ++kernel)
        shader.DispatchComputeShader(kernel, 1, 1, 1, nullptr);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAllGraphicsLibraries);
    GetGraphicsCaps().shaderCaps |= kComputeShaderCaps;
    ComputeDevice device;
    SetGfxDevice(&device);
    {
        fuzz_support::TemporaryObject<ComputeShader> shader = fuzz_support::ReadStoredOfEitherKind<ComputeShader>(data, size);
        if (shader != nullptr)
        {
            Walk(*shader);
            fuzz_support::CheckWritesBack(*shader);
            shader->Teardown();
        }
    }
    SetGfxDevice(nullptr);
    return 0;
}
