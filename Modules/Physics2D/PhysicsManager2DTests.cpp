// The 2D physics manager and its scenes: handles, the ground body and emptiness, the gravity of new
// and existing worlds, and the checks Simulate makes before it steps.
#include <gtest/gtest.h>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Kept as a float because a test compares it exactly with the step the scene records.
constexpr float kStep = 0.02f;

// The manager here is a plain member and is not installed as the module's IPhysics2D, so
// GetPhysicsManager2D() stays null unless a test installs it. Each test gets a fresh manager, and
// its handles therefore start at 0 again.
class PhysicsManager2DTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager.Initialize(); }
    void TearDown() override
    {
        // This destroys the default scene only. Scenes a test created itself are left to the
        // manager's destructor.
        m_Manager.Cleanup();
        if (m_Settings != nullptr)
        {
            // The slot is emptied before the object is destroyed, so the manager table does not
            // keep a pointer to a dead object.
            SetManagerPtrInTable(kPhysics2DSettingsSlot, nullptr);
            DestroySingleObject(m_Settings);
        }
    }

    // Valid only between Initialize and Cleanup: outside that span the default handle is invalid,
    // the lookup gives null and the dereference fails.
    PhysicsScene2D& DefaultScene() { return *m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene()); }

    // A dynamic unit circle at the height, so the scene is no longer empty.
    b2RigidBody* AddBall(PhysicsScene2D& scene, float height, float gravityScale = 1.0f)
    {
        b2BodySetup setup;
        setup.m_Type = b2RigidBody::kDynamic;
        setup.m_Position = b2Vector(0.0f, height);
        // A scale of 0 makes a body that gravity does not pull, which the waking test needs.
        setup.m_GravityScale = gravityScale;
        b2RigidBody* body = scene.GetWorld()->AddBody(setup);
        b2CircleShape circle;
        circle.m_Centre = b2Vector(0.0f, 0.0f);
        circle.m_Radius = 0.5f;
        b2_test::Attach(*scene.GetWorld(), *body, circle);
        return body;
    }

    // Puts default settings where GetPhysics2DSettings() finds them. Call it at most once per
    // test, since TearDown destroys just the object held in m_Settings.
    Physics2DSettings& InstallSettings()
    {
        m_Settings =
            static_cast<Physics2DSettings*>(Object::Produce(nullptr, &Physics2DSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Settings->Reset();
        SetManagerPtrInTable(kPhysics2DSettingsSlot, m_Settings);
        return *m_Settings;
    }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    Physics2DSettings* m_Settings = nullptr;
};

TEST_F(PhysicsManager2DTest, ScenesTakeHandlesInTurnAndUnknownHandlesFindNothing)
{
    EXPECT_EQ(0, m_Manager.GetDefaultPhysicsScene());
    EXPECT_TRUE(m_Manager.IsDefaultPhysicsScene(0));
    const PhysicsSceneHandle2D local = m_Manager.CreatePhysicsScene();
    EXPECT_EQ(1, local);
    EXPECT_FALSE(m_Manager.IsDefaultPhysicsScene(local));
    ASSERT_NE(nullptr, m_Manager.GetPhysicsScene(local));
    EXPECT_EQ(local, m_Manager.GetPhysicsScene(local)->GetHandle());

    m_Manager.DestroyPhysicsScene(local);
    EXPECT_EQ(nullptr, m_Manager.GetPhysicsScene(local));
    // A second destroy of the same handle and a destroy of the invalid one must both do nothing.
    m_Manager.DestroyPhysicsScene(local);
    m_Manager.DestroyPhysicsScene(kInvalidPhysicsSceneHandle2D);
    EXPECT_EQ(nullptr, m_Manager.GetPhysicsScene(kInvalidPhysicsSceneHandle2D));
    // Handles are not reused.
    EXPECT_EQ(2, m_Manager.CreatePhysicsScene());
}

TEST_F(PhysicsManager2DTest, ANewSceneHasOnlyItsGroundBodyAndCountsAsEmpty)
{
    PhysicsScene2D& scene = DefaultScene();
    ASSERT_NE(nullptr, scene.GetWorld());
    // The ground body is counted by the world, so an empty scene has a body count of 1, not 0.
    // Emptiness cannot be read from the count alone.
    EXPECT_EQ(1, scene.GetWorld()->m_BodyCount);
    const b2RigidBody* ground = scene.GetGroundBody();
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ(b2RigidBody::kStatic, ground->m_Type);
    EXPECT_FALSE(ground->IsAwake());
    EXPECT_EQ(0.0f, ground->m_Pose.p.x);
    EXPECT_TRUE(scene.IsEmpty());

    AddBall(scene, 2.0f);
    EXPECT_FALSE(scene.IsEmpty());

    // A shape on the ground body alone also makes it non-empty.
    PhysicsScene2D& other = *m_Manager.GetPhysicsScene(m_Manager.CreatePhysicsScene());
    b2CircleShape circle;
    circle.m_Centre = b2Vector(0.0f, 0.0f);
    circle.m_Radius = 1.0f;
    b2_test::Attach(*other.GetWorld(), *other.GetGroundBody(), circle);
    EXPECT_FALSE(other.IsEmpty());

    // A scene without a world counts as empty too, even though its ground body had a shape just
    // before.
    other.DestroyWorld();
    EXPECT_TRUE(other.IsEmpty());
}

TEST_F(PhysicsManager2DTest, GravityComesFromTheSettingsOrIsZeroWithoutThem)
{
    // The default scene was made in SetUp without settings, which is why its gravity is zero.
    ASSERT_EQ(nullptr, GetPhysics2DSettings());
    EXPECT_EQ(0.0f, DefaultScene().GetWorld()->m_Gravity.x);
    EXPECT_EQ(0.0f, DefaultScene().GetWorld()->m_Gravity.y);

    Physics2DSettings& settings = InstallSettings();
    // Writing the field notifies nobody. The value reaches a world that is made afterwards and
    // reads the settings.
    settings.m_Gravity = Vector2f(1.0f, -4.0f);
    const PhysicsSceneHandle2D later = m_Manager.CreatePhysicsScene();
    EXPECT_EQ(-4.0f, m_Manager.GetPhysicsScene(later)->GetWorld()->m_Gravity.y);
    EXPECT_EQ(1.0f, m_Manager.GetPhysicsScene(later)->GetWorld()->m_Gravity.x);
}

TEST_F(PhysicsManager2DTest, LoadedSettingsSetEveryWorldsGravityAndWakeTheBodiesItPulls)
{
    ASSERT_EQ(nullptr, GetPhysicsManager2D());
    // The listener acts on the installed manager, so the fixture's one has to be installed before
    // the settings load.
    SetIPhysics2D(&m_Manager);
    Physics2DSettings::SetListener(&GetPhysicsManager2DSettingsListener());
    PhysicsScene2D& local = *m_Manager.GetPhysicsScene(m_Manager.CreatePhysicsScene());
    b2RigidBody* pulled = AddBall(DefaultScene(), 2.0f);
    b2RigidBody* floating = AddBall(local, 2.0f, 0.0f);
    b2RigidBody* pulledLocal = AddBall(local, 5.0f);
    for (b2RigidBody* body : {pulled, floating, pulledLocal})
    {
        // The bodies are put to sleep by hand. The cast narrows the int that ~ yields back to the
        // width of the flags, and the other flags stay as they were.
        body->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
        // A non-zero sleep time makes waking visible twice: the flag returns and the time goes
        // back to 0.
        body->m_SleepTime = 3.0f;
    }

    // Zero gravity wakes nothing.
    Physics2DSettings& settings = InstallSettings();
    settings.m_Gravity = Vector2f(0.0f, 0.0f);
    settings.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_FALSE(pulled->IsAwake());

    settings.m_Gravity = Vector2f(0.0f, -20.0f);
    settings.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    // Listener and manager are global and would outlive the fixture, so both are removed before
    // the checks. The module test also requires that nothing is installed when it starts.
    Physics2DSettings::SetListener(nullptr);
    SetIPhysics2D(nullptr);
    EXPECT_EQ(-20.0f, DefaultScene().GetWorld()->m_Gravity.y);
    EXPECT_EQ(-20.0f, local.GetWorld()->m_Gravity.y);
    EXPECT_TRUE(pulled->IsAwake());
    EXPECT_EQ(0.0f, pulled->m_SleepTime);
    EXPECT_TRUE(pulledLocal->IsAwake());
    EXPECT_FALSE(floating->IsAwake());
    EXPECT_EQ(3.0f, floating->m_SleepTime);
}

TEST_F(PhysicsManager2DTest, SimulateStepsOnlyAnExistingNonEmptySceneByANonNegativeStep)
{
    TestConsoleCapture console;
    // A missing scene did not simulate.
    EXPECT_FALSE(m_Manager.Simulate(nullptr, kStep));
    // An empty scene has nothing to step.
    EXPECT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    // The stamp tells a real step from a call that had nothing to do, as Simulate returns true for
    // both.
    EXPECT_EQ(0u, DefaultScene().GetStepStamp());

    m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
    b2RigidBody* ball = AddBall(DefaultScene(), 10.0f);
    EXPECT_FALSE(m_Manager.Simulate(&DefaultScene(), -kStep));
    EXPECT_NE(std::string::npos,
              console.GetText().find(
                  "2D Physics Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run."))
        << console.GetText();
    EXPECT_EQ(0u, DefaultScene().GetStepStamp());
    EXPECT_EQ(10.0f, ball->m_Pose.p.y);

    console.Clear();
    // A zero step is accepted and counted: the stamp goes to 1, while the ball gains no speed and
    // stays at 10.
    EXPECT_TRUE(m_Manager.Simulate(&DefaultScene(), 0.0f));
    EXPECT_EQ(1u, DefaultScene().GetStepStamp());
    EXPECT_EQ(10.0f, ball->m_Pose.p.y);
    EXPECT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    EXPECT_EQ(2u, DefaultScene().GetStepStamp());
    // With gravity -10 and a step of 0.02 the speed becomes about -0.2 and the ball drops about
    // 0.004. The check asks just for the direction.
    EXPECT_LT(ball->m_Pose.p.y, 10.0f);
    EXPECT_EQ(kStep, DefaultScene().m_LastStep);
    // The flag has to be down again after a step, or the next Simulate would be refused.
    EXPECT_FALSE(DefaultScene().m_Simulating);
    EXPECT_EQ("", console.GetText());
}

TEST_F(PhysicsManager2DTest, SimulateRefusesACallMadeWhileTheSceneSimulates)
{
    // Without a ball the stamp would stay 0 anyway, and the check below would prove nothing.
    AddBall(DefaultScene(), 10.0f);
    TestConsoleCapture console;
    // As a contact callback inside the step would call it.
    DefaultScene().m_Simulating = true;
    EXPECT_FALSE(m_Manager.Simulate(&DefaultScene(), kStep));
    EXPECT_NE(std::string::npos,
              console.GetText().find("2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can cause many side "
                                     "effects therefore the simulation was not run."))
        << console.GetText();
    EXPECT_EQ(0u, DefaultScene().GetStepStamp());
    // The refused call must leave the flag up, because it belongs to the step still running.
    // Clearing it would let a second call from the same callback through.
    EXPECT_TRUE(DefaultScene().m_Simulating);
    DefaultScene().m_Simulating = false;
}

TEST_F(PhysicsManager2DTest, TheFixedStepMovesNothingWithAutomaticSimulationOff)
{
    Physics2DSettings& settings = InstallSettings();
    // The default world already exists, so its gravity is set through the manager and not through
    // the settings' field.
    m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
    b2RigidBody* ball = AddBall(DefaultScene(), 10.0f);
    settings.m_AutoSimulation = false;
    m_Manager.SimulateFixedStep();
    EXPECT_EQ(10.0f, ball->m_Pose.p.y);
    settings.m_AutoSimulation = true;
    m_Manager.SimulateFixedStep();
    EXPECT_LT(ball->m_Pose.p.y, 10.0f);
}

TEST_F(PhysicsManager2DTest, EmptyWorldsAreRemadeAndOthersKept)
{
    b2PhysicsWorld* busy = DefaultScene().GetWorld();
    AddBall(DefaultScene(), 1.0f);
    PhysicsScene2D& empty = *m_Manager.GetPhysicsScene(m_Manager.CreatePhysicsScene());
    m_Manager.RecreateEmptyWorlds();
    // Same pointer, same world: the ball kept it from being remade.
    EXPECT_EQ(busy, DefaultScene().GetWorld());
    // Comparing addresses would prove nothing here, since a new world may be allocated where the
    // old one was. What counts is that a world exists with its ground body back in it.
    ASSERT_NE(nullptr, empty.GetWorld());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(1, empty.GetWorld()->m_BodyCount);
}

TEST(Physics2DModuleTest, TheModuleInstallsTheManagerWhichTheSettingsClassInitialises)
{
    ASSERT_EQ(nullptr, GetIPhysics2D());
    InitializePhysics2DModule();
    PhysicsManager2D* manager = GetPhysicsManager2D();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(static_cast<IPhysics2D*>(manager), GetIPhysics2D());
    // Installing the manager makes no scene yet. The default one appears when the settings' class
    // initialises.
    EXPECT_EQ(kInvalidPhysicsSceneHandle2D, manager->GetDefaultPhysicsScene());

    Physics2DSettings::InitializeClass();
    EXPECT_EQ(0, manager->GetDefaultPhysicsScene());
    EXPECT_NE(nullptr, manager->GetPhysicsScene(0));
    Physics2DSettings::CleanupClass();
    EXPECT_EQ(kInvalidPhysicsSceneHandle2D, manager->GetDefaultPhysicsScene());
    EXPECT_EQ(nullptr, manager->GetPhysicsScene(0));

    CleanupPhysics2DModule();
    EXPECT_EQ(nullptr, GetIPhysics2D());
    // Without the module the settings' class tells nobody.
    Physics2DSettings::InitializeClass();
    Physics2DSettings::CleanupClass();
}
}

// A pile whose pairs pass the world's bound (lowered here: 10^6 real pairs take about 450 MB) is
// warned once, not at every step that leaves pairs out, and again after a step that ended with room
// under the bound. The pile's sensor circles move together, so their proxies are re-inserted every
// few steps and their pairs found again.
TEST_F(PhysicsManager2DTest, APilePastThePairBoundIsWarnedOnce)
{
    PhysicsScene2D& scene = DefaultScene();
    b2PhysicsWorld& world = *scene.GetWorld();
    b2RigidBody* first = nullptr;
    const auto addSensor = [&] {
        b2BodySetup setup;
        setup.m_Type = b2RigidBody::kDynamic;
        // Later circles start at the first one's current position, so each overlaps all the
        // others: 8 circles give 8 * 7 / 2 = 28 pairs.
        setup.m_Position = first != nullptr ? first->m_Pose.p : b2Vector(0.0f, 0.0f);
        // At 0.02 per step this is 2 units, twice a circle's diameter. The shared velocity keeps
        // the pile together while it moves.
        setup.m_LinearVelocity = b2Vector(100.0f, 0.0f);
        b2RigidBody* body = world.AddBody(setup);
        if (first == nullptr)
            first = body;
        b2CircleShape circle;
        circle.m_Radius = 0.5f;
        b2_test::AttachmentOptions options;
        // Sensors do not push each other apart, so the overlaps last through the steps.
        options.sensor = true;
        b2_test::Attach(world, *body, circle, options);
    };
    for (int i = 0; i < 8; ++i)
        addSensor();
    // Of the 28 pairs 10 fit and 18 do not. The expected warning below contains this number, so
    // change both together.
    world.m_Registry.m_MaxPairCount = 10;
    const std::string warning = "The 2D physics scene has more than 10 pairs of overlapping colliders: the step leaves the others out, and those "
                                "colliders pass through each other.";
    TestConsoleCapture console;
    const auto warnings = [&] {
        const std::string text = console.GetText();
        size_t found = 0;
        for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1))
            ++found;
        return found;
    };
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(m_Manager.Simulate(&scene, kStep));
        EXPECT_EQ(10u, world.m_Registry.m_Contacts.size());
        // Checked for the first step only: a later step may not look for the pairs again if no
        // proxy was re-inserted.
        if (i == 0)
        {
            EXPECT_GT(world.m_Registry.m_PairsLeftOut, 0);
        }
    }
    EXPECT_EQ(1u, warnings()) << console.GetText();

    // Room under the bound re-arms the warning.
    world.m_Registry.m_MaxPairCount = 1000;
    // The missing 18 pairs return when proxies are re-inserted, which may take more than one step,
    // hence up to four tries.
    for (int i = 0; i < 4 && world.m_Registry.m_Contacts.size() < 28u; ++i)
        ASSERT_TRUE(m_Manager.Simulate(&scene, kStep));
    EXPECT_EQ(28u, world.m_Registry.m_Contacts.size());
    world.m_Registry.m_MaxPairCount = 10;
    // A ninth circle would add 8 pairs. The world already holds 28 against a bound of 10, so none
    // is added, the existing ones are not trimmed, and the second warning comes.
    addSensor();
    ASSERT_TRUE(m_Manager.Simulate(&scene, kStep));
    EXPECT_EQ(28u, world.m_Registry.m_Contacts.size());
    EXPECT_EQ(2u, warnings()) << console.GetText();
}
