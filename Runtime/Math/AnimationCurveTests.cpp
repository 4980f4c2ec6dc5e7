/*
 * Builds small curves in code and checks them through the cached, clamped and uncached evaluation
 * paths, comparing results with closed forms or with one another. Passing an external cache also
 * lets a test see which path ran: a start time still at infinity means that nothing was stored,
 * while finite bounds show the interval that later calls can reuse. Curves come from one helper
 * that sets the keys before the wrap modes. Further cases cover key editing, wrap mode numbering,
 * weighted segments and their baking into plain keys.
 */
#include "Runtime/Math/AnimationCurve.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
// Serves both as the slope that marks a stepped segment and as the start time expected of an
// invalidated cache.
const float kInf = std::numeric_limits<float>::infinity();

// Builds an unweighted key with flat tangents by default, so weighted cases must set the mode and
// weights themselves.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys must be listed in ascending time because SetKeys does not sort. The wrap modes are plain
// integers so that values outside the enum, such as 3, can be passed.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int32_t pre = kCurveWrapClamp, int32_t post = kCurveWrapClamp)
{
    AnimationCurve curve;
    curve.SetKeys(keys.begin(), keys.end());
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

float SmoothStep(float u)
{
    return 3.0f * u * u - 2.0f * u * u * u;
}
}

TEST(AnimationCurve, DefaultsAndKeyConstruction)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.GetKeyCount());
    EXPECT_EQ(kCurveWrapClamp, curve.GetPreInfinity());
    EXPECT_EQ(kCurveWrapClamp, curve.GetPostInfinity());
    EXPECT_EQ(kOrderZXY, curve.GetRotationOrder());
    EXPECT_EQ(kMemDynamicArray, curve.GetKeys().get_memory_label());
    EXPECT_EQ(0.0f, curve.Evaluate(1.0f));
    EXPECT_EQ(0.0f, curve.EvaluateClamp(1.0f));
    EXPECT_EQ(0.0f, curve.EvaluateWithoutCache(1.0f));
    // The empty range is inverted, so merging it with another range by min and max leaves the
    // other one unchanged.
    EXPECT_EQ(kInf, curve.GetTimeRange().first);
    EXPECT_EQ(-kInf, curve.GetTimeRange().second);

    const Keyframe k(2.0f, 5.0f);
    EXPECT_EQ(0.0f, k.inSlope);
    EXPECT_EQ(0.0f, k.outSlope);
    EXPECT_EQ(0, k.weightedMode);
    EXPECT_EQ(1.0f / 3.0f, k.inWeight);
    EXPECT_EQ(1.0f / 3.0f, k.outWeight);
    EXPECT_EQ(Keyframe(0.0f, 0.0f), Keyframe());
}

TEST(AnimationCurve, HermiteSegmentAndClampedEnds)
{
    const AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)});
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f));
    for (float t : {0.1f, 0.25f, 0.8f})
    {
        EXPECT_NEAR(SmoothStep(t), curve.Evaluate(t), 1e-6f);
        EXPECT_NEAR(SmoothStep(t), curve.EvaluateWithoutCache(t), 1e-6f);
        EXPECT_NEAR(SmoothStep(t), curve.EvaluateClamp(t), 1e-6f);
    }
    EXPECT_EQ(0.0f, curve.Evaluate(-5.0f));
    EXPECT_EQ(1.0f, curve.Evaluate(7.0f));
    // A single key gives its value at every time, without a key search.
    EXPECT_EQ(4.0f, MakeCurve({Key(3, 4)}).Evaluate(-100.0f));
}

TEST(AnimationCurve, RepeatCachesTheShiftedSegment)
{
    const AnimationCurve curve = MakeCurve({Key(0, 0, 0, 1), Key(2, 3, -1, 0)}, kCurveWrapClamp, kCurveWrapRepeat);
    AnimationCurve::Cache cache;
    // The cycle is 2 long, so time 5 wraps to 1. The cached bounds are moved by the same two
    // cycles, from 0..2 to 4..6, which lets later calls test the unwrapped time directly.
    EXPECT_NEAR(curve.EvaluateWithoutCache(1.0f), curve.Evaluate(5.0f, &cache), 1e-5f);
    EXPECT_EQ(4.0f, cache.startTime);
    EXPECT_EQ(6.0f, cache.endTime);
    // The next time of the cycle is a hit: the cache is not rewritten.
    const AnimationCurve::Cache before = cache;
    EXPECT_NEAR(curve.EvaluateWithoutCache(1.1f), curve.Evaluate(5.1f, &cache), 1e-5f);
    // A byte comparison is valid here because the cache holds one 32-bit integer and six floats,
    // with no padding between them.
    EXPECT_EQ(0, std::memcmp(&before, &cache, sizeof(cache)));
}

TEST(AnimationCurve, PingPongAndUndefinedModesAreNotCached)
{
    const AnimationCurve pingPong = MakeCurve({Key(0, 0, 0, 1), Key(2, 3)}, kCurveWrapPingPong, kCurveWrapPingPong);
    AnimationCurve::Cache cache;
    // Time -0.5 is mirrored at the first key to 0.5.
    EXPECT_FLOAT_EQ(pingPong.Evaluate(0.5f), pingPong.Evaluate(-0.5f, &cache));
    EXPECT_EQ(kInf, cache.startTime);
    // Time 2.5 is mirrored at the last key to 1.5, and 4.5 lies one full period of 4 (forward and
    // back) after 0.5.
    EXPECT_NEAR(pingPong.Evaluate(1.5f), pingPong.Evaluate(2.5f), 1e-6f);
    EXPECT_NEAR(pingPong.Evaluate(0.5f), pingPong.Evaluate(4.5f), 1e-6f);

    // Mode 3 wraps like repeat but Evaluate leaves the cache alone.
    const AnimationCurve undefined = MakeCurve({Key(0, 0, 0, 1), Key(2, 3)}, kCurveWrapClamp, 3);
    EXPECT_EQ(undefined.WrapTime(1.0f), undefined.WrapTime(5.0f));
    AnimationCurve::Cache untouched;
    EXPECT_NEAR(undefined.Evaluate(1.0f), undefined.Evaluate(5.0f, &untouched), 1e-6f);
    EXPECT_EQ(kInf, untouched.startTime);
    EXPECT_EQ(kWrapModeUnset, undefined.GetPostInfinityWrapMode());
}

TEST(AnimationCurve, KeysAtOneTimeClampInsteadOfDividingByZero)
{
    const AnimationCurve clamped = MakeCurve({Key(1, 5), Key(1, 7)});
    EXPECT_EQ(5.0f, clamped.Evaluate(-3.0f));
    EXPECT_EQ(7.0f, clamped.Evaluate(4.0f));
    // With both keys at time 1 the cycle length is 0, so wrapping has nothing to divide by. Each
    // wrapping mode must then behave like clamp: 5 before the keys and 7 after them.
    for (int32_t mode : {0, 1, 3})
    {
        const AnimationCurve curve = MakeCurve({Key(1, 5), Key(1, 7)}, mode, mode);
        for (float t : {-3.0f, 1.0f, 4.0f})
        {
            EXPECT_EQ(clamped.Evaluate(t), curve.Evaluate(t)) << mode;
            EXPECT_EQ(clamped.EvaluateWithoutCache(t), curve.EvaluateWithoutCache(t)) << mode;
            EXPECT_FALSE(std::isnan(curve.EvaluateWithoutCache(t)));
        }
    }
}

TEST(AnimationCurve, StepsOnlyForPositiveInfiniteSlopes)
{
    const AnimationCurve stepped = MakeCurve({Key(0, 2, 0, kInf), Key(1, 6)});
    const AnimationCurve negative = MakeCurve({Key(0, 2, 0, -kInf), Key(1, 6)});
    // An infinite slope on the side of either key that faces the segment is enough to hold the
    // left value.
    const AnimationCurve steppedIn = MakeCurve({Key(0, 2), Key(1, 6, kInf, 0)});
    for (float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_EQ(2.0f, stepped.Evaluate(t));
        EXPECT_EQ(2.0f, stepped.EvaluateWithoutCache(t));
        EXPECT_EQ(2.0f, stepped.EvaluateClamp(t));
        EXPECT_EQ(2.0f, steppedIn.Evaluate(t));
    }
    // The step excludes its right end: the held value 2 gives way to 6 exactly at the second key.
    EXPECT_EQ(6.0f, stepped.Evaluate(1.0f));
    // Negative infinity goes through the normal arithmetic, so the result need not be finite; the
    // check only demands that the left value is not held.
    EXPECT_FALSE(negative.EvaluateWithoutCache(0.5f) == 2.0f);
}

TEST(AnimationCurve, VectorCurvesStepPerComponentQuaternionCurvesAsAWhole)
{
    Vector3Keyframe v0(0.0f, Vector3f(0, 0, 0)), v1(1.0f, Vector3f(1, 1, 1));
    // Only x is stepped: at 0.5 it still holds 0 while y has reached the midpoint.
    v0.outSlope = Vector3f(kInf, 0, 0);
    Vector3Curve vectors;
    const Vector3Keyframe vkeys[2] = {v0, v1};
    vectors.SetKeys(vkeys, vkeys + 2);
    const Vector3f mid = vectors.Evaluate(0.5f);
    EXPECT_EQ(0.0f, mid.x);
    EXPECT_FLOAT_EQ(0.5f, mid.y);
    EXPECT_EQ(mid, vectors.EvaluateWithoutCache(0.5f));

    QuaternionKeyframe q0(0.0f, Quaternionf(0, 0, 0, 1)), q1(1.0f, Quaternionf(1, 1, 1, 0));
    // One infinite component, here z, holds all four components at the left key's value.
    q1.inSlope = Quaternionf(0, 0, kInf, 0);
    QuaternionCurve rotations;
    const QuaternionKeyframe qkeys[2] = {q0, q1};
    rotations.SetKeys(qkeys, qkeys + 2);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), rotations.Evaluate(0.5f));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), rotations.EvaluateWithoutCache(0.5f));
    // Without keys the result is all zeros, not the identity rotation (0, 0, 0, 1).
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), QuaternionCurve().Evaluate(0.5f));
}

TEST(AnimationCurve, CachedAndUncachedEvaluationAgreeAcrossSegmentsAndWraps)
{
    Lcg rng(61);
    std::vector<Keyframe> keys;
    float time = -1.0f;
    for (int i = 0; i < 12; ++i)
    {
        keys.push_back(Key(time, rng.Next(-2, 2), rng.Next(-3, 3), rng.Next(-3, 3)));
        // The step stays positive so that times ascend strictly, as SetKeys keeps the order it is
        // given.
        time += rng.Next(0.05f, 0.6f);
    }
    for (int32_t mode : {0, 1, 2})
    {
        // The curve is reused for both loops below, so its own cache carries over from call to
        // call and a stale segment would show up as a mismatch.
        AnimationCurve curve;
        curve.SetKeys(keys.data(), keys.data() + keys.size());
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        // Forward sweeps exercise the neighbour probes, random times the binary search.
        for (float t = -6.0f; t < 9.0f; t += 0.037f)
            EXPECT_NEAR(curve.EvaluateWithoutCache(t), curve.Evaluate(t), 2e-4f) << "mode " << mode << " t " << t;
        for (int i = 0; i < 200; ++i)
        {
            const float t = rng.Next(-6, 9);
            EXPECT_NEAR(curve.EvaluateWithoutCache(t), curve.Evaluate(t), 2e-4f) << "mode " << mode << " t " << t;
            // EvaluateClamp disregards the wrap modes, so the time is clamped here before the
            // uncached path sees it.
            const float clamped = std::clamp(t, keys.front().time, keys.back().time);
            EXPECT_NEAR(curve.EvaluateWithoutCache(clamped), curve.EvaluateClamp(t), 2e-4f);
        }
    }
}

TEST(AnimationCurve, EvaluateClampAtTheLastKeyUsesTheSegmentSearch)
{
    const AnimationCurve curve = MakeCurve({Key(0, 1), Key(2, 4, 3, 0)}, kCurveWrapRepeat, kCurveWrapRepeat);
    AnimationCurve::Cache cache;
    EXPECT_EQ(4.0f, curve.EvaluateClamp(2.0f, &cache));
    EXPECT_EQ(1, cache.segmentIndex);
    // Start and end are equal, so the stored interval contains no time and the next call cannot
    // hit it.
    EXPECT_EQ(2.0f, cache.startTime);
    EXPECT_EQ(2.0f, cache.endTime);
    // Evaluate at the last key takes the post-wrap path instead (repeat: the start of the cycle).
    AnimationCurve::Cache evaluation;
    EXPECT_EQ(1.0f, curve.Evaluate(2.0f, &evaluation));
    EXPECT_EQ(2.0f, evaluation.startTime);
    EXPECT_EQ(4.0f, evaluation.endTime);
}

TEST(AnimationCurve, NonFiniteKeys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Keyframe keys[3] = {Key(0, 1), Key(0.5f, nan), Key(kInf, 2)};
    AnimationCurve curve;
    // SetKeys drops the key with the NaN value and the one at infinite time, leaving the first.
    curve.SetKeys(keys, keys + 3);
    EXPECT_EQ(1, curve.GetKeyCount());

    // AddKey does not filter as SetKeys does: the NaN key is stored and its index returned.
    EXPECT_EQ(1, curve.AddKey(Key(1, nan)));
    EXPECT_EQ(2, curve.GetKeyCount());
    // A last key at infinity makes Evaluate return 0.
    AnimationCurve infinite;
    infinite.AddKey(Key(0, 1));
    infinite.AddKey(Key(kInf, 2));
    EXPECT_EQ(0.0f, infinite.Evaluate(1.0f));
}

TEST(AnimationCurve, KeyEditing)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.AddKey(Key(1, 10)));
    // The returned index is the sorted position, so a key at time 0 goes in front of the one at
    // time 1.
    EXPECT_EQ(0, curve.AddKey(Key(0, 5)));
    EXPECT_EQ(2, curve.AddKey(Key(2, 20)));
    const AnimationCurve before = curve;
    EXPECT_EQ(-1, curve.AddKey(Key(1, 99)));
    EXPECT_TRUE(curve == before);

    // The slopes become (10 - 5) / 1 = 5 and (20 - 10) / 1 = 10. The first key's in slope and the
    // last key's out slope have no neighbour and stay 0.
    curve.SetLinearSlopes();
    EXPECT_EQ(0.0f, curve.GetKey(0).inSlope);
    EXPECT_EQ(5.0f, curve.GetKey(0).outSlope);
    EXPECT_EQ(5.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(10.0f, curve.GetKey(1).outSlope);
    EXPECT_EQ(0.0f, curve.GetKey(2).outSlope);
    EXPECT_FALSE(curve == before);

    // Times double and slopes halve, which keeps the shape: the keys are now at 0, 2 and 4, and
    // time 3 lies midway between the values 10 and 20.
    curve.ScaleTime(2.0f);
    EXPECT_EQ(4.0f, curve.GetKey(2).time);
    EXPECT_EQ(2.5f, curve.GetKey(1).inSlope);
    EXPECT_FLOAT_EQ(15.0f, curve.Evaluate(3.0f)); // linear slopes make the segment linear

    // The range points into the curve's own key array and excludes its end, so the first two keys
    // go.
    curve.RemoveKeys(curve.GetKeys().begin(), curve.GetKeys().begin() + 2);
    EXPECT_EQ(1, curve.GetKeyCount());
    EXPECT_EQ(20.0f, curve.GetKey(0).value);

    const Keyframe unsorted[3] = {Key(2, 0), Key(0, 1), Key(1, 2)};
    curve.SetKeysSorted(unsorted, unsorted + 3);
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(2.0f, curve.GetKey(2).time);
    EXPECT_EQ(std::make_pair(0.0f, 2.0f), curve.GetTimeRange());
}

TEST(AnimationCurve, WrapModeNumberingOutside)
{
    // Mode 3 has its own result, whereas other unknown values such as 17 fall back to clamp.
    const std::pair<int32_t, WrapMode> table[] = {{kCurveWrapPingPong, kWrapModePingPong},
                                                  {kCurveWrapRepeat, kWrapModeLoop},
                                                  {kCurveWrapClamp, kWrapModeClamp},
                                                  {3, kWrapModeUnset},
                                                  {17, kWrapModeClamp}};
    for (const auto& entry : table)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(entry.first);
        curve.SetPostInfinity(entry.first);
        EXPECT_EQ(entry.second, curve.GetPreInfinityWrapMode());
        EXPECT_EQ(entry.second, curve.GetPostInfinityWrapMode());
    }
}

TEST(AnimationCurveWeighted, DefaultWeightsMatchHermite)
{
    Keyframe l = Key(0, 1, 0, 2), r = Key(2, 3, -1, 0);
    const AnimationCurve hermite = MakeCurve({l, r});
    // Only the sides facing the segment are flagged. Their weights are still 1/3 from the
    // constructor, which makes the time axis linear and the Bézier equal to the Hermite cubic.
    l.weightedMode = kKeyframeWeightedOut;
    r.weightedMode = kKeyframeWeightedIn;
    const AnimationCurve weighted = MakeCurve({l, r});
    EXPECT_TRUE(weighted.HasWeightedKeys());
    EXPECT_FALSE(hermite.HasWeightedKeys());
    AnimationCurve::Cache cache;
    // The loop stops short of the last key because Evaluate caches the clamped end there, which
    // would overwrite the start time checked afterwards.
    for (float t = 0.0f; t < 2.0f; t += 0.125f)
    {
        EXPECT_NEAR(hermite.Evaluate(t), weighted.Evaluate(t, &cache), 1e-5f) << t;
        EXPECT_NEAR(hermite.Evaluate(t), weighted.EvaluateClamp(t, &cache), 1e-5f) << t;
    }
    // Weighted segments are never cached.
    EXPECT_EQ(kInf, cache.startTime);
}

TEST(AnimationCurveWeighted, BezierSolverFollowsTheControlPolygon)
{
    // Points of the time and value Béziers at known parameters must lie on the curve.
    const float weights[][2] = {{0.1f, 0.9f},
                                {0.5f, 0.5f},
                                {0.9f, 0.1f},
                                {0.05f, 0.05f},
                                {0.7f, 0.8f},
                                {0.2f, 0.6f},
                                {0.1f, 1.0f - (0.1f + 1.0f / 3.0f)}}; // the last has a quadratic time axis
    // Each case goes from a parameter s to a time and a value, so the expected result does not
    // depend on the solver. The cubic term of the time axis is 3(w1 + w2) - 2, which vanishes in
    // the last row, where the weights add up to 2/3.
    for (const auto& w : weights)
    {
        Keyframe l = Key(1, 2, 0, 3), r = Key(3, -1, 4, 0);
        l.weightedMode = kKeyframeWeightedOut;
        l.outWeight = w[0];
        r.weightedMode = kKeyframeWeightedIn;
        r.inWeight = w[1];
        const AnimationCurve curve = MakeCurve({l, r});
        const float dx = 2.0f;
        // Inner value control points lie along the tangents, at weight times segment length from
        // each key. With both weights 0.5 they are 2 + 3 · 1 = 5 and -1 - 4 · 1 = -5.
        const float p1 = 2 + 3 * dx * w[0], p2 = -1 - 4 * dx * w[1];
        for (float s = 0.05f; s < 1.0f; s += 0.1f)
        {
            const float is = 1 - s;
            // The time Bézier runs from 0 to 1 and is scaled to the segment below. With both
            // weights 0.5, s = 0.5 gives x = 0.5 and thus time 2.
            const float x = 3 * is * is * s * w[0] + 3 * is * s * s * (1 - w[1]) + s * s * s;
            const float y = is * is * is * 2 + 3 * s * is * is * p1 + 3 * s * s * is * p2 + s * s * s * -1;
            EXPECT_NEAR(y, curve.Evaluate(1 + x * dx), 2e-3f) << "weights " << w[0] << " " << w[1] << " s " << s;
        }
    }
    // Weights 1/3 and 2/3 make the time axis linear.
    EXPECT_FLOAT_EQ(0.25f, SolveBezierParameter(0.25f, 1.0f / 3.0f, 2.0f / 3.0f));
}

TEST(AnimationCurveWeighted, BakeWeightedSegmentsSamplesAtTheFrameRate)
{
    Keyframe k0 = Key(0, 0, 0, 1), k1 = Key(1, 2, 1, 0.5f), k2 = Key(2, 1), k3 = Key(3, 3);
    // Flagging the out side of the first key makes only the segment from 0 to 1 weighted; the
    // other two must survive unsampled.
    k0.weightedMode = kKeyframeWeightedOut;
    k0.outWeight = 0.6f;
    const AnimationCurve source = MakeCurve({k0, k1, k2, k3});
    AnimationCurve baked;
    ASSERT_TRUE(BakeWeightedSegments(source, baked, 30.0f));
    // The first key, samples at frames 1 to 29, the key at time 1, then the two remaining keys.
    // Frames 0 and 30 fall on existing keys and add no samples.
    ASSERT_EQ(1 + 29 + 1 + 2, baked.GetKeyCount());
    EXPECT_EQ(0.0f, baked.GetKey(0).time);
    EXPECT_EQ(0, baked.GetKey(0).weightedMode);
    for (int k = 1; k <= 29; ++k)
    {
        const Keyframe& sample = baked.GetKey(k);
        EXPECT_FLOAT_EQ(k / 30.0f, sample.time);
        EXPECT_NEAR(source.EvaluateWithoutCache(sample.time), sample.value, 1e-6f);
        // Neighbouring samples share one slope, which is what makes the piece between them linear.
        EXPECT_EQ(sample.inSlope, baked.GetKey(k - 1).outSlope);
    }
    const Keyframe& end = baked.GetKey(30);
    EXPECT_EQ(1.0f, end.time);
    // The key ending the baked segment keeps its own out slope, since that shapes the unweighted
    // segment after it.
    EXPECT_EQ(0.5f, end.outSlope);
    EXPECT_EQ(k2, baked.GetKey(31));
    EXPECT_EQ(k3, baked.GetKey(32));

    AnimationCurve untouched;
    // Two keys without a weighted side leave nothing to bake, so the call reports false and adds
    // no keys.
    EXPECT_FALSE(BakeWeightedSegments(MakeCurve({k1, k2}), untouched, 30.0f));
    EXPECT_EQ(0, untouched.GetKeyCount());
}
