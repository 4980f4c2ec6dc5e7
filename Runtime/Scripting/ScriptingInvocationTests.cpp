/*
 * Tests argument lists, invocations and exception helpers against managed classes of a test
 * assembly. The argument tests look at tags, slots and copies directly; the invocation tests run
 * managed methods through the raw and the boxed route and compare results, exception slots and
 * captured log entries. The exception tests check the class and text of created exceptions, the
 * debug handler and the failure paths. A ScopedLogCapture marks the stretch in which entries are
 * counted, so its place in a test matters. Tests that change shared state, the loaded assemblies
 * or the handler slot, put it back at their end.
 */
#include <cstdarg>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// AddStruct passes this memory to the managed method by address, so the fields must match the
// managed parameter type in order and size.
struct Pair
{
    int32_t first;
    float second;
};

// Exposes the argument slots for inspection.
class InspectableArguments : public ScriptingArguments
{
public:
    // m_Values is protected in the base class, which offers the pointers and tags but not the
    // stored values.
    const Value& ValueAt(int32_t index) const { return m_Values[index]; }
};

// The plain class name without its namespace: "ArgumentException", not "System.ArgumentException".
std::string ExceptionClassName(ScriptingExceptionPtr exception)
{
    return ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception)));
}

// The mode expected on entries written by LogScriptingExceptionNative. Being a fixed number and
// not built from the flag names, it makes the comparisons fail if a flag's value changes.
constexpr int32_t kLoggedExceptionMode = 0x420100;

// CreateScriptingException takes a va_list, which a test cannot write inline, so this turns
// ordinary arguments into one.
ScriptingExceptionPtr CreateNamedException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScriptingExceptionPtr exception = CreateScriptingException(nameSpace, name, format, arguments);
    va_end(arguments);
    return exception;
}
}

// ---- Argument lists -------------------------------------------------------------------------------

TEST(ScriptingArguments, AddersTagSlotsAndPointAtValueOrReference)
{
    InspectableArguments arguments;
    ScriptingObjectPtr object = ScriptingObjectNew(TestClass("Holder"));
    Pair pair{1, 2.0f};
    ScriptingObjectPtr out = nullptr;
    // The twelve adders run in the order of the ArgumentType values, 0 to 11, so each slot's tag
    // equals its index. The loop below depends on that order.
    arguments.AddBoolean(true);
    arguments.AddInt(-3);
    arguments.AddFloat(1.5f);
    arguments.AddDouble(2.25);
    arguments.AddString("text");
    arguments.AddObject(object);
    arguments.AddStruct(&pair);
    arguments.AddArray(nullptr);
    arguments.AddEnum(4);
    arguments.AddInt64(-5);
    arguments.AddIntPtr(&pair);
    arguments.AddUInt64(6);
    ASSERT_EQ(12, arguments.GetCount());
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(i, arguments.GetType(i));
    EXPECT_TRUE(arguments.IsBooleanTrue(0));
    // Slot 1 holds an int, so the tag test fails before its value matters.
    EXPECT_FALSE(arguments.IsBooleanTrue(1));
    // A simple value is reached through a pointer into the list's own store, while the object and
    // the struct in slots 5 and 6 are the caller's pointers themselves.
    EXPECT_EQ(&arguments.ValueAt(1), arguments.GetArguments()[1]);
    EXPECT_EQ(-3, arguments.ValueAt(1).int32);
    EXPECT_EQ(object, arguments.GetArguments()[5]);
    EXPECT_EQ(&pair, arguments.GetArguments()[6]);
    // An IntPtr argument is a value: the address sits in the store, and the argument slot points
    // at that store entry, not at the pair.
    EXPECT_EQ(&pair, arguments.ValueAt(10).pointer);
    EXPECT_STREQ("text", ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(arguments.GetArguments()[4])).c_str());

    // A thirteenth argument is refused and reported.
    ScopedLogCapture capture;
    // Claim finds the count at 12 and returns -1, so neither the count nor a slot changes and one
    // assertion entry is written.
    arguments.AddOutReference(&out);
    EXPECT_EQ(12, arguments.GetCount());
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ(kModeAssert, capture.GetEntries()[0].mode);
}

TEST(ScriptingArguments, CopiesKeepValuesAndShareStructPointers)
{
    Pair pair{7, 0.5f};
    ScriptingArguments source;
    source.AddBoolean(true);
    source.AddInt(11);
    source.AddStruct(&pair);
    ScriptingArguments copy(source);
    ASSERT_EQ(3, copy.GetCount());
    EXPECT_TRUE(copy.IsBooleanTrue(0));
    EXPECT_EQ(11, *static_cast<const int32_t*>(copy.GetArguments()[1]));
    // The copied int has the same value at a different address, which shows that the copy points
    // into its own store. The struct pointer below stays shared.
    EXPECT_NE(source.GetArguments()[1], copy.GetArguments()[1]);
    EXPECT_EQ(&pair, copy.GetArguments()[2]);

    ScriptingInvocation invocation(TestMethod("Calls", "SumPair"));
    ScriptingArguments structOnly;
    structOnly.AddStruct(&pair);
    // The cast assigns the argument part alone; the method and target of the invocation stay as
    // they were.
    static_cast<ScriptingArguments&>(invocation) = structOnly;
    // Changed after the assignment but before the call. A struct duplicated by the assignment
    // would still hold 7, and the expected 40 could not come back.
    pair.first = 40; // the copy reads the source's struct
    EXPECT_EQ(40, invocation.InvokeInt(nullptr));
}

TEST(ScriptingArguments, TrimAndMatchAgainstMethod)
{
    ScriptingMethodPtr echo = TestMethod("Calls", "Echo");
    ScriptingArguments arguments;
    // Echo takes one parameter, so an empty list does not match, and neither do the two strings
    // added next.
    EXPECT_FALSE(arguments.MatchesMethod(echo));
    arguments.AddString("a");
    arguments.AddString("b");
    EXPECT_FALSE(arguments.MatchesMethod(echo));
    arguments.TrimToMethod(echo);
    EXPECT_EQ(1, arguments.GetCount());
    EXPECT_TRUE(arguments.MatchesMethod(echo));
    // Sum takes more parameters than the one argument left. Trimming lowers a count but does not
    // raise it, so 1 remains.
    arguments.TrimToMethod(TestMethod("Calls", "Sum"));
    EXPECT_EQ(1, arguments.GetCount());
}

// ---- Invocation -----------------------------------------------------------------------------------

TEST(ScriptingInvocation, PassesEveryArgumentKind)
{
    // Runs the same calls through both routes: false passes the raw argument pointers, true boxes
    // the arguments into an array first.
    for (bool convert : {false, true})
    {
        SCOPED_TRACE(convert);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocation sum(TestMethod("Calls", "Sum"));
        sum.AddInt(1);
        sum.AddFloat(0.5f);
        sum.AddDouble(0.25);
        sum.AddInt64(10000000000LL);
        sum.AddUInt64(3);
        sum.AddEnum(1);
        ScriptingObjectPtr boxed = sum.Invoke(&exception, convert);
        ASSERT_NE(nullptr, boxed);
        // 1 + 0.5 + 0.25 + 10000000000 + 3 + 1 = 10000000005.75. The 64-bit term is too large for
        // an int32, so a cut argument would show in the sum.
        EXPECT_DOUBLE_EQ(10000000005.75, *static_cast<double*>(ScriptingObjectUnbox(boxed)));

        Pair pair{3, 4.0f};
        ScriptingInvocation sumPair(TestMethod("Calls", "SumPair"));
        sumPair.AddStruct(&pair);
        // 3 + 4.0 gives 7, which needs both fields of the struct to arrive.
        EXPECT_EQ(7, *static_cast<int32_t*>(ScriptingObjectUnbox(sumPair.Invoke(&exception, convert))));

        ScriptingInvocation isTrue(TestMethod("Calls", "IsTrue"));
        isTrue.AddBoolean(true);
        EXPECT_NE(0, *static_cast<uint8_t*>(ScriptingObjectUnbox(isTrue.Invoke(&exception, convert))));

        ScriptingInvocation address(TestMethod("Calls", "Address"));
        address.AddIntPtr(&pair);
        EXPECT_EQ(&pair, *static_cast<void**>(ScriptingObjectUnbox(address.Invoke(&exception, convert))));

        ScriptingObjectPtr produced = nullptr;
        ScriptingInvocation produce(TestMethod("Calls", "Produce"));
        produce.AddOutReference(&produced);
        // Produce returns nothing, so the result is null although the call succeeds; its output
        // arrives in the variable. With boxed arguments it gets there through the copy back from
        // the array.
        EXPECT_EQ(nullptr, produce.Invoke(&exception, convert));
        EXPECT_STREQ("produced", ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(produced)).c_str());
        // Invoke clears the slot at its start, so this checks the Produce call alone and not the
        // calls before it.
        EXPECT_EQ(nullptr, exception);
    }
}

TEST(ScriptingInvocation, TargetsAndConstructors)
{
    // The constructor has to run here, because the expected results count on the starting total of
    // 5 that it leaves in the object.
    ScriptingObjectPtr calls = ScriptingObjectNewAndConstructLogged(TestClass("Calls"));
    ScriptingInvocation byName(calls, "Add");
    byName.AddInt(2);
    // Add returns the running total: 5 + 2 = 7.
    EXPECT_EQ(7, byName.InvokeInt(nullptr));

    ScriptingInvocation alternate(ScriptingClassFindMethod(TestClass("Calls"), "Add", 1));
    // m_Object stays null in this invocation, so Invoke falls back to m_ObjectAlt. It is the same
    // instance, so the total goes on from 7 to 10.
    alternate.m_ObjectAlt = calls;
    alternate.AddInt(3);
    EXPECT_EQ(10, alternate.InvokeInt(nullptr));

    // Neither target is set, so the method is called without an object.
    ScriptingInvocation byClass(TestClass("Calls"), "Length");
    byClass.AddString("four");
    EXPECT_EQ(4, byClass.InvokeInt(nullptr));

    EXPECT_NE(nullptr, ScriptingInvocation(kTestAssembly, "ScriptingTests", "Calls", "Echo").m_Method);
    // A missing method, class or assembly ends in the same way, as a null m_Method and not as a
    // failure while constructing.
    EXPECT_EQ(nullptr, ScriptingInvocation(kTestAssembly, "ScriptingTests", "Calls", "Missing").m_Method);
    EXPECT_EQ(nullptr, ScriptingInvocation(kTestAssembly, "ScriptingTests", "Missing", "Echo").m_Method);
    EXPECT_EQ(nullptr, ScriptingInvocation("Missing.dll", "ScriptingTests", "Calls", "Echo").m_Method);

    ScriptingInvocation defaults(TestMethod("Calls", "Echo"));
    EXPECT_EQ(nullptr, defaults.m_Object);
    EXPECT_EQ(nullptr, defaults.m_ObjectAlt);
    EXPECT_EQ(0, defaults.m_LogContextInstanceID);
    EXPECT_TRUE(defaults.m_LogException);
}

// Boxed arguments whose array cannot be made call nothing: the slot holds the runtime's
// System.OutOfMemoryException, logged as a thrown one; with the array the call is made.
TEST(ScriptingInvocation, BoxedArgumentsWithoutTheirArrayCallNothingAndAnswerOutOfMemory)
{
    ScriptingObjectPtr calls = ScriptingObjectNewAndConstructLogged(TestClass("Calls"));
    ScriptingInvocation add(calls, "Add");
    add.AddInt(2);
    ScriptingExceptionPtr exception = nullptr;
    ScopedLogCapture capture;
    // The lambda answers with a string, so the null result of Invoke is compared as the text
    // "null".
    EXPECT_EQ("null", WithFailingArrays(1, [&] { return add.Invoke(&exception, true) == nullptr ? std::string("null") : "answered"; }));
    ASSERT_NE(nullptr, exception);
    // Compares the pointers, not the class names: the slot must hold the very object the runtime
    // hands out for this case.
    EXPECT_EQ(ScriptingGetOutOfMemoryException(), exception);
    // InvokeWithBoxedArguments merely fills the slot. The entry comes from Invoke, which treats
    // the slot like that of a method that threw.
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("OutOfMemoryException", capture.GetEntries()[0].context);

    // Adding 0 reads the total without changing it. It is still 5; a call that had run would have
    // made it 7.
    ScriptingInvocation counter(calls, "Add");
    counter.AddInt(0);
    EXPECT_EQ(5, counter.InvokeInt(nullptr)); // the failed call never ran
    // The invocation still holds its argument 2, so it can be repeated as it is: 5 + 0 + 2 = 7.
    // The repeat also clears the old exception from the slot.
    EXPECT_EQ(7, *static_cast<int32_t*>(ScriptingObjectUnbox(add.Invoke(&exception, true))));
    EXPECT_EQ(nullptr, exception);
}

TEST(ScriptingInvocation, ThrownExceptionIsLoggedAndStaysInSlot)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(TestMethod("Calls", "Throw"));
    invocation.AddString("boom");
    // Not the ID of an object made by this test. LogScriptingException hands the ID on to the
    // entry whether or not its lookup finds an object.
    invocation.m_LogContextInstanceID = 17;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, invocation.Invoke(&exception, false));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("InvalidOperationException", ExceptionClassName(exception));
    ASSERT_EQ(1u, capture.GetEntries().size());
    const CapturedLogEntry& entry = capture.GetEntries()[0];
    EXPECT_EQ(kLoggedExceptionMode, entry.mode);
    EXPECT_EQ("InvalidOperationException: boom", entry.message);
    EXPECT_EQ("InvalidOperationException", entry.context);
    EXPECT_EQ(17, entry.instanceID);
    // File and line are taken over from the extracted exception info, which has no source position
    // to give here.
    EXPECT_EQ("currently not available on va2rud", entry.file);
    EXPECT_EQ(-1, entry.line);
    EXPECT_NE(std::string::npos, entry.stackTrace.find("ScriptingTests.Calls.Throw"));
    // The runtime names the module by its version id when no symbols are loaded.
    EXPECT_EQ(0u, entry.strippedStackTrace.find("ScriptingTests.Calls.Throw (System.String message) (at <")) << entry.strippedStackTrace;
}

TEST(ScriptingInvocation, DisabledLoggingKeepsExceptionOnly)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(TestMethod("Calls", "Throw"));
    invocation.AddString("quiet");
    // Turns off the debug handler as well as the log entry, since Invoke then skips
    // LogScriptingException altogether. The slot is filled as before.
    invocation.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception, false);
    EXPECT_NE(nullptr, exception);
    EXPECT_TRUE(capture.GetEntries().empty());
}

TEST(ScriptingInvocation, BooleanAfterExceptionIsFalseAndLogged)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(TestMethod("Calls", "ThrowBool"));
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(invocation.InvokeBoolean(&exception));
    EXPECT_NE(nullptr, exception);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("ArgumentException: no bool", capture.GetEntries()[0].message);

    // InvokeInt is used on a method that returns a boolean. That works because the exception makes
    // the result null, and 0 is returned before anything is unboxed.
    ScriptingInvocation integer(TestMethod("Calls", "ThrowBool"));
    integer.m_LogException = false;
    EXPECT_EQ(0, integer.InvokeInt(&exception));
}

TEST(ScriptingInvocation, InnerExceptionsComeFirstInTheTrace)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(TestMethod("Calls", "ThrowNested"));
    invocation.Invoke(nullptr, false);
    ASSERT_EQ(1u, capture.GetEntries().size());
    const CapturedLogEntry& entry = capture.GetEntries()[0];
    // The two nested exceptions share one entry: the inner one supplies the message, and the outer
    // one appears as a line in the stack trace.
    EXPECT_EQ("ArgumentException: inner", entry.message);
    EXPECT_NE(std::string::npos, entry.stackTrace.find("Rethrow as InvalidOperationException: outer"));
}

TEST(ScriptingInvocation, ExceptionWithNullMessageLogsItsClassName)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(TestMethod("Calls", "ThrowNullMessage"));
    invocation.Invoke(nullptr, false);
    ASSERT_EQ(1u, capture.GetEntries().size());
    // Without a message the class name stands alone, with no colon after it. The context is the
    // same text, but it comes from the object's class and not from the message.
    EXPECT_EQ("NullMessageException", capture.GetEntries()[0].message);
    EXPECT_EQ("NullMessageException", capture.GetEntries()[0].context);
    EXPECT_NE(std::string::npos, capture.GetEntries()[0].stackTrace.find("ThrowNullMessage"));
}

TEST(ScriptingInvocation, CheckReportsMissingMethodAndCountsSilently)
{
    ScopedLogCapture capture;
    ScriptingInvocation missing(static_cast<ScriptingMethodPtr>(nullptr));
    EXPECT_FALSE(missing.Check());
    EXPECT_EQ(nullptr, missing.InvokeChecked());
    // One entry comes from calling Check directly and the second from InvokeChecked, which calls
    // Check itself.
    ASSERT_EQ(2u, capture.GetEntries().size());
    EXPECT_EQ("Failed to call function because it was null", capture.GetEntries()[0].message);
    EXPECT_EQ("Runtime/Scripting/ScriptingInvocation", capture.GetEntries()[0].file);
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);

    ScriptingInvocation wrongCount(TestMethod("Calls", "Echo"));
    // Echo takes one argument and none was added, so the call is refused without a log entry. The
    // same invocation works once the string is in place.
    EXPECT_EQ(nullptr, wrongCount.InvokeChecked());
    wrongCount.AddString("right");
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_STREQ("right", ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(wrongCount.InvokeChecked(&exception))).c_str());
    // Still the two entries for the missing method, so neither the wrong count nor the successful
    // call logged anything.
    EXPECT_EQ(2u, capture.GetEntries().size());
}

// ---- Exceptions ---------------------------------------------------------------------------------

TEST(ScriptingExceptions, CreatedExceptionsCarryClassAndMessage)
{
    ScriptingExceptionInfo info;
    const struct
    {
        ScriptingExceptionPtr exception;
        const char* className;
        const char* message;
    } cases[] = {
        {CreateArgumentException("arg %d", 1), "ArgumentException", "ArgumentException: arg 1"},
        {CreateNullReferenceExceptionWithMessage("null %s", "here"), "NullReferenceException", "NullReferenceException: null here"},
        {CreateNullReferenceException(), "NullReferenceException", "NullReferenceException"},
        {CreateInvalidOperationException("op"), "InvalidOperationException", "InvalidOperationException: op"},
        {CreateIndexOutOfRangeException("%d", 5), "IndexOutOfRangeException", "IndexOutOfRangeException: 5"},
        {CreateVuzadException("engine"), "VuzadException", "VuzadException: engine"},
    };
    for (const auto& c : cases)
    {
        // Stops the test before the class of a null exception would be read, and names the row
        // that failed.
        ASSERT_NE(nullptr, c.exception) << c.className;
        EXPECT_EQ(c.className, ExceptionClassName(c.exception));
        ScriptingExceptionInfo extracted;
        ScriptingExceptionExtractInfo(c.exception, extracted);
        EXPECT_STREQ(c.message, extracted.message.c_str());
    }
    std::string longMessage(6000, 'x');
    ScriptingExceptionInfo extracted;
    ScriptingExceptionExtractInfo(CreateArgumentException("%s", longMessage.c_str()), extracted);
    // The message buffer holds 5120 bytes with the terminating zero, so 5119 of the 6000
    // characters are left. With the 19 characters of "ArgumentException: " the extracted text has
    // 5138.
    EXPECT_EQ(strlen("ArgumentException: ") + 5119, extracted.message.size());
}

TEST(ScriptingExceptions, MissingClassIsReportedWithoutException)
{
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, CreateNamedException("System", "NoSuchException", "x %d", 1));
    EXPECT_EQ("NotSupportedException", ExceptionClassName(CreateNamedException("System", "NotSupportedException", "x %d", 1)));
    // The unknown class accounts for the single entry; creating the existing one adds none.
    EXPECT_EQ(1u, capture.GetEntries().size());
}

TEST(ScriptingExceptions, VuzadExceptionNeedsTheCoreModule)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string(kTestAssembly));
    dynamic_array<int32_t> types(kMemTempAlloc);
    types.push_back(2);
    // Replaces the assembly list with the test assembly alone, so CreateVuzadException does not
    // find the core module's index.
    GetMonoManager().SetAssemblies(names, types);
    GetMonoManager().LoadAssemblies();
    {
        ScopedLogCapture capture;
        EXPECT_EQ(nullptr, CreateVuzadException("no module"));
        EXPECT_EQ(1u, capture.GetEntries().size());
    }
    // Brings the default assemblies back for the tests that follow. The creation below shows that
    // the core module is found again.
    SetDefaultScriptingAssemblies();
    GetMonoManager().LoadAssemblies();
    EXPECT_NE(nullptr, CreateVuzadException("module"));
}

TEST(ScriptingExceptions, NullCheckPassesPointersThrough)
{
    int value = 3;
    // The non-null branch: the same address comes back and no exception is raised.
    EXPECT_EQ(&value, ScriptingNullCheck(&value));
}

// The debug handler is offered the context object's wrapper when it has one, and null for no
// context, an unknown object or an object without wrapper; an unhandled exception is logged with
// the context's instance ID.
TEST(ScriptingExceptions, DebugHandlerIsOfferedTheContextWrapper)
{
    CoreScriptingClasses& core = const_cast<CoreScriptingClasses&>(GetCoreScriptingClasses());
    // The handler slot belongs to shared class tables, so the installed method is kept and put
    // back at the end of the test.
    const ScriptingMethodPtr installed = core.Method(kCore_Debug_CallOverridenDebugHandler);
    core.m_Slots[kCore_Debug_CallOverridenDebugHandler] = TestMethod("DebugHandlerProbe", "Handle");
    ASSERT_NE(nullptr, core.Method(kCore_Debug_CallOverridenDebugHandler));
    ASSERT_NE(nullptr, core.Class(kCore_Object));

    GameObject* object =
        static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    const InstanceID id = object->GetInstanceID();
    ScriptingExceptionPtr exception = CreateInvalidOperationException("boom");
    // One round: sets the probe's answer, logs the exception, then asks the probe what it saw. The
    // reset has to come first, because each round expects a call count of exactly 1. The result
    // tells whether the handler was given the expected wrapper.
    const auto offered = [&](InstanceID context, bool handles, ScriptingObjectPtr expected) {
        ScriptingInvocation reset(TestMethod("DebugHandlerProbe", "Reset"));
        reset.AddBoolean(handles);
        reset.Invoke(nullptr);
        LogScriptingException(exception, context, nullptr, true);
        EXPECT_EQ(1, ScriptingInvocation(TestMethod("DebugHandlerProbe", "Calls")).InvokeInt(nullptr));
        ScriptingInvocation check(TestMethod("DebugHandlerProbe", "ContextIs"));
        check.AddObject(expected);
        return check.InvokeBoolean(nullptr);
    };
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(offered(0, true, nullptr));
        EXPECT_TRUE(offered(id, true, nullptr)) << "no wrapper yet";
        // The ID is moved far from the real one so that the lookup finds no object; the handler is
        // still called, with null as context.
        EXPECT_TRUE(offered(id + 1000000, true, nullptr)) << "unknown object";
        EXPECT_TRUE(capture.GetEntries().empty()) << "handled exceptions are not logged";
    }

    // Wrapper and native object are linked by hand in both directions: the wrapper's pointer field
    // is set to the object, and the object caches the wrapper. The managed constructor is not run.
    ScriptingObjectPtr wrapper = ScriptingObjectNew(core.Class(kCore_Object));
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = object;
    object->SetCachedScriptingObject(wrapper);
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(offered(id, true, wrapper));
        EXPECT_TRUE(capture.GetEntries().empty());
        // The same context with a handler that declines: the native log is written, and its one
        // entry carries the object's ID.
        EXPECT_TRUE(offered(id, false, wrapper));
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ(id, capture.GetEntries()[0].instanceID);
        EXPECT_EQ("InvalidOperationException", capture.GetEntries()[0].context);
    }

    // Put back before the object is destroyed, so the probe is no longer the handler from here on.
    core.m_Slots[kCore_Debug_CallOverridenDebugHandler] = installed;
    DestroySingleObject(object);
}

TEST(ScriptingExceptions, FailingExtractionIsReportedOnce)
{
    ScopedLogCapture capture;
    // Not an exception: the managed extractor refuses it with an exception of its own.
    ScriptingObjectPtr notAnException = ScriptingObjectNew(TestClass("Holder"));
    // Two entries follow: the report of the failed extraction and then the log entry itself, which
    // is written even though no message could be extracted.
    LogScriptingExceptionNative(reinterpret_cast<ScriptingExceptionPtr>(notAnException), 0, "prefix: ", true);
    ASSERT_EQ(2u, capture.GetEntries().size());
    EXPECT_EQ("Couldn't extract exception string from exception (another exception of class 'ArgumentException' was thrown while processing "
              "the stack trace)",
              capture.GetEntries()[0].message);
    EXPECT_EQ("Runtime/ScriptingBackend/Va2Rud/ScriptingApi_Va2Rud", capture.GetEntries()[0].file);
    // The extracted message stayed empty, so the prefix is all the text there is. The class name
    // still comes through, because it is read from the object and not from the extracted info.
    EXPECT_EQ("prefix: ", capture.GetEntries()[1].message);
    EXPECT_EQ("Holder", capture.GetEntries()[1].context);
    EXPECT_EQ(kLoggedExceptionMode, capture.GetEntries()[1].mode);
}

TEST(ScriptingExceptions, ConstructorExceptionsAreLogged)
{
    ScopedLogCapture capture;
    // The object is returned although its constructor threw; the exception shows up as a log entry
    // and not in the result.
    EXPECT_NE(nullptr, ScriptingObjectNewAndConstructLogged(TestClass("ThrowingConstructor")));
    // The second route: the object exists already, and the entry is written by Invoke's own
    // logging, with 0 as its context ID.
    ScriptingObjectConstructLogged(ScriptingObjectNew(TestClass("ThrowingConstructor")));
    ASSERT_EQ(2u, capture.GetEntries().size());
    EXPECT_EQ("InvalidOperationException: constructor", capture.GetEntries()[0].message);
    EXPECT_EQ(0, capture.GetEntries()[1].instanceID);
}

TEST(ScriptingExceptions, UnsupportedEnumFieldMessage)
{
    ScriptingFieldPtr field = ScriptingClassGetField(TestClass("Fields"), "small");
    // The quoted type is the enum's underlying type, System.Byte, and not the name of the enum.
    EXPECT_STREQ("Unsupported enum type 'System.Byte' used for field 'small' in class 'Fields'", FormatUnsupportedEnumFieldMessage(field).c_str());
}
