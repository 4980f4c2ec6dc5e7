#pragma once
// Goal IK and look-at on a retargeted humanoid pose: the look-at turns spine, chest, neck, head
// and eyes towards the pose's look-at target (optionally clamped to a cone around the current
// look direction), the four goals pull feet and hands towards their positions with stretch, a
// two-bone solve and a hint, and goal rotations turn feet and hands, moving the resulting twist
// into the lower leg or arm. Works on the avatar's local and global poses with the goals and the
// target in the avatar's space. Templates over the four-component arithmetic; none of them
// allocates.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
using math::float4;

// Any look-at weight or any goal's position, rotation or hint weight above 0.
bool HasIKWeight(const HumanPose& pose);

// Look-at, then goal positions, then goal rotations, each step only when its weight is above 0.
// G must hold the global pose of L on entry; S is working storage.
template<typename F = math::Float4Simd>
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& L, SkeletonPose& G, SkeletonPose& S);

// The rotation, weighted by w, that turns the node (global transform) so that the look
// direction of the origin o (the axis a turned by the joint rotation R) meets the target.
template<typename F = math::Float4Simd>
float4 LookAtRotation(const xform& node, const float3& o, const float4& R, const float3& a, const float3& target, float w);

// The shortest rotation C taking the look vector onto the target direction, limited for the
// clamp weight c (0 to 1) to the half angle (1 - c) × 90 degrees: beyond it C's vector part is
// shortened and its w raised towards 1, without renormalising.
template<typename F = math::Float4Simd>
float4 ClampLookAtRotation(const float3& look, const float3& toTarget, float c);

// Gives the goal bone the global rotation Q through its local rotation (its parent's global
// transform in G current), then moves the resulting twist into the goal's middle bone.
template<typename F = math::Float4Simd>
void SetGoalBoneRotation(const Human& human, const float4& Q, int32_t goal, SkeletonPose& L, const SkeletonPose& G, SkeletonPose& S);
}
}
