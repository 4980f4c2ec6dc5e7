// Particles against the 2D world through the manager's particle operations, called here as the
// particle system would: the shape limit, particles too small or too quick to collide, a particle
// starting inside a shape, sensors, forces on dynamic bodies only, waking a sleeping body, and the
// trigger module's inside flags.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// One particle's path, turned into a place of a block by Collide. Rows that give only start and
// end get the radius of 0.1.
struct Particle
{
    b2Vector start;
    b2Vector end;
    float radius = 0.1f;
};

// Installs its own manager as the 2D physics interface for each test and offers helpers to build
// boxes and run one block of particles through it.
class ParticleCollisions2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetIPhysics2D(&m_Manager);
        m_Manager.Initialize();
    }
    void TearDown() override
    {
        // The objects go first, while the manager their bodies and colliders belong to is still
        // initialised and installed.
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        m_Manager.Cleanup();
        SetIPhysics2D(nullptr);
    }

    // A unit box at the position: on a body of the type, or static on the ground without one.
    TestCollider2D& MakeBox(const Vector3f& position, int32_t bodyType = -1)
    {
        const char* names[] = {"Transform", nullptr};
        GameObject& object = CreateGameObjectWithComponents("Box", names);
        // Newest first, so TearDown destroys the objects in the reverse of the order they were
        // made in.
        m_Objects.insert(m_Objects.begin(), &object);
        object.QueryTransform()->SetPosition(position);
        // Body types start at 0, so the default of -1 is free to mean no body.
        if (bodyType >= 0)
        {
            // The body is added before the collider, so it is already on the object when the
            // collider arrives.
            const char* body[] = {"Rigidbody2D", nullptr};
            AddComponents(object, body);
            object.QueryComponent<Rigidbody2D>()->SetBodyType(bodyType);
            // Keeps gravity out, so that the particles are the only source of force in these
            // tests.
            object.QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
        }
        const char* collider[] = {"TestCollider2D", nullptr};
        AddComponents(object, collider);
        TestCollider2D& result = *object.QueryComponent<TestCollider2D>();
        // Half sizes: the faces lie 0.5 from the object's position.
        result.SetBox(0.5f, 0.5f);
        return result;
    }

    // The particles in one block (at most four), each over the time step.
    std::vector<ParticleCollision2D> Collide(const std::vector<Particle>& particles, ParticleCollisionSettings2D settings, float timeStep = 0.02f)
    {
        ParticleBlock2D block{};
        for (int32_t i = 0; i < 4; ++i)
        {
            // Unused places get a radius of 0 far below the boxes. Their index is also past the
            // particle count passed below, so either check alone would skip them.
            const Particle particle =
                i < int32_t(particles.size()) ? particles[size_t(i)] : Particle{b2Vector(0.0f, -100.0f), b2Vector(0.0f, -100.0f), 0.0f};
            block.indices[i] = i;
            block.startX[i] = particle.start.x;
            block.startY[i] = particle.start.y;
            // Not used by the 2D collision itself; a value other than 0 shows that it is carried
            // through to the record.
            block.z[i] = 2.0f;
            block.endX[i] = particle.end.x;
            block.endY[i] = particle.end.y;
            block.radius[i] = particle.radius;
        }
        const float steps[4] = {timeStep, timeStep, timeStep, timeStep};
        dynamic_array<ParticleCollision2D> collisions(kMemTempAlloc);
        // The operation appends, so without this the forces of an earlier call in the same test
        // would be counted again.
        m_Forces.clear();
        m_Manager.CollideParticles(0, steps, &block, 1, int32_t(particles.size()), settings, collisions, m_Forces);
        return std::vector<ParticleCollision2D>(collisions.begin(), collisions.end());
    }

    // Fields not set here keep their defaults. The angle factor is switched off so that a force of
    // 2 arrives as exactly 2.
    static ParticleCollisionSettings2D Settings(int32_t maxShapes = 8, float force = 0.0f)
    {
        ParticleCollisionSettings2D settings;
        settings.maxCollisionShapes = maxShapes;
        settings.colliderForce = force;
        settings.multiplyColliderForceByCollisionAngle = false;
        return settings;
    }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    std::vector<GameObject*> m_Objects;
    // The forces of the latest Collide call only, kept so that a test can inspect them or apply
    // them afterwards.
    dynamic_array<ParticleForce2D> m_Forces{kMemTempAlloc};
};

TEST_F(ParticleCollisions2DTest, AParticleRunningIntoABoxCollidesAtItsFaceWithTheNormalTowardsIt)
{
    const TestCollider2D& box = MakeBox(Vector3f(0.0f, 0.0f, 0.0f));
    // The path ends at the box's centre, so the impact comes well before its end.
    const std::vector<ParticleCollision2D> collisions = Collide({{b2Vector(-2.0f, 0.0f), b2Vector(0.0f, 0.0f)}}, Settings());
    ASSERT_EQ(1u, collisions.size());
    const ParticleCollision2D& hit = collisions[0];
    EXPECT_EQ(0, hit.particleIndex);
    EXPECT_EQ(box.GetInstanceID(), hit.colliderInstanceID);
    // No body: the collider stands for it.
    EXPECT_EQ(box.GetInstanceID(), hit.rigidbodyInstanceID);
    EXPECT_NEAR(-1.0f, hit.normal[0], 1e-4f);
    EXPECT_NEAR(0.0f, hit.normal[1], 1e-4f);
    // Exact: the motion (2, 0) has length 2, and half of 2 is 1.
    EXPECT_EQ(1.0f, hit.direction[0]);
    EXPECT_EQ(2.0f, hit.position[2]);
    EXPECT_EQ(-2.0f, hit.start[0]);
    // Stopped about a radius (and the box's skin) before the face.
    EXPECT_NEAR(-0.61f, hit.position[0], 0.02f);
}

TEST_F(ParticleCollisions2DTest, TheShapeLimitSmallParticlesShortStepsAndSensorsDecideWhatCanCollide)
{
    MakeBox(Vector3f(0.0f, 0.0f, 0.0f));
    MakeBox(Vector3f(0.0f, 3.0f, 0.0f));
    MakeBox(Vector3f(0.0f, 6.0f, 0.0f)).SetTrigger(true);
    // The boxes are 3 apart and reach only 0.5 up and down, so each particle can hit only its own
    // box and the counts below are unambiguous.
    const std::vector<Particle> two = {{b2Vector(-2.0f, 0.0f), b2Vector(0.0f, 0.0f)}, {b2Vector(-2.0f, 3.0f), b2Vector(0.0f, 3.0f)}};
    const struct
    {
        const char* name;
        std::vector<Particle> particles;
        int32_t maxShapes;
        float timeStep;
        size_t collisions;
    } cases[] = {
        {"no shapes allowed", two, 0, 0.02f, 0},
        {"one shape: only the first the tree reports", two, 1, 0.02f, 1},
        {"enough shapes", two, 8, 0.02f, 2},
        {"a radius of 1e-4", {{b2Vector(-2.0f, 0.0f), b2Vector(0.0f, 0.0f), 1e-4f}}, 8, 0.02f, 0},
        {"a radius just above", {{b2Vector(-2.0f, 0.0f), b2Vector(0.0f, 0.0f), 2e-4f}}, 8, 0.02f, 1},
        {"a step below 1e-6", two, 8, 9e-7f, 0},
        {"a sensor", {{b2Vector(-2.0f, 6.0f), b2Vector(0.0f, 6.0f)}}, 8, 0.02f, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.collisions, Collide(row.particles, Settings(row.maxShapes), row.timeStep).size());
    }
}

TEST_F(ParticleCollisions2DTest, AParticleStartingInsideIsPushedOutByAtMostTheMaximumCorrection)
{
    MakeBox(Vector3f(0.0f, 0.0f, 0.0f));
    // The whole path lies within the box, so the sweep overlaps from its beginning and the
    // position is pushed from the start.
    const std::vector<ParticleCollision2D> collisions = Collide({{b2Vector(0.1f, 0.0f), b2Vector(0.2f, 0.0f)}}, Settings());
    ASSERT_EQ(1u, collisions.size());
    const ParticleCollision2D& hit = collisions[0];
    // Measured from the start at x = 0.1, not from the end at 0.2, since the overlap is found
    // before the particle has moved.
    const float pushed = std::hypot(hit.position[0] - 0.1f, hit.position[1]);
    EXPECT_GT(pushed, 0.0f);
    EXPECT_LE(pushed, b2GetTuningValues().m_MaxLinearCorrection + 1e-6f);
    // Along the normal out of the box.
    EXPECT_NEAR(hit.normal[0] * pushed, hit.position[0] - 0.1f, 1e-5f);
}

TEST_F(ParticleCollisions2DTest, ForcesGoOnlyToDynamicBodiesWithAPositiveForceAndWakeThem)
{
    TestCollider2D& dynamicBox = MakeBox(Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic);
    MakeBox(Vector3f(0.0f, 3.0f, 0.0f), Rigidbody2D::kKinematic);
    const std::vector<Particle> both = {{b2Vector(-2.0f, 0.0f), b2Vector(0.0f, 0.0f)}, {b2Vector(-2.0f, 3.0f), b2Vector(0.0f, 3.0f)}};
    // Both boxes are hit in each row; only the dynamic one may add a force, and only when the
    // setting is above zero. A negative setting adds none instead of a pull.
    const struct
    {
        float force;
        size_t forces;
    } cases[] = {{0.0f, 0}, {-1.0f, 0}, {2.0f, 1}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.force);
        EXPECT_EQ(2u, Collide(both, Settings(8, row.force)).size());
        EXPECT_EQ(row.forces, m_Forces.size());
    }
    // The last row leaves its single force in m_Forces, and the checks below use that one.
    ASSERT_EQ(1u, m_Forces.size());
    Rigidbody2D* rigidbody = dynamicBox.GetAttachedRigidbody(false);
    EXPECT_EQ(rigidbody, m_Forces[0].rigidbody);
    EXPECT_EQ(2.0f, m_Forces[0].force[0]);

    // A sleeping body wakes and takes the force at its point.
    b2RigidBody& body = *rigidbody->GetBody();
    // Clears only the flag, where putting the body to sleep the usual way would in Box2D also
    // reset its velocities and forces.
    body.m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    m_Manager.ApplyParticleForces(m_Forces);
    EXPECT_TRUE(body.IsAwake());
    EXPECT_EQ(2.0f, body.m_Force.x);
    // Applied at y = 0 on the centre line: no turn.
    EXPECT_NEAR(0.0f, body.m_Torque, 1e-5f);

    // Sliding along the top face gives no force when the angle counts.
    ParticleCollisionSettings2D angled = Settings(8, 2.0f);
    angled.multiplyColliderForceByCollisionAngle = true;
    // The circle's centre is 0.05 above the top face and its radius 0.1, so it overlaps from the
    // start. Heading (1, 0) and normal (0, 1) multiply to 0.
    ASSERT_EQ(1u, Collide({{b2Vector(-0.2f, 0.55f), b2Vector(0.2f, 0.55f)}}, angled).size());
    // The setting is tested before the factors are applied, so the hit still adds a force, with
    // zero length.
    ASSERT_EQ(1u, m_Forces.size());
    EXPECT_NEAR(0.0f, m_Forces[0].force[0], 1e-4f);
    EXPECT_NEAR(0.0f, m_Forces[0].force[1], 1e-4f);
}

TEST_F(ParticleCollisions2DTest, TheTriggerModuleMarksParticlesStartingInsideOrCrossingOnly)
{
    TestCollider2D& box = MakeBox(Vector3f(0.0f, 0.0f, 0.0f));
    ParticleTriggerBlock2D block{};
    // In order: starts inside, crosses the whole box, passes above it at y = 3, and stops at x =
    // -1, short of the face at -0.5.
    const Particle particles[4] = {{b2Vector(0.0f, 0.0f), b2Vector(0.1f, 0.0f)},
                                   {b2Vector(-2.0f, 0.0f), b2Vector(2.0f, 0.0f)},
                                   {b2Vector(-2.0f, 3.0f), b2Vector(2.0f, 3.0f)},
                                   {b2Vector(-2.0f, 0.0f), b2Vector(-1.0f, 0.0f)}};
    for (int32_t i = 0; i < 4; ++i)
    {
        block.particles.startX[i] = particles[i].start.x;
        block.particles.startY[i] = particles[i].start.y;
        block.particles.endX[i] = particles[i].end.x;
        block.particles.endY[i] = particles[i].end.y;
    }
    // The manager's interface takes the colliders as untyped pointers.
    void* colliders[] = {&box};
    m_Manager.MarkParticlesInsideColliders(&block, 1, colliders, 1);
    EXPECT_EQ(1, block.inside[0]);
    EXPECT_EQ(1, block.inside[1]);
    EXPECT_EQ(0, block.inside[2]);
    EXPECT_EQ(0, block.inside[3]);

    // A collider that skips the test marks nothing, and marks are never cleared.
    ParticleTriggerBlock2D skipped = block;
    skipped.inside[0] = 0;
    box.m_SkipParticleTriggers = true;
    m_Manager.MarkParticlesInsideColliders(&skipped, 1, colliders, 1);
    EXPECT_EQ(0, skipped.inside[0]);
    EXPECT_EQ(1, skipped.inside[1]);
}
}
