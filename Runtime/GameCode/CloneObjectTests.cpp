/*
 * Tests cloning on the object model's test scene: which objects are copied, where references point
 * afterwards, which pose and rectangle a clone gets, and how it awakens, joins a scene or
 * disappears. Three small classes registered at startup supply references, an awake hook and an
 * object outside game objects. CloneObjectTest builds source trees and destroys tracked objects by
 * instance ID; derived fixtures add recorded scene changes and rect transforms. The tests mostly
 * clone through the public functions, then compare source and copy and check the transform blocks
 * for consistency. A last test covers the block writer that carries the copied data.
 */
#include "Runtime/GameCode/CloneObject.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/GameCode/CloneObjectSceneTestSupport.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformPose.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// A component with a value and references held both ways (a PPtr and a pointer).
class CloneTestLink : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(CloneTestLink, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit CloneTestLink(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    // Cloning runs this for three passes: writing the source, reading into the clone and remapping
    // the clone's references. A field left out here would keep its default in the clone, and a
    // reference left out would not be remapped either.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base comes first in writing and reading alike; the binary data is read back in the
        // order in which it was written.
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(peer, "m_Peer");
    }

    int32_t value = 0;
    PPtr<Object> target;
    Vuzad::Component* peer = nullptr;
};

// Calls the test's hook when it is awakened as an instantiated object.
class CloneTestAwakeHook : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(CloneTestAwakeHook, Vuzad::Component)
    explicit CloneTestAwakeHook(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    // Reacts only to the mode that AwakeClones passes, so a source awakened in another mode does
    // not call the hook.
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        if (mode == kAwakeFromLoadCreatedOrInstantiated && onInstantiated)
            onInstantiated(*this);
    }

    // Static because the clone is produced inside the engine call: a test has no instance to
    // attach a hook to before it awakens. All instances share it, so the fixture clears it after
    // each test.
    static inline std::function<void(CloneTestAwakeHook&)> onInstantiated;
};

// An asset outside every game object.
class CloneTestAsset : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(CloneTestAsset, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit CloneTestAsset(MemLabelId label)
        : NamedObject(label)
    {
    }
};

VZ_DEFINE_OBJECT_CLASS(CloneTestLink)
VZ_IMPLEMENT_OBJECT_SERIALIZE(CloneTestLink)
VZ_DEFINE_OBJECT_CLASS(CloneTestAwakeHook)
VZ_DEFINE_OBJECT_CLASS(CloneTestAsset)
VZ_IMPLEMENT_OBJECT_SERIALIZE(CloneTestAsset)

void CloneTestLink::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CloneTestLink>(row, false));
}

void CloneTestAwakeHook::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CloneTestAwakeHook>(row, false));
}

void CloneTestAsset::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CloneTestAsset>(row, false));
}

namespace
{
void RegisterCloneTestClasses(void*)
{
    CloneTestLink::RegisterClass({"Tests", "CloneTestLink", 1999013701, ""});
    CloneTestAwakeHook::RegisterClass({"Tests", "CloneTestAwakeHook", 1999013702, ""});
    CloneTestAsset::RegisterClass({"Tests", "CloneTestAsset", 1999013703, ""});
}
// Registers the classes during static initialization, since Object::Produce and AddComponent need
// their class types before a test body can use them. No cleanup function is given.
StaticInitCleanupRegistration s_CloneTestClassRegistration(&RegisterCloneTestClasses, nullptr, 1);

// Absolute tolerance, applied to each coordinate and not scaled with its size.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual)
{
    EXPECT_NEAR(std::fabs(Dot(expected, actual)), 1.0f, kTolerance);
}

// Keeps instance IDs instead of pointers for clean-up, because a test may destroy an object before
// the fixture gets to it.
class CloneObjectTest : public SceneGraphTest
{
protected:
    void TearDown() override
    {
        // Cleared before the base class cleans up: the hook may capture local variables of the
        // test body by reference, and these are gone by now.
        CloneTestAwakeHook::onInstantiated = nullptr;
        SceneGraphTest::TearDown();
        for (InstanceID id : m_Assets)
            DestroySingleObject(InstanceIDToObjectNoRead(id, true));
    }

    // The game object of a clone, destroyed with the fixture when it is a root.
    GameObject& Track(Object* clone)
    {
        EXPECT_NE(clone, nullptr);
        // Clones come back as the kind of object that was passed in, so a component is traced to
        // its game object, which is what gets recorded.
        GameObject* gameObject = clone->Is<GameObject>() ? static_cast<GameObject*>(clone) : static_cast<Vuzad::Component*>(clone)->GetGameObject();
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    CloneTestAsset& NewAsset()
    {
        CloneTestAsset* asset = static_cast<CloneTestAsset*>(
            Object::Produce(nullptr, &CloneTestAsset::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // Assets belong to no game object and would not go with any tree, hence a list of their
        // own.
        m_Assets.push_back(asset->GetInstanceID());
        return *asset;
    }

    // The index must be below the number of children; the tests assert the count before they use
    // it.
    static GameObject& ChildObject(GameObject& parent, int32_t index) { return *TransformOf(parent).GetChild(index)->GetGameObject(); }

    // A root with count children, each with its local position (i, 0, 0).
    GameObject& NewWideTree(const char* name, int32_t count)
    {
        GameObject& root = NewGameObject(name);
        for (int32_t i = 0; i < count; ++i)
        {
            GameObject& child = NewChild(root, ("child" + std::to_string(i)).c_str());
            // The index is in both name and position, so children copied in the wrong order, or
            // with another child's pose, show up in ExpectSameWideTree.
            TransformOf(child).SetLocalPosition(Vector3f(float(i), 0.0f, 0.0f));
        }
        return root;
    }

    void ExpectSameWideTree(GameObject& source, GameObject& clone, int32_t count)
    {
        // Must hold before the loop indexes the children. A failed assertion leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(TransformOf(clone).GetChildrenCount(), count);
        for (int32_t i = 0; i < count; ++i)
        {
            GameObject& child = ChildObject(clone, i);
            EXPECT_STREQ(child.GetName(), ChildObject(source, i).GetName());
            ExpectNear(Vector3f(float(i), 0.0f, 0.0f), TransformOf(child).GetLocalPosition());
        }
    }

    std::vector<InstanceID> m_Assets;
};

// The set is larger than the object passed in: four game objects, four transforms and one link
// give nine pairs in the table. The result is the clone paired with the link itself, not the
// root's game object. Four transforms also explain the expected block capacity of 4.
TEST_F(CloneObjectTest, CloningAComponentClonesTheWholeGameObjectSubtree)
{
    GameObject& root = NewGameObject("Root");
    GameObject& first = NewChild(root, "First");
    GameObject& second = NewChild(root, "Second");
    GameObject& leaf = NewChild(second, "Leaf");
    TransformOf(leaf).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    CloneTestLink& link = AddComponent<CloneTestLink>(root);
    link.value = 42;
    // Set on the source so that the check for 0 below proves that awakening clears the flags of
    // the clone.
    root.SetHideFlags(1);

    Object* clone = CloneObject(link);
    GameObject& copy = Track(clone);

    ASSERT_TRUE(clone->Is<CloneTestLink>());
    EXPECT_NE(clone, &link);
    EXPECT_EQ(static_cast<CloneTestLink*>(clone)->value, 42);
    EXPECT_EQ(copy.GetComponentCount(), root.GetComponentCount());
    // Slot 0 holds the transform. Components are cloned in the order of the source's list, so the
    // link is at index 1 in both objects.
    EXPECT_EQ(&copy.GetComponentAtIndex(1), clone);
    EXPECT_EQ(copy.GetHideFlags(), 0u);
    // Without a parent argument the copy is a root.
    EXPECT_EQ(TransformOf(copy).GetParent(), nullptr);
    EXPECT_TRUE(copy.IsActive());

    // The root is renamed without a blank; the descendants keep their names.
    EXPECT_STREQ(copy.GetName(), "Root(Clone)");
    EXPECT_STREQ(root.GetName(), "Root");
    ASSERT_EQ(TransformOf(copy).GetChildrenCount(), 2);
    EXPECT_STREQ(ChildObject(copy, 0).GetName(), "First");
    GameObject& secondCopy = ChildObject(copy, 1);
    EXPECT_STREQ(secondCopy.GetName(), "Second");
    ASSERT_EQ(TransformOf(secondCopy).GetChildrenCount(), 1);
    GameObject& leafCopy = ChildObject(secondCopy, 0);
    EXPECT_STREQ(leafCopy.GetName(), "Leaf");
    EXPECT_NE(&leafCopy, &leaf);
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), TransformOf(leafCopy).GetLocalPosition());
    EXPECT_NE(&ChildObject(copy, 0), &first);

    // The copy lives in a block of its own, exactly its size.
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(copy)));
    EXPECT_NE(TransformOf(copy).GetTransformAccessNoSync().hierarchy, TransformOf(root).GetTransformAccessNoSync().hierarchy);
    EXPECT_EQ(TransformOf(copy).GetTransformAccessNoSync().hierarchy->capacity, 4u);
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(root)));
}

// The child and its components have pairs in the table, while the asset and Outside have none, and
// the functor returns an ID without a pair unchanged. All pairs exist before the first reference
// is remapped, so the root's link can name a child whose data has not been copied yet.
TEST_F(CloneObjectTest, ReferencesIntoTheClonedSetNameClonesAndOthersStay)
{
    GameObject& outside = NewGameObject("Outside");
    CloneTestAsset& asset = NewAsset();
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    CloneTestLink& toChild = AddComponent<CloneTestLink>(root);
    toChild.target = &child;
    toChild.peer = &TransformOf(child);
    CloneTestLink& toOutside = AddComponent<CloneTestLink>(child);
    toOutside.target = &asset;
    toOutside.peer = &TransformOf(outside);
    CloneTestLink& toSelf = AddComponent<CloneTestLink>(child);
    // A reference to itself and one to a sibling component must both move to the copy.
    toSelf.target = &toSelf;
    toSelf.peer = &toOutside;

    GameObject& copy = Track(CloneObject(root));
    GameObject& childCopy = ChildObject(copy, 0);
    CloneTestLink& toChildCopy = *copy.QueryComponent<CloneTestLink>();
    // The transform and two links, in the order in which they were added; the casts below rely on
    // indices 1 and 2.
    ASSERT_EQ(childCopy.GetComponentCount(), 3);
    CloneTestLink& toOutsideCopy = static_cast<CloneTestLink&>(childCopy.GetComponentAtIndex(1));
    CloneTestLink& toSelfCopy = static_cast<CloneTestLink&>(childCopy.GetComponentAtIndex(2));

    EXPECT_EQ(toChildCopy.target.GetInstanceID(), childCopy.GetInstanceID());
    EXPECT_EQ(toChildCopy.peer, &TransformOf(childCopy));
    EXPECT_EQ(toOutsideCopy.target.GetInstanceID(), asset.GetInstanceID());
    EXPECT_EQ(toOutsideCopy.peer, &TransformOf(outside));
    EXPECT_EQ(toSelfCopy.target.GetInstanceID(), toSelfCopy.GetInstanceID());
    EXPECT_EQ(toSelfCopy.peer, &toOutsideCopy);
    // The sources are left as they were.
    EXPECT_EQ(toChild.target.GetInstanceID(), child.GetInstanceID());
    // Remapping runs on the clones only, so the source's pointers must not have moved.
    EXPECT_EQ(toSelf.peer, &toOutside);
}

// With no game object there is no subtree to walk: a single empty clone is produced and filled by
// the transfer. Its name arrives with that data and only then gets the suffix.
TEST_F(CloneObjectTest, AnObjectOutsideGameObjectsIsClonedAlone)
{
    CloneTestAsset& asset = NewAsset();
    asset.SetName("Sky");
    Object* clone = CloneObject(asset);
    ASSERT_NE(clone, nullptr);
    // Track needs a game object, so the clone is listed with the assets for clean-up.
    m_Assets.push_back(clone->GetInstanceID());
    ASSERT_TRUE(clone->Is<CloneTestAsset>());
    EXPECT_NE(clone, &asset);
    EXPECT_STREQ(clone->GetName(), "Sky(Clone)");
    EXPECT_EQ(GetTransformOf(clone), nullptr);
}

TEST_F(CloneObjectTest, ParentWithWorldPositionStaysKeepsTheWorldPoseElseTheLocalValues)
{
    GameObject& oldParent = NewGameObject("OldParent");
    TransformOf(oldParent).SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    TransformOf(oldParent).SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 1.2f)));
    TransformOf(oldParent).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    GameObject& source = NewChild(oldParent, "Source");
    Transform& from = TransformOf(source);
    from.SetLocalPosition(Vector3f(0.0f, 1.0f, 0.5f));
    from.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f)));
    from.SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));

    GameObject& newParent = NewGameObject("NewParent");
    TransformOf(newParent).SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
    TransformOf(newParent).SetLocalRotation(EulerToQuaternion(Vector3f(0.8f, 0.0f, 0.0f)));
    TransformOf(newParent).SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    TestRecorder& recorder = AddComponent<TestRecorder>(newParent);

    // Not tracked: as a child of NewParent the clone is destroyed with it.
    GameObject& kept = *static_cast<GameObject*>(CloneObject(source, TransformOf(newParent), true));
    Transform& keptTransform = TransformOf(kept);
    EXPECT_EQ(keptTransform.GetParent(), &TransformOf(newParent));
    EXPECT_EQ(TransformOf(newParent).GetChildren().back(), &keptTransform);
    ExpectNear(from.GetPosition(), keptTransform.GetPosition());
    ExpectSameRotation(from.GetRotation(), keptTransform.GetRotation());
    ExpectNear(from.GetWorldScaleLossy(), keptTransform.GetWorldScaleLossy());
    EXPECT_STREQ(kept.GetName(), "Source(Clone)");
    // Counted before the second clone is made, which sends the message again.
    EXPECT_EQ(std::count(recorder.received.begin(), recorder.received.end(), std::string("OnTransformChildrenChanged")), 1);

    // The second clone goes behind the first, which checks insertion after the last descendant of
    // a parent that already has a child.
    GameObject& local = *static_cast<GameObject*>(CloneObject(source, TransformOf(newParent), false));
    Transform& localTransform = TransformOf(local);
    EXPECT_EQ(TransformOf(newParent).GetChildren().back(), &localTransform);
    ExpectNear(from.GetLocalPosition(), localTransform.GetLocalPosition());
    ExpectSameRotation(from.GetLocalRotation(), localTransform.GetLocalRotation());
    ExpectNear(from.GetLocalScale(), localTransform.GetLocalScale());
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(newParent)));
}

// The parent's block has one slot, taken by the parent itself, so three more transforms force a
// new block. Afterwards the parent's transform must lead to that block, and the copy must live in
// it too.
TEST_F(CloneObjectTest, AFullParentBlockIsReallocatedAndStaysValid)
{
    GameObject& source = NewGameObject("Source");
    NewChild(NewChild(source, "A"), "B");
    GameObject& parent = NewGameObject("Parent");
    ASSERT_EQ(TransformOf(parent).GetTransformAccessNoSync().hierarchy->capacity, 1u);

    GameObject& copy = *static_cast<GameObject*>(CloneObject(source, TransformOf(parent), false));
    const TransformHierarchy& block = *TransformOf(parent).GetTransformAccessNoSync().hierarchy;
    // Four slots are in use; the remaining capacity is what the growth reserves ahead.
    EXPECT_EQ(block.capacity, 8u);
    EXPECT_EQ(TransformOf(copy).GetTransformAccessNoSync().hierarchy, &block);
    // The count includes the transform itself: the parent plus three copies.
    EXPECT_EQ(block.deepChildCount[0], 4u);
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(parent)));
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(source)));
}

// Source and destination are the same block here, so growing it moves the source as well. An
// access to the source taken before the growth would still name the old block.
TEST_F(CloneObjectTest, CloningUnderAParentOfTheSameBlockSurvivesItsGrowth)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& source = NewChild(parent, "Source");
    GameObject& inner = NewChild(source, "Inner");
    TransformOf(inner).SetLocalPosition(Vector3f(0.0f, 7.0f, 0.0f));
    const TransformHierarchy* before = TransformOf(parent).GetTransformAccessNoSync().hierarchy;
    // Three transforms are in use and two are to be added, so a capacity below 5 guarantees that
    // the block has to grow. Without this the test could pass without reaching the case.
    ASSERT_LT(before->capacity, before->deepChildCount[0] + 2);

    GameObject& copy = *static_cast<GameObject*>(CloneObject(source, TransformOf(parent), false));
    // The old pointer is only compared, not followed, because its block has been replaced.
    EXPECT_NE(TransformOf(parent).GetTransformAccessNoSync().hierarchy, before);
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(parent)));
    ASSERT_EQ(TransformOf(parent).GetChildrenCount(), 2);
    EXPECT_EQ(TransformOf(parent).GetChild(1), &TransformOf(copy));
    ASSERT_EQ(TransformOf(copy).GetChildrenCount(), 1);
    EXPECT_STREQ(ChildObject(copy, 0).GetName(), "Inner");
    ExpectNear(Vector3f(0.0f, 7.0f, 0.0f), TransformOf(ChildObject(copy, 0)).GetLocalPosition());
}

// The hook destroys the clone's whole tree from inside the awake call, while other clones of the
// set may still be waiting in the queue. AwakeClones looks the result up by instance ID afterwards
// and so returns null instead of a dangling pointer.
TEST_F(CloneObjectTest, ACloneDestroyedWhileAwakeningGivesNull)
{
    GameObject& source = NewGameObject("Doomed");
    NewChild(source, "Child");
    AddComponent<CloneTestAwakeHook>(source);
    std::vector<InstanceID> awakened;
    CloneTestAwakeHook::onInstantiated = [&](CloneTestAwakeHook& hook) {
        awakened.push_back(hook.GetInstanceID());
        DestroyGameObjectTree(*hook.GetGameObject());
    };

    EXPECT_EQ(CloneObject(source), nullptr);
    // One entry shows that the hook ran for the clone and not for the source; it also guards the
    // index below.
    ASSERT_EQ(awakened.size(), 1u);
    EXPECT_EQ(InstanceIDToObjectNoRead(awakened[0], true), nullptr);
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(source)));
}

// Both scratch arrays of the subtree walk exceed their stack sizes: the new block has 401 slots
// against 249 for the destination, and the source block has over 499. Cloning under a parent
// repeats this with a destination that also holds the parent.
TEST_F(CloneObjectTest, LargeSubtreesAndSourceBlocksUseHeapScratchWithTheSameResult)
{
    // 401 transforms to copy; the source block holds more than 499 slots.
    const int32_t count = 400;
    GameObject& source = NewWideTree("Wide", count);
    // The remap array is sized by the capacity of the source block, not by the number of
    // transforms in use, so the 401 transforms alone would not prove this case.
    ASSERT_GT(TransformOf(source).GetTransformAccessNoSync().hierarchy->capacity, 499u);

    GameObject& copy = Track(CloneObject(source));
    ExpectSameWideTree(source, copy, count);
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(copy)));

    GameObject& parent = NewGameObject("Parent");
    GameObject& nested = *static_cast<GameObject*>(CloneObject(source, TransformOf(parent), false));
    ExpectSameWideTree(source, nested, count);
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(parent)));
}

TEST_F(CloneObjectTest, APersistentParentIsRefusedAndTheCloneIsARoot)
{
    GameObject& source = NewGameObject("Source");
    GameObject& parent = NewGameObject("Parent");
    // The flag is set on the transform because that is the object CloneObject asks.
    TransformOf(parent).SetIsPersistent(true);
    TestConsoleCapture console;
    // worldPositionStays has no effect here: the call falls back to the overload without a parent,
    // which does not take it.
    Object* clone = CloneObject(source, TransformOf(parent), true);
    // Restored before the checks, so the fixture cleans up an ordinary object.
    TransformOf(parent).SetIsPersistent(false);

    GameObject& copy = Track(clone);
    EXPECT_EQ(TransformOf(copy).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 0);
    EXPECT_STREQ(copy.GetName(), "Source(Clone)");
    EXPECT_NE(console.GetText().find("Cannot instantiate objects with a parent which is persistent. New object will be created without a parent."),
              std::string::npos);
    EXPECT_NE(console.GetText().find("Runtime/GameCode/CloneObject"), std::string::npos);
}

// The source sits under a parent at x = 3, but the clone is a root, so the given position is its
// world position with no offset from that parent. Position and rotation are replaced; the local
// scale of 2 comes from the source.
TEST_F(CloneObjectTest, InstantiatePlacesARootAtTheWorldPose)
{
    GameObject& parent = NewGameObject("Parent");
    TransformOf(parent).SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    GameObject& source = NewChild(parent, "Source");
    TransformOf(source).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f));

    GameObject& copy = Track(InstantiateObject(TransformOf(source), Vector3f(1.0f, 2.0f, 3.0f), rotation));
    EXPECT_EQ(TransformOf(copy).GetParent(), nullptr);
    EXPECT_STREQ(copy.GetName(), "Source(Clone)");
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), TransformOf(copy).GetPosition());
    ExpectSameRotation(rotation, TransformOf(copy).GetRotation());
    ExpectNear(Vector3f(2.0f, 2.0f, 2.0f), TransformOf(copy).GetLocalScale());
}

// The scene cases on the test scene manager. Scenes outlive the fixture's clean-up of the game
// objects listed in them.
class CloneObjectSceneTest : public CloneObjectTest, public clone_scene_test::SceneHarness
{
protected:
    // The test scene manager, keeping every reported change too.
    class RecordingSceneManager : public TestSceneManager
    {
    public:
        // The engine passes the new scene before the old one, while SceneChange holds from before
        // to; hence the swapped order in the initializer.
        void OnGameObjectChangedScene(GameObject& gameObject, VuzadScene* newScene, VuzadScene* oldScene) override
        {
            TestSceneManager::OnGameObjectChangedScene(gameObject, newScene, oldScene);
            reported.push_back(clone_scene_test::SceneChange{gameObject.GetInstanceID(), oldScene, newScene});
        }
        std::vector<clone_scene_test::SceneChange> reported;
    };

    CloneObjectSceneTest()
    {
        m_First.handle = 1;
        m_Second.handle = 2;
        m_Scenes.scenes = {&m_First, &m_Second};
    }

    // Returns the address of the member every time, because the cases tell scenes apart by
    // comparing addresses.
    VuzadScene& FirstScene() override { return *TestSceneManager::AsScene(&m_First); }
    VuzadScene& SecondScene() override { return *TestSceneManager::AsScene(&m_Second); }
    void SetSceneForNewObjects(VuzadScene& scene) override { m_Scenes.forNewObjects = TestSceneManager::FromScene(&scene); }
    std::vector<clone_scene_test::SceneChange>& ReportedChanges() override { return m_Scenes.reported; }
    std::vector<std::string> RootNames(VuzadScene& scene) override
    {
        std::vector<std::string> names;
        List<Transform>& roots = TestSceneManager::FromScene(&scene)->roots;
        for (ListNode<Transform>* node = roots.first(); node != nullptr; node = roots.next(node))
            names.push_back(node->GetOwner()->GetGameObject()->GetName());
        return names;
    }
    // This two-argument function hides the fixture's one-argument NewGameObject within the class,
    // so the call for a root has to name CloneObjectTest explicitly.
    GameObject& NewGameObject(const char* name, GameObject* parent) override
    {
        return parent != nullptr ? NewChild(*parent, name) : CloneObjectTest::NewGameObject(name);
    }
    void DestroyTree(GameObject& root) override { DestroyGameObjectTree(root); }

    // Declared before the manager that points at them: members are destroyed in reverse order, so
    // both scenes are still there when m_Scenes goes.
    TestScene m_First;
    TestScene m_Second;
    RecordingSceneManager m_Scenes;
};

TEST_F(CloneObjectSceneTest, ClonesJoinTheirScenesAndAreReportedThereOnly)
{
    clone_scene_test::RunCloneSceneCases(*this);
}

// Three clones of one source follow the branches of ProduceEmptyClone: a script class only, a
// script asset, and a component that does not survive getting its script.
TEST_F(CloneObjectTest, AScriptComponentCloneGetsTheSourcesScript)
{
    FakeScriptServices services;
    FakeManagedClass mover;
    mover.name = "Mover";
    GameObject& source = NewGameObject("Scripted");
    AddComponent<TestScriptComponent>(source).scriptClass = mover.Ptr();

    GameObject& copy = Track(CloneObject(source));
    TestScriptComponent* script = copy.QueryComponent<TestScriptComponent>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->scriptClass, mover.Ptr());
    // A single entry: the clone was given its class through the services once, while the source's
    // field was set directly.
    EXPECT_EQ(services.assignments, (std::vector<std::string>{"class Mover"}));

    // A source running a script asset gives the clone that asset.
    TestScriptAsset& asset = services.AddScript(&mover);
    // The source now has both a class and an asset; the asset is asked for first and wins, so no
    // class assignment is expected.
    source.QueryComponent<TestScriptComponent>()->script = asset.GetInstanceID();
    services.assignments.clear();
    GameObject& byAsset = Track(CloneObject(source));
    EXPECT_EQ(byAsset.QueryComponent<TestScriptComponent>()->script, asset.GetInstanceID());
    EXPECT_EQ(services.assignments, (std::vector<std::string>{"asset Mover"}));

    // A script component destroyed while it gets its script is left out of the clone.
    services.destroyOnSetScript = true;
    GameObject& partial = Track(CloneObject(source));
    // Only the transform is left. The lost component is skipped, and the rest of the game object
    // is still cloned.
    EXPECT_EQ(partial.GetComponentCount(), 1);
    EXPECT_EQ(partial.QueryComponent<TestScriptComponent>(), nullptr);
}

// Covers each way to a result: a game object, a component on one, an object that is neither, and
// null.
TEST_F(CloneObjectTest, GetTransformOfFindsTheGameObjectsTransform)
{
    GameObject& gameObject = NewGameObject("Holder");
    CloneTestLink& link = AddComponent<CloneTestLink>(gameObject);
    EXPECT_EQ(GetTransformOf(&gameObject), &TransformOf(gameObject));
    EXPECT_EQ(GetTransformOf(&link), &TransformOf(gameObject));
    EXPECT_EQ(GetTransformOf(&NewAsset()), nullptr);
    EXPECT_EQ(GetTransformOf(nullptr), nullptr);
}

class CloneRectTransformTest : public CloneObjectTest
{
protected:
    // Builds the game object by hand so that its transform is a RectTransform from the start. The
    // component is added before the activation, and the parent is set last with the local values
    // kept.
    GameObject& NewRectObject(const char* name, Transform* parent)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        gameObject->SetName(name);
        m_Created.push_back(gameObject->GetInstanceID());
        AddComponent<UI::RectTransform>(*gameObject);
        gameObject->Activate();
        if (parent != nullptr)
            TransformOf(*gameObject).SetParent(parent, false);
        return *gameObject;
    }
    // An unchecked cast, valid only for objects whose transform is a RectTransform, such as those
    // from NewRectObject.
    static UI::RectTransform& RectOf(GameObject& gameObject) { return static_cast<UI::RectTransform&>(TransformOf(gameObject)); }
    // A root whose rectangle is (0, 0, width, height) at position.
    UI::RectTransform& NewRectRoot(const char* name, float width, float height, const Vector3f& position)
    {
        UI::RectTransform& root = RectOf(NewRectObject(name, nullptr));
        // With the pivot at the lower left corner, the rectangle extends from the object's own
        // position to the right and upwards.
        root.SetPivot(Vector2f(0, 0));
        root.SetSizeDelta(Vector2f(width, height));
        root.SetPosition(position);
        return root;
    }
};

// The panel stretches over its parent, so its size is the parent's plus the size delta: 200 - 20 =
// 180 by 100 - 10 = 90. Under Small, of 50 by 50, the same delta would give 30 by 40. Keeping 180
// by 90 with the same anchors takes a delta of 130 by 40, so copying the layout values alone
// cannot pass.
TEST_F(CloneRectTransformTest, WorldPositionStaysKeepsTheSourcesRectangleSizeAndPlace)
{
    UI::RectTransform& wide = NewRectRoot("Wide", 200.0f, 100.0f, Vector3f(0.0f, 0.0f, 0.0f));
    UI::RectTransform& small = NewRectRoot("Small", 50.0f, 50.0f, Vector3f(300.0f, 40.0f, 0.0f));
    GameObject& source = NewRectObject("Panel", &wide);
    UI::RectTransform& sourceRect = RectOf(source);
    sourceRect.SetAnchorMin(Vector2f(0, 0));
    sourceRect.SetAnchorMax(Vector2f(1, 1));
    sourceRect.SetSizeDelta(Vector2f(-20.0f, -10.0f));
    sourceRect.SetAnchoredPosition(Vector2f(5.0f, 3.0f));

    GameObject& copy = *static_cast<GameObject*>(CloneObject(source, small, true));
    UI::RectTransform& copyRect = RectOf(copy);
    ASSERT_EQ(copyRect.GetParent(), &small);
    ASSERT_EQ(copyRect.GetClassType(), &UI::RectTransform::GetClassTypeStatic());
    ExpectNear(sourceRect.GetPosition(), copyRect.GetPosition());
    EXPECT_NEAR(copyRect.GetRect().width, sourceRect.GetRect().width, kTolerance);
    EXPECT_NEAR(copyRect.GetRect().height, sourceRect.GetRect().height, kTolerance);
    EXPECT_TRUE(HierarchyIsConsistent(small));
}

// The clone of the button has no parent rectangle to be anchored to, so the x and y of its
// position become the anchored position (7, 8), and z stays in the position alone.
TEST_F(CloneRectTransformTest, InstantiateMovesARectTransformAndFoldsTheMoveIntoItsLayout)
{
    UI::RectTransform& root = NewRectRoot("Canvas", 200.0f, 100.0f, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& source = NewRectObject("Button", &root);
    RectOf(source).SetSizeDelta(Vector2f(30.0f, 10.0f));

    Object* clone = InstantiateObject(source, Vector3f(7.0f, 8.0f, 9.0f), kQuaternionIdentity);
    GameObject& copy = Track(clone);
    UI::RectTransform& copyRect = RectOf(copy);
    EXPECT_EQ(copyRect.GetParent(), nullptr);
    ExpectNear(Vector3f(7.0f, 8.0f, 9.0f), copyRect.GetPosition());
    // InstantiateObject updates the changed rect transforms before the clone awakens, so no layout
    // work may be pending.
    EXPECT_FALSE(copyRect.IsRectDirty());
    EXPECT_NEAR(copyRect.GetAnchoredPosition().x, 7.0f, kTolerance);
    EXPECT_NEAR(copyRect.GetAnchoredPosition().y, 8.0f, kTolerance);
    // Compared exactly: a move must leave the size delta untouched.
    EXPECT_EQ(copyRect.GetSizeDelta(), Vector2f(30.0f, 10.0f));
}

// Block counts follow from the size of 256 bytes. Acquiring index 4 creates blocks 0 to 4, so five
// exist while only one is held. Finishing at 300 bytes needs two blocks, as 256 is too little and
// 512 is enough; finishing at 600 needs three, so a later, larger size adds a block again.
TEST(BlockMemoryCacheWriter, FinishingKeepsExactlyTheBlocksOfTheSize)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    char* begin = nullptr;
    char* end = nullptr;
    writer.AcquireBlock(4, begin, end);
    EXPECT_EQ(end - begin, 256);
    EXPECT_EQ(writer.GetBlockCount(), 5u);
    EXPECT_EQ(writer.GetHeldBlockCount(), 1);
    writer.ReleaseBlock(4);
    EXPECT_EQ(writer.GetHeldBlockCount(), 0);

    writer.FinishWriting(300);
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(writer.GetLength(), 300u);
    writer.FinishWriting(600);
    EXPECT_EQ(writer.GetBlockCount(), 3u);
    // Every remaining block must start at a multiple of 16, including the one added by the second
    // call.
    for (size_t i = 0; i < writer.GetBlockCount(); ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(writer.GetBlocks()[i]) % 16, 0u);
}
}
