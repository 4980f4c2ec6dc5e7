/*
 * Carries one evaluation from the motion delta and the human pose to the moved avatar transform
 * and the avatar's local pose. ApplyFeetPivot corrects the delta in place and derives the
 * workspace's new root from it; AccumulateRootMotion then applies that corrected delta to the
 * avatar transform. PrepareIKGoals fills the goal pose and the human's skeleton poses, ApplyIK
 * solves them and stores the feet that SetFootGoal starts from at the next evaluation.
 * WriteHumanPoseToSkeletonPose maps the result onto the avatar's nodes, reusing the workspace's
 * global pose as a buffer.
 */
#include "Modules/Animation/zezazor/AvatarPasses.h"
#include <algorithm>
#include <cmath>
#include "Modules/Animation/zezazor/HumanIK.h"
#include "Modules/Animation/zezazor/HumanMeasure.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/HumanRetargeting.h"
#include "Modules/Animation/zezazor/HumanSetup.h"
#include "Modules/Animation/zezazor/HumanTwist.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace animation
{
namespace
{
using F = math::Float4Simd;
using X4 = skeleton::XForm4<F>;
using human::HumanPose;
using human::measure::ToFloat3;
using human::measure::ToFloat4;
using math::float3;
using math::float4;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

constexpr float kPi = 3.14159265358979f;

bool IsHumanoid(const AvatarEvaluationContext& context)
{
    return context.m_Constant->IsHuman();
}

// The motion delta with scale 1, its translation multiplied by k.
X4 MotionDelta(const RootMotionDelta& motion, float k)
{
    return {F::Load(motion.m_DeltaX.t) * F::Splat(k), F::Load(motion.m_DeltaX.q), F::Splat(1.0f)};
}

// Zeroes the weights and keeps the goal transforms and hints, so a later ApplyIK solves nothing
// until a weight is set again.
void ClearIKWeights(HumanPose& pose)
{
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// The speed a foot may move at: up to still it stands, above fast it may go twice as fast.
float AllowedFootSpeed(float allowed, float still, float fast)
{
    // Each limit belongs to the band below it: with 0.1 and 1, a speed of 0.1 gives 0 and 1 gives
    // 1, while 1.5 gives 3.
    if (allowed <= still)
        return 0.0f;
    return allowed > fast ? 2.0f * allowed : allowed;
}
}

float3 QuaternionToRotationVector(const float4& q)
{
    // Small values of either sign become +1e-6, which keeps the division finite. Outside that band
    // the quotient gives q and -q the same vector.
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float3(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w));
}

float4 RotationVectorToQuaternion(const float3& r)
{
    const auto halfTan = [](float a) {
        // The wrap keeps the half angle within a quarter turn of zero: 3π/2 becomes -π/2, whose
        // half has the tangent -1.
        const float wrapped = std::remainder(a, 2.0f * kPi);
        return std::tan(0.5f * wrapped);
    };
    return ToFloat4(math::Normalize(F::Set(halfTan(r.x), halfTan(r.y), halfTan(r.z), 1.0f)));
}

void ApplyFeetPivot(const AvatarEvaluationContext& context)
{
    if (!IsHumanoid(context))
        return;
    RootMotionDelta& motion = *context.m_Output->m_Motion;
    human::AvatarMemory& memory = *context.m_Memory;
    const X4 left = X4::Load(motion.m_LeftFootX);
    const X4 right = X4::Load(motion.m_RightFootX);
    X4 delta = MotionDelta(motion, 1.0f);
    if (!memory.m_FirstEvaluation)
    {
        // The delta brings this evaluation's feet into the space of the previous one, where
        // m_Pivot was stored. The old blend is still in use here because m_Pivot was made with it;
        // updating the blend first would read a change of blend as drift.
        const F movedLeft = skeleton::XFormMul(delta, left).t;
        const F movedRight = skeleton::XFormMul(delta, right).t;
        const F pivot = movedLeft + (movedRight - movedLeft) * F::Splat(memory.m_PivotFootBlend);
        const float3 drift = ToFloat3(F::Load(memory.m_Pivot) - pivot);
        // The y of the drift is dropped below, so a pivot that rises or sinks adds no height. With
        // drift (0.4, 9, -0.2), f = 1 and no turn, a delta of (0.1, 0, 0) becomes (0.5, 0, -0.2).
        const float f = context.m_Input->m_PivotCorrectionWeight * motion.m_HorizontalMotionWeight;
        delta.t = delta.t + math::Rotate(delta.q, delta.s * F::Set(f * drift.x, 0.0f, f * drift.z, 0.0f));
        float4 corrected = motion.m_DeltaX.t;
        delta.t.Store(corrected);
        // The store above fills all four components, so the w the delta came with is put back.
        corrected.w = motion.m_DeltaX.t.w;
        motion.m_DeltaX.t = corrected;
    }
    if (motion.m_DeltaTime != 0.0f)
    {
        const float vL = math::Length3(F::Load(motion.m_LeftFootVelocityX.t));
        const float vR = math::Length3(F::Load(motion.m_RightFootVelocityX.t));
        // The pivot leans towards the slower foot: blend 0 is the left foot, 1 the right. Speeds 3
        // and 1 with weight 0.5 give (0.75 - 0.5) * 0.5 + 0.5 = 0.625. Two standing feet would
        // divide 0 by 0 and take 0.5 instead.
        memory.m_PivotFootBlend = vL + vR > 0.0f ? (std::clamp(vL / (vL + vR), 0.0f, 1.0f) - 0.5f) * motion.m_HorizontalMotionWeight + 0.5f : 0.5f;
    }
    (left.t + (right.t - left.t) * F::Splat(memory.m_PivotFootBlend)).Store(memory.m_Pivot);
    // The record's delta stays unscaled; k goes into this copy alone, since AccumulateRootMotion
    // multiplies the record's translation by it again.
    const float k = context.m_Constant->m_Human->m_Scale;
    X4 scaled = delta;
    scaled.t = delta.t * F::Splat(k);
    skeleton::XFormMul(X4::Load(memory.m_AvatarX), scaled).Store(context.m_Workspace->m_NewRootX);
}

// Takes the delta as ApplyFeetPivot left it and so arrives at m_NewRootX. A second call for the
// same delta would move the avatar twice.
void AccumulateRootMotion(const AvatarEvaluationContext& context)
{
    if (!IsHumanoid(context))
        return;
    human::AvatarMemory& memory = *context.m_Memory;
    const X4 delta = MotionDelta(*context.m_Output->m_Motion, context.m_Constant->m_Human->m_Scale);
    skeleton::XFormMul(X4::Load(memory.m_AvatarX), delta).Store(memory.m_AvatarX);
}

void UpdateFirstEvaluation(human::AvatarMemory& memory, float deltaTime)
{
    if (deltaTime != 0.0f)
        memory.m_FirstEvaluation = false;
}

void PrepareIKGoals(const AvatarEvaluationContext& context, bool copyBaseIntoCurrent)
{
    if (!IsHumanoid(context))
        return;
    AvatarOutput& output = *context.m_Output;
    AvatarWorkspace& workspace = *context.m_Workspace;
    const xform root = context.m_Memory->m_AvatarX;
    HumanPose local;
    human::InitHumanPose(local);
    const HumanPose* base = nullptr;
    if (copyBaseIntoCurrent)
        human::CopyHumanPose(*output.m_HumanPose, *output.m_BaseHumanPose, false);
    else
    {
        human::CopyHumanPose(local, *output.m_BaseHumanPose, false);
        base = &local;
    }
    human::HumanPoseToSkeleton(*context.m_Constant->m_Human,
                               *output.m_HumanPose,
                               base,
                               root,
                               *output.m_GoalHumanPose,
                               *workspace.m_HumanLocalPose,
                               *workspace.m_HumanGlobalPose);
    // Comes before the foot goals, which SetFootGoal raises to weight 1; clearing afterwards would
    // switch them off.
    ClearIKWeights(*output.m_GoalHumanPose);
    if (context.m_Input->m_ComputeFootGoals)
    {
        SetFootGoal(1, context);
        SetFootGoal(0, context);
    }
}

void SetFootGoal(int32_t foot, const AvatarEvaluationContext& context)
{
    if (!IsHumanoid(context))
        return;
    const bool left = foot == 1;
    human::AvatarMemory& memory = *context.m_Memory;
    const RootMotionDelta& motion = *context.m_Output->m_Motion;
    const AvatarInput& input = *context.m_Input;
    const human::Human& human = *context.m_Constant->m_Human;
    xform& footX = left ? memory.m_LeftFootX : memory.m_RightFootX;
    human::HumanGoal& goal = context.m_Output->m_GoalHumanPose->m_GoalArray[left ? 0 : 1];

    const X4 avatar = X4::Load(memory.m_AvatarX);
    const X4 newRoot = X4::Load(context.m_Workspace->m_NewRootX);
    const F avatarInverse = math::Conjugate(avatar.q);
    // The root's own turn and travel are added to the foot's allowance, so feet can keep up with a
    // moving avatar. Both are zero once m_AvatarX has caught up with m_NewRootX.
    float4 rootTurn;
    math::QuatMul(avatarInverse, newRoot.q).Store(rootTurn);
    const float rootRotationChange = math::Length3(F::Load(QuaternionToRotationVector(rootTurn)));
    const float rootTranslationChange = math::Length3(math::Rotate(avatarInverse, newRoot.t - avatar.t));

    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    // A time step of 0 (a paused or stopped Animator) gives no speed: the previous foot is kept.
    const float dt = input.m_DeltaTime;
    if (input.m_StabilizeFeet && !memory.m_FirstEvaluation && dt > 0.0f)
    {
        X4 f = X4::Load(footX);
        const X4 g = X4::Load(goal.m_X);
        const F footInverse = math::Conjugate(f.q);
        // Kept in the foot's frame and shortened without changing direction. A goal 5 m away with
        // dt 1 needs v = 5; an allowance of 3 leaves 3/5 of the step, 3 m.
        F step = math::Rotate(footInverse, g.t - f.t);
        const float distance = math::Length3(step);
        if (distance > 0.0f)
        {
            const float v = distance / dt;
            const float footSpeed = left ? motion.m_LeftFootSpeedT : motion.m_RightFootSpeedT;
            const float allowed = AllowedFootSpeed(rootTranslationChange / dt + footSpeed, 0.1f, 1.0f);
            step = step * F::Splat(std::min(v, allowed) / v);
        }
        float4 turnQ;
        math::QuatMul(footInverse, g.q).Store(turnQ);
        float3 turn = QuaternionToRotationVector(turnQ);
        const float angle = math::Length3(F::Load(turn));
        F stepQ = F::Set(0.0f, 0.0f, 0.0f, 1.0f);
        if (angle > 0.0f)
        {
            const float w = angle / dt;
            const float footSpeed = left ? motion.m_LeftFootSpeedQ : motion.m_RightFootSpeedQ;
            // The limits are 10 and 100 degrees per second in radians.
            const float allowed = AllowedFootSpeed(rootRotationChange / dt + footSpeed, 0.17453292f, 1.7453293f);
            const float share = std::min(w, allowed) / w;
            turn = float3(turn.x * share, turn.y * share, turn.z * share);
            stepQ = F::Load(RotationVectorToQuaternion(turn));
        }
        // Translation first: the step is expressed in the frame of the old f.q, which the next
        // line replaces.
        f.t = f.t + math::Rotate(f.q, f.s * step);
        f.q = math::QuatMul(f.q, stepQ);
        f.Store(footX);
        goal.m_X = footX;
    }

    // The left goal goes towards negative x and the right towards positive x of the goal's own
    // frame.
    const float offset = (left ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing;
    const X4 g = X4::Load(goal.m_X);
    (g.t + avatar.s * math::Rotate(g.q, F::Set(offset, 0.0f, 0.0f, 0.0f))).Store(goal.m_X.t);
}

void ApplyIK(const AvatarEvaluationContext& context, bool computeHints)
{
    if (!IsHumanoid(context))
        return;
    const human::Human& human = *context.m_Constant->m_Human;
    HumanPose& goals = *context.m_Output->m_GoalHumanPose;
    AvatarWorkspace& workspace = *context.m_Workspace;
    const bool active = human::HasIKWeight(goals);
    workspace.m_HumanLocalPose->m_X[0] = goals.m_RootX;
    if (active || computeHints)
    {
        skeleton::ComputeSkeletonGlobalPose(*human.m_Skeleton, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
        // Hints are taken from the pose before the solve, so that they are ready in the goals the
        // solver receives.
        if (computeHints)
            for (int32_t g = 0; g < human::kGoalCount; ++g)
                goals.m_GoalArray[g].m_HintT = human::DefaultGoalHint(human, *workspace.m_HumanGlobalPose, g);
        if (active)
            human::SolveHumanIK(human, goals, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose, *workspace.m_HumanScratchPose);
    }
    // These are the goals, not the positions the limbs reached, and they are stored without a
    // solve too.
    context.m_Memory->m_LeftFootX = goals.m_GoalArray[0].m_X;
    context.m_Memory->m_RightFootX = goals.m_GoalArray[1].m_X;
    ClearIKWeights(goals);
}

void WriteHumanPoseToSkeletonPose(const AvatarEvaluationContext& context)
{
    if (!IsHumanoid(context))
        return;
    const human::AvatarConstant& avatar = *context.m_Constant;
    const human::Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    AvatarWorkspace& workspace = *context.m_Workspace;
    SkeletonPose& twisted = *workspace.m_HumanGlobalPose;
    SkeletonPose& pose = *context.m_Output->m_LocalPose;

    // The twist goes into a copy, so m_HumanLocalPose keeps the solved pose; whatever
    // m_HumanGlobalPose held is overwritten.
    skeleton::CopySkeletonPose(*workspace.m_HumanLocalPose, twisted);
    human::DistributeLimbTwist(human, twisted, *workspace.m_HumanScratchPose);

    // Has to be a real avatar node: it indexes the pose without the -1 test of the loop below.
    const int32_t hipsParent = avatar.m_HumanSkeletonIndexArray[0];
    // Avatar nodes without a human counterpart keep these values, apart from node 0.
    skeleton::CopySkeletonPose(*avatar.m_AvatarSkeletonPose, pose);
    pose.m_X[0] = context.m_Memory->m_AvatarX;

    // Node 1 of the human pose hangs from node 0, which stands for the avatar node of the human
    // root: re-express it under that node's transform under the avatar transform.
    const bool hasChild = humanSkeleton.m_Count > 1;
    if (hasChild)
        skeleton::ComputeSkeletonGlobalChain(humanSkeleton, twisted, twisted, 1, 1);
    skeleton::ComputeSkeletonGlobalChain(avatarSkeleton, pose, pose, hipsParent, 0);
    // Taken while pose is global along this chain; the next step turns the chain back to local.
    twisted.m_X[0] = pose.m_X[hipsParent];
    skeleton::ComputeSkeletonLocalChain(avatarSkeleton, pose, pose, hipsParent, 0);
    if (hasChild)
        skeleton::ComputeSkeletonLocalChain(humanSkeleton, twisted, twisted, 1, 1);
    // Now the local transform, so that entry 0 of the loop writes back what that node already
    // holds.
    twisted.m_X[0] = pose.m_X[hipsParent];

    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexArray.m_Count; ++i)
    {
        const int32_t index = avatar.m_HumanSkeletonIndexArray[i];
        if (index != -1)
            pose.m_X[index] = twisted.m_X[i];
    }
}
}
}
