// The script calls of transforms, game objects and objects, run from managed callers.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/Export/Scripting/GameObjectBindings.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Export/Scripting/TransformBindings.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// An operation whose completion is fixed.
class FixedOperation : public AsyncOperation
{
public:
    // The flag fixed here answers both queries below, so completion and progress cannot disagree:
    // false reads as not done with progress 0, true as done with progress 1.
    explicit FixedOperation(bool done)
        : AsyncOperation(kMemDefault)
        , m_Done(done)
    {
    }
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }

private:
    bool m_Done;
};

// One managed caller's answer as text: strings as they are, other results through ToString.
std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<const char*> strings = {})
{
    // The managed method is chosen by name and argument count, so one object and one string select
    // a two-parameter HierarchyCalls method. Objects are added before strings whatever the caller
    // had in mind, so the managed signature has to take its objects first.
    ScriptingInvocation invocation(TestMethod("HierarchyCalls", method, int32_t(objects.size() + strings.size())));
    for (ScriptingObjectPtr object : objects)
        invocation.AddObject(object);
    for (const char* text : strings)
    {
        // A null pointer becomes a null managed string, not an empty one. Tests depend on the
        // difference: Find with "" answers the transform itself, while Find with null raises.
        if (text != nullptr)
            invocation.AddString(text);
        else
            invocation.AddStringObject(nullptr);
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = invocation.InvokeString(&exception);
    // An exception that escapes the managed caller is a test failure. Exceptions a test expects
    // come back as ordinary answers in the form "Type|message", so the managed caller has to catch
    // them itself.
    EXPECT_EQ(nullptr, exception) << method;
    // A raised exception and a null answer both give "<null>". That differs from the plain "null"
    // the managed callers return for an absent object, so the two cannot be mixed up in an
    // expectation.
    return exception == nullptr && answer != nullptr ? ScriptingStringToCoreString(answer).c_str() : "<null>";
}

// Owns the game objects a test makes through Make and destroys the survivors afterwards. Objects
// created by other means, such as managed constructors or clones, have to be added to m_Made or
// destroyed by the test itself.
class HierarchyBindings : public testing::Test
{
protected:
    void TearDown() override
    {
        // The lookup by ID comes first because a test may already have destroyed the object, or it
        // may have gone with its parent, which was made and is therefore destroyed earlier. Such
        // IDs find nothing and are skipped.
        for (InstanceID id : m_Made)
            if (Object* gameObject = FindRegisteredObject(id))
                DestroyObjectNow(gameObject);
    }

    // Returns the transform, not the game object; callers reach the latter through GetGameObject.
    // The ID is recorded before parenting, so TearDown knows the object whatever follows. The
    // reference is good only until the object is destroyed.
    Transform& Make(const char* name, Transform* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObjectNamed(name);
        m_Made.push_back(gameObject.GetInstanceID());
        Transform& transform = *gameObject.QueryTransform();
        if (parent != nullptr)
            transform.SetParent(parent);
        return transform;
    }
    // Repeated calls for one live object give the same managed object, which the tests use when
    // they compare wrappers by pointer. Call it before destroying the object: it needs a live
    // native reference.
    static ScriptingObjectPtr Wrap(Object& object) { return ScriptingWrapperFor(&object); }

    // Instance IDs rather than pointers, since an ID can still be looked up after its object is
    // gone while a pointer could not be tested.
    std::vector<InstanceID> m_Made;
};
}

TEST_F(HierarchyBindings, IsChildOfIncludesItselfAndRequiresAParent)
{
    Transform& root = Make("IsChildOfRoot");
    Transform& child = Make("IsChildOfChild", &root);
    Transform& gone = Make("IsChildOfGone");
    // The wrapper is taken while the native transform is alive. After the next line it is a
    // non-null managed reference to a destroyed object, and the last case expects it to be treated
    // exactly like a null parent.
    ScriptingObjectPtr goneWrapper = Wrap(gone);
    DestroyObjectNow(gone.GetGameObject());
    const std::string argumentNull = "System.ArgumentNullException|Value cannot be null.\nParameter name: parent";
    const struct
    {
        Transform* self;
        ScriptingObjectPtr parent;
        std::string expected;
    } kCases[] = {
        {&child, Wrap(child), "True"},
        {&child, Wrap(root), "True"},
        {&root, Wrap(child), "False"},
        {&child, nullptr, argumentNull},
        {&child, goneWrapper, argumentNull},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.expected, Call("IsChildOf", {Wrap(*c.self), c.parent}));
}

TEST_F(HierarchyBindings, ChildrenBySiblingIndexAndPath)
{
    Transform& root = Make("SiblingRoot");
    Transform& a = Make("A", &root);
    Make("B", &root);
    Transform& c = Make("C", &root);
    Make("Leaf", &c);

    ScriptingInvocation getChild(TestMethod("HierarchyCalls", "GetChild"));
    const struct
    {
        int32_t index;
        const char* expected;
    } kChildren[] = {{0, "A"},
                     {2, "C"},
                     {3, "VuzadEngine.VuzadException|Transform child out of bounds"},
                     {-1, "VuzadEngine.VuzadException|Transform child out of bounds"}};
    // The root has three direct children, so index 3 is the first one out of bounds; Leaf sits
    // below C and does not count. Past the end and negative indices raise the same exception.
    for (const auto& k : kChildren)
    {
        ScriptingInvocation invocation(TestMethod("HierarchyCalls", "GetChild"));
        // Invocations are built by hand where an argument is a number, a boolean or a struct,
        // because Call passes objects and strings only.
        invocation.AddObject(Wrap(root));
        invocation.AddInt(k.index);
        EXPECT_EQ(k.expected, std::string(ScriptingStringToCoreString(invocation.InvokeString(nullptr)).c_str())) << k.index;
    }

    // Past the end goes last; a root does not move.
    const struct
    {
        Transform* moved;
        int32_t index;
        const char* expected;
    } kMoves[] = {{&a, 999, "B;C;A;2"}, {&a, 0, "A;B;C;0"}, {&c, 1, "A;C;B;1"}};
    // The moves build on one another, so the rows cannot be reordered. From A;B;C, moving A to 999
    // gives B;C;A with A at index 2; moving it to 0 restores A;B;C; moving C to 1 gives A;C;B. The
    // last field is the moved transform's resulting index.
    for (const auto& m : kMoves)
    {
        ScriptingInvocation invocation(TestMethod("HierarchyCalls", "MoveToSibling"));
        invocation.AddObject(Wrap(*m.moved));
        invocation.AddInt(m.index);
        EXPECT_EQ(m.expected, std::string(ScriptingStringToCoreString(invocation.InvokeString(nullptr)).c_str()));
    }
    root.SetSiblingIndex(5);
    EXPECT_EQ(0, root.GetSiblingIndex());

    // A null path raises before the engine is asked.
    const struct
    {
        const char* path;
        const char* expected;
    } kPaths[] = {{"", "SiblingRoot"},
                  {"C/Leaf", "Leaf"},
                  {"B", "B"},
                  {"Nope", "null"},
                  {nullptr, "System.ArgumentNullException|Value cannot be null.\nParameter name: n"}};
    // Paths are relative to the root passed in and descend one level per slash: "C/Leaf" goes
    // through C to its child. An empty path takes no step and answers the root, and a name without
    // a match answers "null" instead of raising.
    for (const auto& p : kPaths)
        EXPECT_EQ(p.expected, Call("Find", {Wrap(root)}, {p.path})) << (p.path != nullptr ? p.path : "(null)");
}

TEST_F(HierarchyBindings, PosesConversionsAndReparenting)
{
    Transform& root = Make("PoseRoot");
    Transform& child = Make("PoseChild", &root);
    Vector3f parentPosition(1.0f, 0.0f, 0.0f);
    Vector3f position(3.0f, 2.0f, 1.0f);
    ScriptingInvocation move(TestMethod("HierarchyCalls", "MoveAndRead"));
    move.AddObject(Wrap(child));
    move.AddStruct(&parentPosition);
    move.AddStruct(&position);
    // The first two fields are the child's world and local positions. With the parent at x 1, a
    // world x of 3 is a local x of 3 - 1 = 2; y and z match because the parent is at 0 there.
    EXPECT_EQ("3,2,1|2,2,1|4,2,1|0,0,0|3,2,1", std::string(ScriptingStringToCoreString(move.InvokeString(nullptr)).c_str()));

    // Looking along +z is no turn, along +x a quarter turn about y; at its own position it keeps
    // the rotation.
    const struct
    {
        Vector3f target;
        const char* expected;
    } kLooks[] = {{Vector3f(3.0f, 2.0f, 5.0f), "1,0,0,0|0,0,1"},
                  {Vector3f(4.0f, 2.0f, 1.0f), "0.707,0,0.707,0|1,0,0"},
                  {Vector3f(3.0f, 2.0f, 1.0f), "0.707,0,0.707,0|1,0,0"}};
    // The child stands at (3,2,1), so the first target lies (0,0,4) away, along +z, and the second
    // (1,0,0) away, along +x. Rotations are printed w first: a quarter turn about y has w and y of
    // cos 45 degrees = 0.707. The third target gives a zero direction, so its expectation is the
    // rotation left by the second row and depends on the order.
    for (const auto& l : kLooks)
    {
        Vector3f target = l.target;
        ScriptingInvocation look(TestMethod("HierarchyCalls", "LookAt"));
        look.AddObject(Wrap(child));
        look.AddStruct(&target);
        EXPECT_EQ(l.expected, std::string(ScriptingStringToCoreString(look.InvokeString(nullptr)).c_str()));
    }

    // World pose kept: local x follows the parent; local pose kept: it stays.
    Transform& other = Make("PoseOther");
    other.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    const struct
    {
        Transform* parent;
        bool worldPositionStays;
        const char* expected;
    } kParents[] = {{&other, true, "PoseOther|True|-7"}, {nullptr, true, "null|True|3"}, {&other, false, "PoseOther|True|3"}};
    // Each row starts from the parent the previous one left. Under PoseOther at x 10, a kept world
    // x of 3 becomes local 3 - 10 = -7; detached, it reads 3 again. The last row keeps local x 3
    // instead, which moves the child to world x 13.
    for (const auto& p : kParents)
    {
        ScriptingInvocation reparent(TestMethod("HierarchyCalls", "Reparent"));
        reparent.AddObject(Wrap(child));
        reparent.AddObject(p.parent != nullptr ? Wrap(*p.parent) : nullptr);
        reparent.AddBoolean(p.worldPositionStays);
        EXPECT_EQ(p.expected, std::string(ScriptingStringToCoreString(reparent.InvokeString(nullptr)).c_str()));
    }
    // The last row's parent is also checked on the native side, independently of what the managed
    // caller reports.
    EXPECT_EQ(&other, child.GetParent());
}

TEST_F(HierarchyBindings, TagsAreComparedAndLookedUpThroughTheTagManager)
{
    Transform& tagged = Make("TaggedOne");
    const char* const kTagSource = "./Runtime/Misc/GameObjectUtility.cpp";
    const InstanceID id = tagged.GetGameObject()->GetInstanceID();
    {
        // Without a tag manager every name is unknown.
        ASSERT_EQ(nullptr, GetManagerPtrFromTable(kTagManagerSlot));
        ScopedLogCapture capture;
        EXPECT_EQ("False", Call("CompareTag", {Wrap(*tagged.GetGameObject())}, {""}));
        EXPECT_EQ("False", Call("CompareTag", {Wrap(*tagged.GetGameObject())}, {"Player"}));
        // One entry per CompareTag call, in call order. The count is asserted because the loop
        // below indexes both entries.
        ASSERT_EQ(2u, capture.GetEntries().size());
        const struct
        {
            const char* message;
            int32_t line;
        } kLogged[] = {{"Tag: tag name is null or empty.", 1986}, {"Tag: Player is not defined.", 1994}};
        for (size_t i = 0; i < 2; ++i)
        {
            // The reported source file and line are compared along with the text, so changing what
            // the call logs as its origin fails here. The entry has to name the game object's ID,
            // not its transform's.
            const CapturedLogEntry& entry = capture.GetEntries()[i];
            EXPECT_EQ(kLogged[i].message, entry.message);
            EXPECT_EQ(kModeError, entry.mode);
            EXPECT_EQ(kTagSource, entry.file);
            EXPECT_EQ(kLogged[i].line, entry.line);
            EXPECT_EQ(id, entry.instanceID);
        }
        // Where CompareTag answers false and logs, FindWithTag raises with the same texts. The
        // exception type tells the cases apart: an empty or null name is an ArgumentException, an
        // undefined tag a VuzadException.
        EXPECT_EQ("System.ArgumentException|Tag: tag name is null or empty.", Call("FindWithTag", {}, {""}));
        EXPECT_EQ("System.ArgumentException|Tag: tag name is null or empty.", Call("FindWithTag", {}, {nullptr}));
        EXPECT_EQ("VuzadEngine.VuzadException|Tag: Player is not defined.", Call("FindWithTag", {}, {"Player"}));
    }

    TagManager& tags =
        *static_cast<TagManager*>(Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    tags.Reset();
    Object* saved = GetManagerPtrFromTable(kTagManagerSlot);
    SetManagerPtrInTable(kTagManagerSlot, &tags);
    // A game object stores its tag as a 16-bit number that the manager assigns to the name, so the
    // manager has to be set up before this conversion.
    tagged.GetGameObject()->SetTag(uint16_t(tags.StringToTag(core::string("Player"))));
    EXPECT_EQ("True", Call("CompareTag", {Wrap(*tagged.GetGameObject())}, {"Player"}));
    EXPECT_EQ("False", Call("CompareTag", {Wrap(*tagged.GetGameObject())}, {"Finish"}));
    EXPECT_EQ("TaggedOne", Call("FindWithTag", {}, {"Player"}));
    // Finish is defined in this manager but no object carries it, so the lookup answers "null". An
    // undefined tag would raise, as Player did above without a manager.
    EXPECT_EQ("null", Call("FindWithTag", {}, {"Finish"}));
    // The slot is restored before the manager is destroyed, so the table does not keep a pointer
    // to a dead object.
    SetManagerPtrInTable(kTagManagerSlot, saved);
    DestroySingleObject(&tags);
}

TEST_F(HierarchyBindings, FindMatchesRelativeAndAbsolutePaths)
{
    Transform& root = Make("FindRoot");
    Transform& middle = Make("FindMiddle", &root);
    Make("FindLeaf", &middle);
    // A path without a leading slash may start at any depth, while one with a slash has to start
    // at a root: "/FindMiddle/FindLeaf" fails because FindMiddle has a parent. Steps cannot be
    // skipped either, so "FindRoot/FindLeaf" finds nothing.
    const struct
    {
        const char* name;
        const char* expected;
    } kCases[] = {
        {"FindLeaf", "FindLeaf"},
        {"FindMiddle/FindLeaf", "FindLeaf"},
        {"/FindRoot/FindMiddle/FindLeaf", "FindLeaf"},
        {"/FindMiddle/FindLeaf", "null"},
        {"/FindRoot", "FindRoot"},
        {"FindRoot/FindLeaf", "null"},
        {"/", "null"},
        {"", "null"},
        {nullptr, "null"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.expected, Call("FindGameObject", {}, {c.name})) << (c.name != nullptr ? c.name : "(null)");
    // Deactivation comes after the table, since the paths there have to pass through FindMiddle
    // while it is still active.
    middle.GetGameObject()->SetActive(false);
    EXPECT_EQ("null", Call("FindGameObject", {}, {"FindMiddle"})) << "inactive game objects are not found";
}

TEST_F(HierarchyBindings, LayersOutsideTheRangeAreRefusedAndKept)
{
    GameObject& gameObject = *Make("Layered").GetGameObject();
    const struct
    {
        int32_t layer;
        int32_t expected;
        bool logged;
    } kCases[] = {{5, 5, false}, {32, 5, true}, {-1, 5, true}, {31, 31, false}, {0, 0, false}};
    // The rows share one game object. The 5 expected for layers 32 and -1 is the value stored by
    // the first row, which shows that a refused layer leaves the old one in place. 31 is the
    // highest layer accepted.
    for (const auto& c : kCases)
    {
        ScopedLogCapture capture;
        ScriptingInvocation invocation(TestMethod("HierarchyCalls", "SetLayer"));
        invocation.AddObject(Wrap(gameObject));
        invocation.AddInt(c.layer);
        EXPECT_EQ(c.expected, invocation.InvokeInt(nullptr)) << c.layer;
        // The capture is new for each row, so the count covers this call alone. It is an assertion
        // because the message check below reads entry 0.
        ASSERT_EQ(c.logged ? 1u : 0u, capture.GetEntries().size()) << c.layer;
        if (c.logged)
        {
            EXPECT_EQ("A game object can only be in one layer. The layer needs to be in the range [0...31]", capture.GetEntries()[0].message);
        }
    }
}

TEST_F(HierarchyBindings, ObjectsAreNamedDescribedAndIdentified)
{
    GameObject& gameObject = *Make("Described").GetGameObject();
    EXPECT_EQ("Described (VuzadEngine.GameObject)", Call("Print", {Wrap(gameObject)}));
    EXPECT_EQ("Described (VuzadEngine.Transform)", Call("Print", {Wrap(*gameObject.QueryTransform())}));
    EXPECT_EQ("Renamed", Call("Rename", {Wrap(gameObject)}, {"Renamed"}));
    // A null name is stored as an empty one; it neither raises nor leaves "Renamed" in place.
    EXPECT_EQ("", Call("Rename", {Wrap(gameObject)}, {nullptr}));
    EXPECT_STREQ("", gameObject.GetName());

    ScriptingInvocation offset(TestMethod("HierarchyCalls", "InstanceIDOffset"));
    EXPECT_EQ(8, offset.InvokeInt(nullptr));
    ScriptingInvocation id(TestMethod("HierarchyCalls", "InstanceID"));
    id.AddObject(Wrap(gameObject));
    EXPECT_EQ(gameObject.GetInstanceID(), id.InvokeInt(nullptr));

    ScriptingObjectPtr wrapper = Wrap(gameObject);
    DestroyObjectNow(&gameObject);
    // The managed reference itself is not null here, yet a wrapper whose native object is gone
    // prints as "null".
    EXPECT_EQ("null", Call("Print", {wrapper}));
}

TEST_F(HierarchyBindings, ConstructedGameObjectsAreBoundWithOneTransformWrapper)
{
    const struct
    {
        const char* name;
        const char* expected;
    } kCases[] = {{nullptr, "New Game Object|True|True|True|"}, {"Made", "Made|True|True|True|"}};
    for (const auto& c : kCases)
    {
        const std::string answer = Call("Create", {}, {c.name});
        // The answer ends with the new object's instance ID. Adding 1 keeps the last separator in
        // the prefix, so "Made|True|True|True|" is compared as text and only the digits after it
        // are parsed.
        const size_t idAt = answer.rfind('|') + 1;
        EXPECT_EQ(c.expected, answer.substr(0, idAt));
        Object* made = FindRegisteredObject(InstanceID(std::stoi(answer.substr(idAt))));
        ASSERT_NE(nullptr, made);
        ASSERT_TRUE(made->Is<GameObject>());
        EXPECT_NE(nullptr, static_cast<GameObject*>(made)->QueryTransform());
        // Managed code created this object without Make, so its ID is added by hand for TearDown
        // to destroy it.
        m_Made.push_back(made->GetInstanceID());
    }
}

TEST_F(HierarchyBindings, ActivationIsStoredAndInherited)
{
    Transform& root = Make("ActiveRoot");
    Transform& child = Make("ActiveChild", &root);
    for (bool value : {false, true})
    {
        ScriptingInvocation activate(TestMethod("HierarchyCalls", "Activate"));
        activate.AddObject(Wrap(*root.GetGameObject()));
        activate.AddObject(Wrap(*child.GetGameObject()));
        activate.AddBoolean(value);
        // Each pair is an object's own flag followed by its state in the hierarchy, root first.
        // With the root off, the child reads "True,False": its own flag is untouched, but it is
        // inactive through its parent.
        EXPECT_EQ(value ? "True,True|True,True" : "False,False|True,False",
                  std::string(ScriptingStringToCoreString(activate.InvokeString(nullptr)).c_str()));
    }
}

TEST_F(HierarchyBindings, HideFlagsAreStoredMasked)
{
    GameObject& gameObject = *Make("Hidden").GetGameObject();
    const struct
    {
        int32_t flags;
        uint32_t stored;
    } kCases[] = {{52, 52}, {0, 0}, {0xFF, 0x7F}};
    // The mask keeps the low seven bits, so 0xFF is stored as 0x7F while 52 passes unchanged. The
    // 0 after 52 shows that flags are replaced, not added to the old ones.
    for (const auto& c : kCases)
    {
        ScriptingInvocation hide(TestMethod("HierarchyCalls", "Hide"));
        hide.AddObject(Wrap(gameObject));
        hide.AddInt(c.flags);
        ScriptingExceptionPtr exception = nullptr;
        hide.Invoke(&exception);
        EXPECT_EQ(nullptr, exception);
        EXPECT_EQ(c.stored, gameObject.GetHideFlags()) << c.flags;
    }
}

// Every instance call of these classes on a destroyed object raises and leaves the live object
// it was handed alone.
TEST_F(HierarchyBindings, CallsOnADestroyedObjectRaiseAndChangeNothing)
{
    Transform& live = Make("LiveOne");
    live.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Transform& doomed = Make("Doomed");
    Make("DoomedChild", &doomed);
    // Both wrappers are taken before the destroy, as a wrapper for a dead object could not be
    // requested afterwards.
    ScriptingObjectPtr transform = Wrap(doomed);
    ScriptingObjectPtr gameObject = Wrap(*doomed.GetGameObject());
    DestroyObjectNow(doomed.GetGameObject());

    ScriptingMethodPtr runner = TestMethod("DestroyedHierarchyCalls", "Run");
    ExpectCallsOnDestroyedObjectRaise(runner,
                                      transform,
                                      Wrap(live),
                                      {"Transform.position",
                                       "Transform.position=",
                                       "Transform.localPosition",
                                       "Transform.localPosition=",
                                       "Transform.rotation",
                                       "Transform.rotation=",
                                       "Transform.localRotation",
                                       "Transform.localRotation=",
                                       "Transform.localScale",
                                       "Transform.localScale=",
                                       "Transform.worldToLocalMatrix",
                                       "Transform.localToWorldMatrix",
                                       "Transform.parent",
                                       "Transform.SetParent",
                                       "Transform.LookAt",
                                       "Transform.TransformDirection",
                                       "Transform.TransformPoint",
                                       "Transform.InverseTransformPoint",
                                       "Transform.childCount",
                                       "Transform.SetAsFirstSibling",
                                       "Transform.SetSiblingIndex",
                                       "Transform.GetSiblingIndex",
                                       "Transform.Find",
                                       "Transform.IsChildOf",
                                       "Transform.GetChild",
                                       "Object.name",
                                       "Object.name=",
                                       "Object.hideFlags=",
                                       "Object.DontDestroyOnLoad",
                                       "Object.Instantiate",
                                       "Object.InstantiateWithParent",
                                       "Object.InstantiateAt"});
    ExpectCallsOnDestroyedObjectRaise(runner,
                                      gameObject,
                                      Wrap(live),
                                      {"GameObject.GetComponent",
                                       "GameObject.GetComponentInChildren",
                                       "GameObject.GetComponentInParent",
                                       "GameObject.GetComponents",
                                       "GameObject.AddComponent",
                                       "GameObject.transform",
                                       "GameObject.layer",
                                       "GameObject.layer=",
                                       "GameObject.SetActive",
                                       "GameObject.activeSelf",
                                       "GameObject.activeInHierarchy",
                                       "GameObject.CompareTag",
                                       "Object.name",
                                       "Object.name=",
                                       "Object.Instantiate",
                                       "Object.InstantiateWithParent"});
    // A call that raised only after doing part of its work would show up here: as a child attached
    // by SetParent or a clone, a changed name or a moved position. The one component expected is
    // the transform.
    EXPECT_EQ(0, live.GetChildrenCount());
    EXPECT_STREQ("LiveOne", live.GetGameObject()->GetName());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), live.GetPosition());
    EXPECT_EQ(1, live.GetGameObject()->GetComponentCount());
}

TEST_F(HierarchyBindings, ComponentQueriesAndClones)
{
    Transform& root = Make("QueryRoot");
    Transform& child = Make("QueryChild", &root);
    EXPECT_EQ("True|QueryRoot|QueryChild|1|2|null", Call("Queries", {Wrap(*root.GetGameObject()), Wrap(*child.GetGameObject())}));

    Transform& holder = Make("CloneHolder");
    const std::string clones = Call("Clones", {Wrap(*child.GetGameObject()), Wrap(holder)});
    EXPECT_EQ("QueryChild(Clone)|CloneHolder|5,0,0|True", clones);
    // Of the three clones the managed caller makes, one is placed under the holder; the other two
    // are not its children.
    EXPECT_EQ(1, holder.GetChildrenCount());
    EXPECT_EQ(1, root.GetChildrenCount()) << "the original keeps its place";
    // The three clones are found by name and destroyed.
    int32_t destroyed = 0;
    // A bare name matches at any depth, so the clone under the holder is found as well. The loop
    // ends only because DestroyObjectNow takes effect at once; with a deferred destroy the same
    // clone would be found again forever.
    while (GameObject* clone = FindGameObjectByPath(core::string("QueryChild(Clone)")))
    {
        DestroyObjectNow(clone);
        ++destroyed;
    }
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(nullptr, FindGameObjectByPath(core::string("QueryChild(Clone)")));
}

// The fast path writes the slot below the address it is given and nothing else.
TEST_F(HierarchyBindings, FastComponentLookupWritesTheSlotBelowTheAddress)
{
    GameObject& gameObject = *Make("FastPath").GetGameObject();
    ScriptingObjectPtr marker = Wrap(gameObject);
    const struct
    {
        ScriptingClassPtr klass;
        ScriptingObjectPtr expected;
    } kCases[] = {{GetCoreScriptingClasses().Class(kCore_Transform), Wrap(*gameObject.QueryTransform())},
                  {GetCoreScriptingClasses().Class(kCore_MonoBehaviour), nullptr}};
    for (const auto& c : kCases)
    {
        ASSERT_NE(nullptr, c.klass);
        // The marker is a valid non-null reference, so a stray write to either neighbour shows. It
        // also shows that the MonoBehaviour case, where no such component exists, stores null in
        // the middle slot instead of leaving it alone.
        ScriptingObjectPtr slots[3] = {marker, marker, marker};
        GameObject_GetComponentFastPath(Wrap(gameObject), ScriptingClassGetSystemTypeObject(c.klass), &slots[2]);
        EXPECT_EQ(marker, slots[0]);
        EXPECT_EQ(c.expected, slots[1]);
        EXPECT_EQ(marker, slots[2]);
    }
}

TEST_F(HierarchyBindings, LookupsByInstanceIDSeeLoadedObjectsOnly)
{
    GameObject& gameObject = *Make("ById").GetGameObject();
    EXPECT_EQ(Wrap(gameObject), Object_FindObjectFromInstanceID(gameObject.GetInstanceID()));
    EXPECT_EQ(nullptr, Object_FindObjectFromInstanceID(0));
    // The ID is copied out before the destroy because the object cannot be read afterwards.
    // Looking it up then gives null, as ID 0 does, and not the old wrapper.
    const InstanceID id = gameObject.GetInstanceID();
    DestroyObjectNow(&gameObject);
    EXPECT_EQ(nullptr, Object_FindObjectFromInstanceID(id));
}

TEST_F(HierarchyBindings, TextAssetsOperationsAndScenesAreRead)
{
    TextAsset& asset =
        *static_cast<TextAsset*>(Object::Produce(nullptr, &TextAsset::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The two escaped bytes are one accented letter in UTF-8, so the text has to survive
    // conversion to a managed string and back. A hex escape runs on through following hex digits;
    // it ends here because "l" is not one.
    asset.SetScriptText(core::string("h\xC3\xA9llo\nworld"));
    ScriptingObjectPtr assetWrapper = Wrap(asset);
    EXPECT_EQ("h\xC3\xA9llo\nworld", Call("ReadText", {assetWrapper}));
    DestroySingleObject(&asset);
    ExpectCallsOnDestroyedObjectRaise(TestMethod("DestroyedHierarchyCalls", "Run"), assetWrapper, nullptr, {"TextAsset.text", "Object.name"});

    // The managed operations release theirs when they are finalized.
    for (bool done : {false, true})
    {
        FixedOperation* operation = VZ_NEW(FixedOperation, kMemDefault)(done);
        ScriptingObjectPtr wrapper = CreateManagedAsyncOperation(operation);
        EXPECT_EQ(done ? "True" : "False", Call("IsDone", {wrapper}));
    }
    // An operation made in managed code names no native one.
    EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", Call("IsDoneOfUnbound", {}));

    InitializeSceneManager();
    VuzadScene* scene = GetSceneManager()->CreateEmptySceneAndActivate();
    EXPECT_STREQ(scene->GetName().c_str(), ScriptingStringToCoreString(Scene_GetNameInternal(scene->GetHandle())).c_str());
    // A handle that belongs to no scene gives a null string, not an empty one.
    EXPECT_EQ(nullptr, Scene_GetNameInternal(scene->GetHandle() + 1000));

    // Roots move to the scene kept across loads; a child is refused with the scene manager's error.
    Transform& root = Make("KeptRoot");
    Transform& child = Make("KeptChild", &root);
    EXPECT_EQ("none", Call("KeepAcrossLoads", {Wrap(*root.GetGameObject())}));
    EXPECT_EQ(&GetSceneManager()->GetDontDestroyOnLoadScene(), root.GetSceneInternal());
    {
        ScopedLogCapture capture;
        EXPECT_EQ("none", Call("KeepAcrossLoads", {Wrap(*child.GetGameObject())}));
        // The managed caller answers "none" for the refused child just as for the accepted root,
        // because no exception is raised. The single log entry is what reveals the refusal.
        EXPECT_EQ(1u, capture.GetEntries().size());
    }
    EXPECT_EQ("System.NullReferenceException|", Call("KeepAcrossLoads", {nullptr}));
    // The root now lives in a scene held by the scene manager, so it is destroyed before the
    // manager is cleaned up. TearDown would come too late for that; it later finds the ID gone and
    // skips it.
    DestroyObjectNow(root.GetGameObject());
    CleanupSceneManager();
}
