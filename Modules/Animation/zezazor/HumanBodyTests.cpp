/*
 * Checks the human body model from three sides: the fixed tables against picked entries, the mass
 * functions against sums worked out by hand, and creation and finger posing on small skeletons.
 * Each test builds its own data, so the tests do not depend on their order. Two mass scales
 * appear: a Human holds masses divided by their sum of 82.5, while hierarchy masses stay in the
 * undivided default units. Expected values sit in row tables whose loops stream the bone or index
 * into the failure message.
 */
#include <gtest/gtest.h>
#include <string>
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"

using namespace zezazor;
using namespace zezazor::human;
using posecore_test::CountingAllocator;

TEST(ZezazorHumanBody, ANewHumanHoldsTheDefaults)
{
    // Skeleton, pose and human share one allocator because DestroyHuman frees all three through
    // the single allocator it is given.
    CountingAllocator allocator;
    Skeleton* skeleton = skeleton::CreateSkeleton(3, 0, allocator);
    SkeletonPose* pose = skeleton::CreateSkeletonPose(*skeleton, allocator);
    Human* human = CreateHuman(skeleton, pose, allocator);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(human) % 16);
    EXPECT_EQ(skeleton, human->m_Skeleton.Get());
    EXPECT_EQ(pose, human->m_SkeletonPose.Get());
    EXPECT_TRUE(human->m_LeftHand.IsNull() && human->m_RightHand.IsNull());
    float sum = 0.0f;
    for (int i = 0; i < kHumanBoneCount; ++i)
    {
        EXPECT_EQ(-1, human->m_HumanBoneIndex[i]) << i;
        sum += human->m_HumanBoneMass[i];
    }
    // The sum is 1 because each default mass is divided by the total: the hips hold 12 of 82.5
    // units, and 12 / 82.5 = 0.14545.
    EXPECT_NEAR(1.0f, sum, 1e-6f);
    EXPECT_NEAR(0.14545f, human->m_HumanBoneMass[kHips], 1e-5f);
    EXPECT_EQ(1.0f, human->m_Scale);
    for (float twist : {human->m_ArmTwist, human->m_ForeArmTwist, human->m_UpperLegTwist, human->m_LegTwist})
        EXPECT_EQ(0.5f, twist);
    EXPECT_EQ(0.05f, human->m_ArmStretch);
    EXPECT_EQ(0.05f, human->m_LegStretch);
    EXPECT_EQ(0.0f, human->m_FeetSpacing);
    EXPECT_FALSE(human->m_HasLeftHand || human->m_HasRightHand || human->m_HasTDoF);
    EXPECT_EQ(1.0f, human->m_RootX.s.unused);
    EXPECT_TRUE(human->m_RootX.q == math::kIdentityQuaternion);

    // Destroying frees the skeleton's two arrays and header, the pose's array and header and the
    // record; the null hands are passed over.
    const int before = allocator.m_Deallocations;
    DestroyHuman(human, allocator);
    EXPECT_EQ(6, allocator.m_Deallocations - before);
    EXPECT_EQ(allocator.m_Allocations, allocator.m_Deallocations);
    // A null human, and one with neither skeleton nor pose, must both be accepted; the totals
    // still have to balance afterwards.
    DestroyHuman(nullptr, allocator);
    Human* empty = CreateHuman(nullptr, nullptr, allocator);
    EXPECT_TRUE(empty->m_Skeleton.IsNull());
    DestroyHuman(empty, allocator);
    EXPECT_EQ(allocator.m_Allocations, allocator.m_Deallocations);
}

// The mask 0xFC8FF sets bits 0 to 7 (hips to spine), 11 (head), 14 and 15 (upper arms) and 16 to
// 19 (lower arms and hands): 8 + 1 + 2 + 4 = 15 bones.
TEST(ZezazorHumanBody, RequiredBonesAreExactlyTheFifteen)
{
    const int required[] = {kHips,
                            kLeftUpperLeg,
                            kRightUpperLeg,
                            kLeftLowerLeg,
                            kRightLowerLeg,
                            kLeftFoot,
                            kRightFoot,
                            kSpine,
                            kHead,
                            kLeftUpperArm,
                            kRightUpperArm,
                            kLeftLowerArm,
                            kRightLowerArm,
                            kLeftHand,
                            kRightHand};
    int count = 0;
    // The range runs past both ends of the bone numbers. Shifting a 32-bit mask by a negative
    // count, or by 32 or more, is undefined in C++, so such numbers have to be rejected before any
    // shift.
    for (int bone = -3; bone < 60; ++bone)
    {
        bool expected = false;
        for (int r : required)
            expected = expected || r == bone;
        EXPECT_EQ(expected, IsRequiredHumanBone(bone)) << bone;
        count += IsRequiredHumanBone(bone) ? 1 : 0;
    }
    EXPECT_EQ(15, count);
}

TEST(ZezazorHumanBody, TablesAnswerForBonesTranslationsAndParents)
{
    const struct
    {
        // The rows cover the first and last valid index, 0 and 20, and the nearest invalid index
        // on either side.
        int32_t index, tdofBone;
    } tdof[] = {{0, kSpine}, {4, kHead}, {8, kLeftToes}, {13, kLeftShoulder}, {20, kRightHand}, {21, -1}, {-1, -1}};
    for (const auto& row : tdof)
        EXPECT_EQ(row.tdofBone, HumanTDoFBone(row.index)) << row.index;

    const struct
    {
        // Finger bones come three to a finger, from 25 on the left hand and 40 on the right. The
        // first of each three hangs from the hand and the others from the number before: 28 = 25 +
        // 3 starts the second left finger, and 54 follows 53.
        int32_t bone, parent;
    } parents[] = {{kHips, -1},
                   {kLeftToes, kLeftFoot},
                   {kJaw, kHead},
                   {kLeftShoulder, kUpperChest},
                   {25, kLeftHand},
                   {27, 26},
                   {28, kLeftHand},
                   {39, 38},
                   {40, kRightHand},
                   {41, 40},
                   {52, kRightHand},
                   {54, 53},
                   {55, -1},
                   {-1, -1}};
    for (const auto& row : parents)
        EXPECT_EQ(row.parent, ParentHumanBone(row.bone)) << row.bone;

    EXPECT_STREQ("Jaw", HumanBoneName(kJaw));
    EXPECT_STREQ("UpperChest", HumanBoneName(kUpperChest));
    EXPECT_STREQ("Spine Front-Back", MuscleName(0));
    EXPECT_STREQ("Left Upper Leg In-Out", MuscleName(22));
    EXPECT_STREQ("Right Hand In-Out", MuscleName(54));

    // Every muscle drives exactly one bone axis.
    int seen[kMuscleCount] = {};
    // The table has 25 * 3 = 75 slots for 55 muscles, so with each muscle used once, 20 slots
    // remain locked at -1. A duplicated muscle shows up as a count of 2, a forgotten one as 0.
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        for (int axis = 0; axis < 3; ++axis)
            if (kHumanBoneMuscle[bone][axis] >= 0)
                ++seen[kHumanBoneMuscle[bone][axis]];
    for (int muscle = 0; muscle < kMuscleCount; ++muscle)
        EXPECT_EQ(1, seen[muscle]) << MuscleName(muscle);
    // A bone's muscles name the bone (the eyes' and arms' names are shortened).
    EXPECT_EQ(0u, std::string(MuscleName(kHumanBoneMuscle[kLeftLowerLeg][0])).find("Left Lower Leg"));
    EXPECT_EQ(kRightHand, kHumanGoalBones[3][0]);
    EXPECT_EQ(kLeftLowerLeg, kHumanGoalBones[0][2]);
}

TEST(ZezazorHumanBody, MissingBoneMassesCascadeIntoTheBonesThatTakeTheirPlace)
{
    // Expected masses are written in default units, whose total is 82.5; this factor brings them
    // to the scale a Human stores.
    const float unit = 1.0f / 82.5f;
    const struct
    {
        // The second row shows why the merge order matters. Neck and shoulders first raise the
        // upper chest to 12 + 1 + 0.5 + 0.5 = 14, the chest then reaches 26 and the spine 28.5.
        // Merging the chest before the upper chest would strand mass on an unmapped bone.
        std::vector<int> unmapped;
        std::vector<std::pair<int, float>> masses; // in default units
    } rows[] = {
        {{}, {{kSpine, 2.5f}, {kNeck, 1.0f}, {kLeftFoot, 0.8f}}},
        {{kNeck, kUpperChest, kChest, kLeftShoulder, kRightShoulder},
         {{kSpine, 2.5f + 12 + 12 + 1 + 0.5f + 0.5f}, {kNeck, 0}, {kChest, 0}, {kUpperChest, 0}, {kLeftShoulder, 0}, {kHead, 4}}},
        {{kNeck}, {{kUpperChest, 13}, {kNeck, 0}, {kChest, 12}, {kSpine, 2.5f}}},
        {{kLeftToes, kLeftEye}, {{kLeftFoot, 1.0f}, {kLeftToes, 0}, {kLeftEye, 0}, {kRightFoot, 0.8f}}},
    };
    for (const auto& row : rows)
    {
        // InitHuman is not called, so the expected values rely on a default-constructed Human
        // already holding the default masses.
        Human human;
        // No skeleton is attached; each bone's own number serves as its node index, and -1 marks
        // it unmapped.
        for (int bone = 0; bone < kHumanBoneCount; ++bone)
            human.m_HumanBoneIndex[bone] = bone;
        for (int bone : row.unmapped)
            human.m_HumanBoneIndex[bone] = -1;
        MergeMissingBoneMasses(human);
        for (const auto& [bone, mass] : row.masses)
            EXPECT_NEAR(mass * unit, human.m_HumanBoneMass[bone], 1e-6f) << HumanBoneName(bone) << " with " << row.unmapped.size() << " unmapped";
    }
}

TEST(ZezazorHumanBody, HierarchyMassesSumTheDefaultMassesBelowABone)
{
    // The upper chest carries itself, neck, head and two arms with their shoulders: 12 + 1 + 4 + 2
    // * 4.5 = 26. The hips add both legs, spine and chest: 12 + 2 * 15 + 2.5 + 12 + 26 = 82.5.
    const struct
    {
        int bone;
        float mass;
    } rows[] = {{kUpperChest, 26.0f}, {kHips, 82.5f}, {kLeftUpperLeg, 15.0f}, {kHead, 4.0f}, {kLeftHand, 0.5f}, {kLeftEye, 0.0f}};
    for (const auto& row : rows)
    {
        float masses[kHumanBoneCount];
        // No mass is negative, so an entry still at -1 is one the function did not write.
        for (float& m : masses)
            m = -1.0f;
        EXPECT_NEAR(row.mass, HumanHierarchyMass(row.bone, masses), 1e-4f) << HumanBoneName(row.bone);
        EXPECT_NEAR(row.mass, masses[row.bone], 1e-4f);
        // Every other body bone descends from the hips, so only this row must fill the whole
        // array.
        if (row.bone == kHips)
        {
            for (int b = 0; b < kHumanBoneCount; ++b)
                EXPECT_GE(masses[b], 0.0f) << "every entry filled: " << b;
        }
    }
}

TEST(ZezazorHumanBody, HandPosesDriveTheMappedFingerBones)
{
    EXPECT_STREQ("Thumb", HandFingerName(0));
    EXPECT_STREQ("Little", HandFingerName(4));
    EXPECT_STREQ("Spread", HandFingerMuscleName(1));
    EXPECT_STREQ("3 Stretched", HandFingerMuscleName(3));

    CountingAllocator allocator;
    // Nodes 1-3 the index finger's phalanges (no axes: the values are raw half tangents).
    Skeleton* s = posecore_test::MakeSkeleton({-1, 0, 1, 2, 0}, false, allocator);
    SkeletonPose* local = skeleton::CreateSkeletonPose(*s, allocator);
    Hand hand;
    // Slots are numbered 3 * finger + phalanx, so the index finger (1) owns 3 to 5.
    hand.m_HandBoneIndex[3] = 1;
    hand.m_HandBoneIndex[4] = 2;
    hand.m_HandBoneIndex[5] = 3;
    HandPose pose;
    InitHandPose(pose);
    pose.m_DoFArray[4] = 0.1f; // index: first stretch
    pose.m_DoFArray[5] = 0.2f; // spread
    pose.m_DoFArray[6] = 0.3f; // second stretch
    pose.m_DoFArray[7] = 0.4f; // third stretch
    pose.m_DoFArray[0] = 0.9f; // the thumb is unmapped
    HandPoseToSkeleton(hand, *s, pose, *local);
    const struct
    {
        int node;
        // Stretch goes to z and spread to y, with w = 1 before normalizing. For the first phalanx
        // the length is sqrt(0.2 * 0.2 + 0.1 * 0.1 + 1) = 1.025, giving about (0, 0.195, 0.098,
        // 0.976). Nodes 0 and 4 belong to no finger and must stay at identity, whatever the thumb
        // value is.
        float4 q;
    } rows[] = {{1, math::NormalizeQuaternion(float4(0, 0.2f, 0.1f, 1))},
                {2, math::NormalizeQuaternion(float4(0, 0, 0.3f, 1))},
                {3, math::NormalizeQuaternion(float4(0, 0, 0.4f, 1))},
                {4, float4(0, 0, 0, 1)},
                {0, float4(0, 0, 0, 1)}};
    for (const auto& row : rows)
        EXPECT_TRUE(posecore_test::Near(local->m_X[row.node].q, row.q, 2)) << row.node;
    // The scalar reference build writes the same rotations within a unit in the last place.
    SkeletonPose* reference = skeleton::CreateSkeletonPose(*s, allocator);
    HandPoseToSkeleton<math::Float4Scalar>(hand, *s, pose, *reference);
    for (uint32_t i = 0; i < s->m_Count; ++i)
        EXPECT_TRUE(posecore_test::Near(local->m_X[i].q, reference->m_X[i].q, 1)) << i;
    skeleton::DestroySkeletonPose(reference, allocator);
    skeleton::DestroySkeletonPose(local, allocator);
    skeleton::DestroySkeleton(s, allocator);
}
