/*
 * Moves a tree's wind through time and turns its direction, strength and gusts into output
 * vectors. SetDirectionAndStrength records a change that starts at the last advanced time; Advance
 * then eases towards it, adds the gust from StepGust, adds to the drift and phases, and samples
 * the parameter curves at the combined strength. Phases and drift are running sums, so each call
 * to Advance counts its elapsed time once. The gust numbers come from one generator shared by the
 * winds, so the order in which winds are advanced affects which numbers each one draws.
 */
#include "Modules/Terrain/Public/TreeWind.h"
#include <algorithm>
#include <cmath>

namespace
{
struct Xorshift128
{
    uint32_t x, y, z, w;
};
// At least one word must be non-zero: from an all-zero state the generator yields nothing but
// zeros.
constexpr Xorshift128 kGustSeed = {0u, 1u, 1812433254u, 1900727103u};
Xorshift128 s_GustRandom = kGustSeed;

// The float just above 2^-23.
constexpr float kRandomScale = 1.1920930e-7f;

template<typename T>
T Lerp(T a, T b, T f)
{
    return a * (T(1) - f) + b * f;
}

Vector3f LerpVector(const Vector3f& a, const Vector3f& b, float f)
{
    return a * (1.0f - f) + b * f;
}

// The unit vector of v; zero for a zero vector.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : kVector3Zero;
}

double Clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}

double Sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

// The position of t in [start, end], clamped; equalTimes when the range is empty.
double Progress(double t, double start, double end, double equalTimes)
{
    return start == end ? equalTimes : Clamp01((t - start) / (end - start));
}
}

// Uses the low 23 bits of the new word. The scale lies slightly above 2^-23, so the largest value
// rounds to exactly 1.0 and the range is 0 to 1 with both ends included.
float NextTreeWindRandom()
{
    Xorshift128& r = s_GustRandom;
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return float(r.w & 0x7FFFFFu) * kRandomScale;
}

void ResetTreeWindRandom()
{
    s_GustRandom = kGustSeed;
}

void TreeWind::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    const double now = lastTime;
    // An unchanged target leaves a running change alone, so the same wind can be set repeatedly
    // without restarting it.
    if (!(direction == targetDirection))
    {
        directionAtChangeStart = currentDirection;
        directionChangeStart = now;
        // For unit vectors e is 0 for the same direction, 0.5 at a right angle and 1 for the
        // opposite one. With a response of 4 s the turn takes 2, 3 or 4 s.
        const float e = 1.0f - (Dot(currentDirection, direction) + 1.0f) / 2.0f;
        directionChangeEnd = now + Lerp(0.5f * directionResponse, directionResponse, e);
        targetDirection = direction;
        // Opposite directions cancel to a zero middle. The normalised blend in Advance then holds
        // the old direction up to the halfway point and takes the new one after it.
        middleDirection = NormalizeOrZero((currentDirection + direction) / 2.0f);
    }
    if (strength != targetStrength)
    {
        strengthChangeStart = now;
        // A larger step takes longer: from 0.2 to 0.8 with a response of 2 s it is 1 * 0.4 + 2 *
        // 0.6 = 1.6 s.
        strengthChangeEnd = now + Lerp(0.5f * strengthResponse, strengthResponse, std::fabs(strength - currentStrength));
        strengthAtChangeStart = currentStrength;
        targetStrength = strength;
    }
}

void TreeWind::StepGust(double now, double dt)
{
    const float* p = parameters;
    // A new gust can start after the last one has ended or while it holds its peak, but not during
    // its rise or fall. A number is drawn whenever this window is open, even if no gust starts.
    if (now > gustEnd || (now > gustRiseEnd && now < gustFallStart))
    {
        const float r = NextTreeWindRandom();
        // A gust starts with probability frequency / 100 per second of elapsed time. Only a time
        // that moved forward can start one: with dt <= 0 the comparison would flip its sense.
        if (dt > 0.0 && double(p[kGustFrequency]) * dt * 0.01 > (1.0 - double(r)) * dt)
        {
            const double r2 = NextTreeWindRandom(), r3 = NextTreeWindRandom(), r4 = NextTreeWindRandom(), r5 = NextTreeWindRandom();
            gustStartTime = now;
            gustStartStrength = gustStrength;
            // Capped so that wind and gust together stay within 1: with a strength of 0.5, a drawn
            // gust of 0.8 becomes 0.5.
            gustTarget = std::min(double(p[kGustStrengthA]) * r2 + double(p[kGustStrengthB]) * (1.0 - r2), 1.0 - double(currentStrength));
            const double s = strengthResponse;
            const double u = Lerp(0.5 * s, s, std::fabs(gustTarget - double(currentStrength)));
            const double scalar = gustTarget > double(gustStrength) ? p[kGustRiseScalar] : p[kGustFallScalar];
            // The rise lasts between u and 2u and the fall between 2u and 3u, before their
            // scalars. With u = 1 s, scalars of 1 and draws of 0.5, that is 1.5 s up and 2.5 s
            // down.
            gustRiseEnd = now + scalar * (u * r3 + 2.0 * u * (1.0 - r3));
            gustFallStart = gustRiseEnd + (double(p[kGustDurationA]) * r4 + double(p[kGustDurationB]) * (1.0 - r4));
            gustEnd = gustFallStart + double(p[kGustFallScalar]) * (2.0 * u * r5 + 3.0 * u * (1.0 - r5));
        }
    }
    double gust = gustStrength;
    if (now < gustRiseEnd)
    {
        const double f = (now - gustStartTime) / (gustRiseEnd - gustStartTime);
        const double g = Sigmoid(12.0 * f - 6.0);
        gust = (1.0 - g) * gustStartStrength + g * gustTarget;
    }
    else if (now > gustFallStart && gustEnd > 0.0 && gustEnd > gustFallStart)
    {
        const double f = (now - gustFallStart) / (gustEnd - gustFallStart);
        const double g = 0.5 * f + 0.5 * Sigmoid(12.0 * f - 6.0);
        gust = (1.0 - g) * gustTarget;
    }
    gustStrength = float(Clamp01(gust));
}

float TreeWind::SampleCurve(int32_t curve, float strength) const
{
    const int32_t k = int32_t(9.0f * strength);
    int32_t k0 = k, k1 = k + 1;
    float w = 9.0f * strength - float(k);
    // At full strength k is 9 and k + 1 would read the first entry after this curve, so both
    // indices stay on the last sample.
    if (k >= 9)
    {
        k0 = k1 = 9;
        w = 0.0f;
    }
    else if (k < 0)
    {
        k0 = k1 = 0;
        w = 0.0f;
    }
    return (1.0f - w) * parameters[curve + k0] + w * parameters[curve + k1];
}

void TreeWind::WriteRestOutputs()
{
    Vector4f* o = outputs;
    o[kWindVector] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    o[kWindGlobal] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    o[kWindBranch] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[kWindBranchTwitch] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    o[kWindBranchWhip].x = o[kWindBranchWhip].y = 0.0f;
    // The anchor's length keeps its value.
    o[kWindBranchAnchor].x = o[kWindBranchAnchor].y = o[kWindBranchAnchor].z = 0.0f;
    o[kWindBranchAdherences].x = o[kWindBranchAdherences].y = o[kWindBranchAdherences].z = 0.0f;
    o[kWindTurbulences].x = o[kWindTurbulences].y = 0.0f;
    for (int32_t ripple : {kWindLeaf1Ripple, kWindLeaf2Ripple})
    {
        o[ripple].x = o[ripple].y = 0.0f;
        o[ripple].z = 1.0f;
    }
    o[kWindLeaf1Tumble] = o[kWindLeaf2Tumble] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t twitch : {kWindLeaf1Twitch, kWindLeaf2Twitch})
        o[twitch].x = o[twitch].y = o[twitch].z = 0.0f;
    o[kWindFrondRipple] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
}

void TreeWind::WriteLeafOutputs(int32_t leaf, float strength)
{
    // The second leaf's curves and scalars lie 56 entries after the first's, its phases 3 later;
    // the twitch divisor curves are 50 and 80.
    constexpr float kMinDivisor = 1.1920929e-7f;
    const int32_t c = 56 * leaf;
    // The first leaf uses phases 3 to 5 and the second 6 to 8. The output indices follow the same
    // step of 3, so the order of the ripple, tumble and twitch constants matters here.
    const int32_t phase = 3 + 3 * leaf;
    const float* p = parameters;
    const auto C = [&](int32_t curve) { return SampleCurve(curve, strength); };
    Vector4f& ripple = outputs[kWindLeaf1Ripple + 3 * leaf];
    ripple.x = phases[phase];
    ripple.y = C(188 + c);
    ripple.z = p[243 + c];
    outputs[kWindLeaf1Tumble + 3 * leaf] = Vector4f(phases[phase + 1], C(198 + c), C(208 + c), C(218 + c));
    Vector4f& twitch = outputs[kWindLeaf1Twitch + 3 * leaf];
    const float divisor = C(leaf == 0 ? 50 : 80);
    twitch.x = C(228 + c);
    twitch.y = divisor < kMinDivisor ? 0.0f : 10.0f * p[238 + c] / divisor;
    twitch.z = phases[phase + 2];
}

void TreeWind::Advance(bool enabled, double time)
{
    const double previous = lastTime;
    // Stored for a disabled wind as well, so enabling it later does not add the whole pause to the
    // phases in one step.
    lastTime = time;
    if (!enabled)
    {
        WriteRestOutputs();
        return;
    }
    const double dt = previous == -1.0 ? 0.0 : time - previous;
    // Runs before the strength is updated, so the gust is capped against the strength of the
    // previous step.
    if (gustingEnabled)
        StepGust(time, dt);

    const float e = float(Progress(time, directionChangeStart, directionChangeEnd, 1.0));
    // Half linear and half smoothstep: e = 0.25 gives 0.125 + 0.078 = 0.203.
    const float f = 0.5f * e + 0.5f * e * e * (3.0f - 2.0f * e);
    const Vector3f blended =
        f < 0.5f ? LerpVector(directionAtChangeStart, middleDirection, 2.0f * f) : LerpVector(middleDirection, targetDirection, 2.0f * (f - 0.5f));
    currentDirection = NormalizeOrZero(blended);

    // An empty range gives 0 here and so keeps the start strength, while for the direction above
    // it gives 1 and so the target.
    const float a = float(Progress(time, strengthChangeStart, strengthChangeEnd, 0.0));
    currentStrength = Lerp(strengthAtChangeStart, targetStrength, a * a * (3.0f - 2.0f * a));

    const float* p = parameters;
    // The clamp keeps every curve lookup below within its ten samples.
    const float s = std::min(1.0f, std::max(0.0f, gustStrength + currentStrength));
    driftX += float(dt) * p[kSpeed] * currentDirection.x * s;
    driftY += float(dt) * p[kSpeed] * currentDirection.y * s;

    const auto C = [&](int32_t curve) { return SampleCurve(curve, s); };
    for (int32_t m = 0; m < kPhaseCount; ++m)
    {
        // The curve gives a speed, not a position. Summing it over time lets the strength change
        // without a jump in the phase.
        phaseDeltas[m] = float(dt) * C(kCurveSamples * m);
        phases[m] += phaseDeltas[m];
    }

    // Lifts the direction by anchorHeight before normalising; the fixed offset is added
    // afterwards, so the final vector needs its own length and unit direction.
    const Vector3f anchorDirection(currentDirection.x, currentDirection.y + anchorHeight, currentDirection.z);
    const Vector3f offset(p[kAnchorOffset], p[kAnchorOffset + 1], p[kAnchorOffset + 2]);
    const Vector3f anchor = offset + NormalizeOrZero(anchorDirection) * (p[kAnchorScale] * anchorDistance);
    const float anchorLength = Magnitude(anchor);
    const Vector3f anchorUnit = NormalizeOrZero(anchor);

    Vector4f* o = outputs;
    o[kWindVector] = Vector4f(currentDirection.x, currentDirection.y, currentDirection.z, s);
    o[kWindGlobal] = Vector4f(phases[0], C(102), p[100] == 0.0f ? 1.0f : 1.0f / p[100], p[101]);
    o[kWindBranch] = Vector4f(phases[1], C(122), phases[2], C(155));
    o[kWindBranchTwitch] = Vector4f(p[153], p[154], p[186], p[187]);
    o[kWindBranchWhip].x = C(142);
    o[kWindBranchWhip].y = C(175);
    o[kWindBranchAnchor] = Vector4f(anchorUnit.x, anchorUnit.y, anchorUnit.z, anchorLength);
    o[kWindBranchAdherences].x = C(112);
    o[kWindBranchAdherences].y = C(132) * (options[0] ? p[kAnchorScale] : 1.0f);
    o[kWindBranchAdherences].z = C(165) * (options[1] ? p[kAnchorScale] : 1.0f);
    o[kWindTurbulences].x = p[152];
    o[kWindTurbulences].y = p[185];
    WriteLeafOutputs(0, s);
    WriteLeafOutputs(1, s);
    o[kWindFrondRipple] = Vector4f(phases[9], C(300), p[310], p[311]);
}
