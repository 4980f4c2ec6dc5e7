// Mesh colliders: which kit mesh a collider gets (the mesh's shared one scaled by the geometry, or
// one of its own with the scale baked in), the non-convex rules under bodies and triggers,
// unreadable meshes, mesh changes and deletion, cooking failures and the stored form.
#include "Modules/Physics/MeshCollider.h"
#include <gtest/gtest.h>
#include "Modules/Physics/CollisionMeshCache.h"
#include "Modules/Physics/ExtractDataFromMesh.h"
#include "Modules/Physics/MemoryStream.h"
#include "Modules/Physics/NxMeshCreation.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;
using physics_test::ManagerInSlot;

namespace
{
// Meshes and mesh filters (bound with the renderers) are bound to the class table alongside the
// physics library.
StaticInitCleanupRegistration s_MeshClasses(
    [](void*) {
        RegisterMeshClasses();
        RegisterRendererClasses();
    },
    nullptr, 0);

const char kNonKinematic[] = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported since Vuzad 5.";

class MeshColliderTest : public testing::Test
{
protected:
    void SetUp() override { EnsureKit(); }
    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
        for (InstanceID id : m_Meshes)
            if (Object* mesh = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(mesh);
    }
    // A cube of four vertices a face (each corner three times), two triangles a face, facing out.
    Mesh& Cube(float half, const char* name = "Cube")
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        mesh->SetName(name);
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f})
            {
                const uint32_t first = uint32_t(positions.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    float p[3];
                    p[axis] = sign * half;
                    p[(axis + 1) % 3] = (corner & 1) ? half : -half;
                    p[(axis + 2) % 3] = (corner & 2) ? half : -half;
                    positions.push_back(Vector3f(p[0], p[1], p[2]));
                }
                // (u, v) = corners 0, 1, 2, 3 at (-,-), (+,-), (-,+), (+,+): outward for +sign
                if (sign > 0)
                    triangles.insert(triangles.end(), {first, first + 1, first + 3, first, first + 3, first + 2});
                else
                    triangles.insert(triangles.end(), {first, first + 3, first + 1, first, first + 2, first + 3});
            }
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        EXPECT_TRUE(mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTopologyTriangles, true, 0));
        return *mesh;
    }
    GameObject& Make(const char* name, bool body, Mesh* mesh, bool convex, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        const char* components[3] = {"Transform", body ? "Rigidbody" : nullptr, nullptr};
        GameObject& made = CreateGameObjectWithComponents(name, components);
        m_Roots.push_back(&made);
        made.QueryComponent<Transform>()->SetLocalScale(scale);
        AddComponentByName(made, "MeshCollider");
        MeshCollider& collider = *made.QueryComponent<MeshCollider>();
        collider.SetConvex(convex);
        collider.SetSharedMesh(PPtr<Mesh>(mesh));
        return made;
    }
    static MeshCollider& ColliderOf(GameObject& gameObject) { return *gameObject.QueryComponent<MeshCollider>(); }

    std::vector<GameObject*> m_Roots;
    std::vector<InstanceID> m_Meshes;
};

// The hull's largest x over its vertices.
float HullReach(const physx::PxConvexMesh& hull)
{
    float reach = -1e30f;
    for (physx::PxU32 i = 0; i < hull.getNbVertices(); ++i)
        reach = std::max(reach, hull.getVertices()[i].x);
    return reach;
}
} // namespace

// Default options under a uniform positive scale share the mesh's kit mesh with the scale in the
// geometry; other options, and a mirrored convex, cook one of the collider's own with the scale
// in its vertices; a mirrored triangle mesh still shares (its scale keeps the sign).
TEST_F(MeshColliderTest, DefaultOptionsShareTheCachedMeshOthersBakeTheScale)
{
    Mesh& cube = Cube(0.5f);
    struct Case
    {
        const char* name;
        int32_t options;
        Vector3f scale;
        bool convex;
        bool shared;
        physx::PxVec3 geometryScale;
        float reach; // of the hull's vertices, convex only
    };
    const Case cases[] = {
        {"uniform", 14, Vector3f(2, 2, 2), true, true, physx::PxVec3(2, 2, 2), 0.5f},
        {"options 6", 6, Vector3f(2, 2, 2), true, false, physx::PxVec3(1, 1, 1), 1.0f},
        {"mirrored hull", 14, Vector3f(-1, 1, 1), true, false, physx::PxVec3(1, 1, 1), 0.5f},
        {"mirrored triangles", 14, Vector3f(-1, 1, 1), false, true, physx::PxVec3(-1, 1, 1), 0},
        {"stretched triangles", 14, Vector3f(1, 2, 3), false, true, physx::PxVec3(1, 2, 3), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* components[2] = {"Transform", nullptr};
        GameObject& made = CreateGameObjectWithComponents(c.name, components);
        m_Roots.push_back(&made);
        made.QueryComponent<Transform>()->SetLocalScale(c.scale);
        AddComponentByName(made, "MeshCollider");
        MeshCollider& collider = ColliderOf(made);
        collider.SetCookingOptions(c.options);
        collider.SetConvex(c.convex);
        collider.SetSharedMesh(PPtr<Mesh>(&cube));
        ASSERT_NE(collider.GetShape(), nullptr);
        EXPECT_EQ(collider.IsMeshShared(), c.shared);
        physx::PxMeshScale scale;
        if (c.convex)
        {
            physx::PxConvexMeshGeometry geometry;
            ASSERT_TRUE(collider.GetShape()->getConvexMeshGeometry(geometry));
            scale = geometry.scale;
            EXPECT_EQ(geometry.convexMesh, collider.GetKitMesh().convex);
            EXPECT_EQ(geometry.convexMesh->getNbVertices(), 8u);
            EXPECT_NEAR(HullReach(*geometry.convexMesh), c.reach, 1e-4f);
        }
        else
        {
            physx::PxTriangleMeshGeometry geometry;
            ASSERT_TRUE(collider.GetShape()->getTriangleMeshGeometry(geometry));
            scale = geometry.scale;
            EXPECT_EQ(geometry.triangleMesh->getNbTriangles(), 12u);
            // the default options skip merging duplicate positions
            EXPECT_EQ(geometry.triangleMesh->getNbVertices(), 24u);
        }
        EXPECT_EQ(scale.scale, c.geometryScale);
    }
    // two colliders of one mesh hold the same kit mesh; it outlives the first collider
    GameObject& first = Make("First", false, &cube, true);
    GameObject& second = Make("Second", false, &cube, true);
    EXPECT_EQ(ColliderOf(first).GetKitMesh().convex, ColliderOf(second).GetKitMesh().convex);
    physx::PxConvexMesh* kept = ColliderOf(second).GetKitMesh().convex;
    ColliderOf(first).Cleanup();
    EXPECT_EQ(ColliderOf(second).GetKitMesh().convex, kept);
    EXPECT_TRUE(CollisionMeshCache::Get().HasCached(cube, true));
}

// A non-convex collider under a dynamic body gets no shape and its warning once per text at the
// next step however often it is made; the body turning kinematic makes the shape, turning
// dynamic again takes it away.
TEST_F(MeshColliderTest, NonConvexUnderADynamicBodyWaitsUntilTheBodyIsKinematic)
{
    ManagerInSlot slot;
    LogCapture log;
    Mesh& cube = Cube(0.5f);
    GameObject& made = Make("Body", true, &cube, false);
    MeshCollider& collider = ColliderOf(made);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_EQ(slot.manager->GetPendingColliderWarningCount(), 1u);
    collider.Create(nullptr);
    collider.Create(nullptr);
    EXPECT_EQ(slot.manager->GetPendingColliderWarningCount(), 1u);
    slot.manager->ReportPendingColliderWarnings();
    collider.Create(nullptr);
    slot.manager->ReportPendingColliderWarnings();
    EXPECT_EQ(log.Count(kNonKinematic), 1u);
    Rigidbody& body = *made.QueryComponent<Rigidbody>();
    body.SetIsKinematic(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getGeometryType(), physx::PxGeometryType::eTRIANGLEMESH);
    EXPECT_EQ(collider.GetRigidbody(), &body);
    EXPECT_EQ(slot.manager->GetPendingColliderWarningCount(), 0u);
    body.SetIsKinematic(false);
    EXPECT_EQ(collider.GetShape(), nullptr);
    // a convex one is fine on a dynamic body
    collider.SetConvex(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getGeometryType(), physx::PxGeometryType::eCONVEXMESH);
}

// Triggers stay convex and non-convex colliders never become triggers, each with the error.
TEST_F(MeshColliderTest, TriggersAreConvexOnly)
{
    LogCapture log;
    Mesh& cube = Cube(0.5f);
    GameObject& made = Make("Static", false, &cube, false);
    MeshCollider& collider = ColliderOf(made);
    collider.SetIsTrigger(true);
    EXPECT_FALSE(collider.GetIsTrigger());
    collider.SetConvex(true);
    collider.SetIsTrigger(true);
    EXPECT_TRUE(collider.GetIsTrigger());
    collider.SetConvex(false);
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_EQ(log.Count("Triggers on concave MeshColliders are not supported"), 2u);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetShape()->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE);
}

// A mesh that is not readable gives no shape: the cache's cooking says the mesh is not
// accessible, a scale that needs baking asks for a readable mesh.
TEST_F(MeshColliderTest, AnUnreadableMeshGivesNoShapeAndTheError)
{
    LogCapture log;
    Mesh& cube = Cube(0.5f, "Locked");
    cube.SetIsReadable(false);
    GameObject& shared = Make("Shared", false, &cube, true);
    EXPECT_EQ(ColliderOf(shared).GetShape(), nullptr);
    EXPECT_EQ(log.Count("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. Mesh asset path \"\" Mesh "
                        "name \"Locked\""),
              1u);
    GameObject& baked = Make("Baked", false, &cube, true, Vector3f(-1, 1, 1));
    EXPECT_EQ(ColliderOf(baked).GetShape(), nullptr);
    EXPECT_EQ(log.Count("This MeshCollider (GameObject: 'Baked' Mesh: 'Locked') requires the mesh to be marked as readable in order to be usable "
                        "with the given transform."),
              1u);
}

// Changing the mesh marks its colliders; setting the mesh again cooks it afresh (the old kit mesh
// stays with the collider until then). Deleting the mesh takes the shape away.
TEST_F(MeshColliderTest, MeshChangesRecookAndDeletionReleasesTheShape)
{
    Mesh& cube = Cube(0.5f);
    GameObject& made = Make("Static", false, &cube, true);
    MeshCollider& collider = ColliderOf(made);
    EXPECT_FALSE(collider.IsDirty());
    // the same mesh again and clean: nothing
    physx::PxShape* before = collider.GetShape();
    collider.SetSharedMesh(PPtr<Mesh>(&cube));
    EXPECT_EQ(collider.GetShape(), before);

    std::vector<Vector3f> bigger(cube.GetVertexCount());
    cube.GetVertices(bigger.data());
    for (Vector3f& v : bigger)
        v = Vector3f(v.x * 4, v.y * 4, v.z * 4);
    cube.SetVertices(bigger.data(), uint32_t(bigger.size()));
    EXPECT_TRUE(collider.IsDirty());
    EXPECT_NEAR(HullReach(*collider.GetKitMesh().convex), 0.5f, 1e-4f);
    collider.SetSharedMesh(PPtr<Mesh>(&cube));
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_NEAR(HullReach(*collider.GetKitMesh().convex), 2.0f, 1e-4f);
    EXPECT_FALSE(collider.IsDirty());

    DestroySingleObject(&cube);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetKitMesh().IsEmpty());
}

// Cooking failures: a flat mesh gives the hull's degenerate message; a mesh without triangles no
// shape and no message.
TEST_F(MeshColliderTest, CookingFailuresLeaveNoShape)
{
    LogCapture log;
    Mesh* flat = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    flat->SetName("Flat");
    m_Meshes.push_back(flat->GetInstanceID());
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const uint32_t triangles[] = {0, 2, 1, 1, 2, 3};
    flat->SetVertices(points, 4);
    ASSERT_TRUE(flat->SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, true, 0));
    GameObject& convex = Make("Convex", false, flat, true);
    EXPECT_EQ(ColliderOf(convex).GetShape(), nullptr);
    EXPECT_EQ(log.Count("Failed to create Convex Mesh from source mesh \"Flat\". Couldn't pick 4 vertices that don't form a single zero-area "
                        "triangle."),
              1u);
    // the same points make a floor
    GameObject& floor = Make("Floor", false, flat, false);
    EXPECT_NE(ColliderOf(floor).GetShape(), nullptr);

    Mesh* empty = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    m_Meshes.push_back(empty->GetInstanceID());
    const size_t logged = log.entries.size();
    GameObject& none = Make("None", false, empty, true);
    EXPECT_EQ(ColliderOf(none).GetShape(), nullptr);
    EXPECT_EQ(log.entries.size(), logged);
}

// A unit cube's collider, convex on a body or alone or a static triangle mesh, scaled to half sizes
// past the kit's range: the kit refuses the shape (or, mirrored, the cooking of the scaled hull),
// its error is logged, and the collider has no shape. At the kit's range it has one.
TEST_F(MeshColliderTest, AColliderScaledPastTheKitsRangeGetsNoShapeAndTheKitsError)
{
    Mesh& cube = Cube(0.5f);
    const std::string convex = "[Physics.PhysX] PxShape::setGeometry: convex geometry needs a mesh and a finite scale without a zero axis";
    const std::string triangles = "[Physics.PhysX] PxShape::setGeometry: triangle mesh geometry needs a mesh and a finite scale without a zero axis";
    const std::string cooked = "the points reach";
    struct Case
    {
        float half;
        bool body, convex;
        const std::string* error; // null: the collider has its shape
    };
    for (const Case& c : {Case{1e19f, true, true, &convex},
                          Case{1e26f, false, true, &convex},
                          Case{1e30f, true, true, &convex},
                          Case{-1e30f, false, true, &cooked},
                          Case{1e30f, false, false, &triangles},
                          Case{-1e26f, false, false, &triangles},
                          Case{1e18f, true, true, nullptr},
                          Case{1e18f, false, false, nullptr}})
    {
        SCOPED_TRACE(testing::Message() << c.half << (c.body ? " on a body" : "") << (c.convex ? " convex" : " triangles"));
        LogCapture log;
        GameObject& made = Make("Huge", c.body, &cube, c.convex, Vector3f(2.0f * c.half, 2.0f * c.half, 2.0f * c.half));
        EXPECT_EQ(ColliderOf(made).GetShape() == nullptr, c.error != nullptr);
        EXPECT_EQ(log.Count(c.error != nullptr ? *c.error : convex), c.error != nullptr ? 1u : 0u);
    }
}

// A mesh of 10^5 copies of one triangle cooks into a collider of one triangle, which the remap
// table names as the first copy.
TEST_F(MeshColliderTest, RepeatedTrianglesCookIntoOne)
{
    Mesh* copies = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    m_Meshes.push_back(copies->GetInstanceID());
    const std::vector<Vector3f> points = {Vector3f(-10, 0, -10), Vector3f(0, 0, 10), Vector3f(10, 0, -10)};
    std::vector<uint32_t> triangles;
    for (int i = 0; i < 100000; ++i)
        triangles.insert(triangles.end(), {0, 1, 2});
    copies->SetVertices(points.data(), uint32_t(points.size()));
    ASSERT_TRUE(copies->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTopologyTriangles, true, 0));
    GameObject& floor = Make("Floor", false, copies, false);
    ASSERT_NE(ColliderOf(floor).GetShape(), nullptr);
    physx::PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(ColliderOf(floor).GetShape()->getTriangleMeshGeometry(geometry));
    ASSERT_EQ(geometry.triangleMesh->getNbTriangles(), 1u);
    EXPECT_EQ(geometry.triangleMesh->getTrianglesRemap()[0], 0u);
}

// The stored collider reads back its fields; every cut of its bytes reads without a fault and
// the collider made from it then has no shape or a whole hull.
TEST_F(MeshColliderTest, TheStoredColliderReadsBackAndCutsReadSafely)
{
    Mesh& cube = Cube(0.5f);
    GameObject& made = Make("Stored", false, &cube, true);
    MeshCollider& collider = ColliderOf(made);
    collider.SetCookingOptions(6);
    const serialize_test::StoredForm form = serialize_test::StoreObject(collider);
    for (size_t size = 0; size <= form.bytes.size(); ++size)
    {
        MeshCollider* cut =
            static_cast<MeshCollider*>(Object::Produce(nullptr, &MeshCollider::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        bool outOfBounds = false;
        serialize_test::ReadTolerantly(
            form.tree, form.bytes, [&](SafeBinaryRead& t) { cut->VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds, size);
        if (size == form.bytes.size())
        {
            EXPECT_TRUE(cut->GetConvex());
            EXPECT_EQ(cut->GetCookingOptions(), 6);
            EXPECT_EQ(cut->GetSharedMesh().GetInstanceID(), cube.GetInstanceID());
        }
        // made from what was read (the game object's reference among it): no shape, or a hull
        cut->Create(nullptr);
        if (cut->GetShape() != nullptr)
        {
            physx::PxConvexMeshGeometry geometry;
            ASSERT_TRUE(cut->GetShape()->getConvexMeshGeometry(geometry));
            EXPECT_EQ(geometry.convexMesh->getNbVertices(), 8u);
        }
        DestroySingleObject(cut);
    }
}

// Welding merges equal positions and remaps the triangles; skipping it keeps every vertex.
TEST_F(MeshColliderTest, ExtractionMergesDuplicatePositionsUnlessSkipped)
{
    Mesh& cube = Cube(1.0f);
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles, remap;
    ASSERT_TRUE(ExtractCollisionData(cube, vertices, triangles, remap, false));
    EXPECT_EQ(vertices.size(), 8u);
    ASSERT_EQ(triangles.size(), 36u);
    for (uint32_t index : triangles)
        EXPECT_LT(index, 8u);
    std::vector<Vector3f> original(24);
    cube.GetVertices(original.data());
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(vertices[remap[i]], original[i]);
    ASSERT_TRUE(ExtractCollisionData(cube, vertices, triangles, remap, true));
    EXPECT_EQ(vertices.size(), 24u);
}

// A scale change keeps the shape: the shared mesh with the new geometry scale, or (turned into a
// mirror for a hull) a mesh of the collider's own; a zero axis keeps the old geometry with the
// warning.
TEST_F(MeshColliderTest, ScaleChangesReplaceTheGeometryOrKeepItWithTheWarning)
{
    LogCapture log;
    Mesh& cube = Cube(0.5f);
    GameObject& made = Make("Scaled", false, &cube, true);
    MeshCollider& collider = ColliderOf(made);
    Transform& transform = *made.QueryComponent<Transform>();
    physx::PxShape* shape = collider.GetShape();
    ASSERT_NE(shape, nullptr);
    struct Case
    {
        Vector3f scale;
        bool shared;
        physx::PxVec3 geometryScale;
        float reach;
    };
    for (const Case& c : {Case{Vector3f(3, 3, 3), true, physx::PxVec3(3, 3, 3), 0.5f},
                          Case{Vector3f(-2, 1, 1), false, physx::PxVec3(1, 1, 1), 1.0f},
                          Case{Vector3f(1, 1, 1), true, physx::PxVec3(1, 1, 1), 0.5f}})
    {
        transform.SetLocalScale(c.scale);
        collider.ScaleChanged();
        EXPECT_EQ(collider.GetShape(), shape);
        physx::PxConvexMeshGeometry geometry;
        ASSERT_TRUE(shape->getConvexMeshGeometry(geometry));
        EXPECT_EQ(collider.IsMeshShared(), c.shared);
        EXPECT_EQ(geometry.convexMesh, collider.GetKitMesh().convex);
        EXPECT_EQ(geometry.scale.scale, c.geometryScale);
        EXPECT_NEAR(HullReach(*geometry.convexMesh), c.reach, 1e-4f);
    }
    transform.SetLocalScale(Vector3f(0, 1, 1));
    collider.ScaleChanged();
    physx::PxConvexMeshGeometry kept;
    ASSERT_TRUE(shape->getConvexMeshGeometry(kept));
    EXPECT_EQ(kept.scale.scale, physx::PxVec3(1, 1, 1));
    EXPECT_EQ(log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u);
    EXPECT_EQ(log.entries.size(), 1u) << log.entries.front().message;
}

// Cooked bytes read back into the kit's mesh; a failed cooking leaves no bytes.
TEST_F(MeshColliderTest, CookedBytesReadBackAndAFailureLeavesNone)
{
    LogCapture log;
    Mesh& cube = Cube(0.5f);
    for (bool convex : {true, false})
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(CookMeshToBytes(cube, convex, MakeIdentityMatrix3x3(), 0, bytes));
        MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        if (convex)
        {
            physx::PxConvexMesh* hull = GetDynamicsSDK()->createConvexMesh(stream);
            ASSERT_NE(hull, nullptr);
            EXPECT_EQ(hull->getNbVertices(), 8u);
            hull->release();
        }
        else
        {
            physx::PxTriangleMesh* mesh = GetDynamicsSDK()->createTriangleMesh(stream);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->getNbTriangles(), 12u);
            EXPECT_EQ(mesh->getNbVertices(), 8u) << "merged duplicates";
            mesh->release();
        }
    }
    cube.SetIsReadable(false);
    std::vector<uint8_t> bytes(10, 1);
    EXPECT_FALSE(CookMeshToBytes(cube, true, MakeIdentityMatrix3x3(), 0, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.capacity(), 0u);
}

// A collider added beside a mesh filter takes the filter's mesh and makes its shape.
TEST_F(MeshColliderTest, ANewColliderTakesTheMeshFiltersMesh)
{
    Mesh& cube = Cube(0.5f);
    const char* components[3] = {"Transform", "MeshFilter", nullptr};
    GameObject& made = CreateGameObjectWithComponents("Filtered", components);
    m_Roots.push_back(&made);
    made.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&cube));
    AddComponentByName(made, "MeshCollider");
    MeshCollider& collider = ColliderOf(made);
    EXPECT_EQ(collider.GetSharedMesh().GetInstanceID(), cube.GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->getGeometryType(), physx::PxGeometryType::eTRIANGLEMESH);
}
