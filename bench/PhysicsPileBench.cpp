// Time and memory of a pile: N unit boxes at one point (200 and 2,000), so that every two of them
// touch, stepped once (0.02 s, no gravity; only the step is timed) in one run by
// - the physics kit (its defaults, with room for every pair);
// - Bullet's discrete dynamics world (box shapes, its defaults otherwise);
// and 10^5 boxes by the kit with its default pair bound, which the pile passes many times over,
// beside 4 * 10^4 unit boxes by the 2D engine at its default bound (its first step, 8 velocity and
// 3 position iterations at 1/50 s).
// Every allocation of the process is counted (global new and delete, all of them defined here in
// place of the engine library's, the kit's allocator callback, Bullet's aligned allocator), so each
// world's figure holds its own containers as well (the 2D engine's memory comes from the engine's
// memory manager: its row has no byte counters).
// Counters: the touching pairs after the step, the peak bytes above those before the step per
// touching pair ("peak per pair") and the bytes the step left allocated per touching pair ("kept
// per pair").
// Settled piles, each beside Bullet's same scene: 500 unit bodies (5 layers of 10 x 10, 1.2 apart,
// each layer shifted and turned a little from the one below, from 1 m up, 2 m between layers)
// dropped onto a static floor 20 across, as cube hulls on a box floor, as boxes on a convex floor
// (a cube hull) and on a box floor; and 200 boxes of side 0.2 dropped from the same places (2
// layers), each coming to rest on the floor by itself, on a convex and on a box floor. Both engines
// keep every body awake (the kit's sleep threshold 0, Bullet's deactivation off) with the engine's
// settings (friction 0.6; the kit's contact offset 0.01, rest offset 0, 6 position and 1 velocity
// iterations; Bullet's 7 iterations, its margins and hull contacts as it makes them by default).
// The first 300 steps are not timed; steps 300 to 400 are, one an iteration. Counters: the
// allocations per step (every allocation of the process counted) and the bodies still over the
// floor.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "bench/BenchMain.h"

namespace
{
constexpr float kStep = 0.02f;

// Live bytes of the process and their peak, and the allocations made; each block carries its size
// in front of it.
std::atomic<size_t> s_Live{0}, s_Peak{0}, s_Allocations{0};
constexpr size_t kHeader = 16;

// The size and the header length sit in the 16 bytes before the block handed out.
struct Header
{
    size_t size, header;
};

[[gnu::noinline]] void* CountedAlloc(size_t size, size_t alignment = kHeader)
{
    const size_t header = alignment > kHeader ? alignment : kHeader;
    void* block = std::aligned_alloc(header, (size + header + header - 1) / header * header);
    if (block == nullptr)
        return nullptr;
    const uintptr_t user = reinterpret_cast<uintptr_t>(block) + header;
    const Header record{size, header};
    std::memcpy(reinterpret_cast<void*>(user - sizeof record), &record, sizeof record);
    s_Allocations.fetch_add(1);
    const size_t live = s_Live.fetch_add(size) + size;
    size_t peak = s_Peak.load();
    while (live > peak && !s_Peak.compare_exchange_weak(peak, live))
    {
    }
    return reinterpret_cast<void*>(user);
}

[[gnu::noinline]] void CountedFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    const uintptr_t user = reinterpret_cast<uintptr_t>(pointer);
    Header record;
    std::memcpy(&record, reinterpret_cast<const void*>(user - sizeof record), sizeof record);
    s_Live.fetch_sub(record.size);
    std::free(reinterpret_cast<void*>(user - record.header));
}

void* BulletAlloc(size_t size, int alignment)
{
    return CountedAlloc(size, size_t(alignment));
}

struct Allocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override { return CountedAlloc(size); }
    void deallocate(void* ptr) override { CountedFree(ptr); }
};
struct Errors : physx::PxErrorCallback
{
    void reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) override { std::fprintf(stderr, "kit: %s\n", message); }
};

struct KitPile
{
    static constexpr bool kBytesCounted = true;
    // roomForEveryPair: a pair bound past the pile's pairs; else the scene's default bound
    explicit KitPile(int count, bool roomForEveryPair = true)
    {
        using namespace physx;
        foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, 0, 0);
        // room for every pair of the pile (past the default bound for 2,000 boxes)
        if (roomForEveryPair)
            desc.maxNbPairs = std::max(desc.maxNbPairs, PxU32(size_t(count) * size_t(count - 1) / 2));
        scene = physics->createScene(desc);
        for (int i = 0; i < count; ++i)
        {
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
            box->attachShape(*physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *material));
            box->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
            scene->addActor(*box);
            boxes.push_back(box);
        }
    }
    ~KitPile()
    {
        scene->release();
        for (physx::PxRigidDynamic* box : boxes)
            box->release();
        physics->release();
        foundation->release();
    }
    void Step()
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    size_t TouchingPairs() const
    {
        physx::PxSimulationStatistics stats;
        scene->getSimulationStatistics(stats);
        return stats.nbActiveConstraints;
    }
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation;
    physx::PxPhysics* physics;
    physx::PxMaterial* material;
    physx::PxScene* scene;
    std::vector<physx::PxRigidDynamic*> boxes;
};

struct BulletPile
{
    static constexpr bool kBytesCounted = true;
    explicit BulletPile(int count)
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
        , boxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, 0, 0));
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < count; ++i)
        {
            states.push_back(std::make_unique<btDefaultMotionState>(btTransform::getIdentity()));
            bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, states.back().get(), &boxShape, inertia)));
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletPile()
    {
        // every pair dropped in one pass first: removing a body walks every pair left
        struct DropAll : btOverlapCallback
        {
            bool processOverlap(btBroadphasePair&) override { return true; }
        } dropAll;
        world.getPairCache()->processAllOverlappingPairs(&dropAll, &dispatcher);
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Step() { world.stepSimulation(kStep, 0); }
    size_t TouchingPairs()
    {
        size_t touching = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
        return touching;
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape boxShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// The 2D engine's pile: unit boxes at one point, no gravity, its default bound of contacts.
struct Pile2D
{
    static constexpr bool kBytesCounted = false;
    explicit Pile2D(int count)
        : world(b2Vector(0.0f, 0.0f))
    {
        const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
        for (int i = 0; i < count; ++i)
            b2_test::Attach(world, *world.AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f))), box);
    }
    void Step() { world.StepWorld(8, 3, kStep); }
    size_t TouchingPairs() const
    {
        size_t touching = 0;
        for (const b2Contact* contact = world.m_Registry.m_ContactList; contact != nullptr; contact = contact->m_Next)
            touching += contact->IsTouching() ? 1 : 0;
        return touching;
    }
    b2PhysicsWorld world;
};

template<typename Pile, typename... Options>
void StepPile(benchmark::State& state, size_t expected, Options... options)
{
    const int count = int(state.range(0));
    size_t pairs = 0, peak = 0, kept = 0;
    for (auto _ : state)
    {
        // only the step is timed
        state.PauseTiming();
        auto pile = std::make_unique<Pile>(count, options...);
        const size_t before = s_Live.load();
        s_Peak.store(before);
        state.ResumeTiming();
        pile->Step();
        state.PauseTiming();
        peak = s_Peak.load() - before;
        kept = s_Live.load() - before;
        pairs = pile->TouchingPairs();
        pile.reset();
        state.ResumeTiming();
    }
    if (pairs != expected)
        state.SkipWithError("the pile's touching pairs are not the ones expected");
    state.counters["pairs"] = double(pairs);
    if (!Pile::kBytesCounted)
        return;
    state.counters["peak per pair"] = pairs > 0 ? double(peak) / double(pairs) : 0.0;
    state.counters["kept per pair"] = pairs > 0 ? double(kept) / double(pairs) : 0.0;
}

size_t EveryPair(const benchmark::State& state)
{
    return size_t(state.range(0)) * size_t(state.range(0) - 1) / 2;
}

void PhysicsPile_Kit(benchmark::State& state)
{
    StepPile<KitPile>(state, EveryPair(state));
}
void PhysicsPile_BulletDiscreteWorld(benchmark::State& state)
{
    btAlignedAllocSetCustomAligned(&BulletAlloc, &CountedFree);
    StepPile<BulletPile>(state, EveryPair(state));
}
// The kit with its default bound of 10^6 pairs: the step keeps (and solves) that many, every one
// touching, and stops looking for more at the bound.
void PhysicsPile_KitAtTheDefaultBound(benchmark::State& state)
{
    StepPile<KitPile>(state, size_t(physx::PxSceneDesc(physx::PxTolerancesScale()).maxNbPairs), false);
}
BENCHMARK(PhysicsPile_Kit)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsPile_BulletDiscreteWorld)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
// 2,000 boxes (1,999,000 pairs, some 3 GB in the kit and 5 GB in Bullet) take about 25 s a run:
// two runs, so that the program stays within a minute
BENCHMARK(PhysicsPile_Kit)->Arg(2000)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsPile_BulletDiscreteWorld)->Arg(2000)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond);
// The 2D engine with its default bound of 10^6 contacts: as the kit, its first step keeps that
// many, every one touching, and stops looking for more at the bound.
void PhysicsPile_2DAtTheDefaultBound(benchmark::State& state)
{
    StepPile<Pile2D>(state, size_t(b2ContactRegistry::kDefaultMaxPairCount));
}
// 10^5 boxes past the default bound (some 5 * 10^9 pairs, of which the step keeps 10^6): one run
BENCHMARK(PhysicsPile_KitAtTheDefaultBound)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
// 4 * 10^4 boxes past the 2D bound (some 8 * 10^8 pairs): one run
BENCHMARK(PhysicsPile_2DAtTheDefaultBound)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- settled piles

struct PileScene
{
    bool hulls;       // cube hulls, else boxes
    bool convexFloor; // a cube hull scaled 20, else a box of half 10
    int layers;
    float side;
};
constexpr int kSettleSteps = 300;
constexpr int kTimedSteps = 100;

// Where each body of the pile starts (the same places whatever the bodies' size): its centre and
// its turn about the vertical.
struct PileStart
{
    physx::PxVec3 at;
    float turn;
};
std::vector<PileStart> PileStarts(const PileScene& scene)
{
    std::vector<PileStart> starts;
    for (int layer = 0; layer < scene.layers; ++layer)
        for (int i = 0; i < 100; ++i)
        {
            const float shift = float(layer % 3) * 0.33f;
            const physx::PxVec3 at(float(i % 10) * 1.2f - 5.4f + shift, 1.0f + 2.0f * float(layer), float(i / 10) * 1.2f - 5.4f + shift);
            starts.push_back({at, 0.1f * float(layer)});
        }
    return starts;
}

std::vector<physx::PxVec3> CubeCorners(float half)
{
    std::vector<physx::PxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
    return corners;
}

struct KitSettledPile
{
    explicit KitSettledPile(const PileScene& pile)
    {
        using namespace physx;
        foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        scene = physics->createScene(desc);
        const auto hull = [&](float half) {
            const std::vector<PxVec3> corners = CubeCorners(half);
            PxConvexMeshDesc hullDesc;
            hullDesc.points.count = PxU32(corners.size());
            hullDesc.points.stride = sizeof(PxVec3);
            hullDesc.points.data = corners.data();
            hullDesc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
            return physics->createConvexMesh(hullDesc);
        };
        const auto engine = [](PxShape* shape) {
            shape->setRestOffset(0);
            shape->setContactOffset(0.01f);
            return shape;
        };
        floorHull = hull(0.5f);
        floor = physics->createRigidStatic(PxTransform(PxVec3(0, -10, 0)));
        floor->attachShape(*engine(pile.convexFloor ? physics->createShape(PxConvexMeshGeometry(floorHull, PxMeshScale(PxVec3(20))), *material)
                                                    : physics->createShape(PxBoxGeometry(PxVec3(10)), *material)));
        scene->addActor(*floor);
        bodyHull = hull(pile.side / 2);
        for (const PileStart& start : PileStarts(pile))
        {
            PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(start.at, PxQuat(start.turn, PxVec3(0, 1, 0))));
            body->attachShape(*engine(pile.hulls ? physics->createShape(PxConvexMeshGeometry(bodyHull), *material)
                                                 : physics->createShape(PxBoxGeometry(PxVec3(pile.side / 2)), *material)));
            PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
            body->setSleepThreshold(0);
            body->setSolverIterationCounts(6, 1);
            scene->addActor(*body);
            bodies.push_back(body);
        }
    }
    ~KitSettledPile()
    {
        scene->release();
        for (physx::PxRigidDynamic* body : bodies)
            body->release();
        floor->release();
        bodyHull->release();
        floorHull->release();
        physics->release();
        foundation->release();
    }
    void Step()
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    std::vector<physx::PxVec3> Centres() const
    {
        std::vector<physx::PxVec3> centres;
        for (physx::PxRigidDynamic* body : bodies)
            centres.push_back(body->getGlobalPose().p);
        return centres;
    }
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation;
    physx::PxPhysics* physics;
    physx::PxMaterial* material;
    physx::PxScene* scene;
    physx::PxConvexMesh *floorHull, *bodyHull;
    physx::PxRigidStatic* floor;
    std::vector<physx::PxRigidDynamic*> bodies;
};

struct BulletSettledPile
{
    explicit BulletSettledPile(const PileScene& pile)
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 7;
        const auto hull = [](float half) {
            auto shape = std::make_unique<btConvexHullShape>();
            for (const physx::PxVec3& corner : CubeCorners(half))
                shape->addPoint(btVector3(corner.x, corner.y, corner.z), false);
            shape->recalcLocalAabb();
            return shape;
        };
        if (pile.convexFloor)
            floorShape = hull(10);
        else
            floorShape = std::make_unique<btBoxShape>(btVector3(10, 10, 10));
        if (pile.hulls)
            bodyShape = hull(pile.side / 2);
        else
            bodyShape = std::make_unique<btBoxShape>(btVector3(pile.side / 2, pile.side / 2, pile.side / 2));
        states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(0, -10, 0))));
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, states.back().get(), floorShape.get());
        floorInfo.m_friction = 0.6f;
        floor = std::make_unique<btRigidBody>(floorInfo);
        world.addRigidBody(floor.get());
        btVector3 inertia;
        bodyShape->calculateLocalInertia(1, inertia);
        for (const PileStart& start : PileStarts(pile))
        {
            states.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion(btVector3(0, 1, 0), start.turn), btVector3(start.at.x, start.at.y, start.at.z))));
            btRigidBody::btRigidBodyConstructionInfo info(1, states.back().get(), bodyShape.get(), inertia);
            info.m_friction = 0.6f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletSettledPile()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(floor.get());
    }
    void Step() { world.stepSimulation(kStep, 0); }
    std::vector<physx::PxVec3> Centres() const
    {
        std::vector<physx::PxVec3> centres;
        for (const auto& body : bodies)
        {
            const btVector3& p = body->getWorldTransform().getOrigin();
            centres.emplace_back(float(p.x()), float(p.y()), float(p.z()));
        }
        return centres;
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::unique_ptr<btCollisionShape> floorShape, bodyShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// Steps 300 to 400 of the pile, one an iteration, after the first 300 untimed. The pile must have
// come down onto the floor: no body over the floor below its top or above the pile's layers (the
// bodies that slid off its edges fall on, touching nothing). Counters: the allocations per step
// and the bodies still over the floor.
template<typename Pile>
void StepSettledPile(benchmark::State& state, PileScene scene)
{
    btAlignedAllocSetCustomAligned(&BulletAlloc, &CountedFree);
    Pile pile(scene);
    for (int i = 0; i < kSettleSteps; ++i)
        pile.Step();
    const size_t before = s_Allocations.load();
    for (auto _ : state)
        pile.Step();
    const size_t allocations = s_Allocations.load() - before;
    int over = 0;
    bool down = true;
    for (const physx::PxVec3& centre : pile.Centres())
    {
        if (!(std::fabs(centre.x) < 10 && std::fabs(centre.z) < 10))
            continue;
        ++over;
        down = down && centre.y > 0.3f * scene.side && centre.y < float(scene.layers) * scene.side;
    }
    if (!down)
        state.SkipWithError("the pile did not come down onto the floor");
    state.counters["allocations per step"] = double(allocations) / double(state.iterations());
    state.counters["bodies over the floor"] = double(over);
}

void SettledPile_Kit(benchmark::State& state, PileScene scene)
{
    StepSettledPile<KitSettledPile>(state, scene);
}
void SettledPile_Bullet(benchmark::State& state, PileScene scene)
{
    StepSettledPile<BulletSettledPile>(state, scene);
}
constexpr PileScene kHullsOnBoxFloor{true, false, 5, 1.0f}, kBoxesOnConvexFloor{false, true, 5, 1.0f}, kBoxesOnBoxFloor{false, false, 5, 1.0f},
    kSmallBoxesOnConvexFloor{false, true, 2, 0.2f}, kSmallBoxesOnBoxFloor{false, false, 2, 0.2f};
BENCHMARK_CAPTURE(SettledPile_Kit, hulls_on_box_floor, kHullsOnBoxFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Bullet, hulls_on_box_floor, kHullsOnBoxFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Kit, boxes_on_convex_floor, kBoxesOnConvexFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Bullet, boxes_on_convex_floor, kBoxesOnConvexFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Kit, boxes_on_box_floor, kBoxesOnBoxFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Bullet, boxes_on_box_floor, kBoxesOnBoxFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Kit, small_boxes_on_convex_floor, kSmallBoxesOnConvexFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Bullet, small_boxes_on_convex_floor, kSmallBoxesOnConvexFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Kit, small_boxes_on_box_floor, kSmallBoxesOnBoxFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettledPile_Bullet, small_boxes_on_box_floor, kSmallBoxesOnBoxFloor)->Iterations(kTimedSteps)->Unit(benchmark::kMillisecond);
} // namespace

void* operator new(size_t size)
{
    if (void* block = CountedAlloc(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return CountedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return CountedAlloc(size);
}
// the aligned forms (a memory resource's blocks come through them)
void* operator new(size_t size, std::align_val_t alignment)
{
    if (void* block = CountedAlloc(size, size_t(alignment)))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAlloc(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAlloc(size, size_t(alignment));
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    CountedFree(pointer);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
