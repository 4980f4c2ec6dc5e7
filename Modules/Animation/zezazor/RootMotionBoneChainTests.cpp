#include <gtest/gtest.h>
#include <vector>
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/RootMotionBoneChain.h"

using namespace zezazor;
using namespace zezazor::animation;
using namespace posecore_test;
using human::AvatarConstant;

namespace
{
const float3 kUntouched(99.0f, 99.0f, 99.0f);

xform At(float x, float y, float z)
{
    xform result;
    result.t = float3(x, y, z);
    return result;
}

// A generic avatar whose skeleton is the chain 0 <- 1 <- ... <- count-1, its root-motion chain the
// same nodes (index array = identity), the bone the last node; the bind pose and the default pose
// are set by each test. The value array has one position and one scale column entry per node,
// filled with kUntouched, and identity rotations.
class ZezazorRootMotionBone : public testing::Test
{
protected:
    ~ZezazorRootMotionBone() override
    {
        for (SkeletonPose* pose : m_Poses)
            skeleton::DestroySkeletonPose(pose, m_Allocator);
        if (m_Chain)
            skeleton::DestroySkeleton(m_Chain, m_Allocator);
    }

    void Build(std::initializer_list<int32_t> parents)
    {
        m_Chain = MakeSkeleton(parents, false, m_Allocator);
        const uint32_t count = m_Chain->m_Count;
        m_BindPose = NewPose();
        m_DefaultPose = NewPose();
        m_Local = NewPose();
        m_Global = NewPose();
        m_Map.resize(count);
        m_Bindings.resize(count);
        m_Positions.assign(count, kUntouched);
        m_Rotations.assign(count, math::kIdentityQuaternion);
        m_Scales.assign(count, kUntouched);
        for (uint32_t i = 0; i < count; ++i)
        {
            m_Map[i] = static_cast<int32_t>(i);
            m_Bindings[i] = {static_cast<int32_t>(i), static_cast<int32_t>(i), static_cast<int32_t>(i)};
        }
        m_Avatar.m_AvatarSkeleton.Set(m_Chain);
        m_Avatar.m_AvatarSkeletonPose.Set(m_BindPose);
        m_Avatar.m_DefaultPose.Set(m_DefaultPose);
        m_Avatar.m_RootMotionSkeleton.Set(m_Chain);
        m_Avatar.m_RootMotionSkeletonIndexArray.m_Count = count;
        m_Avatar.m_RootMotionSkeletonIndexArray.m_Data.Set(m_Map.data());
        m_Avatar.m_RootMotionBoneIndex = static_cast<int32_t>(count) - 1;
        Link(m_Values.m_PositionValues, m_Positions);
        Link(m_Values.m_QuaternionValues, m_Rotations);
        Link(m_Values.m_ScaleValues, m_Scales);
    }

    void Rebase(const xform& root) { RebaseRootMotionBone(m_Avatar, m_Bindings.data(), root, m_Values, *m_Local, *m_Global); }

    SkeletonPose* NewPose()
    {
        m_Poses.push_back(skeleton::CreateSkeletonPose(*m_Chain, m_Allocator));
        skeleton::SkeletonPoseSetIdentity(*m_Poses.back());
        return m_Poses.back();
    }
    template<typename T>
    static void Link(BlobArray<T>& array, std::vector<T>& elements)
    {
        array.m_Count = static_cast<uint32_t>(elements.size());
        array.m_Data.Set(elements.data());
    }

    CountingAllocator m_Allocator;
    std::vector<SkeletonPose*> m_Poses;
    Skeleton* m_Chain = nullptr;
    SkeletonPose* m_BindPose = nullptr;
    SkeletonPose* m_DefaultPose = nullptr;
    SkeletonPose* m_Local = nullptr;
    SkeletonPose* m_Global = nullptr;
    std::vector<int32_t> m_Map;
    std::vector<TransformBindings> m_Bindings;
    std::vector<float3> m_Positions;
    std::vector<float4> m_Rotations;
    std::vector<float3> m_Scales;
    ValueArray m_Values;
    AvatarConstant m_Avatar;
};
}

TEST_F(ZezazorRootMotionBone, AChainOfTheRootAloneWritesNothing)
{
    Build({-1});
    Rebase(At(3, 0, 0));
    EXPECT_TRUE(Near3(m_Positions[0], kUntouched, 0));
    EXPECT_TRUE(Near3(m_Scales[0], kUntouched, 0));
}

// Old root at (1, 0, 0) (the caller's local pose holds it), bone local (0, 2, 0), so global
// (1, 2, 0); with the root moved to (3, 0, 0) the bone's local is (3, 0, 0)^-1 × (1, 2, 0).
TEST_F(ZezazorRootMotionBone, ARootAndBoneGivesTheBoneTheInverseNewRootTimesItsOldGlobal)
{
    Build({-1, 0});
    m_Local->m_X[0] = At(1, 0, 0);
    m_Positions[1] = float3(0, 2, 0);
    m_Scales[1] = float3(1, 1, 1);
    Rebase(At(3, 0, 0));
    EXPECT_TRUE(Near3(m_Positions[1], float3(-2, 2, 0), 4));
    EXPECT_TRUE(Near3(m_Scales[1], float3(1, 1, 1), 4));
    EXPECT_TRUE(Near3(m_Positions[0], kUntouched, 0)) << "the root is not part of the written chain";
    EXPECT_TRUE(NearXForm(m_Local->m_X[0], xform(), 0)) << "the root ends as the identity";
}

// Root -> middle -> bone. The middle node's value (0, 1, 0) is replaced by its default pose
// (0, 0, 5); the bone (1, 0, 0) had the global (1, 1, 0), the new root at (2, 0, 0) puts the
// middle at (2, 0, 5), so the bone's local becomes (-1, 1, -5).
TEST_F(ZezazorRootMotionBone, MiddleNodesReturnToTheDefaultPoseAndTheBoneKeepsItsPlace)
{
    Build({-1, 0, 1});
    m_Positions[1] = float3(0, 1, 0);
    m_Positions[2] = float3(1, 0, 0);
    m_Scales[1] = m_Scales[2] = float3(1, 1, 1);
    m_DefaultPose->m_X[1] = At(0, 0, 5);
    Rebase(At(2, 0, 0));
    EXPECT_TRUE(Near3(m_Positions[1], float3(0, 0, 5), 4));
    EXPECT_TRUE(Near3(m_Positions[2], float3(-1, 1, -5), 4));
}

// The middle node's scale and the bone's position are unbound: both come from the bind pose and
// neither entry is written back.
TEST_F(ZezazorRootMotionBone, UnboundComponentsComeFromTheBindPoseAndAreNeverWritten)
{
    Build({-1, 0, 1});
    m_Bindings[1].m_ScaleIndex = -1;
    m_Bindings[2].m_PositionIndex = -1;
    m_BindPose->m_X[1].s = float3(2, 2, 2);
    m_BindPose->m_X[2].t = float3(1, 0, 0);
    m_Positions[1] = float3(0, 1, 0);
    m_Scales[2] = float3(1, 1, 1);
    // Old globals: middle (0, 1, 0) scale 2, bone (2, 1, 0). New root (0, 0, 3), middle back to
    // its default (identity), so the bone's local is (2, 1, -3), which has no position entry.
    Rebase(At(0, 0, 3));
    EXPECT_TRUE(Near3(m_Positions[1], float3(0, 0, 0), 4));
    EXPECT_TRUE(Near3(m_Scales[1], kUntouched, 0));
    EXPECT_TRUE(Near3(m_Positions[2], kUntouched, 0));
    EXPECT_TRUE(Near3(m_Local->m_X[2].t, float3(2, 1, -3), 4));
    EXPECT_TRUE(Near3(m_Scales[2], float3(2, 2, 2), 4)) << "the bone keeps its global scale under the unscaled middle";
}

TEST_F(ZezazorRootMotionBone, WholePoseCopySkipsUnboundComponents)
{
    Build({-1, 0});
    m_Bindings[0].m_RotationIndex = -1;
    m_Bindings[1] = {-1, -1, 1};
    m_Local->m_X[0] = At(4, 5, 6);
    m_Local->m_X[1].s = float3(7, 8, 9);
    m_Rotations[0] = float4(0, 0, 1, 0);
    ValueArrayFromSkeletonPose(2, *m_Local, m_Bindings.data(), m_Values);
    EXPECT_TRUE(Near3(m_Positions[0], float3(4, 5, 6), 0));
    EXPECT_TRUE(Near(m_Rotations[0], float4(0, 0, 1, 0), 0));
    EXPECT_TRUE(Near3(m_Positions[1], kUntouched, 0));
    EXPECT_TRUE(Near3(m_Scales[1], float3(7, 8, 9), 0));
}
