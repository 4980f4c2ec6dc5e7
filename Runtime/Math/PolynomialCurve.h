#pragma once
// Polynomial forms of an animation curve on the normalised time range [0, 1]: short tables of
// cubics (4 floats a, b, c, d per segment, P(u) = ((a·u + b)·u + c)·u + d in the segment's local
// time) that vector code evaluates without a key search, integrable once or twice in closed form.
//   once integrated:  the integral from the segment start is u·P'(u), P' = (a/4, b/3, c/2, d);
//   twice integrated: u²·P''(u), P'' = (a/20, b/12, c/6, d/2).
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector2.h"

// At most two cubics, for curves of at most three unweighted keys from time 0 to time 1.
struct TwoSegmentPolynomialCurve
{
    float segments[2][4];  // [0, split) at u = t, then [split, 1] at u = t - split
    float split;           // the middle key's time with three keys, else 1
    float integralAtSplit; // the first integral of segment 0 over [0, split], set by DoubleIntegrate

    static bool IsCompatible(const AnimationCurve& curve);
    // False (record untouched) for an incompatible curve.
    bool BuildFrom(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    // (minimum, maximum) over [0, 1] of the once-integrated form, from the extremes and segment ends.
    Vector2f FindMinMaxIntegrated() const;
    // (minimum, maximum) of the twice-integrated form sampled at 0.05, 0.10, ..., 1.00.
    Vector2f FindMinMaxDoubleIntegrated() const;

    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
};

// Up to eight cubics; a time t belongs to the first segment whose end is at least t.
struct PiecewisePolynomialCurve
{
    static constexpr int kMaxSegments = 8;

    float segments[kMaxSegments][4];
    float integrationConstants[kMaxSegments];       // the first integral at the start of each segment
    float doubleIntegrationConstants[kMaxSegments]; // the second integral at the start of each segment
    float segmentEnds[kMaxSegments];                // the last one is 1.01
    int32_t segmentCount;

    enum CheckResult : int32_t
    {
        kFits = 0,
        kPreWrapNeedsStartKey = 1, // first key not at 0 with a looping or ping-pong pre-wrap
        kPostWrapNeedsEndKey = 2,  // last key not at 1 with a looping or ping-pong post-wrap
        kTooManySegments = 3,
    };
    static CheckResult CheckCurve(const AnimationCurve& curve);
    // Builds the record; false (record untouched) for a curve needing more than eight segments.
    bool BuildFrom(const AnimationCurve& curve, float scale);
    void CalcIntegrationConstants();
    void CalcDoubleIntegrationConstants();
    void Integrate();
    void DoubleIntegrate();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    float SegmentStart(int index) const { return index == 0 ? 0.0f : segmentEnds[index - 1]; }
    int FindSegment(float t) const;
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
};

// The real roots (0 to 3, the number is returned) of a·x³ + b·x² + c·x + d = 0.
int SolveCubic(double a, double b, double c, double d, float roots[3]);
// (minimum, maximum) widened to include the four values.
Vector2f ExpandMinMax(const Vector2f& minMax, const float values[4]);
