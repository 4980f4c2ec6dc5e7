// The test classes and messages of the game-object, message and transform tests, and the
// start-up the player runs after the classes are numbered.
#include <functional>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// Defines test components that record the callbacks they receive, brings up the class and message
// systems once, builds and destroys small game object trees for a fixture, and checks the slot
// lists of a transform hierarchy. Classes are registered during static initialisation.
// EnsureSceneGraphStarted later runs their initializers, which add message callbacks, and then
// resolves them. Recorders append to one journal shared by the whole process, which SetUp empties
// before a test.
VZ_DEFINE_OBJECT_CLASS(TestRecorder)
VZ_DEFINE_OBJECT_CLASS(TestDerivedRecorder)
VZ_DEFINE_OBJECT_CLASS(TestOverridingRecorder)
VZ_DEFINE_OBJECT_CLASS(TestScriptHost)
VZ_DEFINE_OBJECT_CLASS(TestRectTransform)

MessageIdentifier kTestNative("OnTestNative", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kTestScript("OnTestScript", MessageIdentifier::kSendToScripts);
MessageIdentifier kTestScriptEnabledOnly("OnTestScriptEnabledOnly", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
// Sorts after every other name, yet is numbered among the first.
MessageIdentifier kTestSupported("ZzTestSupported", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit);
MessageIdentifier kTestInt("OnTestInt", MessageIdentifier::kNativeReceiversOnly, "int");
// Declared with a float parameter while TestRecorder registers its callback with int. The mismatch
// is the point of this message, so the two must stay different.
MessageIdentifier kTestWrongParameter("OnTestWrongParameter", MessageIdentifier::kNativeReceiversOnly, "float");
// Two definitions of one name that differ in parameter and options.
MessageIdentifier kTestConflictFirst("OnTestConflict", MessageIdentifier::kNativeReceiversOnly, "int");
MessageIdentifier kTestConflictSecond("OnTestConflict", MessageIdentifier::kSendToScripts, "float");

std::vector<std::string>& TestJournal()
{
    // Built on the first call, so it is usable whatever the order of static initialisation. The
    // reference lets callers clear the journal in place.
    static std::vector<std::string> journal;
    return journal;
}

// ------------------------------------------------------------------------------------------

void TestRecorder::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The entry is written before the hook runs, so whatever the hook sets off is journaled after
    // it. Tag "a" with mode value 3 gives "awake a 3".
    TestJournal().push_back("awake " + tag + " " + std::to_string(int(mode)));
    if (onAwake)
        onAwake(*this);
}

void TestRecorder::Deactivate(int32_t kind)
{
    TestJournal().push_back("deactivate " + tag);
    if (onDeactivate)
        onDeactivate(*this);
}

void TestRecorder::OnMessage(Object* receiver, int32_t messageIndex, MessageData& data)
{
    // The cast is unchecked. It holds because this callback is registered only under
    // TestRecorder's own type.
    TestRecorder& recorder = *static_cast<TestRecorder*>(receiver);
    const MessageIdentifier& message = GetMessageByIndex(messageIndex);
    recorder.received.push_back(message.messageName);
    // Overwritten by each message, so only the latest data remains, while received keeps the whole
    // sequence.
    recorder.lastData = data;
    TestJournal().push_back("message " + recorder.tag + " " + message.messageName);
    // Called last, so the hook already finds this message in received, lastData and the journal.
    if (recorder.onMessage)
        recorder.onMessage(recorder, message);
}

void TestRecorder::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    const ClassType& type = GetClassTypeStatic();
    const ClassType* intType = GetTypeManager().FindByName("int");
    // These messages pass their own parameterType, so callback and message cannot disagree. The
    // two OnTestConflict messages get no callback here.
    for (const MessageIdentifier* message : {&kTestNative,
                                             &kTestScript,
                                             &kTestScriptEnabledOnly,
                                             &kTestSupported,
                                             &kLayersChanged,
                                             &kDidAddComponent,
                                             &kDidRemoveComponent,
                                             &kBeforeTransformParentChanged,
                                             &kTransformParentChanged,
                                             &kTransformChildrenChanged})
        handler.RegisterMessageCallback(type, *message, &OnMessage, message->parameterType);
    handler.RegisterMessageCallback(type, kTestInt, &OnMessage, intType);
    // Registered with another parameter type than the message's: reported and disabled.
    handler.RegisterMessageCallback(type, kTestWrongParameter, &OnMessage, intType);
}

void TestRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<TestRecorder>(row, false);
    // Set before the registration is handed over. The function is not run here but during
    // start-up, once the message handler has been initialised.
    registration.initializeClass = &TestRecorder::InitializeClass;
    RegisterClassType(registration);
}

void TestDerivedRecorder::RegisterClass(const ClassRegistration& row)
{
    // No initializer is assigned here, unlike for TestOverridingRecorder, so nothing in this code
    // registers a callback under this class's own type.
    RegisterClassType(MakeObjectClassRegistration<TestDerivedRecorder>(row, false));
}

void TestOverridingRecorder::InitializeClass()
{
    // Replaces OnMessage for kTestNative only. The lambda stores "override" instead of
    // "OnTestNative", which shows which callback ran, and it leaves lastData, the journal and the
    // onMessage hook untouched.
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kTestNative,
        [](Object* receiver, int32_t, MessageData&) { static_cast<TestRecorder*>(receiver)->received.push_back("override"); },
        nullptr);
}

void TestOverridingRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<TestOverridingRecorder>(row, false);
    registration.initializeClass = &TestOverridingRecorder::InitializeClass;
    RegisterClassType(registration);
}

void TestScriptHost::InitializeClass()
{
    // One pair of callbacks serves the whole class, rather than one per message. The first
    // receives a message, and the second answers from canHandle whatever the message index is.
    GetMessageHandler().SetScriptingCallbacks(
        GetClassTypeStatic(),
        [](Object* receiver, int32_t messageIndex, MessageData&) {
            TestScriptHost& host = *static_cast<TestScriptHost*>(receiver);
            const MessageIdentifier& message = GetMessageByIndex(messageIndex);
            // The receiver applies the disabled rule itself. A disabled host drops
            // kTestScriptEnabledOnly unrecorded but still records kTestScript, which lacks the
            // option.
            if ((message.options & MessageIdentifier::kDontSendToDisabled) != 0 && !host.enabled)
                return;
            host.received.push_back(message.messageName);
        },
        [](Object* receiver, int32_t, MessageData&) { return static_cast<TestScriptHost*>(receiver)->canHandle; });
}

void TestScriptHost::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<TestScriptHost>(row, false);
    registration.initializeClass = &TestScriptHost::InitializeClass;
    RegisterClassType(registration);
}

void TestRectTransform::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestRectTransform>(row, false));
}

namespace
{
// Registered by the static initialisation pass, after the type registry exists and before the
// test environment numbers the classes.
void RegisterSceneGraphTestClasses(void*)
{
    TestRecorder::RegisterClass({"Tests", "TestRecorder", 1999000101, ""});
    TestDerivedRecorder::RegisterClass({"Tests", "TestDerivedRecorder", 1999000102, ""});
    TestOverridingRecorder::RegisterClass({"Tests", "TestOverridingRecorder", 1999000103, ""});
    TestScriptHost::RegisterClass({"Tests", "TestScriptHost", 1999000104, ""});
    TestRectTransform::RegisterClass({"Tests", "TestRectTransform", 1999000105, ""});
}
StaticInitCleanupRegistration s_TestClassRegistration(&RegisterSceneGraphTestClasses, nullptr, 1);

std::string& StartupLog()
{
    static std::string log;
    return log;
}
}

void EnsureSceneGraphStarted()
{
    static bool started = false;
    if (started)
        return;
    // Set before the work starts, so a nested call returns at once instead of initialising a
    // second time.
    started = true;
    // Must exist before the three steps below, so that what they report ends up in the start-up
    // log.
    TestConsoleCapture console;
    // The order matters: the class initializers register callbacks with the handler, so it is
    // initialised first, and callbacks are resolved only once all initializers have added theirs.
    GetMessageHandler().Initialize(Object::GetClassTypeStatic());
    GetTypeManager().CallInitializeClass();
    GetMessageHandler().ResolveCallbacks();
    StartupLog() = console.GetText();
}

const std::string& GetSceneGraphStartupLog()
{
    // Empty until EnsureSceneGraphStarted has run.
    return StartupLog();
}

// ------------------------------------------------------------------------------------------

void SceneGraphTest::SetUp()
{
    // The journal outlives a single test, and destroying objects in TearDown can still append to
    // it, so it is emptied here rather than at the end.
    TestJournal().clear();
}

void SceneGraphTest::TearDown()
{
    // Ids are kept instead of pointers because a test, or the destruction of an earlier tree, may
    // already have removed an object. Its lookup then gives null and it is skipped.
    for (InstanceID id : m_Created)
    {
        GameObject* gameObject = static_cast<GameObject*>(InstanceIDToObjectNoRead(id, true));
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->QueryTransform();
        // A child is left to its root. With root A and child B, destroying A removes both, and B
        // is never torn down separately.
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyGameObjectTree(*gameObject);
    }
    m_Created.clear();
}

GameObject& SceneGraphTest::NewGameObject(const char* name, bool active)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject->SetName(name);
    m_Created.push_back(gameObject->GetInstanceID());
    AddComponent<Transform>(*gameObject);
    // Activation follows AddComponent, so the Transform is already attached when the activation
    // walk runs.
    if (active)
        gameObject->Activate();
    return *gameObject;
}

GameObject& SceneGraphTest::NewChild(GameObject& parent, const char* name, bool active)
{
    GameObject& child = NewGameObject(name, active);
    // With active set, the child has already been activated as a root of its own, so this
    // reparents an active object.
    TransformOf(child).SetParent(&TransformOf(parent), false);
    return child;
}

void SceneGraphTest::DestroyGameObjectTree(GameObject& gameObject)
{
    // Goes depth first: for each object its children, then its components, then the object itself.
    // It is a std::function because the lambda has to call itself by name.
    std::function<void(GameObject&)> destroy = [&](GameObject& object) {
        if (Transform* transform = object.QueryTransform())
        {
            const Transform::TransformChildren children = transform->GetChildren();
            for (Transform* child : children)
                if (child->GetGameObject() != nullptr)
                    destroy(*child->GetGameObject());
        }
        // The pointers are gathered first, so the destroying loop does not iterate the game
        // object's own list while components disappear.
        std::vector<Vuzad::Component*> components;
        for (const ComponentPair& pair : object.GetComponentPairs())
            components.push_back(pair.component);
        for (Vuzad::Component* component : components)
            DestroySingleObject(component);
        DestroySingleObject(&object);
    };
    // Only the top transform is detached, since its parent may outlive this subtree. Nested
    // parents are destroyed along with their children.
    if (Transform* transform = gameObject.QueryTransform())
        transform->DetachForDestroy();
    destroy(gameObject);
}

// ------------------------------------------------------------------------------------------

testing::AssertionResult HierarchyIsConsistent(Transform& anyTransformOfTree)
{
    // Any transform of the tree will do, because the check restarts from slot 0 of its block. The
    // first mismatch found is returned as the failure.
    const TransformAccess access = anyTransformOfTree.GetTransformAccess();
    const TransformHierarchy& block = *access.hierarchy;
    Transform* root = block.transformPointers[0];
    if (root->GetParent() != nullptr)
        return testing::AssertionFailure() << "slot 0 holds a transform with a parent";

    // Walk the children arrays depth-first and the used list in step.
    int32_t slot = 0;
    uint32_t used = 0;
    // Slot is a cursor shared by all recursive calls, and each visit consumes one entry. For A
    // with children B and D, where B has child C, the used list must run A, B, C, D.
    std::function<testing::AssertionResult(Transform&, int32_t)> visit = [&](Transform& transform, int32_t parentSlot) -> testing::AssertionResult {
        if (slot == -1)
            return testing::AssertionFailure() << "the used list ends early";
        // Kept in a local because the shared cursor has moved on by the time the children and the
        // subtree count are checked.
        const int32_t own = slot;
        if (block.transformPointers[own] != &transform)
            return testing::AssertionFailure() << "slot " << own << " does not hold " << transform.GetName();
        const TransformAccess handle = transform.GetTransformAccessNoSync();
        if (handle.hierarchy != &block || handle.index != uint32_t(own))
            return testing::AssertionFailure() << transform.GetName() << " has a stale handle";
        if (block.parentIndices[own] != parentSlot)
            return testing::AssertionFailure() << "parent slot of " << transform.GetName() << " is " << block.parentIndices[own];
        ++used;
        // Advanced before the loop, so the first child is compared with the entry right after its
        // parent.
        slot = block.nextIndices[own];
        for (Transform* child : transform.GetChildren())
        {
            if (child->GetParent() != &transform)
                return testing::AssertionFailure() << child->GetName() << " does not point back at its parent";
            testing::AssertionResult result = visit(*child, own);
            if (!result)
                return result;
        }
        if (block.deepChildCount[own] != uint32_t(transform.CountTransformsInSubtree()))
            return testing::AssertionFailure() << "deepChildCount of " << transform.GetName() << " is " << block.deepChildCount[own];
        return testing::AssertionSuccess();
    };
    // The root's parent slot must be -1, the same value that ends the lists.
    testing::AssertionResult result = visit(*root, -1);
    if (!result)
        return result;
    if (slot != -1)
        return testing::AssertionFailure() << "the used list continues past the tree";

    // Free slots are chained through the same nextIndices array as used ones. Their back links are
    // checked too, with -1 expected at the head.
    uint32_t freeCount = 0;
    int32_t previous = -1;
    for (int32_t free = block.firstFree; free != -1; free = block.nextIndices[free])
    {
        if (block.prevIndices[free] != previous)
            return testing::AssertionFailure() << "free list back link broken at " << free;
        previous = free;
        // Bounds the walk: in a block of 8, a ninth step fails instead of looping forever.
        if (++freeCount > block.capacity)
            return testing::AssertionFailure() << "free list cycles";
    }
    // Finds slots lost from both lists. With capacity 8, 3 used and 4 free slots leave one
    // unaccounted for.
    if (freeCount + used != block.capacity)
        return testing::AssertionFailure() << used << " used and " << freeCount << " free slots in a block of " << block.capacity;
    return testing::AssertionSuccess();
}
