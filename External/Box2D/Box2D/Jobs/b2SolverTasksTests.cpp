// The ranged tasks of the job step: how items are split and merged, and the collision, trigger,
// proxy and new-contact phases against what the serial passes do.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Jobs/b2JobSceneSupport.h"
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

class b2SolverTasksTest : public testing::Test
{
protected:
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));

    void SetUp() override { Options().useMultithreading = true; }
    void TearDown() override
    {
        m_World.reset();
        b2GetTuningValues() = b2TuningValues();
    }
    static PhysicsJobOptions2D& Options() { return b2GetTuningValues().m_JobOptions; }
    b2RigidBody* Box(int32_t type, b2Vector position, float half = 0.5f, bool sensor = false, bool awake = true)
    {
        b2BodySetup setup = b2_test::Setup(type, position);
        setup.m_Awake = awake;
        setup.m_UserData = reinterpret_cast<void*>(uintptr_t(m_World->m_BodyCount));
        b2RigidBody* body = m_World->AddBody(setup);
        b2_test::AttachmentOptions options;
        options.sensor = sensor;
        b2_test::Attach(*m_World, *body, b2_test::MakeBox(half, half, 0.01f), options);
        return body;
    }
};

// The events a listener sees, as text: sensor or not, the event, and whether both bodies were
// awake at the time.
struct EventListener : b2ContactListener
{
    std::vector<std::string> events;
    void Note(const char* what, b2Contact& contact)
    {
        const bool sensor = contact.m_AttachmentA->m_Sensor || contact.m_AttachmentB->m_Sensor;
        events.push_back(std::string(sensor ? "sensor " : "") + what +
                         (contact.BodyA()->IsAwake() && contact.BodyB()->IsAwake() ? " awake" : " asleep"));
    }
    void ContactStarted(b2Contact& contact) override { Note("started", contact); }
    void ContactEnded(b2Contact& contact) override { Note("ended", contact); }
    void BeforeSolve(b2Contact& contact, const b2ContactManifold&) override { Note("before", contact); }
};

void PutToSleep(b2RigidBody* body)
{
    body->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    body->m_LinearVelocity = b2Vector(0.0f, 0.0f);
    body->m_SleepTime = 0.0f;
}

struct RejectAll : b2ContactFilter
{
    bool AcceptPair(const b2BodyShape&, const b2BodyShape&) override { return false; }
};
}

TEST_F(b2SolverTasksTest, WithMultithreadingOffTheStepBuildsNoTask)
{
    Box(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f), 5.0f);
    Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.6f));
    Options().useMultithreading = false;
    const int64_t before = b2RangedTask::s_BuiltCount.load();
    for (int32_t i = 0; i < 5; ++i)
        m_World->StepWorld(8, 3, kStep);
    EXPECT_EQ(before, b2RangedTask::s_BuiltCount.load());
    Options().useMultithreading = true;
    m_World->StepWorld(8, 3, kStep);
    EXPECT_LT(before, b2RangedTask::s_BuiltCount.load());
}

TEST_F(b2SolverTasksTest, RangesFollowTheSplitRuleAndTheirOutputsTheTemporaryJobLabel)
{
    struct Case
    {
        int32_t workers;
        int32_t items;
        int32_t perJob;
        std::vector<int32_t> ranges;
    };
    const Case cases[] = {
        {0, 33, 10, {33}},
        {8, 33, 10, {9, 9, 9, 6}},
        {8, 400, 10, {25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25}},
        {1, 33, 10, {9, 9, 9, 6}},
        {2, 5, 10, {5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.items << " items");
        b2_scenes::ScopedWorkers workers(c.workers);
        dynamic_array<b2RigidBody*> bodies(kMemTempAlloc);
        b2PhysicsWorld world(b2Vector(0.0f, 0.0f));
        for (int32_t i = 0; i < c.items; ++i)
        {
            b2RigidBody* body = world.AddBody(b2_test::Setup(b2RigidBody::kDynamic, b2Vector(float(i), 0.0f)));
            body->m_Force = b2Vector(1.0f, 2.0f);
            bodies.push_back(body);
        }
        Options().m_ClearBodyForcesPerJob = c.perJob;
        b2ClearBodyForcesTask task(&world, bodies);
        task.Execute();
        task.CompleteFence();
        ASSERT_EQ(int32_t(c.ranges.size()), task.m_RangeCount);
        int32_t first = 0;
        for (int32_t r = 0; r < task.m_RangeCount; ++r)
        {
            EXPECT_EQ(first, task.FirstItem(unsigned(r)));
            EXPECT_EQ(c.ranges[size_t(r)], task.RangeItemCount(unsigned(r)));
            first += task.RangeItemCount(unsigned(r));
        }
        for (const b2RigidBody* body : bodies)
            EXPECT_EQ(0.0f, body->m_Force.x);
    }

    // A task with no items schedules nothing and its merge sees no range; a kernel's output takes
    // the temporary job label once it is written.
    b2_scenes::ScopedWorkers workers(3);
    b2FindNewContactsTask empty(m_World.get());
    empty.Execute();
    EXPECT_EQ(0, empty.m_RangeCount);
    EXPECT_TRUE(empty.m_Fence.IsEmpty());
    EXPECT_EQ(kMemDynamicArrayId, empty.m_NewPairs.m_Outputs[0].get_memory_label().identifier);
    Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    Box(b2RigidBody::kDynamic, b2Vector(0.5f, 0.0f));
    b2FindNewContactsTask found(m_World.get());
    found.Execute();
    EXPECT_EQ(1, found.m_RangeCount);
    EXPECT_EQ(kMemTempJobAllocId, found.m_NewPairs.m_Outputs[0].get_memory_label().identifier);
    found.Merge();
    EXPECT_EQ(1u, m_World->m_Registry.m_Contacts.size());
}

TEST_F(b2SolverTasksTest, ConsistencySortingMergesInKeyOrderElseInRangeOrder)
{
    b2RangeOutputs<int32_t> outputs;
    const std::vector<std::vector<int32_t>> ranges = {{5, 1}, {3}, {}, {4, 2}};
    for (const bool sorting : {false, true})
    {
        for (size_t r = 0; r < ranges.size(); ++r)
        {
            dynamic_array<int32_t>& output = outputs.Begin(unsigned(r), 4);
            for (int32_t value : ranges[r])
                output.push_back(value);
        }
        std::vector<int32_t> merged;
        b2MergeRangeOutputs(outputs, int32_t(ranges.size()), sorting, std::less<int32_t>(), [&](int32_t value) { merged.push_back(value); });
        EXPECT_EQ(sorting ? std::vector<int32_t>({1, 2, 3, 4, 5}) : std::vector<int32_t>({5, 1, 3, 4, 2}), merged);
    }
}

TEST_F(b2SolverTasksTest, CollisionWakesBeforeTheListenerAndDefersNothingPastTheMerge)
{
    // An awake box reaches a sleeping one: the new touch wakes it, then the listener hears started
    // and before-solve. A sensor box over a sleeping body hears started only and wakes nothing.
    b2_scenes::ScopedWorkers workers(2);
    EventListener listener;
    m_World->InstallContactListener(&listener);
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    m_World->m_AllowSleep = false;
    b2RigidBody* sleeper = Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    b2RigidBody* faller = Box(b2RigidBody::kDynamic, b2Vector(0.0f, 1.05f));
    b2RigidBody* otherSleeper = Box(b2RigidBody::kDynamic, b2Vector(10.0f, 0.0f));
    Box(b2RigidBody::kDynamic, b2Vector(10.0f, 0.5f), 0.5f, true);
    m_World->StepWorld(8, 3, kStep);
    ASSERT_EQ(std::vector<std::string>({"sensor started awake"}), listener.events);
    PutToSleep(sleeper);
    PutToSleep(otherSleeper);
    listener.events.clear();
    faller->m_LinearVelocity = b2Vector(0.0f, -3.0f);
    for (int32_t i = 0; i < 4 && listener.events.empty(); ++i)
    {
        EXPECT_FALSE(sleeper->IsAwake());
        m_World->StepWorld(8, 3, kStep);
    }
    EXPECT_TRUE(sleeper->IsAwake());
    ASSERT_GE(listener.events.size(), 2u);
    EXPECT_EQ("started awake", listener.events[0]);
    EXPECT_EQ("before awake", listener.events[1]);
    for (int32_t i = 0; i < 3; ++i)
        m_World->StepWorld(8, 3, kStep);
    EXPECT_FALSE(otherSleeper->IsAwake());
    for (const std::string& event : listener.events)
        EXPECT_EQ(std::string::npos, event.find("sensor")) << event;
    for (const b2Contact* contact = m_World->m_Registry.m_ContactList; contact != nullptr; contact = contact->m_Next)
        EXPECT_EQ(0u, contact->m_Flags & b2ContactsCollideTask::kAllDeferredFlags);
    m_World->InstallContactListener(nullptr);
}

TEST_F(b2SolverTasksTest, SleepingPairsAreLeftAloneUnlessFlaggedForFiltering)
{
    b2_scenes::ScopedWorkers workers(2);
    b2RigidBody* a = Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    b2RigidBody* b = Box(b2RigidBody::kDynamic, b2Vector(0.9f, 0.0f));
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    m_World->StepWorld(8, 3, kStep);
    ASSERT_EQ(1u, m_World->m_Registry.m_Contacts.size());
    PutToSleep(a);
    PutToSleep(b);
    b2Contact* contact = m_World->m_Registry.m_Contacts[0];
    // The proxies no longer overlap, but both bodies sleep: the contact stays as it was.
    b2ProxyBroadPhase& broadPhase = m_World->m_Registry.m_BroadPhase;
    const b2Bounds far{b2Vector(50.0f, 50.0f), b2Vector(51.0f, 51.0f)};
    broadPhase.ShiftProxy(b->m_Attachments->m_Proxies[0].m_ProxyId, far, b2Vector(0.0f, 0.0f));
    const b2ContactManifold before = contact->m_Manifold;
    b2CollideContactsByJobs(*m_World);
    ASSERT_EQ(1u, m_World->m_Registry.m_Contacts.size());
    EXPECT_EQ(before.m_PointCount, contact->m_Manifold.m_PointCount);
    EXPECT_FALSE(a->IsAwake());
    // Flagged for filtering and now rejected: destroyed in the merge.
    RejectAll reject;
    m_World->InstallContactFilter(&reject);
    contact->m_Flags |= b2Contact::kFilterFlag;
    b2CollideContactsByJobs(*m_World);
    EXPECT_TRUE(m_World->m_Registry.m_Contacts.empty());
    EXPECT_EQ(nullptr, m_World->m_Registry.m_ContactList);
    m_World->InstallContactFilter(nullptr);
}

TEST_F(b2SolverTasksTest, DestroyedContactsLeaveTheArrayInTheSerialOrder)
{
    // Five resting pairs; the proxies of the first, second and last pairs are moved apart. The
    // serial pass destroys the first, looks at the last one moved into its slot and destroys it
    // too, then the second: the two that stay end in the order (fourth, third).
    std::vector<int32_t> orders[2];
    for (const bool jobs : {false, true})
    {
        std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
        std::swap(world, m_World);
        std::vector<b2RigidBody*> right;
        for (int32_t i = 0; i < 5; ++i)
        {
            Box(b2RigidBody::kDynamic, b2Vector(float(i) * 10.0f, 0.0f));
            right.push_back(Box(b2RigidBody::kDynamic, b2Vector(float(i) * 10.0f + 0.9f, 0.0f)));
        }
        Options().useMultithreading = false;
        m_World->StepWorld(8, 3, kStep);
        ASSERT_EQ(5u, m_World->m_Registry.m_Contacts.size());
        for (int32_t i : {0, 1, 4})
        {
            b2RigidBody* body = m_World->m_Registry.m_Contacts[size_t(i)]->BodyB();
            m_World->m_Registry.m_BroadPhase.ShiftProxy(
                body->m_Attachments->m_Proxies[0].m_ProxyId, b2Bounds{b2Vector(90.0f, 90.0f), b2Vector(91.0f, 91.0f)}, b2Vector(0.0f, 0.0f));
        }
        std::vector<const b2Contact*> original(m_World->m_Registry.m_Contacts.begin(), m_World->m_Registry.m_Contacts.end());
        Options().useMultithreading = jobs;
        if (jobs)
            b2CollideContactsByJobs(*m_World);
        else
            m_World->m_Registry.CollideContacts(m_World->m_Registry.m_Contacts);
        for (const b2Contact* contact : m_World->m_Registry.m_Contacts)
            orders[jobs ? 1 : 0].push_back(int32_t(std::find(original.begin(), original.end(), contact) - original.begin()));
        std::swap(world, m_World);
    }
    EXPECT_EQ(std::vector<int32_t>({3, 2}), orders[0]);
    EXPECT_EQ(orders[0], orders[1]);
}

TEST_F(b2SolverTasksTest, TheTriggerPhaseUpdatesSensorsOfMovingBodiesOnly)
{
    b2_scenes::ScopedWorkers workers(2);
    EventListener listener;
    m_World->InstallContactListener(&listener);
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    Box(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), 0.5f, true);
    b2RigidBody* mover = Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
    Box(b2RigidBody::kDynamic, b2Vector(20.0f, 0.0f), 0.5f, true, false);
    Box(b2RigidBody::kDynamic, b2Vector(20.5f, 0.0f), 0.5f, false, false);
    m_World->StepWorld(8, 3, kStep);
    listener.events.clear();
    // The mover leaves the static sensor within one step: the trigger pass, run after the solve,
    // reports the end in the same step; the sleeping pair's sensor contact is not updated.
    mover->m_LinearVelocity = b2Vector(0.0f, 120.0f);
    m_World->StepWorld(8, 3, kStep);
    EXPECT_EQ(std::vector<std::string>({"sensor ended asleep"}), listener.events);
    m_World->InstallContactListener(nullptr);
}

TEST_F(b2SolverTasksTest, ProxiesMoveOnlyForSolvedBodiesThatLeftTheirFatBoxes)
{
    b2_scenes::ScopedWorkers workers(2);
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    b2RigidBody* sleeper = Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f), 0.5f, false, false);
    b2RigidBody* creeper = Box(b2RigidBody::kDynamic, b2Vector(10.0f, 0.0f));
    m_World->StepWorld(8, 3, kStep);
    const b2Bounds sleeperBounds = sleeper->m_Attachments->m_Proxies[0].m_Bounds;
    // A slow body stays inside its fat box: no broad-phase change, so no pass finds anything.
    creeper->m_LinearVelocity = b2Vector(0.6f, 0.0f);
    m_World->StepWorld(8, 3, kStep);
    EXPECT_TRUE(m_World->m_Registry.m_BroadPhase.GetMoveBuffer().empty());
    const b2Bounds& creeperBounds = creeper->m_Attachments->m_Proxies[0].m_Bounds;
    EXPECT_GT(creeperBounds.upper.x, 10.5f);
    const b2Bounds& kept = sleeper->m_Attachments->m_Proxies[0].m_Bounds;
    EXPECT_EQ(sleeperBounds.lower.x, kept.lower.x);
    EXPECT_EQ(sleeperBounds.upper.y, kept.upper.y);
    EXPECT_TRUE(m_World->m_Registry.m_Contacts.empty());
    // A pass that finds no pair still empties the move buffer.
    m_World->m_Registry.m_BroadPhase.MarkMoved(creeper->m_Attachments->m_Proxies[0].m_ProxyId);
    b2FindNewContactsByJobs(*m_World);
    EXPECT_TRUE(m_World->m_Registry.m_BroadPhase.GetMoveBuffer().empty());
    EXPECT_TRUE(m_World->m_Registry.m_Contacts.empty());
}

TEST_F(b2SolverTasksTest, TwoProxiesStartingToOverlapGiveOneContact)
{
    // The two moving proxies are in one range or in two, with and without sorting.
    struct Case
    {
        int32_t perJob;
        bool sorting;
    };
    for (const Case c : {Case{10, false}, Case{10, true}, Case{1, false}, Case{1, true}})
    {
        SCOPED_TRACE(testing::Message() << c.perJob << " per job, sorting " << c.sorting);
        b2_scenes::ScopedWorkers workers(3);
        std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
        std::swap(world, m_World);
        Options().m_NewContactsPerJob = c.perJob;
        Options().useConsistencySorting = c.sorting;
        b2RigidBody* left = Box(b2RigidBody::kDynamic, b2Vector(-3.0f, 0.0f));
        b2RigidBody* right = Box(b2RigidBody::kDynamic, b2Vector(3.0f, 0.0f));
        m_World->StepWorld(8, 3, kStep);
        ASSERT_TRUE(m_World->m_Registry.m_Contacts.empty());
        left->m_LinearVelocity = b2Vector(150.0f, 0.0f);
        right->m_LinearVelocity = b2Vector(-150.0f, 0.0f);
        m_World->StepWorld(8, 3, kStep);
        EXPECT_EQ(1u, m_World->m_Registry.m_Contacts.size() + m_World->m_Registry.m_ContinuousContacts.size());
        EXPECT_TRUE(m_World->m_Registry.m_BroadPhase.GetMoveBuffer().empty());
        std::swap(world, m_World);
    }
}

TEST_F(b2SolverTasksTest, SortedNewContactsLinkInProxyOrderForAnyWorkerCount)
{
    // A row of 40 overlapping boxes found in one pass; contacts made in ascending (A, B) order.
    Options().useConsistencySorting = true;
    Options().m_NewContactsPerJob = 3;
    for (int32_t count : {0, 1, 3, 7})
    {
        SCOPED_TRACE(count);
        b2_scenes::ScopedWorkers workers(count);
        std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
        std::swap(world, m_World);
        for (int32_t i = 0; i < 40; ++i)
            Box(b2RigidBody::kDynamic, b2Vector(float(i) * 0.9f, float(i % 3) * 0.2f));
        b2FindNewContactsByJobs(*m_World);
        const dynamic_array<b2Contact*>& contacts = m_World->m_Registry.m_Contacts;
        ASSERT_EQ(39u, contacts.size());
        for (size_t i = 1; i < contacts.size(); ++i)
        {
            const auto key = [](const b2Contact* contact) {
                return b2ProxyPair::Make(contact->m_AttachmentA->m_Proxies[contact->m_ChildA].m_ProxyId,
                                         contact->m_AttachmentB->m_Proxies[contact->m_ChildB].m_ProxyId);
            };
            EXPECT_TRUE(key(contacts[i - 1]) < key(contacts[i])) << i;
        }
        EXPECT_TRUE(m_World->m_Registry.m_BroadPhase.GetMoveBuffer().empty());
        std::swap(world, m_World);
    }
}

TEST_F(b2SolverTasksTest, APileGetsOneContactPerPairUpToTheBoundInTheSerialPassesOrder)
{
    // 30 boxes at one point: 435 pairs, each found from both of its moved proxies. The pair pass
    // hands its pairs over in one batch or, with a batch smaller than the pass, in several; the
    // world's bound keeps all of them or 100, and a pass stops at the first pair past it, which it
    // counts as left out. The job pass (sorting on, 0 to 7 workers, one or several ranges) makes
    // the serial pass's contacts in its order.
    struct Case
    {
        int32_t batch;
        int32_t bound;
    };
    Options().useConsistencySorting = true;
    for (const Case c : {Case{1 << 20, 1000000}, Case{50, 1000000}, Case{1 << 20, 100}, Case{50, 100}})
    {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << ", bound " << c.bound);
        std::vector<uint64_t> serial;
        for (int32_t workers : {-1, 0, 1, 3, 7})
            for (int32_t perJob : {4, 100})
            {
                SCOPED_TRACE(testing::Message() << workers << " workers, " << perJob << " per job");
                b2_scenes::ScopedWorkers scoped(workers < 0 ? 0 : workers);
                Options().m_NewContactsPerJob = perJob;
                std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, 0.0f));
                std::swap(world, m_World);
                b2ContactRegistry& registry = m_World->m_Registry;
                registry.m_BroadPhase.m_PairBatchCapacity = c.batch;
                registry.m_MaxPairCount = c.bound;
                for (int32_t i = 0; i < 30; ++i)
                    Box(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f));
                if (workers < 0)
                    registry.CollectNewContacts();
                else
                    b2FindNewContactsByJobs(*m_World);
                EXPECT_TRUE(registry.m_BroadPhase.GetMoveBuffer().empty());
                // A batch's pairs and those of the one query that filled it.
                EXPECT_LE(registry.m_BroadPhase.GetPairBuffer().size(), size_t(c.batch) + 30u);
                std::vector<uint64_t> keys;
                for (const b2Contact* contact : registry.m_Contacts)
                    keys.push_back(b2ContactRegistry::PairKeyOf(*contact));
                EXPECT_EQ(size_t(std::min(435, c.bound)), keys.size());
                EXPECT_EQ(std::min(435, c.bound), int32_t(registry.m_PairKeys.size()));
                std::vector<uint64_t> distinct = keys;
                std::sort(distinct.begin(), distinct.end());
                EXPECT_EQ(distinct.end(), std::unique(distinct.begin(), distinct.end()));
                const int64_t leftOut = c.bound < 435 ? 1 : 0;
                EXPECT_EQ(leftOut, registry.m_PairsLeftOut);
                if (workers < 0)
                    serial = keys;
                else
                    EXPECT_EQ(serial, keys);
                // A second pass finds every pair with a contact or left out again.
                registry.m_PairsLeftOut = 0;
                for (b2RigidBody* body = m_World->m_BodyList; body != nullptr; body = body->m_Next)
                    registry.m_BroadPhase.MarkMoved(body->m_Attachments->m_Proxies[0].m_ProxyId);
                registry.CollectNewContacts();
                EXPECT_EQ(size_t(std::min(435, c.bound)), registry.m_Contacts.size());
                EXPECT_EQ(leftOut, registry.m_PairsLeftOut);
                std::swap(world, m_World);
            }
    }
}

TEST_F(b2SolverTasksTest, ScenesUnderTheBoundStepAsWithoutOne)
{
    // The tumbler (continuous bodies among them) and 30 boxes at one point, stepped serially and
    // on 3 workers with the pair pass in batches of 64 pairs: with the bound at the most contacts
    // the unbounded run ever holds, every step's poses and contact order are those of the run
    // without a bound, and no pair is left out.
    struct Run
    {
        std::vector<uint64_t> hashes;
        size_t most = 0;
        int64_t leftOut = 0;
    };
    const auto run = [&](int32_t scene, int32_t bound) {
        Run result;
        std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        world->m_Registry.m_BroadPhase.m_PairBatchCapacity = 64;
        world->m_Registry.m_MaxPairCount = bound;
        if (scene == 0)
            b2_scenes::Build(*world, b2_scenes::Scene::kTumbler);
        else
            for (int32_t i = 0; i < 30; ++i)
                b2_scenes::Add(*world, b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 0.0f)), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
        for (int32_t step = 0; step < 30; ++step)
        {
            world->StepWorld(8, 3, 1.0f / 60.0f);
            result.hashes.push_back(b2_scenes::PoseHash(*world));
            result.hashes.push_back(b2_scenes::ContactOrderHash(*world));
            result.most = std::max(result.most, world->m_Registry.m_PairKeys.size());
            result.leftOut += world->m_Registry.m_PairsLeftOut;
        }
        return result;
    };
    for (int32_t workers : {0, 3})
        for (int32_t scene : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, scene " << scene);
            b2_scenes::ScopedWorkers scoped(workers);
            Options().useMultithreading = workers > 0;
            const Run unbounded = run(scene, INT32_MAX);
            const Run bounded = run(scene, int32_t(unbounded.most));
            EXPECT_EQ(unbounded.hashes, bounded.hashes);
            EXPECT_EQ(bounded.leftOut, 0);
        }
}

TEST_F(b2SolverTasksTest, ASleepingFloorWokenHereAndThereStepsAsWhenEveryContactIsWalked)
{
    // 240 boxes asleep on the ground, two static sensor strips over some of them and a kinematic
    // sensor sliding along; boxes dropped onto sleepers (which wake in the middle of the contact
    // pass), one sleeper flung away (its ground contact destroyed) and one refiltered while
    // asleep. With few bodies awake the serial step visits only their contacts; with 400 more
    // bodies falling freely far away (no contacts, a separate island each) it walks every
    // contact. The scene's events in order, its poses and the contact order must agree.
    struct Recorder : b2ContactListener
    {
        std::vector<uint64_t> events;
        void Note(uint64_t what, const b2Contact& contact)
        {
            events.push_back(what << 40 | b2_scenes::Number(contact.BodyA()) << 20 | b2_scenes::Number(contact.BodyB()));
        }
        void ContactStarted(b2Contact& contact) override { Note(1, contact); }
        void ContactEnded(b2Contact& contact) override { Note(2, contact); }
        void BeforeSolve(b2Contact& contact, const b2ContactManifold&) override { Note(3, contact); }
    };
    constexpr uintptr_t kFarAway = uintptr_t(1) << 19;
    const auto sceneHash = [](const b2PhysicsWorld& world) {
        uint64_t hash = b2_scenes::ContactOrderHash(world);
        for (const b2RigidBody* body = world.m_BodyList; body != nullptr; body = body->m_Next)
            if ((b2_scenes::Number(body) & kFarAway) == 0)
                for (float value : {body->m_Pose.p.x, body->m_Pose.p.y, body->m_Sweep.m_Angle, body->m_LinearVelocity.x, body->m_AngularVelocity})
                    b2_scenes::Mix(hash, b2_scenes::Bits(value));
        return hash;
    };
    Options().useMultithreading = false;
    std::vector<uint64_t> hashes[2];
    Recorder recorders[2];
    size_t tracked[2] = {SIZE_MAX, SIZE_MAX};
    for (const int32_t run : {0, 1})
    {
        std::unique_ptr<b2PhysicsWorld> world = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        std::swap(world, m_World);
        m_World->InstallContactListener(&recorders[run]);
        Box(b2RigidBody::kStatic, b2Vector(0.0f, -100.0f), 100.0f);
        std::vector<b2RigidBody*> sleepers;
        for (int32_t i = 0; i < 240; ++i)
            sleepers.push_back(Box(b2RigidBody::kDynamic, b2Vector(-90.0f + 0.75f * float(i), 0.3f), 0.3f, false, false));
        Box(b2RigidBody::kStatic, b2Vector(-60.0f, 0.5f), 2.0f, true);
        Box(b2RigidBody::kStatic, b2Vector(40.0f, 0.5f), 3.0f, true);
        b2RigidBody* slider = Box(b2RigidBody::kKinematic, b2Vector(-80.0f, 1.0f), 0.4f, true);
        slider->m_LinearVelocity = b2Vector(30.0f, 0.0f);
        for (int32_t i = 0; i < (run == 1 ? 400 : 0); ++i)
            Box(b2RigidBody::kDynamic, b2Vector(1000.0f + 3.0f * float(i), 1000.0f))->m_UserData = reinterpret_cast<void*>(kFarAway | uintptr_t(i));
        uintptr_t dropped = 1000;
        for (int32_t step = 0; step < 240; ++step)
        {
            if (step == 20 || step == 90)
                for (int32_t k = 0; k < 4; ++k)
                    Box(b2RigidBody::kDynamic, b2Vector(-85.0f + 47.0f * float(k) + 0.1f * float(step), 2.0f), 0.3f)->m_UserData =
                        reinterpret_cast<void*>(dropped++);
            if (step == 60)
            {
                sleepers[200]->m_LinearVelocity = b2Vector(0.0f, 40.0f);
                sleepers[200]->Wake();
            }
            if (step == 120)
            {
                b2BodyShape* attachment = sleepers[100]->m_Attachments;
                attachment->m_CategoryBits = 2;
                attachment->m_MaskBits = 2;
                attachment->RequestRefilter();
            }
            m_World->StepWorld(8, 3, kStep);
            if (step > 30)
                tracked[run] = std::min(tracked[run], m_World->m_TrackedBodies.size());
            hashes[run].push_back(sceneHash(*m_World));
        }
        m_World->InstallContactListener(nullptr);
        std::swap(world, m_World);
    }
    // The first run visited only the tracked bodies' contacts, the second walked them all.
    EXPECT_LT(tracked[0] * 4, size_t(240));
    EXPECT_GE(tracked[1], size_t(400));
    EXPECT_GT(recorders[0].events.size(), size_t(100));
    EXPECT_EQ(recorders[1].events, recorders[0].events);
    EXPECT_EQ(hashes[1], hashes[0]);
}
