// The four-wide evaluation of a particle setting over 100,000 particles in each of its five
// forms (constant, two constants, polynomial, two polynomials, key curve), each particle's time
// its normalised age and its random number hashed from its seed, against a plain C++ loop over
// the same structure of arrays that computes the same formulas one particle at a time. The
// argument is the form; particles per second are reported.
#include <cstdint>
#include <vector>
#include "bench/BenchMain.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemCurves.h"

namespace
{
// A multiple of four, so the four-wide loop ends exactly on the last particle (its last block
// starts at 99,996) and needs no tail.
constexpr size_t kParticles = 100000;
// Both loops hash with this one salt, so particle i gets the same random number in each and the
// two do the same work.
constexpr uint32_t kSalt = 0xE0FBD834u;

struct Particles
{
    std::vector<float> agePercent;
    std::vector<uint32_t> randomSeed;
    std::vector<float> out;

    Particles()
        : agePercent(kParticles)
        , randomSeed(kParticles)
        , out(kParticles)
    {
        // Ages cycle through 0 to 99.9 percent in steps of 0.1, so every stretch of the curves is
        // visited: particle 250 has age 25, which the loops turn into time 0.25.
        for (size_t i = 0; i < kParticles; ++i)
        {
            agePercent[i] = static_cast<float>(i % 1000) * 0.1f;
            // The 32-bit product wraps, and the odd multiplier keeps the seeds of different
            // particles distinct: i = 2 gives 1013904226.
            randomSeed[i] = static_cast<uint32_t>(i) * 2654435761u;
        }
    }
};

// Built on the first call and then shared by both benchmarks. Each pass only reads the ages and
// seeds and overwrites out, so the order of the runs does not matter.
Particles& TheParticles()
{
    static Particles particles;
    return particles;
}

void SetKeys(AnimationCurve& curve, std::vector<Keyframe> keys)
{
    curve.SetKeys(keys.data(), keys.data() + keys.size());
}

// Forms 0 to 4 match the range registered with the benchmarks; any other number takes the
// key-curve branch. The scalar given to Reset is the value itself for constants and a multiplier
// for curves.
MinMaxCurve MakeCurve(int form)
{
    MinMaxCurve curve;
    switch (form)
    {
        case 0: curve.Reset(kMinMaxConstant, 2.0f); break;
        case 1:
            curve.Reset(kMinMaxTwoConstants, 3.0f);
            // The value runs from -1 to 3 with the random number: 0.25 gives -1 + 4 * 0.25 = 0.
            curve.SetMinScalar(-1.0f);
            break;
        case 2:
            curve.Reset(kMinMaxCurve, 2.0f);
            SetKeys(curve.AcquireMaxCurve(), {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.5f)});
            break;
        case 3:
            curve.Reset(kMinMaxTwoCurves, 2.0f);
            SetKeys(curve.AcquireMaxCurve(), {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.5f)});
            SetKeys(curve.AcquireMinCurve(), {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
            break;
        default:
            curve.Reset(kMinMaxTwoCurves, 2.0f);
            // Four keys make three segments, one more than a two-segment form can hold, so this
            // setting is evaluated from its keys.
            SetKeys(curve.AcquireMaxCurve(), {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, 0.2f), Keyframe(1.0f, 0.5f)});
            SetKeys(curve.AcquireMinCurve(), {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 0.0f), Keyframe(0.7f, 0.3f), Keyframe(1.0f, 0.0f)});
            break;
    }
    // Must come after the last key is set, because both loops ask IsTwoSegmentValid to pick their
    // path.
    curve.RebuildTwoSegment();
    return curve;
}

// The kernel as particle modules write it: the form chosen once, then blocks of four.
void EvaluateFourWide(const MinMaxCurve& curve, Particles& p)
{
    using namespace particle_simd;
    const __m128 toTime = _mm_set1_ps(0.01f);
    const CurveForm form = ChooseCurveForm(curve);
    TwoSegmentMinMaxCurve forms;
    // The polynomials are fetched only when they are valid; the constant and key-curve cases below
    // never read forms.
    if (curve.IsTwoSegmentValid())
        curve.FillTwoSegment(forms);
    for (size_t i = 0; i < kParticles; i += 4)
    {
        // Unaligned loads and stores put no alignment demand on the vectors.
        const __m128 t = _mm_mul_ps(_mm_loadu_ps(&p.agePercent[i]), toTime);
        const __m128 r = SeedRandom01x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&p.randomSeed[i])), kSalt);
        __m128 value;
        switch (form)
        {
            case CurveForm::kConstant: value = EvaluateConstant4(curve); break;
            case CurveForm::kTwoConstants: value = EvaluateTwoConstants4(curve, r); break;
            case CurveForm::kPolynomial: value = EvaluatePolynomial4(forms.max, t); break;
            case CurveForm::kTwoPolynomials: value = EvaluateTwoPolynomials4(forms, t, r); break;
            default: value = EvaluateKeyCurve4(curve, t, r); break;
        }
        _mm_storeu_ps(&p.out[i], value);
    }
}

// The peer: one particle at a time, the same formulas in plain C++.
void EvaluateScalar(const MinMaxCurve& curve, Particles& p)
{
    TwoSegmentMinMaxCurve forms;
    if (curve.IsTwoSegmentValid())
        curve.FillTwoSegment(forms);
    const uint16_t mode = curve.GetMode();
    const bool polynomial = curve.IsTwoSegmentValid();
    for (size_t i = 0; i < kParticles; ++i)
    {
        const float t = p.agePercent[i] * 0.01f;
        const float r = SeedRandom01(p.randomSeed[i], kSalt);
        float value;
        // The constant modes are tested first, so the polynomial flag only decides between the two
        // ways of evaluating a curve.
        if (mode == kMinMaxConstant)
            value = curve.GetScalar();
        else if (mode == kMinMaxTwoConstants)
            value = curve.GetMinScalar() + (curve.GetScalar() - curve.GetMinScalar()) * r;
        else if (polynomial)
        {
            const float b = EvaluateTwoSegment(forms.max, t);
            // With two curves value first holds the minimum, then moves towards b by r; with one
            // curve it is b and r has no effect.
            value = mode == kMinMaxTwoCurves ? EvaluateTwoSegment(forms.min, t) : b;
            if (mode == kMinMaxTwoCurves)
                value = value + (b - value) * r;
        }
        else
        {
            const float b = curve.GetMaxCurve()->Evaluate(t) * curve.GetScalar();
            value = b;
            if (mode == kMinMaxTwoCurves)
            {
                const float a = curve.GetMinCurve()->Evaluate(t) * curve.GetScalar();
                // The blend also holds where the maximum curve lies below the minimum: in form 4
                // at time 0, a is 2 and b is 0, so r = 0.5 gives 1.
                value = a + (b - a) * r;
            }
        }
        p.out[i] = value;
    }
}

void BM_ParticleCurveFourWide(benchmark::State& state)
{
    // The curve is built outside the timed loop, so only evaluation is measured.
    const MinMaxCurve curve = MakeCurve(static_cast<int>(state.range(0)));
    Particles& particles = TheParticles();
    for (auto _ : state)
    {
        EvaluateFourWide(curve, particles);
        // Makes the results count as used, so the compiler cannot drop the stores.
        benchmark::DoNotOptimize(particles.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleCurveFourWide)->DenseRange(0, 4);

void BM_ParticleCurveScalar(benchmark::State& state)
{
    const MinMaxCurve curve = MakeCurve(static_cast<int>(state.range(0)));
    Particles& particles = TheParticles();
    for (auto _ : state)
    {
        EvaluateScalar(curve, particles);
        benchmark::DoNotOptimize(particles.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleCurveScalar)->DenseRange(0, 4);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
