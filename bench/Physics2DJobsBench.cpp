// The 2D engine's step on jobs against its serial step, on the tumbler (2,000 small bodies in a
// turning kinematic box, every tenth continuous) and the 100 small pyramids of Physics2DWorldBench:
// milliseconds per step with 0 (the serial step) and 1 to 7 job workers, with consistency sorting.
// Counters: the allocations per step once the scene runs (the pyramids settled and asleep, the
// tumbler after its first second), and, for the whole sweep, whether the job step gives the serial
// step's pose and contact-order hashes on the four standard scenes over 120 steps.
#include <benchmark/benchmark.h>
#include <memory>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Jobs/b2JobSceneSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "bench/BenchMain.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

void Step(b2PhysicsWorld& world)
{
    world.StepWorld(8, 3, kStep);
}

// The job options for a run: serial for 0 workers, else jobs with consistency sorting.
void UseWorkers(int64_t workers)
{
    b2GetTuningValues().m_JobOptions.useMultithreading = workers > 0;
    b2GetTuningValues().m_JobOptions.useConsistencySorting = true;
}

int CountAllocations(b2PhysicsWorld& world, int32_t steps)
{
    allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kEveryThread);
    for (int32_t i = 0; i < steps; ++i)
        Step(world);
    return counter.Calls();
}

// One tumbler per worker count, past its first second, kept across the repetitions so that each
// runs on from the last instead of building and settling the scene again: the tumbler turns at a
// steady rate, so every repetition measures the same kind of step.
// Slot 8 holds the all-discrete tumbler.
b2PhysicsWorld& RunningTumbler(int64_t slot)
{
    static std::unique_ptr<b2PhysicsWorld> worlds[9];
    std::unique_ptr<b2PhysicsWorld>& world = worlds[slot];
    if (world == nullptr)
    {
        world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        b2_scenes::Build(*world, slot == 8 ? b2_scenes::Scene::kDiscreteTumbler : b2_scenes::Scene::kTumbler);
        for (int32_t i = 0; i < 60; ++i)
            Step(*world);
    }
    return *world;
}

void Tumbler(benchmark::State& state)
{
    b2_scenes::ScopedWorkers workers(int32_t(state.range(0)));
    UseWorkers(state.range(0));
    b2PhysicsWorld& world = RunningTumbler(state.range(0));
    for (auto _ : state)
        Step(world);
    state.counters["allocations_per_step"] = double(CountAllocations(world, 10)) / 10.0;
    b2GetTuningValues() = b2TuningValues();
}
BENCHMARK(Tumbler)->DenseRange(0, 7)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tumbler with no continuous body, serial.
void DiscreteTumbler(benchmark::State& state)
{
    UseWorkers(0);
    b2PhysicsWorld& world = RunningTumbler(8);
    for (auto _ : state)
        Step(world);
    b2GetTuningValues() = b2TuningValues();
}
BENCHMARK(DiscreteTumbler)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene of Physics2DWorldBench's SmallPyramids100: 100 pyramids of base 4 on one ground.
void BuildSmallPyramids(b2PhysicsWorld& world)
{
    b2RigidBody* ground = world.AddBody(b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)));
    b2_test::Attach(world, *ground, b2_test::MakeBox(500.0f, 0.5f, 0.01f));
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    for (int32_t p = 0; p < 100; ++p)
    {
        const float centre = -495.0f + 10.0f * float(p);
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t i = 0; i < 4 - row; ++i)
            {
                const float x = centre + (float(i) - 0.5f * float(4 - row - 1)) * 1.05f;
                b2RigidBody* body = world.AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, 0.52f + 1.02f * float(row))));
                b2_test::Attach(world, *body, box, b2_test::AttachmentOptions{1.0f, 0.6f});
            }
    }
}

// The first second of a fresh scene, per step, as Physics2DWorldBench measures it.
void SmallPyramids100(benchmark::State& state)
{
    b2_scenes::ScopedWorkers workers(int32_t(state.range(0)));
    UseWorkers(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        BuildSmallPyramids(*world);
        state.ResumeTiming();
        for (int32_t i = 0; i < 60; ++i)
            Step(*world);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 60);
    // Settled and asleep, the steady state: counted once per worker count.
    static double allocations[8] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    if (allocations[state.range(0)] < 0.0)
    {
        b2PhysicsWorld settled(b2Vector(0.0f, -10.0f));
        BuildSmallPyramids(settled);
        for (int32_t i = 0; i < 600; ++i)
            Step(settled);
        allocations[state.range(0)] = double(CountAllocations(settled, 60)) / 60.0;
    }
    state.counters["allocations_per_step"] = allocations[state.range(0)];
    b2GetTuningValues() = b2TuningValues();
}
BENCHMARK(SmallPyramids100)->DenseRange(0, 7)->MinTime(0.1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int32_t kHashSteps = 120;

uint64_t RunHash(b2_scenes::Scene scene)
{
    b2PhysicsWorld world(b2Vector(0.0f, -10.0f));
    b2_scenes::Build(world, scene);
    uint64_t hash = 0;
    for (int32_t i = 0; i < kHashSteps; ++i)
    {
        Step(world);
        b2_scenes::Mix(hash, b2_scenes::PoseHash(world));
        b2_scenes::Mix(hash, b2_scenes::ContactOrderHash(world));
    }
    return hash;
}

// Whether 120 steps of the four standard scenes on jobs give the serial hashes (1) or not (0):
// the serial hashes are made once, and each worker count is checked once, whatever the
// repetitions (the result does not vary).
void JobStepMatchesSerial(benchmark::State& state)
{
    const b2_scenes::Scene scenes[] = {
        b2_scenes::Scene::kPyramid, b2_scenes::Scene::kPyramids, b2_scenes::Scene::kTumbler, b2_scenes::Scene::kFastBodyThroughWalls};
    static uint64_t serial[4];
    static bool hashed = false;
    UseWorkers(0);
    for (int32_t i = 0; !hashed && i < 4; ++i)
        serial[i] = RunHash(scenes[i]);
    hashed = true;
    b2_scenes::ScopedWorkers workers(int32_t(state.range(0)));
    UseWorkers(1);
    bool equal = true;
    for (auto _ : state)
        for (int32_t i = 0; i < 4; ++i)
            equal = RunHash(scenes[i]) == serial[i] && equal;
    state.counters["matches_serial"] = equal ? 1.0 : 0.0;
    b2GetTuningValues() = b2TuningValues();
}
BENCHMARK(JobStepMatchesSerial)->DenseRange(0, 7)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
