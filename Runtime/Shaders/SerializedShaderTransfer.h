/*
 * Fixes the order, field names and padding of the stored shader data, with one template per record
 * serving every kind of transfer. A SerializedShader reaches its properties, subshaders, passes,
 * states and programs through nested Transfer calls, so the order of calls in a body is the order
 * in the stream and must not be changed lightly. The helpers in serialized_shader_detail convert
 * between the form held in memory and the stored one, and compile-time tests on the transfer kind
 * pick the steps that only reading or writing needs. Older layouts are handled only under
 * SafeBinaryRead, the one kind asked here for the stored version.
 */
#pragma once
// The transfer functions of the stored shader records (SerializedShader.h), included by the units
// that run the transfer kinds over them (after SerializeTransfer.h). One-byte integers are held as
// int32 in memory; vectors are aligned inside their field.
#include <type_traits>
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace serialized_shader_detail
{
// A container whose stream is aligned right after its array, inside the field.
template<typename Container>
struct AlignedArray
{
    // Held by reference, so a read through the wrapper fills the caller's container directly, and
    // the wrapper must not outlive it.
    Container& data;
};

// The temporary wrapper makes the transfer pick the AlignedArray traits below, which put the
// padding inside the named field. An Align call made after a plain Transfer would pad at the level
// of the enclosing record instead.
template<typename TransferFunction, typename Container>
void TransferAligned(TransferFunction& transfer, Container& data, const char* name)
{
    AlignedArray<Container> aligned{data};
    transfer.Transfer(aligned, name);
}

// An int32 member stored as one signed byte.
template<typename TransferFunction>
void TransferSInt8(TransferFunction& transfer, int32_t& value, const char* name)
{
    // The cast keeps the low eight bits, so only values from -128 to 127 survive a round trip: 200
    // is stored as -56 and reads back as -56.
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, name);
    // The local started from the old value, so if the reader leaves it untouched, the member keeps
    // that value as long as it fits in a byte.
    if constexpr (TransferFunction::IsReading())
        value = stored;
}

// A property name stored as its text; the empty text is the unset name.
template<typename TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& name, const char* field)
{
    core::string text;
    if constexpr (TransferFunction::IsWriting())
        if (name.IsValid())
            text = name.GetName();
    transfer.Transfer(text, field);
    if constexpr (TransferFunction::IsReading())
    {
        // When the field was not read, text is still empty for that reason alone. Without this
        // return the name's current value would be wiped out.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            if (!transfer.LastFieldWasRead())
                return;
        // The reset has to come first, because Init runs only for a text that is not empty;
        // otherwise an empty text would leave the earlier name in place.
        name = FastPropertyName();
        if (!text.empty())
            name.Init(text.c_str());
    }
}

// Indexed by render target. If kRenderTargetCount grew without new names here, the extra entries
// would be null and the compiler would not complain.
inline const char* const kBlendTargetNames[SerializedShaderState::kRenderTargetCount] = {
    "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
// Indexed by program slot. Slot 0 has no stored field, so its name is null and must not reach a
// transfer.
inline const char* const kProgramNames[SerializedPass::kProgramSlots] = {
    nullptr, "progVertex", "progFragment", "progGeometry", "progHull", "progDomain"};
}

// Everything but Transfer is inherited from the container's own traits, so the wrapper answers the
// transfer's other questions as the plain container would.
template<typename Container>
struct SerializeTraits<serialized_shader_detail::AlignedArray<Container>> : SerializeTraits<Container>
{
    template<typename TransferFunction>
    static void Transfer(serialized_shader_detail::AlignedArray<Container>& aligned, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(aligned.data);
        transfer.Align();
    }
};

template<typename TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    serialized_shader_detail::TransferPropertyName(transfer, name, "name");
}

template<typename TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    serialized_shader_detail::TransferPropertyName(transfer, name, "name");
}

template<typename TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

// Reached in two ways: as a named rtBlend field of SerializedShaderState, and directly on the
// state's own record for version 1. Renaming a field here therefore affects both layouts.
template<typename TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

// Keys and values are ids in memory and texts in the stream, converted in both directions, so the
// stored data does not depend on how the ids are numbered.
template<typename TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    // Tags hold no object references, so a remap has nothing to visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The map sorts by text, which makes the stored order independent of the order of the ids.
        std::map<core::string, core::string> stored;
        if constexpr (TransferFunction::IsWriting())
            for (const auto& [name, value] : tags)
                stored.emplace(GetShaderTagName(name), GetShaderTagName(value));
        transfer.Transfer(stored, "tags");
        // Each stored pair is assigned by key: it replaces the value of a tag already present and
        // leaves other tags alone.
        if constexpr (TransferFunction::IsReading())
            for (const auto& [name, value] : stored)
                tags[GetShaderTagID(name.c_str())] = GetShaderTagID(value.c_str());
    }
}

template<typename TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    using namespace serialized_shader_detail;
    // Names the current layout, the one with a blend field for each render target.
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    for (int i = 0; i < kRenderTargetCount; ++i)
        transfer.Transfer(rtBlend[i], kBlendTargetNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // The single flag leaves the stream off its alignment, so it is padded before the values that
    // follow.
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Version 1 kept one blend state in the record itself: it becomes render target 0's.
        if (transfer.IsVersion(1))
        {
            // Called directly and not through transfer.Transfer with a name, so that srcBlend and
            // the others are looked up as fields of this record and not inside an rtBlend0 field.
            // Targets 1 and up keep the values they had.
            rtBlend[0].Transfer(transfer);
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    // Pads after the trailing flag, so that whatever follows this record starts aligned.
    transfer.Align();
}

// Takes two bytes and adds no padding of its own; the array of channels is padded once, after its
// last element.
template<typename TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferSInt8(transfer, source, "source");
    serialized_shader_detail::TransferSInt8(transfer, target, "target");
}

template<typename TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferAligned(transfer, m_Channels, "m_Channels");
    // The padding inside m_Channels has already aligned the stream, so this adds no bytes to it.
    transfer.Align();
    // Unsigned in memory, signed in the stream. The casts keep all 32 bits: 0x80000000 is stored
    // as -2147483648 and comes back unchanged. When writing, the assignment back puts the same
    // value in again.
    int32_t sourceMap = static_cast<int32_t>(m_SourceMap);
    transfer.Transfer(sourceMap, "m_SourceMap");
    m_SourceMap = static_cast<uint32_t>(sourceMap);
}

template<typename TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    serialized_shader_detail::TransferSInt8(transfer, m_Type, "m_Type");
    serialized_shader_detail::TransferSInt8(transfer, m_Dim, "m_Dim");
    // Padding after the two single bytes lets each element of an array of these records start
    // aligned.
    transfer.Align();
}

template<typename TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    serialized_shader_detail::TransferSInt8(transfer, m_Type, "m_Type");
    serialized_shader_detail::TransferSInt8(transfer, m_RowCount, "m_RowCount");
    transfer.Align();
}

template<typename TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    // Nothing is padded between this flag and m_Dim; they are packed together and only the end of
    // the record is aligned.
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    serialized_shader_detail::TransferSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<typename TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template<typename TransferFunction>
void StructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    // Vectors come before matrices here, while ConstantBuffer stores its matrices first. Both
    // orders are part of the stored layout, so the two bodies cannot be made alike.
    serialized_shader_detail::TransferAligned(transfer, m_VectorMembers, "m_VectorMembers");
    serialized_shader_detail::TransferAligned(transfer, m_MatrixMembers, "m_MatrixMembers");
}

template<typename TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    serialized_shader_detail::TransferAligned(transfer, m_MatrixParams, "m_MatrixParams");
    serialized_shader_detail::TransferAligned(transfer, m_VectorParams, "m_VectorParams");
    serialized_shader_detail::TransferAligned(transfer, m_StructParams, "m_StructParams");
    // The size follows the parameter arrays, not the name index, so it can only be reached after
    // they have been passed.
    transfer.Transfer(m_Size, "m_Size");
}

template<typename TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template<typename TransferFunction>
void SamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<typename TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    using namespace serialized_shader_detail;
    transfer.SetVersion(3);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    // Only SafeBinaryRead can set this. For the other kinds the branch below is compiled out and
    // both keyword lists are transferred.
    bool keywordsRead = false;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Version 2 and older kept one keyword list: the global indices.
        if (transfer.IsVersionAtMost(2))
        {
            // The old field name differs from the member's. Nothing is read into
            // m_LocalKeywordIndices on this path, so it stays as it was.
            TransferAligned(transfer, m_GlobalKeywordIndices, "m_KeywordIndices");
            keywordsRead = true;
        }
    }
    if (!keywordsRead)
    {
        TransferAligned(transfer, m_GlobalKeywordIndices, "m_GlobalKeywordIndices");
        TransferAligned(transfer, m_LocalKeywordIndices, "m_LocalKeywordIndices");
    }
    TransferSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    // The tier and the program type share one run of padding before the arrays.
    transfer.Align();
    TransferAligned(transfer, m_VectorParams, "m_VectorParams");
    TransferAligned(transfer, m_MatrixParams, "m_MatrixParams");
    TransferAligned(transfer, m_TextureParams, "m_TextureParams");
    TransferAligned(transfer, m_BufferParams, "m_BufferParams");
    TransferAligned(transfer, m_ConstantBuffers, "m_ConstantBuffers");
    TransferAligned(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings");
    TransferAligned(transfer, m_UAVParams, "m_UAVParams");
    TransferAligned(transfer, m_Samplers, "m_Samplers");
    transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
}

template<typename TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferAligned(transfer, m_SubPrograms, "m_SubPrograms");
}

template<typename TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Emptied first, so that after a read it holds only what the stream gave.
    if constexpr (TransferFunction::IsReading())
        m_NameIndices.clear();
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // Each slot from 1 up is stored whatever m_ProgramMask says, so the set of fields is the same
    // for all passes.
    for (int stage = 1; stage < kProgramSlots; ++stage)
        transfer.Transfer(m_Programs[stage], serialized_shader_detail::kProgramNames[stage]);
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Transfer(m_HasProceduralInstancingVariant, "m_HasProceduralInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
}

template<typename TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template<typename TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    // The brackets belong to the field names. The defaults are four separate fields and not an
    // array, so no element count is stored.
    static const char* const kDefaultNames[4] = {"m_DefValue[0]", "m_DefValue[1]", "m_DefValue[2]", "m_DefValue[3]"};
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    serialized_shader_detail::TransferAligned(transfer, m_Attributes, "m_Attributes");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(m_DefValue[i], kDefaultNames[i]);
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template<typename TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferAligned(transfer, m_Props, "m_Props");
}

template<typename TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    serialized_shader_detail::TransferAligned(transfer, m_Passes, "m_Passes");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template<typename TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template<typename TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    serialized_shader_detail::TransferAligned(transfer, m_SubShaders, "m_SubShaders");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    serialized_shader_detail::TransferAligned(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    // Pads after the last flag, so that the platform list Shader::Transfer sends next starts
    // aligned.
    transfer.Align();
}
