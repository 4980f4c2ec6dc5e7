// The engine raycast interface's particle queries, by hand over the kit's real shapes: the scene's
// candidates and each shape's sphere sweep come from a scripted stand-in of the query code, so the
// skin, the starting overlap, triggers, kinematic bodies and the force factors are checked
// exactly; the forces reach bodies through the kit; a hit names its body's game object.
#include "Modules/Physics/PhysXRaycast.h"
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"

using physics_test::EnsureKit;

namespace
{
// The arguments of one sweep call, kept so that tests can check exactly what was asked.
struct Sweep
{
    const physx::PxShape* shape;
    float radius;
    Vector3f start, direction;
    float distance;
    uint32_t flags;
};

// The stand-in's state: the candidates it hands out, what each shape answers and the calls.
struct ScriptedQueries
{
    std::vector<physx::PxShape*> shapes;
    // A shape without an entry here is missed by every sweep.
    std::map<const physx::PxShape*, PhysicsShapeSweepHit> answers;
    std::vector<Sweep> sweeps;
    // These two hold the values of the latest broad phase call only.
    uint32_t queryFlags = 0;
    int32_t capacity = 0;
};
// The query table holds plain function pointers, which carry no state, so Collect and SweepShape
// reach the running test's script through this pointer.
ScriptedQueries* s_Queries = nullptr;

// Ignores the scene, the box and the layers and hands out the listed shapes in order. Only the
// capacity is respected, as the caller's array is no longer than that.
int32_t Collect(PhysicsSceneHandle, const AABB&, uint32_t queryFlags, uint32_t, int32_t capacity, PhysicsShapeCandidate* out)
{
    s_Queries->queryFlags = queryFlags;
    s_Queries->capacity = capacity;
    int32_t count = 0;
    for (physx::PxShape* shape : s_Queries->shapes)
        if (count < capacity)
            out[count++] = PhysicsShapeCandidate{shape->getActor(), shape, -1};
    return count;
}

// Records the call first, so misses are logged too, then gives the scripted answer whatever the
// geometry or sweep length.
bool SweepShape(const physx::PxShape& shape, const physx::PxTransform&, float radius, const Vector3f& start, const Vector3f& direction,
                float distance, uint32_t flags, PhysicsShapeSweepHit& hit)
{
    s_Queries->sweeps.push_back(Sweep{&shape, radius, start, direction, distance, flags});
    const auto found = s_Queries->answers.find(&shape);
    if (found == s_Queries->answers.end())
        return false;
    hit = found->second;
    return true;
}

// Fills all four slots with the same motion and the indices 0 to 3, so the particle index limit
// decides how many of them are tested.
ParticleCollisionPacket OneParticle(const Vector3f& start, const Vector3f& end, float radius)
{
    ParticleCollisionPacket packet{};
    for (int k = 0; k < 4; ++k)
    {
        packet.particleIndex[k] = k;
        packet.startX[k] = start.x, packet.startY[k] = start.y, packet.startZ[k] = start.z;
        packet.endX[k] = end.x, packet.endY[k] = end.y, packet.endZ[k] = end.z;
        packet.radius[k] = radius;
    }
    return packet;
}

// Routes the particle queries to the scripted functions and turns play mode on, since forces are
// recorded only while playing. Both are undone after each test.
class ParticleQueries : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureKit();
        s_Queries = &m_Queries;
        PhysicsQueryForward forward;
        forward.collectBroadphaseCandidates = &Collect;
        forward.sweepSphereAgainstShape = &SweepShape;
        SetPhysicsQueryForward(&forward);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        // The functions are taken out before s_Queries is cleared, because they use that pointer
        // without checking it.
        SetPhysicsQueryForward(nullptr);
        s_Queries = nullptr;
        // Destroys in the order of creation in the list, so a test with a hierarchy must add the
        // child before its parent.
        for (GameObject* gameObject : m_Made)
            DestroyObjectNow(gameObject);
    }
    // A unit box collider at the origin: static, or on a body (kinematic when asked); the stand-in
    // hands its shape out as a candidate.
    BoxCollider& MakeBox(const char* name, bool body, bool kinematic = false, bool trigger = false)
    {
        // Both lists end with a null entry, and the body is named ahead of the collider.
        const char* const withBody[] = {"Transform", "Rigidbody", "BoxCollider", nullptr};
        const char* const alone[] = {"Transform", "BoxCollider", nullptr};
        GameObject& gameObject = CreateGameObjectWithComponents(name, body ? withBody : alone);
        m_Made.push_back(&gameObject);
        if (body)
        {
            // Without gravity, only the pushes under test can change the body's velocity.
            gameObject.QueryComponent<Rigidbody>()->SetUseGravity(false);
            gameObject.QueryComponent<Rigidbody>()->SetIsKinematic(kinematic);
        }
        BoxCollider& box = *gameObject.QueryComponent<BoxCollider>();
        box.SetIsTrigger(trigger);
        EXPECT_NE(box.GetShape(), nullptr);
        // The script keeps the raw shape pointer, so a test that changes its setup must clear the
        // list itself.
        m_Queries.shapes.push_back(box.GetShape());
        return box;
    }
    void Collide(const ParticleCollisionPacket& packet, const ParticleCollisionParameters& parameters, int32_t limit = 1)
    {
        // Half a second per particle makes the velocity twice the displacement.
        const float steps[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        m_Raycast.CollideParticles(PhysicsManager::GetDefaultPhysicsSceneHandle(), steps, &packet, 1, limit, parameters, collisions, forces);
    }
    // Parameters not set here keep their defaults; tests switch on the dynamic bodies or the force
    // factors they need.
    static ParticleCollisionParameters Parameters()
    {
        ParticleCollisionParameters parameters;
        parameters.maxCandidates = 8;
        parameters.colliderForce = 2.0f;
        return parameters;
    }

    ScriptedQueries m_Queries;
    // An instance of the fixture's own, separate from the globally installed interface.
    PhysXRaycast m_Raycast;
    std::vector<GameObject*> m_Made;
    // CollideParticles appends to these two arrays, so tests that call Collide more than once
    // clear them in between.
    dynamic_array<ParticleCollisionRecord> collisions{kMemTempAlloc};
    dynamic_array<ParticleForceRecord> forces{kMemTempAlloc};
    bool m_WasPlaying = false;
};
} // namespace

TEST_F(ParticleQueries, AParticleAtRestSweepsTheSkinOnlyAndOneStartingInsideIsPushedOutAgainstTheNormal)
{
    BoxCollider& box = MakeBox("Wall", false);
    PhysicsShapeSweepHit inside;
    // A negative distance is how a sweep reports that it starts inside, here 0.2 deep.
    inside.distance = -0.2f;
    inside.normal = Vector3f(0.0f, 1.0f, 0.0f);
    m_Queries.answers[box.GetShape()] = inside;
    Collide(OneParticle(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(0.1f, 0.2f, 0.3f), 0.5f), Parameters());

    EXPECT_EQ(m_Queries.queryFlags, 5u) << "static shapes only";
    EXPECT_EQ(m_Queries.capacity, 8);
    ASSERT_EQ(m_Queries.sweeps.size(), 1u) << "the particle index limit passes one particle";
    const float e = 0.151f * 0.5f;
    // With no displacement the sweep is just the skin, 0.151 * 0.5 = 0.0755, and the sphere
    // shrinks to 0.4245.
    EXPECT_FLOAT_EQ(m_Queries.sweeps[0].distance, e);
    EXPECT_FLOAT_EQ(m_Queries.sweeps[0].radius, 0.5f - e);
    EXPECT_EQ(m_Queries.sweeps[0].direction, Vector3f(0.0f, 0.0f, 0.0f));
    // The value that asks the sweep to report starting overlaps as well; the collider test passes
    // 0 instead.
    EXPECT_EQ(m_Queries.sweeps[0].flags, 518u);

    ASSERT_EQ(collisions.size(), 1u);
    const ParticleCollisionRecord& record = collisions[0];
    EXPECT_EQ(record.particleIndex, 0);
    // Works out to 0.2 + 0.2 + 0.0755 = 0.4755: the depth and the skin are both added along the
    // hit's +y normal.
    EXPECT_NEAR(record.position.y, 0.2f + (0.2f + e), 1e-6f) << "start - normal x (d - e)";
    EXPECT_FLOAT_EQ(record.position.x, 0.1f);
    // The scripted normal was +y; a starting overlap records it reversed.
    EXPECT_EQ(record.normal, Vector3f(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(record.colliderInstanceID, box.GetInstanceID());
    EXPECT_EQ(record.receiverInstanceID, box.GetInstanceID()) << "no body: the collider's own ID";
    EXPECT_TRUE(forces.empty()) << "a static collider is pushed by nothing";
}

// Each case scripts one box and one answer, then checks separately whether a collision and a force
// were recorded.
TEST_F(ParticleQueries, TriggersKinematicBodiesTouchingStartsAndTheNearestHit)
{
    struct Case
    {
        const char* name;
        bool body, kinematic, trigger;
        float distance;
        bool collides, pushed;
    };
    // A kinematic body still stops the particle but takes no push. A distance of exactly 0 takes
    // the starting overlap path and is then rejected because the depth is not negative.
    const Case cases[] = {
        {"a dynamic body ahead", true, false, false, 1.0f, true, true},
        {"a kinematic body", true, true, false, 1.0f, true, false},
        {"a trigger never stops a particle", false, false, true, 1.0f, false, false},
        {"a touch exactly at the start is no collision", false, false, false, 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxCollider& box = MakeBox(c.name, c.body, c.kinematic, c.trigger);
        PhysicsShapeSweepHit hit;
        hit.distance = c.distance;
        hit.normal = Vector3f(0.0f, 0.0f, 1.0f);
        m_Queries.answers[box.GetShape()] = hit;
        ParticleCollisionParameters parameters = Parameters();
        // Adds the dynamic bit to the query, so the mask becomes 7 instead of 5.
        parameters.collideWithDynamic = 1;
        Collide(OneParticle(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 0.2f), parameters);
        EXPECT_EQ(m_Queries.queryFlags, 7u);
        // Asserted rather than expected, because the checks below index into both arrays.
        ASSERT_EQ(collisions.size(), c.collides ? 1u : 0u);
        ASSERT_EQ(forces.size(), c.pushed ? 1u : 0u);
        if (c.collides)
        {
            const float e = 0.151f * 0.2f;
            // e is 0.0302, so the particle stops after 0.9698 of its way, at z = 2.0302.
            EXPECT_NEAR(collisions[0].position.z, 3.0f - (1.0f - e), 1e-5f) << "start + direction x (d - e)";
            EXPECT_EQ(collisions[0].direction, Vector3f(0.0f, 0.0f, -1.0f));
            EXPECT_EQ(collisions[0].normal, Vector3f(0.0f, 0.0f, 1.0f));
            if (c.body)
            {
                // With a body present the receiver is the body, while colliderInstanceID still
                // names the collider.
                EXPECT_EQ(collisions[0].receiverInstanceID, box.GetGameObject()->QueryComponent<Rigidbody>()->GetInstanceID());
            }
        }
        if (c.pushed)
        {
            EXPECT_EQ(forces[0].body, box.GetGameObject()->QueryComponent<Rigidbody>());
            // The speed is 6, but no force factor is on, so the force is just 2 along the
            // direction (0, 0, -1).
            EXPECT_EQ(forces[0].force, Vector3f(0.0f, 0.0f, -2.0f)) << "the collider force along the motion";
            EXPECT_NEAR(forces[0].position.z, collisions[0].position.z, 1e-6f);
        }
        // The earlier boxes live until TearDown; emptying the script is enough to keep them out of
        // the next case.
        collisions.clear();
        forces.clear();
        m_Queries.shapes.clear();
        m_Queries.answers.clear();
    }
}

TEST_F(ParticleQueries, NoForcesWhileTheWorldIsNotPlaying)
{
    BoxCollider& box = MakeBox("Crate", true);
    PhysicsShapeSweepHit hit;
    hit.distance = 1.0f;
    hit.normal = Vector3f(0.0f, 0.0f, 1.0f);
    m_Queries.answers[box.GetShape()] = hit;
    // Undoes the play mode that SetUp turned on; TearDown puts back the value from before the
    // test.
    SetIsWorldPlaying(false);
    ParticleCollisionParameters parameters = Parameters();
    parameters.collideWithDynamic = 1;
    Collide(OneParticle(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 0.2f), parameters);
    // The collision must still be reported, as only the force depends on play mode.
    EXPECT_EQ(collisions.size(), 1u);
    EXPECT_TRUE(forces.empty());
}

// Needs no fixture: the force is computed from its arguments alone, without a scene or the query
// table.
TEST(ParticleCollisionForce, TheSizeSpeedAndAngleFactorsScaleTheColliderForce)
{
    struct Case
    {
        bool size, speed, angle;
        Vector3f velocity, normal;
        float radius, magnitude;
    };
    // The collider force is 2 throughout. Size multiplies it by the volume 0.5236, speed by 3, and
    // a 45 degree approach by 0.7071. A particle moving along the normal gets zero with the angle
    // factor, and one at rest gets zero because it has no direction.
    const Case cases[] = {
        {true, false, false, Vector3f(0, 0, -3), Vector3f(0, 0, 1), 0.5f, 2.0f * 0.5235988f},
        {false, true, false, Vector3f(0, 0, -3), Vector3f(0, 0, 1), 0.5f, 6.0f},
        {false, false, true, Vector3f(0, -3, -3), Vector3f(0, 0, 1), 0.5f, 2.0f * 0.70710678f},
        {false, false, true, Vector3f(0, 0, 3), Vector3f(0, 0, 1), 0.5f, 0.0f},
        {false, false, false, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ParticleCollisionParameters parameters;
        parameters.colliderForce = 2.0f;
        parameters.multiplyBySize = c.size;
        parameters.multiplyBySpeed = c.speed;
        parameters.multiplyByAngle = c.angle;
        const Vector3f force = ParticleCollisionForce(parameters, c.velocity, c.normal, c.radius);
        EXPECT_NEAR(Magnitude(force), c.magnitude, 1e-5f) << c.size << c.speed << c.angle;
    }
}

TEST_F(ParticleQueries, TheColliderTestSweepsAParticleAtRestUpwardsOverNothingAndWritesEveryFlag)
{
    BoxCollider& box = MakeBox("Zone", false);
    // Having an entry is all it takes to count as a hit, so a default answer is enough here.
    m_Queries.answers[box.GetShape()] = PhysicsShapeSweepHit();
    BoxCollider& other = MakeBox("Elsewhere", false);
    // Its shape stays in the script, so only the active check in TestParticlesAgainstColliders
    // keeps it out.
    other.GetGameObject()->SetActive(false);
    ParticleOverlapPacket packets[2] = {};
    ParticleOverlapPacket& packet = packets[0];
    // Assigns just the base part of the packet; the touch flags are set separately below.
    static_cast<ParticleCollisionPacket&>(packet) = OneParticle(Vector3f(0.2f, 0.0f, 0.0f), Vector3f(0.2f, 0.0f, 0.0f), 0.1f);
    // the last particle is far away: its flag is written as 0
    packet.startX[3] = packet.endX[3] = 50.0f;
    // a packet that meets no collider has every flag written as 0 too, none left from before
    static_cast<ParticleCollisionPacket&>(packets[1]) = OneParticle(Vector3f(40.0f, 0.0f, 0.0f), Vector3f(40.0f, 0.0f, 0.0f), 0.1f);
    for (ParticleOverlapPacket& each : packets)
        for (int32_t& flag : each.touches)
            flag = 7;
    Collider* const colliders[] = {&box, &other};
    m_Raycast.TestParticlesAgainstColliders(packets, 2, colliders, 2);
    EXPECT_EQ(packet.touches[0], 1);
    // Its box lies 50 units out and misses the collider's, so no sweep is made for it.
    EXPECT_EQ(packet.touches[3], 0);
    for (int32_t flag : packets[1].touches)
        EXPECT_EQ(flag, 0);
    // Without this, the loop below would pass on an empty list and check nothing.
    ASSERT_FALSE(m_Queries.sweeps.empty());
    for (const Sweep& sweep : m_Queries.sweeps)
    {
        EXPECT_EQ(sweep.shape, box.GetShape()) << "an inactive collider is no candidate";
        EXPECT_EQ(sweep.direction, Vector3f(0.0f, 1.0f, 0.0f));
        // Length zero with an upward unit direction, the full radius of 0.1 and no flags: an
        // overlap test without the skin.
        EXPECT_EQ(sweep.distance, 0.0f);
        EXPECT_FLOAT_EQ(sweep.radius, 0.1f);
        EXPECT_EQ(sweep.flags, 0u);
    }
}

TEST_F(ParticleQueries, ForcesPushDynamicBodiesAtTheirPointAndNeverKinematicOnes)
{
    Rigidbody& dynamic = *MakeBox("Dynamic", true).GetGameObject()->QueryComponent<Rigidbody>();
    Rigidbody& kinematic = *MakeBox("Kinematic", true, true).GetGameObject()->QueryComponent<Rigidbody>();
    // apart, so that no contact moves either
    kinematic.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    dynamic_array<ParticleForceRecord> pushes(kMemTempAlloc);
    // above the centre: a push along x turns the body about z
    pushes.push_back(ParticleForceRecord{Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f), &dynamic});
    // The same push as for the dynamic body, so any difference in the result comes from the
    // kinematic check.
    pushes.push_back(ParticleForceRecord{Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f), &kinematic});
    // A zero force, which ApplyParticleForces skips; the dynamic body's motion comes from the
    // first record alone.
    pushes.push_back(ParticleForceRecord{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), &dynamic});
    m_Raycast.ApplyParticleForces(pushes);
    // Applying forces only hands them to the kit; velocities change when the scene is stepped.
    ASSERT_TRUE(SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.1f));
    EXPECT_GT(dynamic.GetVelocity().x, 0.0f);
    // The torque is (0, 0.5, 0) x (10, 0, 0) = (0, 0, -5), so the body turns negatively about z.
    EXPECT_LT(dynamic.GetAngularVelocity().z, 0.0f);
    EXPECT_EQ(kinematic.GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(ParticleQueries, AHitNamesTheGameObjectOfItsCollidersBodyOrOfTheCollider)
{
    BoxCollider& alone = MakeBox("Alone", false);
    const char* const bodyParts[] = {"Transform", "Rigidbody", nullptr};
    const char* const childParts[] = {"Transform", "BoxCollider", nullptr};
    GameObject& parent = CreateGameObjectWithComponents("Parent", bodyParts);
    GameObject& child = CreateGameObjectWithComponents("Child", childParts);
    // The child goes in first so that TearDown destroys it before its parent.
    m_Made.push_back(&child);
    m_Made.push_back(&parent);
    child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    BoxCollider& held = *child.QueryComponent<BoxCollider>();
    // The collider was made before it had a parent, so it is built again now that a body is above
    // it.
    held.Recreate();
    RaycastHit hit;
    hit.m_ColliderInstanceID = alone.GetInstanceID();
    EXPECT_EQ(m_Raycast.GetHitGameObject(hit), alone.GetGameObject());
    hit.m_ColliderInstanceID = held.GetInstanceID();
    // The hit is on the child's collider, but the body's game object is the one named.
    EXPECT_EQ(m_Raycast.GetHitGameObject(hit), &parent);
    // This ID does find a registered object, which tests the type check and not just the lookup.
    hit.m_ColliderInstanceID = parent.QueryComponent<Rigidbody>()->GetInstanceID();
    EXPECT_EQ(m_Raycast.GetHitGameObject(hit), nullptr) << "a body is no collider";
    hit.m_ColliderInstanceID = 0;
    EXPECT_EQ(m_Raycast.GetHitGameObject(hit), nullptr);
}

TEST_F(ParticleQueries, WithoutTheQueryCodeNothingIsFoundOrHit)
{
    MakeBox("Wall", false);
    // Takes away the functions SetUp installed, so the null checks in CollideParticles and Raycast
    // are what return here.
    SetPhysicsQueryForward(nullptr);
    Collide(OneParticle(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 0.2f), Parameters());
    EXPECT_TRUE(collisions.empty());
    RaycastHit hit;
    EXPECT_FALSE(m_Raycast.Raycast(PhysicsManager::GetDefaultPhysicsSceneHandle(), Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), ~0u, 0, hit, 10.0f));
    // The box is still scripted as a candidate; an empty log shows that the scripted functions
    // were not reached.
    EXPECT_TRUE(m_Queries.sweeps.empty());
}

TEST_F(ParticleQueries, TheSettingsClassInstallsTheRaycastInterface)
{
    // The cast gives null both when nothing is installed and when the installed interface is of
    // another type.
    EXPECT_NE(dynamic_cast<PhysXRaycast*>(GetIRaycast()), nullptr);
}

namespace
{
// The same queries over the scene's real broad phase and the kit's sweeps, as the module's set-up
// installs them.
class ParticleQueriesOverTheScene : public ParticleQueries
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, since it installs the scripted functions that the real
        // ones then replace. The base TearDown clears either.
        ParticleQueries::SetUp();
        const PhysicsQueryForward real = GetScenePhysicsQueries();
        SetPhysicsQueryForward(&real);
    }
};
} // namespace

TEST_F(ParticleQueriesOverTheScene, ParticlesStopAtBoxFacesAndOneStartingInsideIsPushedOutThroughTheNearestFace)
{
    // A unit box at the origin has its faces at 0.5, which the expected positions below are
    // measured from.
    BoxCollider& wall = MakeBox("Wall", false);
    // particles at rest sweep no direction: only where they start counts, and the kit is asked
    // nothing it refuses
    physics_test::LogCapture log;
    // at rest inside: e = 0.0755, the kit's depth through the top face d = -(0.2 + 0.5 - e)
    Collide(OneParticle(Vector3f(0.1f, 0.3f, 0.0f), Vector3f(0.1f, 0.3f, 0.0f), 0.5f), Parameters());
    ASSERT_EQ(collisions.size(), 1u);
    // With e = 0.0755 the depth gives d = -0.6245 and d - e = -0.7, so y goes from 0.3 to 1.0: the
    // face at 0.5 plus the radius 0.5.
    EXPECT_NEAR(collisions[0].position.y, 1.0f, 1e-4f) << "start - normal x (d - e): the radius above the face";
    EXPECT_NEAR(collisions[0].position.x, 0.1f, 1e-5f);
    EXPECT_NEAR(collisions[0].normal.y, -1.0f, 1e-5f) << "reversed";
    EXPECT_EQ(collisions[0].colliderInstanceID, wall.GetInstanceID());
    collisions.clear();
    // falling onto the front face: stopped one radius before it
    Collide(OneParticle(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 0.2f), Parameters());
    ASSERT_EQ(collisions.size(), 1u);
    // The face at 0.5 plus the radius 0.2. The shrunk sphere meets the face after 2.3302, and
    // taking off the skin of 0.0302 leaves 2.3.
    EXPECT_NEAR(collisions[0].position.z, 0.7f, 1e-3f);
    EXPECT_NEAR(collisions[0].normal.z, 1.0f, 1e-4f);
    collisions.clear();
    // at rest beside the box, farther than the skin, and moving away: nothing
    Collide(OneParticle(Vector3f(0.0f, 0.0f, 0.8f), Vector3f(0.0f, 0.0f, 0.8f), 0.2f), Parameters());
    // The first particle leaves a gap of 0.8 - 0.5 - 0.2 = 0.1 to the face, more than its skin of
    // 0.0302. The second starts at the same place and moves away.
    Collide(OneParticle(Vector3f(0.0f, 0.0f, 0.8f), Vector3f(0.0f, 0.0f, 3.0f), 0.2f), Parameters());
    EXPECT_TRUE(collisions.empty());
    // The message is evaluated only if the check fails, and then there is at least one entry to
    // read.
    EXPECT_TRUE(log.entries.empty()) << log.entries.front().message;
}

TEST_F(ParticleQueriesOverTheScene, TriggersNeverStopParticlesAndKinematicBodiesGetNoForce)
{
    struct Case
    {
        const char* name;
        bool body, kinematic, trigger;
        size_t collisions, forces;
    };
    // The last two columns are the expected numbers of collisions and forces.
    const Case cases[] = {
        {"a dynamic body", true, false, false, 1, 1},
        {"a kinematic body", true, true, false, 1, 0},
        {"a trigger", false, false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxCollider& box = MakeBox(c.name, c.body, c.kinematic, c.trigger);
        ParticleCollisionParameters parameters = Parameters();
        parameters.collideWithDynamic = 1;
        parameters.multiplyBySize = true;
        Collide(OneParticle(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 0.5f), parameters);
        EXPECT_EQ(collisions.size(), c.collisions);
        ASSERT_EQ(forces.size(), c.forces);
        if (c.forces > 0)
        {
            // The collider force 2 times the volume 0.5236, along the motion towards -z.
            EXPECT_NEAR(forces[0].force.z, -2.0f * 0.5235988f, 1e-5f) << "the size factor of radius 0.5";
        }
        collisions.clear();
        forces.clear();
        // The real broad phase finds every box left in the scene, so each case must remove its own
        // before the next. Taking it off the list keeps TearDown from destroying it a second time.
        DestroyObjectNow(box.GetGameObject());
        m_Made.pop_back();
    }
}

TEST_F(ParticleQueriesOverTheScene, TheColliderTestFlagsParticlesThatTouchAndNotTheOthers)
{
    BoxCollider& box = MakeBox("Zone", false);
    ParticleOverlapPacket packet{};
    // Particle 0 keeps this position, with its centre inside the box; the other three get their
    // own x below.
    static_cast<ParticleCollisionPacket&>(packet) = OneParticle(Vector3f(0.2f, 0.0f, 0.0f), Vector3f(0.2f, 0.0f, 0.0f), 0.1f);
    // The sphere reaches x = 0.48, inside the face at 0.5, while the one at 0.7 reaches only 0.6.
    packet.startX[1] = packet.endX[1] = 0.58f; // at rest, its sphere reaching over the face
    packet.startX[2] = packet.endX[2] = 0.7f;  // at rest, short of it
    // Both ends are outside the box, so only a sweep along the whole path can find this touch.
    packet.startX[3] = 3.0f;                   // passing through
    packet.endX[3] = -3.0f;
    Collider* const colliders[] = {&box};
    m_Raycast.TestParticlesAgainstColliders(&packet, 1, colliders, 1);
    EXPECT_EQ(packet.touches[0], 1);
    EXPECT_EQ(packet.touches[1], 1);
    EXPECT_EQ(packet.touches[2], 0);
    EXPECT_EQ(packet.touches[3], 1);
}

TEST_F(ParticleQueriesOverTheScene, RaycastsHitTheRealBoxAndNameItsGameObject)
{
    BoxCollider& wall = MakeBox("Wall", false);
    RaycastHit hit;
    const int32_t scene = PhysicsManager::GetDefaultPhysicsSceneHandle();
    ASSERT_TRUE(m_Raycast.Raycast(scene, Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), ~0u, 0, hit, 10.0f));
    // From z = -5 to the near face at -0.5 is 4.5.
    EXPECT_NEAR(hit.m_HitDistance, 4.5f, 1e-4f);
    EXPECT_EQ(m_Raycast.GetHitGameObject(hit), wall.GetGameObject());
    // The same ray with a limit of 4 stops short of the face at 4.5.
    EXPECT_FALSE(m_Raycast.Raycast(scene, Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), ~0u, 0, hit, 4.0f));
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    m_Raycast.RaycastAll(scene, Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), ~0u, 0, hits, 10.0f);
    // RaycastAll appends, and the array started empty, so its size is the number of hits.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].m_ColliderInstanceID, wall.GetInstanceID());
}

// Flare occlusion through the installed raycast interface over the real scene: a flare behind a box
// fades out at half its fade speed and comes back once the box has moved out of the way (and the
// kit has its new pose).
TEST_F(ParticleQueriesOverTheScene, AFlareBehindABoxFadesOutAndComesBackWhenTheBoxMoves)
{
    // The flare update is not given a raycast object, so the installed interface has to exist
    // first.
    ASSERT_NE(GetIRaycast(), nullptr);
    BoxCollider& wall = MakeBox("Wall", false);
    float brightness = 1.0f;
    FlareVisibility flare{&brightness, Vector3f(0.5f, 0.5f, 10.0f), Vector3f(0.0f, 0.0f, 5.0f), 2.0f, 0u, false};
    // Camera and flare sit at z = -5 and z = 5, with the box at the origin between them.
    const Vector3f camera(0.0f, 0.0f, -5.0f);
    const int32_t scene = PhysicsManager::GetDefaultPhysicsSceneHandle();
    // Each step takes off 2 * 0.25 / 2 = 0.25, and the repeated 0 checks that the brightness does
    // not go below zero.
    for (float expected : {0.75f, 0.5f, 0.25f, 0.0f, 0.0f})
    {
        UpdateFlareBrightness(flare, camera, 100.0f, scene, 0.25f);
        EXPECT_FLOAT_EQ(brightness, expected);
    }
    wall.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // Raycasts see the kit's poses, so the moved transform has to be passed on before the next
    // update.
    SyncPhysicsTransforms();
    UpdateFlareBrightness(flare, camera, 100.0f, scene, 0.25f);
    // Coming back runs at the full fade speed: 2 * 0.25 = 0.5 in one step.
    EXPECT_FLOAT_EQ(brightness, 0.5f);
}
