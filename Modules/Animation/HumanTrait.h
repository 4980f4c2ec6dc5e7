#pragma once
// The full lists of human bones and muscles as the avatar builder names them: the 25 body bones
// and 15 finger bones of each hand (55), the 55 body muscles and 20 finger muscles of each hand
// (95), with the display order that puts "UpperChest" last, composed once from the human body
// model's base tables.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace human_trait
{
inline constexpr int32_t kBoneCount = 55;
inline constexpr int32_t kMuscleCount = 95;
inline constexpr int32_t kHandBoneCount = 15;
inline constexpr int32_t kHandMuscleCount = 20;

// "Left Thumb Proximal" style names; an index above 14 (19 for muscles) gives the prefix alone.
core::string MakeHandBoneName(bool left, int32_t bone);
core::string MakeHandMuscleName(bool left, int32_t muscle);

// Fills the six lists once (later calls do nothing until the clean-up); frees them again.
void InitHumanTraitTables();
void CleanupHumanTraitTables();

int32_t GetBodyBoneCount();
const char* GetBodyBoneName(int32_t bone);
int32_t GetHandBoneCount();
core::string GetLeftHandBoneName(int32_t bone);
core::string GetRightHandBoneName(int32_t bone);

const dynamic_array<core::string>& GetHumanBoneNameList();
const dynamic_array<core::string>& GetMuscleNameList();
const dynamic_array<int32_t>& GetBoneDisplayOrder();
const dynamic_array<int32_t>& GetBoneDisplayPosition();
const dynamic_array<core::string>& GetBoneNamesInDisplayOrder();
const dynamic_array<float>& GetBoneHierarchyMasses();

// True for body bones whose bit is set in the required-bone mask.
bool IsRequiredHumanBone(int32_t bone);
// The parent from the human hierarchy for bones 0-54, else -1.
int32_t GetParentHumanBone(int32_t bone);
}
