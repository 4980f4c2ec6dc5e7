// The job path of the whole step against the serial one on the standard scenes, and the discrete
// solve's island groups: how islands are packed by cost, what each group lists and which stages
// it schedules, and that a group's islands rest and sleep as they do one by one.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Jobs/b2IslandDiscreteSolver.h"
#include "External/Box2D/Box2D/Jobs/b2JobSceneSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

struct RunHashes
{
    uint64_t poses;
    uint64_t contacts;
    bool operator==(const RunHashes& o) const { return poses == o.poses && contacts == o.contacts; }
};

// Runs the scene for the steps, folding every step's hashes into the result.
RunHashes RunScene(b2_scenes::Scene scene, int32_t steps)
{
    b2PhysicsWorld world(b2Vector(0.0f, -10.0f));
    b2_scenes::Build(world, scene);
    RunHashes hashes{0, 0};
    for (int32_t i = 0; i < steps; ++i)
    {
        world.StepWorld(8, 3, kStep);
        b2_scenes::Mix(hashes.poses, b2_scenes::PoseHash(world));
        b2_scenes::Mix(hashes.contacts, b2_scenes::ContactOrderHash(world));
    }
    return hashes;
}

class b2JobPathTest : public testing::Test
{
protected:
    void TearDown() override
    {
        b2GetTuningValues() = b2TuningValues();
        b2IslandDiscreteSolver::s_Observer = nullptr;
    }
    static PhysicsJobOptions2D& Options() { return b2GetTuningValues().m_JobOptions; }
};

TEST_F(b2JobPathTest, StandardScenesGiveTheSerialPosesAndContactOrderForAnyWorkerCount)
{
    // 300 steps with consistency sorting against the serial step: no workers (every range on the
    // calling thread), one worker, and 4 and 7 workers; the tumbler, ten times the cost of the
    // others, with no workers and 3. The sweep over every count from 0 to 7 on all four scenes is
    // the job-step benchmark's (JobStepMatchesSerial), which compares the same hashes.
    struct Case
    {
        b2_scenes::Scene scene;
        std::vector<int32_t> workers;
    };
    const Case cases[] = {
        {b2_scenes::Scene::kPyramid, {0, 1, 4, 7}},
        {b2_scenes::Scene::kPyramids, {0, 1, 4, 7}},
        {b2_scenes::Scene::kTumbler, {0, 3}},
        {b2_scenes::Scene::kFastBodyThroughWalls, {0, 1, 4, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(b2_scenes::NameOf(c.scene));
        Options().useMultithreading = false;
        const RunHashes serial = RunScene(c.scene, 300);
        Options().useMultithreading = true;
        Options().useConsistencySorting = true;
        for (int32_t workers : c.workers)
        {
            SCOPED_TRACE(workers);
            b2_scenes::ScopedWorkers scoped(workers);
            const RunHashes jobs = RunScene(c.scene, 300);
            EXPECT_EQ(serial.poses, jobs.poses);
            EXPECT_EQ(serial.contacts, jobs.contacts);
        }
        Options().useMultithreading = false;
    }
}
}

// A dynamic box of a huge half size over two unit boxes resting on the ground, covering them: its
// mass sums overflow and its centre is not finite. It touches nothing, on the serial step and the
// job path alike, so the two boxes stay finite and move exactly as without it.
TEST_F(b2JobPathTest, AHugeBoxWhoseStateIsNotFiniteLeavesTheBoxesItCoversAsWithoutIt)
{
    const auto run = [](float half, bool& hugeFinite) {
        b2PhysicsWorld world(b2Vector(0.0f, -10.0f));
        b2_scenes::Add(world, b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)), b2_test::MakeBox(20.0f, 0.5f, 0.01f));
        std::vector<b2RigidBody*> boxes;
        for (float x : {-2.0f, 2.0f})
            boxes.push_back(b2_scenes::Add(world, b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, 0.5f)), b2_test::MakeBox(0.5f, 0.5f, 0.01f)));
        b2RigidBody* huge =
            half > 0.0f ? b2_scenes::Add(world, b2_test::Setup(b2RigidBody::kDynamic, b2Vector(0.0f, 3.0f)), b2_test::MakeBox(half, half, 0.01f))
                        : nullptr;
        std::vector<float> state;
        for (int32_t i = 0; i < 3; ++i)
        {
            world.StepWorld(8, 3, kStep);
            for (const b2RigidBody* box : boxes)
                state.insert(state.end(), {box->m_Pose.p.x, box->m_Pose.p.y, box->m_Pose.q.s, box->m_LinearVelocity.x, box->m_LinearVelocity.y});
        }
        hugeFinite = huge == nullptr || huge->IsStateFinite();
        return state;
    };
    for (bool jobs : {false, true})
    {
        SCOPED_TRACE(jobs);
        Options().useMultithreading = jobs;
        b2_scenes::ScopedWorkers scoped(jobs ? 2 : 0);
        bool hugeFinite = true;
        const std::vector<float> without = run(0.0f, hugeFinite);
        for (float half : {1e15f, 1e26f, 3e29f, 1e30f})
        {
            const std::vector<float> state = run(half, hugeFinite);
            EXPECT_FALSE(hugeFinite) << half;
            EXPECT_EQ(state, without) << half;
        }
    }
    Options().useMultithreading = false;
}

namespace
{
// What the groups of the last solve held.
struct GroupRecorder : b2IslandGroupObserver
{
    struct Group
    {
        std::vector<uint64_t> bodies;
        int32_t contacts;
        int32_t islands;
        std::vector<int32_t> stages;
        bool positionSolved;
    };
    std::vector<Group> groups;
    void GroupSolved(const b2IslandDiscreteSolver& solver) override
    {
        Group group{{}, solver.m_ContactCount, solver.m_IslandCount, {}, solver.m_PositionSolved};
        for (int32_t i = 0; i < solver.m_BodyCount; ++i)
            group.bodies.push_back(b2_scenes::Number(solver.m_Bodies[i]));
        int32_t count = 0;
        const int32_t* stages = solver.ScheduledStages(count);
        group.stages.assign(stages, stages + count);
        groups.push_back(group);
    }
};

class b2IslandGroupTest : public b2JobPathTest
{
protected:
    std::unique_ptr<b2PhysicsWorld> m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
    GroupRecorder m_Recorder;

    void SetUp() override
    {
        Options().useMultithreading = true;
        b2IslandDiscreteSolver::s_Observer = &m_Recorder;
    }
    b2RigidBody* Body(int32_t type, b2Vector position, float half = 0.5f, bool sensor = false)
    {
        b2BodySetup setup = b2_test::Setup(type, position);
        setup.m_UserData = reinterpret_cast<void*>(uintptr_t(m_World->m_BodyCount));
        b2RigidBody* body = m_World->AddBody(setup);
        b2_test::AttachmentOptions options;
        options.sensor = sensor;
        b2_test::Attach(*m_World, *body, b2_test::MakeBox(half, half, 0.01f), options);
        return body;
    }
    void Step()
    {
        m_Recorder.groups.clear();
        m_World->StepWorld(8, 3, kStep);
    }
};
}

TEST_F(b2IslandGroupTest, IslandsArePackedByCostAndTheIslandCountIsTheGroupCount)
{
    // Ten free bodies: ten islands of cost 1 in one group, closed at the end.
    b2_scenes::ScopedWorkers workers(2);
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    for (int32_t i = 0; i < 10; ++i)
        Body(b2RigidBody::kDynamic, b2Vector(float(i) * 3.0f, 5.0f));
    Step();
    ASSERT_EQ(1u, m_Recorder.groups.size());
    EXPECT_EQ(10, m_Recorder.groups[0].islands);
    EXPECT_EQ(10u, m_Recorder.groups[0].bodies.size());
    EXPECT_EQ(1, m_World->m_IslandCount);
}

TEST_F(b2IslandGroupTest, ABodyOnTheGroundCostsTwelveAndSharedGroundIsListedOncePerGroup)
{
    // Two boxes resting apart on one ground: each island is the box, the ground and their contact
    // (2 + 10 = 12). A threshold of 12 closes a group after each island, 13 after the second.
    b2_scenes::ScopedWorkers workers(2);
    b2RigidBody* ground = Body(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f), 20.0f);
    Body(b2RigidBody::kDynamic, b2Vector(-5.0f, 0.51f));
    Body(b2RigidBody::kDynamic, b2Vector(5.0f, 0.51f));
    const uint64_t groundNumber = b2_scenes::Number(ground);
    struct Case
    {
        int32_t threshold;
        size_t groups;
    };
    for (const Case c : {Case{12, 2}, Case{13, 1}})
    {
        SCOPED_TRACE(c.threshold);
        Options().m_IslandSolverCostThreshold = c.threshold;
        Step();
        ASSERT_EQ(c.groups, m_Recorder.groups.size());
        EXPECT_EQ(int32_t(c.groups), m_World->m_IslandCount);
        for (const GroupRecorder::Group& group : m_Recorder.groups)
        {
            EXPECT_EQ(1, std::count(group.bodies.begin(), group.bodies.end(), groundNumber));
            EXPECT_EQ(int32_t(group.bodies.size()) - 1, group.contacts);
        }
        EXPECT_FALSE(ground->HasFlag(b2RigidBody::kIslandFlag));
        EXPECT_EQ(-1, ground->m_IslandIndex);
    }
}

TEST_F(b2IslandGroupTest, KinematicStaticAndSensorContactsJoinNoIsland)
{
    b2_scenes::ScopedWorkers workers(2);
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    Body(b2RigidBody::kStatic, b2Vector(0.0f, 0.0f), 5.0f);
    b2RigidBody* kinematic = Body(b2RigidBody::kKinematic, b2Vector(0.0f, 5.2f));
    kinematic->m_LinearVelocity = b2Vector(0.1f, 0.0f);
    Body(b2RigidBody::kKinematic, b2Vector(0.9f, 5.2f));
    Body(b2RigidBody::kDynamic, b2Vector(-3.0f, 5.4f), 0.5f, true);
    for (int32_t i = 0; i < 2; ++i)
        Step();
    ASSERT_FALSE(m_Recorder.groups.empty());
    int32_t contacts = 0;
    for (const GroupRecorder::Group& group : m_Recorder.groups)
        contacts += group.contacts;
    EXPECT_EQ(0, contacts);
    EXPECT_GE(m_World->m_Registry.m_Contacts.size(), 3u);
}

TEST_F(b2IslandGroupTest, ALoneBodySchedulesTheBodyAndSingleStagesOnly)
{
    struct Case
    {
        bool allowSleep;
        bool warmStarting;
        bool onGround;
        std::vector<int32_t> stages;
    };
    const Case cases[] = {
        {false, true, false, {1, 5, 6, 8, 9, 10}},
        {true, true, false, {1, 5, 6, 8, 9, 10, 12}},
        {true, true, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {true, false, true, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.allowSleep << c.warmStarting << c.onGround);
        b2_scenes::ScopedWorkers workers(0);
        m_World = std::make_unique<b2PhysicsWorld>(b2Vector(0.0f, -10.0f));
        m_World->m_AllowSleep = c.allowSleep;
        m_World->m_WarmStarting = c.warmStarting;
        if (c.onGround)
            Body(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f), 5.0f);
        Body(b2RigidBody::kDynamic, b2Vector(0.0f, c.onGround ? 0.51f : 5.0f));
        Step();
        Step();
        ASSERT_EQ(1u, m_Recorder.groups.size());
        EXPECT_EQ(c.stages, m_Recorder.groups[0].stages);
        if (!c.onGround)
        {
            EXPECT_TRUE(m_Recorder.groups[0].positionSolved);
        }
    }
}

TEST_F(b2IslandGroupTest, UnsolvedPositionsKeepAnIslandAwake)
{
    // A box pressed deep into the ground cannot be pushed out in one iteration a step: however
    // slow it is, it stays awake while its positions are not solved.
    b2_scenes::ScopedWorkers workers(0);
    Body(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f), 5.0f);
    b2RigidBody* box = Body(b2RigidBody::kDynamic, b2Vector(0.0f, 0.2f));
    m_World->m_Gravity = b2Vector(0.0f, 0.0f);
    b2GetTuningValues().m_MaxLinearCorrection = 0.0001f;
    for (int32_t i = 0; i < 60; ++i)
    {
        box->m_LinearVelocity = b2Vector(0.0f, 0.0f);
        m_Recorder.groups.clear();
        m_World->StepWorld(8, 1, kStep);
        ASSERT_EQ(1u, m_Recorder.groups.size());
        EXPECT_FALSE(m_Recorder.groups[0].positionSolved);
    }
    EXPECT_TRUE(box->IsAwake());
}

TEST_F(b2IslandGroupTest, EachIslandOfAGroupRestsAndSleepsAsItWouldAlone)
{
    // One group of two islands: a box that may sleep and one that may not. The first falls asleep
    // as in the serial solve; a sleep decision over the group's bodies together would keep it
    // awake.
    b2PhysicsWorld serial(b2Vector(0.0f, -10.0f));
    for (b2PhysicsWorld* world : {m_World.get(), &serial})
    {
        b2_scenes::Add(*world, b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)), b2_test::MakeBox(20.0f, 0.5f, 0.01f));
        b2_scenes::Add(*world, b2_test::Setup(b2RigidBody::kDynamic, b2Vector(-5.0f, 0.51f)), b2_test::MakeBox(0.5f, 0.5f, 0.01f));
        b2BodySetup restless = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(5.0f, 0.51f));
        restless.m_AllowSleep = false;
        b2_scenes::Add(*world, restless, b2_test::MakeBox(0.5f, 0.5f, 0.01f));
    }
    b2_scenes::ScopedWorkers workers(2);
    for (int32_t i = 0; i < 120; ++i)
    {
        Options().useMultithreading = false;
        serial.StepWorld(8, 3, kStep);
        Options().useMultithreading = true;
        Step();
        if (i == 0)
        {
            ASSERT_EQ(1u, m_Recorder.groups.size());
            EXPECT_EQ(2, m_Recorder.groups[0].islands);
        }
    }
    const b2RigidBody* sleeper = m_World->m_MovingBodies[0];
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_FALSE(serial.m_MovingBodies[0]->IsAwake());
    EXPECT_TRUE(m_World->m_MovingBodies[1]->IsAwake());
    EXPECT_EQ(b2_scenes::PoseHash(serial), b2_scenes::PoseHash(*m_World));
}

TEST_F(b2IslandGroupTest, ASettledWorldStepsOnJobsWithoutAllocating)
{
    b2_scenes::ScopedWorkers workers(2);
    b2_scenes::Add(*m_World, b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)), b2_test::MakeBox(20.0f, 0.5f, 0.01f));
    b2_scenes::AddPyramid(*m_World, 4, -2.0f);
    int32_t steps = 0;
    while (m_World->m_MovingBodies[0]->IsAwake() && steps < 600)
    {
        Step();
        ++steps;
    }
    ASSERT_LT(steps, 600);
    allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kEveryThread);
    for (int32_t i = 0; i < 30; ++i)
        m_World->StepWorld(8, 3, kStep);
    EXPECT_EQ(0, counter.Calls());
}
