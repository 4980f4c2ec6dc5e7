// The controllers' hit collector: which hits it records (the controller's game object must
// receive "OnControllerColliderHit"), what a record holds, and the colliders' "ForceRecreateCollider".
#include "Modules/Physics/ControllerHitReport.h"
#include <gtest/gtest.h>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"

using physics_test::EnsureKit;

namespace
{
struct FakeController : physx::PxController
{
    explicit FakeController(Collider* user)
        : m_User(user)
    {
    }
    void* getUserData() const override { return m_User; }
    Collider* m_User;
};

class ControllerHitReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureKit();
        GetControllerHitReport().Clear();
    }
    void TearDown() override
    {
        GetControllerHitReport().Clear();
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
    }
    BoxCollider& Make(const char* name, bool receiver)
    {
        const char* components[4] = {"Transform", "BoxCollider", receiver ? "PhysicsMessageRecorder" : nullptr, nullptr};
        GameObject& made = CreateGameObjectWithComponents(name, components);
        m_Roots.push_back(&made);
        return *made.QueryComponent<BoxCollider>();
    }
    std::vector<GameObject*> m_Roots;
};
} // namespace

// A hit is recorded only for a controller whose game object receives the message; a shape hit
// names the shape's collider, a controller hit the other controller's, obstacles nothing.
TEST_F(ControllerHitReportTest, HitsOfControllersWithAReceiverAreRecorded)
{
    BoxCollider& mover = Make("Mover", true);
    BoxCollider& deaf = Make("Deaf", false);
    BoxCollider& wall = Make("Wall", false);
    BoxCollider* loose = static_cast<BoxCollider*>(Object::Produce(nullptr, &BoxCollider::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    FakeController moving(&mover), silent(&deaf), orphan(loose), other(&wall);
    ControllerHitReport& report = GetControllerHitReport();

    physx::PxControllerShapeHit shapeHit;
    shapeHit.shape = wall.GetShape();
    shapeHit.worldPos = physx::PxExtendedVec3{1.25, -2.5, 1e8 + 0.5};
    shapeHit.worldNormal = physx::PxVec3(0, 1, 0);
    shapeHit.dir = physx::PxVec3(0, -1, 0);
    shapeHit.length = 0.75f;
    for (physx::PxController* controller : std::initializer_list<physx::PxController*>{&silent, &orphan, nullptr, &moving})
    {
        shapeHit.controller = controller;
        report.onShapeHit(shapeHit);
    }
    physx::PxControllersHit controllerHit;
    controllerHit.controller = &moving;
    controllerHit.other = &other;
    report.onControllerHit(controllerHit);
    physx::PxControllerObstacleHit obstacle;
    obstacle.controller = &moving;
    report.onObstacleHit(obstacle);

    ASSERT_EQ(report.GetHits().size(), 2u);
    const ControllerHitRecord& first = report.GetHits()[0];
    EXPECT_EQ(first.collider, &wall);
    EXPECT_EQ(first.point, Vector3f(1.25f, -2.5f, float(1e8 + 0.5)));
    EXPECT_EQ(first.normal, Vector3f(0, 1, 0));
    EXPECT_EQ(first.moveDirection, Vector3f(0, -1, 0));
    EXPECT_EQ(first.moveLength, 0.75f);
    EXPECT_EQ(report.GetHits()[1].collider, &wall);
    DestroySingleObject(loose);
}

// "ForceRecreateCollider" makes a shape for an enabled collider of an active game object that has
// none, and leaves a disabled one without.
TEST_F(ControllerHitReportTest, ForceRecreateColliderMakesTheShapeAgain)
{
    BoxCollider& box = Make("Box", false);
    box.Cleanup();
    ASSERT_EQ(box.GetShape(), nullptr);
    MessageData none;
    box.GetGameObject()->SendMessage(kForceRecreateCollider, none);
    EXPECT_NE(box.GetShape(), nullptr);
    box.SetEnabled(false);
    box.GetGameObject()->SendMessage(kForceRecreateCollider, none);
    EXPECT_EQ(box.GetShape(), nullptr);
}
