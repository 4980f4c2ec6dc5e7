// Writes the seed corpus of the compute shader reader's fuzz target: a shader of one variant for
// the device the target loads it on, with two kernels (constant buffers, textures, samplers, input
// and output buffers) and a constant buffer of three parameters, read in binary and tolerantly.
#include <vector>
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
ComputeShaderResource Resource(const char* name, int32_t bindPoint, int32_t dimension = -1)
{
    ComputeShaderResource resource;
    resource.name = FastPropertyName(name);
    resource.bindPoint = bindPoint;
    resource.texDimension = dimension;
    return resource;
}

ComputeShaderParam Param(const char* name, int32_t offset, int32_t rows, int32_t columns, int32_t arraySize)
{
    ComputeShaderParam param;
    param.name = FastPropertyName(name);
    param.offset = offset;
    param.rowCount = rows;
    param.colCount = columns;
    param.arraySize = arraySize;
    return param;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAllGraphicsLibraries);
    fuzz_support::TemporaryObject<ComputeShader> shader(VZ_NEW(ComputeShader, kMemTempAlloc)(kMemTempAlloc));
    shader->SetName("Seed");
    ComputeShaderVariant variant;
    variant.targetRenderer = kGfxRendererNull;
    variant.resourcesResolved = true;
    for (const char* name : {"CSMain", "CSBlur"})
    {
        ComputeShaderKernel kernel;
        kernel.name = FastPropertyName(name);
        kernel.cbs = {Resource("Params", 0)};
        kernel.textures = {Resource("_Input", 1, 2)};
        kernel.builtinSamplers = {ComputeShaderBuiltinSampler{3, 0}};
        kernel.inBuffers = {Resource("_Points", 2)};
        kernel.outBuffers = {Resource("_Output", 0, 2), Resource("_Counts", 1)};
        kernel.code = {1, 2, 3, 4};
        kernel.threadGroupSize[0] = 8;
        kernel.threadGroupSize[1] = 8;
        kernel.threadGroupSize[2] = 1;
        variant.kernels.push_back(kernel);
    }
    ComputeShaderCB buffer;
    buffer.name = FastPropertyName("Params");
    buffer.byteSize = 112;
    buffer.params = {Param("_Scale", 0, 1, 1, 0), Param("_Tint", 16, 1, 4, 0), Param("_Matrix", 32, 4, 4, 0)};
    variant.constantBuffers.push_back(buffer);
    shader->GetVariants().push_back(variant);
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*shader);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "shader", stored) ? 0 : 1;
}
