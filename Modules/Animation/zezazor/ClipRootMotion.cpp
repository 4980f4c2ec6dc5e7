/*
 * Computes how far the root moves between two evaluations of a clip, and places the human pose
 * around what remains once that motion is taken out. EvaluateClipRootMotion chooses the frames to
 * follow (motion curves, else root curves with offsets and bakes, else the caller's sample), takes
 * the delta across loop wraps and stores the frames. EvaluateClipHumanPose runs after it, because
 * it takes the body transform from those frames, and needs the same input and loop flag.
 * ComputeClipStartStop must have filled the constant before either. Nothing is kept between calls.
 */
#include "Modules/Animation/zezazor/ClipRootMotion.h"
#include <cmath>
#include <cstdlib>
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/ClipTime.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace animation
{
using F = math::Float4Simd;
using X4 = skeleton::XForm4<F>;

namespace
{
xform Store(const X4& x)
{
    xform out;
    x.Store(out);
    return out;
}

// parent ∘ local.
xform Mul(const xform& parent, const xform& local)
{
    return Store(skeleton::XFormMul(X4::Load(parent), X4::Load(local)));
}

// parent⁻¹ ∘ global, dividing by the parent's scale (its safe reciprocal).
xform InvMul(const xform& parent, const xform& global)
{
    return Store(skeleton::XFormInvMul(X4::Load(parent), X4::Load(global)));
}

// parent⁻¹ ∘ global without scales: the result has scale 1.
xform InvMulUnit(const xform& parent, const xform& global)
{
    // The conjugate is the inverse only of a unit quaternion, so parent.q must be normalised.
    const F conjugate = math::Conjugate(F::Load(parent.q));
    xform out;
    math::Rotate(conjugate, F::Load(global.t) - F::Load(parent.t)).Store(out.t);
    math::QuatMul(conjugate, F::Load(global.q)).Store(out.q);
    return out;
}

// The inverse of a transform of unit scale.
xform InverseUnit(const xform& x)
{
    return InvMulUnit(x, xform());
}

// A correction scaled by w: w × t, and the rotation with its vector part scaled, normalised.
xform ScaledCorrection(const xform& d, float w)
{
    xform out;
    (F::Load(d.t) * F::Splat(w)).Store(out.t);
    // At w = 0 only the w component is left, so there is no rotation; at w = 1 it is d.q itself.
    // Between them, (0, 0.6, 0, 0.8) at 0.5 becomes (0, 0.3, 0, 0.8), normalised to about (0,
    // 0.351, 0, 0.936).
    math::Normalize(F::Load(d.q) * F::Set(w, w, w, 1.0f)).Store(out.q);
    return out;
}

// Reflects across the plane x = 0. A turn about x keeps its sense while turns about y and z
// reverse, so the yaw (0, s, 0, c) becomes (0, -s, 0, c). The scale is left alone.
void Mirror(xform& x)
{
    (F::Load(x.t) * F::Set(-1.0f, 1.0f, 1.0f, 0.0f)).Store(x.t);
    (F::Load(x.q) * F::Set(1.0f, -1.0f, -1.0f, 1.0f)).Store(x.q);
}

// Mirrored, then half a turn about y: a foot goal seen from the other side.
void MirrorFoot(xform& x)
{
    Mirror(x);
    math::Normalize(math::QuatMul(F::Load(x.q), F::Set(0.0f, 1.0f, 0.0f, 0.0f))).Store(x.q);
}

// The height of the frame lowered to that of the lower foot, each foot placed by root.
void LowerToFeet(xform& frame, const xform& root, const xform& leftFoot, const xform& rightFoot)
{
    frame.t.y = std::fmin(frame.t.y, std::fmin(Mul(root, leftFoot).t.y, Mul(root, rightFoot).t.y));
}

// |(2 atan(q.x / w), 2 atan(q.y / w), 2 atan(q.z / w))|, w kept away from 0.
float RotationSpeedAngle(const float4& q)
{
    // Near a half turn w approaches 0; the floor keeps the quotients finite. A quarter turn about
    // y has q.y / w = 1 and gives 2 atan(1), a quarter turn in radians.
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    const float x = 2.0f * std::atan(q.x / w), y = 2.0f * std::atan(q.y / w), z = 2.0f * std::atan(q.z / w);
    return std::sqrt(x * x + y * y + z * z);
}

// The foot's motion over the frame in its previous frame, and its two speeds.
void FootVelocity(const xform& delta, const xform& current, const xform& previous, float deltaTime, xform& velocity, float& speedT, float& speedQ)
{
    // delta places the current foot in the previous motion frame. A foot that stays planted while
    // the body moves on therefore gives the identity and zero speed. deltaTime must not be 0; the
    // caller checks it.
    velocity = InvMul(previous, Mul(delta, current));
    const F t = F::Load(velocity.t);
    speedT = math::Length3(t) / deltaTime;
    speedQ = RotationSpeedAngle(velocity.q) / deltaTime;
}

// Rounds toward zero, so -0.5 counts as no cycle, not as one backwards.
int32_t WholeCycles(float cycles)
{
    return static_cast<int32_t>(std::trunc(cycles));
}
}

void InitGenericRootMotionSample(GenericRootMotionSample& sample)
{
    sample = GenericRootMotionSample();
}

// Composes step with itself n times. An n of 0 or less gives the identity, so callers pass the
// absolute count and put the direction into step.
xform RepeatTransform(const xform& step, int32_t n)
{
    F t = F::Splat(0.0f);
    F q = F::Load(math::kIdentityQuaternion);
    const F stepT = F::Load(step.t);
    const F stepQ = F::Load(step.q);
    for (int32_t i = 0; i < n; ++i)
    {
        // The translation is turned by the rotation gathered so far, so it must be added before q
        // takes in this step; otherwise the first step would already be turned by itself.
        t = t + math::Rotate(q, stepT);
        q = math::QuatMul(q, stepQ);
    }
    xform out;
    t.Store(out.t);
    q.Store(out.q);
    return out;
}

xform AdvanceByLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t n, float speed)
{
    if (n == 0)
        return x;
    // Two reversals cancel: a negative speed with a negative n steps from start to stop, while
    // only one of them negative steps from stop to start.
    const bool reverse = (speed < 0.0f) != (n < 0);
    const xform& from = reverse ? stop : start;
    const xform& to = reverse ? start : stop;
    xform step;
    // step is to ∘ from⁻¹, the transform that carries from onto to. Without rotation, from z = 0
    // to z = 2 it is 2 along z, and n = 3 moves x by 6.
    const F q = math::QuatMul(F::Load(to.q), math::Conjugate(F::Load(from.q)));
    q.Store(step.q);
    (F::Load(to.t) - math::Rotate(q, F::Load(from.t))).Store(step.t);
    return Mul(RepeatTransform(step, std::abs(n)), x);
}

// previousValues and currentValues are clip outputs for the input's previous and current time.
// sample may be null and is read only when no curves are used. delta and frames are reset first,
// so the early return leaves both in their reset state.
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipPlaybackInput& input, const float* previousValues,
                            const float* currentValues, const GenericRootMotionSample* sample, RootMotionDelta& delta, RootMotionFrames& frames,
                            bool humanoid, bool ignoreCurves, bool loop)
{
    const bool motionCurves = !ignoreCurves && HasMotionCurves(constant);
    const bool rootCurves = !ignoreCurves && HasRootCurves(constant);
    ResetRootMotionDelta(delta);
    frames = RootMotionFrames();
    if (!motionCurves && !rootCurves && sample == nullptr)
        return;
    // A clip mirrored by its own setting and again by the input is not mirrored at all.
    const bool mirror = constant.m_Mirror != input.m_Mirror;

    const float cycleOffset = constant.m_CycleOffset + input.m_CycleOffset;
    const bool negative = input.m_Time < 0.0f;
    float nc, cc, np, cp;
    // The returned clip time is dropped, as the values are already evaluated; only the normalised
    // times and cycle counts matter here. Both calls take the sign of the current time, so cc and
    // cp are counted by one rule before they are subtracted.
    ComputeClipTime(loop, negative, input.m_Time, constant.m_StartTime, constant.m_StopTime, cycleOffset, input.m_Speed, input.m_FrameRate, nc, cc);
    ComputeClipTime(
        loop, negative, input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime, cycleOffset, input.m_Speed, input.m_FrameRate, np, cp);

    const xform prevRoot = GetXFromValues(constant, previousValues, kRootCurveFirst);
    const xform curRoot = GetXFromValues(constant, currentValues, kRootCurveFirst);
    xform curLF, curRF, prevLF, prevRF;
    if (humanoid)
    {
        curLF = GetXFromValues(constant, currentValues, kGoalCurveFirst);
        curRF = GetXFromValues(constant, currentValues, kGoalCurveFirst + 7);
        prevLF = GetXFromValues(constant, previousValues, kGoalCurveFirst);
        prevRF = GetXFromValues(constant, previousValues, kGoalCurveFirst + 7);
    }

    // Motion frames at the start, the stop, the current and the previous time, and the body in
    // the current and the previous frame.
    xform f0, f1, fc, fp, bc, bp;
    if (motionCurves || rootCurves)
    {
        const int32_t base = motionCurves ? kMotionCurveFirst : kRootCurveFirst;
        f0 = GetStartXFromDeltas(constant, base);
        f1 = GetStopXFromDeltas(constant, base);
        fc = GetXFromValues(constant, currentValues, base);
        fp = GetXFromValues(constant, previousValues, base);
        // Motion curves are followed as they are; the yaw reduction, offsets and bakes below apply
        // to root curves only.
        if (!motionCurves)
        {
            // Ground frames: the root's turn about the vertical axis only.
            for (xform* frame : {&f0, &f1, &fc, &fp})
                frame->q = YawRotation(frame->q);
            if (humanoid && constant.m_HeightFromFeet)
            {
                const human::HumanGoal* goals = constant.m_DeltaPose.m_GoalArray;
                LowerToFeet(f0, constant.m_StartX, constant.m_LeftFootStartX, constant.m_RightFootStartX);
                // Only the start feet are stored, so the stop feet are rebuilt by undoing the
                // start-minus-stop difference: without rotation, a foot at height 0.25 with a
                // difference of -1 stood at 1.25.
                LowerToFeet(f1,
                            constant.m_StopX,
                            Mul(constant.m_LeftFootStartX, InverseUnit(goals[0].m_X)),
                            Mul(constant.m_RightFootStartX, InverseUnit(goals[1].m_X)));
                LowerToFeet(fc, curRoot, curLF, curRF);
                LowerToFeet(fp, prevRoot, prevLF, prevRF);
            }
            float4 offsetT(0.0f, constant.m_Level, 0.0f, 0.0f);
            float4 offsetQ = OrientationOffsetRotation(constant.m_OrientationOffsetY);
            // With this flag the start frame lands exactly at m_Level: a start height of 0.9 and a
            // level of 0 give the offset -0.9.
            if (constant.m_KeepOriginalPositionY)
                offsetT.y = constant.m_Level - f0.t.y;
            if (constant.m_KeepOriginalPositionXZ)
            {
                offsetT.x = -f0.t.x;
                offsetT.z = -f0.t.z;
            }
            // Cancels the start heading, so the offset start frame faces m_OrientationOffsetY
            // alone. Like the translation offsets, this must read f0 before f0 is itself moved
            // below.
            if (constant.m_KeepOriginalOrientation)
                math::Normalize(math::QuatMul(F::Load(offsetQ), math::Conjugate(F::Load(f0.q)))).Store(offsetQ);
            // The start frame is its own reference.
            ApplyRootMotionOffset(f0, offsetT, offsetQ, f0, false, false, constant.m_LoopBlendPositionXZ);
            // f0 must already be offset here, because the baked components of the other frames are
            // taken from it.
            for (xform* frame : {&f1, &fc, &fp})
                ApplyRootMotionOffset(
                    *frame, offsetT, offsetQ, f0, constant.m_LoopBlendOrientation, constant.m_LoopBlendPositionY, constant.m_LoopBlendPositionXZ);
            delta.m_HorizontalMotionWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
        }
        frames.m_PositionValid = frames.m_RotationValid = true;
        // fc ∘ bc is the root again: whatever the motion frame does not carry, such as tilt or a
        // baked component, stays in the body.
        bc = InvMulUnit(fc, curRoot);
        bp = InvMulUnit(fp, prevRoot);
    }
    else
    {
        f0 = sample->m_StartX;
        f1 = sample->m_StopX;
        fc = sample->m_CurrentX;
        fp = sample->m_PreviousX;
        // The frames come from the sample and not from the clip's values, so nothing is taken out
        // of the root.
        bc = curRoot;
        bp = prevRoot;
        frames.m_PositionValid = sample->m_PositionValid;
        frames.m_RotationValid = sample->m_RotationValid;
    }

    // Loop pose: the body eased towards the start pose over the cycle.
    if (loop && constant.m_LoopBlend)
    {
        const xform bodyStart = InvMulUnit(f0, constant.m_StartX);
        const xform bodyStop = InvMulUnit(f1, constant.m_StopX);
        // bodyStop ∘ correction is bodyStart, so at nc = 1 the body meets the start pose and the
        // wrap shows no jump. With a stop pose 0.1 too low, half a cycle raises the body by 0.05.
        const xform correction = InvMulUnit(bodyStop, bodyStart);
        bc = Mul(bc, ScaledCorrection(correction, nc));
        if (humanoid)
        {
            const human::HumanGoal* goals = constant.m_DeltaPose.m_GoalArray;
            curLF = Mul(curLF, ScaledCorrection(goals[0].m_X, nc));
            curRF = Mul(curRF, ScaledCorrection(goals[1].m_X, nc));
            // The previous frame is weighted by its own time np: over a wrap np may be 0.9 while
            // nc is 0.1.
            prevLF = Mul(prevLF, ScaledCorrection(goals[0].m_X, np));
            prevRF = Mul(prevRF, ScaledCorrection(goals[1].m_X, np));
            bp = Mul(bp, ScaledCorrection(correction, np));
        }
    }
    if (humanoid)
    {
        // Foot goals are relative to the body; this places them in the motion frame. It follows
        // the loop correction, which works in the body's space.
        curLF = Mul(bc, curLF);
        curRF = Mul(bc, curRF);
        prevLF = Mul(bp, prevLF);
        prevRF = Mul(bp, prevRF);
    }

    // The delta from the previous to the current frame; a wrap adds the cycles between them.
    xform d;
    // For a clip moving 2 per cycle, a wrap from 0.9 to 0.1 compares 1.8 with 0.2 + 2 and gives
    // 0.4; without the added cycle it would be -1.6. When not looping, equal times leave d at the
    // identity.
    if (loop)
        d = InvMul(fp, AdvanceByLoopCycles(fc, f0, f1, WholeCycles(cc - cp), input.m_Speed));
    else if (input.m_PreviousTime != input.m_Time)
        d = InvMulUnit(fp, fc);

    // Only the turn's tangent-space vector is kept (root curves: only its yaw, unless baked).
    const float w = std::fabs(d.q.w) < 1e-6f ? 1e-6f : d.q.w;
    // Dividing by w makes q and -q equal. Rebuilt below with w = 1, (0, 0.6, 0, 0.8) passes
    // through 0.75 and normalises back to itself.
    float3 turn(d.q.x / w, d.q.y / w, d.q.z / w);
    if (rootCurves && !motionCurves)
    {
        if (constant.m_LoopBlendPositionY)
            d.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
            d.t.x = d.t.z = 0.0f;
        turn = float3(0.0f, constant.m_LoopBlendOrientation ? 0.0f : turn.y, 0.0f);
    }
    math::Normalize(F::Set(turn.x, turn.y, turn.z, 1.0f)).Store(d.q);

    // Stored before the absolute cycles and the mirroring, so these three stay in the clip's own
    // space while m_RootX includes both.
    frames.m_CurrentX = fc;
    frames.m_StartX = f0;
    frames.m_StopX = f1;
    // A speed of 0 leaves the direction to the sign of cc alone.
    if (loop && input.m_AbsoluteCycles)
        fc = AdvanceByLoopCycles(fc, f0, f1, WholeCycles(cc), 0.0f);

    if (humanoid && mirror)
    {
        // fp and bp are left out, since nothing reads them from here on.
        for (xform* x : {&fc, &f0, &f1, &d, &bc})
            Mirror(*x);
        // The mirrored left foot is the reflected right one, so the sides swap as well.
        std::swap(curLF, curRF);
        std::swap(prevLF, prevRF);
        for (xform* foot : {&curLF, &curRF, &prevLF, &prevRF})
            MirrorFoot(*foot);
    }

    // Input times are normalised, so the difference is scaled by the duration: 0.25 of a 2 s clip
    // at speed 2 lasts 0.25 s. A speed of 0 gives 0, which also skips the foot velocities below.
    delta.m_DeltaTime = input.m_Speed == 0.0f
                            ? 0.0f
                            : (input.m_Time - input.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / std::fabs(input.m_Speed);
    delta.m_DeltaX.t = float4(d.t.x, d.t.y, d.t.z, 0.0f);
    delta.m_DeltaX.q = d.q;
    if (humanoid)
    {
        delta.m_LeftFootX = curLF;
        delta.m_RightFootX = curRF;
    }
    frames.m_BodyX = bc;
    // Relative to the start frame, the motion begins at the identity when the clip does.
    frames.m_RootX = input.m_RelativeToStart ? InvMul(f0, fc) : fc;

    if (delta.m_DeltaTime != 0.0f && humanoid)
    {
        FootVelocity(d, curLF, prevLF, delta.m_DeltaTime, delta.m_LeftFootVelocityX, delta.m_LeftFootSpeedT, delta.m_LeftFootSpeedQ);
        FootVelocity(d, curRF, prevRF, delta.m_DeltaTime, delta.m_RightFootVelocityX, delta.m_RightFootSpeedT, delta.m_RightFootSpeedQ);
    }
}

void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipPlaybackInput& input, const float* values, const RootMotionFrames& frames,
                           human::HumanPose& pose, bool loop)
{
    float n, cycles;
    ComputeClipTime(loop,
                    input.m_Time < 0.0f,
                    input.m_Time,
                    constant.m_StartTime,
                    constant.m_StopTime,
                    constant.m_CycleOffset + input.m_CycleOffset,
                    input.m_Speed,
                    input.m_FrameRate,
                    n,
                    cycles);
    ValuesToHumanPose(constant, values, pose);
    if (loop && constant.m_LoopBlend)
    {
        human::HumanPose correction;
        human::InitHumanPose(correction);
        // m_DeltaPose is start minus stop, so at n = 1 the stop pose becomes the start pose: a
        // muscle at 0.4 with difference -0.2 ends at 0.2. This precedes the mirroring because the
        // difference is in unmirrored space.
        human::ScaleHumanPose(correction, constant.m_DeltaPose, n);
        human::AddHumanPose(pose, pose, correction);
    }
    if (constant.m_Mirror != input.m_Mirror)
        human::MirrorHumanPose(pose);
    // For a humanoid m_BodyX is already mirrored, so it is assigned after MirrorHumanPose and not
    // mirrored twice.
    pose.m_RootX = frames.m_BodyX;
    // The goals are still relative to the body and are placed by it, as the feet are in
    // EvaluateClipRootMotion.
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = Mul(frames.m_BodyX, goal.m_X);
}
}
}
