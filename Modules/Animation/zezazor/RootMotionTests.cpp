// The root motion record's combinations (reset, copy, accumulate and normalise, blend,
// velocities) and a clip's root motion and human pose over a frame.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/zezazor/ClipMuscleTestSupport.h"
#include "Modules/Animation/zezazor/ClipRootMotion.h"
#include "Modules/Animation/zezazor/ClipTime.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

using namespace zezazor;
using namespace zezazor::animation;
using math::float3;
using math::float4;
using posecore_test::Line;
using posecore_test::MuscleClip;

namespace
{
constexpr float kPi = 3.14159265f;

// Compares component by component, so q and -q count as different here although they are the same
// rotation.
void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
void ExpectNear(const float3& a, const float3& b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float4 AboutY(float radians)
{
    // A unit quaternion uses half the angle: a quarter turn gives (0, 0.707, 0, 0.707).
    return float4(0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f));
}

HumanPoseMask MaskOf(std::initializer_list<uint32_t> bits)
{
    // The bits are mask positions as the part selection reads them, such as 0 for the root part
    // and 56 for the left foot goal.
    HumanPoseMask mask;
    for (uint32_t bit : bits)
        mask.Set(bit);
    return mask;
}

// A record with every field set to something of its own.
RootMotionDelta Sample(float k)
{
    RootMotionDelta d;
    // The one number that does not depend on k apart from the root scale, so it cannot show by
    // itself whether a blend touched it; the copy and blend tests check it as a field outside the
    // parts.
    d.m_DeltaTime = 0.5f;
    // Translations, weights and speeds grow in proportion to k, so halfway between Sample(1) and
    // Sample(3) they equal those of Sample(2), and expected values can be read off directly.
    d.m_DeltaX.t = float4(k, 2 * k, 3 * k, 0);
    d.m_DeltaX.q = AboutY(k);
    d.m_GravityWeight = k;
    d.m_LeftFootX.t = float3(k, 0, 0);
    d.m_LeftFootX.q = AboutY(k);
    d.m_RightFootX.t = float3(0, k, 0);
    d.m_LeftFootVelocityX.t = float3(0, 0, k);
    d.m_RightFootVelocityX.q = AboutY(-k);
    d.m_HorizontalMotionWeight = k;
    // The four speeds use the factors 1 to 4, so a mix-up between feet or between T and Q changes
    // the number a test sees.
    d.m_LeftFootSpeedT = k;
    d.m_LeftFootSpeedQ = 2 * k;
    d.m_RightFootSpeedT = 3 * k;
    d.m_RightFootSpeedQ = 4 * k;
    d.m_RootX.t = float3(k, k, k);
    d.m_RootX.s = float3(2, 2, 2);
    return d;
}

// One frame of a clip: its values at the clip times of the two normalized times, then the
// root motion between them.
struct Frame
{
    RootMotionDelta delta;
    RootMotionFrames frames;
    // Kept with the frame because the human pose evaluation needs the same current values that
    // produced the root motion.
    std::vector<float> current;
};

// Follows the order of a real frame: convert both playback times to clip times, sample the curves
// there, then derive the root motion from the two value sets. Without a sample, the motion can
// come from the clip's curves alone.
Frame Evaluate(MuscleClip& clip, const ClipPlaybackInput& input, bool humanoid, bool loop, const GenericRootMotionSample* sample = nullptr)
{
    const ClipMuscleConstant& c = clip.Constant();
    // The clip's own cycle offset and the one of the playback add up, and the same sum must go
    // into both conversions or the step between them would be wrong.
    const float offset = c.m_CycleOffset + input.m_CycleOffset;
    float normalized, cycles;
    // Both conversions take the sign of the current time, so the previous one is computed under
    // the same condition. normalized and cycles are output arguments that the helper does not use
    // afterwards.
    const float previous = ComputeClipTime(
        loop, input.m_Time < 0, input.m_PreviousTime, c.m_StartTime, c.m_StopTime, offset, input.m_Speed, input.m_FrameRate, normalized, cycles);
    const float current = ComputeClipTime(
        loop, input.m_Time < 0, input.m_Time, c.m_StartTime, c.m_StopTime, offset, input.m_Speed, input.m_FrameRate, normalized, cycles);
    const std::vector<float> previousValues = clip.At(previous);
    Frame frame;
    frame.current = clip.At(current);
    // The false before loop leaves the clip's curves in use; the test without curves passes true
    // there to ignore them.
    EvaluateClipRootMotion(c, input, previousValues.data(), frame.current.data(), sample, frame.delta, frame.frames, humanoid, false, loop);
    return frame;
}

ClipPlaybackInput Playing(float previousTime, float time, float speed = 1.0f)
{
    // Fields not set here keep their defaults, and tests change mirroring or absolute cycles on
    // the returned copy.
    ClipPlaybackInput input;
    input.m_PreviousTime = previousTime;
    input.m_Time = time;
    input.m_Speed = speed;
    return input;
}

// A root moving forward 1 per second over a one-second clip, its settings applied.
MuscleClip* ForwardClip()
{
    // The caller owns the clip and has to delete it; the tests hand it to a unique_ptr. Curve 9
    // starts at 0 and rises by 1 per second, so a clip time of 0.7 puts the root at z = 0.7.
    MuscleClip* clip = new MuscleClip({{9, Line(0, 1)}});
    ComputeClipStartStop(clip->Constant(), false);
    return clip;
}
}

TEST(RootMotionDelta, AccumulatedRotationsAreSignAlignedAndNormalisedWithTheMissingWeight)
{
    // q and -q with weights 0.5 each give q; with W = 1 nothing is added to w.
    const float4 q = AboutY(0.6f);
    RootMotionDelta a, b, sum;
    a.m_DeltaX.q = q;
    b.m_DeltaX.q = float4(-q.x, -q.y, -q.z, -q.w);
    // The clear matters: a new record starts with identity rotations, which would enter the sum as
    // a source of weight 1.
    ClearRootMotionDelta(sum, false);
    AccumulateRootMotionDelta(sum, a, false, HumanPoseMask(), 0.5f);
    AccumulateRootMotionDelta(sum, b, false, HumanPoseMask(), 0.5f);
    // The rotations were added with 0.5 each, so the total passed in is 1. Had the second one not
    // been negated, the sum would be zero and could not be normalised to q.
    NormalizeAccumulatedRootMotionDelta(sum, false, HumanPoseMask(), 1.0f);
    ExpectNear(sum.m_DeltaX.q, q);

    // One source with weights 1 accumulated with weight W, then normalised with the total W.
    for (const float weight : {0.25f, 0.0f, 1.0f})
    {
        RootMotionDelta source;
        source.m_DeltaX.q = float4(0.6f, 0, 0, 0.8f);
        // Both weights are 1, so dividing the weighted sum by its total must bring back exactly 1
        // whatever the weight, apart from the case of no weight.
        source.m_GravityWeight = 1.0f;
        source.m_HorizontalMotionWeight = 1.0f;
        RootMotionDelta total;
        ClearRootMotionDelta(total, true);
        AccumulateRootMotionDelta(total, source, true, human::FullHumanPoseMask(), weight);
        NormalizeAccumulatedRootMotionDelta(total, true, human::FullHumanPoseMask(), weight);
        // w gains 1 - W before normalising: (0.6W, 0, 0, 0.8W + 1 - W).
        const float x = 0.6f * weight, w = 0.8f * weight + (1.0f - weight);
        // For a weight of 0.25, x is 0.15 and w is 0.2 + 0.75 = 0.95; the length is about 0.962,
        // and the expected rotation about (0.156, 0, 0, 0.988).
        const float n = std::sqrt(x * x + w * w);
        ExpectNear(total.m_DeltaX.q, float4(x / n, 0, 0, w / n));
        // W × 1 divided by W, and nothing divided by W = 0.
        EXPECT_FLOAT_EQ(total.m_GravityWeight, weight > 0 ? 1.0f : 0.0f) << weight;
        EXPECT_FLOAT_EQ(total.m_HorizontalMotionWeight, weight > 0 ? 1.0f : 0.0f) << weight;
        // The source's foot is unrotated, so its share and the missing share both add to w and
        // make up 1. At weight 0 the identity comes from the missing share alone.
        ExpectNear(total.m_LeftFootX.q, math::kIdentityQuaternion);
    }
}

TEST(RootMotionDelta, FootSpeedsTakeTheMaximumAndPartsFollowTheMask)
{
    const RootMotionDelta a = Sample(1.0f), b = Sample(2.0f);
    RootMotionDelta sum;
    ClearRootMotionDelta(sum, true);
    // The faster record goes in first with the smaller weight, so neither the last source nor the
    // heaviest one would give the expected speeds. A weighted sum would make the left foot's speed
    // 0.5 + 0.75 = 1.25 instead of 2.
    AccumulateRootMotionDelta(sum, b, true, human::FullHumanPoseMask(), 0.25f);
    AccumulateRootMotionDelta(sum, a, true, human::FullHumanPoseMask(), 0.75f);
    EXPECT_EQ(sum.m_LeftFootSpeedT, 2.0f);
    EXPECT_EQ(sum.m_RightFootSpeedQ, 8.0f);
    EXPECT_FLOAT_EQ(sum.m_DeltaX.t.x, 1.25f);
    // Sum of 0.25 * 2 and 0.75 * 1, the same as for the translation above.
    EXPECT_FLOAT_EQ(sum.m_HorizontalMotionWeight, 1.25f);

    // Only the left foot goal selected on a humanoid output: no root part, no right foot.
    RootMotionDelta copy = Sample(3.0f);
    CopyRootMotionDelta(copy, a, true, MaskOf({56}));
    EXPECT_TRUE(copy.m_LeftFootX == a.m_LeftFootX);
    EXPECT_EQ(copy.m_LeftFootSpeedQ, a.m_LeftFootSpeedQ);
    // Still 3 * 3 from Sample(3), since the right foot was not selected.
    EXPECT_EQ(copy.m_RightFootSpeedT, 9.0f);
    EXPECT_EQ(copy.m_DeltaX.t.x, 3.0f);
    // No mask bit governs this weight; it follows the humanoid flag, so it is copied even with a
    // single foot selected.
    EXPECT_EQ(copy.m_HorizontalMotionWeight, a.m_HorizontalMotionWeight);

    // A non-humanoid output ignores the mask and never touches the feet or the horizontal weight.
    RootMotionDelta generic = Sample(3.0f);
    // The mask is empty, yet the root part moves halfway from 3 to 1 because the output is not
    // humanoid.
    BlendRootMotionDelta(generic, a, false, HumanPoseMask(), 0.5f);
    EXPECT_FLOAT_EQ(generic.m_DeltaX.t.x, 2.0f);
    EXPECT_FLOAT_EQ(generic.m_GravityWeight, 2.0f);
    EXPECT_TRUE(generic.m_LeftFootX == Sample(3.0f).m_LeftFootX);
    EXPECT_EQ(generic.m_LeftFootSpeedT, 3.0f);
    EXPECT_EQ(generic.m_HorizontalMotionWeight, 3.0f);
}

TEST(RootMotionDelta, BlendCopiesExactlyFromWeightOneAndLerpsBelow)
{
    const RootMotionDelta source = Sample(2.0f);
    // Weights above 1 and NaN must take the same path as 1. A lerp at 1.5 would overshoot the
    // source, and NaN would spread to the blended fields.
    for (float w : {1.0f, 1.5f, std::nanf("")})
    {
        RootMotionDelta d = Sample(1.0f);
        BlendRootMotionDelta(d, source, true, human::FullHumanPoseMask(), w);
        // Exact comparison, not a tolerance: these weights have to give a copy, with no rounding
        // from the lerp.
        EXPECT_TRUE(d.m_RootX == source.m_RootX && d.m_LeftFootX == source.m_LeftFootX && d.m_RightFootVelocityX == source.m_RightFootVelocityX) << w;
        EXPECT_TRUE(d.m_DeltaX.q == source.m_DeltaX.q && d.m_DeltaX.t == source.m_DeltaX.t) << w;
        EXPECT_EQ(d.m_HorizontalMotionWeight, source.m_HorizontalMotionWeight);
        EXPECT_EQ(d.m_DeltaTime, 0.5f) << "belongs to no part";
    }
    RootMotionDelta d = Sample(1.0f);
    BlendRootMotionDelta(d, Sample(3.0f), true, human::FullHumanPoseMask(), 0.5f);
    // Halfway between 2 * 1 and 2 * 3.
    EXPECT_FLOAT_EQ(d.m_DeltaX.t.y, 4.0f);
    // At equal weights the normalised lerp of two unit quaternions bisects the angle, so turns of
    // 1 and 3 radians give exactly 2. At other weights it would only approximate an even split of
    // the angle.
    ExpectNear(d.m_DeltaX.q, AboutY(2.0f), 1e-6f);
    EXPECT_EQ(d.m_LeftFootSpeedT, 3.0f) << "the maximum, not the lerp";
    EXPECT_FLOAT_EQ(d.m_LeftFootX.t.x, 2.0f);
    EXPECT_FLOAT_EQ(d.m_HorizontalMotionWeight, 2.0f);
}

TEST(RootMotionDelta, ResetsAndVelocities)
{
    RootMotionDelta d = Sample(1.0f);
    ResetRootMotionDeltaKeepWeights(d);
    EXPECT_EQ(d.m_GravityWeight, 1.0f);
    EXPECT_EQ(d.m_HorizontalMotionWeight, 1.0f);
    EXPECT_TRUE(d.m_RootX == xform() && d.m_LeftFootX == xform());
    // The kept weights are the exception; the duration is reset with the transforms, which makes
    // the next velocity zero until it is set again.
    EXPECT_EQ(d.m_DeltaTime, 0.0f);
    ResetRootMotionDelta(d);
    EXPECT_EQ(d.m_GravityWeight, 0.0f);

    // deltaTime 0: no velocity even with a translation.
    SetDeltaPosition(d, float4(1, 2, 3, 0));
    EXPECT_TRUE(GetRootMotionVelocity(d) == float4(0, 0, 0, 0));
    d.m_DeltaTime = 0.5f;
    // Division by 0.5 doubles these numbers without rounding, so the exact comparison holds.
    EXPECT_TRUE(GetRootMotionVelocity(d) == float4(2, 4, 6, 0));

    // 90° about y over 0.5 s: (0, π, 0); the same rotation written as -q turns the same way.
    xform turn;
    turn.t = float3(4, 5, 6);
    turn.q = AboutY(kPi / 2);
    // A scale other than 1 shows that SetDeltaX drops it: GetDeltaX has nothing stored to return
    // and gives 1.
    turn.s = float3(3, 3, 3);
    SetDeltaX(d, turn);
    EXPECT_TRUE(GetDeltaX(d).s == float3(1, 1, 1));
    EXPECT_TRUE(GetDeltaPosition(d) == float4(4, 5, 6, 0));
    // The duration of 0.5 set earlier still applies, because SetDeltaX replaces the translation
    // and rotation alone.
    const float4 angular = GetRootMotionAngularVelocity(d);
    EXPECT_NEAR(angular.x, 0.0f, 1e-6f);
    EXPECT_NEAR(angular.y, kPi, 1e-5f);
    EXPECT_NEAR(angular.z, 0.0f, 1e-6f);
    const float4 q = GetDeltaRotation(d);
    // The negated quaternion has a negative w. Taken literally it would describe a 270° turn the
    // other way round; flipping its sign first restores the 90° turn.
    d.m_DeltaX.q = float4(-q.x, -q.y, -q.z, -q.w);
    EXPECT_NEAR(GetRootMotionAngularVelocity(d).y, kPi, 1e-5f);
    d.m_DeltaX.q = math::kIdentityQuaternion;
    // No rotation means no axis, so the result comes from the early return and is exactly zero,
    // not a quotient of two tiny numbers.
    EXPECT_TRUE(GetRootMotionAngularVelocity(d) == float4(0, 0, 0, 0));
}

TEST(ClipRootMotion, RepeatAndAdvanceByLoopCycles)
{
    xform step;
    step.t = float3(0, 0, 1);
    step.q = AboutY(kPi / 2);
    EXPECT_TRUE(RepeatTransform(step, 0) == xform());
    const xform twice = RepeatTransform(step, 2);
    // The second step starts after the quarter turn, so its forward movement points along x: (0,
    // 0, 1) + (1, 0, 0). Adding the translations without the turn would give (0, 0, 2).
    ExpectNear(twice.t, float3(1, 0, 1), 1e-6f);
    ExpectNear(twice.q, AboutY(kPi), 1e-6f);

    xform start, stop, x;
    stop.t = float3(0, 0, 1);
    x.t = float3(0, 0, 0.25f);
    x.s = float3(2, 2, 2);
    // One cycle moves from start to stop, here 1 along z, so two cycles add 2 to the 0.25 within
    // the clip.
    ExpectNear(AdvanceByLoopCycles(x, start, stop, 2, 1.0f).t, float3(0, 0, 2.25f));
    ExpectNear(AdvanceByLoopCycles(x, start, stop, 1, -1.0f).t, float3(0, 0, -0.75f));
    // The sign of the cycle count and the direction multiply: one cycle at -1 takes 1 away, while
    // -1 cycles at -1 add it back.
    ExpectNear(AdvanceByLoopCycles(x, start, stop, -1, -1.0f).t, float3(0, 0, 1.25f));
    EXPECT_TRUE(AdvanceByLoopCycles(x, start, stop, 3, 1.0f).s == float3(2, 2, 2));
    // Without a cycle to add, the transform must come back unchanged, hence the exact comparison.
    EXPECT_TRUE(AdvanceByLoopCycles(x, start, stop, 0, 1.0f) == x);
}

TEST(ClipRootMotion, DeltasAcrossTimesWrapsAndSpeeds)
{
    std::unique_ptr<MuscleClip> clip(ForwardClip());
    struct Case
    {
        const char* name;
        bool loop;
        float previous, time, speed;
        // z is the expected step along the root's path, with a sign; deltaTime is the expected
        // duration, which is not negative even for reverse play.
        float z, deltaTime;
    };
    const Case cases[] = {
        {"same time, no loop", false, 0.5f, 0.5f, 1, 0, 0},
        {"forward", false, 0.5f, 0.7f, 1, 0.2f, 0.2f},
        {"loop wrap 0.9 to 1.1", true, 0.9f, 1.1f, 1, 0.2f, 0.2f},
        {"loop within a cycle", true, 0.3f, 0.5f, 1, 0.2f, 0.2f},
        {"reverse within a cycle", true, 0.5f, 0.7f, -1, -0.2f, 0.2f},
        {"reverse across a wrap", true, 0.9f, 1.1f, -1, -0.2f, 0.2f},
        {"half speed", false, 0.5f, 0.7f, 0.5f, 0.2f, 0.4f},
        {"speed 0", false, 0.5f, 0.7f, 0, 0.2f, 0},
    };
    // The wrap cases matter most: from 0.9 to 1.1 the clip time drops to 0.1, and a plain
    // difference would give -0.8 instead of 0.2. The duration is the step divided by the size of
    // the speed, so 0.2 at half speed lasts 0.4, and speed 0 has to give 0 instead of a division
    // by zero.
    for (const Case& c : cases)
    {
        const Frame frame = Evaluate(*clip, Playing(c.previous, c.time, c.speed), false, c.loop);
        EXPECT_NEAR(frame.delta.m_DeltaX.t.z, c.z, 1e-5f) << c.name;
        EXPECT_NEAR(frame.delta.m_DeltaX.t.x, 0.0f, 1e-6f) << c.name;
        ExpectNear(frame.delta.m_DeltaX.q, math::kIdentityQuaternion);
        EXPECT_NEAR(frame.delta.m_DeltaTime, c.deltaTime, 1e-6f) << c.name;
        // Expected even for equal times and for a clip evaluated as not humanoid.
        EXPECT_EQ(frame.delta.m_HorizontalMotionWeight, 1.0f) << c.name;
        // One root position curve is enough to mark both the position and the rotation as valid.
        EXPECT_TRUE(frame.frames.m_PositionValid && frame.frames.m_RotationValid) << c.name;
    }
    // Absolute cycles: the current frame carries the cycles already played.
    ClipPlaybackInput input = Playing(2.2f, 2.25f);
    // Two full cycles of 1 plus 0.25 in the third make 2.25 in m_RootX, whereas m_CurrentX stays
    // within the clip.
    input.m_AbsoluteCycles = true;
    const Frame absolute = Evaluate(*clip, input, false, true);
    EXPECT_NEAR(absolute.frames.m_RootX.t.z, 2.25f, 1e-5f);
    EXPECT_NEAR(absolute.frames.m_CurrentX.t.z, 0.25f, 1e-5f);
    // The clip starts at the origin, so taking the motion relative to the start must not change
    // the number.
    input.m_RelativeToStart = true;
    EXPECT_NEAR(Evaluate(*clip, input, false, true).frames.m_RootX.t.z, 2.25f, 1e-5f);
}

TEST(ClipRootMotion, EqualTimesOnAHumanoidClipWriteNoFootVelocities)
{
    // The root walks forward 1 per second; the left foot stays planted (it moves back against
    // the root), the right foot is carried along 0.5 to the side.
    MuscleClip clip({{9, Line(0, 1)}, {16, Line(0, -1)}, {21, Line(0.5f, 0)}});
    ComputeClipStartStop(clip.Constant(), true);
    // Both times are 0.5, so there is no step to divide by and the velocities must keep their
    // reset values.
    const Frame still = Evaluate(clip, Playing(0.5f, 0.5f), true, false);
    EXPECT_TRUE(still.delta.m_DeltaX.t == float4(0, 0, 0, 0));
    EXPECT_TRUE(still.delta.m_DeltaX.q == math::kIdentityQuaternion);
    EXPECT_EQ(still.delta.m_DeltaTime, 0.0f);
    EXPECT_TRUE(still.delta.m_LeftFootVelocityX == xform());
    EXPECT_EQ(still.delta.m_LeftFootSpeedT, 0.0f);
    // The feet are written in the motion frame all the same.
    EXPECT_NEAR(still.delta.m_LeftFootX.t.z, -0.5f, 1e-6f);
    EXPECT_NEAR(still.delta.m_RightFootX.t.x, 0.5f, 1e-6f);

    const Frame moving = Evaluate(clip, Playing(0.25f, 0.5f), true, false);
    EXPECT_NEAR(moving.delta.m_DeltaX.t.z, 0.25f, 1e-6f);
    // Over this quarter second the root moves 0.25 forward and the left foot 0.25 back against it,
    // so the planted foot does not move.
    ExpectNear(moving.delta.m_LeftFootVelocityX.t, float3(0, 0, 0), 1e-6f);
    EXPECT_NEAR(moving.delta.m_LeftFootSpeedT, 0.0f, 1e-5f);
    ExpectNear(moving.delta.m_RightFootVelocityX.t, float3(0, 0, 0.25f), 1e-6f);
    // The right foot keeps its place beside the root and travels the same 0.25 in 0.25 s, a speed
    // of 1.
    EXPECT_NEAR(moving.delta.m_RightFootSpeedT, 1.0f, 1e-5f);
    EXPECT_NEAR(moving.delta.m_RightFootSpeedQ, 0.0f, 1e-6f);
}

TEST(ClipRootMotion, SettingsOffsetAndBakeTheRoot)
{
    // Height and horizontal position kept relative to the start.
    MuscleClip raised({{7, Line(3, 1)}, {8, Line(0.5f, 0)}, {9, Line(-2, 1)}});
    raised.Constant().m_Level = 0.25f;
    raised.Constant().m_KeepOriginalPositionXZ = true;
    ComputeClipStartStop(raised.Constant(), false);
    const Frame frame = Evaluate(raised, Playing(0.25f, 0.5f), false, false);
    // The curves begin at x = 3 and z = -2, but the start frame has both at 0. Its height is the
    // level of 0.25, without the 0.5 of the height curve.
    ExpectNear(frame.frames.m_StartX.t, float3(0, 0.25f, 0));
    // At clip time 0.5 the x and z curves have each risen by 0.5 from their start, and the height
    // has not changed.
    ExpectNear(frame.frames.m_CurrentX.t, float3(0.5f, 0.25f, 0.5f), 1e-6f);
    // The flag is changed without running ComputeClipStartStop again, so the evaluation itself
    // reads it. The curve's height now adds to the level: 0.5 + 0.25 = 0.75.
    raised.Constant().m_KeepOriginalPositionY = false;
    ExpectNear(Evaluate(raised, Playing(0.25f, 0.5f), false, false).frames.m_StartX.t, float3(0, 0.75f, 0));

    // Rising and turning, by root curves or by motion curves; baked height and orientation
    // silence the root curves' delta only.
    const float turn = std::tan(0.25f);
    for (bool motion : {false, true})
    {
        // Motion curves start at index 0 and root curves at 7, each set in the same order, so one
        // offset serves the height and the turn of both.
        const int32_t base = motion ? 0 : 7;
        MuscleClip clip({{base + 1, Line(0, 1)}, {base + 4, Line(0, turn)}});
        clip.Constant().m_LoopBlendPositionY = true;
        clip.Constant().m_LoopBlendOrientation = true;
        ComputeClipStartStop(clip.Constant(), false);
        const Frame f = Evaluate(clip, Playing(0.25f, 0.5f), false, false);
        if (motion)
        {
            // The baking flags are set here too, yet the motion curves still deliver their height
            // step of 0.5 - 0.25.
            EXPECT_NEAR(f.delta.m_DeltaX.t.y, 0.25f, 1e-5f);
            EXPECT_GT(std::fabs(f.delta.m_DeltaX.q.y), 0.05f);
        }
        else
        {
            // A baked component must be exactly zero in the delta, and the rotation exactly the
            // identity, not just small.
            EXPECT_EQ(f.delta.m_DeltaX.t.y, 0.0f);
            EXPECT_TRUE(f.delta.m_DeltaX.q == math::kIdentityQuaternion);
        }
    }
}

TEST(ClipRootMotion, HeightFromTheLowerFoot)
{
    // The root at height 1, the left foot 0.8 and the right foot 0.5 below it.
    MuscleClip clip({{8, Line(1, 0)}, {15, Line(-0.8f, 0)}, {22, Line(-0.5f, 0)}});
    clip.Constant().m_HeightFromFeet = true;
    clip.Constant().m_KeepOriginalPositionY = false;
    ComputeClipStartStop(clip.Constant(), true);
    const Frame frame = Evaluate(clip, Playing(0.25f, 0.5f), true, false);
    // The left foot is the lower one, at 1 - 0.8 = 0.2, against 0.5 for the right one. The
    // reference height comes from it.
    EXPECT_NEAR(frame.frames.m_StartX.t.y, 0.2f, 1e-6f);
    EXPECT_NEAR(frame.frames.m_StopX.t.y, 0.2f, 1e-6f);
    EXPECT_NEAR(frame.frames.m_CurrentX.t.y, 0.2f, 1e-6f);
    // The body is measured from that reference: 1 - 0.2 = 0.8.
    EXPECT_NEAR(frame.frames.m_BodyX.t.y, 0.8f, 1e-6f);
    clip.Constant().m_HeightFromFeet = false;
    // With the flag off, the height curve's own value of 1 is the reference again.
    EXPECT_NEAR(Evaluate(clip, Playing(0.25f, 0.5f), true, false).frames.m_CurrentX.t.y, 1.0f, 1e-6f);
}

TEST(ClipRootMotion, MirroringNeedsTheHumanoidFlag)
{
    // x rises by 1 and z by 2 per second, so mirroring shows up as a change of sign in x, while z
    // must stay the same.
    MuscleClip clip({{7, Line(0, 1)}, {9, Line(0, 2)}});
    ComputeClipStartStop(clip.Constant(), false);
    ClipPlaybackInput mirrored = Playing(0.25f, 0.5f);
    mirrored.m_Mirror = true;
    const Frame plain = Evaluate(clip, Playing(0.25f, 0.5f), false, false);
    const Frame generic = Evaluate(clip, mirrored, false, false);
    // Exact equality, because without the humanoid flag the mirror setting must have no effect at
    // all.
    EXPECT_TRUE(generic.delta.m_DeltaX.t == plain.delta.m_DeltaX.t);
    EXPECT_TRUE(generic.delta.m_DeltaX.q == plain.delta.m_DeltaX.q);
    EXPECT_TRUE(generic.frames.m_RootX == plain.frames.m_RootX);
    const Frame humanoid = Evaluate(clip, mirrored, true, false);
    // Over the quarter second x goes from 0.25 to -0.25 and z stays at 0.5.
    EXPECT_NEAR(humanoid.delta.m_DeltaX.t.x, -plain.delta.m_DeltaX.t.x, 1e-6f);
    EXPECT_NEAR(humanoid.delta.m_DeltaX.t.z, plain.delta.m_DeltaX.t.z, 1e-6f);
}

TEST(ClipRootMotion, WithoutCurvesTheSampleOrNothing)
{
    MuscleClip clip({{42, Line(0, 1)}});
    ComputeClipStartStop(clip.Constant(), false);
    const Frame nothing = Evaluate(clip, Playing(0.25f, 0.5f), false, false);
    // The playback times differ by 0.25, but with no root curve and no sample even the duration
    // stays 0.
    EXPECT_TRUE(nothing.delta.m_DeltaX.q == math::kIdentityQuaternion && nothing.delta.m_DeltaTime == 0.0f);
    EXPECT_FALSE(nothing.frames.m_PositionValid || nothing.frames.m_RotationValid);

    GenericRootMotionSample sample;
    InitGenericRootMotionSample(sample);
    // The previous and current positions differ by 0.5, twice what the forward clip moves in the
    // same time, so the later check can tell which source was used.
    sample.m_PreviousX.t = float3(0, 0, 1);
    sample.m_CurrentX.t = float3(0, 0, 1.5f);
    sample.m_StopX.t = float3(0, 0, 4);
    sample.m_PositionValid = true;
    const Frame bound = Evaluate(clip, Playing(0.25f, 0.5f), false, false, &sample);
    EXPECT_NEAR(bound.delta.m_DeltaX.t.z, 0.5f, 1e-6f);
    EXPECT_NEAR(bound.delta.m_DeltaTime, 0.25f, 1e-6f);
    EXPECT_TRUE(bound.frames.m_PositionValid);
    // The sample marks its position as valid and not its rotation, and the two flags must be
    // carried over separately.
    EXPECT_FALSE(bound.frames.m_RotationValid);
    EXPECT_TRUE(bound.frames.m_StopX == sample.m_StopX);

    // Curves ignored: a clip with root curves follows the sample too.
    std::unique_ptr<MuscleClip> forward(ForwardClip());
    RootMotionDelta delta;
    RootMotionFrames frames;
    const std::vector<float> a = forward->At(0.25f), b = forward->At(0.5f);
    EvaluateClipRootMotion(forward->Constant(), Playing(0.25f, 0.5f), a.data(), b.data(), &sample, delta, frames, false, true, false);
    // The clip's own curve would give 0.25 here; 0.5 shows that the sample was followed.
    EXPECT_NEAR(delta.m_DeltaX.t.z, 0.5f, 1e-6f);
    // The clip's curve value at 0.5, not the sample's 1.5: the sample drives the motion, and the
    // body still comes from the clip.
    EXPECT_NEAR(frames.m_BodyX.t.z, 0.5f, 1e-6f) << "the body is the root itself";
}

TEST(ClipRootMotion, LoopPoseEasesTheBodyBackToTheStart)
{
    // The root tilts forward over the cycle; with the loop pose the body at the end of the cycle
    // is back at its start.
    MuscleClip clip({{10, Line(0, 0.3f)}});
    clip.Constant().m_LoopBlend = true;
    ComputeClipStartStop(clip.Constant(), false);
    const Frame eased = Evaluate(clip, Playing(0.99f, 0.999f), false, true);
    // The time is just short of the end of the cycle, so a small remainder is expected, and the
    // tolerance is wider than elsewhere.
    ExpectNear(eased.frames.m_BodyX.q, math::kIdentityQuaternion, 2e-3f);
    clip.Constant().m_LoopBlend = false;
    // The same frame without the loop pose keeps nearly the whole tilt, which shows that the
    // easing removed it in the first case.
    const Frame raw = Evaluate(clip, Playing(0.99f, 0.999f), false, true);
    EXPECT_GT(raw.frames.m_BodyX.q.x, 0.25f);
}

TEST(ClipRootMotion, HumanPoseInTheMotionFrame)
{
    // Root forward, a muscle rising by 1 over the cycle and a left foot goal.
    MuscleClip clip({{9, Line(0, 1)}, {14, Line(1, 0)}, {42, Line(0, 1)}, {43, Line(0.5f, 0)}});
    clip.Constant().m_LoopBlend = true;
    ComputeClipStartStop(clip.Constant(), true);
    const ClipPlaybackInput input = Playing(0.25f, 0.5f);
    const Frame frame = Evaluate(clip, input, true, true);
    human::HumanPose pose;
    human::InitHumanPose(pose);
    // Has to run after the root motion evaluation, because it places the pose with the frames
    // computed there.
    EvaluateClipHumanPose(clip.Constant(), input, frame.current.data(), frame.frames, pose, true);
    EXPECT_TRUE(pose.m_RootX == frame.frames.m_BodyX);
    // The foot goal is stored relative to the body, 1 to the side, so its final position is the
    // body's position with that offset added.
    ExpectNear(pose.m_GoalArray[0].m_X.t, float3(1, frame.frames.m_BodyX.t.y, frame.frames.m_BodyX.t.z), 1e-6f);
    // Loop pose: half the start-minus-stop difference (-1) added to 0.5 at the half cycle.
    EXPECT_NEAR(pose.m_DoFArray[0], 0.0f, 1e-6f);
    // A constant muscle has the same start and stop value, so the loop pose has nothing to add.
    EXPECT_NEAR(pose.m_DoFArray[1], 0.5f, 1e-6f);

    // Mirrored: the left goal becomes the right one.
    ClipPlaybackInput mirrored = input;
    mirrored.m_Mirror = true;
    human::HumanPose flipped;
    human::InitHumanPose(flipped);
    EvaluateClipHumanPose(clip.Constant(), mirrored, frame.current.data(), frame.frames, flipped, true);
    // The goal moves from index 0 to index 1 and its side offset changes from 1 to -1. The frames
    // are the ones from the evaluation without mirroring; the mirror setting is given to the pose
    // evaluation here.
    EXPECT_NEAR(flipped.m_GoalArray[1].m_X.t.x, -1.0f, 1e-6f);
}

TEST(ClipRootMotion, AThousandEvaluationsLeaveTheTemporaryAllocatorAsItWas)
{
    MuscleClip clip({{9, Line(0, 1)}, {11, Line(0, 0.2f)}, {14, Line(0, 1)}, {21, Line(0, 1)}, {42, Line(0, 1)}});
    clip.Constant().m_LoopBlend = true;
    clip.Constant().m_HeightFromFeet = true;
    ComputeClipStartStop(clip.Constant(), true);
    BaseAllocator* temporary = GetMemoryManager().GetAllocator(kMemTempAlloc);
    // Taken after the clip and its settings are ready, so that their setup does not enter the
    // comparison.
    const int32_t before = temporary->GetNumberOfAllocations();
    human::HumanPose pose;
    human::InitHumanPose(pose);
    int temporaryCalls = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // The times run through ten cycles in steps of 0.01, so wraps occur. Alternating the
        // speed's sign and mirroring every third step covers all six combinations of the two.
        ClipPlaybackInput input = Playing(i * 0.01f, (i + 1) * 0.01f, i % 2 == 0 ? 1.0f : -1.0f);
        input.m_Mirror = i % 3 == 0;
        // Sampling returns vectors that allocate, so it is done before the counter exists. fmod
        // brings both times into the one-second clip.
        const std::vector<float> previous = clip.At(std::fmod(i * 0.01f, 1.0f)), current = clip.At(std::fmod((i + 1) * 0.01f, 1.0f));
        RootMotionDelta delta;
        RootMotionFrames frames;
        // Its scope is the loop body, so the total below covers just the two evaluations that
        // follow.
        allocator_test::ScopedTempAllocCounter counter;
        EvaluateClipRootMotion(clip.Constant(), input, previous.data(), current.data(), nullptr, delta, frames, true, false, true);
        EvaluateClipHumanPose(clip.Constant(), input, current.data(), frames, pose, true);
        temporaryCalls += counter.Calls();
    }
    // Stronger than the balance checked next: an allocation that was freed again would leave the
    // count unchanged but still show up here.
    EXPECT_EQ(temporaryCalls, 0);
    EXPECT_EQ(before, temporary->GetNumberOfAllocations());
}
