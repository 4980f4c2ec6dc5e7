#pragma once
// The root motion of one animation output: how far the character's root moved over the frame
// (deltaTime seconds of clip motion), the feet relative to the motion and how fast they move, and
// a second root transform the playables carry along. Mixers, layers and blend trees combine these
// records as they combine poses: clear, weighted accumulate and normalise, or copy and lerp.
//
// The parts: the root part is m_DeltaX, m_GravityWeight and m_RootX; the left foot part is
// m_LeftFootX, m_LeftFootVelocityX and the left foot's two speeds; the right foot part likewise.
// An operation that selects parts takes the root part when the output is not humanoid or mask
// bit 0 is set, nothing more for a non-humanoid output, the foot parts by the foot goal bits (56
// and 57) and m_HorizontalMotionWeight for every humanoid output. Quaternion terms are
// sign-aligned with the destination's rotation.
#include "Modules/Animation/zezazor/HumanPose.h"

namespace zezazor
{
namespace animation
{
using human::HumanPoseMask;
using math::float3;
using math::float4;
using math::xform;

// A translation and a rotation, without scale.
struct alignas(16) MotionStep
{
    float4 t;
    float4 q = math::kIdentityQuaternion;
};

// A new one is reset (identity transforms, zeros elsewhere).
struct alignas(16) RootMotionDelta
{
    float m_DeltaTime = 0.0f;
    MotionStep m_DeltaX;
    float m_GravityWeight = 0.0f;
    xform m_LeftFootX;
    xform m_RightFootX;
    xform m_LeftFootVelocityX;
    xform m_RightFootVelocityX;
    float m_HorizontalMotionWeight = 0.0f;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    xform m_RootX;
};

void ResetRootMotionDelta(RootMotionDelta& delta);
// As ResetRootMotionDelta, with m_GravityWeight and m_HorizontalMotionWeight kept.
void ResetRootMotionDeltaKeepWeights(RootMotionDelta& delta);
void CopyRootMotionDelta(RootMotionDelta& destination, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask);
// An accumulator: translations 0, rotations (0, 0, 0, 0), scales 1, weights and speeds 0 (the
// feet and m_HorizontalMotionWeight only with humanoid); m_DeltaTime untouched.
void ClearRootMotionDelta(RootMotionDelta& delta, bool humanoid);
// accumulator += weight × source over the selected parts; foot speeds take the maximum.
void AccumulateRootMotionDelta(RootMotionDelta& accumulator, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask, float weight);
// Fills the weight missing from totalWeight with the identity rotation and normalises; the
// weights are divided by a positive totalWeight.
void NormalizeAccumulatedRootMotionDelta(RootMotionDelta& accumulator, bool humanoid, const HumanPoseMask& mask, float totalWeight);
// The selected parts weight of the way towards source; a copy when weight is not below 1 (NaN
// too); foot speeds take the maximum.
void BlendRootMotionDelta(RootMotionDelta& destination, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask, float weight);

inline float4 GetDeltaPosition(const RootMotionDelta& delta)
{
    return delta.m_DeltaX.t;
}
inline float4 GetDeltaRotation(const RootMotionDelta& delta)
{
    return delta.m_DeltaX.q;
}
xform GetDeltaX(const RootMotionDelta& delta);
inline void SetDeltaPosition(RootMotionDelta& delta, const float4& t)
{
    delta.m_DeltaX.t = t;
}
// The transform's translation and rotation; its scale is ignored.
void SetDeltaX(RootMotionDelta& delta, const xform& x);
// m_DeltaX.t per second; zero when m_DeltaTime is 0.
float4 GetRootMotionVelocity(const RootMotionDelta& delta);
// The rotation's axis times its angle per second (the shorter way round); zero when m_DeltaTime
// is 0 or there is no rotation. The fourth component is not meaningful.
float4 GetRootMotionAngularVelocity(const RootMotionDelta& delta);
}
}
