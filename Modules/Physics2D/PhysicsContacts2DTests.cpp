// The contact bookkeeping of a 2D scene over real steps with the test collider: enter, stay and
// exit messages to both colliders and their bodies, a contact beginning and ending before the
// records are processed, sleeping pairs, sensor pairs and their order before collisions, the
// kinematic pairs the filter admits, and body type changes that keep a pair.
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// With gravity at -10, one step adds 0.2 to the downward speed of a falling body.
constexpr float kStep = 0.02f;
typedef std::vector<std::string> Messages;

// The manager is a member of the fixture and is installed as the physics interface for the length
// of one test. Objects made through the helpers are tracked here and destroyed before the manager
// is cleaned up.
class PhysicsContacts2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        physics2d_test::EnsureMessages();
        // Installed before Initialize, so code that looks the manager up through the interface
        // finds this one.
        SetIPhysics2D(&m_Manager);
        m_Manager.Initialize();
        // SetGravity writes to the worlds that exist at the time, so it has to follow Initialize,
        // which creates the default scene.
        m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
        // The recorded messages are shared between tests, so leftovers of an earlier one are
        // dropped.
        physics2d_test::RecordedMessages().clear();
    }
    void TearDown() override
    {
        // Bodies and colliders go while their scene still exists, because Cleanup destroys the
        // default scene. The interface pointer is cleared last, before the manager member dies
        // with the fixture.
        DestroyObjects();
        m_Manager.Cleanup();
        SetIPhysics2D(nullptr);
        physics2d_test::RecordedMessages().clear();
    }

    void DestroyObjects()
    {
        // The list holds the newest object first, so a child made after its parent is destroyed
        // before it.
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        m_Objects.clear();
    }

    // An active game object with a Transform and a message recorder, at the position (under the
    // parent).
    GameObject& MakeObject(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        // The component list ends with a null pointer.
        const char* names[] = {"Transform", "Physics2DMessageRecorder", nullptr};
        GameObject& object = CreateGameObjectWithComponents(name, names);
        m_Objects.insert(m_Objects.begin(), &object);
        if (parent != nullptr)
            object.QueryTransform()->SetParent(parent->QueryTransform());
        // Set after parenting, so the object ends at the requested world position whatever the
        // parenting did to it.
        object.QueryTransform()->SetPosition(position);
        return object;
    }
    Rigidbody2D& AddBody(GameObject& object, int32_t bodyType = Rigidbody2D::kDynamic)
    {
        const char* names[] = {"Rigidbody2D", nullptr};
        AddComponents(object, names);
        Rigidbody2D& rigidbody = *object.QueryComponent<Rigidbody2D>();
        rigidbody.SetBodyType(bodyType);
        return rigidbody;
    }
    // The sizes are half extents: 0.5 and 0.5 give a box of 1 by 1.
    TestCollider2D& AddBox(GameObject& object, float halfWidth, float halfHeight)
    {
        const char* names[] = {"TestCollider2D", nullptr};
        AddComponents(object, names);
        TestCollider2D& collider = *object.QueryComponent<TestCollider2D>();
        collider.SetBox(halfWidth, halfHeight);
        return collider;
    }

    // A static floor body "Floor" with its collider on the child "FloorShape", and a dynamic box
    // "Box" resting on it with its collider on "BoxShape".
    void MakeRestingPair(bool boxIsTrigger = false)
    {
        GameObject& floor = MakeObject("Floor", Vector3f(0.0f, 0.0f, 0.0f));
        m_Floor = &AddBody(floor, Rigidbody2D::kStatic);
        // The collider sits on a child of the body's object, so body and collider are separate
        // message receivers. Two such sides make the four messages that ToAll expects.
        m_FloorShape = &AddBox(MakeObject("FloorShape", Vector3f(0.0f, 0.0f, 0.0f), &floor), 5.0f, 0.5f);
        GameObject& box = MakeObject("Box", Vector3f(0.0f, 1.0f, 0.0f));
        m_Box = &AddBody(box);
        // The floor's top is at 0 + 0.5 and the box's bottom at 1 - 0.5, both 0.5, so the pair
        // touches in the first step without falling.
        m_BoxShape = &AddBox(MakeObject("BoxShape", Vector3f(0.0f, 1.0f, 0.0f), &box), 0.5f, 0.5f);
        if (boxIsTrigger)
            m_BoxShape->SetTrigger(true);
    }

    // The messages of one step, sorted (the order between the two colliders follows their IDs).
    Messages Step()
    {
        // Cleared first, so the result holds the messages of this step and none from earlier ones.
        physics2d_test::RecordedMessages().clear();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
        return Sorted(physics2d_test::RecordedMessages());
    }
    static Messages Sorted(Messages messages)
    {
        std::sort(messages.begin(), messages.end());
        return messages;
    }
    // The four receivers of a pair's message, sorted.
    static Messages ToAll(const std::string& message, const std::string& boxPoints = "2", const std::string& floorPoints = "2")
    {
        // Each line is receiver, message, other collider, point count, such as "Box
        // OnCollisionEnter2D FloorShape 2". The other party is named by its collider even when the
        // receiver is a body. Exit messages are expected with "0" points.
        return Sorted({"Box " + message + " FloorShape " + boxPoints,
                       "BoxShape " + message + " FloorShape " + boxPoints,
                       "Floor " + message + " BoxShape " + floorPoints,
                       "FloorShape " + message + " BoxShape " + floorPoints});
    }

    // Valid between Initialize and Cleanup; outside that the handle finds no scene and the null
    // pointer would be dereferenced.
    PhysicsScene2D& DefaultScene() { return *m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene()); }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    std::vector<GameObject*> m_Objects;
    // These four are set by MakeRestingPair and dangle once DestroyObjects has run, until the pair
    // is made again.
    Rigidbody2D* m_Floor = nullptr;
    Rigidbody2D* m_Box = nullptr;
    TestCollider2D* m_FloorShape = nullptr;
    TestCollider2D* m_BoxShape = nullptr;
};

TEST_F(PhysicsContacts2DTest, TouchingForThreeStepsEntersStaysTwiceAndExitsAfterSeparatingToBothCollidersAndBodies)
{
    MakeRestingPair();
    EXPECT_EQ(ToAll("OnCollisionEnter2D"), Step());
    EXPECT_EQ(ToAll("OnCollisionStay2D"), Step());
    EXPECT_EQ(ToAll("OnCollisionStay2D"), Step());
    // The pair has four receivers but a single record, which lives from step to step.
    ASSERT_EQ(1u, DefaultScene().GetContacts()->GetRecords().size());

    // Lifted well clear of the floor.
    m_Box->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // The new position reaches the body when Simulate syncs Transforms, before the step. The box's
    // bottom is then at 4.5 against a floor top of 0.5, so the contact ends in this step.
    EXPECT_EQ(ToAll("OnCollisionExit2D", "0", "0"), Step());
    EXPECT_TRUE(DefaultScene().GetContacts()->GetRecords().empty());
    EXPECT_EQ(Messages(), Step());
}

TEST_F(PhysicsContacts2DTest, AContactEndingBeforeProcessingEntersWithItsPointsThenExitsWithout)
{
    for (const bool send : {true, false})
    {
        SCOPED_TRACE(send);
        MakeRestingPair();
        PhysicsScene2D& scene = DefaultScene();
        // Step() is not used here, so the test clears the messages itself.
        physics2d_test::RecordedMessages().clear();
        // The scene is stepped directly because Simulate would process the contacts at its end and
        // leave no unprocessed record to test. 8 and 3 are the manager's fallback iteration
        // counts.
        scene.Step(8, 3, kStep);
        // The contact began in the step and ends before its record is processed.
        scene.GetWorld()->m_Registry.DestroyAllContacts();
        // Fatal on failure, since the next check reads the first record.
        ASSERT_EQ(1u, scene.GetContacts()->GetRecords().size());
        EXPECT_EQ(ContactPair2D::kEnteredAndExited, scene.GetContacts()->GetRecords()[0]->m_State);
        // With false the record is still worked off, but nobody is told.
        scene.GetContacts()->ProcessContacts(send);

        const Messages& messages = physics2d_test::RecordedMessages();
        if (send)
        {
            // Four enters and four exits. The check is fatal because the ranges below split the
            // list at index 4. The recorded order is kept here and sorted only within each half.
            ASSERT_EQ(8u, messages.size());
            // Every enter comes before every exit.
            EXPECT_EQ(ToAll("OnCollisionEnter2D"), Sorted(Messages(messages.begin(), messages.begin() + 4)));
            EXPECT_EQ(ToAll("OnCollisionExit2D", "0", "0"), Sorted(Messages(messages.begin() + 4, messages.end())));
        }
        else
            EXPECT_TRUE(messages.empty());
        // Retired either way.
        EXPECT_TRUE(scene.GetContacts()->GetRecords().empty());
        // The next pass builds its own pair at the same place, so this one has to be gone.
        DestroyObjects();
    }
}

TEST_F(PhysicsContacts2DTest, ASleepingPairSendsNoStayMessages)
{
    MakeRestingPair();
    // Gives the box at most 100 steps, 2 seconds of simulated time, to fall asleep.
    for (int32_t step = 0; step < 100 && !m_Box->IsSleeping(); ++step)
        Step();
    // Without this check a box that never slept would make the next expectation fail for a
    // misleading reason.
    ASSERT_TRUE(m_Box->IsSleeping());
    EXPECT_EQ(Messages(), Step());
    // Woken, it stays again.
    m_Box->GetBody()->Wake();
    // The body is woken directly, without moving it, so the touch continues and the message is a
    // stay, not a new enter.
    EXPECT_EQ(ToAll("OnCollisionStay2D"), Step());
}

TEST_F(PhysicsContacts2DTest, ASensorPairSendsOnlyTriggerMessagesWithTheOtherCollider)
{
    MakeRestingPair(true);
    const Messages enter = Step();
    // Trigger messages carry the other collider but no point count, so ToAll doesn't fit here.
    EXPECT_EQ(Sorted({"Box OnTriggerEnter2D FloorShape",
                      "BoxShape OnTriggerEnter2D FloorShape",
                      "Floor OnTriggerEnter2D BoxShape",
                      "FloorShape OnTriggerEnter2D BoxShape"}),
              enter);
    const Messages stay = Step();
    // The count shows that the same four receivers are told again; the loop then checks the kind
    // of message alone.
    ASSERT_EQ(4u, stay.size());
    for (const std::string& message : stay)
        EXPECT_NE(std::string::npos, message.find("OnTriggerStay2D")) << message;
}

TEST_F(PhysicsContacts2DTest, AllTriggerMessagesOfAStepPrecedeItsCollisionMessages)
{
    MakeRestingPair();
    // A second box resting on the floor whose collider is a sensor.
    GameObject& sensor = MakeObject("Sensor", Vector3f(3.0f, 1.0f, 0.0f));
    // Body and collider share one object here, so this side has one receiver. With Floor and
    // FloorShape the sensor pair sends three messages.
    AddBody(sensor);
    AddBox(sensor, 0.5f, 0.5f).SetTrigger(true);
    physics2d_test::RecordedMessages().clear();
    // Step() sorts its result and would lose the order under test, so Simulate is called directly
    // and the raw list is read.
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    const Messages& messages = physics2d_test::RecordedMessages();
    // Four collision messages of the resting pair and three trigger messages of the sensor pair.
    ASSERT_EQ(4u + 3u, messages.size());
    // Indices 0 to 2 must be trigger messages and 3 to 6 must not be; the comparison checks both
    // directions at once.
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(i < 3, messages[i].find("OnTrigger") != std::string::npos) << messages[i];
}

TEST_F(PhysicsContacts2DTest, TwoKinematicBodiesTouchOnlyWithFullKinematicContacts)
{
    for (const bool full : {false, true})
    {
        SCOPED_TRACE(full);
        GameObject& first = MakeObject("First", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& kinematic = AddBody(first, Rigidbody2D::kKinematic);
        // Set on one of the two bodies only, which is enough for the pair to touch, and before the
        // collider is added.
        kinematic.m_UseFullKinematicContacts = full;
        AddBox(first, 0.5f, 0.5f);
        // The boxes are 1 wide and 0.5 apart, so they overlap by half their width from the start.
        GameObject& second = MakeObject("Second", Vector3f(0.5f, 0.0f, 0.0f));
        AddBody(second, Rigidbody2D::kKinematic);
        AddBox(second, 0.5f, 0.5f);
        const Messages messages = Step();
        // Each body shares its object with its collider, so a touching pair sends one message per
        // object.
        EXPECT_EQ(full ? 2u : 0u, messages.size());
        if (full)
        {
            EXPECT_NE(std::string::npos, messages[0].find("OnCollisionEnter2D"));
        }
        DestroyObjects();
    }
}

TEST_F(PhysicsContacts2DTest, ABodyTypeChangeKeepsATouchingPairStayingAndEndsOneThatNoLongerTouches)
{
    MakeRestingPair();
    Step();
    // The same type again: the shapes are rebuilt and the pair touches again at once.
    m_Box->SetBodyType(Rigidbody2D::kDynamic);
    // A stay rather than an exit and a new enter shows that the record outlives the rebuilt
    // shapes.
    EXPECT_EQ(ToAll("OnCollisionStay2D"), Step());
    // Kinematic on static: no contact any more.
    m_Box->SetBodyType(Rigidbody2D::kKinematic);
    // The box has not moved, so the exit comes from the type change alone.
    EXPECT_EQ(ToAll("OnCollisionExit2D", "0", "0"), Step());
}

// Its game object's components are deleted in order, the Transform first: the collider has to let
// go of its shapes and its Transform's change interest before that.
TEST_F(PhysicsContacts2DTest, DestroyingObjectsWhoseCollidersKeepTheirShapesRemovesTheShapes)
{
    MakeRestingPair();
    Step();
    std::vector<GameObject*> kept;
    for (int32_t i = 0; i < 1000; ++i)
    {
        // A grid of 40 columns and 25 rows at a spacing of 0.25, wider than the boxes' 0.2, so
        // neighbours stay apart. Number 999 lands at x = 39 * 0.25 - 5 = 4.75 and y = 24 * 0.25 +
        // 1 = 7.
        GameObject& object = MakeObject("Kept", Vector3f(float(i % 40) * 0.25f - 5.0f, float(i / 40) * 0.25f + 1.0f, 0.0f));
        TestCollider2D& collider = AddBox(object, 0.1f, 0.1f);
        // Deactivation leaves the shapes attached, so destruction itself has to remove them.
        collider.m_DetachWhenDeactivated = false;
        kept.push_back(&object);
    }
    b2RigidBody& ground = *DefaultScene().GetGroundBody();
    // Colliders without a rigidbody attach to the scene's ground body. The floor's shape is not
    // counted, as it belongs to the Floor body.
    ASSERT_EQ(1000, ground.m_AttachmentCount);
    for (GameObject* object : kept)
    {
        // Taken off the list first, or TearDown would destroy the object a second time.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
        DestroyObjectNow(object);
    }
    EXPECT_EQ(0, ground.m_AttachmentCount);
    EXPECT_EQ(nullptr, ground.m_Attachments);
    // No step ran while the grid existed, so the resting pair is the sole one with a record and
    // simply goes on.
    EXPECT_EQ(ToAll("OnCollisionStay2D"), Step());
}

TEST_F(PhysicsContacts2DTest, RemovingAColliderDropsItsRecordsWithoutMessages)
{
    MakeRestingPair();
    Step();
    ASSERT_EQ(1u, DefaultScene().GetContacts()->GetRecords().size());
    GameObject* shape = m_BoxShape->GetGameObject();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shape));
    // Destroys the collider's child object and leaves the Box body alive.
    DestroyObjectNow(shape);
    // The record is gone at once, before another step, which is why no exit message follows.
    EXPECT_TRUE(DefaultScene().GetContacts()->GetRecords().empty());
    EXPECT_EQ(Messages(), Step());
}
}

namespace
{
TEST_F(PhysicsContacts2DTest, OnJobsTheMessagesAndRecordsAreThoseOfTheSerialPath)
{
    Physics2DSettings* settings =
        static_cast<Physics2DSettings*>(Object::Produce(nullptr, &Physics2DSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    settings->Reset();
    // Matches the gravity of the fixture, so the results can be compared with the tests that run
    // without settings.
    settings->m_Gravity = Vector2f(0.0f, -10.0f);
    settings->m_JobOptions.useMultithreading = true;
    SetManagerPtrInTable(kPhysics2DSettingsSlot, settings);
    // The job system is shared by the process: it is started if missing and left running
    // afterwards.
    if (!JobSystemExists())
        InitializeJobSystem();

    MakeRestingPair();
    GameObject& sensor = MakeObject("Sensor", Vector3f(3.0f, 1.0f, 0.0f));
    AddBody(sensor);
    AddBox(sensor, 0.5f, 0.5f).SetTrigger(true);
    physics2d_test::RecordedMessages().clear();
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    const Messages& messages = physics2d_test::RecordedMessages();
    ASSERT_EQ(4u + 3u, messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(i < 3, messages[i].find("OnTriggerEnter2D") != std::string::npos) << messages[i];
    // One record for the box on the floor and one for the sensor on the floor.
    EXPECT_EQ(2u, DefaultScene().GetContacts()->GetRecords().size());

    // Lifted clear of the floor: the pair exits and its record goes.
    m_Box->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // Both objects are lifted, so both pairs end in the same step and give 4 + 3 exits. "Exit2D"
    // matches the collision and the trigger form.
    sensor.QueryTransform()->SetPosition(Vector3f(3.0f, 8.0f, 0.0f));
    const Messages exits = Step();
    EXPECT_EQ(7u, exits.size());
    for (const std::string& message : exits)
        EXPECT_NE(std::string::npos, message.find("Exit2D")) << message;
    EXPECT_TRUE(DefaultScene().GetContacts()->GetRecords().empty());

    // The table slot is emptied before the settings are destroyed, so no lookup returns a dead
    // object.
    SetManagerPtrInTable(kPhysics2DSettingsSlot, nullptr);
    DestroySingleObject(settings);
}
}

namespace
{
TEST_F(PhysicsContacts2DTest, AJointBreaksOnlyPastAFiniteLimitIsToldAndIsDestroyed)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The reaction is the impulse divided by the step. The impulse (0.6, 0.8) has length 1, and 1
    // / 0.02 = 50, which holds against 60 and breaks 40. The angular impulse 0.5 / 0.02 = 25
    // breaks 20.
    const struct
    {
        const char* name;
        float breakForce;
        float breakTorque;
        Vector2f impulse;
        float angularImpulse;
        float step;
        bool breaks;
    } cases[] = {
        {"infinite limits", inf, inf, Vector2f(1e6f, 0.0f), 1e6f, 0.02f, false},
        {"a step of 0 has no reaction", 0.0f, 0.0f, Vector2f(1.0f, 0.0f), 1.0f, 0.0f, false},
        {"force of 50 within 60", 60.0f, inf, Vector2f(0.6f, 0.8f), 0.0f, 0.02f, false},
        {"force of 50 past 40", 40.0f, inf, Vector2f(0.6f, 0.8f), 0.0f, 0.02f, true},
        {"torque of 25 past 20", inf, 20.0f, Vector2f(0.0f, 0.0f), 0.5f, 0.02f, true},
    };
    // Simulate returns early for an empty scene, before the joint check, so the scene needs bodies
    // in it.
    MakeRestingPair();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameObject& object = MakeObject("Jointed", Vector3f(10.0f, 10.0f, 0.0f));
        const char* names[] = {"TestJoint2D", nullptr};
        AddComponents(object, names);
        TestJoint2D& joint = *object.QueryComponent<TestJoint2D>();
        joint.m_BreakForce = row.breakForce;
        joint.m_BreakTorque = row.breakTorque;
        joint.m_Impulse = row.impulse;
        joint.m_AngularImpulse = row.angularImpulse;
        joint.SetBreakable(&DefaultScene());
        physics2d_test::RecordedMessages().clear();
        ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), row.step));
        int32_t breaks = 0;
        // The comparison adds 0 or 1. Matching the whole text leaves out the collision messages of
        // the resting pair.
        for (const std::string& message : physics2d_test::RecordedMessages())
            breaks += message == "Jointed OnJointBreak2D joint";
        EXPECT_EQ(row.breaks ? 1 : 0, breaks);
        EXPECT_EQ(row.breaks, object.QueryComponent<TestJoint2D>() == nullptr);
        // A joint that held is removed before the next row, which steps the same scene. A broken
        // one is already destroyed, so its reference must not be used.
        if (!row.breaks)
            DestroyObjectNow(&joint);
    }
}
}

namespace
{
TEST_F(PhysicsContacts2DTest, RemovingTheRecordsOfALiveSensorPairLeavesNoContactPointingAtThem)
{
    MakeRestingPair(true);
    Step();
    PhysicsContacts2D& contacts = *DefaultScene().GetContacts();
    ASSERT_EQ(1u, contacts.GetRecords().size());
    // Called directly while the collider and its contact are alive, which destroying the collider
    // would not test.
    contacts.RemoveCollider(*m_FloorShape);
    EXPECT_TRUE(contacts.GetRecords().empty());
    // The contact outlives its record, so its pointer has to be null or the later end of the touch
    // would reach a removed record.
    for (b2ContactLink* link = m_Box->GetBody()->m_Contacts; link != nullptr; link = link->m_Next)
        EXPECT_EQ(nullptr, link->m_Contact->m_ModuleRecord);
    // The sensor contact ends later without its record.
    m_Box->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(Messages(), Step());
    // And a new touch starts a new record.
    m_Box->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    // The box gained downward speed in the step it spent in the air; zeroed, it starts the new
    // touch at rest.
    m_Box->GetBody()->m_LinearVelocity = b2Vector(0.0f, 0.0f);
    EXPECT_EQ(4u, Step().size());
}
}

namespace
{
// A contact hook that keeps every record, counts what it is given and refuses one collider.
class TestContactHook : public ColliderContactHook
{
public:
    bool IsEnabled() const override { return enabled; }
    // Stores the side flag of each call, so the size of the list is also the number of calls.
    void TakeRecord(const ColliderContactRecord& record) override { taken.push_back(record.sideA); }
    bool KeepRecord(const ColliderContactRecord&) override { return keep; }
    // Compared by address, so a null "refused" turns nobody away.
    bool Refuses(const Collider2D& other) override { return &other == refused; }
    bool enabled = true;
    bool keep = true;
    const Collider2D* refused = nullptr;
    std::vector<bool> taken;
};

TEST_F(PhysicsContacts2DTest, AContactHookKeepsTheRecordsOfItsCollidersContactsWhileTheyLast)
{
    MakeRestingPair();
    TestContactHook hook;
    m_BoxShape->m_UseContactHook = true;
    m_BoxShape->m_ContactHook = &hook;
    Step();
    ASSERT_EQ(1u, hook.m_Records.size());
    // The record is seen from the hooked collider: its own collider and body come first and the
    // floor is the other one.
    EXPECT_EQ(m_BoxShape, hook.m_Records[0].collider);
    EXPECT_EQ(m_FloorShape, hook.m_Records[0].otherCollider);
    EXPECT_EQ(m_Box->GetBody(), hook.m_Records[0].body);
    // A list of exactly one flag, so the hook was told once and with the side its record holds.
    EXPECT_EQ(std::vector<bool>{hook.m_Records[0].sideA}, hook.taken);
    m_Box->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    Step();
    EXPECT_TRUE(hook.m_Records.empty());
    // The hook is a local variable and the collider lives until TearDown, so it is detached before
    // the test returns.
    m_BoxShape->m_ContactHook = nullptr;
    m_BoxShape->m_UseContactHook = false;
}

TEST_F(PhysicsContacts2DTest, CanCollideNeedsBothEnabledAndEachSidesHookToAdmitTheOther)
{
    MakeRestingPair();
    TestContactHook hook;
    // A mask of 0 in the "hook off" row shows that the mask is not consulted then, and a full mask
    // in the "hook refuses" row leaves the refusal as the sole reason. Masks 1 and 2 differ in
    // whether bit 0, the floor's layer, is set.
    const struct
    {
        const char* name;
        bool useHook;
        bool withHook;
        bool hookOn;
        bool refuses;
        uint32_t mask;
        bool disabled;
        bool collides;
    } cases[] = {
        {"no hook switch", false, false, false, false, 0u, false, true},
        {"switch on without hook", true, false, false, false, ~0u, false, false},
        {"hook off", true, true, false, false, 0u, false, true},
        {"hook refuses", true, true, true, true, ~0u, false, false},
        {"layer in the mask", true, true, true, false, 1u, false, true},
        {"layer not in the mask", true, true, true, false, 2u, false, false},
        {"a disabled collider", false, false, false, false, 0u, true, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_BoxShape->m_UseContactHook = row.useHook;
        m_BoxShape->m_ContactHook = row.withHook ? &hook : nullptr;
        hook.m_On = row.hookOn;
        hook.refused = row.refuses ? m_FloorShape : nullptr;
        hook.m_LayerMask = row.mask;
        m_FloorShape->SetEnabled(!row.disabled);
        // Asked in both orders, because only the box has a hook and the answer must not depend on
        // which collider comes first.
        EXPECT_EQ(row.collides, Collider2D::CanCollide(*m_BoxShape, *m_FloorShape));
        EXPECT_EQ(row.collides, Collider2D::CanCollide(*m_FloorShape, *m_BoxShape));
    }
    m_BoxShape->m_UseContactHook = false;
    m_BoxShape->m_ContactHook = nullptr;
    m_FloorShape->SetEnabled(true);
}
}
