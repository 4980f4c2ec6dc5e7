/*
 * Measures a humanoid skeleton in its reference pose and stores what retargeting later relies on:
 * root, body scale, local reference pose and joint frames. SetupHuman runs the measurements in a
 * fixed order, and ChildOfBone together with the default table tells it how to orient each mapped
 * bone's frame. The remaining functions apply the same measure helpers to any later pose, so their
 * results can be compared with the stored reference. They only read the Human, and the ones that
 * need joint frames depend on SetupHuman having run.
 */
#include "Modules/Animation/zezazor/HumanSetup.h"
#include <bit>
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanMeasure.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace human
{
namespace
{
using skeleton::SkeletonAxesInfo;

// A sign vector keeps 1 in its unused fourth component.
constexpr float3 Signs(float x, float y, float z)
{
    float3 v(x, y, z);
    v.unused = 1.0f;
    return v;
}

// The node of the first mapped bone of the list, -1 when none is.
int32_t FirstMappedNode(const Human& human, std::initializer_list<int32_t> bones)
{
    for (int32_t bone : bones)
        if (human.m_HumanBoneIndex[bone] >= 0)
            return human.m_HumanBoneIndex[bone];
    return -1;
}

// The node a bone's joint frame points at and the factor its length is scaled by.
struct AxesChild
{
    // -1 stands for no node; the length then comes with no distance to scale.
    int32_t node;
    float length;
};

// Called for mapped bones only, since the foot case indexes the global pose with the bone's own
// node. The returned node may still be -1 when the neighbour it looks for is unmapped.
AxesChild ChildOfBone(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t* nodes = human.m_HumanBoneIndex;
    switch (bone)
    {
        case kHips: return {nodes[kSpine], 1.0f};
        case kLeftFoot:
        // The foot's height above y = 0 is used, negated: a foot node at height 0.08 gives -0.08.
        // The reference pose therefore has to stand on the plane y = 0.
        case kRightFoot: return {-1, -global.m_X[nodes[bone]].t.y};
        // Candidates run from the nearest bone upward, so a spine without a chest points at the
        // upper chest, or at the neck when that is unmapped too.
        case kSpine: return {FirstMappedNode(human, {kChest, kUpperChest, kNeck, kHead}), 1.0f};
        case kChest: return {FirstMappedNode(human, {kUpperChest, kNeck, kHead}), 1.0f};
        case kUpperChest: return {FirstMappedNode(human, {kNeck, kHead}), 1.0f};
        case kNeck: return {nodes[kHead], 1.0f};
        case kHead:
            // The head has no bone above it, so it is measured against one below, with a negative
            // factor. The factor shrinks as the node gets farther away: a chest 0.4 away counts as
            // -0.2, while a neck 0.1 away counts as -0.1.
            if (nodes[kNeck] >= 0)
                return {nodes[kNeck], -1.0f};
            if (nodes[kChest] >= 0)
                return {nodes[kChest], -0.5f};
            return {nodes[kSpine], -0.25f};
        case kLeftHand:
        // Left and right bones alternate in bone order, so two places back is the lower arm of the
        // same side. Half its distance to the hand is used, negated.
        case kRightHand: return {nodes[bone - 2], -0.5f};
        case kLeftToes:
        // The offset between toes and foot is the same on both sides, so subtracting it finds the
        // foot of the same side.
        case kRightToes: return {nodes[bone - (kLeftToes - kLeftFoot)], 0.5f};
        case kLeftEye:
        case kRightEye:
        case kJaw: return {-1, 0.1f};
        // Legs, shoulders and arms: the next bone down the limb, two places further in bone order.
        default: return {nodes[bone + 2], 1.0f};
    }
}
}

// SetupHuman indexes the rows by human bone, so their order must match the bone numbering. The two
// rows of a left and right pair differ at most in the sign vector and, for upper and lower arms,
// in the first quaternion; the toes' rows are equal. A change to one side usually needs its mirror
// in the other.
const SkeletonAxesInfo kHumanDefaultAxes[kHumanBoneCount] = {
    {float4(0, 0, 0, 1), float3(-1, 0, 0), float3(-40, -40, -40), float3(40, 40, 40), Signs(1, 1, 1), 1, 0},
    {float4(-0.268f, 0, 0, 1), float3(1, 0, 0), float3(-60, -60, -90), float3(60, 60, 50), Signs(1, 1, 1), 1, 0},
    {float4(-0.268f, 0, 0, 1), float3(1, 0, 0), float3(-60, -60, -90), float3(60, 60, 50), Signs(-1, -1, 1), 1, 0},
    {float4(0.839f, 0, 0, 1), float3(1, 0, 0), float3(-90, 0, -80), float3(90, 0, 80), Signs(1, 1, -1), 1, 0},
    {float4(0.839f, 0, 0, 1), float3(1, 0, 0), float3(-90, 0, -80), float3(90, 0, 80), Signs(-1, 1, -1), 1, 0},
    {float4(0, 0, 0, 1), float3(1, 0, 0), float3(0, -30, -50), float3(0, 30, 50), Signs(1, 1, 1), 1, -2},
    {float4(0, 0, 0, 1), float3(1, 0, 0), float3(0, -30, -50), float3(0, 30, 50), Signs(1, -1, 1), 1, -2},
    {float4(0, 0, 0, 1), float3(-1, 0, 0), float3(-40, -40, -40), float3(40, 40, 40), Signs(1, 1, 1), 1, 0},
    {float4(0, 0, 0, 1), float3(-1, 0, 0), float3(-40, -40, -40), float3(40, 40, 40), Signs(1, 1, 1), 1, 0},
    {float4(0, 0, 0, 1), float3(-1, 0, 0), float3(-20, -20, -20), float3(20, 20, 20), Signs(1, 1, 1), 1, 0},
    {float4(0, 0, 0, 1), float3(-1, 0, 0), float3(-40, -40, -40), float3(40, 40, 40), Signs(1, 1, 1), 1, 0},
    {float4(0, 0, 0, 1), float3(-1, 0, 0), float3(-40, -40, -40), float3(40, 40, 40), Signs(1, 1, 1), 1, 2},
    {float4(0, 0, 0, 1), float3(0, 0, 1), float3(0, -15, -15), float3(0, 15, 30), Signs(1, 1, -1), 1, 0},
    {float4(0, 0, 0, 1), float3(0, 0, 1), float3(0, -15, -15), float3(0, 15, 30), Signs(1, 1, 1), 1, 0},
    {float4(0, 0.268f, 0.364f, 1), float3(0, 0, 1), float3(-90, -100, -60), float3(90, 100, 100), Signs(1, 1, -1), 1, 0},
    {float4(0, -0.268f, -0.364f, 1), float3(0, 0, 1), float3(-90, -100, -60), float3(90, 100, 100), Signs(-1, 1, 1), 1, 0},
    {float4(0, 0.839f, 0, 1), float3(0, 1, 0), float3(-90, 0, -80), float3(90, 0, 80), Signs(1, 1, -1), 1, 0},
    {float4(0, -0.839f, 0, 1), float3(0, 1, 0), float3(-90, 0, -80), float3(90, 0, 80), Signs(-1, 1, 1), 1, 0},
    {float4(0, 0, 0, 1), float3(0, 0, 1), float3(0, -40, -80), float3(0, 40, 80), Signs(1, 1, -1), 1, 0},
    {float4(0, 0, 0, 1), float3(0, 0, 1), float3(0, -40, -80), float3(0, 40, 80), Signs(1, 1, 1), 1, 0},
    {float4(0, 0, 0, 1), float3(1, 0, 0), float3(0, 0, -50), float3(0, 0, 50), Signs(1, 1, 1), 1, 3},
    {float4(0, 0, 0, 1), float3(1, 0, 0), float3(0, 0, -50), float3(0, 0, 50), Signs(1, 1, 1), 1, 3},
    {float4(0, 0, 0, 1), float3(1, 0, 0), float3(0, -20, -10), float3(0, 20, 15), Signs(1, 1, -1), 1, 3},
    {float4(0, 0, 0, 1), float3(1, 0, 0), float3(0, -20, -10), float3(0, 20, 15), Signs(1, -1, -1), 1, 3},
    {float4(0.09f, 0, 0, 1), float3(1, 0, 0), float3(0, -10, -10), float3(0, 10, 10), Signs(1, 1, -1), 1, 3},
};

template<typename F>
void SetupHuman(Human& human, const SkeletonPose& global)
{
    Skeleton& skeleton = *human.m_Skeleton;
    // Body orientation is measured relative to m_RootX.q, so the root must be the identity while
    // the reference is measured. Without this reset, a second set-up would measure against the
    // result of the first.
    human.m_RootX = skeleton::IdentityXForm();
    const F centre = measure::CentreOfMass<F>(human, global);
    const F orientation = measure::BodyOrientation<F>(human, global);
    // Stored only after both measurements are done, so neither sees a half-written root.
    centre.Store(human.m_RootX.t);
    orientation.Store(human.m_RootX.q);
    // The body scale is the height of the centre of mass above y = 0. A centre at 0.95 gives 0.95,
    // and a normalised pose height of 1 then maps back to 0.95.
    human.m_Scale = centre.Y();

    // This local pose is what HumanPoseToSkeleton starts from and what ApplyTranslationDoF takes
    // its rest translations from.
    skeleton::ComputeSkeletonLocalPose<F>(skeleton, global, *human.m_SkeletonPose);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0)
            continue;
        const AxesChild child = ChildOfBone(human, global, bone);
        // The frames are built from the global reference pose, not from the local pose written
        // above.
        skeleton::SetupSkeletonAxes<F>(skeleton, global, kHumanDefaultAxes[bone], node, child.node, 1, child.length);
    }
}

template<typename F>
float3 HumanBoneCentre(const Human& human, const SkeletonPose& global, int32_t bone)
{
    return measure::ToFloat3(measure::BoneCentre<F>(human, global, bone));
}

template<typename F>
float3 HumanCentreOfMass(const Human& human, const SkeletonPose& global)
{
    // SetupHuman takes m_RootX.t and m_Scale from this same measure, so a later pose's centre is
    // directly comparable with them.
    return measure::ToFloat3(measure::CentreOfMass<F>(human, global));
}

template<typename F>
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global)
{
    return measure::ToFloat4(measure::BodyOrientation<F>(human, global));
}

template<typename F>
float4 ToBoneAxesRotation(const Human& human, int32_t node, const float4& q)
{
    // FromBoneAxesRotation undoes this: multiplying by m_PostQ and then by its conjugate returns
    // the normalised q, up to rounding.
    return measure::ToFloat4(measure::ToJoint<F>(human, node, F::Load(q)));
}

template<typename F>
float4 FromBoneAxesRotation(const Human& human, int32_t node, const float4& q)
{
    return measure::ToFloat4(measure::FromJoint<F>(human, node, F::Load(q)));
}

template<typename F>
float3 DefaultGoalHint(const Human& human, const SkeletonPose& global, int32_t goal)
{
    // The third entry of a goal's bone list is the middle joint of the limb. Goals 0 and 1 are
    // feet, 2 and 3 hands.
    const F middle = measure::Position<F>(human, global, kHumanGoalBones[goal][2]);
    if (goal >= 2)
        return measure::ToFloat3(middle);
    const int32_t foot = human.m_HumanBoneIndex[kHumanGoalBones[goal][0]];
    const F e = measure::ToJoint<F>(human, foot, F::Load(global.m_X[foot].q));
    const float x = e.X(), y = e.Y(), z = e.Z(), w = e.W();
    // The image of the y axis under e, that is the second column of its rotation matrix. The
    // middle term relies on e having unit length; the identity gives (0, 1, 0).
    const F up = F::Set(2.0f * (x * y - z * w), 2.0f * (y * y + w * w) - 1.0f, 2.0f * (y * z + x * w), 0.0f);
    // The factor is negative: with m_Scale 1 and up at (0, 0, -1), the hint lies 0.25 from the
    // knee towards positive z.
    return measure::ToFloat3(middle + up * F::Splat(-0.25f * human.m_Scale));
}

float4 HumanGoalRotationOffset(int32_t goal)
{
    // Four units in the last place above the float nearest to the square root of one half.
    const float h = std::bit_cast<float>(0x3F3504F7u);
    // Indexed directly by goal, which must be 0 to 3. The feet turn by 120 degrees about (1, -1,
    // 1), goal 2 by a half turn about the diagonal between x and z, and goal 3 by 90 degrees about
    // y.
    static const float4 kOffsets[kGoalCount] = {
        float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f), float4(h, 0.0f, h, 0.0f), float4(0.0f, h, 0.0f, h)};
    return kOffsets[goal];
}

#define ZEZAZOR_HUMAN_SETUP_OPS(F)                                                                                                                   \
    template void SetupHuman<F>(Human&, const SkeletonPose&);                                                                                        \
    template float3 HumanBoneCentre<F>(const Human&, const SkeletonPose&, int32_t);                                                                  \
    template float3 HumanCentreOfMass<F>(const Human&, const SkeletonPose&);                                                                         \
    template float4 HumanBodyOrientation<F>(const Human&, const SkeletonPose&);                                                                      \
    template float4 ToBoneAxesRotation<F>(const Human&, int32_t, const float4&);                                                                     \
    template float4 FromBoneAxesRotation<F>(const Human&, int32_t, const float4&);                                                                   \
    template float3 DefaultGoalHint<F>(const Human&, const SkeletonPose&, int32_t);
ZEZAZOR_HUMAN_SETUP_OPS(math::Float4Simd)
ZEZAZOR_HUMAN_SETUP_OPS(math::Float4Scalar)
#undef ZEZAZOR_HUMAN_SETUP_OPS
}
}
