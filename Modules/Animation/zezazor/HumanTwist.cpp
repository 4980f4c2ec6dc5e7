/*
 * Changes how much a limb bone turns about its own length without turning the bone below it. Both
 * public operations follow one pattern: a ChildRotationKeeper records the child's rotation, the
 * bone's local rotation is rewritten and aligned to its former direction, and the keeper rewrites
 * the child's local rotation to compensate. L carries the result and S only scratch rotations,
 * which must stay untouched by others while a keeper is in use.
 */
#include "Modules/Animation/zezazor/HumanTwist.h"
#include <cmath>
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanMeasure.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace human
{
namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kSmallW = 0.000001f;

// The child's rotation relative to the bone's parent, measured before the bone's local rotation
// changes and restored after it, so that the child's global rotation stays.
template<typename F>
class ChildRotationKeeper
{
public:
    // Must be constructed before the bone's rotation in L changes. With the parent's rotation set
    // to identity, the chain from node to child needs no global pose.
    ChildRotationKeeper(const Skeleton& skeleton, const SkeletonPose& L, SkeletonPose& S, int32_t node, int32_t child)
        : m_Skeleton(skeleton)
        , m_S(S)
        , m_Node(node)
        , m_Child(child)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent >= 0)
            m_S.m_X[parent].q = math::kIdentityQuaternion;
        skeleton::ComputeSkeletonGlobalRotationChain<F>(skeleton, L, m_S, child, node);
        m_Kept = m_S.m_X[child].q;
    }
    void Restore(SkeletonPose& L)
    {
        // Recomputes the chain with the changed bone, so that the child's parent is current in S
        // before the child is converted back to local. m_Kept is not altered, so one keeper can
        // restore after several changes.
        skeleton::ComputeSkeletonGlobalRotationChain<F>(m_Skeleton, L, m_S, m_Child, m_Node);
        m_S.m_X[m_Child].q = m_Kept;
        skeleton::ComputeSkeletonLocalRotationChain<F>(m_Skeleton, m_S, L, m_Child, m_Child);
    }

private:
    const Skeleton& m_Skeleton;
    SkeletonPose& m_S;
    int32_t m_Node;
    int32_t m_Child;
    float4 m_Kept;
};
}

template<typename F>
void ScaleBoneTwist(const Human& human, SkeletonPose& L, SkeletonPose& S, int32_t bone, int32_t child, float share)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t n = human.m_HumanBoneIndex[bone];
    ChildRotationKeeper<F> keeper(skeleton, L, S, n, human.m_HumanBoneIndex[child]);
    // Copied now because SetSkeletonNodeDoF overwrites the rotation that the alignment needs as
    // its reference.
    const float4 before = L.m_X[n].q;
    float4 values = skeleton::GetSkeletonNodeDoF<F>(skeleton, L, n);
    // With share 0.5 a twist value of 0.6 becomes 0.3; the rest shows up in the child's local
    // rotation once the keeper restores it. A share of 1 leaves the twist value unchanged.
    values.x *= share;
    skeleton::SetSkeletonNodeDoF<F>(skeleton, L, &values, n);
    skeleton::AlignSkeletonNodeRotation<F>(skeleton, &before, &L.m_X[n].q, n);
    keeper.Restore(L);
}

template<typename F>
void DistributeLimbTwist(const Human& human, SkeletonPose& L, SkeletonPose& S)
{
    const struct
    {
        int32_t bone, child;
        float share;
    } steps[8] = {
        {kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},
        {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},
        {kRightLowerArm, kRightHand, human.m_ForeArmTwist},
        {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},
        {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, human.m_LegTwist},
        {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist},
    };
    // Lower segments go first so that each share applies to the segment's own twist. If the upper
    // arm went first, the twist it gives up would enter the forearm's local rotation and be scaled
    // again there. All the bones named must be mapped.
    for (const auto& step : steps)
        ScaleBoneTwist<F>(human, L, S, step.bone, step.child, step.share);
}

template<typename F>
void TransferEndTwist(const Human& human, SkeletonPose& L, SkeletonPose& S, int32_t middle, int32_t end, int32_t passes, float threshold)
{
    if (passes < 1)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t m = human.m_HumanBoneIndex[middle];
    const int32_t n = human.m_HumanBoneIndex[end];
    const skeleton::Axes& middleAxes = measure::NodeAxes(human, m);
    const skeleton::Axes& endAxes = measure::NodeAxes(human, n);
    const F pre = F::Load(middleAxes.m_PreQ);
    const F post = F::Load(middleAxes.m_PostQ);
    ChildRotationKeeper<F> keeper(skeleton, L, S, m, n);
    // The end's local rotation at zero degrees of freedom.
    const F zero = math::Normalize(math::QuatMul(F::Load(endAxes.m_PreQ), math::Conjugate(F::Load(endAxes.m_PostQ))));
    float previous = 0.0f;
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // The end's turn away from its zero rotation, in the middle bone's joint frame.
        const F away = math::QuatMul(F::Load(L.m_X[n].q), math::Conjugate(zero));
        const F r = math::Normalize(math::QuatMul(math::QuatMul(math::Conjugate(post), away), post));
        // Keeps the division defined at a half turn: w = 0 with x = 1 gives an angle just under
        // 180 degrees.
        const float w = std::fabs(r.W()) < kSmallW ? kSmallW : r.W();
        // Twist about x from the ratio x / w, which is the same for a quaternion and its negative.
        // For x = 0.2588 and w = 0.9659 this is 30 degrees.
        const float twist = 2.0f * std::atan(r.X() / w);
        const float degrees = std::fabs(twist) * kRadiansToDegrees;
        // The test comes before any change, so on leaving, L holds the complete result of the last
        // pass.
        if (degrees < threshold || (pass >= 2 && degrees > previous))
            break;
        previous = degrees;

        const float4 before = L.m_X[m].q;
        F s, c;
        // A quaternion holds half the angle, so a 30 degree twist uses the sine and cosine of 15.
        math::SinCos(F::Splat(0.5f * twist), s, c);
        const F turn = F::Set(s.X(), 0.0f, 0.0f, c.X());
        const F joint = math::Normalize(math::QuatMul(math::QuatMul(math::Conjugate(pre), F::Load(before)), post));
        // Multiplying turn in after joint applies it in the bone's own joint frame, about its
        // length; pre and post convert back to the local rotation.
        math::Normalize(math::QuatMul(math::QuatMul(math::QuatMul(pre, joint), turn), math::Conjugate(post))).Store(L.m_X[m].q);
        skeleton::AlignSkeletonNodeRotation<F>(skeleton, &before, &L.m_X[m].q, m);
        // Rewrites the end's local rotation, so the next pass measures only the twist that is
        // left.
        keeper.Restore(L);
    }
}

#define ZEZAZOR_HUMAN_TWIST_OPS(F)                                                                                                                   \
    template void DistributeLimbTwist<F>(const Human&, SkeletonPose&, SkeletonPose&);                                                                \
    template void ScaleBoneTwist<F>(const Human&, SkeletonPose&, SkeletonPose&, int32_t, int32_t, float);                                            \
    template void TransferEndTwist<F>(const Human&, SkeletonPose&, SkeletonPose&, int32_t, int32_t, int32_t, float);
ZEZAZOR_HUMAN_TWIST_OPS(math::Float4Simd)
ZEZAZOR_HUMAN_TWIST_OPS(math::Float4Scalar)
#undef ZEZAZOR_HUMAN_TWIST_OPS
}
}
