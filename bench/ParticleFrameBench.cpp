// A particle system's whole frame at 10,000 and 100,000 living particles: emission at the rate
// that keeps the count (two-second lives), colour and size over lifetime, three-dimensional noise,
// the sort by distance and the view billboards, against one plain C++ program doing the same work
// over a structure of arrays (the same draws for new particles, ageing, death by swapping with
// the last, motion, the noise samples, the size ramp, the baked gradient, std::sort of the same
// keys and the billboard vertices). The frame's processor time over all threads is compared.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/ParticlePlainFloors.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kLifetime = 2.0f;
constexpr float kSize = 0.5f;
constexpr float kFrequency = 0.5f;
constexpr int kWarmUpFrames = 150;

double s_Now = 0.0;

double BenchClock()
{
    return s_Now;
}

// The camera both sides draw for: at (0, 0, -20) looking along +z.
ParticleGeometryParams CameraParams()
{
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    params.viewMatrix.Get(2, 3) = 20.0f;
    params.cameraMatrix.SetIdentity();
    params.cameraMatrix.Get(2, 3) = -20.0f;
    params.simulationMatrix.SetIdentity();
    params.cameraRotation = Quaternionf(0, 0, 0, 1);
    params.systemRotation = Quaternionf(0, 0, 0, 1);
    params.systemScale = Vector3f(1, 1, 1);
    params.orthographicSizeLimits[1] = -1.0f;
    params.frameCount = 1.0f;
    params.nearClip = 0.3f;
    return params;
}

// A system emitting count / 2 s particles that live 2 s, black to white and growing over their
// lives, moved by one octave of 3D noise, played through its warm-up.
std::unique_ptr<ParticleSystem> NewSystem(size_t count)
{
    std::unique_ptr<ParticleSystem> system(VZ_NEW(ParticleSystem, kMemParticles)(kMemParticles));
    ParticleSystemModules& m = system->GetModules();
    m.initial.m_StartLifetime.Reset(kMinMaxConstant, kLifetime);
    m.initial.m_StartSpeed.Reset(kMinMaxConstant, 1.0f);
    m.initial.m_StartSize.Reset(kMinMaxConstant, kSize);
    m.initial.m_MaxNumParticles = int32_t(2 * count);
    m.emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, float(count) / kLifetime);
    m.shape.SetEnabled(false);
    m.color.SetEnabled(true);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    m.color.m_Gradient.AcquireMaxGradient().SetColorKeys(keys, 2);
    m.size.SetEnabled(true);
    m.noise.SetEnabled(true);
    m.noise.m_Quality = 2;
    m.noise.m_Octaves = 1;
    m.noise.m_Frequency = kFrequency;
    system->GetState().playState = ParticleSystemState::kPlaying;
    for (int frame = 0; frame < kWarmUpFrames; ++frame)
    {
        ParticleSystemUpdateData data = MakeUpdateData(*system, kStep, 0);
        UpdateBody(data, 0);
    }
    return system;
}

void BM_ParticleFrame(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    std::unique_ptr<ParticleSystem> system = NewSystem(count);
    ParticleSystemParticles& p = system->GetParticles();
    const ParticleGeometryParams params = CameraParams();
    ParticleRendererSettings settings;
    settings.vertexStride = 36;
    std::vector<ColorRGBA32> colors(4 * count + 4);
    std::vector<ParticleSortPair> pairs(4 * count + 4);
    std::vector<uint8_t> vertices(4 * 36 * (4 * count + 4));
    for (auto _ : state)
    {
        ParticleSystemUpdateData data = MakeUpdateData(*system, kStep, 0);
        UpdateBody(data, 0);
        std::memcpy(colors.data(), p.m_StartColor.data(), p.GetCount() * sizeof(ColorRGBA32));
        system->GetModules().color.Update(p, colors.data());
        SortParticles(params, p, kParticleSortByDistance, pairs.data());
        ParticleScratch scratch;
        scratch.colors = colors.data();
        scratch.sortPairs = pairs.data();
        WriteQuads(kQuadBillboardSimple, QuadWriterArgs{vertices.data(), params, settings, p, scratch, nullptr, 0, false});
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_ParticleFrame)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->UseRealTime();

// ---- The plain program of the same frame.

struct PlainSystem
{
    std::vector<float> position[3], velocity[3], animated[3], age, invLifetime, startSize, size, rotation;
    std::vector<uint32_t> seed, startColor;
    size_t count = 0;
    float accumulator = 0.0f;
    RandomGenerator streams[4];

    explicit PlainSystem(size_t capacity)
    {
        for (int a = 0; a < 3; ++a)
        {
            position[a].resize(capacity);
            velocity[a].resize(capacity);
            animated[a].resize(capacity);
        }
        for (std::vector<float>* v : {&age, &invLifetime, &startSize, &size, &rotation})
            v->resize(capacity);
        seed.resize(capacity);
        startColor.resize(capacity);
        for (uint32_t k = 0; k < 4; ++k)
            streams[k].SetSeed(1u + 367u * k);
    }
    void Remove(size_t i)
    {
        const size_t last = --count;
        for (int a = 0; a < 3; ++a)
        {
            position[a][i] = position[a][last];
            velocity[a][i] = velocity[a][last];
            animated[a][i] = animated[a][last];
        }
        for (std::vector<float>* v : {&age, &invLifetime, &startSize, &size, &rotation})
            (*v)[i] = (*v)[last];
        seed[i] = seed[last];
        startColor[i] = startColor[last];
    }
};

void PlainFrame(PlainSystem& s, float rate, const particle_floor::GradientNoise3D& noise, const ParticleGeometryParams& params,
                std::vector<uint32_t>& colors, std::vector<ParticleSortPair>& pairs, uint8_t* vertices)
{
    // Ageing, death and motion with the animated velocity cleared.
    for (size_t i = 0; i < s.count;)
    {
        s.age[i] += kStep * 100.0f * s.invLifetime[i];
        if (s.age[i] >= 100.0f)
        {
            s.Remove(i);
            continue;
        }
        for (int a = 0; a < 3; ++a)
            s.animated[a][i] = 0.0f;
        ++i;
    }
    // New particles: the same draws from the four streams, lane k of each block from stream k.
    s.accumulator += rate * kStep;
    const size_t born = size_t(s.accumulator);
    s.accumulator -= float(born);
    const size_t from = s.count;
    s.count += born;
    for (size_t i = from; i < s.count; ++i)
    {
        RandomGenerator& g = s.streams[(i - from) & 3];
        s.seed[i] = g.NextUInt();
        for (int a = 0; a < 3; ++a)
        {
            s.position[a][i] = 0.0f;
            s.velocity[a][i] = a == 2 ? 1.0f : 0.0f;
            s.animated[a][i] = 0.0f;
        }
        s.age[i] = 0.0f;
        g.NextUInt();
        s.invLifetime[i] = 1.0f / std::max(kLifetime, 0.00001f);
        g.NextUInt();
        s.startSize[i] = kSize;
        const float sign = SeedRandom01(s.seed[i], InitialModule::kRotationDirectionSalt) > 0.0f ? 1.0f : -1.0f;
        g.NextUInt();
        s.rotation[i] = 0.0f * sign;
        g.NextUInt();
        s.startColor[i] = 0xFFFFFFFFu;
    }
    // Noise: three samples per particle turned into a velocity, then the motion and the size.
    const float damping = 1.0f / kFrequency;
    for (size_t i = 0; i < s.count; ++i)
    {
        const float x = s.position[0][i], y = s.position[1][i], z = s.position[2][i], x2 = x + 100.0f;
        float a0, a1, b0, b1, c0, c1;
        noise.Sample(z, y, x, kFrequency, a0, a1);
        noise.Sample(x2, z, y, kFrequency, b0, b1);
        noise.Sample(y, x2, z, kFrequency, c0, c1);
        s.animated[0][i] += damping * (c0 - b1);
        s.animated[1][i] += damping * (a0 - c1);
        s.animated[2][i] += damping * (b0 - a1);
        for (int a = 0; a < 3; ++a)
            s.position[a][i] += (s.velocity[a][i] + s.animated[a][i]) * kStep;
        s.size[i] = s.startSize[i] * std::max(s.age[i] * 0.01f, 0.0f);
    }
    // Colour: the black-to-white table's 8-bit lerp times the start colour.
    for (size_t i = 0; i < s.count; ++i)
    {
        const float t = std::min(std::max(s.age[i] * 0.01f, 0.0f), 1.0f);
        const float scaled = t * 1.0f * 255.0f;
        const int32_t f = scaled < 255.0f ? int32_t(scaled) : 255;
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
        {
            const int32_t from8 = c == 3 ? 255 : 0, to8 = 255;
            const uint32_t g = uint32_t(from8 + (((to8 - from8) * f + 128) >> 8));
            const uint32_t x = ((s.startColor[i] >> (8 * c)) & 0xFFu) * g + 128u;
            out |= ((x + (x >> 8)) >> 8) << (8 * c);
        }
        colors[i] = out;
    }
    // The sort by distance from the camera, farthest first.
    for (size_t i = 0; i < s.count; ++i)
    {
        const float dx = s.position[0][i], dy = s.position[1][i], dz = s.position[2][i] + 20.0f;
        pairs[i] = {uint32_t(i), -(dx * dx + dy * dy + dz * dz)};
    }
    std::sort(pairs.begin(), pairs.begin() + long(s.count), [](const ParticleSortPair& a, const ParticleSortPair& b) {
        uint32_t x, y;
        std::memcpy(&x, &a.key, 4);
        std::memcpy(&y, &b.key, 4);
        return x > y;
    });
    // View billboards in the sorted order.
    const particle_floor::ViewFrame frame(params);
    for (size_t slot = 0; slot < s.count; ++slot)
    {
        const size_t i = pairs[slot].index;
        particle_floor::ViewBillboard(frame,
                                      Vector3f(s.position[0][i], s.position[1][i], s.position[2][i]),
                                      s.size[i],
                                      s.rotation[i],
                                      s.age[i],
                                      colors[i],
                                      vertices + 4 * 36 * slot);
    }
}

void BM_PlainParticleFrame(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const float rate = float(count) / kLifetime;
    PlainSystem s(2 * count + 4);
    const particle_floor::GradientNoise3D noise;
    const ParticleGeometryParams params = CameraParams();
    std::vector<uint32_t> colors(2 * count + 4);
    std::vector<ParticleSortPair> pairs(2 * count + 4);
    std::vector<uint8_t> vertices(4 * 36 * (2 * count + 4));
    for (int frame = 0; frame < kWarmUpFrames; ++frame)
        PlainFrame(s, rate, noise, params, colors, pairs, vertices.data());
    for (auto _ : state)
    {
        PlainFrame(s, rate, noise, params, colors, pairs, vertices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_PlainParticleFrame)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->UseRealTime();
}

// The engine's classes with the particle system's, the job system (the noise runs in its jobs),
// a time manager on the benchmark's clock; the world plays.
static void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterParticleSystemLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    InitializeJobSystem();
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    GetTimeManager().SetRealTimeSource(&BenchClock);
    GetTimeManager().SetMaximumParticleTimestep(0.03f);
    SetIsWorldPlaying(true);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
