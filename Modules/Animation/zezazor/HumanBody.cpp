/*
 * Holds the fixed description of the human body (names, hierarchy, muscles and default weights per
 * bone) and the functions that read it. All tables are indexed by the same bone and muscle
 * numbers, so a change to the numbering has to be made in every one of them. CreateHuman starts a
 * human from the defaults; once its bone indices have been filled in, MergeMissingBoneMasses can
 * move the mass of absent bones to their neighbours. HandPoseToSkeleton is the one function that
 * writes a pose, turning finger muscle values into node rotations.
 */
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace human
{
namespace
{
// The 25 bone names, then the 55 muscle names.
const char* const kHumanBoneAndMuscleNames[kHumanBoneCount + kMuscleCount] = {"Hips",
                                                                              "LeftUpperLeg",
                                                                              "RightUpperLeg",
                                                                              "LeftLowerLeg",
                                                                              "RightLowerLeg",
                                                                              "LeftFoot",
                                                                              "RightFoot",
                                                                              "Spine",
                                                                              "Chest",
                                                                              "UpperChest",
                                                                              "Neck",
                                                                              "Head",
                                                                              "LeftShoulder",
                                                                              "RightShoulder",
                                                                              "LeftUpperArm",
                                                                              "RightUpperArm",
                                                                              "LeftLowerArm",
                                                                              "RightLowerArm",
                                                                              "LeftHand",
                                                                              "RightHand",
                                                                              "LeftToes",
                                                                              "RightToes",
                                                                              "LeftEye",
                                                                              "RightEye",
                                                                              "Jaw",
                                                                              // Muscles.
                                                                              "Spine Front-Back",
                                                                              "Spine Left-Right",
                                                                              "Spine Twist Left-Right",
                                                                              "Chest Front-Back",
                                                                              "Chest Left-Right",
                                                                              "Chest Twist Left-Right",
                                                                              "UpperChest Front-Back",
                                                                              "UpperChest Left-Right",
                                                                              "UpperChest Twist Left-Right",
                                                                              "Neck Nod Down-Up",
                                                                              "Neck Tilt Left-Right",
                                                                              "Neck Turn Left-Right",
                                                                              "Head Nod Down-Up",
                                                                              "Head Tilt Left-Right",
                                                                              "Head Turn Left-Right",
                                                                              "Left Eye Down-Up",
                                                                              "Left Eye In-Out",
                                                                              "Right Eye Down-Up",
                                                                              "Right Eye In-Out",
                                                                              "Jaw Close",
                                                                              "Jaw Left-Right",
                                                                              "Left Upper Leg Front-Back",
                                                                              "Left Upper Leg In-Out",
                                                                              "Left Upper Leg Twist In-Out",
                                                                              "Left Lower Leg Stretch",
                                                                              "Left Lower Leg Twist In-Out",
                                                                              "Left Foot Up-Down",
                                                                              "Left Foot Twist In-Out",
                                                                              "Left Toes Up-Down",
                                                                              "Right Upper Leg Front-Back",
                                                                              "Right Upper Leg In-Out",
                                                                              "Right Upper Leg Twist In-Out",
                                                                              "Right Lower Leg Stretch",
                                                                              "Right Lower Leg Twist In-Out",
                                                                              "Right Foot Up-Down",
                                                                              "Right Foot Twist In-Out",
                                                                              "Right Toes Up-Down",
                                                                              "Left Shoulder Down-Up",
                                                                              "Left Shoulder Front-Back",
                                                                              "Left Arm Down-Up",
                                                                              "Left Arm Front-Back",
                                                                              "Left Arm Twist In-Out",
                                                                              "Left Forearm Stretch",
                                                                              "Left Forearm Twist In-Out",
                                                                              "Left Hand Down-Up",
                                                                              "Left Hand In-Out",
                                                                              "Right Shoulder Down-Up",
                                                                              "Right Shoulder Front-Back",
                                                                              "Right Arm Down-Up",
                                                                              "Right Arm Front-Back",
                                                                              "Right Arm Twist In-Out",
                                                                              "Right Forearm Stretch",
                                                                              "Right Forearm Twist In-Out",
                                                                              "Right Hand Down-Up",
                                                                              "Right Hand In-Out"};

// The parent of each bone, -1 for the hips. A parent's number is always lower than its child's, so
// an ascending pass meets parents first. kHumanBoneChildren below states the same tree from the
// other side, and the two must agree: the left foot (5) has parent 3 here and is the only child in
// row 3 there.
const int32_t kHumanBoneParent[kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};

// Grouped as trunk and head, left leg, right leg, left arm, right arm, which is not bone order:
// index 5 is the left upper leg, bone 1. The hips, both eyes and the jaw have no entry, which
// leaves 21 of the 25 bones.
const int32_t kHumanTDoFBone[kTDoFCount] = {kSpine,         kChest,         kUpperChest,   kNeck,          kHead,          kLeftUpperLeg,
                                            kLeftLowerLeg,  kLeftFoot,      kLeftToes,     kRightUpperLeg, kRightLowerLeg, kRightFoot,
                                            kRightToes,     kLeftShoulder,  kLeftUpperArm, kLeftLowerArm,  kLeftHand,      kRightShoulder,
                                            kRightUpperArm, kRightLowerArm, kRightHand};

// Bones 0-17: child count, then up to three children.
const int32_t kHumanBoneChildren[18][4] = {
    {3, kLeftUpperLeg, kRightUpperLeg, kSpine},
    {1, kLeftLowerLeg, -1, -1},
    {1, kRightLowerLeg, -1, -1},
    {1, kLeftFoot, -1, -1},
    {1, kRightFoot, -1, -1},
    {1, kLeftToes, -1, -1},
    {1, kRightToes, -1, -1},
    {1, kChest, -1, -1},
    {1, kUpperChest, -1, -1},
    {3, kNeck, kLeftShoulder, kRightShoulder},
    {1, kHead, -1, -1},
    {3, kLeftEye, kRightEye, kJaw},
    {1, kLeftUpperArm, -1, -1},
    {1, kRightUpperArm, -1, -1},
    {1, kLeftLowerArm, -1, -1},
    {1, kRightLowerArm, -1, -1},
    {1, kLeftHand, -1, -1},
    {1, kRightHand, -1, -1},
};
}

// Relative weights that add up to 82.5. InitHuman divides by that sum, while HumanHierarchyMass
// uses them as they are. The eyes and the jaw weigh nothing.
const float kHumanBoneDefaultWeights[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 12.0f, 12.0f, 1.0f, 4.0f, 0.5f,
                                                         0.5f,  2.0f,  2.0f,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f,  0.0f,  0.0f, 0.0f};

// The muscles that move each bone, one slot per axis, -1 where the bone has none on that axis. Row
// 3, the left lower leg, is {24, -1, 25}: stretch in the first slot, nothing in the second, twist
// in the third. Each of the 55 muscles occurs exactly once, and the hips have none.
const int32_t kHumanBoneMuscle[kHumanBoneCount][3] = {
    {-1, -1, -1}, {21, 22, 23}, {29, 30, 31}, {24, -1, 25}, {32, -1, 33}, {26, 27, -1}, {34, 35, -1}, {0, 1, 2},    {3, 4, 5},
    {6, 7, 8},    {9, 10, 11},  {12, 13, 14}, {37, 38, -1}, {46, 47, -1}, {39, 40, 41}, {48, 49, 50}, {42, -1, 43}, {51, -1, 52},
    {44, 45, -1}, {53, 54, -1}, {28, -1, -1}, {36, -1, -1}, {15, 16, -1}, {17, 18, -1}, {19, 20, -1}};

// One row per goal: the bone the goal belongs to, then the limb's chain from upper to lower to end
// bone. The end bone therefore appears twice, first and last.
const int32_t kHumanGoalBones[kGoalCount][4] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                                {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                                {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                                {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};

// Resets every field it names, including the skeleton and pose pointers, so it has to run before
// those are attached.
void InitHuman(Human& human)
{
    human.m_RootX = skeleton::IdentityXForm();
    human.m_Skeleton.Set(nullptr);
    human.m_SkeletonPose.Set(nullptr);
    human.m_LeftHand.Set(nullptr);
    human.m_RightHand.Set(nullptr);
    // The sum is taken from the table rather than written as a constant, so editing a weight keeps
    // the masses adding up to 1, apart from rounding.
    float sum = 0.0f;
    for (float weight : kHumanBoneDefaultWeights)
        sum += weight;
    for (int i = 0; i < kHumanBoneCount; ++i)
    {
        // A negative index marks a bone as missing. Until real indices are stored,
        // MergeMissingBoneMasses would treat the whole body as absent and move the chest, neck and
        // shoulder masses into the spine.
        human.m_HumanBoneIndex[i] = -1;
        // A share of the whole body: the hips get 12 / 82.5, about 0.145.
        human.m_HumanBoneMass[i] = kHumanBoneDefaultWeights[i] / sum;
    }
    human.m_Scale = 1.0f;
    human.m_ArmTwist = 0.5f;
    human.m_ForeArmTwist = 0.5f;
    human.m_UpperLegTwist = 0.5f;
    human.m_LegTwist = 0.5f;
    human.m_ArmStretch = 0.05f;
    human.m_LegStretch = 0.05f;
    human.m_FeetSpacing = 0.0f;
    human.m_HasLeftHand = false;
    human.m_HasRightHand = false;
    human.m_HasTDoF = false;
}

// The skeleton and pose are set after InitHuman because that call clears both pointers.
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    Human* human = NewBlobRecord<Human>(allocator, 16);
    InitHuman(*human);
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    return human;
}

void DestroyHand(Hand* hand, RuntimeBaseAllocator& allocator)
{
    DestroyBlob(hand, allocator);
}

// Moves the mass of a missing optional bone to the nearest bone that stands in for it, so the
// total stays the same. It needs the bone indices to be filled in first. Bones that are not a
// source in the list keep their mass even when they are missing.
void MergeMissingBoneMasses(Human& human)
{
    // The order matters, since a receiver may itself be missing and pass its mass on later.
    // Without neck, upper chest and chest, the neck's 1 joins the upper chest's 12, that 13 joins
    // the chest's 12, and the 25 joins the spine's 2.5: 27.5 of 82.5, a third of the body. With
    // the chest handled first, the mass from above would stop at a missing chest.
    const int32_t merges[][2] = {{kNeck, kUpperChest},
                                 {kLeftShoulder, kUpperChest},
                                 {kRightShoulder, kUpperChest},
                                 {kUpperChest, kChest},
                                 {kChest, kSpine},
                                 {kLeftToes, kLeftFoot},
                                 {kRightToes, kRightFoot}};
    for (const auto& merge : merges)
        if (human.m_HumanBoneIndex[merge[0]] < 0)
        {
            human.m_HumanBoneMass[merge[1]] += human.m_HumanBoneMass[merge[0]];
            // Clearing the source keeps its mass from being counted twice, and makes a second call
            // with the same indices add nothing.
            human.m_HumanBoneMass[merge[0]] = 0.0f;
        }
}

// The index is not checked and must be 0 to 24. Names and muscles share one array, so 25 would
// give the first muscle's name instead of a bone's.
const char* HumanBoneName(int32_t bone)
{
    return kHumanBoneAndMuscleNames[bone];
}

// Muscle names follow the 25 bone names, so muscle 24 is entry 49, "Left Lower Leg Stretch". The
// index must be 0 to 54 and is not checked.
const char* MuscleName(int32_t muscle)
{
    return kHumanBoneAndMuscleNames[kHumanBoneCount + muscle];
}

bool IsRequiredHumanBone(int32_t bone)
{
    // The range tests come first because shifting by a negative or too large amount is undefined.
    // After them, the bone's own bit in the mask decides.
    return bone >= 0 && bone < kHumanBoneCount && (kRequiredHumanBones >> bone & 1) != 0;
}

int32_t HumanTDoFBone(int32_t index)
{
    // The cast turns a negative index into a very large number, so a single comparison rejects
    // both ends of the range.
    return static_cast<uint32_t>(index) < kTDoFCount ? kHumanTDoFBone[index] : -1;
}

// Covers body bones and, numbered after them, the finger bones. The answer -1 means either that
// the bone is the hips or that the number is out of range, so a caller that must tell them apart
// has to check the range itself.
int32_t ParentHumanBone(int32_t bone)
{
    if (static_cast<uint32_t>(bone) >= kHumanAndFingerBoneCount)
        return -1;
    if (bone < kHumanBoneCount)
        return kHumanBoneParent[bone];
    // Fingers: five of three phalanges per hand; a proximal phalanx hangs from the hand.
    const int32_t finger = bone - kHumanBoneCount;
    // The first phalanx of a finger has an offset divisible by 3; the other two follow their
    // parent directly. Bone 27 has offset 2 and parent 26.
    if (finger % 3 != 0)
        return bone - 1;
    // The left hand's 15 finger bones come first: bone 25 (offset 0) hangs from the left hand,
    // bone 40 (offset 15) from the right.
    return finger < kHandBoneCount ? kLeftHand : kRightHand;
}

const char* HandFingerName(int32_t finger)
{
    return kFingerNames[finger];
}

// The phalanx must be 0 to 2, counted outwards from the palm, the same order in which
// HandPoseToSkeleton walks a finger.
const char* HandPhalanxName(int32_t phalanx)
{
    static const char* const kNames[3] = {"Proximal", "Intermediate", "Distal"};
    return kNames[phalanx];
}

// The order of the names is the order of the four values each finger has in a hand pose:
// HandPoseToSkeleton reads value 0 as the first stretch and value 1 as the spread. Reordering one
// without the other would mislabel the muscles. The index must be 0 to 3.
const char* HandFingerMuscleName(int32_t muscle)
{
    static const char* const kNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    return kNames[muscle];
}

// Applies a hand's 20 muscle values to the finger nodes of a local pose. F selects the vector math
// used. Nodes that do not belong to this hand are not written by the loop itself.
template<typename F>
void HandPoseToSkeleton(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& local)
{
    for (int finger = 0; finger < 5; ++finger)
    {
        // Four consecutive values per finger and three consecutive bones: finger 2 reads values 8
        // to 11 and drives hand bones 6 to 8.
        const float* values = &pose.m_DoFArray[4 * finger];
        // Proximal (0, spread, first stretch), intermediate and distal (0, 0, their stretch).
        const float4 dof[3] = {float4(0.0f, values[1], values[0], 0.0f), float4(0.0f, 0.0f, values[2], 0.0f), float4(0.0f, 0.0f, values[3], 0.0f)};
        for (int phalanx = 0; phalanx < 3; ++phalanx)
        {
            const int32_t node = hand.m_HandBoneIndex[3 * finger + phalanx];
            // A negative index means the skeleton has no node for this phalanx. Its value is
            // dropped, and the finger's other phalanges are still set.
            if (node >= 0)
                skeleton::SetSkeletonNodeDoF<F>(skeleton, local, &dof[phalanx], node);
        }
    }
}
// The template's body is visible only here, so other source files can link only against the two
// instantiations made explicitly. A further math type needs its own line.
template void HandPoseToSkeleton<math::Float4Simd>(const Hand&, const Skeleton&, const HandPose&, SkeletonPose&);
template void HandPoseToSkeleton<math::Float4Scalar>(const Hand&, const Skeleton&, const HandPose&, SkeletonPose&);

// Fills masses with the weight of each bone plus everything below it, and returns the total for
// the bone given. The array is indexed by bone number, so it needs 25 entries when started at the
// hips. For the left upper arm: the hand gives 0.5, the lower arm 1.5 + 0.5 = 2, and the arm 2 + 2
// = 4. Started at the hips, the result is the full 82.5. Entries outside the subtree are not
// touched.
float HumanHierarchyMass(int32_t bone, float* masses)
{
    // Assigned rather than added, so whatever the array held before does not matter.
    masses[bone] = kHumanBoneDefaultWeights[bone];
    // The child table has rows only up to the right lower arm, bone 17. The later bones (hands,
    // toes, eyes, jaw) have no children, so this test both ends the recursion and keeps the table
    // access in range.
    if (bone <= kRightLowerArm)
        for (int32_t c = 0; c < kHumanBoneChildren[bone][0]; ++c)
            masses[bone] = HumanHierarchyMass(kHumanBoneChildren[bone][1 + c], masses) + masses[bone];
    return masses[bone];
}
}
}
