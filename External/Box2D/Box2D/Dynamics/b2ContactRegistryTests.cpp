// The contact registry and the contact classes: pairs becoming contacts, filtering, updates,
// destruction, sensors and warm-start keys.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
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

b2EdgeShape Edge(b2Vector a, b2Vector b)
{
    b2EdgeShape edge;
    edge.Set(a, b);
    return edge;
}

struct RecordingListener : b2ContactListener
{
    std::vector<std::string> calls;
    void ContactStarted(b2Contact&) override { calls.push_back("started"); }
    void ContactEnded(b2Contact&) override { calls.push_back("ended"); }
    void BeforeSolve(b2Contact&, const b2ContactManifold&) override { calls.push_back("before"); }
    void AfterSolve(b2Contact&, const b2ContactImpulses&) override { calls.push_back("after"); }
};

struct SwitchFilter : b2ContactFilter
{
    const b2BodyShape* rejected = nullptr;
    bool AcceptPair(const b2BodyShape& a, const b2BodyShape& b) override { return &a != rejected && &b != rejected; }
};

class b2ContactRegistryTest : public testing::Test
{
protected:
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
    b2ContactRegistry& Registry() { return m_World->m_Registry; }

    b2RigidBody* Body(int32_t type, b2Vector position, bool awake = true)
    {
        b2BodySetup setup = b2_test::Setup(type, position);
        setup.m_Awake = awake;
        return m_World->AddBody(setup);
    }
    void Collide()
    {
        Registry().CollideContacts(Registry().m_Contacts);
        Registry().CollideContacts(Registry().m_ContinuousContacts);
    }
};
}

TEST_F(b2ContactRegistryTest, APairFoundTwiceIsOneContactAndOneBodyNeverTouchesItself)
{
    b2RigidBody* a = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    b2RigidBody* b = Body(b2RigidBody::kDynamic, b2Vector(0.5f, 0.0f));
    b2_test::Attach(*m_World, *a, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2_test::Attach(*m_World, *a, Circle(0.4f));
    b2_test::Attach(*m_World, *b, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Registry().CollectNewContacts();
    // Box and circle of A each against B's box; none between A's own shapes.
    EXPECT_EQ(2u, Registry().m_Contacts.size());
    for (b2Contact* contact : Registry().m_Contacts)
        EXPECT_NE(contact->BodyA(), contact->BodyB());
    // Offered again: nothing new.
    b->m_Attachments->RequestRefilter();
    Registry().CollectNewContacts();
    EXPECT_EQ(2u, Registry().m_Contacts.size());
}

TEST_F(b2ContactRegistryTest, TheClassTablePicksTheOrderAndTheManifold)
{
    b2RigidBody* a = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    b2RigidBody* b = Body(b2RigidBody::kDynamic, b2Vector(1.01f, 1.01f));
    b2BodyShape* circle = b2_test::Attach(*m_World, *a, Circle(0.5f));
    b2BodyShape* box = b2_test::Attach(*m_World, *b, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2BodyShape* edge1 = b2_test::Attach(*m_World, *a, Edge(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f)));
    b2BodyShape* edge2 = b2_test::Attach(*m_World, *b, Edge(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f)));
    b2SmallBlockPool& pool = m_World->m_Pool;
    EXPECT_EQ(nullptr, b2Contact::CreateContact(edge1, 0, edge2, 0, pool));
    b2Contact* mixed = b2Contact::CreateContact(circle, 0, box, 0, pool);
    ASSERT_NE(nullptr, mixed);
    EXPECT_EQ(box, mixed->m_AttachmentA);
    EXPECT_EQ(circle, mixed->m_AttachmentB);
    b2Contact::ReleaseContact(mixed, pool);

    // Box against box corner to corner: the plain manifold clips with the skins to a face; a
    // radius above the contact offset switches to the rounded one, which falls back to the corners.
    b2BodyShape* boxA = b2_test::Attach(*m_World, *a, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2Contact* plain = b2Contact::CreateContact(boxA, 0, box, 0, pool);
    plain->UpdateContact(nullptr);
    EXPECT_EQ(b2ContactManifold::kFaceA, plain->m_Manifold.m_Kind);
    EXPECT_EQ(2, plain->m_Manifold.m_PointCount);
    box->m_Shape->m_Radius = 0.3f;
    plain->UpdateContact(nullptr);
    EXPECT_EQ(b2ContactManifold::kCircles, plain->m_Manifold.m_Kind);
    EXPECT_EQ(0.3f, plain->m_RadiusB);
    b2Contact::ReleaseContact(plain, pool);
}

TEST_F(b2ContactRegistryTest, ARejectedContactIsDestroyedAndEndsFirstWhenTouching)
{
    RecordingListener listener;
    SwitchFilter filter;
    m_World->InstallContactListener(&listener);
    m_World->InstallContactFilter(&filter);
    b2RigidBody* ground = Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *ground, b2_test::MakeBox(5.0f, 0.5f, 0.01f));
    std::vector<b2BodyShape*> boxes;
    for (int32_t i = 0; i < 3; ++i)
        boxes.push_back(
            b2_test::Attach(*m_World, *Body(b2RigidBody::kDynamic, b2Vector(-2.0f + 2.0f * float(i), 0.99f)), b2_test::MakeBox(0.5f, 0.5f, 0.01f)));
    Registry().CollectNewContacts();
    ASSERT_EQ(3u, Registry().m_Contacts.size());
    Collide();
    EXPECT_EQ((std::vector<std::string>{"started", "before", "started", "before", "started", "before"}), listener.calls);

    // The first contact of the array is refused: the last takes its slot and is still collided.
    b2Contact* first = Registry().m_Contacts[0];
    b2Contact* last = Registry().m_Contacts[2];
    b2BodyShape* rejected = first->m_AttachmentA == ground->m_Attachments ? first->m_AttachmentB : first->m_AttachmentA;
    filter.rejected = rejected;
    rejected->RequestRefilter();
    listener.calls.clear();
    last->m_Manifold.m_PointCount = 0;
    last->m_Flags &= ~uint32_t(b2Contact::kTouchingFlag);
    Collide();
    ASSERT_EQ(2u, Registry().m_Contacts.size());
    EXPECT_EQ(last, Registry().m_Contacts[0]);
    EXPECT_EQ(0, last->m_ArrayIndex);
    EXPECT_EQ((std::vector<std::string>{"ended", "started", "before", "before"}), listener.calls);
    EXPECT_EQ(nullptr, rejected->m_Body->m_Contacts);

    // A null listener gets nothing; a null filter leaves the pair to the bodies.
    m_World->InstallContactListener(nullptr);
    m_World->InstallContactFilter(nullptr);
    listener.calls.clear();
    rejected->RequestRefilter();
    Registry().CollectNewContacts();
    Collide();
    EXPECT_EQ(3u, Registry().m_Contacts.size());
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(b2ContactRegistryTest, SleepingPairsKeepTheirManifold)
{
    b2RigidBody* ground = Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *ground, b2_test::MakeBox(5.0f, 0.5f, 0.01f));
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.99f));
    b2_test::Attach(*m_World, *box, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Registry().CollectNewContacts();
    Collide();
    b2Contact* contact = Registry().m_ContactList;
    ASSERT_EQ(2, contact->m_Manifold.m_PointCount);
    box->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    box->m_Pose.p = b2Vector(0.0f, 3.0f);
    Collide();
    EXPECT_EQ(2, contact->m_Manifold.m_PointCount);
    EXPECT_TRUE(contact->IsTouching());
}

TEST_F(b2ContactRegistryTest, SensorsHaveNoPointsWakeNobodyAndGetNoBeforeSolve)
{
    RecordingListener listener;
    m_World->InstallContactListener(&listener);
    b2RigidBody* mover = Body(b2RigidBody::kKinematic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *mover, Circle(0.5f));
    b2RigidBody* sleeper = Body(b2RigidBody::kDynamic, b2Vector(0.6f, 0.0f), false);
    b2_test::Attach(*m_World, *sleeper, Circle(0.5f), b2_test::AttachmentOptions{1.0f, 0.2f, 0.0f, true});
    Registry().CollectNewContacts();
    ASSERT_EQ(1u, Registry().m_Contacts.size());
    EXPECT_FALSE(sleeper->IsAwake());
    Collide();
    b2Contact* contact = Registry().m_ContactList;
    EXPECT_TRUE(contact->IsTouching());
    EXPECT_EQ(0, contact->m_Manifold.m_PointCount);
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_EQ((std::vector<std::string>{"started"}), listener.calls);
    mover->m_Pose.p = b2Vector(-0.5f, 0.0f);
    Collide();
    EXPECT_FALSE(contact->IsTouching());
    EXPECT_FALSE(sleeper->IsAwake());
}

TEST_F(b2ContactRegistryTest, EqualFeatureKeysCarryImpulsesAndADestroyedTouchingContactWakesBoth)
{
    b2RigidBody* ground = Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *ground, b2_test::MakeBox(5.0f, 0.5f, 0.01f));
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.99f));
    b2_test::Attach(*m_World, *box, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Registry().CollectNewContacts();
    Collide();
    b2Contact* contact = Registry().m_ContactList;
    ASSERT_EQ(2, contact->m_Manifold.m_PointCount);
    contact->m_Manifold.m_Points[0].m_NormalImpulse = 5.0f;
    contact->m_Manifold.m_Points[1].m_TangentImpulse = 6.0f;
    box->m_Pose.p.x = 0.1f;
    contact->UpdateContact(nullptr);
    EXPECT_EQ(5.0f, contact->m_Manifold.m_Points[0].m_NormalImpulse);
    EXPECT_EQ(6.0f, contact->m_Manifold.m_Points[1].m_TangentImpulse);
    EXPECT_EQ(0.0f, contact->m_Manifold.m_Points[1].m_NormalImpulse);

    box->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    ground->m_Flags |= b2RigidBody::kAwakeFlag;
    ground->m_LinearVelocity = b2Vector(1.0f, 0.0f);
    Registry().DestroyContact(contact);
    EXPECT_TRUE(box->IsAwake());
    EXPECT_FALSE(ground->IsAwake());
    EXPECT_EQ(b2Vector(0.0f, 0.0f), ground->m_LinearVelocity);
    EXPECT_EQ(nullptr, box->m_Contacts);
}

TEST_F(b2ContactRegistryTest, TheSensorContactCountFollowsTheLinkedContactsWithASensor)
{
    const auto withSensor = [&] {
        int32_t count = 0;
        for (const b2Contact* contact = Registry().m_ContactList; contact != nullptr; contact = contact->m_Next)
            count += contact->m_AttachmentA->m_Sensor || contact->m_AttachmentB->m_Sensor ? 1 : 0;
        return count;
    };
    b2RigidBody* zone = Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f));
    b2_test::Attach(*m_World, *zone, Circle(1.0f), b2_test::AttachmentOptions{1.0f, 0.2f, 0.0f, true});
    b2RigidBody* ball = Body(b2RigidBody::kDynamic, b2Vector(0.5f, 0.0f));
    b2_test::Attach(*m_World, *ball, Circle(0.25f));
    b2RigidBody* probe = Body(b2RigidBody::kDynamic, b2Vector(0.7f, 0.0f));
    b2_test::Attach(*m_World, *probe, Circle(0.25f), b2_test::AttachmentOptions{1.0f, 0.2f, 0.0f, true});
    b2RigidBody* other = Body(b2RigidBody::kDynamic, b2Vector(0.5f, 0.4f));
    b2_test::Attach(*m_World, *other, Circle(0.25f));
    Registry().CollectNewContacts();
    // The zone with three bodies, the probe with the ball and the other body; the ball and the other body.
    ASSERT_EQ(6u, Registry().m_Contacts.size());
    EXPECT_EQ(5, withSensor());
    EXPECT_EQ(withSensor(), Registry().m_SensorContactCount);
    m_World->RemoveBody(probe);
    EXPECT_EQ(2, withSensor());
    EXPECT_EQ(withSensor(), Registry().m_SensorContactCount);
    Registry().DestroyAllContacts();
    EXPECT_EQ(0, Registry().m_SensorContactCount);
}
