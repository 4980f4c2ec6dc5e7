/*
 * Pins down the arithmetic on human poses: reset, copy, accumulate, subtract, add, scale, blend,
 * layer and mirror. Tests build inputs with RandomPose, run an operation, and compare the outcome
 * with a formula written out in the test, with a copy saved beforehand, or with the Float4Scalar
 * build of the same function. Poses are plain values, so the tests share no state. Accumulation
 * has a fixed order: clear, accumulate the terms, then normalise with the total weight. Parts that
 * must be copied or left alone are compared exactly; a tolerance is used where rounding enters.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/LimbSolvers.h"
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

using namespace zezazor;
using namespace zezazor::human;
using namespace posecore_test;
using math::Float4Scalar;

namespace
{
float4 Quaternion(Random& random)
{
    return random.UnitQuaternion();
}

// A pose with every value set: unit rotations, translations with fourth component 0, scales
// with fourth component 1, muscles, fingers and offsets in [-1, 1), weights and hints.
HumanPose RandomPose(uint32_t seed)
{
    // The generator is seeded per call, so one seed stands for one pose: tests call RandomPose(14)
    // again to start over from equal values. The order of the draws is part of that, and inserting
    // a draw shifts the values drawn after it.
    Random random(seed);
    HumanPose pose;
    InitHumanPose(pose);
    // Scales lie between 0.5 and 2, so no axis collapses to zero, and a result scale of exactly 1
    // points to a reset rather than to a leftover.
    const auto fill = [&](xform& x) {
        x.t = random.Vector(-1, 1);
        x.q = Quaternion(random);
        x.s = random.Vector(0.5f, 2.0f);
        x.s.unused = 1.0f;
    };
    fill(pose.m_RootX);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        fill(goal.m_X);
        goal.m_WeightT = random.Range(0, 1);
        goal.m_WeightR = random.Range(0, 1);
        goal.m_HintT = random.Vector(-1, 1);
        goal.m_HintWeightT = random.Range(0, 1);
    }
    pose.m_LookAtPosition = random.Vector(-1, 1);
    // Fixed rather than drawn, so a test can recognise an untouched look-at by comparing x with
    // 0.1.
    pose.m_LookAtWeight = float4(0.1f, 0.2f, 0.3f, 0.4f);
    for (float& v : pose.m_DoFArray)
        v = random.Range(-1, 1);
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        fill(hand->m_GrabX);
        for (float& v : hand->m_DoFArray)
            v = random.Range(-1, 1);
        // One known value in all four hand floats lets a test expect exactly 0.5 where an
        // operation must keep them and 0 where it must clear them.
        hand->m_Override = hand->m_CloseOpen = hand->m_InOut = hand->m_Grab = 0.5f;
    }
    for (float3& t : pose.m_TDoFArray)
        t = random.Vector(-1, 1);
    return pose;
}

// Bitwise equality of the body muscles and of the fingers of both hands; transforms, goals,
// weights and offsets are left to the caller. Since bytes are compared, 0 and -0 count as
// different.
bool SameValues(const HumanPose& a, const HumanPose& b)
{
    return memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
           memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(a.m_LeftHandPose.m_DoFArray)) == 0 &&
           memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, sizeof(a.m_RightHandPose.m_DoFArray)) == 0;
}

// Every transform, value and offset of a and b within the tolerance (rotations up to sign).
::testing::AssertionResult PosesNear(const HumanPose& a, const HumanPose& b, float ulps)
{
    // q and -q turn a vector the same way, so q is flipped when the dot product is negative: (0,
    // 0, 0, 1) and (0, 0, 0, -1) compare as equal. Without this, a mere sign change would look
    // like a large error.
    const auto sameRotation = [&](float4 p, float4 q) {
        if (p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0)
            q = float4(-q.x, -q.y, -q.z, -q.w);
        return Near(p, q, ulps);
    };
    ::testing::AssertionResult r = NearXForm(a.m_RootX, b.m_RootX, ulps);
    // The loops run only while r still holds a success, so the returned message belongs to the
    // first mismatch. Goals are compared by rotation and translation; their scales, weights and
    // hints, the look-at and the grab transforms are not part of the comparison.
    for (int g = 0; r && g < kGoalCount; ++g)
    {
        r = sameRotation(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q);
        if (r)
            r = Near3(a.m_GoalArray[g].m_X.t, b.m_GoalArray[g].m_X.t, ulps);
    }
    for (int i = 0; r && i < kBodyDoFCount; ++i)
        if (!WithinUlps(a.m_DoFArray[i], b.m_DoFArray[i], ulps))
            r = ::testing::AssertionFailure() << "muscle " << i << ": " << a.m_DoFArray[i] << " vs " << b.m_DoFArray[i];
    for (int i = 0; r && i < kHandDoFCount; ++i)
        if (!WithinUlps(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], ulps) ||
            !WithinUlps(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], ulps))
            r = ::testing::AssertionFailure() << "finger " << i;
    for (int i = 0; r && i < kTDoFCount; ++i)
        r = Float4Within(&a.m_TDoFArray[i].x, &b.m_TDoFArray[i].x, ulps);
    return r;
}

// Builds a mask from bit numbers. Bit 0 is the root, 1 to 55 are muscles 0 to 54, 56 to 59 are
// goals 0 to 3, 60 and 61 are the left and right hand, and 62 to 82 are offsets 0 to 20.
HumanPoseMask MaskOf(std::initializer_list<uint32_t> bits)
{
    HumanPoseMask mask;
    for (uint32_t bit : bits)
        mask.Set(bit);
    return mask;
}
}

TEST(ZezazorHumanPoseOps, InitResetAndClearSetWhatTheyOwn)
{
    HumanPose pose = RandomPose(1);
    // Reset gives identity transforms and zero fingers, offsets and look-at weight, but keeps goal
    // weights, hints and hand floats. A caller that needs those cleared as well has to use
    // InitHumanPose.
    ResetHumanPose(pose);
    EXPECT_TRUE(pose.m_RootX == skeleton::IdentityXForm() && pose.m_RootX.s.unused == 1.0f);
    EXPECT_TRUE(pose.m_GoalArray[2].m_X == skeleton::IdentityXForm());
    EXPECT_NE(0.0f, pose.m_GoalArray[2].m_WeightT) << "weights kept";
    EXPECT_NE(0.0f, pose.m_GoalArray[2].m_HintT.x) << "hints kept";
    EXPECT_EQ(0.5f, pose.m_LeftHandPose.m_Grab) << "hand floats kept";
    EXPECT_EQ(0.0f, pose.m_LeftHandPose.m_DoFArray[7]);
    EXPECT_TRUE(pose.m_LookAtWeight == float4(0, 0, 0, 0));
    EXPECT_TRUE(pose.m_TDoFArray[20] == float3(0, 0, 0) && pose.m_TDoFArray[20].unused == 0.0f);

    // Runs on the pose Reset has just left, whose goal weights and hand floats are still set, so
    // the zeros checked next come from InitHumanPose itself.
    InitHumanPose(pose);
    EXPECT_EQ(0.0f, pose.m_GoalArray[2].m_WeightT);
    EXPECT_EQ(0.0f, pose.m_GoalArray[2].m_HintWeightT);
    EXPECT_EQ(0.0f, pose.m_LeftHandPose.m_Grab);
    EXPECT_TRUE(pose.m_RightHandPose.m_GrabX == skeleton::IdentityXForm());

    // An accumulator starts from the rotation (0, 0, 0, 0), not from the identity: starting at w =
    // 1 would mix an unweighted identity into the sum.
    HumanPose accumulator = RandomPose(2);
    ClearHumanPose(accumulator);
    EXPECT_TRUE(accumulator.m_RootX.q == float4(0, 0, 0, 0));
    EXPECT_TRUE(accumulator.m_GoalArray[1].m_X.t == float3(0, 0, 0));
    EXPECT_EQ(1.0f, accumulator.m_GoalArray[1].m_X.s.unused);
    EXPECT_EQ(0.0f, accumulator.m_DoFArray[3]);
    EXPECT_NE(0.0f, accumulator.m_GoalArray[1].m_WeightR) << "weights untouched";
    EXPECT_EQ(0.1f, accumulator.m_LookAtWeight.x) << "look-at untouched";

    // Goals 0 and 1 are the left and right foot, on neighbouring bits, and one foot's bit must not
    // answer for the other.
    EXPECT_TRUE(MaskHasLeftFootGoal(MaskOf({56})) && !MaskHasRightFootGoal(MaskOf({56})));
    EXPECT_TRUE(MaskHasRightFootGoal(MaskOf({57})));
}

TEST(ZezazorHumanPoseOps, CopiesTakeMusclesFingersAndOffsetsAndTheRestUnlessAskedNot)
{
    const HumanPose source = RandomPose(3);
    HumanPose musclesOnly = RandomPose(4);
    const HumanPose before = musclesOnly;
    // With true the copy stops after muscles, fingers and offsets, so root and goals must still
    // match the snapshot.
    CopyHumanPose(musclesOnly, source, true);
    EXPECT_TRUE(SameValues(musclesOnly, source));
    EXPECT_TRUE(musclesOnly.m_TDoFArray[5] == source.m_TDoFArray[5]);
    EXPECT_TRUE(musclesOnly.m_RootX == before.m_RootX);
    EXPECT_TRUE(musclesOnly.m_GoalArray[0].m_X == before.m_GoalArray[0].m_X);
    EXPECT_TRUE(musclesOnly.m_LeftHandPose.m_GrabX == before.m_LeftHandPose.m_GrabX) << "grab transforms are never copied";

    // Seed 4 again, so the snapshot describes this pose too and can show that even the whole copy
    // leaves the grab transform alone.
    HumanPose whole = RandomPose(4);
    CopyHumanPose(whole, source, false);
    EXPECT_TRUE(whole.m_RootX == source.m_RootX);
    EXPECT_TRUE(whole.m_LookAtWeight == source.m_LookAtWeight);
    EXPECT_EQ(source.m_GoalArray[3].m_HintWeightT, whole.m_GoalArray[3].m_HintWeightT);
    EXPECT_TRUE(whole.m_RightHandPose.m_GrabX == before.m_RightHandPose.m_GrabX);
}

TEST(ZezazorHumanPoseOps, MaskedCopiesResetWhatTheMaskLeavesOut)
{
    const HumanPose source = RandomPose(5);
    // The full mask: the plain copy, look-at and goal weights included.
    HumanPose full = RandomPose(6);
    CopyHumanPoseMasked(full, source, FullHumanPoseMask());
    EXPECT_TRUE(full.m_LookAtPosition == source.m_LookAtPosition);
    EXPECT_EQ(source.m_GoalArray[1].m_WeightT, full.m_GoalArray[1].m_WeightT);
    EXPECT_TRUE(full.m_RootX == source.m_RootX);

    // Only bit 0 clear: the root becomes the identity, look-at and weights are neither copied nor reset.
    HumanPoseMask noRoot = FullHumanPoseMask();
    // Look-at and goal weights have no bit of their own. They travel with a full mask, and
    // clearing one unrelated bit is enough to make the destination keep its own.
    noRoot.m_Words[0] &= ~1u;
    HumanPose partial = RandomPose(6);
    const HumanPose before = partial;
    CopyHumanPoseMasked(partial, source, noRoot);
    EXPECT_TRUE(partial.m_RootX == skeleton::IdentityXForm());
    EXPECT_TRUE(partial.m_LookAtPosition == before.m_LookAtPosition);
    EXPECT_EQ(before.m_GoalArray[1].m_WeightT, partial.m_GoalArray[1].m_WeightT);
    EXPECT_TRUE(partial.m_GoalArray[1].m_X == source.m_GoalArray[1].m_X);
    EXPECT_TRUE(SameValues(partial, source));

    // A few bits: muscle 3, goal 2, the right hand, offset 4; everything else reset.
    HumanPose some = RandomPose(7);
    // The index is the bit minus the start of its group: 4 - 1 = muscle 3, 58 - 56 = goal 2, 66 -
    // 62 = offset 4. The neighbours checked as reset (muscle 2, goal 3, left hand, offset 5) catch
    // a mapping that is off by one.
    CopyHumanPoseMasked(some, source, MaskOf({4, 58, 61, 66}));
    EXPECT_EQ(source.m_DoFArray[3], some.m_DoFArray[3]);
    EXPECT_EQ(0.0f, some.m_DoFArray[2]);
    EXPECT_TRUE(some.m_GoalArray[2].m_X == source.m_GoalArray[2].m_X);
    EXPECT_TRUE(some.m_GoalArray[3].m_X == skeleton::IdentityXForm());
    EXPECT_EQ(source.m_RightHandPose.m_DoFArray[19], some.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(0.0f, some.m_LeftHandPose.m_DoFArray[19]);
    EXPECT_TRUE(some.m_TDoFArray[4] == source.m_TDoFArray[4]);
    EXPECT_TRUE(some.m_TDoFArray[5] == float3(0, 0, 0));

    HumanPose unmasked = RandomPose(8);
    const HumanPose kept = unmasked;
    // Works in place without a source: bits 0 and 1 keep the root and muscle 0, while muscle 1,
    // whose bit is 2, becomes 0.
    ResetUnmaskedHumanPose(unmasked, MaskOf({0, 1}));
    EXPECT_TRUE(unmasked.m_RootX == kept.m_RootX);
    EXPECT_EQ(kept.m_DoFArray[0], unmasked.m_DoFArray[0]);
    EXPECT_EQ(0.0f, unmasked.m_DoFArray[1]);
}

TEST(ZezazorHumanPoseOps, AccumulationKeepsOppositeSignsAndNormalisationFillsTheMissingWeight)
{
    const float4 q = math::NormalizeQuaternion(float4(0.2f, -0.4f, 0.1f, 0.8f));
    HumanPose a, b, accumulator;
    InitHumanPose(a);
    InitHumanPose(b);
    a.m_RootX.q = q;
    // The same rotation with the opposite sign. A plain sum of the two would be zero and leave no
    // direction to normalise.
    b.m_RootX.q = float4(-q.x, -q.y, -q.z, -q.w);
    a.m_DoFArray[5] = 1.0f;
    b.m_DoFArray[5] = 3.0f;
    // Accumulating adds to what is already there, so the sum has to start from a cleared pose.
    ClearHumanPose(accumulator);
    AccumulateHumanPose(accumulator, a, 1.0f);
    AccumulateHumanPose(accumulator, b, 1.0f);
    EXPECT_TRUE(Near(accumulator.m_RootX.q, float4(2 * q.x, 2 * q.y, 2 * q.z, 2 * q.w), 2)) << "q and -q with equal weights give 2q, not 0";
    // The sign follows the accumulator: a third, opposite term still adds.
    AccumulateHumanPose(accumulator, b, 0.5f);
    EXPECT_TRUE(Near(accumulator.m_RootX.q, float4(2.5f * q.x, 2.5f * q.y, 2.5f * q.z, 2.5f * q.w), 2));
    // Muscles are plain weighted sums without sign handling: 1 · 1 + 1 · 3 + 0.5 · 3 = 5.5.
    EXPECT_EQ(1.0f + 3.0f + 1.5f, accumulator.m_DoFArray[5]);

    // The weight missing from 1 goes to the identity: max(0, 1 - total) is added to w before
    // normalising. A total of 0.25 adds 0.75, so the root's w goes from 0.3 to 1.05; totals of 1
    // and 3 add nothing.
    const struct
    {
        float total;
        float added;
    } rows[] = {{0.25f, 0.75f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {3.0f, 0.0f}};
    for (const auto& row : rows)
    {
        HumanPose pose;
        ClearHumanPose(pose);
        pose.m_RootX.q = float4(0.1f, 0.2f, 0.0f, 0.3f);
        // Here w starts at 0, so the identity's share is easy to see: a total of 1 gives (0, 0, 1,
        // 0), while a total of 0 normalises (0, 0, 0.5, 1).
        pose.m_GoalArray[3].m_X.q = float4(0.0f, 0.0f, 0.5f, 0.0f);
        NormalizeAccumulatedHumanPose(pose, row.total);
        EXPECT_TRUE(Near(pose.m_RootX.q, math::NormalizeQuaternion(float4(0.1f, 0.2f, 0.0f, 0.3f + row.added)), 4)) << row.total;
        EXPECT_TRUE(Near(pose.m_GoalArray[3].m_X.q, math::NormalizeQuaternion(float4(0.0f, 0.0f, 0.5f, row.added)), 4)) << row.total;
    }
}

TEST(ZezazorHumanPoseOps, SubtractingThenAddingTheSameReferenceGivesThePoseBack)
{
    for (uint32_t seed : {9u, 10u, 11u})
    {
        const HumanPose pose = RandomPose(seed);
        HumanPose reference = RandomPose(seed + 100);
        // Unit scales keep the reference's own scale out of the round trip.
        for (HumanGoal& goal : reference.m_GoalArray)
            goal.m_X.s = float3(1, 1, 1);
        reference.m_RootX.s = float3(1, 1, 1);
        HumanPose delta, back;
        InitHumanPose(back);
        SubtractHumanPose(delta, pose, reference);
        EXPECT_TRUE(delta.m_RootX.s == float3(1, 1, 1));
        AddHumanPose(back, reference, delta);
        HumanPose expected = pose;
        // The sum has the scale of its base, not that of the original pose, so the random scales
        // do not come back and the expected pose takes the reference's.
        for (int g = 0; g < kGoalCount; ++g)
            expected.m_GoalArray[g].m_X.s = reference.m_GoalArray[g].m_X.s;
        expected.m_RootX.s = reference.m_RootX.s;
        // The fourth component of the scale carries no pose data; setting it to 1 on both sides
        // keeps it from deciding the comparison.
        expected.m_RootX.s.unused = 1.0f;
        back.m_RootX.s.unused = 1.0f;
        EXPECT_TRUE(PosesNear(back, expected, 8)) << seed;
        // In place: the destination may be the base.
        HumanPose inPlace = reference;
        // The tolerance of 0 below means aliasing must not change the result at all: base values
        // have to be read before the destination overwrites them.
        AddHumanPose(inPlace, inPlace, delta);
        EXPECT_TRUE(PosesNear(inPlace, back, 0)) << seed;
    }
}

TEST(ZezazorHumanPoseOps, ScalingByZeroGivesIdentitiesAndZeros)
{
    HumanPose source = RandomPose(12);
    // Forces a negative w, whatever the seed produced, to fix the sign rule: scaling by 0 leaves
    // (0, 0, 0, w), which normalises to w = -1.
    source.m_GoalArray[1].m_X.q = math::NormalizeQuaternion(float4(0.3f, 0.1f, 0.2f, -0.9f));
    HumanPose scaled;
    ScaleHumanPose(scaled, source, 0.0f);
    EXPECT_TRUE(scaled.m_RootX.q == float4(0, 0, 0, source.m_RootX.q.w < 0 ? -1.0f : 1.0f));
    EXPECT_TRUE(scaled.m_GoalArray[1].m_X.q == float4(0, 0, 0, -1)) << "a negative w stays negative";
    EXPECT_TRUE(scaled.m_GoalArray[2].m_X.t == float3(0, 0, 0));
    EXPECT_TRUE(scaled.m_RootX.s == float3(1, 1, 1));
    EXPECT_EQ(0.0f, scaled.m_DoFArray[30]);
    EXPECT_EQ(0.0f, scaled.m_LeftHandPose.m_DoFArray[3]);

    // Scaling a rotation multiplies x, y and z, keeps w and normalises, which only approximates a
    // scaled angle. For (0.6, 0, 0, 0.8) and 0.5 it gives about (0.351, 0, 0, 0.936), a turn of
    // 41.1 degrees where half of 73.7 would be 36.9.
    ScaleHumanPose(scaled, source, 0.5f);
    const float4 q = source.m_RootX.q;
    EXPECT_TRUE(Near(scaled.m_RootX.q, math::NormalizeQuaternion(float4(0.5f * q.x, 0.5f * q.y, 0.5f * q.z, q.w)), 4));
    EXPECT_EQ(0.5f * source.m_DoFArray[30], scaled.m_DoFArray[30]);
    EXPECT_EQ(0.5f * source.m_RootX.t.y, scaled.m_RootX.t.y);
}

TEST(ZezazorHumanPoseOps, MaskedBlendsMoveTheSelectedPartsByTheWeight)
{
    const HumanPose source = RandomPose(13);
    // Selects the root, muscles 0 and 1, goal 1, the left hand and offset 0, leaving an unselected
    // neighbour in these groups to check against.
    const HumanPoseMask mask = MaskOf({0, 1, 2, 57, 60, 62});
    // A weight of zero or less must leave the whole pose untouched, bit for bit; a negative weight
    // does not push away from the source.
    for (float w : {0.0f, -0.5f})
    {
        HumanPose destination = RandomPose(14);
        const HumanPose before = destination;
        BlendHumanPoseMasked(destination, source, mask, w);
        EXPECT_EQ(0, memcmp(&destination, &before, sizeof(HumanPose))) << w;
    }
    // Weights above 1 act as 1, and the selected parts then equal the source exactly instead of
    // carrying interpolation rounding. Goal weights stay behind even for the selected goal 1.
    for (float w : {1.0f, 2.0f})
    {
        HumanPose destination = RandomPose(14);
        const HumanPose before = destination;
        BlendHumanPoseMasked(destination, source, mask, w);
        EXPECT_TRUE(destination.m_RootX == source.m_RootX);
        EXPECT_EQ(source.m_DoFArray[1], destination.m_DoFArray[1]);
        EXPECT_EQ(before.m_DoFArray[2], destination.m_DoFArray[2]);
        EXPECT_TRUE(destination.m_GoalArray[1].m_X == source.m_GoalArray[1].m_X);
        EXPECT_TRUE(destination.m_GoalArray[0].m_X == before.m_GoalArray[0].m_X);
        EXPECT_EQ(source.m_LeftHandPose.m_DoFArray[9], destination.m_LeftHandPose.m_DoFArray[9]);
        EXPECT_EQ(before.m_RightHandPose.m_DoFArray[9], destination.m_RightHandPose.m_DoFArray[9]);
        EXPECT_TRUE(destination.m_TDoFArray[0] == source.m_TDoFArray[0]);
        EXPECT_EQ(before.m_GoalArray[1].m_WeightT, destination.m_GoalArray[1].m_WeightT);
    }
    HumanPose half = RandomPose(14);
    const HumanPose before = half;
    // Between 0 and 1 the selected values are interpolated: a muscle at -0.4 with a source of 0.8
    // would become 0.75 · -0.4 + 0.25 · 0.8 = -0.1.
    BlendHumanPoseMasked(half, source, mask, 0.25f);
    EXPECT_FLOAT_EQ(0.75f * before.m_DoFArray[0] + 0.25f * source.m_DoFArray[0], half.m_DoFArray[0]);
    EXPECT_FLOAT_EQ(before.m_RootX.t.x + 0.25f * (source.m_RootX.t.x - before.m_RootX.t.x), half.m_RootX.t.x);
    // Rotations are interpolated per component and normalised, after the source is flipped to the
    // destination's side. Without the flip, a source with a negative dot product would pull the
    // blend the long way round.
    float4 target = source.m_RootX.q;
    const float4 q = before.m_RootX.q;
    if (math::Dot(target, q) < 0)
        target = float4(-target.x, -target.y, -target.z, -target.w);
    EXPECT_TRUE(
        Near(half.m_RootX.q,
             math::NormalizeQuaternion(float4(
                 q.x + 0.25f * (target.x - q.x), q.y + 0.25f * (target.y - q.y), q.z + 0.25f * (target.z - q.z), q.w + 0.25f * (target.w - q.w))),
             4));
    EXPECT_EQ(before.m_DoFArray[5], half.m_DoFArray[5]);
}

TEST(ZezazorHumanPoseOps, MaskedLayersAddTheSelectedPartsOfTheSource)
{
    const HumanPose source = RandomPose(15);
    // Selects the root, muscle 2, goal 3, the right hand and offset 8.
    const HumanPoseMask mask = MaskOf({0, 3, 59, 61, 70});
    // A negative weight adds nothing and must not subtract the layer.
    for (float k : {0.0f, -1.0f})
    {
        HumanPose destination = RandomPose(16);
        const HumanPose before = destination;
        AddHumanPoseMasked(destination, source, mask, k);
        EXPECT_EQ(0, memcmp(&destination, &before, sizeof(HumanPose))) << k;
    }
    HumanPose destination = RandomPose(16);
    const HumanPose before = destination;
    AddHumanPoseMasked(destination, source, mask, 0.5f);
    EXPECT_FLOAT_EQ(before.m_DoFArray[2] + 0.5f * source.m_DoFArray[2], destination.m_DoFArray[2]);
    EXPECT_EQ(before.m_DoFArray[3], destination.m_DoFArray[3]);
    EXPECT_FLOAT_EQ(before.m_RightHandPose.m_DoFArray[0] + 0.5f * source.m_RightHandPose.m_DoFArray[0], destination.m_RightHandPose.m_DoFArray[0]);
    EXPECT_FLOAT_EQ(before.m_TDoFArray[8].y + 0.5f * source.m_TDoFArray[8].y, destination.m_TDoFArray[8].y);
    // The root: t + rotate(q, s · k·t'), then q · normalise(k·x', k·y', k·z', w').
    const float4 sq = source.m_RootX.q;
    // The layer's scaled rotation goes on the right, so it acts in the frame of the existing root;
    // quaternion products do not commute, and swapping the factors gives another pose.
    const float4 expectedQ =
        math::QuaternionMultiply(before.m_RootX.q, math::NormalizeQuaternion(float4(0.5f * sq.x, 0.5f * sq.y, 0.5f * sq.z, sq.w)));
    EXPECT_TRUE(Near(destination.m_RootX.q, expectedQ, 4));
    // Bit 56 is clear and bit 59 is set, so goal 0 keeps its transform exactly while goal 3 must
    // differ.
    EXPECT_TRUE(destination.m_GoalArray[0].m_X == before.m_GoalArray[0].m_X);
    EXPECT_FALSE(destination.m_GoalArray[3].m_X == before.m_GoalArray[3].m_X);
}

TEST(ZezazorHumanPoseOps, MirroringSwapsSidesAndTwiceRestoresThePose)
{
    HumanPose pose = RandomPose(17);
    // Mirroring negates x and keeps y and z. The 5 in the fourth component is there to show that
    // it is set to 0 rather than carried along.
    pose.m_RootX.t = float3(1, 2, 3);
    pose.m_RootX.t.unused = 5.0f;
    // Muscles 22 and 30 are a left-right pair, eight apart; they trade values and keep their
    // signs.
    pose.m_DoFArray[22] = 0.3f;
    pose.m_DoFArray[30] = -0.8f;
    // Unequal weights on the two feet show that goals 0 and 1 exchange transforms but not weights.
    pose.m_GoalArray[0].m_WeightT = 1.0f;
    pose.m_GoalArray[1].m_WeightT = 0.0f;
    const HumanPose original = pose;
    MirrorHumanPose(pose);
    EXPECT_TRUE(pose.m_RootX.t == float3(-1, 2, 3));
    EXPECT_EQ(0.0f, pose.m_RootX.t.unused);
    EXPECT_EQ(0.3f, pose.m_DoFArray[30]);
    EXPECT_EQ(-0.8f, pose.m_DoFArray[22]);
    EXPECT_EQ(1.0f, pose.m_GoalArray[0].m_WeightT) << "weights stay with their goals";
    EXPECT_EQ(0.0f, pose.m_GoalArray[1].m_WeightT);
    EXPECT_EQ(-original.m_GoalArray[1].m_X.t.x, pose.m_GoalArray[0].m_X.t.x) << "the transforms change places";
    // Muscles on the centre line have no partner. Those that move sideways change sign, as 1 and
    // 16 do, and one that moves up and down, such as 15, stays.
    EXPECT_EQ(-original.m_DoFArray[1], pose.m_DoFArray[1]);
    EXPECT_EQ(original.m_DoFArray[15], pose.m_DoFArray[15]) << "eye down-up stays";
    EXPECT_EQ(-original.m_DoFArray[16], pose.m_DoFArray[16]);
    // This pair, 37 and 46, lies nine apart, unlike the eight of 22 and 30, so one common stride
    // would not fit both.
    EXPECT_EQ(original.m_DoFArray[46], pose.m_DoFArray[37]);
    EXPECT_EQ(original.m_LeftHandPose.m_DoFArray[4], pose.m_RightHandPose.m_DoFArray[4]);
    EXPECT_TRUE(pose.m_LeftHandPose.m_GrabX == original.m_LeftHandPose.m_GrabX);
    // Offsets swap sides as well, four entries apart (13 with 17, 5 with 9), with x negated and y
    // kept; entry 0 has no partner and only changes the sign of x.
    EXPECT_EQ(-original.m_TDoFArray[17].x, pose.m_TDoFArray[13].x);
    EXPECT_EQ(original.m_TDoFArray[9].y, pose.m_TDoFArray[5].y);
    EXPECT_EQ(-original.m_TDoFArray[0].x, pose.m_TDoFArray[0].x);
    EXPECT_TRUE(pose.m_LookAtPosition == original.m_LookAtPosition);
    EXPECT_TRUE(pose.m_GoalArray[2].m_HintT == original.m_GoalArray[2].m_HintT);

    // Swapping and negating are exact in floating point, so muscles, fingers and offsets must come
    // back bit for bit. The root's fourth component stays at 0, hence the change to the expected
    // pose.
    MirrorHumanPose(pose);
    HumanPose expected = original;
    expected.m_RootX.t.unused = 0.0f;
    EXPECT_TRUE(SameValues(pose, expected));
    EXPECT_EQ(0, memcmp(pose.m_TDoFArray, expected.m_TDoFArray, sizeof(pose.m_TDoFArray))) << "offsets exactly";
    EXPECT_TRUE(PosesNear(pose, expected, 4)) << "rotations to float precision";
    for (int g = 0; g < kGoalCount; ++g)
        EXPECT_TRUE(pose.m_GoalArray[g].m_X.t == expected.m_GoalArray[g].m_X.t) << g;
}

// The SIMD build against the scalar reference over a table of poses and weights. Normalising a
// short accumulated rotation (two terms that nearly cancel) amplifies the reciprocal square
// root's last bits, hence the rows with 8 ulps.
TEST(ZezazorHumanPoseOps, SimdPoseArithmeticAgreesWithTheScalarReference)
{
    // The weights fall on both sides of the normalisation limit: 0.3 and 0.5 give totals of 0.45
    // and 0.75, so some identity is added; 0.7 and 0.95 give 1.05 and 1.425, so none is.
    const struct
    {
        uint32_t seed;
        float weight;
        float ulps;
    } rows[] = {{20, 0.3f, 4}, {21, 0.7f, 8}, {22, 0.5f, 4}, {23, 0.95f, 8}};
    const HumanPoseMask mask = MaskOf({0, 5, 56, 59, 60, 64});
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "seed " << row.seed << " weight " << row.weight);
        const HumanPose a = RandomPose(row.seed), b = RandomPose(row.seed + 50);
        // Both results start as the same copy, so a field that an operation does not write cannot
        // make them differ.
        HumanPose simd = a, scalar = a;
        AddHumanPose(simd, a, b);
        AddHumanPose<Float4Scalar>(scalar, a, b);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
        SubtractHumanPose(simd, a, b);
        SubtractHumanPose<Float4Scalar>(scalar, a, b);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
        ScaleHumanPose(simd, a, row.weight);
        ScaleHumanPose<Float4Scalar>(scalar, a, row.weight);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
        ClearHumanPose(simd);
        ClearHumanPose(scalar);
        AccumulateHumanPose(simd, a, row.weight);
        // The second term has half the weight, which makes the total passed to the normalisation
        // weight + 0.5 · weight = 1.5 · weight.
        AccumulateHumanPose(simd, b, 0.5f * row.weight);
        NormalizeAccumulatedHumanPose(simd, 1.5f * row.weight);
        AccumulateHumanPose<Float4Scalar>(scalar, a, row.weight);
        AccumulateHumanPose<Float4Scalar>(scalar, b, 0.5f * row.weight);
        NormalizeAccumulatedHumanPose<Float4Scalar>(scalar, 1.5f * row.weight);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
        // From here on the operations are chained: the layer is added to the blended pose and the
        // mirror takes that sum, so small differences carry forward and must still fit the row's
        // tolerance.
        simd = scalar = a;
        BlendHumanPoseMasked(simd, b, mask, row.weight);
        BlendHumanPoseMasked<Float4Scalar>(scalar, b, mask, row.weight);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
        AddHumanPoseMasked(simd, b, mask, row.weight);
        AddHumanPoseMasked<Float4Scalar>(scalar, b, mask, row.weight);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
        MirrorHumanPose(simd);
        MirrorHumanPose<Float4Scalar>(scalar);
        EXPECT_TRUE(PosesNear(simd, scalar, row.ulps));
    }
}

// A thousand pose operations over blobs of a counting allocator: the operations take no
// allocator, and neither the blobs' allocator nor any engine allocator sees a call from this thread.
TEST(ZezazorHumanPoseOps, PoseFunctionsAllocateNothing)
{
    CountingAllocator allocator;
    // The list gives parents: node 2 hangs from 1 and node 3 from 2, so 1, 2, 3 form the chain
    // that the IK and stretch calls work on. Nodes 4 and 5 are a second branch under node 1.
    skeleton::Skeleton* s = MakeSkeleton({-1, 0, 1, 2, 1, 4}, true, allocator);
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(*s, allocator);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(*s, allocator);
    HumanPose* pose = NewBlobRecord<HumanPose>(allocator, 16);
    HumanPose* other = NewBlobRecord<HumanPose>(allocator, 16);
    *pose = RandomPose(30);
    *other = RandomPose(31);
    Random random(32);
    FillPose(*local, random, 1.0f, 1.0f);
    // Taken after the skeleton and poses are built, so their own allocations do not count.
    const int callsBefore = allocator.Calls();
    const HumanPoseMask mask = FullHumanPoseMask();
    // Counting starts with this object, after the setup, and ignores other threads, whose
    // allocations would make the test fail at random.
    const allocator_test::ScopedAllocationCounter engine(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
    // Ten calls per round, 100 rounds.
    for (int i = 0; i < 100; ++i)
    {
        skeleton::ComputeSkeletonGlobalPose(*s, *local, *global);
        skeleton::ComputeSkeletonLocalPose(*s, *global, *local);
        const float4 dof = skeleton::GetSkeletonNodeDoF(*s, *local, 2);
        skeleton::SetSkeletonNodeDoF(*s, *local, &dof, 2);
        skeleton::SolveSkeletonTwoBoneIK(*s, 1, 2, 3, float4(0.2f, 0.3f, 0.1f, 0), *local, *global, 0.5f);
        skeleton::StretchSkeletonLimb(*s, 1, 2, 3, float4(3, 0, 0, 0), 0.05f, *local, *global);
        // The pose feeds back into itself, but the blend halves it towards the other pose each
        // round: a muscle goes from m to 0.5 · m + 0.75 · o, then through the mirror, and stays
        // bounded.
        AccumulateHumanPose(*pose, *other, 0.5f);
        NormalizeAccumulatedHumanPose(*pose, 1.0f);
        BlendHumanPoseMasked(*pose, *other, mask, 0.5f);
        MirrorHumanPose(*pose);
    }
    // Checked before the blobs are destroyed, since the cleanup goes through the same allocator.
    EXPECT_EQ(callsBefore, allocator.Calls());
    EXPECT_EQ(0, engine.Calls()) << engine.Describe();
    DestroyBlob(pose, allocator);
    DestroyBlob(other, allocator);
    skeleton::DestroySkeletonPose(local, allocator);
    skeleton::DestroySkeletonPose(global, allocator);
    skeleton::DestroySkeleton(s, allocator);
    EXPECT_EQ(allocator.m_Allocations, allocator.m_Deallocations);
}
