#pragma once
// A humanoid avatar's measurements against its reference pose: the set-up that turns the
// reference pose in global space into the reference root (centre of mass and body orientation),
// the body scale, the local reference pose and a joint frame for every mapped bone; and the
// measurements the runtime repeats on every evaluated pose with the same rules (bone centres,
// centre of mass, body orientation, joint-frame conversions, default IK hints, goal rotation
// offsets). Templates over the four-component arithmetic like the pose conversions; none of
// them allocates.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
using math::float4;

// The default joint description of every human bone, in bone order.
extern const skeleton::SkeletonAxesInfo kHumanDefaultAxes[kHumanBoneCount];

// Sets m_RootX, m_Scale, the local reference pose (m_SkeletonPose) and the Axes of every mapped
// bone from the reference pose in global space. The bone map, the masses and the skeleton with
// an Axes record for every mapped bone's node must be in place.
template<typename F = math::Float4Simd>
void SetupHuman(Human& human, const SkeletonPose& global);

// The centre point of a mapped bone in the global pose.
template<typename F = math::Float4Simd>
float3 HumanBoneCentre(const Human& human, const SkeletonPose& global, int32_t bone);
// The mass-weighted mean of the mapped bones' centres.
template<typename F = math::Float4Simd>
float3 HumanCentreOfMass(const Human& human, const SkeletonPose& global);
// The body rotation (from the hips, legs and arms), relative to m_RootX.q.
template<typename F = math::Float4Simd>
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global);

// A node's rotation into its joint frame (q · m_PostQ) and back (q · conj(m_PostQ)), normalised.
// The node must have an Axes record.
template<typename F = math::Float4Simd>
float4 ToBoneAxesRotation(const Human& human, int32_t node, const float4& q);
template<typename F = math::Float4Simd>
float4 FromBoneAxesRotation(const Human& human, int32_t node, const float4& q);

// The default hint of goal 0-3: the elbow for a hand; for a foot the knee moved by a quarter of
// the body scale along the foot joint's y axis (forward).
template<typename F = math::Float4Simd>
float3 DefaultGoalHint(const Human& human, const SkeletonPose& global, int32_t goal);

// The rotation offset of goal 0-3 (both feet share one).
float4 HumanGoalRotationOffset(int32_t goal);
}
}
