// The noise module: its samplers against a plain scalar gradient noise, the job split, the
// kernels' effects on the particle arrays, the scroll, the size pass and the stored clamps.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace serialize_test;
using allocator_test::ScopedAllocationCounter;

namespace
{
// ---- A scalar reference written from the definition: the noise value as a sum of corner
// contributions with product weights, differentiated term by term.
double RefFade(double u)
{
    // The curve 6u⁵ - 15u⁴ + 10u³ runs from 0 at u = 0 to 1 at u = 1 and gives 0.5 at u = 0.5. Its
    // slope is 0 at both ends, so corner weights built from it join smoothly across cell borders.
    return u * u * u * (u * (u * 6 - 15) + 10);
}
double RefDFade(double u)
{
    // This is 30u²(u - 1)², the exact derivative of RefFade: 0 at both ends and 1.875 at u = 0.5.
    // The two functions must be changed together, or the product-rule terms in the references no
    // longer belong to the weights.
    return 30 * u * u * (u * u - 2 * u + 1);
}
// Splits a scaled coordinate into its lattice cell, wrapped to 0..255, and the fraction u within
// the cell. Callers also read the entry after the returned cell, so the permutation table has to
// continue past index 255.
int RefCell(double X, double& u)
{
    // Floor, not truncation, keeps u in 0..1 for negative input: X = -0.25 gives i = -1, u = 0.75
    // and, after the mask, cell 255.
    const double i = std::floor(X);
    u = X - i;
    return static_cast<int>(static_cast<int64_t>(i) & 255);
}

// The samplers' gradients as their definition lists them. Two dimensions: the four axis
// directions (+x, -x, +y, -y), then the four diagonals of unit length with x's sign changing first.
void Gradient2D(int k, double g[2])
{
    constexpr double kDiagonal = 0.70710677;
    // The low bit of k picks the sign: 0 is +x, 1 is -x, 2 is +y and 3 is -y. Callers mask the
    // hash with 7, so k stays in 0..7.
    const double sx = k % 2 == 0 ? 1 : -1;
    if (k < 4)
    {
        g[0] = k < 2 ? sx : 0;
        g[1] = k < 2 ? 0 : sx;
        return;
    }
    // k = 4 gives (+, +), 5 (-, +), 6 (+, -) and 7 (-, -), each component 0.7071 in size, so the
    // diagonals are as long as the axis directions.
    g[0] = sx * kDiagonal;
    g[1] = k < 6 ? kDiagonal : -kDiagonal;
}

// Three dimensions: the sixteen gradients in the order of their table, written out.
const double kListedGradients3D[16][3] = {{1, 1, 0},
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

// k must be in 0..15, which the callers ensure by masking. The last four rows repeat rows 0, 1, 9
// and 11, filling the table up to a power of two so that the mask alone can pick an entry.
void Gradient3D(int k, double g[3])
{
    for (int axis = 0; axis < 3; ++axis)
        g[axis] = kListedGradients3D[k][axis];
}

// One-dimensional reference: the two ends of the cell have slopes of +1 or -1, taken from the low
// bit of their permutation entries, and the blended value is differentiated by the product rule.
void Ref1D(float x, float f, double& g0)
{
    const int32_t* perm = PerlinNoise::Permutation();
    double u;
    // The product is formed in float before it is widened, so the reference sees the coordinate
    // with float rounding. A product in double could fall into the neighbouring cell when x · f is
    // close to a whole number.
    const int i = RefCell(double(x * f), u);
    const double a = (perm[i] & 1) ? -1 : 1, b = (perm[i + 1] & 1) ? -1 : 1;
    // n(u) = (1 - F) a u + F b (u - 1)
    const double F = RefFade(u), D = RefDFade(u);
    // The factor f comes from the chain rule, since u grows f times as fast as x; the 2 is the
    // scale of the one-dimensional noise. At u = 0 both F and D are 0 and the result is 2 · f · a.
    g0 = 2.0 * f * ((1 - F) * a - D * a * u + F * b + D * b * (u - 1));
}

// Two-dimensional reference: each of the four cell corners adds its weight times the dot product
// of its gradient with the offset from that corner. Both partial derivatives are summed in the
// same loop.
void Ref2D(float x, float y, float f, double& g0, double& g1)
{
    const int32_t* perm = PerlinNoise::Permutation();
    double u, v;
    const int ix = RefCell(double(x * f), u), iy = RefCell(double(y * f), v);
    g0 = g1 = 0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            double g[2];
            // The hash is nested, x first and then y, and the order matters: swapping the
            // coordinates would pick other gradients for the same corner.
            Gradient2D(perm[perm[ix + a] + iy + b] & 7, g);
            const double du = u - a, dv = v - b;
            const double n = g[0] * du + g[1] * dv;
            const double wu = a ? RefFade(u) : 1 - RefFade(u), wv = b ? RefFade(v) : 1 - RefFade(v);
            // The near corner has weight 1 - F and the far one F, so their slopes differ only in
            // sign. The derivative of each corner term is then the weight times the gradient
            // component, plus the weight's slope times n.
            const double dwu = a ? RefDFade(u) : -RefDFade(u), dwv = b ? RefDFade(v) : -RefDFade(v);
            g0 += wu * wv * g[0] + dwu * wv * n;
            g1 += wu * wv * g[1] + wu * dwv * n;
        }
    // The factor f is the chain rule again and 1.4142135 the scale of the two-dimensional noise.
    // The three-dimensional reference applies f alone.
    g0 *= 1.4142135 * f;
    g1 *= 1.4142135 * f;
}

// Three-dimensional reference over eight corners. Only the derivatives by x and y are formed; z
// still matters through the hash, through the weight ww and through the corner value n.
void Ref3D(float x, float y, float z, float f, double& g0, double& g1)
{
    const int32_t* perm = PerlinNoise::Permutation();
    double u, v, w;
    const int ix = RefCell(double(x * f), u), iy = RefCell(double(y * f), v), iz = RefCell(double(z * f), w);
    g0 = g1 = 0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
            {
                double g[3];
                Gradient3D(perm[perm[perm[ix + a] + iy + b] + iz + c] & 15, g);
                const double n = g[0] * (u - a) + g[1] * (v - b) + g[2] * (w - c);
                const double wu = a ? RefFade(u) : 1 - RefFade(u), wv = b ? RefFade(v) : 1 - RefFade(v), ww = c ? RefFade(w) : 1 - RefFade(w);
                const double dwu = a ? RefDFade(u) : -RefDFade(u), dwv = b ? RefDFade(v) : -RefDFade(v);
                g0 += wu * wv * ww * g[0] + dwu * wv * ww * n;
                g1 += wu * wv * ww * g[1] + wu * dwv * ww * n;
            }
    g0 *= f;
    g1 *= f;
}

// Reads one lane, k in 0..3, of a vector. The buffer is aligned to 16 bytes because _mm_store_ps
// requires it.
float Lane(__m128 v, int k)
{
    alignas(16) float out[4];
    _mm_store_ps(out, v);
    return out[k];
}

// Within a few float steps of the larger of the value and the frequency's scale (the
// derivatives cancel near zero, so a purely relative bound would be meaningless there).
void ExpectNear(double expected, float actual, float f, const char* what)
{
    // 1.1920929e-7 is the float epsilon. With f = 1 and an expected value of 0.5 the larger term
    // is 4, so the bound is about 7.6e-6; with f = 0.0001 and a value near zero it shrinks to
    // about 7.6e-10.
    const double bound = 16.0 * 1.1920929e-7 * std::max(std::fabs(expected), double(f) * 4.0);
    EXPECT_NEAR(expected, actual, bound) << what;
}

// Fixture holding the particles, settings and module that a test works on. GoogleTest builds a new
// one for each test, so settings changed in one test don't reach the next, while the job system is
// shared and stays up.
class NoiseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Another suite in the same process may already have started the job system, so it is
        // started only when absent.
        if (!JobSystemExists())
            InitializeJobSystem();
    }

    // count particles on a line, ages spread over the lifetime; the noise arrays kept.
    void MakeParticles(size_t count)
    {
        particles.EnableNoiseSum();
        particles.EnableNoiseImpulse();
        particles.Reserve(RoundUpToMultiple(count + 4, ParticleSystemParticles::kCapacityStep));
        particles.Resize(count);
        // The fill runs to the next multiple of four because the noise is computed four particles
        // at a time. With 1001 particles, entries 1001 to 1003 are set too, so the last group
        // holds defined values.
        for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
        {
            particles.m_Position[0][i] = 0.37f * float(i);
            particles.m_Position[1][i] = 1.3f - 0.11f * float(i);
            particles.m_Position[2][i] = 0.05f * float(i * i % 17);
            for (int a = 0; a < 3; ++a)
            {
                // Velocity, noise sum and rotation are cleared so that a test can call this again
                // and see the effect of the next run alone.
                particles.m_AnimatedVelocity[a][i] = 0.0f;
                particles.m_NoiseSum[a][i] = 0.0f;
                particles.m_NoiseImpulse[a][i] = 0.0f;
            }
            particles.m_Rotation[2][i] = 0.0f;
            // Positions, seeds and ages depend on the index only, so two calls with the same count
            // give identical particles and their results can be compared between settings.
            particles.m_RandomSeed[i] = uint32_t(i * 7919u + 13u);
            particles.m_AgePercent[i] = float(i % 100);
        }
    }

    // Runs one update with a time step of 0.1 in all four lanes. The module isn't reset first: the
    // scroll offset and changed settings carry over to the next call within a test.
    void Run(size_t from, size_t to, bool firstPass = true, float time = 0.0f)
    {
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        module.Update(settings, particles, from, to, dt, firstPass, time);
    }

    std::vector<float> Velocities(int axis) const
    {
        // Copies the first GetCount() entries without the padding behind them, so the result stays
        // valid as a snapshot when the particles are refilled.
        return std::vector<float>(particles.m_AnimatedVelocity[axis].begin(), particles.m_AnimatedVelocity[axis].begin() + particles.GetCount());
    }

    ParticleSystemParticles particles{kMemParticles};
    ParticleSystemReadOnlyState settings{kMemParticles};
    NoiseModule module{kMemParticles};
};

TEST_F(NoiseTest, SamplersMatchTheScalarDefinitionInEveryDimension)
{
    // The points cover the awkward cases: just below a whole number, just below zero, negative,
    // and beyond one period. At f = 1, -0.001 lies in cell 255 with u near 0.999, and 511.2 also
    // wraps to cell 255, whose far corner is at index 256.
    const float coords[][3] = {{0.25f, 1.5f, -2.75f}, {3.999f, -0.001f, 7.5f}, {-13.3f, 250.9f, 0.0f}, {511.2f, -300.6f, 42.42f}};
    const float frequencies[] = {0.5f, 1.0f, 2.5f, 0.0001f};
    for (int dimensions = 1; dimensions <= 3; ++dimensions)
        for (float f : frequencies)
        {
            // Each row of coords becomes one lane, so lane k of a result belongs to coords[k].
            // Using four different points also shows up lanes mixed with one another.
            const __m128 x = _mm_setr_ps(coords[0][0], coords[1][0], coords[2][0], coords[3][0]);
            const __m128 y = _mm_setr_ps(coords[0][1], coords[1][1], coords[2][1], coords[3][1]);
            const __m128 z = _mm_setr_ps(coords[0][2], coords[1][2], coords[2][2], coords[3][2]);
            __m128 g0, g1;
            if (dimensions == 1)
                NoiseSample1D(x, _mm_set1_ps(f), g0, g1);
            else if (dimensions == 2)
                NoiseSample2D(x, y, _mm_set1_ps(f), g0, g1);
            else
                NoiseSample3D(x, y, z, _mm_set1_ps(f), g0, g1);
            for (int k = 0; k < 4; ++k)
            {
                // r1 keeps its 0 in one dimension, which makes the comparison below check that the
                // one-dimensional sampler returns 0 as its second result.
                double r0 = 0, r1 = 0;
                if (dimensions == 1)
                    Ref1D(coords[k][0], f, r0);
                else if (dimensions == 2)
                    Ref2D(coords[k][0], coords[k][1], f, r0, r1);
                else
                    Ref3D(coords[k][0], coords[k][1], coords[k][2], f, r0, r1);
                SCOPED_TRACE(testing::Message() << "dimensions " << dimensions << " f " << f << " point " << k);
                ExpectNear(r0, Lane(g0, k), f, "first derivative");
                ExpectNear(r1, Lane(g1, k), f, "second derivative");
            }
        }
}

// The noise vector of one particle from the scalar samplers: three samples of the potential at
// permuted, offset coordinates, averaged over the octaves, and its curl.
void RefNoiseVector(int dimensions, int octaves, float px, float py, float pz, const float offset[3], double out[3])
{
    // The frequency 0.5, and below the octave scale 2 and octave multiplier 0.5, are written out
    // here while the kernel test leaves those module fields at their defaults. Changing a default
    // means changing this function too.
    const float f = 0.5f;
    // The three random offsets are stretched by 100 to move the field away from the origin. X2
    // shifts x by a further 100, so the potentials B and C read a different part of the noise
    // along x than A does.
    const float X = px + 100.0f * offset[0], Y = py + 100.0f * offset[1], Z = pz + 100.0f * offset[2], X2 = X + 100.0f;
    auto sample = [&](float c0, float c1, float c2, double g[2]) {
        double weight = 1, amplitude = 1;
        float frequency = f;
        g[0] = g[1] = 0;
        for (int o = 0; o < octaves; ++o)
        {
            if (o > 0)
            {
                // Each further octave doubles the frequency and halves the amplitude. Three
                // octaves use frequencies 0.5, 1 and 2 with amplitudes 1, 0.5 and 0.25, and the
                // sum is divided by 1.75 so that more octaves don't make the noise stronger as
                // such.
                frequency = 2.0f * frequency;
                amplitude *= 0.5;
                weight += amplitude;
            }
            double h0 = 0, h1 = 0;
            if (dimensions == 1)
                Ref1D(c0, frequency, h0);
            else if (dimensions == 2)
                Ref2D(c0, c1, frequency, h0, h1);
            else
                Ref3D(c0, c1, c2, frequency, h0, h1);
            g[0] += amplitude * h0;
            g[1] += amplitude * h1;
        }
        g[0] /= weight;
        g[1] /= weight;
    };
    double A[2], B[2], C[2];
    // The argument order decides which derivatives come back: A yields those by z and y, B by x
    // and z, C by y and x. Together they are the ones a curl needs. In one dimension the second
    // results are 0, so x depends on Y, y on Z and z on X2.
    sample(Z, Y, X, A);
    sample(X2, Z, Y, B);
    sample(Y, X2, Z, C);
    out[0] = C[0] - B[1];
    out[1] = A[0] - C[1];
    out[2] = B[0] - A[1];
}

TEST_F(NoiseTest, KernelsMatchTheScalarNoiseForEveryDimensionAndOctaveCount)
{
    settings.m_RandomSeed = 1234u;
    SeedRandomSequence sequence(settings.m_RandomSeed, 0);
    // Elements of a braced list are evaluated from left to right, so the first draw is the x
    // offset, the second y and the third z.
    const float offset[3] = {sequence.Next(), sequence.Next(), sequence.Next()};
    for (int dimensions = 1; dimensions <= 3; ++dimensions)
        for (int octaves = 1; octaves <= 4; ++octaves)
        {
            module.m_Quality = dimensions - 1;
            module.m_Octaves = octaves;
            MakeParticles(8);
            Run(0, 8);
            for (size_t i = 0; i < 8; ++i)
            {
                double n[3];
                RefNoiseVector(dimensions, octaves, particles.m_Position[0][i], particles.m_Position[1][i], particles.m_Position[2][i], offset, n);
                // With the default damping and strength the impulse is twice the curl vector. The
                // tolerance is absolute, 1e-5, up to a magnitude of 1 and relative above it.
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(2.0 * n[a], particles.m_NoiseImpulse[a][i], 1e-5 * std::max(1.0, std::fabs(2.0 * n[a])))
                        << "dimensions " << dimensions << " octaves " << octaves << " particle " << i << " axis " << a;
            }
        }
}

// Every entry of the three-dimensional table is reached at a lattice corner whose hash picks it.
// At the corner itself the fade weights and their derivatives vanish, so the two derivatives are
// that gradient's x and y exactly; inside the corner's cell the z component enters through the
// corner value, checked against the scalar reference.
TEST_F(NoiseTest, EachThreeDimensionalGradientIsTheListedOne)
{
    const int32_t* perm = PerlinNoise::Permutation();
    for (int entry = 0; entry < 16; ++entry)
    {
        SCOPED_TRACE(testing::Message() << "entry " << entry);
        int corner[3] = {-1, -1, -1};
        // y is fixed at 3 and the search goes over x and z. The break leaves only the inner loop;
        // the outer one stops because corner[0] is no longer negative.
        for (int ix = 0; ix < 256 && corner[0] < 0; ++ix)
            for (int iz = 0; iz < 256; ++iz)
                if ((perm[perm[perm[ix] + 3] + iz] & 15) == entry)
                {
                    corner[0] = ix, corner[1] = 3, corner[2] = iz;
                    break;
                }
        ASSERT_GE(corner[0], 0);
        const float x = float(corner[0]), y = float(corner[1]), z = float(corner[2]);
        __m128 g0, g1;
        NoiseSample3D(_mm_set1_ps(x), _mm_set1_ps(y), _mm_set1_ps(z), _mm_set1_ps(1.0f), g0, g1);
        // Exact equality holds here: at the corner one weight is 1, the other seven are 0 and all
        // slopes vanish, so no rounding enters.
        EXPECT_EQ(float(kListedGradients3D[entry][0]), Lane(g0, 0));
        EXPECT_EQ(float(kListedGradients3D[entry][1]), Lane(g1, 0));
        const float inside[4][3] = {{0.25f, 0.5f, 0.75f}, {0.6f, 0.1f, 0.3f}, {0.05f, 0.9f, 0.5f}, {0.8f, 0.7f, 0.2f}};
        // All four points add less than 1 to each coordinate, so they stay in the cell of the
        // corner found and its gradient takes part in each result.
        NoiseSample3D(_mm_setr_ps(x + inside[0][0], x + inside[1][0], x + inside[2][0], x + inside[3][0]),
                      _mm_setr_ps(y + inside[0][1], y + inside[1][1], y + inside[2][1], y + inside[3][1]),
                      _mm_setr_ps(z + inside[0][2], z + inside[1][2], z + inside[2][2], z + inside[3][2]),
                      _mm_set1_ps(1.0f),
                      g0,
                      g1);
        for (int k = 0; k < 4; ++k)
        {
            double r0, r1;
            Ref3D(x + inside[k][0], y + inside[k][1], z + inside[k][2], 1.0f, r0, r1);
            ExpectNear(r0, Lane(g0, k), 1.0f, "first derivative inside the cell");
            ExpectNear(r1, Lane(g1, k), 1.0f, "second derivative inside the cell");
        }
    }
}

TEST_F(NoiseTest, OneDimensionalSamplerAtWholeNumbersAndTheCellWrap)
{
    const int32_t* perm = PerlinNoise::Permutation();
    __m128 g0, g1;
    NoiseSample1D(_mm_setr_ps(0.0f, 1.0f, 2.0f, 255.0f), _mm_set1_ps(1.0f), g0, g1);
    const int cells[4] = {0, 1, 2, 255};
    for (int k = 0; k < 4; ++k)
    {
        // At a whole number only the slope of the cell's own entry remains, times 2 · f, hence
        // exactly 2 or -2. Cell 255 covers the end of the table.
        EXPECT_EQ((perm[cells[k]] & 1) ? -2.0f : 2.0f, Lane(g0, k));
        EXPECT_EQ(0.0f, Lane(g1, k));
    }
    __m128 a0, a1, b0, b1;
    NoiseSample3D(_mm_setr_ps(0.3f, 1.7f, 2.1f, 9.9f), _mm_set1_ps(0.6f), _mm_set1_ps(4.2f), _mm_set1_ps(1.0f), a0, a1);
    // The noise repeats every 256 units, so 256.3 must give what 0.3 gives. The comparison isn't
    // exact because floats near 256 are about 3e-5 apart, so the fraction within the cell is
    // coarser there.
    NoiseSample3D(_mm_setr_ps(256.3f, 257.7f, 258.1f, 265.9f), _mm_set1_ps(0.6f), _mm_set1_ps(4.2f), _mm_set1_ps(1.0f), b0, b1);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(Lane(a0, k), Lane(b0, k), 1e-4f);
        EXPECT_NEAR(Lane(a1, k), Lane(b1, k), 1e-4f);
    }
}

TEST(NoiseJobs, RangesSplitIntoJobsOfAtMostFiveHundred)
{
    struct Case
    {
        int32_t n, jobs, stride, last;
    };
    // The job count is n / 500 rounded up, and the stride is n / jobs rounded up to a whole number
    // and then to a multiple of four. For 1001 that is 3 jobs and 334, raised to 336, which leaves
    // 1001 - 2 · 336 = 329 for the last job.
    const Case cases[] = {
        {0, 0, 0, 0}, {4, 1, 4, 4}, {500, 1, 500, 500}, {501, 2, 252, 249}, {1001, 3, 336, 329}, {2001, 5, 404, 385}, {62501, 126, 500, 1}};
    for (const Case& c : cases)
    {
        int32_t jobs = -1, stride = -1;
        NoiseModule::SplitIntoJobs(c.n, jobs, stride);
        EXPECT_EQ(c.jobs, jobs) << c.n;
        EXPECT_EQ(c.stride, stride) << c.n;
        if (jobs > 0)
        {
            EXPECT_EQ(c.last, c.n - (jobs - 1) * stride) << c.n;
        }
    }
}

TEST_F(NoiseTest, JobSplitGivesTheSameResultAsOneRunAndAnEmptyRangeWritesNothing)
{
    MakeParticles(1001);
    Run(0, 0);
    for (float v : Velocities(0))
        EXPECT_EQ(0.0f, v);
    // 1001 particles in three jobs, against the same particles run in chunks of one job each.
    Run(0, 1001);
    const std::vector<float> split = Velocities(1);
    // Only the y velocities are cleared, since they alone are compared; without this the chunks
    // below would add to the result of the split run.
    for (size_t i = 0; i < RoundUpToMultiple(1001, 4); ++i)
        particles.m_AnimatedVelocity[1][i] = 0.0f;
    // The chunks start at multiples of four, so the particles fall into the same groups of four as
    // in the split run and the results can be compared exactly.
    Run(0, 500);
    Run(500, 1000);
    Run(1000, 1001);
    EXPECT_EQ(split, Velocities(1));
    // Two runs that write nothing would also be equal, so at least one velocity has to differ from
    // zero.
    bool moved = false;
    for (float v : split)
        moved = moved || v != 0.0f;
    EXPECT_TRUE(moved);
}

TEST_F(NoiseTest, JobBuffersStayOnTheStackUpToTheirLimits)
{
    MakeParticles(62501);
    {
        // One job runs inline: nothing is allocated at all.
        ScopedAllocationCounter counter(ScopedAllocationCounter::kCallingThreadOnly);
        Run(0, 500);
        EXPECT_EQ(0, counter.Calls()) << counter.Describe();
    }
    {
        // 30 jobs: the job system's own scheduling allocates, the job buffers do not.
        ScopedAllocationCounter counter(ScopedAllocationCounter::kCallingThreadOnly);
        Run(0, 15000);
        // The two larger cases look for the label's name in the counter's description, so these
        // checks depend on that text. They bracket the stack limit: 30 jobs lie within it and 126
        // beyond.
        EXPECT_EQ(std::string::npos, counter.Describe().find("TEMP")) << counter.Describe();
    }
    {
        // 126 jobs: both buffers come from the temporary label, each allocated and freed.
        ScopedAllocationCounter counter(ScopedAllocationCounter::kCallingThreadOnly);
        Run(0, 62501);
        EXPECT_NE(std::string::npos, counter.Describe().find("ALLOC_TEMP_THREAD: 4")) << counter.Describe();
    }
}

TEST_F(NoiseTest, OneDimensionalNoiseDependsOnOneCoordinatePerAxis)
{
    module.m_Quality = 0;
    MakeParticles(8);
    // Particles 0..3 and 4..7 share y; the x and z positions differ.
    for (size_t i = 0; i < 8; ++i)
        particles.m_Position[1][i] = 0.8f + 0.3f * float(i % 4);
    Run(0, 8);
    for (size_t i = 0; i < 4; ++i)
    {
        // The x impulse comes from the noise along y, which the pairs share, and must match
        // exactly. The y impulse comes from z, where the pairs differ, for example 0.0 for
        // particle 0 against 0.8 for particle 4.
        EXPECT_EQ(particles.m_NoiseImpulse[0][i], particles.m_NoiseImpulse[0][i + 4]) << i;
        EXPECT_NE(particles.m_NoiseImpulse[1][i], particles.m_NoiseImpulse[1][i + 4]) << i;
    }
}

TEST_F(NoiseTest, TwoOctavesWithoutWeightEqualOneOctave)
{
    for (int32_t quality = 0; quality < 3; ++quality)
    {
        module.m_Quality = quality;
        module.m_Octaves = 1;
        MakeParticles(12);
        Run(0, 12);
        const std::vector<float> single = Velocities(2);
        module.m_Octaves = 2;
        // With multiplier 0 the second octave adds nothing and the weight stays 1 + 0 = 1, so even
        // the division leaves the result exactly equal. The run with 0.5 below shows that the
        // second octave does take part otherwise.
        module.m_OctaveMultiplier = 0.0f;
        MakeParticles(12);
        Run(0, 12);
        EXPECT_EQ(single, Velocities(2)) << quality;
        module.m_OctaveMultiplier = 0.5f;
        MakeParticles(12);
        Run(0, 12);
        EXPECT_NE(single, Velocities(2)) << quality;
    }
}

TEST_F(NoiseTest, EffectsOnRotationNoiseArraysAndStrength)
{
    MakeParticles(8);
    Run(0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        // positionAmount 1: the velocity equals the current noise; no rotation at amount 0.
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(particles.m_NoiseImpulse[a][i], particles.m_AnimatedVelocity[a][i]);
            EXPECT_FLOAT_EQ(0.1f * particles.m_NoiseImpulse[a][i], particles.m_NoiseSum[a][i]);
        }
        EXPECT_EQ(0.0f, particles.m_Rotation[2][i]);
    }
    const float first = particles.m_NoiseImpulse[0][3];

    // Damping off with frequency 0.5 doubles the strength against damping on.
    module.m_Damping = false;
    // The curve's scalar is 0 and its minimum 5, so a pass that looked at the minimum would turn
    // the particles.
    module.m_RotationAmount.Reset(kMinMaxTwoConstants, 0.0f);
    module.m_RotationAmount.SetMinScalar(5.0f); // the scalar alone decides: still no rotation
    MakeParticles(8);
    Run(0, 8);
    // Without damping the impulse is half that of the first run, which had damping on: 0.8 there
    // would be 0.4 here.
    EXPECT_FLOAT_EQ(first * 0.5f, particles.m_NoiseImpulse[0][3]);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0.0f, particles.m_Rotation[2][i]);

    module.m_RotationAmount.Reset(kMinMaxConstant, 2.0f);
    MakeParticles(8);
    Run(0, 8);
    // The step is 0.1 and the amount 2, so w is about 0.001745. It multiplies the z component of
    // the impulse, and the rotation started from 0 in MakeParticles.
    const float w = 0.1f * 0.0087266462f * 2.0f;
    EXPECT_FLOAT_EQ(w * particles.m_NoiseImpulse[2][5], particles.m_Rotation[2][5]);
}

TEST_F(NoiseTest, SeparateAxesTakeTheirOwnStrengthsAndRandomOutputs)
{
    MakeParticles(8);
    Run(0, 8);
    std::vector<float> plain[3];
    for (int a = 0; a < 3; ++a)
        plain[a].assign(particles.m_NoiseImpulse[a].begin(), particles.m_NoiseImpulse[a].begin() + 8);
    module.m_SeparateAxes = true;
    // Between the constants 0 and 10 the strength is 10 · r2, so a particle whose r2 is 0.25 gets
    // 2.5 times its plain y impulse.
    module.m_StrengthY.Reset(kMinMaxTwoConstants, 10.0f);
    module.m_StrengthY.SetMinScalar(0.0f);
    module.m_StrengthZ.Reset(kMinMaxConstant, 3.0f);
    MakeParticles(8);
    Run(0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        // Rebuilds the particle's own random sequence from its seed. The first output is skipped
        // because y takes the second; x and z have constant strengths here, so their outputs don't
        // show in the result.
        SeedRandomSequence sequence(particles.m_RandomSeed[i], 0x3EDCBA94u);
        sequence.Next();
        const float r2 = sequence.Next();
        EXPECT_FLOAT_EQ(plain[0][i], particles.m_NoiseImpulse[0][i]) << i;
        EXPECT_FLOAT_EQ(plain[1][i] * (10.0f * r2), particles.m_NoiseImpulse[1][i]) << i;
        EXPECT_FLOAT_EQ(plain[2][i] * 3.0f, particles.m_NoiseImpulse[2][i]) << i;
    }
}

TEST_F(NoiseTest, DefaultRemapKeepsTheVectorWhereItIsNotLimited)
{
    module.m_Frequency = 0.5f;
    MakeParticles(8);
    Run(0, 8);
    std::vector<float> plain(particles.m_NoiseImpulse[1].begin(), particles.m_NoiseImpulse[1].begin() + 8);
    module.m_RemapEnabled = true;
    MakeParticles(8);
    Run(0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        // Only impulses within ±0.45 are compared. Further out the remap input can reach the end
        // of its range, where the curve limits the vector instead of returning it.
        if (std::fabs(plain[i]) * 2.0f < 0.9f) // remap input inside (0, 1)
        {
            EXPECT_NEAR(plain[i], particles.m_NoiseImpulse[1][i], 1e-5f) << i;
        }
    }
}

TEST_F(NoiseTest, ScrollAdvancesOnlyInTheRegularStep)
{
    module.m_ScrollSpeed.Reset(kMinMaxTwoConstants, 3.0f);
    module.m_ScrollSpeed.SetMinScalar(1.0f);
    settings.m_LengthInSec = 5.0f;
    MakeParticles(4);
    Run(0, 4, true, 1.0f);
    // The offset grows by 0.1 · 3 = 0.3: the scroll uses the upper constant and not a random value
    // between 1 and 3. The second call passes firstPass = false and must leave it alone.
    EXPECT_FLOAT_EQ(0.3f, module.m_ScrollOffset);
    Run(0, 4, false, 1.0f);
    EXPECT_FLOAT_EQ(0.3f, module.m_ScrollOffset);
    module.ResetScroll();
    EXPECT_EQ(0.0f, module.m_ScrollOffset);
}

TEST_F(NoiseTest, UnexpectedQualityLogsAndAppliesNoNoise)
{
    MakeParticles(4);
    // The field is set directly because reading stored settings clamps it to 0..2.
    module.m_Quality = 5;
    TestConsoleCapture console;
    Run(0, 4);
    EXPECT_NE(std::string::npos, console.GetText().find("Unexpected number of dimensions passed to particle noise"));
    for (float v : Velocities(0))
        EXPECT_EQ(0.0f, v);
}

TEST_F(NoiseTest, SizePassScalesByTheImpulse)
{
    particles.EnableCurrentSize();
    MakeParticles(4);
    for (size_t i = 0; i < 4; ++i)
    {
        particles.m_StartSize[0][i] = 2.0f;
        particles.m_CurrentSize[0][i] = 3.0f;
        // Impulses of -1, -0.5, 0 and 0.5 replace any noise, so the size pass is tested without
        // running the kernels.
        particles.m_NoiseImpulse[0][i] = -1.0f + 0.5f * float(i);
    }
    module.ApplySize(particles, true, 0, 4); // amount 0: nothing
    EXPECT_EQ(3.0f, particles.m_CurrentSize[0][0]);
    module.m_SizeAmount.Reset(kMinMaxConstant, 2.0f);
    // With the flag false the source is the start size 2 and not the current size 3. A zero
    // impulse therefore gives 2, an impulse of 0.5 gives 3, and -1 brings the size down to 0.
    module.ApplySize(particles, false, 0, 4);
    const float expected[4] = {0.0f, 1.0f, 2.0f, 3.0f}; // 2 · max(impulse + 1, 0)
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], particles.m_CurrentSize[0][i]) << i;
}

TEST(NoiseModuleSettings, StoredValuesAreClampedOnRead)
{
    NoiseModule source(kMemParticles);
    source.m_Octaves = 7;
    source.m_Quality = 5;
    source.m_Frequency = 0.0f;
    source.m_OctaveScale = 9.0f;
    source.m_Strength.Reset(kMinMaxConstant, 1e9f);
    source.m_PositionAmount.Reset(kMinMaxConstant, 1e9f);
    // The clamps run after each field has been transferred, so the bytes still hold the values
    // outside the limits and it is the reading side that has to bring them in.
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "NoiseModule"); });
    NoiseModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "NoiseModule"); });
    EXPECT_EQ(4, read.m_Octaves);
    EXPECT_EQ(2, read.m_Quality);
    EXPECT_EQ(0.0001f, read.m_Frequency);
    EXPECT_EQ(4.0f, read.m_OctaveScale);
    EXPECT_EQ(100000.0f, read.m_Strength.GetScalar());
    EXPECT_EQ(1e9f, read.m_PositionAmount.GetScalar()); // the amounts are not clamped

    read.m_Octaves = -3;
    const std::vector<uint8_t> low = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(read, "NoiseModule"); });
    EXPECT_EQ(1, read.m_Octaves); // the writer clamps after writing
    NoiseModule defaults(kMemParticles);
    EXPECT_EQ(kMinMaxCurve, defaults.m_Remap.GetMode());
    // The default remap is a curve that passes through -1 at input 0 and 0 at input 0.5.
    EXPECT_FLOAT_EQ(-1.0f, defaults.m_Remap.Evaluate(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(0.0f, defaults.m_Remap.Evaluate(0.5f, 1.0f));
}
}
