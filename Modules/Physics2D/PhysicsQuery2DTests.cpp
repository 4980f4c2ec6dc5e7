// 2D ray casts and the 3D ray's intersection with 2D colliders over test colliders in a real
// world: starting inside, one hit per collider, infinite distances, the depth and normal-angle
// filters, zero-length rays, triggers and the settings, exact hit points, and the 3D ray's depth
// order, parallel rays and crossings outside the shapes.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Builds colliders in the default scene of a real manager. No settings are installed at the start,
// and a query that finds none treats both of its switches as on, so a test that depends on a
// switch calls InstallSettings first.
class PhysicsQuery2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetIPhysics2D(&m_Manager);
        m_Manager.Initialize();
    }
    void TearDown() override
    {
        // By ID: a reparented object goes with its new parent.
        std::vector<InstanceID> ids;
        // All IDs are read while every object is still alive; once destruction begins, a pointer
        // in the list may already dangle.
        for (GameObject* object : m_Objects)
            ids.push_back(object->GetInstanceID());
        for (const InstanceID id : ids)
            DestroyObjectNow(FindRegisteredObject(id));
        // Runs after the objects are gone, since their colliders sit on bodies of this manager's
        // scene.
        m_Manager.Cleanup();
        SetIPhysics2D(nullptr);
        if (m_Settings != nullptr)
        {
            // The slot is emptied before the object is destroyed, so the table never points at a
            // dead settings object.
            SetManagerPtrInTable(kPhysics2DSettingsSlot, nullptr);
            DestroySingleObject(m_Settings);
        }
    }

    // Call it at most once in a test, because m_Settings remembers a single object for TearDown.
    // The reference lets a test flip switches between casts; the queries look the settings up
    // afresh.
    Physics2DSettings& InstallSettings()
    {
        m_Settings =
            static_cast<Physics2DSettings*>(Object::Produce(nullptr, &Physics2DSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Settings->Reset();
        SetManagerPtrInTable(kPhysics2DSettingsSlot, m_Settings);
        return *m_Settings;
    }

    // A static collider (on the ground body) at the position.
    TestCollider2D& MakeCollider(const Vector3f& position, bool circle, float size = 0.5f)
    {
        // The component lists end with nullptr, which marks their end in place of a count.
        const char* names[] = {"Transform", nullptr};
        GameObject& object = CreateGameObjectWithComponents("Collider", names);
        // Newest first, so TearDown destroys a parent made later before the child that was moved
        // under it.
        m_Objects.insert(m_Objects.begin(), &object);
        // Placed before the collider is added, so the collider starts out at its final pose and
        // needs no sync.
        object.QueryTransform()->SetPosition(position);
        const char* collider[] = {"TestCollider2D", nullptr};
        AddComponents(object, collider);
        TestCollider2D& result = *object.QueryComponent<TestCollider2D>();
        // The size is a radius for a circle and half the side for a box: with 0.5, a box at y 5
        // begins at y 4.5.
        if (circle)
            result.SetCircle(size);
        else
            result.SetBox(size, size);
        return result;
    }

    // Ignores no collider and returns the hits in the order RaycastAll left them, so tests can
    // check the order too. The default filter has m_UseTriggers off and lets every non-trigger
    // collider through.
    std::vector<RaycastHit2D> Cast(b2Vector origin, b2Vector direction, float distance, const ContactFilter2D& filter = ContactFilter2D())
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        PhysicsQuery2D::RaycastAll(&Scene(), origin, direction, filter, nullptr, hits, distance);
        // Copied out because the hit list uses temporary memory meant for this call only.
        return std::vector<RaycastHit2D>(hits.begin(), hits.end());
    }
    std::vector<RaycastHit2D> Intersect(const Vector3f& origin, const Vector3f& direction, float distance)
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        // A layer mask of -1 has all 32 bits set, so no layer is refused.
        PhysicsQuery2D::CollectRayIntersections(&Scene(), origin, direction, -1, nullptr, hits, distance);
        return std::vector<RaycastHit2D>(hits.begin(), hits.end());
    }

    PhysicsScene2D& Scene() { return *m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene()); }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    std::vector<GameObject*> m_Objects;
    // Stays null unless InstallSettings ran, which is how TearDown knows whether there is a slot
    // to clear.
    Physics2DSettings* m_Settings = nullptr;
};

// The first row passes a direction of length 2 on purpose. The cast must normalise it: the ray
// then covers 10 units and the fraction is 0.46, where an unnormalised one would cover 20 and give
// 0.23.
TEST_F(PhysicsQuery2DTest, HitPointsAndNormalsAreTheExactSegmentIntersections)
{
    const TestCollider2D& circle = MakeCollider(Vector3f(5.0f, 0.0f, 0.0f), true);
    const TestCollider2D& box = MakeCollider(Vector3f(0.0f, 5.0f, 0.0f), false);
    const struct
    {
        const char* name;
        b2Vector origin;
        b2Vector direction;
        const TestCollider2D& collider;
        Vector2f point;
        Vector2f normal;
    } cases[] = {
        // (5 - x)^2 + 0.3^2 = 0.5^2.
        {"circle off its centre line", b2Vector(0.0f, 0.3f), b2Vector(2.0f, 0.0f), circle, Vector2f(4.6f, 0.3f), Vector2f(-0.8f, 0.6f)},
        {"box from below", b2Vector(0.2f, 0.0f), b2Vector(0.0f, 1.0f), box, Vector2f(0.2f, 4.5f), Vector2f(0.0f, -1.0f)},
        {"box from the right", b2Vector(3.0f, 5.1f), b2Vector(-1.0f, 0.0f), box, Vector2f(0.5f, 5.1f), Vector2f(1.0f, 0.0f)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::vector<RaycastHit2D> hits = Cast(row.origin, row.direction, 10.0f);
        ASSERT_EQ(1u, hits.size());
        EXPECT_EQ(row.collider.GetInstanceID(), hits[0].collider);
        EXPECT_NEAR(row.point.x, hits[0].point.x, 1e-5f);
        EXPECT_NEAR(row.point.y, hits[0].point.y, 1e-5f);
        // A ray has no width, so the centroid is the hit point itself.
        EXPECT_NEAR(row.point.x, hits[0].centroid.x, 1e-5f);
        EXPECT_NEAR(row.normal.x, hits[0].normal.x, 1e-5f);
        EXPECT_NEAR(row.normal.y, hits[0].normal.y, 1e-5f);
        // The expected distance is worked out from the table. The box from the right is 3 - 0.5 =
        // 2.5 away, a fraction of 0.25 over the 10 units.
        const float distance = std::hypot(row.point.x - row.origin.x, row.point.y - row.origin.y);
        EXPECT_NEAR(distance, hits[0].distance, 1e-5f);
        EXPECT_NEAR(distance / 10.0f, hits[0].fraction, 1e-6f);
    }
}

TEST_F(PhysicsQuery2DTest, AnInfiniteDistanceGivesFractionsEqualToDistancesAndTwoShapesOfOneColliderOneHit)
{
    TestCollider2D& pair = MakeCollider(Vector3f(5.0f, 0.0f, 0.0f), true);
    // MakeCollider has already called SetCircle for a single shape, so the count and spacing are
    // set first and SetCircle is called again.
    pair.m_ShapeCount = 2;
    pair.m_ShapeSpacing = 2.0f;
    pair.SetCircle(0.5f);
    MakeCollider(Vector3f(20.0f, 0.0f, 0.0f), true);
    const std::vector<RaycastHit2D> hits = Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), kInfinity);
    // A hit for each shape of the pair would make three here.
    ASSERT_EQ(2u, hits.size());
    // The nearer shape of the pair, then the far collider.
    EXPECT_EQ(pair.GetInstanceID(), hits[0].collider);
    EXPECT_NEAR(4.5f, hits[0].point.x, 1e-4f);
    // Looser than the point's tolerance: the fraction is computed over 100000 units and multiplied
    // back, so a rounding error of 1e-7 grows to about 0.01.
    EXPECT_NEAR(4.5f, hits[0].fraction, 1e-2f);
    EXPECT_NEAR(hits[0].distance, hits[0].fraction, 1e-2f);
    EXPECT_NEAR(19.5f, hits[1].fraction, 1e-2f);
    // A finite distance gives fractions along it.
    const std::vector<RaycastHit2D> near = Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 10.0f);
    // The far circle begins at 19.5, beyond the 10 units, and 4.5 of those 10 gives the fraction
    // 0.45 below.
    ASSERT_EQ(1u, near.size());
    EXPECT_NEAR(0.45f, near[0].fraction, 1e-6f);
}

TEST_F(PhysicsQuery2DTest, ARayStartingInsideReportsThatColliderFirstOnlyWhenQueriesStartInColliders)
{
    const TestCollider2D& inside = MakeCollider(Vector3f(0.0f, 0.0f, 0.0f), false, 1.0f);
    const TestCollider2D& ahead = MakeCollider(Vector3f(5.0f, 0.0f, 0.0f), true);
    Physics2DSettings& settings = InstallSettings();
    for (const bool startIn : {true, false})
    {
        SCOPED_TRACE(startIn);
        settings.m_QueriesStartInColliders = startIn;
        const std::vector<RaycastHit2D> hits = Cast(b2Vector(0.25f, 0.5f), b2Vector(1.0f, 0.0f), 10.0f);
        // With the switch off the box is absent altogether: the ray leaves it from within, and
        // that exit is not reported as a hit.
        ASSERT_EQ(startIn ? 2u : 1u, hits.size());
        if (startIn)
        {
            EXPECT_EQ(inside.GetInstanceID(), hits[0].collider);
            // Exact comparisons work here because a start-inside hit is given literal zeros and a
            // copy of the origin, not computed values.
            EXPECT_EQ(0.0f, hits[0].fraction);
            EXPECT_EQ(0.0f, hits[0].distance);
            EXPECT_EQ(0.25f, hits[0].point.x);
            EXPECT_EQ(0.5f, hits[0].centroid.y);
            // The normal is the way back from end to origin: (0.25 - 10.25, 0) divided by 10.
            EXPECT_EQ(-1.0f, hits[0].normal.x);
            EXPECT_EQ(0.0f, hits[0].normal.y);
        }
        EXPECT_EQ(ahead.GetInstanceID(), hits.back().collider);

        // A ray of no length finds only what contains its origin.
        EXPECT_EQ(startIn ? 1u : 0u, Cast(b2Vector(0.25f, 0.5f), b2Vector(1.0f, 0.0f), 0.0f).size());
        // This origin lies in the gap between the box, which ends at x 1, and the circle, which
        // begins at 4.5.
        EXPECT_TRUE(Cast(b2Vector(2.5f, 0.0f), b2Vector(1.0f, 0.0f), 0.0f).empty());
    }
}

TEST_F(PhysicsQuery2DTest, TheDepthAndNormalAngleFiltersAreNormalisedBeforeTheyChoose)
{
    // Three circles across the ray's path at depths 0, 3 and 6.
    const TestCollider2D& front = MakeCollider(Vector3f(2.0f, 0.0f, 0.0f), true);
    const TestCollider2D& middle = MakeCollider(Vector3f(4.0f, 0.0f, 3.0f), true);
    const TestCollider2D& back = MakeCollider(Vector3f(6.0f, 0.0f, 6.0f), true);
    // Keeps the order of the hits, so the comparisons below check nearest first as well as which
    // colliders were let through.
    const auto ids = [](const std::vector<RaycastHit2D>& hits) {
        std::vector<int32_t> result;
        for (const RaycastHit2D& hit : hits)
            result.push_back(hit.collider);
        return result;
    };
    ContactFilter2D depth;
    depth.m_UseDepth = true;
    // Given the wrong way round: normalising turns 5 to 1 into 1 to 5, which holds only the middle
    // circle's depth of 3. The outside flag then picks depths 0 and 6 instead.
    depth.m_MinDepth = 5.0f;
    depth.m_MaxDepth = 1.0f;
    EXPECT_EQ(std::vector<int32_t>({middle.GetInstanceID()}), ids(Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 10.0f, depth)));
    depth.m_UseOutsideDepth = true;
    EXPECT_EQ(std::vector<int32_t>({front.GetInstanceID(), back.GetInstanceID()}),
              ids(Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 10.0f, depth)));
    // Infinite bounds take every depth.
    depth.m_UseOutsideDepth = false;
    depth.m_MinDepth = -kInfinity;
    depth.m_MaxDepth = kInfinity;
    EXPECT_EQ(3u, Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 10.0f, depth).size());

    // From the left the front circle's normal is at 180 degrees, from the right the back one's at 0.
    ContactFilter2D angle;
    angle.m_UseNormalAngle = true;
    // The range does not run through 0. It is swapped to 10 to 350, so 180 degrees is inside it
    // and 0 degrees is outside.
    angle.m_MinNormalAngle = 350.0f;
    angle.m_MaxNormalAngle = 10.0f;
    // Two units are enough to reach one circle only: the front one's surface is at x 1.5, and from
    // x 8 the back one's is at 6.5.
    EXPECT_EQ(std::vector<int32_t>({front.GetInstanceID()}), ids(Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 2.0f, angle)));
    EXPECT_TRUE(Cast(b2Vector(8.0f, 0.0f), b2Vector(-1.0f, 0.0f), 2.0f, angle).empty());
    angle.m_UseOutsideNormalAngle = true;
    EXPECT_TRUE(Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 2.0f, angle).empty());
    EXPECT_EQ(std::vector<int32_t>({back.GetInstanceID()}), ids(Cast(b2Vector(8.0f, 0.0f), b2Vector(-1.0f, 0.0f), 2.0f, angle)));

    // Checks Normalize directly. The -5 rises to 0 and NaN becomes the largest angle, while the
    // maximum depth of -infinity turns into the largest float, so the depths are already in order
    // and the 2 stays the minimum.
    ContactFilter2D limits;
    limits.m_MinNormalAngle = -5.0f;
    limits.m_MaxNormalAngle = std::numeric_limits<float>::quiet_NaN();
    limits.m_MinDepth = 2.0f;
    limits.m_MaxDepth = -kInfinity;
    limits.Normalize();
    EXPECT_EQ(0.0f, limits.m_MinNormalAngle);
    EXPECT_EQ(ContactFilter2D::kMaxNormalAngle, limits.m_MaxNormalAngle);
    EXPECT_EQ(std::numeric_limits<float>::max(), limits.m_MaxDepth);
    EXPECT_EQ(2.0f, limits.m_MinDepth);
}

TEST_F(PhysicsQuery2DTest, TriggersAreHitOnlyWhenTheFilterAndTheSettingsBothAllowThem)
{
    // One trigger serves all four rows, since only the switch and the filter change between the
    // casts.
    MakeCollider(Vector3f(5.0f, 0.0f, 0.0f), true).SetTrigger(true);
    Physics2DSettings& settings = InstallSettings();
    const struct
    {
        bool useTriggers;
        bool queriesHitTriggers;
        size_t hits;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.useTriggers << row.queriesHitTriggers);
        settings.m_QueriesHitTriggers = row.queriesHitTriggers;
        // m_UseTriggers starts out false, so a filter must opt in before any trigger is hit.
        ContactFilter2D filter;
        filter.m_UseTriggers = row.useTriggers;
        EXPECT_EQ(row.hits, Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 10.0f, filter).size());
        // The 3D ray follows the settings alone.
        EXPECT_EQ(row.queriesHitTriggers ? 1u : 0u, Intersect(Vector3f(5.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f), 10.0f).size());
    }
}

TEST_F(PhysicsQuery2DTest, ACameraRayComesBackFrontToBackAndOnlyWhereItCrossesAShape)
{
    const TestCollider2D& near = MakeCollider(Vector3f(0.0f, 0.0f, 0.0f), false, 1.0f);
    const TestCollider2D& far = MakeCollider(Vector3f(0.0f, 0.0f, 5.0f), false, 1.0f);

    // The direction has length 2, yet the expected distances are 10 and 15 from z -10 to the
    // planes at 0 and 5; without normalising they would come out as 5 and 7.5. Seen from above the
    // ray is a single point inside both boxes.
    std::vector<RaycastHit2D> hits = Intersect(Vector3f(0.2f, 0.1f, -10.0f), Vector3f(0.0f, 0.0f, 2.0f), kInfinity);
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ(near.GetInstanceID(), hits[0].collider);
    EXPECT_EQ(far.GetInstanceID(), hits[1].collider);
    EXPECT_NEAR(10.0f, hits[0].distance, 1e-4f);
    EXPECT_NEAR(15.0f, hits[1].distance, 1e-4f);
    // An infinite ray has scale 1, so its fraction equals its distance.
    EXPECT_NEAR(hits[1].distance, hits[1].fraction, 1e-4f);
    EXPECT_NEAR(0.2f, hits[0].point.x, 1e-6f);

    // Looking the other way reverses the order: from z 10 the far box is 5 units off and the near
    // one 10, a quarter and a half of the 20.
    hits = Intersect(Vector3f(0.2f, 0.1f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), 20.0f);
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ(far.GetInstanceID(), hits[0].collider);
    EXPECT_EQ(near.GetInstanceID(), hits[1].collider);
    EXPECT_NEAR(5.0f / 20.0f, hits[0].fraction, 1e-6f);
    EXPECT_NEAR(10.0f / 20.0f, hits[1].fraction, 1e-6f);

    // In the plane: nothing, even through both shapes.
    EXPECT_TRUE(Intersect(Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), 20.0f).empty());
    // The projected ray crosses the near box's outline, but meets its plane at x = 5.
    const std::vector<RaycastHit2D> slanted = Intersect(Vector3f(-5.0f, 0.0f, -1.0f), Vector3f(10.0f, 0.0f, 1.0f), 2.0f);
    for (const RaycastHit2D& hit : slanted)
        EXPECT_NE(near.GetInstanceID(), hit.collider);

    // The interface keeps the first hit and gives its game object.
    RaycastHit2D first;
    // A mask of ~0u takes all layers and the call reports success; with 0u below no layer passes,
    // so the same ray finds nothing.
    ASSERT_TRUE(m_Manager.GetRayIntersection(0, Ray(Vector3f(0.2f, 0.1f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)), ~0u, first, 100.0f));
    EXPECT_EQ(near.GetInstanceID(), first.collider);
    EXPECT_EQ(near.GetGameObject(), m_Manager.GetHitGameObject(first));
    EXPECT_FALSE(m_Manager.GetRayIntersection(0, Ray(Vector3f(0.2f, 0.1f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)), 0u, first, 100.0f));
}
}

namespace
{
// Follows one collider through a move, a sync without a change and a new parent, using the address
// of its shape to tell whether it was built again.
TEST_F(PhysicsQuery2DTest, AMovedColliderIsBuiltAgainWhereItsTransformNowIsAndAReparentedOneOnItsNewBody)
{
    TestCollider2D& collider = MakeCollider(Vector3f(5.0f, 0.0f, 0.0f), true);
    GameObject& object = *collider.GetGameObject();
    const b2BodyShape* first = collider.GetAttachments().front();
    object.QueryTransform()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // The sync is asked for explicitly, so the test does not depend on the queries syncing by
    // themselves.
    m_Manager.SyncTransforms();
    ASSERT_EQ(1u, collider.GetAttachments().size());
    // The old place must be empty as well: a shape left behind at x 5 would be hit here.
    EXPECT_TRUE(Cast(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 10.0f).empty());
    const std::vector<RaycastHit2D> hits = Cast(b2Vector(0.0f, 0.0f), b2Vector(0.0f, 1.0f), 10.0f);
    ASSERT_EQ(1u, hits.size());
    EXPECT_NEAR(4.5f, hits[0].point.y, 1e-5f);
    // An unchanged pose builds nothing again.
    first = collider.GetAttachments().front();
    object.QueryTransform()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    m_Manager.SyncTransforms();
    EXPECT_EQ(first, collider.GetAttachments().front());

    // Under a body its shapes move onto that body.
    const char* names[] = {"Transform", "Rigidbody2D", nullptr};
    GameObject& parent = CreateGameObjectWithComponents("Parent", names);
    // At the front of the list, so the parent is destroyed before the collider's object, which by
    // then is its child.
    m_Objects.insert(m_Objects.begin(), &parent);
    // No sync follows, so the checks below expect the collider on its new body straight away.
    object.QueryTransform()->SetParent(parent.QueryTransform());
    EXPECT_EQ(parent.QueryComponent<Rigidbody2D>()->GetBody(), collider.GetBody());
    EXPECT_EQ(parent.QueryComponent<Rigidbody2D>(), collider.GetAttachedRigidbody(false));
}
}

namespace
{
TEST_F(PhysicsQuery2DTest, ABodyAddedOrActivatedAfterItsCollidersTakesTheirShapes)
{
    TestCollider2D& collider = MakeCollider(Vector3f(1.0f, 0.0f, 0.0f), false);
    // With no Rigidbody2D on its object, the collider starts on the scene's ground body.
    ASSERT_EQ(Scene().GetGroundBody(), collider.GetBody());
    GameObject& object = *collider.GetGameObject();
    const char* body[] = {"Rigidbody2D", nullptr};
    AddComponents(object, body);
    Rigidbody2D& rigidbody = *object.QueryComponent<Rigidbody2D>();
    // The body was added second, so it must take over a collider that already had its shape
    // elsewhere.
    EXPECT_EQ(rigidbody.GetBody(), collider.GetBody());
    // Activated again, the body takes the collider that woke before it.
    object.SetActive(false);
    object.SetActive(true);
    // Needed before the comparison below, which two null bodies would also satisfy.
    ASSERT_NE(nullptr, rigidbody.GetBody());
    EXPECT_EQ(rigidbody.GetBody(), collider.GetBody());
    EXPECT_EQ(&rigidbody, collider.GetAttachedRigidbody(false));
    // On its own body the shape sits at the body's position.
    EXPECT_EQ(1u, Cast(b2Vector(1.0f, -5.0f), b2Vector(0.0f, 1.0f), 10.0f).size());
}
}
