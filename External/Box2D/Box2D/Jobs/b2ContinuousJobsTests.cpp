// The continuous solve: its queued earliest-impact search against a full scan per event, the job
// path's search over ranges, its ties and cut-off, and sub-stepping.
#include <gtest/gtest.h>
#include <memory>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2ImpactCandidates.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include "External/Box2D/Box2D/Jobs/b2JobSceneSupport.h"
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

class b2ContinuousJobsTest : public testing::Test
{
protected:
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));

    void SetUp() override { b2GetTuningValues().m_JobOptions.useMultithreading = true; }
    void TearDown() override
    {
        m_World.reset();
        b2GetTuningValues() = b2TuningValues();
    }
    // A continuous circle fired along x at a thin static wall at the given distance.
    b2RigidBody* Bullet(float y, float wallX, float speed)
    {
        b2EdgeShape wall;
        wall.Set(b2Vector(0.0f, -1.0f), b2Vector(0.0f, 1.0f));
        b2_scenes::Add(*m_World, b2_test::Setup(b2RigidBody::kStatic, b2Vector(wallX, y)), wall);
        b2CircleShape circle;
        circle.m_Centre = b2Vector(0.0f, 0.0f);
        circle.m_Radius = 0.1f;
        b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, y));
        setup.m_Continuous = true;
        setup.m_LinearVelocity = b2Vector(speed, 0.0f);
        return b2_scenes::Add(*m_World, setup, circle);
    }
};

struct NoGuard
{
    NoGuard(const b2RigidBody*, const b2RigidBody*) {}
};

// The continuous solve as a plain loop: every candidate tested before each event, the earliest
// (the first among equal ones) taken.
void FullScanContinuous(b2PhysicsWorld& world, const b2StepParams& step)
{
    b2ContactRegistry& registry = world.m_Registry;
    b2SerialIsland island(world.m_Scratch, registry.m_Listener, &world, b2_maxImpactIslandBodies, b2_maxImpactIslandContacts, 0);
    world.m_ContinuousEventCount = 0;
    for (b2RigidBody* body = world.m_BodyList; body != nullptr; body = body->m_Next)
    {
        body->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);
        body->m_Sweep.m_StartFraction = 0.0f;
        body->m_IslandIndex = -1;
    }
    for (b2Contact* contact : registry.m_ContinuousContacts)
    {
        contact->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag | b2Contact::kIslandFlag);
        contact->m_ImpactCount = 0;
        contact->m_ImpactFraction = 1.0f;
    }
    for (;;)
    {
        b2Contact* event = nullptr;
        float minFraction = 1.0f;
        for (b2Contact* contact : registry.m_ContinuousContacts)
        {
            float fraction;
            if (b2CandidateFraction<NoGuard>(*contact, fraction) && (event == nullptr || fraction < minFraction))
            {
                event = contact;
                minFraction = fraction;
            }
        }
        if (event == nullptr || minFraction > b2_impactCutOff)
            return;
        if (!island.SolveImpactEvent(world, event, minFraction, step))
            continue;
        b2ReleaseImpactIsland(island);
        registry.CollectNewContacts();
    }
}
}

TEST(b2ContinuousSolveTest, TheQueuedSearchTakesTheEventsOfAFullScanOnTheTumbler)
{
    // The tumbler (no sensors, no forces) stepped whole against the same step with the continuous
    // solve left out and then run as the plain loop: the same events, poses and contact order.
    b2PhysicsWorld queued(b2Vector(0.0f, -10.0f));
    b2PhysicsWorld scanned(b2Vector(0.0f, -10.0f));
    b2_scenes::Build(queued, b2_scenes::Scene::kTumbler);
    b2_scenes::Build(scanned, b2_scenes::Scene::kTumbler);
    scanned.m_ContinuousCollision = false;
    const b2StepParams step{kStep, 1.0f / kStep, 0.0f, 8, 3, true};
    int64_t events = 0;
    for (int32_t i = 0; i < 90; ++i)
    {
        SCOPED_TRACE(i);
        queued.StepWorld(8, 3, kStep);
        scanned.StepWorld(8, 3, kStep);
        FullScanContinuous(scanned, step);
        ASSERT_EQ(scanned.m_ContinuousEventCount, queued.m_ContinuousEventCount);
        ASSERT_EQ(b2_scenes::PoseHash(scanned), b2_scenes::PoseHash(queued));
        ASSERT_EQ(b2_scenes::ContactOrderHash(scanned), b2_scenes::ContactOrderHash(queued));
        events += queued.m_ContinuousEventCount;
    }
    EXPECT_GT(events, 1000);
}

TEST_F(b2ContinuousJobsTest, WithoutCandidatesOneEmptySearchCompletesTheStep)
{
    b2_scenes::ScopedWorkers workers(2);
    m_World->m_SubStepping = true;
    b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    setup.m_Continuous = true;
    setup.m_LinearVelocity = b2Vector(300.0f, 0.0f);
    b2_scenes::Add(*m_World, setup, b2_test::MakeBox(0.1f, 0.1f, 0.01f));
    m_World->m_StepComplete = false;
    b2FindMinimumContactTask search(m_World.get());
    search.Execute();
    EXPECT_EQ(0, search.m_RangeCount);
    EXPECT_EQ(nullptr, search.m_Result.m_Contact);
    m_World->StepWorld(8, 3, kStep);
    EXPECT_TRUE(m_World->m_StepComplete);
    EXPECT_EQ(0, m_World->m_ContinuousEventCount);
}

TEST_F(b2ContinuousJobsTest, EqualFractionsTakeTheEarlierCandidate)
{
    // Three near walls, each contact in a range of its own; the last two share the smallest
    // fraction: the search picks the earlier of them in the candidate array.
    b2_scenes::ScopedWorkers workers(3);
    b2GetTuningValues().m_JobOptions.m_FindNearestContactsPerJob = 1;
    for (int32_t i = 0; i < 3; ++i)
        Bullet(float(i) * 10.0f, 0.15f, 0.0f);
    m_World->StepWorld(8, 3, kStep);
    dynamic_array<b2Contact*>& candidates = m_World->m_Registry.m_ContinuousContacts;
    ASSERT_EQ(3u, candidates.size());
    const float fractions[3] = {0.7f, 0.25f, 0.25f};
    for (int32_t i = 0; i < 3; ++i)
    {
        candidates[size_t(i)]->m_Flags |= b2Contact::kImpactCachedFlag | b2Contact::kEnabledFlag;
        candidates[size_t(i)]->m_ImpactFraction = fractions[i];
    }
    b2FindMinimumContactTask search(m_World.get());
    search.Execute();
    EXPECT_EQ(3, search.m_RangeCount);
    EXPECT_EQ(candidates[1], search.m_Result.m_Contact);
    EXPECT_EQ(0.25f, search.m_Result.m_Fraction);
}

TEST_F(b2ContinuousJobsTest, WithSubSteppingOnlyTheFirstImpactIsHandled)
{
    b2_scenes::ScopedWorkers workers(2);
    m_World->m_SubStepping = true;
    b2RigidBody* near = Bullet(0.0f, 2.0f, 240.0f);
    b2RigidBody* far = Bullet(10.0f, 3.0f, 240.0f);
    m_World->StepWorld(8, 3, kStep);
    EXPECT_EQ(1, m_World->m_ContinuousEventCount);
    EXPECT_FALSE(m_World->m_StepComplete);
    EXPECT_LT(near->m_Sweep.m_Centre.x, 2.0f);
    EXPECT_GT(far->m_Sweep.m_Centre.x, 3.0f);
    // The next step goes on with the continuous solve that stopped: the other bullet's impact.
    m_World->StepWorld(8, 3, kStep);
    EXPECT_EQ(1, m_World->m_ContinuousEventCount);
    EXPECT_LT(far->m_Sweep.m_Centre.x, 3.0f);
}

TEST_F(b2ContinuousJobsTest, FractionsPastTheCutOffEndTheSolveWithoutAnEvent)
{
    struct Case
    {
        float fraction;
        bool event;
    };
    for (const Case c : {Case{1.0f, false}, Case{0.99999905f, false}, Case{b2_impactCutOff, true}, Case{0.5f, true}})
    {
        SCOPED_TRACE(c.fraction);
        b2_scenes::ScopedWorkers workers(2);
        m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
        Bullet(0.0f, 0.15f, 0.0f);
        m_World->StepWorld(8, 3, kStep);
        ASSERT_EQ(1u, m_World->m_Registry.m_ContinuousContacts.size());
        b2Contact* contact = m_World->m_Registry.m_ContinuousContacts[0];
        // A cached fraction for a pair that does not touch: an event disables the contact for the
        // rest of the step; no event leaves it as it is.
        contact->m_Flags |= b2Contact::kImpactCachedFlag | b2Contact::kEnabledFlag;
        contact->m_ImpactFraction = c.fraction;
        b2StepParams step{kStep, 1.0f / kStep, 1.0f, 8, 3, true};
        m_World->m_StepComplete = false;
        b2SolveContinuousByJobs(*m_World, step);
        EXPECT_TRUE(m_World->m_StepComplete);
        EXPECT_EQ(0, m_World->m_ContinuousEventCount);
        EXPECT_EQ(!c.event, contact->HasFlag(b2Contact::kEnabledFlag));
    }
}
