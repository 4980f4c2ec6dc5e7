// The avatar passes over the small T-pose humanoid: the feet pivot, root-motion accumulation,
// foot goals with stabilisation and spacing, the IK pass and the writing into the avatar pose.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/Animation/zezazor/AvatarPasses.h"
#include "Modules/Animation/zezazor/HumanoidTestSupport.h"
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"

using namespace zezazor;
using namespace zezazor::animation;
using namespace zezazor::human;
using humanoid_test::AxisAngleRotation;
using humanoid_test::Humanoid;
using posecore_test::CountingAllocator;
using posecore_test::Near3;

namespace
{
xform At(float x, float y, float z)
{
    xform result;
    result.t = float3(x, y, z);
    return result;
}

bool Finite(const xform& x)
{
    const float values[] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The records one Animator evaluates its avatar with, over the humanoid (avatar skeleton = the
// human skeleton, node i of one being node i of the other).
class ZezazorAvatarPasses : public testing::Test
{
protected:
    // Builds an avatar whose skeleton is the humanoid's own and wires up the records the context
    // points to. The four work poses and the bind pose are allocated here and freed in the
    // destructor.
    ZezazorAvatarPasses()
        : m_Humanoid(m_Allocator)
    {
        Skeleton& s = *m_Humanoid.m_Skeleton;
        m_Map.resize(s.m_Count);
        for (uint32_t i = 0; i < s.m_Count; ++i)
            m_Map[i] = static_cast<int32_t>(i);
        m_BindPose = skeleton::CreateSkeletonPose(s, m_Allocator);
        // m_Reference is converted from global to local transforms, since the avatar's stored pose
        // is read as local.
        skeleton::ComputeSkeletonLocalPose(s, *m_Humanoid.m_Reference, *m_BindPose);
        for (SkeletonPose*& pose : m_Poses)
        {
            pose = skeleton::CreateSkeletonPose(s, m_Allocator);
            skeleton::SkeletonPoseSetIdentity(*pose);
        }
        m_Avatar.m_AvatarSkeleton.Set(&s);
        // This field and m_DefaultPose share one pose, which is why the destructor frees
        // m_BindPose once.
        m_Avatar.m_AvatarSkeletonPose.Set(m_BindPose);
        m_Avatar.m_DefaultPose.Set(m_BindPose);
        m_Avatar.m_Human.Set(m_Humanoid.m_Human);
        m_Avatar.m_HumanSkeletonIndexArray.m_Count = s.m_Count;
        // Points into m_Map, so the vector must keep its size from here on. The reverse index
        // array is not filled because the passes read the forward one.
        m_Avatar.m_HumanSkeletonIndexArray.m_Data.Set(m_Map.data());
        for (HumanPose* pose : {&m_Current, &m_Base, &m_Goals})
            InitHumanPose(*pose);
        m_Workspace.m_HumanLocalPose = m_Poses[0];
        m_Workspace.m_HumanGlobalPose = m_Poses[1];
        m_Workspace.m_HumanScratchPose = m_Poses[2];
        m_Output.m_LocalPose = m_Poses[3];
        m_Output.m_Motion = &m_Motion;
        m_Output.m_HumanPose = &m_Current;
        m_Output.m_BaseHumanPose = &m_Base;
        m_Output.m_GoalHumanPose = &m_Goals;
        // Holds addresses of the members, so a test changes a member and the passes see it without
        // a new context.
        m_Context = {&m_Avatar, &m_Input, &m_Output, &m_Memory, &m_Workspace};
    }
    ~ZezazorAvatarPasses() override
    {
        for (SkeletonPose* pose : m_Poses)
            skeleton::DestroySkeletonPose(pose, m_Allocator);
        skeleton::DestroySkeletonPose(m_BindPose, m_Allocator);
    }

    // Stabilisation on, past the first evaluation, the root standing still.
    void Stabilising(float dt)
    {
        m_Input.m_StabilizeFeet = true;
        m_Input.m_DeltaTime = dt;
        m_Memory.m_FirstEvaluation = false;
        // With no distance between old and new root, the allowance comes from the foot speed
        // alone.
        m_Workspace.m_NewRootX = m_Memory.m_AvatarX;
    }

    // Declared first so that it is built before m_Humanoid, which takes it, and destroyed after
    // it.
    CountingAllocator m_Allocator;
    Humanoid m_Humanoid;
    std::vector<int32_t> m_Map;
    SkeletonPose* m_BindPose = nullptr;
    SkeletonPose* m_Poses[4] = {};
    AvatarConstant m_Avatar;
    AvatarInput m_Input;
    AvatarOutput m_Output;
    AvatarWorkspace m_Workspace;
    AvatarMemory m_Memory;
    RootMotionDelta m_Motion;
    HumanPose m_Current, m_Base, m_Goals;
    AvatarEvaluationContext m_Context;
};

// Compares a record with a byte copy taken at construction. It keeps a reference, so the record
// has to outlive it and be the very object the passes write. Pointers in a record are compared as
// addresses; what they point to is not covered.
template<typename T>
struct Snapshot
{
    explicit Snapshot(const T& value)
        : m_Value(value)
    {
        std::memcpy(m_Bytes, &value, sizeof(T));
    }
    bool Unchanged() const { return std::memcmp(m_Bytes, &m_Value, sizeof(T)) == 0; }
    const T& m_Value;
    unsigned char m_Bytes[sizeof(T)];
};
}

// The records hold values that an unguarded pass would change: a delta that would move the avatar,
// a foot speed with a non-zero time step that would shift the blend, and a goal weight that
// ApplyIK would clear.
TEST_F(ZezazorAvatarPasses, AGenericAvatarLeavesEveryRecordUnchanged)
{
    m_Avatar.m_Human.Set(nullptr);
    m_Memory.m_FirstEvaluation = false;
    m_Memory.m_AvatarX = At(1, 2, 3);
    m_Motion.m_DeltaX.t = float4(0.5f, 0, 0, 0);
    m_Motion.m_DeltaTime = 1.0f;
    m_Motion.m_LeftFootVelocityX.t = float3(1, 0, 0);
    m_Input.m_ComputeFootGoals = true;
    m_Goals.m_GoalArray[0].m_WeightT = 1.0f;
    const Snapshot<AvatarMemory> memory(m_Memory);
    const Snapshot<RootMotionDelta> motion(m_Motion);
    const Snapshot<HumanPose> goals(m_Goals), current(m_Current);
    const Snapshot<AvatarWorkspace> workspace(m_Workspace);
    // The output pose is reached through a pointer, so it is watched separately, at node 0, where
    // the avatar transform would be written.
    const Snapshot<xform> output(m_Output.m_LocalPose->m_X[0]);

    ApplyFeetPivot(m_Context);
    AccumulateRootMotion(m_Context);
    PrepareIKGoals(m_Context, true);
    SetFootGoal(1, m_Context);
    ApplyIK(m_Context, true);
    WriteHumanPoseToSkeletonPose(m_Context);

    EXPECT_TRUE(memory.Unchanged());
    EXPECT_TRUE(motion.Unchanged());
    EXPECT_TRUE(goals.Unchanged());
    EXPECT_TRUE(current.Unchanged());
    EXPECT_TRUE(workspace.Unchanged());
    EXPECT_TRUE(output.Unchanged());
}

// m_FirstEvaluation is still true, so the delta stays uncorrected while blend and pivot are
// updated all the same.
TEST_F(ZezazorAvatarPasses, ThePivotBlendFollowsTheFasterFootAndIsHalfWhenBothStand)
{
    struct Case
    {
        float left, right, factor, blend;
    };
    // No speed takes the fallback 0.5 whatever the factor. Speeds 3 and 1 give a share of 0.75,
    // whose distance from 0.5 is halved to reach 0.625. A still left foot gives 0, which puts the
    // pivot on that foot.
    const Case cases[] = {
        {0, 0, 0.8f, 0.5f},
        {0, 0, 0.0f, 0.5f},
        {3, 1, 0.5f, 0.625f},
        {0, 2, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A start value that no case expects, so a blend that was not updated fails.
        m_Memory.m_PivotFootBlend = 0.2f;
        m_Motion.m_DeltaTime = 1.0f;
        m_Motion.m_HorizontalMotionWeight = c.factor;
        // The two velocities use different axes, as their length counts and not their direction.
        m_Motion.m_LeftFootVelocityX.t = float3(0, 0, c.left);
        m_Motion.m_RightFootVelocityX.t = float3(c.right, 0, 0);
        m_Motion.m_LeftFootX = At(-1, 0, 0);
        m_Motion.m_RightFootX = At(1, 0, 0);
        ApplyFeetPivot(m_Context);
        EXPECT_FLOAT_EQ(m_Memory.m_PivotFootBlend, c.blend) << c.left << " " << c.right << " " << c.factor;
        // The feet stand at x = -1 and 1, so a blend of 0.625 puts the pivot at 0.25.
        EXPECT_FLOAT_EQ(m_Memory.m_Pivot.x, -1.0f + 2.0f * c.blend);
    }
    // The speeds of the last case are still set and would give 0 if the blend were computed.
    m_Motion.m_DeltaTime = 0.0f;
    m_Memory.m_PivotFootBlend = 0.3f;
    ApplyFeetPivot(m_Context);
    EXPECT_FLOAT_EQ(m_Memory.m_PivotFootBlend, 0.3f) << "a zero leading float keeps the blend";
}

// The pivot drifted by (0.4, 9, -0.2) between the frames: a full correction moves the delta by
// the horizontal part only, and the new root is the avatar times the scaled corrected delta.
TEST_F(ZezazorAvatarPasses, ThePivotCorrectionMovesTheDeltaHorizontally)
{
    m_Memory.m_FirstEvaluation = false;
    m_Memory.m_PivotFootBlend = 0.5f;
    m_Memory.m_Pivot = float3(0.4f, 9.0f, -0.2f);
    // The expected values need this times the default m_PivotCorrectionWeight to be 1.
    m_Motion.m_HorizontalMotionWeight = 1.0f;
    m_Motion.m_DeltaX.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    // Both feet share one point, which takes the blend out of the result.
    m_Motion.m_LeftFootX = At(-0.1f, 0, 0);
    m_Motion.m_RightFootX = At(-0.1f, 0, 0);
    m_Memory.m_AvatarX = At(0, 0, 5);
    ApplyFeetPivot(m_Context);
    // Moved feet at (0, 0, 0): the delta becomes (0.1 + 0.4, 0, -0.2).
    EXPECT_FLOAT_EQ(m_Motion.m_DeltaX.t.x, 0.5f);
    EXPECT_FLOAT_EQ(m_Motion.m_DeltaX.t.y, 0.0f);
    EXPECT_FLOAT_EQ(m_Motion.m_DeltaX.t.z, -0.2f);
    const float k = m_Humanoid.m_Human->m_Scale;
    EXPECT_TRUE(Near3(m_Workspace.m_NewRootX.t, float3(0.5f * k, 0, 5 - 0.2f * k), 8));
    EXPECT_TRUE(Near3(m_Memory.m_Pivot, float3(-0.1f, 0, 0), 0)) << "the pivot of the unmoved feet";

    // The corrected delta was written back to m_Motion, so applying it to the avatar lands on the
    // new root.
    AccumulateRootMotion(m_Context);
    EXPECT_TRUE(Near3(m_Memory.m_AvatarX.t, m_Workspace.m_NewRootX.t, 8));
}

// The flag holds back pivot correction and stabilisation, which need values of an earlier
// evaluation; a paused start must not release them.
TEST_F(ZezazorAvatarPasses, OnlyANonZeroStepEndsTheFirstEvaluation)
{
    UpdateFirstEvaluation(m_Memory, 0.0f);
    EXPECT_TRUE(m_Memory.m_FirstEvaluation);
    UpdateFirstEvaluation(m_Memory, 0.02f);
    EXPECT_FALSE(m_Memory.m_FirstEvaluation);
}

// The goal is 5 m ahead of the previous foot, one second later, the root still: the foot may
// move at its allowed speed, none up to 0.1 m/s, twice the speed above 1 m/s.
TEST_F(ZezazorAvatarPasses, StabilisedFeetMoveAtMostAtTheirAllowedSpeed)
{
    struct Case
    {
        float footSpeed, moved;
    };
    // A 5 m step in one second needs a speed of 5. For 1.5 the allowance is 3, which moves the
    // foot 3/5 of the way. 1.0 is not above the fast limit and is not doubled; 0.1 is not above
    // the still limit and gives 0.
    const Case cases[] = {{1.5f, 3.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.05f, 0.0f}, {0.1f, 0.0f}};
    for (const Case& c : cases)
    {
        Stabilising(1.0f);
        // Foot and goal are set anew for each case, since the call writes the moved foot to both.
        m_Memory.m_LeftFootX = At(0, 0, 0);
        m_Motion.m_LeftFootSpeedT = c.footSpeed;
        m_Goals.m_GoalArray[0].m_X = At(5, 0, 0);
        SetFootGoal(1, m_Context);
        EXPECT_TRUE(Near3(m_Memory.m_LeftFootX.t, float3(c.moved, 0, 0), 8)) << c.footSpeed;
        EXPECT_TRUE(Near3(m_Goals.m_GoalArray[0].m_X.t, float3(c.moved, 0, 0), 8)) << c.footSpeed;
        EXPECT_EQ(m_Goals.m_GoalArray[0].m_WeightT, 1.0f);
        EXPECT_EQ(m_Goals.m_GoalArray[0].m_WeightR, 1.0f);
    }
}

TEST_F(ZezazorAvatarPasses, StabilisedFeetTurnAtMostAtTheirAllowedAngularSpeed)
{
    Stabilising(1.0f);
    m_Memory.m_RightFootX = xform();
    // Lies between the two angular limits, so it is neither stopped nor doubled: of the 1 rad
    // asked for in one second, a share of 0.3 is taken.
    m_Motion.m_RightFootSpeedQ = 0.3f;
    m_Goals.m_GoalArray[1].m_X.q = AxisAngleRotation(float3(0, 1, 0), 1.0f);
    SetFootGoal(0, m_Context);
    const float4 expected = AxisAngleRotation(float3(0, 1, 0), 0.3f);
    EXPECT_TRUE(posecore_test::Near(m_Memory.m_RightFootX.q, expected, 16));
}

// A paused Animator (time step 0) keeps the previous feet and the goal it was given.
TEST_F(ZezazorAvatarPasses, AZeroTimeStepSkipsTheStabilisation)
{
    // The settings ask for stabilisation in all but dt: without the dt > 0 test, the speed 5 / 0
    // would not be finite.
    Stabilising(0.0f);
    m_Memory.m_LeftFootX = At(0, 0, 0);
    m_Motion.m_LeftFootSpeedT = 1.5f;
    m_Goals.m_GoalArray[0].m_X = At(5, 0, 0);
    m_Goals.m_GoalArray[0].m_X.q = AxisAngleRotation(float3(0, 1, 0), 0.5f);
    SetFootGoal(1, m_Context);
    EXPECT_TRUE(Finite(m_Memory.m_LeftFootX));
    EXPECT_TRUE(Finite(m_Goals.m_GoalArray[0].m_X));
    EXPECT_TRUE(Near3(m_Memory.m_LeftFootX.t, float3(0, 0, 0), 0));
    EXPECT_TRUE(Near3(m_Goals.m_GoalArray[0].m_X.t, float3(5, 0, 0), 0));
}

// The goals turned a quarter about y, so their x axis points along -z.
TEST_F(ZezazorAvatarPasses, FootGoalsAreSpacedAlongTheirOwnXAxis)
{
    Human& human = *m_Humanoid.m_Human;
    human.m_FeetSpacing = 0.1f;
    const float offset = 0.1f * human.m_Scale;
    const float4 turn = AxisAngleRotation(float3(0, 1, 0), 1.5707964f);
    for (HumanGoal& goal : m_Goals.m_GoalArray)
    {
        goal.m_X = At(1, 0, 1);
        goal.m_X.q = turn;
    }
    SetFootGoal(1, m_Context);
    SetFootGoal(0, m_Context);
    // The left offset is negative along x; with x turned to -z it becomes +z, hence 1 + offset for
    // the left goal and 1 - offset for the right. Stabilisation stays out of play, as the first
    // evaluation has not ended.
    EXPECT_TRUE(Near3(m_Goals.m_GoalArray[0].m_X.t, float3(1, 0, 1 + offset), 16));
    EXPECT_TRUE(Near3(m_Goals.m_GoalArray[1].m_X.t, float3(1, 0, 1 - offset), 16));
}

TEST_F(ZezazorAvatarPasses, IKWithoutAWeightCopiesTheGoalsAndSolvesNothing)
{
    m_Goals.m_GoalArray[0].m_X = At(1, 0, 0);
    m_Goals.m_GoalArray[1].m_X = At(2, 0, 0);
    m_Goals.m_RootX = At(0, 1, 0);
    // Marks in the global and local poses: a change in either would show that a global pose was
    // computed or a solve ran without a weight or a hint request.
    m_Workspace.m_HumanGlobalPose->m_X[3] = At(7, 7, 7);
    m_Workspace.m_HumanLocalPose->m_X[3] = At(6, 6, 6);
    ApplyIK(m_Context, false);
    EXPECT_TRUE(Near3(m_Memory.m_LeftFootX.t, float3(1, 0, 0), 0));
    EXPECT_TRUE(Near3(m_Memory.m_RightFootX.t, float3(2, 0, 0), 0));
    EXPECT_TRUE(Near3(m_Workspace.m_HumanLocalPose->m_X[0].t, float3(0, 1, 0), 0));
    EXPECT_TRUE(Near3(m_Workspace.m_HumanGlobalPose->m_X[3].t, float3(7, 7, 7), 0)) << "no global pose was computed";
    EXPECT_TRUE(Near3(m_Workspace.m_HumanLocalPose->m_X[3].t, float3(6, 6, 6), 0)) << "nothing was solved";
}

// The goal pose of the standing humanoid, the left foot goal raised 10 cm and moved 5 cm
// forward at full weight: after the pass the left foot stands on it and the weights are clear.
TEST_F(ZezazorAvatarPasses, IKWithAWeightSolvesThePoseOntoTheGoal)
{
    // Fills the human local pose, from which the foot's starting position is taken, and clears the
    // weights, so it has to run before the goal is set.
    PrepareIKGoals(m_Context, false);
    const int32_t foot = m_Humanoid.Node(kLeftFoot);
    skeleton::ComputeSkeletonGlobalPose(*m_Humanoid.m_Skeleton, *m_Workspace.m_HumanLocalPose, *m_Workspace.m_HumanGlobalPose);
    const float3 start = m_Workspace.m_HumanGlobalPose->m_X[foot].t;
    HumanGoal& goal = m_Goals.m_GoalArray[0];
    goal.m_X.t = float3(start.x, start.y + 0.1f, start.z + 0.05f);
    goal.m_WeightT = 1.0f;
    ApplyIK(m_Context, true);
    skeleton::ComputeSkeletonGlobalPose(*m_Humanoid.m_Skeleton, *m_Workspace.m_HumanLocalPose, *m_Workspace.m_HumanGlobalPose);
    const float3 reached = m_Workspace.m_HumanGlobalPose->m_X[foot].t;
    EXPECT_NEAR(reached.x, goal.m_X.t.x, 2e-3f);
    EXPECT_NEAR(reached.y, goal.m_X.t.y, 2e-3f);
    EXPECT_NEAR(reached.z, goal.m_X.t.z, 2e-3f);
    EXPECT_EQ(goal.m_WeightT, 0.0f);
    // The memory takes the goal itself, hence the tolerance of 0, while the solved limb gets 2 mm.
    EXPECT_TRUE(Near3(m_Memory.m_LeftFootX.t, goal.m_X.t, 0));
}

// The human root node's transform A and the hips' local B: written under the avatar transform,
// the hips keep the global A × B, and the avatar root holds the avatar transform.
TEST_F(ZezazorAvatarPasses, TheHumanPoseIsWrittenUnderTheAvatarTransform)
{
    const int32_t hips = m_Humanoid.Node(kHips);
    SkeletonPose& local = *m_Workspace.m_HumanLocalPose;
    local.m_X[0] = At(0, 0.2f, 1.0f);
    local.m_X[0].q = AxisAngleRotation(float3(0, 1, 0), 0.5f);
    local.m_X[hips] = At(0.1f, 0.9f, 0);
    m_Memory.m_AvatarX = At(3, 0, 0);
    WriteHumanPoseToSkeletonPose(m_Context);
    SkeletonPose& written = *m_Output.m_LocalPose;
    EXPECT_TRUE(Near3(written.m_X[0].t, float3(3, 0, 0), 0));
    SkeletonPose& global = *m_Workspace.m_HumanScratchPose;
    skeleton::ComputeSkeletonGlobalPose(*m_Humanoid.m_Skeleton, written, global);
    // A's turn of 0.5 rad about y takes B's x of 0.1 to (0.1 cos 0.5, 0, -0.1 sin 0.5); adding A
    // and B's height gives y = 0.2 + 0.9 and z = 1 - 0.1 sin 0.5. The avatar's x of 3 does not
    // appear, since the hips' local transform makes up for it.
    const float3 rotated(0.1f * std::cos(0.5f), 1.1f, 1.0f - 0.1f * std::sin(0.5f));
    EXPECT_TRUE(Near3(global.m_X[hips].t, rotated, 32));
}
