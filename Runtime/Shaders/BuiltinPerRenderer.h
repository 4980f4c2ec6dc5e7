#pragma once
// The built-in per-draw values that the batched draw path fills itself in the "VuzadPerDraw"
// constant buffer, in ten groups, and the check that the members a subshader's variants declare
// there form a layout that path can fill: each group contiguous, aligned and of one precision.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

inline constexpr int kBuiltinPerDrawGroupCount = 10;

struct BuiltinPerDrawMember
{
    const char* name;
    int32_t rows;
    bool halfAllowed;
};

// True when the name is a member of any group (exact comparison).
bool IsBuiltinPerDrawProperty(const char* name);
// The group and member index of the name; false when it is none.
bool FindBuiltinPerDrawGroup(const char* name, int32_t& group, int32_t& member);
const BuiltinPerDrawMember& GetBuiltinPerDrawMember(int32_t group, int32_t member);

// What a subshader records from a check without problems.
struct PerDrawLayoutRecord
{
    uint32_t mask = 0;
    int32_t bufferSize = -1;
    int32_t groupOffsets[kBuiltinPerDrawGroupCount];
    int32_t groupSizes[kBuiltinPerDrawGroupCount];
    bool usesHalf = false;

    PerDrawLayoutRecord() { Reset(); }
    void Reset();
};

// Reason codes a check ends with (0 while valid).
enum PerDrawLayoutStatus : int32_t
{
    kPerDrawLayoutValid = 0,
    kPerDrawMemberTooNarrow = 3,
    kPerDrawFloatMisaligned = 4,
    kPerDrawHalfMisaligned = 5,
    kPerDrawMemberPastEnd = 6,
    kPerDrawGroupsOverlap = 7,
    kPerDrawBufferSizesDiffer = 8,
    kPerDrawMemberTypeInvalid = 13,
    kPerDrawHalfNotAllowed = 17,
    kPerDrawMixedPrecision = 18,
};

class PerDrawLayoutChecker
{
public:
    PerDrawLayoutChecker();

    // Before the members of each variant's "VuzadPerDraw" buffer.
    void Begin(int32_t bufferSize);
    // One member of that buffer: its name id, byte offset (the index), type, rows and columns.
    void AddMember(const GpuProgramParameters::ValueParameter& parameter);
    // After all variants: the group offsets and sizes.
    void Finish();
    // Copies the layout; meaningful only with status 0.
    void CopyTo(PerDrawLayoutRecord& record) const;

    int32_t GetStatus() const { return m_Status; }
    const core::string& GetOffendingName() const { return m_OffendingName; }

private:
    void Fail(int32_t status, const char* name);

    uint32_t m_Mask = 0;
    int32_t m_Status = kPerDrawLayoutValid;
    core::string m_OffendingName;
    int32_t m_HalfMembers = 0;
    int32_t m_FloatMembers = 0;
    int32_t m_BufferSize = 0;
    // Per byte of the buffer (group, member index); 0xFF where unused.
    std::vector<uint8_t> m_ByteOwners;
    int32_t m_GroupOffsets[kBuiltinPerDrawGroupCount];
    int32_t m_GroupSizes[kBuiltinPerDrawGroupCount];
};
