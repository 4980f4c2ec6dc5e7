// The muscle clip's start and stop values, its reads of transforms and human poses out of clip
// values, clip time, yaw and orientation offsets, root-motion offsets and average speeds.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/zezazor/ClipMuscleTestSupport.h"
#include "Modules/Animation/zezazor/ClipTime.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"

using namespace zezazor;
using namespace zezazor::animation;
using math::float4;
using posecore_test::Line;
using posecore_test::MuscleClip;

namespace
{
// Compares component by component, so q and -q count as different although they are the same
// rotation: the tests below also pin the sign.
void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
void ExpectNear(const math::float3& a, const math::float3& b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The quaternion holds half the angle, and turns about the same axis add up: AboutY(0.5) times
// AboutY(0.25) is AboutY(0.75).
float4 AboutY(float radians)
{
    return float4(0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f));
}
}

TEST(ClipMuscleConstant, CreatedWithDefaultsAndOneZeroedEntryPerCurve)
{
    // Curve indices follow the order of this list, not the channel numbers: channel 42 reads curve
    // 0 and channel 9 curve 2. Channel 9 (the root's t.z) is the one that makes HasRootCurves true
    // below.
    MuscleClip clip({{42, Line(1, 0)}, {50, Line(2, 0)}, {9, Line(3, 0)}});
    const ClipMuscleConstant& constant = clip.Constant();
    ASSERT_EQ(constant.m_ValueArrayDelta.m_Count, 3u);
    // The curves hold 1, 2 and 3, yet the entries are 0, because ComputeClipStartStop has not run.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(constant.m_ValueArrayDelta[i].m_Start == 0.0f && constant.m_ValueArrayDelta[i].m_Stop == 0.0f);
    EXPECT_EQ(constant.m_ValueArrayReferencePose.m_Count, 0u);
    EXPECT_TRUE(constant.m_StartX == xform() && constant.m_StopX == xform() && constant.m_LeftFootStartX == xform());
    EXPECT_TRUE(constant.m_KeepOriginalPositionY && constant.m_StartAtOrigin);
    EXPECT_FALSE(constant.m_LoopTime || constant.m_Mirror || constant.m_KeepOriginalPositionXZ || constant.m_HeightFromFeet);
    // The default range ends at 1, which the later tests that set no stop time rely on.
    EXPECT_EQ(constant.m_StopTime, 1.0f);
    EXPECT_EQ(GetClipCurveCount(constant), 3u);
    EXPECT_TRUE(HasRootCurves(constant));
    EXPECT_FALSE(HasMotionCurves(constant));

    // No curves: no entries and no block; no clip: the pointer stays null.
    MuscleClip empty({});
    EXPECT_EQ(empty.Constant().m_ValueArrayDelta.m_Count, 0u);
    EXPECT_EQ(empty.Constant().m_ValueArrayDelta.data(), nullptr);
    memory::HeapAllocator heap(kMemAnimation);
    // The fixture always passes a clip, so the null case calls the factory directly. Without
    // curves there is no delta block, and freeing the record frees everything.
    ClipMuscleConstant* unbound = CreateClipMuscleConstant(nullptr, heap);
    EXPECT_TRUE(unbound->m_Clip.IsNull());
    EXPECT_EQ(unbound->m_ValueArrayDelta.m_Count, 0u);
    heap.Deallocate(unbound);
}

TEST(ClipMuscleConstant, StartAndStopValuesAndRootTransforms)
{
    // A root without curves is the identity at both ends.
    MuscleClip muscles({{42, Line(0.5f, 1)}});
    muscles.Constant().m_StartTime = 0.5f;
    muscles.Constant().m_StopTime = 1.5f;
    ComputeClipStartStop(muscles.Constant(), false);
    // The curve is 0.5 + t, so the start at 0.5 s gives 1 and the stop at 1.5 s gives 2.
    EXPECT_FLOAT_EQ(muscles.Constant().m_ValueArrayDelta[0].m_Start, 1.0f);
    EXPECT_FLOAT_EQ(muscles.Constant().m_ValueArrayDelta[0].m_Stop, 2.0f);
    EXPECT_TRUE(muscles.Constant().m_StartX == xform());
    EXPECT_TRUE(muscles.Constant().m_StopX == xform());

    // A rotation animated in x, y and z only reads w = 1 and is normalised.
    MuscleClip rotation({{10, Line(0.1f, 0)}, {11, Line(0.2f, 0)}, {12, Line(0.3f, 0)}, {9, Line(0, 2)}});
    ComputeClipStartStop(rotation.Constant(), false);
    // The 1.0 is the square of the default w; x, y and z alone would give sqrt(0.14).
    const float length = std::sqrt(0.01f + 0.04f + 0.09f + 1.0f);
    ExpectNear(rotation.Constant().m_StartX.q, float4(0.1f / length, 0.2f / length, 0.3f / length, 1.0f / length));
    EXPECT_NEAR(math::Dot(rotation.Constant().m_StopX.q, rotation.Constant().m_StopX.q), 1.0f, 1e-6f);
    ExpectNear(rotation.Constant().m_StopX.t, math::float3(0, 0, 2));
}

TEST(ClipMuscleConstant, HumanoidStartStopPoseAndFeet)
{
    // Root forward 1 per second, the left foot goal sideways, the right foot up, a muscle, a
    // finger of each hand and a translation offset, over 0 to 2 s.
    auto make = [] {
        // By channel: 9 is the root's t.z, 14 is t.x of goal 0, 22 is t.y of goal 1 (21 + 1), 45
        // is body muscle 3, 98 is left finger value 1, 119 is right finger value 2 and 141 is the
        // y of translation offset 1 (137 + 3 + 1).
        return new MuscleClip({{9, Line(0, 1)},
                               {14, Line(1, 1)},
                               {22, Line(0.25f, 0.5f)},
                               {45, Line(0.2f, 0.1f)},
                               {98, Line(0.5f, 0)},
                               {119, Line(-1, 1)},
                               {141, Line(0, 3)}});
    };
    std::unique_ptr<MuscleClip> clip(make());
    clip->Constant().m_StopTime = 2.0f;
    ComputeClipStartStop(clip->Constant(), true);
    const ClipMuscleConstant& c = clip->Constant();
    // The difference is start minus stop, so rising curves give negative entries: root 0 - 2 = -2,
    // left foot 1 - 3 = -2, right foot 0.25 - 1.25 = -1, muscle 0.2 - 0.4 = -0.2, right finger -1
    // - 1 = -2, offset 0 - 6 = -6. The left finger is constant and gives 0.
    ExpectNear(c.m_DeltaPose.m_RootX.t, math::float3(0, 0, -2));
    ExpectNear(c.m_DeltaPose.m_GoalArray[0].m_X.t, math::float3(-2, 0, 0));
    ExpectNear(c.m_DeltaPose.m_GoalArray[1].m_X.t, math::float3(0, -1, 0));
    EXPECT_NEAR(c.m_DeltaPose.m_DoFArray[3], -0.2f, 1e-6f);
    EXPECT_NEAR(c.m_DeltaPose.m_LeftHandPose.m_DoFArray[1], 0.0f, 1e-6f);
    EXPECT_NEAR(c.m_DeltaPose.m_RightHandPose.m_DoFArray[2], -2.0f, 1e-6f);
    ExpectNear(c.m_DeltaPose.m_TDoFArray[1], math::float3(0, -6, 0), 1e-5f);
    ExpectNear(c.m_LeftFootStartX.t, math::float3(1, 0, 0));
    ExpectNear(c.m_RightFootStartX.t, math::float3(0, 0.25f, 0));
    // The whole goal transform is copied, scale included. No channel writes that scale, so the 1
    // comes from InitHumanPose.
    EXPECT_TRUE(c.m_RightFootStartX.s == math::float3(1, 1, 1));

    // Without the humanoid flag the pose and the feet keep their constructed values.
    std::unique_ptr<MuscleClip> generic(make());
    generic->Constant().m_StopTime = 2.0f;
    ComputeClipStartStop(generic->Constant(), false);
    human::HumanPose initial;
    human::InitHumanPose(initial);
    EXPECT_TRUE(generic->Constant().m_DeltaPose.m_RootX == initial.m_RootX);
    EXPECT_EQ(generic->Constant().m_DeltaPose.m_DoFArray[3], 0.0f);
    EXPECT_TRUE(generic->Constant().m_LeftFootStartX == xform() && generic->Constant().m_RightFootStartX == xform());
    // The root transforms are filled with or without the flag: 1 per second over 2 s ends at z =
    // 2.
    ExpectNear(generic->Constant().m_StopX.t, math::float3(0, 0, 2));
}

TEST(ClipMuscleConstant, ValuesToHumanPoseReadsEveryChannelAndKeepsTheRest)
{
    // Every channel bound to the value of its own number: value i is i / 256.
    ClipMuscleConstant constant;
    std::vector<float> values(kClipCurveSlotCount);
    std::vector<ValueDelta> deltas(kClipCurveSlotCount);
    for (int32_t i = 0; i < kClipCurveSlotCount; ++i)
    {
        constant.m_IndexArray[i] = i;
        // Dividing by a power of two is exact in a float, which allows the exact comparisons of
        // muscles and fingers below.
        values[i] = static_cast<float>(i) / 256.0f;
        // The stop value -1 matches no expected value, so a read of m_Stop in place of m_Start
        // would fail.
        deltas[i] = ValueDelta{values[i], -1.0f};
    }
    // Two passes with the same expectations: the first reads a clip output, the second the start
    // values of the deltas.
    for (int from = 0; from < 2; ++from)
    {
        human::HumanPose pose;
        human::InitHumanPose(pose);
        // Fields that no channel drives get values unlike the initial ones, so that overwriting or
        // resetting them would show at the end of the pass.
        pose.m_LookAtWeight = float4(1, 2, 3, 4);
        pose.m_GoalArray[2].m_WeightT = 0.5f;
        pose.m_GoalArray[3].m_X.s = math::float3(2, 2, 2);
        pose.m_LeftHandPose.m_Grab = 0.75f;
        if (from == 0)
            ValuesToHumanPose(constant, values.data(), pose);
        else
            DeltaStartToHumanPose(constant, deltas.data(), pose);
        ExpectNear(pose.m_RootX.t, math::float3(7 / 256.0f, 8 / 256.0f, 9 / 256.0f));
        ExpectNear(pose.m_GoalArray[3].m_X.t, math::float3(35 / 256.0f, 36 / 256.0f, 37 / 256.0f));
        // Normalising cancels the common factor 1 / 256, so the channel numbers themselves can
        // stand in for the values.
        const float4 q(38, 39, 40, 41);
        const float n = std::sqrt(math::Dot(q, q));
        ExpectNear(pose.m_GoalArray[3].m_X.q, float4(38 / n, 39 / n, 40 / n, 41 / n));
        for (int j = 0; j < human::kBodyDoFCount; ++j)
            EXPECT_EQ(pose.m_DoFArray[j], values[42 + j]) << j;
        for (int k = 0; k < human::kHandDoFCount; ++k)
        {
            EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[k], values[97 + k]) << k;
            EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[k], values[117 + k]) << k;
        }
        for (int k = 0; k < human::kTDoFCount; ++k)
            EXPECT_TRUE(pose.m_TDoFArray[k] == math::float3(values[137 + 3 * k], values[138 + 3 * k], values[139 + 3 * k])) << k;
        EXPECT_TRUE(pose.m_LookAtWeight == float4(1, 2, 3, 4));
        EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, 0.5f);
        EXPECT_TRUE(pose.m_GoalArray[3].m_X.s == math::float3(2, 2, 2));
        EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.75f);
    }
}

TEST(ClipTime, LoopingClampingReverseAndFrameSnapping)
{
    // The first row of numbers goes into ComputeClipTime; time, normalized and cycles are the
    // results expected from it.
    struct Case
    {
        const char* name;
        bool loop, negative;
        float n, start, stop, speed, frameRate;
        float time, normalized, cycles;
    };
    // Looping 1.25 over 0 to 2 s leaves one whole cycle and the fraction 0.25, hence 0.5 s;
    // without looping it clamps to 1, hence 2 s. A negative speed reads 0.25 from the end, 1 -
    // 0.25 = 0.75. At 30 frames per second 0.51 is frame 15.3, which snaps to 15 / 30 = 0.5; a
    // frame rate of -1 leaves the time unsnapped in the other cases.
    const Case cases[] = {
        {"loop 1.25", true, false, 1.25f, 0, 2, 1, -1, 0.5f, 0.25f, 1},
        {"no loop 1.25", false, false, 1.25f, 0, 2, 1, -1, 2, 1, 0},
        {"reverse 0.25", false, false, 0.25f, 0, 1, -1, -1, 0.75f, 0.75f, 0},
        {"-0 speed is reverse", false, false, 0.25f, 0, 1, -0.0f, -1, 0.75f, 0.75f, 0},
        {"loop negative -0.25", true, true, -0.25f, 0, 1, 1, -1, 0.75f, 0.75f, -0.0f},
        {"30 fps snap", false, false, 0.51f, 0, 1, 1, 30, 0.5f, 0.5f, 0},
        {"start offset", false, false, 0.5f, 1, 3, 1, -1, 2, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        // No case expects -9, so an output that is never written fails the comparison.
        float normalized = -9, cycles = -9;
        const float time = ComputeClipTime(c.loop, c.negative, c.n, c.start, c.stop, 0.0f, c.speed, c.frameRate, normalized, cycles);
        EXPECT_FLOAT_EQ(time, c.time) << c.name;
        EXPECT_FLOAT_EQ(normalized, c.normalized) << c.name;
        EXPECT_EQ(cycles, c.cycles) << c.name;
        // -0.0f compares equal to 0.0f, so the sign of a zero cycle count needs its own check.
        EXPECT_EQ(std::signbit(cycles), std::signbit(c.cycles)) << c.name;
    }
    // The cycle offset wraps with the time when looping and is not used otherwise.
    float normalized, cycles;
    // 0.75 + 0.5 = 1.25 wraps to 0.25 with one cycle counted; without looping the 0.5 is ignored
    // and 0.75 stays.
    EXPECT_FLOAT_EQ(ComputeClipTime(true, false, 0.75f, 0, 1, 0.5f, 1, -1, normalized, cycles), 0.25f);
    EXPECT_EQ(cycles, 1.0f);
    EXPECT_FLOAT_EQ(ComputeClipTime(false, false, 0.75f, 0, 1, 0.5f, 1, -1, normalized, cycles), 0.75f);
}

TEST(ClipTime, YawRotationKeepsOnlyTheTurnAboutY)
{
    const float4 yaw = AboutY(0.8f);
    ExpectNear(YawRotation(yaw), yaw);
    // A rotation of 0.6 radians about x. It has no part about y, so nothing of it remains.
    const float4 tilt(std::sin(0.3f), 0, 0, std::cos(0.3f));
    ExpectNear(YawRotation(tilt), math::kIdentityQuaternion);
    // A turn after a tilt: the turn is what remains.
    ExpectNear(YawRotation(math::QuaternionMultiply(yaw, tilt)), yaw, 1e-5f);
    // Upside down: still a unit rotation about y.
    const float4 flipped = YawRotation(float4(1, 0, 0, 0));
    // For a half turn about x the yaw is not determined, so the test fixes no angle: x and z must
    // be exactly 0, and y and w must form a unit quaternion.
    EXPECT_EQ(flipped.x, 0.0f);
    EXPECT_EQ(flipped.z, 0.0f);
    EXPECT_NEAR(flipped.y * flipped.y + flipped.w * flipped.w, 1.0f, 1e-6f);
}

TEST(ClipTime, OrientationOffsetWrapsTheAngle)
{
    // The argument is in degrees: 90 has the half angle 45, whose sine and cosine are both
    // sqrt(0.5).
    const float h = std::sqrt(0.5f);
    ExpectNear(OrientationOffsetRotation(90), float4(0, h, 0, h), 1e-5f);
    ExpectNear(OrientationOffsetRotation(-90), float4(0, -h, 0, h), 1e-5f);
    // 450 is 360 + 90. Left unwrapped, its half angle of 225 degrees would give (0, -h, 0, -h),
    // the same rotation with the other sign, which ExpectNear rejects.
    ExpectNear(OrientationOffsetRotation(450), float4(0, h, 0, h), 1e-5f);
    ExpectNear(OrientationOffsetRotation(0), math::kIdentityQuaternion);
}

TEST(ClipTime, RootMotionOffsetAndBakes)
{
    xform reference;
    reference.t = math::float3(5, 6, 7);
    reference.q = AboutY(1.0f);
    const float4 offsetT(1, 2, 3, 0);
    const float4 offsetQ = AboutY(0.5f);
    struct Case
    {
        bool rotation, height, horizontal;
    };
    // Each flag is set alone after a case without any, so a flag that affected a component other
    // than its own would show.
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{false, false, true}})
    {
        xform x;
        x.t = math::float3(1, 1, 1);
        x.q = AboutY(0.25f);
        x.s = math::float3(3, 3, 3);
        ApplyRootMotionOffset(x, offsetT, offsetQ, reference, c.rotation, c.height, c.horizontal);
        // Baked, the rotation is the reference's; otherwise the offset's 0.5 and the transform's
        // 0.25 add up to 0.75.
        ExpectNear(x.q, c.rotation ? reference.q : AboutY(0.75f), 1e-6f);
        // Unbaked, the offset (1, 2, 3) is simply added to (1, 1, 1), giving (2, 3, 4): offsetQ
        // does not turn the translation. Baked components are the reference's 5, 6 and 7.
        EXPECT_FLOAT_EQ(x.t.y, c.height ? 6.0f : 3.0f);
        EXPECT_FLOAT_EQ(x.t.x, c.horizontal ? 5.0f : 2.0f);
        EXPECT_FLOAT_EQ(x.t.z, c.horizontal ? 7.0f : 4.0f);
        // The scale of 3 differs from the reference's, so copying the whole reference would be
        // noticed.
        EXPECT_TRUE(x.s == math::float3(3, 3, 3));
    }
}

TEST(ClipTime, AverageSpeedsOverTheClip)
{
    // A root moving forward 2 per second, or turning 1 radian per second about y (q.y = tan(t/2)
    // with w missing: the angle is 2 atan(q.y / 1)), over one second.
    struct Case
    {
        const char* name;
        int32_t channel;
        float slope;
        bool loopBlendXZ, loopBlendOrientation, mirror;
        math::float3 speed;
        float angular;
    };
    // The curve is linear, so at 1 s q.y is tan(0.5) and the angle is 2 atan(tan(0.5)) = 1 radian.
    const float turn = std::tan(0.5f);
    // Channels 8 and 9 are the root's t.y and t.z, 11 is its q.y, and 2 is the t.z of the motion
    // group. The "up" case bakes the horizontal part to show that the vertical speed survives it,
    // and mirroring reverses the sign of the turn.
    const Case cases[] = {
        {"forward", 9, 2, false, false, false, {0, 0, 2}, 0},
        {"forward, horizontal baked", 9, 2, true, false, false, {0, 0, 0}, 0},
        {"up", 8, 1, true, false, false, {0, 1, 0}, 0},
        {"forward by motion curves", 2, 2, false, false, false, {0, 0, 2}, 0},
        {"turning", 11, turn, false, false, false, {0, 0, 0}, 1},
        {"turning, orientation baked", 11, turn, false, true, false, {0, 0, 0}, 0},
        {"turning, mirrored", 11, turn, false, false, true, {0, 0, 0}, -1},
    };
    for (const Case& c : cases)
    {
        MuscleClip clip({{c.channel, Line(0, c.slope)}});
        ClipMuscleConstant& constant = clip.Constant();
        // The settings go in first, since the start and stop values are computed from the constant
        // as it stands.
        constant.m_LoopBlendPositionXZ = c.loopBlendXZ;
        constant.m_LoopBlendOrientation = c.loopBlendOrientation;
        constant.m_Mirror = c.mirror;
        ComputeClipStartStop(constant, false);
        ComputeClipAverageSpeed(constant, 20);
        ExpectNear(constant.m_AverageSpeed, c.speed, 1e-4f);
        EXPECT_NEAR(constant.m_AverageAngularSpeed, c.angular, 1e-4f) << c.name;
    }

    // No samples or no duration: no speed at all (not zero divided by zero).
    MuscleClip still({{9, Line(0, 2)}});
    // With start and stop both at 0 the duration is zero; the second half restores the duration
    // and asks for zero samples instead. A NaN would fail these equality checks, as it compares
    // unequal to everything.
    still.Constant().m_StopTime = 0.0f;
    ComputeClipAverageSpeed(still.Constant(), 20);
    EXPECT_TRUE(still.Constant().m_AverageSpeed == math::float3(0, 0, 0));
    EXPECT_EQ(still.Constant().m_AverageAngularSpeed, 0.0f);
    still.Constant().m_StopTime = 1.0f;
    ComputeClipAverageSpeed(still.Constant(), 0);
    EXPECT_TRUE(still.Constant().m_AverageSpeed == math::float3(0, 0, 0));
}
