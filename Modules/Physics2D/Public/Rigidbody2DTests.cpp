// The 2D rigid body component: its defaults and the repairs of stored values, the older stored
// forms, the body it makes and the properties that reach the body, the parent body and depth
// order, and the poses the manager writes back into its Transform after real steps.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Passed to Simulate, and also the divisor in the expected speeds of MovePosition and
// MoveRotation, so it must equal the fixed step those moves assume. A move of 1 unit in one step
// is 1 / 0.02 = 50 units per second.
constexpr float kStep = 0.02f;

// Each test gets its own manager, registered as the global 2D physics interface for as long as the
// test runs. Bodies reach the manager's default scene through that interface, so objects may be
// made only between SetUp and TearDown.
class Rigidbody2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetIPhysics2D(&m_Manager);
        m_Manager.Initialize();
        // A round gravity keeps the hand-computed values short: the first step of 0.02 gives a
        // speed of -0.2 and a drop of 0.004.
        m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
    }
    void TearDown() override
    {
        // Objects go while the manager and its scene still exist, so components can take their
        // engine bodies out of a live world. The interface is cleared last because m_Manager dies
        // with the fixture and the global pointer would dangle.
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        m_Manager.Cleanup();
        SetIPhysics2D(nullptr);
    }

    // An active game object with a Transform.
    GameObject& MakeObject(const char* name)
    {
        // The list of component names ends with a null pointer, here and in the other calls that
        // add components.
        const char* names[] = {"Transform", nullptr};
        GameObject& object = CreateGameObjectWithComponents(name, names);
        // Inserting at the front keeps the list newest first. The tests make a parent before its
        // children, so TearDown destroys a child before the object it hangs under.
        m_Objects.insert(m_Objects.begin(), &object);
        return object;
    }

    // An active game object at the position (under the parent) given a body there.
    Rigidbody2D& MakeBody(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D* parent = nullptr)
    {
        GameObject& object = MakeObject("Body");
        if (parent != nullptr)
            object.QueryTransform()->SetParent(parent->GetGameObject()->QueryTransform());
        // The position is in world space, so it is set after the parent: a child made at (2, 10)
        // under a body at (0, 10) stands at x = 2 and y = 10.
        object.QueryTransform()->SetPosition(position);
        const char* names[] = {"Rigidbody2D", nullptr};
        // The component comes last, so the engine body is created at the final pose and finds its
        // parent body and depth with the hierarchy already in place.
        AddComponents(object, names);
        return *object.QueryComponent<Rigidbody2D>();
    }

    // A unit circle on the body, so the scene steps.
    void AddShape(Rigidbody2D& body)
    {
        // The shape goes straight onto the engine body without a Collider2D, so no collider
        // component or material takes part. The rigid body must have its engine body and scene
        // already, since both are dereferenced here.
        b2CircleShape circle;
        circle.m_Centre = b2Vector(0.0f, 0.0f);
        circle.m_Radius = 0.5f;
        b2_test::Attach(*body.GetScene()->GetWorld(), *body.GetBody(), circle);
    }

    // Looked up again on every call, because Cleanup destroys the scene and Initialize makes one
    // anew; a reference kept across them would dangle.
    PhysicsScene2D& DefaultScene() { return *m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene()); }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    // Plain pointers, newest first. TearDown destroys whatever is listed, so a test that destroys
    // one of these objects itself must also take it out of the list.
    std::vector<GameObject*> m_Objects;
};

// A stored body of an earlier version with the old field it had.
struct OlderBody
{
    // The stored data carries the component's type name, so it is read back as a Rigidbody2D
    // although this struct wrote it.
    static constexpr const char* kSerializedTypeName = "Rigidbody2D";
    int32_t version;
    const char* oldName;
    bool oldValue;

    // Only the one old field is written. Every current field is therefore absent from the data,
    // and the component must keep the value it had before the read.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This is the number that the component's IsVersionAtMost tests look at when they decide
        // whether an old field is still read.
        transfer.SetVersion(version);
        transfer.Transfer(oldValue, oldName);
        transfer.Align();
    }
};

TEST_F(Rigidbody2DTest, ANewBodyIsDynamicSimulatedAndAwakeWithTheDefaults)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Rigidbody2D::kDynamic, rigidbody.m_BodyType);
    EXPECT_TRUE(rigidbody.m_Simulated);
    EXPECT_EQ(1.0f, rigidbody.m_Mass);
    EXPECT_EQ(0.05f, rigidbody.m_AngularDrag);
    EXPECT_EQ(1.0f, rigidbody.m_GravityScale);
    EXPECT_EQ(Rigidbody2D::kStartAwake, rigidbody.m_SleepingMode);

    const b2RigidBody* body = rigidbody.GetBody();
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(b2RigidBody::kDynamic, body->m_Type);
    EXPECT_TRUE(body->IsAwake());
    // No shape is attached at this point, so the mass of 1 comes from the component's property and
    // not from any shape.
    EXPECT_EQ(1.0f, body->m_Mass);
    EXPECT_EQ(0.05f, body->m_AngularDamping);
    EXPECT_EQ(1.0f, body->m_Pose.p.x);
    EXPECT_EQ(2.0f, body->m_Pose.p.y);
    // The engine body points back at its component, which is how code that starts from the world
    // finds the component again.
    EXPECT_EQ(&rigidbody, body->m_UserData);
    EXPECT_EQ(&DefaultScene(), rigidbody.GetScene());
    EXPECT_FALSE(DefaultScene().IsEmpty());

    // Deactivation takes the body away.
    rigidbody.GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, rigidbody.GetBody());
    EXPECT_TRUE(DefaultScene().IsEmpty());
    // The depth bucket must lose the entry together with the body, or a later write-back would
    // come upon a component that has no engine body.
    EXPECT_TRUE(DefaultScene().GetDepthBucket(0).empty());
}

TEST_F(Rigidbody2DTest, StoredValuesOutOfRangeAreRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The inputs come first, then the expected results in the same order. One drag value serves
    // both the linear and the angular drag, which share their limits.
    struct Case
    {
        const char* what;
        float mass, drag, gravityScale;
        int32_t interpolate, sleeping, detection, bodyType;
        float expectMass, expectDrag, expectGravityScale;
        int32_t expectInterpolate, expectSleeping, expectDetection, expectBodyType;
    };
    // Numbers are clamped to the nearer limit: mass to 0.0001 to 1000000, drag to 0 to 1000000,
    // gravity scale to plus or minus 1000000. Modes are not clamped but fall back to their
    // defaults, so a sleeping mode of 3 becomes 1, not 2. A NaN compares false with everything, so
    // its result depends on how the clamp is written; the last row pins it to the lower limit.
    const Case cases[] = {
        {"in range", 2.0f, 0.5f, -3.0f, 2, 2, 1, 3, 2.0f, 0.5f, -3.0f, 2, 2, 1, 3},
        {"too large", 2e7f, 2e7f, 2e7f, 3, 3, 2, 4, 1000000.0f, 1000000.0f, 1000000.0f, 0, 1, 0, 0},
        {"too small", 0.0f, -1.0f, -2e7f, -1, -1, -1, -1, 0.0001f, 0.0f, -1000000.0f, 0, 1, 0, 0},
        {"not numbers", nan, nan, nan, 0, 1, 0, 0, 0.0001f, 0.0f, -1000000.0f, 0, 1, 0, 0},
    };
    Rigidbody2D& rigidbody = MakeBody();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rigidbody.m_Mass = c.mass;
        rigidbody.m_LinearDrag = c.drag;
        rigidbody.m_AngularDrag = c.drag;
        rigidbody.m_GravityScale = c.gravityScale;
        rigidbody.m_Interpolate = c.interpolate;
        rigidbody.m_SleepingMode = c.sleeping;
        rigidbody.m_CollisionDetection = c.detection;
        rigidbody.m_BodyType = c.bodyType;
        rigidbody.CheckConsistency();
        // Exact comparison works for the NaN row too, because the expected side is a finite limit;
        // a NaN left in the field would equal nothing and fail.
        EXPECT_EQ(c.expectMass, rigidbody.m_Mass);
        EXPECT_EQ(c.expectDrag, rigidbody.m_LinearDrag);
        EXPECT_EQ(c.expectDrag, rigidbody.m_AngularDrag);
        EXPECT_EQ(c.expectGravityScale, rigidbody.m_GravityScale);
        EXPECT_EQ(c.expectInterpolate, rigidbody.m_Interpolate);
        EXPECT_EQ(c.expectSleeping, rigidbody.m_SleepingMode);
        EXPECT_EQ(c.expectDetection, rigidbody.m_CollisionDetection);
        EXPECT_EQ(c.expectBodyType, rigidbody.m_BodyType);
    }
    // Body type 3 makes a static engine body.
    rigidbody.SetBodyType(3);
    EXPECT_EQ(b2RigidBody::kStatic, rigidbody.GetBody()->m_Type);
    EXPECT_EQ(b2RigidBody::kStatic, EngineBodyType(2));
    EXPECT_EQ(b2RigidBody::kKinematic, EngineBodyType(1));
    EXPECT_EQ(b2RigidBody::kDynamic, EngineBodyType(0));
}

TEST_F(Rigidbody2DTest, OlderStoredFormsMapTheirOldFields)
{
    constexpr int32_t kX = Rigidbody2D::kFreezePositionX;
    constexpr int32_t kRotation = Rigidbody2D::kFreezeRotation;
    // The constraints are given per row because m_FixedAngle changes a single bit and must leave
    // the others alone, while m_IsKinematic replaces the whole body type.
    struct Case
    {
        int32_t version;
        const char* oldName;
        bool oldValue;
        int32_t constraints; // before the read
        int32_t expectBodyType;
        int32_t expectConstraints;
    };
    // With kX = 1 and kRotation = 4, a true m_FixedAngle turns 1 into 5, and a false one turns 5
    // back into 1. Version 2 is past the limit of 1 for that field, so the constraints stay 1.
    // Version 1 data also passes the body type check, but it holds no m_IsKinematic, so
    // LastFieldWasRead is false and the body type stays static.
    const Case cases[] = {
        {3, "m_IsKinematic", true, 0, Rigidbody2D::kKinematic, 0},
        {3, "m_IsKinematic", false, 0, Rigidbody2D::kDynamic, 0},
        // The current version no longer reads it; absent fields keep their values.
        {4, "m_IsKinematic", true, 0, Rigidbody2D::kStatic, 0},
        {1, "m_FixedAngle", true, kX, Rigidbody2D::kStatic, kX | kRotation},
        {1, "m_FixedAngle", false, kX | kRotation, Rigidbody2D::kStatic, kX},
        {2, "m_FixedAngle", true, kX, Rigidbody2D::kStatic, kX},
    };
    Rigidbody2D& rigidbody = MakeBody();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.oldName) + " " + std::to_string(c.version));
        // Neither value of m_IsKinematic maps to static, so starting from static tells an
        // untouched body type apart from one the read has set.
        rigidbody.m_BodyType = Rigidbody2D::kStatic;
        rigidbody.m_Constraints = c.constraints;
        OlderBody old{c.version, c.oldName, c.oldValue};
        serialize_test::ReadObjectTolerantly(serialize_test::Store(old), rigidbody);
        EXPECT_EQ(c.expectBodyType, rigidbody.m_BodyType);
        EXPECT_EQ(c.expectConstraints, rigidbody.m_Constraints);
    }
}

TEST_F(Rigidbody2DTest, GravityScaleWakesTheBodyOnlyWhenItChangesToANonZeroValue)
{
    Rigidbody2D& rigidbody = MakeBody();
    b2RigidBody* body = rigidbody.GetBody();
    struct Case
    {
        float scale;
        bool wakes;
    };
    // The rows run in order, each starting from the scale the row before left. 1 to 1 is no
    // change, 1 to 1.0000005 is too small to count, 1.0000005 to 0 is a change but to zero, and 0
    // to 2 wakes the body. The new value is stored in all four.
    const Case cases[] = {{1.0f, false}, {1.0000005f, false}, {0.0f, false}, {2.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // The flag is cleared by hand so that a body found awake afterwards was woken by the
        // setter. The cast is needed because ~ promotes the flag to int.
        body->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
        rigidbody.SetGravityScale(c.scale);
        EXPECT_EQ(c.scale, rigidbody.m_GravityScale);
        EXPECT_EQ(c.wakes, body->IsAwake());
        EXPECT_TRUE(rigidbody.IsSleeping() != c.wakes);
    }
}

TEST_F(Rigidbody2DTest, ABodyUnderAnotherHasItAsParentAndAStaticOneHasNone)
{
    Rigidbody2D& parent = MakeBody();
    GameObject& middle = MakeObject("Middle");
    middle.QueryTransform()->SetParent(parent.GetGameObject()->QueryTransform());
    GameObject& leaf = MakeObject("Leaf");
    leaf.QueryTransform()->SetParent(middle.QueryTransform());
    const char* names[] = {"Rigidbody2D", nullptr};
    AddComponents(leaf, names);
    Rigidbody2D& child = *leaf.QueryComponent<Rigidbody2D>();

    EXPECT_EQ(&parent, child.GetParentBody());
    EXPECT_EQ(nullptr, parent.GetParentBody());
    // Depth counts Transform levels, not bodies: the object in the middle has no body and still
    // counts, so the leaf is at 2.
    EXPECT_EQ(2, child.GetDepthBucket());
    EXPECT_EQ(&child, FindRigidbody2DInParents(leaf, nullptr));
    // The search begins at the object itself, so its own body must be excluded to reach the one
    // above. A body looking for its parent depends on this, or it would find itself.
    EXPECT_EQ(&parent, FindRigidbody2DInParents(leaf, &child));

    child.SetBodyType(Rigidbody2D::kStatic);
    EXPECT_EQ(nullptr, child.GetParentBody());
    // Leaving the static type has to search the hierarchy again, because the parent link was
    // dropped when the body became static.
    child.SetBodyType(Rigidbody2D::kKinematic);
    EXPECT_EQ(&parent, child.GetParentBody());

    // Without the parent's body the child looks again, past it.
    parent.GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, parent.GetBody());
}

TEST_F(Rigidbody2DTest, ABodyDeeperThanTheLastBucketSharesItAndIsWrittenBackAfterShallowerOnes)
{
    Rigidbody2D& root = MakeBody(Vector3f(0.0f, 10.0f, 0.0f));
    GameObject* above = root.GetGameObject();
    // The root is at depth 0 and the links take depths 1 to 99, which puts the deep object at 100,
    // well past the last bucket.
    for (int32_t i = 0; i < 99; ++i)
    {
        GameObject& link = MakeObject("Link");
        link.QueryTransform()->SetParent(above->QueryTransform());
        above = &link;
    }
    GameObject& deep = MakeObject("Deep");
    deep.QueryTransform()->SetParent(above->QueryTransform());
    const char* names[] = {"Rigidbody2D", nullptr};
    AddComponents(deep, names);
    Rigidbody2D& deepBody = *deep.QueryComponent<Rigidbody2D>();
    EXPECT_EQ(PhysicsScene2D::kDepthBucketCount - 1, deepBody.GetDepthBucket());
    ASSERT_EQ(1u, DefaultScene().GetDepthBucket(100).size());
    // The bucket lookup clamps its index: 100 and 63 both reach the last bucket, and -1 reaches
    // the first.
    EXPECT_EQ(&deepBody, DefaultScene().GetDepthBucket(63)[0]);
    EXPECT_EQ(&root, DefaultScene().GetDepthBucket(-1)[0]);

    // Both fall; the deep body's own pose wins over the move its ancestor's write-back gave it.
    AddShape(root);
    AddShape(deepBody);
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    // The root is written first and its move carries all Transforms below it; the deep body is
    // written later and puts its own pose back. The comparison has a tolerance because the world
    // position is worked out through 100 parents.
    EXPECT_NEAR(deepBody.GetBody()->m_Pose.p.y, deep.QueryTransform()->GetPosition().y, 1e-5f);
    EXPECT_FLOAT_EQ(root.GetBody()->m_Pose.p.y, root.GetGameObject()->QueryTransform()->GetPosition().y);
}

TEST_F(Rigidbody2DTest, AFallingBodyIsWrittenBackAtTheHandComputedHeightsKeepingItsTilt)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(0.0f, 10.0f, 5.0f));
    Transform& transform = *rigidbody.GetGameObject()->QueryTransform();
    // A tilt about x, which the 2D body knows nothing of.
    const float half = 0.25f;
    // A quaternion takes half the angle, so 0.25 here is a tilt of 0.5 radians, the value expected
    // at the end.
    transform.SetRotation(Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half)));
    rigidbody.GetBody()->m_AngularDamping = 0.0f;
    rigidbody.GetBody()->m_AngularVelocity = 1.0f;
    // The drag is cleared on the component as well as on the engine body, because the component's
    // value is the one that gets put back on the body.
    rigidbody.m_AngularDrag = 0.0f;
    AddShape(rigidbody);

    // Semi-implicit Euler: v += g dt, then y += v dt.
    float velocity = 0.0f;
    float height = 10.0f;
    // The order matters, since the new velocity moves the body: speeds of -0.2, -0.4 and -0.6 give
    // heights of 9.996, 9.988 and 9.976. Moving first would leave the height at 10 after the first
    // step.
    for (int32_t step = 0; step < 3; ++step)
    {
        ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
        velocity += -10.0f * kStep;
        height += velocity * kStep;
        EXPECT_NEAR(height, transform.GetPosition().y, 1e-5f) << step;
    }
    EXPECT_EQ(5.0f, transform.GetPosition().z);
    const Quaternionf rotation = transform.GetRotation();
    // The angle about z is the body's, the tilt about x is kept.
    EXPECT_NEAR(rigidbody.GetBody()->m_Sweep.m_Angle, AngleAboutZ(rotation), 1e-5f);
    // This angle about x does not depend on a later turn about z. For a tilt of half angle h the
    // two arguments reduce to sin(2h) and cos(2h), so h = 0.25 gives 0.5 whatever the body has
    // turned.
    const float tiltX =
        std::atan2(2.0f * (rotation.w * rotation.x + rotation.y * rotation.z), 1.0f - 2.0f * (rotation.x * rotation.x + rotation.y * rotation.y));
    EXPECT_NEAR(0.5f, tiltX, 1e-4f);
}

TEST_F(Rigidbody2DTest, AKinematicChildOfAnAwakeParentFollowsItsTransform)
{
    Rigidbody2D& parent = MakeBody(Vector3f(0.0f, 10.0f, 0.0f));
    AddShape(parent);
    Rigidbody2D& child = MakeBody(Vector3f(2.0f, 10.0f, 0.0f), &parent);
    child.SetBodyType(Rigidbody2D::kKinematic);
    ASSERT_EQ(&parent, child.GetParentBody());

    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    // The parent fell and carried the child's Transform; the child's body took that pose.
    const Vector3f carried = child.GetGameObject()->QueryTransform()->GetPosition();
    EXPECT_LT(carried.y, 10.0f);
    EXPECT_FLOAT_EQ(carried.y, child.GetBody()->m_Pose.p.y);
    EXPECT_FLOAT_EQ(2.0f, child.GetBody()->m_Pose.p.x);

    // Once the parent sleeps, the child's body is written to its Transform instead.
    parent.GetBody()->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    // Only the engine body is moved and the Transform is left alone, so an x of -4 can reach the
    // Transform only through the write-back.
    child.GetBody()->SetPose(b2Vector(-4.0f, 1.0f), 0.0f);
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    EXPECT_FLOAT_EQ(-4.0f, child.GetGameObject()->QueryTransform()->GetPosition().x);
}

TEST_F(Rigidbody2DTest, ANonFinitePoseIsResetToTheOriginBeforeItIsWrittenBack)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(3.0f, 3.0f, 0.0f));
    AddShape(rigidbody);
    // The body was made at x = 3, so the 0 expected below shows that the pose was reset and not
    // that the old Transform was merely kept.
    rigidbody.GetBody()->SetPose(b2Vector(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
    rigidbody.GetBody()->m_LinearVelocity = b2Vector(0.0f, 0.0f);
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    const Vector3f position = rigidbody.GetGameObject()->QueryTransform()->GetPosition();
    EXPECT_TRUE(std::isfinite(position.x));
    EXPECT_TRUE(std::isfinite(position.y));
    EXPECT_EQ(0.0f, position.x);
}

TEST_F(Rigidbody2DTest, DestroyingTheSceneLeavesItsBodiesWithoutBody)
{
    Rigidbody2D& rigidbody = MakeBody();
    m_Manager.Cleanup();
    EXPECT_EQ(nullptr, rigidbody.GetBody());
    EXPECT_EQ(nullptr, rigidbody.GetScene());
    // TearDown destroys the objects and calls Cleanup again, so the manager is brought back to the
    // state it expects.
    m_Manager.Initialize();
}
}

namespace
{
TEST_F(Rigidbody2DTest, AMovedTransformTeleportsItsBodyBeforeTheStep)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(0.0f, 10.0f, 0.0f));
    AddShape(rigidbody);
    Transform& transform = *rigidbody.GetGameObject()->QueryTransform();
    transform.SetPosition(Vector3f(7.0f, 3.0f, 0.0f));
    // A step of 0 moves nothing, so the body is where its Transform was put.
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), 0.0f));
    EXPECT_EQ(7.0f, rigidbody.GetBody()->m_Pose.p.x);
    EXPECT_EQ(3.0f, rigidbody.GetBody()->m_Pose.p.y);
    // A negative step still reads the Transforms first.
    transform.SetPosition(Vector3f(-2.0f, 1.0f, 0.0f));
    {
        // The refused step reports to the console; the capture keeps that out of the test's
        // output.
        TestConsoleCapture quiet;
        EXPECT_FALSE(m_Manager.Simulate(&DefaultScene(), -kStep));
    }
    EXPECT_EQ(-2.0f, rigidbody.GetBody()->m_Pose.p.x);
    // The manager's own write-back does not come back as a change.
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    const b2Vector fallen = rigidbody.GetBody()->m_Pose.p;
    const b2Vector velocity = rigidbody.GetBody()->m_LinearVelocity;
    m_Manager.SyncTransforms();
    EXPECT_EQ(fallen.y, rigidbody.GetBody()->m_Pose.p.y);
    EXPECT_EQ(velocity.y, rigidbody.GetBody()->m_LinearVelocity.y);
}

TEST_F(Rigidbody2DTest, AnInterpolatedBodyIgnoresTransformMovesWithinTheTolerance)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(0.0f, 10.0f, 0.0f));
    AddShape(rigidbody);
    // The field is set directly. The next simulation picks it up and records a previous pose,
    // which the assertion on m_PreviousPoseValid confirms before the moves begin.
    rigidbody.m_Interpolate = 1;
    Transform& transform = *rigidbody.GetGameObject()->QueryTransform();
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    ASSERT_TRUE(rigidbody.GetMotionState().m_PreviousPoseValid);
    const b2Vector before = rigidbody.GetBody()->m_Pose.p;

    struct Case
    {
        float dx;
        bool teleports;
    };
    // The two offsets lie on either side of the tolerance, and they add up: the first nudge stays
    // in the Transform although the body ignores it, so the second row ends at 0.50005 from the
    // start.
    const Case cases[] = {{0.00005f, false}, {0.5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dx);
        const Vector3f at = transform.GetPosition();
        transform.SetPosition(Vector3f(at.x + c.dx, at.y, at.z));
        m_Manager.SyncTransforms();
        if (c.teleports)
        {
            EXPECT_FLOAT_EQ(before.x + 0.5f + 0.00005f, rigidbody.GetBody()->m_Pose.p.x);
            // After a teleport the previous pose belongs to the old place. It is dropped so that
            // interpolation does not sweep the object across the gap.
            EXPECT_FALSE(rigidbody.GetMotionState().m_PreviousPoseValid);
        }
        else
        {
            EXPECT_EQ(before.x, rigidbody.GetBody()->m_Pose.p.x);
            EXPECT_TRUE(rigidbody.GetMotionState().m_PreviousPoseValid);
        }
    }
}

TEST_F(Rigidbody2DTest, InterpolationStaysBetweenTheLastTwoPosesWhateverTheClocksSay)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(0.0f, 10.0f, 0.0f));
    AddShape(rigidbody);
    rigidbody.m_Interpolate = 1;
    Transform& transform = *rigidbody.GetGameObject()->QueryTransform();
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    // Two steps give two different poses to blend: the previous one at 9.996 and the written one
    // at 9.988.
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    const float previous = rigidbody.GetMotionState().m_PreviousPose.position.y;
    const float written = rigidbody.GetMotionState().m_WrittenPose.position.y;
    ASSERT_LT(written, previous);

    // Without a time manager the clock stands at 0: the last simulation's time sets the factor.
    struct Case
    {
        double lastSimulation;
        float expectY;
    };
    // The factor is the time since the last simulation over the step, kept within 0 and 1. A last
    // time of -0.01 gives 0.01 / 0.02 = 0.5 and a height of 9.992; -100 is held at 1, and 100,
    // which lies in the future, at 0.
    const Case cases[] = {{0.0, previous}, {-0.01, 0.5f * (previous + written)}, {-100.0, written}, {100.0, previous}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lastSimulation);
        DefaultScene().m_LastSimulateTime = c.lastSimulation;
        m_Manager.InterpolatePoses();
        EXPECT_NEAR(c.expectY, transform.GetPosition().y, 1e-5f);
        // The interpolated pose in the Transform does not move the body.
        EXPECT_EQ(written, rigidbody.GetBody()->m_Pose.p.y);
    }

    // Extrapolation goes on by the velocity without bound.
    rigidbody.m_Interpolate = 2;
    DefaultScene().m_LastSimulateTime = -100.0;
    m_Manager.InterpolatePoses();
    // From 9.988 at a speed of -0.4, 100 seconds lead to about -30.012. The tolerance is wider
    // because any rounding in the velocity is multiplied by 100.
    EXPECT_NEAR(written + 100.0f * rigidbody.GetBody()->m_LinearVelocity.y, transform.GetPosition().y, 1e-2f);
}
}

namespace
{
TEST_F(Rigidbody2DTest, AReparentedBodyFindsItsParentBodyAndDepthAgain)
{
    Rigidbody2D& parent = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& child = MakeBody(Vector3f(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(nullptr, child.GetParentBody());
    ASSERT_EQ(0, child.GetDepthBucket());

    child.GetGameObject()->QueryTransform()->SetParent(parent.GetGameObject()->QueryTransform());
    // Nothing is simulated or synced in between, so the new parent body and depth must be found
    // during SetParent itself.
    EXPECT_EQ(&parent, child.GetParentBody());
    EXPECT_EQ(1, child.GetDepthBucket());
    ASSERT_EQ(1u, DefaultScene().GetDepthBucket(1).size());

    child.GetGameObject()->QueryTransform()->SetParent(nullptr);
    EXPECT_EQ(nullptr, child.GetParentBody());
    EXPECT_EQ(0, child.GetDepthBucket());
    // Still tracked after the move: a moved Transform reaches the body.
    child.GetGameObject()->QueryTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    m_Manager.SyncTransforms();
    EXPECT_EQ(5.0f, child.GetBody()->m_Pose.p.x);
}
}

namespace
{
// Degrees in one radian: multiply to get degrees, divide to get radians. The component's interface
// takes degrees, the engine body radians.
constexpr float kDegrees = 57.29578f;

// A body without gravity, drag or sleep, with a shape so its scene steps.
Rigidbody2D& FreeBody(Rigidbody2D& rigidbody)
{
    // Writing the component's field does not reach the engine body, so both are set. The
    // component's drag matters too, because the end of a move puts it back on the body.
    rigidbody.m_GravityScale = 0.0f;
    rigidbody.GetBody()->m_GravityScale = 0.0f;
    rigidbody.m_LinearDrag = 0.0f;
    rigidbody.m_AngularDrag = 0.0f;
    rigidbody.GetBody()->m_LinearDamping = 0.0f;
    rigidbody.GetBody()->m_AngularDamping = 0.0f;
    return rigidbody;
}

TEST_F(Rigidbody2DTest, MoveRotationTakesTheShortestTurnAndAFrozenRotationIgnoresIt)
{
    Rigidbody2D& rigidbody = FreeBody(MakeBody());
    AddShape(rigidbody);
    b2RigidBody& body = *rigidbody.GetBody();
    body.SetPose(body.m_Pose.p, 170.0f / kDegrees);
    rigidbody.MoveRotation(-170.0f);
    // From 170 to -170 is -340 degrees the long way, so the move turns by +20, about 17.45 radians
    // per second over one step.
    EXPECT_NEAR(20.0f / kDegrees / kStep, body.m_AngularVelocity, 1e-3f);
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    // The angle runs on past 180 instead of wrapping, so the target of -170 is read back as 190.
    EXPECT_NEAR(190.0f, rigidbody.GetRotation(), 1e-3f);
    // The move's velocity ends with the step.
    EXPECT_EQ(0.0f, body.m_AngularVelocity);

    rigidbody.SetConstraints(Rigidbody2D::kFreezeRotation);
    rigidbody.MoveRotation(0.0f);
    EXPECT_EQ(0.0f, body.m_AngularVelocity);
    EXPECT_EQ(0.0f, body.m_AngularDamping);
    // A frozen rotation still marks the move as pending, although no angular velocity is given.
    EXPECT_TRUE(rigidbody.GetMotionState().m_AngularMovePending);
}

TEST_F(Rigidbody2DTest, TwoMovesBeforeAStepEndAtTheSecondTargetAndThenResumeThePriorVelocity)
{
    Rigidbody2D& rigidbody = FreeBody(MakeBody());
    AddShape(rigidbody);
    b2RigidBody& body = *rigidbody.GetBody();
    body.m_LinearVelocity = b2Vector(1.0f, 0.0f);
    // The engine body's damping is still 0 from FreeBody, so the 0.5 seen after the step can only
    // have been taken from the component.
    rigidbody.m_LinearDrag = 0.5f;
    rigidbody.MovePosition(Vector2f(3.0f, 0.0f));
    // The first move has already replaced the velocity with 150 along x. This one must keep the
    // saved (1, 0) rather than save that 150, and aims afresh from the current position: 2 / 0.02
    // = 100 along x and 1 / 0.02 = 50 along y.
    rigidbody.MovePosition(Vector2f(2.0f, 1.0f));
    // Damping is off while the move is pending, because it would slow the body and leave it short
    // of the target.
    EXPECT_EQ(0.0f, body.m_LinearDamping);
    // The velocity a script reads is the saved one.
    EXPECT_EQ(1.0f, rigidbody.GetVelocity().x);
    EXPECT_EQ(0.0f, rigidbody.GetVelocity().y);
    EXPECT_NEAR(50.0f, body.m_LinearVelocity.y, 1e-3f);

    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    EXPECT_NEAR(2.0f, rigidbody.GetPosition().x, 1e-4f);
    EXPECT_NEAR(1.0f, rigidbody.GetPosition().y, 1e-4f);
    EXPECT_EQ(1.0f, body.m_LinearVelocity.x);
    EXPECT_EQ(0.0f, body.m_LinearVelocity.y);
    EXPECT_EQ(0.5f, body.m_LinearDamping);
    EXPECT_FALSE(rigidbody.GetMotionState().m_LinearMovePending);
    ASSERT_TRUE(m_Manager.Simulate(&DefaultScene(), kStep));
    // The velocity of 1 is back, so the body drifts on by roughly 0.02 in this step.
    EXPECT_GT(rigidbody.GetPosition().x, 2.0f);
}

TEST_F(Rigidbody2DTest, AStaticBodyRefusesMovesWithAWarning)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(1.0f, 1.0f, 0.0f));
    rigidbody.SetBodyType(Rigidbody2D::kStatic);
    TestConsoleCapture console;
    rigidbody.MovePosition(Vector2f(5.0f, 5.0f));
    rigidbody.MoveRotation(45.0f);
    EXPECT_NE(std::string::npos, console.GetText().find("Cannot use 'MovePosition' on a static body."));
    EXPECT_NE(std::string::npos, console.GetText().find("Cannot use 'MoveRotation' on a static body."));
    // A refused move must leave nothing pending, or the next step would end a move that had not
    // begun and restore a velocity that had not been saved.
    EXPECT_FALSE(rigidbody.GetMotionState().m_LinearMovePending);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), rigidbody.GetVelocity());
}

TEST_F(Rigidbody2DTest, PositionAndRotationComeFromTheBodyOrWithoutOneFromTheTransform)
{
    Rigidbody2D& rigidbody = MakeBody(Vector3f(1.0f, 2.0f, 0.0f));
    Transform& transform = *rigidbody.GetGameObject()->QueryTransform();
    rigidbody.GetBody()->SetPose(rigidbody.GetBody()->m_Pose.p, 90.0f / kDegrees);
    EXPECT_NEAR(90.0f, rigidbody.GetRotation(), 1e-4f);
    rigidbody.SetPosition(Vector2f(3.0f, 2e7f));
    EXPECT_EQ(3.0f, rigidbody.GetPosition().x);
    // Positions are limited to 1000000 per axis, so 2e7 is cut down while the x of 3 passes
    // unchanged.
    EXPECT_EQ(1000000.0f, rigidbody.GetPosition().y);

    rigidbody.GetGameObject()->Deactivate(0);
    ASSERT_EQ(nullptr, rigidbody.GetBody());
    const float half = 0.5f * 30.0f / kDegrees;
    transform.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    EXPECT_NEAR(30.0f, rigidbody.GetRotation(), 1e-4f);
    // No simulation ran after SetPosition, so the 3 was not written back, and without the engine
    // body the Transform's original 1 shows again.
    EXPECT_EQ(1.0f, rigidbody.GetPosition().x);
    // Without a body moves and positions are ignored.
    rigidbody.MovePosition(Vector2f(9.0f, 9.0f));
    rigidbody.SetPosition(Vector2f(9.0f, 9.0f));
    EXPECT_EQ(1.0f, rigidbody.GetPosition().x);
}

TEST_F(Rigidbody2DTest, RootMotionKeepsTheBodysOwnLocalYVelocityByTheGravityWeight)
{
    const struct
    {
        float gravityWeight;
        float expectY;
        float expectForceY;
    } cases[] = {
        // Weight 1: the body's own y velocity, no force. Weight 0: the animation's, and a force
        // cancelling the settings' gravity.
        {1.0f, -3.0f, 0.0f},
        {0.0f, 0.0f, 10.0f},
    };
    Physics2DSettings* settings =
        static_cast<Physics2DSettings*>(Object::Produce(nullptr, &Physics2DSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    settings->Reset();
    settings->m_Gravity = Vector2f(0.0f, -10.0f);
    // ApplyRootMotion takes the gravity to cancel from this global settings slot, not from the
    // gravity given to the manager in SetUp.
    SetManagerPtrInTable(kPhysics2DSettingsSlot, settings);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.gravityWeight);
        // A new body for each row, because force adds up on the engine body and no step runs here
        // to use it. The motion data is new as well, since the handled mark would make the second
        // row do nothing.
        Rigidbody2D& rigidbody = MakeBody();
        rigidbody.GetBody()->m_LinearVelocity = b2Vector(5.0f, -3.0f);
        RootMotionData data;
        data.deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
        data.gravityWeight = row.gravityWeight;
        rigidbody.ApplyRootMotion(data);
        EXPECT_EQ(1, data.handled);
        // The x velocity of 5 is replaced by the animation's, which is 0 for a zero delta; the
        // gravity weight affects only y.
        EXPECT_EQ(0.0f, rigidbody.GetBody()->m_LinearVelocity.x);
        EXPECT_NEAR(row.expectY, rigidbody.GetBody()->m_LinearVelocity.y, 1e-5f);
        EXPECT_EQ(row.expectForceY, rigidbody.GetBody()->m_Force.y);
        // Applied once only.
        rigidbody.GetBody()->m_LinearVelocity = b2Vector(7.0f, 7.0f);
        rigidbody.ApplyRootMotion(data);
        EXPECT_EQ(7.0f, rigidbody.GetBody()->m_LinearVelocity.x);
    }

    Rigidbody2D& kinematic = MakeBody(Vector3f(1.0f, 1.0f, 0.0f));
    kinematic.SetBodyType(Rigidbody2D::kKinematic);
    RootMotionData move;
    move.deltaPosition = Vector3f(2.0f, 3.0f, 0.0f);
    const float half = 0.5f * 90.0f / kDegrees;
    move.deltaRotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
    kinematic.ApplyRootMotion(move);
    // A kinematic body is placed at its pose plus the delta: (1, 1) plus (2, 3) is (3, 4), with no
    // velocity left behind.
    EXPECT_NEAR(3.0f, kinematic.GetBody()->m_Pose.p.x, 1e-6f);
    EXPECT_NEAR(4.0f, kinematic.GetBody()->m_Pose.p.y, 1e-6f);
    EXPECT_NEAR(90.0f, kinematic.GetRotation(), 1e-4f);
    EXPECT_EQ(0.0f, kinematic.GetBody()->m_LinearVelocity.x);
    // The slot is emptied before the settings are destroyed, so that no later lookup finds a dead
    // object. The checks above are EXPECT and not ASSERT, so a failed one still gets here.
    SetManagerPtrInTable(kPhysics2DSettingsSlot, nullptr);
    DestroySingleObject(settings);
}
}

namespace
{
TEST_F(Rigidbody2DTest, TheObjectsRootMotionAndLayerChangeMessagesReachTheBody)
{
    // The handlers must be registered before the messages are sent, or neither of them would reach
    // the body.
    physics2d_test::EnsureMessages();
    Rigidbody2D& rigidbody = MakeBody(Vector3f(1.0f, 1.0f, 0.0f));
    rigidbody.SetBodyType(Rigidbody2D::kKinematic);
    GameObject& object = *rigidbody.GetGameObject();
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.5f, 0.0f, 0.0f);
    // The message carries a pointer to motion, so the handled mark is written into this very
    // struct, which has to outlive the send.
    MessageData data(kOnAnimatorMoveBuiltin.parameterType, &motion);
    object.SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(1, motion.handled);
    EXPECT_NEAR(1.5f, rigidbody.GetBody()->m_Pose.p.x, 1e-6f);

    // Put to sleep by hand first, so that being awake afterwards is the work of the layer change.
    rigidbody.GetBody()->m_Flags &= uint16_t(~b2RigidBody::kAwakeFlag);
    object.SetLayer(3);
    EXPECT_TRUE(rigidbody.GetBody()->IsAwake());
}
}
