/*
 * Tests the cubic solver and both polynomial curve records against direct curve evaluation and
 * slow numeric integrals. Small helpers build curves from key lists. The integral tests build a
 * record once, copy it, convert one copy with Integrate and the other with DoubleIntegrate, then
 * compare both with Simpson sums over [0, 1]. The remaining record tests pin coefficients, segment
 * ends and the rules for accepting a curve, with sentinel values showing that a failed BuildFrom
 * changes nothing.
 */
#include "Runtime/Math/PolynomialCurve.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve MakeCurve(const std::vector<Keyframe>& keys, int32_t pre = kCurveWrapClamp, int32_t post = kCurveWrapClamp)
{
    AnimationCurve curve;
    curve.SetKeys(keys.data(), keys.data() + keys.size());
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// Spreads the keys evenly from firstTime to 1, so there are count - 1 spans between keys. The
// count has to be at least 2, because the step divides by count - 1.
AnimationCurve EvenKeys(int count, float firstTime)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(Key(firstTime + (1.0f - firstTime) * i / (count - 1), std::sin(static_cast<float>(i)), 0.5f, -0.5f));
    return MakeCurve(keys);
}

// Numeric first and second integrals of scale·curve over [0, t] (Simpson's rule, clamped curve).
double NumericIntegral(const AnimationCurve& curve, float scale, double t, int steps = 2000)
{
    // The outer integration below asks for the integral up to 0 at its first node.
    if (t <= 0.0)
        return 0.0;
    // Simpson's rule needs an even number of steps; the weights then run 1, 4, 2, ..., 4, 1 and
    // the sum is multiplied by h / 3.
    const double h = t / steps;
    double sum = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        const double w = (i == 0 || i == steps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * curve.EvaluateClamp(static_cast<float>(i * h));
    }
    return scale * sum * h / 3.0;
}

// Applies Simpson's rule to the inner integral at 201 nodes, each with 200 steps of its own, so
// one call costs about 40,000 curve evaluations.
double NumericDoubleIntegral(const AnimationCurve& curve, float scale, double t)
{
    const int steps = 200;
    const double h = t / steps;
    double sum = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        const double w = (i == 0 || i == steps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * NumericIntegral(curve, scale, i * h, 200);
    }
    return sum * h / 3.0;
}

// The twice-integrated extremes are the range of 0 and the samples at 0.05, 0.10, ..., 1.00.
void ExpectSampledDoubleIntegralRange(const AnimationCurve& curve, float scale, const Vector2f& range)
{
    double lo = 0.0, hi = 0.0;
    for (int k = 1; k <= 20; ++k)
    {
        const double v = NumericDoubleIntegral(curve, scale, 0.05 * k);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The tolerance is tight on both sides because the record and this loop sample the same twenty
    // times; no peak between samples can separate them.
    EXPECT_NEAR(lo, range.x, 1e-4);
    EXPECT_NEAR(hi, range.y, 1e-4);
}

// Both integrated forms of a built record against numeric integration, and the extreme searches
// against the sampled integrals.
template<class Record>
void ExpectIntegralsMatch(const AnimationCurve& curve, float scale)
{
    Record once, twice;
    ASSERT_TRUE(once.BuildFrom(curve, scale));
    // The copy has to be taken before Integrate, since both conversions rewrite the coefficients
    // in place and each starts from the plain cubics.
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    float lo = 0.0f, hi = 0.0f;
    for (int k = 0; k <= 20; ++k)
    {
        const float t = 0.05f * k;
        const double integral = NumericIntegral(curve, scale, t);
        EXPECT_NEAR(integral, once.EvaluateIntegrated(t), 1e-4) << t;
        EXPECT_NEAR(NumericDoubleIntegral(curve, scale, t), twice.EvaluateDoubleIntegrated(t), 1e-4) << t;
        lo = std::min(lo, static_cast<float>(integral));
        hi = std::max(hi, static_cast<float>(integral));
    }
    // The extremes come from the roots and segment ends (the piecewise form's last end is 1.01):
    // at least as wide as the samples, and close to them.
    const Vector2f range = once.FindMinMaxIntegrated();
    // First a one-sided check: a search that misses an extreme gives a range narrower than the
    // samples and fails here.
    EXPECT_LE(range.x, lo + 1e-4f);
    EXPECT_GE(range.y, hi - 1e-4f);
    // The wider tolerance covers a peak between two samples and the stretch from 1 to 1.01. In the
    // piecewise test the last key holds 1 · 1.5, so that stretch adds 0.01 · 1.5 = 0.015 to the
    // integral, within 0.02.
    EXPECT_NEAR(lo, range.x, 2e-2f);
    EXPECT_NEAR(hi, range.y, 2e-2f);
    ExpectSampledDoubleIntegralRange(curve, scale, twice.FindMinMaxDoubleIntegrated());
}
}

TEST(SolveCubic, RootsOfTheEdgeCases)
{
    float roots[3];
    // The polynomial is (x - 1)(x - 2)(x - 3). The largest root is expected first; the order of
    // the other two is left open, hence the max and min.
    ASSERT_EQ(3, SolveCubic(1, -6, 11, -6, roots));
    EXPECT_FLOAT_EQ(3.0f, roots[0]);
    EXPECT_NEAR(2.0f, std::max(roots[1], roots[2]), 1e-5f);
    EXPECT_NEAR(1.0f, std::min(roots[1], roots[2]), 1e-5f);

    ASSERT_EQ(2, SolveCubic(0, 1, 0, -1, roots));
    EXPECT_EQ(1.0f, roots[0]);
    EXPECT_EQ(-1.0f, roots[1]);
    EXPECT_EQ(0, SolveCubic(0, 0, 0, 5, roots));
    EXPECT_EQ(0, SolveCubic(0, 1, 0, 1, roots)); // x² + 1
    ASSERT_EQ(1, SolveCubic(0, 0, 2, -1, roots));
    EXPECT_EQ(0.5f, roots[0]);

    // Where the cube root formula degenerates (g = 0): x³ + 1 and the triple root of (x - 1)³.
    ASSERT_GE(SolveCubic(1, 0, 0, 1, roots), 1);
    EXPECT_NEAR(-1.0f, roots[0], 1e-6f);
    // Rounding may split a triple root into several close ones, so the count is only bounded from
    // below and the tolerance is loose.
    const int count = SolveCubic(1, -3, 3, -1, roots);
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(1.0f, roots[i], 1e-3f);
}

TEST(SolveCubic, ExpandMinMax)
{
    const float values[4] = {3, -2, 0.5f, 1};
    const Vector2f r = ExpandMinMax(Vector2f(-1, 1), values);
    EXPECT_EQ(-2.0f, r.x);
    EXPECT_EQ(3.0f, r.y);
}

TEST(TwoSegmentPolynomialCurve, LinearCurveIntegratesToHalfTheScale)
{
    TwoSegmentPolynomialCurve p;
    ASSERT_TRUE(p.BuildFrom(MakeCurve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)}), 2.0f));
    // Scale 2 turns the line into P(u) = 2u, so only c is set. Integrating halves c to 1, and u ·
    // (1 · u) at u = 1 gives the expected area of 1.
    const float expected[4] = {0, 0, 2, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i], p.segments[0][i], 1e-5f);
        EXPECT_NEAR(expected[i], p.segments[1][i], 1e-5f); // a copy of segment 0, scaled once
    }
    EXPECT_EQ(1.0f, p.split);
    p.Integrate();
    EXPECT_NEAR(1.0f, p.EvaluateIntegrated(1.0f), 1e-5f);
    const Vector2f range = p.FindMinMaxIntegrated();
    EXPECT_EQ(0.0f, range.x);
    EXPECT_NEAR(1.0f, range.y, 1e-5f);
}

TEST(TwoSegmentPolynomialCurve, CompatibilityAndThreeKeySplit)
{
    EXPECT_FALSE(TwoSegmentPolynomialCurve::IsCompatible(EvenKeys(4, 0)));
    EXPECT_FALSE(TwoSegmentPolynomialCurve::IsCompatible(MakeCurve({Key(0.01f, 0), Key(1, 1)})));
    // Key times 0.00005 away from 0 and 1 still count as the ends, while 0.01 above does not.
    EXPECT_TRUE(TwoSegmentPolynomialCurve::IsCompatible(MakeCurve({Key(0.00005f, 0), Key(1.00005f, 1)})));
    Keyframe weighted = Key(1, 1);
    weighted.weightedMode = kKeyframeWeightedIn;
    TwoSegmentPolynomialCurve untouched;
    untouched.split = 42.0f;
    EXPECT_FALSE(untouched.BuildFrom(MakeCurve({Key(0, 0), weighted}), 1.0f));
    EXPECT_EQ(42.0f, untouched.split);

    // The middle key arrives with slope -1 and leaves with slope 1, so each cubic must take the
    // slope from its own side of the split.
    const AnimationCurve curve = MakeCurve({Key(0, 1, 0, 2), Key(0.3f, 2, -1, 1), Key(1, 0, 3, 0)});
    TwoSegmentPolynomialCurve p;
    ASSERT_TRUE(p.BuildFrom(curve, 3.0f));
    EXPECT_FLOAT_EQ(0.3f, p.split);
    for (float t : {0.1f, 0.29f, 0.3f, 0.5f, 0.9f})
    {
        const float* segment = t < p.split ? p.segments[0] : p.segments[1];
        // Local time restarts at the split: t = 0.5 reads segment 1 at u = 0.2.
        const float u = t < p.split ? t : t - p.split;
        EXPECT_NEAR(3.0f * curve.Evaluate(t), ((segment[0] * u + segment[1]) * u + segment[2]) * u + segment[3], 1e-4f) << t;
    }

    // An empty curve is accepted and its coefficients have to cancel to 0, whereas the piecewise
    // record turns an empty curve into the constant `scale`.
    TwoSegmentPolynomialCurve empty;
    ASSERT_TRUE(empty.BuildFrom(AnimationCurve(), 5.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, empty.segments[0][i] + empty.segments[1][i]);
}

TEST(PiecewisePolynomialCurve, CheckCurve)
{
    EXPECT_EQ(PiecewisePolynomialCurve::kFits, PiecewisePolynomialCurve::CheckCurve(EvenKeys(9, 0)));
    EXPECT_EQ(PiecewisePolynomialCurve::kTooManySegments, PiecewisePolynomialCurve::CheckCurve(EvenKeys(10, 0)));
    // Nine keys give eight spans, but a first key at 0.1 also needs a constant lead-in, which
    // makes nine segments.
    EXPECT_EQ(PiecewisePolynomialCurve::kTooManySegments, PiecewisePolynomialCurve::CheckCurve(EvenKeys(9, 0.1f)));

    const AnimationCurve late = MakeCurve({Key(0.2f, 1), Key(1, 2)}, kCurveWrapRepeat, kCurveWrapClamp);
    EXPECT_EQ(PiecewisePolynomialCurve::kPreWrapNeedsStartKey, PiecewisePolynomialCurve::CheckCurve(late));
    const AnimationCurve early = MakeCurve({Key(0, 1), Key(0.8f, 2)}, kCurveWrapClamp, kCurveWrapPingPong);
    EXPECT_EQ(PiecewisePolynomialCurve::kPostWrapNeedsEndKey, PiecewisePolynomialCurve::CheckCurve(early));
    // Wrap value 3 on both sides accepts the same first key at 0.2 that kCurveWrapRepeat rejects.
    EXPECT_EQ(PiecewisePolynomialCurve::kFits, PiecewisePolynomialCurve::CheckCurve(MakeCurve({Key(0.2f, 1), Key(1, 2)}, 3, 3)));

    PiecewisePolynomialCurve p;
    p.segmentCount = 77;
    EXPECT_FALSE(p.BuildFrom(EvenKeys(10, 0), 1.0f));
    EXPECT_EQ(77, p.segmentCount);
}

TEST(PiecewisePolynomialCurve, BuildsLeadInAndLeadOutSegments)
{
    PiecewisePolynomialCurve empty;
    ASSERT_TRUE(empty.BuildFrom(AnimationCurve(), 4.0f));
    EXPECT_EQ(1, empty.segmentCount);
    EXPECT_EQ(4.0f, empty.segments[0][3]);
    // An end beyond 1 keeps t = 1 inside the last segment even after slight rounding upwards.
    EXPECT_FLOAT_EQ(1.01f, empty.segmentEnds[0]);

    // Expected layout: constant 3 · 2 = 6 up to 0.2, two cubics between the keys, then constant 2
    // · 2 = 4 from 0.8.
    const AnimationCurve curve = MakeCurve({Key(0.2f, 3, 0, 1), Key(0.6f, 1, -2, 0), Key(0.8f, 2)});
    PiecewisePolynomialCurve p;
    ASSERT_TRUE(p.BuildFrom(curve, 2.0f));
    ASSERT_EQ(4, p.segmentCount);
    EXPECT_EQ(0.2f, p.segmentEnds[0]);
    EXPECT_EQ(6.0f, p.segments[0][3]);
    EXPECT_EQ(0.0f, p.segments[0][2]);
    EXPECT_EQ(0.8f, p.segmentEnds[2]);
    EXPECT_FLOAT_EQ(1.01f, p.segmentEnds[3]);
    EXPECT_EQ(4.0f, p.segments[3][3]);
    for (float t : {0.0f, 0.1f, 0.3f, 0.6f, 0.7f, 0.9f, 1.0f})
    {
        // For t = 0.7 the first end that is not smaller is 0.8, so segment 2 is read at u = 0.7 -
        // 0.6 = 0.1.
        const int i = p.FindSegment(t);
        const float u = t - p.SegmentStart(i);
        const float* s = p.segments[i];
        EXPECT_NEAR(2.0f * curve.EvaluateClamp(t), ((s[0] * u + s[1]) * u + s[2]) * u + s[3], 1e-4f) << t;
    }
}

TEST(TwoSegmentPolynomialCurve, IntegralsMatchNumericIntegration)
{
    // The curve falls from 1 through 0 to -1 in its first segment, so the integral peaks inside
    // that segment and the root search has to find it.
    ExpectIntegralsMatch<TwoSegmentPolynomialCurve>(MakeCurve({Key(0, 1, 0, -4), Key(0.4f, -1, 2, 2), Key(1, 0.5f, 0, 0)}), 2.0f);
}

TEST(PiecewisePolynomialCurve, IntegralsMatchNumericIntegration)
{
    // Keys from 0.1 to 0.9 bring in both constant end segments, five in total, so the integration
    // constants are carried across every kind of segment.
    ExpectIntegralsMatch<PiecewisePolynomialCurve>(MakeCurve({Key(0.1f, -1, 0, 3), Key(0.5f, 2, 0, -1), Key(0.7f, -0.5f, 2, 0), Key(0.9f, 1)}), 1.5f);
}
