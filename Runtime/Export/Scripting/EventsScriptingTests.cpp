// Managed events: listener order and changes during an invocation, persistent listeners bound to
// a script component (argument modes, a destroyed target), the typed calls' argument checks,
// stored type names, storing and reading the listeners (also from data stored under the former
// field names), and invocations that allocate nothing.
#include <initializer_list>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ScriptingObjectPtr CallObject(const char* method, std::initializer_list<ScriptingObjectPtr> arguments = {}, float value = 0.0f,
                              bool withFloat = false)
{
    ScriptingInvocation call(TestMethod("EventChecks", method));
    for (ScriptingObjectPtr argument : arguments)
        call.AddObject(argument);
    if (withFloat)
        call.AddFloat(value);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return exception == nullptr ? result : nullptr;
}

std::string CallText(const char* method, std::initializer_list<ScriptingObjectPtr> arguments = {}, float value = 0.0f, bool withFloat = false)
{
    ScriptingObjectPtr text = CallObject(method, arguments, value, withFloat);
    return text != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(text)).c_str() : "<none>";
}

// A game object with a transform and the listener script.
class EventsScriptingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Script = CreateMonoScriptForClass(TestClass("EventListenerScript"));
        m_GameObject = &ProduceObject<GameObject>();
        m_GameObject->AddComponentInternal(ProduceObject<Transform>());
        m_Behaviour = &ProduceObject<MonoBehaviour>();
        m_Behaviour->GetScriptReference().SetScript(*m_Behaviour, m_Script->GetInstanceID());
        m_GameObject->AddComponentInternal(*m_Behaviour);
        ASSERT_NE(nullptr, m_Behaviour->GetInstance());
    }

    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectNow(m_GameObject);
        DestroyObjectNow(m_Script);
    }

    ScriptingObjectPtr Script() { return m_Behaviour->GetInstance(); }

    MonoScript* m_Script = nullptr;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
}

TEST_F(EventsScriptingTest, ListenersRunInOrderAndChangesDuringAnInvocationWaitForTheNext)
{
    // The engine finds the event base through its core class table.
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Class(kCore_VuzadEventBase));
    // Persistent before run-time (added first); the added listener runs from the next
    // invocation; a callback added twice runs twice and one removal removes both.
    EXPECT_EQ("float 1;runtime 1;|adder;|adder;run;|run;run;|", CallText("Order", {Script()}));
    EXPECT_EQ("listener;", CallText("RaisingListener"));
    EXPECT_EQ("runtime 1;null;runtime 2;null;", CallText("NullListener"));
}

TEST_F(EventsScriptingTest, AListenerThatInvokesItsEventAgainLeavesTheRebuiltListToTheOuterInvocation)
{
    // The inner invocation runs the listener added just before it; the outer one then reaches
    // that listener too, with its own value.
    EXPECT_EQ("outer 1;outer 2;runtime 2;runtime 1;", CallText("NestedInvocation"));
}

TEST_F(EventsScriptingTest, PersistentListenersTakeTheirModesArgumentsAndSkipWhatCannotBind)
{
    ScriptingObjectPtr gameObject = ScriptingWrapperFor(m_GameObject);
    ASSERT_NE(nullptr, gameObject);
    // The stored int, not the event's 5; no binding of a method taking object for an int
    // argument; the game object is no Transform and is passed as null; disabled, missing method
    // and missing target give no call.
    EXPECT_EQ("int 7;hit;transform null;string stored;", CallText("ArgumentModes", {Script(), gameObject}));
    // A stored argument of the event's own type, next to a run-time listener that gets the event's.
    EXPECT_EQ("float 2.5;runtime 5;", CallText("StoredFloatArgument", {Script()}));
    // Binding flags reach private instance methods; primitive-ness must match.
    EXPECT_EQ("0111", CallText("FindValidMethod", {Script()}));
}

TEST_F(EventsScriptingTest, ADestroyedTargetIsSkippedSilently)
{
    CallObject("BindToScript", {Script()});
    EXPECT_EQ("float 2;runtime 2;", CallText("InvokeBound", {}, 2.0f, true));
    DestroyObjectNow(m_GameObject);
    m_GameObject = nullptr;
    ScopedLogCapture log;
    EXPECT_EQ("runtime 3;", CallText("InvokeBound", {}, 3.0f, true));
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(EventsScriptingTest, TypedCallsCheckTheirArgumentArrayBeforeTheCallback)
{
    EXPECT_EQ("ArgumentException;ArgumentException;ArgumentException;NullReferenceException;called 3;"
              "ArgumentException;ArgumentException;ArgumentException;pair a1;",
              CallText("CallbackArguments", {Script()}));
}

TEST_F(EventsScriptingTest, StoredTypeNamesAreTidiedAndLookedUpInTheCoreModule)
{
    EXPECT_EQ("T, VuzadEngine|T, Other.Library|T|T, VuzadEngine||", CallText("TidyTypeNames"));
    EXPECT_EQ("VuzadEngine.Transform|VuzadEngine.Object|ScriptingTests.EventHolder", CallText("ArgumentTypes"));
}

TEST_F(EventsScriptingTest, PersistentListenersAreStoredAndReadWithTheirOwner)
{
    ScriptingObjectPtr stored = CallObject("StoredHolder");
    ASSERT_NE(nullptr, stored);
    ScriptingClassPtr holderClass = ScriptingObjectGetClass(stored);
    const std::vector<uint8_t> bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, stored, holderClass); });
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr read = ScriptingObjectNewAndConstruct(holderClass, &exception);
    ASSERT_NE(nullptr, read);
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& transfer) { TransferManagedObject(transfer, read, holderClass); });
    SerializationCache::Clear();
    // The type name lost its version, culture and key parts and names the root assembly.
    EXPECT_EQ("HitInt|ObjectArgument|EnabledEverywhere|11|ScriptingTests.EventHolder, VuzadEngine", CallText("ReadBack", {read}));
}

// An event stored before its fields were renamed: the tolerant read takes every record, its
// arguments and call state from the former names, and the event binds them at its next invocation.
TEST_F(EventsScriptingTest, AnEventStoredUnderTheFormerNamesReadsItsPersistentListeners)
{
    ScriptingObjectPtr former = CallObject("FormerHolder", {Script()});
    ASSERT_NE(nullptr, former);
    ScriptingObjectPtr read = managed_field_test::Construct("EventHolder");
    ASSERT_NE(nullptr, read);
    managed_field_test::ReadFieldsInto(managed_field_test::StoreFields(former), read);
    SerializationCache::Clear();
    EXPECT_EQ("HitFloat|FromEvent|EnabledAtRunTime|0||;HitInt|IntArgument|EnabledEverywhere|7|text|ScriptingTests.EventHolder, Other.Library;"
              "Hit|NoArgument|Disabled|0||;float 4;int 7;",
              CallText("ReadFormer", {read}));
}

TEST_F(EventsScriptingTest, TypedInvocationAllocatesNothingAfterWarmUp)
{
    ScriptingInvocation call(TestMethod("EventChecks", "InvokeAllocations"));
    call.AddObject(Script());
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(0, call.InvokeInt(&exception));
    EXPECT_EQ(nullptr, exception);
}
