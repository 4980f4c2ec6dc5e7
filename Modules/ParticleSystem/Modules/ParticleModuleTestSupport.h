#pragma once
// Test helper for the module kernels: particles with fixed-seed random attributes, one curve of
// each of the five forms, a one-particle curve value written from the rules of the value type,
// and the float comparison the kernels are held to (4 ULP; differences below 1e-5 count as equal,
// where a cancellation leaves no meaningful ULP scale).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/SerializeTestStreams.h"

namespace particle_test
{
inline int64_t UlpDistance(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return INT64_MAX;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    const int64_t la = ia < 0 ? int64_t(INT32_MIN) - ia : ia;
    const int64_t lb = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
    return la > lb ? la - lb : lb - la;
}

inline ::testing::AssertionResult Near(float expected, float actual)
{
    if (UlpDistance(expected, actual) <= 4 || std::fabs(expected - actual) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expected << " against " << actual << " (" << UlpDistance(expected, actual) << " ULP)";
}

struct FormCase
{
    const char* name;
    particle_simd::CurveForm form;
    MinMaxCurve curve;
};

inline AnimationCurve::Key Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    AnimationCurve::Key key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

inline void SetKeys(AnimationCurve& curve, std::initializer_list<AnimationCurve::Key> keys)
{
    const std::vector<AnimationCurve::Key> list(keys);
    curve.SetKeys(list.data(), list.data() + list.size());
}

// One curve per form, values around scale (lo shifts the two-constant range).
inline std::vector<FormCase> FormCases(float scale = 1.0f, float lo = -0.5f)
{
    std::vector<FormCase> cases;
    cases.push_back({"constant", particle_simd::CurveForm::kConstant, MinMaxCurve()});
    cases.back().curve.Reset(kMinMaxConstant, 2.5f * scale);
    cases.push_back({"two constants", particle_simd::CurveForm::kTwoConstants, MinMaxCurve()});
    cases.back().curve.Reset(kMinMaxTwoConstants, 4.0f * scale);
    cases.back().curve.SetMinScalar(lo * scale);
    cases.push_back({"polynomial", particle_simd::CurveForm::kPolynomial, MinMaxCurve()});
    cases.back().curve.Reset(kMinMaxCurve, 2.0f * scale);
    SetKeys(cases.back().curve.AcquireMaxCurve(), {Key(0.0f, 0.0f, 0.0f, 2.0f), Key(0.25f, 1.0f, 1.0f, -1.0f), Key(1.0f, 0.5f, 0.5f, 0.0f)});
    cases.back().curve.RebuildTwoSegment();
    cases.push_back({"two polynomials", particle_simd::CurveForm::kTwoPolynomials, MinMaxCurve()});
    cases.back().curve.Reset(kMinMaxTwoCurves, 2.0f * scale);
    SetKeys(cases.back().curve.AcquireMaxCurve(), {Key(0.0f, 1.0f), Key(0.25f, 0.5f, -2.0f, -2.0f), Key(1.0f, 0.0f)});
    SetKeys(cases.back().curve.AcquireMinCurve(), {Key(0.0f, -1.0f, 0.0f, 1.0f), Key(1.0f, 1.0f, 3.0f, 0.0f)});
    cases.back().curve.RebuildTwoSegment();
    cases.push_back({"key curve", particle_simd::CurveForm::kKeyCurve, MinMaxCurve()});
    cases.back().curve.Reset(kMinMaxTwoCurves, 1.5f * scale);
    SetKeys(cases.back().curve.AcquireMaxCurve(), {Key(0.0f, 0.0f), Key(0.25f, 1.0f), Key(0.5f, 0.0f), Key(1.0f, 2.0f)});
    SetKeys(cases.back().curve.AcquireMinCurve(), {Key(0.0f, 1.0f), Key(0.3f, 0.0f), Key(0.6f, 1.0f), Key(1.0f, 0.0f)});
    cases.back().curve.RebuildTwoSegment();
    return cases;
}

// The value of a curve for one particle: constant, two constants blended by r, the max curve at
// t (its two-segment form while valid, else the keys times scalar), two curves blended by r.
inline float ReferenceCurve(const MinMaxCurve& c, float t, float r)
{
    switch (c.GetMode())
    {
        case kMinMaxConstant: return c.GetScalar();
        case kMinMaxTwoConstants: return c.GetMinScalar() + (c.GetScalar() - c.GetMinScalar()) * r;
        default: break;
    }
    const auto one = [&](const AnimationCurve* curve, const TwoSegmentPolynomialCurve* form) {
        if (curve == nullptr)
            return 0.0f;
        return c.IsTwoSegmentValid() ? EvaluateTwoSegment(*form, t) : curve->Evaluate(t) * c.GetScalar();
    };
    const float hi = one(c.GetMaxCurve(), c.GetMaxPolynomial());
    if (c.GetMode() != kMinMaxTwoCurves)
        return hi;
    const float lo = one(c.GetMinCurve(), c.GetMinPolynomial());
    return lo + (hi - lo) * r;
}

// count particles with random seeds, ages, start lifetimes, velocities (and animated velocity),
// sizes and rotations from the generator seed; every optional array the tests read is present.
inline void FillParticles(ParticleSystemParticles& p, size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    p.Reserve(RoundUpToMultiple(count + 4, ParticleSystemParticles::kCapacityStep));
    p.EnableRotationalSpeed();
    p.Enable3DRotation();
    p.EnableCurrentSize();
    p.Enable3DSize();
    p.EnableInitialVelocity();
    p.Resize(count);
    for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
    {
        p.m_RandomSeed.data()[i] = static_cast<uint32_t>(random());
        p.m_AgePercent.data()[i] = uniform(0.0f, 100.0f);
        p.m_InvStartLifetime.data()[i] = 1.0f / uniform(0.5f, 4.0f);
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Position[axis].data()[i] = uniform(-10.0f, 10.0f);
            p.m_Velocity[axis].data()[i] = uniform(-6.0f, 6.0f);
            p.m_AnimatedVelocity[axis].data()[i] = uniform(-1.0f, 1.0f);
            p.m_InitialVelocity[axis].data()[i] = uniform(-3.0f, 3.0f);
            p.m_StartSize[axis].data()[i] = uniform(0.1f, 2.0f);
            p.m_CurrentSize[axis].data()[i] = uniform(0.1f, 2.0f);
            p.m_Rotation[axis].data()[i] = uniform(-3.0f, 3.0f);
            p.m_RotationalSpeed[axis].data()[i] = uniform(-1.0f, 1.0f);
        }
    }
}

// source written with the binary writer and read back into read (the stored values, not the
// writer's clamped copy, reach the reader).
template<typename Module>
void RoundTripThroughBinary(Module& source, Module& read)
{
    const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
}

inline float ReferenceSpeed(const ParticleSystemParticles& p, size_t i)
{
    float sq = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float v = p.m_Velocity[axis][i] + p.m_AnimatedVelocity[axis][i];
        sq += v * v;
    }
    return std::sqrt(sq);
}
}
