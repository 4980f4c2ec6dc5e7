/*
 * Turns a SerializedShader into the runtime ShaderImpl for the current device.
 * CreateSupportedShaderImpl drives it: CreateShaderImpl builds properties and sub-shaders, down
 * through passes and programs to the variants, then AddFallback appends the fallback's sub-shaders
 * and ResolveDependencies looks up the named dependencies. What cannot be used is left out at its
 * own level, be it a variant, a pass or a whole sub-shader, and a shader left with no sub-shader
 * yields null. The three steps share one list of shader IDs: normally they fill it, but with
 * kShaderCreateDependenciesOnly they search only that list.
 */
#include "Runtime/Shaders/ShaderConstruction.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr size_t kMaxUsePassShaderName = 255;
constexpr int32_t kMetalVertexMinimumAttribute = 13;
constexpr int32_t kRendererPS4 = 13;

struct FixedSizeBuffer
{
    const char* name;
    int32_t size;
};
const FixedSizeBuffer kFixedSizeBuffers[] = {
    {"VuzadStereoGlobals", 1088},
    {"VuzadStereoEyeIndex", 16},
    {"VuzadStereoEyeIndices", 32},
    {"VuzadDrawCallInfo", 16},
};

const char* NameOf(const Shader* owner)
{
    return owner != nullptr ? owner->GetMessageName() : "<unknown shader>";
}

InstanceID IDOf(const Shader* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone;
}

// Without a device this reads as the null renderer, which also silences the missing-data warning
// in CreateShaderSubProgram.
int32_t RealRenderer()
{
    const GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

bool IsDirect3DFamily(int32_t renderer)
{
    return renderer == 2 || renderer == 14 || renderer == 18 || renderer == 23;
}

std::vector<std::pair<int32_t, int32_t>> TagPairs(const SerializedTagMap& tags)
{
    return std::vector<std::pair<int32_t, int32_t>>(tags.tags.begin(), tags.tags.end());
}

// A stored value as a runtime pair; a property-supplied value is 0 until draw time.
ShaderStateValue Convert(const SerializedShaderFloatValue& stored)
{
    ShaderStateValue value;
    value.property = stored.name.index;
    // An index of -1 marks a constant: a stored 2 without a property becomes 2 and -1, while a
    // value driven by property 40 becomes 0 and 40.
    value.value = value.property == -1 ? stored.val : 0.0f;
    return value;
}

bool IsConstant(const SerializedShaderFloatValue& stored, float value)
{
    // A property-driven value never matches, whatever number is stored beside it, since its value
    // is known only at draw time.
    return stored.name.index == -1 && stored.val == value;
}

void ConvertStencil(const SerializedStencilOp& stored, ShaderPassState::Stencil& stencil)
{
    stencil.comp = Convert(stored.comp);
    stencil.pass = Convert(stored.pass);
    stencil.fail = Convert(stored.fail);
    stencil.zFail = Convert(stored.zFail);
}

void WarnAbout(const Shader* owner, const core::string& text)
{
    WarningStringObject(text.c_str(), IDOf(owner));
}

// False, with the warning (once per text), when a variant uses more of a kind of binding than the device has.
bool WithinDeviceLimit(int32_t count, int32_t limit, const char* kind, const Shader* owner)
{
    if (count <= limit)
        return true;
    WarnAbout(
        owner,
        FormatToString("Shader '%s' uses %d %s, more than the %d supported by the current graphics device.", NameOf(owner), count, kind, limit));
    return false;
}

// The runtime sub-program's parameters, in the order the device packs them; false when the
// variant asks for more textures or random-write targets than the device has.
bool AddParameters(const SerializedSubProgram& record, GpuProgramParameters& parameters, Shader* owner)
{
    // The two -1 arguments stand where later calls pass a buffer index and a struct index: these
    // parameters belong to neither.
    for (const VectorParameter& p : record.m_VectorParams)
        parameters.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, -1, -1, nullptr);
    for (const MatrixParameter& p : record.m_MatrixParams)
        parameters.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, -1, -1, nullptr);
    const int32_t renderer = RealRenderer();
    for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& buffer = record.m_ConstantBuffers[i];
        // Rounds up to a multiple of 16: 20 becomes 32, and 32 stays 32.
        const int32_t size = (buffer.m_Size + 15) & ~15;
        // Stays -1 when no binding has the buffer's name; otherwise the first match wins.
        int32_t bindPoint = -1;
        for (const BufferBinding& binding : record.m_ConstantBufferBindings)
            if (binding.m_Name == buffer.m_Name)
            {
                bindPoint = binding.m_Index;
                break;
            }
        // 0 is an ordinary buffer, 1 is one whose name starts with VuzadInstancing, and 2 is a
        // listed fixed-size buffer of exactly the expected rounded size on one of three renderers.
        // On a size mismatch it stays 0 and the warning is given.
        int32_t kind = 0;
        if (std::strncmp(buffer.m_Name.c_str(), "VuzadInstancing", 15) == 0)
            kind = 1;
        else if (renderer == 2 || renderer == kRendererPS4 || renderer == kGfxRendererMetal)
            for (const FixedSizeBuffer& fixed : kFixedSizeBuffers)
                if (buffer.m_Name == fixed.name)
                {
                    if (size == fixed.size)
                        kind = 2;
                    else
                        WarningStringObject(
                            FormatToString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
                                           fixed.name,
                                           fixed.size,
                                           size,
                                           NameOf(owner))
                                .c_str(),
                            IDOf(owner));
                }
        const int32_t index = parameters.AddConstantBuffer(buffer.m_Name.c_str(), size, bindPoint, kind);
        // The key holds the size in its upper 32 bits and the name's index in the lower: size 32
        // and index 7 give 0x2000000007. The casts to unsigned keep a negative index from
        // spreading into the upper half. No contents are passed yet.
        if (GfxDevice* device = GetGfxDevice())
            device->UpdateConstantBuffer((uint64_t(uint32_t(size)) << 32) | uint32_t(FastPropertyName(buffer.m_Name.c_str()).index), nullptr, 0);
        for (const VectorParameter& p : buffer.m_VectorParams)
            parameters.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, index, -1, nullptr);
        for (const MatrixParameter& p : buffer.m_MatrixParams)
            parameters.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, index, -1, nullptr);
        for (const StructParameter& s : buffer.m_StructParams)
        {
            const int32_t structIndex = parameters.AddStruct(index, s.m_Name.c_str(), s.m_Index, s.m_StructSize, s.m_ArraySize);
            for (const VectorParameter& p : s.m_VectorMembers)
                parameters.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, index, structIndex, nullptr);
            for (const MatrixParameter& p : s.m_MatrixMembers)
                parameters.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, index, structIndex, nullptr);
        }
    }
    for (const TextureParameter& p : record.m_TextureParams)
        parameters.AddTextureParam(p.m_Name.c_str(), p.m_Index, p.m_SamplerIndex, p.m_MultiSampled, p.m_Dim, nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Going over a limit drops the variant: the caller frees the half-filled sub-program.
    if (!WithinDeviceLimit(int32_t(parameters.GetTextureParams().size()), caps.maxTexUnits, "texture parameters", owner))
        return false;
    for (const UAVParameter& p : record.m_UAVParams)
        parameters.AddUAVParam(p.m_Name.c_str(), p.m_Index, p.m_OriginalIndex, nullptr);
    if (!WithinDeviceLimit(int32_t(parameters.GetUAVParams().size()), caps.maxRandomWrites, "random write textures", owner))
        return false;
    for (const SamplerParameter& p : record.m_Samplers)
        parameters.AddSamplerParam(p.sampler, p.bindPoint);
    for (const BufferBinding& p : record.m_BufferParams)
        parameters.AddBufferParam(p.m_Name.c_str(), p.m_Index, 0, 0, nullptr);
    parameters.CalculateBufferSize();
    return true;
}

// Metal programs number their vertex inputs from 13; older data from lower numbers, renumbered.
void FillVertexAttributes(const SerializedSubProgram& record, ShaderSubProgram& subProgram)
{
    const int32_t type = record.m_GpuProgramType;
    if ((type != kShaderGpuProgramMetalVS && type != kShaderGpuProgramMetalFS && type != 25) || record.m_Channels.m_Channels.empty())
        return;
    // Slots are stored relative to this minimum. With targets 13 and 15 it stays 13 and the slots
    // are 0 and 2; with old targets 0 and 2 it falls to 0 and the slots are the same. The warning
    // is repeated for each new lower target met.
    int32_t minimum = kMetalVertexMinimumAttribute;
    for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
        if (channel.target < minimum)
        {
            VZ_REPORT(kModeWarning,
                      "Encountered vertex attr %d (expecting minimum to be %d). Assuming old AssetBundle and renumbering shader input bindings.",
                      channel.target,
                      kMetalVertexMinimumAttribute);
            minimum = channel.target;
        }
    // Sources outside the table and slots of 16 or more are skipped. The difference cannot be
    // negative, because the minimum is no greater than any target.
    for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
        if (channel.source >= 0 && channel.source < ShaderSubProgram::kVertexAttributeTableSize && channel.target - minimum < 16)
            subProgram.m_VertexAttributes[channel.source] = uint8_t(channel.target - minimum);
}

bool SameName(const Shader& shader, const char* name)
{
    return std::strcmp(shader.GetMessageName(), name) == 0;
}

// Builds the runtime form of a found shader that has not been parsed yet.
void ParseIfNeeded(Shader& shader)
{
    if (shader.GetShaderImpl() != nullptr || shader.GetParsedForm() == nullptr)
        return;
    // The found shader's own dependencies are collected here and thrown away; they do not join the
    // list of the shader being built. Only CreateShaderImpl runs, so no fallback is appended to
    // the found shader.
    std::vector<InstanceID> dependencies;
    shader.SetShaderImpl(CreateShaderImpl(*shader.GetParsedForm(), dependencies, 0, &shader));
}
}

bool CheckGpuProgramType(int32_t programType, Shader*)
{
    return CheckGpuProgramUsable(programType) == 0;
}

// Returns a sub-program the caller owns, or null for a variant that CreateShaderProgram is to
// leave out. The cheap tests on the record come before the blob is touched.
ShaderSubProgram* CreateShaderSubProgram(const SerializedSubProgram& record, const std::vector<int32_t>& stateProperties, Shader* owner)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiers 0 to 2 must equal the device's active tier; a higher value, such as the 3 of a variant
    // read from the blob, fits every tier.
    if (record.m_ShaderHardwareTier <= 2 && record.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    // Needs every required bit: requirements 5 against capabilities 1 leave 4, so the variant is
    // dropped.
    if ((uint32_t(record.m_ShaderRequirements) & ~caps.shaderCaps) != 0)
        return nullptr;
    if (record.m_BlobIndex != SerializedSubProgram::kNoBlobEntry)
    {
        // A type of 0 in the record decides nothing; the entry's own type is checked below.
        if (record.m_GpuProgramType != 0 && !CheckGpuProgramType(record.m_GpuProgramType, owner))
            return nullptr;
        const uint8_t* entry = nullptr;
        uint32_t length = 0;
        if (owner != nullptr && owner->GetProgramBlobEntry(record.m_BlobIndex, entry, length))
        {
            // Checked before decoding, so an unusable entry adds no keywords to the owner's space.
            const int32_t type = ReadEntryProgramType(entry, entry + length);
            if (type == 0 || !CheckGpuProgramType(type, owner))
                return nullptr;
            size_t codeOffset = 0;
            // The decoded record has no blob index, so this call goes one level deep and builds
            // from that record's own code.
            if (std::unique_ptr<SerializedSubProgram> read{ReadSubProgramEntry(entry, entry + length, codeOffset, owner->GetKeywordSpace())})
                return CreateShaderSubProgram(*read, stateProperties, owner);
            // After this warning, as when the blob has no such entry, control goes on and tries to
            // build from the record itself.
            WarnAbout(owner, FormatToString("Failed to load GpuProgram from binary shader data in '%s'.", NameOf(owner)));
        }
        else if (RealRenderer() != kGfxRendererNull)
            WarnAbout(owner, FormatToString("Failed to find expected binary shader data in '%s'.", NameOf(owner)));
    }
    if (!CheckGpuProgramType(record.m_GpuProgramType, owner))
        return nullptr;
    std::unique_ptr<ShaderSubProgram> subProgram(
        new ShaderSubProgram(NameOf(owner), record.m_GpuProgramType, record.m_Code, record.m_KeywordSet, stateProperties));
    const int32_t renderer = RealRenderer();
    if (renderer == kRendererPS4)
    {
        // On this renderer the GPU program is created at once, so an unsupported one is dropped
        // here; on the others this function does not create it.
        GpuProgram* program = subProgram->CreateGpuProgramNow();
        if (program != nullptr && !program->IsSupported())
            return nullptr;
    }
    FillVertexAttributes(record, *subProgram);
    // A value of -1 means the mask is not set yet. The Direct3D renderers take it from
    // GetSourceMask, the others from the stored source map.
    if (subProgram->m_UsedVertexChannels == -1)
        subProgram->m_UsedVertexChannels = int32_t(IsDirect3DFamily(renderer) ? record.m_Channels.GetSourceMask() : record.m_Channels.m_SourceMap);
    if (!AddParameters(record, subProgram->GetParameters(), owner))
        return nullptr;
    return subProgram.release();
}

// The result is never null, but it may hold fewer variants than the count it is created with, or
// none. The caller gets a reference it must release.
ShaderProgram* CreateShaderProgram(const std::vector<SerializedSubProgram>& variants, int32_t stage, int32_t gpuProgramID,
                                   const std::vector<int32_t>& stateProperties, Shader* owner)
{
    ShaderProgram* program = new ShaderProgram(int32_t(variants.size()), stage, gpuProgramID);
    for (const SerializedSubProgram& record : variants)
        if (ShaderSubProgram* subProgram = CreateShaderSubProgram(record, stateProperties, owner))
            program->AddVariant(subProgram);
    return program;
}

void ConvertShaderState(const SerializedShaderState& stored, ShaderPassState& state, std::vector<int32_t>& stateProperties)
{
    state.stencilRef = Convert(stored.stencilRef);
    // Only a built-in vector property is listed, and only for the stencil reference. The list must
    // be filled before the programs are created, because CreateNormalPass hands it to each of
    // them.
    if (state.stencilRef.property != -1 && uint32_t(state.stencilRef.property) < FastPropertyName::kBuiltinVectorBits)
        stateProperties.push_back(state.stencilRef.property);
    // Without separate blending only target 0 is converted; the other slots keep their defaults.
    const int targets = stored.rtSeparateBlend ? SerializedShaderState::kRenderTargetCount : 1;
    for (int i = 0; i < targets; ++i)
    {
        const SerializedShaderRTBlendState& from = stored.rtBlend[i];
        ShaderPassState::Blend& to = state.rtBlend[i];
        to.srcBlend = Convert(from.srcBlend);
        to.destBlend = Convert(from.destBlend);
        to.srcBlendAlpha = Convert(from.srcBlendAlpha);
        to.destBlendAlpha = Convert(from.destBlendAlpha);
        to.blendOp = Convert(from.blendOp);
        to.blendOpAlpha = Convert(from.blendOpAlpha);
        to.colMask = Convert(from.colMask);
    }
    state.alphaToMask = Convert(stored.alphaToMask);
    state.rtSeparateBlend = stored.rtSeparateBlend;
    state.zWrite = Convert(stored.zWrite);
    state.zTest = Convert(stored.zTest);
    state.culling = Convert(stored.culling);
    state.offsetUnits = Convert(stored.offsetUnits);
    state.offsetFactor = Convert(stored.offsetFactor);
    state.zClip = Convert(stored.zClip);
    state.stencilReadMask = Convert(stored.stencilReadMask);
    state.stencilWriteMask = Convert(stored.stencilWriteMask);
    ConvertStencil(stored.stencilOp, state.stencilOp);
    ConvertStencil(stored.stencilOpFront, state.stencilOpFront);
    ConvertStencil(stored.stencilOpBack, state.stencilOpBack);
    state.gpuProgramID = stored.gpuProgramID;
    // A shadow caster's default offset of 1, 1 is no offset.
    const auto lightMode = stored.m_Tags.tags.find(GetShaderTagIDs().lightMode);
    // Both offsets must be constants of 1 and the pass tagged as a shadow caster; offsets of 1 and
    // 2, or one driven by a property, are kept.
    if (IsConstant(stored.offsetFactor, 1.0f) && IsConstant(stored.offsetUnits, 1.0f) && lightMode != stored.m_Tags.tags.end() &&
        lightMode->second == GetShaderTagIDs().shadowCaster)
    {
        state.offsetFactor = ShaderStateValue{0.0f, -1};
        state.offsetUnits = ShaderStateValue{0.0f, -1};
    }
}

ShaderPass* CreateNormalPass(const SerializedPass& stored, Shader* owner)
{
    const SerializedShaderState& state = stored.m_State;
    const auto lightMode = state.m_Tags.tags.find(GetShaderTagIDs().lightMode);
    // Drops only this pass: CreateSubShader skips a null and keeps the sub-shader.
    if (!GetGraphicsCaps().hasDeferredShading && lightMode != state.m_Tags.tags.end() && lightMode->second == GetShaderTagID("DEFERRED"))
        return nullptr;
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    ConvertShaderState(state, pass->m_State, pass->m_StateProperties);
    pass->m_Tags = TagPairs(state.m_Tags);
    // A lit pass without a light mode is tagged Vertex, so BuildPassTypeTable does not count it as
    // unlit.
    if (state.lighting && lightMode == state.m_Tags.tags.end())
        pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID("Vertex"));
    pass->m_HasInstancingVariant = stored.m_HasInstancingVariant;
    pass->m_HasProceduralInstancingVariant = stored.m_HasProceduralInstancingVariant;
    pass->m_Name = state.m_Name;
    for (int32_t stage = 0; stage < SerializedPass::kProgramSlots; ++stage)
        if ((stored.m_ProgramMask & (1u << stage)) != 0)
        {
            ShaderProgram* program =
                CreateShaderProgram(stored.m_Programs[stage].m_SubPrograms, stage, state.gpuProgramID, pass->m_StateProperties, owner);
            pass->SetProgram(stage, program);
            // Gives up the creator's reference; the pass holds its own from SetProgram.
            program->Release();
        }
    pass->ResolveLoadedPrograms();
    return pass;
}

ShaderPass* CreateGrabPass(const SerializedPass& stored)
{
    ShaderPass* pass = new ShaderPass(kShaderPassGrab);
    pass->m_Name = stored.m_Name;
    pass->m_Tags = TagPairs(stored.m_Tags);
    if (!stored.m_TextureName.empty())
        pass->m_GrabTextureName = FastPropertyName(stored.m_TextureName.c_str()).index;
    return pass;
}

// Maps a light mode to the index of its pass: the slot is the mode minus 1, and -1 marks a mode
// that no pass has. Modes 3, 1, 3 give a table of 1, -1, 0. The indices refer to the pass order,
// so the table must be rebuilt when passes are added or moved.
void BuildPassTypeTable(SubShader& subShader)
{
    subShader.m_PassTypeTable.clear();
    const int32_t lightModeTag = GetShaderTagIDs().lightMode;
    const int32_t unlit = GetShaderTagID("SRPDEFAULTUNLIT");
    std::vector<int32_t> modes;
    int32_t largest = 0;
    for (const ShaderPass* pass : subShader.GetPasses())
    {
        const int32_t mode = pass->GetTag(lightModeTag);
        modes.push_back(mode != 0 ? mode : unlit);
        largest = std::max(largest, modes.back());
    }
    // With no positive mode there is nothing to index and the table stays empty.
    if (largest <= 0)
        return;
    subShader.m_PassTypeTable.assign(size_t(largest), -1);
    // Backwards, so that the first pass of a light mode wins.
    for (size_t i = modes.size(); i-- > 0;)
    {
        if (modes[i] < 1)
        {
            VZ_REPORT(kModeWarningNoStack, "Pass '%s' has unknown LightMode\n", subShader.GetPass(int32_t(i)).m_Name.c_str());
            continue;
        }
        subShader.m_PassTypeTable[size_t(modes[i] - 1)] = int16_t(i);
    }
}

// Finds a shader by name and tries to build its runtime form if it has none, so callers can ask
// for GetShaderImpl at once but must still check it for null. Shared passes, fallbacks and
// dependencies are all looked up here.
Shader* FindUsePassShader(const char* name, std::vector<InstanceID>& dependencies, uint32_t flags)
{
    Shader* found = nullptr;
    // In this mode the list is the input: only shaders already on it are considered, by name or by
    // alias. Otherwise the script mapper is asked and the list is the output.
    if ((flags & kShaderCreateDependenciesOnly) != 0)
    {
        const char* alias = ScriptMapper::GetShaderAlias(name);
        for (InstanceID id : dependencies)
        {
            Shader* shader = PPtr<Shader>(id).Get();
            if (shader != nullptr && (SameName(*shader, name) || (alias != nullptr && SameName(*shader, alias))))
            {
                found = shader;
                break;
            }
        }
    }
    else if (const ScriptMapper* mapper = GetScriptMapper())
        found = mapper->FindShader(name);
    if (found == nullptr)
        return nullptr;
    ParseIfNeeded(*found);
    // Each shader is recorded once, however often it is referred to.
    if ((flags & kShaderCreateDependenciesOnly) == 0 &&
        std::find(dependencies.begin(), dependencies.end(), found->GetInstanceID()) == dependencies.end())
        dependencies.push_back(found->GetInstanceID());
    return found;
}

// Builds the passes in stored order, then the table that depends on that order. Null means that a
// shared pass could not be found; the caller then leaves out the whole sub-shader.
SubShader* CreateSubShader(const SerializedSubShader& stored, std::vector<InstanceID>& dependencies, uint32_t flags, Shader* owner)
{
    std::unique_ptr<SubShader> subShader(new SubShader());
    subShader->GetPasses().reserve(stored.m_Passes.size());
    for (const SerializedPass& pass : stored.m_Passes)
    {
        if (pass.m_Type == kSerializedPassNormal)
        {
            if (ShaderPass* created = CreateNormalPass(pass, owner))
                subShader->AddPass(created);
        }
        else if (pass.m_Type == kSerializedPassGrab)
            subShader->AddPass(CreateGrabPass(pass));
        else if (pass.m_Type == kSerializedPassUse)
        {
            const char* useName = pass.m_UseName.c_str();
            // The last slash parts shader and pass, as shader names can hold slashes themselves:
            // Custom/Water/FORWARD means pass FORWARD of Custom/Water. Without a slash, or with
            // only a leading one, nothing is looked up.
            const char* slash = std::strrchr(useName, '/');
            bool added = false;
            if (slash != nullptr && slash != useName)
            {
                const core::string shaderName(useName, std::min(size_t(slash - useName), kMaxUsePassShaderName));
                Shader* other = FindUsePassShader(shaderName.c_str(), dependencies, flags);
                const ShaderImpl* impl = other != nullptr ? other->GetShaderImpl() : nullptr;
                if (impl != nullptr && !impl->subShaders.empty())
                {
                    std::vector<ShaderPass*> found;
                    // Only the first sub-shader is searched. The passes found are added as they
                    // are, not copied, so both shaders share them.
                    impl->subShaders[0]->FindPassesByName(slash + 1, found);
                    for (ShaderPass* shared : found)
                        subShader->AddPass(shared);
                    added = !found.empty();
                }
            }
            if (!added)
                return nullptr;
        }
    }
    subShader->m_Tags = TagPairs(stored.m_Tags);
    subShader->m_LOD = stored.m_LOD;
    BuildPassTypeTable(*subShader);
    return subShader.release();
}

ShaderImpl* CreateShaderImpl(const SerializedShader& stored, std::vector<InstanceID>& dependencies, uint32_t flags, Shader* owner)
{
    // In the dependencies-only mode the list is what FindUsePassShader searches, so it must be
    // kept.
    if ((flags & kShaderCreateDependenciesOnly) == 0)
        dependencies.clear();
    ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
    impl->name = stored.m_Name;
    impl->customEditorName = stored.m_CustomEditorName;
    // A shader naming itself as fallback would only append its own sub-shaders again, so the name
    // is dropped.
    if (!stored.m_FallbackName.empty() && stored.m_FallbackName != stored.m_Name)
        impl->fallbackName = stored.m_FallbackName;
    for (const SerializedShaderDependency& dependency : stored.m_Dependencies)
        impl->dependencies.emplace_back(dependency.from, dependency.to);
    for (const SerializedProperty& property : stored.m_PropInfo.m_Props)
    {
        const int32_t name = FastPropertyName(property.m_Name.c_str()).index;
        const bool gammaFlag = (property.m_Flags & kSerializedPropertyFlagGamma) != 0;
        switch (property.m_Type)
        {
            case kSerializedPropertyColor:
            case kSerializedPropertyVector:
            {
                // A color is gamma unless flagged linear; a plain vector is gamma only when
                // flagged so. Floats and ranges below follow the vector's rule.
                const bool gamma =
                    gammaFlag || (property.m_Type == kSerializedPropertyColor && (property.m_Flags & kSerializedPropertyFlagLinear) == 0);
                const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
                impl->defaultProperties.SetVector(name, value, gamma ? uint32_t(kShaderPropertySetColor) : 0u);
                break;
            }
            case kSerializedPropertyFloat:
            case kSerializedPropertyRange:
                impl->defaultProperties.SetFloat(name, gammaFlag ? uint32_t(kShaderPropertySetColor) : 0u, property.m_DefValue[0]);
                break;
            case kSerializedPropertyTexture:
            {
                ShaderDefaultTextureDescription description;
                description.dimension = property.m_DefTexture.m_TexDim;
                if (!property.m_DefTexture.m_DefaultName.empty())
                    description.defaultTextureName = FastPropertyName(property.m_DefTexture.m_DefaultName.c_str()).index;
                impl->defaultProperties.AddTextureProperty(TexturePropertyNames(name), &description);
                break;
            }
            default: break;
        }
    }
    for (const SerializedSubShader& subShader : stored.m_SubShaders)
        if (SubShader* created = CreateSubShader(subShader, dependencies, flags, owner))
        {
            // The two lists run in parallel; a sub-shader that came back null leaves no gap in
            // either.
            impl->subShaders.push_back(created);
            impl->subShaderPassCounts.push_back(created->GetPassCount());
        }
    return impl;
}

// Appends the fallback's sub-shaders after the shader's own, which keep their places. Without a
// fallback name, or when the fallback cannot be used, the shader is left as it is; neither counts
// as a failure here.
void ShaderImpl::AddFallback(const SerializedShader& stored, std::vector<InstanceID>& found, uint32_t flags)
{
    if (fallbackName.empty())
        return;
    const Shader* fallback = FindUsePassShader(fallbackName.c_str(), found, flags);
    if (fallback == nullptr)
    {
        PrintConsoleMessage("Shader '%s': fallback shader '%s' not found\n", stored.m_Name.c_str(), fallbackName.c_str());
        return;
    }
    const ShaderImpl* other = fallback->GetShaderImpl();
    if (other == nullptr)
    {
        PrintConsoleMessage("Shader '%s': failed to set fallback shader '%s'\n", stored.m_Name.c_str(), fallbackName.c_str());
        return;
    }
    for (const SubShader* subShader : other->subShaders)
    {
        // Cloned, so that this shader's later clean-up works on its own objects and not on the
        // fallback's.
        subShaders.push_back(subShader->Clone());
        subShaderPassCounts.push_back(subShaders.back()->GetPassCount());
    }
}

// Here dependencies holds the named pairs of this shader, while found is the list of shader IDs.
void ShaderImpl::ResolveDependencies(const SerializedShader& stored, std::vector<InstanceID>& found, uint32_t flags)
{
    for (const auto& [from, to] : dependencies)
        if (FindUsePassShader(to.c_str(), found, flags) == nullptr)
            PrintConsoleMessage("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), from.c_str(), to.c_str());
    // Comes before the loop, so the state property names are collected only from the sub-shaders
    // that remain, and before the caller's test for an empty list.
    FreeRemovedSubShaders();
    for (SubShader* subShader : subShaders)
        for (ShaderPass* pass : subShader->GetPasses())
            pass->CollectStatePropertyNames(defaultProperties, stateProperties);
}

ShaderImpl* CreateSupportedShaderImpl(const SerializedShader& stored, std::vector<InstanceID>& dependencies, uint32_t flags, Shader* owner)
{
    // The order matters: AddFallback needs the fallback name and the sub-shaders set here, and
    // ResolveDependencies must also see the sub-shaders the fallback brought.
    ShaderImpl* impl = CreateShaderImpl(stored, dependencies, flags, owner);
    impl->AddFallback(stored, dependencies, flags);
    impl->ResolveDependencies(stored, dependencies, flags);
    // Tested only now, because the fallback can supply sub-shaders when the shader has none of its
    // own.
    if (!impl->subShaders.empty())
        return impl;
    VZ_DELETE(impl, kMemShader);
    if (!stored.m_DisableNoSubshadersMessage)
    {
        PrintConsoleMessage("ERROR: Shader ");
        PrintConsoleMessage("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    return nullptr;
}
