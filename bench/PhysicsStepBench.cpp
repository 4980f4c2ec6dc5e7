// Steps of the physics kit against Bullet's discrete dynamics world on the same boxes, in one run:
// - one 0.02 s step of 1,000 unit boxes resting on a static floor box (a 40 x 25 grid, 1.5 apart,
//   so each box touches only the floor);
// - one step of 100 unit boxes in 20 stacks of 5;
// - the first 3 s (150 steps) of 1,000 unit boxes dropped in 10 layers of 10 x 10, each layer
//   shifted and turned from the one below, so that they land on each other and tumble.
// The kit runs 4 position and 1 velocity iterations (its defaults), Bullet the sequential-impulse
// solver with 5 iterations (its defaults otherwise). For the single steps sleeping is off in both
// (a sleep threshold of 0, Bullet's deactivation disabled), so that every step finds the contacts
// and solves them; both worlds settle for 100 steps before measuring and the set-up checks that
// every box rests where it was put (the stacks may sink a little). The falling boxes sleep as each engine's defaults say, and the
// run checks that all of them came down and none passed through the floor. Counter: the time per
// box (per box and step for the falling boxes).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace
{
constexpr int kColumns = 40, kRows = 25, kBoxes = kColumns * kRows;
constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 100;
constexpr int kFallSteps = 150;

// A box's start: its centre and its turn about the vertical axis.
struct Start
{
    float x, y, z, turn;
};

std::vector<Start> RestingBoxes()
{
    std::vector<Start> starts;
    for (int i = 0; i < kBoxes; ++i)
        starts.push_back({float(i % kColumns) * 1.5f - 30.0f, 0.5f, float(i / kColumns) * 1.5f - 18.0f, 0.0f});
    return starts;
}

// Twenty stacks of five, 3 apart, each box resting on the one below.
std::vector<Start> StackedBoxes()
{
    std::vector<Start> starts;
    for (int stack = 0; stack < 20; ++stack)
        for (int level = 0; level < 5; ++level)
            starts.push_back({float(stack % 10) * 3.0f - 13.5f, 0.5f + float(level), float(stack / 10) * 3.0f, 0.0f});
    return starts;
}

// Ten layers of 10 x 10 boxes 1.2 apart, 2 m between layers from 1 m up; each layer is shifted by
// a third of a box and turned a little from the one below.
std::vector<Start> FallingBoxes()
{
    std::vector<Start> starts;
    for (int layer = 0; layer < 10; ++layer)
        for (int i = 0; i < 100; ++i)
        {
            const float shift = (layer % 3) * 0.33f;
            starts.push_back(
                {float(i % 10) * 1.2f - 5.4f + shift, 1.0f + 2.0f * float(layer), float(i / 10) * 1.2f - 5.4f + shift, 0.1f * float(layer)});
        }
    return starts;
}

struct Allocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void deallocate(void* ptr) override { std::free(ptr); }
};
struct Errors : physx::PxErrorCallback
{
    void reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) override { std::fprintf(stderr, "kit: %s\n", message); }
};

struct KitWorld
{
    KitWorld(const std::vector<Start>& boxStarts, bool sleeping)
        : starts(boxStarts)
    {
        using namespace physx;
        foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        scene = physics->createScene(desc);
        floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        floor->attachShape(*physics->createShape(PxBoxGeometry(PxVec3(50, 0.5f, 50)), *material));
        scene->addActor(*floor);
        for (const Start& start : boxStarts)
        {
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(start.x, start.y, start.z), PxQuat(start.turn, PxVec3(0, 1, 0))));
            box->attachShape(*physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *material));
            box->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
            if (!sleeping)
                box->setSleepThreshold(0);
            scene->addActor(*box);
            boxes.push_back(box);
        }
    }
    ~KitWorld()
    {
        scene->release();
        for (physx::PxRigidDynamic* box : boxes)
            box->release();
        floor->release();
        physics->release();
        foundation->release();
    }
    void Step()
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    // Every box awake and within the tolerances of its start (across, and up or down).
    bool Resting(float across, float upDown) const
    {
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const physx::PxVec3 p = boxes[i]->getGlobalPose().p;
            if (std::abs(p.x - starts[i].x) > across || std::abs(p.y - starts[i].y) > upDown || std::abs(p.z - starts[i].z) > across ||
                boxes[i]->isSleeping())
                return false;
        }
        return true;
    }
    // The lowest and highest box centre.
    void Heights(float& low, float& high) const
    {
        low = 1e30f, high = -1e30f;
        for (physx::PxRigidDynamic* box : boxes)
            low = std::min(low, box->getGlobalPose().p.y), high = std::max(high, box->getGlobalPose().p.y);
    }
    std::vector<Start> starts;
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation;
    physx::PxPhysics* physics;
    physx::PxMaterial* material;
    physx::PxScene* scene;
    physx::PxRigidStatic* floor;
    std::vector<physx::PxRigidDynamic*> boxes;
};

struct BulletWorld
{
    BulletWorld(const std::vector<Start>& boxStarts, bool sleeping)
        : starts(boxStarts)
        , dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
        , floorShape(btVector3(50, 0.5f, 50))
        , boxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 5;
        floorState = std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        floor = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, floorState.get(), &floorShape));
        world.addRigidBody(floor.get());
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        for (const Start& start : boxStarts)
        {
            states.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion(btVector3(0, 1, 0), start.turn), btVector3(start.x, start.y, start.z))));
            btRigidBody::btRigidBodyConstructionInfo info(1, states.back().get(), &boxShape, inertia);
            info.m_friction = 0.5f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            if (!sleeping)
                bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(floor.get());
    }
    void Step() { world.stepSimulation(kStep, 0); }
    bool Resting(float across, float upDown) const
    {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const btVector3& p = bodies[i]->getWorldTransform().getOrigin();
            if (std::abs(p.x() - starts[i].x) > across || std::abs(p.y() - starts[i].y) > upDown || std::abs(p.z() - starts[i].z) > across ||
                !bodies[i]->isActive())
                return false;
        }
        return true;
    }
    void Heights(float& low, float& high) const
    {
        low = 1e30f, high = -1e30f;
        for (const auto& body : bodies)
            low = std::min(low, float(body->getWorldTransform().getOrigin().y())),
            high = std::max(high, float(body->getWorldTransform().getOrigin().y()));
    }
    std::vector<Start> starts;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape floorShape, boxShape;
    std::unique_ptr<btDefaultMotionState> floorState;
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// One step of boxes resting where they start, after they settled: within 0.05 of it (a stack may
// sink by its contacts' depths; a toppled box moves across by half its size).
template<typename World>
void StepRestingBoxes(benchmark::State& state, const std::vector<Start>& starts, float sinking)
{
    World world(starts, false);
    for (int i = 0; i < kSettleSteps; ++i)
        world.Step();
    if (!world.Resting(0.05f, sinking))
    {
        state.SkipWithError("the boxes do not rest where they were put");
        return;
    }
    for (auto _ : state)
        world.Step();
    if (!world.Resting(0.05f, sinking))
        state.SkipWithError("the boxes moved while measured");
    state.counters["per box"] =
        benchmark::Counter(double(state.iterations()) * double(starts.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The first 3 s of the falling boxes, a new world each iteration (made outside the time).
template<typename World>
void StepFallingBoxes(benchmark::State& state)
{
    const std::vector<Start> starts = FallingBoxes();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<World> world = std::make_unique<World>(starts, true);
        state.ResumeTiming();
        for (int i = 0; i < kFallSteps; ++i)
            world->Step();
        state.PauseTiming();
        // down from as high as 19 m in 3 s onto the floor or on other boxes (ten high at most),
        // none through the floor
        float low = 0, high = 0;
        world->Heights(low, high);
        world.reset();
        if (!(low > 0.3f && high < 10.0f))
        {
            state.SkipWithError("the boxes did not come down onto the floor");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["per box and step"] = benchmark::Counter(double(state.iterations()) * double(starts.size()) * kFallSteps,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PhysicsStep_Kit(benchmark::State& state)
{
    StepRestingBoxes<KitWorld>(state, RestingBoxes(), 0.05f);
}
void PhysicsStep_BulletDiscreteWorld(benchmark::State& state)
{
    StepRestingBoxes<BulletWorld>(state, RestingBoxes(), 0.05f);
}
void PhysicsStacks_Kit(benchmark::State& state)
{
    StepRestingBoxes<KitWorld>(state, StackedBoxes(), 0.1f);
}
void PhysicsStacks_BulletDiscreteWorld(benchmark::State& state)
{
    StepRestingBoxes<BulletWorld>(state, StackedBoxes(), 0.1f);
}
void PhysicsFall_Kit(benchmark::State& state)
{
    StepFallingBoxes<KitWorld>(state);
}
void PhysicsFall_BulletDiscreteWorld(benchmark::State& state)
{
    StepFallingBoxes<BulletWorld>(state);
}
BENCHMARK(PhysicsStep_Kit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStep_BulletDiscreteWorld)->Unit(benchmark::kMicrosecond);
// 5 s of steps: the stacks stand that long in both
BENCHMARK(PhysicsStacks_Kit)->Iterations(250)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStacks_BulletDiscreteWorld)->Iterations(250)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsFall_Kit)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsFall_BulletDiscreteWorld)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
