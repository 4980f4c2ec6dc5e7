/*
 * Checks how game objects and their components behave: lookup by class, active state through the
 * hierarchy, the active lists, layers, scene handles, repair by CheckConsistency and the fields
 * Transfer writes and reads. Recorder components act as probes: they log the messages and walks
 * that reach them and can run a callback in the middle of one. The consistency tests first build a
 * damaged state with low-level calls such as RemoveComponentAtIndex, AddComponentWithoutAwake and
 * SetGameObjectInternal, then run the check and compare console text, component order and parent
 * links. What a repair takes out of a game object is no longer reached through it, so those tests
 * destroy it themselves.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// Adds list lookups to the shared scene fixture. Both helpers are static and hold no state, so a
// list can be sampled before and after a change within one test.
class GameObjectTest : public SceneGraphTest
{
protected:
    // Returns the owners in list order as a snapshot: objects that join or leave the list later do
    // not change the vector. An empty list gives an empty vector.
    static std::vector<GameObject*> ListContents(List<GameObject>* list)
    {
        std::vector<GameObject*> objects;
        for (ListNode<GameObject>* node = list->first(); node != nullptr; node = list->next(node))
            objects.push_back(node->GetOwner());
        return objects;
    }
    static bool InList(List<GameObject>* list, GameObject& gameObject)
    {
        const std::vector<GameObject*> objects = ListContents(list);
        return std::find(objects.begin(), objects.end(), &gameObject) != objects.end();
    }
};

// The two recorders are of classes derived from TestRecorder and none is exactly a TestRecorder,
// which is what separates the range query from the exact one.
TEST_F(GameObjectTest, ComponentQueriesUseTheClassRanges)
{
    GameObject& gameObject = NewGameObject("Queries");
    TestDerivedRecorder& derived = AddComponent<TestDerivedRecorder>(gameObject);
    // The type argument decides which class is created, so the cast holds only while that class
    // derives from TestRecorder.
    TestRecorder& front = *static_cast<TestRecorder*>(
        Object::Produce(nullptr, &TestOverridingRecorder::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject.AddComponentAtFront(front);

    // The transform that came with the game object is the third component. The order is now front,
    // transform, derived, at indices 0, 1 and 2.
    EXPECT_EQ(3, gameObject.GetComponentCount());
    EXPECT_EQ(&front, &gameObject.GetComponentAtIndex(0));
    // Both recorders fall within the class range of TestRecorder; the first in list order is
    // returned.
    EXPECT_EQ(&front, gameObject.FindComponentOfType(TestRecorder::GetClassTypeStatic()));
    EXPECT_EQ(nullptr, gameObject.QueryComponentByExactType(TestRecorder::GetClassTypeStatic()));
    EXPECT_EQ(&derived, gameObject.QueryComponentByExactType(TestDerivedRecorder::GetClassTypeStatic()));
    EXPECT_EQ(&TransformOf(gameObject), gameObject.QueryTransform());
    EXPECT_EQ(&gameObject, derived.GetGameObject());

    GameObject& other = NewGameObject("Other");
    EXPECT_EQ(-1, other.GetComponentIndex(&derived));
    // The transform started at index 0 and was pushed to 1 by the insertion at the front. Indices
    // are therefore not stable across such a call.
    EXPECT_EQ(1, gameObject.GetComponentIndex(&TransformOf(gameObject)));
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject& gameObject = NewGameObject("Prefab", false);
    // Has to precede Activate: the object's own flag is still set by the call, but persistence
    // keeps the combined state false, and so the object does not enter the active list.
    gameObject.SetIsPersistent(true);
    gameObject.Activate();
    EXPECT_TRUE(gameObject.IsSelfActive());
    EXPECT_FALSE(gameObject.IsActive());
    EXPECT_FALSE(InList(GetActiveUntaggedGameObjects(), gameObject));
    gameObject.SetIsPersistent(false);
}

// IsActive needs the object's own flag and that of each ancestor; IsSelfActive reads the own flag
// alone. Turning a parent off therefore leaves the flags below it as they were.
TEST_F(GameObjectTest, ActiveStateFollowsTheHierarchy)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    GameObject& grandchild = NewChild(child, "Grandchild");
    EXPECT_TRUE(grandchild.IsActive());
    parent.SetActive(false);
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(grandchild.IsActive());
    EXPECT_TRUE(grandchild.IsSelfActive());
    // Changes only the child's own flag, as the branch is already inactive. It shows up once the
    // parent is on again: the grandchild stays inactive because the child between them is off.
    child.SetActive(false);
    parent.SetActive(true);
    EXPECT_TRUE(parent.IsActive());
    EXPECT_FALSE(grandchild.IsActive());
    // An active child moved under an inactive parent follows it.
    GameObject& sleeper = NewGameObject("Sleeper", false);
    TransformOf(grandchild).SetParent(&TransformOf(sleeper));
    EXPECT_FALSE(grandchild.IsActive());
    // The new parent is the top object itself, so the inactive child is no longer among the
    // ancestors. The move alone makes the grandchild active, without a SetActive call.
    TransformOf(grandchild).SetParent(&TransformOf(parent));
    EXPECT_TRUE(grandchild.IsActive());
}

// Loaded game objects forget their cached active state before any of them awakens: a child
// awakening before its parent (its ID is lower) reads the parent's state afresh, not the one
// cached while the parent was still persistent. Past the first run of lookups too.
TEST_F(GameObjectTest, LoadedGameObjectsAwakenWithTheirActiveStateRecomputed)
{
    constexpr int kPairs = 40;
    std::vector<GameObject*> children, parents;
    // All children are created before all parents, so that the IDs of one group lie on one side of
    // the other group's rather than alternating with them.
    for (int i = 0; i < kPairs; ++i)
        children.push_back(&NewGameObject("Child"));
    for (int i = 0; i < kPairs; ++i)
        parents.push_back(&NewGameObject("Parent"));
    // IDs may be handed out in rising or falling order. Swapping the whole vectors gives the lower
    // IDs the role of children in either case; the names given at creation then no longer match
    // the roles, which nothing here depends on.
    if (children[0]->GetInstanceID() > parents[0]->GetInstanceID())
        std::swap(children, parents);
    ASSERT_LT(children[0]->GetInstanceID(), parents[0]->GetInstanceID());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (int i = 0; i < kPairs; ++i)
    {
        TransformOf(*children[i]).SetParent(&TransformOf(*parents[i]));
        // The order of these four steps builds the stale value: the cache is dropped, the parent
        // becomes persistent, the IsActive query computes and caches false, and only then is the
        // flag cleared. Without the query there would be no wrong cached state for the queue to
        // discard.
        parents[i]->InvalidateActiveCache();
        parents[i]->SetIsPersistent(true);
        EXPECT_FALSE(parents[i]->IsActive());
        parents[i]->SetIsPersistent(false);
        queue.Add(*children[i]);
        queue.Add(*parents[i]);
    }
    queue.AwakeAll();
    for (int i = 0; i < kPairs; ++i)
    {
        // The pair number is printed on failure, which tells a fault in the first pairs from one
        // that begins further along the queue of 80 objects.
        EXPECT_TRUE(parents[i]->IsActive()) << i;
        EXPECT_TRUE(children[i]->IsActive()) << i;
    }
}

TEST_F(GameObjectTest, DeactivationReachesChildrenFirstAndReactivationAwakensInOneBatch)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    GameObject& grandchild = NewChild(child, "Grandchild");
    TestRecorder& p = AddComponent<TestRecorder>(parent);
    TestRecorder& c = AddComponent<TestRecorder>(child);
    TestRecorder& g = AddComponent<TestRecorder>(grandchild);
    p.tag = "parent";
    c.tag = "child";
    g.tag = "grandchild";

    // Drops whatever the setup logged, so that the exact comparison below sees the entries of this
    // one walk.
    TestJournal().clear();
    parent.SetActive(false);
    EXPECT_EQ((std::vector<std::string>{"deactivate grandchild", "deactivate child", "deactivate parent"}), TestJournal());

    // Every awakening sees the whole subtree active already.
    bool allActiveAtFirstAwake = false;
    // The probe sits on the grandchild because that recorder awakens first. If objects were
    // switched on and awakened one after the other, its ancestors would not all be active yet at
    // this point.
    g.onAwake = [&](TestRecorder&) { allActiveAtFirstAwake = parent.IsActive() && child.IsActive() && grandchild.IsActive(); };
    TestJournal().clear();
    parent.SetActive(true);
    EXPECT_TRUE(allActiveAtFirstAwake);
    std::vector<std::string> awakened;
    // rfind with position 0 matches only at the start of the entry, so this is a prefix test. It
    // leaves out other kinds of journal entries and keeps the order of the awakenings.
    for (const std::string& entry : TestJournal())
        if (entry.rfind("awake ", 0) == 0)
            awakened.push_back(entry);
    EXPECT_EQ((std::vector<std::string>{"awake grandchild 8", "awake child 8", "awake parent 8"}), awakened);
}

TEST_F(GameObjectTest, SetActiveDuringAWalkIsRefusedAndChangesNothing)
{
    GameObject& gameObject = NewGameObject("Walking");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    // Runs from inside the outer SetActive(false) below, so the nested call arrives while the walk
    // is still under way.
    recorder.onDeactivate = [&](TestRecorder&) { gameObject.SetActive(true); };
    TestConsoleCapture console;
    gameObject.SetActive(false);
    EXPECT_NE(std::string::npos, console.GetText().find("GameObject is already being activated or deactivated."));
    // The nested request for true leaves no trace in the object's own flag; the outer false is
    // what remains. The activation state reads 0 again after the outer call has returned.
    EXPECT_FALSE(gameObject.IsSelfActive());
    EXPECT_FALSE(gameObject.IsActive());
    EXPECT_EQ(0, gameObject.GetActivationState());
}

TEST_F(GameObjectTest, BeingDestroyedRefusesActivationAndClearsMessages)
{
    // Created inactive so that the Activate call further down asks for a real change.
    GameObject& gameObject = NewGameObject("Dying", false);
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    recorder.supportedMask = kTestSupported.GetSupportedMessageMask();
    // Setting the recorder's mask does not reach the game object by itself; the combined mask is
    // rebuilt by this call.
    gameObject.UpdateSupportedMessages();
    EXPECT_EQ(kTestSupported.GetSupportedMessageMask(), gameObject.GetSupportedMessages());
    gameObject.WillDestroyGameObject();
    // The recorder still reports its mask, so the 0 that follows comes from the game object being
    // marked for destruction and not from its components.
    gameObject.UpdateSupportedMessages();
    EXPECT_EQ(0u, gameObject.GetSupportedMessages());
    TestConsoleCapture console;
    gameObject.Activate();
    EXPECT_NE(std::string::npos, console.GetText().find("GameObjects can not be made active when they are being destroyed."));
    EXPECT_FALSE(gameObject.IsActive());
}

TEST_F(GameObjectTest, LayerOutsideTheRangeIsReportedAndKept)
{
    GameObject& gameObject = NewGameObject("Layered");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    // A first valid layer gives the refused call something to preserve: 5 cannot be confused with
    // a default value.
    gameObject.SetLayer(5);
    TestConsoleCapture console;
    // 32 is the first value past the upper end of the range, and 31 further down is the last one
    // inside it, so both sides of the limit are covered.
    gameObject.SetLayer(32);
    EXPECT_EQ(5u, gameObject.GetLayer());
    // The expected text ends before the line number, so the test holds when code moves within the
    // source file. The source path before it is part of the expectation.
    EXPECT_NE(std::string::npos,
              console.GetText().find("A game object can only be in one layer. The layer needs to be in the range [0...31]\n \n(Filename: "
                                     "Runtime/BaseClasses/GameObject Line: "));
    // SetLayer(5) came after the recorder was added; clearing here leaves the change to 31 as the
    // only one that the exact comparison can count.
    recorder.received.clear();
    gameObject.SetLayer(31);
    EXPECT_EQ(31u, gameObject.GetLayer());
    EXPECT_EQ(std::vector<std::string>{"OnLayersChanged"}, recorder.received);
}

TEST_F(GameObjectTest, ActiveListsHoldActiveObjectsByTag)
{
    GameObject& untagged = NewGameObject("Untagged");
    GameObject& tagged = NewGameObject("Tagged");
    // The object is already active when it gets its tag, so it has to be listed among the tagged
    // ones without being deactivated and activated again.
    tagged.SetTag(5);
    EXPECT_TRUE(InList(GetActiveUntaggedGameObjects(), untagged));
    EXPECT_FALSE(InList(GetActiveTaggedGameObjects(), untagged));
    EXPECT_EQ(&tagged, ListContents(GetActiveTaggedGameObjects()).front());
    tagged.SetActive(false);
    EXPECT_FALSE(InList(GetActiveTaggedGameObjects(), tagged));
    // Sampled after the tagged object has been dealt with, so the difference of one is due to the
    // destruction alone. A count is compared because the reference to the destroyed object must
    // not be used any more.
    const size_t before = GetActiveUntaggedGameObjects()->size();
    DestroyGameObjectTree(untagged);
    EXPECT_EQ(before - 1, GetActiveUntaggedGameObjects()->size());
}

TEST_F(GameObjectTest, RemovingAComponentTellsTheOthersAndUpdatesTheMask)
{
    GameObject& gameObject = NewGameObject("Removing");
    TestRecorder& stays = AddComponent<TestRecorder>(gameObject);
    TestRecorder& goes = AddComponent<TestRecorder>(gameObject);
    goes.supportedMask = kTestSupported.GetSupportedMessageMask();
    gameObject.UpdateSupportedMessages();
    // One rebuild of the mask notifies the other component once, with the new combined value.
    EXPECT_EQ(std::vector<uint32_t>{goes.supportedMask}, stays.notifiedMasks);

    stays.received.clear();
    // The removed component is out of the list when the message goes out: the one that stays
    // receives it, with the removed one as its data, while the removed one receives nothing.
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&goes));
    EXPECT_EQ(nullptr, goes.GetGameObject());
    EXPECT_EQ(std::vector<std::string>{"OnDidRemoveComponent"}, stays.received);
    EXPECT_EQ(static_cast<Object*>(&goes), stays.lastData.GetData<Object*>());
    EXPECT_TRUE(goes.received.empty());
    // The mask falls back to 0 without a call to UpdateSupportedMessages here, as the removal
    // rebuilds it and the remaining recorder supports none of the messages.
    EXPECT_EQ(0u, gameObject.GetSupportedMessages());
    // Removal only unlinks the component and does not destroy it, so from then on it is up to the
    // caller to do so.
    DestroySingleObject(&goes);
}

TEST_F(GameObjectTest, ComponentBasics)
{
    GameObject& gameObject = NewGameObject("Named");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    EXPECT_STREQ("Named", recorder.GetName());
    // A component has no name of its own: reading and writing go through to its game object. The
    // hide flags below are read the same way.
    recorder.SetName("Renamed");
    EXPECT_STREQ("Renamed", gameObject.GetName());
    // The argument points into the very name that is being replaced, so SetName must not release
    // or overwrite the old text before it has taken the new one.
    gameObject.SetName(gameObject.GetName());
    EXPECT_STREQ("Renamed", gameObject.GetName());

    TestConsoleCapture console;
    recorder.SetEnabled(false);
    EXPECT_TRUE(recorder.GetEnabled());
    EXPECT_NE(std::string::npos,
              console.GetText().find("Component of class 'TestRecorder' does not support SetEnabled calls. Do not call SetEnabled on this class."));
    gameObject.SetHideFlags(2);
    EXPECT_EQ(2u, recorder.GetHideFlags());

    // Starts inactive so that the own active flag can be seen to be copied along with name, layer
    // and tag.
    GameObject& clone = NewGameObject("Clone", false);
    gameObject.SetLayer(3);
    gameObject.SetTag(7);
    GameObject::CopyPropertiesForClone(gameObject, clone);
    EXPECT_STREQ("Renamed", clone.GetName());
    EXPECT_EQ(3u, clone.GetLayer());
    EXPECT_EQ(7, clone.GetTag());
    EXPECT_TRUE(clone.IsSelfActive());
}

// The child has no scene entry of its own; its handle is found by way of its root, which joined
// the scene set for new objects.
TEST_F(GameObjectTest, SceneHandleComesFromTheRootsScene)
{
    GameObject& outside = NewGameObject("Outside");
    EXPECT_EQ(-1, outside.GetSceneHandle());
    TestSceneManager scenes;
    TestScene first, second;
    first.handle = 11;
    second.handle = 12;
    scenes.scenes = {&first, &second};
    scenes.forNewObjects = &first;
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    EXPECT_EQ(11, child.GetSceneHandle());
    // This object was created before any scene was present. It reported -1 then and now reports
    // 12, the handle of the second scene, not that of the scene for new objects.
    EXPECT_EQ(12, outside.GetSceneHandle());
    // The scenes are locals of this test, so the objects have to go while the scenes still exist;
    // a root left behind would stay linked to a scene that is gone.
    DestroyGameObjectTree(root);
    DestroyGameObjectTree(outside);
}

// ------------------------------------------------------------------------------------------
// Consistency after loading

TEST_F(GameObjectTest, ConsistencyRemovesDuplicatesAndForeignComponents)
{
    GameObject& gameObject = NewGameObject("Loaded", false);
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    GameObject& other = NewGameObject("Owner", false);
    TestRecorder& foreign = AddComponent<TestRecorder>(other);
    TestRecorder& broken =
        *static_cast<TestRecorder*>(Object::Produce(nullptr, &TestRecorder::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The list becomes transform, recorder, recorder, foreign, broken. The check has to bring
    // these five entries down to three.
    gameObject.AddComponentWithoutAwake(recorder);
    gameObject.AddComponentWithoutAwake(foreign);
    gameObject.AddComponentWithoutAwake(broken);
    // The owner references are damaged after the adds, so that adding cannot set them right again.
    // A null owner and a different owner lead to different repairs: the first component is
    // adopted, the second is taken out of this list.
    broken.SetGameObjectInternal(nullptr);
    foreign.SetGameObjectInternal(&other);

    TestConsoleCapture console;
    gameObject.CheckConsistency();
    const std::string& text = console.GetText();
    EXPECT_NE(std::string::npos,
              text.find("Object GameObject (named 'Loaded') has multiple entries of the same TestRecorder component. Removing it!"));
    EXPECT_NE(std::string::npos, text.find("Component (TestRecorder) added to multiple GameObjects! Removing it!"));
    EXPECT_NE(std::string::npos, text.find("Component (TestRecorder) has a broken GameObject reference. Fixing!"));
    ASSERT_EQ(3, gameObject.GetComponentCount());
    EXPECT_EQ(&TransformOf(gameObject), &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(&recorder, &gameObject.GetComponentAtIndex(1));
    EXPECT_EQ(&broken, &gameObject.GetComponentAtIndex(2));
    EXPECT_EQ(&gameObject, broken.GetGameObject());
}

TEST_F(GameObjectTest, ConsistencyAddsAMissingTransformWithOneError)
{
    GameObject& gameObject = NewGameObject("Bare", false);
    Transform* original = &TransformOf(gameObject);
    gameObject.RemoveComponentAtIndex(0);
    // Once out of the game object's list, the transform has to be unlinked from the hierarchy
    // explicitly before it is destroyed.
    original->DetachForDestroy();
    DestroySingleObject(original);
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);

    TestConsoleCapture console;
    gameObject.CheckConsistency();
    // Exactly one write shows that the added transform does not set off further errors of its own.
    EXPECT_EQ(1u, console.GetWrites().size());
    EXPECT_NE(std::string::npos, console.GetText().find("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(2, gameObject.GetComponentCount());
    EXPECT_NE(nullptr, gameObject.QueryTransform());
    // The recorder was alone at index 0, so the new transform is inserted in front of it and not
    // appended.
    EXPECT_EQ(gameObject.QueryTransform(), &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(&recorder, &gameObject.GetComponentAtIndex(1));
}

// Between transforms of the same class the first in the list stays. The list is arranged as
// recorder, second, kept, so second stays and kept is the one merged away.
TEST_F(GameObjectTest, ConsistencyMergesTransformsOfOneClass)
{
    GameObject& gameObject = NewGameObject("Twice", false);
    Transform& kept = TransformOf(gameObject);
    GameObject& a = NewChild(gameObject, "A", false);
    GameObject& holder = NewGameObject("Holder", false);
    Transform& second = TransformOf(holder);
    GameObject& b = NewChild(holder, "B", false);
    // Leaves the holder without a transform, which is why it is destroyed as a single object at
    // the end and not as a tree.
    holder.RemoveComponentAtIndex(0);
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&kept));
    gameObject.AddComponentWithoutAwake(second);
    gameObject.AddComponentWithoutAwake(kept);

    TestConsoleCapture console;
    gameObject.CheckConsistency();
    EXPECT_NE(std::string::npos, console.GetText().find("GameObject has multiple Transform components! Merged into single one."));
    ASSERT_EQ(2, gameObject.GetComponentCount());
    EXPECT_EQ(&second, &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(&recorder, &gameObject.GetComponentAtIndex(1));
    ASSERT_EQ(2, second.GetChildrenCount());
    // The children of the transform that stays come first and those of the other are appended,
    // which gives B, then A.
    EXPECT_EQ(&TransformOf(b), second.GetChild(0));
    EXPECT_EQ(&TransformOf(a), second.GetChild(1));
    EXPECT_EQ(&second, TransformOf(a).GetParent());
    EXPECT_TRUE(HierarchyIsConsistent(second));
    // The merged transform is cut off from the game object first, so that it does not name an
    // owner that no longer lists it when it is destroyed.
    kept.SetGameObjectInternal(nullptr);
    DestroySingleObject(&kept);
    DestroySingleObject(&holder);
}

// A derived transform wins over a plain one even though the plain one comes first in the list;
// list order decides only within one class.
TEST_F(GameObjectTest, ConsistencyKeepsTheDerivedTransformWithThePlainOnesPose)
{
    GameObject& gameObject = NewGameObject("Mixed", false);
    Transform& plain = TransformOf(gameObject);
    // A position other than the default makes it visible that the pose is taken over.
    plain.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    TestRectTransform& rect = *static_cast<TestRectTransform*>(
        Object::Produce(nullptr, &TestRectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject.AddComponentWithoutAwake(rect);
    // The component was added without awakening, so the test awakens it itself before the check.
    rect.AwakeFromLoad(kAwakeFromLoadDefault);

    TestConsoleCapture console;
    gameObject.CheckConsistency();
    ASSERT_EQ(1, gameObject.GetComponentCount());
    EXPECT_EQ(&rect, &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), rect.GetLocalPosition());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), rect.anchoredFromLocal);
    plain.SetGameObjectInternal(nullptr);
    DestroySingleObject(&plain);
}

TEST_F(GameObjectTest, ComponentMissingFromItsListIsReadded)
{
    GameObject& gameObject = NewGameObject("Forgetful");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&recorder));
    // Removal clears the component's owner reference, so it is set again by hand. The component
    // now names a game object that does not list it.
    recorder.SetGameObjectInternal(&gameObject);
    TestConsoleCapture console;
    recorder.CheckConsistency();
    EXPECT_NE(std::string::npos, console.GetText().find("CheckConsistency: GameObject does not reference component TestRecorder. Fixing."));
    // The component is put back at the end of the list: with the transform and the recorder the
    // count is 2 and the index 1.
    EXPECT_EQ(gameObject.GetComponentCount() - 1, gameObject.GetComponentIndex(&recorder));
}

// A game object that lost its transform from its list and was given a new one: the lost one's
// own check gives it back, and the two are merged into the one in the first place (the new one
// takes the lost one's parent and children), so that the game object never has two transforms
// and its one transform is in the hierarchy.
TEST_F(GameObjectTest, ATransformGivenBackToItsGameObjectIsMergedIntoTheOneItHas)
{
    GameObject& parent = NewGameObject("Parent", false);
    GameObject& gameObject = NewChild(parent, "Lost", false);
    GameObject& child = NewChild(gameObject, "Child", false);
    Transform& lost = TransformOf(gameObject);
    gameObject.RemoveComponentAtIndex(0);
    // Restores the owner reference that the removal cleared. The links to parent and child were
    // not touched, so the lost transform still holds its place in the hierarchy.
    lost.SetGameObjectInternal(&gameObject);
    Transform& standIn =
        *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject.AddComponentInternal(standIn);

    TestConsoleCapture console;
    // The check starts at the lost transform, not at the game object. Adding it back gives the
    // game object two transforms, which then leads to the merge, so both messages are expected
    // from this one call.
    lost.CheckConsistency();
    EXPECT_NE(std::string::npos, console.GetText().find("CheckConsistency: GameObject does not reference component Transform. Fixing."));
    EXPECT_NE(std::string::npos, console.GetText().find("GameObject has multiple Transform components! Merged into single one."));
    ASSERT_EQ(1, gameObject.GetComponentCount());
    EXPECT_EQ(&standIn, &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(&TransformOf(parent), standIn.GetParent());
    // Comparing the whole list shows that the new transform took the lost one's place under the
    // parent, with neither a duplicate nor the old entry left.
    EXPECT_EQ((std::vector<Transform*>{&standIn}),
              std::vector<Transform*>(TransformOf(parent).GetChildren().begin(), TransformOf(parent).GetChildren().end()));
    EXPECT_EQ(&standIn, TransformOf(child).GetParent());
    EXPECT_TRUE(HierarchyIsConsistent(standIn));
    EXPECT_EQ(nullptr, lost.GetParent());
    EXPECT_EQ(0, lost.GetChildrenCount());
    lost.SetGameObjectInternal(nullptr);
    DestroySingleObject(&lost);
}

// The same with a derived transform given back under a parent whose tree no scene lists yet (as
// while a load's data is checked) and a plain stand-in at a scene's roots: the derived one is kept
// under its parent and takes the stand-in's pose, and it does not join the scene's roots, which
// hold transforms without a parent only; the stand-in leaves them.
TEST_F(GameObjectTest, ADerivedTransformGivenBackUnderAParentStaysOutOfTheSceneRoots)
{
    GameObject& parent = NewGameObject("Parent", false);
    GameObject& gameObject = NewGameObject("Lost", false);
    Transform* plain = &TransformOf(gameObject);
    gameObject.RemoveComponentAtIndex(0);
    plain->DetachForDestroy();
    DestroySingleObject(plain);
    TestRectTransform& rect = *static_cast<TestRectTransform*>(
        Object::Produce(nullptr, &TestRectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The internal calls set one side of the link each, so both the parent reference and the child
    // list have to be written before the hierarchy is built from them.
    rect.SetParentInternal(&TransformOf(parent));
    TransformOf(parent).GetChildrenInternal().push_back(&rect);
    TransformOf(parent).CreateHierarchyForTree();
    rect.SetGameObjectInternal(&gameObject);

    TestSceneManager scenes;
    TestScene scene;
    scenes.scenes = {&scene};
    scenes.forNewObjects = &scene;
    Transform& standIn =
        *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject.AddComponentInternal(standIn);
    ASSERT_TRUE(standIn.GetSceneRootNode().IsInList());

    TestConsoleCapture console;
    rect.CheckConsistency();
    ASSERT_EQ(1, gameObject.GetComponentCount());
    EXPECT_EQ(&rect, &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(&TransformOf(parent), rect.GetParent());
    EXPECT_FALSE(rect.GetSceneRootNode().IsInList());
    EXPECT_FALSE(standIn.GetSceneRootNode().IsInList());
    EXPECT_TRUE(scene.roots.empty());
    EXPECT_TRUE(HierarchyIsConsistent(rect));
    // A failed EXPECT does not end the test. In that case the node is unlinked here, before the
    // local scene whose list it is in goes away.
    if (rect.GetSceneRootNode().IsInList())
        rect.GetSceneRootNode().RemoveFromList();
    standIn.SetGameObjectInternal(nullptr);
    DestroySingleObject(&standIn);
}

namespace
{
// Climbs the parent references until there is none. The links must be free of loops, otherwise the
// walk does not end, so it is used before the check on links known to form a chain.
Transform& RootOfTree(Transform& transform)
{
    Transform* root = &transform;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    return *root;
}
}

// Two transforms of one game object, one the child of the other (as damaged data can link them):
// merging the second into the first makes no loop, whichever is below. The first below the
// second takes the second's place under the parent; the second below the first (a root) is
// dropped from its children and leaves its own child to it.
TEST_F(GameObjectTest, MergingTransformsOfOneGameObjectThatAreParentAndChildMakesNoLoop)
{
    // With keptBelow the chain is Parent, own, other, Child and the list is other, own, so the
    // lower transform is kept. Without it own is the root, the list is own, other, and the upper
    // one is kept.
    for (const bool keptBelow : {true, false})
    {
        SCOPED_TRACE(keptBelow ? "the kept transform below the other" : "the other below the kept transform");
        GameObject& parent = NewGameObject("Parent", false);
        GameObject& gameObject = keptBelow ? NewChild(parent, "Twice", false) : NewGameObject("Twice", false);
        GameObject& child = NewGameObject("Child", false);
        Transform& own = TransformOf(gameObject);
        Transform& other =
            *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The game object's own transform above the other, which has the child.
        other.SetParentInternal(&own);
        own.GetChildrenInternal().push_back(&other);
        TransformOf(child).SetParentInternal(&other);
        other.GetChildrenInternal().push_back(&TransformOf(child));
        // Taken out and added again so that the list order can be chosen freely; the first of the
        // two is the one that the merge keeps.
        gameObject.RemoveComponentAtIndex(0);
        gameObject.AddComponentWithoutAwake(keptBelow ? other : own);
        gameObject.AddComponentWithoutAwake(keptBelow ? own : other);
        // The hierarchy is built from the topmost transform, which is that of Parent in the first
        // round and own in the second, so that it covers the whole chain.
        RootOfTree(own).CreateHierarchyForTree();
        Transform& kept = keptBelow ? other : own;
        Transform& merged = keptBelow ? own : other;

        TestConsoleCapture console;
        gameObject.CheckConsistency();
        ASSERT_EQ(1, gameObject.GetComponentCount());
        EXPECT_EQ(&kept, &gameObject.GetComponentAtIndex(0));
        EXPECT_EQ(keptBelow ? &TransformOf(parent) : nullptr, kept.GetParent());
        // The child is listed once, and neither of the two merged transforms appears. A kept
        // transform that listed itself or the other one would show up here.
        EXPECT_EQ(std::vector<Transform*>{&TransformOf(child)}, std::vector<Transform*>(kept.GetChildren().begin(), kept.GetChildren().end()));
        EXPECT_EQ(&kept, TransformOf(child).GetParent());
        EXPECT_EQ(nullptr, merged.GetParent());
        EXPECT_EQ(0, merged.GetChildrenCount());
        EXPECT_TRUE(HierarchyIsConsistent(kept));
        merged.SetGameObjectInternal(nullptr);
        DestroySingleObject(&merged);
        if (!keptBelow)
            DestroyGameObjectTree(gameObject);
    }
}

TEST_F(GameObjectTest, ReplaceTransformTakesOverSlotChildrenAndParent)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& gameObject = NewChild(parent, "Replaced");
    GameObject& child = NewChild(gameObject, "Child");
    Transform& old = TransformOf(gameObject);
    old.SetLocalPosition(Vector3f(4.0f, 5.0f, 6.0f));
    // Copied before the replacement, so that the hierarchy and index can be compared with those of
    // the new transform afterwards.
    const TransformAccess access = old.GetTransformAccess();

    std::vector<TransformAccess> replaced;
    // The callback is a lambda without captures, so it cannot reach a local vector directly. The
    // static pointer gives it access and is set anew on each run.
    static std::vector<TransformAccess>* s_Replaced;
    s_Replaced = &replaced;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    int32_t system =
        dispatch.RegisterSystem("TestReplaced",
                                TransformHierarchyChangeDispatch::kTransformReplaced,
                                [](const TransformAccess* transforms, size_t count) { s_Replaced->assign(transforms, transforms + count); });
    // Interest is registered for this one index in the hierarchy, and this has to happen before
    // the replacement for the callback to be told of it.
    dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), system, true);

    TestRectTransform& rect = *static_cast<TestRectTransform*>(
        Object::Produce(nullptr, &TestRectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject.ReplaceTransform(rect);
    // Unregistered before the vector behind the static pointer goes out of scope, so that no later
    // change can write to it.
    dispatch.UnregisterSystem(system);

    EXPECT_EQ(&rect, gameObject.QueryTransform());
    EXPECT_EQ(&TransformOf(parent), rect.GetParent());
    EXPECT_EQ(&rect, TransformOf(parent).GetChild(0));
    EXPECT_EQ(&rect, TransformOf(child).GetParent());
    // The new transform uses the same slot in the hierarchy, so an access obtained from the old
    // one still denotes this position in the tree.
    EXPECT_TRUE(rect.GetTransformAccessNoSync() == access);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), rect.GetLocalPosition());
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), rect.anchoredFromLocal);
    ASSERT_EQ(1u, replaced.size());
    EXPECT_TRUE(replaced[0] == access);
    EXPECT_TRUE(HierarchyIsConsistent(rect));
}

// ------------------------------------------------------------------------------------------
// Serialized form

TEST_F(GameObjectTest, TransferWritesTheFieldsInOrder)
{
    GameObject& gameObject = NewGameObject("Written");
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    gameObject.SetLayer(9);
    gameObject.SetTag(3);
    FieldTransfer writer(false);
    gameObject.Transfer(writer);
    // The exact sequence matters, since the order of the fields is part of the serialized form;
    // the alignment entry directly after the name belongs to it too.
    EXPECT_EQ((std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "<align>", "m_Tag", "m_IsActive"}), writer.visited);
    EXPECT_TRUE(writer.IsVersion(GameObject::kSerializedVersion));
    EXPECT_EQ(GameObject::kComponentsMetaFlags, writer.meta["m_Component"]);
    EXPECT_EQ(2.0, writer.numbers["m_Component/size"]);
    // The transform takes data[0] and the recorder data[1]. The writer keeps numbers as double,
    // hence the conversions.
    EXPECT_EQ(double(recorder.GetInstanceID()), writer.numbers["m_Component/data[1]/component/m_FileID"]);
    EXPECT_EQ(9.0, writer.numbers["m_Layer"]);
    EXPECT_EQ("Written", writer.strings["m_Name"]);

    // With this flag the component list is left out altogether, so the layer becomes the first
    // field.
    FieldTransfer links(false, kTransferNoHierarchyLinks);
    gameObject.Transfer(links);
    EXPECT_EQ("m_Layer", links.visited.front());
    FieldTransfer component(false);
    recorder.Transfer(component);
    EXPECT_EQ(std::vector<std::string>{"m_GameObject"}, component.visited);
    EXPECT_EQ(0x41, component.meta["m_GameObject"]);
}

TEST_F(GameObjectTest, TransferReadKeepsOnlyComponents)
{
    GameObject& source = NewGameObject("Source", false);
    TestRecorder& recorder = AddComponent<TestRecorder>(source);
    FieldTransfer stream(false);
    source.Transfer(stream);
    // The second reference names a game object, which is no component.
    stream.numbers["m_Component/data[0]/component/m_FileID"] = double(source.GetInstanceID());

    GameObject& target = NewGameObject("Target", false);
    // Reading replaces the component list, so the target's own transform has to be remembered here
    // to be put back at the end.
    Transform& own = TransformOf(target);
    // The object that recorded the fields is turned round and feeds the same, slightly altered
    // values back as data of the current version.
    stream.reading = true;
    stream.storedVersion = GameObject::kSerializedVersion;
    target.Transfer(stream);
    // The entry that names a game object is not dropped: its slot stays with a null component and
    // type index 0, so the recorder keeps index 1. The null is read through the pair, as
    // GetComponentAtIndex gives a reference.
    ASSERT_EQ(2, target.GetComponentCount());
    EXPECT_EQ(nullptr, target.GetComponentPairs()[0].component);
    EXPECT_EQ(0, target.GetComponentTypeIndexAt(0));
    EXPECT_EQ(&recorder, &target.GetComponentAtIndex(1));
    EXPECT_STREQ("Source", target.GetName());

    // Data of version 4 or older: pairs whose null references are dropped.
    FieldTransfer legacy(true);
    legacy.storedVersion = 4;
    legacy.numbers["m_Component/size"] = 2;
    // In the old form the reference is stored under another key. Of the two pairs the one with ID
    // 0 is removed, so one remains, unlike in the current form, where the slot is kept.
    legacy.numbers["m_Component/data[0]/second/m_FileID"] = 0;
    legacy.numbers["m_Component/data[1]/second/m_FileID"] = double(recorder.GetInstanceID());
    target.Transfer(legacy);
    ASSERT_EQ(1, target.GetComponentCount());
    EXPECT_EQ(int32_t(TestRecorder::GetClassTypeStatic().runtimeTypeIndex), target.GetComponentTypeIndexAt(0));
    // The target gets its own transform back.
    FieldTransfer restore(true);
    restore.storedVersion = GameObject::kSerializedVersion;
    restore.numbers["m_Component/size"] = 1;
    restore.numbers["m_Component/data[0]/component/m_FileID"] = double(own.GetInstanceID());
    // Replaces the list once more, which also takes the recorder out of the target; it still
    // belongs to the source.
    target.Transfer(restore);
    EXPECT_EQ(&own, target.QueryTransform());
}
}
