#pragma once
// Twist about a limb bone's length moved between the bone and the bone below it: the limb twist
// distribution that keeps a configured share of each segment's twist and hands the rest to the
// child, and the end-twist transfer of goal rotations that moves the twist of a hand or foot into
// the lower arm or leg. In both the child keeps its global rotation. Templates over the
// four-component arithmetic; none of them allocates.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
// ScaleBoneTwist on the eight limb segments, lower segment of each limb first: forearms and arms
// with m_ForeArmTwist and m_ArmTwist, lower and upper legs with m_LegTwist and m_UpperLegTwist.
// Only the rotations of L's limb nodes change; S is working storage.
template<typename F = math::Float4Simd>
void DistributeLimbTwist(const Human& human, SkeletonPose& L, SkeletonPose& S);
// Scales the twist (first degree-of-freedom value) of a human bone by share, keeping its bone
// direction; the child bone keeps its global rotation.
template<typename F = math::Float4Simd>
void ScaleBoneTwist(const Human& human, SkeletonPose& L, SkeletonPose& S, int32_t bone, int32_t child, float share);
// Moves the end bone's twist about the middle bone's length into the middle bone, in at most
// passes passes, ending once a pass measures less than threshold degrees (or, from the third
// pass on, more than the pass before); the end keeps its global rotation.
template<typename F = math::Float4Simd>
void TransferEndTwist(const Human& human, SkeletonPose& L, SkeletonPose& S, int32_t middle, int32_t end, int32_t passes, float threshold);
}
}
