#pragma once
// The compute shader asset and the GPU buffers compute kernels read and write. The asset keeps
// one compiled variant per target renderer; at load it turns the variant for the running device
// into device programs, per-kernel binding tables and a CPU copy of its constant buffers.
// Callers find kernels by name, set values, textures and buffers by property name and dispatch;
// a dispatch fills every input not set explicitly from a property sheet or the built-in values,
// checks that every resource is bound, uploads the constant buffers that changed and binds the
// resources through the device.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
struct GfxComputeProgram;
class ShaderPropertySheet;

// ---- Stored records ----------------------------------------------------------------------------

struct ComputeShaderResource
{
    static constexpr const char* kSerializedTypeName = "ComputeShaderResource";
    FastPropertyName name;
    FastPropertyName generatedName;
    int32_t bindPoint = -1;
    int32_t samplerBindPoint = -1;
    int64_t backendSlot = -1; // not stored: filled by the device when it resolves the program
    int32_t texDimension = -1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    static constexpr const char* kSerializedTypeName = "ComputeShaderBuiltinSampler";
    uint32_t sampler = 0;
    int32_t bindPoint = -1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderParam
{
    static constexpr const char* kSerializedTypeName = "ComputeShaderParam";
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 1;
    int32_t colCount = 1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderCB
{
    static constexpr const char* kSerializedTypeName = "ComputeShaderCB";
    FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    static constexpr const char* kSerializedTypeName = "ComputeShaderKernel";
    FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
    uint32_t threadGroupSize[3] = {0, 0, 0};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderVariant
{
    static constexpr const char* kSerializedTypeName = "ComputeShaderVariant";
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// ---- Runtime records ---------------------------------------------------------------------------

struct ComputeKernelRuntime
{
    static constexpr int32_t kMaxConstantBuffers = 16;
    static constexpr int32_t kMaxTextures = 64;
    static constexpr int32_t kMaxSamplers = 32;
    static constexpr int32_t kMaxBuffers = 32;
    static constexpr int32_t kMaxUAVs = 8;
    // The largest constant buffer a device offers (64 KiB); a stored size above it is cut to it.
    static constexpr int32_t kMaxConstantBufferSize = 65536;

    GfxComputeProgram* program = nullptr;
    int32_t cbBindPoints[kMaxConstantBuffers];
    int32_t textureCount = 0;
    int32_t textureBindPoints[kMaxTextures] = {};
    int32_t textureSamplerBindPoints[kMaxTextures] = {};
    TextureID textureIDs[kMaxTextures];
    int32_t textureDimensions[kMaxTextures] = {};
    int32_t samplerCount = 0;
    uint32_t samplerWords[kMaxSamplers] = {};
    int32_t samplerBindPoints[kMaxSamplers] = {};
    int32_t bufferCount = 0;
    int32_t bufferBindPoints[kMaxBuffers] = {};
    int64_t bufferSlots[kMaxBuffers];
    GfxBuffer* buffers[kMaxBuffers] = {};
    int32_t uavCount = 0;
    int32_t uavBindPoints[kMaxUAVs] = {}; // bit 31 set while a texture is bound
    int64_t uavSlots[kMaxUAVs];
    GfxBuffer* uavBuffers[kMaxUAVs] = {};
    TextureID uavTextures[kMaxUAVs];
    int32_t uavDimensions[kMaxUAVs] = {};
    uint8_t uavMips[kMaxUAVs] = {};
    // Values the device sets per program: {name, location, array size, base type, components}.
    std::vector<struct GfxComputeUniformEntry> parameters;

    ComputeKernelRuntime();
};

// An input a dispatch fills from a sheet when it was not set explicitly: kind 0 scalar, 1 vector,
// 2 matrix, 3 texture, 5 buffer; the element count; the constant buffer (-1 for resources).
struct ComputeUnsetEntry
{
    int32_t kind = 0;
    int32_t count = 1;
    int32_t constantBuffer = -1;
};
typedef std::map<int32_t, ComputeUnsetEntry> ComputeUnsetMap;

class ComputeShader : public NamedObject, public BuiltinComputeShader
{
    VZ_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()
public:
    explicit ComputeShader(MemLabelId label);
    ~ComputeShader() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Teardown() override;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    // The variant for the running device, appended empty when none fits.
    ComputeShaderVariant& FindComputeVariant();

    int32_t FindKernel(FastPropertyName name);
    int32_t GetKernelCount() const { return m_KernelCount; }
    const ComputeKernelRuntime* GetKernel(int32_t kernel) const;
    bool SetValueParam(FastPropertyName name, uint32_t byteCount, const void* data, bool fromSheet);
    bool SetTextureParam(int32_t kernel, FastPropertyName name, TextureID texture, int32_t dimension, uint8_t mip, bool fromSheet,
                         bool notRandomWrite);
    bool SetBufferParam(int32_t kernel, FastPropertyName name, GfxBuffer* buffer, bool fromSheet);
    bool DispatchComputeShader(int32_t kernel, int32_t x, int32_t y, int32_t z, const ShaderPropertySheet* sheet);
    bool DispatchComputeShaderIndirect(int32_t kernel, GfxBuffer* arguments, uint32_t offset, const ShaderPropertySheet* sheet);

    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const uint8_t* GetConstantBufferMemory() const { return m_CBMemory.data(); }
    uint32_t GetConstantBufferOffset(int32_t index) const { return m_CBOffsets[index]; }

    // The built-in skinning and blend-shape dispatches of the device base class.
    void SetValueParam(int32_t nameID, uint32_t byteSize, const void* data) override;
    void SetBufferParam(int32_t kernel, int32_t nameID, GfxBuffer* buffer) override;
    void DispatchComputeShader(int32_t kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;

private:
    void BuildComputeKernels();
    void ReleaseComputeKernels();
    void FreeComputeKernels();
    bool PrepareDispatch(int32_t kernel, const ShaderPropertySheet* sheet);
    bool ValidateKernelInputs(int32_t kernel);
    void ClearDirtyConstantBuffers(int32_t kernel);
    void FillFromSheet(int32_t kernel, const ShaderPropertySheet& sheet, uint32_t replaced);

    std::vector<ComputeShaderVariant> m_Variants;
    int32_t m_VariantIndex = -1;
    ComputeKernelRuntime* m_Kernels = nullptr;
    int32_t m_KernelCount = 0;
    std::vector<uint8_t> m_CBMemory;
    uint32_t m_DirtyMask = 0;
    int32_t m_CBCount = 0;
    uint32_t m_CBOffsets[ComputeKernelRuntime::kMaxConstantBuffers] = {};
    uint32_t m_CBSizes[ComputeKernelRuntime::kMaxConstantBuffers] = {};
    int32_t m_CBHandles[ComputeKernelRuntime::kMaxConstantBuffers] = {};
    ComputeUnsetMap m_UnsetValues;
    std::vector<ComputeUnsetMap> m_UnsetResources;
};

// A GPU buffer compute kernels read and write. Type bits: 0 raw-less default, 1 append, 2
// counter, 3 constant, 4 structured, 8 indirect arguments.
class ComputeBuffer
{
public:
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type, uint32_t usage);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    void SetData(const void* data, uint32_t size, uint32_t offset);
    void SetCounterValue(uint32_t value);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    int32_t GetBufferID() const { return m_BufferID; }
    GfxBuffer* GetBufferHandle() const { return m_Buffer; }
    // The live buffer with that buffer ID (how property sheets name buffers), or null.
    static const ComputeBuffer* FindByBufferID(int32_t bufferID);
    // Device buffer target flags of a type bit set.
    static uint32_t TargetFlags(uint32_t type);

private:
    bool HasData() const;

    uint64_t m_Count;
    uint64_t m_Stride;
    int32_t m_BufferID = 0;
    uint32_t m_Type;
    [[maybe_unused]] uint32_t m_Usage; // kept as created; nothing reads it yet
    GfxBuffer* m_Buffer = nullptr;
    ComputeBuffer* m_Next = nullptr;
    ComputeBuffer* m_Previous = nullptr;
};
