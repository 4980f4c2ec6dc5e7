#include "Runtime/Shaders/BuiltinPerRenderer.h"
#include <cstring>
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
constexpr uint8_t kUnowned = 0xFF;
constexpr int32_t kTypeFloat = 0;
constexpr int32_t kTypeHalf = 3;

struct Group
{
    const BuiltinPerDrawMember* members;
    int32_t count;
};

const BuiltinPerDrawMember kGroup0[] = {
    {"vuzad_ObjectToWorld", 4, false}, {"vuzad_WorldToObject", 4, false}, {"vuzad_LODFade", 1, false}, {"vuzad_WorldTransformParams", 1, true}};
const BuiltinPerDrawMember kGroup1[] = {{"vuzad_RenderingLayer", 1, false}};
const BuiltinPerDrawMember kGroup2[] = {{"vuzad_LightmapST", 1, false}, {"vuzad_DynamicLightmapST", 1, false}};
const BuiltinPerDrawMember kGroup3[] = {{"vuzad_SHAr", 1, true},
                                        {"vuzad_SHAg", 1, true},
                                        {"vuzad_SHAb", 1, true},
                                        {"vuzad_SHBr", 1, true},
                                        {"vuzad_SHBg", 1, true},
                                        {"vuzad_SHBb", 1, true},
                                        {"vuzad_SHC", 1, true}};
const BuiltinPerDrawMember kGroup4[] = {{"vuzad_ProbeVolumeParams", 1, false},
                                        {"vuzad_ProbeVolumeWorldToObject", 4, false},
                                        {"vuzad_ProbeVolumeSizeInv", 1, false},
                                        {"vuzad_ProbeVolumeMin", 1, false}};
const BuiltinPerDrawMember kGroup5[] = {{"vuzad_ProbesOcclusion", 1, false}};
const BuiltinPerDrawMember kGroup6[] = {
    {"vuzad_MatrixPreviousM", 4, false}, {"vuzad_MatrixPreviousMI", 4, false}, {"vuzad_MotionVectorsParams", 1, false}};
const BuiltinPerDrawMember kGroup7[] = {{"vuzad_SpecCube0_HDR", 1, true}};
const BuiltinPerDrawMember kGroup8[] = {{"vuzad_SpecCube1_HDR", 1, true}};
const BuiltinPerDrawMember kGroup9[] = {{"vuzad_LightData", 1, true}, {"vuzad_LightIndices", 2, true}};

template<size_t N>
constexpr Group MakeGroup(const BuiltinPerDrawMember (&members)[N])
{
    return {members, int32_t(N)};
}
const Group kGroups[kBuiltinPerDrawGroupCount] = {MakeGroup(kGroup0),
                                                  MakeGroup(kGroup1),
                                                  MakeGroup(kGroup2),
                                                  MakeGroup(kGroup3),
                                                  MakeGroup(kGroup4),
                                                  MakeGroup(kGroup5),
                                                  MakeGroup(kGroup6),
                                                  MakeGroup(kGroup7),
                                                  MakeGroup(kGroup8),
                                                  MakeGroup(kGroup9)};

int32_t RowBytes(bool half)
{
    return half ? 8 : 16;
}
}

bool FindBuiltinPerDrawGroup(const char* name, int32_t& group, int32_t& member)
{
    for (int32_t g = 0; g < kBuiltinPerDrawGroupCount; ++g)
        for (int32_t m = 0; m < kGroups[g].count; ++m)
            if (std::strcmp(kGroups[g].members[m].name, name) == 0)
            {
                group = g;
                member = m;
                return true;
            }
    return false;
}

bool IsBuiltinPerDrawProperty(const char* name)
{
    int32_t group, member;
    return FindBuiltinPerDrawGroup(name, group, member);
}

const BuiltinPerDrawMember& GetBuiltinPerDrawMember(int32_t group, int32_t member)
{
    return kGroups[group].members[member];
}

void PerDrawLayoutRecord::Reset()
{
    mask = 0;
    bufferSize = -1;
    usesHalf = false;
    for (int32_t g = 0; g < kBuiltinPerDrawGroupCount; ++g)
    {
        groupOffsets[g] = -1;
        groupSizes[g] = 0;
    }
}

PerDrawLayoutChecker::PerDrawLayoutChecker()
{
    for (int32_t g = 0; g < kBuiltinPerDrawGroupCount; ++g)
    {
        m_GroupOffsets[g] = -1;
        m_GroupSizes[g] = 0;
    }
}

void PerDrawLayoutChecker::Fail(int32_t status, const char* name)
{
    m_Status = status;
    m_OffendingName = name;
}

void PerDrawLayoutChecker::Begin(int32_t bufferSize)
{
    if (m_BufferSize == 0)
    {
        m_BufferSize = bufferSize;
        m_ByteOwners.assign(size_t(bufferSize > 0 ? bufferSize : 0) * 2, kUnowned);
    }
    else if (bufferSize != m_BufferSize && m_Status == kPerDrawLayoutValid)
        Fail(kPerDrawBufferSizesDiffer, "");
}

void PerDrawLayoutChecker::AddMember(const GpuProgramParameters::ValueParameter& parameter)
{
    if (m_Status != kPerDrawLayoutValid)
        return;
    FastPropertyName property;
    property.index = parameter.m_Name;
    const char* name = property.GetName();
    if (parameter.m_Type != kTypeFloat && parameter.m_Type != kTypeHalf)
        return Fail(kPerDrawMemberTypeInvalid, name);
    if (parameter.m_ColCount <= 2)
        return Fail(kPerDrawMemberTooNarrow, name);
    int32_t group, member;
    if (!FindBuiltinPerDrawGroup(name, group, member))
        return;
    const BuiltinPerDrawMember& entry = kGroups[group].members[member];
    const bool half = parameter.m_Type == kTypeHalf;
    const int32_t offset = parameter.m_Index;
    if (half)
    {
        if (!entry.halfAllowed)
            return Fail(kPerDrawHalfNotAllowed, name);
        ++m_HalfMembers;
        if (offset % 8 != 0)
            return Fail(kPerDrawHalfMisaligned, name);
    }
    else
    {
        if (entry.halfAllowed)
            ++m_FloatMembers;
        if (offset % 16 != 0)
            return Fail(kPerDrawFloatMisaligned, name);
    }
    const int64_t end = int64_t(offset) + int64_t(entry.rows) * RowBytes(half);
    if (offset < 0 || end > m_BufferSize)
        return Fail(kPerDrawMemberPastEnd, name);
    for (int64_t at = offset; at < end; ++at)
    {
        uint8_t* owner = &m_ByteOwners[size_t(at) * 2];
        if (owner[0] == kUnowned)
        {
            owner[0] = uint8_t(group);
            owner[1] = uint8_t(member);
        }
        else if (owner[0] != group)
            return Fail(kPerDrawGroupsOverlap, name);
    }
}

void PerDrawLayoutChecker::Finish()
{
    if (m_Status != kPerDrawLayoutValid)
        return;
    if (m_HalfMembers >= 1 && m_FloatMembers >= 1)
        return Fail(kPerDrawMixedPrecision, "VuzadPerDraw");
    const bool halfSeen = m_HalfMembers > 0;
    for (int32_t at = 0; at < m_BufferSize; ++at)
    {
        const uint8_t group = m_ByteOwners[size_t(at) * 2];
        if (group == kUnowned || m_GroupOffsets[group] != -1)
            continue;
        const uint8_t owningMember = m_ByteOwners[size_t(at) * 2 + 1];
        int32_t size = 0, before = 0;
        for (int32_t m = 0; m < kGroups[group].count; ++m)
        {
            const BuiltinPerDrawMember& entry = kGroups[group].members[m];
            const int32_t bytes = entry.rows * RowBytes(entry.halfAllowed && halfSeen);
            if (m < owningMember)
                before += bytes;
            size += bytes;
        }
        const int32_t start = at - before;
        bool fits = start >= 0 && start + size <= m_BufferSize;
        for (int32_t b = start; fits && b < start + size; ++b)
        {
            const uint8_t owner = m_ByteOwners[size_t(b) * 2];
            fits = owner == kUnowned || owner == group;
        }
        if (!fits)
            return Fail(kPerDrawGroupsOverlap, "VuzadPerDraw");
        m_Mask |= 1u << group;
        m_GroupOffsets[group] = start;
        m_GroupSizes[group] = size;
    }
}

void PerDrawLayoutChecker::CopyTo(PerDrawLayoutRecord& record) const
{
    record.mask = m_Mask;
    record.bufferSize = m_BufferSize;
    record.usesHalf = m_HalfMembers > 0;
    for (int32_t g = 0; g < kBuiltinPerDrawGroupCount; ++g)
    {
        record.groupOffsets[g] = m_GroupOffsets[g];
        record.groupSizes[g] = m_GroupSizes[g];
    }
}
