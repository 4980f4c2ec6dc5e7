/*
 * Evaluates, edits and bakes keyframe curves of floats, vectors and quaternions, one component at
 * a time. Evaluate and EvaluateClamp first try a cached cubic; on a miss they settle times beyond
 * the keys, find the segment and refill the cache. Weighted segments take another path, through
 * EvaluateWithoutCache to a Bezier solved for time. Keys have to be in time order, because the
 * search is binary, and the editing methods reset the curve's own caches, which would otherwise go
 * on serving old values. Evaluation is const but still writes to a cache.
 */
#include "Runtime/Math/AnimationCurve.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Component access shared by the three value types: every algorithm runs per component.
template<class T>
struct CurveValueTraits;

// A float is its own single component, so the index is ignored and the component loops run once.
template<>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr bool kStepsAllComponents = false;
    static float Get(const float& v, int) { return v; }
    static void Set(float& v, int, float c) { v = c; }
    static float Splat(float s) { return s; }
};

template<>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepsAllComponents = false;
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static void Set(Vector3f& v, int i, float c) { v[i] = c; }
    static Vector3f Splat(float s) { return Vector3f(s, s, s); }
};

// A quaternion segment steps as a whole: its components are meaningless apart.
template<>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepsAllComponents = true;
    static float Get(const Quaternionf& v, int i) { return v[i]; }
    static void Set(Quaternionf& v, int i, float c) { v[i] = c; }
    static Quaternionf Splat(float s) { return Quaternionf(s, s, s, s); }
};

template<class T>
using Traits = CurveValueTraits<T>;

// Positive infinity is the marker for a step; negative infinity and NaN do not compare equal to
// it.
inline bool IsStepSlope(float slope)
{
    return slope == kInfinity;
}

// Whether component c of the segment (lhs, rhs) is stepped.
template<class T>
bool IsSteppedComponent(const T& outSlope, const T& inSlope, int c)
{
    if constexpr (Traits<T>::kStepsAllComponents)
    {
        // One infinite slope in any of the four components, on either side, holds the whole
        // quaternion.
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            if (IsStepSlope(Traits<T>::Get(outSlope, i)) || IsStepSlope(Traits<T>::Get(inSlope, i)))
                return true;
        return false;
    }
    else
        return IsStepSlope(Traits<T>::Get(outSlope, c)) || IsStepSlope(Traits<T>::Get(inSlope, c));
}

// One weighted side is enough. The left key counts only with its out side and the right key with
// its in side, as their other sides belong to the neighbouring segments.
template<class T>
bool IsWeightedSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    return (lhs.weightedMode & kKeyframeWeightedOut) != 0 || (rhs.weightedMode & kKeyframeWeightedIn) != 0;
}

template<class T>
bool IsFiniteValue(const T& v)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (!std::isfinite(Traits<T>::Get(v, i)))
            return false;
    return true;
}

// Cubic Hermite over normalised time u, which is why the slopes are scaled by dx. Keys (0, 0) and
// (2, 4) with flat slopes at t = 1 give u = 0.5, both value factors become 0.5, and the result is
// 2.
float HermiteInterpolate(float t, float lTime, float lValue, float lOut, float rTime, float rValue, float rIn)
{
    const float dx = rTime - lTime;
    // Keys at one time would divide by zero; FindSegment also returns such a pair, the same key
    // twice, at the ends of the curve.
    if (dx == 0.0f)
        return lValue;
    const float u = (t - lTime) / dx;
    const float m0 = lOut * dx;
    const float m1 = rIn * dx;
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * lValue + (u3 - 2.0f * u2 + u) * m0 + (u3 - u2) * m1 + (3.0f * u2 - 2.0f * u3) * rValue;
}

// Places the inner control points at normalised times w1 and 1 - w2 along the key slopes. Time is
// then itself a cubic in s, so s is solved for first and the value taken at that s. With both
// weights at one third s equals u, and the result matches the Hermite form.
float BezierInterpolate(float t, float lTime, float lValue, float lOut, float w1, float rTime, float rValue, float rIn, float w2)
{
    const float dx = rTime - lTime;
    if (dx == 0.0f)
        return lValue;
    const float u = (t - lTime) / dx;
    const float m1 = dx * lOut;
    const float m2 = dx * rIn;
    const float s = SolveBezierParameter(u, w1, 1.0f - w2);
    const float p0 = lValue, p1 = lValue + m1 * w1, p2 = rValue - m2 * w2, p3 = rValue;
    const float is = 1.0f - s;
    return is * is * is * p0 + 3.0f * s * is * is * p1 + 3.0f * s * s * is * p2 + s * s * s * p3;
}

// sign(v)·exp(ln|v| / 3), the logarithm in float, the division and the exponential in double.
float CubeRoot(float v)
{
    // For v = 0 the logarithm is negative infinity and the exponential turns it back into 0, so
    // zero needs no branch. The sign is taken off first because the logarithm needs a positive
    // input.
    const float magnitude = static_cast<float>(std::exp(static_cast<double>(std::log(std::fabs(v))) / 3.0));
    return v < 0.0f ? -magnitude : magnitude;
}

// NaN fails both comparisons, so a root that could not be computed counts as out of range.
inline bool InUnitRange(float s)
{
    return s >= 0.0f && s <= 1.0f;
}

// Repeat: first + ((t - first) - range·floor((t - first) / range)).
inline float RepeatTime(float t, float first, float range)
{
    // Floor rather than truncation keeps times before first in range: with first = 1 and range =
    // 2, t = 0 gives local = -1, floor(-0.5) = -1, and the result 2.
    const float local = t - first;
    return first + (local - range * std::floor(local / range));
}

inline float PingPongTime(float t, float first, float range)
{
    // The period is twice the range, and the absolute value folds its second half back. With first
    // = 0 and range = 2, t = 3 gives 2 - |3 - 0 - 2| = 1, on the way back from the last key.
    const float local = t - first;
    return first + (range - std::fabs(local - 2.0f * range * std::floor(local / (2.0f * range)) - range));
}
}

// Finds s in 0..1 where the time Bezier with control points 0, w1, w2Complement and 1 equals u,
// that is A·s³ + B·s² + C·s = u. For w1 = w2Complement = 0.5 and u = 0.5: A = 1, B = -1.5, C =
// 1.5, so e = 0.5, q = 0, p = 0.25, root = 0.125 and s = 0.5 + 0.5 - 0.5 = 0.5.
float SolveBezierParameter(float u, float w1, float w2Complement)
{
    const float C = 3.0f * w1;
    const float A = 3.0f * w1 - 3.0f * w2Complement + 1.0f;
    const float B = 3.0f * w2Complement - 6.0f * w1;
    // Used when no computed root lies in 0..1, for instance after rounding near an end; it picks
    // the end closer to u.
    const float fallback = u < 0.5f ? 0.0f : 1.0f;

    // A near-zero leading coefficient would blow up the divisions below, so the equation drops to
    // a quadratic and then to a linear one.
    if (std::fabs(A) > 0.001f)
    {
        // Shifting by e removes the square term, leaving y³ + 3p·y - 2q = 0 with s = e + y. The
        // sign of D then tells whether there is one distinct real root or several.
        const float e = -B / (3.0f * A);
        const float q = e * e * e + (C * B + 3.0f * A * u) / (6.0f * A * A);
        const float p = C / (3.0f * A) - e * e;
        const float D = q * q + p * p * p;
        if (D >= 0.0f)
        {
            const float root = std::sqrt(D);
            const float s = e + CubeRoot(q + root) + CubeRoot(q - root);
            return InUnitRange(s) ? s : fallback;
        }
        // A negative D means three real roots. They come from the cube root of the complex number
        // q + i·sqrt(-D): r is its length, a third of phi its angle, and the candidates lie a
        // third of a turn apart.
        const float phi = std::atan2(std::sqrt(-D), q);
        const float r = static_cast<float>(std::exp(static_cast<double>(std::log(std::sqrt(q * q - D))) / 3.0));
        const float candidates[3] = {
            e + 2.0f * r * std::cos(phi / 3.0f), e + 2.0f * r * std::cos(phi / 3.0f + 2.0943952f), e + 2.0f * r * std::cos(phi / 3.0f - 2.0943952f)};
        for (float s : candidates)
            if (InUnitRange(s))
                return s;
        return fallback;
    }
    if (std::fabs(B) > 0.001f)
    {
        // Solves B·s² + C·s - u = 0; the first root inside 0..1 is taken.
        const float root = std::sqrt(C * C + 4.0f * B * u);
        const float candidates[2] = {(-C - root) / (2.0f * B), (root - C) / (2.0f * B)};
        for (float s : candidates)
            if (InUnitRange(s))
                return s;
        return fallback;
    }
    // With A and B both near zero, w1 is about a third and C about 1, so s follows u almost
    // unchanged.
    if (std::fabs(C) > 0.001f)
        return u / C;
    return 0.0f;
}

// Expects a time already wrapped into the segment, and neither clamps nor caches.
template<class T>
T EvaluateCurveSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    const bool weighted = IsWeightedSegment(lhs, rhs);
    T result;
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        const float lValue = Traits<T>::Get(lhs.value, c);
        float v;
        // Tested before any interpolation, because an infinite slope would turn the polynomials
        // into infinity or NaN. A step holds the left value.
        if (IsSteppedComponent(lhs.outSlope, rhs.inSlope, c))
            v = lValue;
        else if (weighted)
        {
            // A side whose flag is off uses the default weight, whatever weight the key has
            // stored.
            const float w1 = (lhs.weightedMode & kKeyframeWeightedOut) ? Traits<T>::Get(lhs.outWeight, c) : kKeyframeDefaultWeight;
            const float w2 = (rhs.weightedMode & kKeyframeWeightedIn) ? Traits<T>::Get(rhs.inWeight, c) : kKeyframeDefaultWeight;
            v = BezierInterpolate(time,
                                  lhs.time,
                                  lValue,
                                  Traits<T>::Get(lhs.outSlope, c),
                                  w1,
                                  rhs.time,
                                  Traits<T>::Get(rhs.value, c),
                                  Traits<T>::Get(rhs.inSlope, c),
                                  w2);
        }
        else
            v = HermiteInterpolate(
                time, lhs.time, lValue, Traits<T>::Get(lhs.outSlope, c), rhs.time, Traits<T>::Get(rhs.value, c), Traits<T>::Get(rhs.inSlope, c));
        Traits<T>::Set(result, c, v);
    }
    return result;
}

template<class T>
KeyframeTpl<T>::KeyframeTpl()
    : KeyframeTpl(0.0f, Traits<T>::Splat(0.0f))
{
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime)
    , value(inValue)
    , inSlope(Traits<T>::Splat(0.0f))
    , outSlope(Traits<T>::Splat(0.0f))
    , weightedMode(kKeyframeWeightedNone)
    , inWeight(Traits<T>::Splat(kKeyframeDefaultWeight))
    , outWeight(Traits<T>::Splat(kKeyframeDefaultWeight))
{
}

template<class T>
bool KeyframeTpl<T>::operator==(const KeyframeTpl& o) const
{
    return time == o.time && value == o.value && inSlope == o.inSlope && outSlope == o.outSlope && weightedMode == o.weightedMode &&
           inWeight == o.inWeight && outWeight == o.outWeight;
}

template<class T>
void CurveSegmentCache<T>::Invalidate()
{
    // The index serves only as a search hint, so 0 does no harm. Start above end makes a range
    // that holds no time, which forces the next evaluation to search.
    segmentIndex = 0;
    startTime = kInfinity;
    endTime = 0.0f;
    for (T& c : coefficients)
        c = Traits<T>::Splat(0.0f);
}

template<class T>
T CurveSegmentCache<T>::Evaluate(float time) const
{
    // Measured from the cached start, which for a repeated segment is the shifted one, so callers
    // pass the unwrapped time. The last coefficient is the value at d = 0.
    const float d = time - startTime;
    T result;
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        const float c0 = Traits<T>::Get(coefficients[0], c), c1 = Traits<T>::Get(coefficients[1], c);
        const float c2 = Traits<T>::Get(coefficients[2], c), c3 = Traits<T>::Get(coefficients[3], c);
        Traits<T>::Set(result, c, c3 + d * (c2 + d * (c1 + d * c0)));
    }
    return result;
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label)
    , m_PreInfinity(kCurveWrapClamp)
    , m_PostInfinity(kCurveWrapClamp)
    , m_RotationOrder(kRotationOrderDefault)
{
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    // Only the curve's own two caches are reset. A caller that passes an external cache has to
    // invalidate it after an edit.
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
WrapMode AnimationCurveTpl<T>::ToWrapMode(int32_t mode)
{
    switch (mode)
    {
        case kCurveWrapPingPong: return kWrapModePingPong;
        case kCurveWrapRepeat: return kWrapModeLoop;
        case 3: return kWrapModeUnset;
        default: return kWrapModeClamp;
    }
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetTimeRange() const
{
    // An empty curve gives a reversed range, which leaves other ranges unchanged when merged by
    // minimum and maximum.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

template<class T>
bool AnimationCurveTpl<T>::HasWeightedKeys() const
{
    // Fewer than two keys form no segment, so their weights have no effect. Beyond that the test
    // looks at keys, not segments: an in weight on the first key counts although no segment uses
    // it.
    if (m_Curve.size() < 2)
        return false;
    for (const Key& key : m_Curve)
        if (key.weightedMode != kKeyframeWeightedNone)
            return true;
    return false;
}

// Needs at least one key. Times from the first key to the last, both included, come back
// unchanged.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (t >= first && t <= last)
        return t;
    const float range = last - first;
    const int32_t mode = t < first ? m_PreInfinity : m_PostInfinity;
    // Keys that all share one time leave no range to repeat over: they clamp.
    if (mode == kCurveWrapClamp || range == 0.0f)
        return t < first ? first : last;
    if (mode == kCurveWrapPingPong)
        return PingPongTime(t, first, range);
    // A mode that is neither clamp nor ping-pong ends up here and repeats.
    return RepeatTime(t, first, range);
}

// Picks the last key at or before t and the one after it, both limited to valid indices. The hint
// saves the binary search when the time has moved only a little since the last call; it affects
// speed, while the curve must be non-empty and sorted.
template<class T>
void AnimationCurveTpl<T>::FindSegment(float t, int32_t hint, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    const Key* keys = m_Curve.data();
    // A hint from an external cache may belong to another curve: only indices of this one count.
    if (hint >= 0 && hint < n)
    {
        if (keys[hint].time < t)
        {
            // Looks up to three keys ahead, as in forward playback. With keys at 0, 1, 2, 3, hint
            // 0 and t = 1.5, i = 1 fails and i = 2 finds 1.5 < 2, giving the segment 1 to 2.
            for (int i = 1; i <= 3; ++i)
            {
                if (hint + i < n && t < keys[hint + i].time)
                {
                    lhs = hint + i - 1;
                    rhs = std::min(hint + i, n - 1);
                    return;
                }
            }
        }
        else
        {
            // Starts at the hinted key itself, so a time equal to that key is found at once, then
            // tries two keys further back.
            for (int i = 0; i <= 2; ++i)
            {
                if (hint - i >= 0 && keys[hint - i].time <= t)
                {
                    lhs = hint - i;
                    rhs = std::min(hint - i + 1, n - 1);
                    return;
                }
            }
        }
    }
    const Key* upper = std::upper_bound(keys, keys + n, t, [](float time, const Key& key) { return time < key.time; });
    const int k = static_cast<int>(upper - keys);
    // Before the first key k is 0 and both indices become 0; from the last key on k is n and both
    // become n - 1. The caller then gets one key as both ends.
    lhs = std::max(k - 1, 0);
    rhs = std::min(k, n - 1);
}

// Rewrites the Hermite segment as a cubic in time since lhs, highest power first, as the cache
// evaluates it. Keys (0, 0) and (2, 4) with flat slopes give c0 = -1, c1 = 3, c2 = 0; at d = 1
// that is 2, the same as HermiteInterpolate. Weights are ignored, so weighted segments must not
// come here.
template<class T>
void CalculateSegmentCoefficients(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T coefficients[4])
{
    // The lower limit keeps keys at the same time from dividing by zero.
    const float dx = std::max(rhs.time - lhs.time, 0.0001f);
    const float invDx2 = 1.0f / (dx * dx);
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        const float lValue = Traits<T>::Get(lhs.value, c);
        // These zeros remain for a stepped component, leaving the constant lValue.
        float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
        if (!IsSteppedComponent(lhs.outSlope, rhs.inSlope, c))
        {
            const float dv = Traits<T>::Get(rhs.value, c) - lValue;
            const float m1 = Traits<T>::Get(lhs.outSlope, c);
            const float m2 = Traits<T>::Get(rhs.inSlope, c);
            c0 = invDx2 * (m1 * dx + m2 * dx - 2.0f * dv) / dx;
            c1 = (3.0f * dv - 2.0f * m1 * dx - m2 * dx) * invDx2;
            c2 = m1;
        }
        Traits<T>::Set(coefficients[0], c, c0);
        Traits<T>::Set(coefficients[1], c, c1);
        Traits<T>::Set(coefficients[2], c, c2);
        Traits<T>::Set(coefficients[3], c, lValue);
    }
}

template<class T>
void AnimationCurveTpl<T>::FillSegmentCache(int lhsIndex, int rhsIndex, float timeOffset, Cache& cache) const
{
    const Key& lhs = m_Curve[lhsIndex];
    const Key& rhs = m_Curve[rhsIndex];
    cache.segmentIndex = lhsIndex;
    // The offset moves a repeated segment to where it is played. For keys at 0 and 2, t = 5 wraps
    // to 1 with offset 4, so the cache covers 4 to 6 and later times in that cycle need no
    // wrapping.
    cache.startTime = lhs.time + timeOffset;
    cache.endTime = rhs.time + timeOffset;
    CalculateSegmentCoefficients(lhs, rhs, cache.coefficients);
}

template<class T>
T AnimationCurveTpl<T>::ClampBeforeFirst(float t, Cache& cache) const
{
    // The cache then serves every time from t - 1000 up to the first key.
    FillConstantCache(t - 1000.0f, m_Curve.front().time, m_Curve.front().value, 0, cache);
    return m_Curve.front().value;
}

template<class T>
T AnimationCurveTpl<T>::ClampAfterLast(Cache& cache) const
{
    // An open end lets the cache answer for later times too. The index of the last key is a good
    // hint if the time moves back into the curve.
    FillConstantCache(m_Curve.back().time, kInfinity, m_Curve.back().value, static_cast<int32_t>(m_Curve.size()) - 1, cache);
    return m_Curve.back().value;
}

template<class T>
void AnimationCurveTpl<T>::FillConstantCache(float startTime, float endTime, const T& value, int32_t segmentIndex, Cache& cache)
{
    cache.segmentIndex = segmentIndex;
    cache.startTime = startTime;
    cache.endTime = endTime;
    // With the upper coefficients at zero the cubic reduces to the constant value.
    cache.coefficients[0] = cache.coefficients[1] = cache.coefficients[2] = Traits<T>::Splat(0.0f);
    cache.coefficients[3] = value;
}

// Answers from a single key, the cache or an empty curve. False therefore promises the caller at
// least two keys, so front and back may be read and a segment exists.
template<class T>
bool AnimationCurveTpl<T>::EvaluateWithoutSearch(float t, const Cache& cache, T& result) const
{
    // Tested before the cache, so a one-key curve does not depend on what the cache holds.
    if (m_Curve.size() == 1)
        result = m_Curve[0].value;
    else if (cache.Contains(t))
        result = cache.Evaluate(t);
    else if (m_Curve.empty())
        result = Traits<T>::Splat(0.0f);
    else
        return false;
    return true;
}

// The search uses wrappedTime, but both ways of evaluating take the original time:
// EvaluateWithoutCache wraps it again itself, and the cache has been shifted by timeOffset.
template<class T>
T AnimationCurveTpl<T>::EvaluateSegmentAndCache(float wrappedTime, float timeOffset, float time, Cache& cache) const
{
    int lhs, rhs;
    FindSegment(wrappedTime, cache.segmentIndex, lhs, rhs);
    // Weighted segments are not cubics in time and are never cached.
    if (IsWeightedSegment(m_Curve[lhs], m_Curve[rhs]))
        return EvaluateWithoutCache(time);
    FillSegmentCache(lhs, rhs, timeOffset, cache);
    return cache.Evaluate(time);
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* externalCache) const
{
    Cache& cache = externalCache != nullptr ? *externalCache : m_EvaluationCache;
    T result;
    if (EvaluateWithoutSearch(t, cache, result))
        return result;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // An infinite end key would make the range and the wrapped time infinite or NaN, so the curve
    // gives zero.
    if (!std::isfinite(first) || !std::isfinite(last))
        return Traits<T>::Splat(0.0f);

    const float range = last - first;
    // The last key's time already counts as outside, the first key's as inside; under clamping
    // both still give their key's value.
    if (t >= last || t < first)
    {
        // Keys that all share one time clamp whatever the mode.
        const bool after = t >= last;
        const int32_t mode = range == 0.0f ? int32_t(kCurveWrapClamp) : (after ? m_PostInfinity : m_PreInfinity);
        if (mode == kCurveWrapClamp)
            return after ? ClampAfterLast(cache) : ClampBeforeFirst(t, cache);
        // Ping-pong plays every other cycle backwards, which a plain shift of the segment cannot
        // express, so it bypasses the cache.
        if (mode != kCurveWrapRepeat)
            return EvaluateWithoutCache(t);
        // A repeated segment is cached at its shifted position.
        float wrapped = RepeatTime(t, first, range);
        // Rounding can leave the wrapped time slightly outside the keys.
        if (after)
            wrapped = std::clamp(wrapped, first, last);
        return EvaluateSegmentAndCache(wrapped, t - wrapped, t, cache);
    }
    return EvaluateSegmentAndCache(t, 0.0f, t, cache);
}

// Ignores the wrap modes and holds the end values. It needs a cache apart from Evaluate's, which
// may contain a repeated segment beyond the ends and would answer with that. Times that reach the
// segment search lie within the keys, so wrapping does not alter them on the weighted path either.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* externalCache) const
{
    Cache& cache = externalCache != nullptr ? *externalCache : m_ClampCache;
    T result;
    if (EvaluateWithoutSearch(t, cache, result))
        return result;
    if (t > m_Curve.back().time)
        return ClampAfterLast(cache);
    if (t < m_Curve.front().time)
        return ClampBeforeFirst(t, cache);
    return EvaluateSegmentAndCache(t, 0.0f, t, cache);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    if (m_Curve.empty())
        return Traits<T>::Splat(0.0f);
    if (m_Curve.size() == 1)
        return m_Curve[0].value;
    const float wrapped = WrapTime(t);
    int lhs, rhs;
    // The internal cache is only read here, for its index as a hint; it is not refilled.
    FindSegment(wrapped, m_EvaluationCache.segmentIndex, lhs, rhs);
    return EvaluateCurveSegment(m_Curve[lhs], m_Curve[rhs], wrapped);
}

// Inserts in time order and returns the new index, or -1 when a key with that time exists, which
// then stays as it was. With keys at 0 and 2, adding time 1 returns 1, and adding it again returns
// -1.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    Key* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time, [](const Key& k, float time) { return k.time < time; });
    // lower_bound has already ruled out an earlier key, so "not later" means the same time.
    if (position != m_Curve.end() && !(key.time < position->time))
        return -1;
    const int index = static_cast<int>(position - m_Curve.begin());
    m_Curve.insert(position, key);
    return index;
}

template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    // Only time and value are checked: an infinite slope is the valid mark of a step and has to
    // survive. The order of the kept keys does not change.
    Key* kept = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const Key& key) { return !std::isfinite(key.time) || !IsFiniteValue(key.value); });
    m_Curve.erase(kept, m_Curve.end());
}

// Takes the keys in the given order, so they must already be sorted by time; SetKeysSorted accepts
// them in any order.
template<class T>
void AnimationCurveTpl<T>::SetKeys(const Key* first, const Key* last)
{
    m_Curve.assign(first, last);
    StripInvalidKeys();
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetKeysSorted(const Key* first, const Key* last)
{
    SetKeys(first, last);
    // Non-finite times are gone by now, which matters because a NaN would break the ordering the
    // sort relies on. Keys with equal times may end up in either order.
    std::sort(m_Curve.begin(), m_Curve.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(const Key* first, const Key* last)
{
    // The range is half-open and must point into this curve's own keys.
    m_Curve.erase(first, last);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (Key& key : m_Curve)
    {
        // Slopes are divided by what the times are multiplied by, so the shape is kept: with
        // factor 2 a key at 3 with slope 4 moves to 6 with slope 2. Weights are fractions of the
        // segment length and need no change. A positive factor preserves the key order.
        key.time *= factor;
        for (int c = 0; c < Traits<T>::kComponents; ++c)
        {
            Traits<T>::Set(key.inSlope, c, Traits<T>::Get(key.inSlope, c) / factor);
            Traits<T>::Set(key.outSlope, c, Traits<T>::Get(key.outSlope, c) / factor);
        }
    }
    InvalidateCache();
}

namespace
{
// The linear slope between two keys becomes lhs's out slope and rhs's in slope.
template<class T>
void SetLinearSlope(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs)
{
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        // The times must differ. For (0, 0) and (2, 4) the slope is -4 / -2 = 2.
        const float slope = (Traits<T>::Get(lhs.value, c) - Traits<T>::Get(rhs.value, c)) / (lhs.time - rhs.time);
        Traits<T>::Set(lhs.outSlope, c, slope);
        Traits<T>::Set(rhs.inSlope, c, slope);
    }
}

// Takes the key by value, so the source key keeps its weights.
template<class T>
KeyframeTpl<T> Unweighted(KeyframeTpl<T> key)
{
    key.weightedMode = kKeyframeWeightedNone;
    key.inWeight = key.outWeight = Traits<T>::Splat(kKeyframeDefaultWeight);
    return key;
}
}

template<class T>
void AnimationCurveTpl<T>::SetLinearSlopes()
{
    // The first key's in slope and the last key's out slope belong to no segment and stay as they
    // are. A curve with fewer than two keys is left alone.
    for (size_t i = 0; i + 1 < m_Curve.size(); ++i)
        SetLinearSlope(m_Curve[i], m_Curve[i + 1]);
    InvalidateCache();
}

template<class T>
bool AnimationCurveTpl<T>::operator==(const AnimationCurveTpl& other) const
{
    // The caches are left out, so having been evaluated does not make a curve unequal to its copy.
    return m_Curve.size() == other.m_Curve.size() && std::equal(m_Curve.begin(), m_Curve.end(), other.m_Curve.begin()) &&
           m_PreInfinity == other.m_PreInfinity && m_PostInfinity == other.m_PostInfinity && m_RotationOrder == other.m_RotationOrder;
}

// Replaces weighted segments by linear pieces sampled at whole frames and copies the others.
// Returns false, leaving the destination's keys untouched, when there is nothing to convert; the
// caller then goes on using the source. Only keys are written, not wrap modes or rotation order.
// The two curves must be different objects, since the output grows while the source keys are read.
template<class T>
bool BakeWeightedSegments(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float sampleRate)
{
    typedef KeyframeTpl<T> Key;
    const auto& keys = source.m_Curve;
    if (keys.size() < 2)
        return false;
    auto& out = destination.m_Curve;
    bool converted = false;
    for (size_t i = 0; i + 1 < keys.size(); ++i)
    {
        const Key& lhs = keys[i];
        const Key& rhs = keys[i + 1];
        if (!IsWeightedSegment(lhs, rhs))
        {
            // Before the first weighted segment nothing is copied; the keys skipped so far are
            // fetched in one go when that segment turns up.
            if (converted)
                out.push_back(rhs);
            continue;
        }
        if (!converted)
        {
            // Copies the keys before lhs; lhs itself follows without weights. Its in slope stays,
            // as the segment before it is not weighted and still needs it.
            out.assign(keys.begin(), keys.begin() + i);
            Key start = Unweighted(lhs);
            start.outSlope = Traits<T>::Splat(0.0f);
            out.push_back(start);
        }
        // End times are rounded to the nearest frame. At 10 samples per second a segment from 0 to
        // 0.5 spans frames 0 to 5.
        const int64_t firstFrame = static_cast<int64_t>(std::floor(lhs.time * sampleRate + 0.5f));
        const int64_t lastFrame = static_cast<int64_t>(std::floor(rhs.time * sampleRate + 0.5f));
        // Both end frames are left out because the real keys stand there: in that example frames 1
        // to 4 add keys at 0.1, 0.2, 0.3 and 0.4.
        for (int64_t frame = firstFrame + 1; frame < lastFrame; ++frame)
        {
            const float time = static_cast<float>(frame) / sampleRate;
            out.push_back(Key(time, source.Evaluate(time)));
            SetLinearSlope(out[out.size() - 2], out.back());
        }
        out.push_back(Unweighted(rhs));
        // Sets the in slope of the end key and leaves its out slope, which an unweighted next
        // segment uses; a weighted one overwrites it in turn.
        SetLinearSlope(out[out.size() - 2], out.back());
        converted = true;
    }
    destination.InvalidateCache();
    return converted;
}

// The templates are defined in this source, so other sources can link only the types instantiated
// here. A further value type needs its own CurveValueTraits and a line below.
#define VZ_INSTANTIATE_CURVE(T)                                                                                                                      \
    template struct KeyframeTpl<T>;                                                                                                                  \
    template struct CurveSegmentCache<T>;                                                                                                            \
    template class AnimationCurveTpl<T>;                                                                                                             \
    template T EvaluateCurveSegment<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                                                         \
    template void CalculateSegmentCoefficients<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T[4]);                                               \
    template bool BakeWeightedSegments<T>(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float);

VZ_INSTANTIATE_CURVE(float)
VZ_INSTANTIATE_CURVE(Vector3f)
VZ_INSTANTIATE_CURVE(Quaternionf)
#undef VZ_INSTANTIATE_CURVE
