// The orbital pass of the velocity module at 100,000 particles for each curve form (orbital,
// offset and radial curves in one form each), and the external forces of a directional wind and
// a spherical force field with gravity and drag, against plain C++ loops over a structure of
// arrays with the same formulas written out (library sine and cosine, true square roots).
// Particles per second are reported.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/Modules/OrbitalVelocityKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kParticles = 100000;
constexpr float kStep = 1.0f / 60.0f;

void Fill(ParticleSystemParticles& p)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    p.Reserve(RoundUpToMultiple(kParticles, 32));
    p.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        p.m_RandomSeed[i] = uint32_t(random());
        p.m_AgePercent[i] = (u(random) + 5.0f) * 10.0f;
        p.m_InvStartLifetime[i] = 0.5f;
        for (int a = 0; a < 3; ++a)
        {
            p.m_Position[a][i] = u(random);
            p.m_Velocity[a][i] = u(random);
            p.m_AnimatedVelocity[a][i] = 0.0f;
        }
        p.m_StartSize[0][i] = 1.0f;
    }
}

// A curve in form f: 0 constant, 1 two constants, 2 polynomial, 3 two polynomials, 4 key curve.
MinMaxCurve CurveOfForm(int form, float scale)
{
    MinMaxCurve c;
    const auto keys = [](AnimationCurve& curve, std::initializer_list<std::pair<float, float>> points) {
        std::vector<AnimationCurve::Key> list;
        for (auto [t, v] : points)
            list.emplace_back(t, v);
        curve.SetKeys(list.data(), list.data() + list.size());
    };
    switch (form)
    {
        case 0: c.Reset(kMinMaxConstant, scale); break;
        case 1:
            c.Reset(kMinMaxTwoConstants, scale);
            c.SetMinScalar(-scale);
            break;
        case 2: c.Reset(kMinMaxCurve, scale); break;
        case 3:
            c.Reset(kMinMaxTwoCurves, scale);
            keys(c.AcquireMinCurve(), {{0.0f, 1.0f}, {1.0f, 0.0f}});
            c.RebuildTwoSegment();
            break;
        default:
            c.Reset(kMinMaxCurve, scale);
            keys(c.AcquireMaxCurve(), {{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, 0.2f}, {1.0f, 1.0f}});
            c.RebuildTwoSegment();
            break;
    }
    return c;
}

void BM_OrbitalKernel(benchmark::State& state)
{
    const int form = int(state.range(0));
    ParticleSystemParticles p;
    Fill(p);
    const MinMaxCurve orbitalCurve = CurveOfForm(form, 2.0f), offsetCurve = CurveOfForm(form, 0.5f), radialCurve = CurveOfForm(form, 0.3f);
    const orbital::Curves curves{{&orbitalCurve, &orbitalCurve, &orbitalCurve}, {&offsetCurve, &offsetCurve, &offsetCurve}, &radialCurve};
    orbital::Transforms identity{};
    for (int c = 0; c < 3; ++c)
        identity.rotation[c][c] = identity.toEmitter[c][c] = 1.0f;
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        orbital::Run(curves, p, 0, kParticles, identity, dt);
        benchmark::DoNotOptimize(p.m_AnimatedVelocity[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_OrbitalKernel)->DenseRange(0, 4)->UseRealTime();

// Constant orbit, offset and radial values: rotate about the centre, push, add displacement / dt.
void BM_PlainOrbit(benchmark::State& state)
{
    std::vector<float> position[3], added[3];
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    for (int a = 0; a < 3; ++a)
    {
        position[a].resize(kParticles);
        added[a].assign(kParticles, 0.0f);
        for (float& v : position[a])
            v = u(random);
    }
    const float orbit = 2.0f, offset = 0.5f, radial = 0.3f;
    for (auto _ : state)
    {
        const float angle = orbit * kStep;
        const float c = std::cos(angle), s = std::sin(angle);
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float qx = position[0][i] - offset, qy = position[1][i] - offset, qz = position[2][i] - offset;
            // Rotations about z, then x, then y by the same angle.
            const float x1 = c * qx - s * qy, y1 = s * qx + c * qy, z1 = qz;
            const float y2 = c * y1 - s * z1, z2 = s * y1 + c * z1;
            const float x3 = c * x1 + s * z2, z3 = -s * x1 + c * z2;
            float r[3] = {x3, y2, z3};
            const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (length > 0.0f)
                for (float& v : r)
                    v += radial * kStep * v / length;
            added[0][i] += (r[0] - qx) / kStep;
            added[1][i] += (r[1] - qy) / kStep;
            added[2][i] += (r[2] - qz) / kStep;
        }
        benchmark::DoNotOptimize(added[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainOrbit)->UseRealTime();

void BM_ExternalForces(benchmark::State& state)
{
    ParticleSystemParticles p;
    Fill(p);
    ForceFieldParameters* block = ForceFieldParameters::Create(kMemParticles);
    block->endRange = 10.0f;
    block->gravity.Reset(kMinMaxConstant, 0.5f);
    block->drag.Reset(kMinMaxConstant, 0.2f);
    block->multiplyDragByParticleSize = false;
    block->multiplyDragByParticleVelocity = false;
    ExternalForceRecords records;
    ExternalForceRecord wind;
    wind.matrix = kMatrix4x4Identity;
    wind.windStrength = 2.0f;
    records.Records().push_back(wind);
    ExternalForceRecord field;
    field.matrix = kMatrix4x4Identity;
    field.kind = kForceFieldSphere;
    field.parameters = block;
    block->Retain();
    records.Records().push_back(field);
    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 1;
    ParticleSystemState systemState;
    systemState.boundsMin = Vector3f(-5, -5, -5);
    systemState.boundsMax = Vector3f(5, 5, 5);
    ExternalForcesModule module(kMemParticles);
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        module.Update(records, settings, systemState, p, 0, kParticles, dt);
        benchmark::DoNotOptimize(p.m_Velocity[0].data());
        benchmark::ClobberMemory();
    }
    block->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ExternalForces)->UseRealTime();

void BM_PlainExternalForces(benchmark::State& state)
{
    std::vector<float> position[3], velocity[3];
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    for (int a = 0; a < 3; ++a)
    {
        position[a].resize(kParticles);
        velocity[a].resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            position[a][i] = u(random);
            velocity[a][i] = u(random);
        }
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            velocity[2][i] += 2.0f * kStep; // directional wind along z
            const float x = position[0][i], y = position[1][i], z = position[2][i];
            const float d = std::sqrt(x * x + y * y + z * z);
            if (d > 10.0f)
                continue;
            if (d > 0.0f)
            {
                velocity[0][i] -= 0.5f * x / d;
                velocity[1][i] -= 0.5f * y / d;
                velocity[2][i] -= 0.5f * z / d;
            }
            const float s = std::sqrt(velocity[0][i] * velocity[0][i] + velocity[1][i] * velocity[1][i] + velocity[2][i] * velocity[2][i]);
            const float k = s > 1e-15f ? std::max(s - kStep * 0.2f, 0.0f) / s : 0.0f;
            for (int a = 0; a < 3; ++a)
                velocity[a][i] *= k;
        }
        benchmark::DoNotOptimize(velocity[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainExternalForces)->UseRealTime();
}

static void SetUp()
{
    ExecuteStaticInitializations();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
