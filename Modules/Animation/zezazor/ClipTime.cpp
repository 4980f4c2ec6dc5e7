/*
 * Turns a playable's normalized time into clip seconds and supplies the yaw, offset and baking
 * arithmetic around it. Nothing is kept between calls; ComputeClipAverageSpeed alone writes to the
 * clip constant, after stepping through the whole clip with temporary evaluation memory. Without
 * motion curves it takes its heading from OrientationOffsetRotation and YawRotation.
 */
#include "Modules/Animation/zezazor/ClipTime.h"
#include <cmath>
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace animation
{
using math::float4;
using F = math::Float4Simd;

namespace
{
float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}
}

float ComputeClipTime(bool loop, bool negative, float n, float start, float stop, float cycleOffset, float speed, float frameRate,
                      float& normalizedTime, float& cycles)
{
    const float duration = stop - start;
    float whole;
    // modf truncates toward zero, so n = -1.25 without an offset gives frac -0.25 and whole -1;
    // the negative flag below then lifts u to 0.75.
    const float frac = std::modf(n + cycleOffset, &whole);
    float u;
    if (loop)
    {
        u = frac;
        cycles = whole;
    }
    else
    {
        u = Clamp01(n);
        cycles = 0.0f;
    }
    if (loop && negative)
        u = u + 1.0f;
    if (std::signbit(speed))
        u = 1.0f - u;
    float time = duration * u + start;
    if (frameRate > 0.0f && duration > 0.0f)
    {
        // At 10 frames per second, a clip from 0 to 0.98 s ends at 9.8 frames, which rounds to 1.0
        // s, past the stop; the clamp holds the normalized time at 1.
        time = std::round(time * frameRate) / frameRate;
        normalizedTime = Clamp01((time - start) * (1.0f / duration));
    }
    else
        normalizedTime = u;
    return time;
}

float4 YawRotation(const float4& q)
{
    const float3 up(2.0f * (q.x * q.y - q.z * q.w), 2.0f * (q.y * q.y + q.w * q.w - 0.5f), 2.0f * (q.y * q.z + q.x * q.w));
    const F u = F::Load(up);
    // The cross product of up and y in xyz, with |up| plus their dot product in w: an unnormalised
    // quaternion of the shortest turn, found without trigonometry.
    const F r0 = F::Set(-up.z, 0.0f, up.x, up.y + math::Length3(u));
    // Up turned exactly upside down leaves no shortest rotation: half a turn about a horizontal
    // axis serves.
    const F r = Dot4(r0, r0).X() > 1e-30f ? math::Normalize(r0) : math::HalfTurnPerpendicularTo(u);
    const F p = math::QuatMul(r, F::Load(q));
    const F v = p * F::Set(0.0f, 1.0f, 0.0f, 1.0f);
    if (!(Dot4(v, v).X() > 1e-30f))
        return math::kIdentityQuaternion;
    float4 out;
    (v * ReciprocalSqrt(Dot4(v, v))).Store(out);
    return out;
}

float4 OrientationOffsetRotation(float degrees)
{
    constexpr float kPi = 3.14159265f;
    const float theta = degrees * 0.017453292f;
    const float a = std::fabs(theta) + kPi;
    // Adding pi before the truncation and removing it afterwards centres the range on zero: 270
    // degrees is 4.71 + 3.14 = 7.85, loses one turn of 6.28, then 3.14, and ends near -1.57, which
    // is -90 degrees.
    float w = a - 2.0f * kPi * std::trunc(a / (2.0f * kPi)) - kPi;
    if (theta < 0.0f)
        w = -w;
    float h = w * 0.5f;
    h = h < -1.5707954f ? -1.5707954f : (h > 1.5707954f ? 1.5707954f : h);
    F sine, cosine;
    math::SinCos(F::Splat(h), sine, cosine);
    float4 out;
    math::Normalize(F::Set(0.0f, sine.X(), 0.0f, cosine.X())).Store(out);
    return out;
}

void ApplyRootMotionOffset(xform& x, const float4& offsetT, const float4& offsetQ, const xform& reference, bool bakeRotation, bool bakeHeight,
                           bool bakeHorizontal)
{
    (F::Load(x.t) + F::Load(offsetT)).Store(x.t);
    math::Normalize(math::QuatMul(F::Load(offsetQ), F::Load(x.q))).Store(x.q);
    // Baking comes after the offset so that it replaces the offset's result: with a separate
    // reference, nothing of offsetQ survives bakeRotation.
    if (bakeRotation)
        x.q = reference.q;
    if (bakeHeight)
        x.t.y = reference.t.y;
    if (bakeHorizontal)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

void ComputeClipAverageSpeed(ClipMuscleConstant& constant, int32_t samples)
{
    constant.m_AverageSpeed = float3(0.0f, 0.0f, 0.0f);
    constant.m_AverageAngularSpeed = 0.0f;
    const Clip* clip = constant.m_Clip.Get();
    const float dt = samples > 0 ? (constant.m_StopTime - constant.m_StartTime) / static_cast<float>(samples) : 0.0f;
    // No samples or a clip of no length: no speed (rather than zero divided by zero).
    if (clip == nullptr || dt == 0.0f)
        return;

    float4 offset = OrientationOffsetRotation(constant.m_OrientationOffsetY);
    if (constant.m_KeepOriginalOrientation)
        math::Normalize(math::QuatMul(F::Load(offset), math::Conjugate(F::Load(constant.m_StartX.q)))).Store(offset);
    const bool motion = HasMotionCurves(constant);

    memory::HeapAllocator temporary(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(*clip, temporary);
    ClipOutput* output = CreateClipOutput(*clip, temporary);
    float3 velocity(0.0f, 0.0f, 0.0f);
    float angle = 0.0f;
    xform previous;
    float time = constant.m_StartTime;
    for (int32_t i = 0; i <= samples; ++i)
    {
        EvaluateClip(*clip, time, *memory, *output);
        xform x;
        if (motion)
            x = GetXFromValues(constant, output->m_Values, kMotionCurveFirst);
        else
        {
            x = GetXFromValues(constant, output->m_Values, kRootCurveFirst);
            // With orientation blending, each sample takes the start's yaw, so the steps show no
            // turn and their translation is measured against a fixed heading.
            const float4 yaw = YawRotation(constant.m_LoopBlendOrientation ? constant.m_StartX.q : x.q);
            math::Normalize(math::QuatMul(F::Load(offset), F::Load(yaw))).Store(x.q);
        }
        if (i > 0)
        {
            // The step is expressed in the previous sample's frame, so walking in a circle
            // averages to a forward speed instead of cancelling out.
            skeleton::XForm4<F> d = skeleton::XFormInvMul(skeleton::XForm4<F>::Load(previous), skeleton::XForm4<F>::Load(x));
            if (constant.m_Mirror)
            {
                // Mirroring across the plane x = 0 flips the translation's x and the rotation's y
                // and z.
                d.t = d.t * F::Set(-1.0f, 1.0f, 1.0f, 0.0f);
                d.q = d.q * F::Set(1.0f, -1.0f, -1.0f, 1.0f);
            }
            velocity = float3(velocity.x + d.t.X() / dt, velocity.y + d.t.Y() / dt, velocity.z + d.t.Z() / dt);
            // y / w is the same for q and -q, so the quaternion's sign does not matter; the floor
            // on w avoids a division by zero at a half turn. A 90-degree step over 0.5 s adds 2 *
            // atan(1) / 0.5 = 3.14 radians per second.
            const float w = std::fabs(d.q.W()) < 1e-6f ? 1e-6f : d.q.W();
            angle += 2.0f * std::atan(d.q.Y() / w) / dt;
        }
        previous = x;
        time += dt;
    }
    DestroyClipOutput(output, temporary);
    DestroyClipMemory(memory, temporary);

    const float n = static_cast<float>(samples);
    constant.m_AverageAngularSpeed = angle / n;
    float3 average(velocity.x / n, velocity.y / n, velocity.z / n);
    if (constant.m_LoopBlendPositionXZ)
        average.x = average.z = 0.0f;
    if (constant.m_LoopBlendPositionY)
        average.y = 0.0f;
    constant.m_AverageSpeed = average;
}
}
}
