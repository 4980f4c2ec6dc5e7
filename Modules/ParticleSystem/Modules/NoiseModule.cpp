/*
 * Moves particles with curl noise, built from the analytic derivatives of Perlin noise and
 * computed four particles at a time. Update advances the scroll, picks a kernel by quality,
 * octaves and separate axes, cuts the particle range into jobs and waits for them. Each kernel
 * adds its result to the animated velocity and, where the particles ask for it, to rotation, a
 * running sum and the current impulse. ApplySize reads that impulse, so it has to run after
 * Update. Jobs share the module read-only and write separate groups of four particles, which is
 * why ranges must start on a multiple of four.
 */
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PerlinNoise.h"

namespace
{
constexpr const char* kSourcePath = "Modules/ParticleSystem/Modules/NoiseModule";
// Each property mixes its own salt into the particle's one seed, so its draw differs from that of
// the others yet stays the same from step to step. Changing a salt changes the values drawn for
// existing seeds.
constexpr uint32_t kStrengthSalt = 0x3EDCBA94u;
constexpr uint32_t kPositionAmountSalt = 0xB77CE39Au;
constexpr uint32_t kRotationAmountSalt = 0xA92BEDCBu;
constexpr uint32_t kSizeAmountSalt = 946354863u;

// One over the square root of two, which gives the diagonals below the same unit length as the
// axis directions.
constexpr float kDiagonal = 0.70710677f;
const float kGradients2D[8][2] = {
    {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {kDiagonal, kDiagonal}, {-kDiagonal, kDiagonal}, {kDiagonal, -kDiagonal}, {-kDiagonal, -kDiagonal}};
// The twelve edge directions of the cube, then (1, 1, 0), (-1, 1, 0), (0, -1, 1) and (0, -1, -1) again,
// so that the hash's low four bits pick one.
const float kGradients3D[16][3] = {{1, 1, 0},
                                   {-1, 1, 0},
                                   {1, -1, 0},
                                   {-1, -1, 0},
                                   {1, 0, 1},
                                   {-1, 0, 1},
                                   {1, 0, -1},
                                   {-1, 0, -1},
                                   {0, 1, 1},
                                   {0, -1, 1},
                                   {0, 1, -1},
                                   {0, -1, -1},
                                   {1, 1, 0},
                                   {-1, 1, 0},
                                   {0, -1, 1},
                                   {0, -1, -1}};

// The quintic 6u^5 - 15u^4 + 10u^3: 0 at u = 0, 1 at u = 1 and 0.5 at u = 0.5. Its slope is 0 at
// both ends, so neighbouring cells join without a visible edge.
inline float Fade(float u)
{
    return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f);
}

// The exact derivative of Fade, for example 30 * 0.25 * 0.25 = 1.875 at u = 0.5. The two must be
// changed together, or the samplers no longer return the slope of the noise.
inline float DFade(float u)
{
    return 30.0f * u * u * (u * u - 2.0f * u + 1.0f);
}

// The lattice cell of X (truncation, one less where that lies above X) masked to 255, and the
// offset u inside it. Values outside the 32-bit range truncate as the vector conversion does.
inline int32_t Cell(float X, float& u)
{
    // X = -1.25 truncates to -1, which lies above X, so the cell becomes -2 with u = 0.75, and -2
    // & 255 gives 254. Without the step down u would be negative and Fade would leave its 0 to 1
    // range.
    int32_t i = _mm_cvtt_ss2si(_mm_set_ss(X));
    float fi = static_cast<float>(i);
    if (fi > X)
    {
        i -= 1;
        fi = static_cast<float>(i);
    }
    u = X - fi;
    return i & 255;
}

inline float Lerp(float a, float b, float t)
{
    return a + t * (b - a);
}
}

void NoiseSample1D(__m128 x, __m128 f, __m128& g0, __m128& g1)
{
    const int32_t* perm = PerlinNoise::Permutation();
    alignas(16) float xs[4], fs[4], out[4];
    _mm_store_ps(xs, x);
    _mm_store_ps(fs, f);
    for (int k = 0; k < 4; ++k)
    {
        float u;
        const int32_t i = Cell(xs[k] * fs[k], u);
        // The low bit of the hash picks a slope of +1 or -1. i + 1 can be 256, so the permutation
        // table must go on past its first 256 entries.
        const float a = (perm[i] & 1) != 0 ? -1.0f : 1.0f;
        const float b = (perm[i + 1] & 1) != 0 ? -1.0f : 1.0f;
        out[k] = 2.0f * fs[k] * (a + Fade(u) * (b - a) + DFade(u) * (b * (u - 1.0f) - a * u));
    }
    g0 = _mm_load_ps(out);
    g1 = _mm_setzero_ps();
}

// g0 and g1 are the partial derivatives by x and by y; the noise value is used only on the way.
// Each of the four lanes has its own frequency and is worked out on its own.
void NoiseSample2D(__m128 x, __m128 y, __m128 f, __m128& g0, __m128& g1)
{
    const int32_t* perm = PerlinNoise::Permutation();
    alignas(16) float xs[4], ys[4], fs[4], dx[4], dy[4];
    _mm_store_ps(xs, x);
    _mm_store_ps(ys, y);
    _mm_store_ps(fs, f);
    for (int k = 0; k < 4; ++k)
    {
        float u, v;
        const int32_t ix = Cell(xs[k] * fs[k], u);
        const int32_t iy = Cell(ys[k] * fs[k], v);
        // The gradients of the corners (0,0), (1,0), (0,1) and (1,1), in that order. The x hash is
        // looked up first and iy added to it, so both neighbours in y share one first look-up.
        const float* ga = kGradients2D[perm[perm[ix] + iy] & 7];
        const float* gb = kGradients2D[perm[perm[ix + 1] + iy] & 7];
        const float* gc = kGradients2D[perm[perm[ix] + iy + 1] & 7];
        const float* gd = kGradients2D[perm[perm[ix + 1] + iy + 1] & 7];
        // Corner value: the gradient dotted with the offset from that corner, hence u - 1 or v - 1
        // for the corners on the far side.
        const float na = ga[0] * u + ga[1] * v;
        const float nb = gb[0] * (u - 1.0f) + gb[1] * v;
        const float nc = gc[0] * u + gc[1] * (v - 1.0f);
        const float nd = gd[0] * (u - 1.0f) + gd[1] * (v - 1.0f);
        const float fu = Fade(u), fv = Fade(v), du = DFade(u), dv = DFade(v);
        const float x0 = Lerp(na, nb, fu), x1 = Lerp(nc, nd, fu);
        // Both parts of the product rule: the blended gradients plus the slope of the fade times
        // the difference of the corner values. The v derivatives below need no such term yet,
        // since fu does not depend on v; theirs follows with dv when the rows are blended.
        const float x0u = Lerp(ga[0], gb[0], fu) + du * (nb - na);
        const float x1u = Lerp(gc[0], gd[0], fu) + du * (nd - nc);
        const float x0v = Lerp(ga[1], gb[1], fu);
        const float x1v = Lerp(gc[1], gd[1], fu);
        // The factor f is the chain rule: the offsets are in lattice units, while the caller wants
        // the slope by the unscaled coordinate.
        const float scale = 1.4142135f * fs[k];
        dx[k] = scale * Lerp(x0u, x1u, fv);
        dy[k] = scale * (Lerp(x0v, x1v, fv) + dv * (x1 - x0));
    }
    g0 = _mm_load_ps(dx);
    g1 = _mm_load_ps(dy);
}

// Gives the derivatives by x and by y only. The curl in the kernel needs just two per sample, so
// the z derivative, and with it the slope of the z fade, is never computed.
void NoiseSample3D(__m128 x, __m128 y, __m128 z, __m128 f, __m128& g0, __m128& g1)
{
    // Four-wide arithmetic in the one-particle order; only the lattice hashes and the gradient
    // look-ups go lane by lane.
    const int32_t* perm = PerlinNoise::Permutation();
    const __m128 one = _mm_set1_ps(1.0f);
    const auto lerp = [](__m128 a, __m128 b, __m128 t) { return _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a))); };
    const auto fade = [](__m128 u) {
        const __m128 inner = _mm_add_ps(_mm_mul_ps(u, _mm_sub_ps(_mm_mul_ps(u, _mm_set1_ps(6.0f)), _mm_set1_ps(15.0f))), _mm_set1_ps(10.0f));
        return _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(u, u), u), inner);
    };
    const auto dfade = [one](__m128 u) {
        const __m128 inner = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(u, u), _mm_mul_ps(_mm_set1_ps(2.0f), u)), one);
        return _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(30.0f), u), u), inner);
    };
    // The lattice cell (truncation, one less where that lies above X) masked to 255, and the offset.
    const auto cell = [](__m128 X, __m128& u) {
        __m128i i = _mm_cvttps_epi32(X);
        // The comparison yields all ones, which is -1 as an integer, in each lane where truncation
        // went above X. Adding the mask thus lowers just those lanes by one, as Cell does with its
        // branch.
        i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), X)));
        u = _mm_sub_ps(X, _mm_cvtepi32_ps(i));
        return _mm_and_si128(i, _mm_set1_epi32(255));
    };
    __m128 u, v, w;
    alignas(16) int32_t ix[4], iy[4], iz[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ix), cell(_mm_mul_ps(x, f), u));
    _mm_store_si128(reinterpret_cast<__m128i*>(iy), cell(_mm_mul_ps(y, f), v));
    _mm_store_si128(reinterpret_cast<__m128i*>(iz), cell(_mm_mul_ps(z, f), w));
    const __m128 fu = fade(u), fv = fade(v), fw = fade(w), du = dfade(u), dv = dfade(v);
    // Per z layer c and y row b: the x-lerp of the corner values and its two derivatives.
    __m128 rowValue[2][2], rowDu[2][2], rowDv[2][2];
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2; ++b)
        {
            alignas(16) float a0[3][4], a1[3][4];
            for (int k = 0; k < 4; ++k)
            {
                // Corner (0, b, c) here and (1, b, c) on the next line. The offsets b and c are
                // added before each further look-up, so all eight corners come from the same chain
                // of hashes.
                const float* g0v = kGradients3D[perm[perm[perm[ix[k]] + iy[k] + b] + iz[k] + c] & 15];
                const float* g1v = kGradients3D[perm[perm[perm[ix[k] + 1] + iy[k] + b] + iz[k] + c] & 15];
                // Turns the layout round from one gradient per particle to one register per axis,
                // as the four-wide arithmetic below needs it.
                for (int axis = 0; axis < 3; ++axis)
                    a0[axis][k] = g0v[axis], a1[axis][k] = g1v[axis];
            }
            const __m128 g0x = _mm_load_ps(a0[0]), g0y = _mm_load_ps(a0[1]), g0z = _mm_load_ps(a0[2]);
            const __m128 g1x = _mm_load_ps(a1[0]), g1y = _mm_load_ps(a1[1]), g1z = _mm_load_ps(a1[2]);
            const __m128 oy = _mm_sub_ps(v, _mm_set1_ps(static_cast<float>(b))), oz = _mm_sub_ps(w, _mm_set1_ps(static_cast<float>(c)));
            const __m128 n0 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(g0x, u), _mm_mul_ps(g0y, oy)), _mm_mul_ps(g0z, oz));
            const __m128 n1 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(g1x, _mm_sub_ps(u, one)), _mm_mul_ps(g1y, oy)), _mm_mul_ps(g1z, oz));
            rowValue[c][b] = lerp(n0, n1, fu);
            rowDu[c][b] = _mm_add_ps(lerp(g0x, g1x, fu), _mm_mul_ps(du, _mm_sub_ps(n1, n0)));
            // The x fade does not depend on v, so only the gradients are blended here. The term
            // with the slope of the y fade is added per layer, from rowValue.
            rowDv[c][b] = lerp(g0y, g1y, fu);
        }
    __m128 layerDu[2], layerDv[2];
    for (int c = 0; c < 2; ++c)
    {
        layerDu[c] = lerp(rowDu[c][0], rowDu[c][1], fv);
        layerDv[c] = _mm_add_ps(lerp(rowDv[c][0], rowDv[c][1], fv), _mm_mul_ps(dv, _mm_sub_ps(rowValue[c][1], rowValue[c][0])));
    }
    // The chain rule factor f, as in the other samplers, but with no constant in front of it.
    g0 = _mm_mul_ps(f, lerp(layerDu[0], layerDu[1], fw));
    g1 = _mm_mul_ps(f, lerp(layerDv[0], layerDv[1], fw));
}

namespace
{
// What one job needs, reached through the job's untyped pointer. The record only points at the
// module and the particles, so all three must stay alive until the job has finished. The fourth
// noiseOffset entry is always 0 and fills the record up to 64 bytes.
struct alignas(16) NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t begin;
    uint64_t end;
    float noiseOffset[4];
    float deltaTime[4];
};
static_assert(sizeof(NoiseJobData) == 64, "one job record is 64 bytes");

// One property of the module evaluated for four particles in its own form, with a key-curve
// cache of the job's own (never the curve's shared one, as several jobs read the curve).
class CurveEvaluator4
{
public:
    // The form is chosen once per job, so each group of four costs only a switch. The curve is
    // kept by reference and must outlive the evaluator; the polynomials are filled only for the
    // two forms that read them.
    explicit CurveEvaluator4(const MinMaxCurve& curve)
        : m_Curve(curve)
        , m_Form(particle_simd::ChooseCurveForm(curve))
    {
        if (m_Form == particle_simd::CurveForm::kTwoPolynomials || m_Form == particle_simd::CurveForm::kPolynomial)
            curve.FillTwoSegment(m_Polynomials);
    }

    // t is the curve time and r the blend between the minimum (r = 0) and the maximum (r = 1);
    // forms with a single constant or curve ignore r. Only the key-curve form leaves the switch
    // and is evaluated lane by lane, where a missing curve counts as 0.
    __m128 operator()(__m128 t, __m128 r)
    {
        using namespace particle_simd;
        switch (m_Form)
        {
            case CurveForm::kTwoConstants: return EvaluateTwoConstants4(m_Curve, r);
            case CurveForm::kConstant: return EvaluateConstant4(m_Curve);
            case CurveForm::kTwoPolynomials: return EvaluateTwoPolynomials4(m_Polynomials, t, r);
            case CurveForm::kPolynomial: return EvaluatePolynomial4(m_Polynomials.max, t);
            case CurveForm::kKeyCurve: break;
        }
        alignas(16) float times[4], values[4];
        _mm_store_ps(times, t);
        const AnimationCurve* maxCurve = m_Curve.GetMaxCurve();
        const float scalar = m_Curve.GetScalar();
        for (int i = 0; i < 4; ++i)
            values[i] = maxCurve != nullptr ? maxCurve->Evaluate(times[i], &m_MaxCache) * scalar : 0.0f;
        const __m128 b = _mm_load_ps(values);
        if (m_Curve.GetMode() != kMinMaxTwoCurves)
            return b;
        const AnimationCurve* minCurve = m_Curve.GetMinCurve();
        for (int i = 0; i < 4; ++i)
            values[i] = minCurve != nullptr ? minCurve->Evaluate(times[i], &m_MinCache) * scalar : 0.0f;
        const __m128 a = _mm_load_ps(values);
        // At this point b holds the maximum curve and a the minimum, so r = 0.25 lies a quarter of
        // the way up from the minimum.
        return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), r));
    }

private:
    const MinMaxCurve& m_Curve;
    particle_simd::CurveForm m_Form;
    TwoSegmentMinMaxCurve m_Polynomials{};
    AnimationCurve::Cache m_MaxCache;
    AnimationCurve::Cache m_MinCache;
};

// Picks the sampler at compile time. Coordinates beyond the dimension count are ignored, so
// callers must put the ones that matter first.
template<int Dimensions>
inline void Sample(__m128 c0, __m128 c1, __m128 c2, __m128 f, __m128& g0, __m128& g1)
{
    if constexpr (Dimensions == 1)
        NoiseSample1D(c0, f, g0, g1);
    else if constexpr (Dimensions == 2)
        NoiseSample2D(c0, c1, f, g0, g1);
    else
        NoiseSample3D(c0, c1, c2, f, g0, g1);
}

// The octave average: each further octave at octaveScale times the frequency, weighted by
// octaveMultiplier times the previous weight; the sums divided by the weight sum.
template<int Dimensions>
void SampleNoiseOctaves(__m128 c0, __m128 c1, __m128 c2, __m128 f, int32_t octaves, __m128 octaveScale, __m128 octaveMultiplier, __m128& g0,
                        __m128& g1)
{
    // The first octave has weight 1. With three octaves and a multiplier of 0.5 the weights are 1,
    // 0.5 and 0.25, and the sums are divided by 1.75. Every sample already contains its own
    // frequency as a factor, so a scale of 2 with a multiplier of 0.5 lets each octave count
    // equally in the slope.
    Sample<Dimensions>(c0, c1, c2, f, g0, g1);
    __m128 weight = _mm_set1_ps(1.0f);
    __m128 amplitude = _mm_set1_ps(1.0f);
    __m128 frequency = f;
    for (int32_t o = 1; o < octaves; ++o)
    {
        frequency = _mm_mul_ps(octaveScale, frequency);
        amplitude = _mm_mul_ps(amplitude, octaveMultiplier);
        weight = _mm_add_ps(weight, amplitude);
        __m128 h0, h1;
        Sample<Dimensions>(c0, c1, c2, frequency, h0, h1);
        g0 = _mm_add_ps(g0, _mm_mul_ps(amplitude, h0));
        g1 = _mm_add_ps(g1, _mm_mul_ps(amplitude, h1));
    }
    g0 = _mm_div_ps(g0, weight);
    g1 = _mm_div_ps(g1, weight);
}

// Sharpens the rough hardware estimate with two Newton steps, each of which about doubles the
// correct bits. x must not be 0, as infinity times 0 would turn the result into NaN.
inline __m128 Reciprocal(__m128 x)
{
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 e = _mm_rcp_ps(x);
    e = _mm_mul_ps(e, _mm_sub_ps(two, _mm_mul_ps(x, e)));
    e = _mm_mul_ps(e, _mm_sub_ps(two, _mm_mul_ps(x, e)));
    return e;
}

// The noise step for one job. The template flags settle the branches that would otherwise be taken
// for every group. Loads and stores are aligned, so job.begin must be a multiple of four and the
// particle arrays aligned to 16 bytes.
template<int Dimensions, bool Octaves, bool SeparateAxes>
void NoiseKernel(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& module = *job.module;
    ParticleSystemParticles& p = *job.particles;

    // The lower bound keeps the reciprocal on the next line finite when the frequency is set to 0.
    const __m128 f = _mm_set1_ps(std::max(module.m_Frequency, 1.0e-6f));
    const __m128 inverseF = Reciprocal(f);
    // The samples grow in proportion to f, so damping divides that out again and changing the
    // frequency alters the size of the swirls but not the speed. At f = 0.5 the strength is
    // doubled.
    const __m128 damping = module.m_Damping ? inverseF : _mm_set1_ps(1.0f);
    const __m128 remapInScale = _mm_mul_ps(inverseF, _mm_set1_ps(0.5f));
    const __m128 remapOutScale = _mm_add_ps(f, f);
    const __m128 hundred = _mm_set1_ps(100.0f);
    // Shifts the whole system to its own place in the noise field, so that systems with different
    // seeds do not move alike.
    const __m128 ox = _mm_set1_ps(100.0f * job.noiseOffset[0]);
    const __m128 oy = _mm_set1_ps(100.0f * job.noiseOffset[1]);
    const __m128 oz = _mm_set1_ps(100.0f * job.noiseOffset[2]);
    const __m128 deltaTime = _mm_loadu_ps(job.deltaTime);
    const __m128 rotationScale = _mm_mul_ps(deltaTime, _mm_castsi128_ps(_mm_set1_epi32(0x3C0EFA35)));
    const __m128 scroll = _mm_set1_ps(module.m_ScrollOffset);
    const __m128 ageScale = _mm_castsi128_ps(_mm_set1_epi32(0x3C23D70A));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 octaveScale = _mm_set1_ps(module.m_OctaveScale);
    const __m128 octaveMultiplier = _mm_set1_ps(module.m_OctaveMultiplier);
    const int32_t octaves = module.m_Octaves;
    const bool remapEnabled = module.m_RemapEnabled;
    const bool rotates = module.m_RotationAmount.GetScalar() != 0.0f;
    // These flags tell which optional arrays the particles use; the arrays behind them are touched
    // only when the flag is set.
    const bool rotates3D = p.m_Uses3DRotation;
    const bool accumulates = p.m_UsesNoiseSum;
    const bool keepsCurrent = p.m_UsesNoiseImpulse;

    // Local to the job because evaluators carry key caches that change with every look-up. Without
    // separate axes the Y and Z evaluators are built from the X curves, so the remap code below
    // can use all three in either case.
    CurveEvaluator4 strengthX(module.m_Strength);
    CurveEvaluator4 strengthY(SeparateAxes ? module.m_StrengthY : module.m_Strength);
    CurveEvaluator4 strengthZ(SeparateAxes ? module.m_StrengthZ : module.m_Strength);
    CurveEvaluator4 remapX(module.m_Remap);
    CurveEvaluator4 remapY(SeparateAxes ? module.m_RemapY : module.m_Remap);
    CurveEvaluator4 remapZ(SeparateAxes ? module.m_RemapZ : module.m_Remap);
    CurveEvaluator4 positionAmount(module.m_PositionAmount);
    CurveEvaluator4 rotationAmount(module.m_RotationAmount);

    // The scroll is added to the last coordinate the sampler reads, so the pattern changes over
    // time by moving along that one direction. The coordinates are passed by value, and the
    // caller's stay as they were.
    auto sample = [&](__m128 c0, __m128 c1, __m128 c2, __m128& g0, __m128& g1) {
        if constexpr (Dimensions == 1)
            c0 = _mm_add_ps(c0, scroll);
        else if constexpr (Dimensions == 2)
            c1 = _mm_add_ps(c1, scroll);
        else
            c2 = _mm_add_ps(c2, scroll);
        if constexpr (Octaves)
            SampleNoiseOctaves<Dimensions>(c0, c1, c2, f, octaves, octaveScale, octaveMultiplier, g0, g1);
        else
            Sample<Dimensions>(c0, c1, c2, f, g0, g1);
    };
    // Maps a noise value from -2f..2f to the curve's 0..1, clamps it, and scales the result back
    // by 2f. With f = 0.5, n = 0.5 becomes 0.75; the default curve turns that into 0.5, which
    // times 1 is n again, so the default remap changes nothing inside the range.
    auto remap = [&](CurveEvaluator4& curve, __m128 n) {
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(n, remapInScale), half), half);
        v = _mm_min_ps(_mm_max_ps(v, zero), one);
        return _mm_mul_ps(curve(v, one), remapOutScale);
    };

    // Always works on whole groups of four. For a range of 0 to 10 the last group starts at 8 and
    // also writes slots 10 and 11, so the arrays need room up to the next multiple of four.
    for (uint64_t i = job.begin; i < job.end; i += 4)
    {
        const __m128 t = _mm_mul_ps(_mm_load_ps(&p.m_AgePercent[i]), ageScale);
        const __m128i seeds = _mm_load_si128(reinterpret_cast<const __m128i*>(&p.m_RandomSeed[i]));
        __m128 sx, sy, sz;
        if constexpr (SeparateAxes)
        {
            // Three draws in a row from one sequence, so each axis gets its own blend. The order
            // matters: swapping the calls would swap the values between the axes.
            particle_simd::SeedRandomSequence4 sequence(seeds, kStrengthSalt);
            const __m128 r1 = sequence.Next();
            const __m128 r2 = sequence.Next();
            const __m128 r3 = sequence.Next();
            sx = _mm_mul_ps(strengthX(t, r1), damping);
            sy = _mm_mul_ps(strengthY(t, r2), damping);
            sz = _mm_mul_ps(strengthZ(t, r3), damping);
        }
        else
        {
            sx = _mm_mul_ps(strengthX(t, particle_simd::SeedRandom01x4(seeds, kStrengthSalt)), damping);
            sy = sx;
            sz = sx;
        }

        const __m128 X = _mm_add_ps(_mm_load_ps(&p.m_Position[0][i]), ox);
        const __m128 Y = _mm_add_ps(_mm_load_ps(&p.m_Position[1][i]), oy);
        const __m128 Z = _mm_add_ps(_mm_load_ps(&p.m_Position[2][i]), oz);
        // The second and third samples read x 100 units further on, which keeps the three fields
        // from resembling each other where the coordinates are alike.
        const __m128 X2 = _mm_add_ps(X, hundred);
        __m128 a0, a1, b0, b1, c0, c1;
        // Three fields A, B and C with their coordinates reordered, so that the two derivatives
        // returned are the ones the curl needs: a0, a1 are A by z and y, b0, b1 are B by x and z,
        // and c0, c1 are C by y and x.
        sample(Z, Y, X, a0, a1);
        sample(X2, Z, Y, b0, b1);
        sample(Y, X2, Z, c0, c1);
        // The curl: (dC/dy - dB/dz, dA/dz - dC/dx, dB/dx - dA/dy). Such a field has no sources or
        // sinks, so before strength and remap are applied it makes particles swirl and not bunch
        // up. A swapped sign or index would lose that property.
        __m128 nx = _mm_sub_ps(c0, b1);
        __m128 ny = _mm_sub_ps(a0, c1);
        __m128 nz = _mm_sub_ps(b0, a1);
        if (remapEnabled)
        {
            nx = remap(remapX, nx);
            ny = remap(remapY, ny);
            nz = remap(remapZ, nz);
        }
        // The noise velocity after strength and damping but before the position amount. Rotation,
        // the sum and the impulse below all use these values, so a position amount of 0 does not
        // switch them off.
        const __m128 I = _mm_mul_ps(sx, nx);
        const __m128 J = _mm_mul_ps(sy, ny);
        const __m128 K = _mm_mul_ps(sz, nz);

        const __m128 amount = positionAmount(t, particle_simd::SeedRandom01x4(seeds, kPositionAmountSalt));
        float* mv[3] = {&p.m_AnimatedVelocity[0][i], &p.m_AnimatedVelocity[1][i], &p.m_AnimatedVelocity[2][i]};
        // Added to what the array already holds, so its contents must be valid for this step
        // before the kernel runs.
        _mm_store_ps(mv[0], _mm_add_ps(_mm_load_ps(mv[0]), _mm_mul_ps(amount, I)));
        _mm_store_ps(mv[1], _mm_add_ps(_mm_load_ps(mv[1]), _mm_mul_ps(amount, J)));
        _mm_store_ps(mv[2], _mm_add_ps(_mm_load_ps(mv[2]), _mm_mul_ps(amount, K)));

        if (rotates)
        {
            const __m128 q = rotationAmount(t, particle_simd::SeedRandom01x4(seeds, kRotationAmountSalt));
            const __m128 w = _mm_mul_ps(rotationScale, q);
            float* rz = &p.m_Rotation[2][i];
            // The spin about z follows the z part of the noise; x and y turn only when the
            // particles have 3D rotation.
            _mm_store_ps(rz, _mm_add_ps(_mm_load_ps(rz), _mm_mul_ps(w, K)));
            if (rotates3D)
            {
                float* rx = &p.m_Rotation[0][i];
                float* ry = &p.m_Rotation[1][i];
                _mm_store_ps(rx, _mm_add_ps(_mm_load_ps(rx), _mm_mul_ps(w, I)));
                _mm_store_ps(ry, _mm_add_ps(_mm_load_ps(ry), _mm_mul_ps(w, J)));
            }
        }
        if (accumulates)
        {
            float* s[3] = {&p.m_NoiseSum[0][i], &p.m_NoiseSum[1][i], &p.m_NoiseSum[2][i]};
            // Integrates the noise over time, lane by lane with its own time step, without the
            // position amount.
            _mm_store_ps(s[0], _mm_add_ps(_mm_load_ps(s[0]), _mm_mul_ps(deltaTime, I)));
            _mm_store_ps(s[1], _mm_add_ps(_mm_load_ps(s[1]), _mm_mul_ps(deltaTime, J)));
            _mm_store_ps(s[2], _mm_add_ps(_mm_load_ps(s[2]), _mm_mul_ps(deltaTime, K)));
        }
        if (keepsCurrent)
        {
            // Overwritten, not added to: ApplySize wants the noise of this step alone.
            _mm_store_ps(&p.m_NoiseImpulse[0][i], I);
            _mm_store_ps(&p.m_NoiseImpulse[1][i], J);
            _mm_store_ps(&p.m_NoiseImpulse[2][i], K);
        }
    }
}

// Cuts [begin, end) into jobs of the kernel; one job runs on the calling thread, more are
// scheduled as one list and waited for. The buffers stay on the stack up to their limits.
void ScheduleNoiseJobs(JobFunc kernel, const NoiseModule& module, ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& settings,
                       size_t begin, size_t end, const float dt[4])
{
    // An empty range gives no jobs and ends here, before any buffer is set up.
    int32_t jobs = 0, stride = 0;
    NoiseModule::SplitIntoJobs(static_cast<int32_t>(end - begin), jobs, stride);
    if (jobs == 0)
        return;

    constexpr size_t kStackLimit = 2000;
    constexpr int32_t kStackListJobs = static_cast<int32_t>((kStackLimit - alignof(JobListEntry)) / sizeof(JobListEntry));
    // (2000 - 16) / 64 = 31 records fit, so a 32nd job moves the records to the temporary
    // allocator while the list still stays on the stack up to 124 jobs.
    constexpr int32_t kStackRecordJobs = static_cast<int32_t>((kStackLimit - alignof(NoiseJobData)) / sizeof(NoiseJobData));
    static_assert(kStackListJobs == 124 && kStackRecordJobs == 31, "the stack limits of the job buffers");
    JobListEntry stackList[kStackListJobs];
    NoiseJobData stackRecords[kStackRecordJobs];
    JobListEntry* list =
        jobs <= kStackListJobs
            ? stackList
            : static_cast<JobListEntry*>(AllocateWithLabel(
                  size_t(jobs) * sizeof(JobListEntry), alignof(JobListEntry), kMemTempAlloc, kAllocateOptionNone, kSourcePath, __LINE__));
    NoiseJobData* records =
        jobs <= kStackRecordJobs
            ? stackRecords
            : static_cast<NoiseJobData*>(AllocateWithLabel(
                  size_t(jobs) * sizeof(NoiseJobData), alignof(NoiseJobData), kMemTempAlloc, kAllocateOptionNone, kSourcePath, __LINE__));

    // Drawn from the system's seed, not per job or per step, so all jobs read the same field and
    // the pattern does not jump from one frame to the next. The braces guarantee that the three
    // draws happen from left to right.
    SeedRandomSequence offsets(settings.m_RandomSeed, 0);
    const float offset[3] = {offsets.Next(), offsets.Next(), offsets.Next()};
    for (int32_t i = 0; i < jobs; ++i)
    {
        NoiseJobData& record = records[i];
        record.module = &module;
        record.particles = &particles;
        record.begin = begin + uint64_t(i) * uint64_t(stride);
        // The stride is rounded up, so the last job could reach past the range; the minimum cuts
        // it back. A job whose begin is not below its end simply does nothing.
        record.end = std::min<uint64_t>(begin + uint64_t(i + 1) * uint64_t(stride), end);
        record.noiseOffset[0] = offset[0];
        record.noiseOffset[1] = offset[1];
        record.noiseOffset[2] = offset[2];
        record.noiseOffset[3] = 0.0f;
        for (int k = 0; k < 4; ++k)
            record.deltaTime[k] = dt[k];
        list[i] = JobListEntry{kernel, &record};
    }

    if (jobs == 1)
        kernel(&records[0]);
    else
    {
        JobFence fence;
        ScheduleJobList(fence, list, jobs, JobFence(), kJobScheduleNoDefaultDependency);
        // The records and the list may live in this stack frame, so the function must not free
        // them or return before every job is done.
        CompleteJobFence(fence);
    }

    // Comparing with the stack buffer tells whether the memory came from the allocator. The two
    // buffers have different limits and are tested separately.
    if (list != stackList)
        FreeWithLabel(list, kMemTempAlloc);
    if (records != stackRecords)
        FreeWithLabel(records, kMemTempAlloc);
}

// Turns the two run-time switches into one of four kernels per dimension, so the choice is made
// once per update and not inside the particle loop.
template<int Dimensions>
JobFunc ChooseKernel(bool octaves, bool separateAxes)
{
    if (octaves)
        return separateAxes ? &NoiseKernel<Dimensions, true, true> : &NoiseKernel<Dimensions, true, false>;
    return separateAxes ? &NoiseKernel<Dimensions, false, true> : &NoiseKernel<Dimensions, false, false>;
}
}

NoiseModule::NoiseModule(MemLabelId label)
    : m_Strength(label)
    , m_StrengthY(label)
    , m_StrengthZ(label)
    , m_ScrollSpeed(label)
    , m_Remap(label)
    , m_RemapY(label)
    , m_RemapZ(label)
    , m_PositionAmount(label)
    , m_RotationAmount(label)
    , m_SizeAmount(label)
{
    // The curves have only received their memory label so far; the values of all settings come
    // from here.
    ResetToDefaults();
}

void NoiseModule::MakeDefaultRemap(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    keys[0].outSlope = 2.0f;
    keys[0].inSlope = 2.0f;
    keys[1].inSlope = 2.0f;
    keys[1].outSlope = 2.0f;
    AnimationCurve& max = curve.AcquireMaxCurve();
    max.SetKeys(keys, keys + 2);
    max.InvalidateCache();
    curve.RebuildTwoSegment();
}

void NoiseModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Strength.Reset(kMinMaxConstant, 1.0f);
    m_StrengthY.Reset(kMinMaxConstant, 1.0f);
    m_StrengthZ.Reset(kMinMaxConstant, 1.0f);
    m_Frequency = 0.5f;
    m_SeparateAxes = false;
    m_Damping = true;
    m_Octaves = 1;
    m_OctaveMultiplier = 0.5f;
    m_OctaveScale = 2.0f;
    m_Quality = 2;
    m_ScrollSpeed.Reset(kMinMaxConstant, 0.0f);
    MakeDefaultRemap(m_Remap);
    MakeDefaultRemap(m_RemapY);
    MakeDefaultRemap(m_RemapZ);
    m_RemapEnabled = false;
    m_PositionAmount.Reset(kMinMaxConstant, 1.0f);
    m_RotationAmount.Reset(kMinMaxConstant, 0.0f);
    m_SizeAmount.Reset(kMinMaxConstant, 0.0f);
    m_ScrollOffset = 0.0f;
}

// The stride is a multiple of four so that no two jobs write the same group and every job starts
// on an aligned slot: 129 particles per job become 132. Both outputs are 0 for n <= 0, which also
// avoids dividing by zero.
void NoiseModule::SplitIntoJobs(int32_t n, int32_t& jobs, int32_t& stride)
{
    jobs = n > 0 ? (n + kParticlesPerJob - 1) / kParticlesPerJob : 0;
    stride = 0;
    if (jobs == 0)
        return;
    const int32_t perJob = (n + jobs - 1) / jobs;
    stride = (perJob + 3) / 4 * 4;
}

void NoiseModule::Update(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& particles, size_t from, size_t to, const float dt[4],
                         bool firstPass, float time)
{
    // A step may come in several passes over different particle ranges. Only the first one moves
    // the scroll, as it belongs to the whole system and would otherwise run too fast.
    if (firstPass)
    {
        const float t = time / settings.m_LengthInSec;
        float speed;
        switch (m_ScrollSpeed.GetMode())
        {
            case kMinMaxConstant:
            case kMinMaxTwoConstants: speed = m_ScrollSpeed.GetScalar(); break;
            // The scroll has no particle to draw a random value for, so the blend is fixed at 1,
            // the maximum curve.
            default: speed = m_ScrollSpeed.Evaluate(t, 1.0f); break;
        }
        m_ScrollOffset += dt[0] * speed;
    }

    JobFunc kernel = nullptr;
    const bool octaves = m_Octaves >= 2;
    // Quality 0, 1 and 2 stand for one, two and three noise dimensions. Any other value is logged
    // and leaves before a job is set up, since there would be no kernel to call; the scroll has
    // already moved by then.
    switch (m_Quality)
    {
        case 0: kernel = ChooseKernel<1>(octaves, m_SeparateAxes); break;
        case 1: kernel = ChooseKernel<2>(octaves, m_SeparateAxes); break;
        case 2: kernel = ChooseKernel<3>(octaves, m_SeparateAxes); break;
        default:
        {
            LogEntryData entry;
            entry.message = "Unexpected number of dimensions passed to particle noise";
            entry.file = kSourcePath;
            entry.line = __LINE__;
            entry.mode = 1;
            LogEntry(entry);
            return;
        }
    }
    // The test also guards the unsigned subtraction end - begin, which would wrap if to were below
    // from.
    if (to > from)
        ScheduleNoiseJobs(kernel, *this, particles, settings, from, to, dt);
}

// Scales the current size by the impulse the kernel stored, so it must follow Update in the same
// step. Without an impulse array or a current-size array, or with an amount scalar of 0, the sizes
// are left as they are.
void NoiseModule::ApplySize(ParticleSystemParticles& particles, bool sizeAlreadyWritten, size_t from, size_t to) const
{
    if (m_SizeAmount.GetScalar() == 0.0f || !particles.m_UsesNoiseImpulse || !particles.m_UsesCurrentSize)
        return;
    const int axes = particles.m_Uses3DSize ? 3 : 1;
    const uint16_t mode = m_SizeAmount.GetMode();
    for (size_t k = from; k < to; ++k)
    {
        float amount;
        if (mode == kMinMaxConstant)
            amount = m_SizeAmount.GetScalar();
        else
        {
            // The draw depends only on the particle's seed, so its amount does not flicker between
            // steps. A single curve needs no draw and takes 1.
            const float r = mode == kMinMaxCurve ? 1.0f : SeedRandom01(particles.m_RandomSeed[k], kSizeAmountSalt);
            amount = m_SizeAmount.Evaluate(particles.m_AgePercent[k] * 0.01f, r);
        }
        for (int a = 0; a < axes; ++a)
        {
            // sizeAlreadyWritten must be true when the current size has been filled earlier in
            // this step; otherwise that work is dropped and the start size is taken.
            const float source = sizeAlreadyWritten ? particles.m_CurrentSize[a][k] : particles.m_StartSize[a][k];
            // Amount 1 with an impulse of -0.5 gives a factor of 0.75. An impulse of -3 would give
            // -0.5, which the lower bound turns into 0, so strong noise shrinks a particle to
            // nothing but never flips its sign.
            particles.m_CurrentSize[a][k] = source * std::max(0.5f * amount * particles.m_NoiseImpulse[a][k] + 1.0f, 0.0f);
        }
    }
}
