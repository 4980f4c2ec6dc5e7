// The collision module inside a system: planes reflect, slow, age and kill particles as the
// settings say and fire the collision sub-emitter; unresolved plane references are skipped; the
// frame driver shares the raycast budget; world detection raycasts a rotating
// window within the budget and answers the rest from the cell cache; without a query interface
// particles fly through. Stored settings are clamped and older data upgraded.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using namespace serialize_test;

namespace
{
StaticInitCleanupRegistration s_QualityClass([](void*) { QualitySettings::RegisterClass(*FindClassRegistration("QualitySettings")); }, nullptr, 1);

// Answers every queried particle with a hit on a floor at y = 0 (world space) and remembers the
// particle indices it was asked about and where their rays start (update jobs may ask at once).
class FloorRaycast : public IRaycast
{
public:
    void CollideParticles(int32_t, const float (&)[4], const ParticleCollisionPacket* packets, size_t packetCount, int32_t limit,
                          const ParticleCollisionParameters& parameters, dynamic_array<ParticleCollisionRecord>& collisions,
                          dynamic_array<ParticleForceRecord>&) override
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        if (parameters.maxCandidates <= 0)
            return;
        for (size_t b = 0; b < packetCount; ++b)
            for (int k = 0; k < 4; ++k)
            {
                if (packets[b].particleIndex[k] >= limit)
                    continue;
                asked.push_back(packets[b].particleIndex[k]);
                askedX.push_back(packets[b].startX[k]);
                ParticleCollisionRecord hit{};
                hit.particleIndex = packets[b].particleIndex[k];
                hit.start = Vector3f(packets[b].startX[k], packets[b].startY[k], packets[b].startZ[k]);
                const Vector3f end(packets[b].endX[k], packets[b].endY[k], packets[b].endZ[k]);
                const Vector3f delta = end - hit.start;
                hit.direction = delta / Magnitude(delta);
                hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
                hit.position = Vector3f(hit.start.x, packets[b].radius[k], hit.start.z);
                hit.colliderInstanceID = hit.receiverInstanceID = 77;
                collisions.push_back(hit);
            }
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleOverlapPacket*, size_t, Collider* const*, size_t) override {}
    bool Raycast(int32_t, const Ray&, uint32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(int32_t, const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }

    std::vector<int32_t> asked;
    std::vector<float> askedX;

private:
    std::mutex m_Lock;
};

class CollisionModuleTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        if (!JobSystemExists())
            InitializeJobSystem();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_Previous = GetIRaycast();
    }
    void TearDown() override
    {
        SetIRaycast(m_Previous);
        SetIsWorldPlaying(m_WasPlaying);
        SceneGraphTest::TearDown();
    }

    // A world-space system whose collision module is on, with count particles of size 1 (radius
    // 0.5) at rest at the origin, age 10 %, living 1 s.
    ParticleSystem& NewSystem(size_t count)
    {
        GameObject& object = NewGameObject("Sparks");
        ParticleSystem& system = AddComponent<ParticleSystem>(object);
        system.GetSettings().m_MoveWithTransform = 1;
        system.GetModules().collision.SetEnabled(true);
        ParticleSystemParticles& p = system.GetParticles();
        p.Reserve(64);
        p.Resize(count);
        for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                p.m_Position[axis].data()[i] = 0.0f;
                p.m_Velocity[axis].data()[i] = 0.0f;
                p.m_AnimatedVelocity[axis].data()[i] = 0.0f;
            }
            p.m_StartSize[0].data()[i] = 1.0f;
            p.m_AgePercent.data()[i] = 10.0f;
            p.m_InvStartLifetime.data()[i] = 1.0f;
            p.m_RandomSeed.data()[i] = uint32_t(i);
        }
        return system;
    }

    Transform& NewPlane(const char* name, const Vector3f& position)
    {
        Transform& transform = *NewGameObject(name).QueryTransform();
        transform.SetPosition(position);
        return transform;
    }

    static void Set(ParticleSystemParticles& p, size_t i, const Vector3f& position, const Vector3f& velocity)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Position[axis][i] = (&position.x)[axis];
            p.m_Velocity[axis][i] = (&velocity.x)[axis];
        }
    }

    // A playing system that emits one burst of three particles whenever it is fired, fed by
    // parent's sub-emitter entry of the given type.
    ParticleSystem& NewSubEmitter(ParticleSystem& parent, int32_t type)
    {
        GameObject& object = NewGameObject("Child");
        ParticleSystem& child = AddComponent<ParticleSystem>(object);
        EmissionModule& emission = child.GetModules().emission;
        emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
        emission.m_Data.m_BurstCount = 1;
        emission.m_Data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 3.0f);
        child.Play(false);
        SubEmitterData entry;
        entry.emitter = PPtr<ParticleSystem>(&child);
        entry.type = type;
        parent.GetModules().sub.SetEnabled(true);
        parent.GetModules().sub.m_SubEmitters = {entry};
        return child;
    }

    // One collision update of every particle with the step dt, as the simulation step calls it.
    static void Collide(ParticleSystem& system, float dt, uint64_t budget = 0)
    {
        ParticleSystemUpdateData data = MakeUpdateData(system, dt, 0);
        BuildSubEmitterTargets(data);
        system.GetState().collisionRaycasts = budget;
        const float step[4] = {dt, dt, dt, dt};
        system.GetModules().collision.Update(data, system.GetParticles(), 0, system.GetParticles().GetCount(), step);
    }

    ScopedTestPlayerManagers m_Managers;
    IRaycast* m_Previous = nullptr;
    bool m_WasPlaying = false;
};

// A floor plane at y = 0 facing up, one particle of radius 0.5 moving in x and y.
TEST_F(CollisionModuleTest, APlaneReflectsSlowsAgesKillsAndFiresTheCollisionSubEmitterAsTheSettingsSay)
{
    struct Case
    {
        const char* name;
        float bounce, dampen, lifetimeLoss, maxKillSpeed, startAge;
        Vector3f position, velocity;
        float expectedY, expectedVelocityX, expectedVelocityY, expectedAge;
        size_t events;
    } cases[] = {
        // Touching at y = 0.5, it is 0.2 inside: it ends 0.2 outside with its normal speed reversed.
        {"mirror", 1.0f, 0.0f, 0.0f, 10000.0f, 10.0f, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f), 0.7f, 1.0f, 2.0f, 10.0f, 1},
        {"no bounce", 0.0f, 0.0f, 0.0f, 10000.0f, 10.0f, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f), 0.5f, 1.0f, 0.0f, 10.0f, 1},
        {"half dampen", 1.0f, 0.5f, 0.0f, 10000.0f, 10.0f, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f), 0.6f, 0.5f, 1.0f, 10.0f, 1},
        {"parallel at the radius",
         1.0f,
         0.0f,
         0.0f,
         10000.0f,
         10.0f,
         Vector3f(0.0f, 0.5f, 0.0f),
         Vector3f(1.0f, 0.0f, 0.0f),
         0.5f,
         1.0f,
         0.0f,
         10.0f,
         0},
        {"above", 1.0f, 0.0f, 0.0f, 10000.0f, 10.0f, Vector3f(0.0f, 0.6f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f), 0.6f, 1.0f, -2.0f, 10.0f, 0},
        // The whole lifetime lost: it dies, and still leaves its event (the age before counts).
        {"lifetime loss 1",
         1.0f,
         0.0f,
         1.0f,
         10000.0f,
         10.0f,
         Vector3f(0.0f, 0.3f, 0.0f),
         Vector3f(0.0f, -2.0f, 0.0f),
         0.7f,
         0.0f,
         2.0f,
         100.00001f,
         1},
        {"lifetime loss 0.25",
         1.0f,
         0.0f,
         0.25f,
         10000.0f,
         10.0f,
         Vector3f(0.0f, 0.3f, 0.0f),
         Vector3f(0.0f, -2.0f, 0.0f),
         0.7f,
         0.0f,
         2.0f,
         35.0f,
         1},
        {"faster than the kill speed",
         1.0f,
         0.0f,
         0.0f,
         1.5f,
         10.0f,
         Vector3f(0.0f, 0.3f, 0.0f),
         Vector3f(0.0f, -2.0f, 0.0f),
         0.7f,
         0.0f,
         2.0f,
         100.00001f,
         1},
        // Already past its lifetime: reflected, no event.
        {"already dead",
         1.0f,
         0.0f,
         0.0f,
         10000.0f,
         101.0f,
         Vector3f(0.0f, 0.3f, 0.0f),
         Vector3f(0.0f, -2.0f, 0.0f),
         0.7f,
         0.0f,
         2.0f,
         100.00001f,
         0},
    };
    Transform& floor = NewPlane("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewSystem(1);
        // Every collision of a living particle fires the collision sub-emitter, as it leaves its event.
        ParticleSystem& child = NewSubEmitter(system, SubEmitterData::kCollision);
        CollisionModule& collision = system.GetModules().collision;
        collision.m_Planes[3] = PPtr<Transform>(&floor);
        collision.m_Bounce.Reset(kMinMaxConstant, c.bounce);
        collision.m_Dampen.Reset(kMinMaxConstant, c.dampen);
        collision.m_EnergyLossOnCollision.Reset(kMinMaxConstant, c.lifetimeLoss);
        collision.m_MaxKillSpeed = c.maxKillSpeed;
        collision.m_CollisionMessages = true;
        ParticleSystemParticles& p = system.GetParticles();
        Set(p, 0, c.position, c.velocity);
        p.m_AgePercent[0] = c.startAge;
        Collide(system, 0.1f);
        EXPECT_NEAR(c.expectedY, p.m_Position[1][0], 1e-5f) << c.name;
        EXPECT_NEAR(c.expectedVelocityX, p.m_Velocity[0][0], 1e-5f) << c.name;
        EXPECT_NEAR(c.expectedVelocityY, p.m_Velocity[1][0], 1e-5f) << c.name;
        EXPECT_NEAR(c.expectedAge, std::min(p.m_AgePercent[0], 100.00001f), 1e-4f) << c.name;
        ASSERT_EQ(c.events, p.m_CollisionEvents.size()) << c.name;
        EXPECT_EQ(3 * c.events, child.GetParticleCount()) << c.name;
        if (c.events > 0)
        {
            EXPECT_EQ(floor.GetInstanceID(), p.m_CollisionEvents[0].colliderInstanceID) << c.name;
            EXPECT_NEAR(0.5f, p.m_CollisionEvents[0].intersection.y, 1e-5f) << c.name;
        }
    }
}

// Planes in an update without collision sub-emitters are detected and answered in one pass, four
// particles at a time: over particles of every kind (inside and outside the radius, moving away,
// parallel, too fast, born in this step, 3D and current sizes, speed modifiers, a NaN, a count that
// is no multiple of four, two planes) in a local space with events and random curves it leaves
// the particles, the streams and the events bit for bit as detecting every hit and then answering
// from the last hit to the first does, with random or constant factors.
TEST_F(CollisionModuleTest, OnePassOverPlanesEqualsDetectingThenRespondingBitForBit)
{
    Transform& floor = NewPlane("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    Transform& wall = NewPlane("Wall", Vector3f(3.0f, 0.0f, 0.0f));
    wall.SetRotation(Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f)); // normal towards -x
    const size_t count = 37;
    const auto make = [&](bool extras) -> ParticleSystem& {
        ParticleSystem& system = NewSystem(count);
        system.GetSettings().m_MoveWithTransform = 0;
        TransformOf(*system.GetGameObject()).SetPosition(Vector3f(0.5f, 0.25f, 0.0f));
        UpdateEmitterMatrices(system);
        CollisionModule& collision = system.GetModules().collision;
        collision.m_Planes[0] = PPtr<Transform>(&floor);
        collision.m_Planes[2] = PPtr<Transform>(&wall);
        // Random factors, or three constants that only move the streams on.
        collision.m_Bounce.Reset(extras ? kMinMaxConstant : kMinMaxTwoConstants, 0.9f);
        collision.m_Bounce.SetMinScalar(0.4f);
        collision.m_Dampen.Reset(extras ? kMinMaxConstant : kMinMaxTwoConstants, 0.3f);
        collision.m_EnergyLossOnCollision.Reset(kMinMaxConstant, 0.2f);
        collision.m_MaxKillSpeed = 6.0f;
        collision.m_CollisionMessages = true;
        collision.SeedRandom(91);
        ParticleSystemParticles& p = system.GetParticles();
        if (extras)
        {
            p.Enable3DSize();
            p.EnableSpeedModifier();
        }
        uint32_t state = 12345u;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return float(state >> 8) / float(1u << 24);
        };
        for (size_t i = 0; i < count; ++i)
        {
            Set(p,
                i,
                Vector3f(next() * 4.0f - 0.5f, next() * 1.6f - 0.6f, next() - 0.5f),
                Vector3f(next() * 8.0f - 4.0f, next() * 8.0f - 5.0f, next() - 0.5f));
            p.m_AgePercent[i] = i % 9 == 0 ? 100.5f : next() * 90.0f;
            p.m_StartSize[0][i] = 0.2f + next();
            if (extras)
            {
                p.m_StartSize[1][i] = 0.2f + next();
                p.m_StartSize[2][i] = 0.2f + next();
                p.m_SpeedModifier[i] = 0.5f + next();
            }
        }
        Set(p, 5, Vector3f(1.0f, 0.3f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)); // parallel to the floor
        p.m_Position[1][11] = std::numeric_limits<float>::quiet_NaN();
        return system;
    };
    // Particles born in this step carry their own fraction of it; a zero fraction skips the lane.
    const float step[4] = {0.1f, 0.0f, 0.05f, 0.1f};
    for (const bool extras : {false, true})
    {
        ParticleRandomStreams expected;
        ParticleSystem& onePass = make(extras);
        ParticleSystem& twoHalves = make(extras);
        {
            ParticleSystemUpdateData data = MakeUpdateData(onePass, 0.1f, 0);
            BuildSubEmitterTargets(data);
            onePass.GetModules().collision.Update(data, onePass.GetParticles(), 0, count, step);
        }
        {
            ParticleSystemUpdateData data = MakeUpdateData(twoHalves, 0.1f, 0);
            CollisionModule& collision = twoHalves.GetModules().collision;
            ParticleSystemParticles& p = twoHalves.GetParticles();
            p.SetUsesCollisionEvents(true);
            CollisionParameters parameters;
            parameters.bounce = &collision.m_Bounce;
            parameters.lifetimeLoss = &collision.m_EnergyLossOnCollision;
            parameters.dampen = &collision.m_Dampen;
            parameters.killSpeedSquared[0] = collision.m_MinKillSpeed * collision.m_MinKillSpeed;
            parameters.killSpeedSquared[1] = collision.m_MaxKillSpeed * collision.m_MaxKillSpeed;
            parameters.radiusFactor = collision.m_RadiusScale * 0.5f;
            ParticleCollisionHits hits(kMemTempAlloc);
            collision.DetectPlaneCollisions(hits, data, p, parameters, 0, count, step);
            ASSERT_GT(hits.size(), 8u) << extras;
            // Every stream draws once per curve and block of four hits, whatever the curve's mode.
            expected.Seed(91);
            for (size_t block = 0; block < (hits.size() + 3) / 4; ++block)
                for (int curve = 0; curve < 3; ++curve)
                    for (int lane = 0; lane < 4; ++lane)
                        expected.Next(lane);
            collision.RespondToCollisions(hits, data, p, parameters, step);
            SortCollisionEvents(p.m_CollisionEvents);
        }
        const ParticleSystemParticles& a = onePass.GetParticles();
        const ParticleSystemParticles& b = twoHalves.GetParticles();
        const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) == 0; };
        for (size_t i = 0; i < count; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_TRUE(same(b.m_Position[axis][i], a.m_Position[axis][i])) << extras << " particle " << i << " axis " << axis;
                EXPECT_TRUE(same(b.m_Velocity[axis][i], a.m_Velocity[axis][i])) << extras << " particle " << i << " axis " << axis;
            }
            EXPECT_TRUE(same(b.m_AgePercent[i], a.m_AgePercent[i])) << extras << " particle " << i;
        }
        ASSERT_EQ(b.m_CollisionEvents.size(), a.m_CollisionEvents.size()) << extras;
        for (size_t e = 0; e < a.m_CollisionEvents.size(); ++e)
            EXPECT_EQ(0, std::memcmp(&b.m_CollisionEvents[e], &a.m_CollisionEvents[e], sizeof(ParticleCollisionEvent))) << extras << " event " << e;
        EXPECT_EQ(0,
                  std::memcmp(&twoHalves.GetModules().collision.m_Random, &onePass.GetModules().collision.m_Random, sizeof(ParticleRandomStreams)));
        EXPECT_EQ(0, std::memcmp(&expected, &onePass.GetModules().collision.m_Random, sizeof(ParticleRandomStreams)));
    }
}

TEST_F(CollisionModuleTest, PlaneReferencesThatDoNotResolveAreSkipped)
{
    Transform& gone = NewPlane("Gone", Vector3f(0.0f, 5.0f, 0.0f));
    const PPtr<Transform> stale(&gone);
    DestroyObjectNow(gone.GetGameObject());
    Transform& floor = NewPlane("Floor", Vector3f(0.0f, -1.0f, 0.0f));
    ParticleSystem& system = NewSystem(1);
    CollisionModule& collision = system.GetModules().collision;
    ParticleSystemUpdateData none = MakeUpdateData(system, 0.1f, 0);
    EXPECT_TRUE(none.collisionPlanes.empty()) << "six empty slots";
    collision.m_Planes[0] = stale;
    collision.m_Planes[4] = PPtr<Transform>(&floor);
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
    ASSERT_EQ(1u, data.collisionPlanes.size());
    EXPECT_EQ(floor.GetInstanceID(), data.collisionPlanes[0].transformInstanceID);
    EXPECT_NEAR(1.0f, data.collisionPlanes[0].normal.y, 1e-6f);
    EXPECT_NEAR(1.0f, data.collisionPlanes[0].distance, 1e-6f);
}

// A system simulating in its own space 2 m above a floor at y = 0 sees the floor 2 m below.
TEST_F(CollisionModuleTest, PlanesAreMovedIntoALocalSimulationSpace)
{
    Transform& floor = NewPlane("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    ParticleSystem& system = NewSystem(1);
    system.GetSettings().m_MoveWithTransform = 0;
    system.GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    UpdateEmitterMatrices(system);
    system.GetModules().collision.m_Planes[0] = PPtr<Transform>(&floor);
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
    ASSERT_EQ(1u, data.collisionPlanes.size());
    EXPECT_NEAR(1.0f, data.collisionPlanes[0].normal.y, 1e-6f);
    EXPECT_NEAR(2.0f, data.collisionPlanes[0].distance, 1e-5f);
    // A particle at local y = -1.8 (world 0.2) moving down collides and ends mirrored.
    Set(system.GetParticles(), 0, Vector3f(0.0f, -1.8f, 0.0f), Vector3f(0.0f, -2.0f, 0.0f));
    const float step[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    system.GetModules().collision.Update(data, system.GetParticles(), 0, 1, step);
    EXPECT_NEAR(-1.2f, system.GetParticles().m_Position[1][0], 1e-5f);
    EXPECT_NEAR(2.0f, system.GetParticles().m_Velocity[1][0], 1e-5f);
}

// Five particles whose spheres cross the query's floor contact (y = 0.5) in this step.
TEST_F(CollisionModuleTest, WorldCollisionRaycastsAWindowWithinTheBudgetAndAnswersTheRestFromTheCache)
{
    FloorRaycast raycast;
    SetIRaycast(&raycast);
    ParticleSystem& system = NewSystem(5);
    CollisionModule& collision = system.GetModules().collision;
    collision.m_Type = CollisionModule::kWorld;
    ParticleSystemParticles& p = system.GetParticles();
    const auto drop = [&] {
        for (size_t i = 0; i < 5; ++i)
            Set(p, i, Vector3f(float(i) * 10.0f, 0.45f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    };
    ParticleSystemState& state = system.GetState();

    // High quality: every particle is raycast, whatever the budget; the window start still moves on.
    drop();
    Collide(system, 0.1f, 4);
    EXPECT_EQ(5u, raycast.asked.size());
    EXPECT_EQ(4u, state.collisionRaycastStart);
    EXPECT_EQ(0u, state.collisionRaycasts);
    EXPECT_FALSE(collision.HasCache());

    // Medium quality: 5 of a budget of 8 leave 4 (3 rounded up), all five cast once.
    collision.m_Quality = 1;
    raycast.asked.clear();
    drop();
    state.collisionRaycastStart = 0;
    Collide(system, 0.1f, 8);
    EXPECT_TRUE(collision.HasCache());
    EXPECT_EQ(5u, raycast.asked.size());
    EXPECT_EQ(4u, state.collisionRaycasts);
    EXPECT_EQ(8u, state.collisionRaycastStart);

    // A budget of 2 from particle 3: particles 3 and 4 are cast, 0 to 2 come from the cache.
    raycast.asked.clear();
    drop();
    state.collisionRaycastStart = 3;
    Collide(system, 0.1f, 2);
    EXPECT_EQ((std::vector<int32_t>{3, 4}), raycast.asked);
    EXPECT_EQ(0u, state.collisionRaycasts);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT(0.0f, p.m_Velocity[1][i]) << "particle " << i << " bounced";

    // A stored start outside the range restarts at the first particle.
    raycast.asked.clear();
    drop();
    state.collisionRaycastStart = 40;
    Collide(system, 0.1f, 4);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), raycast.asked);

    // No shapes may be gathered: the window finds nothing, the cache still answers the others.
    collision.m_MaxCollisionShapes = 0;
    raycast.asked.clear();
    drop();
    state.collisionRaycastStart = 3;
    Collide(system, 0.1f, 2);
    EXPECT_TRUE(raycast.asked.empty());
    EXPECT_LT(0.0f, p.m_Velocity[1][0]) << "from the cache";
    EXPECT_EQ(-1.0f, p.m_Velocity[1][3]) << "in the window";
}

// The frame driver shares a quality budget of 10 between three medium-quality systems colliding
// with the world, of 2, 20 and 20 particles, as 2, 5 and 3; each update job then raycasts its
// share rounded up to four (never more particles than it holds) and answers the rest from the
// cache. System k lies at x = 100 k, which tells the systems' rays apart; its particles fall
// through y = 0.5, where the floor meets their radius, in the frame's step.
TEST_F(CollisionModuleTest, TheDriverSharesTheRaycastBudgetAndEachSystemRaycastsItsShare)
{
    FloorRaycast raycast;
    SetIRaycast(&raycast);
    Object* previousQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
    QualitySettings& quality = ProduceObject<QualitySettings>();
    quality.m_QualitySettings.clear();
    quality.m_QualitySettings.push_back(GetDefaultQualityLevel(0));
    quality.m_QualitySettings[0].particleRaycastBudget = 10;
    quality.m_CurrentQuality = 0;
    SetManagerPtrInTable(kQualitySettingsSlot, &quality);
    ScopedTestPlayerManagers::s_ClockNow = 0.0;
    GetTimeManager().SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    GetTimeManager().ResetTime(true);
    GetTimeManager().Update();
    ScopedTestPlayerManagers::s_ClockNow = 0.05;
    GetTimeManager().Update();
    const float dt = GetTimeManager().GetDeltaTime();
    ASSERT_GT(dt, 0.0f);

    const size_t counts[] = {2, 20, 20};
    std::vector<ParticleSystem*> systems;
    for (size_t k = 0; k < 3; ++k)
    {
        ParticleSystem& system = NewSystem(counts[k]);
        system.GetModules().emission.SetEnabled(false);
        system.GetModules().collision.m_Type = CollisionModule::kWorld;
        system.GetModules().collision.m_Quality = 1;
        for (size_t i = 0; i < counts[k]; ++i)
            Set(system.GetParticles(), i, Vector3f(100.0f * float(k) + float(i), 0.5f + 0.5f * dt, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
        system.Play(false);
        ASSERT_GE(system.GetManagerIndex(), 0);
        systems.push_back(&system);
    }
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.BeginUpdateAll();
    manager.EndUpdateAll();

    const int32_t shares[] = {2, 5, 3};
    const size_t cast[] = {2, 8, 4};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(shares[k], systems[k]->m_CollisionRaycastBudget) << "system " << k;
        EXPECT_EQ(counts[k], systems[k]->GetParticleCount()) << "system " << k;
        const size_t asked =
            size_t(std::count_if(raycast.askedX.begin(), raycast.askedX.end(), [&](float x) { return std::fabs(x - 100.0f * float(k)) < 50.0f; }));
        EXPECT_EQ(cast[k], asked) << "system " << k;
        // The cast window bounced; the cache knew nothing yet, so the others fell on.
        const ParticleSystemParticles& p = systems[k]->GetParticles();
        for (size_t i = 0; i < counts[k]; ++i)
            EXPECT_EQ(i<cast[k], p.m_Velocity[1][i]> 0.0f) << "system " << k << " particle " << i;
    }
    SetManagerPtrInTable(kQualitySettingsSlot, previousQuality);
    DestroySingleObject(&quality);
}

TEST_F(CollisionModuleTest, WithoutAQueryInterfaceWorldParticlesFlyThroughWithoutEvents)
{
    SetIRaycast(nullptr);
    ParticleSystem& system = NewSystem(1);
    CollisionModule& collision = system.GetModules().collision;
    collision.m_Type = CollisionModule::kWorld;
    collision.m_CollisionMessages = true;
    for (int quality : {0, 1})
    {
        collision.m_Quality = quality;
        Set(system.GetParticles(), 0, Vector3f(0.0f, 0.2f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
        Collide(system, 0.1f, 8);
        EXPECT_EQ(-1.0f, system.GetParticles().m_Velocity[1][0]) << "quality " << quality;
        EXPECT_TRUE(system.GetParticles().m_CollisionEvents.empty());
    }
    collision.m_CollisionMode = CollisionModule::kMode2D;
    Collide(system, 0.1f, 8);
    EXPECT_EQ(-1.0f, system.GetParticles().m_Velocity[1][0]) << "2D without the 2D interface";
}

// The stored form of older data and settings out of their ranges.
struct StoredCollision
{
    static constexpr const char* kSerializedTypeName = "CollisionModule";
    int32_t version = 3;
    int32_t type = 1, mode = 0, maxCollisionShapes = -1, quality = 5;
    float radiusScale = 2.0f, voxelSize = 0.0f, minKillSpeed = -3.0f, bounce = 3.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(type, "type");
        transfer.Transfer(mode, "collisionMode");
        if (version == 1)
            transfer.Transfer(bounce, "bounce");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
    }
};

struct StoredTrigger
{
    static constexpr const char* kSerializedTypeName = "TriggerModule";
    int32_t inside = 3, outside = -1;
    float radiusScale = 0.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(radiusScale, "radiusScale");
    }
};

// A recorded trigger event appends the particle to the list it is given and fires the trigger
// sub-emitter, a kill (no list) fires it too; with no collider found, the exit actions fire nothing.
TEST_F(CollisionModuleTest, TriggerEventsFireTheTriggerSubEmitter)
{
    ParticleSystem& system = NewSystem(2);
    system.GetModules().collision.SetEnabled(false);
    ParticleSystem& child = NewSubEmitter(system, SubEmitterData::kTrigger);
    TriggerModule& trigger = system.GetModules().trigger;
    trigger.SetEnabled(true);
    ParticleSystemParticles& p = system.GetParticles();
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
    BuildSubEmitterTargets(data);
    ASSERT_EQ(1, data.subEmitterCounts[SubEmitterData::kTrigger]);

    trigger.RecordEvent(&p.m_TriggerLists[TriggerModule::kEnterList], 1, data, p);
    EXPECT_EQ(1u, p.m_TriggerLists[TriggerModule::kEnterList].size());
    EXPECT_EQ(3u, child.GetParticleCount());
    trigger.RecordEvent(nullptr, 0, data, p);
    EXPECT_EQ(1u, p.m_TriggerLists[TriggerModule::kEnterList].size());
    EXPECT_EQ(6u, child.GetParticleCount());

    // No collider: particle 1, inside at the last test, leaves and is killed without a firing.
    trigger.m_Exit = TriggerModule::kKill;
    trigger.Update(data, p, 0, 2, 0.1f);
    ASSERT_TRUE(p.m_UsesTriggerBits);
    p.m_TriggerBits[1] = true;
    trigger.Update(data, p, 0, 2, 0.1f);
    EXPECT_EQ(100.0f, p.m_AgePercent[1]);
    EXPECT_EQ(6u, child.GetParticleCount());
}

TEST(TriggerModuleStoredForm, ActionsAndTheRadiusAreClamped)
{
    RegisterConversionsForTests();
    StoredTrigger stored;
    TriggerModule read(kMemParticles);
    ReadTolerantly(Store(stored), read);
    EXPECT_EQ(TriggerModule::kCallback, read.m_Inside);
    EXPECT_EQ(TriggerModule::kIgnore, read.m_Outside);
    EXPECT_FLOAT_EQ(0.0001f, read.m_RadiusScale);
}

TEST(CollisionModuleStoredForm, ValuesAreClampedAndOlderDataUpgraded)
{
    RegisterConversionsForTests();
    struct Case
    {
        const char* name;
        int32_t version, type, mode;
        float radiusScale, bounce;
    } cases[] = {
        {"version 3 keeps its radius", 3, 7, 0, 2.0f, 1.0f},
        {"version 2 world 3D", 2, 1, 0, 0.01f, 1.0f},
        {"version 2 world 2D", 2, 1, 1, 2.0f, 1.0f},
        {"version 2 planes", 2, 0, 0, 2.0f, 1.0f},
        {"version 1 plain bounce", 1, 0, 0, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        StoredCollision stored;
        stored.version = c.version;
        stored.type = c.type;
        stored.mode = c.mode;
        CollisionModule read(kMemParticles);
        ReadTolerantly(Store(stored), read);
        EXPECT_EQ(c.type > 0 ? 1 : 0, read.m_Type) << c.name;
        EXPECT_FLOAT_EQ(c.radiusScale, read.m_RadiusScale) << c.name;
        EXPECT_FLOAT_EQ(c.bounce, read.m_Bounce.GetScalar()) << c.name;
        EXPECT_EQ(2, read.m_Quality) << c.name;
        EXPECT_EQ(0, read.m_MaxCollisionShapes) << c.name;
        EXPECT_FLOAT_EQ(0.0001f, read.m_VoxelSize) << c.name;
        EXPECT_EQ(0.0f, read.m_MinKillSpeed) << c.name;
    }
    CollisionModule source(kMemParticles);
    source.m_Bounce.Reset(kMinMaxTwoConstants, 5.0f);
    source.m_Bounce.SetMinScalar(-1.0f);
    source.m_Dampen.Reset(kMinMaxConstant, 1.5f);
    CollisionModule binary(kMemParticles);
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    EXPECT_EQ(2.0f, binary.m_Bounce.GetScalar());
    EXPECT_EQ(0.0f, binary.m_Bounce.GetMinScalar());
    EXPECT_EQ(1.0f, binary.m_Dampen.GetScalar());
}
}
