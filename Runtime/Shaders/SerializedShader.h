#pragma once
// The stored form of a shader: the parsed tree (properties, subshaders, passes with their render
// state and the compiled variants of each program stage) as the Shader object's "m_ParsedForm".
// Every record has one transfer function, defined in SerializedShaderTransfer.h. Names used by a
// pass's variants are stored once in its name table; the records keep their names in memory and
// refer to the table by index in the stream (CompactPassNames and ExpandPassNames). The records'
// list operations route parameters the way blob entries deliver them.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

struct ShaderKeywordSpace;

// A state value: a constant, or the material property that supplies it (name set).
struct SerializedShaderFloatValue
{
    static constexpr const char* kSerializedTypeName = "SerializedShaderFloatValue";
    float val = 0.0f;
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value)
        : val(value)
    {
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderVectorValue
{
    static constexpr const char* kSerializedTypeName = "SerializedShaderVectorValue";
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedStencilOp
{
    static constexpr const char* kSerializedTypeName = "SerializedStencilOp";
    SerializedShaderFloatValue pass, fail, zFail, comp;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderRTBlendState
{
    static constexpr const char* kSerializedTypeName = "SerializedShaderRTBlendState";
    SerializedShaderFloatValue srcBlend{1.0f}, destBlend, srcBlendAlpha{1.0f}, destBlendAlpha, blendOp, blendOpAlpha, colMask{15.0f};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Shader and pass tags: tag-name id to tag-value id, stored as strings.
struct SerializedTagMap
{
    static constexpr const char* kSerializedTypeName = "SerializedTagMap";
    std::map<int32_t, int32_t> tags;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderState
{
    static constexpr const char* kSerializedTypeName = "SerializedShaderState";
    static constexpr int kRenderTargetCount = 8;
    core::string m_Name;
    SerializedShaderRTBlendState rtBlend[kRenderTargetCount];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One vertex input binding: data channel to program input; -1 in new elements.
struct ShaderBindChannel
{
    static constexpr const char* kSerializedTypeName = "ShaderBindChannel";
    int32_t source = -1;
    int32_t target = -1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ShaderErrors;

struct ParserBindChannels
{
    static constexpr const char* kSerializedTypeName = "ParserBindChannels";
    std::vector<ShaderBindChannel> m_Channels;
    uint32_t m_SourceMap = 0;

    // Adds a binding (a pair with the same target takes the new source) and sets the source's bit
    // of the source map; with validate, a pair the vertex layout cannot feed is refused with
    // "Invalid channel binding (%d to %d)" in the shader's error list (errors, when given; as an
    // error of no particular platform).
    bool Bind(int32_t source, int32_t target, bool validate, ShaderErrors* errors);
    // The sources of the bindings with a target.
    uint32_t GetSourceMask() const;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Parameter records: the name is kept in memory only; the stream holds its index in the pass's
// name table (-1 for none).
struct VectorParameter
{
    static constexpr const char* kSerializedTypeName = "VectorParameter";
    core::string m_Name;
    int32_t m_NameIndex = -1, m_Index = -1, m_ArraySize = 0, m_Type = 0, m_Dim = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MatrixParameter
{
    static constexpr const char* kSerializedTypeName = "MatrixParameter";
    core::string m_Name;
    int32_t m_NameIndex = -1, m_Index = -1, m_ArraySize = 0, m_Type = 0, m_RowCount = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TextureParameter
{
    static constexpr const char* kSerializedTypeName = "TextureParameter";
    core::string m_Name;
    int32_t m_NameIndex = -1, m_Index = -1, m_SamplerIndex = -1;
    bool m_MultiSampled = false;
    int32_t m_Dim = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BufferBinding
{
    static constexpr const char* kSerializedTypeName = "BufferBinding";
    core::string m_Name;
    int32_t m_NameIndex = -1, m_Index = -1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StructParameter
{
    static constexpr const char* kSerializedTypeName = "StructParameter";
    core::string m_Name;
    int32_t m_NameIndex = -1, m_Index = -1, m_ArraySize = 0, m_StructSize = 0;
    std::vector<VectorParameter> m_VectorMembers;
    std::vector<MatrixParameter> m_MatrixMembers;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantBuffer
{
    static constexpr const char* kSerializedTypeName = "ConstantBuffer";
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<StructParameter> m_StructParams;
    int32_t m_Size = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct UAVParameter
{
    static constexpr const char* kSerializedTypeName = "UAVParameter";
    core::string m_Name;
    int32_t m_NameIndex = -1, m_Index = -1, m_OriginalIndex = -1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SamplerParameter
{
    static constexpr const char* kSerializedTypeName = "SamplerParameter";
    uint32_t sampler = 0;
    int32_t bindPoint = -1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One compiled variant of a program stage.
struct SerializedSubProgram
{
    static constexpr const char* kSerializedTypeName = "SerializedSubProgram";
    static constexpr uint32_t kNoBlobEntry = 0xFFFFFFFFu;

    SerializedSubProgram();

    uint32_t m_BlobIndex = kNoBlobEntry;
    ParserBindChannels m_Channels;
    std::vector<uint16_t> m_GlobalKeywordIndices;
    std::vector<uint16_t> m_LocalKeywordIndices;
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<SamplerParameter> m_Samplers;
    int32_t m_ShaderRequirements = 0;
    // Not stored: the keywords the variant is for, and the code of a record read from a blob entry.
    ShaderKeywordSet m_KeywordSet;
    std::vector<uint8_t> m_Code;

    // The list operations a blob entry's reader adds through. Vector and matrix parameters go to
    // a struct of the current (last) constant buffer when the text before their first '.' names
    // one (stored under the rest of the name), else to the current buffer, else to the record's
    // own lists. A struct without a current buffer is dropped.
    void AddConstantBuffer(const char* name, int32_t size);
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dim);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddStructParam(const char* name, int32_t index, int32_t arraySize, int32_t structSize);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multisampled, int32_t dim);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex);
    void AddConstantBufferBinding(const char* name, int32_t index);
    void AddBufferParam(const char* name, int32_t index);
    void AddSampler(uint32_t sampler, int32_t bindPoint);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProgram
{
    static constexpr const char* kSerializedTypeName = "SerializedProgram";
    std::vector<SerializedSubProgram> m_SubPrograms;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

struct SerializedPass
{
    static constexpr const char* kSerializedTypeName = "SerializedPass";
    // Program slots by stage: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; 0 is never stored.
    static constexpr int kProgramSlots = 6;

    std::map<core::string, int32_t> m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kProgramSlots];
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedTextureProperty
{
    static constexpr const char* kSerializedTypeName = "SerializedTextureProperty";
    core::string m_DefaultName;
    int32_t m_TexDim = 1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Property type codes of m_Type, and the colour-space flag bits of m_Flags.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};
inline constexpr uint32_t kSerializedPropertyFlagLinear = 0x10;
inline constexpr uint32_t kSerializedPropertyFlagGamma = 0x20;

struct SerializedProperty
{
    static constexpr const char* kSerializedTypeName = "SerializedProperty";
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperties
{
    static constexpr const char* kSerializedTypeName = "SerializedProperties";
    std::vector<SerializedProperty> m_Props;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedSubShader
{
    static constexpr const char* kSerializedTypeName = "SerializedSubShader";
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderDependency
{
    static constexpr const char* kSerializedTypeName = "SerializedShaderDependency";
    core::string from;
    core::string to;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    static constexpr const char* kSerializedTypeName = "SerializedShader";
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    // Every pass's names to its name table and back (subshaders, then passes, in order).
    void BuildNameIndices(ShaderKeywordSpace& space);
    void ResolveNameIndices(ShaderKeywordSpace& space);
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Before a pass is written: refills its name table from its variants' parameter names and
// keyword sets, and stores the indices in the records and the keyword index lists.
void CompactPassNames(SerializedPass& pass, ShaderKeywordSpace& space);
// After a pass is read: names every record from its index and rebuilds each variant's keyword set.
void ExpandPassNames(SerializedPass& pass, ShaderKeywordSpace& space);
// The names of the set's bits, split by the map that names them, each list sorted byte-wise.
void GetKeywordNamesBySpace(ShaderKeywordSpace& space, const ShaderKeywordSet& set, std::vector<core::string>& globalNames,
                            std::vector<core::string>& localNames);
// The light-mode number (0-14) of the pass's "LIGHTMODE" tag, 13 for an unknown value, fallback
// when the tags have none.
int32_t GetPassLightMode(const SerializedTagMap& tags, int32_t fallback);
