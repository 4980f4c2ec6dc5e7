// One frame of 100,000 living particles with colour and size over lifetime, a force over lifetime
// and a velocity limit: the update body of one system on one thread and the frame's two steps
// over sixteen systems of 6,250 particles (all workers), each followed by the colour pass, against
// a plain C++ loop over a structure of arrays with the same formulas written out (gravity-free
// main step, constant force, magnitude limit with dampen, ageing, motion, the size ramp and the
// black-to-white colour ramp). Particles per second are reported.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kParticles = 100000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kDampen = 0.5f;
// Below the start speed of 5, so the limit already slows particles in the first frame.
constexpr float kLimit = 4.0f;

// Seconds on the benchmark's clock. Only the all-workers loop advances it, so a frame's length
// does not depend on how fast the machine runs.
double s_Now = 0.0;

double BenchClock()
{
    return s_Now;
}

// Keeps the particle count fixed: the rate is zero and a life lasts a million seconds, so none is
// born or dies while timing runs. Emission goes in chunks of at most 500; a system of 6,250 takes
// twelve full chunks and one of 250.
std::unique_ptr<ParticleSystem> NewSystem(size_t count)
{
    std::unique_ptr<ParticleSystem> system(VZ_NEW(ParticleSystem, kMemParticles)(kMemParticles));
    ParticleSystemModules& m = system->GetModules();
    m.initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0e6f);
    m.initial.m_StartSpeed.Reset(kMinMaxConstant, 5.0f);
    m.initial.m_MaxNumParticles = int32_t(count);
    m.emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    m.color.SetEnabled(true);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    m.color.m_Gradient.AcquireMaxGradient().SetColorKeys(keys, 2);
    m.size.SetEnabled(true);
    m.force.SetEnabled(true);
    m.force.m_Y.Reset(kMinMaxConstant, -10.0f);
    m.clampVelocity.SetEnabled(true);
    m.clampVelocity.m_Magnitude.Reset(kMinMaxConstant, kLimit);
    m.clampVelocity.m_Dampen = kDampen;
    // In chunks: the start values of one emission are written block by block over the rest of it.
    for (size_t emitted = 0; emitted < count; emitted += 500)
        EmitFromScript(*system, int32_t(std::min<size_t>(500, count - emitted)));
    system->GetState().playState = ParticleSystemState::kPlaying;
    return system;
}

// Needs room for at least GetCount() colours. The buffer is set back to white before each update,
// so one frame's colours never feed the next.
void ColorPass(ParticleSystem& system, std::vector<ColorRGBA32>& colors)
{
    ParticleSystemParticles& p = system.GetParticles();
    for (size_t i = 0; i < p.GetCount(); ++i)
        colors[i] = ColorRGBA32(255, 255, 255, 255);
    system.GetModules().color.Update(p, colors.data());
}

void BM_LifetimeModulesOneThread(benchmark::State& state)
{
    std::unique_ptr<ParticleSystem> system = NewSystem(kParticles);
    std::vector<ColorRGBA32> colors(kParticles + 4);
    for (auto _ : state)
    {
        // The step is handed over directly, so this benchmark does not use the clock.
        ParticleSystemUpdateData data = MakeUpdateData(*system, kStep, 0);
        UpdateBody(data, 0);
        ColorPass(*system, colors);
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_LifetimeModulesOneThread)->UseRealTime();

void BM_LifetimeModulesAllWorkers(benchmark::State& state)
{
    // 100,000 / 16 is exactly 6,250, so a frame here covers as many particles as in the other two
    // benchmarks and the item count below holds.
    constexpr size_t kSystems = 16;
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    std::vector<std::vector<ColorRGBA32>> colors(kSystems, std::vector<ColorRGBA32>(kParticles / kSystems + 4));
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    for (size_t i = 0; i < kSystems; ++i)
    {
        systems.push_back(NewSystem(kParticles / kSystems));
        // The manager is given the system itself, not the unique_ptr. Growth of the vector moves
        // only the pointers, so the systems stay where they are.
        manager.Add(*systems.back());
    }
    for (auto _ : state)
    {
        // The clock must move before the time manager updates, and that before the systems begin,
        // or the frame would have no elapsed time.
        s_Now += kStep;
        GetTimeManager().Update();
        manager.BeginUpdateAll();
        // Ends the update step before the colour pass below reads the particles on this thread.
        manager.SyncAllSystems();
        for (size_t i = 0; i < kSystems; ++i)
            ColorPass(*systems[i], colors[i]);
        benchmark::ClobberMemory();
    }
    // Each system is taken out of the manager while it is still alive; the vector destroys them
    // when the function returns.
    for (auto& system : systems)
        manager.Remove(*system);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_LifetimeModulesAllWorkers)->UseRealTime();

struct PlainParticles
{
    std::vector<float> position[3], velocity[3], animated[3], age, invLifetime, startSize, size;
    std::vector<uint32_t> color;
};

void BM_PlainLifetimeModules(benchmark::State& state)
{
    PlainParticles p;
    for (int a = 0; a < 3; ++a)
    {
        p.position[a].assign(kParticles, 0.0f);
        p.velocity[a].assign(kParticles, a == 2 ? 5.0f : 0.0f);
        p.animated[a].assign(kParticles, 0.0f);
    }
    p.age.assign(kParticles, 0.0f);
    // One over the systems' lifetime of 1.0e6 seconds.
    p.invLifetime.assign(kParticles, 1.0e-6f);
    p.startSize.assign(kParticles, 1.0f);
    p.size.assign(kParticles, 0.0f);
    p.color.assign(kParticles, 0xFFFFFFFFu);
    // The share of the excess speed removed in one step, constant because the step is: 1 - 0.5^0.5
    // = 0.293. Two such steps leave 0.707 * 0.707 = 0.5 of the excess, so kDampen is the share
    // removed in 1/30 second.
    const float f = 1.0f - std::pow(1.0f - kDampen, 30.0f * kStep);
    for (auto _ : state)
    {
        const size_t count = p.age.size();
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p.animated[a][i] = 0.0f;
            p.velocity[1][i] += -10.0f * kStep;
            float u[3];
            // The limit applies to the total velocity, animated part included.
            for (int a = 0; a < 3; ++a)
                u[a] = p.velocity[a][i] + p.animated[a][i];
            const float s = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            // Speeds within the limit are left alone. First frame: u = (0, -0.167, 5), s = 5.003,
            // sNew = 5.003 - 0.293 * 1.003 = 4.709, so k = 0.941.
            const float sNew = s > kLimit ? s + f * (kLimit - s) : s;
            // A particle at rest would give 0 / 0, and the NaN would stay in its velocity for
            // good.
            const float k = s > 0.0f ? sNew / s : 0.0f;
            // The animated part is taken out again because the motion pass adds it back; leaving
            // it in would count it twice.
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] = u[a] * k - p.animated[a][i];
        }
        // Runs after the limit, so particles move with the velocity already slowed in this frame.
        for (size_t i = 0; i < count; ++i)
        {
            // A full life is 100, so a step adds 100 / 60 / 1.0e6 of a percent; the cap lies just
            // above 100.
            p.age[i] = std::min(p.age[i] + kStep * 100.0f * p.invLifetime[i], 100.00001f);
            for (int a = 0; a < 3; ++a)
                p.position[a][i] += (p.velocity[a][i] + p.animated[a][i]) * kStep;
        }
        // Size grows linearly with age: age 50 gives half the start size.
        for (size_t i = 0; i < count; ++i)
            p.size[i] = p.startSize[i] * std::max(p.age[i] * 0.01f, 0.0f);
        for (size_t i = 0; i < count; ++i)
        {
            // Truncates to 0 to 255: half a life gives 127.
            const uint32_t g = uint32_t(std::min(p.age[i] * 0.01f, 1.0f) * 255.0f);
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
            {
                // Multiplies two bytes and divides by 255 with rounding, without a division. For
                // 255 * 127, x is 32513 and the result 127; for 255 * 255, x is 65153 and the
                // result 255. Alpha, channel 3, uses the factor 255 and so keeps its value.
                const uint32_t x = ((0xFFFFFFFFu >> (8 * c)) & 0xFFu) * (c == 3 ? 255u : g) + 128u;
                out |= ((x + (x >> 8)) >> 8) << (8 * c);
            }
            p.color[i] = out;
        }
        benchmark::DoNotOptimize(p.position[1].data());
        benchmark::DoNotOptimize(p.color.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainLifetimeModules)->UseRealTime();
}

// The engine's classes with the particle system's (its manager), the job system, a time manager
// on the benchmark's clock whose maximum particle step takes a 1/60 frame in one step; the world plays.
static void SetUp()
{
    // Order matters: the libraries are registered before the classes, and the classes before
    // Produce creates a time manager from its type. The manager must be in its slot before
    // GetTimeManager is used below.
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
