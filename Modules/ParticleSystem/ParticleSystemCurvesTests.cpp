// The per-particle random numbers, the float setting value (modes, ranges, stored form) and the
// four-wide forms of both against a one-particle reference written from their rules.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace serialize_test;

namespace
{
// ---- the one-particle reference ----

uint32_t ReferenceRandomBits(uint32_t seed, uint32_t salt)
{
    // The four state words are chained from seed + salt with unsigned wraparound. SeedRandomBits
    // folds the three steps that lead to the fourth word into one multiply-add, so writing them
    // out here checks its two constants independently.
    uint32_t x = seed + salt;
    uint32_t y = x * 1812433253u + 1u;
    uint32_t z = y * 1812433253u + 1u;
    uint32_t w = z * 1812433253u + 1u;
    // The first output mixes the first and the fourth word alone, which is why the short form can
    // do without y and z.
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

// The scale is built from its bit pattern, not from a decimal literal, so a rounding slip in the
// literal used by RandomBitsToUnitFloat would show up as a difference. It lies one step above
// 2^-23, just enough for 8388607 times the scale to round to 1.
float ReferenceUnit(uint32_t bits)
{
    float scale;
    const uint32_t scaleBits = 0x34000001u;
    std::memcpy(&scale, &scaleBits, 4);
    return static_cast<float>(bits & 0x7FFFFFu) * scale;
}

// Written out apart from EvaluateTwoSegment, so that the kernels are checked against two separate
// pieces of code.
float ReferencePolynomial(const TwoSegmentPolynomialCurve& form, float t)
{
    // The clamp picks the segment and nothing more. With a split of 0.25, t = 1 is tested as
    // 0.99999 but the cubic below still runs on 1 - 0.25 = 0.75.
    const float clamped = t < 0.99999f ? t : 0.99999f;
    if (clamped >= form.split)
    {
        const float x = t - form.split;
        const float* c = form.segments[1];
        return c[3] + x * (c[2] + x * (c[1] + x * c[0]));
    }
    const float* c = form.segments[0];
    return c[3] + t * (c[2] + t * (c[1] + t * c[0]));
}

// One particle of a value by the form rules.
float ReferenceValue(const MinMaxCurve& curve, float t, float r)
{
    // The form is chosen by the same function as in EvaluateForm, so a wrong choice would go
    // unnoticed when the two are compared. The test therefore asserts the chosen form on its own.
    switch (particle_simd::ChooseCurveForm(curve))
    {
        case particle_simd::CurveForm::kConstant: return curve.GetScalar();
        case particle_simd::CurveForm::kTwoConstants: return curve.GetMinScalar() + (curve.GetScalar() - curve.GetMinScalar()) * r;
        case particle_simd::CurveForm::kPolynomial: return ReferencePolynomial(*curve.GetMaxPolynomial(), t);
        case particle_simd::CurveForm::kTwoPolynomials:
        {
            // Both polynomials already contain the scalar, whereas the key curve branch has to
            // multiply each curve by it.
            const float a = ReferencePolynomial(*curve.GetMinPolynomial(), t);
            const float b = ReferencePolynomial(*curve.GetMaxPolynomial(), t);
            return a + (b - a) * r;
        }
        case particle_simd::CurveForm::kKeyCurve:
        {
            const float b = curve.GetMaxCurve()->Evaluate(t) * curve.GetScalar();
            // The return must come before the min curve is read, because its pointer can be null
            // in the one-curve mode.
            if (curve.GetMode() != kMinMaxTwoCurves)
                return b;
            const float a = curve.GetMinCurve()->Evaluate(t) * curve.GetScalar();
            return a + (b - a) * r;
        }
    }
    return 0.0f;
}

// Counts the representable floats between two values. The bit patterns of neighbouring positive
// floats are neighbouring integers, so plain subtraction works once negative values are mapped
// onto the same line.
int32_t UlpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Negative floats count upwards in magnitude, so they are mirrored below zero: the pattern
    // 0x80000001 becomes -1, and 0x80000000, negative zero, becomes 0 and so equals positive zero.
    // The subtraction is done unsigned to avoid signed overflow.
    if (ia < 0)
        ia = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ia));
    if (ib < 0)
        ib = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ib));
    return std::abs(ia - ib);
}

__m128i Seeds(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The setr order puts the first argument in lane 0, so array index and lane number agree in
    // the checks.
    return _mm_setr_epi32(static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c), static_cast<int32_t>(d));
}

void StoreLanes(__m128 v, float out[4])
{
    // The unaligned store lets the callers pass ordinary float arrays.
    _mm_storeu_ps(out, v);
}

// The default slopes of 0 make the curve ease in and out: between values 0 and 1 it follows 3x² -
// 2x³, not a straight line.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Takes the keys by value so that a test can pass a braced list. The second pointer is one past
// the last key. The polynomial is not touched, so a test that needs the fast form calls
// RebuildTwoSegment afterwards.
void SetKeys(AnimationCurve& curve, std::vector<Keyframe> keys)
{
    curve.SetKeys(keys.data(), keys.data() + keys.size());
}

// ---- random numbers ----

TEST(ParticleRandom, SeedZeroSaltZeroAndTheMantissaEnds)
{
    // With seed and salt 0 the first word contributes nothing, so the result is 1900727103 xor
    // itself shifted right by 19, that is 3625. The low 23 bits of that are 4900118, and divided
    // by 2^23 they give about 0.58414.
    EXPECT_EQ(4900118u, SeedRandomBits(0, 0) & 0x7FFFFFu);
    EXPECT_EQ(0.58413965f, SeedRandom01(0, 0));
    EXPECT_EQ(1.0f, RandomBitsToUnitFloat(0x7FFFFFu));
    // The nine high bits are masked off, so a pattern with just those set gives exactly 0.
    EXPECT_EQ(0.0f, RandomBitsToUnitFloat(0xFF800000u));

    // Seeds whose hashed mantissa is all ones and all zeros, found by search.
    uint32_t allOnes = 0, allZeros = 0;
    bool foundOnes = false, foundZeros = false;
    // The search covers 2^26 seeds for 2^23 possible mantissas and stops as soon as both ends have
    // turned up.
    for (uint32_t seed = 0; seed < (1u << 26) && !(foundOnes && foundZeros); ++seed)
    {
        const uint32_t mantissa = ReferenceRandomBits(seed, 0) & 0x7FFFFFu;
        if (!foundOnes && mantissa == 0x7FFFFFu)
            allOnes = seed, foundOnes = true;
        if (!foundZeros && mantissa == 0)
            allZeros = seed, foundZeros = true;
    }
    // Stops the test here if the search failed, since the two seeds would still hold their initial
    // 0.
    ASSERT_TRUE(foundOnes && foundZeros);
    EXPECT_EQ(1.0f, SeedRandom01(allOnes, 0));
    EXPECT_EQ(0.0f, SeedRandom01(allZeros, 0));
    float four[4];
    // The two extremes and an ordinary value sit in different lanes, so mixed-up lanes would show.
    StoreLanes(particle_simd::SeedRandom01x4(Seeds(allOnes, allZeros, 0, allOnes), 0), four);
    EXPECT_EQ(1.0f, four[0]);
    EXPECT_EQ(0.0f, four[1]);
    EXPECT_EQ(0.58413965f, four[2]);
}

TEST(ParticleRandom, SequenceOutputOneIsTheShortFormAndFourWideMatchesBitForBit)
{
    // The seeds include both sides of the sign bit and the largest value, where seed + salt wraps
    // around. The four-wide code has to wrap in the same way.
    const uint32_t seeds[] = {0u, 1u, 2u, 367u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu};
    const uint32_t salts[] = {0u, 1520730008u, 3129089844u, 3774601268u, 0xFFFFFFFFu};
    for (const uint32_t salt : salts)
        for (const uint32_t seed : seeds)
        {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " salt " << salt);
            SeedRandomSequence sequence(seed, salt);
            const float first = sequence.Next();
            EXPECT_EQ(SeedRandom01(seed, salt), first);
            EXPECT_EQ(ReferenceUnit(ReferenceRandomBits(seed, salt)), first);

            float four[4];
            // Each lane gets its own seed derived from the current one. For seed 0 they are 0, 1,
            // 0 and 0xFFFFFFFF.
            StoreLanes(particle_simd::SeedRandom01x4(Seeds(seed, seed + 1, seed * 7, ~seed), salt), four);
            const uint32_t lanes[4] = {seed, seed + 1, seed * 7, ~seed};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(ReferenceUnit(ReferenceRandomBits(lanes[i], salt)), four[i]);

            particle_simd::SeedRandomSequence4 sequence4(Seeds(lanes[0], lanes[1], lanes[2], lanes[3]), salt);
            SeedRandomSequence scalar[4] = {{lanes[0], salt}, {lanes[1], salt}, {lanes[2], salt}, {lanes[3], salt}};
            // Output 2 uses the second state word and output 3 the third, so an error in shifting
            // the state along can stay hidden until after the first output.
            for (int output = 0; output < 3; ++output)
            {
                StoreLanes(sequence4.Next(), four);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(scalar[i].Next(), four[i]) << "output " << output + 1 << " lane " << i;
            }
        }
}

// ---- the five forms ----

struct FormCase
{
    const char* name;
    // The form that ChooseCurveForm is expected to return for the curve, asserted before any
    // values are compared.
    particle_simd::CurveForm form;
    // Held by value: adding a case to the vector copies the curve holders too, so the cases share
    // no keys.
    MinMaxCurve curve;
};

std::vector<FormCase> FormCases()
{
    std::vector<FormCase> cases;
    {
        FormCase c{"constant", particle_simd::CurveForm::kConstant, MinMaxCurve()};
        c.curve.Reset(kMinMaxConstant, 2.5f);
        cases.push_back(c);
    }
    {
        FormCase c{"two constants", particle_simd::CurveForm::kTwoConstants, MinMaxCurve()};
        // Reset writes 4 to both scalars, so the min scalar has to be set after it. The values
        // then lie between -1.5 and 4.
        c.curve.Reset(kMinMaxTwoConstants, 4.0f);
        c.curve.SetMinScalar(-1.5f);
        cases.push_back(c);
    }
    {
        // Three keys, the middle at 0.25: the split.
        FormCase c{"polynomial", particle_simd::CurveForm::kPolynomial, MinMaxCurve()};
        c.curve.Reset(kMinMaxCurve, 3.0f);
        // The middle key arrives with slope 1 and leaves with slope -1, so a time just past the
        // split that is evaluated with the wrong segment gives a visibly different value.
        SetKeys(c.curve.AcquireMaxCurve(), {Key(0.0f, 0.0f, 0.0f, 2.0f), Key(0.25f, 1.0f, 1.0f, -1.0f), Key(1.0f, 0.5f, 0.5f, 0.0f)});
        // Writing keys through the reference does not recompile them. Without this call the
        // polynomial would still be the ramp from Reset.
        c.curve.RebuildTwoSegment();
        cases.push_back(c);
    }
    {
        FormCase c{"two polynomials", particle_simd::CurveForm::kTwoPolynomials, MinMaxCurve()};
        c.curve.Reset(kMinMaxTwoCurves, 2.0f);
        // The two curves split at different times, 0.25 for the max curve and 1 for the two-key
        // min curve. At t = 0.5 the first is in segment 1 and the second in segment 0, so the
        // segment must be chosen separately for each curve.
        SetKeys(c.curve.AcquireMaxCurve(), {Key(0.0f, 1.0f), Key(0.25f, 0.5f, -2.0f, -2.0f), Key(1.0f, 0.0f)});
        SetKeys(c.curve.AcquireMinCurve(), {Key(0.0f, -1.0f, 0.0f, 1.0f), Key(1.0f, 1.0f, 3.0f, 0.0f)});
        c.curve.RebuildTwoSegment();
        cases.push_back(c);
    }
    {
        // Four keys: no two-segment form.
        FormCase c{"key curve", particle_simd::CurveForm::kKeyCurve, MinMaxCurve()};
        c.curve.Reset(kMinMaxTwoCurves, 1.5f);
        // The inner keys of the two curves lie at different times, so a key interval found for one
        // curve would be wrong for the other.
        SetKeys(c.curve.AcquireMaxCurve(), {Key(0.0f, 0.0f), Key(0.25f, 1.0f), Key(0.5f, 0.0f), Key(1.0f, 2.0f)});
        SetKeys(c.curve.AcquireMinCurve(), {Key(0.0f, 1.0f), Key(0.3f, 0.0f), Key(0.6f, 1.0f), Key(1.0f, 0.0f)});
        // Reset compiled its two ramps and set the valid flag. This call clears it, and without it
        // the old ramps would be evaluated in place of these keys.
        c.curve.RebuildTwoSegment();
        cases.push_back(c);
    }
    return cases;
}

__m128 EvaluateForm(const MinMaxCurve& curve, __m128 t, __m128 r)
{
    // The four-wide counterpart of ReferenceValue: one kernel per form, each given just the inputs
    // its form depends on.
    switch (particle_simd::ChooseCurveForm(curve))
    {
        case particle_simd::CurveForm::kConstant: return particle_simd::EvaluateConstant4(curve);
        case particle_simd::CurveForm::kTwoConstants: return particle_simd::EvaluateTwoConstants4(curve, r);
        case particle_simd::CurveForm::kPolynomial: return particle_simd::EvaluatePolynomial4(*curve.GetMaxPolynomial(), t);
        case particle_simd::CurveForm::kTwoPolynomials:
        {
            // The kernel takes both compiled curves as one structure, which is filled here from
            // the two holders.
            TwoSegmentMinMaxCurve forms;
            curve.FillTwoSegment(forms);
            return particle_simd::EvaluateTwoPolynomials4(forms, t, r);
        }
        case particle_simd::CurveForm::kKeyCurve: return particle_simd::EvaluateKeyCurve4(curve, t, r);
    }
    return _mm_setzero_ps();
}

TEST(ParticleCurveForms, EachFormMatchesTheOneParticleReferenceWithinFourUlp)
{
    // Covers both sides of the split at 0.25 and the split itself, the cap at 0.99999 used for
    // choosing the segment, and times at and just past the end.
    const float times[] = {0.0f, 0.1f, 0.2f, 0.25f, 0.3f, 0.5f, 0.75f, 0.99999f, 1.0f, 1.00001f};
    const uint32_t seeds[] = {0u, 17u, 0xABCDEFu, 0xFFFFFFFFu};
    for (FormCase& c : FormCases())
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(particle_simd::ChooseCurveForm(c.curve) == c.form);
        // Windows of four times start at 0, 2, 4, 6 and 8. The last one wraps round to times 8, 9,
        // 0 and 1, and the step of two puts each time into two different lanes.
        for (size_t i = 0; i + 4 <= sizeof(times) / sizeof(times[0]) + 2; i += 2)
        {
            float t[4], r[4], four[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                t[lane] = times[(i + lane) % (sizeof(times) / sizeof(times[0]))];
                // The random numbers depend on the lane alone, so every window blends with the
                // same four values.
                r[lane] = SeedRandom01(seeds[lane], 0x1234u);
            }
            StoreLanes(EvaluateForm(c.curve, _mm_loadu_ps(t), _mm_loadu_ps(r)), four);
            for (int lane = 0; lane < 4; ++lane)
            {
                const float expected = ReferenceValue(c.curve, t[lane], r[lane]);
                // A few steps of difference are allowed because the two sides may round their
                // intermediate results differently.
                EXPECT_LE(UlpDistance(expected, four[lane]), 4) << "t " << t[lane] << ": " << expected << " against " << four[lane];
                // The class's own scalar evaluation is held to the same limit, which ties all
                // three implementations together.
                EXPECT_LE(UlpDistance(c.curve.Evaluate(t[lane], r[lane]), four[lane]), 4) << "t " << t[lane];
            }
        }
    }
}

TEST(ParticleCurveForms, TheSplitSelectsTheSecondSegmentAndTimesPastTheEndExtrapolateIt)
{
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurve, 1.0f);
    SetKeys(curve.AcquireMaxCurve(), {Key(0.0f, 0.0f, 0.0f, 4.0f), Key(0.25f, 1.0f, 0.0f, 0.0f), Key(1.0f, 0.0f, -2.0f, 0.0f)});
    ASSERT_TRUE(curve.RebuildTwoSegment());
    const TwoSegmentPolynomialCurve& form = *curve.GetMaxPolynomial();
    // 0.25 has an exact binary form, so the split can be compared for equality with the time of
    // the middle key.
    ASSERT_EQ(0.25f, form.split);
    const float* b = form.segments[1];
    const float* a = form.segments[0];
    // The expected values use time local to the segment: 0.3 becomes 0.05 and 1.0 becomes 0.75
    // after the split. At exactly 0.25 the second segment starts, so the result is its constant
    // term.
    struct Case
    {
        float t;
        float expected;
    } cases[] = {
        {0.2f, a[3] + 0.2f * (a[2] + 0.2f * (a[1] + 0.2f * a[0]))},
        {0.25f, b[3]},
        {0.3f, b[3] + 0.05f * (b[2] + 0.05f * (b[1] + 0.05f * b[0]))},
        {1.0f, b[3] + 0.75f * (b[2] + 0.75f * (b[1] + 0.75f * b[0]))},
    };
    for (const Case& c : cases)
    {
        float four[4];
        StoreLanes(particle_simd::EvaluatePolynomial4(form, _mm_set1_ps(c.t)), four);
        // Exact equality would be too strict, as 0.3f - 0.25f is not the same float as 0.05f.
        EXPECT_NEAR(c.expected, four[0], 1e-6f) << "t " << c.t;
    }
    // Two keys: the split is 1, so the first segment serves also past the end.
    MinMaxCurve ramp;
    // The ramp times 2 carried on to 1.5 gives 3. A time clamped to 1 would give 2.
    ramp.Reset(kMinMaxCurve, 2.0f);
    float four[4];
    StoreLanes(particle_simd::EvaluatePolynomial4(*ramp.GetMaxPolynomial(), _mm_set1_ps(1.5f)), four);
    EXPECT_FLOAT_EQ(3.0f, four[0]);
}

TEST(ParticleCurveForms, AKeyCurveOfOneCurveNeverReadsTheMinCurve)
{
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurve, 2.0f);
    SetKeys(curve.AcquireMaxCurve(), {Key(0.0f, 0.0f), Key(0.25f, 1.0f), Key(0.5f, 0.0f), Key(1.0f, 2.0f)});
    EXPECT_FALSE(curve.RebuildTwoSegment());
    // In the one-curve mode Reset creates no min holder, so a kernel that read the min curve here
    // would find a null pointer.
    ASSERT_EQ(nullptr, curve.GetMinCurve());
    float four[4];
    // The random number 0.5 would pull the results away from the max curve if a blend took place.
    StoreLanes(particle_simd::EvaluateKeyCurve4(curve, _mm_setr_ps(0.0f, 0.25f, 0.6f, 1.0f), _mm_set1_ps(0.5f)), four);
    const float times[4] = {0.0f, 0.25f, 0.6f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetMaxCurve()->Evaluate(times[i]) * 2.0f, four[i]);
    // Checked again because evaluation must not create the min curve as a side effect either.
    EXPECT_EQ(nullptr, curve.GetMinCurve());
}

// ---- the value itself ----

TEST(MinMaxCurve, DefaultsResetsAndRanges)
{
    MinMaxCurve curve;
    EXPECT_EQ(kMinMaxConstant, curve.GetMode());
    // Neither the time nor the random number has any effect on a constant.
    EXPECT_EQ(1.0f, curve.Evaluate(0.3f, 0.7f));
    EXPECT_EQ(nullptr, curve.GetMaxCurve());

    curve.Reset(kMinMaxCurve, 3.0f);
    EXPECT_TRUE(curve.IsTwoSegmentValid());
    // The ramp reaches 0.5 at the middle, times the scalar 3.
    EXPECT_FLOAT_EQ(1.5f, curve.Evaluate(0.5f, 0.0f));

    // A single constant has zero at one end of its range and ignores the min scalar. Two constants
    // are sorted, so a min scalar of 5 above a scalar of -1 still gives (-1, 5).
    struct Case
    {
        uint16_t mode;
        float minScalar, scalar;
        Vector2f range;
    } cases[] = {
        {kMinMaxConstant, 0.0f, -2.0f, Vector2f(-2.0f, 0.0f)},
        {kMinMaxConstant, 0.0f, 3.0f, Vector2f(0.0f, 3.0f)},
        {kMinMaxTwoConstants, 5.0f, -1.0f, Vector2f(-1.0f, 5.0f)},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve value;
        value.Reset(c.mode, c.scalar);
        // Must follow Reset, which overwrites both scalars with one value.
        value.SetMinScalar(c.minScalar);
        EXPECT_EQ(c.range, value.ValueRange());
    }

    // A weighted key, a last key at 0.9 and four keys all leave the fast form off.
    MinMaxCurve slow;
    slow.Reset(kMinMaxCurve, 1.0f);
    SetKeys(slow.AcquireMaxCurve(), {Key(0.0f, 0.0f), Key(0.9f, 1.0f)});
    EXPECT_FALSE(slow.RebuildTwoSegment());
    // This key lies at time 1 and the curve has two keys, so the weighting is the one thing left
    // that can keep the fast form off.
    Keyframe weighted = Key(1.0f, 1.0f);
    weighted.weightedMode = kKeyframeWeightedIn;
    SetKeys(slow.AcquireMaxCurve(), {Key(0.0f, 0.0f), weighted});
    EXPECT_FALSE(slow.RebuildTwoSegment());
    // With the fast form off the value comes from the keys, and the scalar of 1 lets the two be
    // compared directly.
    EXPECT_FLOAT_EQ(slow.GetMaxCurve()->EvaluateWithoutCache(0.4f), slow.Evaluate(0.4f, 0.0f));

    // The range of a hump between its keys includes its top.
    MinMaxCurve hump;
    hump.Reset(kMinMaxCurve, 2.0f);
    // Both keys have the value 0, so a range taken from the keys alone would be (0, 0).
    SetKeys(hump.AcquireMaxCurve(), {Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, -4.0f, 0.0f)});
    hump.RebuildTwoSegment();
    const Vector2f range = hump.ValueRange();
    EXPECT_FLOAT_EQ(0.0f, range.x);
    EXPECT_FLOAT_EQ(2.0f, range.y); // the cubic peaks at 1 at t = 0.5
}

TEST(MinMaxCurve, CopiesAreDeepAndModeTwoWithRandomZeroAndOneGivesEitherCurve)
{
    MinMaxCurve curve;
    curve.Reset(kMinMaxTwoCurves, 2.0f);
    // Replaces the min ramp with a flat line at -1. The max curve keeps the ramp that Reset gave
    // it.
    SetKeys(curve.AcquireMinCurve(), {Key(0.0f, -1.0f), Key(1.0f, -1.0f)});
    curve.RebuildTwoSegment();
    MinMaxCurve copy(curve);
    // Changes the original after the copy was taken. If the two shared a holder, the copy would
    // give 10 below instead of -2.
    SetKeys(curve.AcquireMinCurve(), {Key(0.0f, 5.0f), Key(1.0f, 5.0f)});
    curve.RebuildTwoSegment();
    EXPECT_FLOAT_EQ(-2.0f, copy.Evaluate(0.5f, 0.0f));
    // A random number of 1 selects the max curve: the ramp at 0.5 times the scalar 2.
    EXPECT_FLOAT_EQ(1.0f, copy.Evaluate(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(10.0f, curve.Evaluate(0.5f, 0.0f));
}

// The stored form of version 1, where two constants were kept as curves.
struct LegacyMinMaxCurve
{
    // The same type name as the current class, so that its stored data can be read as a
    // MinMaxCurve.
    static constexpr const char* kSerializedTypeName = "MinMaxCurve";
    uint16_t minMaxState = kMinMaxTwoConstants;
    // Multiplies the first key of each stored curve when the constants are recovered.
    float scalar = 4.0f;
    float minScalar = 0.0f;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version number is what sends a reader into the branch that takes the constants from
        // the curves.
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(minScalar, "minScalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
    }
};

TEST(MinMaxCurve, StoredFormsRoundTripAndVersionOneConstantsComeFromTheCurves)
{
    MinMaxCurve source;
    source.Reset(kMinMaxTwoCurves, 2.0f);
    // Three keys with the middle one at 0.5 still fit the two-segment form, which the valid flag
    // checked below relies on.
    SetKeys(source.AcquireMaxCurve(), {Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(1.0f, 0.25f)});
    source.RebuildTwoSegment();
    MinMaxCurve binary;
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    MinMaxCurve tolerant;
    ReadTolerantly(Store(source), tolerant);
    // Both ways of reading have to give the same result, so they share one set of checks.
    for (const MinMaxCurve* read : {&binary, &tolerant})
    {
        EXPECT_EQ(kMinMaxTwoCurves, read->GetMode());
        // The flag is not among the stored fields. It is set because Transfer ends with a rebuild
        // from the keys it has read.
        EXPECT_TRUE(read->IsTwoSegmentValid());
        EXPECT_EQ(3, read->GetMaxCurve()->GetKeyCount());
        // The time 0.7 lies past the middle key and 0.3 blends the two curves, so both of them and
        // the scalar must have survived.
        EXPECT_FLOAT_EQ(source.Evaluate(0.7f, 0.3f), read->Evaluate(0.7f, 0.3f));
    }

    // A constant writes empty curves: the stream has no keys.
    MinMaxCurve constant;
    const std::vector<uint8_t> constantBytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(constant, "Base"); });
    // The mode is padded to 4 bytes, the two scalars take 4 each and the two curves 16 each, which
    // makes 44.
    EXPECT_EQ(4u + 4 + 4 + 2 * (4 + 12), constantBytes.size());

    LegacyMinMaxCurve legacy;
    Keyframe half(0.0f, 0.5f);
    // A single key passed as a range: the address one past a lone object is a valid end pointer.
    legacy.minCurve.SetKeys(&half, &half + 1);
    Keyframe quarter(0.0f, 0.25f);
    legacy.maxCurve.SetKeys(&quarter, &quarter + 1);
    MinMaxCurve upgraded;
    ReadTolerantly(Store(legacy), upgraded);
    EXPECT_EQ(kMinMaxTwoConstants, upgraded.GetMode());
    // The first key of the min curve times the stored scalar, 0.5 · 4 = 2, replaces the stored min
    // scalar of 0.
    EXPECT_FLOAT_EQ(2.0f, upgraded.GetMinScalar());
    // The max curve gives 0.25 · 4 = 1, which takes the place of the stored scalar 4.
    EXPECT_FLOAT_EQ(1.0f, upgraded.GetScalar());
}
}
