// The physics step and its messages: the refusals, empty scenes, a box falling onto a floor, the
// kit's reports through its seam turned into collision and trigger messages, the trigger pair
// sets, the write-back by depth and the interpolation between steps.
#include "Modules/Physics/PhysicsStep.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/PhysicsKit/PhysicsKitTestSeam.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;
using physics_test::ManagerInSlot;
using physics_test::RecordedMessages;

namespace
{
constexpr float kStep = 0.02f;

class PhysicsStepTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureKit();
        m_Slot = std::make_unique<ManagerInSlot>();
        // every scene gets the fresh manager's gravity
        m_Slot->manager->AwakeFromLoad(kAwakeFromLoadDefault);
        RecordedMessages().clear();
    }
    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        m_Slot.reset();
    }
    // A game object with a box collider (and a body, a recorder when asked) at the position.
    GameObject& Make(const char* name, const Vector3f& position, const Vector3f& size, bool body, bool recorder, GameObject* parent = nullptr)
    {
        const char* components[5] = {"Transform", nullptr, nullptr, nullptr, nullptr};
        int next = 1;
        if (recorder)
            components[next++] = "PhysicsMessageRecorder";
        if (body)
            components[next++] = "Rigidbody";
        GameObject& made = CreateGameObjectWithComponents(name, components);
        Transform& transform = *made.QueryComponent<Transform>();
        if (parent != nullptr)
            EXPECT_TRUE(transform.SetParent(parent->QueryComponent<Transform>()));
        else
            m_Roots.push_back(&made);
        transform.SetPosition(position);
        if (Rigidbody* rigidbody = made.QueryComponent<Rigidbody>())
            rigidbody->SetPoseFromTransform(true);
        AddComponentByName(made, "BoxCollider");
        made.QueryComponent<BoxCollider>()->SetSize(size);
        return made;
    }
    static PhysicsScene& DefaultScene() { return *PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle()); }
    static bool Step() { return SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), kStep); }
    static size_t Count(const std::string& text)
    {
        size_t count = 0;
        for (const std::string& message : RecordedMessages())
            count += message == text;
        return count;
    }

    std::unique_ptr<ManagerInSlot> m_Slot;
    std::vector<GameObject*> m_Roots;
};
} // namespace

TEST_F(PhysicsStepTest, StepsOfZeroOrLessUnknownScenesAndEmptyScenesAreNotStepped)
{
    struct Case
    {
        PhysicsSceneHandle handle;
        float step;
        const char* warning;
    };
    const PhysicsSceneHandle empty = PhysicsManager::CreatePhysicsScene();
    for (const Case& c : {Case{empty, 0.0f, "was called with a negative time"},
                          Case{empty, -1.0f, "was called with a negative time"},
                          Case{12345, kStep, "was called with an invalid scene handle"}})
    {
        LogCapture capture;
        EXPECT_FALSE(SimulatePhysicsScene(c.handle, c.step));
        EXPECT_EQ(capture.Count(c.warning), 1u) << c.step;
    }
    LogCapture capture;
    EXPECT_FALSE(SimulatePhysicsScene(empty, kStep)) << "no bodies: not stepped";
    EXPECT_TRUE(capture.entries.empty());
    EXPECT_EQ(PhysicsManager::GetPhysicsScene(empty)->GetLastStepLength(), 0.0f);
    PhysicsManager::ReleasePhysicsScene(empty);
}

TEST_F(PhysicsStepTest, ABoxFallsOntoTheFloorEntersOnceAndStaysWhileResting)
{
    GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false, true);
    GameObject& box = Make("Box", Vector3f(0, 2, 0), Vector3f(1, 1, 1), true, true);
    box.QueryComponent<PhysicsMessageRecorder>()->listensForStays = true;
    box.UpdateSupportedMessages();
    (void)floor;
    Transform& transform = *box.QueryComponent<Transform>();
    // free fall step for step, written back into the Transform
    float y = 2.0f, v = 0.0f;
    int steps = 0;
    while (RecordedMessages().empty() && steps < 100)
    {
        ASSERT_TRUE(Step());
        ++steps;
        if (RecordedMessages().empty())
        {
            v += -9.81f * kStep;
            y += v * kStep;
            EXPECT_NEAR(transform.GetPosition().y, y, 1e-4f) << steps;
        }
    }
    ASSERT_LT(steps, 100);
    // both parties, one after the other, on the step of the first touch
    ASSERT_EQ(RecordedMessages().size(), 2u);
    EXPECT_EQ(Count("Box OnCollisionEnter Floor"), 1u);
    EXPECT_EQ(Count("Floor OnCollisionEnter Box"), 1u);
    // a stay each step while it rests awake, to both parties
    int awakeSteps = 0;
    for (int i = 0; i < 50; ++i)
    {
        const size_t before = Count("Box OnCollisionStay Floor");
        ASSERT_TRUE(Step());
        if (!box.QueryComponent<Rigidbody>()->IsSleeping())
        {
            ++awakeSteps;
            EXPECT_EQ(Count("Box OnCollisionStay Floor"), before + 1) << i;
        }
    }
    EXPECT_GT(awakeSteps, 5);
    EXPECT_EQ(Count("Box OnCollisionEnter Floor"), 1u);
    EXPECT_EQ(Count("Floor OnCollisionStay Box"), Count("Box OnCollisionStay Floor"));
    EXPECT_NEAR(transform.GetPosition().y, 0.5f, 0.02f) << "resting on the floor";
}

// A small box thrown at a thin wall covers more than the wall in one step: the continuous modes
// stop it at the wall, the discrete mode lets it through.
TEST_F(PhysicsStepTest, ContinuousDetectionStopsAFastSmallBodyAtAThinWallAndDiscreteDoesNot)
{
    for (int32_t mode : {Rigidbody::kDiscrete, Rigidbody::kContinuous, Rigidbody::kContinuousDynamic})
    {
        GameObject& wall = Make("Wall", Vector3f(0, 0, 0), Vector3f(0.02f, 4, 4), false, false);
        GameObject& box = Make("Box", Vector3f(-1.5f, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), true, false);
        Rigidbody& body = *box.QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        body.SetCollisionDetectionMode(mode);
        body.SetVelocity(Vector3f(100, 0, 0));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(Step());
        const float x = box.QueryComponent<Transform>()->GetPosition().x;
        if (mode == Rigidbody::kDiscrete)
            EXPECT_GT(x, 0.06f) << "passed through";
        else
            EXPECT_LE(x, -0.05f) << "stopped at the wall, mode " << mode;
        for (GameObject* made : {&wall, &box})
        {
            m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), made));
            DestroyObjectNow(made);
        }
    }
}

// A body sent at a huge speed moves alone: one warning names it, and a box far away and
// a box on a floor of its own are written back exactly as without it.
TEST_F(PhysicsStepTest, AHugeSpeedLeavesTheOtherBodiesAsTheyWereAndIsWarnedOnce)
{
    auto run = [&](bool abuse, size_t& warnings) {
        Make("Floor", Vector3f(-100, -0.5f, 0), Vector3f(10, 1, 10), false, false);
        Transform& resting = *Make("Resting", Vector3f(-100, 0.5f, 0), Vector3f(1, 1, 1), true, false).QueryComponent<Transform>();
        Transform& far = *Make("Far", Vector3f(100, 3, 0), Vector3f(1, 1, 1), true, false).QueryComponent<Transform>();
        Rigidbody& abused = *Make("Abused", Vector3f(0, 3, 0), Vector3f(1, 1, 1), true, false).QueryComponent<Rigidbody>();
        if (abuse)
            abused.SetVelocity(Vector3f(3e38f, 0, 0));
        LogCapture log;
        std::vector<Vector3f> positions;
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_TRUE(Step());
            positions.push_back(resting.GetPosition());
            positions.push_back(far.GetPosition());
        }
        warnings = log.Count("The Rigidbody of 'Abused' has a position, rotation or velocity too large to simulate");
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        m_Roots.clear();
        return positions;
    };
    size_t plainWarnings = 0, abusedWarnings = 0;
    const std::vector<Vector3f> plain = run(false, plainWarnings);
    const std::vector<Vector3f> abused = run(true, abusedWarnings);
    EXPECT_EQ(plainWarnings, 0u);
    EXPECT_EQ(abusedWarnings, 1u);
    ASSERT_EQ(abused.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
    {
        EXPECT_TRUE(std::isfinite(plain[i].x + plain[i].y + plain[i].z)) << i;
        EXPECT_EQ(abused[i], plain[i]) << i;
    }
}

// The kit's step and its completion run on the job system's workers while the calling thread
// helps the queue; step after step, the poses are the ones of the step on the calling thread.
TEST_F(PhysicsStepTest, TheStepOnJobsGivesThePosesOfTheStepWithout)
{
    // the job system as this test found it (another test may have started it for the process)
    const bool hadJobs = JobSystemExists();
    if (hadJobs)
        ShutdownJobSystem();
    auto run = [&](bool jobs) {
        if (jobs)
            InitializeJobSystem();
        Make("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false, false);
        std::vector<Transform*> boxes;
        for (int i = 0; i < 3; ++i)
            boxes.push_back(
                Make("Box", Vector3f(0.3f * float(i), 0.6f + 1.1f * float(i), 0), Vector3f(1, 1, 1), true, false).QueryComponent<Transform>());
        std::vector<Vector3f> positions;
        for (int i = 0; i < 60; ++i)
        {
            EXPECT_TRUE(Step());
            for (Transform* box : boxes)
                positions.push_back(box->GetPosition());
        }
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        m_Roots.clear();
        if (jobs && !hadJobs)
            ShutdownJobSystem();
        return positions;
    };
    const std::vector<Vector3f> serial = run(false);
    EXPECT_EQ(run(true), serial);
}

// A pile whose pairs pass the kit's bound is warned once, not at every step.
TEST_F(PhysicsStepTest, APilePastThePairBoundIsWarnedOnce)
{
    for (int i = 0; i < 8; ++i)
        Make("Pile", Vector3f(0, 0, 0), Vector3f(1, 1, 1), true, false);
    physx::PxScene& kitScene = *DefaultScene().GetKitScene();
    ASSERT_TRUE(kitScene.setMaxNbPairs(10));
    const std::string warning = "The physics scene has more than 10 pairs of overlapping colliders";
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Step());
    EXPECT_EQ(log.Count(warning), 1u);
    kitScene.setMaxNbPairs(1000000);
}

// Two unit boxes resting on a floor and a body whose box collider, scaled to half sizes past the
// kit's range, would cover them: the kit refuses the box (its error is logged), the collider has no
// shape, and the two boxes move exactly as without the third body.
TEST_F(PhysicsStepTest, ABoxColliderPastTheKitsRangeGetsNoShapeAndTheBoxesItWouldCoverMoveAsWithoutIt)
{
    const auto run = [&](float half, bool& refused) {
        Make("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false, false);
        std::vector<Transform*> boxes = {Make("Left", Vector3f(-2, 0.5f, 0), Vector3f(1, 1, 1), true, false).QueryComponent<Transform>(),
                                         Make("Right", Vector3f(2, 0.5f, 1), Vector3f(1, 1, 1), true, false).QueryComponent<Transform>()};
        refused = false;
        if (half > 0)
        {
            const char* components[] = {"Transform", "Rigidbody", nullptr};
            GameObject& huge = CreateGameObjectWithComponents("Huge", components);
            m_Roots.push_back(&huge);
            Transform& transform = *huge.QueryComponent<Transform>();
            transform.SetPosition(Vector3f(0, 3, 0));
            transform.SetLocalScale(Vector3f(2.0f * half, 2.0f * half, 2.0f * half));
            huge.QueryComponent<Rigidbody>()->SetPoseFromTransform(true);
            LogCapture log;
            AddComponentByName(huge, "BoxCollider");
            refused = huge.QueryComponent<BoxCollider>()->GetShape() == nullptr;
            EXPECT_EQ(log.Count("[Physics.PhysX] PxShape::setGeometry: box half extents must be greater than 0 and at most 1e+18") > 0, refused)
                << half;
        }
        std::vector<Vector3f> positions;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(Step());
            for (Transform* box : boxes)
                positions.push_back(box->GetPosition());
        }
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        m_Roots.clear();
        return positions;
    };
    bool refused = false;
    const std::vector<Vector3f> without = run(0, refused);
    for (float half : {1e26f, 3e29f, 1e30f})
    {
        EXPECT_EQ(run(half, refused), without) << half;
        EXPECT_TRUE(refused) << half;
    }
}

// Four boxes at one point make six pairs; a bound of five leaves exactly one out, which is warned
// once. Once the pile came apart (a step that left nothing out) and formed again, it is warned
// again. The boxes start apart, so that the scene has had a step that left nothing out.
TEST_F(PhysicsStepTest, APileOnePairPastTheBoundIsWarnedAndWarnedAgainOnceItFormsAgain)
{
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 4; ++i)
        bodies.push_back(Make("Pile", Vector3f(10.0f * float(i), 0, 0), Vector3f(1, 1, 1), true, false).QueryComponent<Rigidbody>());
    physx::PxScene& kitScene = *DefaultScene().GetKitScene();
    ASSERT_TRUE(kitScene.setMaxNbPairs(5));
    const std::string warning = "The physics scene has more than 5 pairs of overlapping colliders";
    // 10 m between the boxes: no pair at all; 0: every two of them overlap
    const auto placeAll = [&](float spacing) {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const Vector3f position(spacing * float(i), 0, 0);
            bodies[i]->SetPosition(position, true, true);
            bodies[i]->GetGameObject()->QueryComponent<Transform>()->SetPosition(position);
            bodies[i]->SetVelocity(Vector3f(0, 0, 0));
        }
    };
    LogCapture log;
    ASSERT_TRUE(Step());
    EXPECT_EQ(kitScene.getNbPairsLeftOut(), 0u);
    for (int formed = 1; formed <= 2; ++formed)
    {
        placeAll(0.0f);
        for (int step = 0; step < 2; ++step)
        {
            ASSERT_TRUE(Step());
            EXPECT_EQ(kitScene.getNbPairsLeftOut(), 1u) << formed << " " << step;
            EXPECT_EQ(log.Count(warning), size_t(formed)) << formed << " " << step;
        }
        placeAll(10.0f);
        ASSERT_TRUE(Step());
        EXPECT_EQ(kitScene.getNbPairsLeftOut(), 0u) << formed;
        EXPECT_EQ(log.Count(warning), size_t(formed)) << formed;
    }
    kitScene.setMaxNbPairs(1000000);
}

TEST_F(PhysicsStepTest, ATouchFoundAndLostInOneStepEntersThenExitsForBothParties)
{
    GameObject& a = Make("A", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, true);
    GameObject& b = Make("B", Vector3f(5, 10, 0), Vector3f(1, 1, 1), false, true);
    physx::PxContactPairHeader header;
    header.actors[0] = a.QueryComponent<BoxCollider>()->GetShape()->getActor();
    header.actors[1] = b.QueryComponent<BoxCollider>()->GetShape()->getActor();
    physx::PxContactPair pair;
    pair.shapes[0] = a.QueryComponent<BoxCollider>()->GetShape();
    pair.shapes[1] = b.QueryComponent<BoxCollider>()->GetShape();
    pair.events = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    physx::kittest::InjectContactPairs(*DefaultScene().GetKitScene(), header, &pair, 1);
    ASSERT_TRUE(Step());
    const std::vector<std::string> expected = {"A OnCollisionEnter B", "B OnCollisionEnter A", "A OnCollisionExit B", "B OnCollisionExit A"};
    EXPECT_EQ(RecordedMessages(), expected);
}

// A box landing on a ground of two triangles (a static mesh collider) tells the script one enter
// and no exit while it lands and rests: dropped 0.5 over a triangle's middle, or 2 over the edge
// the two triangles share, on grounds of half size 10 and 10^5.
TEST_F(PhysicsStepTest, ABoxLandingOnATriangleMeshColliderEntersOnceAndNeverExits)
{
    struct Case
    {
        float half;
        Vector3f start;
    };
    for (const Case& c : {Case{10, Vector3f(3, 1, -2.1f)}, Case{10, Vector3f(0, 2.5f, 0)}, Case{1e5f, Vector3f(3, 1, -2.1f)}})
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        const Vector3f corners[] = {
            Vector3f(-c.half, 0, -c.half), Vector3f(c.half, 0, -c.half), Vector3f(c.half, 0, c.half), Vector3f(-c.half, 0, c.half)};
        const uint32_t triangles[] = {0, 2, 1, 0, 3, 2}; // facing up
        mesh->SetVertices(corners, 4);
        ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, true, 0));
        const char* components[3] = {"Transform", "PhysicsMessageRecorder", nullptr};
        GameObject& ground = CreateGameObjectWithComponents("Ground", components);
        m_Roots.push_back(&ground);
        AddComponentByName(ground, "MeshCollider");
        ground.QueryComponent<MeshCollider>()->SetSharedMesh(PPtr<Mesh>(mesh));
        ASSERT_NE(ground.QueryComponent<MeshCollider>()->GetShape(), nullptr);
        GameObject& box = Make("Box", c.start, Vector3f(1, 1, 1), true, true);
        RecordedMessages().clear();
        for (int i = 0; i < 150; ++i)
            ASSERT_TRUE(Step());
        EXPECT_EQ(Count("Box OnCollisionEnter Ground"), 1u) << "half " << c.half << ", from " << c.start.y;
        EXPECT_EQ(Count("Ground OnCollisionEnter Box"), 1u) << "half " << c.half << ", from " << c.start.y;
        EXPECT_EQ(Count("Box OnCollisionExit Ground"), 0u) << "half " << c.half << ", from " << c.start.y;
        EXPECT_NEAR(box.QueryComponent<Transform>()->GetPosition().y, 0.5f, 0.02f) << "half " << c.half << ", from " << c.start.y;
        for (GameObject* made : {&box, &ground})
        {
            m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), made));
            DestroyObjectNow(made);
        }
        DestroySingleObject(mesh);
    }
}

TEST_F(PhysicsStepTest, TriggerStaysOnlyWithAListenerAndADisabledColliderSendsNoExit)
{
    GameObject& zone = Make("Zone", Vector3f(0, 10, 0), Vector3f(4, 4, 4), false, true);
    GameObject& visitor = Make("Visitor", Vector3f(20, 10, 0), Vector3f(1, 1, 1), false, true);
    BoxCollider& trigger = *zone.QueryComponent<BoxCollider>();
    trigger.SetIsTrigger(true);
    BoxCollider& other = *visitor.QueryComponent<BoxCollider>();
    const auto inject = [&](physx::PxPairFlag::Enum status) {
        physx::PxTriggerPair pair;
        pair.triggerShape = trigger.GetShape();
        pair.triggerActor = trigger.GetShape()->getActor();
        pair.otherShape = other.GetShape();
        pair.otherActor = other.GetShape()->getActor();
        pair.status = status;
        physx::kittest::InjectTriggerPairs(*DefaultScene().GetKitScene(), &pair, 1);
    };
    inject(physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    ASSERT_TRUE(Step());
    ASSERT_TRUE(Step());
    EXPECT_EQ(Count("Zone OnTriggerEnter Visitor"), 1u);
    EXPECT_EQ(Count("Visitor OnTriggerEnter Zone"), 1u);
    EXPECT_EQ(Count("Zone OnTriggerStay Visitor"), 0u) << "nobody listens for stays";
    // a listener appears: the pair moves to the stays
    visitor.QueryComponent<PhysicsMessageRecorder>()->listensForStays = true;
    visitor.UpdateSupportedMessages();
    ASSERT_TRUE(Step());
    EXPECT_EQ(Count("Zone OnTriggerStay Visitor"), 1u);
    inject(physx::PxPairFlag::eNOTIFY_TOUCH_LOST);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Count("Zone OnTriggerExit Visitor"), 1u);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Count("Zone OnTriggerStay Visitor"), 1u) << "gone with the exit";

    // inside again, then the visitor's collider is disabled: no exit for it
    inject(physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    ASSERT_TRUE(Step());
    RecordedMessages().clear();
    other.SetEnabled(false);
    ASSERT_TRUE(Step());
    ASSERT_TRUE(Step());
    EXPECT_EQ(Count("Zone OnTriggerExit Visitor"), 0u);
    EXPECT_EQ(Count("Zone OnTriggerStay Visitor"), 0u);
}

// Joints the kit reports broken are told "OnJointBreak" (with the kit's force, 0: it keeps none)
// on their game object and destroyed; a joint destroyed before the step's messages, or on an
// inactive game object, is told nothing (the one on the inactive object is still destroyed).
TEST_F(PhysicsStepTest, BrokenJointsAreToldOnceAndDestroyedUnlessDestroyedFirst)
{
    GameObject& kept = Make("Kept", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, true);
    GameObject& gone = Make("Gone", Vector3f(5, 10, 0), Vector3f(1, 1, 1), true, true);
    GameObject& asleep = Make("Asleep", Vector3f(10, 10, 0), Vector3f(1, 1, 1), true, true);
    // The bodies stand in for the joint components the constraints belong to.
    const auto reference = [](GameObject& owner) { return reinterpret_cast<void*>(intptr_t(owner.QueryComponent<Rigidbody>()->GetInstanceID())); };
    physx::PxConstraintInfo infos[3];
    infos[0].externalReference = reference(kept);
    infos[1].externalReference = reference(gone);
    infos[2].externalReference = reference(asleep);
    physx::kittest::InjectConstraintBreaks(*DefaultScene().GetKitScene(), infos, 3);
    const InstanceID keptJoint = kept.QueryComponent<Rigidbody>()->GetInstanceID();
    const InstanceID asleepJoint = asleep.QueryComponent<Rigidbody>()->GetInstanceID();
    DestroyObjectNow(gone.QueryComponent<Rigidbody>());
    asleep.SetActive(false);
    ASSERT_TRUE(Step());
    EXPECT_EQ(RecordedMessages(), std::vector<std::string>{"Kept OnJointBreak 0.000000"});
    EXPECT_EQ(nullptr, FindRegisteredObject(keptJoint));
    EXPECT_EQ(nullptr, FindRegisteredObject(asleepJoint));
    ASSERT_TRUE(Step());
    EXPECT_EQ(RecordedMessages().size(), 1u) << "the list is emptied";
}

TEST_F(PhysicsStepTest, AParentBodyReceivesItsChildTriggersMessages)
{
    GameObject& parent = Make("Parent", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, true);
    GameObject& child = Make("Child", Vector3f(0, 12, 0), Vector3f(1, 1, 1), false, true, &parent);
    BoxCollider& trigger = *child.QueryComponent<BoxCollider>();
    ASSERT_EQ(trigger.GetRigidbody(), parent.QueryComponent<Rigidbody>());
    trigger.SetIsTrigger(true);
    GameObject& visitor = Make("Visitor", Vector3f(20, 10, 0), Vector3f(1, 1, 1), false, true);
    physx::PxTriggerPair pair;
    pair.triggerShape = trigger.GetShape();
    pair.triggerActor = trigger.GetShape()->getActor();
    pair.otherShape = visitor.QueryComponent<BoxCollider>()->GetShape();
    pair.otherActor = pair.otherShape->getActor();
    pair.status = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND;
    physx::kittest::InjectTriggerPairs(*DefaultScene().GetKitScene(), &pair, 1);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Count("Child OnTriggerEnter Visitor"), 1u);
    EXPECT_EQ(Count("Parent OnTriggerEnter Visitor"), 1u);
    EXPECT_EQ(Count("Visitor OnTriggerEnter Child"), 1u);
}

TEST_F(PhysicsStepTest, ASleepingChildUnderAnAwakeParentIsWrittenBack)
{
    GameObject& parent = Make("Parent", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, false);
    GameObject& child = Make("Child", Vector3f(0, 20, 0), Vector3f(1, 1, 1), true, false, &parent);
    Rigidbody& childBody = *child.QueryComponent<Rigidbody>();
    childBody.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(childBody.GetParentRigidbody(), parent.QueryComponent<Rigidbody>());
    childBody.SetUseGravity(false);
    childBody.GetActor()->putToSleep();
    // the Transform moved away while the actor slept where it was
    child.QueryComponent<Transform>()->SetPositionAndRotation(Vector3f(3, 3, 3), Quaternionf(0, 0, 0, 1));
    ClearPhysicsChangeBits();
    ASSERT_TRUE(Step());
    EXPECT_EQ(child.QueryComponent<Transform>()->GetPosition(), Vector3f(0, 20, 0));
}

TEST_F(PhysicsStepTest, InterpolationStaysBetweenThePreviousAndTheActorPoseAndSkipsTeleports)
{
    GameObject& box = Make("Box", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, false);
    Rigidbody& body = *box.QueryComponent<Rigidbody>();
    body.SetInterpolation(1);
    ASSERT_NE(body.GetInterpolationNode(), nullptr);
    ASSERT_TRUE(Step());
    PhysicsInterpolationNode& node = *body.GetInterpolationNode();
    EXPECT_EQ(node.reset, 0);
    EXPECT_EQ(node.position, physx::PxVec3(0, 10, 0)) << "captured before the step";
    Transform& transform = *box.QueryComponent<Transform>();
    const float actorY = body.GetActor()->getGlobalPose().p.y;
    struct Case
    {
        float t;
        float y;
    };
    for (const Case& c : {Case{0.0f, 10.0f}, Case{1.0f, actorY}, Case{0.5f, 0.5f * (10.0f + actorY)}})
    {
        InterpolatePhysicsBody(node, c.t, 0.0f);
        EXPECT_NEAR(transform.GetPosition().y, c.y, 1e-5f) << c.t;
    }
    ClearPhysicsChangeBits();
    // t from the clock is clamped: before the last step the previous pose, long after it the actor's
    InterpolatePhysicsBodies();
    const float clamped = transform.GetPosition().y;
    EXPECT_TRUE(std::fabs(clamped - 10.0f) < 1e-5f || std::fabs(clamped - actorY) < 1e-5f) << clamped;
    // a teleport stops the interpolation until the next step
    body.SetPosition(Vector3f(0, 50, 0), true, true);
    transform.SetPosition(Vector3f(0, 50, 0));
    InterpolatePhysicsBody(node, 0.5f, 0.0f);
    EXPECT_EQ(transform.GetPosition().y, 50.0f);
    ASSERT_TRUE(Step());
    EXPECT_EQ(node.reset, 0);
    // extrapolation: ahead along the velocity
    body.SetInterpolation(2);
    body.SetVelocity(Vector3f(1, 0, 0));
    ASSERT_TRUE(Step());
    const physx::PxVec3 at = body.GetActor()->getGlobalPose().p;
    const physx::PxVec3 velocity = body.GetActor()->getLinearVelocity();
    InterpolatePhysicsBody(*body.GetInterpolationNode(), 0.0f, 0.5f);
    EXPECT_NEAR(transform.GetPosition().x, at.x + velocity.x * 0.5f, 1e-4f);
}

// Once the last step's whole length has passed on the clock, an interpolated body stands exactly
// at its actor's pose, and it never goes beyond it however long the next step takes to come.
TEST_F(PhysicsStepTest, AnInterpolatedBodyReachesTheActorPoseAfterTheWholeStepAndStaysThere)
{
    GameObject& box = Make("Box", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, false);
    Rigidbody& body = *box.QueryComponent<Rigidbody>();
    body.SetInterpolation(1);
    ASSERT_TRUE(Step());
    const float actorY = body.GetActor()->getGlobalPose().p.y;
    ASSERT_LT(actorY, 10.0f) << "the body fell during the step";
    const TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    Transform& transform = *box.QueryComponent<Transform>();
    for (const int stepsPassed : {1, 3})
    {
        DefaultScene().BeginSimulation(now - double(kStep) * stepsPassed, kStep);
        DefaultScene().EndSimulation();
        transform.SetPosition(Vector3f(0, 10, 0));
        ClearPhysicsChangeBits();
        InterpolatePhysicsBodies();
        EXPECT_EQ(transform.GetPosition().y, actorY) << stepsPassed;
    }
}

TEST_F(PhysicsStepTest, AnAnimatedKinematicBodyGetsItsTargetAndOthersAreTeleported)
{
    GameObject& box = Make("Box", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true, false);
    Rigidbody& body = *box.QueryComponent<Rigidbody>();
    body.SetIsKinematic(true);
    Transform& transform = *box.QueryComponent<Transform>();
    ClearPhysicsChangeBits();
    SyncPhysicsTransforms();
    // as an Animator updating with physics writes: the animation systems marked too
    const uint64_t animation = GetTransformChangeDispatch().GetSystemsInterestedIn(TransformChangeDispatch::kAnimatePhysics);
    ASSERT_NE(animation, 0u);
    transform.SetLocalPositionWithKinds(Vector3f(0, 12, 0), animation);
    transform.QueueTransformChanges();
    SyncPhysicsTransforms();
    physx::PxTransform target;
    ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p, physx::PxVec3(0, 12, 0));
    EXPECT_EQ(body.GetActor()->getGlobalPose().p, physx::PxVec3(0, 10, 0)) << "not teleported";
    // moved by a script: teleported
    transform.SetPosition(Vector3f(0, 14, 0));
    SyncPhysicsTransforms();
    EXPECT_EQ(body.GetActor()->getGlobalPose().p, physx::PxVec3(0, 14, 0));
}
