/*
 * Turns a pose of muscle values into local node transforms for one avatar. HumanPoseToSkeleton
 * drives the rest: it places root and goals in avatar space, starts L from the reference pose,
 * applies the muscles, measures the body on the resulting global pose and rewrites the hips
 * relative to it. A second source pose then overwrites the muscle-driven rotations, while hips and
 * root stay as the first pose left them. O, L and G change at several stages, so the steps depend
 * on their order.
 */
#include "Modules/Animation/zezazor/HumanRetargeting.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanMeasure.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace human
{
namespace
{
using skeleton::XForm4;

// Each value is the first of a run of neighbouring muscles; the folds reach the others by adding
// to it, so the values must match the order of m_DoFArray.
enum Muscle
{
    kSpineFrontBack = 0,
    kChestFrontBack = 3,
    kUpperChestFrontBack = 6,
    kNeckNodDownUp = 9,
    kHeadNodDownUp = 12,
    kLeftShoulderDownUp = 37,
    kLeftArmDownUp = 39,
    kRightShoulderDownUp = 46,
    kRightArmDownUp = 48,
};

// muscles[to + i] += k × muscles[from + i], then muscles[from + i] = 0, for i below count.
void FoldMuscles(float* muscles, int32_t from, int32_t to, int32_t count, float k)
{
    // Sums are not clamped here: 0.8 folded with k 1 onto 0.5 leaves 1.3. Clearing the source
    // makes a repeated fold add nothing.
    for (int32_t i = 0; i < count; ++i)
    {
        muscles[to + i] += k * muscles[from + i];
        muscles[from + i] = 0.0f;
    }
}

// A shoulder's down-up and front-back muscles folded into its arm's with their own weights.
void FoldShoulder(float* muscles, int32_t shoulder, int32_t arm)
{
    muscles[arm] += 0.15f * muscles[shoulder];
    muscles[arm + 1] += 0.28125f * muscles[shoulder + 1];
    muscles[shoulder] = 0.0f;
    muscles[shoulder + 1] = 0.0f;
}

// Scale the translation by s, then place it in X's space: X ∘ x.
template<typename F>
XForm4<F> PlaceInAvatar(const XForm4<F>& avatar, const xform& x, float scale)
{
    // Rotation and scale pass through unchanged. A height of 1 with scale 0.9, under an unrotated
    // avatar at height 2, lands at 2.9.
    XForm4<F> scaled = XForm4<F>::Load(x);
    scaled.t = scaled.t * F::Splat(scale);
    return skeleton::XFormMul(avatar, scaled);
}

// The muscle-driven steps that a second source pose repeats.
template<typename F>
void ApplyMuscles(const Human& human, HumanPose& pose, SkeletonPose& L, SkeletonPose& G)
{
    // Folding comes first because SetBoneMuscles skips unmapped bones, whose values would
    // otherwise be lost. The translation offsets come last because they are measured on the
    // rotations just written.
    MergeMissingBoneMuscles(human, pose);
    MusclesToSkeleton<F>(human, pose, L);
    if (human.m_HasTDoF)
        ApplyTranslationDoF<F>(human, pose, *human.m_SkeletonPose, L, G);
}
}

void MergeMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* muscles = pose.m_DoFArray;
    if (!measure::IsMapped(human, kNeck))
        FoldMuscles(muscles, kNeckNodDownUp, kHeadNodDownUp, 3, 1.0f);
    // Half of the upper chest's bend is dropped.
    if (!measure::IsMapped(human, kUpperChest))
        FoldMuscles(muscles, kUpperChestFrontBack, kChestFrontBack, 3, 0.5f);
    // Must follow the upper chest's fold. With both bones unmapped, an upper chest of 0.8 and a
    // chest of 0.2 give 0.6 in the chest, which then moves to the spine; in the reverse order 0.4
    // would stay in a muscle that no mapped bone reads.
    if (!measure::IsMapped(human, kChest))
        FoldMuscles(muscles, kChestFrontBack, kSpineFrontBack, 3, 1.0f);
    if (!measure::IsMapped(human, kLeftShoulder))
        FoldShoulder(muscles, kLeftShoulderDownUp, kLeftArmDownUp);
    if (!measure::IsMapped(human, kRightShoulder))
        FoldShoulder(muscles, kRightShoulderDownUp, kRightArmDownUp);
}

template<typename F>
void SetBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& L, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    // x from the third muscle column, y the second, z the first; a locked column reads muscle 0
    // and is masked to 0.
    const int32_t* columns = kHumanBoneMuscle[bone];
    const F values = F::Set(pose.m_DoFArray[columns[2] < 0 ? 0 : columns[2]],
                            pose.m_DoFArray[columns[1] < 0 ? 0 : columns[1]],
                            pose.m_DoFArray[columns[0] < 0 ? 0 : columns[0]],
                            0.0f);
    // For columns {39, 40, -1} the values are (muscle 0, muscle 40, muscle 39) and this mask is
    // (0, 1, 1), so muscle 0 does not leak into the locked x.
    const F unlocked = F::Set(columns[2] < 0 ? 0.0f : 1.0f, columns[1] < 0 ? 0.0f : 1.0f, columns[0] < 0 ? 0.0f : 1.0f, 0.0f);
    const float4 dof = measure::ToFloat4(values * unlocked);
    skeleton::SetSkeletonNodeDoF<F>(*human.m_Skeleton, L, &dof, node);
}

template<typename F>
void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& L)
{
    // Bone 0, the hips, is left out: HumanPoseToSkeleton sets its local transform from the body
    // frame, and a second run must not disturb it.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        SetBoneMuscles<F>(human, pose, L, bone);
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeleton<F>(*human.m_LeftHand, *human.m_Skeleton, pose.m_LeftHandPose, L);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeleton<F>(*human.m_RightHand, *human.m_Skeleton, pose.m_RightHandPose, L);
}

template<typename F>
void ApplyTranslationDoF(const Human& human, const HumanPose& pose, const SkeletonPose& reference, SkeletonPose& L, SkeletonPose& G)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const int32_t bone = HumanTDoFBone(i);
        int32_t ancestor = ParentHumanBone(bone);
        while (ancestor > 0 && !measure::IsMapped(human, ancestor))
            ancestor = ParentHumanBone(ancestor);
        const int32_t c = human.m_HumanBoneIndex[bone];
        const int32_t b = ancestor < 0 ? -1 : human.m_HumanBoneIndex[ancestor];
        if (c < 0 || b < 0)
            continue;
        const int32_t parent = skeleton.m_Node[b].m_ParentId;
        // An identity parent makes the chain from b down to c relative to b's parent, so no full
        // global pose is needed. This overwrites G.
        if (parent >= 0)
            G.m_X[parent] = skeleton::IdentityXForm();
        // Starting from the reference translation keeps offsets from adding up when a second
        // source pose runs through here.
        L.m_X[c].t = reference.m_X[c].t;
        skeleton::ComputeSkeletonGlobalChain<F>(skeleton, L, G, c, b);
        const F frame = measure::ToJoint<F>(human, b, F::Load(G.m_X[b].q));
        // Offsets are fractions of the body scale: 0.1 with m_Scale 0.9 and a bone scale of 1
        // moves the bone by 0.09.
        const F offset = F::Load(G.m_X[b].s) * measure::MaskXYZ(F::Load(pose.m_TDoFArray[i])) * F::Splat(human.m_Scale);
        (F::Load(G.m_X[c].t) + math::Rotate(frame, offset)).Store(G.m_X[c].t);
        skeleton::ComputeSkeletonLocalChain<F>(skeleton, G, L, c, c);
    }
}

template<typename F>
void HumanPoseToSkeleton(const Human& human, const HumanPose& P, const HumanPose* M, const xform& X, HumanPose& O, SkeletonPose& L, SkeletonPose& G)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float scale = human.m_Scale;
    const XForm4<F> avatar = XForm4<F>::Load(X);

    CopyHumanPose(O, P, false);
    PlaceInAvatar(avatar, O.m_RootX, scale).Store(O.m_RootX);
    const HumanPose& goals = M != nullptr ? *M : P;
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        XForm4<F> goal = PlaceInAvatar(avatar, goals.m_GoalArray[g].m_X, scale);
        // A foot goal moves by the reference ankle height along its own negative x axis.
        if (g < 2)
        {
            const float ankle = measure::NodeAxes(human, human.m_HumanBoneIndex[kHumanGoalBones[g][0]]).m_Length;
            // goal.q already contains the avatar's rotation, so the shift follows the placed foot.
            // It has to happen before the goal is stored.
            goal.t = goal.t + math::Rotate(goal.q, F::Set(-ankle * goal.s.X(), 0.0f, 0.0f, 0.0f));
        }
        goal.Store(O.m_GoalArray[g].m_X);
    }

    // The muscles write rotations only, so the remaining transforms, and the rotations of nodes
    // without a human bone, come from this copy.
    skeleton::CopySkeletonPose(*human.m_SkeletonPose, L);
    ApplyMuscles<F>(human, O, L, G);
    skeleton::ComputeSkeletonGlobalPose<F>(skeleton, L, G);

    // The hips are placed relative to the body frame (centre of mass and body orientation).
    const F centre = measure::CentreOfMass<F>(human, G);
    const F inverseBody = math::Conjugate(measure::BodyOrientation<F>(human, G));
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const xform& hipsGlobal = G.m_X[hips];
    // The hips' local transform becomes their global one seen from the body frame, and node 0
    // later supplies the root. Without body rotation, hips at height 0.95 and a centre at 1.0 give
    // a local height of -0.05.
    math::Rotate(inverseBody, measure::MaskXYZ(F::Load(hipsGlobal.t)) - centre).Store(L.m_X[hips].t);
    math::QuatMul(inverseBody, F::Load(hipsGlobal.q)).Store(L.m_X[hips].q);
    L.m_X[hips].s = hipsGlobal.s;

    if (M != nullptr)
    {
        // The hips were placed from P's muscles and are not measured again. O.m_RootX is read
        // after this copy, so the copy has to leave the placed root as it is.
        CopyHumanPose(O, *M, true);
        ApplyMuscles<F>(human, O, L, G);
    }
    L.m_X[0] = O.m_RootX;
}

// The template bodies live in this source file, so other sources can link only against the
// arithmetic types instantiated here.
#define ZEZAZOR_HUMAN_RETARGETING_OPS(F)                                                                                                             \
    template void HumanPoseToSkeleton<F>(const Human&, const HumanPose&, const HumanPose*, const xform&, HumanPose&, SkeletonPose&, SkeletonPose&);  \
    template void MusclesToSkeleton<F>(const Human&, const HumanPose&, SkeletonPose&);                                                               \
    template void SetBoneMuscles<F>(const Human&, const HumanPose&, SkeletonPose&, int32_t);                                                         \
    template void ApplyTranslationDoF<F>(const Human&, const HumanPose&, const SkeletonPose&, SkeletonPose&, SkeletonPose&);
ZEZAZOR_HUMAN_RETARGETING_OPS(math::Float4Simd)
ZEZAZOR_HUMAN_RETARGETING_OPS(math::Float4Scalar)
#undef ZEZAZOR_HUMAN_RETARGETING_OPS
}
}
