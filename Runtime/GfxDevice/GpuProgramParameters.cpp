/*
 * Collects the parameters a shader program reads and packs their current values from property
 * sheets into one flat byte block for the device. The Add methods fill the lists,
 * CalculateBufferSize then sorts the values and counts the groups, and only after that may either
 * Prepare method pack. Both go through Pack, which works from one sheet, or from a local and a
 * global sheet with fallbacks for unset textures. Textures that are settled later are listed as
 * patches holding their place in the output. The ApplyPacked functions read the texture and
 * sampler blocks back and pass them to the device.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPropertyResolution.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Names become integer IDs here, so the sheets are later searched by number and not by string.
int32_t InternName(const char* name)
{
    return FastPropertyName(name).index;
}

// Wraps an ID again without touching the name table, for code that needs the name's text or kind.
FastPropertyName NameOfID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// A null set means the caller does not collect names. Names that are not regular are left out of
// the set.
void NoteUsedName(SortedIntSet* usedNames, int32_t name)
{
    if (usedNames != nullptr && NameOfID(name).IsRegular())
        usedNames->insert(name);
}

// Elements of one value: its array size, 1 for a single value.
uint32_t ElementCount(const GpuProgramParameters::ValueParameter& parameter)
{
    // An array size of 0 stands for a single value, so 0 and 1 both give one element.
    return uint32_t(std::max(parameter.m_ArraySize, 1));
}

uint32_t ValueBlockSize(const dynamic_array<GpuProgramParameters::ValueParameter>& values, int32_t scalars, int32_t vectors)
{
    // Starts with the 4 bytes of the end marker; each value then adds a 4-byte header and its
    // elements. One float, one vector and an array of two matrices need 4 + (4 + 4) + (4 + 16) +
    // (4 + 2 * 64) = 164 bytes. Values no sheet has are left out when packing, so this is an upper
    // limit.
    uint32_t size = 4;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The position alone decides the element size, which holds only after SortAndCount has put
        // scalars first, then vectors, then matrices.
        const uint32_t element = int32_t(i) < scalars ? 4 : int32_t(i) < scalars + vectors ? 16 : 64;
        size += 4 + element * ElementCount(values[i]);
    }
    return size;
}

// Sorts by (rows, columns, matrix flag) and counts scalars, vectors and matrices.
void SortAndCount(dynamic_array<GpuProgramParameters::ValueParameter>& values, int32_t& scalars, int32_t& vectors, int32_t& matrices)
{
    // Scalars and vectors are added with one row, so they come before matrices of several rows. A
    // float4, a 4x4 matrix, a float and a float3 become float, float3, float4, matrix: one scalar,
    // two vectors, one matrix. The stable sort keeps equal shapes in the order they were added.
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        if (a.m_RowCount != b.m_RowCount)
            return a.m_RowCount < b.m_RowCount;
        if (a.m_ColCount != b.m_ColCount)
            return a.m_ColCount < b.m_ColCount;
        return a.m_IsMatrix < b.m_IsMatrix;
    });
    const int32_t count = int32_t(values.size());
    scalars = 0;
    while (scalars < count && values[scalars].m_ColCount == 1)
        ++scalars;
    vectors = 0;
    while (scalars + vectors < count && !values[scalars + vectors].m_IsMatrix)
        ++vectors;
    matrices = count - scalars - vectors;
}

// Appends to the end of the output and leaves what is already there. Places are remembered as
// offsets, since growing the array may move its storage.
class PackedWriter
{
public:
    explicit PackedWriter(dynamic_array<uint8_t>& output)
        : m_Output(output)
    {
    }
    size_t Position() const { return m_Output.size(); }
    // The new bytes are uninitialised, so the caller must fill them all. The returned pointer
    // holds only until the output grows again.
    uint8_t* Grow(size_t bytes)
    {
        const size_t at = m_Output.size();
        m_Output.resize_uninitialized(at + bytes);
        return m_Output.data() + at;
    }
    void Word(uint32_t value) { std::memcpy(Grow(4), &value, 4); }
    void Bytes(const void* data, size_t bytes)
    {
        // An empty list may have a null data pointer, which must not reach memcpy.
        if (bytes != 0)
            std::memcpy(Grow(bytes), data, bytes);
    }
    // Overwrites a word written earlier, used for counts known only once their records are out.
    void WordAt(size_t position, uint32_t value) { std::memcpy(m_Output.data() + position, &value, 4); }

private:
    dynamic_array<uint8_t>& m_Output;
};
}

// Where packing looks values up: the local sheet, then (when packing from two sheets) the global one.
struct GpuProgramParameters::Lookup
{
    // Must not be null; it is searched first, so its entries hide global ones of the same name and
    // type.
    const ShaderPropertySheet* local;
    // Null selects packing from one sheet, which changes the handling of textures, samplers and
    // constant buffers as well as the search.
    const ShaderPropertySheet* global;
    // May be null, in which case no patches are recorded.
    dynamic_array<GpuProgramParameterPatch>* patches;
    // Added to each patch's offset, for a caller whose output ends up at some distance into a
    // larger block.
    uint32_t patchBaseOffset;
    // May be null. Packing sets it to true but does not clear it, so the caller initialises it.
    bool* needsResolve;

    bool TwoSheets() const { return global != nullptr; }
    // The sheet holding the name with that type and the entry's index in it; null when neither has it.
    const ShaderPropertySheet* Find(int32_t name, int32_t type, int32_t& index) const
    {
        // The type is part of the search: a local entry of the same name but another type does not
        // hide the global one.
        index = local->FindPropertyIndex(name, type);
        if (index >= 0)
            return local;
        if (global != nullptr)
        {
            index = global->FindPropertyIndex(name, type);
            if (index >= 0)
                return global;
        }
        return nullptr;
    }
};

GpuProgramParameters::GpuProgramParameters()
    : m_ValueParams(kMemShader)
    , m_TextureParams(kMemShader)
    , m_UAVParams(kMemShader)
    , m_BufferParams(kMemShader)
    , m_SamplerParams(kMemShader)
    , m_ConstantBuffers(kMemShader)
{
}

// Adding parameters.

void GpuProgramParameters::AddValueParam(const char* name, int32_t offset, int32_t arraySize, int32_t type, int32_t rowCount, int32_t colCount,
                                         bool isMatrix, int32_t constantBuffer, int32_t structIndex, SortedIntSet* usedNames, bool vectorized)
{
    const int32_t id = InternName(name);
    // An index outside the list leaves this null, and a plain value then goes to the global values
    // instead of a constant buffer.
    ConstantBuffer* buffer = constantBuffer >= 0 && size_t(constantBuffer) < m_ConstantBuffers.size() ? &m_ConstantBuffers[constantBuffer] : nullptr;
    if (structIndex != -1)
    {
        // A struct member has meaning only inside a constant buffer, so without one it is dropped.
        if (buffer == nullptr || structIndex < 0)
            return;
        // A member may come before its struct is described; the list then grows up to its index
        // with initialised entries.
        if (size_t(structIndex) >= buffer->m_StructParams.size())
            buffer->m_StructParams.resize_initialized(size_t(structIndex) + 1);
        // Members stay with their struct: they join no value list, so packing skips them, and
        // their names are not noted as used.
        buffer->m_StructParams[structIndex].m_Members.push_back(StructMember{id, offset, type, uint8_t(rowCount), uint8_t(colCount)});
        return;
    }
    int32_t builtin;
    if (isMatrix && FindBuiltinObjectMatrix(name, builtin))
    {
        // The slot records where the shader expects this matrix, so a later parameter for the same
        // built-in replaces the location of an earlier one.
        BuiltinMatrixSlot& slot = m_BuiltinMatrices[builtin];
        slot.m_Offset = offset;
        slot.m_RowCount = uint16_t(rowCount);
        slot.m_ColCount = uint16_t(colCount);
        // For a matrix among the global values the key and index of the slot stay as they were.
        if (buffer != nullptr)
        {
            slot.m_ConstantBufferKey = buffer->GetKey();
            slot.m_ConstantBufferIndex = constantBuffer;
        }
        slot.m_Flag = 1;
        slot.m_Vectorized = vectorized;
        // The object-to-world matrix and its inverse are only ever set by the device.
        if (builtin <= 1)
            return;
    }
    // The last field is 0 for a non-matrix, 1 for a matrix and 3 for a vectorized matrix. Built-in
    // matrices from index 2 on arrive here too, so a property sheet can also supply them.
    const ValueParameter parameter{id, offset, arraySize, type, uint8_t(rowCount), uint8_t(colCount), uint8_t(isMatrix ? (vectorized ? 3 : 1) : 0)};
    (buffer != nullptr ? buffer->m_ValueParams : m_ValueParams).push_back(parameter);
    NoteUsedName(usedNames, id);
}

void GpuProgramParameters::AddVectorParam(const char* name, int32_t offset, int32_t arraySize, int32_t type, int32_t dimension,
                                          int32_t constantBuffer, int32_t structIndex, SortedIntSet* usedNames)
{
    // One row marks a non-matrix; a dimension of 1 makes it a scalar when the values are sorted.
    AddValueParam(name, offset, arraySize, type, 1, dimension, false, constantBuffer, structIndex, usedNames);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t offset, int32_t arraySize, int32_t type, int32_t rowCount, int32_t colCount,
                                          int32_t constantBuffer, int32_t structIndex, SortedIntSet* usedNames, bool vectorized)
{
    AddValueParam(name, offset, arraySize, type, rowCount, colCount, true, constantBuffer, structIndex, usedNames, vectorized);
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t bindIndex, int32_t samplerIndex, bool multisampled, int32_t dimension,
                                           SortedIntSet* usedNames)
{
    const int32_t id = InternName(name);
    m_TextureParams.push_back(TextureParameter{id, bindIndex, samplerIndex, uint8_t(multisampled ? 1 : 0), dimension});
    NoteUsedName(usedNames, id);
}

void GpuProgramParameters::AddUAVParam(const char* name, int32_t bindIndex, int32_t originalIndex, SortedIntSet* usedNames)
{
    const int32_t id = InternName(name);
    m_UAVParams.push_back(UAVParameter{id, bindIndex, originalIndex});
    NoteUsedName(usedNames, id);
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t bindIndex, int32_t value0, int32_t value1, SortedIntSet* usedNames)
{
    const int32_t id = InternName(name);
    m_BufferParams.push_back(BufferBinding{id, bindIndex, {value0, value1}});
    NoteUsedName(usedNames, id);
}

void GpuProgramParameters::AddSamplerParam(uint32_t sampler, int32_t bindPoint)
{
    // Inline samplers carry no name, so no property sheet is searched for them.
    m_SamplerParams.push_back(SamplerParameter{sampler, bindPoint});
}

// The returned index is what the other Add methods take as their constant buffer, so buffers have
// to be added before their contents.
int32_t GpuProgramParameters::AddConstantBuffer(const char* name, int32_t size, int32_t bindIndex, int32_t kind)
{
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.m_Name = InternName(name);
    buffer.m_Size = size;
    buffer.m_BindIndex = bindIndex;
    buffer.m_Kind = kind;
    buffer.m_ValueParams.set_memory_label(kMemShader);
    return int32_t(m_ConstantBuffers.size() - 1);
}

// The pointer leads into the buffer's own storage, so do not keep it across another
// AddConstantBuffer, which may move the buffers.
dynamic_array<GpuProgramParameters::StructParameter>* GpuProgramParameters::GetStructs(int32_t constantBuffer)
{
    if (constantBuffer < 0 || size_t(constantBuffer) >= m_ConstantBuffers.size())
        return nullptr;
    return &m_ConstantBuffers[constantBuffer].m_StructParams;
}

int32_t GpuProgramParameters::FindStruct(int32_t constantBuffer, int32_t name) const
{
    if (constantBuffer < 0 || size_t(constantBuffer) >= m_ConstantBuffers.size())
        return -1;
    const dynamic_array<StructParameter>& structs = m_ConstantBuffers[constantBuffer].m_StructParams;
    // Gives the first struct of that name. The caller cannot tell a bad buffer index from an
    // unknown name, as both give -1.
    for (size_t i = 0; i < structs.size(); ++i)
        if (structs[i].m_Name == name)
            return int32_t(i);
    return -1;
}

int32_t GpuProgramParameters::AddStruct(int32_t constantBuffer, const char* name, int32_t offset, int32_t stride, int32_t arraySize)
{
    dynamic_array<StructParameter>* structs = GetStructs(constantBuffer);
    if (structs == nullptr)
        return -1;
    StructParameter& added = structs->emplace_back();
    added.m_Name = InternName(name);
    added.m_Offset = offset;
    added.m_Stride = stride;
    added.m_ArraySize = arraySize;
    return int32_t(structs->size() - 1);
}

// Sizes.

void GpuProgramParameters::CalculateBufferSize()
{
    // Sorting changes the positions of the values, and packed entries refer to values by position.
    // Run this after the last Add call, and again if more are added.
    SortAndCount(m_ValueParams, m_ScalarCount, m_VectorCount, m_MatrixCount);
    uint32_t size = ValueBlockSize(m_ValueParams, m_ScalarCount, m_VectorCount);
    for (ConstantBuffer& buffer : m_ConstantBuffers)
    {
        SortAndCount(buffer.m_ValueParams, buffer.m_ScalarCount, buffer.m_VectorCount, buffer.m_MatrixCount);
        // Only a buffer of kind 2 is never filled from values by either packing.
        size += buffer.m_Kind == 2 ? 4 : ValueBlockSize(buffer.m_ValueParams, buffer.m_ScalarCount, buffer.m_VectorCount);
    }
    // A constant buffer adds 16 bytes for the four words written when a property binds it. The
    // last 16 are the texture count, the end word of the buffer list, the sampler count and the
    // count of bound constant buffers.
    size += 16 * uint32_t(m_ConstantBuffers.size()) + 16 * uint32_t(m_TextureParams.size()) + 20 * uint32_t(m_BufferParams.size()) +
            8 * uint32_t(m_SamplerParams.size()) + 16;
    m_BufferSize = size;
    m_SizeCalculated = true;
}

// Packing.

namespace
{
// The entries of values [first, last) of one group, whose elements are ElementSize bytes.
template<int32_t Type, uint32_t ElementSize, typename PropertyLookup>
void PackGroup(const dynamic_array<GpuProgramParameters::ValueParameter>& values, size_t first, size_t last, const PropertyLookup& lookup,
               PackedWriter& writer)
{
    for (size_t i = first; i < last; ++i)
    {
        int32_t index;
        const ShaderPropertySheet* sheet = lookup.Find(values[i].m_Name, Type, index);
        // A value no sheet holds leaves no entry at all, which is why the header of an entry has
        // to say which value it is for.
        if (sheet == nullptr)
            continue;
        const uint32_t wanted = ElementCount(values[i]);
        const uint32_t word = sheet->GetOffsetWord(index);
        const uint8_t* source = sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(word);
        uint8_t* entry = writer.Grow(4 + size_t(wanted) * ElementSize);
        // The element count sits in the upper 16 bits and the position in the sorted list in the
        // lower 16, so both must fit. Value 2 as an array of 3 gives 0x00030002.
        const uint32_t header = (wanted << 16) | uint32_t(i);
        std::memcpy(entry, &header, 4);
        if (wanted == 1)
        {
            std::memcpy(entry + 4, source, ElementSize);
            continue;
        }
        // A sheet may hold fewer elements than the shader declares, and the rest is zeroed. With 2
        // of 3 vectors provided, 32 bytes are copied and 16 cleared, in an entry of 4 + 48 = 52
        // bytes. Surplus elements are ignored.
        const uint32_t provided = std::min(uint32_t(ShaderPropertyOffsetWord::Count(word)), wanted);
        std::memcpy(entry + 4, source, size_t(provided) * ElementSize);
        std::memset(entry + 4 + size_t(provided) * ElementSize, 0, size_t(wanted - provided) * ElementSize);
    }
}

template<typename PropertyLookup>
void PackValues(const dynamic_array<GpuProgramParameters::ValueParameter>& values, int32_t scalars, int32_t vectors, const PropertyLookup& lookup,
                PackedWriter& writer)
{
    // The three groups run over one list and keep its numbering, so the position in a header
    // counts from the start of the list and not of the group.
    const size_t vectorsStart = size_t(scalars);
    const size_t matricesStart = size_t(scalars + vectors);
    PackGroup<kShaderPropertyFloat, 4>(values, 0, vectorsStart, lookup, writer);
    PackGroup<kShaderPropertyVector, 16>(values, vectorsStart, matricesStart, lookup, writer);
    PackGroup<kShaderPropertyMatrix, 64>(values, matricesStart, values.size(), lookup, writer);
    writer.Word(kPackedValuesEndMarker);
}

// A non-zero constant-buffer property under the name binds the buffer whole.
template<typename PropertyLookup>
bool FindBoundBuffer(const PropertyLookup& lookup, int32_t name, ShaderConstantBufferValue& value)
{
    // When this returns false the value may be unset or hold a zero handle, so callers use it only
    // after true.
    int32_t entry;
    const ShaderPropertySheet* sheet = lookup.Find(name, kShaderPropertyConstantBuffer, entry);
    if (sheet == nullptr)
        return false;
    std::memcpy(&value, sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet->GetOffsetWord(entry)), sizeof(value));
    return value.handle != 0;
}

// Textures of these kinds get a patch entry, so that the ID packed now can be replaced later.
bool IsDeferredKind(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 4;
}
}

// The order is fixed: global values, one value block per constant buffer, texture count and
// bindings, buffer pairs up to an end word, sampler count and records, then the count and records
// of constant buffers bound by property. A reader can find a block only by walking those before
// it, so a change here has to be matched there.
void GpuProgramParameters::Pack(const Lookup& lookup, dynamic_array<uint8_t>& output) const
{
    // More than the reservation depends on this: the group counts used below also come from
    // CalculateBufferSize.
    VZ_ASSERT(m_SizeCalculated, "CalculateBufferSize runs before packing");
    output.reserve(output.size() + m_BufferSize);
    PackedWriter writer(output);

    // Global values, then each constant buffer.
    PackValues(m_ValueParams, m_ScalarCount, m_VectorCount, lookup, writer);
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        // A buffer bound whole by a property, or not filled from values, gets only the marker.
        const ConstantBuffer& buffer = m_ConstantBuffers[b];
        ShaderConstantBufferValue bound;
        // Even a skipped buffer writes its marker, so the n-th block still belongs to the n-th
        // constant buffer. With one sheet, kinds other than 2 are packed; with two sheets, only
        // kind 0.
        if (FindBoundBuffer(lookup, buffer.m_Name, bound) || buffer.m_Kind == 2 || (lookup.TwoSheets() && buffer.m_Kind != 0))
            writer.Word(kPackedValuesEndMarker);
        else
            PackValues(buffer.m_ValueParams, buffer.m_ScalarCount, buffer.m_VectorCount, lookup, writer);
    }

    // Textures.
    const size_t countPosition = writer.Position();
    // A placeholder, since textures without an entry may be passed over below; the real count is
    // written after the loop.
    writer.Word(0);
    uint32_t textureCount = 0;
    for (const TextureParameter& parameter : m_TextureParams)
    {
        ShaderTextureProperty texture;
        GfxTextureBinding binding;
        // Stays -1 when the texture comes from neither sheet, as with a built-in or default one.
        int32_t sheetOffset = -1;
        if (lookup.TwoSheets())
        {
            // A pass's values: every texture resolves, to a built-in or default texture when unset.
            const ShaderTextureResolution resolved =
                ResolveShaderTextureWithDimension(lookup.local, lookup.global, parameter.m_Name, parameter.m_Dim, false);
            texture = resolved.texture;
            // The offset has to belong to the sheet the texture was found in, so the source picks
            // the same sheet again.
            if (resolved.source == kShaderPropertyFromMaterial || resolved.source == kShaderPropertyFromGlobal)
                sheetOffset = (resolved.source == kShaderPropertyFromMaterial ? lookup.local : lookup.global)
                                  ->FindPropertyOffset(parameter.m_Name, kShaderPropertyTexture);
            BindTextureChecked(texture, parameter.m_Index, parameter.m_SamplerIndex, parameter.m_MultiSampled != 0, binding);
        }
        else
        {
            int32_t entry;
            const ShaderPropertySheet* sheet = lookup.Find(parameter.m_Name, kShaderPropertyTexture, entry);
            // With one sheet an unset texture is left out, so the device gets no binding for it
            // from this block.
            if (sheet == nullptr)
                continue;
            texture = sheet->GetTextureByIndex(entry);
            sheetOffset = int32_t(ShaderPropertyOffsetWord::Offset(sheet->GetOffsetWord(entry)));
            // ID 0 is exempt, as there is no texture to compare. A mismatch is only reported: the
            // binding is still written, with the texture's own multisample flag.
            if (texture.textureID != 0 && (texture.multisampled != 0) != (parameter.m_MultiSampled != 0))
                VZ_REPORT(kModeError,
                          "Texture '%s' is %smultisampled but the shader samples it as %smultisampled.",
                          NameOfID(parameter.m_Name).GetName(),
                          texture.multisampled ? "" : "not ",
                          parameter.m_MultiSampled ? "" : "not ");
            binding = GfxTextureBinding{
                parameter.m_Index, parameter.m_SamplerIndex, texture.multisampled != 0 ? 1 : 0, TextureID(uint32_t(texture.textureID))};
        }
        // Taken before the binding is written, so that a patch can point at the texture field
        // inside it.
        const size_t position = writer.Position();
        writer.Bytes(&binding, sizeof(binding));
        ++textureCount;
        // For a base offset of 64 and a binding at 40, the patch points at 104 plus the offset of
        // the texture field. The position counts from the start of the output, including bytes
        // that were there before this call.
        if (lookup.patches != nullptr && IsDeferredKind(texture.extra))
        {
            // Kind 2 sets the kind bits in the name, which tells it apart from the plain property
            // name kept for the other kinds.
            const int32_t name = texture.extra == 2 ? int32_t(uint32_t(parameter.m_Name) | FastPropertyName::kKindMask) : parameter.m_Name;
            lookup.patches->push_back(GpuProgramParameterPatch{lookup.patchBaseOffset + uint32_t(position + offsetof(GfxTextureBinding, texture)),
                                                               name,
                                                               texture.textureID,
                                                               texture.extra,
                                                               sheetOffset});
            // Set only along with a patch, so a caller that passes no patch list does not get this
            // flag.
            if (texture.extra == 4 && lookup.needsResolve != nullptr)
                *lookup.needsResolve = true;
        }
    }
    writer.WordAt(countPosition, textureCount);

    // Buffers.
    for (size_t j = 0; j < m_BufferParams.size(); ++j)
    {
        // The pairs carry the position in the buffer list, because parameters without a property
        // are passed over. There is no count; the word 0xFFFFFFFF after the loop ends the list.
        int32_t entry;
        const ShaderPropertySheet* sheet = lookup.Find(m_BufferParams[j].m_Name, kShaderPropertyBuffer, entry);
        if (sheet == nullptr)
            continue;
        int32_t handle;
        std::memcpy(&handle, sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet->GetOffsetWord(entry)), 4);
        writer.Word(uint32_t(j));
        writer.Word(uint32_t(handle));
    }
    writer.Word(0xFFFFFFFFu);

    // Samplers: only the two-sheet packing writes the inline samplers.
    if (lookup.TwoSheets())
    {
        writer.Word(uint32_t(m_SamplerParams.size()));
        // The records are copied as they are, and ApplyPackedSamplers reads such a block as
        // GfxSamplerBinding, so the two record types must keep the same layout.
        writer.Bytes(m_SamplerParams.data(), m_SamplerParams.size() * sizeof(SamplerParameter));
    }
    else
        writer.Word(0);

    // Constant buffers bound by property.
    const size_t boundPosition = writer.Position();
    writer.Word(0);
    uint32_t boundCount = 0;
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        ShaderConstantBufferValue bound;
        // The same test as in the value loop above: a buffer listed here has only a marker there,
        // so its contents come from one place.
        if (!FindBoundBuffer(lookup, m_ConstantBuffers[b].m_Name, bound))
            continue;
        writer.Word(uint32_t(b));
        writer.Word(uint32_t(bound.handle));
        writer.Word(uint32_t(bound.offset));
        writer.Word(uint32_t(bound.size));
        ++boundCount;
    }
    writer.WordAt(boundPosition, boundCount);
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& output,
                                         dynamic_array<GpuProgramParameterPatch>* patches, uint32_t patchBaseOffset, bool* outNeedsResolve) const
{
    // The null global sheet selects the one-sheet rules in Pack.
    Pack(Lookup{&sheet, nullptr, patches, patchBaseOffset, outNeedsResolve}, output);
}

void GpuProgramParameters::PrepareValuesFromSheets(const ShaderPropertySheet& local, const ShaderPropertySheet& global,
                                                   dynamic_array<uint8_t>& output, dynamic_array<GpuProgramParameterPatch>* patches,
                                                   uint32_t patchBaseOffset, bool* outNeedsResolve) const
{
    // Values found in the local sheet win over global ones, and a texture set in neither still
    // gets a binding.
    Pack(Lookup{&local, &global, patches, patchBaseOffset, outNeedsResolve}, output);
}

// The backend side.

namespace
{
// A block of a 32-bit count and that many records: the device call (skipped for 0) and the end.
template<typename Record, typename Bind>
const uint8_t* ApplyPackedBlock(const uint8_t* block, Bind bind)
{
    // The records are handed over in place, so the block must be aligned for Record and stay alive
    // during the call. The size follows from the count: three 8-byte records take 4 + 24 = 28
    // bytes, and an empty block takes 4.
    uint32_t count;
    std::memcpy(&count, block, 4);
    if (count != 0)
        bind(int32_t(count), reinterpret_cast<const Record*>(block + 4));
    return block + 4 + sizeof(Record) * size_t(count);
}
}

// Returns the first byte after the block, where the caller goes on reading. The block must start
// at the texture count, not at the first binding.
const uint8_t* ApplyPackedTextures(const uint8_t* block, GfxDevice& device, int32_t stage)
{
    return ApplyPackedBlock<GfxTextureBinding>(block,
                                               [&](int32_t count, const GfxTextureBinding* bindings) { device.SetTextures(stage, count, bindings); });
}

// Packing from one sheet writes a zero count, for which the device is not called and the samplers
// already set are left alone.
const uint8_t* ApplyPackedSamplers(const uint8_t* block, GfxDevice& device, int32_t stage)
{
    return ApplyPackedBlock<GfxSamplerBinding>(block,
                                               [&](int32_t count, const GfxSamplerBinding* bindings) { device.SetSamplers(stage, count, bindings); });
}
