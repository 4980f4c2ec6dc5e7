/*
 * Turns animation curves into cubic segments and evaluates their first or second integral over
 * time, together with the range that integral takes. Both curve classes are used in the same
 * order: BuildFrom, then either Integrate or DoubleIntegrate, once, then the matching Evaluate and
 * FindMinMax methods. Integration rewrites the coefficients in place, so the plain curve is gone
 * afterwards. Coefficients run from the cubic term down to the constant, in time measured from the
 * segment's start. SolveCubic locates the turning points of first integrals, while second
 * integrals are sampled.
 */
#include "Runtime/Math/PolynomialCurve.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// One factor u is left out of the stored form: a·u³ + b·u² + c·u + d integrates to u·(a/4·u³ +
// b/3·u² + c/2·u + d), and the evaluators multiply that u back in.
const float kIntegrate[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
// Here u² is left out: a·u³ becomes a/20·u⁵ and the constant d becomes d/2·u².
const float kDoubleIntegrate[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};
// Lies past 1 so that t = 1 falls inside the last segment's half-open range. FindMinMaxIntegrated
// also evaluates at this end.
const float kPiecewiseLastEnd = 1.01f;

void MultiplySegment(float segment[4], const float factors[4])
{
    for (int i = 0; i < 4; ++i)
        segment[i] *= factors[i];
}

void ScaleSegment(float segment[4], float scale)
{
    for (int i = 0; i < 4; ++i)
        segment[i] *= scale;
}

void SetConstant(float segment[4], float value)
{
    segment[0] = segment[1] = segment[2] = 0.0f;
    segment[3] = value;
}

inline float Horner(const float p[4], float u)
{
    return ((p[0] * u + p[1]) * u + p[2]) * u + p[3];
}

// The first integral of a plain segment over [0, length].
inline float IntegralOfPlain(const float p[4], float length)
{
    return length * (((p[0] / 4.0f * length + p[1] / 3.0f) * length + p[2] / 2.0f) * length + p[3]);
}

// qa·x² + qb·x + qc = 0 in single precision; a vanishing qa leaves the linear equation.
int SolveQuadratic(float qa, float qb, float qc, float* roots)
{
    if (std::fabs(qa) < 1e-5f)
    {
        if (std::fabs(qb) <= 1e-5f)
            return 0;
        roots[0] = -qc / qb;
        return 1;
    }
    const float discriminant = qb * qb - 4.0f * qa * qc;
    if (discriminant < 0.0f)
        return 0;
    // A discriminant of 0 yields the same root twice, so callers can see duplicates.
    const float root = std::sqrt(discriminant);
    const float scale = 0.5f / qa;
    roots[0] = scale * (root - qb);
    roots[1] = scale * (-root - qb);
    return 2;
}

// Roots of the derivative a·u³ + b·u² + c·u + d of a once-integrated segment (4a', 3b', 2c', d'),
// mapped to times start + u inside [start, end), evaluated with the form and widened into minMax.
template<class Form>
void WidenWithExtremes(const float integrated[4], float start, float end, const Form& form, Vector2f& minMax)
{
    // Only roots and the end are evaluated. The value at start is already covered: it is 0 for the
    // first segment and the previous segment's end value for later ones. At most three roots
    // exist, so values[3] keeps form(end).
    float roots[3];
    const int count = SolveCubic(4.0 * integrated[0], 3.0 * integrated[1], 2.0 * integrated[2], integrated[3], roots);
    // Padding with 0 changes nothing: every range contains 0.
    float values[4] = {0.0f, 0.0f, 0.0f, form(end)};
    for (int i = 0; i < count; ++i)
    {
        const float t = start + roots[i];
        if (t >= start && t < end)
            values[i] = form(t);
    }
    minMax = ExpandMinMax(minMax, values);
}

// The 20 samples 0.05 ... 1.00, four at a time.
template<class Form>
Vector2f SampleMinMax(const Form& form)
{
    // A second integral is 0 at t = 0, so the range starts there and sampling can begin at 0.05.
    Vector2f minMax(0.0f, 0.0f);
    for (int batch = 0; batch < 5; ++batch)
    {
        float values[4];
        for (int i = 0; i < 4; ++i)
            values[i] = form(0.05f * static_cast<float>(batch * 4 + i + 1));
        minMax = ExpandMinMax(minMax, values);
    }
    return minMax;
}
}

// Writes the real roots of a·x³ + b·x² + c·x + d, unsorted and possibly repeated, and returns
// their number, 0 to 3. One root comes from a closed formula, the others from the quadratic left
// after dividing it out. For x³ − 6x² + 11x − 6, f = −2, g = −1/3 and r = 0, so the first root is
// 3; the remaining x² − 3x + 2 gives 2 and 1.
int SolveCubic(double a, double b, double c, double d, float roots[3])
{
    if (std::fabs(a) < static_cast<double>(1e-4f))
        return SolveQuadratic(static_cast<float>(b), static_cast<float>(c), static_cast<float>(d), roots);

    const double ba = b / a, ca = c / a, da = d / a;
    // Substituting x = y − f removes the square term and leaves y³ + 3g·y + 2r = 0. The sign of
    // delta = g³ + r² picks the case: positive means a single real root, otherwise all three are
    // real.
    const double f = ba / 3.0;
    const double g = ca / 3.0 - f * f;
    const double h = g * g * g;
    const double r = da / 2.0 + f * f * f - ca * f / 2.0;
    const double delta = h + r * r;
    double root;
    if (delta > 0.0)
    {
        const double sqrtDelta = std::sqrt(delta);
        const double w = sqrtDelta - r;
        const double m = w > 0.0 ? std::pow(w, 1.0 / 3.0) : -std::pow(-w, 1.0 / 3.0);
        // m vanishes only when g does; the root is then the other cube root alone.
        root = m != 0.0 ? m - f - g / m : std::cbrt(-sqrtDelta - r) - f;
    }
    else if (h == 0.0)
        root = -f; // a triple root
    else
    {
        // g is negative here, so K = k − g/k equals 2·sqrt(−g). The three cosines give the three
        // real roots, and the largest is kept.
        const double theta = std::acos(-r / std::sqrt(-h));
        const double k = std::pow(std::sqrt(-h), 1.0 / 3.0);
        const double K = k - g / k;
        root = std::max({K * std::cos(theta / 3.0) - f,
                         K * std::cos((theta + 6.2831854820251465) / 3.0) - f,
                         K * std::cos((theta + 12.566370964050293) / 3.0) - f});
    }
    roots[0] = static_cast<float>(root);
    // Reading the root back as float makes the division use the value the caller receives. |a| is
    // at least 1e-4 here, above SolveQuadratic's 1e-5 limit, so its linear branch is not taken.
    const double x0 = roots[0];
    return 1 + SolveQuadratic(static_cast<float>(a), static_cast<float>(a * x0 + b), static_cast<float>(a * x0 * x0 + b * x0 + c), roots + 1);
}

Vector2f ExpandMinMax(const Vector2f& minMax, const float values[4])
{
    const float lo = std::min(std::min(values[0], values[1]), std::min(values[2], values[3]));
    const float hi = std::max(std::max(values[0], values[1]), std::max(values[2], values[3]));
    return Vector2f(std::min(minMax.x, lo), std::max(minMax.y, hi));
}

// Two or three keys must span 0 to 1 within 1e-4. A single key or none passes whatever its time,
// since the result is constant.
bool TwoSegmentPolynomialCurve::IsCompatible(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3 || curve.HasWeightedKeys())
        return false;
    if (n >= 2)
        return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 1e-4f;
    return true;
}

// Returns false before changing any member. A curve without keys becomes 0 here, whereas
// PiecewisePolynomialCurve::BuildFrom turns it into the constant scale.
bool TwoSegmentPolynomialCurve::BuildFrom(const AnimationCurve& curve, float scale)
{
    if (!IsCompatible(curve))
        return false;
    std::memset(segments, 0, sizeof(segments));
    integralAtSplit = 0.0f;
    split = 1.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        SetConstant(segments[0], curve.GetKey(0).value * scale);
        SetConstant(segments[1], curve.GetKey(0).value * scale);
        return true;
    }
    // Two keys: segment 1 is a copy of segment 0.
    CalculateSegmentCoefficients(curve.GetKey(0), curve.GetKey(1), segments[0]);
    if (n == 3)
        CalculateSegmentCoefficients(curve.GetKey(1), curve.GetKey(2), segments[1]);
    else
        std::memcpy(segments[1], segments[0], sizeof(segments[1]));
    ScaleSegment(segments[0], scale);
    ScaleSegment(segments[1], scale);
    // With split at 1, segment 1 adds nothing for t up to 1, because its local time stays 0.
    split = n == 3 ? curve.GetKey(1).time : 1.0f;
    return true;
}

void TwoSegmentPolynomialCurve::Integrate()
{
    MultiplySegment(segments[0], kIntegrate);
    MultiplySegment(segments[1], kIntegrate);
}

void TwoSegmentPolynomialCurve::DoubleIntegrate()
{
    // Needs the plain coefficients, so it must come before the multiplications.
    integralAtSplit = IntegralOfPlain(segments[0], split);
    MultiplySegment(segments[0], kDoubleIntegrate);
    MultiplySegment(segments[1], kDoubleIntegrate);
}

float TwoSegmentPolynomialCurve::EvaluateIntegrated(float t) const
{
    // With split 0.4 and t = 0.7, b = 0.4 takes the whole area of segment 0 and f = 0.3 adds the
    // start of segment 1.
    const float b = std::min(t, split);
    const float f = std::max(t - split, 0.0f);
    return b * Horner(segments[0], b) + f * Horner(segments[1], f);
}

float TwoSegmentPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float b = std::min(t, split);
    const float f = std::max(t - split, 0.0f);
    // Past the split, the first integral reached there keeps contributing linearly, hence f ·
    // integralAtSplit. For a constant curve of 2, DoubleIntegrate stores 1, so t = 0.5 gives 0.25.
    return f * integralAtSplit + b * b * Horner(segments[0], b) + f * f * Horner(segments[1], f);
}

Vector2f TwoSegmentPolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f minMax(0.0f, 0.0f);
    auto form = [this](float t) { return EvaluateIntegrated(t); };
    WidenWithExtremes(segments[0], 0.0f, split, form, minMax);
    WidenWithExtremes(segments[1], split, 1.0f, form, minMax);
    return minMax;
}

Vector2f TwoSegmentPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    // The derivative of a second integral has degree four, beyond SolveCubic, so the range comes
    // from samples and is approximate between them.
    return SampleMinMax([this](float t) { return EvaluateDoubleIntegrated(t); });
}

namespace
{
// Segments needed for n keys: one per key pair, plus constant lead-in and lead-out segments when
// the first key is not at 0 or the last not at 1.
int PiecewiseSegmentsNeeded(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n <= 1)
        return 1;
    // The comparisons are exact, so a first key at 0.00001 still costs a lead-in. Keys at 0.2, 0.5
    // and 1 need 2 + 1 + 0 = 3 segments.
    return (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
}

bool IsLoopingWrap(WrapMode mode)
{
    return mode == kWrapModeLoop || mode == kWrapModePingPong;
}
}

PiecewisePolynomialCurve::CheckResult PiecewisePolynomialCurve::CheckCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    // No key or a single key is a constant whatever the wrap modes.
    if (n >= 2)
    {
        // A constant lead-in or lead-out matches a curve that holds its end value, not one that
        // repeats, so looping modes need keys exactly at 0 and 1.
        if (curve.GetKey(0).time != 0.0f && IsLoopingWrap(curve.GetPreInfinityWrapMode()))
            return kPreWrapNeedsStartKey;
        if (curve.GetKey(n - 1).time != 1.0f && IsLoopingWrap(curve.GetPostInfinityWrapMode()))
            return kPostWrapNeedsEndKey;
    }
    return PiecewiseSegmentsNeeded(curve) > kMaxSegments ? kTooManySegments : kFits;
}

// Tests the segment count alone; the wrap modes are examined only by CheckCurve. A false return
// leaves the object as it was.
bool PiecewisePolynomialCurve::BuildFrom(const AnimationCurve& curve, float scale)
{
    if (PiecewiseSegmentsNeeded(curve) > kMaxSegments)
        return false;
    // Also clears both sets of integration constants. Clearing raw bytes requires the class to
    // stay trivially copyable, with no virtual functions or owning members.
    std::memset(this, 0, sizeof(*this));
    segmentCount = 1;
    segmentEnds[0] = kPiecewiseLastEnd;
    const int n = curve.GetKeyCount();
    if (n == 0)
    {
        SetConstant(segments[0], scale);
        return true;
    }
    if (n == 1)
    {
        SetConstant(segments[0], curve.GetKey(0).value * scale);
        return true;
    }
    // The steps below add segments under the same conditions PiecewiseSegmentsNeeded counts, so
    // count stays within kMaxSegments. Keys at 0.2, 0.5 and 0.8 give the ends 0.2, 0.5, 0.8 and
    // 1.01.
    int count = 0;
    const Keyframe& firstKey = curve.GetKey(0);
    const Keyframe& lastKey = curve.GetKey(n - 1);
    if (firstKey.time != 0.0f)
    {
        SetConstant(segments[count], firstKey.value);
        segmentEnds[count++] = firstKey.time;
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        CalculateSegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1), segments[count]);
        segmentEnds[count++] = curve.GetKey(i + 1).time;
    }
    if (lastKey.time != 1.0f)
        SetConstant(segments[count++], lastKey.value);
    // Covers both cases: it replaces the last key's time, or supplies the end the lead-out did not
    // set.
    segmentEnds[count - 1] = kPiecewiseLastEnd;
    segmentCount = count;
    for (int i = 0; i < count; ++i)
        ScaleSegment(segments[i], scale);
    return true;
}

// integrationConstants[i] becomes the first integral from 0 to the start of segment i. It reads
// plain coefficients, so it must run before they are multiplied. A lead-in of value 3 ending at
// 0.2 makes integrationConstants[1] 0.6.
void PiecewisePolynomialCurve::CalcIntegrationConstants()
{
    integrationConstants[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
        integrationConstants[i + 1] = integrationConstants[i] + IntegralOfPlain(segments[i], segmentEnds[i] - SegmentStart(i));
}

// Runs after the coefficients are double-integrated and after integrationConstants is filled,
// since each step adds the carried first integral times the length to the segment's own second
// integral.
void PiecewisePolynomialCurve::CalcDoubleIntegrationConstants()
{
    doubleIntegrationConstants[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float length = std::max(segmentEnds[i] - SegmentStart(i), 0.0f);
        doubleIntegrationConstants[i + 1] =
            doubleIntegrationConstants[i] + integrationConstants[i] * length + length * length * Horner(segments[i], length);
    }
}

void PiecewisePolynomialCurve::Integrate()
{
    CalcIntegrationConstants();
    for (int i = 0; i < segmentCount; ++i)
        MultiplySegment(segments[i], kIntegrate);
}

void PiecewisePolynomialCurve::DoubleIntegrate()
{
    CalcIntegrationConstants();
    for (int i = 0; i < segmentCount; ++i)
        MultiplySegment(segments[i], kDoubleIntegrate);
    CalcDoubleIntegrationConstants();
}

int PiecewisePolynomialCurve::FindSegment(float t) const
{
    // A time equal to an end belongs to the earlier segment, and times beyond the other ends fall
    // to the last one. With ends 0.2, 0.5 and 1.01, t = 0.5 gives 1 and t = 0.6 gives 2.
    for (int i = 0; i + 1 < segmentCount; ++i)
        if (segmentEnds[i] >= t)
            return i;
    return segmentCount - 1;
}

float PiecewisePolynomialCurve::EvaluateIntegrated(float t) const
{
    const int i = FindSegment(t);
    const float u = t - SegmentStart(i);
    return integrationConstants[i] + u * Horner(segments[i], u);
}

float PiecewisePolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = FindSegment(t);
    const float u = t - SegmentStart(i);
    return doubleIntegrationConstants[i] + u * integrationConstants[i] + u * u * Horner(segments[i], u);
}

Vector2f PiecewisePolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f minMax(0.0f, 0.0f);
    auto form = [this](float t) { return EvaluateIntegrated(t); };
    for (int i = 0; i < segmentCount; ++i)
        WidenWithExtremes(segments[i], SegmentStart(i), segmentEnds[i], form, minMax);
    return minMax;
}

Vector2f PiecewisePolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleMinMax([this](float t) { return EvaluateDoubleIntegrated(t); });
}
