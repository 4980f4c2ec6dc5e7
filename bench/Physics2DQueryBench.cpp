// 2D ray casts over 10,000 circle colliders on a grid: the module's cast through the world's tree
// (filtered, one hit per collider, sorted) against a loop casting the ray at every shape.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
// Casts one fixed set of rays at one grid of circles in two ways and times each: through
// PhysicsQuery2D::RaycastAll, and by walking the ground body's attachment list. Both benchmarks
// build their own Field and call Rays, which returns the same sequence on each call, so they work
// on equal input. Field needs the registered classes and the physics manager that SetUp prepares,
// so SetUp has to run before either benchmark. No world step is taken; the colliders stay where
// Place put them.
constexpr int32_t kSide = 100;
constexpr int32_t kRays = 64;
constexpr float kRayLength = 6.0f;

// A collider holding one circle on the scene's ground body.
class BenchCollider2D : public Collider2D
{
    VZ_DECLARE_OBJECT_CLASS(BenchCollider2D, Collider2D)

public:
    explicit BenchCollider2D(MemLabelId label)
        : Collider2D(label)
    {
    }
    void Reattach(const Rigidbody2D*) override {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    // All the circles share the ground body, so the grid position goes into the shape's own centre
    // and not into a body's pose.
    void Place(PhysicsScene2D& scene, b2Vector centre)
    {
        b2CircleShape circle;
        circle.m_Centre = centre;
        // With centres 1 apart, a radius of 0.3 leaves a gap of 0.4 between neighbours, so a ray
        // can pass between circles or start outside them all.
        circle.m_Radius = 0.3f;
        AddAttachment(scene, b2_test::Attach(*scene.GetWorld(), *scene.GetGroundBody(), circle));
    }
};
VZ_DEFINE_OBJECT_CLASS(BenchCollider2D)

void BenchCollider2D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BenchCollider2D>(row, false));
}

struct Ray2D
{
    b2Vector origin;
    b2Vector direction;
};

std::vector<Ray2D> Rays()
{
    std::vector<Ray2D> rays;
    uint32_t seed = 12345u;
    // The product wraps modulo 2^32. Dropping the low 8 bits leaves 24, which a float holds
    // exactly, so the result lies in [0, 1) and never rounds up to 1.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int32_t i = 0; i < kRays; ++i)
    {
        const float angle = next() * 6.2831853f;
        // The direction has unit length, so kRayLength is a true distance. Origins fall in [0,
        // 100) on both axes, and a ray near the border may leave the grid.
        rays.push_back(Ray2D{b2Vector(next() * float(kSide), next() * float(kSide)), b2Vector(std::cos(angle), std::sin(angle))});
    }
    return rays;
}

struct Field
{
    Field()
    {
        PhysicsManager2D& manager = *GetPhysicsManager2D();
        scene = manager.GetPhysicsScene(manager.GetDefaultPhysicsScene());
        const char* names[] = {"Transform", "BenchCollider2D", nullptr};
        for (int32_t i = 0; i < kSide * kSide; ++i)
        {
            GameObject& object = CreateGameObjectWithComponents("Circle", names);
            // Row by row: i = 250 gives the centre (50, 2).
            object.QueryComponent<BenchCollider2D>()->Place(*scene, b2Vector(float(i % kSide), float(i / kSide)));
            objects.push_back(&object);
        }
    }
    // Each Field fills the same default scene, and the library may call a benchmark function more
    // than once, so circles left behind would add up and slow later runs.
    ~Field()
    {
        for (GameObject* object : objects)
            DestroyObjectNow(object);
    }
    PhysicsScene2D* scene = nullptr;
    std::vector<GameObject*> objects;
};

void TreeCasts(benchmark::State& state)
{
    Field field;
    const std::vector<Ray2D> rays = Rays();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    const ContactFilter2D filter;
    for (auto _ : state)
    {
        for (const Ray2D& ray : rays)
        {
            hits.clear();
            PhysicsQuery2D::RaycastAll(field.scene, ray.origin, ray.direction, filter, nullptr, hits, kRayLength);
            benchmark::DoNotOptimize(hits.data());
        }
    }
    // One iteration casts all 64 rays, so the items per second reported are rays per second.
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(TreeCasts)->Unit(benchmark::kMicrosecond);

// Every shape of the world tried against the ray, nearest first.
void BruteForceCasts(benchmark::State& state)
{
    Field field;
    const std::vector<Ray2D> rays = Rays();
    std::vector<RaycastHit2D> hits;
    const b2RigidBody& ground = *field.scene->GetGroundBody();
    for (auto _ : state)
    {
        for (const Ray2D& ray : rays)
        {
            // The loop below appends, so old hits must go first. The vector keeps its capacity,
            // which spares later rays most allocations.
            hits.clear();
            // The shape's cast takes two end points, so a fraction of 0.5 means a hit 3 units from
            // the origin.
            const b2Vector end = ray.origin + b2Vector(ray.direction.x * kRayLength, ray.direction.y * kRayLength);
            for (const b2BodyShape* attachment = ground.m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
            {
                b2RayHit hit;
                if (!attachment->m_Shape->CastRay(hit, b2RayQuery{ray.origin, end, 1.0f}, ground.m_Pose, 0))
                    continue;
                RaycastHit2D result;
                result.fraction = hit.m_Fraction;
                // The cast relies on the user data of every attachment of the ground body being a
                // Collider2D; a shape attached there without one would break this loop when hit.
                result.collider = static_cast<const Collider2D*>(attachment->m_UserData)->GetInstanceID();
                hits.push_back(result);
            }
            std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
            benchmark::DoNotOptimize(hits.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BruteForceCasts)->Unit(benchmark::kMicrosecond);

// The order matters: both collider classes are registered, base before derived, ahead of
// RegisterAllClasses, and the physics module starts after that.
void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterPhysics2DLibrary();
    Collider2D::RegisterClass({"Physics2D", "Collider2D", 1999032101, ""});
    BenchCollider2D::RegisterClass({"Bench", "BenchCollider2D", 1999032102, ""});
    RegisterAllClasses();
    InitializePhysics2DModule();
    InitializeBenchEngineTypes();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
