// Script components with real scripts: the order and guards of the engine-called methods, the
// script reference's assignment and warnings, calls by name with one argument, messages by name,
// delayed invokes, scriptable objects and the stored form.
#include <cmath>
#include <thread>
#include <map>
#include <functional>
#include <atomic>
#include <deque>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Audio/AudioTestSupport.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2DTestSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraScripting.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoBehaviourServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Messages the life-cycle script receives, numbered with the others by the test environment.
MessageIdentifier kLifeInt("OnLifeInt", MessageIdentifier::kSendToScripts, "int");
// Carries no parameter type, so it is sent with empty message data. The second flag makes the
// sender skip disabled behaviours, whereas kLifeInt still reaches them.
MessageIdentifier kLifeQuiet("OnLifeQuiet", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
// The payload is a managed object whose class is known only when the message is sent. The match
// with the script method's parameter is therefore checked per call, and a mismatch is logged
// instead of called.
MessageIdentifier kLifeObject("OnLifeObject", MessageIdentifier::kSendToScripts, "MonoObject");

// Goes from the managed instance to its native host through the pointer cached in the instance.
// The result is dereferenced unchecked, so the instance must still have a host; one whose script
// was replaced has a null pointer there.
MonoBehaviour& HostOf(ScriptingObjectPtr behaviour)
{
    return *ScriptingObjectGetCachedPtr<MonoBehaviour>(behaviour);
}

// Bound to a managed method below, so that script code can disable its own host while the engine
// is still inside a call to that script.
void DisableHost(ScriptingObjectPtr behaviour)
{
    HostOf(behaviour).SetEnabled(false);
}

// Destroys the whole game object at once, including the behaviour whose script is calling. When
// this returns the native host is gone, so the engine code further up the stack may not touch it,
// and tests look it up again by instance ID.
void DestroyHostGameObject(ScriptingObjectPtr behaviour)
{
    DestroyObjectNow(HostOf(behaviour).GetGameObject());
}

// Several fixtures call this from their suite set-up. The function-local static runs the lambda
// the first time and skips it afterwards, so the two calls are registered once per process.
void RegisterLifeLogNatives()
{
    static const bool registered = [] {
        // The name joins namespace, class and method, and it is what ties the managed declaration
        // to this function. Renaming either side alone breaks the tie.
        ScriptingRegisterInternalCall("ScriptingTests.LifeLog::DisableHost", reinterpret_cast<const void*>(&DisableHost));
        ScriptingRegisterInternalCall("ScriptingTests.LifeLog::DestroyHostGameObject", reinterpret_cast<const void*>(&DestroyHostGameObject));
        return true;
    }();
    (void)registered;
}

// Returns the comma-separated names of the script calls since the last take, and empties the log.
// Many tests call it and drop the result so that the next comparison holds only what follows.
std::string TakeLog()
{
    ScriptingInvocation take(TestMethod("LifeLog", "Take"));
    return ScriptingStringToCoreString(take.InvokeString(nullptr)).c_str();
}

// Turns on a named behaviour of the test scripts, such as throwing or destroying the host inside a
// given method. It has to be set before the engine makes the call that should react to it.
void Switch(const char* name)
{
    ScriptingInvocation call(TestMethod("LifeLog", "Switch"));
    call.AddString(name);
    call.Invoke(nullptr);
}

// The value is boxed from its raw bytes, so T must have the layout of the named System struct: int
// for "Int32", float for "Single", uint8_t for "Byte". Nothing checks that the two agree.
template<typename T>
ScriptingObjectPtr Box(const char* className, T value)
{
    return ScriptingValueBox(ScriptingGetCorlibClass("System", className), &value);
}

// Base fixture for script components. Tests build a game object, add a behaviour with a script,
// drive the managers by hand and compare the managed call log. No frame runs by itself, so the log
// holds just what a test provoked.
class MonoBehaviourTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterLifeLogNatives(); }

    void SetUp() override
    {
        // The log lives in managed statics that outlast a test, so it is reset before each one,
        // not merely emptied at the end.
        ScriptingInvocation(TestMethod("LifeLog", "Reset")).Invoke(nullptr);
        m_Script = Script("LifeScript");
    }

    void TearDown() override
    {
        // Looks each object up by ID because a test may have destroyed it already, or because
        // destroying an earlier one may have taken it along. Components are not listed here: they
        // go with their game object.
        for (InstanceID id : m_Owned)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
        // The destruction just done logs OnDisable and OnDestroy calls of its own; they are
        // dropped here.
        TakeLog();
    }

    // Each call makes a new script asset, even for a class that already has one. Two calls with
    // "LifeScript" give two assets with different IDs, which is how a test can swap a script for
    // another of the same class.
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
        // Enabled state and script are set before the behaviour joins the game object, so that
        // whatever the joining or a later activation calls sees their final values.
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
        // The helper checks the start sequence itself and empties the log, so tests begin from an
        // empty one. The 7 is the script's default counter value; behaviours that were cloned or
        // loaded show their copied value in the same place.
        EXPECT_EQ("Awake 7,OnEnableINTERNAL,OnEnable", TakeLog());
        return behaviour;
    }

    // One frame as the managers see it: Update for all registered behaviours, then LateUpdate for
    // all. Behaviours that have not joined the managers get nothing, which is what the disabled
    // and inactive cases rely on.
    static void RunFrame()
    {
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }

    // Runs the delayed calls that are due. Enabling a behaviour schedules its Start as such a
    // call, so this pass can run Start before the first frame does.
    static void RunStartPass() { GetDelayedCallManager().Update(7); }

    // A member, so it is built before SetUp and torn down after TearDown. The owned objects are
    // therefore made and destroyed while the managers still exist.
    ScopedTestPlayerManagers m_Managers;
    MonoScript* m_Script = nullptr;
    // IDs instead of pointers: an ID can be looked up after its object is gone, a pointer could
    // not be tested.
    std::vector<InstanceID> m_Owned;
};

// Runs one behaviour per case through activation, a frame and a start pass, and compares the log
// after each phase. The cases differ in the enabled flag, in whether the game object is activated
// and in what the script does inside Awake.
TEST_F(MonoBehaviourTest, RegistrationCallsFollowTheStateOfTheBehaviourAndItsGameObject)
{
    struct Case
    {
        // A case names the state to build, the calls expected while the game object activates,
        // those expected in the first frame and the start pass together, and what is left of the
        // behaviour afterwards.
        const char* name;
        bool enabled;
        bool activate;
        const char* scriptSwitch;
        const char* atRegistration;
        const char* firstFrame;
        bool enabledAfter;
        bool destroyed;
    };
    // Awake depends on an active game object and not on the enabled flag: "disabled" still logs
    // Awake, "inactive" logs nothing. A script that is disabled or destroyed inside Awake gets the
    // disable pair although OnEnable never ran for it.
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
        if (c.scriptSwitch != nullptr)
            Switch(c.scriptSwitch);
        ScopedLogCapture log;
        GameObject& gameObject = NewGameObject();
        MonoBehaviour& behaviour = AddScript(gameObject, m_Script, c.enabled);
        // Taken before the activation, because in the last case the behaviour is destroyed during
        // it and the reference may no longer be used.
        const InstanceID id = behaviour.GetInstanceID();
        if (c.activate)
            gameObject.Activate();
        EXPECT_EQ(c.atRegistration, TakeLog());
        RunFrame();
        // The frame above has already run Start, so this pass must find nothing to do; a second
        // "Start" would show in the comparison below.
        RunStartPass();
        EXPECT_EQ(c.firstFrame, TakeLog());
        EXPECT_EQ(c.destroyed, FindRegisteredObject(id) == nullptr);
        if (!c.destroyed)
        {
            EXPECT_EQ(c.enabledAfter, behaviour.GetEnabled());
        }
        // Counts just the entries that carry both the text of the failed Awake and this
        // behaviour's ID, so other log lines do not disturb the result. Each match adds 1.
        size_t exceptions = 0;
        for (const CapturedLogEntry& entry : log.GetEntries())
            exceptions += entry.message.find("Awake failed") != std::string::npos && entry.instanceID == id;
        const bool throws = c.scriptSwitch != nullptr && std::string(c.scriptSwitch) == "throwInAwake";
        EXPECT_EQ(throws ? 1u : 0u, exceptions);
        // When Awake has destroyed the behaviour, its game object went with it, so there is
        // nothing left to destroy.
        if (!c.destroyed)
            DestroyObjectNow(&gameObject);
        // Also clears the switch of this case, so that the next one starts with a script that
        // behaves normally.
        ScriptingInvocation(TestMethod("LifeLog", "Reset")).Invoke(nullptr);
    }
}

// Start has two ways in, the delayed call and the first per-frame call. Whichever comes first runs
// it, and the other must then do nothing.
TEST_F(MonoBehaviourTest, StartRunsOnceFromTheDelayedCallOrTheFirstFrame)
{
    for (bool delayedFirst : {true, false})
    {
        MonoBehaviour& behaviour = RunningScript();
        if (delayedFirst)
        {
            // With the start pass first, Start is logged on its own and the frame that follows
            // holds just Update and LateUpdate.
            RunStartPass();
            EXPECT_EQ("Main,Start", TakeLog());
            RunFrame();
            EXPECT_EQ("Update,LateUpdate", TakeLog());
        }
        else
        {
            // With the frame first, Start runs right before the first Update. The start pass after
            // it adds nothing.
            RunFrame();
            EXPECT_EQ("Main,Start,Update,LateUpdate", TakeLog());
            RunStartPass();
            RunFrame();
            EXPECT_EQ("Update,LateUpdate", TakeLog());
        }
        DestroyObjectNow(behaviour.GetGameObject());
        TakeLog();
    }
    // Disabling cancels the pending start; the next enabling schedules it again.
    const size_t before = GetDelayedCallManager().GetPendingCallCount();
    // The pending count is compared with the one read before, not with a fixed number, as the
    // manager may hold other calls. Enabling adds exactly one.
    MonoBehaviour& behaviour = RunningScript();
    EXPECT_EQ(before + 1, GetDelayedCallManager().GetPendingCallCount());
    behaviour.SetEnabled(false);
    EXPECT_EQ(before, GetDelayedCallManager().GetPendingCallCount());
    // Neither pass may log anything: the start call is cancelled and the disabled behaviour has
    // left the frame managers. The log below therefore holds the disabling alone.
    RunStartPass();
    RunFrame();
    EXPECT_EQ("OnDisable,OnDisableINTERNAL", TakeLog());
    // Start has not run yet in this behaviour's life, so enabling must schedule it again. Without
    // that, cancelling it once would lose it until the first frame.
    behaviour.SetEnabled(true);
    RunStartPass();
    EXPECT_EQ("OnEnableINTERNAL,OnEnable,Main,Start", TakeLog());
}

// Calls the behaviour directly instead of through the managers, so that the guards inside the
// behaviour itself are tested and not the fact that it left a list.
TEST_F(MonoBehaviourTest, EveryPerFrameCallRunsTheStartFirstAndNeedsAnActiveGameObject)
{
    MonoBehaviour& behaviour = RunningScript();
    // The render-object call is the first per-frame call here, so it runs Start before its own
    // method, just as Update would.
    behaviour.CallOnRenderObject();
    EXPECT_EQ("Main,Start,OnRenderObject", TakeLog());
    behaviour.CallUpdateMethod(kEngineMethodFixedUpdate);
    EXPECT_EQ("", TakeLog()) << "the script has no FixedUpdate";
    // The enabled flag stays set; it is the inactive game object that has to stop the two calls
    // below.
    behaviour.GetGameObject()->Deactivate(0);
    TakeLog();
    behaviour.CallOnRenderObject();
    behaviour.CallUpdateMethod(kEngineMethodUpdate);
    EXPECT_EQ("", TakeLog());
}

// Start destroys the host in the middle of the frame call. The call has to notice this when
// control returns from the script, since going on would use a freed behaviour.
TEST_F(MonoBehaviourTest, AStartCallThatDestroysTheBehaviourEndsTheFrameCall)
{
    MonoBehaviour& behaviour = RunningScript();
    const InstanceID id = behaviour.GetInstanceID();
    Switch("destroyInMain");
    RunFrame();
    // Nothing follows the destruction: no Start, Update or LateUpdate. The managers' loop must
    // also survive the behaviour leaving its list while it is being visited.
    EXPECT_EQ("Main,OnDisable,OnDisableINTERNAL,OnDestroy", TakeLog());
    EXPECT_EQ(nullptr, FindRegisteredObject(id));
}

// Enabling runs the internal method first and the script's own second; disabling mirrors that. The
// order holds for the flag, for the game object's activation and for destruction, which adds
// OnDestroy at the end.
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

TEST_F(MonoBehaviourTest, DestroyCallsOnlyAwokenBehavioursAndOnlyOnce)
{
    GameObject& gameObject = NewGameObject();
    MonoBehaviour& behaviour = AddScript(gameObject, m_Script);
    ScopedLogCapture log;
    // Called directly, without destroying anything, so the same behaviour can be told twice. The
    // first call passes silently because the script was never awoken.
    behaviour.WillDestroyComponent();
    EXPECT_EQ("", TakeLog()) << "never awoken: no OnDestroy";
    behaviour.WillDestroyComponent();
    // The second announcement is answered with one error that names the behaviour, and it still
    // calls no script method.
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", log.GetEntries()[0].message);
    EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
    EXPECT_EQ(behaviour.GetInstanceID(), log.GetEntries()[0].instanceID);
    EXPECT_EQ("", TakeLog());
    DestroyObjectNow(&gameObject);
}

// Three kinds of script that cannot run as a component: an abstract class, an ID without a script,
// and a scriptable object's class. Each leaves the behaviour without a managed instance, and frame
// calls on it do nothing.
TEST_F(MonoBehaviourTest, ScriptsThatCannotRunLeaveTheBehaviourWithoutInstance)
{
    GameObject& gameObject = NewGameObject();
    // Activated before any behaviour is added, so a script that could run would have its chance to
    // log an Awake; the empty log at the end covers all three blocks.
    gameObject.Activate();
    {
        ScopedLogCapture log;
        MonoBehaviour& behaviour = AddScript(gameObject, Script("AbstractScript"));
        EXPECT_EQ(nullptr, behaviour.GetInstance());
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("The class named 'ScriptingTests.AbstractScript' is abstract. The script class can't be abstract!", log.GetEntries()[0].message);
        EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
        EXPECT_EQ(behaviour.GetInstanceID(), log.GetEntries()[0].instanceID);
        // Neither the managers' frame nor a direct call may warn again. The entry count stays at
        // the one warning from the assignment.
        RunFrame();
        behaviour.CallUpdateMethod(kEngineMethodUpdate);
        EXPECT_EQ(1u, log.GetEntries().size());
    }
    {
        // An ID naming no script: the kind's warning, then, assigned again, the missing-script one.
        MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
        // Joined before the script is assigned, because the second warning names the game object
        // it belongs to.
        gameObject.AddComponentInternal(behaviour);
        ScopedLogCapture log;
        behaviour.GetScriptReference().SetScript(behaviour, 987654);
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
        // The refused script is not kept: the reference reads 0 again, unlike the abstract case,
        // where this test checks just the missing instance.
        EXPECT_EQ(0, behaviour.GetScriptReference().GetScript());
        EXPECT_EQ(nullptr, behaviour.GetInstance());
    }
    EXPECT_EQ("", TakeLog());
}

// Assigning another script to a running behaviour disables the old instance, makes a new one and
// enables that. The behaviour counts as awoken already, so the new instance gets OnEnable without
// Awake, and the old one gets no OnDestroy.
TEST_F(MonoBehaviourTest, ReplacingTheScriptReenablesWithoutASecondAwake)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingObjectPtr first = behaviour.GetInstance();
    // A second asset of the same class: the script's ID changes, and that alone must be enough to
    // replace the instance.
    behaviour.GetScriptReference().SetScript(behaviour, Script("LifeScript")->GetInstanceID());
    EXPECT_NE(first, behaviour.GetInstance());
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(first)) << "the old instance no longer points at the behaviour";
    EXPECT_EQ("OnDisable,OnDisableINTERNAL,OnEnableINTERNAL,OnEnable", TakeLog());
}

TEST_F(MonoBehaviourTest, CallsByNameMatchTheArgumentToTheParameter)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingClassPtr klass = TestClass("LifeScript");
    // The list's class is read from the method's own parameter, so the argument has exactly the
    // generic type the method expects and matches without a conversion.
    ScriptingObjectPtr list = ScriptingObjectNewAndConstruct(
        ScriptingClassFromType(ScriptingMethodGetParamType(ScriptingClassFindMethod(klass, "TakeList", 1), 0)), nullptr);
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* logged;
    };
    // Numbers convert to the parameter's type. Fractions are cut towards zero, so 2.9 gives 2 and
    // -2.9 gives -2. Values out of range stop at the int limits, so 1e20 gives 2147483647, and NaN
    // gives 0.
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
        // The methods report through the log, so the log and not the return value tells whether
        // the right one ran with the right argument.
        behaviour.CallMethodWithArgument(ScriptingClassFindMethod(klass, c.method), c.argument, &exception);
        EXPECT_EQ(nullptr, exception) << c.method << " " << c.logged;
        EXPECT_EQ(c.logged, TakeLog()) << c.method;
    }
}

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
    // A null argument counts as no argument at all, so TakeInt fails for a missing parameter and
    // is not called with 0. One argument for two parameters fails as well. The message states both
    // counts.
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
        // A refusal returns null, logs one error and leaves the script untouched. It is a log
        // entry and not a managed exception.
        EXPECT_EQ(nullptr, behaviour.CallMethodWithArgument(ScriptingClassFindMethod(klass, c.method), c.argument, &exception));
        ASSERT_EQ(1u, log.GetEntries().size()) << c.method;
        EXPECT_EQ(c.error, log.GetEntries()[0].message);
        EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
        EXPECT_EQ("", TakeLog());
    }
}

// Sends by method name to all scripts of a game object, in the order they were added. The result
// says whether at least one receiver had the method.
TEST_F(MonoBehaviourTest, SendMessageCallsEveryReceiverUntilTheGameObjectIsGone)
{
    GameObject& gameObject = NewGameObject();
    AddScript(gameObject, m_Script);
    AddScript(gameObject, Script("OtherLifeScript"));
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "Ping", nullptr)) << "inactive";
    gameObject.Activate();
    TakeLog();
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
    EXPECT_EQ("Ping,Other Ping", TakeLog());
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "NoSuchMethod", nullptr));
    {
        ScopedLogCapture log;
        // The mask is global, and the setter returns the former one. In this state a message is
        // still delivered, but with a warning.
        const uint32_t previous = SetDisallowedOperations(kDisallowSendMessage);
        EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
        // Restored before the first ASSERT, which would leave the test on failure and let the mask
        // reach later tests.
        SetDisallowedOperations(previous);
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", log.GetEntries()[0].message);
        EXPECT_EQ("Runtime/Scripting/Scripting", log.GetEntries()[0].file);
        EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
        EXPECT_EQ("Ping,Other Ping", TakeLog());
    }
    Switch("destroyInMessage");
    // The first receiver destroys the game object inside Ping. The loop over the receivers must
    // stop there, as the list it walks is gone, but the answer stays true because one script was
    // reached.
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
    EXPECT_EQ("Ping,OnDisable,OnDisableINTERNAL,OnDestroy", TakeLog()) << "the second receiver is not called";
}

// The managed instance is released without destroying the native object. A scriptable object joins
// no manager, so nobody else would run its OnDisable, and the release has to do it.
TEST_F(MonoBehaviourTest, ReleasingAScriptableObjectDisablesItFirst)
{
    ScriptingObjectPtr asset = ScriptingInvocation(TestMethod("LifeAssets", "ByType")).Invoke(nullptr);
    ASSERT_NE(nullptr, asset);
    MonoBehaviour& native = *ScriptingObjectGetCachedPtr<MonoBehaviour>(asset);
    // Releasing the instance does not destroy the native object, so TearDown gets its ID.
    m_Owned.push_back(native.GetInstanceID());
    TakeLog();
    EXPECT_TRUE(native.GetScriptReference().WillDestroyInstance(native));
    EXPECT_EQ("Asset OnDisable", TakeLog());
    // A component's instance goes without calls: it left its managers before.
    MonoBehaviour& behaviour = RunningScript();
    EXPECT_TRUE(behaviour.GetScriptReference().WillDestroyInstance(behaviour));
    EXPECT_EQ("", TakeLog());
}

// Older data holds these fields under their former names. The table is looked up by type and
// present field name and answers the set of old names accepted while reading; without an entry,
// the old value would not be found.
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

TEST_F(MonoBehaviourTest, ScriptsReachTheEntriesOfTheirBehaviour)
{
    MonoBehaviour& behaviour = RunningScript();
    ScriptingExceptionPtr exception = nullptr;
    // Runs on the behaviour's own instance, because the entries used there answer for the host
    // behind that instance.
    ScriptingInvocation use(behaviour.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "UseEntries", 0));
    const std::string result = ScriptingStringToCoreString(use.InvokeString(&exception)).c_str();
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("True,True,False,LifeScript", result);
    // Read on the native side after the script has run, so it shows that the script's calls
    // changed the host and not just a managed copy.
    EXPECT_FALSE(behaviour.GetUseGUILayout());
}

TEST_F(MonoBehaviourTest, OnGUIWithoutTheGUIModuleIsReportedAndNeverCalled)
{
    // A precondition: with a GUI module present the script would join it and the line below would
    // not be logged. The module tests install one for their own length and remove it again.
    ASSERT_EQ(nullptr, GetIIMGUI());
    ScopedLogCapture log;
    GameObject& gameObject = NewGameObject();
    MonoBehaviour& behaviour = AddScript(gameObject, Script("GuiScript"));
    gameObject.Activate();
    // Off and on again registers the behaviour a second time, which gives the second line.
    // Disabling and the frame after it log nothing.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    RunFrame();
    const std::string line = "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
    EXPECT_EQ(line + line, log.GetConsoleText()) << "once per registration";
    EXPECT_EQ("", TakeLog());
}

TEST_F(MonoBehaviourTest, DelayedInvokesAreCancelledByName)
{
    MonoBehaviour& behaviour = RunningScript();
    // Runs Start first, so that later passes of the delayed-call manager hold just the two invokes
    // made here.
    RunStartPass();
    TakeLog();
    // A delay of 0 makes the call due in the next pass, and a repeat time of 0 makes it run once.
    InvokeDelayed(behaviour, "Tick", 0.0f, 0.0f);
    InvokeDelayed(behaviour, "Tock", 0.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(behaviour, "Tick"));
    EXPECT_TRUE(IsInvokingAll(behaviour));
    CancelInvoke(behaviour, "Tick");
    EXPECT_FALSE(IsInvoking(behaviour, "Tick"));
    EXPECT_TRUE(IsInvoking(behaviour, "Tock"));
    // Tick was cancelled by name, so Tock alone runs. Having no repeat, it then leaves the pending
    // calls, which the check below sees.
    GetDelayedCallManager().Update(3);
    EXPECT_EQ("Tock", TakeLog());
    EXPECT_FALSE(IsInvokingAll(behaviour));
    InvokeDelayed(behaviour, "Tick", 0.0f, 0.0f);
    InvokeDelayed(behaviour, "Tock", 0.0f, 0.0f);
    // Cancels both names at once; the pass after it must log nothing.
    CancelInvokeAll(behaviour);
    EXPECT_FALSE(IsInvokingAll(behaviour));
    GetDelayedCallManager().Update(3);
    EXPECT_EQ("", TakeLog());
}

// Scriptable objects have no game object, so creation itself stands in for activation: Awake and
// OnEnable run before the creating call returns, and destroying the native object runs OnDisable
// and OnDestroy.
TEST_F(MonoBehaviourTest, ScriptableObjectsAwakeOnCreationAndDisableOnDestruction)
{
    struct Case
    {
        const char* create;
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
        // The link holds in both directions: the managed object found its native one above, and
        // the native one must name the same managed object, not a second instance.
        EXPECT_EQ(asset, native->GetInstance());
        EXPECT_EQ("Asset Awake,Asset OnEnable", TakeLog()) << c.create;
        // Creation by type logs nothing; plain new gives one warning, with the full class name
        // first and the short one at the end. The object works in both cases.
        ASSERT_EQ(c.warning != nullptr ? 1u : 0u, log.GetEntries().size()) << c.create;
        if (c.warning != nullptr)
        {
            EXPECT_EQ(c.warning, log.GetEntries()[0].message);
        }
        DestroyObjectNow(native);
        EXPECT_EQ("Asset OnDisable,Asset OnDestroy", TakeLog()) << c.create;
    }
}

// Either way of making a scriptable object runs its constructor once and gives a live object,
// which compares equal to null once destroyed; only the constructor alone warns, once.
TEST_F(MonoBehaviourTest, ScriptableObjectsConstructOnceAndAreNullOnceDestroyed)
{
    // The first number in the answer is the constructor count. Creating by new goes through the
    // constructor into the engine, so it could easily construct twice, which the 1 excludes.
    for (bool byNew : {false, true})
    {
        ScopedLogCapture log;
        ScriptingInvocation make(TestMethod("LifeAssets", "ConstructAndDestroy"));
        make.AddBoolean(byNew);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingStringPtr answer = make.InvokeString(&exception);
        ASSERT_EQ(nullptr, exception) << byNew;
        EXPECT_EQ("1 True True True", std::string(ScriptingStringToCoreString(answer).c_str())) << byNew;
        ASSERT_EQ(byNew ? 1u : 0u, log.GetEntries().size()) << byNew;
        if (byNew)
        {
            EXPECT_EQ(
                "ScriptingTests.CountedAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new CountedAsset.",
                log.GetEntries()[0].message);
        }
    }
}

// Only a concrete scriptable-object class makes an instance; a behaviour's class, a class of the
// class library or an abstract class answers null.
TEST_F(MonoBehaviourTest, ScriptableObjectCreationOfATypeThatIsNoScriptableObjectClassAnswersNull)
{
    // The base class itself is concrete and gives an instance of its own. The library's String and
    // Int32 stand for classes that have nothing to do with engine objects.
    const struct
    {
        ScriptingClassPtr klass;
        const char* expected;
    } cases[] = {
        {TestClass("CountedAsset"), "ScriptingTests.CountedAsset"},
        {TestClass("LifeScript"), "null"},
        {ScriptingGetCorlibClass("System", "String"), "null"},
        {ScriptingGetCorlibClass("System", "Int32"), "null"},
        {GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine", "ScriptableObject"), "VuzadEngine.ScriptableObject"},
        {GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "RenderPipelineSource"), "null"},
    };
    for (const auto& c : cases)
    {
        // A misspelt name would resolve to null and could pass for one of the expected "null"
        // answers, so the class itself is checked first.
        ASSERT_NE(nullptr, c.klass) << c.expected;
        ScopedLogCapture log;
        ScriptingInvocation create(TestMethod("LifeAssets", "CreatedClass"));
        create.AddObject(ScriptingClassGetSystemTypeObject(c.klass));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingStringPtr answer = create.InvokeString(&exception);
        ASSERT_EQ(nullptr, exception) << ScriptingClassGetName(c.klass);
        EXPECT_EQ(c.expected, std::string(ScriptingStringToCoreString(answer).c_str())) << ScriptingClassGetName(c.klass);
    }
}

// One live asset, one component on an inactive game object and one on an active game object. A
// search in the active scene must find the asset, which has no game object to be inactive, and
// just the active component.
TEST_F(MonoBehaviourTest, ActiveSceneSearchesKeepScriptableObjectsButNotComponentsOfInactiveGameObjects)
{
    ScriptingObjectPtr asset = ScriptingInvocation(TestMethod("LifeAssets", "ByType")).Invoke(nullptr);
    ASSERT_NE(nullptr, asset);
    m_Owned.push_back(ScriptingObjectGetInstanceID(asset));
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
        ScriptingArrayPtr found = FindAllObjectsOfType(TypeOf(TestClass(c.className)), kFindObjectsActiveInScene);
        ASSERT_NE(nullptr, found) << c.className;
        // For LifeScript two components exist, so a length of 1 shows that the inactive one was
        // left out, and the slot below shows which one was kept.
        ASSERT_EQ(1, ScriptingArrayGetLength(found)) << c.className;
        EXPECT_EQ(c.expected, *ScriptingArrayObjectSlot(found, 0)) << c.className;
    }
    TakeLog();
}

TEST_F(MonoBehaviourTest, StoredFormBindsTheScriptAndReadsItsFields)
{
    MonoBehaviour& source = RunningScript();
    // 42 differs from the script's default of 7, so the Awake entry at the end tells whether the
    // stored field or the default was there.
    ScriptingInvocation set(source.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
    set.AddInt(42);
    set.Invoke(nullptr);
    const std::vector<uint8_t> bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& write) { source.VirtualRedirectTransfer(write); }, kTransferNoHierarchyLinks);
    // A bare behaviour without a script. Reading sets its script reference, which makes the
    // managed instance, and the stored fields then go into that instance.
    MonoBehaviour& copy = ProduceObject<MonoBehaviour>();
    serialize_test::ReadBytes(
        bytes, [&](BinaryReadTransfer& read) { copy.VirtualRedirectTransfer(read); }, kTransferNoHierarchyLinks);
    EXPECT_EQ(m_Script->GetInstanceID(), copy.GetScriptReference().GetScript());
    ASSERT_NE(nullptr, copy.GetInstance());
    GameObject& gameObject = NewGameObject();
    // Joined after the read, so Awake runs with the fields in place: the log says 42.
    gameObject.AddComponentInternal(copy);
    gameObject.Activate();
    EXPECT_EQ("Awake 42,OnEnableINTERNAL,OnEnable", TakeLog());
}
}

namespace
{
// Sends one message with an int, one without payload and one with a managed object. Each payload
// must arrive as the argument of the script method that has the message's name.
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
    TakeLog();
    // Both are sent to a disabled script: the first message has the flag that excludes disabled
    // receivers, the second has not and still arrives.
    gameObject.SendMessage(kLifeQuiet, none);
    gameObject.SendMessage(kLifeInt, number);
    EXPECT_EQ("OnLifeInt 12", TakeLog()) << "a message for enabled receivers skips a disabled one";

    ScopedLogCapture log;
    // The message data is well formed, but the object inside is a boxed int while the method takes
    // a string. The call is dropped and one log entry names both types and the receiver.
    MessageData wrong(objectType, Box("Int32", 3));
    gameObject.SendMessage(kLifeObject, wrong);
    EXPECT_EQ("", TakeLog());
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("OnLifeObject couldn't be called because the expected parameter String doesn't match Int32.", log.GetEntries()[0].message);
    EXPECT_EQ(behaviour.GetInstanceID(), log.GetEntries()[0].instanceID);
}

TEST_F(MonoBehaviourTest, LayoutMismatchNamesTheLoadedScript)
{
    // The serialized-file code reaches the scripting side through this table of functions. For a
    // host that runs a script it answers the full class name, for one without a script an empty
    // string.
    const SerializedFileScriptHooks* hooks = GetSerializedFileScriptHooks();
    ASSERT_NE(nullptr, hooks);
    MonoBehaviour& behaviour = RunningScript();
    EXPECT_EQ("ScriptingTests.LifeScript", std::string(hooks->getLoadedScriptClassName(behaviour).c_str()));
    MonoBehaviour& unknown = ProduceObject<MonoBehaviour>();
    // Belongs to no game object, so it must be listed itself to be destroyed in TearDown.
    m_Owned.push_back(unknown.GetInstanceID());
    EXPECT_EQ("", std::string(hooks->getLoadedScriptClassName(unknown).c_str()));
}
}

namespace
{
// Stands in for the animation module and keeps each registration in order, including the one with
// a null binding that takes the binding back.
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

TEST_F(MonoBehaviourTest, AnimationBindsOnlyTheEnabledStateOfFloatCurves)
{
    // Without a module there is nobody to register with, so no binding is made and Get stays null.
    MonoBehaviourPropertyBinding::Create();
    EXPECT_EQ(nullptr, MonoBehaviourPropertyBinding::Get()) << "no animation module";

    RecordingAnimation animation;
    // Has to come before Create, which registers the binding with the module at once.
    SetIAnimation(&animation);
    MonoBehaviourPropertyBinding::Create();
    MonoBehaviourPropertyBinding* binding = MonoBehaviourPropertyBinding::Get();
    ASSERT_NE(nullptr, binding);
    ASSERT_EQ(1u, animation.registered.size());
    EXPECT_EQ(&MonoBehaviour::GetClassTypeStatic(), animation.registered[0].type);
    EXPECT_EQ(24, animation.registered[0].kind);
    EXPECT_EQ(binding, animation.registered[0].binding);

    GenericBinding generic;
    // Just the enabled flag as a float curve is accepted. The same name as the other kind of curve
    // is refused, and so is a script field. The accepted description is the one bound below.
    EXPECT_TRUE(binding->GenerateBinding(core::string("m_Enabled"), false, generic));
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Enabled"), true, generic));
    EXPECT_FALSE(binding->GenerateBinding(core::string("m_Counter"), false, generic));

    MonoBehaviour& behaviour = RunningScript();
    BoundCurve bound;
    // Resolves the description for one behaviour: the curve gets its target object, and the answer
    // is the type of the bound value.
    EXPECT_EQ(GetTypeManager().FindByName("bool"), binding->BindValue(behaviour, generic, bound));
    EXPECT_EQ(&behaviour, bound.targetObject);
    struct Case
    {
        float value;
        bool enabled;
    };
    // Small values of either sign count as off: 0.0005 disables and 0.002 enables, and so does
    // -0.002. NaN disables too. Apart from the last, each case flips the state the one before
    // left, so a write without effect would be noticed.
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
        // The flag reads back as exactly 1 or 0, not as the value that was written: after 0.002
        // the answer is 1.
        EXPECT_EQ(c.enabled ? 1.0f : 0.0f, binding->GetFloatValue(bound)) << c.value;
    }
    TakeLog();

    // Done while the module is still set, so that the binding can be taken back by a second
    // registration that carries null.
    MonoBehaviourPropertyBinding::Destroy();
    EXPECT_EQ(nullptr, MonoBehaviourPropertyBinding::Get());
    ASSERT_EQ(2u, animation.registered.size());
    EXPECT_EQ(nullptr, animation.registered[1].binding);
    // The module is a local of this test, so the global pointer to it must be cleared before it
    // ends.
    SetIAnimation(nullptr);
}
}

namespace
{
TEST_F(MonoBehaviourTest, ACloneRunsTheSameScriptWithTheCopiedFields)
{
    MonoBehaviour& source = RunningScript();
    ScriptingInvocation set(source.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
    set.AddInt(42);
    set.Invoke(nullptr);
    // The source is active, so the clone is as well, and its Awake runs inside this call. The 42
    // in the log below shows that the fields were copied before that.
    GameObject* clone = static_cast<GameObject*>(CloneObject(*source.GetGameObject()));
    ASSERT_NE(nullptr, clone);
    m_Owned.push_back(clone->GetInstanceID());
    EXPECT_EQ("Awake 42,OnEnableINTERNAL,OnEnable", TakeLog());
    MonoBehaviour* copy = static_cast<MonoBehaviour*>(clone->FindComponentOfType(MonoBehaviour::GetClassTypeStatic()));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(m_Script->GetInstanceID(), copy->GetScriptReference().GetScript());
    // Same script asset, but a managed instance of its own; a shared one would let a change in the
    // clone reach the source.
    EXPECT_NE(source.GetInstance(), copy->GetInstance());
}
}

namespace
{
// A camera subsystem with one camera, on the game object it is given, and the render manager's
// render-object list.
// A module's list of behaviour nodes; the nodes still in it leave it with the list.
struct TestNodeList
{
    // An empty list is a ring of the head alone, which is what Empty tests for. Inserting and
    // unlinking then need no case for null neighbours.
    TestNodeList() { head.prev = head.next = &head; }
    // Behaviours may outlive the list. Each unlink moves head.next on, so the loop ends when the
    // ring is empty, and no node keeps a pointer to the freed head.
    ~TestNodeList()
    {
        while (!Empty())
            static_cast<ManagerListNode*>(head.next)->Unlink();
    }
    bool Empty() const { return head.next == &head; }
    // The head is a bare pair of links without data, so the cast to a node is valid just for other
    // entries, hence the test for an empty list first.
    MonoBehaviour* First() const { return Empty() ? nullptr : static_cast<MonoBehaviour*>(static_cast<const ManagerListNode*>(head.next)->data); }

    // The ring points at this address, so a list must not be copied or moved.
    ManagerListLinks head;
};

// Installs itself as the camera service for as long as it lives. Behaviours add their filters when
// they are enabled, so it has to exist before the game object is activated. Given a null game
// object, it finds no camera and just offers the render-object list.
class TestCameras : public ICameraScripting
{
public:
    explicit TestCameras(GameObject* cameraGameObject)
        : m_CameraGameObject(cameraGameObject)
    {
        SetCameraScripting(this);
    }
    ~TestCameras() override { SetCameraScripting(nullptr); }

    // The game object itself is handed out as its camera. Callers pass the pointer back to the two
    // filter methods, which check that it is the same one.
    Object* FindCamera(GameObject& gameObject) override { return &gameObject == m_CameraGameObject ? &gameObject : nullptr; }
    void AddImageFilter(Object& camera, const ImageFilter& filter) override
    {
        EXPECT_EQ(m_CameraGameObject, &camera);
        filters.push_back(filter);
    }
    // A filter is identified by its behaviour and render function together, so other filters stay
    // where they are.
    void RemoveImageFilter(Object& camera, Object* behaviour, ImageFilter::RenderFunction render) override
    {
        EXPECT_EQ(m_CameraGameObject, &camera);
        std::erase_if(filters, [&](const ImageFilter& filter) { return filter.behaviour == behaviour && filter.render == render; });
    }
    ManagerListLinks& GetOnRenderObjectList() override { return m_RenderObjects.head; }

    // What the render manager does each frame.
    void CallOnRenderObjects()
    {
        for (ManagerListLinks* node = m_RenderObjects.head.next; node != &m_RenderObjects.head;)
        {
            // Read before the call, because a script may leave the list from inside
            // OnRenderObject.
            ManagerListLinks* next = node->next;
            static_cast<MonoBehaviour*>(static_cast<ManagerListNode*>(node)->data)->CallOnRenderObject();
            node = next;
        }
    }
    bool RenderObjectListEmpty() const { return m_RenderObjects.Empty(); }

    std::vector<ImageFilter> filters;

private:
    GameObject* m_CameraGameObject;
    TestNodeList m_RenderObjects;
};

// A GUI module keeping its behaviour list and running OnGUI through the behaviour's wrapper.
class TestGUIModule : public IIMGUI
{
public:
    TestGUIModule() { SetIIMGUI(this); }
    ~TestGUIModule() override { SetIIMGUI(nullptr); }

    // Records what the behaviour passed and then runs the script. The cursor is noted before it is
    // raised, so a state that is kept shows 0 on the first call and 1 on the second; one created
    // anew each time would show 0 twice.
    bool CallBehaviourGUI(const GUIBehaviourCallArguments& arguments, ObjectGUIState& state, ScriptingMethodPtr onGUI, InstanceID behaviour) override
    {
        passedArguments.push_back(&arguments);
        states.push_back(&state);
        firstWords.push_back(uint64_t(state.cursor));
        ++state.cursor;
        ScriptingInvocation call(ScriptingWrapperForInstanceID(behaviour), onGUI);
        call.Invoke(nullptr);
        return true;
    }
    // Unlinks the node before inserting it at the tail, so adding a behaviour that is already
    // listed moves it and does not list it twice.
    void AddGUIBehaviour(ManagerListNode& node) override
    {
        node.Unlink();
        node.prev = m_Behaviours.head.prev;
        node.next = &m_Behaviours.head;
        m_Behaviours.head.prev->next = &node;
        m_Behaviours.head.prev = &node;
    }
    ScriptingClassPtr GetGUIStyleClass() override { return nullptr; }
    // Any number other than 0 would do; finding 17 on the behaviour shows that it asked the module
    // with its own script class.
    int32_t GetGUIIdentifier(ScriptingClassPtr scriptClass) override { return scriptClass == TestClass("ModuleScript") ? 17 : 0; }

    MonoBehaviour* FirstBehaviour() const { return m_Behaviours.First(); }

    std::vector<const GUIBehaviourCallArguments*> passedArguments;
    std::vector<ObjectGUIState*> states;
    std::vector<uint64_t> firstWords;

private:
    TestNodeList m_Behaviours;
};

// An audio module recording what it is asked; filters and DSPs are entries of its tables.
class TestAudioModule : public NeutralAudioModule
{
public:
    TestAudioModule() { SetIAudio(this); }
    ~TestAudioModule() override { SetIAudio(nullptr); }

    // The DSP handed out is the filter's address under another type. Nothing here reads through
    // it; it just has to be a stable, non-null value.
    AudioDSP* GetOrCreateFilterDSP(AudioCustomFilter& filter) override
    {
        calls.push_back("dsp");
        return reinterpret_cast<AudioDSP*>(&filter);
    }
    // The address of the entry in owners serves as the filter. It stays valid because a deque does
    // not move its elements when one is added at the end; a vector could, and earlier filters
    // would then point to freed memory.
    AudioCustomFilter* CreateCustomFilter(Object& behaviour) override
    {
        calls.push_back("create");
        owners.push_back(&behaviour);
        return reinterpret_cast<AudioCustomFilter*>(&owners.back());
    }
    void DestroyCustomFilter(AudioCustomFilter*) override { calls.push_back("destroy"); }
    // Logged under another word than GetOrCreateFilterDSP, so tests can tell looking up a DSP from
    // asking for one to be made: disabling should do just the former.
    AudioDSP* GetFilterDSP(AudioCustomFilter& filter) override
    {
        calls.push_back("existing");
        return reinterpret_cast<AudioDSP*>(&filter);
    }
    void SetDSPBypass(AudioDSP&, bool bypass) override { calls.push_back(bypass ? "bypass" : "play"); }

    // Joins the calls with commas and empties the record, in the manner of the script log:
    // "create,dsp,play".
    std::string TakeCalls()
    {
        std::string text;
        for (const char* call : calls)
            text += text.empty() ? call : std::string(",") + call;
        calls.clear();
        return text;
    }

    std::vector<const char*> calls;
    std::deque<Object*> owners;
};

// Physics modules turning a payload (an int here) into the managed object scripts receive.
class TestPhysics : public IPhysics
{
public:
    TestPhysics() { SetIPhysics(this); }
    ~TestPhysics() override { SetIPhysics(nullptr); }
    // The tests pass a pointer to an int32_t as the collision, and the text shows which module
    // converted it: 7 becomes "3D 7".
    ScriptingObjectPtr CreateScriptingCollision(void* collision) override
    {
        return ScriptingObjectPtr(ScriptingStringNew(Format("3D %d", *static_cast<int32_t*>(collision)).c_str()));
    }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }
};

// The 2D counterpart: the same kind of payload comes out as "2D 9", so a message converted by the
// wrong module would be seen.
class TestPhysics2D : public NullPhysics2D
{
public:
    TestPhysics2D() { SetIPhysics2D(this); }
    ~TestPhysics2D() override { SetIPhysics2D(nullptr); }
    ScriptingObjectPtr ConvertCollision2DToManaged(void* collision) override
    {
        return ScriptingObjectPtr(ScriptingStringNew(Format("2D %d", *static_cast<int32_t*>(collision)).c_str()));
    }
};

// A message of the tests' own whose declared payload type, Collision2D, decides that the 2D module
// does the conversion.
MessageIdentifier kModuleCollision2D("OnModuleCollision2D", MessageIdentifier::kSendToScripts, "Collision2D");

class MonoBehaviourModulesTest : public MonoBehaviourTest
{
protected:
    // The wrappers the engine hands scripts (game objects, render textures) need the engine
    // classes mapped, whatever ran before.
    static void SetUpTestSuite()
    {
        MonoBehaviourTest::SetUpTestSuite();
        GetMonoManager().RebuildClassIDToScriptingClass();
    }

    // An active game object with an enabled behaviour running the script; the registration
    // calls are taken.
    MonoBehaviour& Running(const char* className)
    {
        // Unlike RunningScript this takes any test class and drops the registration calls
        // unchecked, as they differ from class to class.
        GameObject& gameObject = NewGameObject();
        MonoBehaviour& behaviour = AddScript(gameObject, Script(className));
        gameObject.Activate();
        TakeLog();
        return behaviour;
    }
};

TEST_F(MonoBehaviourModulesTest, ImageEffectsJoinTheCameraOfTheirGameObjectWithTheMethodsAttributes)
{
    struct Case
    {
        const char* script;
        uint8_t transformsToLDR;
        uint8_t usesCommandBuffer;
        int32_t stage;
    };
    // Each case pairs a script with the filter fields its method's attributes should give. A
    // method marked for both stages counts as opaque, and its command-buffer flag then stays 0,
    // unlike the script that is after-scale alone.
    const Case cases[] = {
        {"ModuleScript", 1, 0, ImageFilter::kStageOpaque},
        {"AfterScaleEffectScript", 0, 1, ImageFilter::kStageAfterScale},
        {"PlainEffectScript", 0, 0, ImageFilter::kStageDefault},
        {"OpaqueAfterScaleEffectScript", 0, 0, ImageFilter::kStageOpaque},
        {"RenderTextureEffectScript", 0, 0, ImageFilter::kStageDefault},
    };
    for (const Case& c : cases)
    {
        GameObject& gameObject = NewGameObject();
        // Lives for one round, and it is built before the activation so that the filter finds its
        // camera. The game object is destroyed while it still exists, so the removal can be
        // checked as well.
        TestCameras cameras(&gameObject);
        MonoBehaviour& behaviour = AddScript(gameObject, Script(c.script));
        gameObject.Activate();
        ASSERT_EQ(1u, cameras.filters.size()) << c.script;
        const ImageFilter& filter = cameras.filters[0];
        EXPECT_EQ(&behaviour, filter.behaviour) << c.script;
        EXPECT_EQ(c.transformsToLDR, filter.transformsToLDR) << c.script;
        EXPECT_EQ(c.usesCommandBuffer, filter.usesCommandBuffer) << c.script;
        EXPECT_EQ(c.stage, filter.stage) << c.script;
        behaviour.SetEnabled(false);
        EXPECT_TRUE(cameras.filters.empty()) << c.script << ": disabling removes the filter";
        behaviour.SetEnabled(true);
        EXPECT_EQ(1u, cameras.filters.size()) << c.script;
        DestroyObjectNow(&gameObject);
        EXPECT_TRUE(cameras.filters.empty()) << c.script;
    }
    TakeLog();
}

TEST_F(MonoBehaviourModulesTest, TheCameraCallsOnRenderImageWithTheTexturesAfterTheLazyStart)
{
    GameObject& gameObject = NewGameObject();
    TestCameras cameras(&gameObject);
    MonoBehaviour& behaviour = AddScript(gameObject, Script("ModuleScript"));
    gameObject.Activate();
    TakeLog();
    ASSERT_EQ(1u, cameras.filters.size());
    GameObject& source = NewGameObject();
    // Plays the camera's part by calling the stored function directly. Start has not run yet, so
    // the first image runs it. The game objects take the place of textures, and the script logs
    // the class names it receives; a null destination reaches it as null.
    cameras.filters[0].render(&behaviour, &source, nullptr);
    cameras.filters[0].render(&behaviour, &source, &source);
    EXPECT_EQ("Start,OnRenderImage GameObject null,OnRenderImage GameObject GameObject", TakeLog());

    // A game object without a camera: no filter.
    GameObject& other = NewGameObject();
    AddScript(other, Script("ModuleScript"));
    other.Activate();
    // Still the one filter of the first script: the second game object has no camera, so its
    // script stays without a filter and logs no error here.
    EXPECT_EQ(1u, cameras.filters.size());
}

// With the camera subsystem's services the filter lands on the real camera, once, and leaves
// it when the script is disabled.
TEST_F(MonoBehaviourModulesTest, AScriptWithOnRenderImageAddsOneFilterToItsCamera)
{
    InstallCameraScripting();
    GameObject& gameObject = NewGameObject();
    Camera& camera = *static_cast<Camera*>(Object::Produce(nullptr, &Camera::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    camera.Reset();
    gameObject.AddComponentInternal(camera);
    MonoBehaviour& behaviour = AddScript(gameObject, Script("ModuleScript"));
    gameObject.Activate();
    TakeLog();
    const ImageFilters& filters = camera.GetImageFilters();
    // The method of this script is marked for the opaque stage, so the filter belongs to the list
    // run after opaque geometry and the final list stays empty.
    ASSERT_EQ(1u, filters.GetAfterOpaqueFilters().size());
    EXPECT_TRUE(filters.GetFinalFilters().empty());
    EXPECT_EQ(&behaviour, filters.GetAfterOpaqueFilters()[0].behaviour);
    behaviour.SetEnabled(false);
    EXPECT_TRUE(filters.IsEmpty());
    behaviour.SetEnabled(true);
    EXPECT_EQ(1u, filters.GetAfterOpaqueFilters().size());
    RemoveCameraScripting();
}

namespace
{
// Texture IDs of its own, so that the process-wide pool stays as other tests expect it.
class OwnTextureIDsDevice : public RecordingGfxDevice
{
public:
    // The first ID given out is 9501, and freeing does nothing, so no ID is used twice by one
    // device.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    uint32_t m_LastID = 9500;
};
} // namespace

// An "OnRenderImage" over two render textures is the camera's image filter and receives the
// render textures' wrappers.
TEST_F(MonoBehaviourModulesTest, OnRenderImageOverRenderTexturesMakesTheScriptAnImageFilter)
{
    GameObject& gameObject = NewGameObject();
    TestCameras cameras(&gameObject);
    MonoBehaviour& behaviour = AddScript(gameObject, Script("RenderTextureEffectScript"));
    gameObject.Activate();
    ASSERT_EQ(1u, cameras.filters.size());
    EXPECT_EQ(&behaviour, cameras.filters[0].behaviour);
    // The format queries and the device must be in place before the render textures are made.
    RegisterTestFormatQueries();
    OwnTextureIDsDevice device;
    SetGfxDevice(&device);
    Object* textures[2] = {};
    for (Object*& texture : textures)
    {
        ScriptingExceptionPtr exception = nullptr;
        // The managed method creates the texture, and the native object is then taken from the
        // pointer cached in the wrapper.
        texture = ScriptingObjectGetCachedPtr<Object>(ScriptingInvocation(TestMethod("RenderTextureFaces", "NewRenderTexture")).Invoke(&exception));
        ASSERT_NE(nullptr, texture);
    }
    cameras.filters[0].render(&behaviour, textures[0], textures[1]);
    cameras.filters[0].render(&behaviour, textures[0], nullptr);
    EXPECT_EQ("OnRenderImage RenderTexture RenderTexture,OnRenderImage RenderTexture null", TakeLog());
    // The textures go while their device is still set. The global pointer is cleared after that,
    // because the device is a local of this test.
    for (Object* texture : textures)
        DestroyObjectNow(texture);
    SetGfxDevice(nullptr);
}

namespace
{
// Run by the transparent node's draw: what the test wants to know at that moment.
std::function<void()> s_AtTransparentDraw;
// A render node takes a plain function pointer, which cannot carry captured state, so the test's
// action is held in a static. An empty one makes the draw do nothing.
void TransparentDraw(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    if (s_AtTransparentDraw)
        s_AtTransparentDraw();
}
} // namespace

// A camera render through the render loop: the opaque-stage script filter runs once, before the
// transparent geometry, the plain one once after it, both with render textures (the camera's
// texture in, a temporary out); disabled scripts run no more.
TEST_F(MonoBehaviourModulesTest, ScriptImageFiltersRunAroundTheTransparentStageOfEachRender)
{
    // The transparent draw splits the log in two: what the scripts logged before it is taken
    // during the draw, the rest after the render. This gives the order of the filters relative to
    // the geometry without looking at any image.
    InstallCameraScripting();
    RegisterTestFormatQueries();
    // Declared outside the block, so that it outlives the scope that has it installed.
    OwnTextureIDsDevice device;
    {
        renderloop_test::DeviceScope scope(device);
        RenderBufferManager::Create();
        // The filters' temporaries are 8-bit like the camera's target: the device renders to it.
        const uint32_t savedCaps = GetGraphicsCaps().formatCaps[kFormatRGBA8_UNorm];
        // These capabilities are process-wide. The old values are kept and put back at the end of
        // the block, or later tests would see formats their device does not offer.
        GetGraphicsCaps().formatCaps[kFormatRGBA8_UNorm] = ~0u;
        // The chain's temporaries take the device's default colour format.
        const int32_t savedDefault = GetGraphicsCaps().defaultFormats[kDefaultFormatLDR];
        GetGraphicsCaps().defaultFormats[kDefaultFormatLDR] = int32_t(kFormatRGBA8_UNorm);
        GameObject& gameObject = NewGameObject();
        Camera& camera =
            *static_cast<Camera*>(Object::Produce(nullptr, &Camera::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        camera.Reset();
        gameObject.AddComponentInternal(camera);
        MonoBehaviour& opaque = AddScript(gameObject, Script("OpaqueStageEffectScript"));
        MonoBehaviour& final = AddScript(gameObject, Script("FinalStageEffectScript"));
        gameObject.Activate();
        TakeLog();
        ScriptingExceptionPtr exception = nullptr;
        RenderTexture& target =
            *ScriptingObjectGetCachedPtr<RenderTexture>(ScriptingInvocation(TestMethod("RenderTextureFaces", "NewRenderTexture")).Invoke(&exception));
        target.SetName("target");
        camera.SetTargetTexture(&target);

        renderloop_test::TestShader shader({{""}}, 3000);
        auto material = renderloop_test::MakeMaterial(shader.Get(), 1);
        RenderNodeMaterial slot = {material.get(), -1};
        SharedRenderData* data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        // The node uses the material beside the local pointer, hence one more reference.
        material->AddRef();
        RenderNode& node = data->nodes.AppendNode();
        node = renderloop_test::MakeNode(&slot, 1, Vector3f(0, 0, 5));
        node.executeCallback = &TransparentDraw;
        std::string atDraw;
        // Captures atDraw by reference and appends to it, so it must be cleared before that string
        // goes out of scope, and the string must be emptied before each further render.
        s_AtTransparentDraw = [&] { atDraw += TakeLog(); };
        ShaderPassContext passContext;
        auto render = [&] {
            // Set again before each render, so that both renders start from the same target.
            camera.SetCurrentTargetTexture(&target);
            CullResults cull;
            RenderCameraWithRenderLoop(camera, cull, *data, passContext, 0);
        };
        // Each stage works in place on the camera's texture: it reads that texture and writes a
        // temporary of the chain, which is copied back; the final stage runs after the
        // transparent geometry.
        render();
        // Taken in the draw, so the opaque script had run by then and the final one had not. One
        // entry in each string also shows that each script ran once.
        EXPECT_EQ("opaque target ImageEffects Temp", atDraw);
        EXPECT_EQ("final target ImageEffects Temp", TakeLog());
        opaque.SetEnabled(false);
        final.SetEnabled(false);
        atDraw.clear();
        render();
        // With both scripts disabled the transparent node is still drawn but finds an empty log.
        EXPECT_EQ("", atDraw);
        EXPECT_EQ("", TakeLog());

        s_AtTransparentDraw = nullptr;
        data->nodes.Clear(false);
        data->Release();
        // The camera lets go of its target before both are destroyed, and the pool releases its
        // temporaries before it is destroyed itself.
        camera.SetTargetTexture(nullptr);
        DestroyObjectNow(&gameObject);
        DestroyObjectNow(&target);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        GetGraphicsCaps().formatCaps[kFormatRGBA8_UNorm] = savedCaps;
        GetGraphicsCaps().defaultFormats[kDefaultFormatLDR] = savedDefault;
    }
    RemoveCameraScripting();
}

TEST_F(MonoBehaviourModulesTest, RenderObjectCallsReachEnabledBehavioursOnTheRenderManagersList)
{
    // No game object with a camera is needed: this test uses just the render-object list.
    TestCameras cameras(nullptr);
    MonoBehaviour& behaviour = Running("ModuleScript");
    cameras.CallOnRenderObjects();
    cameras.CallOnRenderObjects();
    EXPECT_EQ("Start,OnRenderObject,OnRenderObject", TakeLog());
    behaviour.SetEnabled(false);
    EXPECT_TRUE(cameras.RenderObjectListEmpty());
    behaviour.SetEnabled(true);
    // Enabling what is enabled already must not add a second entry; the single call logged below
    // shows that.
    behaviour.SetEnabled(true);
    cameras.CallOnRenderObjects();
    EXPECT_EQ("OnRenderObject", TakeLog()) << "once in the list";
    // Empties the list first, so that a script without the method would be the only possible entry
    // in the next check.
    behaviour.SetEnabled(false);
    Running("PlainEffectScript");
    EXPECT_TRUE(cameras.RenderObjectListEmpty()) << "only scripts with the method join";
}

// The same list as in the test before, but walked by a real camera render, so what counts is how
// often one render calls each script.
TEST_F(MonoBehaviourModulesTest, EachCameraRenderRunsTheRenderObjectScriptsOnceAfterItsImage)
{
    InstallCameraScripting();
    OwnTextureIDsDevice device;
    {
        renderloop_test::DeviceScope scope(device);
        MonoBehaviour& first = Running("ModuleScript");
        MonoBehaviour& second = Running("ModuleScript");
        GameObject& gameObject = NewGameObject();
        Camera& camera =
            *static_cast<Camera*>(Object::Produce(nullptr, &Camera::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        camera.Reset();
        gameObject.AddComponentInternal(camera);
        gameObject.Activate();
        TakeLog();
        SharedRenderData* data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        ShaderPassContext passContext;
        // Each render gets culling results of its own; just the flags differ between the calls.
        auto render = [&](uint32_t flags) {
            CullResults cull;
            RenderCameraWithRenderLoop(camera, cull, *data, passContext, flags);
        };
        render(0);
        // Each script gets its Start right before its own first call, so the two pairs follow each
        // other and the Starts do not come together.
        EXPECT_EQ("Start,OnRenderObject,Start,OnRenderObject", TakeLog());
        render(0);
        EXPECT_EQ("OnRenderObject,OnRenderObject", TakeLog());
        // A replacement render draws no flares and runs no render-object scripts.
        render(kCameraRenderReplacement);
        EXPECT_EQ("", TakeLog());
        second.SetEnabled(false);
        render(0);
        EXPECT_EQ("OnRenderObject", TakeLog());
        // Now both scripts have left the render-object list, before the camera and its service go.
        first.SetEnabled(false);
        data->Release();
        DestroyObjectNow(&gameObject);
    }
    RemoveCameraScripting();
}

TEST_F(MonoBehaviourModulesTest, TheGUIModuleRunsOnGUIWithTheBehavioursOwnState)
{
    TestGUIModule module;
    ScopedLogCapture log;
    MonoBehaviour& behaviour = Running("ModuleScript");
    // Enabling put the behaviour on the module's list; no GUI call is needed for that.
    EXPECT_EQ(&behaviour, module.FirstBehaviour());
    EXPECT_EQ(17, behaviour.GetGUIIdentifier());
    EXPECT_EQ("", log.GetConsoleText()) << "the stripped-module line is only for a missing module";

    // The module's arguments are its own: the behaviour hands them on untouched.
    alignas(8) const char storage[8] = {};
    // The bytes are not read as arguments by this test or by its module. Just the address matters,
    // and it is compared below with the one the module received.
    const GUIBehaviourCallArguments& arguments = *reinterpret_cast<const GUIBehaviourCallArguments*>(storage);
    EXPECT_TRUE(behaviour.DoGUI(arguments));
    EXPECT_TRUE(behaviour.DoGUI(arguments));
    EXPECT_EQ("Start,OnGUI,OnGUI", TakeLog());
    ASSERT_EQ(2u, module.states.size());
    EXPECT_EQ(&arguments, module.passedArguments[0]);
    // The state belongs to the behaviour, so both calls must pass the same address. A fresh state
    // for each call would lose what the GUI keeps between events.
    EXPECT_EQ(module.states[0], module.states[1]) << "one state per behaviour";
    EXPECT_EQ((std::vector<uint64_t>{0, 1}), module.firstWords) << "created zero-filled, then kept";

    behaviour.SetEnabled(false);
    EXPECT_EQ(nullptr, module.FirstBehaviour());
    MonoBehaviour& withoutGUI = Running("LifeScript");
    // A script without OnGUI answers false, does not reach the module and has not joined its list,
    // so Start does not run for it either.
    EXPECT_FALSE(withoutGUI.DoGUI(arguments));
    EXPECT_EQ(nullptr, module.FirstBehaviour());
    EXPECT_EQ("", TakeLog());
}

TEST_F(MonoBehaviourModulesTest, TheAudioFilterPlaysWhileEnabledAndIsFreedWithTheBehaviour)
{
    TestAudioModule audio;
    MonoBehaviour& behaviour = Running("ModuleScript");
    // Enabling creates the filter, asks for its DSP and lifts the bypass, in that order: the DSP
    // needs the filter.
    EXPECT_EQ("create,dsp,play", audio.TakeCalls());
    ASSERT_EQ(1u, audio.owners.size());
    EXPECT_EQ(&behaviour, audio.owners[0]);
    // Asking again gives the same filter and makes no call to the module, or the next comparison
    // would show it.
    EXPECT_EQ(behaviour.GetOrCreateAudioFilter(), behaviour.GetOrCreateAudioFilter());
    behaviour.SetEnabled(false);
    // Disabling silences the DSP that exists and keeps it. It must not go through the creating
    // call, which could make a DSP just to switch it off.
    EXPECT_EQ("existing,bypass", audio.TakeCalls());
    behaviour.SetEnabled(true);
    EXPECT_EQ("dsp,play", audio.TakeCalls()) << "the filter is kept";
    DestroyObjectNow(behaviour.GetGameObject());
    // Destruction disables first and frees last, so the DSP is bypassed before its filter goes.
    EXPECT_EQ("existing,bypass,destroy", audio.TakeCalls());

    Running("LifeScript");
    EXPECT_EQ("", audio.TakeCalls()) << "only scripts with OnAudioFilterRead get a filter";
    GameObject& inactive = NewGameObject();
    MonoBehaviour& waiting = AddScript(inactive, Script("ModuleScript"));
    EXPECT_EQ(nullptr, waiting.GetOrCreateAudioFilter()) << "an inactive game object has none";
    EXPECT_EQ("", audio.TakeCalls());
    TakeLog();
}

TEST_F(MonoBehaviourModulesTest, CollisionMessagesCarryThePhysicsModulesObjects)
{
    MonoBehaviour& behaviour = Running("ModuleScript");
    GameObject& gameObject = *behaviour.GetGameObject();
    int32_t payload = 7;
    // The message holds the address of payload, not its value. The object is made on delivery,
    // which is why the same data carries 9 further down after payload was changed.
    MessageData collision(GetTypeManager().FindByName("Collision"), static_cast<void*>(&payload));
    MessageData collision2D(GetTypeManager().FindByName("Collision2D"), static_cast<void*>(&payload));
    ASSERT_NE(nullptr, collision.type);
    ASSERT_NE(nullptr, collision2D.type);
    gameObject.SendMessage(kOnCollisionEnter, collision);
    gameObject.SendMessage(kModuleCollision2D, collision2D);
    EXPECT_EQ("", TakeLog()) << "without the modules nothing is called";
    {
        // With the 3D module alone just the 3D message arrives; the other is dropped without a log
        // entry. The module is removed at the end of the block, and the 2D one is then tried by
        // itself with the opposite result.
        TestPhysics physics;
        gameObject.SendMessage(kOnCollisionEnter, collision);
        gameObject.SendMessage(kModuleCollision2D, collision2D);
        EXPECT_EQ("OnCollisionEnter 3D 7", TakeLog());
    }
    TestPhysics2D physics2D;
    payload = 9;
    gameObject.SendMessage(kModuleCollision2D, collision2D);
    gameObject.SendMessage(kOnCollisionEnter, collision);
    EXPECT_EQ("OnModuleCollision2D 2D 9", TakeLog());
}
TEST_F(MonoBehaviourModulesTest, StateMachineBehavioursOfTheAnimationModuleJoinNothingAndAwakeOnce)
{
    // The animation module marks the caches of its state-machine behaviours as they are built.
    const auto markStateMachines = [](MonoScriptCache* cache) {
        // Sets both flags, for this one class; caches of other classes built while the callback is
        // registered stay as they are.
        if (cache->klass == TestClass("StateMachineScript"))
            cache->isStateMachineBehaviour = cache->sharedBetweenAnimators = 1;
    };
    // The cache is made while the script asset is built, so the callback has to be registered
    // before that. It is removed right after, so that it does not mark the caches of later tests.
    GlobalCallbacks::Get().scriptCacheCreated.Register(markStateMachines);
    MonoScript* script = Script("StateMachineScript");
    GlobalCallbacks::Get().scriptCacheCreated.Unregister(markStateMachines);
    ASSERT_NE(nullptr, script->GetScriptCache());
    ASSERT_EQ(1, script->GetScriptCache()->isStateMachineBehaviour);

    GameObject& gameObject = NewGameObject();
    TestCameras cameras(&gameObject);
    // Present so that the collision message could be delivered: the empty log then comes from the
    // kind of script and not from a missing module. The camera stands there for the same reason.
    TestPhysics physics;
    MonoBehaviour& behaviour = AddScript(gameObject, script);
    gameObject.Activate();
    EXPECT_EQ("Awake,OnEnable", TakeLog()) << "the activation's awake, not the registration";
    RunFrame();
    behaviour.CallUpdateMethod(kEngineMethodUpdate);
    int32_t payload = 1;
    MessageData collision(GetTypeManager().FindByName("Collision"), static_cast<void*>(&payload));
    gameObject.SendMessage(kOnCollisionEnter, collision);
    // Called past the camera, which has no filter for this script, so the behaviour's own guard
    // has to refuse it before the null textures matter.
    behaviour.RenderImageFilter(nullptr, nullptr);
    EXPECT_TRUE(cameras.filters.empty());
    EXPECT_EQ("", TakeLog()) << "no frame calls, messages or image calls";

    // A repeated awake after loading finds the behaviour awoken already and calls nothing.
    behaviour.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ("", TakeLog()) << "awoken once";
}
}

namespace
{
// Tests scripts that come from a file. A file is first built from live objects by a separate
// persistent manager, the objects are destroyed, and the manager under test then loads it, so
// whatever is found afterwards was read.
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

    // Gives the next object of the file: the n-th one made has path ID n.
    typedef std::function<Object&(const ClassType&)> Producer;

    // The objects make builds, written as the file at path and then destroyed. They are made in a
    // manager of their own, so that the file's IDs are its business; a script host's type names
    // its script, which must be one of the file's objects.
    void WriteFile(const std::string& path, const std::function<void(const Producer&)>& make)
    {
        // The manager under test is set aside, not used for writing, and is put back before the
        // file is stored. It therefore knows nothing of the objects that were written.
        PersistentManager* underTest = GetPersistentManager();
        SetPersistentManager(nullptr);
        CreatePathNamePersistentManager();
        PersistentManager& writing = *GetPersistentManager();
        std::vector<Object*> objects;
        make([&](const ClassType& type) -> Object& {
            // The ID is asked for by path and running number before the object is made, so the
            // n-th object has the instance ID that stands for path ID n in this file.
            const InstanceID id = writing.GetInstanceIDFromPathAndFileID(path, static_cast<int64_t>(objects.size() + 1));
            objects.push_back(Object::Produce(&type, &type, id, kMemBaseObject, kCreateDefault));
            return *objects.back();
        });
        // Turns an instance ID back into a path ID by its place in the list. 0 means the object is
        // not part of the file, which is also the answer for a host without a script.
        const auto pathIDOf = [&](InstanceID id) {
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i]->GetInstanceID() == id)
                    return static_cast<int64_t>(i + 1);
            return int64_t(0);
        };

        SerializedFileWriter writer;
        {
            PersistentManager::WriteNameSpaceScope scope(writing, path, writer);
            // Keyed by class and script together: hosts of one script share a type, hosts of
            // different scripts need types of their own, since their fields differ. Objects that
            // are no hosts have script 0 and share one type per class.
            std::map<std::pair<int32_t, int64_t>, int32_t> types;
            for (size_t i = 0; i < objects.size(); ++i)
            {
                Object& object = *objects[i];
                const int64_t script =
                    object.Is<MonoBehaviour>() ? pathIDOf(static_cast<MonoBehaviour&>(object).GetScriptReference().GetScript()) : 0;
                const auto key = std::make_pair(object.GetClassType()->classID, script);
                if (types.find(key) == types.end())
                {
                    const int16_t scriptType = script != 0 ? static_cast<int16_t>(writer.AddScriptType(LocalFileObjectID{0, script})) : int16_t(-1);
                    types[key] = writer.AddType(key.first, nullptr, scriptType);
                }
                BlockMemoryCacheWriter sink(kMemTempAlloc);
                serialize_test::WriteObject(object, sink, kSerializedFileTransfer);
                const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
                // The same number as in the producer, i + 1, so that references between the
                // objects, which were written as path IDs, lead to the right ones.
                writer.AddObject(static_cast<int64_t>(i + 1), types[key], bytes.data(), bytes.size());
            }
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        std::vector<InstanceID> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        // By instance ID: a destroyed game object takes its components with it.
        for (InstanceID id : ids)
            if (Object* object = FindRegisteredObject(id); object != nullptr && object->Is<GameObject>())
                DestroyObjectNow(object);
        // What is left now belongs to no game object: the scripts and any host made without one.
        for (InstanceID id : ids)
            if (Object* object = FindRegisteredObject(id))
                DestroySingleObject(object);
        DestroyPersistentManager();
        SetPersistentManager(underTest);
        ASSERT_TRUE(vfs_test::WriteWholeFile(path, bytes.data(), bytes.size()));
        // Building and destroying the objects ran script methods; their entries are dropped so
        // that a test sees those of loading alone.
        TakeLog();
    }

    // A script asset of the test class, resolved.
    static MonoScript& NewScript(const Producer& produce, const char* className)
    {
        MonoScript& script = static_cast<MonoScript&>(produce(MonoScript::GetClassTypeStatic()));
        // The class is set by name, as a stored script asset has it, and Rebuild then looks it up.
        // A host can be bound to the script after that.
        script.SetClass(className, "ScriptingTests", kTestAssembly);
        script.Rebuild();
        return script;
    }

    // Binds the script at once, so the managed instance exists on return and the caller can fill
    // its fields before they are written.
    static MonoBehaviour& NewHost(const Producer& produce, MonoScript& script)
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(produce(MonoBehaviour::GetClassTypeStatic()));
        behaviour.GetScriptReference().SetScript(behaviour, script.GetInstanceID());
        return behaviour;
    }

    // Null stands for an object that is not loaded as well as for one of another class, so one
    // check by the caller covers both.
    MonoBehaviour* LoadedHost(const char* file, int64_t pathID)
    {
        Object* loaded = FindRegisteredObject(IDOf(file, pathID));
        return loaded != nullptr && loaded->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(loaded) : nullptr;
    }
};

TEST_F(MonoBehaviourLoading, AFileWithAScriptAndAScriptComponentLoadsBindsReadsAndAwakens)
{
    const std::string path = PathOf("level0");
    // The order of the produce calls sets the path IDs: script 1, game object 2, transform 3,
    // behaviour 4. The checks after loading use these numbers.
    WriteFile(path, [](const Producer& produce) {
        MonoScript& script = NewScript(produce, "LifeScript");
        GameObject& gameObject = static_cast<GameObject&>(produce(GameObject::GetClassTypeStatic()));
        gameObject.AddComponentInternal(static_cast<Transform&>(produce(Transform::GetClassTypeStatic())));
        MonoBehaviour& behaviour = NewHost(produce, script);
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        ScriptingInvocation set(behaviour.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
        set.AddInt(42);
        set.Invoke(nullptr);
    });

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
    // Does by hand what happens to the objects of a scene. The activation that was stored takes
    // effect in the refresh, and Awake then sees the loaded 42.
    gameObject.SetIsPersistent(false);
    gameObject.RefreshActivation();
    EXPECT_EQ("Awake 42,OnEnableINTERNAL,OnEnable", TakeLog());
    // Loading must be silent, so each captured entry is reported as a failure of its own, with its
    // text.
    for (const CapturedLogEntry& entry : log.GetEntries())
        ADD_FAILURE() << entry.message;
}

// Asks the script itself through a managed call, so the answer is the reference as script code
// would see it.
ScriptingObjectPtr PartnerOf(ScriptingObjectPtr instance)
{
    ScriptingInvocation get(instance, ScriptingClassFindMethod(TestClass("PartnerScript"), "GetPartner", 0));
    return get.Invoke(nullptr);
}

TEST_F(MonoBehaviourLoading, AReferenceToAScriptComponentStoredLaterFindsItsInstance)
{
    // The first host is read while the second is only produced as its field's target.
    const std::string path = PathOf("level0");
    // Path IDs are script 1, first host 2 and second host 3. The first refers forward to the
    // second, which has not been read when the field is filled.
    WriteFile(path, [](const Producer& produce) {
        MonoScript& script = NewScript(produce, "PartnerScript");
        MonoBehaviour& first = NewHost(produce, script);
        MonoBehaviour& second = NewHost(produce, script);
        ScriptingInvocation set(first.GetInstance(), ScriptingClassFindMethod(TestClass("PartnerScript"), "SetPartner", 1));
        set.AddObject(second.GetInstance());
        set.Invoke(nullptr);
    });

    ScopedLogCapture log;
    ASSERT_EQ(0, Manager().LoadFileCompletely(path));
    MonoBehaviour* first = LoadedHost("level0", 2);
    MonoBehaviour* second = LoadedHost("level0", 3);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, second->GetInstance());
    // The field must hold the very instance the second host ends up with. If reading that host
    // replaced its instance, the first would be left with a stale one.
    EXPECT_EQ(second->GetInstance(), PartnerOf(first->GetInstance()));
    EXPECT_EQ(nullptr, PartnerOf(second->GetInstance()));
    EXPECT_EQ(IDOf("level0", 1), second->GetScriptReference().GetScript());
    // Hosts of one script share its cache, whether they were bound by their own read or early as
    // the target of a reference.
    EXPECT_EQ(first->GetScriptReference().GetScriptCache(), second->GetScriptReference().GetScriptCache());
    for (const CapturedLogEntry& entry : log.GetEntries())
        ADD_FAILURE() << entry.message;
}

TEST_F(MonoBehaviourLoading, ALoadingThreadTakesScriptCachesWhileTheMainThreadRetainsAndReleasesThem)
{
    // The loading thread reads a script asset and its hosts, taking and releasing caches of the
    // script's class; the main thread meanwhile takes and frees caches of that class and another.
    constexpr int64_t kHosts = 8;
    const std::string path = PathOf("hosts");
    WriteFile(path, [](const Producer& produce) {
        MonoScript& script = NewScript(produce, "PartnerScript");
        for (int64_t i = 0; i < kHosts; ++i)
            NewHost(produce, script);
    });
    // The first class is the one both threads work on. The second is used by the main thread
    // alone, so its cache is made and freed again and again while the loading thread looks up the
    // other.
    ScriptingClassPtr classes[] = {TestClass("PartnerScript"), TestClass("OtherLifeScript")};
    MonoManager& manager = GetMonoManager();
    // No cache may be left from elsewhere, or the reference count below would not add up.
    ASSERT_EQ(nullptr, manager.FindScriptCache(classes[0]));
    // The outcome depends on how the threads interleave, so the load is repeated many times.
    for (int round = 0; round < 256; ++round)
    {
        std::atomic<bool> loaded{false};
        std::thread loading([&] {
            // The loading thread creates managed instances, so it has to be attached to the
            // scripting runtime for as long as it does.
            ManagedThreadScope scope;
            Manager().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, kLoadFileDefault, nullptr, kLockFlagNone);
            loaded.store(true);
        });
        // Taking and releasing at once frees the cache whenever nobody else holds it, so the
        // loading thread keeps meeting caches that are just being made or just going away.
        while (!loaded.load())
            for (ScriptingClassPtr klass : classes)
                AcquireScriptCache(klass, nullptr, 0)->Release();
        loading.join();
        // The objects read on the thread become visible here on the main thread. Their number is
        // the 8 hosts plus the script, 9.
        ASSERT_EQ(static_cast<size_t>(kHosts + 1), Manager().IntegrateAllThreadedObjects()) << round;

        const Object* script = FindRegisteredObject(IDOf("hosts", 1));
        ASSERT_TRUE(script != nullptr && script->Is<MonoScript>());
        MonoScriptCache* cache = static_cast<const MonoScript*>(script)->GetScriptCache();
        ASSERT_NE(nullptr, cache);
        // The registry must name the cache the script holds. If the race had made two caches for
        // the class, these would differ.
        EXPECT_EQ(cache, manager.FindScriptCache(classes[0])) << round;
        for (int64_t pathID = 2; pathID <= kHosts + 1; ++pathID)
        {
            MonoBehaviour* host = LoadedHost("hosts", pathID);
            ASSERT_NE(nullptr, host);
            EXPECT_NE(nullptr, host->GetInstance()) << pathID;
            EXPECT_EQ(cache, host->GetScriptReference().GetScriptCache()) << pathID;
        }
        // The registry's reference, the script's and one per host.
        EXPECT_EQ(kHosts + 2, cache->refCount.load()) << round;
        DestroyLoadedObjects();
        // The registry's own reference does not keep a cache alive once the script and its hosts
        // are gone, so the next round starts without one.
        EXPECT_EQ(nullptr, manager.FindScriptCache(classes[0])) << "freed with its last holder";
    }
}

TEST_F(MonoBehaviourLoading, AScriptComponentStoredBeforeItsScriptIsBoundWhenReadAndTakesItsStoredFields)
{
    // The host comes first in the file: its script is read ahead of it, so the host is bound while
    // its own data is read, and without a nested read inside that read. Both whole-file loads and
    // a load of the host alone (its script then read as the host needs it) are checked.
    const std::string path = PathOf("level0");
    WriteFile(path, [](const Producer& produce) {
        // Produced before the script, so the host has path ID 1 and the script 2, the reverse of
        // the other files. The script can be assigned just after both exist.
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(produce(MonoBehaviour::GetClassTypeStatic()));
        MonoScript& script = NewScript(produce, "LifeScript");
        behaviour.GetScriptReference().SetScript(behaviour, script.GetInstanceID());
        ScriptingInvocation set(behaviour.GetInstance(), ScriptingClassFindMethod(TestClass("LifeScript"), "SetCounter", 1));
        set.AddInt(42);
        set.Invoke(nullptr);
    });

    for (const bool wholeFile : {true, false})
    {
        SCOPED_TRACE(wholeFile ? "whole file" : "the host alone");
        ScopedLogCapture log;
        if (wholeFile)
            ASSERT_EQ(0, Manager().LoadFileCompletely(path));
        else
            ASSERT_NE(nullptr, Manager().ReadObject(IDOf("level0", 1)));
        // In both modes the script must have come along: reading the host alone has to pull in the
        // script it refers to.
        MonoBehaviour* host = LoadedHost("level0", 1);
        const Object* script = FindRegisteredObject(IDOf("level0", 2));
        ASSERT_NE(nullptr, host);
        ASSERT_TRUE(script != nullptr && script->Is<MonoScript>());
        EXPECT_EQ(IDOf("level0", 2), host->GetScriptReference().GetScript());
        ASSERT_NE(nullptr, host->GetInstance());
        EXPECT_NE(nullptr, host->GetScriptReference().GetScriptCache());
        EXPECT_EQ(static_cast<const MonoScript*>(script)->GetScriptCache(), host->GetScriptReference().GetScriptCache());
        // Read straight from the managed field, since no Awake has run that would log it. If the
        // host were bound after its data was read, the stored value would have had no instance to
        // go to.
        EXPECT_EQ(42, managed_field_test::Field<int32_t>(host->GetInstance(), "m_Counter")) << "the stored field, not the default 7";
        for (const CapturedLogEntry& entry : log.GetEntries())
            ADD_FAILURE() << entry.message;
        // Empties the manager, so that the second mode reads everything anew and does not find the
        // objects of the first.
        DestroyLoadedObjects();
    }
}
}
