// The peer of Physics2DWorldBench: Debian's Chipmunk2D (libchipmunk-dev) stepping the same
// standard scenes through its public interface, in an executable of its own that links nothing
// of the engine: a pyramid of base 20, 100 small pyramids of base 4, 10,000 sleeping boxes, a
// fast small circle fired through thin walls, the all-discrete tumbler of Physics2DJobsBench, and
// the first step of 1,000 unit boxes at one point; 8 iterations at 60 steps per second, the same
// gravity, friction and sleep time.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
constexpr double kStep = 1.0 / 60.0;
constexpr int kIterations = 8;
constexpr int kStepsPerRun = 60;

struct Space
{
    cpSpace* space = cpSpaceNew();
    std::vector<cpBody*> bodies;
    std::vector<cpShape*> shapes;

    Space()
    {
        cpSpaceSetIterations(space, kIterations);
        cpSpaceSetGravity(space, cpv(0.0, -10.0));
        cpSpaceSetSleepTimeThreshold(space, 0.5);
        cpSpaceSetIdleSpeedThreshold(space, 0.01);
        cpSpaceSetCollisionSlop(space, 0.005);
    }
    ~Space()
    {
        for (cpShape* shape : shapes)
        {
            cpSpaceRemoveShape(space, shape);
            cpShapeFree(shape);
        }
        for (cpBody* body : bodies)
        {
            cpSpaceRemoveBody(space, body);
            cpBodyFree(body);
        }
        cpSpaceFree(space);
    }
    void AddShape(cpShape* shape, double friction)
    {
        cpShapeSetFriction(shape, friction);
        cpSpaceAddShape(space, shape);
        shapes.push_back(shape);
    }
    void Ground(double halfWidth)
    {
        cpBody* ground = cpSpaceGetStaticBody(space);
        AddShape(cpSegmentShapeNew(ground, cpv(-halfWidth, 0.0), cpv(halfWidth, 0.0), 0.01), 0.6);
    }
    cpBody* Box(double x, double y)
    {
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(1.0, cpMomentForBox(1.0, 1.0, 1.0)));
        bodies.push_back(body);
        cpBodySetPosition(body, cpv(x, y));
        AddShape(cpBoxShapeNew(body, 1.0, 1.0, 0.01), 0.6);
        return body;
    }
    void Pyramid(int base, double centre)
    {
        for (int row = 0; row < base; ++row)
            for (int i = 0; i < base - row; ++i)
                Box(centre + (double(i) - 0.5 * double(base - row - 1)) * 1.05, 0.52 + 1.02 * double(row));
    }
    void Step() { cpSpaceStep(space, kStep); }
};

template<typename Build>
void RunFresh(benchmark::State& state, Build build)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto space = std::make_unique<Space>();
        build(*space);
        state.ResumeTiming();
        for (int i = 0; i < kStepsPerRun; ++i)
            space->Step();
        state.PauseTiming();
        space.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerRun);
}

void Pyramid20(benchmark::State& state)
{
    RunFresh(state, [](Space& space) {
        space.Ground(40.0);
        space.Pyramid(20, 0.0);
    });
}
BENCHMARK(Pyramid20)->Unit(benchmark::kMillisecond);

void SmallPyramids100(benchmark::State& state)
{
    RunFresh(state, [](Space& space) {
        space.Ground(500.0);
        for (int i = 0; i < 100; ++i)
            space.Pyramid(4, -495.0 + 10.0 * double(i));
    });
}
BENCHMARK(SmallPyramids100)->Unit(benchmark::kMillisecond);

void SleepingBodies10000(benchmark::State& state)
{
    Space space;
    space.Ground(7600.0);
    for (int i = 0; i < 10000; ++i)
        space.Box(-7500.0 + 1.5 * double(i), 0.505);
    for (int i = 0; i < 600; ++i)
        space.Step();
    int awake = 0;
    for (cpBody* body : space.bodies)
        awake += cpBodyIsSleeping(body) ? 0 : 1;
    for (auto _ : state)
        space.Step();
    state.counters["awake"] = double(awake);
}
BENCHMARK(SleepingBodies10000)->Unit(benchmark::kMillisecond);

// The tumbler of Physics2DJobsBench's DiscreteTumbler: a kinematic box of four walls turning
// slowly about (0, 10), 2,000 small boxes and circles inside (every body discrete), per step after
// its first second; one tumbler runs on across the repetitions, as there.
void Tumbler(benchmark::State& state)
{
    static std::unique_ptr<Space> space;
    if (space == nullptr)
    {
        space = std::make_unique<Space>();
        cpBody* drum = cpSpaceAddBody(space->space, cpBodyNewKinematic());
        space->bodies.push_back(drum);
        cpBodySetPosition(drum, cpv(0.0, 10.0));
        cpBodySetAngularVelocity(drum, 0.05 * 3.14159265);
        for (const cpBB& wall :
             {cpBBNew(9.5, -10.0, 10.5, 10.0), cpBBNew(-10.5, -10.0, -9.5, 10.0), cpBBNew(-10.0, 9.5, 10.0, 10.5), cpBBNew(-10.0, -10.5, 10.0, -9.5)})
            space->AddShape(cpBoxShapeNew2(drum, wall, 0.01), 0.6);
        for (int i = 0; i < 2000; ++i)
        {
            const bool box = i % 2 == 0;
            const double mass = box ? 0.0625 : 3.14159265 * 0.125 * 0.125;
            const double moment = box ? cpMomentForBox(mass, 0.25, 0.25) : cpMomentForCircle(mass, 0.0, 0.125, cpvzero);
            cpBody* body = cpSpaceAddBody(space->space, cpBodyNew(mass, moment));
            space->bodies.push_back(body);
            cpBodySetPosition(body, cpv(-8.6 + 0.4 * double(i % 44), 1.4 + 0.37 * double(i / 44)));
            space->AddShape(box ? cpBoxShapeNew(body, 0.25, 0.25, 0.01) : cpCircleShapeNew(body, 0.125, cpvzero), 0.6);
        }
        for (int i = 0; i < 60; ++i)
            space->Step();
    }
    for (auto _ : state)
        space->Step();
}
BENCHMARK(Tumbler)->Iterations(20)->Unit(benchmark::kMillisecond);

// The first step of 1,000 unit boxes at one point, each run on a fresh space. Counters: the
// touching pairs after the step (arbiters with contact points) and the heap bytes the step left
// allocated per touching pair.
void Pile1000(benchmark::State& state)
{
    int64_t touching = 0;
    int64_t keptBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto space = std::make_unique<Space>();
        for (int i = 0; i < 1000; ++i)
            space->Box(0.0, 0.0);
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        space->Step();
        state.PauseTiming();
        keptBytes = int64_t(mallinfo2().uordblks) - int64_t(before);
        touching = 0;
        for (cpBody* body : space->bodies)
            cpBodyEachArbiter(
                body,
                [](cpBody*, cpArbiter* arbiter, void* count) { *static_cast<int64_t*>(count) += cpArbiterGetCount(arbiter) > 0 ? 1 : 0; },
                &touching);
        // Each arbiter is visited from both of its bodies.
        touching /= 2;
        space.reset();
        state.ResumeTiming();
    }
    state.counters["touching_pairs"] = double(touching);
    state.counters["kept_bytes_per_pair"] = touching > 0 ? double(keptBytes) / double(touching) : 0.0;
}
BENCHMARK(Pile1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BulletThroughWalls(benchmark::State& state)
{
    Space space;
    cpSpaceSetGravity(space.space, cpv(0.0, 0.0));
    cpBody* walls = cpSpaceGetStaticBody(space.space);
    for (int i = 0; i < 10; ++i)
    {
        const double x = 2.0 + 2.0 * double(i);
        space.AddShape(cpSegmentShapeNew(walls, cpv(x, -2.0), cpv(x, 2.0), 0.01), 0.2);
    }
    cpBody* bullet = cpSpaceAddBody(space.space, cpBodyNew(1.0, cpMomentForCircle(1.0, 0.0, 0.05, cpvzero)));
    space.bodies.push_back(bullet);
    space.AddShape(cpCircleShapeNew(bullet, 0.05, cpvzero), 0.2);
    for (auto _ : state)
    {
        cpBodySetPosition(bullet, cpv(0.0, 0.0));
        cpBodySetVelocity(bullet, cpv(1000.0, 0.0));
        space.Step();
    }
}
BENCHMARK(BulletThroughWalls)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
