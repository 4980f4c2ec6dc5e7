/*
 * Runs the game object queries against small hierarchies built by the SceneGraphTest fixture.
 * Recorder components with text labels show which components were found and in what order, and
 * fake managed classes take the place of real script classes. Queries about scripts depend on a
 * FakeScriptServices object being alive, so the point where a test constructs it matters. Objects
 * a test produces directly, and the tag manager slot it replaces, are cleaned up by the test
 * itself.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace
{
class GameObjectQueriesTest : public SceneGraphTest
{
protected:
    // The label set here is the recorder's own text and has nothing to do with the numeric tag of
    // the game object.
    TestRecorder& Recorder(GameObject& gameObject, const char* tag)
    {
        TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
        recorder.tag = tag;
        return recorder;
    }
    // The cast is unchecked, so the array may hold only TestRecorder components or ones derived
    // from it, as a query for that class yields.
    static std::vector<std::string> TagsOf(const dynamic_array<Vuzad::Component*>& components)
    {
        std::vector<std::string> tags;
        for (Vuzad::Component* component : components)
            tags.push_back(static_cast<TestRecorder*>(component)->tag);
        return tags;
    }
    // Can be called repeatedly on one game object to give it several script components of the same
    // native class.
    TestScriptComponent& Script(GameObject& gameObject, const FakeManagedClass& klass)
    {
        TestScriptComponent& component = AddComponent<TestScriptComponent>(gameObject);
        component.scriptClass = klass.Ptr();
        return component;
    }
};

TEST_F(GameObjectQueriesTest, FindComponentInParentsTakesTheNearestOwner)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    GameObject& grandchild = NewChild(child, "Grandchild");
    TestRecorder& atRoot = Recorder(root, "root");

    // Only Root has a recorder at this point, so the walk has to pass Grandchild and Child first.
    EXPECT_EQ(&atRoot, FindComponentInParents(grandchild, TestRecorder::GetClassTypeStatic()));
    // The nearer component now has to win, and its derived class shows that a query for the base
    // class accepts subclasses.
    TestDerivedRecorder& atChild = AddComponent<TestDerivedRecorder>(child);
    EXPECT_EQ(&atChild, FindComponentInParents(grandchild, TestRecorder::GetClassTypeStatic()));
    // All three objects have a transform, so getting Grandchild's own shows that the search begins
    // at the starting object.
    EXPECT_EQ(&TransformOf(grandchild), FindComponentInParents(grandchild, Transform::GetClassTypeStatic()));
    EXPECT_EQ(nullptr, FindComponentInParents(grandchild, TestScriptHost::GetClassTypeStatic()));
}

TEST_F(GameObjectQueriesTest, CollectComponentsInChildrenGoesDepthFirstAndSkipsInactiveOwners)
{
    GameObject& root = NewGameObject("Root");
    Recorder(root, "r");
    GameObject& off = NewChild(root, "Off", false);
    Recorder(off, "o1");
    AddComponent<TestDerivedRecorder>(off).tag = "o2";
    // UnderOff is active by its own setting but sits below an inactive parent, so it tells the two
    // kinds of activity apart.
    GameObject& underOff = NewChild(off, "UnderOff");
    Recorder(underOff, "u");
    GameObject& on = NewChild(root, "On");
    Recorder(on, "n");
    // These two conditions are asserted first because the missing "u" in the second collection
    // would otherwise say nothing about inactive ancestors.
    ASSERT_TRUE(underOff.IsSelfActive());
    ASSERT_FALSE(underOff.IsActive());

    dynamic_array<Vuzad::Component*> all(kMemTempAlloc);
    CollectComponentsInChildren(root, true, TestRecorder::GetClassTypeStatic(), all);
    // Off's whole subtree, "o1", "o2" and "u", comes before its sibling On, and two components of
    // one object keep the order in which they were added.
    EXPECT_EQ((std::vector<std::string>{"r", "o1", "o2", "u", "n"}), TagsOf(all));

    dynamic_array<Vuzad::Component*> active(kMemTempAlloc);
    CollectComponentsInChildren(root, false, TestRecorder::GetClassTypeStatic(), active);
    // Both Off and UnderOff drop out, while On, the later sibling, is still reached.
    EXPECT_EQ((std::vector<std::string>{"r", "n"}), TagsOf(active));
}

TEST_F(GameObjectQueriesTest, HierarchyPathJoinsNamesFromTheRoot)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    GameObject& grandchild = NewChild(child, "Grandchild");
    TestRecorder& component = Recorder(grandchild, "g");

    EXPECT_STREQ("Root/Child/Grandchild", GetHierarchyPath(&grandchild).c_str());
    // A component yields the path of its game object and adds no part of its own.
    EXPECT_STREQ("Root/Child/Grandchild", GetHierarchyPath(&component).c_str());
    EXPECT_STREQ("Root", GetHierarchyPath(&root).c_str());
    EXPECT_STREQ("Scene hierarchy path \"Root/Child/Grandchild\"", FormatSceneHierarchyPath(&component).c_str());

    // This object is neither a game object nor a component, so it has no place in a hierarchy and
    // its path is empty.
    TestCircle& asset =
        *static_cast<TestCircle*>(Object::Produce(nullptr, &TestCircle::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    EXPECT_STREQ("", GetHierarchyPath(&asset).c_str());
    EXPECT_STREQ("", FormatSceneHierarchyPath(&asset).c_str());
    EXPECT_STREQ("", GetHierarchyPath(nullptr).c_str());
    // Produced directly and not through the fixture's factories, so the test has to destroy it.
    DestroySingleObject(&asset);
}

TEST_F(GameObjectQueriesTest, TagLookupsSeeOnlyActiveTaggedGameObjects)
{
    GameObject& first = NewGameObject("First");
    first.SetTag(7);
    // Has the tag being searched for, so only its inactive state can keep it out of the result.
    GameObject& inactive = NewGameObject("Inactive", false);
    inactive.SetTag(7);
    GameObject& other = NewGameObject("Other");
    other.SetTag(6);
    GameObject& second = NewGameObject("Second");
    second.SetTag(7);

    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(7, found);
    const std::vector<GameObject*> objects(found.begin(), found.end());
    EXPECT_EQ(2u, objects.size());
    // Membership is checked instead of positions, which leaves the test independent of the order
    // of the tagged list.
    EXPECT_NE(objects.end(), std::find(objects.begin(), objects.end(), &first));
    EXPECT_NE(objects.end(), std::find(objects.begin(), objects.end(), &second));
    // Both lookups walk the same list, so the single one must return the first entry of the other,
    // whichever object that is.
    EXPECT_EQ(objects[0], FindGameObjectWithTag(7));
    EXPECT_EQ(&other, FindGameObjectWithTag(6));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(9));
}

TEST_F(GameObjectQueriesTest, MainCameraNeedsACameraComponent)
{
    // Without a camera class no main-camera-tagged object has a camera.
    GameObject& tagged = NewGameObject("Main");
    tagged.SetTag(kMainCameraTag);
    // FindMainCamera gives up at the class lookup when no class named "Camera" is known; this
    // recorder gives the object a component that is no camera.
    Recorder(tagged, "not a camera");
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(GameObjectQueriesTest, StringToTagResolvesThroughTheTagManagerAndReportsFailures)
{
    TagManager& tags =
        *static_cast<TagManager*>(Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The test defines no tags itself, so the numbers expected below, 6 for "Player" and 5 for
    // "MainCamera", rest on what Reset leaves in the manager.
    tags.Reset();
    // The manager slot is shared by the whole process, so the earlier entry is kept to be put back
    // at the end.
    Object* saved = GetManagerPtrFromTable(kTagManagerSlot);
    SetManagerPtrInTable(kTagManagerSlot, &tags);
    GameObject& asking = NewGameObject("Asker");

    EXPECT_EQ(6u, LookUpTag(core::string("Player")));
    EXPECT_EQ(TagManager::kUnknownTag, LookUpTag(core::string("Nope")));

    TestConsoleCapture console;
    EXPECT_EQ(5, StringToTagLogged(core::string("MainCamera"), &asking));
    // A successful lookup must not log anything; this is checked before the failing calls write to
    // the console.
    EXPECT_EQ("", console.GetText());
    EXPECT_EQ(-1, StringToTagLogged(core::string(""), &asking));
    EXPECT_NE(std::string::npos, console.GetText().find("Tag: tag name is null or empty."));
    EXPECT_EQ(-1, StringToTagLogged(core::string("Nope"), &asking));
    EXPECT_NE(std::string::npos, console.GetText().find("Tag: Nope is not defined."));

    // The slot is restored before the manager is destroyed, so it does not point to a destroyed
    // object in between.
    SetManagerPtrInTable(kTagManagerSlot, saved);
    DestroySingleObject(&tags);
}

TEST_F(GameObjectQueriesTest, MessageToAllActiveGameObjectsSkipsInactiveOnes)
{
    GameObject& active = NewGameObject("Active");
    TestRecorder& reached = Recorder(active, "a");
    GameObject& inactive = NewGameObject("Inactive", false);
    TestRecorder& skipped = Recorder(inactive, "i");

    MessageData data;
    SendMessageToAllActiveGameObjects(kTestNative, data);
    // Comparing the whole list also catches a message delivered twice.
    EXPECT_EQ(std::vector<std::string>{"OnTestNative"}, reached.received);
    EXPECT_TRUE(skipped.received.empty());
}

TEST_F(GameObjectQueriesTest, ObjectToStringNamesTheScriptClassOfHostsAndTheEngineClassOfOthers)
{
    // Has to exist before the script components are described, since without services they would
    // be named after their native class.
    FakeScriptServices services;
    FakeManagedClass player{"Player", "Game", nullptr, false, {}};
    FakeManagedClass bare{"Bare", "", nullptr, false, {}};
    GameObject& gameObject = NewGameObject("Hero");

    EXPECT_STREQ("null", ObjectToString(nullptr).c_str());
    EXPECT_STREQ("Hero (VuzadEngine.GameObject)", ObjectToString(&gameObject).c_str());
    // The transform prints as "Hero" because a component is described under the name of its game
    // object.
    EXPECT_STREQ("Hero (VuzadEngine.Transform)", ObjectToString(&TransformOf(gameObject)).c_str());
    EXPECT_STREQ("Hero (Game.Player)", ObjectToString(&Script(gameObject, player)).c_str());
    EXPECT_STREQ("Hero (Bare)", ObjectToString(&Script(gameObject, bare)).c_str());
}

TEST_F(GameObjectQueriesTest, ManagedClassQueriesFollowScriptsAndNativeCounterparts)
{
    FakeManagedClass base{"Base", "Game", nullptr, false, {}};
    FakeManagedClass derived{"Derived", "Game", &base, false, {}};
    FakeManagedClass other{"Other", "Game", nullptr, false, {}};
    FakeManagedClass managedTransform{"Transform", "VuzadEngine", nullptr, false, {}};
    GameObject& gameObject = NewGameObject("G");
    // Added ahead of the derived script on purpose: a search for Base has to reject this component
    // before it reaches the match.
    TestScriptComponent& otherScript = Script(gameObject, other);
    TestScriptComponent& derivedScript = Script(gameObject, derived);
    // No services exist yet, so the answer is false even though Derived has Base as its parent.
    EXPECT_FALSE(IsComponentOfManagedClass(derivedScript, base.Ptr()));

    FakeScriptServices services;
    services.SetNativeCounterpart(Transform::GetClassTypeStatic(), managedTransform);
    EXPECT_TRUE(IsComponentOfManagedClass(derivedScript, base.Ptr()));
    EXPECT_TRUE(IsComponentOfManagedClass(derivedScript, derived.Ptr()));
    EXPECT_FALSE(IsComponentOfManagedClass(otherScript, base.Ptr()));
    // A transform hosts no script, so its managed class comes from the native counterpart
    // registered above.
    EXPECT_TRUE(IsComponentOfManagedClass(TransformOf(gameObject), managedTransform.Ptr()));
    EXPECT_FALSE(IsComponentOfManagedClass(TransformOf(gameObject), base.Ptr()));

    const ClassType& host = TestScriptComponent::GetClassTypeStatic();
    // Base is run by no component here; the one running Derived matches because a subclass is
    // enough.
    EXPECT_EQ(&derivedScript, GetComponentByClassOrScript(gameObject, host, &services.AddScript(&base)));
    EXPECT_EQ(&otherScript, GetComponentByClassOrScript(gameObject, host, &services.AddScript(&other)));
    // For a hosting class, a script without a class and a null script both give null instead of
    // the first script component.
    EXPECT_EQ(nullptr, GetComponentByClassOrScript(gameObject, host, &services.AddScript(nullptr, 0, "Classless")));
    EXPECT_EQ(nullptr, GetComponentByClassOrScript(gameObject, host, nullptr));
    // The same null script does no harm here, because Transform is not a hosting class and the
    // argument is ignored.
    EXPECT_EQ(&TransformOf(gameObject), GetComponentByClassOrScript(gameObject, Transform::GetClassTypeStatic(), nullptr));

    // The accessor returns the address of the hostPart member, not of the component, so the two
    // are compared as plain addresses.
    EXPECT_EQ(reinterpret_cast<IManagedObjectHost*>(&derivedScript.hostPart), GetIManagedObjectHost(&derivedScript));
    EXPECT_EQ(nullptr, GetIManagedObjectHost(&TransformOf(gameObject)));
    EXPECT_EQ(nullptr, GetIManagedObjectHost(nullptr));
}
}
