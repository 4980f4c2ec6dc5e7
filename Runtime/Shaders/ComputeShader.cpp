#include "Runtime/Shaders/ComputeShader.h"
#include <algorithm>
#include <cstring>
#include <optional>
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(ComputeShader)
VZ_IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

namespace
{
constexpr int32_t kTextureBound = int32_t(0x80000000u);
constexpr int32_t kKindScalar = 0, kKindVector = 1, kKindMatrix = 2, kKindTexture = 3, kKindBuffer = 5;

bool SupportsCompute()
{
    return GetGraphicsCaps().HasComputeShaders();
}

bool SetsValuesPerProgram(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

template<typename TransferFunction, typename Container>
void TransferAlignedField(TransferFunction& transfer, Container& data, const char* name)
{
    transfer.Transfer(data, name);
    transfer.Align();
}

const char* NameText(FastPropertyName name)
{
    return name.IsValid() ? name.GetName() : "";
}

// The slot of a backend's storage buffer: its counter binding and offset, -1 for none.
int64_t BufferSlot(const GfxComputeKernelParam& param)
{
    if (param.extra0 < 0)
        return -1;
    return (int64_t(param.extra0) << 32) | int64_t(uint32_t(param.extra1));
}
} // namespace

// ---- Stored form ------------------------------------------------------------------------------

template<typename TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferPropertyName(transfer, name, "name");
    serialized_shader_detail::TransferPropertyName(transfer, generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(samplerBindPoint, "samplerBindPoint");
    transfer.Transfer(texDimension, "texDimension");
}

template<typename TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<typename TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferPropertyName(transfer, name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template<typename TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferPropertyName(transfer, name, "name");
    transfer.Transfer(byteSize, "byteSize");
    TransferAlignedField(transfer, params, "params");
}

template<typename TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferPropertyName(transfer, name, "name");
    TransferAlignedField(transfer, cbs, "cbs");
    TransferAlignedField(transfer, textures, "textures");
    TransferAlignedField(transfer, builtinSamplers, "builtinSamplers");
    TransferAlignedField(transfer, inBuffers, "inBuffers");
    TransferAlignedField(transfer, outBuffers, "outBuffers");
    transfer.Transfer(code, "code", 1);
    transfer.Align();
    TransferStaticArray(transfer, threadGroupSize, "threadGroupSize");
}

template<typename TransferFunction>
void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    TransferAlignedField(transfer, kernels, "kernels");
    TransferAlignedField(transfer, constantBuffers, "constantBuffers");
    transfer.Transfer(resourcesResolved, "resourcesResolved");
    transfer.Align();
}

template<typename TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
        TransferAlignedField(transfer, m_Variants, "variants");
}

// ---- Object ------------------------------------------------------------------------------------

ComputeKernelRuntime::ComputeKernelRuntime()
{
    std::fill(std::begin(cbBindPoints), std::end(cbBindPoints), -1);
    std::fill(std::begin(bufferSlots), std::end(bufferSlots), -1);
    std::fill(std::begin(uavSlots), std::end(uavSlots), -1);
}

ComputeShader::ComputeShader(MemLabelId label)
    : NamedObject(label)
{
}

ComputeShader::~ComputeShader()
{
    FreeComputeKernels();
}

void ComputeShader::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<ComputeShader>(row, false));
}

void ComputeShader::Teardown()
{
    ReleaseComputeKernels();
}

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ReleaseComputeKernels();
    FreeComputeKernels();
    BuildComputeKernels();
}

ComputeShaderVariant& ComputeShader::FindComputeVariant()
{
    GfxDevice* device = GetGfxDevice();
    const int32_t renderer = device != nullptr ? int32_t(device->GetRenderer()) : int32_t(kGfxRendererNull);
    int32_t found = -1;
    if (SetsValuesPerProgram(renderer))
    {
        const int32_t level = device->GetDeviceLevel();
        const auto family = [](int32_t l) { return l >= 1 && l <= 5 ? 0 : 1; };
        for (size_t i = 0; i < m_Variants.size() && found < 0; ++i)
            if (m_Variants[i].targetRenderer == renderer && m_Variants[i].targetLevel == level)
                found = int32_t(i);
        if (found < 0)
            for (size_t i = 0; i < m_Variants.size(); ++i)
            {
                const ComputeShaderVariant& v = m_Variants[i];
                if (v.targetRenderer == renderer && family(v.targetLevel) == family(level) && v.targetLevel < level &&
                    (found < 0 || v.targetLevel > m_Variants[size_t(found)].targetLevel))
                    found = int32_t(i);
            }
    }
    else
        for (size_t i = 0; i < m_Variants.size() && found < 0; ++i)
            if (m_Variants[i].targetRenderer == renderer)
                found = int32_t(i);
    if (found < 0)
    {
        ComputeShaderVariant empty;
        empty.targetRenderer = renderer;
        empty.targetLevel = SetsValuesPerProgram(renderer) ? device->GetDeviceLevel() : 0;
        m_Variants.push_back(empty);
        found = int32_t(m_Variants.size()) - 1;
    }
    m_VariantIndex = found;
    return m_Variants[size_t(found)];
}

void ComputeShader::BuildComputeKernels()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ComputeShaderVariant& variant = FindComputeVariant();
    if (SetsValuesPerProgram(int32_t(device->GetRenderer())))
        variant.constantBuffers.clear();

    m_KernelCount = int32_t(variant.kernels.size());
    m_Kernels = m_KernelCount > 0 ? new ComputeKernelRuntime[size_t(m_KernelCount)] : nullptr;
    m_UnsetResources.clear();

    // The constant buffers the device shares between the kernels, as its reflection lists them.
    std::vector<GfxComputeSharedConstantBuffer> shared;
    for (const ComputeShaderCB& cb : variant.constantBuffers)
        shared.push_back(GfxComputeSharedConstantBuffer{cb.name.index, cb.byteSize, {}});

    for (int32_t k = 0; k < m_KernelCount; ++k)
    {
        ComputeShaderKernel& kernel = variant.kernels[size_t(k)];
        ComputeKernelRuntime& runtime = m_Kernels[k];
        const core::string programName = Format("%s.%s", GetName(), NameText(kernel.name));
        runtime.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size(), programName.c_str());

        // The kernel's resources as the device sees them; the device fills in what it resolves.
        GfxComputeKernelDesc desc;
        for (const ComputeShaderResource& cb : kernel.cbs)
            desc.constantBuffers.push_back(GfxComputeKernelParam{cb.name.index, -1, cb.bindPoint, -1, -1});
        for (const ComputeShaderResource& t : kernel.textures)
            desc.textures.push_back(GfxComputeKernelTexture{t.name.index, -1, t.bindPoint, -1, t.samplerBindPoint, t.texDimension, -1});
        for (const ComputeShaderResource& b : kernel.inBuffers)
            desc.buffers.push_back(GfxComputeKernelParam{b.name.index, -1, b.bindPoint, -1, -1});
        for (const ComputeShaderResource& b : kernel.outBuffers)
        {
            if (b.texDimension > 0)
            {
                desc.randomWrites.push_back(GfxComputeKernelParam{b.name.index, -1, b.bindPoint, -1, -1});
                desc.randomWriteBindings.push_back(-1);
            }
            else
                desc.buffers.push_back(GfxComputeKernelParam{b.name.index, -1, b.bindPoint, -1, -1});
        }
        for (int32_t i = 0; i < 3; ++i)
            desc.threadGroupSize[i] = int32_t(kernel.threadGroupSize[i]);
        device->ResolveComputeProgramResources(runtime.program, desc, shared, runtime.parameters, variant.resourcesResolved);

        // What the device resolved goes back into the kernel's records, by name.
        const auto resolvedBuffer = [&](ComputeShaderResource& r) {
            for (const GfxComputeKernelParam& p : desc.buffers)
                if (p.name == r.name.index)
                {
                    r.bindPoint = p.value;
                    r.backendSlot = BufferSlot(p);
                }
        };
        for (ComputeShaderResource& t : kernel.textures)
            for (const GfxComputeKernelTexture& d : desc.textures)
                if (d.name == t.name.index)
                {
                    t.bindPoint = d.unit;
                    t.samplerBindPoint = d.samplerUnit;
                }
        for (ComputeShaderResource& b : kernel.inBuffers)
            resolvedBuffer(b);
        for (ComputeShaderResource& b : kernel.outBuffers)
        {
            if (b.texDimension > 0)
            {
                for (const GfxComputeKernelParam& p : desc.randomWrites)
                    if (p.name == b.name.index)
                        b.bindPoint = p.value & 0xFFFF;
            }
            else
                resolvedBuffer(b);
        }

        // The limits clamp what is bound.
        const auto clamp = [&](size_t count, int32_t limit, const char* what) {
            if (int32_t(count) > limit)
            {
                const core::string message = Format("There are more %s (%d) than the maximum supported (%d) in ComputeShader '%s' kernel '%s'.",
                                                    what,
                                                    int32_t(count),
                                                    limit,
                                                    GetName(),
                                                    NameText(kernel.name));
                ErrorStringObject(message.c_str(), GetInstanceID());
                return limit;
            }
            return int32_t(count);
        };
        const int32_t cbCount = clamp(kernel.cbs.size(), ComputeKernelRuntime::kMaxConstantBuffers, "constant buffers");
        runtime.textureCount = clamp(kernel.textures.size(), ComputeKernelRuntime::kMaxTextures, "textures");
        runtime.samplerCount = clamp(kernel.builtinSamplers.size(), ComputeKernelRuntime::kMaxSamplers, "texture samplers");
        runtime.bufferCount = clamp(kernel.inBuffers.size(), ComputeKernelRuntime::kMaxBuffers, "buffers");
        runtime.uavCount = clamp(kernel.outBuffers.size(), ComputeKernelRuntime::kMaxUAVs, "uavs");

        ComputeUnsetMap unset;
        for (int32_t i = 0; i < cbCount; ++i)
            for (size_t j = 0; j < variant.constantBuffers.size() && j < size_t(ComputeKernelRuntime::kMaxConstantBuffers); ++j)
                if (variant.constantBuffers[j].name.index == kernel.cbs[size_t(i)].name.index)
                    runtime.cbBindPoints[j] = kernel.cbs[size_t(i)].bindPoint;
        for (int32_t i = 0; i < runtime.textureCount; ++i)
        {
            const ComputeShaderResource& t = kernel.textures[size_t(i)];
            runtime.textureBindPoints[i] = t.bindPoint;
            runtime.textureSamplerBindPoints[i] = t.samplerBindPoint;
            runtime.textureDimensions[i] = 2;
            unset.emplace(t.name.index, ComputeUnsetEntry{kKindTexture, 1, -1});
        }
        for (int32_t i = 0; i < runtime.samplerCount; ++i)
        {
            runtime.samplerWords[i] = kernel.builtinSamplers[size_t(i)].sampler;
            runtime.samplerBindPoints[i] = kernel.builtinSamplers[size_t(i)].bindPoint;
        }
        for (int32_t i = 0; i < runtime.bufferCount; ++i)
        {
            const ComputeShaderResource& b = kernel.inBuffers[size_t(i)];
            runtime.bufferBindPoints[i] = b.bindPoint;
            runtime.bufferSlots[i] = b.backendSlot;
            unset.emplace(b.name.index, ComputeUnsetEntry{kKindBuffer, 1, -1});
        }
        for (int32_t i = 0; i < runtime.uavCount; ++i)
        {
            const ComputeShaderResource& u = kernel.outBuffers[size_t(i)];
            runtime.uavBindPoints[i] = u.bindPoint;
            runtime.uavSlots[i] = u.backendSlot;
            runtime.uavDimensions[i] = 2;
            unset.emplace(u.name.index, ComputeUnsetEntry{kKindBuffer, 1, -1});
        }
        m_UnsetResources.push_back(std::move(unset));
    }

    // Constant-buffer layout: back to back in one zeroed block, every buffer dirty at first.
    m_CBCount = std::min(int32_t(variant.constantBuffers.size()), ComputeKernelRuntime::kMaxConstantBuffers);
    uint32_t total = 0;
    m_DirtyMask = 0;
    for (int32_t i = 0; i < m_CBCount; ++i)
    {
        // The stored size sizes the device's buffer and the shadow memory: a size no device
        // offers is reported and cut to the largest one, so that the layout stays addressable.
        const ComputeShaderCB& cb = variant.constantBuffers[size_t(i)];
        int32_t size = std::max(0, cb.byteSize);
        if (size > ComputeKernelRuntime::kMaxConstantBufferSize)
        {
            const core::string message = Format("Constant buffer '%s' of ComputeShader '%s' is %d bytes, more than the maximum supported (%d).",
                                                NameText(cb.name),
                                                GetName(),
                                                size,
                                                ComputeKernelRuntime::kMaxConstantBufferSize);
            ErrorStringObject(message.c_str(), GetInstanceID());
            size = ComputeKernelRuntime::kMaxConstantBufferSize;
        }
        m_CBOffsets[i] = total;
        m_CBSizes[i] = uint32_t(size);
        total += m_CBSizes[i];
        m_DirtyMask |= 1u << i;
    }
    m_CBMemory.assign(total, 0);
    if (m_CBCount > 0)
        device->CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);

    for (int32_t i = 0; i < m_CBCount; ++i)
        for (const ComputeShaderParam& param : variant.constantBuffers[size_t(i)].params)
        {
            const int32_t kind = param.colCount == 1 ? kKindScalar : (param.rowCount == 1 ? kKindVector : kKindMatrix);
            m_UnsetValues.emplace(param.name.index, ComputeUnsetEntry{kind, std::max(1, param.arraySize), i});
        }
}

void ComputeShader::ReleaseComputeKernels()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    for (int32_t k = 0; k < m_KernelCount; ++k)
    {
        if (m_Kernels[k].program != nullptr)
            device->DestroyComputeProgram(m_Kernels[k].program);
        m_Kernels[k].program = nullptr;
        m_Kernels[k].parameters.clear();
    }
    if (m_CBCount > 0)
        device->DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    m_CBCount = 0;
}

void ComputeShader::FreeComputeKernels()
{
    delete[] m_Kernels;
    m_Kernels = nullptr;
    m_KernelCount = 0;
    m_CBMemory.clear();
    m_UnsetValues.clear();
    m_UnsetResources.clear();
}

// ---- Finding and setting -----------------------------------------------------------------------

int32_t ComputeShader::FindKernel(FastPropertyName name)
{
    if (m_VariantIndex >= 0)
    {
        const ComputeShaderVariant& variant = m_Variants[size_t(m_VariantIndex)];
        for (size_t i = 0; i < variant.kernels.size(); ++i)
            if (variant.kernels[i].name.index == name.index)
                return int32_t(i);
    }
    const core::string message = Format("Kernel '%s' not found", NameText(name));
    ErrorStringObject(message.c_str(), GetInstanceID());
    return -1;
}

const ComputeKernelRuntime* ComputeShader::GetKernel(int32_t kernel) const
{
    return kernel >= 0 && kernel < m_KernelCount ? &m_Kernels[kernel] : nullptr;
}

bool ComputeShader::SetValueParam(FastPropertyName name, uint32_t byteCount, const void* data, bool fromSheet)
{
    if (!fromSheet)
        m_UnsetValues.erase(name.index);
    if (m_VariantIndex < 0)
        return true;
    const ComputeShaderVariant& variant = m_Variants[size_t(m_VariantIndex)];
    for (int32_t i = 0; i < m_CBCount; ++i)
        for (const ComputeShaderParam& param : variant.constantBuffers[size_t(i)].params)
        {
            if (param.name.index != name.index)
                continue;
            uint32_t converted = 0;
            if (fromSheet && byteCount >= 4 && (param.type == 1 || param.type == 4 || param.type == 5))
            {
                float value;
                std::memcpy(&value, data, 4);
                if (param.type == 5)
                    converted = uint32_t(value);
                else
                {
                    const int32_t signedValue = int32_t(value);
                    std::memcpy(&converted, &signedValue, 4);
                }
                data = &converted;
                byteCount = 4;
            }
            uint32_t size;
            if (param.rowCount >= 2)
                size = uint32_t(param.colCount) * 16u * uint32_t(param.arraySize > 0 ? param.arraySize : 1);
            else if (param.arraySize > 0)
                size = uint32_t(param.arraySize) * 16u;
            else
                size = uint32_t(param.colCount) * 4u;
            const uint32_t n = std::min(size, byteCount);
            // A stored offset is signed: one before the buffer, or past the shadow memory, writes
            // nothing; so does a parameter of no bytes (the memory may be empty).
            const int64_t at = int64_t(m_CBOffsets[i]) + int64_t(param.offset);
            if (n == 0 || at < 0 || uint64_t(at) + n > m_CBMemory.size())
                return true;
            uint8_t* target = m_CBMemory.data() + at;
            if ((m_DirtyMask & (1u << i)) != 0 || std::memcmp(target, data, n) != 0)
            {
                std::memcpy(target, data, n);
                m_DirtyMask |= 1u << i;
            }
            return true;
        }
    GfxDevice* device = GetGfxDevice();
    for (int32_t k = 0; k < m_KernelCount && device != nullptr; ++k)
        for (const GfxComputeUniformEntry& entry : m_Kernels[k].parameters)
            if (entry.name == name.index)
            {
                GfxComputeUniform uniform;
                uniform.type = entry.baseType;
                uniform.location = entry.location;
                uniform.arraySize = std::max(1, entry.arraySize);
                uniform.rows = std::max(1, entry.components);
                uniform.columns = 1;
                device->SetComputeUniform(m_Kernels[k].program, uniform, byteCount, data);
            }
    return true;
}

bool ComputeShader::SetTextureParam(int32_t kernel, FastPropertyName name, TextureID texture, int32_t dimension, uint8_t mip, bool fromSheet,
                                    bool notRandomWrite)
{
    if (kernel < 0 || kernel >= m_KernelCount)
        return false;
    if (!fromSheet)
        m_UnsetResources[size_t(kernel)].erase(name.index);
    if (texture.m_ID != 0)
        if (const auto* target = dynamic_cast<const RenderTexture*>(Texture::FindTextureWithID(texture));
            target != nullptr && target->GetRenderTextureDesc().memoryless != 0)
            return true;
    ComputeKernelRuntime& runtime = m_Kernels[kernel];
    const ComputeShaderKernel& record = m_Variants[size_t(m_VariantIndex)].kernels[size_t(kernel)];
    for (int32_t i = 0; i < runtime.textureCount; ++i)
        if (record.textures[size_t(i)].name.index == name.index)
        {
            runtime.textureIDs[i] = texture;
            runtime.textureDimensions[i] = dimension;
        }
    for (int32_t i = 0; i < runtime.uavCount; ++i)
        if (record.outBuffers[size_t(i)].name.index == name.index)
        {
            if (notRandomWrite)
            {
                const core::string message =
                    Format("Attempting to bind Texture ID %d as UAV, the texture wasn't created with the UAV usage flag set!", int32_t(texture.m_ID));
                ErrorString(message.c_str());
                return false;
            }
            runtime.uavTextures[i] = texture;
            runtime.uavBindPoints[i] |= kTextureBound;
            runtime.uavDimensions[i] = dimension;
            runtime.uavMips[i] = mip;
            break;
        }
    return true;
}

bool ComputeShader::SetBufferParam(int32_t kernel, FastPropertyName name, GfxBuffer* buffer, bool fromSheet)
{
    if (kernel < 0 || kernel >= m_KernelCount)
    {
        const core::string message = Format("Kernel index (%i) out of range", kernel);
        ErrorStringObject(message.c_str(), GetInstanceID());
        return false;
    }
    if (!fromSheet)
        m_UnsetResources[size_t(kernel)].erase(name.index);
    ComputeKernelRuntime& runtime = m_Kernels[kernel];
    const ComputeShaderKernel& record = m_Variants[size_t(m_VariantIndex)].kernels[size_t(kernel)];
    for (int32_t i = 0; i < runtime.bufferCount; ++i)
        if (record.inBuffers[size_t(i)].name.index == name.index)
        {
            runtime.buffers[i] = buffer;
            break;
        }
    for (int32_t i = 0; i < runtime.uavCount; ++i)
        if (record.outBuffers[size_t(i)].name.index == name.index)
        {
            runtime.uavBuffers[i] = buffer;
            runtime.uavBindPoints[i] &= ~kTextureBound;
            break;
        }
    return true;
}

// ---- Dispatch ----------------------------------------------------------------------------------

void ComputeShader::FillFromSheet(int32_t kernel, const ShaderPropertySheet& sheet, uint32_t replaced)
{
    const ComputeKernelRuntime& runtime = m_Kernels[kernel];
    // Copies first: setting values from the sheet never changes the maps, but a later explicit
    // set from a callback must not invalidate the walk.
    const ComputeUnsetMap values = m_UnsetValues;
    for (const auto& [name, entry] : values)
    {
        if (entry.constantBuffer < 0 || runtime.cbBindPoints[entry.constantBuffer] < 0 || (replaced & (1u << entry.constantBuffer)) != 0)
            continue;
        FastPropertyName property;
        property.index = name;
        std::vector<float> floats;
        int32_t found = 0;
        if ((uint32_t(name) & FastPropertyName::kKindMask) != 0)
        {
            // Built-in vectors carry one element; other built-in kinds give nothing here.
            if ((uint32_t(name) & FastPropertyName::kKindMask) == FastPropertyName::kBuiltinVectorBits)
            {
                const Vector4f& v = GetBuiltinVector(int32_t(uint32_t(name) & FastPropertyName::kIndexMask));
                floats.assign({v.x, v.y, v.z, v.w});
                found = 1;
            }
        }
        else if (entry.kind == kKindScalar)
        {
            const int32_t index = sheet.FindPropertyIndex(name, kShaderPropertyFloat);
            if (index >= 0)
            {
                floats.push_back(sheet.GetFloatByIndex(index));
                found = 1;
            }
        }
        else
        {
            const int32_t index = entry.kind == kKindVector ? sheet.FindPropertyIndex(name, kShaderPropertyVector) : -1;
            if (index >= 0)
            {
                const Vector4f v = sheet.GetVectorByIndex(index);
                floats.assign({v.x, v.y, v.z, v.w});
                found = 1;
            }
            else if (sheet.FindPropertyIndex(name, kShaderPropertyMatrix) >= 0)
            {
                const dynamic_array<Matrix4x4f> matrices = sheet.GetMatrixArray(name);
                for (const Matrix4x4f& m : matrices)
                    floats.insert(floats.end(), m.m_Data, m.m_Data + 16);
                found = int32_t(matrices.size());
            }
        }
        if (found == 0)
            continue;
        const int32_t c = std::min(entry.count, found);
        if (entry.kind == kKindScalar)
        {
            if (c == 1)
                SetValueParam(property, 4, floats.data(), true);
            else
            {
                std::vector<float> spread(size_t(c) * 4, 0.0f);
                for (int32_t i = 0; i < c; ++i)
                    spread[size_t(i) * 4] = floats[size_t(i)];
                SetValueParam(property, uint32_t(c) * 16u, spread.data(), true);
            }
        }
        else
        {
            const uint32_t bytes = uint32_t(c) * (entry.kind == kKindVector && floats.size() == 4 ? 16u : (entry.kind == kKindVector ? 16u : 64u));
            SetValueParam(property, std::min<uint32_t>(bytes, uint32_t(floats.size() * 4)), floats.data(), true);
        }
    }
    const ComputeUnsetMap resources = m_UnsetResources[size_t(kernel)];
    for (const auto& [name, entry] : resources)
    {
        FastPropertyName property;
        property.index = name;
        if (entry.kind == kKindBuffer)
        {
            const int32_t offset = sheet.FindPropertyOffset(name, kShaderPropertyBuffer);
            if (offset >= 0)
            {
                int32_t bufferID;
                std::memcpy(&bufferID, sheet.GetValueBytes() + offset, 4);
                const ComputeBuffer* buffer = ComputeBuffer::FindByBufferID(bufferID);
                SetBufferParam(kernel, property, buffer != nullptr ? buffer->GetBufferHandle() : nullptr, true);
            }
        }
        else if (entry.kind == kKindTexture)
        {
            const int32_t index = sheet.FindPropertyIndex(name, kShaderPropertyTexture);
            if (index >= 0)
            {
                const ShaderTextureProperty texture = sheet.GetTextureByIndex(index);
                SetTextureParam(kernel, property, TextureID(uint32_t(texture.textureID)), texture.dimension, 0, true, false);
            }
        }
    }
}

bool ComputeShader::ValidateKernelInputs(int32_t kernel)
{
    const ComputeKernelRuntime& runtime = m_Kernels[kernel];
    const ComputeShaderKernel& record = m_Variants[size_t(m_VariantIndex)].kernels[size_t(kernel)];
    const auto fail = [&](const core::string& message, int32_t instanceID) {
        LogMessageOnce(message.c_str(), kScriptingError, instanceID);
        return false;
    };
    const auto notSet = [&](FastPropertyName name) {
        return fail(Format("Compute shader (%s): Property (%s) at kernel index (%i) is not set", GetName(), NameText(name), kernel), GetInstanceID());
    };
    for (int32_t i = 0; i < runtime.textureCount; ++i)
    {
        const ComputeShaderResource& r = record.textures[size_t(i)];
        if (runtime.textureIDs[i].m_ID == 0)
            return notSet(r.name);
        if (r.texDimension != -1 && r.texDimension != runtime.textureDimensions[i])
            return fail(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching texture dimension (expected %d, got %d)",
                               GetName(),
                               NameText(r.name),
                               kernel,
                               r.texDimension,
                               runtime.textureDimensions[i]),
                        0);
    }
    for (int32_t i = 0; i < runtime.bufferCount; ++i)
        if (runtime.buffers[i] == nullptr)
            return notSet(record.inBuffers[size_t(i)].name);
    for (int32_t i = 0; i < runtime.uavCount; ++i)
    {
        const ComputeShaderResource& r = record.outBuffers[size_t(i)];
        if ((runtime.uavBindPoints[i] & kTextureBound) == 0)
        {
            if (runtime.uavBuffers[i] == nullptr && std::strstr(NameText(r.name), "_counterBuf") == nullptr)
                return notSet(r.name);
            continue;
        }
        if (runtime.uavTextures[i].m_ID == 0)
            return notSet(r.name);
        if (r.texDimension != -1 && r.texDimension != runtime.uavDimensions[i])
            return fail(
                Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching output texture dimension (expected %d, got %d)",
                       GetName(),
                       NameText(r.name),
                       kernel,
                       r.texDimension,
                       runtime.uavDimensions[i]),
                0);
    }
    return true;
}

bool ComputeShader::PrepareDispatch(int32_t kernel, const ShaderPropertySheet* sheet)
{
    GfxDevice* device = GetGfxDevice();
    if (!SupportsCompute() || device == nullptr)
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return false;
    }
    if (kernel < 0 || kernel >= m_KernelCount)
    {
        ErrorStringObject(Format("Kernel index (%i) out of range", kernel).c_str(), GetInstanceID());
        return false;
    }
    ComputeKernelRuntime& runtime = m_Kernels[kernel];
    if (runtime.program == nullptr)
    {
        ErrorStringObject(Format("Kernel at index (%i) is invalid", kernel).c_str(), GetInstanceID());
        return false;
    }
    device->SetComputeProgram(runtime.program);

    int32_t handles[ComputeKernelRuntime::kMaxConstantBuffers] = {};
    int32_t bindings[ComputeKernelRuntime::kMaxConstantBuffers];
    uint32_t offsets[ComputeKernelRuntime::kMaxConstantBuffers];
    uint32_t sizes[ComputeKernelRuntime::kMaxConstantBuffers];
    for (int32_t j = 0; j < ComputeKernelRuntime::kMaxConstantBuffers; ++j)
    {
        handles[j] = j < m_CBCount ? m_CBHandles[j] : 0;
        bindings[j] = runtime.cbBindPoints[j];
        offsets[j] = m_CBOffsets[j];
        sizes[j] = m_CBSizes[j];
    }
    // Without a sheet the global properties serve (none before graphics start-up).
    std::optional<ShaderPropertySheet> noProperties;
    if (sheet == nullptr && !HasGlobalPassContext())
        noProperties.emplace();
    const ShaderPropertySheet& source = sheet != nullptr ? *sheet : (noProperties ? *noProperties : GetGlobalPassContext().properties);
    uint32_t replaced = 0;
    const ComputeShaderVariant& variant = m_Variants[size_t(m_VariantIndex)];
    for (int32_t j = 0; j < m_CBCount; ++j)
    {
        const int32_t at = source.FindPropertyOffset(variant.constantBuffers[size_t(j)].name.index, kShaderPropertyConstantBuffer);
        if (at < 0)
            continue;
        ShaderConstantBufferValue value;
        std::memcpy(&value, source.GetValueBytes() + at, sizeof(value));
        if (value.handle == 0)
            continue;
        handles[j] = value.handle;
        offsets[j] = uint32_t(value.offset);
        sizes[j] = uint32_t(value.size);
        bindings[j] |= kTextureBound;
        m_DirtyMask |= 1u << j;
        replaced |= 1u << j;
    }
    FillFromSheet(kernel, source, replaced);
    if (!ValidateKernelInputs(kernel))
        return false;
    device->UpdateComputeConstantBuffers(m_CBCount, handles, m_DirtyMask, m_CBMemory.data(), sizes, offsets, bindings);

    GfxComputeTextureBinding textures[ComputeKernelRuntime::kMaxTextures];
    for (int32_t i = 0; i < runtime.textureCount; ++i)
        textures[i] = GfxComputeTextureBinding{
            runtime.textureIDs[i], runtime.textureBindPoints[i], runtime.textureSamplerBindPoints[i], runtime.textureDimensions[i]};
    GfxComputeBufferBinding buffers[ComputeKernelRuntime::kMaxBuffers];
    for (int32_t i = 0; i < runtime.bufferCount; ++i)
        buffers[i] = GfxComputeBufferBinding{runtime.buffers[i] != nullptr ? runtime.buffers[i]->GetBufferID() : 0, runtime.bufferBindPoints[i]};
    GfxComputeRandomWrite writes[ComputeKernelRuntime::kMaxUAVs];
    for (int32_t i = 0; i < runtime.uavCount; ++i)
    {
        GfxComputeRandomWrite& w = writes[i];
        if ((runtime.uavBindPoints[i] & kTextureBound) != 0)
        {
            w.texture = runtime.uavTextures[i];
            w.binding = runtime.uavBindPoints[i];
            w.level = runtime.uavMips[i];
        }
        else
        {
            w.bufferID = runtime.uavBuffers[i] != nullptr ? runtime.uavBuffers[i]->GetBufferID() : 0;
            w.binding = runtime.uavBindPoints[i];
            if (runtime.uavSlots[i] >= 0)
            {
                w.counterBinding = int32_t(runtime.uavSlots[i] >> 32);
                w.counterOffset = int32_t(uint32_t(runtime.uavSlots[i]));
            }
        }
    }
    GfxComputeResources resources;
    resources.textures = textures;
    resources.textureCount = runtime.textureCount;
    resources.buffers = buffers;
    resources.bufferCount = runtime.bufferCount;
    resources.randomWrites = writes;
    resources.randomWriteCount = runtime.uavCount;
    device->UpdateComputeResources(resources);
    return true;
}

void ComputeShader::ClearDirtyConstantBuffers(int32_t kernel)
{
    for (int32_t j = 0; j < ComputeKernelRuntime::kMaxConstantBuffers; ++j)
        if (m_Kernels[kernel].cbBindPoints[j] >= 0)
            m_DirtyMask &= ~(1u << j);
}

bool ComputeShader::DispatchComputeShader(int32_t kernel, int32_t x, int32_t y, int32_t z, const ShaderPropertySheet* sheet)
{
    if (!PrepareDispatch(kernel, sheet))
        return false;
    if (x < 1 || y < 1 || z < 1)
    {
        ErrorStringObject("Thread group size must be above zero", GetInstanceID());
        return false;
    }
    if (x >= 65536 || y >= 65536 || z >= 65536)
    {
        ErrorStringObject("Thread group count is above the maximum allowed limit. Maximum allowed thread group count is 65535.", GetInstanceID());
        return false;
    }
    GetGfxDevice()->DispatchComputeProgram(m_Kernels[kernel].program, uint32_t(x), uint32_t(y), uint32_t(z));
    ClearDirtyConstantBuffers(kernel);
    return true;
}

bool ComputeShader::DispatchComputeShaderIndirect(int32_t kernel, GfxBuffer* arguments, uint32_t offset, const ShaderPropertySheet* sheet)
{
    if (!PrepareDispatch(kernel, sheet))
        return false;
    GetGfxDevice()->DispatchComputeProgramIndirect(m_Kernels[kernel].program, arguments, offset);
    ClearDirtyConstantBuffers(kernel);
    return true;
}

void ComputeShader::SetValueParam(int32_t nameID, uint32_t byteSize, const void* data)
{
    FastPropertyName name;
    name.index = nameID;
    SetValueParam(name, byteSize, data, false);
}

void ComputeShader::SetBufferParam(int32_t kernel, int32_t nameID, GfxBuffer* buffer)
{
    FastPropertyName name;
    name.index = nameID;
    SetBufferParam(kernel, name, buffer, false);
}

void ComputeShader::DispatchComputeShader(int32_t kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    DispatchComputeShader(kernel, int32_t(groupsX), int32_t(groupsY), int32_t(groupsZ), nullptr);
}

// ---- Compute buffers ---------------------------------------------------------------------------

namespace
{
ComputeBuffer* s_FirstComputeBuffer = nullptr;
}

uint32_t ComputeBuffer::TargetFlags(uint32_t type)
{
    uint32_t flags = 0;
    if ((type & 0x1u) != 0)
        flags |= 0x20;
    if ((type & 0x2u) != 0)
        flags |= 0x40;
    if ((type & 0x4u) != 0)
        flags |= 0x80;
    if ((type & 0x8u) != 0)
        flags |= 0x200;
    if ((type & 0x100u) != 0)
        flags |= 0x100;
    if ((type & 0x10u) != 0 || (flags & (0x20u | 0x100u | 0x200u)) == 0)
        flags |= 0x10;
    return flags;
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type, uint32_t usage)
    : m_Count(count)
    , m_Stride(stride)
    , m_Type(type)
    , m_Usage(usage)
{
    m_Next = s_FirstComputeBuffer;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    s_FirstComputeBuffer = this;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !SupportsCompute())
        return;
    m_BufferID = device->CreateBufferID();
    GfxBufferDesc desc;
    desc.size = uint32_t(count * stride);
    desc.stride = uint32_t(stride);
    desc.usage = TargetFlags(type);
    desc.mode = usage;
    desc.computeBufferID = m_BufferID;
    m_Buffer = device->CreateBuffer(desc);
    if (m_Buffer != nullptr)
        device->InitializeBuffer(m_Buffer, nullptr, 0);
}

ComputeBuffer::~ComputeBuffer()
{
    if (GfxDevice* device = GetGfxDevice())
    {
        if (m_Buffer != nullptr)
            device->DeleteBuffer(m_Buffer);
        if (m_BufferID != 0)
            device->FreeBufferID(m_BufferID);
    }
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_FirstComputeBuffer = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
}

const ComputeBuffer* ComputeBuffer::FindByBufferID(int32_t bufferID)
{
    for (const ComputeBuffer* buffer = s_FirstComputeBuffer; buffer != nullptr && bufferID != 0; buffer = buffer->m_Next)
        if (buffer->m_BufferID == bufferID)
            return buffer;
    return nullptr;
}

bool ComputeBuffer::HasData() const
{
    return m_Buffer != nullptr && m_Buffer->GetSize() != 0;
}

void ComputeBuffer::SetData(const void* data, uint32_t size, uint32_t offset)
{
    if (data != nullptr && size != 0 && HasData())
        GetGfxDevice()->SetComputeBufferData(m_Buffer, data, size, offset);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (HasData() && (m_Type & 0x6u) != 0)
        GetGfxDevice()->SetComputeBufferCounterValue(m_Buffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || !source->HasData() || !destination->HasData())
        return;
    if (destinationOffset % 4 != 0)
        WarningString("dstOffsetBytes must be a multiple of 4");
    if ((source->m_Type & 0x6u) != 0)
        GetGfxDevice()->CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}

// The records' transfers for the stored-form kinds, for writers and readers outside this unit.
#define VZ_COMPUTE_RECORD_TRANSFERS(RECORD)                                                                                                          \
    template void RECORD::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                                                                       \
    template void RECORD::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                                                                         \
    template void RECORD::Transfer<SafeBinaryRead>(SafeBinaryRead&);                                                                                 \
    template void RECORD::Transfer<TypeTreeGenerator>(TypeTreeGenerator&);
VZ_COMPUTE_RECORD_TRANSFERS(ComputeShaderVariant)
VZ_COMPUTE_RECORD_TRANSFERS(ComputeShaderKernel)
VZ_COMPUTE_RECORD_TRANSFERS(ComputeShaderResource)
#undef VZ_COMPUTE_RECORD_TRANSFERS
