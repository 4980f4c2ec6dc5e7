// Closest-hit raycasts, in one run over the same worlds:
// - 1,000 static unit boxes (a 40 x 25 grid, 1.5 apart, turned about y by their index) and 256
//   rays from above aimed down at them and between them: the physics kit's scene raycast, Bullet's
//   collision world rayTest over btBoxShape objects (its dynamic tree broadphase), and a plain loop
//   of slab tests over every box as the floor;
// - a 10,000-triangle height grid and 256 rays down onto it: the kit's raycast against its triangle
//   mesh shape, and Bullet's rayTest against a btBvhTriangleMeshShape of the same triangles.
// The answers are checked first (Checked, below). Counter: the time per ray.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace
{
// kBoxes follows from the two grid sizes, and GridX and GridZ split a box index back into column
// and row with the same kColumns, so the three must change together.
constexpr int kColumns = 40, kRows = 25, kBoxes = kColumns * kRows;
constexpr int kRays = 256;
constexpr int kCellsX = 50, kCellsZ = 100; // 10,000 triangles
// Rays run from y = 10 down to y = -90. The boxes span y -0.5 to 0.5 and the height grid stays
// within 0.3 of zero, so both lie well inside a ray. A box top is hit at distance 9.5.
constexpr float kRayHeight = 10.0f, kRayLength = 100.0f;

// Column i % kColumns and, in GridZ, row i / kColumns, with x running fastest. Box 41 is column 1,
// row 1, so it stands at x = -28.5, z = -16.5.
float GridX(int i)
{
    return float(i % kColumns) * 1.5f - 30.0f;
}
float GridZ(int i)
{
    return float(i / kColumns) * 1.5f - 18.0f;
}
// Radians, so the last box is turned by 9.99, more than a full turn. A turned unit box reaches at
// most 0.707 from its centre, less than half the 1.5 spacing, so boxes never overlap and a
// vertical ray has at most one box to hit.
float Turn(int i)
{
    return 0.01f * float(i);
}

struct Allocator : physx::PxAllocatorCallback
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // the next 16: 20 bytes become 35 / 16 * 16 = 32. Memory from here goes back through std::free
    // in deallocate.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void deallocate(void* ptr) override { std::free(ptr); }
};
struct Errors : physx::PxErrorCallback
{
    void reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) override { std::fprintf(stderr, "kit: %s\n", message); }
};
// An in-memory stream that serves both directions: cooking appends to data, then the same object
// is handed over for loading and read from position. Reading moves only position and leaves the
// bytes in place.
struct Bytes : physx::PxOutputStream, physx::PxInputStream
{
    physx::PxU32 write(const void* source, physx::PxU32 count) override
    {
        data.insert(data.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    physx::PxU32 read(void* destination, physx::PxU32 count) override
    {
        // A read past the end is cut to what is left and returns the smaller count, down to 0. The
        // copy is skipped at 0, when data may be empty and have no buffer to point to.
        const physx::PxU32 n = std::min(count, physx::PxU32(data.size() - position));
        if (n > 0)
            std::memcpy(destination, data.data() + position, n);
        position += n;
        return n;
    }
    std::vector<uint8_t> data;
    size_t position = 0;
};

// Ray origins above the boxes' grid (a quarter between boxes) or the height grid, all straight down.
std::vector<physx::PxVec3> RayOrigins(float x0, float x1, float z0, float z1)
{
    std::vector<physx::PxVec3> origins;
    // The fixed seed gives the same rays on each run, so the timings and the agreement counts
    // refer to the same work.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the state fit a float exactly, so the quotient lies in [0, 1) and
        // never rounds up to 1. A value of 8388608 after the shift gives 0.5.
        return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < kRays; ++i)
        origins.emplace_back(x0 + (x1 - x0) * next(), kRayHeight, z0 + (z1 - z0) * next());
    return origins;
}

// A gently waving height surface, one unit per cell, stored as flat arrays: three floats per point
// and three ints per triangle. Both physics worlds build their mesh from it, which keeps the
// triangle numbering comparable.
struct Grid
{
    Grid()
    {
        // The bounds are inclusive because n cells need n + 1 points a side: 51 x 101 = 5,151
        // points.
        for (int z = 0; z <= kCellsZ; ++z)
            for (int x = 0; x <= kCellsX; ++x)
                points.push_back(float(x)), points.push_back(0.3f * std::sin(0.4f * float(x)) * std::cos(0.3f * float(z))),
                    points.push_back(float(z));
        for (int z = 0; z < kCellsZ; ++z)
            for (int x = 0; x < kCellsX; ++x)
            {
                // A row holds kCellsX + 1 = 51 points. For x = 2, z = 1 the corners are a = 53, b
                // = 54, c = 104, d = 105, giving triangles (53, 104, 54) and (54, 104, 105). This
                // winding turns the normals up, towards the rays.
                const int a = z * (kCellsX + 1) + x, b = a + 1, c = a + kCellsX + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
    }
    std::vector<float> points;
    std::vector<int> indices;
};

// Builds either the box scene or the mesh scene. Cast tells them apart later by whether mesh is
// set.
struct KitWorld
{
    explicit KitWorld(bool boxes)
    {
        using namespace physx;
        foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        scene = physics->createScene(desc);
        if (boxes)
            for (int i = 0; i < kBoxes; ++i)
            {
                PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(GridX(i), 0, GridZ(i)), PxQuat(Turn(i), PxVec3(0, 1, 0))));
                actor->attachShape(*physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *material));
                // The box index travels in the pointer itself and Cast turns it back into an int.
                // Box 0 is therefore a null userData, which is a valid index here and not a
                // missing one.
                actor->userData = reinterpret_cast<void*>(intptr_t(i));
                scene->addActor(*actor);
                actors.push_back(actor);
            }
        else
        {
            const Grid grid;
            PxTriangleMeshDesc meshDesc;
            meshDesc.points.count = PxU32(grid.points.size() / 3);
            meshDesc.points.data = grid.points.data();
            meshDesc.triangles.count = PxU32(grid.indices.size() / 3);
            meshDesc.triangles.data = grid.indices.data();
            // The mesh is cooked into memory and loaded back from the same object, so creating it
            // goes through the stream rather than through grid.
            Bytes bytes;
            PxCookTriangleMesh(meshDesc, bytes);
            mesh = physics->createTriangleMesh(bytes);
            PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
            actor->attachShape(*physics->createShape(PxTriangleMeshGeometry(mesh), *material));
            scene->addActor(*actor);
            actors.push_back(actor);
        }
    }
    ~KitWorld()
    {
        // Released from the users down to what they use: scene, actors, mesh, material, physics
        // and the foundation last. allocator and errors were handed to the foundation and, being
        // members, are still alive throughout this body.
        scene->release();
        for (physx::PxRigidStatic* actor : actors)
            actor->release();
        if (mesh != nullptr)
            mesh->release();
        material->release();
        physics->release();
        foundation->release();
    }
    // Distance and the hit's box index or triangle; false on a miss.
    bool Cast(const physx::PxVec3& origin, float& distance, int& what) const
    {
        // The direction has unit length, so the reported distance is in world units. On a miss the
        // two outputs keep the caller's values.
        physx::PxHitBuffer<physx::PxRaycastHit> hit;
        if (!scene->raycast(origin, physx::PxVec3(0, -1, 0), kRayLength, hit))
            return false;
        distance = hit.block.distance;
        // Comparing this with Bullet's triangle in Agreeing relies on both numbering the triangles
        // in the order of Grid::indices.
        what = mesh != nullptr ? int(hit.block.faceIndex) : int(intptr_t(hit.block.actor->userData));
        return true;
    }
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxMaterial* material = nullptr;
    physx::PxScene* scene = nullptr;
    physx::PxTriangleMesh* mesh = nullptr;
    std::vector<physx::PxRigidStatic*> actors;
};

struct BulletWorld
{
    explicit BulletWorld(bool boxes)
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &configuration)
        , boxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        if (boxes)
            for (int i = 0; i < kBoxes; ++i)
            {
                objects.push_back(std::make_unique<btCollisionObject>());
                objects.back()->setCollisionShape(&boxShape);
                // Bullet takes the axis before the angle and the rotation before the position, the
                // reverse of the kit's constructors. The transform is set before the object is
                // added, since adding it computes its broadphase bounds from the transform.
                objects.back()->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), Turn(i)), btVector3(GridX(i), 0, GridZ(i))));
                objects.back()->setUserIndex(i);
                world.addCollisionObject(objects.back().get());
            }
        else
        {
            // The vertex array keeps pointers into grid and does not copy it, which is why grid is
            // a member here and not a local as in KitWorld.
            array = std::make_unique<btTriangleIndexVertexArray>(int(grid.indices.size() / 3),
                                                                 grid.indices.data(),
                                                                 int(3 * sizeof(int)),
                                                                 int(grid.points.size() / 3),
                                                                 grid.points.data(),
                                                                 int(3 * sizeof(float)));
            meshShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(meshShape.get());
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BulletWorld()
    {
        // objects is declared last and so destroyed first, while world still exists. Taking the
        // objects out here keeps world from holding pointers to freed ones when its own destructor
        // runs.
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
    // The stock closest-hit callback keeps the object and the fraction but not the triangle, so
    // this one records it as well. Bullet passes on only hits no farther than the closest so far,
    // so the last triangle stored belongs to the nearest hit.
    struct Closest : btCollisionWorld::ClosestRayResultCallback
    {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
        {
            if (result.m_localShapeInfo != nullptr)
                triangle = result.m_localShapeInfo->m_triangleIndex;
            return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        int triangle = -1;
    };
    bool Cast(const physx::PxVec3& origin, float& distance, int& what) const
    {
        const btVector3 from(origin.x, origin.y, origin.z), to(origin.x, origin.y - kRayLength, origin.z);
        Closest hit(from, to);
        world.rayTest(from, to, hit);
        if (!hit.hasHit())
            return false;
        // Bullet reports the hit as a fraction of the segment from from to to. A box top at
        // fraction 0.095 becomes 0.095 * 100 = 9.5, comparable with the kit's distance.
        distance = hit.m_closestHitFraction * kRayLength;
        what = meshShape != nullptr ? hit.triangle : hit.m_collisionObject->getUserIndex();
        return true;
    }
    // The order of these members matters: world is constructed with pointers to the three above
    // it, and meshShape points to array, which points into grid. Members are destroyed in reverse,
    // so each user goes before what it uses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btBoxShape boxShape;
    Grid grid;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

// The floor: each box's slab test in its own frame, the nearest kept.
struct BruteForce
{
    // The flag is ignored and boxes are always built. The parameter is there so that CastRays can
    // construct every world type the same way.
    explicit BruteForce(bool)
    {
        for (int i = 0; i < kBoxes; ++i)
            poses.emplace_back(physx::PxVec3(GridX(i), 0, GridZ(i)), physx::PxQuat(Turn(i), physx::PxVec3(0, 1, 0)));
    }
    bool Cast(const physx::PxVec3& origin, float& distance, int& what) const
    {
        // The outputs double as the running best, so unlike the other two Casts a miss overwrites
        // them, with FLT_MAX and -1.
        distance = FLT_MAX;
        what = -1;
        for (int i = 0; i < kBoxes; ++i)
        {
            // The ray is moved into the box's frame, where the box is simply -0.5 to 0.5 on each
            // axis. Rotation keeps lengths, so the parameters found there are world distances.
            const physx::PxVec3 o = poses[size_t(i)].transformInv(origin), d = poses[size_t(i)].q.rotateInv(physx::PxVec3(0, -1, 0));
            float nearT = 0, farT = kRayLength;
            bool hit = true;
            for (int a = 0; a < 3 && hit; ++a)
            {
                // A ray parallel to this pair of faces never crosses them, and dividing by d would
                // blow up. It can hit only if it already runs between them.
                if (std::fabs(d[a]) < 1e-12f)
                {
                    hit = o[a] >= -0.5f && o[a] <= 0.5f;
                    continue;
                }
                // Where the ray enters and leaves this slab. With o.y = 10 and d.y = -1 this gives
                // 10.5 and 9.5, swapped so that entry is 9.5 and exit 10.5. The ray hits while the
                // latest entry is not past the earliest exit.
                float t0 = (-0.5f - o[a]) / d[a], t1 = (0.5f - o[a]) / d[a];
                if (t0 > t1)
                    std::swap(t0, t1);
                nearT = std::max(nearT, t0);
                farT = std::min(farT, t1);
                hit = nearT <= farT;
            }
            if (hit && nearT < distance)
                distance = nearT, what = i;
        }
        return what >= 0;
    }
    std::vector<physx::PxTransform> poses;
};

const std::vector<physx::PxVec3>& BoxRays()
{
    // Reaches one unit past the outer box centres: x from -31 to 29.5, z from -19 to 19. The box
    // tops cover about 43% of that area, so the check sees both hits and misses.
    static const std::vector<physx::PxVec3> rays = RayOrigins(GridX(0) - 1, GridX(kColumns - 1) + 1, GridZ(0) - 1, GridZ(kBoxes - 1) + 1);
    return rays;
}
const std::vector<physx::PxVec3>& MeshRays()
{
    // Inset by 0.01 so that no ray runs down the mesh's outer border, where rounding could decide
    // between hit and miss.
    static const std::vector<physx::PxVec3> rays = RayOrigins(0.01f, float(kCellsX) - 0.01f, 0.01f, float(kCellsZ) - 0.01f);
    return rays;
}

// How many rays both answer alike (hit or miss, distance within the tolerance, the same box or
// triangle).
template<typename A, typename B>
int Agreeing(const A& a, const B& b, const std::vector<physx::PxVec3>& rays, float tolerance)
{
    int agreeing = 0;
    for (const physx::PxVec3& origin : rays)
    {
        float da = 0, db = 0;
        int wa = -1, wb = -1;
        const bool ha = a.Cast(origin, da, wa), hb = b.Cast(origin, db, wb);
        // A ray both miss counts as agreement without looking at distance or index, as the outputs
        // of a miss differ between worlds.
        agreeing += ha == hb && (!ha || (std::fabs(da - db) <= tolerance && wa == wb));
    }
    return agreeing;
}

// The answers are checked before measuring: over the boxes the kit's and Bullet's against the
// exact slab tests (the kit's on every ray within 1e-4; Bullet's, whose boxes have rounded edges
// and whose casts stop within its margin, on 95% within 1e-2); over the mesh the kit's against
// Bullet's on 95% within 1e-3 (a ray down a shared edge may pick either triangle).
bool Checked(bool boxes)
{
    const std::vector<physx::PxVec3>& rays = boxes ? BoxRays() : MeshRays();
    // 256 * 95 / 100 is 243 in integer arithmetic, so up to 13 rays may differ.
    const int most = kRays * 95 / 100;
    if (!boxes)
        return Agreeing(KitWorld(false), BulletWorld(false), rays, 1e-3f) >= most;
    const BruteForce exact(true);
    return Agreeing(KitWorld(true), exact, rays, 1e-4f) == kRays && Agreeing(BulletWorld(true), exact, rays, 1e-2f) >= most;
}

// The static results belong to each instantiation, so the check runs once per World type, covering
// both workloads, and not again when the library calls the function repeatedly to settle the
// iteration count. Its temporary worlds are gone before the measured one is built.
template<typename World>
void CastRays(benchmark::State& state, bool boxes)
{
    // before the world: the kit has one physics object at a time
    static const bool checked[2] = {Checked(false), Checked(true)};
    if (!checked[boxes ? 1 : 0])
    {
        state.SkipWithError("the answers differ from the exact ones");
        return;
    }
    // Built outside the timed loop, so scene setup, cooking and tree building do not count.
    const World world(boxes);
    const std::vector<physx::PxVec3>& rays = boxes ? BoxRays() : MeshRays();
    for (auto _ : state)
        for (const physx::PxVec3& origin : rays)
        {
            float distance = 0;
            int what = 0;
            benchmark::DoNotOptimize(world.Cast(origin, distance, what));
        }
    // The rate is rays per second, and inverting it gives seconds per ray. 1,000 iterations in
    // 0.256 s are 256,000 rays, so 1 microsecond each.
    state.counters["per ray"] = benchmark::Counter(double(state.iterations()) * kRays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Raycast_KitBoxes1000(benchmark::State& state)
{
    CastRays<KitWorld>(state, true);
}
void Raycast_BulletBoxes1000(benchmark::State& state)
{
    CastRays<BulletWorld>(state, true);
}
void Raycast_BruteForceBoxes1000(benchmark::State& state)
{
    CastRays<BruteForce>(state, true);
}
void Raycast_KitTriangleMesh10k(benchmark::State& state)
{
    CastRays<KitWorld>(state, false);
}
void Raycast_BulletBvhTriangleMesh10k(benchmark::State& state)
{
    CastRays<BulletWorld>(state, false);
}
// The unit applies to the time of one iteration, which is all 256 rays. The "per ray" counter is
// scaled separately.
BENCHMARK(Raycast_KitBoxes1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Raycast_BulletBoxes1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Raycast_BruteForceBoxes1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Raycast_KitTriangleMesh10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(Raycast_BulletBvhTriangleMesh10k)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
