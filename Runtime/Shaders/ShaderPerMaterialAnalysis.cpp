// Which subshaders of a shader can be drawn with the per-material constant-buffer path, and how
// their variants bind what that path fills.
#include <algorithm>
#include <cstring>
#include "Runtime/Shaders/BuiltinPerRenderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"

namespace
{
// Constant buffers are told apart by these exact names; a buffer with any other spelling is judged
// as an ordinary one.
const char kPerMaterialBuffer[] = "VuzadPerMaterial";
const char kPerDrawBuffer[] = "VuzadPerDraw";
const char kInstancingBuffer[] = "VuzadInstancing_PerDraw0";

// Reason codes of the analysis (the per-draw layout check adds its own).
enum PerMaterialCode : int32_t
{
    // Zero is left out because SubShaderCheck uses it for no failure, and a subshader that passes
    // ends with compatibility 0.
    kNoSubPrograms = 1,
    kPerDrawValueOutsidePerDraw = 9,
    kMaterialValueInOtherBuffer = 10,
    kMaterialNameOnResource = 11,
    kBuiltinTexturesInSeveralStages = 12,
    kPerMaterialSizesDiffer = 15,
    kMemberOfAnotherKind = 16,
    kMemberNamesNoProperty = 19,
};

// The built-in per-object textures, in slot order.
const char* const kBuiltinTextureNames[ShaderSubProgramBindings::kBuiltinTextureSlots] = {"vuzad_DynamicLightmap",
                                                                                          "vuzad_DynamicDirectionality",
                                                                                          "vuzad_Lightmap",
                                                                                          "vuzad_LightmapInd",
                                                                                          "vuzad_ProbeVolumeSH",
                                                                                          "vuzad_SpecCube0",
                                                                                          "vuzad_SpecCube1",
                                                                                          "vuzad_ShadowMask"};

// Bytes of one element of each parameter value type.
const int32_t kValueTypeSizes[] = {4, 4, 1, 2, 2, 4};

// A matrix counts only at its own byte offset; the offsets step by 64, the size of sixteen
// four-byte floats. The flags are single bits, so the members of a buffer can be combined with OR.
const struct
{
    const char* name;
    int32_t offset;
    uint32_t flag;
} kInstancedMatrices[] = {
    {"vuzad_ObjectToWorldArray", 0, 1},
    {"vuzad_WorldToObjectArray", 64, 2},
    {"vuzad_PreviousMatrixArray", 128, 4},
    {"vuzad_PreviousMatrixIArray", 192, 8},
};

// Resolves the id to its text and compares strings, so the fixed names need no ids of their own.
bool NameIs(int32_t id, const char* name)
{
    FastPropertyName property;
    property.index = id;
    return std::strcmp(property.GetName(), name) == 0;
}

// Returns the position of the name in kBuiltinTextureNames, or -1. The six-character prefix test
// turns ordinary material textures away before the table is searched.
int32_t BuiltinTextureSlot(int32_t id)
{
    FastPropertyName property;
    property.index = id;
    const char* name = property.GetName();
    if (std::strncmp(name, "vuzad_", 6) != 0)
        return -1;
    for (int32_t slot = 0; slot < ShaderSubProgramBindings::kBuiltinTextureSlots; ++slot)
        if (std::strcmp(name, kBuiltinTextureNames[slot]) == 0)
            return slot;
    return -1;
}

// Name and offset have to agree. Any other member yields the top bit, so an unexpected layout
// gives a non-zero result that no combination of the four known flags (1 to 15) can equal.
uint32_t InstancedMemberFlag(int32_t id, int32_t offset)
{
    for (const auto& matrix : kInstancedMatrices)
        if (matrix.offset == offset && NameIs(id, matrix.name))
            return matrix.flag;
    return 0x80000000u;
}

// The state of one subshader's analysis: the first reason code and its name.
struct SubShaderCheck
{
    int32_t code = 0;
    core::string name;
    // -1 until a built-in texture turns up; from then on the one stage that may hold them
    // throughout the subshader.
    int32_t builtinTextureStage = -1;
    bool hasSubPrograms = false;
    bool hasPerDrawBuffer = false;
    // Collects per-draw members from the variants of all passes; its status is read after Finish.
    PerDrawLayoutChecker perDraw;

    // Keeps the first failure and drops later ones, so the code and the name belong together and
    // depend on the order of the checks in AnalyzePerMaterialConstants. The text is copied, so the
    // argument need not outlive the call.
    void Fail(int32_t reason, const char* what)
    {
        if (code != 0)
            return;
        code = reason;
        name = what;
    }
    void Fail(int32_t reason, int32_t id)
    {
        FastPropertyName property;
        property.index = id;
        Fail(reason, property.GetName());
    }
};
}

// Returns 0 when the buffer has another name or no members, otherwise the OR of its members'
// flags. The first two matrices at offsets 0 and 64 give 1 | 2 = 3; one more unknown member makes
// it 0x80000003. Members may stand alone or inside a structure.
uint32_t GetInstancingBufferLayoutFlags(const GpuProgramParameters::ConstantBuffer& buffer)
{
    if (!NameIs(buffer.m_Name, kInstancingBuffer))
        return 0;
    uint32_t flags = 0;
    for (const GpuProgramParameters::ValueParameter& member : buffer.m_ValueParams)
        flags |= InstancedMemberFlag(member.m_Name, member.m_Index);
    for (const GpuProgramParameters::StructParameter& structure : buffer.m_StructParams)
        for (const GpuProgramParameters::StructMember& member : structure.m_Members)
            flags |= InstancedMemberFlag(member.m_Name, member.m_Offset);
    return flags;
}

// Visits the variants of every pass and does two jobs at once: it fills each variant's bindings
// and judges the subshader as a whole. The member layout, texture list, buffer size and instancing
// flags are gathered for the entire shader, including from subshaders that fail. Results are reset
// first, so the analysis can run again; without m_Impl the shader stays incompatible.
void Shader::AnalyzePerMaterialConstants()
{
    m_PerMaterialLayout.clear();
    m_PerMaterialTextureCount = 0;
    m_PerMaterialBufferSize = -1;
    m_InstancingFlags = 0;
    m_PerMaterialCompatible = false;
    if (m_Impl == nullptr)
        return;
    const ShaderPropertySheet& properties = m_Impl->defaultProperties;
    static const FastPropertyName s_ObjectToWorld("vuzad_ObjectToWorld");
    static const FastPropertyName s_WorldToObject("vuzad_WorldToObject");
    // Position n has to name the matrix that GetBuiltinMatrixSlot(n) describes, as the loop
    // further down pairs the two by index.
    const int32_t objectMatrices[2] = {s_ObjectToWorld.index, s_WorldToObject.index};

    for (SubShader* subShader : m_Impl->subShaders)
    {
        SubShaderCheck check;
        subShader->m_PerMaterialCompatibility = 1;
        subShader->m_PerMaterialOffendingName.clear();
        subShader->m_PerDrawLayout.Reset();
        for (ShaderPass* pass : subShader->GetPasses())
            for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
            {
                ShaderProgram* program = pass->GetProgram(stage);
                if (program == nullptr)
                    continue;
                for (ShaderSubProgram* subProgram : program->GetSubPrograms())
                {
                    check.hasSubPrograms = true;
                    ShaderSubProgramBindings& bindings = subProgram->m_Bindings;
                    // Starting from default bindings keeps texture counts and lists of an earlier
                    // run from piling up.
                    bindings = ShaderSubProgramBindings();
                    const GpuProgramParameters& parameters = subProgram->GetParameters();

                    for (const GpuProgramParameters::TextureParameter& texture : parameters.GetTextureParams())
                    {
                        // Built-in textures go to fixed slots and skip the property lookup. One
                        // stage per subshader may use them: if the first is in stage 1 and a later
                        // pass has one in stage 2, the subshader fails with code 12, though the
                        // binding is still recorded.
                        if (const int32_t slot = BuiltinTextureSlot(texture.m_Name); slot >= 0)
                        {
                            bindings.builtinTextures[slot] = {texture.m_Index, texture.m_SamplerIndex};
                            ++bindings.builtinTextureCount;
                            if (check.builtinTextureStage == -1)
                                check.builtinTextureStage = stage;
                            else if (check.builtinTextureStage != stage)
                                check.Fail(kBuiltinTexturesInSeveralStages, texture.m_Name);
                            continue;
                        }
                        // A texture that names no texture property is left out of the bindings
                        // without failing the subshader.
                        if (properties.FindPropertyIndex(texture.m_Name, kShaderPropertyTexture) < 0)
                            continue;
                        int32_t index = 0;
                        // The list is shared by the whole shader, so a texture seen in several
                        // variants gets one entry, and the bindings refer to it by index.
                        while (index < m_PerMaterialTextureCount && m_PerMaterialTextures[index].name != texture.m_Name)
                            ++index;
                        if (index == m_PerMaterialTextureCount)
                        {
                            // A full list leaves further material textures unbound by this path.
                            if (index == kShaderPerMaterialTextureCapacity)
                                continue;
                            m_PerMaterialTextures[index] = {texture.m_Name, texture.m_Dim};
                            ++m_PerMaterialTextureCount;
                        }
                        bindings.materialTextures.push_back({index, texture.m_Index, texture.m_SamplerIndex});
                    }

                    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
                    {
                        const bool perMaterial = NameIs(buffer.m_Name, kPerMaterialBuffer);
                        const bool perDraw = !perMaterial && NameIs(buffer.m_Name, kPerDrawBuffer);
                        if (perMaterial)
                        {
                            // The first variant with this buffer, in whichever subshader, sets the
                            // size. Later ones have to match: after 64, a buffer of 80 bytes fails
                            // its own subshader with code 15 and reports the pass name.
                            if (m_PerMaterialBufferSize == -1)
                                m_PerMaterialBufferSize = buffer.m_Size;
                            else if (buffer.m_Size != m_PerMaterialBufferSize)
                                check.Fail(kPerMaterialSizesDiffer, pass->m_Name.c_str());
                            bindings.perMaterialBuffer = buffer.m_BindIndex;
                            for (const GpuProgramParameters::ValueParameter& member : buffer.m_ValueParams)
                            {
                                // Doubles as the property type for the lookup below: 2 for a
                                // matrix, 1 for a vector, 0 for a single value.
                                const int32_t kind = member.m_IsMatrix != 0 ? 2 : member.m_ColCount > 1 ? 1 : 0;
                                // The first sighting of a name fixes its offset, size and type in
                                // the layout.
                                if (std::none_of(m_PerMaterialLayout.begin(), m_PerMaterialLayout.end(), [&](const ShaderPerMaterialMember& held) {
                                        return held.name == member.m_Name;
                                    }))
                                {
                                    // An array takes four components per row of each element: ten
                                    // floats give 1 * 10 * 4 = 40 elements, or 160 bytes at four
                                    // bytes each. A single 4x4 matrix gives 4 * 4 = 16 elements
                                    // and 64 bytes.
                                    const int32_t elements =
                                        member.m_ArraySize > 1 ? member.m_RowCount * member.m_ArraySize * 4 : member.m_RowCount * member.m_ColCount;
                                    // The range test keeps an unknown type from indexing past the
                                    // table; such a type counts as four bytes.
                                    const int32_t typeSize = member.m_Type >= 0 && member.m_Type < 6 ? kValueTypeSizes[member.m_Type] : 4;
                                    m_PerMaterialLayout.push_back(
                                        {member.m_Name, kind, member.m_Index, elements, elements * typeSize, member.m_Type});
                                }
                                // A member passes if it names a property of the same kind. The
                                // name under another kind gives code 16, and no property at all
                                // gives 19, except for _PassValue and _ObjectId, which may sit
                                // here without one.
                                if (properties.FindPropertyIndex(member.m_Name, kind) >= 0)
                                    continue;
                                if (properties.HasProperty(member.m_Name))
                                    check.Fail(kMemberOfAnotherKind, member.m_Name);
                                else if (!NameIs(member.m_Name, "_PassValue") && !NameIs(member.m_Name, "_ObjectId"))
                                    check.Fail(kMemberNamesNoProperty, member.m_Name);
                            }
                        }
                        else
                        {
                            // Material values belong in the per-material buffer alone; one found
                            // in another buffer, the per-draw buffer included, fails the
                            // subshader.
                            for (const GpuProgramParameters::ValueParameter& member : buffer.m_ValueParams)
                                if (properties.HasProperty(member.m_Name))
                                    check.Fail(kMaterialValueInOtherBuffer, member.m_Name);
                        }
                        if (perDraw)
                        {
                            bindings.perDrawBuffer = buffer.m_BindIndex;
                            check.hasPerDrawBuffer = true;
                            // Begin takes the buffer's size ahead of its members. The object
                            // matrices follow after the buffer loop, from their separate slots.
                            check.perDraw.Begin(buffer.m_Size);
                            for (const GpuProgramParameters::ValueParameter& member : buffer.m_ValueParams)
                                check.perDraw.AddMember(member);
                        }
                        else
                        {
                            // This also covers the per-material buffer: a built-in per-draw value
                            // is accepted in the per-draw buffer alone.
                            for (const GpuProgramParameters::ValueParameter& member : buffer.m_ValueParams)
                            {
                                FastPropertyName property;
                                property.index = member.m_Name;
                                if (IsBuiltinPerDrawProperty(property.GetName()))
                                    check.Fail(kPerDrawValueOutsidePerDraw, member.m_Name);
                            }
                        }
                        // Non-zero means the instancing buffer with at least one member. The
                        // variant keeps its own flags, while the shader keeps the union over its
                        // variants.
                        if (const uint32_t flags = GetInstancingBufferLayoutFlags(buffer); flags != 0)
                        {
                            bindings.instancingFlags = flags;
                            bindings.instancingBuffer = buffer.m_BindIndex;
                            m_InstancingFlags |= flags;
                        }
                    }

                    // The object matrices are kept apart from the values; they belong in the
                    // per-draw buffer, whose layout they are part of.
                    for (int32_t matrix = 0; matrix < 2; ++matrix)
                    {
                        const GpuProgramParameters::BuiltinMatrixSlot& slot = parameters.GetBuiltinMatrixSlot(matrix);
                        if (slot.m_Offset < 0)
                            continue;
                        const int32_t bufferIndex = slot.m_ConstantBufferIndex;
                        const auto& buffers = parameters.GetConstantBuffers();
                        // The index is range-checked before it is used; one that points at no
                        // buffer counts as a matrix outside the per-draw buffer, code 9.
                        if (bufferIndex < 0 || size_t(bufferIndex) >= buffers.size() || !NameIs(buffers[size_t(bufferIndex)].m_Name, kPerDrawBuffer))
                        {
                            check.Fail(kPerDrawValueOutsidePerDraw, objectMatrices[matrix]);
                            continue;
                        }
                        check.perDraw.AddMember(GpuProgramParameters::ValueParameter{
                            objectMatrices[matrix], slot.m_Offset, 0, kShaderParamFloat, uint8_t(slot.m_RowCount), uint8_t(slot.m_ColCount), 1});
                    }

                    // Resource names are held against properties of every kind, so even a float
                    // property that shares its name with a buffer or UAV gives code 11.
                    for (const GpuProgramParameters::BufferBinding& buffer : parameters.GetBufferParams())
                        if (properties.HasProperty(buffer.m_Name))
                            check.Fail(kMaterialNameOnResource, buffer.m_Name);
                    for (const GpuProgramParameters::UAVParameter& uav : parameters.GetUAVParams())
                        if (properties.HasProperty(uav.m_Name))
                            check.Fail(kMaterialNameOnResource, uav.m_Name);
                }
            }
        // Without variants none of the checks above ran, so this code is the one that gets
        // reported.
        if (!check.hasSubPrograms)
            check.Fail(kNoSubPrograms, "");
        // Finish has to come before the status is read. The layout verdict counts only if no other
        // check has failed.
        check.perDraw.Finish();
        if (check.code == 0 && check.perDraw.GetStatus() != 0)
            check.Fail(check.perDraw.GetStatus(), check.perDraw.GetOffendingName().c_str());
        if (check.code == 0)
        {
            // Without a per-draw buffer the layout stays empty (size -1).
            if (check.hasPerDrawBuffer)
                check.perDraw.CopyTo(subShader->m_PerDrawLayout);
            subShader->m_PerMaterialCompatibility = 0;
            // One passing subshader makes the whole shader count as compatible;
            // m_PerMaterialCompatibility tells which ones passed.
            m_PerMaterialCompatible = true;
        }
        else
        {
            subShader->m_PerMaterialCompatibility = check.code;
            subShader->m_PerMaterialOffendingName = check.name;
        }
    }
    // Members were gathered in the order the variants showed them. Sorting gives buffer order, and
    // a stable sort keeps members that share an offset in the order they were found.
    std::stable_sort(m_PerMaterialLayout.begin(), m_PerMaterialLayout.end(), [](const ShaderPerMaterialMember& a, const ShaderPerMaterialMember& b) {
        return a.offset < b.offset;
    });
}
