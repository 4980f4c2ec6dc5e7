// Colliders and box colliders: where their shapes go, their flags and filter data, ignore lists,
// the NaN pose refusal, enabling, the box's half extents and warnings, and the stored forms.
#include "Modules/Physics/BoxCollider.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;
using physics_test::ManagerInSlot;

namespace
{
// Mesh renderers are bound to the class table alongside the physics library.
StaticInitCleanupRegistration s_RendererClasses([](void*) { RegisterRendererClasses(); }, nullptr, 0);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Game objects made for a test and destroyed with it (children go with their roots).
class ColliderTest : public testing::Test
{
protected:
    void SetUp() override { EnsureKit(); }
    // A child also listed in m_Roots would be destroyed twice, so a test that re-parents an object
    // must edit the list as well.
    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DestroyObjectNow(root);
    }
    GameObject& Make(const char* name, bool body, bool box, GameObject* parent = nullptr)
    {
        // The list ends at the first null. With both flags set three names are filled in, and the
        // fourth slot stays null as the end mark.
        const char* components[4] = {"Transform", nullptr, nullptr, nullptr};
        int next = 1;
        if (body)
            components[next++] = "Rigidbody";
        if (box)
            components[next++] = "BoxCollider";
        GameObject& made = CreateGameObjectWithComponents(name, components);
        // The parent is set after the components exist, so a box made here gets its first shape
        // without a parent and moves to the parent's body afterwards.
        if (parent != nullptr)
            EXPECT_TRUE(made.QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>()));
        else
            m_Roots.push_back(&made);
        return made;
    }
    static BoxCollider& BoxOf(GameObject& gameObject) { return *gameObject.QueryComponent<BoxCollider>(); }
    static Rigidbody& BodyOf(GameObject& gameObject) { return *gameObject.QueryComponent<Rigidbody>(); }

    std::vector<GameObject*> m_Roots;
};

// The old stored layout of a box: version 1 with half extents under "m_Extents", where the class
// now keeps a full size.
struct StoredVersion1Box
{
    Vector3f extents = Vector3f(0.5f, 1.0f, 2.0f);
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
    }
};
} // namespace

TEST_F(ColliderTest, ShapesGoToTheNearestActiveBodyUpTheHierarchyOrAStaticActor)
{
    GameObject& top = Make("Top", true, false);
    GameObject& middle = Make("Middle", true, false, &top);
    GameObject& leaf = Make("Leaf", false, false, &middle);
    middle.SetActive(false);
    // a collider on a child of the inactive body: under it, but the inactive body is passed over
    AddComponentByName(leaf, "BoxCollider");
    BoxCollider& box = BoxOf(leaf);
    // The search is called directly, so the answer does not depend on the box having a shape. From
    // Leaf it passes the inactive Middle and stops at Top.
    EXPECT_EQ(box.FindAttachedRigidbody(nullptr), &BodyOf(top));
    // With Top ignored and Middle inactive no candidate is left on the ancestors, so the search
    // ends in null.
    EXPECT_EQ(box.FindAttachedRigidbody(&BodyOf(top)), nullptr);

    GameObject& loner = Make("Loner", false, true);
    BoxCollider& alone = BoxOf(loner);
    ASSERT_NE(alone.GetShape(), nullptr);
    EXPECT_EQ(alone.GetShape()->getActor()->getType(), physx::PxActorType::eRIGID_STATIC);
    EXPECT_EQ(alone.GetRigidbody(), nullptr);
    // The low two bits of word2 tell the kind of actor: 1 for static here, 2 for the shape on a
    // body below.
    EXPECT_EQ(alone.GetShape()->getSimulationFilterData().word2 & 3u, 1u);

    GameObject& dynamic = Make("Dynamic", true, true);
    BoxCollider& onBody = BoxOf(dynamic);
    ASSERT_NE(onBody.GetShape(), nullptr);
    EXPECT_EQ(onBody.GetRigidbody(), &BodyOf(dynamic));
    EXPECT_EQ(onBody.GetShape()->getSimulationFilterData().word2 & 3u, 2u);
    // Both filter datas must lead back to the collider, since contact filtering reads one and
    // scene queries read the other. The actor bits are in the simulation data alone: word2 of the
    // query data stays 0.
    EXPECT_EQ(ColliderFromFilterData(onBody.GetShape()->getSimulationFilterData()), &onBody);
    EXPECT_EQ(ColliderFromFilterData(onBody.GetShape()->getQueryFilterData()), &onBody);
    EXPECT_EQ(onBody.GetShape()->getQueryFilterData().word2, 0u);
}

TEST_F(ColliderTest, TriggerShapesNeverSimulate)
{
    GameObject& gameObject = Make("Trigger", true, true);
    BoxCollider& box = BoxOf(gameObject);
    using physx::PxShapeFlag;
    EXPECT_TRUE(box.GetShape()->getFlags() & PxShapeFlag::eSIMULATION_SHAPE);
    // The kit does not accept a shape that is simulated and a trigger at once, so switching has to
    // clear one flag before it raises the other.
    box.SetIsTrigger(true);
    EXPECT_FALSE(box.GetShape()->getFlags() & PxShapeFlag::eSIMULATION_SHAPE);
    EXPECT_TRUE(box.GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
    // re-created, still a trigger
    box.SetEnabled(false);
    // Disabling released the old shape together with its flags, so the new shape can learn that it
    // is a trigger only from the collider's own field.
    box.SetEnabled(true);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_FALSE(box.GetShape()->getFlags() & PxShapeFlag::eSIMULATION_SHAPE);
    box.SetIsTrigger(false);
    EXPECT_TRUE(box.GetShape()->getFlags() & PxShapeFlag::eSIMULATION_SHAPE);
    EXPECT_FALSE(box.GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
}

TEST_F(ColliderTest, IgnoringTwiceKeepsOneEntryAndTheListLeavesWithTheCollider)
{
    BoxCollider& a = BoxOf(Make("A", false, true));
    BoxCollider& b = BoxOf(Make("B", false, true));
    a.IgnoreCollision(b, true);
    // The second call must find the entry already in the sorted list, and the call after it names
    // the collider itself. Neither may add anything, so the count stays 1.
    a.IgnoreCollision(b, true);
    a.IgnoreCollision(a, true);
    EXPECT_EQ(a.GetIgnoredCount(), 1u);
    EXPECT_TRUE(a.IsIgnoring(b));
    // Ignoring is stored on one side: a lists b, while b's own list stays empty.
    EXPECT_FALSE(b.IsIgnoring(a));
    b.IgnoreCollision(a, false);
    EXPECT_EQ(b.GetIgnoredCount(), 0u) << "removing what is not there changes nothing";
    a.IgnoreCollision(b, false);
    EXPECT_FALSE(a.IsIgnoring(b));
}

TEST_F(ColliderTest, ANonFinitePoseIsRefusedAndThePreviousOneKept)
{
    GameObject& root = Make("Root", true, false);
    GameObject& child = Make("Child", false, true, &root);
    child.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, 0));
    BoxCollider& box = BoxOf(child);
    // made before it had a parent: re-parenting moved it onto the body; the move is synced
    EXPECT_FALSE(box.RecreateIfBodyChanged());
    // The child sits one unit above the body, so the shape's pose in the body's frame becomes (0,
    // 1, 0). That is the pose that has to survive the refused change below.
    box.TransformChanged(false);
    ASSERT_NE(box.GetShape(), nullptr);
    ASSERT_EQ(box.GetRigidbody(), &BodyOf(root));
    EXPECT_EQ(box.GetShape()->getLocalPose().p, physx::PxVec3(0, 1, 0));
    // The capture opens after the set-up, so the count covers the error of the one SetCenter call
    // and nothing logged earlier.
    LogCapture capture;
    box.SetCenter(Vector3f(kNaN, 0, 0));
    EXPECT_EQ(capture.Count("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. "), 1u);
    // NaN compares unequal to everything, so this comparison would fail if the bad pose had
    // reached the shape.
    EXPECT_EQ(box.GetShape()->getLocalPose().p, physx::PxVec3(0, 1, 0));
}

TEST_F(ColliderTest, DisablingReleasesTheShapeAndEnablingMakesANewOne)
{
    BoxCollider& box = BoxOf(Make("Box", false, true));
    ASSERT_NE(box.GetShape(), nullptr);
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    box.SetEnabled(true);
    // The check is for presence and does not compare with the old pointer, because a new shape may
    // be given the address of the released one.
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(ColliderTest, ABodyLeavingMovesItsCollidersShapesToStaticActors)
{
    GameObject& gameObject = Make("Body", true, true);
    BoxCollider& box = BoxOf(gameObject);
    ASSERT_EQ(box.GetRigidbody(), &BodyOf(gameObject));
    // The Rigidbody component is still on the game object after this call, yet the box must end up
    // with a live shape on a static actor and not on the body again.
    BodyOf(gameObject).CreateActor(false);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetShape()->getActor()->getType(), physx::PxActorType::eRIGID_STATIC);
}

TEST_F(ColliderTest, BoxHalfExtentsArePositiveAndNeverZero)
{
    ManagerInSlot slot;
    GameObject& gameObject = Make("Box", false, true);
    BoxCollider& box = BoxOf(gameObject);
    struct Case
    {
        Vector3f size, half;
        bool warns;
    };
    // A half extent is the absolute size divided by two, so -2 gives 1 and warns. Zero and NaN
    // become 1.1920929e-7 without a warning, because the kit needs box extents above zero. The
    // other axes are halved as usual, such as 4 to 2 in the last case.
    const Case cases[] = {
        {Vector3f(2, -2, 2), Vector3f(1, 1, 1), true},
        {Vector3f(0, 1, 1), Vector3f(1.1920929e-7f, 0.5f, 0.5f), false},
        {Vector3f(kNaN, 4, 1), Vector3f(1.1920929e-7f, 2, 0.5f), false},
    };
    for (const Case& c : cases)
    {
        box.SetSize(c.size);
        physx::PxBoxGeometry geometry;
        ASSERT_TRUE(box.GetShape()->getBoxGeometry(geometry));
        EXPECT_EQ(geometry.halfExtents, physx::PxVec3(c.half.x, c.half.y, c.half.z)) << c.size.x;
        // SetSize only queues the warning and the report call logs it, so the capture can open
        // this late. The later cases expect no warning, which holds only if reporting also empties
        // the queue.
        LogCapture capture;
        slot.manager->ReportPendingColliderWarnings();
        EXPECT_EQ(capture.Count("BoxColliders does not support negative scale or size."), c.warns ? 1u : 0u) << c.size.x;
    }
    // a negative scale the same way
    gameObject.QueryComponent<Transform>()->SetLocalScale(Vector3f(-2, 1, 1));
    box.SetSize(Vector3f(1, 1, 1));
    // The size is 1 and the x scale -2, so the half extent is |1 * -2| / 2 = 1. The other axes
    // keep 0.5.
    box.ScaleChanged();
    physx::PxBoxGeometry geometry;
    ASSERT_TRUE(box.GetShape()->getBoxGeometry(geometry));
    EXPECT_EQ(geometry.halfExtents, physx::PxVec3(1, 0.5f, 0.5f));
    // SetSize and ScaleChanged have both run under the negative scale, yet one pending entry is
    // expected. It is left unreported, as the manager belongs to this test.
    EXPECT_EQ(slot.manager->GetPendingColliderWarningCount(), 1u);
}

// A box collider added to a drawn object takes the mesh's bounds in the object's own space (its
// scale and position do not enter); without a renderer, or with one whose bounds have no extent
// (no mesh, a mesh without vertices, a mesh of one point away from the origin), it gets the unit
// box at the origin, also when the reset hook runs again on a box of another size. A renderer in a
// static batch draws the warning once the collider has a shape.
TEST_F(ColliderTest, AnAddedBoxFitsTheRenderersLocalBounds)
{
    ManagerInSlot slot;
    enum Drawn
    {
        kNoRenderer,
        kNoMesh,
        kEmptyMesh,
        kMesh
    };
    struct Case
    {
        Drawn drawn;
        Vector3f min, max, size, center;
    };
    // The size is max - min and the center their midpoint: in the second case (3, 3, 1) - (1, 2,
    // -1) = (2, 1, 2), centered at (2, 2.5, 0). In the last case min equals max, so the unit box
    // at the origin is expected and not a flat box at (2, 3, 4).
    const Case cases[] = {
        {kMesh, Vector3f(-1, -0.5f, -2), Vector3f(1, 0.5f, 2), Vector3f(2, 1, 4), Vector3f(0, 0, 0)},
        {kMesh, Vector3f(1, 2, -1), Vector3f(3, 3, 1), Vector3f(2, 1, 2), Vector3f(2, 2.5f, 0)},
        {kNoRenderer, Vector3f(), Vector3f(), Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
        {kNoMesh, Vector3f(), Vector3f(), Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
        {kEmptyMesh, Vector3f(), Vector3f(), Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
        {kMesh, Vector3f(2, 3, 4), Vector3f(2, 3, 4), Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
    };
    // Meshes are remembered by ID and not by pointer, so the clean-up can look each one up and
    // skip any that no longer exists.
    std::vector<InstanceID> meshes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "drawn " << int(c.drawn) << " min " << c.min.x << " max " << c.max.x);
        GameObject& gameObject = Make("Drawn", false, false);
        Transform& transform = *gameObject.QueryComponent<Transform>();
        // Scale and position are deliberately not neutral: a fit to world bounds would make the
        // first box 6 wide (2 * 3) instead of 2 and fail the size check.
        transform.SetLocalScale(Vector3f(3, 1, 0.5f));
        transform.SetLocalPosition(Vector3f(5, -2, 1));
        if (c.drawn != kNoRenderer)
        {
            core::string error;
            ASSERT_NE(AddComponentByName(gameObject, "MeshRenderer", &error), nullptr) << error.c_str();
        }
        if (c.drawn == kEmptyMesh || c.drawn == kMesh)
        {
            Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
            meshes.push_back(mesh->GetInstanceID());
            if (c.drawn == kMesh)
            {
                // The third vertex mixes coordinates of min and max, so it lies within their box
                // and the mesh's bounds are exactly min to max.
                const Vector3f positions[3] = {c.min, c.max, Vector3f(c.min.x, c.max.y, c.min.z)};
                const uint32_t triangle[3] = {0, 1, 2};
                mesh->SetVertices(positions, 3);
                EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, true, 0));
            }
            // The mesh has to be set before the box is added, because the box is fitted as it is
            // added.
            gameObject.QueryComponent<MeshRenderer>()->SetSharedMesh(mesh->GetInstanceID());
        }
        AddComponentByName(gameObject, "BoxCollider");
        BoxCollider& box = BoxOf(gameObject);
        EXPECT_EQ(box.GetSize(), c.size);
        EXPECT_EQ(box.GetCenter(), c.center);
        // Another box is written first, so a reset hook that did nothing would fail the two checks
        // after it.
        box.SetSize(Vector3f(5, 6, 7));
        box.SetCenter(Vector3f(1, 2, 3));
        box.PostReset();
        EXPECT_EQ(box.GetSize(), c.size) << "the reset hook again";
        EXPECT_EQ(box.GetCenter(), c.center) << "the reset hook again";
        // The rest needs a renderer to mark as batched.
        if (c.drawn == kNoRenderer)
            continue;
        ASSERT_NE(box.GetShape(), nullptr);
        physx::PxBoxGeometry geometry;
        ASSERT_TRUE(box.GetShape()->getBoxGeometry(geometry));
        // The x scale is 3 and a half extent is half the scaled size, hence 1.5: a fitted width of
        // 2 gives 3 on the shape.
        EXPECT_FLOAT_EQ(geometry.halfExtents.x, c.size.x * 1.5f) << "the fitted size goes to the shape";
        // The previous round's warning was reported at its end, so the queue has to be empty again
        // here.
        EXPECT_EQ(slot.manager->GetPendingColliderWarningCount(), 0u);
        // A count above zero makes the renderer look statically batched, and running the reset
        // hook again must then queue the warning.
        gameObject.QueryComponent<MeshRenderer>()->GetRendererData().staticBatchSubMeshCount = 1;
        box.PostReset();
        LogCapture capture;
        slot.manager->ReportPendingColliderWarnings();
        EXPECT_EQ(capture.Count("BoxColliders created at Runtime does not work well with Statically Combined meshes."), 1u);
        // The renderer was never in a real batch, so the count goes back to 0 before the object is
        // destroyed.
        gameObject.QueryComponent<MeshRenderer>()->GetRendererData().staticBatchSubMeshCount = 0;
    }
    // The objects go before the meshes their renderers use. The list is then cleared, or TearDown
    // would destroy the same objects again.
    for (GameObject* root : m_Roots)
        DestroyObjectNow(root);
    m_Roots.clear();
    for (InstanceID id : meshes)
        if (Object* mesh = InstanceIDToObjectNoRead(id, true))
            DestroySingleObject(mesh);
}

TEST(BoxCollider, TheFirstLayoutStoredExtentsAndCutsOfTheStoredBox)
{
    EnsureKit();
    // The box is produced without a game object, so it is destroyed directly at the end and not
    // through a root.
    BoxCollider* read = static_cast<BoxCollider*>(Object::Produce(nullptr, &BoxCollider::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    StoredVersion1Box stored;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(stored), *read);
    // Stored half extents are doubled on reading: (0.5, 1, 2) becomes the size (1, 2, 4).
    EXPECT_EQ(read->GetSize(), Vector3f(1, 2, 4));
    read->SetSize(Vector3f(3, 5, 7));
    read->SetCenter(Vector3f(1, 2, 3));
    const serialize_test::StoredForm form = serialize_test::StoreObject(*read);
    // The stored bytes are cut at each length from 0 up to and including the full one. A shorter
    // read has to come back without crashing, and its values are left open; the full read must
    // restore size and center.
    for (size_t size = 0; size <= form.bytes.size(); ++size)
    {
        // A new box for each length keeps values of an earlier read from passing for this one's.
        BoxCollider* cut = static_cast<BoxCollider*>(Object::Produce(nullptr, &BoxCollider::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        bool outOfBounds = false;
        serialize_test::ReadTolerantly(
            form.tree, form.bytes, [&](SafeBinaryRead& t) { cut->VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds, size);
        if (size == form.bytes.size())
        {
            EXPECT_EQ(cut->GetSize(), Vector3f(3, 5, 7));
            EXPECT_EQ(cut->GetCenter(), Vector3f(1, 2, 3));
        }
        DestroySingleObject(cut);
    }
    DestroySingleObject(read);
}

TEST_F(ColliderTest, ReParentingMovesTheShapeToTheBodyFoundNow)
{
    GameObject& body = Make("Body", true, false);
    GameObject& loose = Make("Loose", false, true);
    BoxCollider& box = BoxOf(loose);
    ASSERT_EQ(box.GetRigidbody(), nullptr);
    ASSERT_TRUE(loose.QueryComponent<Transform>()->SetParent(body.QueryComponent<Transform>()));
    // Loose now hangs under Body and is destroyed with it, so it leaves the list of roots. It is
    // put back once it has no parent again.
    m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), &loose));
    EXPECT_EQ(box.GetRigidbody(), &BodyOf(body)) << "the hierarchy change moved it";
    ASSERT_TRUE(loose.QueryComponent<Transform>()->SetParent(nullptr));
    m_Roots.push_back(&loose);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetShape()->getActor()->getType(), physx::PxActorType::eRIGID_STATIC);
}

TEST_F(ColliderTest, ACollidersSceneReleasedWithItsLevelIsNoLongerReached)
{
    VuzadScene* level = VuzadScene::Create(kMemSceneManager, "", "", -1);
    // The level gets a physics scene of its own, so the scene can be released while the box is
    // still alive.
    const PhysicsSceneHandle handle = PhysicsManager::CreatePhysicsScene();
    level->SetPhysicsSceneHandle(handle);
    const char* const components[] = {"Transform", nullptr};
    GameObject& gameObject = CreateGameObjectWithComponents("InLevel", components);
    m_Roots.push_back(&gameObject);
    // The object joins the level before the box is added, so the shape is made in the level's
    // physics scene, as the check below confirms.
    level->AddRootToScene(*gameObject.QueryComponent<Transform>());
    AddComponentByName(gameObject, "BoxCollider");
    BoxCollider& box = BoxOf(gameObject);
    ASSERT_EQ(box.GetPhysicsScene(), PhysicsManager::GetPhysicsScene(handle));
    PhysicsManager::ReleasePhysicsScene(handle);
    // The box still stores the handle, but the handle no longer finds a scene, so the answer is
    // null and not a dangling pointer.
    EXPECT_EQ(box.GetPhysicsScene(), nullptr);
    box.SetEnabled(false); // its clean-up reaches no freed scene
    // The object outlives the level, because TearDown destroys it through m_Roots, so it is taken
    // out of the level before the level is released.
    VuzadScene::RemoveRootFromScene(*gameObject.QueryComponent<Transform>());
    level->Release();
}
