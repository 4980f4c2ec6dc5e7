/*
 * Builds the channel names in slot order, then hashes each one into a second table that answers
 * lookups. InitializeMuscleCurveNames passes one running slot through the helper writers, so the
 * order of its steps is the channel numbering. The lookup table holds only indices and hashes,
 * which is why it still answers once cleanup has freed the names. Both tables are shared without
 * locks, so filling and cleanup must not overlap with readers.
 */
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include <algorithm>
#include <cstring>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Runtime/Utilities/Crc32.h"

namespace zezazor
{
namespace animation
{
namespace
{
struct MuscleCurveHash
{
    int32_t index;
    uint32_t hash;
};

struct HashTable
{
    MuscleCurveHash m_Pairs[kMuscleCurveCount];
};

// Every pair answers -1 until the table is first filled.
constexpr HashTable MakeEmptyHashTable()
{
    HashTable table = {};
    for (MuscleCurveHash& pair : table.m_Pairs)
        pair = {-1, 0};
    return table;
}

dynamic_array<core::string> s_MuscleCurveNameTable(kMemDynamicArray);
HashTable s_MuscleCurveHashTable = MakeEmptyHashTable();

// The position in this list is the channel number, so reordering entries would bind existing
// curves to other values.
const char* const kMotionAndRootNames[kGoalCurveFirst] = {
    "MotionT.x",
    "MotionT.y",
    "MotionT.z",
    "MotionQ.x",
    "MotionQ.y",
    "MotionQ.z",
    "MotionQ.w",
    "RootT.x",
    "RootT.y",
    "RootT.z",
    "RootQ.x",
    "RootQ.y",
    "RootQ.z",
    "RootQ.w",
};
// Each goal takes seven channels, three for T and four for Q, so the left hand starts at 14 + 2 *
// 7 = 28.
const int32_t kGoalCurveBones[human::kGoalCount] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};
const char* const kComponents[4] = {".x", ".y", ".z", ".w"};

uint32_t HashName(const char* name, size_t length)
{
    return Crc32::Finish(Crc32::ProcessBlock(Crc32::Begin(), name, name + length));
}

// Writes prefix + each of the first count components into consecutive names from slot.
int32_t WriteComponents(int32_t slot, const core::string& prefix, int32_t count)
{
    // A count of 3 stops before ".w", so one component list serves both vectors and quaternions.
    for (int32_t c = 0; c < count; ++c)
    {
        core::string& name = s_MuscleCurveNameTable[slot++];
        name = prefix;
        name.append(kComponents[c]);
    }
    return slot;
}

core::string Concatenate(const char* a, const char* b)
{
    core::string text(a, kMemTempAlloc);
    text.append(b);
    return text;
}

int32_t WriteHandNames(int32_t slot, const char* hand)
{
    // Five fingers with four muscles take 20 slots per hand: the second finger of the left hand
    // starts at 97 + 4 = 101.
    for (int32_t finger = 0; finger < 5; ++finger)
    {
        core::string prefix = Concatenate(hand, human::HandFingerName(finger));
        prefix.append(".");
        for (int32_t muscle = 0; muscle < 4; ++muscle)
        {
            core::string& name = s_MuscleCurveNameTable[slot++];
            name = prefix;
            name.append(human::HandFingerMuscleName(muscle));
        }
    }
    return slot;
}
}

void InitializeMuscleCurveNames()
{
    // Gives each slot a string under the lasting label before the writers assign from temporary
    // ones.
    s_MuscleCurveNameTable.resize_initialized(kMuscleCurveCount, core::string(kMemDynamicArray), true);
    int32_t slot = 0;
    for (const char* name : kMotionAndRootNames)
        s_MuscleCurveNameTable[slot++] = name;
    for (int32_t bone : kGoalCurveBones)
    {
        slot = WriteComponents(slot, Concatenate(human::HumanBoneName(bone), "T"), 3);
        slot = WriteComponents(slot, Concatenate(human::HumanBoneName(bone), "Q"), 4);
    }
    for (int32_t muscle = 0; muscle < human::kMuscleCount; ++muscle)
        s_MuscleCurveNameTable[slot++] = human::MuscleName(muscle);
    slot = WriteHandNames(slot, "LeftHand.");
    slot = WriteHandNames(slot, "RightHand.");
    for (int32_t k = 0; k < human::kTDoFCount; ++k)
        slot = WriteComponents(slot, Concatenate(human::HumanBoneName(human::HumanTDoFBone(k)), "TDOF"), 3);

    for (int32_t i = 0; i < kMuscleCurveCount; ++i)
    {
        const core::string& name = s_MuscleCurveNameTable[i];
        // The index is stored with the hash because sorting moves the pair away from its channel's
        // position.
        s_MuscleCurveHashTable.m_Pairs[i] = {i, HashName(name.c_str(), name.size())};
    }
    std::sort(std::begin(s_MuscleCurveHashTable.m_Pairs),
              std::end(s_MuscleCurveHashTable.m_Pairs),
              [](const MuscleCurveHash& a, const MuscleCurveHash& b) { return a.hash < b.hash; });
}

void CleanupMuscleCurveNames()
{
    s_MuscleCurveNameTable.free_storage();
}

int32_t MuscleIndexFromAttributeHash(uint32_t hash)
{
    // Before the first fill a hash of 0 does match a pair, but that pair's index is -1, so the
    // answer is still no channel.
    for (const MuscleCurveHash& pair : s_MuscleCurveHashTable.m_Pairs)
        if (pair.hash == hash)
            return pair.index;
    return -1;
}

const dynamic_array<core::string>& GetMuscleCurveNames()
{
    // This refers to the live table, so names taken from it must not be used after cleanup.
    return s_MuscleCurveNameTable;
}

uint32_t MuscleCurveAttributeHash(const char* name)
{
    // The name must be null-terminated; the terminator is left out of the hash, as it is when the
    // table is filled.
    return HashName(name, strlen(name));
}

bool HasHumanoidCurves(const ClipMuscleConstant& constant)
{
    return constant.HasHumanoidCurves();
}
}
}
