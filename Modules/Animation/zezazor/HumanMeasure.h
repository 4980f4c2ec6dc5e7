#pragma once
// The humanoid measurements in the four-component arithmetic, shared by the set-up, the
// retargeting and the IK units (the public forms that take and return plain values are in
// HumanSetup.h).
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
namespace measure
{
template<typename F>
F MaskXYZ(F v)
{
    return v * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
}

// v over its x, y, z length; the fourth component is cleared.
template<typename F>
F Normalize3(F v)
{
    const F xyz = MaskXYZ(v);
    return xyz * ReciprocalSqrt(Dot3(xyz, xyz));
}

template<typename F>
float3 ToFloat3(F v)
{
    float3 out;
    MaskXYZ(v).Store(out);
    return out;
}

template<typename F>
float4 ToFloat4(F v)
{
    float4 out;
    v.Store(out);
    return out;
}

inline bool IsMapped(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone] >= 0;
}

// The global position of a bone's node.
template<typename F>
F Position(const Human& human, const SkeletonPose& global, int32_t bone)
{
    return MaskXYZ(F::Load(global.m_X[human.m_HumanBoneIndex[bone]].t));
}

inline const skeleton::Axes& NodeAxes(const Human& human, int32_t node)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    return skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
}

// normalise(q · m_PostQ) and normalise(q · conj(m_PostQ)) of the node's Axes.
template<typename F>
F ToJoint(const Human& human, int32_t node, F q)
{
    return math::Normalize(math::QuatMul(q, F::Load(NodeAxes(human, node).m_PostQ)));
}
template<typename F>
F FromJoint(const Human& human, int32_t node, F q)
{
    return math::Normalize(math::QuatMul(q, math::Conjugate(F::Load(NodeAxes(human, node).m_PostQ))));
}

// The centre of a chest bone: with Neck and both shoulders mapped the mean of the bone, the neck
// and the shoulders, else the mean of the bone and both upper arms.
template<typename F>
F UpperBodyCentre(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const auto p = [&](int32_t b) { return Position<F>(human, global, b); };
    if (IsMapped(human, kNeck) && IsMapped(human, kLeftShoulder) && IsMapped(human, kRightShoulder))
        return (p(bone) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * F::Splat(0.25f);
    return (p(bone) + p(kLeftUpperArm) + p(kRightUpperArm)) * F::Splat(0.33333334f);
}

template<typename F>
F BoneCentre(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const auto p = [&](int32_t b) { return Position<F>(human, global, b); };
    const auto mid = [&](int32_t a, int32_t b) { return (p(a) + p(b)) * F::Splat(0.5f); };
    switch (bone)
    {
        case kHips: return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * F::Splat(0.33333334f);
        // Legs, shoulders and upper arms: halfway to the next bone down the limb.
        case kLeftUpperLeg:
        case kRightUpperLeg:
        case kLeftLowerLeg:
        case kRightLowerLeg:
        case kLeftShoulder:
        case kRightShoulder:
        case kLeftUpperArm:
        case kRightUpperArm: return mid(bone, bone + 2);
        case kSpine:
            if (IsMapped(human, kChest))
                return mid(kSpine, kChest);
            return p(kSpine) * F::Splat(0.1f) + (p(kLeftUpperArm) + p(kRightUpperArm)) * F::Splat(0.45f);
        case kChest:
            if (IsMapped(human, kUpperChest))
                return mid(kChest, kUpperChest);
            return UpperBodyCentre<F>(human, global, kChest);
        case kUpperChest: return UpperBodyCentre<F>(human, global, kUpperChest);
        case kNeck: return mid(kNeck, kHead);
        // The left lower arm is measured from the upper-arm joint, the right one from its own.
        case kLeftLowerArm: return mid(kLeftUpperArm, kLeftHand);
        case kRightLowerArm: return mid(kRightLowerArm, kRightHand);
        default: return p(bone);
    }
}

template<typename F>
F CentreOfMass(const Human& human, const SkeletonPose& global)
{
    float mass = 0.0f;
    F sum = F::Splat(0.0f);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (IsMapped(human, bone))
        {
            mass += human.m_HumanBoneMass[bone];
            sum = sum + BoneCentre<F>(human, global, bone) * F::Splat(human.m_HumanBoneMass[bone]);
        }
    return sum * F::Splat(1.0f / mass);
}

template<typename F>
F BodyOrientation(const Human& human, const SkeletonPose& global)
{
    const auto p = [&](int32_t b) { return Position<F>(human, global, b); };
    const F half = F::Splat(0.5f);
    const F up = Normalize3((p(kLeftUpperArm) + p(kRightUpperArm)) * half - (p(kLeftUpperLeg) + p(kRightUpperLeg)) * half);
    const F right = Normalize3((p(kRightUpperLeg) - p(kLeftUpperLeg)) + (p(kRightUpperArm) - p(kLeftUpperArm)));
    const F forward = math::Cross(right, up);
    const F x = math::Cross(up, forward);
    const F q = skeleton::QuaternionFromBasis(x, up, forward);
    return math::Normalize(math::QuatMul(q, math::Conjugate(F::Load(human.m_RootX.q))));
}
}
}
}
