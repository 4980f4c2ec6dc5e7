/*
 * Combines root motion records in the two ways a pose mixer needs: a weighted sum, or a copy and
 * lerp onto an existing record. The sum is a fixed sequence of clear, any number of accumulates,
 * then one normalise with the total of the weights, because rotations are summed as raw
 * quaternions and have no unit length in between. Copy, accumulate, normalise and blend pick their
 * parts through ForEachSelectedPart, so the mask means the same in all four. The remaining
 * functions reset a record, convert its step to and from a transform and derive velocities from
 * it.
 */
#include "Modules/Animation/zezazor/RootMotionDelta.h"
#include <algorithm>
#include <cmath>
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace animation
{
using F = math::Float4Simd;

namespace
{
// Calls root() for the root part, foot(footX, velocityX, speedT, speedQ, sourceFoot...) per
// selected foot and horizontal() for a humanoid output, as every part-selecting operation does.
template<typename Root, typename Foot, typename Horizontal>
void ForEachSelectedPart(RootMotionDelta& destination, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask, Root root, Foot foot,
                         Horizontal horizontal)
{
    if (!humanoid || mask.Test(0))
        root();
    if (!humanoid)
        return;
    if (human::MaskHasLeftFootGoal(mask))
        foot(destination.m_LeftFootX,
             destination.m_LeftFootVelocityX,
             destination.m_LeftFootSpeedT,
             destination.m_LeftFootSpeedQ,
             source.m_LeftFootX,
             source.m_LeftFootVelocityX,
             source.m_LeftFootSpeedT,
             source.m_LeftFootSpeedQ);
    if (human::MaskHasRightFootGoal(mask))
        foot(destination.m_RightFootX,
             destination.m_RightFootVelocityX,
             destination.m_RightFootSpeedT,
             destination.m_RightFootSpeedQ,
             source.m_RightFootX,
             source.m_RightFootVelocityX,
             source.m_RightFootSpeedT,
             source.m_RightFootSpeedQ);
    horizontal();
}

// source's rotation with the sign bit of its dot product with the destination's applied.
F Aligned(F destination, F source)
{
    // q and -q are the same rotation, so a source on the far side is negated before it is
    // combined. Against a cleared accumulator the dot product is zero, and either sign then stands
    // for the same rotation.
    return SignXor(source, Dot4(source, destination));
}

void Accumulate(float4& d, const float4& s, F w)
{
    (F::Load(d) + w * F::Load(s)).Store(d);
}
void Accumulate(float3& d, const float3& s, F w)
{
    (F::Load(d) + w * F::Load(s)).Store(d);
}
void AccumulateRotation(float4& d, const float4& s, F w)
{
    // Without the alignment, q and -q at weight 0.5 each would cancel to zero instead of adding up
    // to q. The sum is left unnormalised, so its length still carries the weights gathered so far.
    const F q = F::Load(d);
    (q + Aligned(q, w * F::Load(s))).Store(d);
}

template<typename V>
void Lerp(V& d, const V& s, F w)
{
    const F x = F::Load(d);
    (x + w * (F::Load(s) - x)).Store(d);
}
void LerpRotation(float4& d, const float4& s, F w)
{
    const F q = F::Load(d);
    // A normalised lerp: the chord between the two quaternions is cut at w and scaled back to unit
    // length. Aligning first keeps the path on the shorter side; halfway from (0, 0, 0, 1) to (0,
    // 0, 0, -1) would otherwise be zero.
    math::Normalize(q + w * (Aligned(q, F::Load(s)) - q)).Store(d);
}
void LerpX(xform& d, const xform& s, F w)
{
    Lerp(d.t, s.t, w);
    LerpRotation(d.q, s.q, w);
    Lerp(d.s, s.s, w);
}

void NormalizeWithIdentity(float4& q, F missing)
{
    // missing holds the absent weight in w, which is that much identity rotation. A 90° turn about
    // y at weight 0.5 sums to (0, 0.354, 0, 0.354); adding 0.5 to w and normalising gives (0,
    // 0.383, 0, 0.924), a 45° turn.
    math::Normalize(F::Load(q) + missing).Store(q);
}

xform ClearedX()
{
    xform x;
    // An identity here would count as an extra source of weight 1 in the sum, so the rotation
    // starts from all zeros.
    x.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    return x;
}
}

void ResetRootMotionDelta(RootMotionDelta& delta)
{
    delta = RootMotionDelta();
}

void ResetRootMotionDeltaKeepWeights(RootMotionDelta& delta)
{
    // Both weights must be saved before the assignment below overwrites the whole record.
    const float gravity = delta.m_GravityWeight;
    const float horizontal = delta.m_HorizontalMotionWeight;
    delta = RootMotionDelta();
    delta.m_GravityWeight = gravity;
    delta.m_HorizontalMotionWeight = horizontal;
}

void CopyRootMotionDelta(RootMotionDelta& destination, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask)
{
    // m_DeltaTime belongs to no part, so the destination keeps its own.
    ForEachSelectedPart(
        destination,
        source,
        humanoid,
        mask,
        [&] {
            destination.m_DeltaX = source.m_DeltaX;
            destination.m_GravityWeight = source.m_GravityWeight;
            destination.m_RootX = source.m_RootX;
        },
        [](xform& x, xform& v, float& t, float& q, const xform& sx, const xform& sv, float st, float sq) {
            x = sx;
            v = sv;
            t = st;
            q = sq;
        },
        [&] { destination.m_HorizontalMotionWeight = source.m_HorizontalMotionWeight; });
}

void ClearRootMotionDelta(RootMotionDelta& delta, bool humanoid)
{
    // There is no mask here: parts that a later masked accumulate skips are cleared as well.
    delta.m_DeltaX.t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    delta.m_DeltaX.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    delta.m_GravityWeight = 0.0f;
    delta.m_RootX = ClearedX();
    if (!humanoid)
        return;
    delta.m_LeftFootX = delta.m_RightFootX = delta.m_LeftFootVelocityX = delta.m_RightFootVelocityX = ClearedX();
    delta.m_HorizontalMotionWeight = 0.0f;
    delta.m_LeftFootSpeedT = delta.m_LeftFootSpeedQ = delta.m_RightFootSpeedT = delta.m_RightFootSpeedQ = 0.0f;
}

void AccumulateRootMotionDelta(RootMotionDelta& accumulator, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask, float weight)
{
    const F w = F::Splat(weight);
    ForEachSelectedPart(
        accumulator,
        source,
        humanoid,
        mask,
        [&] {
            Accumulate(accumulator.m_DeltaX.t, source.m_DeltaX.t, w);
            AccumulateRotation(accumulator.m_DeltaX.q, source.m_DeltaX.q, w);
            accumulator.m_GravityWeight += weight * source.m_GravityWeight;
            // Scale is not summed, so m_RootX.s keeps the value the clear gave it.
            Accumulate(accumulator.m_RootX.t, source.m_RootX.t, w);
            AccumulateRotation(accumulator.m_RootX.q, source.m_RootX.q, w);
        },
        [&](xform& x, xform& v, float& t, float& q, const xform& sx, const xform& sv, float st, float sq) {
            Accumulate(x.t, sx.t, w);
            AccumulateRotation(x.q, sx.q, w);
            Accumulate(v.t, sv.t, w);
            AccumulateRotation(v.q, sv.q, w);
            // The speed is compared without its weight, so a faint source with a fast foot still
            // sets the result.
            t = std::max(t, st);
            q = std::max(q, sq);
        },
        [&] { accumulator.m_HorizontalMotionWeight += weight * source.m_HorizontalMotionWeight; });
}

void NormalizeAccumulatedRootMotionDelta(RootMotionDelta& accumulator, bool humanoid, const HumanPoseMask& mask, float totalWeight)
{
    // A total of 1 or more leaves nothing to fill. Translations are not rescaled in this function,
    // so a total of 0.25 keeps a quarter of the source's movement.
    const float a = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    const F missing = F::Set(0.0f, 0.0f, 0.0f, a);
    // The accumulator stands in as its own source; the foot callback ignores the source arguments.
    ForEachSelectedPart(
        accumulator,
        accumulator,
        humanoid,
        mask,
        [&] {
            NormalizeWithIdentity(accumulator.m_DeltaX.q, missing);
            // With no weight at all the sum is already 0, and the test avoids 0 / 0.
            if (totalWeight > 0.0f)
                accumulator.m_GravityWeight /= totalWeight;
            NormalizeWithIdentity(accumulator.m_RootX.q, missing);
        },
        [&](xform& x, xform& v, float&, float&, const xform&, const xform&, float, float) {
            NormalizeWithIdentity(x.q, missing);
            NormalizeWithIdentity(v.q, missing);
        },
        [&] {
            if (totalWeight > 0.0f)
                accumulator.m_HorizontalMotionWeight /= totalWeight;
        });
}

void BlendRootMotionDelta(RootMotionDelta& destination, const RootMotionDelta& source, bool humanoid, const HumanPoseMask& mask, float weight)
{
    // The copy gives the source's exact bits, which x + w * (s - x) need not do at w = 1 because
    // of rounding. There is no lower limit: a negative weight moves away from the source.
    if (!(weight < 1.0f))
    {
        CopyRootMotionDelta(destination, source, humanoid, mask);
        return;
    }
    const F w = F::Splat(weight);
    ForEachSelectedPart(
        destination,
        source,
        humanoid,
        mask,
        [&] {
            Lerp(destination.m_DeltaX.t, source.m_DeltaX.t, w);
            LerpRotation(destination.m_DeltaX.q, source.m_DeltaX.q, w);
            Lerp(destination.m_RootX.t, source.m_RootX.t, w);
            LerpRotation(destination.m_RootX.q, source.m_RootX.q, w);
            // Unlike the accumulate, the blend does move the scale.
            Lerp(destination.m_RootX.s, source.m_RootX.s, w);
            destination.m_GravityWeight += weight * (source.m_GravityWeight - destination.m_GravityWeight);
        },
        [&](xform& x, xform& v, float& t, float& q, const xform& sx, const xform& sv, float st, float sq) {
            LerpX(x, sx, w);
            LerpX(v, sv, w);
            t = std::max(t, st);
            q = std::max(q, sq);
        },
        [&] { destination.m_HorizontalMotionWeight += weight * (source.m_HorizontalMotionWeight - destination.m_HorizontalMotionWeight); });
}

xform GetDeltaX(const RootMotionDelta& delta)
{
    xform x;
    x.t = float3(delta.m_DeltaX.t.x, delta.m_DeltaX.t.y, delta.m_DeltaX.t.z);
    x.q = delta.m_DeltaX.q;
    return x;
}

void SetDeltaX(RootMotionDelta& delta, const xform& x)
{
    delta.m_DeltaX.t = float4(x.t.x, x.t.y, x.t.z, 0.0f);
    delta.m_DeltaX.q = x.q;
}

float4 GetRootMotionVelocity(const RootMotionDelta& delta)
{
    if (delta.m_DeltaTime == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float4& t = delta.m_DeltaX.t;
    const float dt = delta.m_DeltaTime;
    return float4(t.x / dt, t.y / dt, t.z / dt, t.w / dt);
}

float4 GetRootMotionAngularVelocity(const RootMotionDelta& delta)
{
    if (delta.m_DeltaTime == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q;
    // The stored rotation may not have unit length, and the angle below relies on it.
    math::Normalize(F::Load(delta.m_DeltaX.q)).Store(q);
    // q and -q are one rotation: the one with w ≥ 0 turns the shorter way, so the axis carries
    // the direction of the turn.
    if (q.w < 0.0f)
        q = float4(-q.x, -q.y, -q.z, -q.w);
    // For a unit quaternion this is the sine of half the angle.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (length == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    // The max keeps rounding from putting a negative number under the root. A 60° turn has length
    // 0.5 and cosine 0.866, so the angle is 1.047; over 0.1 s that gives k = 20.94 and a speed of
    // 0.5 * 20.94 = 10.47 radians per second.
    const float angle = 2.0f * std::atan2(length, std::sqrt(std::max(1.0f - length * length, 0.0f)));
    const float k = angle / length / delta.m_DeltaTime;
    return float4(q.x * k, q.y * k, q.z * k, 0.0f);
}
}
}
