/*
 * Checks the evaluation records' creation, copy, reset and destruction, and the skeleton pose
 * operations, on a real heap allocator. The fixture supplies that heap and a value constant of two
 * floats, from which the node and avatar outputs take their sizes. The tests put distinct numbers
 * into source and destination before a copy, so that a value which was copied, reset or left alone
 * can be told apart afterwards.
 */
#include <gtest/gtest.h>
#include "Modules/Animation/zezazor/EvaluationRecords.h"

using namespace zezazor;
using namespace zezazor::animation;

namespace
{
class ZezazorRecords : public testing::Test
{
protected:
    ZezazorRecords()
        : m_Heap(kMemAnimation)
    {
        // Two float entries, hence the counts of 2 expected of value arrays and masks in the
        // tests.
        m_Constant = CreateValueArrayConstant(kFloatType, 2, m_Heap);
    }
    // The destructor body runs before the members are destroyed, so m_Heap is still alive to free
    // the constant.
    ~ZezazorRecords() override { DestroyValueArrayConstant(m_Constant, m_Heap); }

    memory::HeapAllocator m_Heap;
    ValueArrayConstant* m_Constant;
};
}

TEST_F(ZezazorRecords, ANodeOutputWithoutTheHumanoidFlagHasNoHumanPoses)
{
    // The flags are humanoid, then withoutSecondPose. The three outputs in this test cover
    // generic, humanoid with two poses, and humanoid with one.
    AnimationNodeOutput* generic = CreateAnimationNodeOutput(*m_Constant, false, false, m_Heap);
    EXPECT_EQ(nullptr, generic->m_HumanPose);
    EXPECT_EQ(nullptr, generic->m_SecondHumanPose);
    ASSERT_NE(nullptr, generic->m_Motion);
    EXPECT_TRUE(generic->m_Motion->m_RootX == math::xform());
    EXPECT_EQ(2u, generic->m_Values->m_FloatValues.m_Count);
    EXPECT_EQ(2u, generic->m_Mask->m_FloatValues.m_Count);

    AnimationNodeOutput* humanoid = CreateAnimationNodeOutput(*m_Constant, true, false, m_Heap);
    ASSERT_NE(nullptr, humanoid->m_HumanPose);
    EXPECT_NE(nullptr, humanoid->m_SecondHumanPose);
    AnimationNodeOutput* single = CreateAnimationNodeOutput(*m_Constant, true, true, m_Heap);
    EXPECT_NE(nullptr, single->m_HumanPose);
    EXPECT_EQ(nullptr, single->m_SecondHumanPose);

    // Copying a generic output with the human flag copies no poses.
    humanoid->m_HumanPose->m_DoFArray[2] = 4.0f;
    humanoid->m_HumanPose->m_DoFArray[0] = 5.0f;
    humanoid->m_SecondHumanPose->m_DoFArray[2] = 6.0f;
    // The destination has null pose pointers here, so the call relies on the null tests in
    // CopyAnimationNodeHumanPoses.
    CopyAnimationNodeOutput(*humanoid, *generic, true, human::FullHumanPoseMask());
    EXPECT_EQ(nullptr, generic->m_HumanPose);

    humanoid->m_Values->m_FloatValues[1] = 6.0f;
    humanoid->m_Mask->m_FloatValues[1] = true;
    humanoid->m_Motion->m_HorizontalMotionWeight = 0.25f;
    HumanPoseMask bodyOnly;
    bodyOnly.Set(3);
    // A stale 9 in the destination, against 5 in the source. The 0 expected below shows that a
    // muscle outside the mask is reset, neither copied nor left alone. The root position on the
    // next line serves the same purpose.
    single->m_HumanPose->m_DoFArray[0] = 9.0f;
    single->m_HumanPose->m_RootX.t = math::float3(1, 2, 3);
    CopyAnimationNodeOutput(*humanoid, *single, true, bodyOnly);
    // The pose is copied through the mask: muscle 2 (bit 3) copied, the rest reset.
    EXPECT_EQ(4.0f, single->m_HumanPose->m_DoFArray[2]);
    EXPECT_EQ(0.0f, single->m_HumanPose->m_DoFArray[0]);
    EXPECT_TRUE(single->m_HumanPose->m_RootX == math::xform());
    EXPECT_EQ(nullptr, single->m_SecondHumanPose) << "only the first pose: the destination has no second";
    EXPECT_EQ(6.0f, single->m_Values->m_FloatValues[1]);
    EXPECT_TRUE(single->m_Mask->m_FloatValues[1]);
    EXPECT_EQ(0.25f, single->m_Motion->m_HorizontalMotionWeight);

    // Changes the source to 7 while the destination holds 4 from the earlier copy, so an unwanted
    // pose copy would show.
    humanoid->m_HumanPose->m_DoFArray[2] = 7.0f;
    CopyAnimationNodeOutput(*humanoid, *single, false, bodyOnly);
    EXPECT_EQ(4.0f, single->m_HumanPose->m_DoFArray[2]) << "without the human flag the poses stay";

    // Both flags are given values other than their defaults, so the resets have something to
    // clear. The motion weight is still 0.25 from the copies.
    single->m_HasMotion = true;
    single->m_HasHuman = 1;
    ResetAnimationNodeMotion(*single);
    ResetAnimationNodeHumanPoses(*single);
    EXPECT_FALSE(single->m_HasMotion);
    EXPECT_EQ(0, single->m_HasHuman);
    EXPECT_EQ(0.0f, single->m_Motion->m_HorizontalMotionWeight);
    EXPECT_EQ(0.0f, single->m_HumanPose->m_DoFArray[0]);

    for (AnimationNodeOutput* output : {generic, humanoid, single})
        DestroyAnimationNodeOutput(output, m_Heap);
    DestroyAnimationNodeOutput(nullptr, m_Heap);
}

TEST_F(ZezazorRecords, AvatarRecordsStartWithTheirInitialValues)
{
    AvatarInput* input = CreateAvatarInput(m_Heap);
    EXPECT_EQ(-1, input->m_Index);
    EXPECT_EQ(1.0f, input->m_Factor);
    EXPECT_EQ(1.0f, input->m_PivotCorrectionWeight);
    EXPECT_FALSE(input->m_StabilizeFeet);
    human::AvatarMemory* memory = CreateAvatarMemory(m_Heap);
    EXPECT_EQ(0.5f, memory->m_PivotFootBlend);
    EXPECT_TRUE(memory->m_FirstEvaluation);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputValid);
    // The record is requested with 16-byte alignment, so its address has to be a multiple of 16.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(memory) % 16);

    // The avatar gets 3 nodes and the human 2, so the counts below reveal which skeleton each pose
    // was sized from: workspace poses 2, output pose and matrices 3.
    skeleton::Skeleton* avatar = skeleton::CreateSkeleton(3, 0, m_Heap);
    human::Human* human = NewBlobRecord<human::Human>(m_Heap);
    human->m_Skeleton.Set(skeleton::CreateSkeleton(2, 0, m_Heap));
    human::AvatarConstant* constant = human::CreateAvatarConstant(avatar, nullptr, nullptr, human, nullptr, -1, math::xform(), m_Heap);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*constant, m_Heap);
    ASSERT_NE(nullptr, workspace->m_HumanScratchPose);
    EXPECT_EQ(2u, workspace->m_HumanLocalPose->m_Count);
    AvatarOutput* output = CreateAvatarOutput(*constant, false, m_Heap);
    ASSERT_EQ(3u, output->m_NodeMatrixCount);
    EXPECT_EQ(1.0f, output->m_NodeMatrices[2].Get(2, 2));
    EXPECT_EQ(0.0f, output->m_NodeMatrices[2].Get(3, 3));
    EXPECT_NE(nullptr, output->m_GoalHumanPose);
    EXPECT_EQ(3u, output->m_LocalPose->m_Count);
    CreateAvatarOutputValues(*output, *m_Constant, m_Heap);
    EXPECT_EQ(2u, output->m_Values->m_FloatValues.m_Count);
    DestroyAvatarOutputValues(*output, m_Heap);
    EXPECT_EQ(nullptr, output->m_Values);

    // The second argument is skipMatrices. A generic avatar would lose its local pose as well;
    // this one is humanoid.
    AvatarOutput* skipped = CreateAvatarOutput(*constant, true, m_Heap);
    EXPECT_EQ(nullptr, skipped->m_NodeMatrices);
    EXPECT_NE(nullptr, skipped->m_LocalPose) << "a humanoid avatar keeps its local pose";

    DestroyAvatarOutput(skipped, m_Heap);
    // The values of this output were already destroyed above, so this also covers destroying an
    // output whose value pointers have been cleared.
    DestroyAvatarOutput(output, m_Heap);
    DestroyAvatarWorkspace(workspace, m_Heap);
    human::DestroyAvatarConstant(constant, m_Heap);
    DestroyAvatarMemory(memory, m_Heap);
    DestroyAvatarInput(input, m_Heap);
}

TEST_F(ZezazorRecords, AClipSetHasZeroedRecordsAndFreesTheirIndexArrays)
{
    AnimationClipSet* set = CreateAnimationClipSet(2, m_Heap);
    ASSERT_EQ(2u, set->m_ClipCount);
    EXPECT_EQ(-1, set->m_Reserved);
    EXPECT_EQ(nullptr, set->m_Clips[1].m_Bindings.m_FloatIndex);
    // Taken from the fixture's heap because DestroyAnimationClipSet frees it through the allocator
    // it is given. Only one array of one record is filled, so the other binding pointers are null
    // when the set is destroyed.
    set->m_Clips[1].m_Bindings.m_FloatIndex = static_cast<int16_t*>(m_Heap.Allocate(8, 2));
    set->m_ValueConstant = CreateValueArrayConstant(kFloatType, 4, m_Heap);
    DestroyAnimationClipSet(set, m_Heap);
}

TEST_F(ZezazorRecords, SkeletonPosesBlendPerBone)
{
    skeleton::SkeletonPose* a = skeleton::CreateSkeletonPose(2, m_Heap);
    skeleton::SkeletonPose* b = skeleton::CreateSkeletonPose(2, m_Heap);
    skeleton::SkeletonPose* out = skeleton::CreateSkeletonPose(2, m_Heap);
    // With weight 0.25 the position becomes 0.25 * 4 = 1 and the scale 1 + 0.25 * (3 - 1) = 1.5.
    // Bone 0 stays untouched in both poses and has to blend to identity.
    b->m_X[1].t = math::float3(4, 0, 0);
    // The same rotation as (0, 0, 0.6, 0.8), but its dot product with a's identity is -0.8, so the
    // blend has to flip the sign first.
    b->m_X[1].q = math::float4(0, 0, -0.6f, -0.8f);
    b->m_X[1].s = math::float3(3, 3, 3);
    a->m_X[1].q = math::float4(0, 0, 0, 1);
    skeleton::SkeletonPoseBlend(*a, *b, 0.25f, *out);
    EXPECT_TRUE(out->m_X[0] == math::xform());
    EXPECT_TRUE(out->m_X[1].t == math::float3(1, 0, 0));
    EXPECT_TRUE(out->m_X[1].s == math::float3(1.5f, 1.5f, 1.5f));
    // After the flip z is 0.25 * 0.6 = 0.15 and w is 0.75 * 1 + 0.25 * 0.8 = 0.95. Dividing by the
    // length, about 0.962, gives z of about 0.156.
    const float expectedZ = 0.15f / std::sqrt(0.15f * 0.15f + 0.95f * 0.95f);
    EXPECT_FLOAT_EQ(expectedZ, out->m_X[1].q.z) << "the shorter arc: b's rotation negated";
    skeleton::SkeletonPoseSetIdentity(*out);
    EXPECT_TRUE(out->m_X[1] == math::xform());
    // The pose was just set to identity, so equality with b can only come from this copy.
    skeleton::CopySkeletonPose(*b, *out);
    EXPECT_TRUE(out->m_X[1] == b->m_X[1]);
    for (skeleton::SkeletonPose* pose : {a, b, out})
        skeleton::DestroySkeletonPose(pose, m_Heap);
}
