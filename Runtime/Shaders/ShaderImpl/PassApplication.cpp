/*
 * Turns a shader pass into device calls: picks its programs, binds them with the values of the
 * material and the context, and applies the render states. ApplyMaterialShaderPass finds the pass
 * by index and calls ShaderPass::ApplyPass, which hands grab passes to the grab code and sends
 * normal ones through BindPrograms and then ApplyDeviceStates. When selection asks for the error
 * shader, its programs and states are used instead. SetShaderTimeParams stands apart and refills
 * the built-in time vectors from the installed time source. A static registration installs the
 * material entry point at start-up and removes it at shutdown.
 */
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
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
ShaderTimeSource s_TimeSource = nullptr;

void SetBuiltinVectorByName(const char* name, const Vector4f& value)
{
    int32_t index;
    // A name that is not a built-in vector is passed over without a message.
    if (FindBuiltinVector(name, index))
        SetBuiltinVector(index, value);
}

// Copies into the merged sheet every global entry the material does not have.
void AddMissingGlobals(ShaderPropertySheet& merged, const ShaderPropertySheet& global)
{
    // Entries are grouped by type: those of one type run from its boundary up to, but not
    // including, the next type's.
    for (int32_t type = 0; type < kShaderPropertyTypeCount; ++type)
        for (int32_t entry = global.GetBoundary(type); entry < global.GetBoundary(type + 1); ++entry)
        {
            const int32_t name = global.GetName(entry);
            // The material wins, but only for the same name and type; a global of that name with
            // another type is still added.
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
    // Stages without a program keep null in both arrays, which the loops below test for.
    for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
        if (subPrograms[stage] != nullptr)
        {
            programs[stage] = subPrograms[stage]->GetGpuProgram();
            parameters[stage] = &subPrograms[stage]->GetParameters();
        }
    if (device.TakesPreparedShaderParameters())
    {
        // These arrays back the pointers in buffers, so they have to live until the device call
        // returns. Each pointer is taken after its array was filled, since growing can move the
        // bytes.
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
        // Textures are resolved from the two source sheets, not from the merged one, and the
        // result replaces what was merged. A texture that neither sheet sets still gets an entry
        // this way.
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
    // Whatever the selection left in the slots must not mix with the error shader's programs.
    std::fill(out, out + ShaderPass::kStageSlots, nullptr);
    Shader* error = Shader::GetErrorShader();
    ShaderImpl* impl = error != nullptr ? error->GetShaderImpl() : nullptr;
    if (impl == nullptr || impl->subShaders.empty())
        return nullptr;
    // An active index out of range is pulled in: -1 becomes 0, and with two subshaders 5 becomes
    // 1. The clamp relies on the emptiness check above, as its upper bound would be -1 without a
    // subshader.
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
    // Without a source the default-constructed values are used.
    const ShaderTimeValues times = s_TimeSource != nullptr ? s_TimeSource() : ShaderTimeValues();
    // A negative time asks for the time since the scene was loaded; last is then worked out from
    // the replaced value.
    if (t < 0.0f)
        t = times.sinceSceneLoad;
    const float last = t - times.delta;
    const float pi = 3.1415927f;
    // The clamped steps keep the reciprocals finite: a delta of 0 gives 0.005 and 200, and a
    // one-second hitch gives 0.2 and 5. The last time above uses the unclamped delta.
    const float dt = std::clamp(times.delta, 0.005f, 0.2f);
    const float sdt = std::clamp(times.smoothDelta, 0.005f, 0.2f);
    // At t = 10 this is (0.5, 10, 20, 30); with a delta of 0.02 the next line works from 9.98.
    SetBuiltinVectorByName("_Time", Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t));
    SetBuiltinVectorByName("_LastTime", Vector4f(last / 20.0f, last, 2.0f * last, 3.0f * last));
    SetBuiltinVectorByName("_SinTime", Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetBuiltinVectorByName("_CosTime", Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Each multiple wraps separately: t = 4 gives about (0.86, 1.72, 2.58, 0.29), the last being
    // 16 less five times pi.
    SetBuiltinVectorByName("_PiTime", Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi)));
    SetBuiltinVectorByName("vuzad_DeltaTime", Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));
}

// Returns the vertex channels the chosen vertex program uses, or -1. That -1 does not tell failure
// from success: a missing device, a grab pass, a skipped pass and a selection without a vertex
// program all give it.
int32_t ShaderPass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet& material, ShaderPassContext& context, Shader* shader,
                              GrabPasses* grabPasses, ShaderSubProgram** outPrograms, const ShaderStateOverride* overrides)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return -1;
    // Counted before the kind is looked at, so grab passes and skipped passes are in the number
    // too.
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
    // The states must come from the pass whose programs are bound, so the error shader's pass
    // replaces this one for both.
    ShaderPass* statePass = this;
    const ShaderSelectResult selected = SelectPrograms(shader, context.keywords, chosen);
    // Returning here leaves outPrograms as the caller passed it, unlike the branch above, which
    // clears the slots.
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
    // Checked after the substitution, because the active index may itself be negative or too
    // large.
    if (subShaderIndex < 0 || subShaderIndex >= int32_t(impl->subShaders.size()))
        return -1;
    SubShader& subShader = *impl->subShaders[size_t(subShaderIndex)];
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return -1;
    // No prepared set is passed, so a grab pass reached this way copies at once.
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
// Constructing this static object registers both functions; -1 is the order that puts them ahead
// of the property names.
StaticInitCleanupRegistration s_ShaderUtilitiesRegistration(StartShaderUtilities, StopShaderUtilities, -1);
}
