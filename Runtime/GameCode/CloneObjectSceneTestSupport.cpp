/*
 * Runs one table of cloning cases against a SceneHarness and compares the reported changes of
 * scene and the root lists of both scenes with expected text. RunCloneSceneCases builds the same
 * small source scene for every case, then picks the scene for new objects, lets MakeClone call the
 * engine and checks the outcome as strings. What a case makes is destroyed before the next one
 * starts, so the expected root lists need not allow for leftovers.
 */
#include "Runtime/GameCode/CloneObjectSceneTestSupport.h"
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Transform/Transform.h"

namespace clone_scene_test
{
namespace
{
// Selects the call in MakeClone, and also whether the clone is destroyed by itself at the end of a
// case.
enum class Cloning
{
    kGameObject,   // CloneObject of a root game object
    kComponent,    // CloneObject of the transform of a child
    kInstantiated, // InstantiateObject of a root game object
    kUnderParent,  // CloneObject of a root game object under another root's transform
};

struct Case
{
    const char* what;
    Cloning cloning;
    // Whether the second scene receives new objects while the clone is made (else the first,
    // where the sources are).
    bool secondForNewObjects;
    // Expected root names after the clone has awakened, in list order. Source and Parent stay in
    // the first scene in every case; Child is not listed because it is no root.
    std::vector<std::string> firstRoots;
    std::vector<std::string> secondRoots;
    // "name: from -> to" with the scenes "first", "second" or "none".
    std::vector<std::string> changes;
};

const Case kCases[] = {
    {"a root clone joins the scene for new objects",
     Cloning::kGameObject,
     true,
     {"Source", "Parent"},
     {"Source(Clone)"},
     {"Source(Clone): none -> second"}},
    {"a root clone in its source's scene", Cloning::kGameObject, false, {"Source", "Parent", "Source(Clone)"}, {}, {"Source(Clone): none -> first"}},
    {"the clone of a child's component is a root of the scene for new objects",
     Cloning::kComponent,
     true,
     {"Source", "Parent"},
     {"Child(Clone)"},
     {"Child(Clone): none -> second"}},
    {"an instantiated clone joins the scene for new objects",
     Cloning::kInstantiated,
     true,
     {"Source", "Parent"},
     {"Source(Clone)"},
     {"Source(Clone): none -> second"}},
    {"a clone under a parent is in the parent's scene and no root",
     Cloning::kUnderParent,
     true,
     {"Source", "Parent"},
     {},
     {"Source(Clone): none -> first"}},
};

std::string SceneName(SceneHarness& harness, const VuzadScene* scene)
{
    if (scene == nullptr)
        return "none";
    if (scene == &harness.FirstScene())
        return "first";
    // A scene that is neither of the two gives a text that matches no expected change, so the case
    // fails readably.
    return scene == &harness.SecondScene() ? "second" : "another scene";
}

// The reported changes with each game object's name as it is now.
std::vector<std::string> DescribeChanges(SceneHarness& harness)
{
    std::vector<std::string> described;
    for (const SceneChange& change : harness.ReportedChanges())
    {
        // The name is looked up now, not when the report came in: a clone under a parent is
        // reported while its subtree is being copied, before RenameClone adds the suffix, so a
        // name taken then would lack "(Clone)".
        const Object* object = InstanceIDToObjectNoRead(change.gameObject, true);
        described.push_back(std::string(object != nullptr ? object->GetName() : "(destroyed)") + ": " + SceneName(harness, change.from) + " -> " +
                            SceneName(harness, change.to));
    }
    return described;
}

Object* MakeClone(Cloning cloning, GameObject& source, GameObject& child, GameObject& parent)
{
    switch (cloning)
    {
        case Cloning::kGameObject: return CloneObject(source);
        case Cloning::kComponent: return CloneObject(*child.QueryTransform());
        case Cloning::kInstantiated: return InstantiateObject(source, Vector3f(1.0f, 2.0f, 3.0f), kQuaternionIdentity);
        case Cloning::kUnderParent: return CloneObject(source, *parent.QueryTransform(), false);
    }
    return nullptr;
}
}

void RunCloneSceneCases(SceneHarness& harness)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // The sources have to land in the first scene, so the scene for the clone is chosen only
        // after they are made.
        harness.SetSceneForNewObjects(harness.FirstScene());
        GameObject& source = harness.NewGameObject("Source", nullptr);
        GameObject& child = harness.NewGameObject("Child", &source);
        GameObject& parent = harness.NewGameObject("Parent", nullptr);
        harness.SetSceneForNewObjects(c.secondForNewObjects ? harness.SecondScene() : harness.FirstScene());
        // Drops reports about the sources, leaving only those of the clone to compare.
        harness.ReportedChanges().clear();

        Object* clone = MakeClone(c.cloning, source, child, parent);
        ASSERT_NE(clone, nullptr);
        // kComponent returns a transform, the other calls a game object.
        GameObject& copy = clone->Is<GameObject>() ? *static_cast<GameObject*>(clone) : *static_cast<Vuzad::Component*>(clone)->GetGameObject();
        EXPECT_EQ(DescribeChanges(harness), c.changes);
        EXPECT_EQ(harness.RootNames(harness.FirstScene()), c.firstRoots);
        EXPECT_EQ(harness.RootNames(harness.SecondScene()), c.secondRoots);
        EXPECT_TRUE(copy.IsActive());

        // A clone under Parent is no root and goes with Parent's tree below.
        if (c.cloning != Cloning::kUnderParent)
            harness.DestroyTree(copy);
        harness.DestroyTree(parent);
        harness.DestroyTree(source);
        harness.ReportedChanges().clear();
    }
}
}
