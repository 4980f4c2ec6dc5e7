// Script components with real scripts: the order and guards of the engine-called methods, the
// script reference's assignment and warnings, calls by name with one argument, messages by name,
// delayed invokes, scriptable objects and the stored form.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoBehaviourServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The player's clocks and delayed calls, registered by the static initialisation pass before the
// test environment numbers the classes.
StaticInitCleanupRegistration s_PlayerClasses(
    [](void*) {
        TimeManager::RegisterClass(*FindClassRegistration("TimeManager"));
        DelayedCallManager::RegisterClass(*FindClassRegistration("DelayedCallManager"));
    },
    nullptr, 1);

// Messages the life-cycle script receives, numbered with the others by the test environment.
MessageIdentifier kLifeInt("OnLifeInt", MessageIdentifier::kSendToScripts, "int");
// Has no payload type and skips disabled receivers, unlike the other two messages, which a
// disabled script still gets.
MessageIdentifier kLifeQuiet("OnLifeQuiet", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kLifeObject("OnLifeObject", MessageIdentifier::kSendToScripts, "MonoObject");

// Follows the pointer cached in the managed object, so the behaviour must still exist; the result
// is dereferenced without a check.
MonoBehaviour& HostOf(ScriptingObjectPtr behaviour)
{
    return *ScriptingObjectGetCachedPtr<MonoBehaviour>(behaviour);
}

void DisableHost(ScriptingObjectPtr behaviour)
{
    HostOf(behaviour).SetEnabled(false);
}

// Destroys at once, while the script method that asked for it is still running. The native caller
// therefore finds its game object and behaviour gone when the method returns, which is the
// situation the destroy tests need.
void DestroyHostGameObject(ScriptingObjectPtr behaviour)
{
    DestroyObjectNow(HostOf(behaviour).GetGameObject());
}

void RegisterLifeLogNatives()
{
    // Two test suites call this function; the static initialiser makes the registration run once
    // per process.
    static const bool registered = [] {
        ScriptingRegisterInternalCall("ScriptingTests.LifeLog::DisableHost", reinterpret_cast<const void*>(&DisableHost));
        ScriptingRegisterInternalCall("ScriptingTests.LifeLog::DestroyHostGameObject", reinterpret_cast<const void*>(&DestroyHostGameObject));
        return true;
    }();
    (void)registered;
}

// Returns the calls logged since the last take, joined by commas, and leaves the log empty. A test
// therefore has to take lines it does not care about before it provokes the ones it compares.
std::string TakeLog()
{
    ScriptingInvocation take(TestMethod("LifeLog", "Take"));
    return ScriptingStringToCoreString(take.InvokeString(nullptr)).c_str();
}

// Turns on one named reaction of the scripts, such as throwing or destroying the host. It has to
// be set before the call that should show it.
void Switch(const char* name)
{
    ScriptingInvocation call(TestMethod("LifeLog", "Switch"));
    call.AddString(name);
    call.Invoke(nullptr);
}

// The runtime reads the value through a bare address, so T must have exactly the layout of the
// named System class: int for "Int32", float for "Single", uint8_t for "Byte".
template<typename T>
ScriptingObjectPtr Box(const char* className, T value)
{
    return ScriptingValueBox(ScriptingGetCorlibClass("System", className), &value);
}

// Gives each test a fresh call log, the player managers and a LifeScript. Helpers build game
// objects and behaviours and note the IDs of scripts and game objects; a behaviour goes with its
// game object and is not listed itself.
class MonoBehaviourTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterLifeLogNatives(); }

    void SetUp() override
    {
        ScriptingInvocation(TestMethod("LifeLog", "Reset")).Invoke(nullptr);
        m_Script = Script("LifeScript");
    }

    void TearDown() override
    {
        // IDs are kept instead of pointers because many tests destroy their objects themselves. An
        // ID that no longer resolves is passed over, where a stored pointer would dangle.
        for (InstanceID id : m_Owned)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
        // Destroying the leftovers logs OnDisable and OnDestroy lines; they are dropped here so
        // that they do not reach the next test.
        TakeLog();
    }

    MonoScript* Script(const char* className)
    {
        MonoScript* script = CreateMonoScriptForClass(TestClass(className));
        m_Owned.push_back(script->GetInstanceID());
        return script;
    }

    // An inactive game object with a transform.
    GameObject& NewGameObject()
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.SetName("host");
        gameObject.AddComponentInternal(ProduceObject<Transform>());
        m_Owned.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // A behaviour running the script, added to the game object as loading adds it.
    MonoBehaviour& AddScript(GameObject& gameObject, MonoScript* script, bool enabled = true)
    {
        MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
        // The enabled state and the script are set before the component is added. On an active
        // game object, adding it already registers the behaviour, which then has to see its final
        // state.
        behaviour.SetEnabled(enabled);
        behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    // An active game object with an enabled LifeScript whose registration calls were taken.
    MonoBehaviour& RunningScript()
    {
        GameObject& gameObject = NewGameObject();
        MonoBehaviour& behaviour = AddScript(gameObject, m_Script);
        gameObject.Activate();
        // The number after Awake is the script's counter field, 7 unless a test sets it. The check
        // also empties the log, so callers start with no lines, and it fails if a caller left
        // lines of its own behind.
        EXPECT_EQ("Awake 7,OnEnableINTERNAL,OnEnable", TakeLog());
        return behaviour;
    }

    // Follows the player's order: the Update pass comes before the LateUpdate pass.
    static void RunFrame()
    {
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }

    // Runs the delayed calls, among them the pending Start of a newly enabled behaviour. It is the
    // second way to Start besides the first frame.
    static void RunStartPass() { GetDelayedCallManager().Update(7); }

    ScopedTestPlayerManagers m_Managers;
    MonoScript* m_Script = nullptr;
    std::vector<InstanceID> m_Owned;
};

// Each case activates one behaviour, compares the calls made at registration, then runs a frame
// and a start pass. An enabled script gets Start from the frame and no second one from the pass. A
// script that is disabled, inactive or gone gets no frame calls.
TEST_F(MonoBehaviourTest, RegistrationCallsFollowTheStateOfTheBehaviourAndItsGameObject)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool activate;
        const char* scriptSwitch;
        const char* atRegistration;
        // Covers the frame and the start pass together, so a second Start from the pass would show
        // up here.
        const char* firstFrame;
        bool enabledAfter;
        bool destroyed;
    };
    const Case cases[] = {
        {"enabled", true, true, nullptr, "Awake 7,OnEnableINTERNAL,OnEnable", "Main,Start,Update,LateUpdate", true, false},
        {"disabled", false, true, nullptr, "Awake 7", "", false, false},
        {"inactive", true, false, nullptr, "", "", true, false},
        // Disabling after a throwing Awake runs OnDisable like any disabling.
        {"throwing Awake", true, true, "throwInAwake", "Awake 7,OnDisable,OnDisableINTERNAL", "", false, false},
        {"disabled in Awake", true, true, "disableInAwake", "Awake 7,OnDisable,OnDisableINTERNAL", "", false, false},
        {"destroyed in Awake", true, true, "destroyInAwake", "Awake 7,OnDisable,OnDisableINTERNAL,OnDestroy", "", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Comes before the activation because Awake runs inside it.
        if (c.scriptSwitch != nullptr)
            Switch(c.scriptSwitch);
        ScopedLogCapture log;
        GameObject& gameObject = NewGameObject();
        MonoBehaviour& behaviour = AddScript(gameObject, m_Script, c.enabled);
        // Taken while the behaviour surely exists: in the last case Awake destroys it during
        // Activate, and the reference may not be used afterwards.
        const InstanceID id = behaviour.GetInstanceID();
        if (c.activate)
            gameObject.Activate();
        EXPECT_EQ(c.atRegistration, TakeLog());
        RunFrame();
        RunStartPass();
        EXPECT_EQ(c.firstFrame, TakeLog());
        EXPECT_EQ(c.destroyed, FindRegisteredObject(id) == nullptr);
        if (!c.destroyed)
        {
            EXPECT_EQ(c.enabledAfter, behaviour.GetEnabled());
        }
        size_t exceptions = 0;
        // Adds 1 for an entry that has both the text and this behaviour's ID, so other log lines
        // and errors of other objects do not count.
        for (const CapturedLogEntry& entry : log.GetEntries())
            exceptions += entry.message.find("Awake failed") != std::string::npos && entry.instanceID == id;
        const bool throws = c.scriptSwitch != nullptr && std::string(c.scriptSwitch) == "throwInAwake";
        EXPECT_EQ(throws ? 1u : 0u, exceptions);
        // In the destroyed case the game object went with its behaviour, so the reference must not
        // be passed on again.
        if (!c.destroyed)
            DestroyObjectNow(&gameObject);
        // Clears the log, including the lines of the destruction just above, so that the next case
        // starts clean.
        ScriptingInvocation(TestMethod("LifeLog", "Reset")).Invoke(nullptr);
    }
}

// Whichever comes first, the start pass or the first frame, runs Main and Start, and the other
// finds nothing left to do. The second half counts pending calls to show that the start is
// scheduled on enabling and withdrawn on disabling.
TEST_F(MonoBehaviourTest, StartRunsOnceFromTheDelayedCallOrTheFirstFrame)
{
    for (bool delayedFirst : {true, false})
    {
        MonoBehaviour& behaviour = RunningScript();
        if (delayedFirst)
        {
            RunStartPass();
            EXPECT_EQ("Main,Start", TakeLog());
            RunFrame();
            EXPECT_EQ("Update,LateUpdate", TakeLog());
        }
        else
        {
            RunFrame();
            EXPECT_EQ("Main,Start,Update,LateUpdate", TakeLog());
            // The frame above has already run Start, so this pass adds no line.
            RunStartPass();
            RunFrame();
            EXPECT_EQ("Update,LateUpdate", TakeLog());
        }
        DestroyObjectNow(behaviour.GetGameObject());
        // Drops the lines of the destruction; otherwise the next RunningScript would fail its own
        // check of the log.
        TakeLog();
    }
    // Disabling cancels the pending start; the next enabling schedules it again.
    const size_t before = GetDelayedCallManager().GetPendingCallCount();
    MonoBehaviour& behaviour = RunningScript();
    // Compared with the count taken before, because other delayed calls may be pending. The one
    // extra call is this behaviour's start.
    EXPECT_EQ(before + 1, GetDelayedCallManager().GetPendingCallCount());
    behaviour.SetEnabled(false);
    EXPECT_EQ(before, GetDelayedCallManager().GetPendingCallCount());
    RunStartPass();
    RunFrame();
    EXPECT_EQ("OnDisable,OnDisableINTERNAL", TakeLog());
    // Awake is not repeated, but Start still has to come: the first enabling ended before it could
    // run.
    behaviour.SetEnabled(true);
    RunStartPass();
    EXPECT_EQ("OnEnableINTERNAL,OnEnable,Main,Start", TakeLog());
}

// Shows that Start does not depend on Update. OnRenderObject as the first call brings it along,
// and once the game object is inactive neither kind of call reaches the script.
TEST_F(MonoBehaviourTest, EveryPerFrameCallRunsTheStartFirstAndNeedsAnActiveGameObject)
{
    MonoBehaviour& behaviour = RunningScript();
    behaviour.CallOnRenderObject();
    EXPECT_EQ("Main,Start,OnRenderObject", TakeLog());
    behaviour.CallUpdateMethod(kEngineMethodFixedUpdate);
    EXPECT_EQ("", TakeLog()) << "the script has no FixedUpdate";
    behaviour.GetGameObject()->Deactivate(0);
    // Drops the OnDisable lines of the deactivation, so the empty log below speaks for the two
    // calls alone.
    TakeLog();
    behaviour.CallOnRenderObject();
    behaviour.CallUpdateMethod(kEngineMethodUpdate);
    EXPECT_EQ("", TakeLog());
}

// Main runs ahead of Start and destroys the host here. The log must end with the destruction:
// Start, Update and LateUpdate would otherwise run on a behaviour that is gone.
TEST_F(MonoBehaviourTest, AStartCallThatDestroysTheBehaviourEndsTheFrameCall)
{
    MonoBehaviour& behaviour = RunningScript();
    // The behaviour is freed during the frame, so its end can be checked only through an ID taken
    // earlier.
    const InstanceID id = behaviour.GetInstanceID();
    Switch("destroyInMain");
    RunFrame();
    EXPECT_EQ("Main,OnDisable,OnDisableINTERNAL,OnDestroy", TakeLog());
    EXPECT_EQ(nullptr, FindRegisteredObject(id));
}

// Enabling calls the internal method before the public one and disabling calls them the other way
// round. The test goes through the flag, the game object's activation and destruction, which all
// have to keep that order.
TEST_F(MonoBehaviourTest, DisableRunsInTheReverseOrderOfEnable)
{
    MonoBehaviour& behaviour = RunningScript();
    behaviour.SetEnabled(false);
    EXPECT_EQ("OnDisable,OnDisableINTERNAL", TakeLog());
    behaviour.SetEnabled(true);
    EXPECT_EQ("OnEnableINTERNAL,OnEnable", TakeLog());
    behaviour.GetGameObject()->Deactivate(0);
    EXPECT_EQ("OnDisable,OnDisableINTERNAL", TakeLog());
    behaviour.GetGameObject()->Activate();
    EXPECT_EQ("OnEnableINTERNAL,OnEnable", TakeLog()) << "Awake runs once";
    DestroyObjectNow(behaviour.GetGameObject());
    EXPECT_EQ("OnDisable,OnDisableINTERNAL,OnDestroy", TakeLog());
}

// WillDestroyComponent is called directly, so the object stays registered and the second call can
// be observed. The first is silent because the game object was not activated and Awake did not
// run. The second reports an error under the behaviour's ID.
TEST_F(MonoBehaviourTest, DestroyCallsOnlyAwokenBehavioursAndOnlyOnce)
{
    GameObject& gameObject = NewGameObject();
    MonoBehaviour& behaviour = AddScript(gameObject, m_Script);
    ScopedLogCapture log;
    behaviour.WillDestroyComponent();
    EXPECT_EQ("", TakeLog()) << "never awoken: no OnDestroy";
    behaviour.WillDestroyComponent();
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", log.GetEntries()[0].message);
    EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
    EXPECT_EQ(behaviour.GetInstanceID(), log.GetEntries()[0].instanceID);
    EXPECT_EQ("", TakeLog());
    DestroyObjectNow(&gameObject);
}

// Three scripts that get no instance: an abstract class, an ID that names no script, and a
// scriptable object's class. The game object is active throughout, so an instance created by
// mistake would run Awake and fill the log.
TEST_F(MonoBehaviourTest, ScriptsThatCannotRunLeaveTheBehaviourWithoutInstance)
{
    GameObject& gameObject = NewGameObject();
    gameObject.Activate();
    {
        ScopedLogCapture log;
        MonoBehaviour& behaviour = AddScript(gameObject, Script("AbstractScript"));
        EXPECT_EQ(nullptr, behaviour.GetInstance());
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("The class named 'ScriptingTests.AbstractScript' is abstract. The script class can't be abstract!", log.GetEntries()[0].message);
        EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
        EXPECT_EQ(behaviour.GetInstanceID(), log.GetEntries()[0].instanceID);
        // Neither the managers nor a direct call may complain again about the missing instance:
        // the count below stays at 1.
        RunFrame();
        behaviour.CallUpdateMethod(kEngineMethodUpdate);
        EXPECT_EQ(1u, log.GetEntries().size());
    }
    {
        // An ID naming no script: the kind's warning, then, assigned again, the missing-script one.
        MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
        // Added before the script is assigned, so that the second warning can name the game object
        // 'host'.
        gameObject.AddComponentInternal(behaviour);
        ScopedLogCapture log;
        behaviour.GetScriptReference().SetScript(behaviour, 987654);
        // The same ID is assigned twice on purpose, because each assignment gives a different
        // message.
        behaviour.GetScriptReference().SetScript(behaviour, 987654);
        ASSERT_EQ(2u, log.GetEntries().size());
        EXPECT_EQ("The referenced script (Unknown) on this Behaviour is missing!", log.GetEntries()[0].message);
        EXPECT_EQ("The referenced script on this Behaviour (Game Object 'host') is missing!", log.GetEntries()[1].message);
        EXPECT_EQ(nullptr, behaviour.GetInstance());
    }
    {
        // A scriptable object's script does not run as a component.
        MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        ScopedLogCapture log;
        behaviour.GetScriptReference().SetScript(behaviour, Script("ScriptAsset")->GetInstanceID());
        // The refused script's ID is not kept; the reference falls back to 0.
        EXPECT_EQ(0, behaviour.GetScriptReference().GetScript());
        EXPECT_EQ(nullptr, behaviour.GetInstance());
    }
    EXPECT_EQ("", TakeLog());
}

// Script makes a second MonoScript of the same class, so the instance has to change although the
// class does not. The behaviour was awoken before, so the new instance gets the disable and enable
// calls but no second Awake.
TEST_F(MonoBehaviourTest, ReplacingTheScriptReenablesWithoutASecondAwake)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingObjectPtr first = behaviour.GetInstance();
    behaviour.GetScriptReference().SetScript(behaviour, Script("LifeScript")->GetInstanceID());
    EXPECT_NE(first, behaviour.GetInstance());
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(first)) << "the old instance no longer points at the behaviour";
    EXPECT_EQ("OnDisable,OnDisableINTERNAL,OnEnableINTERNAL,OnEnable", TakeLog());
}

// The script logs the type and value it received, which shows both the conversion and the chosen
// parameter. Floating values lose their fraction towards zero, 2.9 to 2 and -2.9 to -2. Values
// outside the range stop at its ends, 1e20 at 2147483647, and NaN becomes 0.
TEST_F(MonoBehaviourTest, CallsByNameMatchTheArgumentToTheParameter)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingClassPtr klass = TestClass("LifeScript");
    // The list class is taken from the method's own parameter, so the object matches the closed
    // generic type without the test having to name it.
    ScriptingObjectPtr list = ScriptingObjectNewAndConstruct(
        ScriptingClassFromType(ScriptingMethodGetParamType(ScriptingClassFindMethod(klass, "TakeList", 1), 0)), nullptr);
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* logged;
    };
    const Case cases[] = {
        {"TakeInt", Box("Int32", 5), "int 5"},
        {"TakeInt", Box("Single", 2.9f), "int 2"},
        {"TakeInt", Box("Single", -2.9f), "int -2"},
        {"TakeInt", Box("Double", 1e20), "int 2147483647"},
        {"TakeInt", Box("Double", -1e20), "int -2147483648"},
        {"TakeInt", Box("Double", std::numeric_limits<double>::quiet_NaN()), "int 0"},
        {"TakeInt", Box("Single", std::numeric_limits<float>::infinity()), "int 2147483647"},
        {"TakeFloat", Box("Int32", 3), "float 3"},
        {"TakeDouble", Box("Single", 1.5f), "double 1.5"},
        {"TakeString", ScriptingObjectPtr(ScriptingStringNew("hi")), "string hi"},
        {"TakeObject", Box("Int32", 4), "object 4"},
        {"TakeList", list, "list 0"},
        // No direct match: the managed helper converts.
        {"TakeDouble", Box("Byte", uint8_t(7)), "double 7"},
        // A parameterless method ignores the argument.
        {"Ping", Box("Int32", 1), "Ping"},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr exception = nullptr;
        behaviour.CallMethodWithArgument(ScriptingClassFindMethod(klass, c.method), c.argument, &exception);
        EXPECT_EQ(nullptr, exception) << c.method << " " << c.logged;
        EXPECT_EQ(c.logged, TakeLog()) << c.method;
    }
}

// A null argument counts as no parameter, so TakeInt reports none given and 1 required. A boxed
// value counts as one, too few for TakeTwo. In both cases the method is not run, null is returned
// and one error is logged.
TEST_F(MonoBehaviourTest, CallsByNameRefuseMismatchedParameterCounts)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingClassPtr klass = TestClass("LifeScript");
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* error;
    };
    const Case cases[] = {
        {"TakeInt",
         nullptr,
         "Failed to call function TakeInt of class LifeScript\nCalling function TakeInt with no parameters but the function requires 1."},
        {"TakeTwo",
         Box("Int32", 1),
         "Failed to call function TakeTwo of class LifeScript\nCalling function TakeTwo with 1 parameter but the function requires 2."},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, behaviour.CallMethodWithArgument(ScriptingClassFindMethod(klass, c.method), c.argument, &exception));
        ASSERT_EQ(1u, log.GetEntries().size()) << c.method;
        EXPECT_EQ(c.error, log.GetEntries()[0].message);
        EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
        EXPECT_EQ("", TakeLog());
    }
}

// Goes through the outcomes in turn: inactive, two receivers, no such method, a disallowed moment
// and a receiver that destroys the host. The result is false only where no method was called.
TEST_F(MonoBehaviourTest, SendMessageCallsEveryReceiverUntilTheGameObjectIsGone)
{
    GameObject& gameObject = NewGameObject();
    AddScript(gameObject, m_Script);
    // A second class with its own Ping shows that the method is looked up per component and that
    // the calls follow component order.
    AddScript(gameObject, Script("OtherLifeScript"));
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "Ping", nullptr)) << "inactive";
    gameObject.Activate();
    TakeLog();
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
    EXPECT_EQ("Ping,Other Ping", TakeLog());
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "NoSuchMethod", nullptr));
    {
        ScopedLogCapture log;
        // The previous mask is kept and put back, so the restriction does not leak into the sends
        // that follow.
        const uint32_t previous = SetDisallowedOperations(kDisallowSendMessage);
        EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
        SetDisallowedOperations(previous);
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", log.GetEntries()[0].message);
        EXPECT_EQ("Runtime/Scripting/Scripting", log.GetEntries()[0].file);
        EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
        EXPECT_EQ("Ping,Other Ping", TakeLog());
    }
    Switch("destroyInMessage");
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
    EXPECT_EQ("Ping,OnDisable,OnDisableINTERNAL,OnDestroy", TakeLog()) << "the second receiver is not called";
}

// Calls WillDestroyInstance directly, apart from the rest of the destruction. That is why
// OnDisable appears for the scriptable object without an OnDestroy, and why the component logs
// nothing.
TEST_F(MonoBehaviourTest, ReleasingAScriptableObjectDisablesItFirst)
{
    ScriptingObjectPtr asset = ScriptingInvocation(TestMethod("LifeAssets", "ByType")).Invoke(nullptr);
    ASSERT_NE(nullptr, asset);
    MonoBehaviour& native = *ScriptingObjectGetCachedPtr<MonoBehaviour>(asset);
    m_Owned.push_back(native.GetInstanceID());
    // Drops the Awake and OnEnable lines of the creation.
    TakeLog();
    EXPECT_TRUE(native.GetScriptReference().WillDestroyInstance(native));
    EXPECT_EQ("Asset OnDisable", TakeLog());
    // A component's instance goes without calls: it left its managers before.
    MonoBehaviour& behaviour = RunningScript();
    EXPECT_TRUE(behaviour.GetScriptReference().WillDestroyInstance(behaviour));
    EXPECT_EQ("", TakeLog());
}

// Looks into the conversion table instead of reading a stored file: each current field name must
// list its former one for the right type. Without the entry, data stored under "customStyles"
// would not find its way to m_CustomStyles.
TEST_F(MonoBehaviourTest, StoredFieldsOfFormerNamesAreRenamed)
{
    const struct
    {
        const char* type;
        const char* field;
        const char* former;
    } cases[] = {{"GUISkin", "m_CustomStyles", "customStyles"}, {"MonoBehaviour", "m_ScriptingClassIdentifier", "m_EditorClassIdentifier"}};
    for (const auto& c : cases)
    {
        const TransferNameConversions::OldNames* names = TransferNameConversions::Get().Find(c.type, c.field);
        ASSERT_NE(nullptr, names) << c.field;
        EXPECT_EQ(1u, names->count(c.former)) << c.field;
    }
}

// Drives the native entries from managed code: UseEntries calls them and joins the answers into
// one string, whose last part is the class name. The final check reads useGUILayout natively, so
// the value set by the script must have reached the behaviour.
TEST_F(MonoBehaviourTest, ScriptsReachTheEntriesOfTheirBehaviour)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation use(behaviour.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "UseEntries", 0));
    const std::string result = ScriptingStringToCoreString(use.InvokeString(&exception)).c_str();
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("True,True,False,LifeScript", result);
    EXPECT_FALSE(behaviour.GetUseGUILayout());
}

TEST_F(MonoBehaviourTest, OnGUIWithoutTheGUIModuleIsReportedAndNeverCalled)
{
    // A precondition: with the GUI module present the report would not be made.
    ASSERT_EQ(nullptr, GetIIMGUI());
    ScopedLogCapture log;
    GameObject& gameObject = NewGameObject();
    MonoBehaviour& behaviour = AddScript(gameObject, Script("GuiScript"));
    gameObject.Activate();
    // Disabling and enabling registers the behaviour a second time, hence two equal lines.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    RunFrame();
    const std::string line = "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
    EXPECT_EQ(line + line, log.GetConsoleText()) << "once per registration";
    EXPECT_EQ("", TakeLog());
}

// The delay and the repeat rate are 0, so a call left pending runs in the next update and is then
// gone. Tick is cancelled and Tock must survive it.
TEST_F(MonoBehaviourTest, DelayedInvokesAreCancelledByName)
{
    MonoBehaviour& behaviour = RunningScript();
    // Lets Start run now; otherwise its lines would mix with those of the delayed calls below.
    RunStartPass();
    TakeLog();
    InvokeDelayed(behaviour, "Tick", 0.0f, 0.0f);
    InvokeDelayed(behaviour, "Tock", 0.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(behaviour, "Tick"));
    EXPECT_TRUE(IsInvokingAll(behaviour));
    CancelInvoke(behaviour, "Tick");
    EXPECT_FALSE(IsInvoking(behaviour, "Tick"));
    EXPECT_TRUE(IsInvoking(behaviour, "Tock"));
    GetDelayedCallManager().Update(3);
    EXPECT_EQ("Tock", TakeLog());
    EXPECT_FALSE(IsInvokingAll(behaviour));
    InvokeDelayed(behaviour, "Tick", 0.0f, 0.0f);
    InvokeDelayed(behaviour, "Tock", 0.0f, 0.0f);
    CancelInvokeAll(behaviour);
    EXPECT_FALSE(IsInvokingAll(behaviour));
    GetDelayedCallManager().Update(3);
    EXPECT_EQ("", TakeLog());
}

// Both ways of creation must end in the same state: a native object whose instance is the very
// object the script holds, awoken and enabled once. They differ only in the warning for new.
TEST_F(MonoBehaviourTest, ScriptableObjectsAwakeOnCreationAndDisableOnDestruction)
{
    struct Case
    {
        const char* create;
        // Null when the way of creation must log nothing.
        const char* warning;
    };
    const Case cases[] = {
        {"ByType", nullptr},
        {"ByNew", "ScriptingTests.LifeAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new LifeAsset."},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr asset = ScriptingInvocation(TestMethod("LifeAssets", c.create)).Invoke(&exception);
        ASSERT_EQ(nullptr, exception) << c.create;
        MonoBehaviour* native = ScriptingObjectGetCachedPtr<MonoBehaviour>(asset);
        ASSERT_NE(nullptr, native) << c.create;
        EXPECT_TRUE(native->IsScriptableObjectKind());
        EXPECT_EQ(asset, native->GetInstance());
        EXPECT_EQ("Asset Awake,Asset OnEnable", TakeLog()) << c.create;
        ASSERT_EQ(c.warning != nullptr ? 1u : 0u, log.GetEntries().size()) << c.create;
        if (c.warning != nullptr)
        {
            EXPECT_EQ(c.warning, log.GetEntries()[0].message);
        }
        // A scriptable object has no game object, so it is destroyed directly.
        DestroyObjectNow(native);
        EXPECT_EQ("Asset OnDisable,Asset OnDestroy", TakeLog()) << c.create;
    }
}

// Two LifeScript components exist, but just the one on the active game object may be found. The
// scriptable object has no game object that could be active and must still be found.
TEST_F(MonoBehaviourTest, ActiveSceneSearchesKeepScriptableObjectsButNotComponentsOfInactiveGameObjects)
{
    ScriptingObjectPtr asset = ScriptingInvocation(TestMethod("LifeAssets", "ByType")).Invoke(nullptr);
    ASSERT_NE(nullptr, asset);
    m_Owned.push_back(ScriptingObjectGetInstanceID(asset));
    // Needed before RunningScript, which expects nothing but its own lines in the log.
    TakeLog();
    GameObject& inactive = NewGameObject();
    AddScript(inactive, m_Script);
    MonoBehaviour& active = RunningScript();
    struct Case
    {
        const char* className;
        ScriptingObjectPtr expected;
    };
    const Case cases[] = {{"LifeAsset", asset}, {"LifeScript", active.GetInstance()}};
    for (const Case& c : cases)
    {
        // The type is the managed one, so the search tells two classes apart although both are
        // MonoBehaviour natively.
        ScriptingArrayPtr found = FindAllObjectsOfType(TypeOf(TestClass(c.className)), kFindObjectsActiveInScene);
        ASSERT_NE(nullptr, found) << c.className;
        ASSERT_EQ(1, ScriptingArrayGetLength(found)) << c.className;
        EXPECT_EQ(c.expected, *ScriptingArrayObjectSlot(found, 0)) << c.className;
    }
    TakeLog();
}

// Writes a behaviour into memory and reads it into a new one that was given no script. The bytes
// must supply both the script reference and the counter, and the reference has to be bound first,
// since the script's fields need an instance to go into.
TEST_F(MonoBehaviourTest, StoredFormBindsTheScriptAndReadsItsFields)
{
    MonoBehaviour& source = RunningScript();
    ScriptingInvocation set(source.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
    // Differs from the default of 7, so a copy that kept its defaults would show in the Awake
    // line.
    set.AddInt(42);
    set.Invoke(nullptr);
    const std::vector<uint8_t> bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& write) { source.VirtualRedirectTransfer(write); }, kTransferNoHierarchyLinks);
    MonoBehaviour& copy = ProduceObject<MonoBehaviour>();
    serialize_test::ReadBytes(
        bytes, [&](BinaryReadTransfer& read) { copy.VirtualRedirectTransfer(read); }, kTransferNoHierarchyLinks);
    EXPECT_EQ(m_Script->GetInstanceID(), copy.GetScriptReference().GetScript());
    // The instance exists after reading alone, before the copy has a game object; Awake waits for
    // the activation below.
    ASSERT_NE(nullptr, copy.GetInstance());
    GameObject& gameObject = NewGameObject();
    gameObject.AddComponentInternal(copy);
    gameObject.Activate();
    EXPECT_EQ("Awake 42,OnEnableINTERNAL,OnEnable", TakeLog());
}
}

namespace
{
// Sends each kind of message through the game object: an int, none and an object. A disabled
// behaviour then gets only the message that is not limited to enabled receivers. Last, a payload
// of the wrong class must be refused with a log entry instead of reaching the method.
TEST_F(MonoBehaviourTest, MessagesReachTheScriptMethodsWithTheirPayload)
{
    MonoBehaviour& behaviour = RunningScript();
    GameObject& gameObject = *behaviour.GetGameObject();
    const ClassType* intType = GetTypeManager().FindByName("int");
    const ClassType* objectType = GetTypeManager().FindByName("MonoObject");
    ASSERT_NE(nullptr, intType);
    ASSERT_NE(nullptr, objectType);
    MessageData number(intType, int32_t(12));
    gameObject.SendMessage(kLifeInt, number);
    MessageData none;
    gameObject.SendMessage(kLifeQuiet, none);
    MessageData text(objectType, ScriptingObjectPtr(ScriptingStringNew("text")));
    gameObject.SendMessage(kLifeObject, text);
    EXPECT_EQ("OnLifeInt 12,OnLifeQuiet,OnLifeObject text", TakeLog());

    behaviour.SetEnabled(false);
    // Drops the lines of disabling, so that just the messages are compared.
    TakeLog();
    gameObject.SendMessage(kLifeQuiet, none);
    gameObject.SendMessage(kLifeInt, number);
    EXPECT_EQ("OnLifeInt 12", TakeLog()) << "a message for enabled receivers skips a disabled one";

    ScopedLogCapture log;
    // The message type fits, as a boxed Int32 is an object, but the script's method takes a
    // String. The mismatch shows only when the payload's class is compared with the parameter.
    MessageData wrong(objectType, Box("Int32", 3));
    gameObject.SendMessage(kLifeObject, wrong);
    EXPECT_EQ("", TakeLog());
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("OnLifeObject couldn't be called because the expected parameter String doesn't match Int32.", log.GetEntries()[0].message);
    EXPECT_EQ(behaviour.GetInstanceID(), log.GetEntries()[0].instanceID);
}

// The hook gives the full name, with namespace, of the script a behaviour runs. A behaviour
// without a script must give an empty name instead of failing.
TEST_F(MonoBehaviourTest, LayoutMismatchNamesTheLoadedScript)
{
    const SerializedFileScriptHooks* hooks = GetSerializedFileScriptHooks();
    ASSERT_NE(nullptr, hooks);
    MonoBehaviour& behaviour = RunningScript();
    EXPECT_EQ("ScriptingTests.LifeScript", std::string(hooks->getLoadedScriptClassName(behaviour).c_str()));
    MonoBehaviour& unknown = ProduceObject<MonoBehaviour>();
    // Noted by hand because this behaviour has no game object that would take it along.
    m_Owned.push_back(unknown.GetInstanceID());
    EXPECT_EQ("", std::string(hooks->getLoadedScriptClassName(unknown).c_str()));
}
}

namespace
{
// Stands in for the animation module and keeps the registrations in order, so a test can see both
// the binding handed over and the null that withdraws it.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(const ClassType& type, int32_t bindingKind, IAnimationBinding* binding) override
    {
        registered.push_back({&type, bindingKind, binding});
    }
    struct Registration
    {
        const ClassType* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    std::vector<Registration> registered;
};

// Follows the binding through its life: no module, creation, name lookup, binding to a component,
// values and removal.
TEST_F(MonoBehaviourTest, AnimationBindsOnlyTheEnabledStateOfFloatCurves)
{
    MonoBehaviourPropertyBinding::Create();
    EXPECT_EQ(nullptr, MonoBehaviourPropertyBinding::Get()) << "no animation module";

    RecordingAnimation animation;
    // The module has to be in place before Create, which asks for it once and does nothing without
    // it.
    SetIAnimation(&animation);
    MonoBehaviourPropertyBinding::Create();
    MonoBehaviourPropertyBinding* binding = MonoBehaviourPropertyBinding::Get();
    ASSERT_NE(nullptr, binding);
    ASSERT_EQ(1u, animation.registered.size());
    EXPECT_EQ(&MonoBehaviour::GetClassTypeStatic(), animation.registered[0].type);
    EXPECT_EQ(24, animation.registered[0].kind);
    EXPECT_EQ(binding, animation.registered[0].binding);

    GenericBinding generic;
    // Fills the generic binding that BindValue uses further down. The two refused calls after it
    // return before they write, so its content stays.
    EXPECT_TRUE(binding->GenerateBinding(core::string("m_Enabled"), false, generic));
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Enabled"), true, generic));
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Counter"), false, generic));

    MonoBehaviour& behaviour = RunningScript();
    BoundCurve bound;
    EXPECT_EQ(GetTypeManager().FindByName("bool"), binding->BindValue(behaviour, generic, bound));
    EXPECT_EQ(&behaviour, bound.targetObject);
    struct Case
    {
        float value;
        bool enabled;
    };
    // The behaviour starts enabled and the first five values each flip its state, so a write
    // without effect would be noticed. NaN follows an enabled state for that reason; the last
    // value keeps the behaviour disabled.
    const Case cases[] = {
        {0.0005f, false},
        {0.002f, true},
        {0.0f, false},
        {-0.002f, true},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-0.0005f, false},
    };
    for (const Case& c : cases)
    {
        binding->SetFloatValue(bound, c.value);
        EXPECT_EQ(c.enabled, behaviour.GetEnabled()) << c.value;
        EXPECT_EQ(c.enabled ? 1.0f : 0.0f, binding->GetFloatValue(bound)) << c.value;
    }
    TakeLog();

    // Has to run while the module is still set, because Destroy withdraws the binding from it.
    // That gives the second registration, with null.
    MonoBehaviourPropertyBinding::Destroy();
    EXPECT_EQ(nullptr, MonoBehaviourPropertyBinding::Get());
    ASSERT_EQ(2u, animation.registered.size());
    EXPECT_EQ(nullptr, animation.registered[1].binding);
    // The recorder is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    SetIAnimation(nullptr);
}
}

namespace
{
// Cloning an active game object gives a clone that awakens at once. Its Awake line shows 42, not
// 7, so the fields were copied before Awake ran. The script is shared, while the managed instance
// must be the clone's own.
TEST_F(MonoBehaviourTest, ACloneRunsTheSameScriptWithTheCopiedFields)
{
    MonoBehaviour& source = RunningScript();
    ScriptingInvocation set(source.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
    set.AddInt(42);
    set.Invoke(nullptr);
    GameObject* clone = static_cast<GameObject*>(CloneObject(*source.GetGameObject()));
    ASSERT_NE(nullptr, clone);
    // The source is on the list already through NewGameObject; the clone was made outside the
    // helpers and has to be added.
    m_Owned.push_back(clone->GetInstanceID());
    EXPECT_EQ("Awake 42,OnEnableINTERNAL,OnEnable", TakeLog());
    MonoBehaviour* copy = static_cast<MonoBehaviour*>(clone->FindComponentOfType(MonoBehaviour::GetClassTypeStatic()));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(m_Script->GetInstanceID(), copy->GetScriptReference().GetScript());
    EXPECT_NE(source.GetInstance(), copy->GetInstance());
}
}

namespace
{
// For tests that load real files. It builds on the persistent manager's fixture, so that fixture's
// set-up runs before this one's and its tear-down after it.
class MonoBehaviourLoading : public persistent_manager_test::PersistentManagerTest
{
protected:
    static void SetUpTestSuite() { RegisterLifeLogNatives(); }
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        ScriptingInvocation(TestMethod("LifeLog", "Reset")).Invoke(nullptr);
    }
    void TearDown() override
    {
        TakeLog();
        PersistentManagerTest::TearDown();
    }
};

// Writes a file with a script, a game object, its transform and a behaviour, removes the originals
// and loads the file. The script has to be bound and its fields read without a call to the script;
// Awake may come only with the activation at the end.
TEST_F(MonoBehaviourLoading, AFileWithAScriptAndAScriptComponentLoadsBindsReadsAndAwakens)
{
    const std::string path = PathOf("level0");
    {
        // Written through a manager of its own, so that the file's IDs are its business.
        PersistentManager* underTest = GetPersistentManager();
        // Takes the manager under test out of its place without destroying it, so that a second
        // one can be created for the writing and this one put back later.
        SetPersistentManager(nullptr);
        CreatePathNamePersistentManager();
        PersistentManager& writing = *GetPersistentManager();
        // The instance IDs are derived from the path and the ID within the file. The objects
        // thereby refer to one another by IDs the writing manager can turn back into places in
        // this file.
        const auto idOf = [&](int64_t pathID) { return writing.GetInstanceIDFromPathAndFileID(path, pathID); };
        const auto produce = [&](const ClassType& type, int64_t pathID) {
            return Object::Produce(&type, &type, idOf(pathID), kMemBaseObject, kCreateDefault);
        };
        MonoScript& script = *static_cast<MonoScript*>(produce(MonoScript::GetClassTypeStatic(), 1));
        script.SetClass("LifeScript", "ScriptingTests", kTestAssembly);
        script.Rebuild();
        GameObject& gameObject = *static_cast<GameObject*>(produce(GameObject::GetClassTypeStatic(), 2));
        gameObject.AddComponentInternal(*static_cast<Transform*>(produce(Transform::GetClassTypeStatic(), 3)));
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(produce(MonoBehaviour::GetClassTypeStatic(), 4));
        behaviour.GetScriptReference().SetScript(behaviour, script.GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        ScriptingInvocation set(behaviour.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
        // Again not the default 7, so the value can only have come from the file.
        set.AddInt(42);
        set.Invoke(nullptr);
        TakeLog();

        SerializedFileWriter writer;
        {
            PersistentManager::WriteNameSpaceScope scope(writing, path, writer);
            // Path ID 1 is the script produced above. The behaviour's type entry below refers to
            // this one, which ties its stored fields to the script.
            const int32_t scriptType = writer.AddScriptType(LocalFileObjectID{0, 1});
            // In the order of the path IDs 1 to 4 given out above; the loop finds an object at
            // index pathID - 1, the behaviour with ID 4 at index 3.
            const std::pair<Object*, int32_t> objects[] = {
                {&script, writer.AddType(MonoScript::GetClassTypeStatic().classID, nullptr)},
                {&gameObject, writer.AddType(GameObject::GetClassTypeStatic().classID, nullptr)},
                {gameObject.QueryTransform(), writer.AddType(Transform::GetClassTypeStatic().classID, nullptr)},
                {&behaviour, writer.AddType(MonoBehaviour::GetClassTypeStatic().classID, nullptr, int16_t(scriptType))},
            };
            for (int64_t pathID = 1; pathID <= 4; ++pathID)
            {
                // A new buffer for each object, so its bytes and size are those of that object
                // alone.
                BlockMemoryCacheWriter sink(kMemTempAlloc);
                serialize_test::WriteObject(*objects[pathID - 1].first, sink, kSerializedFileTransfer);
                const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
                writer.AddObject(pathID, objects[pathID - 1].second, bytes.data(), bytes.size());
            }
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        // The originals go before the load, so what is found afterwards was made from the file.
        // The script belongs to no game object and is destroyed separately.
        DestroyObjectNow(&gameObject);
        DestroySingleObject(&script);
        // The writing manager is destroyed while it is still the current one; after that the
        // manager under test takes its place again.
        DestroyPersistentManager();
        SetPersistentManager(underTest);
        ASSERT_TRUE(vfs_test::WriteWholeFile(path, bytes.data(), bytes.size()));
        TakeLog();
    }

    // Opened after the writing is done, so the check at the end covers just the load and the
    // activation.
    ScopedLogCapture log;
    ASSERT_EQ(0, Manager().LoadFileCompletely(path));
    Object* loaded = FindRegisteredObject(IDOf("level0", 4));
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(loaded->Is<MonoBehaviour>());
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(loaded);
    EXPECT_EQ(IDOf("level0", 1), behaviour.GetScriptReference().GetScript());
    EXPECT_NE(nullptr, behaviour.GetInstance());
    // Objects of a file are persistent, so their game object is not active; a scene's objects
    // stop being persistent and then activate.
    EXPECT_EQ("", TakeLog());
    GameObject& gameObject = *behaviour.GetGameObject();
    // The order matters: the refresh looks at the state of the moment, and a game object that is
    // still persistent would stay inactive.
    gameObject.SetIsPersistent(false);
    gameObject.RefreshActivation();
    EXPECT_EQ("Awake 42,OnEnableINTERNAL,OnEnable", TakeLog());
    for (const CapturedLogEntry& entry : log.GetEntries())
        ADD_FAILURE() << entry.message;
}
}
