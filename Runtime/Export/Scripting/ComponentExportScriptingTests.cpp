// The script calls of components, behaviours, rect offsets, script behaviours' delayed calls and
// the legacy input reads, run from managed callers.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Export/Scripting/ComponentExport.h"
#include "Runtime/Export/Scripting/GameObjectBindings.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourServices.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The strings are the method's first parameters, the objects follow.
ScriptingObjectPtr Invoke(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<const char*> strings = {})
{
    return InvokeCaller("ComponentCalls", method, objects, strings);
}

std::string Text(ScriptingObjectPtr answer)
{
    return AnswerText(answer);
}

class ComponentExport : public ManagedCallerTest
{
protected:
    // An enabled behaviour running the invoke target script on the game object.
    MonoBehaviour& AddScript(GameObject& gameObject) { return ManagedCallerTest::AddScript(gameObject, "InvokeTarget"); }
};

// The component's transform is the one wrapper of the game object's first component, the same on
// every call and the one the game object's own wrapper lookup gives.
TEST_F(ComponentExport, TransformIsTheOneWrapperOfTheFirstComponent)
{
    GameObject& gameObject = MakeGameObject("owner");
    gameObject.Activate();
    MonoBehaviour& behaviour = AddScript(gameObject);
    ScriptingObjectPtr script = behaviour.GetInstance();
    ASSERT_NE(nullptr, script);
    Transform& transform = *gameObject.QueryTransform();

    ScriptingObjectPtr first = Invoke("TransformOf", {script});
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&transform, ScriptingObjectGetCachedPtr<Transform>(first));
    EXPECT_EQ(first, Invoke("TransformOf", {script}));
    EXPECT_EQ(first, Invoke("TransformOf", {first}));
    EXPECT_EQ(first, Wrap(transform));
    EXPECT_EQ(Wrap(gameObject), Invoke("GameObjectOf", {script}));
    EXPECT_EQ("True", Text(Invoke("SameAsGameObjectTransformText", {script})));
}

TEST_F(ComponentExport, DetachedComponentsHaveNoTransformAndNoGameObject)
{
    Transform& loose = ProduceObject<Transform>();
    m_Made.push_back(loose.GetInstanceID());
    ScriptingObjectPtr wrapper = Wrap(loose);
    EXPECT_EQ("VuzadEngine.VuzadException|The component is not attached to any game object!", Text(Invoke("TransformOutcome", {wrapper})));
    EXPECT_EQ(nullptr, Invoke("GameObjectOf", {wrapper}));
    // A list query of a detached component finds nothing.
    EXPECT_EQ("0", Text(Invoke("ComponentsOutcome", {wrapper, TypeOf(EngineClass("Transform"))})));
}

// The fast path writes the pointer-sized slot just below the address it is given and nothing
// around it: the component found, null when there is none, null and NullReferenceException when
// the component is detached.
TEST_F(ComponentExport, FastPathWritesTheSlotBelowTheGivenAddress)
{
    GameObject& gameObject = MakeGameObject("owner");
    MonoBehaviour& behaviour = AddScript(gameObject);
    Transform& loose = ProduceObject<Transform>();
    m_Made.push_back(loose.GetInstanceID());
    ScriptingObjectPtr transformType = TypeOf(EngineClass("Transform"));
    ScriptingObjectPtr cameraType = TypeOf(EngineClass("Camera"));
    ASSERT_NE(nullptr, cameraType);
    struct Case
    {
        ScriptingObjectPtr self;
        ScriptingObjectPtr type;
        const char* expected;
    };
    const Case cases[] = {
        {behaviour.GetInstance(), transformType, "null kept set kept"},
        {behaviour.GetInstance(), cameraType, "null kept null kept"},
        {Wrap(loose), transformType, "System.NullReferenceException| kept null kept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Text(Invoke("FastPath", {c.self, c.type})));

    // The slot receives the game object's transform wrapper itself.
    ScriptingObjectPtr slots[3] = {transformType, transformType, transformType};
    Component_GetComponentFastPath(behaviour.GetInstance(), transformType, &slots[2]);
    EXPECT_EQ(Wrap(*gameObject.QueryTransform()), slots[1]);
    EXPECT_EQ(transformType, slots[0]);
    EXPECT_EQ(transformType, slots[2]);
}

TEST_F(ComponentExport, ListQueriesFillTheListAndReportANullType)
{
    GameObject& gameObject = MakeGameObject("owner");
    MonoBehaviour& behaviour = AddScript(gameObject);
    AddScript(gameObject);
    ScriptingObjectPtr script = behaviour.GetInstance();
    EXPECT_EQ("2", Text(Invoke("ComponentsOutcome", {script, TypeOf(TestClass("InvokeTarget"))})));
    EXPECT_EQ("1", Text(Invoke("ComponentsOutcome", {script, TypeOf(EngineClass("Transform"))})));
    EXPECT_EQ("System.ArgumentException|Type cannot be null.", Text(Invoke("ComponentsOutcome", {script, nullptr})));
}

// Active-and-enabled is the behaviour's registration: enabled on an active game object only.
TEST_F(ComponentExport, ActiveAndEnabledNeedsBothStates)
{
    struct Case
    {
        bool active;
        bool enabled;
        const char* expected;
    };
    const Case cases[] = {{true, true, "True"}, {true, false, "False"}, {false, true, "False"}, {false, false, "False"}};
    for (const Case& c : cases)
    {
        GameObject& gameObject = MakeGameObject("owner");
        MonoBehaviour& behaviour = AddScript(gameObject);
        behaviour.SetEnabled(c.enabled);
        gameObject.SetActive(c.active);
        EXPECT_EQ(c.expected, Text(Invoke("IsActiveAndEnabled", {behaviour.GetInstance()}))) << c.active << c.enabled;
    }
    GameObject& gameObject = MakeGameObject("owner");
    gameObject.Activate();
    MonoBehaviour& behaviour = AddScript(gameObject);
    ScriptingInvocation disable(TestMethod("ComponentCalls", "SetEnabled"));
    disable.AddObject(behaviour.GetInstance());
    disable.AddBoolean(false);
    EXPECT_EQ("False", Text(disable.Invoke(nullptr)));
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsRegistered());
}

// Edges are stored unchanged, negative ones too; a new record reads 0 on every edge.
TEST_F(ComponentExport, RectOffsetSumsKeepNegativeEdges)
{
    ScriptingInvocation sums(TestMethod("ComponentCalls", "RectOffsetSums"));
    for (int32_t edge : {-3, 5, 7, -9})
        sums.AddInt(edge);
    EXPECT_EQ("0 0 0 0 / -3 5 7 -9 2 -2", Text(sums.Invoke(nullptr)));
}

// Each step on the first behaviour; the second behaviour's call is never touched. A null name
// matches only the call scheduled without a name.
TEST_F(ComponentExport, CancellingTouchesOnlyThatBehaviourAndNullNamesMatchUnnamedCalls)
{
    GameObject& gameObject = MakeGameObject("owner");
    MonoBehaviour& first = AddScript(gameObject);
    MonoBehaviour& second = AddScript(gameObject);
    const std::pair<const char*, const char*> cases[] = {
        {"None", "True True True True"},
        {"CancelAll", "False False False True"},
        {"CancelNull", "True False True True"},
        {"CancelNamed", "False True True True"},
        {"CancelEmpty", "True True True True"},
    };
    for (const auto& [step, expected] : cases)
        EXPECT_EQ(expected, Text(Invoke("InvokeStep", {first.GetInstance(), second.GetInstance()}, {step}))) << step;
}

// A delayed call scheduled without a name fires without calling anything and is gone afterwards.
TEST_F(ComponentExport, AnUnnamedDelayedCallFiresHarmlessly)
{
    GameObject& gameObject = MakeGameObject("owner");
    gameObject.Activate();
    MonoBehaviour& behaviour = AddScript(gameObject);
    ScopedLogCapture capture;
    InvokeDelayed(behaviour, nullptr, 0.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(behaviour, nullptr));
    EXPECT_FALSE(IsInvoking(behaviour, ""));
    m_Managers.GetDelayed().Update(3);
    EXPECT_FALSE(IsInvokingAll(behaviour));
    EXPECT_TRUE(capture.GetEntries().empty());
}

// The invoke calls that take the behaviour as a parameter raise the empty NullReferenceException
// for a destroyed behaviour; the type test raises for a destroyed object and answers by class
// otherwise.
TEST_F(ComponentExport, InvokeCallsAndTheTypeTestRaiseForADestroyedBehaviour)
{
    GameObject& gameObject = MakeGameObject("owner");
    MonoBehaviour& behaviour = AddScript(gameObject);
    ScriptingObjectPtr script = behaviour.GetInstance();
    ScriptingObjectPtr transform = Wrap(*gameObject.QueryTransform());
    EXPECT_EQ("True", Text(Invoke("IsObjectMonoBehaviour", {script})));
    EXPECT_EQ("False", Text(Invoke("IsObjectMonoBehaviour", {transform})));
    DestroyObjectNow(&behaviour);
    ASSERT_EQ(nullptr, ScriptingObjectGetCachedPtr(script));
    for (const char* call : {"InvokeDelayed", "InvokeRepeatedly", "CancelInvoke", "CancelInvokeAll", "IsInvoking", "IsInvokingAll"})
        EXPECT_EQ("System.NullReferenceException|", Text(Invoke("StaticInvokeCall", {script}, {call}))) << call;
    EXPECT_EQ("System.NullReferenceException|", Text(Invoke("IsObjectMonoBehaviour", {script})));
    EXPECT_EQ("System.NullReferenceException|", Text(Invoke("IsObjectMonoBehaviour", {nullptr})));
}

// Every instance call of components, behaviours and script behaviours on a destroyed object
// raises the empty NullReferenceException and leaves the live behaviour beside it as it was.
TEST_F(ComponentExport, InstanceCallsOnADestroyedObjectRaiseAndChangeNothing)
{
    GameObject& gameObject = MakeGameObject("owner");
    gameObject.Activate();
    MonoBehaviour& doomed = AddScript(gameObject);
    MonoBehaviour& other = AddScript(gameObject);
    InvokeDelayed(other, "Tick", 10.0f, 0.0f);
    ScriptingObjectPtr destroyed = doomed.GetInstance();
    DestroyObjectNow(&doomed);
    ExpectCallsOnDestroyedObjectRaise(TestMethod("ComponentCalls", "OnDestroyed"),
                                      destroyed,
                                      other.GetInstance(),
                                      {"Component.transform",
                                       "Component.gameObject",
                                       "Component.GetComponents",
                                       "Component.GetComponentFastPath",
                                       "Behaviour.enabled",
                                       "Behaviour.set_enabled",
                                       "Behaviour.isActiveAndEnabled",
                                       "MonoBehaviour.useGUILayout",
                                       "MonoBehaviour.set_useGUILayout",
                                       "MonoBehaviour.GetScriptClassName",
                                       "MonoBehaviour.StopCoroutine",
                                       "MonoBehaviour.StopAllCoroutines",
                                       "MonoBehaviour.InvokeDelayed",
                                       "MonoBehaviour.CancelInvoke",
                                       "MonoBehaviour.CancelInvokeAll",
                                       "MonoBehaviour.IsInvoking",
                                       "MonoBehaviour.IsInvokingAll",
                                       "MonoBehaviour.StartCoroutine"});
    EXPECT_TRUE(other.GetEnabled());
    EXPECT_TRUE(other.IsRegistered());
    EXPECT_TRUE(IsInvoking(other, "Tick"));
    ASSERT_EQ(2, gameObject.GetComponentCount());
}

class InputExport : public ComponentExport
{
protected:
    void SetUp() override
    {
        ComponentExport::SetUp();
        m_Input = &ProduceObject<InputManager>();
        m_Input->Reset();
        InputAxis probe("Probe");
        probe.positiveButton = kKeyMouse0 + 6;
        probe.sensitivity = 1000.0f; // full value within one frame
        m_Input->GetAxes().push_back(probe);
        m_Previous = GetManagerFromTable(kInputManagerSlot);
        SetManagerPtrInTable(kInputManagerSlot, m_Input);
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kInputManagerSlot, m_Previous);
        DestroySingleObject(m_Input);
        ComponentExport::TearDown();
    }

    std::string Read(const char* read, int32_t number)
    {
        ScriptingInvocation invocation(TestMethod("ComponentCalls", "InputRead"));
        invocation.AddString(read);
        invocation.AddInt(number);
        return Text(invocation.Invoke(nullptr));
    }

    InputManager* m_Input = nullptr;
    Object* m_Previous = nullptr;
};

// Key 0 is no key; codes outside 1..669 and buttons outside 0..6 raise. Button b reads key 323 + b,
// held or pressed in this frame.
TEST_F(InputExport, KeyAndButtonReadsCheckTheirRange)
{
    const char* const kBadKey = "System.ArgumentException|Invalid KeyCode enum.";
    const char* const kBadButton = "System.ArgumentException|Invalid mouse button index.";
    m_Input->SetKeyState(kKeyMouse0 + 6, true); // pressed this frame
    m_Input->SetKeyState(669, true);
    struct Case
    {
        const char* read;
        int32_t number;
        const char* expected;
    };
    const Case pressed[] = {
        {"KeyDown", 0, "False"},
        {"KeyDown", 669, "True"},
        {"KeyDown", 329, "True"},
        {"KeyDown", 670, kBadKey},
        {"KeyDown", -1, kBadKey},
        {"Button", 6, "True"},
        {"ButtonDown", 6, "True"},
        {"ButtonUp", 6, "False"},
        {"Button", 5, "False"},
        {"Button", -1, kBadButton},
        {"Button", 7, kBadButton},
        {"ButtonDown", 7, kBadButton},
        {"ButtonUp", -1, kBadButton},
    };
    for (const Case& c : pressed)
        EXPECT_EQ(c.expected, Read(c.read, c.number)) << c.read << " " << c.number;

    // The next frame: held only, then released.
    m_Input->EndFrame();
    EXPECT_EQ("True", Read("Button", 6));
    EXPECT_EQ("False", Read("ButtonDown", 6));
    EXPECT_EQ("False", Read("KeyDown", 329));
    m_Input->SetKeyState(kKeyMouse0 + 6, false);
    EXPECT_EQ("False", Read("Button", 6));
    EXPECT_EQ("True", Read("ButtonUp", 6));
}

// The mouse, scroll, composition and named-axis reads; an unknown or null axis name reads 0.
TEST_F(InputExport, StateReadsGoToTheInputManager)
{
    m_Input->SetMousePosition(Vector2f(12.0f, 34.5f));
    m_Input->SetMouseScrollDelta(Vector2f(0.0f, -1.5f));
    m_Input->SetCompositionString(core::string("ka"));
    m_Input->SetKeyState(kKeyMouse0 + 6, true);
    m_Input->ProcessInput(0.1f);
    const std::string state = Text(Invoke("InputState", {}));
    EXPECT_EQ(1, m_Input->GetIMECompositionMode());
    EXPECT_EQ(Vector2f(3.5f, -2.0f), m_Input->GetCompositionCursorPos());
    EXPECT_EQ("12 34.5 0 / 0 -1.5 / On 3.5 -2 / ka / True / 1 0 True True False 1", state);
}
}
