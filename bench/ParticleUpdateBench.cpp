// One frame of 100,000 living particles (main module with gravity, no shape): the update body of
// one system on one thread, and the frame's two steps over sixteen systems of 6,250 particles each
// (one update job per system, on all workers), against a plain C++ loop over the same structure of
// arrays with the same step written out (gravity, animated velocity cleared, ageing, motion, the
// death test). Particles per second are reported.
#include <algorithm>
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
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kParticles = 100000;
constexpr float kStep = 1.0f / 60.0f;

double s_Now = 0.0;

double BenchClock()
{
    return s_Now;
}

// A system holding count particles that live far longer than the benchmark runs.
std::unique_ptr<ParticleSystem> NewSystem(size_t count)
{
    std::unique_ptr<ParticleSystem> system(VZ_NEW(ParticleSystem, kMemParticles)(kMemParticles));
    InitialModule& main = system->GetModules().initial;
    main.m_StartLifetime.Reset(kMinMaxConstant, 1.0e6f);
    main.m_GravityModifier.Reset(kMinMaxConstant, 1.0f);
    main.m_MaxNumParticles = int32_t(count);
    system->GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    system->GetSettings().m_MoveWithTransform = 1;
    EmitFromScript(*system, int32_t(count));
    system->GetState().playState = ParticleSystemState::kPlaying;
    return system;
}

void BM_ParticleUpdateOneThread(benchmark::State& state)
{
    std::unique_ptr<ParticleSystem> system = NewSystem(kParticles);
    for (auto _ : state)
    {
        ParticleSystemUpdateData data = MakeUpdateData(*system, kStep, 0);
        UpdateBody(data, 0);
        benchmark::DoNotOptimize(system->GetParticles().m_Position[1].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ParticleUpdateOneThread)->UseRealTime();

void BM_ParticleUpdateAllWorkers(benchmark::State& state)
{
    constexpr size_t kSystems = 16;
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    for (size_t i = 0; i < kSystems; ++i)
    {
        systems.push_back(NewSystem(kParticles / kSystems));
        manager.Add(*systems.back());
    }
    for (auto _ : state)
    {
        // A frame of 1/60 s on the time manager, whose delta the begin step hands to the jobs.
        s_Now += kStep;
        GetTimeManager().Update();
        manager.BeginUpdateAll();
        manager.SyncAllSystems();
        benchmark::ClobberMemory();
    }
    for (auto& system : systems)
        manager.Remove(*system);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ParticleUpdateAllWorkers)->UseRealTime();

struct PlainParticles
{
    std::vector<float> position[3], velocity[3], animated[3], age, invLifetime;
};

void BM_PlainUpdate(benchmark::State& state)
{
    PlainParticles p;
    for (int a = 0; a < 3; ++a)
    {
        p.position[a].assign(kParticles, 0.0f);
        p.velocity[a].assign(kParticles, a == 2 ? 5.0f : 0.0f);
        p.animated[a].assign(kParticles, 0.0f);
    }
    p.age.assign(kParticles, 0.0f);
    p.invLifetime.assign(kParticles, 1.0e-6f);
    const float gravity[3] = {0.0f, -9.81f, 0.0f};
    for (auto _ : state)
    {
        size_t count = p.age.size();
        for (size_t i = 0; i < count; ++i)
            for (int a = 0; a < 3; ++a)
            {
                p.velocity[a][i] += gravity[a] * kStep;
                p.animated[a][i] = 0.0f;
            }
        for (size_t i = 0; i < count; ++i)
        {
            p.age[i] = std::min(p.age[i] + kStep * 100.0f * p.invLifetime[i], 100.00001f);
            for (int a = 0; a < 3; ++a)
                p.position[a][i] += (p.velocity[a][i] + p.animated[a][i]) * kStep;
        }
        for (size_t i = count; i-- > 0;)
            if (p.age[i] > 100.0f)
                --count; // never taken: the particles outlive the run
        benchmark::DoNotOptimize(p.position[1].data());
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainUpdate)->UseRealTime();
}

// The engine's classes with the particle system's (its manager), the job system, a time manager
// on the benchmark's clock whose maximum particle step takes a 1/60 frame in one step; the world plays.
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
