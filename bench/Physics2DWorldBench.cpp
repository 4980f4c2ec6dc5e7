// The 2D engine's world step on the standard scenes: a pyramid of base 20 (210 boxes), 100 small
// pyramids of base 4, 10,000 sleeping boxes (the cost floor of a step), and a fast small circle
// fired through thin walls (continuous collision); 8 velocity and 3 position iterations at 60
// steps per second; and the first step of a pile of 1,000 unit boxes at one point, where every two
// boxes touch. The peer, Debian's Chipmunk2D, steps the same scenes in its own executable
// (Chipmunk2DWorldBench). Also the pyramid with warm starting against without: milliseconds per
// step and steps until it sleeps.
#include <benchmark/benchmark.h>
#include <memory>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "bench/BenchMain.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kVelocityIterations = 8;
constexpr int32_t kPositionIterations = 3;
constexpr int32_t kStepsPerRun = 60;

std::unique_ptr<b2PhysicsWorld> MakeWorld()
{
    return std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
}

void AddGround(b2PhysicsWorld& world, float halfWidth)
{
    b2RigidBody* ground = world.AddBody(b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)));
    b2_test::Attach(world, *ground, b2_test::MakeBox(halfWidth, 0.5f, 0.01f));
}

// Unit boxes in rows, each row centred over the one below, standing on y = 0 at x = centre.
void AddPyramid(b2PhysicsWorld& world, int32_t base, float centre)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    for (int32_t row = 0; row < base; ++row)
        for (int32_t i = 0; i < base - row; ++i)
        {
            const float x = centre + (float(i) - 0.5f * float(base - row - 1)) * 1.05f;
            b2RigidBody* body = world.AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, 0.52f + 1.02f * float(row))));
            b2_test::Attach(world, *body, box, b2_test::AttachmentOptions{1.0f, 0.6f});
        }
}

void Step(b2PhysicsWorld& world)
{
    world.StepWorld(kVelocityIterations, kPositionIterations, kStep);
}

// The first second of a fresh scene, per step.
template<typename Build>
void RunFresh(benchmark::State& state, Build build)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
        build(*world);
        state.ResumeTiming();
        for (int32_t i = 0; i < kStepsPerRun; ++i)
            Step(*world);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerRun);
}

void Pyramid20(benchmark::State& state)
{
    RunFresh(state, [](b2PhysicsWorld& world) {
        AddGround(world, 40.0f);
        AddPyramid(world, 20, 0.0f);
    });
}
BENCHMARK(Pyramid20)->Unit(benchmark::kMillisecond);

void SmallPyramids100(benchmark::State& state)
{
    RunFresh(state, [](b2PhysicsWorld& world) {
        AddGround(world, 500.0f);
        for (int32_t i = 0; i < 100; ++i)
            AddPyramid(world, 4, -495.0f + 10.0f * float(i));
    });
}
BENCHMARK(SmallPyramids100)->Unit(benchmark::kMillisecond);

void SleepingBodies10000(benchmark::State& state)
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
    AddGround(*world, 7600.0f);
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    for (int32_t i = 0; i < 10000; ++i)
    {
        const float x = -7500.0f + 1.5f * float(i);
        b2RigidBody* body = world->AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, 0.505f)));
        b2_test::Attach(*world, *body, box, b2_test::AttachmentOptions{1.0f, 0.6f});
    }
    for (int32_t i = 0; i < 600; ++i)
        Step(*world);
    int32_t awake = 0;
    for (const b2RigidBody* body : world->m_MovingBodies)
        awake += body->IsAwake() ? 1 : 0;
    for (auto _ : state)
        Step(*world);
    state.counters["awake"] = double(awake);
}
BENCHMARK(SleepingBodies10000)->Unit(benchmark::kMillisecond);

void BulletThroughWalls(benchmark::State& state)
{
    std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
    world->m_Gravity = b2Vector(0.0f, 0.0f);
    for (int32_t i = 0; i < 10; ++i)
    {
        b2RigidBody* wall = world->AddBody(b2_test::Setup(b2RigidBody::kStatic, b2Vector(2.0f + 2.0f * float(i), 0.0f)));
        b2EdgeShape edge;
        edge.Set(b2Vector(0.0f, -2.0f), b2Vector(0.0f, 2.0f));
        b2_test::Attach(*world, *wall, edge);
    }
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    setup.m_Continuous = true;
    b2RigidBody* bullet = world->AddBody(setup);
    b2CircleShape circle;
    circle.m_Radius = 0.05f;
    b2_test::Attach(*world, *bullet, circle);
    int64_t events = 0;
    for (auto _ : state)
    {
        bullet->SetPose(b2Vector(0.0f, 0.0f), 0.0f);
        bullet->m_LinearVelocity = b2Vector(1000.0f, 0.0f);
        bullet->Wake();
        Step(*world);
        events += world->m_ContinuousEventCount;
    }
    state.counters["events_per_step"] = double(events) / double(state.iterations());
}
BENCHMARK(BulletThroughWalls)->Unit(benchmark::kMicrosecond);

// The first step of 1,000 unit boxes at one point (every two of them touch), each run on a fresh
// pile. Counters: the touching pairs after the step and the bytes of the 2D engine's memory label
// the step left allocated per touching pair.
void Pile1000(benchmark::State& state)
{
    const BaseAllocator& allocator = *GetMemoryManager().GetAllocator(kMemPhysics2D);
    int64_t touching = 0;
    int64_t keptBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
        const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
        for (int32_t i = 0; i < 1000; ++i)
        {
            b2RigidBody* body = world->AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f)));
            b2_test::Attach(*world, *body, box, b2_test::AttachmentOptions{1.0f, 0.6f});
        }
        const size_t before = allocator.GetAllocatedMemorySize();
        state.ResumeTiming();
        Step(*world);
        state.PauseTiming();
        keptBytes = int64_t(allocator.GetAllocatedMemorySize()) - int64_t(before);
        touching = 0;
        for (const b2Contact* contact = world->m_Registry.m_ContactList; contact != nullptr; contact = contact->m_Next)
            touching += contact->IsTouching() ? 1 : 0;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["touching_pairs"] = double(touching);
    state.counters["kept_bytes_per_pair"] = touching > 0 ? double(keptBytes) / double(touching) : 0.0;
}
BENCHMARK(Pile1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pyramid with and without warm starting: per step over its first second, and the steps
// until every box sleeps (capped at 1,200).
void PyramidWarmStarting(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    int64_t settleSteps = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2PhysicsWorld> world = MakeWorld();
        world->m_WarmStarting = warm;
        AddGround(*world, 40.0f);
        AddPyramid(*world, 20, 0.0f);
        state.ResumeTiming();
        for (int32_t i = 0; i < kStepsPerRun; ++i)
            Step(*world);
        state.PauseTiming();
        int32_t steps = kStepsPerRun;
        bool awake = true;
        while (awake && steps < 1200)
        {
            Step(*world);
            ++steps;
            awake = false;
            for (const b2RigidBody* body : world->m_MovingBodies)
                awake = awake || body->IsAwake();
        }
        settleSteps += steps;
        ++runs;
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerRun);
    state.counters["steps_to_settle"] = double(settleSteps) / double(runs);
}
BENCHMARK(PyramidWarmStarting)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
