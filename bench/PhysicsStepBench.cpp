// One 0.02 s step of 1,000 unit boxes resting on a static floor box (a 40 x 25 grid, 1.5 apart, so
// each box touches only the floor), in one run:
// - the physics kit (4 position and 1 velocity iterations, its defaults);
// - Bullet's discrete dynamics world (box shapes, the sequential-impulse solver with 5 iterations,
//   its defaults otherwise).
// Sleeping is off in both (a sleep threshold of 0, Bullet's deactivation disabled), so that every
// step finds the contacts and solves them. Both worlds settle for 100 steps before measuring; the
// set-up checks that every box rests on the floor in both. Counter: the time per box.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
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

float GridX(int i)
{
    return float(i % kColumns) * 1.5f - 30.0f;
}
float GridZ(int i)
{
    return float(i / kColumns) * 1.5f - 18.0f;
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
    KitWorld()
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
        for (int i = 0; i < kBoxes; ++i)
        {
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(GridX(i), 0.5f, GridZ(i))));
            box->attachShape(*physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *material));
            box->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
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
    bool Resting() const
    {
        for (physx::PxRigidDynamic* box : boxes)
            if (std::abs(box->getGlobalPose().p.y - 0.5f) > 0.01f || box->isSleeping())
                return false;
        return true;
    }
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
    BulletWorld()
        : dispatcher(&configuration)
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
        for (int i = 0; i < kBoxes; ++i)
        {
            states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(GridX(i), 0.5f, GridZ(i)))));
            btRigidBody::btRigidBodyConstructionInfo info(1, states.back().get(), &boxShape, inertia);
            info.m_friction = 0.5f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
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
    bool Resting() const
    {
        for (const auto& body : bodies)
            if (std::abs(body->getWorldTransform().getOrigin().y() - 0.5f) > 0.05f || !body->isActive())
                return false;
        return true;
    }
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

template<typename World>
void StepRestingBoxes(benchmark::State& state)
{
    World world;
    for (int i = 0; i < kSettleSteps; ++i)
        world.Step();
    if (!world.Resting())
    {
        state.SkipWithError("the boxes do not rest on the floor");
        return;
    }
    for (auto _ : state)
        world.Step();
    if (!world.Resting())
        state.SkipWithError("the boxes left the floor while measured");
    state.counters["per box"] = benchmark::Counter(double(state.iterations()) * kBoxes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PhysicsStep_Kit(benchmark::State& state)
{
    StepRestingBoxes<KitWorld>(state);
}
void PhysicsStep_BulletDiscreteWorld(benchmark::State& state)
{
    StepRestingBoxes<BulletWorld>(state);
}
BENCHMARK(PhysicsStep_Kit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStep_BulletDiscreteWorld)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
