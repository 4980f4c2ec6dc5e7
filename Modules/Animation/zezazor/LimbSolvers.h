#pragma once
// The solvers of a three-node limb (top, middle, end): the stretch towards a goal the limb cannot
// reach, the two-bone solve that brings the end onto the goal, and the twist about the top-to-end
// line towards a hint. Each reads global positions and writes local transforms; the global pose
// must hold the limb's and the top's parent's global transforms on entry and is working state on
// return. Templates over the four-component arithmetic like the pose conversions.
#include <cstdint>
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace skeleton
{
// Segments shorter than this leave the stretch and the two-bone solve without effect.
inline constexpr float kLimbSegmentEpsilon = 1e-6f;

template<typename F = math::Float4Simd>
void StretchSkeletonLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float stretch, SkeletonPose& local,
                         SkeletonPose& global);

template<typename F = math::Float4Simd>
void SolveSkeletonTwoBoneIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, SkeletonPose& local,
                            SkeletonPose& global, float weight);

template<typename F = math::Float4Simd>
void TwistSkeletonLimbToHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint, SkeletonPose& local,
                             SkeletonPose& global, float weight, float threshold);
}
}
