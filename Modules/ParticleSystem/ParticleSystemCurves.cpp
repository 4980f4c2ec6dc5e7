/*
 * Evaluates particle setting values and works out their ranges, from plain scalars or from curves
 * held on the heap. The keys of each curve are the source: RebuildTwoSegment compiles them with
 * m_Scalar multiplied in, and the valid bit then decides whether Evaluate and the integral ranges
 * read the compiled polynomials or go back to the keys. The mode and scalar setters end in that
 * rebuild, but keys written through AcquireMaxCurve or AcquireMinCurve need a separate call to it.
 * The integral ranges work on local forms, so integrating there leaves the stored polynomials as
 * they were.
 */
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Magnitudes up to and including this count as zero when a flat line is chosen.
constexpr float kFlatLineThreshold = 0.000001f;

// The scalar is multiplied in at evaluation, so a max curve flat at 1 with scalar 3 still yields
// 3. The sign stays with the scalar: -3 gives a line at 1 too.
float FlatLineValue(float scalar)
{
    return std::fabs(scalar) > kFlatLineThreshold ? 1.0f : 0.0f;
}

// The result belongs to the caller and must be freed with the same label. The compiled polynomial
// is copied with the keys, so a valid flag copied beside it still holds without a rebuild.
MinMaxCurveHolder* CopyHolder(const MinMaxCurveHolder* source, MemLabelId label)
{
    if (source == nullptr)
        return nullptr;
    MinMaxCurveHolder* copy = VZ_NEW(MinMaxCurveHolder, label)(label);
    copy->curve = source->curve;
    copy->polynomial = source->polynomial;
    return copy;
}

// c0·x³ + c1·x² + c2·x + c3 of the interval from key i to key j in key i's local time.
void IntervalCubic(const Keyframe& a, const Keyframe& b, float c[4])
{
    // The floor keeps the divisions below finite when two keys share a time.
    const float dt = std::max(b.time - a.time, 0.0001f);
    const float dv = b.value - a.value;
    const float s0 = a.outSlope;
    const float s1 = b.inSlope;
    // An infinite slope marks a stepped interval, which holds the left key's value. It has to
    // return here, since infinity would spread through the coefficients below.
    if (s0 == std::numeric_limits<float>::infinity() || s1 == std::numeric_limits<float>::infinity())
    {
        c[0] = c[1] = c[2] = 0.0f;
        c[3] = a.value;
        return;
    }
    // A Hermite fit: the cubic meets the value and slope of both keys. With dt 1, dv 0 and slopes
    // 4 and -4 it gives c0 = 0, c1 = -4, c2 = 4.
    c[0] = (s0 * dt + s1 * dt - 2.0f * dv) / (dt * dt * dt);
    c[1] = (3.0f * dv - 2.0f * s0 * dt - s1 * dt) / (dt * dt);
    c[2] = s0;
    c[3] = a.value;
}

float Cubic(const float c[4], float x)
{
    return c[3] + x * (c[2] + x * (c[1] + x * c[0]));
}

// Works from an inverted range too: after (infinity, -infinity) the first value becomes both ends.
void Widen(Vector2f& range, float value)
{
    range.x = std::min(range.x, value);
    range.y = std::max(range.y, value);
}

Vector2f Union(Vector2f a, Vector2f b)
{
    return Vector2f(std::min(a.x, b.x), std::max(a.y, b.y));
}
}

MinMaxCurveHolder::MinMaxCurveHolder(MemLabelId label)
    : curve(label)
    , polynomial()
{
    // Two segments of four coefficients, zeroed so that the form evaluates to 0 until BuildFrom
    // fills it. A split of 1 keeps evaluation in segment 0.
    std::fill(&polynomial.segments[0][0], &polynomial.segments[0][0] + 8, 0.0f);
    polynomial.split = 1.0f;
    polynomial.integralAtSplit = 0.0f;
}

// Changes both forms in place, so it belongs on a filled copy, before FindMinMaxIntegrated is
// asked for the range.
void TwoSegmentMinMaxCurve::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void TwoSegmentMinMaxCurve::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

void PiecewiseMinMaxCurve::Integrate()
{
    max.Integrate();
    min.Integrate();
}

// Starts from the value forms, not from ones already passed through Integrate.
void PiecewiseMinMaxCurve::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

MinMaxCurve::MinMaxCurve(MemLabelId label)
    : m_Label(label)
    , m_MinMaxState(kMinMaxConstant)
    , m_Flags(0)
    , m_MinScalar(1.0f)
    , m_Scalar(1.0f)
    , m_MinCurve(nullptr)
    , m_MaxCurve(nullptr)
{
    // Reset reads the flags and tests both holder pointers, so the initialisers above must have
    // set them first.
    Reset(kMinMaxConstant, 1.0f);
}

MinMaxCurve::MinMaxCurve(const MinMaxCurve& other)
    : m_Label(other.m_Label)
    , m_MinMaxState(other.m_MinMaxState)
    , m_Flags(other.m_Flags)
    , m_MinScalar(other.m_MinScalar)
    , m_Scalar(other.m_Scalar)
    , m_MinCurve(CopyHolder(other.m_MinCurve, other.m_Label))
    , m_MaxCurve(CopyHolder(other.m_MaxCurve, other.m_Label))
{
}

MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this == &other)
        return *this;
    // The copies are made with this object's own label, which assignment keeps, because
    // FreeHolders releases them with it.
    MinMaxCurveHolder* minCurve = CopyHolder(other.m_MinCurve, m_Label);
    MinMaxCurveHolder* maxCurve = CopyHolder(other.m_MaxCurve, m_Label);
    FreeHolders();
    m_MinCurve = minCurve;
    m_MaxCurve = maxCurve;
    m_MinMaxState = other.m_MinMaxState;
    m_Flags = other.m_Flags;
    m_MinScalar = other.m_MinScalar;
    m_Scalar = other.m_Scalar;
    return *this;
}

MinMaxCurve::~MinMaxCurve()
{
    FreeHolders();
}

// Clears both pointers, so the object can take new holders and a second call does nothing.
void MinMaxCurve::FreeHolders()
{
    if (m_MinCurve != nullptr)
        VZ_DELETE(m_MinCurve, m_Label);
    if (m_MaxCurve != nullptr)
        VZ_DELETE(m_MaxCurve, m_Label);
    m_MinCurve = nullptr;
    m_MaxCurve = nullptr;
}

void MinMaxCurve::MakeFlatLine(AnimationCurve& curve, float value)
{
    Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.SetKeys(keys, keys + 2);
    // The keys have just been replaced, so anything cached from the old ones is stale.
    curve.InvalidateCache();
}

void MinMaxCurve::MakeRamp(AnimationCurve& curve)
{
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    // Slopes of 1 at both ends make the cubic a straight line: with dt and dv 1, c0 = 1 + 1 - 2 =
    // 0 and c1 = 3 - 2 - 1 = 0, leaving the value equal to x.
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    curve.SetKeys(keys, keys + 2);
    curve.InvalidateCache();
}

// The caller owns the holder. Its polynomial is still all zeros here and gets its content from
// RebuildTwoSegment.
MinMaxCurveHolder* MinMaxCurve::CreateHolder(float scalarForFlatLine)
{
    MinMaxCurveHolder* holder = VZ_NEW(MinMaxCurveHolder, m_Label)(m_Label);
    holder->curve.SetPreInfinity(kCurveWrapClamp);
    holder->curve.SetPostInfinity(kCurveWrapClamp);
    holder->curve.SetRotationOrder(kOrderZXY);
    MakeFlatLine(holder->curve, FlatLineValue(scalarForFlatLine));
    return holder;
}

void MinMaxCurve::Reset(uint16_t mode, float value)
{
    m_MinMaxState = mode;
    m_Flags &= static_cast<uint8_t>(~kTwoSegmentValid);
    // Both scalars are set before the curves are touched, as the flat lines take their height from
    // them.
    m_MinScalar = value;
    m_Scalar = value;
    if (m_MinCurve != nullptr)
        MakeFlatLine(m_MinCurve->curve, FlatLineValue(m_MinScalar));
    if (m_MaxCurve != nullptr)
        MakeFlatLine(m_MaxCurve->curve, FlatLineValue(m_Scalar));
    if (mode == kMinMaxCurve || mode == kMinMaxTwoCurves)
    {
        // The ramp replaces whatever keys the holder has, including the flat line of one just
        // created.
        MakeRamp(AcquireMaxCurve());
        if (mode == kMinMaxTwoCurves)
            MakeRamp(AcquireMinCurve());
    }
    RebuildTwoSegment();
}

// The reference points into the holder, so assignment to this object or its destruction ends its
// life.
AnimationCurve& MinMaxCurve::AcquireMaxCurve()
{
    if (m_MaxCurve == nullptr)
        m_MaxCurve = CreateHolder(m_Scalar);
    return m_MaxCurve->curve;
}

AnimationCurve& MinMaxCurve::AcquireMinCurve()
{
    if (m_MinCurve == nullptr)
        m_MinCurve = CreateHolder(m_MinScalar);
    return m_MinCurve->curve;
}

// Curves that the new mode does not use are kept, so switching back finds their keys again. A
// curve mode gets its missing max holder from the rebuild.
void MinMaxCurve::SetMode(uint16_t mode)
{
    m_MinMaxState = mode;
    RebuildTwoSegment();
}

// The scalar is baked into the polynomials of both curves, so changing it without a rebuild would
// leave them at the old scale.
void MinMaxCurve::SetScalar(float value)
{
    m_Scalar = value;
    RebuildTwoSegment();
}

// This scalar enters neither polynomial. It serves the two-constants mode and sets the height of a
// min curve created later.
void MinMaxCurve::SetMinScalar(float value)
{
    m_MinScalar = value;
    RebuildTwoSegment();
}

// One flag covers both curves: if either cannot be compiled, both are evaluated from their keys.
bool MinMaxCurve::RebuildTwoSegment()
{
    bool valid = false;
    if (m_MinMaxState == kMinMaxCurve || m_MinMaxState == kMinMaxTwoCurves)
    {
        AcquireMaxCurve();
        valid = m_MaxCurve->polynomial.BuildFrom(m_MaxCurve->curve, m_Scalar);
        if (valid && m_MinMaxState == kMinMaxTwoCurves)
        {
            AcquireMinCurve();
            // The min curve is scaled by m_Scalar as well, which matches the key path in Evaluate.
            valid = m_MinCurve->polynomial.BuildFrom(m_MinCurve->curve, m_Scalar);
        }
    }
    if (valid)
        m_Flags |= kTwoSegmentValid;
    else
        m_Flags &= static_cast<uint8_t>(~kTwoSegmentValid);
    return valid;
}

void MinMaxCurve::FillTwoSegment(TwoSegmentMinMaxCurve& out) const
{
    // With a single curve the min half repeats the max half, so a union of the two ranges equals
    // the range of that curve.
    if (m_MaxCurve != nullptr)
        out.max = m_MaxCurve->polynomial;
    if (m_MinMaxState == kMinMaxTwoCurves && m_MinCurve != nullptr)
        out.min = m_MinCurve->polynomial;
    else
        out.min = out.max;
}

// The scalar goes in at the build, so results from these forms need no further multiplication. A
// missing holder is replaced by a curve without keys.
void MinMaxCurve::FillPiecewise(PiecewiseMinMaxCurve& out) const
{
    const AnimationCurve empty(m_Label);
    out.max.BuildFrom(m_MaxCurve != nullptr ? m_MaxCurve->curve : empty, m_Scalar);
    if (m_MinMaxState == kMinMaxTwoCurves)
        out.min.BuildFrom(m_MinCurve != nullptr ? m_MinCurve->curve : empty, m_Scalar);
    else
        out.min = out.max;
}

// A curve without keys leaves the range untouched. Otherwise the key values and the turning points
// inside each interval widen it.
void CurveValueRange(const AnimationCurve& curve, Vector2f& range)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return;
    Widen(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < count; ++i)
    {
        float c[4];
        IntervalCubic(curve.GetKey(i), curve.GetKey(i + 1), c);
        // The real interval length, without the floor used for the cubic: keys that share a time
        // have length 0 and accept no root.
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        // Roots of the derivative 3c0·x² + 2c1·x + c2.
        const float qa = 3.0f * c[0];
        const float qb = 2.0f * c[1];
        const float qc = c[2];
        float roots[2];
        int rootCount = 0;
        // Dividing by a tiny quadratic term would blow up, so the derivative is then solved as a
        // line: qb = -8 and qc = 4 give the root 0.5. If qb is tiny too, the keys alone bound the
        // interval.
        if (std::fabs(qa) < 0.00001f)
        {
            if (std::fabs(qb) > 0.00001f)
                roots[rootCount++] = -qc / qb;
        }
        else
        {
            const float discriminant = qb * qb - 4.0f * qa * qc;
            // A negative discriminant means the cubic has no turning point, so its extremes are at
            // the keys.
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                roots[rootCount++] = (-qb + root) / (2.0f * qa);
                roots[rootCount++] = (-qb - root) / (2.0f * qa);
            }
        }
        // A root exactly at the interval's end is left out, as the next key's value is added below
        // anyway.
        for (int r = 0; r < rootCount; ++r)
            if (roots[r] >= 0.0f && roots[r] < length)
                Widen(range, Cubic(c, roots[r]));
        Widen(range, curve.GetKey(i + 1).value);
    }
}

Vector2f MinMaxCurve::ValueRange() const
{
    if (m_MinMaxState == kMinMaxTwoConstants)
        return Vector2f(std::min(m_MinScalar, m_Scalar), std::max(m_MinScalar, m_Scalar));
    // The range of a single constant reaches to zero: 3 gives (0, 3) and -2 gives (-2, 0).
    if (m_MinMaxState == kMinMaxConstant)
        return m_Scalar > 0.0f ? Vector2f(0.0f, m_Scalar) : Vector2f(m_Scalar, 0.0f);
    Vector2f range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    if (m_MaxCurve != nullptr)
        CurveValueRange(m_MaxCurve->curve, range);
    if (m_MinMaxState == kMinMaxTwoCurves && m_MinCurve != nullptr)
        CurveValueRange(m_MinCurve->curve, range);
    return Vector2f(range.x * m_Scalar, range.y * m_Scalar);
}

Vector2f MinMaxCurve::IntegralRange() const
{
    if (m_MinMaxState == kMinMaxTwoConstants)
        return Vector2f(std::min(m_MinScalar, m_Scalar), std::max(m_MinScalar, m_Scalar));
    // The integral of a constant grows in a straight line from 0 at time 0 to the constant at time
    // 1.
    if (m_MinMaxState == kMinMaxConstant)
        return m_Scalar > 0.0f ? Vector2f(0.0f, m_Scalar) : Vector2f(m_Scalar, 0.0f);
    if (IsTwoSegmentValid())
    {
        TwoSegmentMinMaxCurve forms;
        FillTwoSegment(forms);
        forms.Integrate();
        return Union(forms.max.FindMinMaxIntegrated(), forms.min.FindMinMaxIntegrated());
    }
    PiecewiseMinMaxCurve forms;
    FillPiecewise(forms);
    forms.Integrate();
    return Union(forms.max.FindMinMaxIntegrated(), forms.min.FindMinMaxIntegrated());
}

Vector2f MinMaxCurve::DoubleIntegralRange() const
{
    if (m_MinMaxState == kMinMaxTwoConstants)
        return Vector2f(std::min(m_MinScalar, m_Scalar) * 0.5f, std::max(m_MinScalar, m_Scalar) * 0.5f);
    if (m_MinMaxState == kMinMaxConstant)
    {
        // Integrating a constant c twice gives c·t²/2, which ends at c/2: 3 gives (0, 1.5).
        const float half = m_Scalar * 0.5f;
        return half > 0.0f ? Vector2f(0.0f, half) : Vector2f(half, 0.0f);
    }
    if (IsTwoSegmentValid())
    {
        TwoSegmentMinMaxCurve forms;
        FillTwoSegment(forms);
        forms.DoubleIntegrate();
        return Union(forms.max.FindMinMaxDoubleIntegrated(), forms.min.FindMinMaxDoubleIntegrated());
    }
    PiecewiseMinMaxCurve forms;
    FillPiecewise(forms);
    forms.DoubleIntegrate();
    return Union(forms.max.FindMinMaxDoubleIntegrated(), forms.min.FindMinMaxDoubleIntegrated());
}

float EvaluateTwoSegment(const TwoSegmentPolynomialCurve& form, float t)
{
    constexpr float kLastTime = 0.99999f; // bits 0x3F7FFF58
    // The cap applies to the choice of segment alone. With a split of 1, a time of 1.5 is tested
    // as 0.99999 and stays in segment 0.
    const float u = std::min(t, kLastTime);
    if (u >= form.split)
    {
        // Segment 1 runs on time since the split: t = 0.5 with a split of 0.25 evaluates at 0.25.
        const float v = t - form.split;
        const float* c = form.segments[1];
        return c[3] + v * (c[2] + v * (c[1] + v * c[0]));
    }
    const float* c = form.segments[0];
    return c[3] + t * (c[2] + t * (c[1] + t * c[0]));
}

// A random number of 0 gives the min side and 1 the max side.
float MinMaxCurve::Evaluate(float t, float r) const
{
    switch (m_MinMaxState)
    {
        case kMinMaxConstant: return m_Scalar;
        case kMinMaxTwoConstants: return m_MinScalar + (m_Scalar - m_MinScalar) * r;
        default: break;
    }
    const auto curveValue = [&](const MinMaxCurveHolder* holder) {
        if (holder == nullptr)
            return 0.0f;
        // The polynomial already contains the scalar, so only the key path multiplies by it.
        if (IsTwoSegmentValid())
            return EvaluateTwoSegment(holder->polynomial, t);
        return holder->curve.Evaluate(t) * m_Scalar;
    };
    const float hi = curveValue(m_MaxCurve);
    if (m_MinMaxState != kMinMaxTwoCurves)
        return hi;
    const float lo = curveValue(m_MinCurve);
    return lo + r * (hi - lo);
}

void RangeToScaleOffset(Vector2f range, float& scale, float& offset)
{
    // For the range (2, 6) the scale is 0.25 and the offset -0.5, which sends 2 to 0 and 6 to 1.
    const float span = range.y - range.x;
    scale = std::fabs(span) > 1e-9f ? 1.0f / span : range.x;
    offset = -range.x * scale;
}
