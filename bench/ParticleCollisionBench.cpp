// Particle collision, in one run:
// - 100,000 particles a step past a floor plane (bounce 1, dampen 0): the collision module's plane
//   detection and response (BM_ParticlePlaneCollision), against a plain C++ loop over the same
//   structure of arrays with the same reflection written out (BM_PlainPlaneCollision);
// - 10,000 particles falling onto a 10 x 10 grid of 100 static unit boxes: the collision module's
//   world detection through the raycast interface over the physics scene, with its response
//   (BM_ParticleWorldCollision), against the same sphere sweeps (0.849 of each radius, from each
//   particle's previous position to its current one) through Bullet's collision world over
//   btBoxShape objects, with the same reflection (BM_BulletWorldCollision).
// Every iteration first puts the particles back where they started; both sides do that alike.
// The answers are checked first (hits on both sides). Particles per second are reported.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kPlaneParticles = 100000;
constexpr size_t kWorldParticles = 10000;
constexpr int kGrid = 10;
// With boxes one unit wide, a spacing of 2 leaves gaps one unit wide between them.
constexpr float kSpacing = 2.0f;
constexpr float kStep = 0.05f;
constexpr float kSize = 0.2f; // radius 0.1

// The starting state of every particle, restored before each iteration.
struct Start
{
    // One array per axis, in the order x, y, z, as the particle arrays are laid out.
    std::vector<float> position[3], velocity[3];
};

std::unique_ptr<ParticleSystem> s_PlaneSystem, s_WorldSystem;
// Filled in SetUp and only read by the benchmarks, so both sides of a pair begin from identical
// numbers.
Start s_PlaneStart, s_WorldStart;

std::unique_ptr<ParticleSystem> NewSystem(size_t count, const Start& start)
{
    std::unique_ptr<ParticleSystem> system(VZ_NEW(ParticleSystem, kMemParticles)(kMemParticles));
    system->GetSettings().m_MoveWithTransform = 1;
    system->GetModules().collision.SetEnabled(true);
    ParticleSystemParticles& p = system->GetParticles();
    // The fill loop below writes through data() up to the next multiple of 4, which can lie past
    // the count, so memory is reserved first. Rounding up to 32 covers that: a count of 10
    // reserves 32 slots and the loop writes 12.
    p.Reserve(RoundUpToMultiple(count, 32));
    p.Resize(count);
    for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
    {
        // Slots past the end repeat the last particle: with a count of 10, slots 10 and 11 copy
        // particle 9. The counts of 100,000 and 10,000 are multiples of 4 and leave no such slots.
        const size_t k = std::min(i, count - 1);
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Position[axis].data()[i] = start.position[axis][k];
            p.m_Velocity[axis].data()[i] = start.velocity[axis][k];
            p.m_AnimatedVelocity[axis].data()[i] = 0.0f;
        }
        p.m_StartSize[0].data()[i] = kSize;
        p.m_AgePercent.data()[i] = 10.0f;
        p.m_InvStartLifetime.data()[i] = 1.0f;
        // The seed is the slot number, so it differs between particles and is the same in every
        // run.
        p.m_RandomSeed.data()[i] = uint32_t(i);
    }
    return system;
}

void Restore(ParticleSystemParticles& p, const Start& start)
{
    // Puts back positions and velocities only; size, age and seed stay as NewSystem wrote them.
    // The copies run over the full length of the start arrays, so the particle arrays must have
    // room for that many.
    for (int axis = 0; axis < 3; ++axis)
    {
        std::copy(start.position[axis].begin(), start.position[axis].end(), p.m_Position[axis].data());
        std::copy(start.velocity[axis].begin(), start.velocity[axis].end(), p.m_Velocity[axis].data());
    }
}

// The reflection of one particle at the contact point with bounce 1 and dampen 0.
inline void Reflect(float* px, float* py, float* pz, float* vx, float* vy, float* vz, float cx, float cy, float cz, float nx, float ny, float nz)
{
    // The offset from the contact is taken before any coordinate is written, since the three
    // stores overwrite its source. The normal must have length 1. With y = 0.05, contact y = 0.1
    // and the normal straight up, ry is -0.05, rn is -0.1 and the new y is 0.15.
    const float rx = *px - cx, ry = *py - cy, rz = *pz - cz;
    const float rn = 2.0f * (rx * nx + ry * ny + rz * nz);
    *px = rx - rn * nx + cx;
    *py = ry - rn * ny + cy;
    *pz = rz - rn * nz + cz;
    // Turns round the part of the velocity along the normal and keeps the rest: (0.5, -2, 0)
    // against an upward normal gives vn = -4 and so (0.5, 2, 0), with the speed unchanged.
    const float vn = 2.0f * (*vx * nx + *vy * ny + *vz * nz);
    *vx -= vn * nx;
    *vy -= vn * ny;
    *vz -= vn * nz;
}

// --- planes -----------------------------------------------------------------------------------

void BM_ParticlePlaneCollision(benchmark::State& state)
{
    ParticleSystem& system = *s_PlaneSystem;
    ParticleSystemParticles& p = system.GetParticles();
    // Update takes four step values; here they are all the same.
    const float step[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        Restore(p, s_PlaneStart);
        // Made anew in each iteration because a plane is pushed onto it next; a reused one would
        // gather one more plane per pass. Making it is part of the timed work.
        ParticleSystemUpdateData data = MakeUpdateData(system, kStep, 0);
        data.collisionPlanes.push_back(CollisionPlane{Vector3f(0.0f, 1.0f, 0.0f), 0.0f, 1});
        system.GetModules().collision.Update(data, p, 0, p.GetCount(), step);
        benchmark::DoNotOptimize(p.m_Position[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPlaneParticles));
}

void BM_PlainPlaneCollision(benchmark::State& state)
{
    std::vector<float> position[3], velocity[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        position[axis].resize(kPlaneParticles);
        velocity[axis].resize(kPlaneParticles);
    }
    // The same floor as the engine's: normal up, distance 0, and a radius of half the particle
    // size, 0.1.
    const float nx = 0.0f, ny = 1.0f, nz = 0.0f, distance = 0.0f, radius = kSize * 0.5f;
    for (auto _ : state)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            std::copy(s_PlaneStart.position[axis].begin(), s_PlaneStart.position[axis].end(), position[axis].begin());
            std::copy(s_PlaneStart.velocity[axis].begin(), s_PlaneStart.velocity[axis].end(), velocity[axis].begin());
        }
        float *px = position[0].data(), *py = position[1].data(), *pz = position[2].data();
        float *vx = velocity[0].data(), *vy = velocity[1].data(), *vz = velocity[2].data();
        for (size_t i = 0; i < kPlaneParticles; ++i)
        {
            const float d = nx * px[i] + ny * py[i] + nz * pz[i] + distance;
            const float vn = vx[i] * nx + vy[i] * ny + vz[i] * nz;
            // Skips a particle whose centre is further than its radius above the plane. One moving
            // parallel to the plane is skipped too, which also keeps the division below from
            // dividing by zero.
            if (d > radius || vn == 0.0f)
                continue;
            // The time at which the centre was one radius from the plane, negative when that lies
            // in the past. For y = 0.05 and a fall of 2 per second, t = -(0.05 - 0.1) / -2 =
            // -0.025, and the contact y is 0.05 + 2 * 0.025 = 0.1.
            const float t = -(d - radius) / vn;
            Reflect(px + i, py + i, pz + i, vx + i, vy + i, vz + i, px[i] + vx[i] * t, py[i] + vy[i] * t, pz[i] + vz[i] * t, nx, ny, nz);
        }
        benchmark::DoNotOptimize(py);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPlaneParticles));
}

// --- world ------------------------------------------------------------------------------------

float BoxX(int i)
{
    // Column of box i, centred on zero: the columns run from -9 to 9. Box 37 is in column 7, so x
    // = (7 - 4.5) * 2 = 5.
    return (float(i % kGrid) - 4.5f) * kSpacing;
}
float BoxZ(int i)
{
    // The integer division gives the row: box 37 is in row 3, so z = (3 - 4.5) * 2 = -3.
    return (float(i / kGrid) - 4.5f) * kSpacing;
}

void BM_ParticleWorldCollision(benchmark::State& state)
{
    ParticleSystem& system = *s_WorldSystem;
    ParticleSystemParticles& p = system.GetParticles();
    const float step[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        Restore(p, s_WorldStart);
        // No planes are added here; SetUp has switched this system's module to kWorld and put the
        // boxes into the physics scene.
        ParticleSystemUpdateData data = MakeUpdateData(system, kStep, 0);
        system.GetModules().collision.Update(data, p, 0, p.GetCount(), step);
        benchmark::DoNotOptimize(p.m_Position[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWorldParticles));
}

struct BulletWorld
{
    // Members are constructed in the order they are declared. The dispatcher takes the
    // configuration's address and the world takes those of all three before it, so they have to
    // stay ahead of it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Bullet takes half extents, so this is a unit box, with its top at y = 0.5 when placed at y =
    // 0.
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    // 0.849 * 0.1 = 0.0849, the shrunken radius used for the sweep.
    btSphereShape sphere{0.849f * kSize * 0.5f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BulletWorld()
    {
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            // The world keeps raw pointers to the objects. Each is allocated on its own, so growth
            // of the vector moves the owning pointers and not the objects. All 100 share the one
            // box shape.
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(&box);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(BoxX(i), 0.0f, BoxZ(i))));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
};
std::unique_ptr<BulletWorld> s_Bullet;

// The particles' sweeps through Bullet and the reflection at each hit; the hit count.
size_t BulletCollide(std::vector<float> (&position)[3], std::vector<float> (&velocity)[3])
{
    size_t hits = 0;
    for (size_t i = 0; i < kWorldParticles; ++i)
    {
        const btVector3 end(position[0][i], position[1][i], position[2][i]);
        // Rebuilds the previous position from the velocity: with y = 0.45 and a fall of 5 per
        // second, start y is 0.45 + 5 * 0.05 = 0.7.
        const btVector3 start = end - btVector3(velocity[0][i], velocity[1][i], velocity[2][i]) * kStep;
        // Keeps the nearest hit of the sweep, so a particle is reflected at most once per step.
        btCollisionWorld::ClosestConvexResultCallback callback(start, end);
        s_Bullet->world.convexSweepTest(
            &s_Bullet->sphere, btTransform(btQuaternion::getIdentity(), start), btTransform(btQuaternion::getIdentity(), end), callback);
        if (!callback.hasHit())
            continue;
        ++hits;
        // This is the sphere's centre at the moment of the hit, not the touching point on the box.
        // Over a box top it lies near y = 0.5 + 0.0849 = 0.585, a fraction of about 0.46 from 0.7
        // to 0.45, and Reflect then puts the particle at about y = 0.72.
        const btVector3 contact = start.lerp(end, callback.m_closestHitFraction);
        const btVector3& n = callback.m_hitNormalWorld;
        Reflect(&position[0][i],
                &position[1][i],
                &position[2][i],
                &velocity[0][i],
                &velocity[1][i],
                &velocity[2][i],
                contact.x(),
                contact.y(),
                contact.z(),
                n.x(),
                n.y(),
                n.z());
    }
    return hits;
}

void BM_BulletWorldCollision(benchmark::State& state)
{
    std::vector<float> position[3], velocity[3];
    for (auto _ : state)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // BulletCollide changes the arrays in place, so they are copied afresh. After the
            // first iteration the vectors already have the capacity.
            position[axis] = s_WorldStart.position[axis];
            velocity[axis] = s_WorldStart.velocity[axis];
        }
        benchmark::DoNotOptimize(BulletCollide(position, velocity));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWorldParticles));
}

BENCHMARK(BM_ParticlePlaneCollision);
BENCHMARK(BM_PlainPlaneCollision);
BENCHMARK(BM_ParticleWorldCollision);
BENCHMARK(BM_BulletWorldCollision);

bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterParticleSystemLibrary();
    RegisterPhysicsLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    // The manager is put in its slot before the physics module is initialised, and the boxes are
    // created after both.
    SetManagerPtrInTable(kPhysicsManagerSlot,
                         Object::Produce(nullptr, &PhysicsManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    InitializePhysicsModule(nullptr);
    SetIsWorldPlaying(true);

    // Plane: particles 0 to 0.1 past the floor's contact (y = 0.05 .. -0.05), falling.
    for (int axis = 0; axis < 3; ++axis)
    {
        s_PlaneStart.position[axis].resize(kPlaneParticles);
        s_PlaneStart.velocity[axis].assign(kPlaneParticles, 0.0f);
    }
    for (size_t i = 0; i < kPlaneParticles; ++i)
    {
        s_PlaneStart.position[0][i] = float(i % 317) * 0.1f;
        // y runs from 0.05 (i % 101 = 0) through 0 (50) to -0.05 (100). All of these are under the
        // radius of 0.1 and all particles fall, so the plain loop reflects every one.
        s_PlaneStart.position[1][i] = 0.05f - 0.1f * float(i % 101) / 100.0f;
        s_PlaneStart.position[2][i] = float(i % 211) * 0.1f;
        s_PlaneStart.velocity[0][i] = 0.5f;
        s_PlaneStart.velocity[1][i] = -2.0f;
    }
    s_PlaneSystem = NewSystem(kPlaneParticles, s_PlaneStart);

    // World: 100 unit boxes on y = 0, particles spread over the grid a step into their fall onto
    // the tops (from y = 0.7 to 0.45): those above a box hit it, the others pass between.
    const char* const transform[] = {"Transform", nullptr};
    // Component name lists end with a null pointer.
    const char* const collider[] = {"BoxCollider", nullptr};
    for (int i = 0; i < kGrid * kGrid; ++i)
    {
        GameObject& box = CreateGameObjectWithComponents("Box", transform);
        // Position comes before the collider, so the collider is added to a box already in place.
        // Its size is left at the default, which has to agree with the unit box in BulletWorld.
        box.QueryComponent<Transform>()->SetPosition(Vector3f(BoxX(i), 0.0f, BoxZ(i)));
        AddComponents(box, collider);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        s_WorldStart.position[axis].resize(kWorldParticles);
        s_WorldStart.velocity[axis].assign(kWorldParticles, 0.0f);
    }
    for (size_t i = 0; i < kWorldParticles; ++i)
    {
        // Steps of 0.2 from -10 to 9.8, with i % 100 choosing x and i / 100 choosing z. Particle
        // 1335 starts at x = -3, z = -7.4, which is above box 13, centred at x = -3, z = -7.
        s_WorldStart.position[0][i] = -10.0f + 20.0f * float(i % 100) / 100.0f;
        s_WorldStart.position[1][i] = 0.45f;
        s_WorldStart.position[2][i] = -10.0f + 20.0f * float(i / 100) / 100.0f;
        s_WorldStart.velocity[1][i] = -5.0f;
    }
    s_WorldSystem = NewSystem(kWorldParticles, s_WorldStart);
    // Set on this system alone; the other keeps the type it was created with.
    s_WorldSystem->GetModules().collision.m_Type = CollisionModule::kWorld;
    s_Bullet = std::make_unique<BulletWorld>();

    // Checked: both world paths find the same particles above boxes.
    ParticleSystemParticles& p = s_WorldSystem->GetParticles();
    const float step[4] = {kStep, kStep, kStep, kStep};
    ParticleSystemUpdateData data = MakeUpdateData(*s_WorldSystem, kStep, 0);
    // This moves the particles, which does no harm to the timing because the benchmark restores
    // them before each update.
    s_WorldSystem->GetModules().collision.Update(data, p, 0, p.GetCount(), step);
    size_t engineHits = 0;
    // All particles start with a y velocity of -5, so a positive one can only come from a bounce.
    for (size_t i = 0; i < kWorldParticles; ++i)
        engineHits += p.m_Velocity[1][i] > 0.0f ? 1 : 0;
    std::vector<float> position[3], velocity[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        position[axis] = s_WorldStart.position[axis];
        velocity[axis] = s_WorldStart.velocity[axis];
    }
    const size_t bulletHits = BulletCollide(position, velocity);
    // Compares the two totals. Zero on both sides fails as well, since the benchmarks would then
    // time sweeps that hit nothing.
    if (engineHits == 0 || engineHits != bulletHits)
    {
        std::fprintf(stderr, "world collision: %zu hits through the engine, %zu through Bullet\n", engineHits, bulletHits);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The physics scene or the particle systems could not be set up, or the two world paths disagree.");
}
