// Three-dimensional particle noise with four octaves over 100,000 particles, and the texture-sheet
// kernels over the same count, against plain C++ loops over a structure of arrays that compute
// the same formulas one particle at a time.
// - BM_NoiseJobs: the module's step as the simulation calls it (jobs of 500 on all workers).
// - BM_NoiseThreads/W: W threads, each stepping its share of the particles in ranges of 500 that
//   run on the calling thread, so the kernel's scaling over 1 to 8 workers shows on its own.
// - BM_PlainNoise: the scalar loop of the same noise (peer).
// - BM_SheetKernels / BM_PlainSheet: lifetime mode, polynomial frame curve, two-constant start.
// Particles per second are reported.
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/PerlinNoise.h"
#include "bench/BenchMain.h"
#include "bench/ParticlePlainFloors.h"

namespace
{
// Runs noise and texture-sheet work on one shared set of particles, once through the modules and
// once through scalar loops. Positions, ages and seeds are set when the fixture is built; the
// scalar noise loop adds to the animated velocities, and the sheet loop writes one value per
// particle to the sheet buffer. Nothing resets the velocities between passes, but the scalar loop
// reads only positions, so its work stays the same. The job system is started by the set-up
// function that main hands to RunBenchmarks.
constexpr size_t kParticles = 100000;

struct Fixture
{
    ParticleSystemParticles particles{kMemParticles};
    ParticleSystemReadOnlyState settings{kMemParticles};
    NoiseModule noise{kMemParticles};
    UVModule uv{kMemParticles};
    std::vector<float> sheet;

    Fixture()
    {
        particles.Reserve(RoundUpToMultiple(kParticles, ParticleSystemParticles::kCapacityStep));
        particles.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The periods 317, 211 and 97 are different primes, so the three together do not
            // repeat within 100,000 particles and no two share a position.
            particles.m_Position[0][i] = float(i % 317) * 0.1f;
            particles.m_Position[1][i] = float(i % 211) * 0.07f;
            particles.m_Position[2][i] = float(i % 97) * 0.13f;
            for (int a = 0; a < 3; ++a)
                particles.m_AnimatedVelocity[a][i] = 0.0f;
            particles.m_AgePercent[i] = float(i % 1000) * 0.1f;
            particles.m_InvStartLifetime[i] = 0.5f;
            particles.m_RandomSeed[i] = uint32_t(i) * 2654435761u;
        }
        noise.m_Quality = 2;
        // PlainNoise has the four octaves written into its loop, so a change here needs the same
        // change there.
        noise.m_Octaves = 4;
        uv.m_FrameOverTime.Reset(kMinMaxCurve, 0.9999f);
        // The start value lies between 0.1 and 0.5, the two ends BM_PlainSheet reads back as lo
        // and hi.
        uv.m_StartFrame.Reset(kMinMaxTwoConstants, 0.5f);
        uv.m_StartFrame.SetMinScalar(0.1f);
        uv.m_TilesX = 4;
        uv.m_TilesY = 4;
        sheet.assign(kParticles + 4, 0.0f);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

constexpr float kDt[4] = {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f};

void BM_NoiseJobs(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state)
    {
        f.noise.Update(f.settings, f.particles, 0, kParticles, kDt, false, 0.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
// Real time is used because the work runs on other threads, whose CPU time the calling thread's
// clock does not include.
BENCHMARK(BM_NoiseJobs)->UseRealTime();

void BM_NoiseThreads(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const size_t workers = size_t(state.range(0));
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        // Rounds the share up twice, first to cover all particles, then to a multiple of 500. For
        // 3 workers 33,334 becomes 33,500, and the last thread takes the remaining 33,000.
        const size_t share = RoundUpToMultiple((kParticles + workers - 1) / workers, 500);
        // w is captured by value because it changes while earlier threads are already running. The
        // shares do not overlap, so no particle is given to two threads.
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back([&f, w, share] {
                const size_t end = std::min(kParticles, (w + 1) * share);
                for (size_t from = w * share; from < end; from += 500)
                    f.noise.Update(f.settings, f.particles, from, std::min(from + 500, end), kDt, false, 0.0f);
            });
        // A thread must be joined before its object is destroyed, or the program terminates.
        // Starting and joining both fall inside the timed loop and are part of the result.
        for (std::thread& thread : threads)
            thread.join();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_NoiseThreads)->DenseRange(1, 8)->UseRealTime();

// ---- The peer: the same noise, one particle at a time.
struct PlainNoise : particle_floor::GradientNoise3D
{
    // Adds octaves at f, 2f, 4f and 8f with amplitudes 1, 0.5, 0.25 and 0.125. Sample returns
    // derivatives already multiplied by the frequency, so halving the amplitude cancels the
    // doubling and the octaves weigh equally in the sum.
    void Octaves(float x, float y, float z, float f, float& g0, float& g1) const
    {
        Sample(x, y, z, f, g0, g1);
        float weight = 1.0f, amplitude = 1.0f, frequency = f;
        for (int o = 1; o < 4; ++o)
        {
            frequency *= 2.0f;
            amplitude *= 0.5f;
            weight += amplitude;
            float h0, h1;
            Sample(x, y, z, frequency, h0, h1);
            g0 += amplitude * h0;
            g1 += amplitude * h1;
        }
        // The weight is 1.875 here, the sum of the four amplitudes.
        g0 /= weight;
        g1 /= weight;
    }
};

void BM_PlainNoise(benchmark::State& state)
{
    Fixture& fx = TheFixture();
    const PlainNoise noise;
    ParticleSystemParticles& p = fx.particles;
    // damping is 1 / f, which cancels the factor f left in the derivatives; changing one alone
    // rescales the velocities.
    const float f = 0.5f, damping = 2.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The offset of 100 moves the second and third fields 50 cells along x at f = 0.5, so
            // they meet other gradients than the first.
            const float x = p.m_Position[0][i], y = p.m_Position[1][i], z = p.m_Position[2][i] + 0.0f, x2 = x + 100.0f;
            float a0, a1, b0, b1, c0, c1;
            // Sample gives derivatives by its first two arguments only, so the argument order
            // selects them: here a0 is by z and a1 by y.
            noise.Octaves(z, y, x, f, a0, a1);
            noise.Octaves(x2, z, y, f, b0, b1);
            noise.Octaves(y, x2, z, f, c0, c1);
            // The three lines form the curl of the fields a, b and c, which gives a flow without
            // sources or sinks. Swapping a pair or a sign would lose that.
            p.m_AnimatedVelocity[0][i] += damping * (c0 - b1);
            p.m_AnimatedVelocity[1][i] += damping * (a0 - c1);
            p.m_AnimatedVelocity[2][i] += damping * (b0 - a1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainNoise)->UseRealTime();

void BM_SheetKernels(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state)
    {
        f.uv.WriteSheetPositions(f.particles, f.sheet.data(), 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_SheetKernels);

void BM_PlainSheet(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // The curve is converted once, before timing, so the loop measures only its evaluation.
    TwoSegmentMinMaxCurve forms;
    f.uv.m_FrameOverTime.FillTwoSegment(forms);
    const float lo = f.uv.m_StartFrame.GetMinScalar(), hi = f.uv.m_StartFrame.GetScalar(), k = f.uv.m_Cycles;
    const ParticleSystemParticles& p = f.particles;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float progress = EvaluateTwoSegment(forms.max, p.m_AgePercent[i] * 0.01f);
            // Maps a random value in 0 to 1 onto lo to hi: 0.5 gives 0.1 + 0.4 * 0.5 = 0.3.
            const float s = lo + (hi - lo) * SeedRandom01(p.m_RandomSeed[i], 0x56B3DBB0u);
            const float v = s + k * progress;
            // Keeps the fraction, so a position past the end of the sheet wraps: 1.3 becomes 0.3.
            f.sheet[i] = v - std::floor(v);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainSheet);

void SetUp()
{
    InitializeJobSystem();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
