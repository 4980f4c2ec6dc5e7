// The contact solver on one contact by hand: axis scaling, the block solver's conditioning, warm
// starting, restitution, the position phase's limits, and one step of a resting circle.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2ContactSolver.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"

namespace
{
b2CircleShape Circle(float radius)
{
    b2CircleShape circle;
    circle.m_Centre = b2Vector(0.0f, 0.0f);
    circle.m_Radius = radius;
    return circle;
}

// A static ground box and one dynamic body on it, their one contact updated, and the solver's
// pose and velocity arrays for the two (ground 0, body 1).
class b2ContactSolverTest : public testing::Test
{
protected:
    // Tests that loop over cases replace this world before calling Make again. A solver holds
    // scratch memory of the world it was set up with, so it has to be destroyed before the
    // replacement.
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
    b2RigidBody* m_Ground = nullptr;
    b2RigidBody* m_Body = nullptr;
    b2Contact* m_Contact = nullptr;
    // The solver works on these two arrays through pointers, so the tests read its results here
    // and not from the bodies, whose own sweep and velocity stay as Make left them.
    b2SolverPose m_Poses[2];
    b2SolverVelocity m_Velocities[2];

    // Builds the scene and runs the contact pipeline by hand: attach both shapes, collect the new
    // pair, then collide it so the manifold exists. It needs a world without bodies, because a
    // second pair would break the check for exactly one contact.
    void Make(const b2Shape& ground, float groundAngle, const b2Shape& shape, b2Vector position, float angle, b2_test::AttachmentOptions options = {},
              bool yFrozen = false)
    {
        m_Ground = m_World->AddBody(b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), groundAngle));
        b2_test::Attach(*m_World, *m_Ground, ground, options);
        b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, position, angle);
        setup.m_YFrozen = yFrozen;
        m_Body = m_World->AddBody(setup);
        b2_test::Attach(*m_World, *m_Body, shape, options);
        m_World->m_Registry.CollectNewContacts();
        m_World->m_Registry.CollideContacts(m_World->m_Registry.m_Contacts);
        ASSERT_EQ(1u, m_World->m_Registry.m_Contacts.size());
        m_Contact = m_World->m_Registry.m_Contacts[0];
        ASSERT_TRUE(m_Contact->IsTouching());
        // The contact may hold the two bodies in either order, so its indices follow body
        // identity. With the ground as body A they become 0 and 1, otherwise 1 and 0, which
        // matches the layout of the pose and velocity arrays in both cases.
        m_Contact->m_IslandIndexA = m_Contact->BodyA() == m_Ground ? 0 : 1;
        m_Contact->m_IslandIndexB = 1 - m_Contact->m_IslandIndexA;
        for (int32_t i = 0; i < 2; ++i)
        {
            const b2RigidBody* body = i == 0 ? m_Ground : m_Body;
            m_Poses[i] = b2SolverPose{body->m_Sweep.m_Centre, body->m_Sweep.m_Angle};
            m_Velocities[i] = b2SolverVelocity{body->m_LinearVelocity, body->m_AngularVelocity};
        }
    }

    // Describes a step of 1/60 s with 8 velocity and 3 position iterations. These counts are just
    // data for the solver: the tests call the passes themselves and choose how many to run.
    b2SolverSetup Setup(float stepRatio = 1.0f, bool warmStarting = true)
    {
        b2StepParams step{1.0f / 60.0f, 60.0f, stepRatio, 8, 3, warmStarting};
        return b2SolverSetup{m_World.get(), step, &m_Contact, 1, m_Poses, m_Velocities, &m_World->m_Scratch};
    }
    // The body's inverse mass on the contact.
    float BodyInverseMass(const b2ContactConstraintSolver& solver) const
    {
        // There is a single contact, so its record is number 0. The side is picked by body
        // identity because the dynamic body may be A or B.
        const b2ContactVelocityRecord& record = solver.VelocityRecords()[0];
        return m_Contact->BodyA() == m_Body ? record.m_InverseMassA : record.m_InverseMassB;
    }
};
}

TEST_F(b2ContactSolverTest, AFrozenYAxisScalesTheInverseMassByTheNormal)
{
    struct Case
    {
        const char* name;
        float groundAngle;
        float scale;
    };
    // Upward normal: no motion along it; horizontal normal: unchanged; 45°: divided by cos 45°.
    const Case cases[] = {{"floor", 0.0f, 0.0f}, {"wall", 0.5f * b2_pi, 1.0f}, {"slope", 0.25f * b2_pi, 1.0f / 0.70710677f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        const b2Rotation q = b2Rotation::FromAngle(c.groundAngle);
        // Ground, box and offset all turn by the same angle, so the contact looks alike in the
        // ground's frame and just the world normal changes. The offset 0.99 is 0.01 less than the
        // two half heights, 0.5 + 0.5, which makes the boxes touch.
        Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f),
             c.groundAngle,
             b2_test::MakeBox(0.5f, 0.5f, 0.01f),
             b2Mul(q, b2Vector(0.0f, 0.99f)),
             c.groundAngle,
             {},
             true);
        b2ContactConstraintSolver solver(Setup());
        solver.InitializeVelocityConstraints();
        EXPECT_NEAR(c.scale * m_Body->m_InverseMass, BodyInverseMass(solver), 1e-4f);
        // The position phase must use the same scaled mass as the velocity phase, otherwise a
        // frozen body could still be pushed along its frozen axis while overlap is removed.
        EXPECT_EQ(BodyInverseMass(solver),
                  m_Contact->BodyA() == m_Body ? solver.PositionRecords()[0].m_InverseMassA : solver.PositionRecords()[0].m_InverseMassB);
    }
}

TEST_F(b2ContactSolverTest, AnIllConditionedPairIsSolvedAsOnePoint)
{
    // Two manifold points 0.001 apart: k11² reaches 1000 × the determinant.
    Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, b2_test::MakeBox(0.0005f, 0.5f, 0.01f), b2Vector(0.0f, 0.99f), 0.0f);
    // The manifold still has both points here, so the count of 1 below comes from the solver's
    // conditioning test and not from collision.
    ASSERT_EQ(2, m_Contact->m_Manifold.m_PointCount);
    {
        // The solver's records live on the world's scratch stack: it goes before its world.
        b2ContactConstraintSolver thin(Setup());
        thin.InitializeVelocityConstraints();
        EXPECT_EQ(1, thin.VelocityRecords()[0].m_PointCount);
    }

    // Until Make runs again, the body and contact pointers still refer to the world destroyed by
    // this assignment. The new box has points about 1 apart instead of 0.001, so the pair is well
    // conditioned and keeps both.
    m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
    Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, b2_test::MakeBox(0.5f, 0.5f, 0.01f), b2Vector(0.0f, 0.99f), 0.0f);
    b2ContactConstraintSolver wide(Setup());
    wide.InitializeVelocityConstraints();
    EXPECT_EQ(2, wide.VelocityRecords()[0].m_PointCount);
}

TEST_F(b2ContactSolverTest, WarmStartingScalesTheImpulsesByTheStepRatio)
{
    Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, b2_test::MakeBox(0.5f, 0.5f, 0.01f), b2Vector(0.0f, 0.99f), 0.0f);
    // The impulses are planted on the manifold, where the solver's constructor picks them up. No
    // case stores impulses back, so every case starts from 2 and −1 again.
    m_Contact->m_Manifold.m_Points[0].m_NormalImpulse = 2.0f;
    m_Contact->m_Manifold.m_Points[0].m_TangentImpulse = -1.0f;
    struct Case
    {
        float ratio;
        bool warm;
        float normal;
        float tangent;
    };
    // With ratio 0.5 the stored 2 and −1 become 1 and −0.5. A ratio of 0 clears them, and so does
    // switching warm starting off, even at ratio 1.
    const Case cases[] = {{0.5f, true, 1.0f, -0.5f}, {0.0f, true, 0.0f, 0.0f}, {1.0f, false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        b2ContactConstraintSolver solver(Setup(c.ratio, c.warm));
        EXPECT_EQ(c.normal, solver.VelocityRecords()[0].m_Points[0].m_NormalImpulse) << c.ratio;
        EXPECT_EQ(c.tangent, solver.VelocityRecords()[0].m_Points[0].m_TangentImpulse) << c.ratio;
    }
}

TEST_F(b2ContactSolverTest, RestitutionAppliesOnlyAboveTheVelocityThreshold)
{
    struct Case
    {
        float speed;
        float bias;
    };
    // An approach at 3 gets a bias of 3 with restitution 1. At 0.5 there is none, and at exactly 1
    // there is still none, which pins down the edge case.
    const Case cases[] = {{3.0f, 3.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, Circle(0.5f), b2Vector(0.0f, 1.0f), 0.0f, b2_test::AttachmentOptions{1.0f, 0.0f, 1.0f});
        // Set after Make, which fills the array from the resting body, and before the constraints
        // are initialized, since the bias is derived from the approach velocity at that moment.
        m_Velocities[1].m_Linear = b2Vector(0.0f, -c.speed);
        b2ContactConstraintSolver solver(Setup(1.0f, false));
        solver.InitializeVelocityConstraints();
        EXPECT_FLOAT_EQ(c.bias, solver.VelocityRecords()[0].m_Points[0].m_VelocityBias) << c.speed;
        // One point between a static and a dynamic body is solved by the first pass. The other
        // passes check that repetition adds no further impulse.
        for (int32_t i = 0; i < 8; ++i)
            solver.SolveVelocityConstraints();
        // Restitution 1 reverses the approach exactly; below the threshold the body stops.
        EXPECT_FLOAT_EQ(c.bias, m_Velocities[1].m_Linear.y) << c.speed;
    }
}

TEST_F(b2ContactSolverTest, ACircleRestingOnABoxTakesTheImpulseOfOneStepOfGravity)
{
    Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, Circle(0.5f), b2Vector(0.0f, 1.0f), 0.0f, b2_test::AttachmentOptions{1.0f, 0.6f, 0.0f});
    const float h = 1.0f / 60.0f;
    // Stands in for the gravity part of an island's velocity integration: 10 × 1/60 gives a
    // downward speed of about 0.167 before solving.
    m_Velocities[1].m_Linear = b2Vector(0.0f, -10.0f * h);
    b2ContactConstraintSolver solver(Setup(1.0f, false));
    solver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < 8; ++i)
        solver.SolveVelocityConstraints();
    // The accumulated impulses live in the solver's records until this call copies them to the
    // manifold, where the expectations read them.
    solver.StoreConstraintImpulses();
    // Stopping the body takes mass × change of speed, that is mass × 10/60. There is no sideways
    // motion, so friction has nothing to oppose and its impulse stays 0.
    EXPECT_FLOAT_EQ(m_Body->m_Mass * 10.0f * h, m_Contact->m_Manifold.m_Points[0].m_NormalImpulse);
    EXPECT_FLOAT_EQ(0.0f, m_Velocities[1].m_Linear.y);
    EXPECT_EQ(0.0f, m_Contact->m_Manifold.m_Points[0].m_TangentImpulse);
}

TEST_F(b2ContactSolverTest, ThePositionPhaseStopsAtItsThresholdsAndLimitsEachCorrection)
{
    struct Case
    {
        const char* name;
        float overlap;
        bool impact;
        bool success;
    };
    // The circle's surface below the box's skin by the overlap.
    const Case cases[] = {
        {"discrete within", 0.012f, false, true},
        {"discrete beyond", 0.02f, false, false},
        {"continuous within", 0.006f, true, true},
        {"continuous beyond", 0.009f, true, false},
    };
    // The overlaps bracket the two limits. The discrete one, three linear slops, must lie between
    // 0.012 and 0.02, and the continuous one, half as large, between 0.006 and 0.009. An overlap
    // of 0.009 would pass the discrete test, so its failure shows that the impact form uses the
    // tighter limit.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        // Surfaces including the skin just meet at height 0.5 + 0.01 + 0.5 = 1.01, so subtracting
        // the overlap gives the depth wanted.
        Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, Circle(0.5f), b2Vector(0.0f, 1.01f - c.overlap), 0.0f);
        b2ContactConstraintSolver solver(Setup());
        EXPECT_EQ(c.success, c.impact ? solver.SolveImpactPositionConstraints(0, 1) : solver.SolvePositionConstraints());
    }

    // Deep in (0.2 × the overlap is above the limit): one pass moves the body by the maximum
    // linear correction.
    m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
    // The circle's centre lies inside the box. The overlap is 0.51 + 2 − 0.3 = 2.21, and a fifth
    // of it, about 0.44, is what the limit has to cut down.
    Make(b2_test::MakeBox(5.0f, 0.5f, 0.01f), 0.0f, Circle(2.0f), b2Vector(0.0f, 0.3f), 0.0f);
    const float before = m_Poses[1].m_Centre.y;
    b2ContactConstraintSolver solver(Setup());
    EXPECT_FALSE(solver.SolvePositionConstraints());
    EXPECT_NEAR(b2GetTuningValues().m_MaxLinearCorrection, m_Poses[1].m_Centre.y - before, 1e-5f);
    // The ground is static and takes no share of the correction, so the body's movement is the
    // whole of it.
    EXPECT_EQ(0.0f, m_Poses[0].m_Centre.y);
}
