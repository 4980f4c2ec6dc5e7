/*
 * Tests the core invokers in two groups. The CoreScriptingInvokers tests point table slots at
 * managed fixture methods, set these up with ResetProbe, call the invoker and compare the text
 * log, the result and the captured log entries. The ApplicationEntryPoints tests leave the table
 * alone and drive the methods it already holds through handlers that the ApplicationEvents fixture
 * installs. Both fixtures keep managed state that outlives a single call, so the tests reset or
 * clear it before they rely on it.
 */
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Points a core slot at a fixture method for one test and puts the table's method back after.
class ScopedCoreMethod
{
public:
    // Members are initialised in declaration order and before the body, so m_Installed holds the
    // table's method by the time the slot is overwritten.
    ScopedCoreMethod(CoreScriptingSlot slot, const char* className, const char* methodName)
        : m_Slot(slot)
        , m_Classes(const_cast<CoreScriptingClasses&>(GetCoreScriptingClasses()))
        , m_Installed(m_Classes.m_Slots[slot])
    {
        m_Classes.m_Slots[slot] = TestMethod(className, methodName);
        // An ASSERT macro cannot be used in a constructor, so a missing fixture method is only
        // recorded here and the test goes on with an empty slot.
        EXPECT_NE(nullptr, m_Classes.m_Slots[slot]) << methodName;
    }
    // Runs also when a failed ASSERT leaves the test early. The table is shared by the whole
    // process, so a slot left changed would reach later tests.
    ~ScopedCoreMethod() { m_Classes.m_Slots[m_Slot] = m_Installed; }

private:
    CoreScriptingSlot m_Slot;
    CoreScriptingClasses& m_Classes;
    void* m_Installed;
};

// Sets whether the probe methods throw and which answer the boolean ones give, and starts the
// probe's log afresh. A test that calls it twice therefore sees in ProbeLog only what followed the
// second call.
void ResetProbe(bool throwing, bool answer)
{
    ScriptingInvocation reset(TestMethod("EntryPointProbe", "Reset"));
    reset.AddBoolean(throwing);
    reset.AddBoolean(answer);
    reset.Invoke(nullptr);
}

std::string ProbeLog()
{
    // The std::string is built inside the return expression, while the temporaries that own the
    // characters are still alive.
    return ScriptingStringToCoreString(ScriptingInvocation(TestMethod("EntryPointProbe", "Log")).InvokeString(nullptr)).c_str();
}

std::string ExceptionMessage(ScriptingExceptionPtr exception)
{
    ScriptingExceptionInfo info;
    ScriptingExceptionExtractInfo(exception, info);
    return info.message.c_str();
}

// Takes a raw byte instead of a bool because the tests also need a 2, which a bool cannot hold.
// The field is written straight into the object's memory, at the field's offset from the object's
// start.
ScriptingObjectPtr NewProbeTarget(uint8_t written)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("ProbeTarget"));
    ScriptingFieldPtr field = ScriptingClassGetField(TestClass("ProbeTarget"), "m_Written");
    *(reinterpret_cast<uint8_t*>(target) + ScriptingFieldGetOffset(field)) = written;
    return target;
}
}

// A throwing quit query answers false: without a slot the exception is logged once, with one it is
// handed back and nothing is logged.
TEST(CoreScriptingInvokers, AThrowingQuitQueryAnswersFalseAndIsLoggedOnlyWithoutASlot)
{
    ScopedCoreMethod query(kCore_Application_Internal_ApplicationWantsToQuit, "EntryPointProbe", "Query");
    ResetProbe(false, true);
    EXPECT_TRUE(InvokeScriptingWantsToQuit());
    ResetProbe(false, false);
    EXPECT_FALSE(InvokeScriptingWantsToQuit());

    // The configured answer is true, so the false expected below can only come from the throw.
    ResetProbe(true, true);
    {
        // Each half has its own capture in its own block, so the entry counted here cannot show up
        // in the second check.
        ScopedLogCapture capture;
        EXPECT_FALSE(InvokeScriptingWantsToQuit());
        // ASSERT rather than EXPECT, because the next lines index the first entry.
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_NE(std::string::npos, capture.GetEntries()[0].message.find("probe query"));
        EXPECT_EQ("InvalidOperationException", capture.GetEntries()[0].context);
    }
    {
        ScopedLogCapture capture;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_FALSE(InvokeScriptingWantsToQuit(&exception));
        // Stops the test before ExceptionMessage is given a null exception.
        ASSERT_NE(nullptr, exception);
        EXPECT_NE(std::string::npos, ExceptionMessage(exception).find("probe query"));
        EXPECT_TRUE(capture.GetEntries().empty());
    }
    // Both throwing calls logged their entry before the throw; the two earlier queries were wiped
    // by the reset.
    EXPECT_EQ("query;query;", ProbeLog()) << "since the last reset";
}

// Each argument-free or one-argument entry point receives its argument in the method's form.
TEST(CoreScriptingInvokers, EntryPointsReceiveTheirArguments)
{
    // Three slots share the probe method Plain, so only the position of each entry in the log
    // tells them apart.
    ScopedCoreMethod quit(kCore_Application_Internal_ApplicationQuit, "EntryPointProbe", "Plain");
    ScopedCoreMethod deepLink(kCore_Application_InvokeDeepLinkActivated, "EntryPointProbe", "Text");
    ScopedCoreMethod focus(kCore_Application_InvokeFocusChanged, "EntryPointProbe", "Flag");
    ScopedCoreMethod tasks(kCore_VuzadSynchronizationContext_ExecuteTasks, "EntryPointProbe", "Plain");
    ScopedCoreMethod context(kCore_VuzadSynchronizationContext_InitializeSynchronizationContext, "EntryPointProbe", "Plain");
    ResetProbe(false, false);
    InvokeScriptingApplicationQuit();
    InvokeScriptingDeepLinkActivated(core::string("book://page/3"));
    InvokeScriptingDeepLinkActivated(core::string());
    InvokeScriptingFocusChanged(true);
    InvokeScriptingFocusChanged(false);
    InvokeScriptingExecuteTasks();
    InvokeScriptingInitializeSynchronizationContext();
    // The first plain comes from the quit call, the last two from the task and context calls. Each
    // flag is sent as true and as false, so a constant argument would not pass.
    EXPECT_EQ("plain;text 'book://page/3';text '';flag True;flag False;plain;plain;", ProbeLog());

    ResetProbe(true, false);
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingFocusChanged(true, &exception);
    // The message repeats the argument, which shows that it arrived even though the call ended in
    // a throw.
    EXPECT_NE(std::string::npos, ExceptionMessage(exception).find("probe flag True"));
}

TEST(CoreScriptingInvokers, TickRealtimeProbesAnswersTheWrittenBackByte)
{
    ScopedCoreMethod tick(
        kCore_ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes, "ProbeTarget", "Tick");
    struct Case
    {
        uint8_t written;
        // Is the opposite of expected in every row, so a result that was never written back fails
        // the case.
        bool before;
        bool throwing;
        bool expected;
    };
    const Case cases[] = {
        {1, false, false, true},
        {0, true, false, false},
        {2, true, false, false}, // only a stored 1 is true
        {1, false, true, true},  // written before the throw: still read back
    };
    for (const Case& c : cases)
    {
        // The throwing flag lives in EntryPointProbe, yet it also controls ProbeTarget's Tick, as
        // the check on exception below shows.
        ResetProbe(c.throwing, false);
        ScriptingObjectPtr target = NewProbeTarget(c.written);
        bool result = c.before;
        // Declared inside the loop so that a throw in one case cannot be mistaken for one in the
        // next.
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingTickRealtimeProbes(&target, &result, &exception);
        EXPECT_EQ(c.expected, result) << int(c.written);
        EXPECT_EQ(c.throwing, exception != nullptr);
    }
}

// The bake-type query writes through the caller's pointer; a throw before the write leaves it.
TEST(CoreScriptingInvokers, BakeTypeQueryWritesTheCallersBooleanUnlessItThrowsFirst)
{
    ScopedCoreMethod bake(kCore_SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef, "EntryPointProbe", "BakeType");
    ResetProbe(false, true);
    bool supported = false;
    InvokeScriptingIsLightmapBakeTypeSupported(4, &supported);
    EXPECT_TRUE(supported);
    ResetProbe(false, false);
    // supported is still true from the call before, so reading false proves a new write.
    InvokeScriptingIsLightmapBakeTypeSupported(4, &supported);
    EXPECT_FALSE(supported);

    // The probe would answer false and supported starts as true, so a value that stays true shows
    // that nothing was stored before the throw.
    ResetProbe(true, false);
    supported = true;
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingIsLightmapBakeTypeSupported(4, &supported, &exception);
    EXPECT_NE(nullptr, exception);
    EXPECT_TRUE(supported);
    // Holds one entry because of the reset above, and that entry shows that bake type 4 arrived
    // before the method threw.
    EXPECT_EQ("bake 4;", ProbeLog());
}

TEST(CoreScriptingInvokers, LightsCullingAndReflectionSystemCallsPassTheirData)
{
    ScopedCoreMethod lights(kCore_Lightmapping_RequestLights, "EntryPointProbe", "Lights");
    ScopedCoreMethod culling(kCore_BatchRendererGroup_InvokeOnPerformCulling, "EntryPointProbe", "Culling");
    ScopedCoreMethod create(kCore_BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New, "EntryPointProbe", "NewSystem");
    ScopedCoreMethod install(kCore_ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system,
                             "EntryPointProbe",
                             "SetSystem");
    ResetProbe(false, false);

    // The elements are object references, hence the pointer-sized element size.
    ScriptingArrayPtr array = ScriptingArrayNew(ScriptingGetCorlibClass("System", "Object"), sizeof(void*), 3);
    int32_t buffer[3] = {};
    InvokeScriptingRequestLights(array, buffer, 3);
    // The buffer starts as zeros, so 10 in the first place and 12 in the third were written by the
    // managed method through the raw address.
    EXPECT_EQ(10, buffer[0]);
    EXPECT_EQ(12, buffer[2]);

    ScriptingObjectPtr system = InvokeScriptingNewBuiltinReflectionSystem();
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(TestClass("ProbeTarget"), ScriptingObjectGetClass(system));
    // The object just created is passed on, here and to the culling call, so both receive a real
    // managed object.
    InvokeScriptingSetReflectionSystem(system);

    int32_t record = 5;
    int32_t parameters = 2;
    InvokeScriptingPerformCulling(system, &record, &parameters);
    // The 5 and the 2 are the values behind the two record pointers, so the entry also proves that
    // they were not swapped.
    EXPECT_EQ("lights 3 3;new;set True;culling True 5 2;", ProbeLog());

    // No exception pointer is passed below, so the throw has to appear as one log entry and a null
    // result.
    ResetProbe(true, false);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, InvokeScriptingNewBuiltinReflectionSystem());
    EXPECT_EQ(1u, capture.GetEntries().size());
}

TEST(CoreScriptingInvokers, GetReflectionSystemInstanceReturnsTheManagedResult)
{
    // Reuses the method that creates a ProbeTarget, so the class of the returned object shows that
    // the result came through the getter's slot.
    ScopedCoreMethod instance(kCore_ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance,
                              "EntryPointProbe",
                              "NewSystem");
    ResetProbe(false, false);
    ScriptingObjectPtr system = InvokeScriptingGetReflectionSystemInstance();
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(TestClass("ProbeTarget"), ScriptingObjectGetClass(system));
}

// A debug handler that throws is not handed its own exception: the reported exception and the
// handler's are both logged natively, and the handler runs once.
TEST(CoreScriptingInvokers, AThrowingDebugHandlerIsCalledOnceAndBothExceptionsAreLogged)
{
    ScopedCoreMethod handler(kCore_Debug_CallOverridenDebugHandler, "EntryPointProbe", "Handler");
    ResetProbe(true, true);
    ScopedLogCapture capture;
    // The handler is reached from inside the logging function here, not through a direct call of
    // the invoker.
    LogScriptingException(CreateInvalidOperationException("reported"), 0, nullptr, true);
    // A single entry: the handler's own exception did not lead to a second call of it.
    EXPECT_EQ("handler reported;", ProbeLog());
    const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
    // The reported exception comes first and the handler's second; the size is asserted before
    // either is indexed.
    ASSERT_EQ(2u, entries.size());
    EXPECT_NE(std::string::npos, entries[0].message.find("reported"));
    EXPECT_NE(std::string::npos, entries[1].message.find("probe handler reported"));

    // Calls the invoker directly with a handler that does not throw, so its true answer comes
    // back. The exception is passed as a plain object and the context may be null.
    ResetProbe(false, true);
    EXPECT_TRUE(InvokeScriptingOverriddenDebugHandler(reinterpret_cast<ScriptingObjectPtr>(CreateInvalidOperationException("x")), nullptr));
}

// ---- The managed Application's entry points --------------------------------------------------------

namespace
{
// Each expected text below holds only what was logged since the previous call of this function.
std::string TakeApplicationLog()
{
    return ScriptingStringToCoreString(ScriptingInvocation(TestMethod("ApplicationEvents", "Take")).InvokeString(nullptr)).c_str();
}

// Each flag becomes one boolean argument, so their number must fit the managed method:
// QuitHandlers gets three, Clear none.
void CallApplicationEvents(const char* method, std::initializer_list<bool> flags = {})
{
    ScriptingInvocation invocation(TestMethod("ApplicationEvents", method));
    for (bool flag : flags)
        invocation.AddBoolean(flag);
    invocation.Invoke(nullptr);
}

// Starts at -1 so that a recorded 0 differs from a callback that never ran.
int32_t s_QuitCode = -1;
int32_t s_QuitCalls = 0;
// Takes the place of the engine's Quit once registered as its internal call, so a managed quit
// request only updates the two counters.
void RecordQuit(int32_t code)
{
    s_QuitCode = code;
    ++s_QuitCalls;
}
}

TEST(ApplicationEntryPoints, QuitQueryStopsAtTheFirstRefusalAndAThrowingHandlerAgrees)
{
    // An empty slot would answer false without a call, so the test first makes sure that the table
    // holds the method.
    ASSERT_NE(nullptr, GetCoreScriptingClasses().Method(kCore_Application_Internal_ApplicationWantsToQuit));
    CallApplicationEvents("Clear");
    EXPECT_TRUE(InvokeScriptingWantsToQuit()) << "no handlers";

    CallApplicationEvents("QuitHandlers", {true, false, true});
    // The third handler would agree but is missing from the log, so the query ended at the second
    // one's refusal.
    EXPECT_FALSE(InvokeScriptingWantsToQuit());
    EXPECT_EQ("first;second;", TakeApplicationLog());
    CallApplicationEvents("QuitHandlers", {true, true, true});
    EXPECT_TRUE(InvokeScriptingWantsToQuit());
    EXPECT_EQ("first;second;third;", TakeApplicationLog());

    CallApplicationEvents("ThrowingQuitHandler");
    {
        ScopedLogCapture capture;
        // True together with one log entry means the managed method dealt with the handler's
        // exception itself. Had it escaped to RunBoolean, the answer would be false, as in the
        // probe test above.
        EXPECT_TRUE(InvokeScriptingWantsToQuit());
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_NE(std::string::npos, capture.GetEntries()[0].message.find("refuses loudly"));
    }
    EXPECT_EQ("throwing;", TakeApplicationLog());
    // The handlers are kept on the managed side, so they are removed before another test asks the
    // same query.
    CallApplicationEvents("Clear");
}

TEST(ApplicationEntryPoints, EventsReachTheirCallbacksAndTheThreadedLogCallbackAlwaysRuns)
{
    CallApplicationEvents("Clear");
    InvokeScriptingFocusChanged(true);
    InvokeScriptingApplicationQuit();
    EXPECT_EQ("", TakeApplicationLog()) << "no callbacks set";

    CallApplicationEvents("OtherHandlers");
    InvokeScriptingFocusChanged(false);
    InvokeScriptingDeepLinkActivated(core::string("book://page/9"));
    InvokeScriptingApplicationQuit();
    CallApplicationEvents("CallLowMemory");
    // The flag selects the thread case. With true, the message "one" reaches the main and the
    // threaded callback; with false, "two" reaches the threaded one alone.
    ScriptingInvocation mainThread(TestMethod("ApplicationEvents", "CallLogCallback"));
    mainThread.AddString("one");
    mainThread.AddBoolean(true);
    mainThread.Invoke(nullptr);
    ScriptingInvocation otherThread(TestMethod("ApplicationEvents", "CallLogCallback"));
    otherThread.AddString("two");
    otherThread.AddBoolean(false);
    otherThread.Invoke(nullptr);
    EXPECT_EQ("focus False;link book://page/9;quitting;lowMemory;main one Warning;threaded one Warning;threaded two Warning;", TakeApplicationLog());
    CallApplicationEvents("Clear");
}

TEST(ApplicationEntryPoints, TheLowMemoryEventCallsTheHandlersAddedAndNotTheOnesRemoved)
{
    CallApplicationEvents("Clear");
    CallApplicationEvents("LowMemoryEventHandlers");
    CallApplicationEvents("CallLowMemory");
    EXPECT_EQ("low first;", TakeApplicationLog());
    CallApplicationEvents("Clear");
}

TEST(ApplicationEntryPoints, QuitWithoutACodePassesZeroAndBootConfigNeedsAPointer)
{
    // Must come before the first managed quit call below, so that the call lands in RecordQuit.
    ScriptingRegisterInternalCall("VuzadEngine.Application::Quit", reinterpret_cast<const void*>(&RecordQuit));
    ScriptingInvocation(TestMethod("ApplicationEvents", "QuitWithoutCode")).Invoke(nullptr);
    EXPECT_EQ(0, s_QuitCode);
    ScriptingInvocation withCode(TestMethod("ApplicationEvents", "QuitWithCode"));
    withCode.AddInt(3);
    withCode.Invoke(nullptr);
    EXPECT_EQ(3, s_QuitCode);
    // Counts both calls, so neither managed overload reached the native function twice.
    EXPECT_EQ(2, s_QuitCalls);
    EXPECT_FALSE(ScriptingInvocation(TestMethod("ApplicationEvents", "IsEditor")).InvokeBoolean(nullptr));

    ScriptingMethodPtr wrap = GetCoreScriptingClasses().Method(kCore_BootConfigData_WrapBootConfigData);
    ASSERT_NE(nullptr, wrap);
    // Only supplies an address that is not null for the second case.
    int32_t config = 0;
    const struct
    {
        void* pointer;
        bool raises;
    } cases[] = {{nullptr, true}, {&config, false}};
    for (const auto& c : cases)
    {
        ScriptingInvocation invocation(wrap);
        invocation.AddIntPtr(c.pointer);
        // This invocation is built without CoreInvocation and its Prepare, so logging has to be
        // turned off by hand for the expected exception.
        invocation.m_LogException = false;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr wrapped = invocation.Invoke(&exception);
        EXPECT_EQ(c.raises, exception != nullptr);
        // The wrapped object is null exactly when the call raised.
        EXPECT_EQ(c.raises, wrapped == nullptr);
        if (exception != nullptr)
        {
            EXPECT_STREQ("ArgumentException", ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))));
        }
    }
}

// The before-render list runs its callbacks in order and skips a block without one.
TEST(ApplicationEntryPoints, BeforeRenderSkipsABlockWithoutACallback)
{
    ScriptingMethodPtr beforeRender = GetCoreScriptingClasses().Method(kCore_Application_InvokeOnBeforeRender);
    ASSERT_NE(nullptr, beforeRender);
    CallApplicationEvents("Clear");
    CallApplicationEvents("BeforeRenderBlocks", {true, false, true});
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation(beforeRender).Invoke(&exception);
    // Without this check, a missing callback that throws after block 0 would be seen only through
    // the log.
    EXPECT_EQ(nullptr, exception);
    // The flags are true, false, true: block 1 has no callback and leaves no entry, and block 2
    // still runs after it.
    EXPECT_EQ("block 0;block 2;", TakeApplicationLog());
    // Sets all three blocks to have no callback, so that a later run of the list does not call
    // into this test's blocks.
    CallApplicationEvents("BeforeRenderBlocks", {false, false, false});
}
