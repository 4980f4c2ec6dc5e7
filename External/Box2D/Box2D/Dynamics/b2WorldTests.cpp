// The world's serial step end to end: trajectories by hand, step semantics, islands and sleep,
// continuous collision, queries, destruction and steady-state allocation.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"

namespace
{
// Drives b2PhysicsWorld through StepWorld and checks both what a caller sees, such as positions,
// callbacks and ray hits, and internal state such as island counts, contact flags and array order.
// The fixture supplies a world with gravity; Body and Ground fill it through b2_test::Attach, and
// Steps advances it by kStep. Tests that need a different start replace m_World, which invalidates
// the body pointers taken from the old one. Expected values are either replayed with the same
// float operations and compared exactly, or derived from the geometry and compared within a
// tolerance.
constexpr float kStep = 1.0f / 60.0f;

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

// gtest builds a new fixture object for each test, so bodies and listeners never carry over. The
// world owns its bodies: a pointer from Body or Ground is valid until RemoveBody or until m_World
// is replaced.
class b2WorldTest : public testing::Test
{
protected:
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -9.81f));

    // The tuning values are global, so a limit changed by one test would still hold in the next.
    // This also runs when an ASSERT ends the test early.
    void TearDown() override { b2GetTuningValues() = b2TuningValues(); }

    // The shape may be a temporary, because Attach stores a duplicate from the world's pool.
    // Attach also recomputes the mass, so the body is ready to step on return.
    b2RigidBody* Body(int32_t type, b2Vector position, const b2Shape& shape, b2_test::AttachmentOptions options = {})
    {
        b2RigidBody* body = m_World->AddBody(b2_test::Setup(type, position));
        b2_test::Attach(*m_World, *body, shape, options);
        return body;
    }
    // The box has half height 0.5 and is centred at y = -0.5, so its top face lies at y = 0 and
    // its skin reaches 0.01. A unit box with the same skin therefore starts to touch at a centre
    // height of 0.52.
    b2RigidBody* Ground() { return Body(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f), b2_test::MakeBox(20.0f, 0.5f, 0.01f)); }
    void Steps(int32_t count, int32_t positionIterations = 3)
    {
        for (int32_t i = 0; i < count; ++i)
            m_World->StepWorld(8, positionIterations, kStep);
    }
};

// A 20-base pyramid of unit boxes on the ground.
void BuildPyramid(b2PhysicsWorld& world, int32_t base)
{
    b2RigidBody* ground = world.AddBody(b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)));
    b2_test::Attach(world, *ground, b2_test::MakeBox(40.0f, 0.5f, 0.01f));
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    for (int32_t row = 0; row < base; ++row)
        for (int32_t i = 0; i < base - row; ++i)
        {
            // Centres each row on x = 0 with 1.05 between neighbours. With base 5, row 0 gives
            // -2.1, -1.05, 0, 1.05 and 2.1. The spacing leaves 0.03 between the skins of two
            // neighbours, so boxes of one row start without touching.
            const float x = (float(i) - 0.5f * float(base - row - 1)) * 1.05f;
            // The lowest centre is half a box plus two skins, 0.5 + 0.02, and each row adds 1.02,
            // so the skins just meet and the pile starts without deep overlap.
            b2RigidBody* body = world.AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, 0.52f + 1.02f * float(row))));
            b2_test::Attach(world, *body, box, b2_test::AttachmentOptions{1.0f, 0.6f});
        }
}

// Holds nothing but counters, so assigning a fresh RecordingListener zeroes them in place while
// the world keeps its pointer to the same object.
struct RecordingListener : b2ContactListener
{
    int started = 0, ended = 0, before = 0, after = 0;
    void ContactStarted(b2Contact&) override { ++started; }
    void ContactEnded(b2Contact&) override { ++ended; }
    void BeforeSolve(b2Contact&, const b2ContactManifold&) override { ++before; }
    void AfterSolve(b2Contact&, const b2ContactImpulses&) override { ++after; }
};
}

TEST_F(b2WorldTest, FreeBodiesFollowTheIntegrationByHand)
{
    const float damping = 0.5f;
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 100.0f));
    setup.m_LinearDamping = damping;
    setup.m_AngularDamping = 0.25f;
    setup.m_AngularVelocity = 3.0f;
    b2RigidBody* falling = m_World->AddBody(setup);
    b2_test::Attach(*m_World, *falling, Circle(0.5f));
    // Placed 50 units to the side, so the two circles never meet and no contact disturbs either
    // trajectory.
    b2BodySetup kinematicSetup = b2_test::Setup(b2RigidBody::kKinematic, b2Vector(50.0f, 0.0f));
    kinematicSetup.m_LinearVelocity = b2Vector(1.0f, 0.0f);
    b2RigidBody* kinematic = m_World->AddBody(kinematicSetup);
    b2_test::Attach(*m_World, *kinematic, Circle(0.5f));

    const b2Vector g(0.0f, -9.81f);
    b2Vector v(0.0f, 0.0f);
    b2Vector x(0.0f, 100.0f);
    float w = 3.0f;
    float angle = 0.0f;
    float kx = 50.0f;
    for (int32_t i = 0; i < 120; ++i)
    {
        m_World->StepWorld(8, 3, kStep);
        // The order matters: gravity first, then damping as a division by 1 + step * damping, then
        // the position moves with the new velocity. In the first step v.y = -0.1635 / 1.00833 =
        // -0.16215, so x.y becomes about 99.9973. Rearranging the terms could change the last bit
        // and break the exact comparisons.
        v = (v + kStep * g) * (1.0f / (1.0f + kStep * damping));
        x = x + kStep * v;
        w = w * (1.0f / (1.0f + kStep * 0.25f));
        angle = angle + kStep * w;
        // Gravity and damping leave the kinematic body alone: it covers 1/60 a step, and its y
        // stays exactly 0.
        kx = kx + kStep * 1.0f;
        // Each step builds on the one before, so one wrong bit would spread to the steps that
        // follow; ASSERT stops at the first difference and prints its step.
        ASSERT_EQ(v, falling->m_LinearVelocity) << i;
        ASSERT_EQ(x, falling->m_Sweep.m_Centre) << i;
        ASSERT_EQ(w, falling->m_AngularVelocity) << i;
        ASSERT_EQ(angle, falling->m_Sweep.m_Angle) << i;
        ASSERT_EQ(kx, kinematic->m_Pose.p.x) << i;
        ASSERT_EQ(0.0f, kinematic->m_Pose.p.y) << i;
    }
}

TEST_F(b2WorldTest, AStepOfZeroCollidesClearsForcesAndUpdatesTriggersButSolvesNothing)
{
    RecordingListener listener;
    m_World->InstallContactListener(&listener);
    Ground();
    // The box reaches 0.01 below the ground's top face and the trigger circle 0.2 below it, so
    // both touch from the start, while they stay about two units apart from each other.
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.49f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2RigidBody* trigger = Body(b2RigidBody::kDynamic, b2Vector(3.0f, 0.3f), Circle(0.5f), b2_test::AttachmentOptions{1.0f, 0.2f, 0.0f, true});
    // Set once, before the loop: the first pass shows that the force is cleared without having
    // moved the box, the second that it stays cleared.
    box->m_Force = b2Vector(5.0f, 0.0f);
    // A negative step must behave as a zero one does: no island is built and no position or
    // velocity changes.
    for (float step : {0.0f, -1.0f})
    {
        m_World->StepWorld(8, 3, step);
        EXPECT_EQ(b2Vector(0.0f, 0.0f), box->m_Force);
        EXPECT_EQ(b2Vector(0.0f, 0.49f), box->m_Sweep.m_Centre);
        EXPECT_EQ(b2Vector(0.0f, 0.0f), box->m_LinearVelocity);
        EXPECT_EQ(0.0f, m_World->m_PreviousInverseStep);
        EXPECT_EQ(0, m_World->m_IslandCount);
    }
    // One start for the box and one for the trigger, both from the first pass. The second pass
    // finds the pairs already touching and must not report them again.
    EXPECT_EQ(2, listener.started);
    EXPECT_EQ(0, listener.after);
    EXPECT_TRUE(trigger->m_Contacts->m_Contact->IsTouching());
    // The same world then solves as soon as the step is positive: the inverse step is remembered
    // as 60, and the overlap skipped so far produces AfterSolve calls.
    m_World->StepWorld(8, 3, kStep);
    EXPECT_FLOAT_EQ(60.0f, m_World->m_PreviousInverseStep);
    EXPECT_GT(listener.after, 0);
}

TEST_F(b2WorldTest, TheWorldIsLockedDuringAStepAndRemovalKeepsTheArraysDense)
{
    struct AddingListener : b2ContactListener
    {
        b2PhysicsWorld* world = nullptr;
        b2RigidBody* victim = nullptr;
        // Starts as a dummy non-null pointer that is never dereferenced. Finding nullptr later
        // proves that the callback ran and that AddBody refused, which a null start could not tell
        // apart from a callback that never came.
        b2RigidBody* added = reinterpret_cast<b2RigidBody*>(1);
        void ContactStarted(b2Contact&) override
        {
            added = world->AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f)));
            world->RemoveBody(victim);
        }
    } listener;
    Ground();
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.49f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    listener.world = m_World.get();
    listener.victim = box;
    m_World->InstallContactListener(&listener);
    m_World->StepWorld(8, 3, kStep);
    EXPECT_EQ(nullptr, listener.added);
    // Ground and box: the AddBody and the RemoveBody made inside the callback both had no effect.
    EXPECT_EQ(2, m_World->m_BodyCount);
    // The ground is static and not in this array, so the box is at index 0.
    EXPECT_EQ(box, m_World->m_MovingBodies[0]);

    // The listener still holds the box as its victim, so it is taken out before the box is
    // removed.
    m_World->InstallContactListener(nullptr);
    b2RigidBody* second = Body(b2RigidBody::kDynamic, b2Vector(5.0f, 5.0f), Circle(0.5f));
    b2RigidBody* third = Body(b2RigidBody::kDynamic, b2Vector(9.0f, 5.0f), Circle(0.5f));
    // The last body fills the hole: [box, second, third] becomes [third, second]. The moved body's
    // m_ArrayIndex must follow it to 0, or a later removal would use the wrong slot.
    m_World->RemoveBody(box);
    EXPECT_EQ(2u, m_World->m_MovingBodies.size());
    EXPECT_EQ(third, m_World->m_MovingBodies[0]);
    EXPECT_EQ(0, third->m_ArrayIndex);
    EXPECT_EQ(second, m_World->m_MovingBodies[1]);
    EXPECT_EQ(3, m_World->m_BodyCount);
}

TEST_F(b2WorldTest, IslandsShareStaticBodiesAndLeaveKinematicContactsOut)
{
    Ground();
    // Each pile starts with 0.01 of overlap per joint, so its contacts touch in the first step:
    // 0.49 is 0.01 below half a box, and 1.48 - 0.49 = 0.99 between two unit boxes.
    Body(b2RigidBody::kDynamic, b2Vector(-5.0f, 0.49f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Body(b2RigidBody::kDynamic, b2Vector(-5.0f, 1.48f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Body(b2RigidBody::kDynamic, b2Vector(5.0f, 0.49f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2RigidBody* kinematic = Body(b2RigidBody::kKinematic, b2Vector(0.0f, 0.49f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Steps(1);
    // The two piles and the kinematic box: three islands, the ground in both piles'.
    EXPECT_EQ(3, m_World->m_IslandCount);
    // The piles stand five units away, so the kinematic box can only reach the ground. That
    // contact exists and touches, but no island takes it.
    ASSERT_NE(nullptr, kinematic->m_Contacts);
    EXPECT_TRUE(kinematic->m_Contacts->m_Contact->IsTouching());
    EXPECT_FALSE(kinematic->m_Contacts->m_Contact->HasFlag(b2Contact::kIslandFlag));
    int32_t marked = 0;
    for (b2Contact* contact = m_World->m_Registry.m_ContactList; contact != nullptr; contact = contact->m_Next)
        marked += contact->HasFlag(b2Contact::kIslandFlag) ? 1 : 0;
    // Two from the left pile, ground to lower and lower to upper, and one from the right box to
    // the ground.
    EXPECT_EQ(3, marked);
}

TEST_F(b2WorldTest, ASleepingBodyWokenByTheWalkKeepsItsSleepTime)
{
    Ground();
    b2RigidBody* lower = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.505f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2RigidBody* upper = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 1.51f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Steps(10);
    // The upper box has to be awake here, because the island walk starts from it; with both asleep
    // nothing would reach the lower one.
    ASSERT_TRUE(upper->IsAwake());
    // Puts the lower box to sleep by hand with 0.3 s already on its clock. The zero velocity lets
    // the next step count as rest, so the clock is not reset for movement.
    lower->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    lower->m_SleepTime = 0.3f;
    lower->m_LinearVelocity = b2Vector(0.0f, 0.0f);
    Steps(1);
    EXPECT_TRUE(lower->IsAwake());
    // Waking through a neighbour continues the clock, giving about 0.3167 s. A wake that reset it
    // would give 0.0167 s and delay the sleep of the whole pile.
    EXPECT_FLOAT_EQ(0.3f + kStep, lower->m_SleepTime);
}

TEST_F(b2WorldTest, ABoxComesToRestAtItsHeightAndSleepsOnlyAfterTheTimeToSleep)
{
    Ground();
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 2.0f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    // Index of the first step in the current unbroken run of rest, or -1 when there is none. A
    // movement above 0.01 units a second ends the run, so bounces after the landing do not count.
    int32_t restingSince = -1;
    int32_t asleepAt = -1;
    for (int32_t i = 0; i < 600 && asleepAt < 0; ++i)
    {
        Steps(1);
        const bool resting = box->m_LinearVelocity.LengthSquared() <= 0.01f * 0.01f;
        if (resting && restingSince < 0)
            restingSince = i;
        if (!resting)
            restingSince = -1;
        if (!box->IsAwake())
            asleepAt = i;
    }
    ASSERT_GE(asleepAt, 0);
    // Half the box, both skins, less the overlap the position phase keeps (the linear slop).
    EXPECT_NEAR(0.5f + 0.02f - 0.005f, box->m_Sweep.m_Centre.y, 0.005f);
    // Both ends of the run count, hence the + 1: resting from step 60 and asleep at step 89 is 30
    // steps, or 0.5 s. The small allowance covers float rounding.
    EXPECT_GE(float(asleepAt - restingSince + 1) * kStep, 0.5f - 1e-4f);
}

TEST_F(b2WorldTest, WhatKeepsAnIslandAwake)
{
    // No position iterations: never position-solved, never asleep.
    Ground();
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.505f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    // 240 steps are 4 s, eight times the 0.5 s of rest that sleep takes, so an island that could
    // sleep would have done so by now.
    Steps(240, 0);
    EXPECT_TRUE(box->IsAwake());

    // One body that may not sleep keeps its island awake.
    m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -9.81f));
    Ground();
    b2RigidBody* lower = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.505f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 1.51f));
    // Only the upper box is barred from sleeping. The lower one is allowed to, but shares an
    // island with it through their contact, and an island sleeps as a whole.
    setup.m_AllowSleep = false;
    b2RigidBody* restless = m_World->AddBody(setup);
    b2_test::Attach(*m_World, *restless, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    Steps(240);
    EXPECT_TRUE(lower->IsAwake());
    EXPECT_TRUE(restless->IsAwake());
    // Without it the same pile sleeps.
    restless->m_Flags |= b2RigidBody::kAutoSleepFlag;
    // The flag is the only change made, so the sleep that follows shows that nothing else was
    // holding the pile awake.
    Steps(240);
    EXPECT_FALSE(lower->IsAwake());
}

TEST_F(b2WorldTest, TheTranslationLimitIsPerStep)
{
    b2TuningValues& tuning = b2GetTuningValues();
    // The limit and its square are separate fields and must be changed together: 2 and 4.
    tuning.m_MaxTranslation = 2.0f;
    tuning.m_MaxTranslationSquared = 4.0f;
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    b2RigidBody* body = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f), Circle(0.5f));
    body->m_LinearVelocity = b2Vector(150.0f, 0.0f);
    // 150 * 0.02 would move the body 3 units, past the limit of 2. The velocity is scaled by 2/3
    // to 100, and 100 * 0.02 gives exactly the 2 units allowed.
    m_World->StepWorld(8, 3, 0.02f);
    EXPECT_FLOAT_EQ(100.0f, body->m_LinearVelocity.x);
    EXPECT_FLOAT_EQ(2.0f, body->m_Sweep.m_Centre.x);
}

TEST_F(b2WorldTest, AFastContinuousCircleStopsAtAThinWall)
{
    struct Case
    {
        bool continuous;
        bool stops;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.continuous);
        m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
        Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), Edge(b2Vector(0.0f, -5.0f), b2Vector(0.0f, 5.0f)));
        b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(-2.0f, 0.0f));
        setup.m_Continuous = c.continuous;
        // One step covers 500 / 60 = 8.33 units, from x = -2 to 6.33. The circle overlaps the wall
        // at neither end, so only the continuous solve can notice the crossing.
        setup.m_LinearVelocity = b2Vector(500.0f, 0.0f);
        b2RigidBody* bullet = m_World->AddBody(setup);
        b2_test::Attach(*m_World, *bullet, Circle(0.1f));
        Steps(1);
        // The sign of x tells the side of the wall. The continuous circle also has to be near it,
        // between -0.2 and 0, so stopping at the start position would not pass.
        EXPECT_EQ(c.stops, bullet->m_Sweep.m_Centre.x < 0.0f) << bullet->m_Sweep.m_Centre.x;
        EXPECT_EQ(c.stops ? 1 : 0, m_World->m_ContinuousEventCount);
        if (c.stops)
        {
            EXPECT_GT(bullet->m_Sweep.m_Centre.x, -0.2f);
        }
    }
}

TEST_F(b2WorldTest, ContinuousEventsAreBoundedPerContactAndEndBeforeTheCutOff)
{
    // A bouncing circle between two walls half a unit apart would hit dozens of times in a step;
    // each wall's contact takes at most nine events.
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    // Density 1, friction 0 and restitution 1, so the circle keeps its speed at each hit and goes
    // on crossing the gap.
    const b2_test::AttachmentOptions bouncy{1.0f, 0.0f, 1.0f};
    Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), Edge(b2Vector(0.0f, -5.0f), b2Vector(0.0f, 5.0f)), bouncy);
    // The edge's points are relative to its body, so the same two points make a wall at x = 0.5.
    Body(b2RigidBody::kStatic, b2Vector(0.5f, 0.0f), Edge(b2Vector(0.0f, -5.0f), b2Vector(0.0f, 5.0f)), bouncy);
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.25f, 0.0f));
    setup.m_Continuous = true;
    setup.m_LinearVelocity = b2Vector(500.0f, 0.0f);
    b2RigidBody* bullet = m_World->AddBody(setup);
    b2_test::Attach(*m_World, *bullet, Circle(0.1f), bouncy);
    Steps(1);
    EXPECT_GT(m_World->m_ContinuousEventCount, 0);
    // Two walls with up to nine events each bound the step at 18. Without the limit, a path of
    // 8.33 units in a gap that leaves the circle less than 0.3 would give far more.
    EXPECT_LE(m_World->m_ContinuousEventCount, 2 * (b2_maxImpactsPerContact + 1));
    for (b2Contact* contact : m_World->m_Registry.m_ContinuousContacts)
        EXPECT_LE(contact->m_ImpactCount, b2_maxImpactsPerContact + 1);

    // A circle whose step ends exactly at the target distance: the event would lie at the end.
    m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
    Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), Edge(b2Vector(0.0f, -5.0f), b2Vector(0.0f, 5.0f)));
    const float target = b2ImpactTarget(0.01f, 0.1f);
    // At 2 / kStep the circle moves exactly 2 units and ends at -target, so an impact could only
    // fall at the very end of the step. No event is counted and the circle keeps its full
    // movement.
    b2BodySetup late = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(-target - 2.0f, 0.0f));
    late.m_Continuous = true;
    late.m_LinearVelocity = b2Vector(2.0f / kStep, 0.0f);
    b2RigidBody* slow = m_World->AddBody(late);
    b2_test::Attach(*m_World, *slow, Circle(0.1f));
    Steps(1);
    EXPECT_EQ(0, m_World->m_ContinuousEventCount);
    EXPECT_NEAR(-target, slow->m_Sweep.m_Centre.x, 1e-4f);
}

TEST_F(b2WorldTest, RayCastsReportEveryHitOrClipToTheNearest)
{
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    std::vector<b2RigidBody*> row;
    for (int32_t i = 1; i <= 4; ++i)
        row.push_back(Body(b2RigidBody::kStatic, b2Vector(2.0f * float(i), 0.0f), b2_test::MakeBox(0.5f, 0.5f, 0.01f)));
    Steps(1);
    struct Recorder : b2RayCastCallback
    {
        float result = -1.0f;
        std::vector<float> fractions;
        std::vector<b2Vector> points;
        float ReportRayHit(b2BodyShape*, const b2Vector& point, const b2Vector& normal, float fraction) override
        {
            fractions.push_back(fraction);
            points.push_back(point);
            EXPECT_EQ(b2Vector(-1.0f, 0.0f), normal);
            // The return value steers the cast: -1 ignores the hit and leaves the ray at full
            // length, while returning the fraction clips the ray there, so farther boxes drop out.
            return result < 0.0f ? result : fraction;
        }
    };
    // Slab test by hand: the ray from (0, 0.2) to (10, 0.2) enters box i at x = 2i − 0.5.
    Recorder all;
    m_World->CastWorldRay(&all, b2Vector(0.0f, 0.2f), b2Vector(10.0f, 0.2f));
    ASSERT_EQ(4u, all.fractions.size());
    // Hits arrive in the order the tree is walked, not by distance, so they are sorted before the
    // comparison with 0.15, 0.35, 0.55 and 0.75.
    std::vector<float> sorted = all.fractions;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ((2.0f * float(i + 1) - 0.5f) / 10.0f, sorted[size_t(i)]);

    Recorder nearest;
    // The recorder only looks at the sign: a result that is not negative makes it return the hit's
    // own fraction.
    nearest.result = 1.0f;
    m_World->CastWorldRay(&nearest, b2Vector(0.0f, 0.2f), b2Vector(10.0f, 0.2f));
    ASSERT_FALSE(nearest.fractions.empty());
    // After each clip a later hit can be no farther than the one before, so the last one reported
    // is the nearest: x = 1.5, fraction 0.15.
    for (size_t i = 1; i < nearest.fractions.size(); ++i)
        EXPECT_LE(nearest.fractions[i], nearest.fractions[i - 1]);
    EXPECT_FLOAT_EQ(0.15f, nearest.fractions.back());
    EXPECT_FLOAT_EQ(1.5f, nearest.points.back().x);

    // A zero-length ray looks only at boxes holding its start, and hits nothing from inside.
    int32_t visited = 0;
    m_World->m_Registry.m_BroadPhase.GetTree().CastRay(b2Vector(4.0f, 0.0f), b2Vector(4.0f, 0.0f), 1.0f, [&](int32_t leaf, float) {
        EXPECT_TRUE(m_World->m_Registry.m_BroadPhase.GetFatBounds(leaf).Contains(b2Bounds{b2Vector(4.0f, 0.0f), b2Vector(4.0f, 0.0f)}));
        ++visited;
        return -1.0f;
    });
    // Only the box at x = 4 holds the point; the fat boxes of its neighbours end near 2.61 and
    // begin near 5.39.
    EXPECT_EQ(1, visited);
}

TEST_F(b2WorldTest, BoxQueriesReportTouchingFatBoxesUntilTheCallbackStops)
{
    b2RigidBody* a = Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    // Its fat box begins near x = -0.31, so it overlaps the first body but stays clear of the
    // narrow query below.
    Body(b2RigidBody::kStatic, b2Vector(0.3f, 0.0f), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    struct Proxies : b2QueryProxyCallback
    {
        std::vector<b2ShapeProxy*> found;
        bool ReportProxy(b2ShapeProxy* proxy) override
        {
            found.push_back(proxy);
            return true;
        }
    } proxies;
    // a's fat box ends at x = -0.61: a box from -2 to -0.61 touches it.
    const float edge = m_World->m_Registry.m_BroadPhase.GetFatBounds(a->m_Attachments->m_Proxies[0].m_ProxyId).lower.x;
    // The limit is read from the tree rather than written as -0.61, so the two boxes share exactly
    // the same float and the test covers contact without overlap.
    m_World->QueryProxies(&proxies, b2Bounds{b2Vector(-2.0f, -1.0f), b2Vector(edge, 1.0f)});
    ASSERT_EQ(1u, proxies.found.size());
    EXPECT_EQ(&a->m_Attachments->m_Proxies[0], proxies.found[0]);

    struct First : b2QueryCallback
    {
        int calls = 0;
        // Returns false on the first call. Both bodies lie in the queried box, so a query that
        // ignored the answer would count 2.
        bool ReportAttachment(b2BodyShape*) override { return ++calls < 1; }
    } first;
    m_World->QueryAttachments(&first, b2Bounds{b2Vector(-5.0f, -5.0f), b2Vector(5.0f, 5.0f)});
    EXPECT_EQ(1, first.calls);
}

TEST_F(b2WorldTest, DestroyingAWorldCallsNoListenerAndReturnsAllMemory)
{
    RecordingListener listener;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPhysics2D);
    // Taken before the inner world exists; the fixture's own world is already in the count and
    // stays untouched, so the difference at the end belongs to the inner world alone.
    const int32_t allocationsBefore = allocator->GetNumberOfAllocations();
    {
        auto world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -9.81f));
        world->InstallContactListener(&listener);
        BuildPyramid(*world, 5);
        for (int32_t i = 0; i < 30; ++i)
            world->StepWorld(8, 3, kStep);
        ASSERT_GT(listener.started, 0);
        // Zeroes the counters after the check that callbacks did arrive, so whatever is counted
        // from here comes from the destruction. The listener is declared outside the block and
        // outlives the world.
        listener = RecordingListener();
        const int32_t chunks = world->m_Pool.GetChunkCount();
        EXPECT_GT(chunks, 0);
    }
    EXPECT_EQ(0, listener.started + listener.ended + listener.before + listener.after);
    // Every block under the engine's label went back: pool chunks, tree nodes, arrays, overflow.
    EXPECT_EQ(allocationsBefore, allocator->GetNumberOfAllocations());
}

TEST_F(b2WorldTest, ThePyramidsSteadyStateAllocatesNothing)
{
    // Settled: the pyramid stands and sleeps (while it is awake its solver records, about 110 KB,
    // overflow the scratch stack's buffer into two temporary blocks a step).
    BuildPyramid(*m_World, 20);
    int32_t steps = 0;
    // The first moving body is a box of the bottom row. The pile is one island joined through its
    // contacts, and an island sleeps as a whole, so this box speaks for the pyramid. The loop
    // gives up after 20 s.
    while (m_World->m_MovingBodies[0]->IsAwake() && steps < 1200)
    {
        Steps(1);
        ++steps;
    }
    ASSERT_LT(steps, 1200);
    float top = 0.0f;
    for (const b2RigidBody* body : m_World->m_MovingBodies)
        top = std::fmax(top, body->m_Sweep.m_Centre.y);
    // The top box starts at 0.52 + 19 * 1.02 = 19.9. Settling costs little height, while a
    // collapse would bring it well below 19.
    EXPECT_GT(top, 19.0f);
    int calls = 0;
    {
        // The counter works by scope and thread, so the count is read before the scope closes, and
        // the gtest checks stay outside it.
        allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
        Steps(600);
        calls = counter.Calls();
    }
    EXPECT_EQ(0, calls);
    EXPECT_EQ(0, m_World->m_IslandCount);
}

TEST_F(b2WorldTest, AnEventIslandStopsGrowingAt32Contacts)
{
    // A bullet hits a continuous plank held by 40 small static blocks: the event island takes the
    // plank's contacts only up to its limit.
    struct IslandRuns : b2ContactListener
    {
        const b2RigidBody* bullet = nullptr;
        std::vector<int32_t> runs;
        void AfterSolve(b2Contact& contact, const b2ContactImpulses&) override
        {
            // A contact of the bullet opens a new run, and the contacts reported after it are
            // added to that run. This relies on the bullet's contact coming first in its event
            // island. Reports before the first such contact belong to the ordinary solve and are
            // dropped, as there is no run yet.
            if (contact.BodyA() == bullet || contact.BodyB() == bullet)
                runs.push_back(0);
            if (!runs.empty())
                ++runs.back();
        }
    } listener;
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    m_World->InstallContactListener(&listener);
    b2BodySetup plankSetup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    plankSetup.m_Continuous = true;
    b2_test::Attach(*m_World, *m_World->AddBody(plankSetup), b2_test::MakeBox(20.0f, 0.5f, 0.01f));
    // The blocks' tops are at -0.49 and the plank's underside at -0.5, so each of the 40 touches
    // the plank from the start, more than one event island takes.
    for (int32_t i = 0; i < 40; ++i)
        Body(b2RigidBody::kStatic, b2Vector(-19.5f + float(i), -0.69f), b2_test::MakeBox(0.2f, 0.2f, 0.01f));
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.3f, 3.0f));
    setup.m_Continuous = true;
    setup.m_LinearVelocity = b2Vector(0.0f, -500.0f);
    b2RigidBody* bullet = m_World->AddBody(setup);
    b2_test::Attach(*m_World, *bullet, Circle(0.1f));
    // Set before the only step, since AfterSolve recognises the runs by this pointer.
    listener.bullet = bullet;
    Steps(1);
    ASSERT_GE(m_World->m_ContinuousEventCount, 1);
    ASSERT_FALSE(listener.runs.empty());
    // The limit includes the bullet's own contact: 32 means that one and 31 of the plank's 40.
    EXPECT_EQ(b2_maxImpactIslandContacts, listener.runs[0]);
    for (int32_t run : listener.runs)
        EXPECT_LE(run, b2_maxImpactIslandContacts);
    // The plank's top face is at 0.5. Unstopped, the bullet would end the step near 3 - 8.33 =
    // -5.33.
    EXPECT_GT(bullet->m_Sweep.m_Centre.y, 0.5f);
}
