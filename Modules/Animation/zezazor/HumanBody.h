#pragma once
// The human body model: the fixed tables of the 25 human bones (names, parents including the 30
// finger bones, required bones, default masses and the child table of hierarchy masses), the 55
// muscles and the bone axis each drives, the 21 translation-DoF bones and the four IK goals; and
// the creation, defaults and mass merging of a Human.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
inline constexpr int32_t kMuscleCount = 55;
inline constexpr int32_t kHumanAndFingerBoneCount = 55; // 25 body bones, then 15 left and 15 right finger bones
inline constexpr uint32_t kRequiredHumanBones = 0xFC8FF;

enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

// Per bone, the muscles driving the z, y and x components of its degree-of-freedom vector (in
// that column order); -1 where that degree of freedom is locked.
extern const int32_t kHumanBoneMuscle[kHumanBoneCount][3];
// Per goal (left foot, right foot, left hand, right hand): goal bone, top, middle and end bone.
extern const int32_t kHumanGoalBones[kGoalCount][4];

// Writes every default: identity root with scale (1, 1, 1, 1), null blobs, bone indices -1, the
// default masses divided by their float sum, scale 1, twists 0.5, stretches 0.05, flags false.
void InitHuman(Human& human);
// A Human (alignment 16) over the given skeleton and reference pose (either may be null).
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, RuntimeBaseAllocator& allocator);
// Frees a Hand blob; null does nothing.
void DestroyHand(Hand* hand, RuntimeBaseAllocator& allocator);
// Moves the masses of unmapped optional bones into the bones that take their places, in the
// order neck, shoulders, upper chest, chest into their parents, then the toes into the feet.
void MergeMissingBoneMasses(Human& human);

// Names: no bound checks, callers keep the index in range.
const char* HumanBoneName(int32_t bone);
const char* MuscleName(int32_t muscle);
bool IsRequiredHumanBone(int32_t bone);
// The bone of translation DoF 0-20; -1 for any other index.
int32_t HumanTDoFBone(int32_t index);
// The parent of bone 0-54 (-1 for the hips); -1 above 54.
int32_t ParentHumanBone(int32_t bone);
// "Thumb" … "Little" for fingers 0-4 and "1 Stretched", "Spread", "2 Stretched", "3 Stretched"
// for a finger's muscles 0-3; no bound checks.
const char* HandFingerName(int32_t finger);
// "Proximal", "Intermediate", "Distal" for phalanges 0-2; no bound checks.
const char* HandPhalanxName(int32_t phalanx);
const char* HandFingerMuscleName(int32_t muscle);
// Writes the local rotation of every mapped finger bone from the hand pose's finger values
// (finger f owns values 4f to 4f + 3: first stretch, spread, second stretch, third stretch).
template<typename F = math::Float4Simd>
void HandPoseToSkeleton(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& local);

// Fills masses[bone] and its descendants' entries with their hierarchy masses from the default
// masses and returns the bone's.
float HumanHierarchyMass(int32_t bone, float* masses);
}
}
