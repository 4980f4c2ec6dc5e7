/*
 * Bends an avatar's pose toward its look-at target and its four hand and foot goals. SolveHumanIK
 * runs one solver over a local pose L and a global pose G: first the look-at through spine, neck,
 * head and eyes, then the goal positions, then the goal rotations. A step reads G and writes its
 * result back to L, and changing a bone leaves the globals below it stale, so chains are
 * recomputed from L between steps. On entry G must already match L, because the first look-at step
 * reads it directly. The pose S is touched only by the goal rotations.
 */
#include "Modules/Animation/zezazor/HumanIK.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanMeasure.h"
#include "Modules/Animation/zezazor/HumanTwist.h"
#include "Modules/Animation/zezazor/LimbSolvers.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace human
{
namespace
{
constexpr float kHintThreshold = 0.05f;
constexpr float kTwistThresholdDegrees = 0.05f;
constexpr float kDegreesToRadians = 0.017453292f;

template<typename F>
F Clamp01(F v)
{
    return Min(Max(v, F::Splat(0.0f)), F::Splat(1.0f));
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Returns the global rotation that turns the node so that a ray from origin along minus the
// R-rotated axis swings toward the target. The ray is cut at the target's distance, and both end
// points are taken relative to the node, because the node is the pivot even when origin lies
// elsewhere. The axis must have unit length.
template<typename F>
F LookAt(const xform& node, F origin, F R, F axis, F target, float w)
{
    const F nodePosition = measure::MaskXYZ(F::Load(node.t));
    const F toTarget = target - origin;
    const F looked = origin - math::Rotate(R, axis * F::Splat(math::Length3(toTarget))) - nodePosition;
    const F wanted = target - nodePosition;
    // A target or looked-at point on the node itself gives no direction to turn by.
    if (!(Dot3(looked, looked).X() * Dot3(wanted, wanted).X() > 1e-24f))
        return F::Load(math::kIdentityQuaternion);
    const F s = math::ShortestRotation(looked, wanted);
    // Scaling only x, y and z scales the tangent of the half angle, not the angle: a 90 degree
    // turn at w = 0.5 becomes 2 * atan(0.5), about 53 degrees. Weights 0 and 1 give exactly no
    // turn and the full turn.
    return math::Normalize(s * F::Set(w, w, w, 1.0f));
}

// Limits the turn from look to toTarget to (1 - c) * 180 degrees. Past the limit the turn does not
// stop there but eases back, and a target straight behind gives no turn at all. With c = 0.5 the
// limit is 90 degrees and D = 0.707; a 120 degree turn has W = 0.5, so t = 0.293 and the result is
// about 75 degrees.
template<typename F>
F ClampRotation(F look, F toTarget, float c)
{
    F C = math::ShortestRotation(look, toTarget);
    // A quaternion and its negation are the same rotation; a W of at least 0 makes the comparison
    // with D valid, and also means D is positive wherever it divides.
    if (C.W() < 0.0f)
        C = -C;
    F sine, cosine;
    math::SinCos(F::Splat((1.0f - c) * 180.0f * kDegreesToRadians * 0.5f), sine, cosine);
    const float D = cosine.X();
    if (D > C.W())
    {
        const float t = (D - C.W()) / D;
        C = measure::MaskXYZ(C) * F::Splat(1.0f - t) + F::Set(0.0f, 0.0f, 0.0f, D + (1.0f - D) * t);
    }
    return C;
}

// The look-at and goal steps over one avatar's poses.
template<typename F>
class HumanIKSolver
{
public:
    HumanIKSolver(const Human& human, SkeletonPose& L, SkeletonPose& G)
        : m_Human(human)
        , m_Skeleton(*human.m_Skeleton)
        , m_Nodes(human.m_HumanBoneIndex)
        , m_L(L)
        , m_G(G)
    {
    }

    void LookAtTarget(const HumanPose& pose)
    {
        // The four weights are packed as clamp, body, head and eyes. Each stage below is skipped
        // when its weight is 0.
        const F weights = Clamp01(F::Load(pose.m_LookAtWeight));
        const float clamp = weights.X(), body = weights.Y(), head = weights.Z(), eyes = weights.W();
        m_Target = measure::MaskXYZ(F::Load(pose.m_LookAtPosition));
        if (clamp > 0.0f)
        {
            const F origin = LookOrigin();
            // The head looks along minus y of its joint frame. Giving the vector the target's
            // distance means the clamp swings the target around the origin without moving it
            // nearer, and every later turn then uses that moved target.
            const F look = math::Rotate(HeadJoint(), F::Set(0.0f, -math::Length3(m_Target - origin), 0.0f, 0.0f));
            m_Target = origin + math::Rotate(ClampRotation(look, m_Target - origin, clamp), look);
        }
        const F up = F::Set(0.0f, 1.0f, 0.0f, 0.0f);
        if (body > 0.0f)
        {
            const bool chest = measure::IsMapped(m_Human, kChest);
            const bool upperChest = measure::IsMapped(m_Human, kUpperChest);
            // Bones above the spine correct what is left over, so the lower ones take half and the
            // topmost mapped one the full weight: body = 0.8 gives 0.4, 0.4 and 0.8. The upper
            // chest takes part only if the chest is mapped.
            TurnBodyBone(kSpine, chest ? 0.5f * body : body);
            if (chest)
            {
                // The spine's turn changed its own rotation only; the head's global transform has
                // to follow before the next bone aims with it.
                Chain(kHead, kSpine);
                TurnBodyBone(kChest, upperChest ? 0.5f * body : body);
                if (upperChest)
                {
                    Chain(kHead, kChest);
                    TurnBodyBone(kUpperChest, body);
                }
            }
        }
        if (head > 0.0f)
        {
            Chain(kHead, kSpine);
            if (measure::IsMapped(m_Human, kNeck))
                Turn(m_Nodes[kNeck], LookOrigin(), HeadJoint(), up, 0.5f * head);
            // Turning the head also moves the eyes' midpoint, so the aim is measured again on each
            // pass. For small angles head = 0.5 removes a quarter of the error per pass, leaving
            // about 0.75 * 0.75 * 0.75 = 0.42 of it.
            for (int i = 0; i < 3; ++i)
            {
                Turn(m_Nodes[kHead], LookOrigin(), HeadJoint(), up, head * head);
                Chain(kHead, kHead);
            }
        }
        if (eyes > 0.0f)
            for (int32_t eye : {kLeftEye, kRightEye})
                if (measure::IsMapped(m_Human, eye))
                {
                    Chain(eye, kSpine);
                    const int32_t node = m_Nodes[eye];
                    const F joint = measure::ToJoint<F>(m_Human, node, F::Load(m_G.m_X[node].q));
                    // An eye pivots about its own position and looks along plus x of its joint
                    // frame, hence the negative axis.
                    Turn(node, measure::MaskXYZ(F::Load(m_G.m_X[node].t)), joint, F::Set(-1.0f, 0.0f, 0.0f, 0.0f), eyes);
                }
    }

    // Pulls one limb to its goal position and then twists it toward its hint. The two weights are
    // independent, so a hint works without a position goal.
    void ReachGoalPosition(const HumanGoal& goal, int32_t g)
    {
        const int32_t top = m_Nodes[kHumanGoalBones[g][1]], middle = m_Nodes[kHumanGoalBones[g][2]], end = m_Nodes[kHumanGoalBones[g][3]];
        const float4 target = measure::ToFloat4(measure::MaskXYZ(F::Load(goal.m_X.t)));
        if (goal.m_WeightT > 0.0f)
        {
            const float w = Clamp01(goal.m_WeightT);
            Chain(kHumanGoalBones[g][3], kHips);
            const F endPosition = measure::MaskXYZ(F::Load(m_G.m_X[end].t));
            // The stretch aims only part of the way, while the two-bone solve gets the full target
            // and the weight itself. With w = 0.25 and the default stretch 0.05, the limb may
            // stretch by 0.0125 toward a point a quarter of the way to the goal.
            const float4 partial = measure::ToFloat4(endPosition + (F::Load(target) - endPosition) * F::Splat(w));
            const float stretch = w * (g < 2 ? m_Human.m_LegStretch : m_Human.m_ArmStretch);
            skeleton::StretchSkeletonLimb<F>(m_Skeleton, top, middle, end, partial, stretch, m_L, m_G);
            Chain(kHumanGoalBones[g][3], kHumanGoalBones[g][1]);
            skeleton::SolveSkeletonTwoBoneIK<F>(m_Skeleton, top, middle, end, target, m_L, m_G, w);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            Chain(kHumanGoalBones[g][3], kHumanGoalBones[g][1]);
            const float4 hint = measure::ToFloat4(measure::MaskXYZ(F::Load(goal.m_HintT)));
            skeleton::TwistSkeletonLimbToHint<F>(m_Skeleton, top, middle, end, hint, m_L, m_G, Clamp01(goal.m_HintWeightT), kHintThreshold);
        }
    }

    void ReachGoalRotation(const HumanGoal& goal, int32_t g, SkeletonPose& S)
    {
        // Written as a negated comparison so that a NaN weight also leaves the pose alone.
        if (!(goal.m_WeightR > 0.0f))
            return;
        Chain(kHumanGoalBones[g][3], kHips);
        const int32_t end = m_Nodes[kHumanGoalBones[g][3]];
        const F joint = measure::ToJoint<F>(m_Human, end, F::Load(m_G.m_X[end].q));
        F wanted = F::Load(goal.m_X.q);
        // Of the two quaternions for the wanted rotation, the one nearer the current joint is
        // blended; the other would take the long way round.
        if (Dot4(wanted, joint).X() < 0.0f)
            wanted = -wanted;
        const F r = math::Normalize(joint + (wanted - joint) * F::Splat(Clamp01(goal.m_WeightR)));
        SetGoalBoneRotation<F>(m_Human, measure::ToFloat4(measure::FromJoint<F>(m_Human, end, r)), g, m_L, m_G, S);
    }

private:
    void Chain(int32_t bone, int32_t stop) { skeleton::ComputeSkeletonGlobalChain<F>(m_Skeleton, m_L, m_G, m_Nodes[bone], m_Nodes[stop]); }

    F HeadJoint() const
    {
        const int32_t head = m_Nodes[kHead];
        return measure::ToJoint<F>(m_Human, head, F::Load(m_G.m_X[head].q));
    }

    // The eyes' midpoint (the eyes taken as children of the head) when both are mapped, else the
    // head's position.
    F LookOrigin() const
    {
        const xform& head = m_G.m_X[m_Nodes[kHead]];
        const F position = measure::MaskXYZ(F::Load(head.t));
        if (!measure::IsMapped(m_Human, kLeftEye) || !measure::IsMapped(m_Human, kRightEye))
            return position;
        // The eye offsets come from the reference pose, so animated eyes do not shift the origin.
        // With both eyes mapped, the human therefore needs a non-null reference pose.
        const SkeletonPose& reference = *m_Human.m_SkeletonPose;
        const F eyes = F::Load(reference.m_X[m_Nodes[kLeftEye]].t) + F::Load(reference.m_X[m_Nodes[kRightEye]].t);
        return position + math::Rotate(F::Load(head.q), measure::MaskXYZ(F::Load(head.s) * F::Splat(0.5f) * eyes));
    }

    // A body bone turns so that the head, from its own position, looks at the target.
    void TurnBodyBone(int32_t bone, float w)
    {
        const F head = measure::MaskXYZ(F::Load(m_G.m_X[m_Nodes[kHead]].t));
        Turn(m_Nodes[bone], head, HeadJoint(), F::Set(0.0f, 1.0f, 0.0f, 0.0f), w);
    }

    void Turn(int32_t node, F origin, F R, F axis, float w)
    {
        const F turn = LookAt(m_G.m_X[node], origin, R, axis, m_Target, w);
        // The turn is a global rotation, so it multiplies from the left; L then receives the
        // matching local rotation, without which the next Chain would undo the turn.
        math::Normalize(math::QuatMul(turn, F::Load(m_G.m_X[node].q))).Store(m_G.m_X[node].q);
        skeleton::ComputeSkeletonLocalRotationChain<F>(m_Skeleton, m_G, m_L, node, node);
    }

    const Human& m_Human;
    const Skeleton& m_Skeleton;
    const int32_t* m_Nodes;
    SkeletonPose& m_L;
    SkeletonPose& m_G;
    // Set at the start of LookAtTarget and not before, so Turn may run only from there.
    F m_Target;
};
}

// Tells whether any weight is above 0; negative and NaN weights count as none.
bool HasIKWeight(const HumanPose& pose)
{
    const float4& w = pose.m_LookAtWeight;
    bool any = w.x > 0.0f || w.y > 0.0f || w.z > 0.0f || w.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        any = any || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    return any;
}

template<typename F>
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& L, SkeletonPose& G, SkeletonPose& S)
{
    HumanIKSolver<F> solver(human, L, G);
    solver.LookAtTarget(pose);
    // Every goal position is solved before any goal rotation.
    for (int32_t g = 0; g < kGoalCount; ++g)
        solver.ReachGoalPosition(pose.m_GoalArray[g], g);
    for (int32_t g = 0; g < kGoalCount; ++g)
        solver.ReachGoalRotation(pose.m_GoalArray[g], g, S);
}

template<typename F>
float4 LookAtRotation(const xform& node, const float3& o, const float4& R, const float3& a, const float3& target, float w)
{
    return measure::ToFloat4(
        LookAt<F>(node, measure::MaskXYZ(F::Load(o)), F::Load(R), measure::MaskXYZ(F::Load(a)), measure::MaskXYZ(F::Load(target)), w));
}

template<typename F>
float4 ClampLookAtRotation(const float3& look, const float3& toTarget, float c)
{
    return measure::ToFloat4(ClampRotation<F>(measure::MaskXYZ(F::Load(look)), measure::MaskXYZ(F::Load(toTarget)), c));
}

// Q is a global rotation, made local by removing the parent's. G is const here, so the caller must
// have refreshed the parent's global rotation, and the goal bone's entry in G keeps its old value.
// The goal bone must have a parent node.
template<typename F>
void SetGoalBoneRotation(const Human& human, const float4& Q, int32_t goal, SkeletonPose& L, const SkeletonPose& G, SkeletonPose& S)
{
    const int32_t node = human.m_HumanBoneIndex[kHumanGoalBones[goal][0]];
    const F parent = F::Load(G.m_X[human.m_Skeleton->m_Node[node].m_ParentId].q);
    math::Normalize(math::QuatMul(math::Conjugate(parent), F::Load(Q))).Store(L.m_X[node].q);
    TransferEndTwist<F>(human, L, S, kHumanGoalBones[goal][2], kHumanGoalBones[goal][3], 1, kTwistThresholdDegrees);
}

// The templates are defined in this source file, so callers elsewhere can link only against the
// two float types instantiated here.
#define ZEZAZOR_HUMAN_IK_OPS(F)                                                                                                                      \
    template void SolveHumanIK<F>(const Human&, const HumanPose&, SkeletonPose&, SkeletonPose&, SkeletonPose&);                                      \
    template float4 LookAtRotation<F>(const xform&, const float3&, const float4&, const float3&, const float3&, float);                              \
    template float4 ClampLookAtRotation<F>(const float3&, const float3&, float);                                                                     \
    template void SetGoalBoneRotation<F>(const Human&, const float4&, int32_t, SkeletonPose&, const SkeletonPose&, SkeletonPose&);
ZEZAZOR_HUMAN_IK_OPS(math::Float4Simd)
ZEZAZOR_HUMAN_IK_OPS(math::Float4Scalar)
#undef ZEZAZOR_HUMAN_IK_OPS
}
}
