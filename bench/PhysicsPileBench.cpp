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
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <atomic>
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

// Live bytes of the process and their peak; each block carries its size in front of it.
std::atomic<size_t> s_Live{0}, s_Peak{0};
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
