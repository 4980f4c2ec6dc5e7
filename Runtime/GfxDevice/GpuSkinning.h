#pragma once
// GPU skinning and blend shapes dispatch two built-in compute shaders, "Internal-Skinning.compute"
// and "Internal-BlendShape.compute", from the device base class for every backend. The
// compute-shader object implements BuiltinComputeShader and installs the lookup by resource
// path; a shader that cannot be found makes the operation a silent no-op and is looked up again
// on the next call.
#include <cstdint>

class GfxBuffer;

class BuiltinComputeShader
{
public:
    virtual ~BuiltinComputeShader() = default;
    virtual void SetValueParam(int32_t nameID, uint32_t byteSize, const void* data) = 0;
    virtual void SetBufferParam(int32_t kernel, int32_t nameID, GfxBuffer* buffer) = 0;
    virtual void DispatchComputeShader(int32_t kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;
};

typedef BuiltinComputeShader* (*BuiltinComputeShaderLookup)(const char* path);
void SetBuiltinComputeShaderLookup(BuiltinComputeShaderLookup lookup);
// Forgets the shaders found so far (when they are unloaded).
void ResetBuiltinComputeShaders();

// The skinning kernel for a bones-per-vertex count and skinning flags: negative for a count other
// than 1, 2, 4 or 255, which the compute-shader object refuses.
int32_t GetSkinningKernelIndex(int32_t bonesPerVertex, uint32_t flags);
