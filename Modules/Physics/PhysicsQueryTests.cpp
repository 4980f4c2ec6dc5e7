// Scene queries over box and mesh colliders: exact hits, the filter (layers, triggers, bodies that
// detect no collisions, starts inside), the collectors (all hits, a caller's array, sweeps,
// overlaps, the broad-phase gathering, the box overlap's callback) and input that can hit nothing.
#include "Modules/Physics/PhysicsQuery.h"
#include <gtest/gtest.h>
#include <limits>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;
using physics_test::ManagerInSlot;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kAllLayers = -1;

class PhysicsQueryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureKit();
        m_Scene = PhysicsManager::GetDefaultPhysicsSceneHandle();
    }
    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        for (InstanceID id : m_Meshes)
            if (Object* mesh = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(mesh);
    }
    Collider& Box(const char* name, const Vector3f& position, bool trigger = false, uint32_t layer = 0, bool body = false)
    {
        // placed before the shapes are made: queries see moved Transforms only once synchronised
        const char* components[2] = {"Transform", nullptr};
        GameObject& made = CreateGameObjectWithComponents(name, components);
        m_Roots.push_back(&made);
        made.QueryComponent<Transform>()->SetPosition(position);
        made.SetLayer(layer);
        if (body)
            AddComponentByName(made, "Rigidbody");
        AddComponentByName(made, "BoxCollider");
        BoxCollider& box = *made.QueryComponent<BoxCollider>();
        box.SetIsTrigger(trigger);
        return box;
    }
    // A static mesh collider of a 2 x 2 square in the plane z = 0 (two triangles facing -z) at z.
    MeshCollider& Square(float z)
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Meshes.push_back(mesh->GetInstanceID());
        const Vector3f points[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0)};
        const uint32_t triangles[] = {0, 2, 1, 1, 2, 3};
        mesh->SetVertices(points, 4);
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, true, 0));
        const char* components[2] = {"Transform", nullptr};
        GameObject& made = CreateGameObjectWithComponents("Square", components);
        m_Roots.push_back(&made);
        made.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, z));
        AddComponentByName(made, "MeshCollider");
        MeshCollider& collider = *made.QueryComponent<MeshCollider>();
        collider.SetSharedMesh(PPtr<Mesh>(mesh));
        EXPECT_NE(collider.GetShape(), nullptr);
        return collider;
    }
    static Ray AlongZ(float z = -5.0f) { return Ray(Vector3f(0, 0, z), Vector3f(0, 0, 1)); }

    PhysicsSceneHandle m_Scene = kInvalidPhysicsSceneHandle;
    std::vector<GameObject*> m_Roots;
    std::vector<InstanceID> m_Meshes;
};
} // namespace

// A ray along +z onto the unit box at the origin: distance 4.5 at its face, the face's normal, no
// triangle; the same with the distance +infinity; starting inside, the box is not reported.
TEST_F(PhysicsQueryTest, ARayHitsABoxExactlyAndNotFromInside)
{
    Collider& box = Box("Box", Vector3f(0, 0, 0));
    for (float distance : {100.0f, kInfinity, 3.4028235e38f})
    {
        RaycastHit hit;
        ASSERT_TRUE(PhysicsQuery::Raycast(m_Scene, AlongZ(), hit, kAllLayers, 0, distance)) << distance;
        EXPECT_EQ(hit.m_HitDistance, 4.5f);
        EXPECT_EQ(hit.m_HitPoint, Vector3f(0, 0, -0.5f));
        EXPECT_EQ(hit.m_HitNormal, Vector3f(0, 0, -1));
        EXPECT_EQ(hit.m_TriangleIndex, 0xFFFFFFFFu);
        EXPECT_EQ(hit.m_ColliderInstanceID, box.GetInstanceID());
        EXPECT_EQ(hit.m_Barycentric, Vector2f(0, 0));
    }
    // a direction of any length: distances along its unit direction
    RaycastHit scaled;
    ASSERT_TRUE(PhysicsQuery::Raycast(m_Scene, Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 3)), scaled, kAllLayers, 0, 100));
    EXPECT_EQ(scaled.m_HitDistance, 4.5f);
    EXPECT_FALSE(PhysicsQuery::RaycastTest(m_Scene, AlongZ(), kAllLayers, 0, 4.4f));
    EXPECT_TRUE(PhysicsQuery::RaycastTest(m_Scene, AlongZ(), kAllLayers, 0, 4.6f));

    RaycastHit inside;
    EXPECT_FALSE(PhysicsQuery::Raycast(m_Scene, AlongZ(0.2f), inside, kAllLayers, 0, 100));
    EXPECT_TRUE(PhysicsQuery::RaycastAll(m_Scene, AlongZ(0.2f), kAllLayers, 0, 100).empty());
    EXPECT_FALSE(PhysicsQuery::RaycastTest(m_Scene, AlongZ(0.2f), kAllLayers, 0, 100));
}

// A ray onto a convex mesh collider (a cube of eight corners) hits its face where it meets it, with
// the distance along the ray and the face's normal, wherever the collider stands.
TEST_F(PhysicsQueryTest, ARayHitsAConvexMeshColliderOnItsSurface)
{
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    m_Meshes.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    // two triangles a face, facing out (a convex collider takes only the points' hull)
    const uint32_t triangles[] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    mesh->SetVertices(corners.data(), 8);
    ASSERT_TRUE(mesh->SetIndices(triangles, 36, 0, kPrimitiveTopologyTriangles, true, 0));
    const char* components[2] = {"Transform", nullptr};
    GameObject& made = CreateGameObjectWithComponents("Hull", components);
    m_Roots.push_back(&made);
    made.QueryComponent<Transform>()->SetPosition(Vector3f(5, 2, -3));
    AddComponentByName(made, "MeshCollider");
    MeshCollider& collider = *made.QueryComponent<MeshCollider>();
    collider.SetConvex(true);
    collider.SetSharedMesh(PPtr<Mesh>(mesh));
    ASSERT_NE(collider.GetShape(), nullptr);
    struct Case
    {
        Ray ray;
        Vector3f point, normal;
    };
    for (const Case& c : {Case{Ray(Vector3f(5.2f, 10, -3.1f), Vector3f(0, -1, 0)), Vector3f(5.2f, 2.5f, -3.1f), Vector3f(0, 1, 0)},
                          Case{Ray(Vector3f(-10, 2.25f, -2.8f), Vector3f(1, 0, 0)), Vector3f(4.5f, 2.25f, -2.8f), Vector3f(-1, 0, 0)}})
    {
        RaycastHit hit;
        ASSERT_TRUE(PhysicsQuery::Raycast(m_Scene, c.ray, hit, kAllLayers, 0, 100));
        EXPECT_EQ(hit.m_ColliderInstanceID, collider.GetInstanceID());
        EXPECT_LT(Magnitude(hit.m_HitPoint - c.point), 1e-4f)
            << "(" << hit.m_HitPoint.x << ", " << hit.m_HitPoint.y << ", " << hit.m_HitPoint.z << ")";
        EXPECT_NEAR(hit.m_HitDistance, Magnitude(c.point - c.ray.GetOrigin()), 1e-4f);
        EXPECT_NEAR(Dot(hit.m_HitNormal, c.normal), 1.0f, 1e-3f);
    }
}

// A mesh hit names the source mesh's triangle, whose corners and the barycentrics give the hit
// point back; from behind (the settings' back faces off) the mesh is not hit.
TEST_F(PhysicsQueryTest, AMeshHitCarriesTheSourceTriangleAndItsBarycentrics)
{
    MeshCollider& square = Square(2.0f);
    const Vector3f corners[] = {Vector3f(-1, -1, 2), Vector3f(1, -1, 2), Vector3f(-1, 1, 2), Vector3f(1, 1, 2)};
    const uint32_t triangles[] = {0, 2, 1, 1, 2, 3};
    for (const Vector3f& origin : {Vector3f(-0.5f, -0.25f, -3), Vector3f(0.6f, 0.7f, -3), Vector3f(0.1f, -0.9f, -3)})
    {
        RaycastHit hit;
        ASSERT_TRUE(PhysicsQuery::Raycast(m_Scene, Ray(origin, Vector3f(0, 0, 1)), hit, kAllLayers, 0, 100));
        EXPECT_EQ(hit.m_ColliderInstanceID, square.GetInstanceID());
        ASSERT_LT(hit.m_TriangleIndex, 2u);
        EXPECT_NEAR(hit.m_HitDistance, 5.0f, 1e-5f);
        const uint32_t* t = triangles + 3 * hit.m_TriangleIndex;
        const float u = hit.m_Barycentric.x, v = hit.m_Barycentric.y;
        const Vector3f rebuilt = corners[t[0]] * (1 - u - v) + corners[t[1]] * u + corners[t[2]] * v;
        EXPECT_NEAR(rebuilt.x, origin.x, 1e-5f);
        EXPECT_NEAR(rebuilt.y, origin.y, 1e-5f);
        EXPECT_NEAR(rebuilt.z, 2.0f, 1e-5f);
        EXPECT_NEAR(hit.m_HitNormal.z, -1.0f, 1e-6f);
    }
    RaycastHit behind;
    EXPECT_FALSE(PhysicsQuery::Raycast(m_Scene, Ray(Vector3f(0, 0, 5), Vector3f(0, 0, -1)), behind, kAllLayers, 0, 100));
    ManagerInSlot slot;
    slot.manager->m_QueriesHitBackfaces = true;
    EXPECT_TRUE(PhysicsQuery::Raycast(m_Scene, Ray(Vector3f(0, 0, 5), Vector3f(0, 0, -1)), behind, kAllLayers, 0, 100));
}

// The layer mask and the trigger interaction choose what counts.
TEST_F(PhysicsQueryTest, TheLayerMaskAndTheTriggerInteractionFilterHits)
{
    ManagerInSlot slot;
    Box("Layer31", Vector3f(0, 0, 0), false, 31);
    Box("Trigger", Vector3f(0, 0, 3), true, 0);
    struct Case
    {
        const char* name;
        int32_t layerMask;
        int32_t interaction;
        bool queriesHitTriggers;
        size_t hits;
    };
    const Case cases[] = {
        {"mask 0", 0, 2, true, 0},
        {"bit 31 only", int32_t(0x80000000u), 1, true, 1},
        {"every bit but 31", 0x7FFFFFFF, 2, true, 1},
        {"interaction 0, settings off", kAllLayers, 0, false, 1},
        {"interaction 0, settings on", kAllLayers, 0, true, 2},
        {"interaction 1", kAllLayers, 1, true, 1},
        {"interaction 2", kAllLayers, 2, false, 2},
    };
    for (const Case& c : cases)
    {
        slot.manager->m_QueriesHitTriggers = c.queriesHitTriggers;
        EXPECT_EQ(PhysicsQuery::RaycastAll(m_Scene, AlongZ(), c.layerMask, c.interaction, 100).size(), c.hits) << c.name;
        EXPECT_EQ(PhysicsQuery::OverlapSphere(m_Scene, Vector3f(0, 0, 1.5f), c.layerMask, c.interaction, 2.0f).size(), c.hits) << c.name;
    }
}

// A body that detects no collisions is invisible to queries.
TEST_F(PhysicsQueryTest, ABodyThatDetectsNoCollisionsIsNotHit)
{
    Collider& box = Box("Body", Vector3f(0, 0, 0), false, 0, true);
    Rigidbody& body = *box.GetGameObject()->QueryComponent<Rigidbody>();
    RaycastHit hit;
    EXPECT_TRUE(PhysicsQuery::Raycast(m_Scene, AlongZ(), hit, kAllLayers, 0, 100));
    body.SetDetectCollisions(false);
    EXPECT_FALSE(PhysicsQuery::Raycast(m_Scene, AlongZ(), hit, kAllLayers, 0, 100));
}

// The caller's array takes as many hits as it holds; an empty one takes none.
TEST_F(PhysicsQueryTest, ACallersArrayTakesAsManyHitsAsItHolds)
{
    for (int i = 0; i < 5; ++i)
        Box("Box", Vector3f(0, 0, float(i) * 2));
    EXPECT_EQ(PhysicsQuery::RaycastAll(m_Scene, AlongZ(), kAllLayers, 0, 100).size(), 5u);
    RaycastHit hits[3];
    hits[2].m_HitDistance = -7.0f;
    EXPECT_EQ(PhysicsQuery::RaycastNonAlloc(m_Scene, AlongZ(), hits, 2, kAllLayers, 0, 100), 2);
    EXPECT_GT(hits[0].m_HitDistance, 0.0f);
    EXPECT_GT(hits[1].m_HitDistance, 0.0f);
    EXPECT_EQ(hits[2].m_HitDistance, -7.0f) << "nothing past the capacity";
    EXPECT_EQ(PhysicsQuery::RaycastNonAlloc(m_Scene, AlongZ(), hits, 0, kAllLayers, 0, 100), 0);
    EXPECT_EQ(PhysicsQuery::RaycastNonAlloc(m_Scene, AlongZ(), nullptr, 3, kAllLayers, 0, 100), 0);
}

// A sphere cast reports what it touches on the way; one it starts in at distance 0 and the point
// (0, 0, 0).
TEST_F(PhysicsQueryTest, ASphereCastStartingInsideReportsDistanceZeroAtTheOrigin)
{
    Collider& near = Box("Near", Vector3f(5, 5, 0));
    Collider& far = Box("Far", Vector3f(5, 5, 4));
    const std::vector<RaycastHit> hits = PhysicsQuery::SphereCastAll(m_Scene, Vector3f(5, 5, 0.2f), Vector3f(0, 0, 1), kAllLayers, 0, 0.25f, 100);
    ASSERT_EQ(hits.size(), 2u);
    for (const RaycastHit& hit : hits)
    {
        if (hit.m_ColliderInstanceID == near.GetInstanceID())
        {
            EXPECT_EQ(hit.m_HitDistance, 0.0f);
            EXPECT_EQ(hit.m_HitPoint, Vector3f(0, 0, 0));
        }
        else
        {
            EXPECT_EQ(hit.m_ColliderInstanceID, far.GetInstanceID());
            EXPECT_NEAR(hit.m_HitDistance, 4.0f - 0.5f - 0.2f - 0.25f, 1e-4f);
            EXPECT_NEAR(hit.m_HitPoint.z, 3.5f, 1e-4f);
            EXPECT_EQ(hit.m_TriangleIndex, 0xFFFFFFFFu);
        }
    }
}

// Input that can hit nothing gives no hit and no message; a handle that names no scene the same.
TEST_F(PhysicsQueryTest, BadInputAndUnknownScenesHitNothing)
{
    Box("Box", Vector3f(0, 0, 0));
    LogCapture log;
    struct Case
    {
        const char* name;
        Vector3f origin, direction;
        float distance;
    };
    const Case cases[] = {
        {"NaN origin", Vector3f(kNaN, 0, -5), Vector3f(0, 0, 1), 100},
        {"infinite origin", Vector3f(0, 0, -kInfinity), Vector3f(0, 0, 1), 100},
        {"NaN direction", Vector3f(0, 0, -5), Vector3f(0, kNaN, 1), 100},
        {"infinite direction", Vector3f(0, 0, -5), Vector3f(0, 0, kInfinity), 100},
        {"zero direction", Vector3f(0, 0, -5), Vector3f(0, 0, 0), 100},
        {"NaN distance", Vector3f(0, 0, -5), Vector3f(0, 0, 1), kNaN},
        {"negative distance", Vector3f(0, 0, -5), Vector3f(0, 0, 1), -1},
    };
    for (const Case& c : cases)
    {
        const Ray ray(c.origin, c.direction);
        RaycastHit hit;
        EXPECT_FALSE(PhysicsQuery::Raycast(m_Scene, ray, hit, kAllLayers, 0, c.distance)) << c.name;
        EXPECT_FALSE(PhysicsQuery::RaycastTest(m_Scene, ray, kAllLayers, 0, c.distance)) << c.name;
        EXPECT_TRUE(PhysicsQuery::RaycastAll(m_Scene, ray, kAllLayers, 0, c.distance).empty()) << c.name;
        EXPECT_EQ(PhysicsQuery::RaycastNonAlloc(m_Scene, ray, &hit, 1, kAllLayers, 0, c.distance), 0) << c.name;
        EXPECT_TRUE(PhysicsQuery::SphereCastAll(m_Scene, c.origin, c.direction, kAllLayers, 0, 0.1f, c.distance).empty()) << c.name;
    }
    for (float radius : {kNaN, -1.0f})
    {
        EXPECT_TRUE(PhysicsQuery::SphereCastAll(m_Scene, Vector3f(0, 0, -5), Vector3f(0, 0, 1), kAllLayers, 0, radius, 100).empty());
        EXPECT_TRUE(PhysicsQuery::OverlapSphere(m_Scene, Vector3f(0, 0, 0), kAllLayers, 0, radius).empty());
    }
    // a huge radius is held at the largest the kit takes
    EXPECT_EQ(PhysicsQuery::OverlapSphere(m_Scene, Vector3f(0, 0, 0), kAllLayers, 0, kInfinity).size(), 1u);
    RaycastHit hit;
    EXPECT_FALSE(PhysicsQuery::Raycast(12345, AlongZ(), hit, kAllLayers, 0, 100));
    EXPECT_TRUE(PhysicsQuery::OverlapSphere(12345, Vector3f(0, 0, 0), kAllLayers, 0, 1).empty());
    EXPECT_TRUE(log.entries.empty()) << log.entries.front().message;
}

// The box overlap's callback sees the overlapping colliders within the layer mask and the
// trigger interaction (the filter works in the post-filter stage, the only one the box asks for).
TEST_F(PhysicsQueryTest, TheBoxOverlapCallbackSeesOnlyCollidersTheFilterAccepts)
{
    Collider& plain = Box("Plain", Vector3f(0, 0, 0), false, 0);
    Collider& trigger = Box("Trigger", Vector3f(1, 0, 0), true, 0);
    Collider& layered = Box("Layered", Vector3f(-1, 0, 0), false, 5);
    Box("Far", Vector3f(10, 0, 0));
    struct Case
    {
        int32_t layerMask;
        int32_t interaction;
        std::vector<const Collider*> seen;
    };
    for (const Case& c : {Case{kAllLayers, 2, {&plain, &trigger, &layered}},
                          Case{kAllLayers, 1, {&plain, &layered}},
                          Case{1, 2, {&plain, &trigger}},
                          Case{1 << 5, 1, {&layered}},
                          Case{0, 2, {}}})
    {
        std::vector<const Collider*> seen;
        PhysicsQuery::OverlapBoxWithCallback(
            m_Scene,
            Vector3f(0, 0, 0),
            Vector3f(1.2f, 0.2f, 0.2f),
            Quaternionf(0, 0, 0, 1),
            c.layerMask,
            c.interaction,
            [](Collider* collider, const physx::PxQueryHit&, void* out) { static_cast<std::vector<const Collider*>*>(out)->push_back(collider); },
            &seen);
        std::sort(seen.begin(), seen.end());
        std::vector<const Collider*> expected = c.seen;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << c.layerMask << " " << c.interaction;
    }
}

// The broad-phase gathering keeps the accepted candidates up to the caller's capacity and tells
// the kit none.
TEST_F(PhysicsQueryTest, TheBroadphaseCollectorKeepsAtMostItsCapacity)
{
    for (int i = 0; i < 6; ++i)
        Box("Box", Vector3f(float(i), 20, 0));
    Box("Elsewhere", Vector3f(0, 40, 0));
    BroadphaseCandidate buffer[4];
    CollectBroadphaseTerrain collector(kAllLayers, 2, buffer, 4);
    physx::PxHitBuffer<physx::PxOverlapHit, 1> hits;
    physx::PxScene* scene = PhysicsManager::GetPhysicsScene(m_Scene)->GetKitScene();
    const physx::PxQueryFilterData data(physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER);
    EXPECT_FALSE(
        scene->overlap(physx::PxBoxGeometry(physx::PxVec3(4, 1, 1)), physx::PxTransform(physx::PxVec3(2.5f, 20, 0)), hits, data, &collector));
    EXPECT_EQ(collector.GetOtherCount(), 4);
    EXPECT_TRUE(collector.GetTerrainCandidates().empty());
    for (const BroadphaseCandidate& candidate : buffer)
    {
        ASSERT_NE(candidate.shape, nullptr);
        EXPECT_EQ(candidate.index, -1);
        EXPECT_EQ(candidate.actor, candidate.shape->getActor());
    }
}

// Queries see a moved Transform once synchronised: at once when the settings sync automatically.
TEST_F(PhysicsQueryTest, QueriesSyncMovedTransformsWhenTheSettingsAskForIt)
{
    ManagerInSlot slot;
    Collider& box = Box("Moved", Vector3f(0, 0, 0));
    box.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 2));
    RaycastHit hit;
    slot.manager->m_AutoSyncTransforms = false;
    ASSERT_TRUE(PhysicsQuery::Raycast(m_Scene, AlongZ(), hit, kAllLayers, 0, 100));
    EXPECT_EQ(hit.m_HitDistance, 4.5f);
    slot.manager->m_AutoSyncTransforms = true;
    ASSERT_TRUE(PhysicsQuery::Raycast(m_Scene, AlongZ(), hit, kAllLayers, 0, 100));
    EXPECT_EQ(hit.m_HitDistance, 6.5f);
}

// The broad-phase gathering of the particle queries: shapes whose boxes meet the box, static only
// for query flags 5, static and dynamic for 7, within the layer mask, at most the capacity; the
// sweep against one shape of a particle at rest tests where it starts.
TEST_F(PhysicsQueryTest, BroadphaseCandidatesAndSingleShapeSweeps)
{
    Collider& near = Box("Near", Vector3f(0, 0, 0));
    Collider& body = Box("Body", Vector3f(1.2f, 0, 0), false, 0, true);
    Collider& layered = Box("Layered", Vector3f(-1.2f, 0, 0), false, 3);
    Box("Far", Vector3f(20, 0, 0));
    const auto gather = [&](uint32_t flags, int32_t mask, int32_t capacity) {
        std::vector<BroadphaseCandidate> found(4);
        const int32_t count = PhysicsQuery::CollectBroadphaseCandidates(
            m_Scene, Vector3f(0, 0, 0), Vector3f(2, 1, 1), physx::PxQueryFlags(flags), mask, found.data(), capacity);
        std::vector<Collider*> colliders;
        for (int32_t i = 0; i < count; ++i)
            colliders.push_back(static_cast<Collider*>(found[size_t(i)].shape->userData));
        return colliders;
    };
    EXPECT_EQ(gather(5, kAllLayers, 4), (std::vector<Collider*>{&near, &layered}));
    EXPECT_EQ(gather(7, kAllLayers, 4), (std::vector<Collider*>{&near, &body, &layered}));
    EXPECT_EQ(gather(7, ~(1 << 3), 4), (std::vector<Collider*>{&near, &body}));
    EXPECT_EQ(gather(7, kAllLayers, 1), (std::vector<Collider*>{&near}));
    EXPECT_TRUE(gather(7, kAllLayers, 0).empty());

    physx::PxShape& shape = *near.GetShape();
    const physx::PxTransform pose = shape.getActor()->getGlobalPose() * shape.getLocalPose();
    const physx::PxHitFlags flags = physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE | physx::PxHitFlag::eMTD;
    physx::PxSweepHit hit;
    ASSERT_TRUE(PhysicsQuery::SweepSphereAgainstShape(shape, pose, 0.2f, Vector3f(0, 0.4f, 0), Vector3f(0, 0, 0), 1.0f, flags, hit));
    EXPECT_NEAR(hit.distance, -0.3f, 1e-5f) << "at rest inside: its depth through the top face";
    EXPECT_FALSE(PhysicsQuery::SweepSphereAgainstShape(shape, pose, 0.2f, Vector3f(0, 0.8f, 0), Vector3f(0, 0, 0), 1.0f, flags, hit))
        << "at rest beside the box: the distance is not swept";
    ASSERT_TRUE(PhysicsQuery::SweepSphereAgainstShape(shape, pose, 0.2f, Vector3f(0, 3, 0), Vector3f(0, -2, 0), 5.0f, flags, hit));
    EXPECT_NEAR(hit.distance, 2.3f, 1e-4f) << "along the normalised direction";
    EXPECT_FALSE(PhysicsQuery::SweepSphereAgainstShape(shape, pose, 0.0f, Vector3f(0, 3, 0), Vector3f(0, -1, 0), 5.0f, flags, hit));
}
