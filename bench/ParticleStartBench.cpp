// New particles: the emission module counts 100,000 particles for one step (rate over time) and
// the main module writes their start values (seed, position and direction, lifetime, size,
// rotation, colour, with random lifetime and size between two constants), against a plain C++
// loop over the same structure of arrays drawing from the same four generators with the same
// formulas written out. Particles per second are reported.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "bench/BenchMain.h"
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr size_t kParticles = 100000;

Matrix4x4f Emitter()
{
    Matrix4x4f m;
    std::fill(m.m_Data, m.m_Data + 16, 0.0f);
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
    m.m_Data[12] = 1.0f;
    return m;
}

void SetUpModule(InitialModule& module)
{
    module.m_StartLifetime.Reset(kMinMaxTwoConstants, 4.0f);
    module.m_StartLifetime.SetMinScalar(2.0f);
    module.m_StartSize.Reset(kMinMaxTwoConstants, 2.0f);
    module.m_StartSize.SetMinScalar(0.5f);
    module.m_StartRotation.Reset(kMinMaxConstant, 0.25f);
    module.m_Random.Seed(1);
}

void BM_ParticleStartValues(benchmark::State& state)
{
    InitialModule module(kMemParticles);
    SetUpModule(module);
    EmissionModule emission(kMemParticles);
    emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, static_cast<float>(kParticles));
    ParticleSystemEmissionState emissionState;
    emissionState.Reset(1);
    ParticleSystemParticles particles;
    particles.Reserve(RoundUpToMultiple(kParticles, 32));
    const Matrix4x4f emitter = Emitter();
    const float time[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    for (auto _ : state)
    {
        uint64_t rate = 0;
        const uint64_t count = EmissionModule::EmitOverTime(emissionState, rate, emission.m_Data, 0.0f, 1.0f, 5.0f);
        particles.Resize(static_cast<size_t>(std::min<uint64_t>(count, kParticles)));
        module.Start(particles, emitter, 0, time);
        benchmark::DoNotOptimize(particles.m_StartColor.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleStartValues);

// The peer: the same arrays and draws, the formulas written out for these constant modes.
struct PlainParticles
{
    std::vector<float> position[3], velocity[3], animatedVelocity[3];
    std::vector<float> agePercent, invStartLifetime, startSize, rotation;
    std::vector<uint32_t> seed, color;

    PlainParticles()
    {
        for (int a = 0; a < 3; ++a)
        {
            position[a].resize(kParticles);
            velocity[a].resize(kParticles);
            animatedVelocity[a].resize(kParticles);
        }
        agePercent.resize(kParticles);
        invStartLifetime.resize(kParticles);
        startSize.resize(kParticles);
        rotation.resize(kParticles);
        seed.resize(kParticles);
        color.resize(kParticles);
    }
};

void BM_PlainStartValues(benchmark::State& state)
{
    PlainParticles p;
    RandomGenerator streams[4];
    for (uint32_t i = 0; i < 4; ++i)
        streams[i].SetSeed(1u + 367u * i);
    RandomGenerator emissionGenerator;
    emissionGenerator.SetSeed(1);
    float accumulator = 0.0f;
    for (auto _ : state)
    {
        emissionGenerator.NextUInt();
        accumulator += 1.0f * static_cast<float>(kParticles);
        const size_t count = static_cast<size_t>(accumulator);
        accumulator -= static_cast<float>(count);
        for (size_t i = 0; i < std::min(count, kParticles); ++i)
        {
            RandomGenerator& g = streams[i & 3];
            const uint32_t seed = g.NextUInt();
            p.seed[i] = seed;
            p.position[0][i] = 1.0f;
            p.position[1][i] = 0.0f;
            p.position[2][i] = 0.0f;
            p.velocity[0][i] = 0.0f;
            p.velocity[1][i] = 0.0f;
            p.velocity[2][i] = 1.0f;
            for (int a = 0; a < 3; ++a)
                p.animatedVelocity[a][i] = 0.0f;
            p.agePercent[i] = 0.0f;
            const float lifetime = 2.0f + (4.0f - 2.0f) * g.NextFloat();
            p.invStartLifetime[i] = 1.0f / std::max(lifetime, 0.00001f);
            p.startSize[i] = std::max(0.5f + (2.0f - 0.5f) * g.NextFloat(), 0.0f);
            const float sign = SeedRandom01(seed, InitialModule::kRotationDirectionSalt) > 0.0f ? 1.0f : -1.0f;
            g.NextUInt();
            p.rotation[i] = 0.25f * sign;
            g.NextUInt();
            p.color[i] = 0xFFFFFFFFu;
        }
        benchmark::DoNotOptimize(p.color.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainStartValues);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
