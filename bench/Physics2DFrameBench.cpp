// The 2D physics module's per-frame road for 1,000 falling bodies on game objects: the manager's
// simulation of the default scene (the step, then every body written back into its Transform in
// depth order), against the bare step of a world holding the same 1,000 bodies.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Transform/Transform.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kBodies = 1000;
constexpr float kStep = 0.02f;

b2CircleShape Ball()
{
    b2CircleShape circle;
    circle.m_Centre = b2Vector(0.0f, 0.0f);
    circle.m_Radius = 0.4f;
    return circle;
}

// Spread out so that no two touch: the cost is the road, not contacts.
b2Vector Place(int32_t i)
{
    return b2Vector(float(i % 40) * 2.0f, float(i / 40) * 2.0f);
}

void FrameRoad(benchmark::State& state)
{
    PhysicsManager2D& manager = *GetPhysicsManager2D();
    PhysicsScene2D& scene = *manager.GetPhysicsScene(manager.GetDefaultPhysicsScene());
    std::vector<GameObject*> objects;
    const char* names[] = {"Transform", nullptr};
    const char* body[] = {"Rigidbody2D", nullptr};
    for (int32_t i = 0; i < kBodies; ++i)
    {
        GameObject& object = CreateGameObjectWithComponents("Ball", names);
        const b2Vector at = Place(i);
        object.QueryTransform()->SetPosition(Vector3f(at.x, at.y, 0.0f));
        AddComponents(object, body);
        Rigidbody2D& rigidbody = *object.QueryComponent<Rigidbody2D>();
        rigidbody.SetSleepMode(Rigidbody2D::kNeverSleep);
        b2_test::Attach(*scene.GetWorld(), *rigidbody.GetBody(), Ball());
        objects.push_back(&object);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.Simulate(&scene, kStep));
    state.SetItemsProcessed(state.iterations() * kBodies);
    for (GameObject* object : objects)
        DestroyObjectNow(object);
}
BENCHMARK(FrameRoad)->Unit(benchmark::kMicrosecond);

void BareStep(benchmark::State& state)
{
    auto world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
    for (int32_t i = 0; i < kBodies; ++i)
    {
        b2BodySetup setup;
        setup.m_Type = b2RigidBody::kDynamic;
        setup.m_Position = Place(i);
        setup.m_AllowSleep = false;
        b2_test::Attach(*world, *world->AddBody(setup), Ball());
    }
    for (auto _ : state)
        world->StepWorld(8, 3, kStep);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BareStep)->Unit(benchmark::kMicrosecond);

void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterPhysics2DLibrary();
    RegisterAllClasses();
    // The module starts before the classes initialise, as in the player.
    InitializePhysics2DModule();
    InitializeBenchEngineTypes();
    GetPhysicsManager2D()->SetGravity(Vector2f(0.0f, -10.0f));
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
