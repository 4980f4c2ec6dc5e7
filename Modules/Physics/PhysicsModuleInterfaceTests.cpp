// The module interface other subsystems reach physics through: rigid-body state, colliders in a
// hierarchy, a box collider's description, kit meshes from cooked bytes and descriptions, and the
// pending background jobs every kit access completes first.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MemoryStream.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;
using physics_test::ManagerInSlot;

namespace
{
// Each test gets the kit, a module object of its own and a list of the game objects it made. The
// module is used directly and never installed as the engine's IPhysics, which works because it
// holds no state.
class ModuleInterface : public testing::Test
{
protected:
    void SetUp() override { EnsureKit(); }
    void TearDown() override
    {
        // Destroyed newest first, so children made after their parents go before them; destroying
        // a parent first would take its children along and leave stale pointers in the list.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectNow(*it);
    }
    // Builds a game object from component names and records it for TearDown, so tests must not
    // destroy it themselves. A parent has to be made first, which also gives the order TearDown
    // relies on.
    GameObject& Make(const char* name, std::initializer_list<const char*> parts, GameObject* parent = nullptr)
    {
        std::vector<const char*> names(parts);
        // The creating function takes a plain array of names and finds its end by the null entry.
        names.push_back(nullptr);
        GameObject& gameObject = CreateGameObjectWithComponents(name, names.data());
        m_Made.push_back(&gameObject);
        if (parent != nullptr)
            gameObject.QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), false);
        return gameObject;
    }

    PhysicsModule module;
    std::vector<GameObject*> m_Made;
};

// The corners of a unit tetrahedron.
const Vector3f kTetrahedron[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
// Four faces of three corners each, 12 indices in all, which is why the tests expect 4 vertices
// and 4 triangles.
const uint32_t kTetrahedronTriangles[] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};

// The module's services over the real query table, as its set-up installs it, and a tetrahedron
// mesh asset.
class ModuleServices : public ModuleInterface
{
protected:
    void SetUp() override
    {
        ModuleInterface::SetUp();
        // The table is process-wide, so the one found here is kept by value and put back in
        // TearDown; otherwise later tests would run with the real queries installed.
        m_Before = GetPhysicsQueryForward();
        const PhysicsQueryForward real = GetScenePhysicsQueries();
        SetPhysicsQueryForward(&real);
        m_Mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Mesh->SetName("Tetrahedron");
        m_Mesh->SetVertices(kTetrahedron, 4);
        ASSERT_TRUE(m_Mesh->SetIndices(kTetrahedronTriangles, 12, 0, kPrimitiveTopologyTriangles, true, 0));
    }
    void TearDown() override
    {
        // The game objects go first because a mesh collider among them may still refer to the mesh
        // destroyed next.
        ModuleInterface::TearDown();
        DestroySingleObject(m_Mesh);
        SetPhysicsQueryForward(&m_Before);
    }
    PhysicsQueryForward m_Before;
    Mesh* m_Mesh = nullptr;
};
} // namespace

TEST_F(ModuleInterface, AStateTeleportsTheBodyAtOnceThenSetsBothVelocities)
{
    Rigidbody& body = *Make("Body", {"Transform", "Rigidbody"}).QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    RigidbodyState state;
    state.position = Vector3f(1.0f, 2.0f, 3.0f);
    // A quarter turn about the y axis: both the sine and the cosine of the half angle, 45 degrees,
    // are 0.70710678.
    state.rotation = Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    state.velocity = Vector3f(0.0f, 4.0f, 0.0f);
    state.angularVelocity = Vector3f(0.5f, 0.0f, 0.0f);
    module.SetRigidbodyState(body, state);
    // Read from the kit's actor rather than through the module, so a pose that was merely stored
    // on the component would not pass.
    const physx::PxTransform pose = body.GetActor()->getGlobalPose();
    EXPECT_EQ(pose.p, physx::PxVec3(1.0f, 2.0f, 3.0f)) << "applied now, not pending";
    EXPECT_NEAR(pose.q.y, 0.70710678f, 1e-6f);
    RigidbodyState read;
    module.GetRigidbodyState(body, read);
    EXPECT_EQ(read.position, state.position);
    EXPECT_EQ(read.velocity, state.velocity);
    EXPECT_EQ(read.angularVelocity, state.angularVelocity);
    EXPECT_EQ(module.GetRigidbodyVelocity(body), state.velocity);
    EXPECT_FALSE(module.GetIsKinematic(body));
    body.SetIsKinematic(true);
    EXPECT_TRUE(module.GetIsKinematic(body));
}

TEST_F(ModuleInterface, ABodyWithoutAnActorHasNoVelocity)
{
    // Produced without a game object, the body never gets an actor, the case in which a velocity
    // query has no kit object to ask. It isn't in the fixture's list, so the test destroys it
    // itself.
    Rigidbody* loose = static_cast<Rigidbody*>(Object::Produce(nullptr, &Rigidbody::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    ASSERT_EQ(loose->GetActor(), nullptr);
    EXPECT_EQ(module.GetRigidbodyVelocity(*loose), Vector3f(0.0f, 0.0f, 0.0f));
    DestroyObjectNow(loose);
}

TEST_F(ModuleInterface, CollidersInChildrenLeaveDisabledOnesOutUnlessAllAreAsked)
{
    GameObject& root = Make("Root", {"Transform", "BoxCollider"});
    GameObject& off = Make("Off", {"Transform", "BoxCollider"}, &root);
    GameObject& sleeping = Make("Sleeping", {"Transform", "BoxCollider"}, &off);
    // Two different ways of being off: this object stays active with its collider disabled, while
    // the one below it is inactive with its collider still enabled. That lets the cases tell the
    // two flags apart.
    off.QueryComponent<BoxCollider>()->SetEnabled(false);
    sleeping.SetActive(false);
    struct Case
    {
        bool includeInactive, all;
        size_t count;
    };
    // Root always counts. Inactive objects add Sleeping and all adds Off, so the counts are 1, 2,
    // 2 and 3. The third case shows that an enabled collider on an inactive object passes the
    // enabled filter.
    for (const Case& c : {Case{false, false, 1}, Case{false, true, 2}, Case{true, false, 2}, Case{true, true, 3}})
    {
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        colliders.push_back(nullptr); // what was there before goes
        module.GetCollidersInChildren(root, c.includeInactive, c.all, colliders);
        EXPECT_EQ(colliders.size(), c.count) << c.includeInactive << c.all;
        for (Collider* collider : colliders)
            EXPECT_TRUE(c.all || (collider != nullptr && collider->GetEnabled()));
    }
}

TEST_F(ModuleInterface, ABoxColliderIsDescribedInTheWorldAndNothingElseIs)
{
    GameObject& gameObject = Make("Box", {"Transform", "BoxCollider"});
    Transform& transform = *gameObject.QueryComponent<Transform>();
    transform.SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    transform.SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    BoxCollider& box = *gameObject.QueryComponent<BoxCollider>();
    box.SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
    box.SetSize(Vector3f(1.0f, 2.0f, 3.0f));
    PhysicsShapeDescription description;
    ASSERT_TRUE(module.GetColliderShapeDescription(box, description));
    EXPECT_EQ(description.collider, &box);
    EXPECT_EQ(description.kind, 1);
    // The centre's x of 1 is doubled by the scale and the object's height of 5 is added, giving
    // (2, 5, 0).
    EXPECT_EQ(description.position, Vector3f(2.0f, 5.0f, 0.0f));
    // Size 1 times scale 2 on x; y and z have scale 1 and keep their 2 and 3.
    EXPECT_FLOAT_EQ(description.size[0], 2.0f);
    EXPECT_FLOAT_EQ(description.size[1], 2.0f);
    EXPECT_FLOAT_EQ(description.size[2], 3.0f);
    // A Transform is a component but no collider, so the type test refuses it.
    EXPECT_FALSE(module.GetColliderShapeDescription(*gameObject.QueryComponent<Transform>(), description));
}

TEST_F(ModuleInterface, KitMeshesComeFromCookedBytesAndFromDescriptions)
{
    // Both kinds take the same two routes: bytes cooked here with the kit and read by the module,
    // then a description the module cooks itself.
    for (bool convex : {true, false})
    {
        SCOPED_TRACE(convex ? "convex" : "triangles");
        const uint32_t indices[] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
        MemoryStream cooked(256, kMemPhysics);
        if (convex)
        {
            physx::PxConvexMeshDesc desc;
            desc.points.count = 4;
            desc.points.data = kTetrahedron;
            desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
            ASSERT_TRUE(physx::PxCookConvexMesh(desc, cooked));
        }
        else
        {
            physx::PxTriangleMeshDesc desc;
            desc.points.count = 4;
            desc.points.data = kTetrahedron;
            desc.triangles.count = 4;
            desc.triangles.data = indices;
            ASSERT_TRUE(physx::PxCookTriangleMesh(desc, cooked));
        }
        // Only the written bytes are passed, since the stream's buffer may be larger than its
        // content.
        const PhysicsKitMesh read = module.CreateKitMeshFromBytes(convex, cooked.GetData(), cooked.GetWrittenBytes());
        ASSERT_NE(read.mesh, nullptr);
        EXPECT_EQ(read.convex, convex);
        const uint32_t vertices =
            convex ? static_cast<physx::PxConvexMesh*>(read.mesh)->getNbVertices() : static_cast<physx::PxTriangleMesh*>(read.mesh)->getNbVertices();
        EXPECT_EQ(vertices, 4u);
        module.ReleaseKitObject(read);
        {
            // The kit is expected to complain about the short data; the capture keeps those
            // messages out of the test's log for this scope only.
            LogCapture quiet;
            EXPECT_EQ(module.CreateKitMeshFromBytes(convex, cooked.GetData(), cooked.GetWrittenBytes() - 1).mesh, nullptr) << "truncated";
        }

        PhysicsMeshDescription description;
        description.convex = convex;
        description.vertices = kTetrahedron;
        description.vertexCount = 4;
        description.indices = indices;
        description.triangleCount = 4;
        const PhysicsKitMesh inserted = module.CookAndInsertMesh(description);
        ASSERT_NE(inserted.mesh, nullptr);
        // Called for the triangle mesh too: the convex flag inside the mesh decides how it is
        // released, not the name of the method.
        module.ReleaseCachedConvexMesh(inserted);
    }
}

TEST_F(ModuleInterface, PendingJobsFinishBeforeABodyIsTouched)
{
    // The job system may already be running for the whole test process, so it is started, and
    // later shut down, only when this test found none.
    const bool ownJobs = !JobSystemExists();
    if (ownJobs)
        InitializeJobSystem();
    ManagerInSlot slot;
    Rigidbody& body = *Make("Body", {"Transform", "Rigidbody"}).QueryComponent<Rigidbody>();
    // Static because the job is a plain function pointer, which a lambda with captures can't
    // become. It is reset on the next line so that a repeated run starts from 0.
    static std::atomic<int> s_Finished{0};
    s_Finished = 0;
    const auto slowWork = [](void*) {
        // Long enough that the jobs are very likely still running when the mass is set; a body
        // that didn't wait would then find the counter below 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++s_Finished;
    };
    slot.manager->AddPendingJob(ScheduleSingleJobReturningFence(slowWork, nullptr));
    slot.manager->AddPendingJob(ScheduleSingleJobReturningFence(slowWork, nullptr));
    slot.manager->AddPendingJob(JobFence());
    EXPECT_EQ(slot.manager->GetPendingJobCount(), 2u) << "an empty fence is nothing to wait for";
    // Setting the mass touches the kit's body, so it has to complete both fences first. Their work
    // is then visible in the counter and the pending list is empty.
    body.SetMass(3.0f);
    EXPECT_EQ(s_Finished.load(), 2);
    EXPECT_EQ(slot.manager->GetPendingJobCount(), 0u);
    if (ownJobs)
        ShutdownJobSystem();
}

TEST_F(ModuleServices, CookedBytesOfAMeshReadBackIntoTheSameKitMesh)
{
    // One mesh asset goes both ways, cooked to bytes and read back, and made directly through the
    // service; matching counts show that the routes agree.
    for (bool convex : {true, false})
    {
        SCOPED_TRACE(convex ? "convex" : "triangles");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(module.CookMeshToBytes(*m_Mesh, convex, bytes));
        ASSERT_FALSE(bytes.empty());
        const PhysicsKitMesh read = module.CreateKitMeshFromBytes(convex, bytes.data(), bytes.size());
        ASSERT_NE(read.mesh, nullptr);
        EXPECT_EQ(read.convex, convex);
        // This goes through the query table, which is why the test needs the ModuleServices
        // fixture: with no service installed the module would return an empty mesh.
        const PhysicsKitMesh made = module.CreateKitMesh(*m_Mesh, convex, 14, kMatrix4x4Identity, 0);
        ASSERT_NE(made.mesh, nullptr);
        EXPECT_EQ(made.convex, convex);
        if (convex)
        {
            EXPECT_EQ(static_cast<physx::PxConvexMesh*>(read.mesh)->getNbVertices(), 4u);
            EXPECT_EQ(static_cast<physx::PxConvexMesh*>(made.mesh)->getNbVertices(), 4u);
        }
        else
        {
            EXPECT_EQ(static_cast<physx::PxTriangleMesh*>(read.mesh)->getNbTriangles(), 4u);
            EXPECT_EQ(static_cast<physx::PxTriangleMesh*>(made.mesh)->getNbTriangles(), 4u);
        }
        // Two separate kit objects, each owned by the test and released once.
        module.ReleaseKitObject(read);
        module.ReleaseKitObject(made);
    }
}

TEST_F(ModuleServices, AMeshColliderGivesItsMeshAndIsDescribedOnlyWithOne)
{
    GameObject& gameObject = Make("Rock", {"Transform"});
    Transform& transform = *gameObject.QueryComponent<Transform>();
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    transform.SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    // Added after the transform is set, so the collider starts out with the final position and
    // scale.
    AddComponentByName(gameObject, "MeshCollider");
    MeshCollider& collider = *gameObject.QueryComponent<MeshCollider>();
    PhysicsShapeDescription description;
    // Cleared explicitly, so the test doesn't depend on which mesh a new collider starts with.
    collider.SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(module.GetMeshColliderMesh(collider), 0);
    EXPECT_FALSE(module.GetColliderShapeDescription(collider, description)) << "no mesh";
    collider.SetSharedMesh(PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(module.GetMeshColliderMesh(collider), m_Mesh->GetInstanceID());
    // A component that is no mesh collider gives 0, the same answer as a mesh collider without a
    // mesh.
    EXPECT_EQ(module.GetMeshColliderMesh(*gameObject.QueryComponent<Transform>()), 0);
    ASSERT_TRUE(module.GetColliderShapeDescription(collider, description));
    EXPECT_EQ(description.collider, &collider);
    // Kind 0 is the mesh description and 1 the box; only the mesh kind carries a mesh pointer.
    EXPECT_EQ(description.kind, 0);
    EXPECT_EQ(description.mesh, m_Mesh);
    EXPECT_EQ(description.position, Vector3f(1.0f, 2.0f, 3.0f));
    // The object isn't rotated, so the matrix diagonal the sizes are read from is exactly its
    // scale, whatever the extent of the mesh.
    EXPECT_FLOAT_EQ(description.size[0], 2.0f);
    EXPECT_FLOAT_EQ(description.size[1], 3.0f);
    EXPECT_FLOAT_EQ(description.size[2], 4.0f);
}
