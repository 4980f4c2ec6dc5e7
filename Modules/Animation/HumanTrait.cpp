/*
 * Composes the bone and muscle lists into one static set of tables and hands out references to
 * them. InitHumanTraitTables has to run before the list getters are of use, since until then, and
 * again after the clean-up, they return empty lists. Bones are numbered body first (0-24), then
 * left hand (25-39), then right hand (40-54); muscles likewise, as 0-54, 55-74 and 75-94. The name
 * makers, the required-bone test and the parent lookup do not need the tables.
 */
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/zezazor/HumanBody.h"

namespace human_trait
{
namespace
{
struct TraitTables
{
    dynamic_array<core::string> muscleNames{kMemAnimation};
    dynamic_array<core::string> boneNames{kMemAnimation};
    dynamic_array<int32_t> displayOrder{kMemAnimation};
    dynamic_array<int32_t> displayPosition{kMemAnimation};
    dynamic_array<core::string> boneNamesInDisplayOrder{kMemAnimation};
    dynamic_array<float> hierarchyMasses{kMemAnimation};
};
TraitTables s_Tables;

const char* SidePrefix(bool left)
{
    return left ? "Left " : "Right ";
}

// The side prefix, then part a and part b joined by a space, while index is below count.
core::string MakeHandName(bool left, int32_t index, int32_t count, int32_t partsPerFinger, const char* (*part)(int32_t))
{
    core::string name(SidePrefix(left), kMemAnimation);
    // Out of range, the result is the prefix with its trailing space, and the finger and part
    // lookups are never reached.
    if (index < 0 || index >= count)
        return name;
    // Quotient picks the finger, remainder the part: bone 4 with 3 parts per finger gives finger
    // 1, part 1; muscle 19 with 4 gives finger 4, part 3.
    name.append(zezazor::human::HandFingerName(index / partsPerFinger));
    name.append(" ");
    name.append(part(index % partsPerFinger));
    return name;
}
}

core::string MakeHandBoneName(bool left, int32_t bone)
{
    return MakeHandName(left, bone, kHandBoneCount, 3, &zezazor::human::HandPhalanxName);
}

core::string MakeHandMuscleName(bool left, int32_t muscle)
{
    return MakeHandName(left, muscle, kHandMuscleCount, 4, &zezazor::human::HandFingerMuscleName);
}

void InitHumanTraitTables()
{
    TraitTables& t = s_Tables;
    // Bone names stand for all the tables, as one call fills them together.
    if (!t.boneNames.empty())
        return;
    t.muscleNames.reserve(kMuscleCount);
    // The qualified kMuscleCount is the body model's 55; the plain one reserved above is this
    // namespace's 95, which includes both hands.
    for (int32_t m = 0; m < zezazor::human::kMuscleCount; ++m)
        t.muscleNames.push_back(core::string(zezazor::human::MuscleName(m), kMemAnimation));
    // Left before right fixes the numbering: muscle 0 of the right hand lands at 55 + 20 = 75.
    for (bool left : {true, false})
        for (int32_t m = 0; m < kHandMuscleCount; ++m)
            t.muscleNames.push_back(MakeHandMuscleName(left, m));

    t.boneNames.reserve(kBoneCount);
    for (int32_t b = 0; b < GetBodyBoneCount(); ++b)
        t.boneNames.push_back(core::string(GetBodyBoneName(b), kMemAnimation));
    for (bool left : {true, false})
        for (int32_t b = 0; b < kHandBoneCount; ++b)
            t.boneNames.push_back(MakeHandBoneName(left, b));

    // 0-8, then 10-54, then 9 ("UpperChest") last.
    t.displayOrder.reserve(kBoneCount);
    for (int32_t b = 0; b < kBoneCount; ++b)
        if (b != zezazor::human::kUpperChest)
            t.displayOrder.push_back(b);
    t.displayOrder.push_back(zezazor::human::kUpperChest);
    // Leaving the slots uninitialized is fine because displayOrder holds each bone from 0 to 54
    // once, so the loop below writes every slot.
    t.displayPosition.resize_uninitialized(kBoneCount);
    t.boneNamesInDisplayOrder.reserve(kBoneCount);
    for (int32_t position = 0; position < kBoneCount; ++position)
    {
        // Inverts the order: bone 10 is shown at position 9, so displayPosition[10] is 9, and
        // displayPosition[9] is 54.
        t.displayPosition[t.displayOrder[position]] = position;
        t.boneNamesInDisplayOrder.push_back(t.boneNames[t.displayOrder[position]]);
    }

    // Zeroed first, so a slot that the mass call leaves alone reads as 0.
    t.hierarchyMasses.resize_initialized(kBoneCount, 0.0f);
    zezazor::human::HumanHierarchyMass(zezazor::human::kHips, t.hierarchyMasses.data());
}

void CleanupHumanTraitTables()
{
    // Emptying the bone names also lets the next InitHumanTraitTables fill everything again.
    // References from the getters still name the same arrays, but pointers to their elements no
    // longer hold.
    s_Tables = TraitTables();
}

int32_t GetBodyBoneCount()
{
    return zezazor::human::kHumanBoneCount;
}

const char* GetBodyBoneName(int32_t bone)
{
    return zezazor::human::HumanBoneName(bone);
}

int32_t GetHandBoneCount()
{
    return kHandBoneCount;
}

core::string GetLeftHandBoneName(int32_t bone)
{
    return MakeHandBoneName(true, bone);
}

core::string GetRightHandBoneName(int32_t bone)
{
    return MakeHandBoneName(false, bone);
}

const dynamic_array<core::string>& GetHumanBoneNameList()
{
    return s_Tables.boneNames;
}
const dynamic_array<core::string>& GetMuscleNameList()
{
    return s_Tables.muscleNames;
}
// Maps a display position to a bone; GetBoneDisplayPosition maps a bone back to its position.
const dynamic_array<int32_t>& GetBoneDisplayOrder()
{
    return s_Tables.displayOrder;
}
const dynamic_array<int32_t>& GetBoneDisplayPosition()
{
    return s_Tables.displayPosition;
}
const dynamic_array<core::string>& GetBoneNamesInDisplayOrder()
{
    return s_Tables.boneNamesInDisplayOrder;
}
const dynamic_array<float>& GetBoneHierarchyMasses()
{
    return s_Tables.hierarchyMasses;
}

bool IsRequiredHumanBone(int32_t bone)
{
    // The range test comes first, so finger bones, from 25 up, are never required and never reach
    // the mask.
    return bone >= 0 && bone < GetBodyBoneCount() && zezazor::human::IsRequiredHumanBone(bone);
}

int32_t GetParentHumanBone(int32_t bone)
{
    // Accepts finger bones too, unlike the required-bone test.
    return bone >= 0 && bone < kBoneCount ? zezazor::human::ParentHumanBone(bone) : -1;
}
}
