// Bodies and their attachments: mass from the shapes, frozen axes, type changes and proxies.
#include <gtest/gtest.h>
#include <memory>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"

namespace
{
b2CircleShape Circle(float radius, b2Vector centre = b2Vector(0.0f, 0.0f))
{
    b2CircleShape circle;
    circle.m_Centre = centre;
    circle.m_Radius = radius;
    return circle;
}

// Each test gets its own world, which owns the bodies, so the raw pointers need no freeing. No
// test steps the world, so gravity never moves a body and positions stay as given.
class b2BodyTest : public testing::Test
{
protected:
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));

    b2RigidBody* Add(int32_t type, b2Vector position) { return m_World->AddBody(b2_test::Setup(type, position)); }
    size_t CountMoved(int32_t proxyId) const
    {
        // Counting, rather than searching, also shows that an id was buffered once and not twice.
        size_t count = 0;
        for (int32_t id : m_World->m_Registry.m_BroadPhase.GetMoveBuffer())
            count += id == proxyId ? 1 : 0;
        return count;
    }
};
}

TEST_F(b2BodyTest, MassComesFromTheShapesAndTheOwnersSettings)
{
    b2RigidBody* empty = Add(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    // With no shapes a dynamic body falls back to mass 1, so its inverse is finite rather than a
    // division by zero.
    empty->RecomputeMass();
    EXPECT_EQ(1.0f, empty->m_Mass);
    EXPECT_EQ(1.0f, empty->m_InverseMass);
    EXPECT_EQ(1.0f, empty->MassSettings().m_Mass);

    // A 2 x 1 box and a circle of radius 0.5 and density 2 two units to the right: the
    // parallel-axis sum by hand.
    b2RigidBody* body = Add(b2RigidBody::kDynamic, b2Vector(3.0f, 1.0f));
    b2_test::Attach(*m_World, *body, b2_test::MakeBox(1.0f, 0.5f, 0.01f));
    b2_test::Attach(*m_World, *body, Circle(0.5f, b2Vector(2.0f, 0.0f)), b2_test::AttachmentOptions{2.0f});
    const float boxMass = 2.0f;
    // The circle weighs about 1.571 and the total is 3.571, so the centre lies at x 0.880. In
    // aboutOrigin 0.125 is half the squared radius and 4 the squared distance; the sum 7.313 less
    // 3.571 * 0.880 squared leaves an inertia near 4.549 about the centre of mass.
    const float circleMass = 2.0f * 3.1415927f * 0.25f;
    const float mass = boxMass + circleMass;
    const float centreX = circleMass * 2.0f / mass;
    const float aboutOrigin = boxMass * (4.0f + 1.0f) / 12.0f + circleMass * (0.125f + 4.0f);
    EXPECT_NEAR(mass, body->m_Mass, 1e-5f);
    EXPECT_NEAR(centreX, body->m_Sweep.m_LocalCentre.x, 1e-5f);
    EXPECT_NEAR(aboutOrigin - mass * centreX * centreX, body->m_Inertia, 1e-4f);
    EXPECT_NEAR(3.0f + centreX, body->m_Sweep.m_Centre.x, 1e-5f);

    // The owner's mass governs: inertia scales with it.
    b2BodyMassSettings settings{false, 2.0f * mass};
    // Automatic mass is off, so attaching the shapes leaves the 2 * mass in the settings alone.
    // With the same shapes the inertias differ by the ratio of the masses; the different position
    // has no effect, as the inertia is about the centre of mass.
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 5.0f));
    setup.m_MassSettings = &settings;
    b2RigidBody* heavy = m_World->AddBody(setup);
    b2_test::Attach(*m_World, *heavy, b2_test::MakeBox(1.0f, 0.5f, 0.01f));
    b2_test::Attach(*m_World, *heavy, Circle(0.5f, b2Vector(2.0f, 0.0f)), b2_test::AttachmentOptions{2.0f});
    EXPECT_NEAR(2.0f * mass, heavy->m_Mass, 1e-5f);
    EXPECT_NEAR(2.0f * body->m_Inertia, heavy->m_Inertia, 1e-4f);
}

TEST_F(b2BodyTest, AutomaticMassIsClampedAndSensorsAndZeroDensityAddNothing)
{
    struct Case
    {
        float density;
        float mass;
    };
    // The box is 1 x 1, so unclamped its mass equals the density; the first two cases hit
    // kMinAutoMass and kMaxAutoMass, the third passes through.
    const Case cases[] = {{1e-9f, 0.0001f}, {1e9f, 1000000.0f}, {3.0f, 3.0f}};
    for (const Case& c : cases)
    {
        b2RigidBody* body = Add(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
        b2_test::Attach(*m_World, *body, b2_test::MakeBox(0.5f, 0.5f, 0.01f), b2_test::AttachmentOptions{c.density});
        EXPECT_FLOAT_EQ(c.mass, body->MassSettings().m_Mass) << c.density;
        EXPECT_FLOAT_EQ(c.mass, body->m_Mass) << c.density;
    }
    b2RigidBody* body = Add(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *body, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2_test::Attach(*m_World, *body, Circle(3.0f), b2_test::AttachmentOptions{0.0f});
    // Were it counted, this sensor would add 5 * 9 * pi, about 141. The totals stay those of the
    // unit box: mass 1 and inertia (1 + 1) / 12.
    b2_test::Attach(*m_World, *body, Circle(3.0f), b2_test::AttachmentOptions{5.0f, 0.2f, 0.0f, true});
    EXPECT_FLOAT_EQ(1.0f, body->m_Mass);
    EXPECT_FLOAT_EQ(1.0f / 6.0f, body->m_Inertia);
}

TEST_F(b2BodyTest, FrozenRotationAndAxes)
{
    b2RigidBody* body = Add(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *body, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    // Kept to show that unfreezing brings the same inertia back after freezing has set the inverse
    // to 0 and dropped the spin.
    const float inertia = body->m_Inertia;
    body->m_AngularVelocity = 3.0f;
    body->SetRotationFrozen(true);
    EXPECT_EQ(0.0f, body->m_InverseInertia);
    EXPECT_EQ(0.0f, body->m_AngularVelocity);
    body->SetRotationFrozen(false);
    EXPECT_FLOAT_EQ(inertia, body->m_Inertia);
    EXPECT_FLOAT_EQ(1.0f / inertia, body->m_InverseInertia);

    body->m_LinearVelocity = b2Vector(2.0f, 3.0f);
    body->SetAxisFrozen(b2RigidBody::kAxisX, true);
    EXPECT_EQ(b2Vector(0.0f, 3.0f), body->m_LinearVelocity);
    EXPECT_EQ(0.0f, body->m_AxisFactors.x);
    EXPECT_EQ(1.0f, body->m_AxisFactors.y);
    body->SetAxisFrozen(b2RigidBody::kAxisX, false);
    EXPECT_EQ(1.0f, body->m_AxisFactors.x);
}

TEST_F(b2BodyTest, WhichBodiesMayCollide)
{
    b2RigidBody* static1 = Add(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2RigidBody* static2 = Add(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2RigidBody* kinematic1 = Add(b2RigidBody::kKinematic, b2Vector(0.0f, 0.0f));
    b2RigidBody* kinematic2 = Add(b2RigidBody::kKinematic, b2Vector(0.0f, 0.0f));
    EXPECT_FALSE(static1->CanCollideWith(*static2));
    // Neither this pair nor the next holds a dynamic body; of the three pairs only static against
    // static is refused.
    EXPECT_TRUE(kinematic1->CanCollideWith(*kinematic2));
    EXPECT_TRUE(kinematic1->CanCollideWith(*static1));
}

TEST_F(b2BodyTest, TurningStaticSettlesTheBodyDestroysItsContactsAndMarksItsProxies)
{
    b2RigidBody* ground = Add(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *ground, b2_test::MakeBox(5.0f, 0.5f, 0.01f));
    // The ground's top is at 0.5 and the box's bottom at 0.49, so they overlap by 0.01.
    b2RigidBody* box = Add(b2RigidBody::kDynamic, b2Vector(0.0f, 0.99f));
    b2BodyShape* attachment = b2_test::Attach(*m_World, *box, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    // Order matters: collecting creates the contact from the moved proxies, and only colliding
    // computes its manifold and touching flag. Collecting also empties the move buffer, so the
    // single entry counted below comes from ChangeType.
    m_World->m_Registry.CollectNewContacts();
    ASSERT_EQ(1u, m_World->m_Registry.m_Contacts.size());
    m_World->m_Registry.CollideContacts(m_World->m_Registry.m_Contacts);
    ASSERT_TRUE(m_World->m_Registry.m_ContactList->IsTouching());
    box->m_LinearVelocity = b2Vector(1.0f, 2.0f);
    box->m_AngularVelocity = 1.0f;

    box->ChangeType(b2RigidBody::kStatic);
    EXPECT_EQ(b2Vector(0.0f, 0.0f), box->m_LinearVelocity);
    EXPECT_EQ(0.0f, box->m_AngularVelocity);
    EXPECT_FALSE(box->IsAwake());
    EXPECT_EQ(nullptr, box->m_Contacts);
    EXPECT_EQ(nullptr, m_World->m_Registry.m_ContactList);
    EXPECT_EQ(1u, CountMoved(attachment->m_Proxies[0].m_ProxyId));
    EXPECT_EQ(2u, m_World->m_StaticBodies.size());
    EXPECT_TRUE(m_World->m_MovingBodies.empty());
    // The ground holds slot 0 of the static bodies; back among the moving ones, the box gets slot
    // 0 of an empty list.
    EXPECT_EQ(1, box->m_ArrayIndex);

    box->ChangeType(b2RigidBody::kDynamic);
    EXPECT_TRUE(box->IsAwake());
    EXPECT_EQ(1u, m_World->m_MovingBodies.size());
    EXPECT_EQ(0, box->m_ArrayIndex);
    EXPECT_FLOAT_EQ(1.0f, box->m_Mass);
}

TEST_F(b2BodyTest, AttachmentProxiesAreInsertedMovedRemovedAndRefiltered)
{
    b2RigidBody* body = Add(b2RigidBody::kDynamic, b2Vector(1.0f, 2.0f));
    b2BodyShape* attachment = b2_test::Attach(*m_World, *body, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2ProxyBroadPhase& broadPhase = m_World->m_Registry.m_BroadPhase;
    ASSERT_EQ(1, attachment->m_ProxyCount);
    const int32_t id = attachment->m_Proxies[0].m_ProxyId;
    EXPECT_EQ(1u, CountMoved(id));
    // Body x 1 less half width 0.5 less polygon radius 0.01; the upper side is 1.51 by the same
    // sum.
    EXPECT_FLOAT_EQ(0.49f, attachment->m_Proxies[0].m_Bounds.lower.x);

    // Equal start and end poses: the tight box, no displacement (the fat box stays).
    m_World->m_Registry.CollectNewContacts();
    const b2Bounds fat = broadPhase.GetFatBounds(id);
    // The tight box still lies inside the fat one and nothing was displaced, so the broad phase
    // keeps its entry and buffers no move.
    attachment->MoveProxies(broadPhase, body->m_Pose, body->m_Pose);
    EXPECT_FLOAT_EQ(1.51f, attachment->m_Proxies[0].m_Bounds.upper.x);
    EXPECT_EQ(fat.upper, broadPhase.GetFatBounds(id).upper);
    EXPECT_EQ(0u, CountMoved(id));

    // Without contacts a refilter only marks the proxies moved.
    attachment->RequestRefilter();
    EXPECT_EQ(1u, CountMoved(id));
    EXPECT_EQ(nullptr, m_World->m_Registry.m_ContactList);

    attachment->RemoveProxies(broadPhase);
    EXPECT_EQ(0, attachment->m_ProxyCount);
    // Still readable, because RemoveProxies leaves the array allocated; ReleaseAttachment frees
    // it.
    EXPECT_EQ(-1, attachment->m_Proxies[0].m_ProxyId);
    EXPECT_EQ(0, broadPhase.GetProxyCount());
    // The refilter above had buffered this id, so removal must have taken it out again.
    EXPECT_EQ(0u, CountMoved(id));
}
