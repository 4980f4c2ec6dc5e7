#include "Runtime/Shaders/ShaderImpl/PassApplication.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr uint32_t kBuiltinKindVector = FastPropertyName::kBuiltinVectorBits;
constexpr uint32_t kBuiltinKindMatrix = FastPropertyName::kBuiltinMatrixBits;
constexpr uint32_t kBuiltinKindTexture = FastPropertyName::kBuiltinTextureBits;
constexpr uint32_t kBuiltinIndexMask = ~FastPropertyName::kKindMask;

const float kZeroValue[16] = {};
const Matrix4x4f kIdentity = kMatrix4x4Identity;

ShaderPropertyResolution Make(const void* value, int32_t index, int32_t count, ShaderPropertySource source)
{
    ShaderPropertyResolution result;
    result.value = value;
    result.index = index;
    result.count = count;
    result.source = source;
    return result;
}

// A built-in vector's or matrix's current value; textures resolve by dimension instead
// (ResolveShaderTextureWithDimension), and an index outside its table reads the default.
ShaderPropertyResolution ResolveBuiltin(int32_t id, const void* defaultValue)
{
    const uint32_t kind = uint32_t(id) & FastPropertyName::kKindMask;
    const int32_t index = int32_t(uint32_t(id) & kBuiltinIndexMask);
    if (kind == kBuiltinKindVector && index < int32_t(kBuiltinVectorCount))
        return Make(&GetBuiltinVector(index), index, GetBuiltinVectorArrayLength(index), kShaderPropertyFromBuiltin);
    const GfxDevice* device = GetGfxDevice();
    if (device != nullptr && kind == kBuiltinKindMatrix && index < int32_t(kBuiltinMatrixCount))
        return Make(&device->GetState().builtinMatrices[index], index, GetBuiltinMatrixArrayLength(index), kShaderPropertyFromBuiltin);
    return Make(defaultValue, -1, 1, kShaderPropertyFromDefault);
}

// The material sheet, then the global sheet, searched in the range of the type. Buffer kinds use a
// record only when its first value is set, and otherwise stop at the default.
ShaderPropertyResolution Resolve(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id, int32_t type,
                                 const void* defaultValue, bool needsFirstValue)
{
    if (id == -1)
        return Make(defaultValue, -1, 1, kShaderPropertyNone);
    if (uint32_t(id) >= kBuiltinKindVector)
        return ResolveBuiltin(id, defaultValue);
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int32_t i = 0; i < 2; ++i)
    {
        const ShaderPropertySheet* sheet = sheets[i];
        const int32_t entry = sheet != nullptr ? sheet->FindPropertyIndex(id, type) : -1;
        if (entry < 0)
            continue;
        const uint32_t word = sheet->GetOffsetWord(entry);
        const uint8_t* value = sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(word);
        if (needsFirstValue)
        {
            int32_t first;
            std::memcpy(&first, value, 4);
            if (first == 0)
                break;
        }
        return Make(value, int32_t(ShaderPropertyOffsetWord::Offset(word)), ShaderPropertyOffsetWord::Count(word), ShaderPropertySource(i));
    }
    return Make(defaultValue, -1, 1, kShaderPropertyFromDefault);
}

bool IsBuiltinTextureID(int32_t id)
{
    return id != -1 && (uint32_t(id) & FastPropertyName::kKindMask) == kBuiltinKindTexture;
}

ShaderTimeSource s_TimeSource = nullptr;

void SetBuiltinVectorByName(const char* name, const Vector4f& value)
{
    int32_t index;
    if (FindBuiltinVector(name, index))
        SetBuiltinVector(index, value);
}

// Copies into the merged sheet every global entry the material does not have.
void AddMissingGlobals(ShaderPropertySheet& merged, const ShaderPropertySheet& global)
{
    for (int32_t type = 0; type < kShaderPropertyTypeCount; ++type)
        for (int32_t entry = global.GetBoundary(type); entry < global.GetBoundary(type + 1); ++entry)
        {
            const int32_t name = global.GetName(entry);
            if (merged.FindPropertyIndex(name, type) >= 0)
                continue;
            const uint32_t word = global.GetOffsetWord(entry);
            const uint8_t* value = global.GetValueBytes() + ShaderPropertyOffsetWord::Offset(word);
            if (type == kShaderPropertyTexture)
                merged.CopyTextureProperty(TexturePropertyNames(name), global);
            else if (type == kShaderPropertyBuffer)
            {
                int32_t handle;
                std::memcpy(&handle, value, 4);
                merged.SetBuffer(name, handle, 0);
            }
            else if (type == kShaderPropertyConstantBuffer)
            {
                ShaderConstantBufferValue buffer;
                std::memcpy(&buffer, value, sizeof(buffer));
                merged.SetConstantBuffer(name, buffer.handle, buffer.offset, buffer.size, 0);
            }
            else
                merged.SetArrayProperty(name, type, value, ShaderPropertyOffsetWord::Count(word));
        }
}

// Hands the chosen programs and their values to the device: packed per stage for a device that
// takes prepared parameters (it sets its threadable shaders), else the sheets through its binding
// call.
void BindPrograms(GfxDevice& device, ShaderSubProgram* const* subPrograms, const ShaderPropertySheet& material, const ShaderPropertySheet& global)
{
    GpuProgram* programs[ShaderPass::kStageSlots] = {};
    const GpuProgramParameters* parameters[ShaderPass::kStageSlots] = {};
    for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
        if (subPrograms[stage] != nullptr)
        {
            programs[stage] = subPrograms[stage]->GetGpuProgram();
            parameters[stage] = &subPrograms[stage]->GetParameters();
        }
    if (device.TakesPreparedShaderParameters())
    {
        dynamic_array<uint8_t> packed[ShaderPass::kStageSlots];
        const uint8_t* buffers[ShaderPass::kStageSlots] = {};
        for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
        {
            packed[stage].set_memory_label(kMemTempAlloc);
            if (programs[stage] != nullptr)
                parameters[stage]->PrepareValuesFromSheets(material, global, packed[stage], nullptr, 0, nullptr);
            buffers[stage] = packed[stage].data();
        }
        // Only the threadable devices take prepared parameters.
        static_cast<GfxThreadableDevice&>(device).SetShadersFromClient(programs, parameters, buffers);
    }
    else
    {
        // One sheet for the binding call: the material's values, the global ones it lacks, and
        // every texture the programs sample resolved (built-in or default where unset).
        ShaderPropertySheet merged(kMemTempAlloc, material);
        AddMissingGlobals(merged, global);
        for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
            if (parameters[stage] != nullptr)
                for (const GpuProgramParameters::TextureParameter& texture : parameters[stage]->GetTextureParams())
                    merged.SetTextureRaw(TexturePropertyNames(texture.m_Name),
                                         ResolveShaderTextureWithDimension(&material, &global, texture.m_Name, texture.m_Dim, false).texture);
        device.SetShaderPropertiesCopied(merged);
        device.SetShadersMainThread(programs, parameters);
    }
    device.ClearMatrixChangedBits();
}

// The error shader's first usable pass, and its stages' first variants (programs created when
// missing); null without an error shader.
ShaderPass* SelectErrorShaderPrograms(ShaderSubProgram** out)
{
    std::fill(out, out + ShaderPass::kStageSlots, nullptr);
    Shader* error = Shader::GetErrorShader();
    ShaderImpl* impl = error != nullptr ? error->GetShaderImpl() : nullptr;
    if (impl == nullptr || impl->subShaders.empty())
        return nullptr;
    SubShader& subShader = *impl->subShaders[size_t(std::clamp(impl->activeSubShader, 0, int32_t(impl->subShaders.size()) - 1))];
    if (subShader.GetPassCount() == 0)
        return nullptr;
    ShaderPass& pass = subShader.GetPass(0);
    for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
    {
        ShaderProgram* program = pass.GetProgram(stage);
        if (program == nullptr || program->GetSubPrograms().empty())
            continue;
        ShaderSubProgram* first = program->GetSubPrograms().front();
        if (first->GetGpuProgram() == nullptr)
            first->CreateGpuProgramNow();
        out[stage] = first;
    }
    return &pass;
}
}

ShaderPropertyResolution ResolveShaderFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyFloat, kZeroValue, false);
}

ShaderPropertyResolution ResolveShaderVector(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyVector, kZeroValue, false);
}

ShaderPropertyResolution ResolveShaderMatrix(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyMatrix, &kIdentity, false);
}

ShaderPropertyResolution ResolveShaderConstantBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyConstantBuffer, kZeroValue, true);
}

ShaderPropertyResolution ResolveShaderBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyBuffer, kZeroValue, true);
}

ShaderTextureResolution ResolveShaderTextureWithDimension(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id,
                                                          int32_t dimension, bool secondVariant)
{
    ShaderTextureResolution result;
    if (IsBuiltinTextureID(id))
    {
        if (GetBuiltinTexture(id, dimension, result.texture))
        {
            result.source = kShaderPropertyFromBuiltin;
            return result;
        }
    }
    else if (id != -1 && uint32_t(id) < kBuiltinKindVector)
    {
        const ShaderPropertySheet* sheets[2] = {material, global};
        for (int32_t i = 0; i < 2; ++i)
        {
            const int32_t entry = sheets[i] != nullptr ? sheets[i]->FindPropertyIndex(id, kShaderPropertyTexture) : -1;
            if (entry < 0)
                continue;
            const ShaderTextureProperty record = sheets[i]->GetTextureByIndex(entry);
            if (record.textureID != 0 && (record.dimension == dimension || dimension == 1))
            {
                result.texture = record;
                result.source = ShaderPropertySource(i);
                return result;
            }
            if (IsBuiltinTextureID(record.defaultTextureName) && GetBuiltinTexture(record.defaultTextureName, dimension, result.texture))
            {
                result.source = kShaderPropertyFromBuiltin;
                return result;
            }
            break;
        }
    }
    result.texture = BuiltinTextures::GetDefaultTextureForDimension(dimension, secondVariant);
    result.source = kShaderPropertyFromDefault;
    return result;
}

bool GetBuiltinTexture(int32_t id, int32_t dimension, ShaderTextureProperty& out)
{
    const int32_t index = int32_t(uint32_t(id) & kBuiltinIndexMask);
    if (!IsBuiltinTextureID(id) || index >= int32_t(kBuiltinTextureCount))
        return false;
    const TextureID texture = GetBuiltinTextureID(index);
    const int32_t held = GetBuiltinTextureDimension(index);
    if (!texture.IsValid() || (dimension != 1 && held != dimension))
        return false;
    out = ShaderTextureProperty();
    out.textureID = int32_t(texture.m_ID);
    out.dimension = held;
    return true;
}

ShaderTextureProperty GetTextureWithDefault(const ShaderPropertySheet& sheet, int32_t id, int32_t dimension)
{
    const int32_t entry = sheet.FindPropertyIndex(id, kShaderPropertyTexture);
    if (entry < 0)
        return ShaderTextureProperty();
    ShaderTextureProperty record = sheet.GetTextureByIndex(entry);
    if (record.textureID == 0 || (dimension != 1 && record.dimension != dimension))
    {
        ShaderTextureProperty builtin;
        if (GetBuiltinTexture(record.defaultTextureName, dimension, builtin))
            return builtin;
    }
    return record;
}

TextureID BindTextureChecked(const ShaderTextureProperty& texture, int32_t bindIndex, int32_t samplerIndex, bool samplerMultisampled,
                             GfxTextureBinding& out)
{
    out.bindIndex = bindIndex;
    out.samplerIndex = samplerIndex;
    const bool textureMultisampled = texture.multisampled != 0;
    if (textureMultisampled != samplerMultisampled)
    {
        if (textureMultisampled)
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. "
                        "Please use Texture2DMS in the shader.");
        else
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. "
                        "Please enable the bindMS flag on the texture.");
        out.multisampled = textureMultisampled ? 1 : 0;
        out.texture = BuiltinTextures::GetDefaultTextureID(texture.dimension);
        return out.texture;
    }
    out.multisampled = samplerMultisampled ? 1 : 0;
    out.texture = texture.textureID != 0 ? TextureID(uint32_t(texture.textureID)) : BuiltinTextures::GetDefaultTextureID(texture.dimension);
    return out.texture;
}

void InitTexturePropertyRecord(ShaderTextureProperty& record, const ShaderDefaultTextureDescription& description)
{
    record.textureID = 0;
    record.dimension = description.dimension;
    record.multisampled = 0;
    record.defaultTextureName = description.defaultTextureName;
}

void SetShaderTimeSource(ShaderTimeSource source)
{
    s_TimeSource = source;
}

void SetShaderTimeParams(float t)
{
    const ShaderTimeValues times = s_TimeSource != nullptr ? s_TimeSource() : ShaderTimeValues();
    if (t < 0.0f)
        t = times.sinceSceneLoad;
    const float last = t - times.delta;
    const float pi = 3.1415927f;
    const float dt = std::clamp(times.delta, 0.005f, 0.2f);
    const float sdt = std::clamp(times.smoothDelta, 0.005f, 0.2f);
    SetBuiltinVectorByName("_Time", Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t));
    SetBuiltinVectorByName("_LastTime", Vector4f(last / 20.0f, last, 2.0f * last, 3.0f * last));
    SetBuiltinVectorByName("_SinTime", Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetBuiltinVectorByName("_CosTime", Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    SetBuiltinVectorByName("_PiTime", Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi)));
    SetBuiltinVectorByName("vuzad_DeltaTime", Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));
}

int32_t ShaderPass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet& material, ShaderPassContext& context, Shader* shader,
                              GrabPasses* grabPasses, ShaderSubProgram** outPrograms, const ShaderStateOverride* overrides)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return -1;
    device->AddSetPassCallStat();
    if (m_Kind != kShaderPassNormal)
    {
        if (m_Kind == kShaderPassGrab && grabPasses != nullptr)
            grabPasses->Apply(m_GrabTextureName, context);
        else if (m_Kind == kShaderPassGrab)
            GrabPass::ApplyImmediate(m_GrabTextureName, context);
        if (outPrograms != nullptr)
            std::fill(outPrograms, outPrograms + kStageSlots, nullptr);
        return -1;
    }
    ShaderSubProgram* chosen[kStageSlots] = {};
    ShaderPass* statePass = this;
    const ShaderSelectResult selected = SelectPrograms(shader, context.keywords, chosen);
    if (selected == kShaderSelectSkip)
        return -1;
    if (selected == kShaderSelectErrorShader)
    {
        statePass = SelectErrorShaderPrograms(chosen);
        if (statePass == nullptr)
            return -1;
    }
    if (outPrograms != nullptr)
        std::copy(chosen, chosen + kStageSlots, outPrograms);
    BindPrograms(*device, chosen, material, context.properties);
    const int32_t channels = chosen[kShaderStageVertex] != nullptr ? chosen[kShaderStageVertex]->m_UsedVertexChannels : -1;
    statePass->ApplyDeviceStates(*device, stateKey, material, context.properties, context.applyStencilState, overrides);
    return channels;
}

int32_t ApplyMaterialShaderPass(Shader& shader, int32_t subShaderIndex, int32_t passIndex, uint32_t stateKey, const ShaderPropertySheet& material,
                                ShaderPassContext& context, int32_t)
{
    ShaderImpl* impl = shader.GetShaderImpl();
    if (impl == nullptr || impl->subShaders.empty())
        return -1;
    if (subShaderIndex < 0)
        subShaderIndex = impl->activeSubShader;
    if (subShaderIndex < 0 || subShaderIndex >= int32_t(impl->subShaders.size()))
        return -1;
    SubShader& subShader = *impl->subShaders[size_t(subShaderIndex)];
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return -1;
    return subShader.GetPass(passIndex).ApplyPass(stateKey, material, context, &shader, nullptr, nullptr, nullptr);
}

namespace
{
// The shader utilities start before the property names: materials apply passes from then on.
void StartShaderUtilities(void*)
{
    SetApplyShaderPassFunction(ApplyMaterialShaderPass);
}
void StopShaderUtilities(void*)
{
    SetApplyShaderPassFunction(nullptr);
}
StaticInitCleanupRegistration s_ShaderUtilitiesRegistration(StartShaderUtilities, StopShaderUtilities, -1);
}
