/*
 * Turns the named parameters, keywords and channel bindings of a shader's compiled variants into
 * their stored form and back. A record is first filled through the Add operations, where vector
 * and matrix parameters depend on the buffers and structs added before them. Before a write,
 * CompactPassNames gives every name of a pass an index in that pass's table; after a read,
 * ExpandPassNames turns the indices back into names and keyword bits. Both walk the variants
 * through the same two visitors, so a record list missing from VisitNamedRecords would lose its
 * names in the stream. Keyword bits belong to the running keyword space and are therefore carried
 * by name.
 */
#include "Runtime/Shaders/SerializedShader.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Returned when a pass has a light mode tag whose value is not in the tag table, so callers can
// tell that from a missing tag, which gives their own fallback.
constexpr int32_t kLightModeNeverExecuted = 13;

// The vector or matrix list a named parameter goes to, and the name it is stored under.
template<typename Parameter>
std::vector<Parameter>& RouteParameter(SerializedSubProgram& record, const char*& name, std::vector<Parameter> SerializedSubProgram::*own,
                                       std::vector<Parameter> ConstantBuffer::*inBuffer, std::vector<Parameter> StructParameter::*inStruct)
{
    // Before the first constant buffer, a parameter goes to the record's own list under its whole
    // name, dot included: "S.early" stays "S.early".
    if (record.m_ConstantBuffers.empty())
        return record.*own;
    ConstantBuffer& buffer = record.m_ConstantBuffers.back();
    if (const char* dot = std::strchr(name, '.'))
    {
        // Only the text before the first dot is the struct's name, so "S.a.b" looks for a struct
        // "S" and leaves "a.b" as the member.
        const size_t prefix = size_t(dot - name);
        // The length is compared as well as the characters, otherwise "S.a" would also match a
        // struct whose name merely starts with "S". The struct must have been added to this buffer
        // before its members; with equal names the first one takes them.
        for (StructParameter& structure : buffer.m_StructParams)
            if (structure.m_Name.size() == prefix && std::strncmp(structure.m_Name.c_str(), name, prefix) == 0)
            {
                // The name is passed by reference, and moving it past the dot is what makes the
                // caller store the short member name.
                name = dot + 1;
                return structure.*inStruct;
            }
    }
    // A prefix that names no struct is no error: "T.a" without a struct "T" is kept whole in the
    // buffer's list.
    return buffer.*inBuffer;
}

// Appends a vector or matrix parameter where the routing puts it; shape is its column or row count.
template<typename Parameter>
void AddValueParameter(SerializedSubProgram& record, const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t shape,
                       std::vector<Parameter> SerializedSubProgram::*own, std::vector<Parameter> ConstantBuffer::*inBuffer,
                       std::vector<Parameter> StructParameter::*inStruct, int32_t Parameter::*shapeField)
{
    // Routing has to run before the name is stored, because it may advance the name. The new
    // element keeps m_NameIndex at -1 until CompactPassNames assigns one.
    Parameter& parameter = RouteParameter(record, name, own, inBuffer, inStruct).emplace_back();
    parameter.m_Name = name;
    parameter.m_Index = index;
    parameter.m_ArraySize = arraySize;
    parameter.m_Type = type;
    parameter.*shapeField = shape;
}

bool IsValidChannelBinding(int32_t source, int32_t target)
{
    // Target -1 and targets 13 to 28 take any source. Otherwise 0 goes to 0, sources 1 to 3 only
    // to the same number, 4 to 11 to any target from 4 to 12, 12 to 29 and 13 to 30. So 5 to 7
    // passes and 3 to 4 does not.
    return (source == 0 && target == 0) || target == -1 || (target >= 13 && target <= 28) || (source == target && source >= 1 && source <= 3) ||
           (source >= 4 && source <= 11 && target >= 4 && target <= 12) || (source == 12 && target == 29) || (source == 13 && target == 30);
}

// The pass's name table as it is filled: a name's index, inserted at the table's size when new.
int32_t InternName(SerializedPass& pass, const core::string& name)
{
    // Unnamed records take -1 and use no table entry; ExpandPassNames skips that index.
    if (name.empty())
        return -1;
    // The size is read before the insertion, so new names get 0, 1, 2 and so on without gaps,
    // while emplace leaves a known name alone and returns its old index. This holds only while the
    // table has been filled by this function alone since it was cleared.
    return pass.m_NameIndices.emplace(name, int32_t(pass.m_NameIndices.size())).first->second;
}

// Calls visit(name, nameIndex) for every named record of the variant, in the table's order.
template<typename Visit>
void VisitNamedRecords(SerializedSubProgram& record, Visit&& visit)
{
    // Both arguments are passed by reference, so the visitor can write the index when compacting
    // and the name when expanding.
    auto each = [&](auto& list) {
        for (auto& entry : list)
            visit(entry.m_Name, entry.m_NameIndex);
    };
    each(record.m_VectorParams);
    each(record.m_MatrixParams);
    each(record.m_TextureParams);
    each(record.m_UAVParams);
    each(record.m_ConstantBuffers);
    // The buffers' own names are visited above; this second walk reaches the lists nested in them.
    // The visiting order decides which index a new name gets.
    for (ConstantBuffer& buffer : record.m_ConstantBuffers)
    {
        each(buffer.m_VectorParams);
        each(buffer.m_MatrixParams);
        each(buffer.m_StructParams);
        for (StructParameter& structure : buffer.m_StructParams)
        {
            each(structure.m_VectorMembers);
            each(structure.m_MatrixMembers);
        }
    }
    each(record.m_ConstantBufferBindings);
    each(record.m_BufferParams);
}

template<typename Visit>
void VisitVariants(SerializedPass& pass, Visit&& visit)
{
    // Bit n of the mask stands for slot n, so a mask of 2 visits slot 1 only. Variants in a slot
    // whose bit is clear are skipped and keep their names and indices unprocessed.
    for (int stage = 0; stage < SerializedPass::kProgramSlots; ++stage)
        if ((pass.m_ProgramMask & (1u << stage)) != 0)
            for (SerializedSubProgram& record : pass.m_Programs[stage].m_SubPrograms)
                visit(record);
}
}

SerializedSubProgram::SerializedSubProgram()
{
    // Reserves capacity only; the lists start empty.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void SerializedSubProgram::AddConstantBuffer(const char* name, int32_t size)
{
    // The new buffer becomes the current one: the structs, vectors and matrices added from here on
    // go into it until the next buffer is added.
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.m_Name = name;
    buffer.m_Size = size;
}

void SerializedSubProgram::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dim)
{
    AddValueParameter(*this,
                      name,
                      index,
                      arraySize,
                      type,
                      dim,
                      &SerializedSubProgram::m_VectorParams,
                      &ConstantBuffer::m_VectorParams,
                      &StructParameter::m_VectorMembers,
                      &VectorParameter::m_Dim);
}

void SerializedSubProgram::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    AddValueParameter(*this,
                      name,
                      index,
                      arraySize,
                      type,
                      rowCount,
                      &SerializedSubProgram::m_MatrixParams,
                      &ConstantBuffer::m_MatrixParams,
                      &StructParameter::m_MatrixMembers,
                      &MatrixParameter::m_RowCount);
}

void SerializedSubProgram::AddStructParam(const char* name, int32_t index, int32_t arraySize, int32_t structSize)
{
    // Structs exist only inside buffers. Without one the struct is dropped, and its members later
    // land in the record's own lists under their dotted names.
    if (m_ConstantBuffers.empty())
        return;
    StructParameter& parameter = m_ConstantBuffers.back().m_StructParams.emplace_back();
    parameter.m_Name = name;
    parameter.m_Index = index;
    parameter.m_ArraySize = arraySize;
    parameter.m_StructSize = structSize;
}

void SerializedSubProgram::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multisampled, int32_t dim)
{
    TextureParameter& parameter = m_TextureParams.emplace_back();
    parameter.m_Name = name;
    parameter.m_Index = index;
    parameter.m_SamplerIndex = samplerIndex;
    parameter.m_MultiSampled = multisampled;
    parameter.m_Dim = dim;
}

void SerializedSubProgram::AddUAVParam(const char* name, int32_t index, int32_t originalIndex)
{
    UAVParameter& parameter = m_UAVParams.emplace_back();
    parameter.m_Name = name;
    parameter.m_Index = index;
    parameter.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, int32_t index)
{
    BufferBinding& binding = m_ConstantBufferBindings.emplace_back();
    binding.m_Name = name;
    binding.m_Index = index;
}

void SerializedSubProgram::AddBufferParam(const char* name, int32_t index)
{
    BufferBinding& binding = m_BufferParams.emplace_back();
    binding.m_Name = name;
    binding.m_Index = index;
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int32_t bindPoint)
{
    SamplerParameter& parameter = m_Samplers.emplace_back();
    parameter.sampler = sampler;
    parameter.bindPoint = bindPoint;
}

bool ParserBindChannels::Bind(int32_t source, int32_t target, bool validate, ShaderErrors* errors)
{
    // The check comes before any change, so a refused pair leaves both the list and the source map
    // as they were.
    if (validate && !IsValidChannelBinding(source, target))
    {
        if (errors != nullptr)
            errors->AddError(FormatToString("Invalid channel binding (%d to %d)", source, target).c_str(), 0, false);
        return false;
    }
    if (target != -1)
    {
        // A target is held once. Binding 5 to 7 and then 6 to 7 leaves one channel, 6 to 7.
        auto same = std::find_if(m_Channels.begin(), m_Channels.end(), [&](const ShaderBindChannel& c) { return c.target == target; });
        if (same != m_Channels.end())
            same->source = source;
        else
            m_Channels.push_back(ShaderBindChannel{source, target});
    }
    // The bit is set for target -1 too, and a replaced source keeps its bit. The map thus records
    // every source ever accepted, unlike GetSourceMask. The modulo keeps the shift below 32 for
    // any source, negative ones included.
    m_SourceMap |= 1u << (uint32_t(source) % 32u);
    return true;
}

uint32_t ParserBindChannels::GetSourceMask() const
{
    // Computed anew from the current list, so replaced sources and those bound to -1 do not count:
    // after 5 to 7, 6 to 7 and 9 to -1 only bit 6 is set.
    uint32_t mask = 0;
    for (const ShaderBindChannel& channel : m_Channels)
        if (channel.target != -1)
            mask |= 1u << (uint32_t(channel.source) % 32u);
    return mask;
}

void GetKeywordNamesBySpace(ShaderKeywordSpace& space, const ShaderKeywordSet& set, std::vector<core::string>& globalNames,
                            std::vector<core::string>& localNames)
{
    // The lists are cleared, not appended to, which lets CompactPassNames reuse the same two
    // vectors for each variant.
    globalNames.clear();
    localNames.clear();
    ShaderKeywordSetIterator bits(set);
    for (int index = bits.Next(); index >= 0; index = bits.Next())
    {
        // The local map is asked first, so a bit it names is never looked up in the global one. A
        // bit without a name in either is reported and left out of both lists.
        if (const char* local = space.local.GetName(index))
            localNames.emplace_back(local);
        else if (const char* global = space.global != nullptr ? space.global->GetName(index) : nullptr)
            globalNames.emplace_back(global);
        else
            VZ_REPORT(kModeError, "Requesting non existant keyword at index %d.", index);
    }
    // Bits follow the order in which keywords were registered. Sorting by name makes the lists,
    // and the table indices given out from them, independent of that order.
    auto byteLess = [](const core::string& a, const core::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; };
    std::sort(globalNames.begin(), globalNames.end(), byteLess);
    std::sort(localNames.begin(), localNames.end(), byteLess);
}

void CompactPassNames(SerializedPass& pass, ShaderKeywordSpace& space)
{
    // Indices are handed out by table size, so leftovers of an earlier write would both stay in
    // the stream and shift the new numbers.
    pass.m_NameIndices.clear();
    std::vector<core::string> globalNames, localNames;
    VisitVariants(pass, [&](SerializedSubProgram& record) {
        // Each variant's parameter names are interned before its keywords. Two variants with
        // "_Color" and a shared keyword use one entry for each. The keyword indices below are
        // narrowed to 16 bits.
        VisitNamedRecords(record, [&](const core::string& name, int32_t& index) { index = InternName(pass, name); });
        GetKeywordNamesBySpace(space, record.m_KeywordSet, globalNames, localNames);
        record.m_GlobalKeywordIndices.clear();
        record.m_LocalKeywordIndices.clear();
        for (const core::string& name : globalNames)
            record.m_GlobalKeywordIndices.push_back(uint16_t(InternName(pass, name)));
        for (const core::string& name : localNames)
            record.m_LocalKeywordIndices.push_back(uint16_t(InternName(pass, name)));
    });
}

void ExpandPassNames(SerializedPass& pass, ShaderKeywordSpace& space)
{
    // The inverse of the name table. It points at the keys of m_NameIndices, so that table must
    // not change until the visit is over.
    std::map<int32_t, const core::string*> names;
    for (const auto& [name, index] : pass.m_NameIndices)
        names.emplace(index, &name);
    auto find = [&](int32_t index) -> const core::string* {
        const auto found = names.find(index);
        return found != names.end() ? found->second : nullptr;
    };
    VisitVariants(pass, [&](SerializedSubProgram& record) {
        VisitNamedRecords(record, [&](core::string& name, int32_t& index) {
            // An index of -1, or one the table does not have, leaves the record's name as it is.
            if (const core::string* stored = index != -1 ? find(index) : nullptr)
                name = *stored;
        });
        // The set is rebuilt from nothing. Create yields the bit the name has in this space, which
        // may differ from the bit it had when written; a negative result means no bit, and the
        // keyword is left out.
        record.m_KeywordSet.Reset();
        for (uint16_t index : record.m_GlobalKeywordIndices)
            if (const core::string* name = find(index); name != nullptr && space.global != nullptr)
                if (const int32_t bit = space.global->Create(name->c_str()); bit >= 0)
                    record.m_KeywordSet.Enable(bit);
        for (uint16_t index : record.m_LocalKeywordIndices)
            if (const core::string* name = find(index))
                if (const int32_t bit = space.local.Create(name->c_str()); bit >= 0)
                    record.m_KeywordSet.Enable(bit);
    });
}

int32_t GetPassLightMode(const SerializedTagMap& tags, int32_t fallback)
{
    const auto found = tags.tags.find(GetShaderTagIDs().lightMode);
    if (found == tags.tags.end())
        return fallback;
    // The mode is the position of the tag value in the table; "ShadowCaster", for instance, gives
    // 8.
    for (int32_t mode = 0; mode < kPassLightModeCount; ++mode)
        if (kPassLightModeTagIDs[mode] == found->second)
            return mode;
    return kLightModeNeverExecuted;
}

void SerializedShader::BuildNameIndices(ShaderKeywordSpace& space)
{
    // Each pass has a table of its own, so an index has no meaning outside its pass.
    for (SerializedSubShader& subShader : m_SubShaders)
        for (SerializedPass& pass : subShader.m_Passes)
            CompactPassNames(pass, space);
}

void SerializedShader::ResolveNameIndices(ShaderKeywordSpace& space)
{
    // The keyword lookups may create keywords in the space as they go, so resolving a shader can
    // add to it.
    for (SerializedSubShader& subShader : m_SubShaders)
        for (SerializedPass& pass : subShader.m_Passes)
            ExpandPassNames(pass, space);
}
