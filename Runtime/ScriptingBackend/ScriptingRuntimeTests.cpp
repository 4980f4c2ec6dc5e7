// The managed runtime's start-up, internal calls and raised exceptions, in the runtime the
// scripting tests' environment started (ScriptingRuntimeTestSupport.cpp).
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "VzTestPaths.h"

// Calls small methods of the managed test assembly and checks what comes back across the managed
// and native boundary. The tests share one runtime, already started by the environment, so none of
// them starts or stops it for itself. Most build a ScriptingInvocation from TestMethod, add the
// arguments in order, invoke it and compare the answer; the others drive worker threads, the
// start-up functions or the object hooks directly. State shared by the process, such as the guard
// counter, the captured log and the attached worker count, is reset or measured before use.
TEST(ScriptingRuntime, InternalCallRegisteredBeforeStartResolves)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation invocation(TestMethod("Natives", "CallEarly"));
    // 42 is the fixed answer of EarlyRegistered, which was registered before the runtime existed,
    // so getting it shows that start-up passed on calls already waiting.
    EXPECT_EQ(42, invocation.InvokeInt(&exception));
    EXPECT_EQ(nullptr, exception);
}

TEST(ScriptingRuntime, InternalCallRoundTrip)
{
    ScriptingInvocation invocation(TestMethod("Natives", "CallAdd"));
    invocation.AddInt(40);
    invocation.AddInt(2);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(42, invocation.InvokeInt(&exception));

    ScriptingInvocation strings(TestMethod("Natives", "CallNativeString"));
    // C3 A9 is one character in UTF-8. NativeString converts the managed text to UTF-8, appends
    // "!" and makes a new managed string, so a fault in either direction would change the result.
    strings.AddString("h\xC3\xA9llo");
    EXPECT_STREQ("h\xC3\xA9llo!", ScriptingStringToCoreString(strings.InvokeString(&exception)).c_str());
}

TEST(ScriptingRuntime, HooksSeeEveryEngineInternalCallInOrder)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    // Pins the size of the engine's table, so adding or removing a row means changing this number
    // too.
    ASSERT_EQ(675u, count);
    const std::vector<std::string>& hooked = ScriptingTestHookedCalls();
    // The early test registration came first, then the engine's list, then the test calls.
    ASSERT_GE(hooked.size(), count + 1);
    EXPECT_EQ("ScriptingTests.Natives::EarlyRegistered", hooked[0]);
    // Slot 0 holds the early registration, so row i of the table is found at i + 1: calls[0] is
    // compared with hooked[1].
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(calls[i].name, hooked[i + 1]) << i;
}

TEST(ScriptingRuntime, UnboundEngineInternalCallRaisesNamedException)
{
    ScriptingInvocation invocation(TestMethod("Natives", "CallUnbound"));
    ScriptingExceptionPtr exception = nullptr;
    const core::string result = ScriptingStringToCoreString(invocation.InvokeString(&exception));
    // The message is the row's full lookup name.
    EXPECT_STREQ("System.MissingMethodException|VuzadEngine.Collider::get_isTrigger()", result.c_str());
}

struct RaisedException
{
    // Selects the case of the switch in RaiseFromNative.
    int32_t kind;
    // The exception's full class name, a bar and its message.
    const char* expected;
};

class ScriptingRaise : public testing::TestWithParam<RaisedException>
{
};

TEST_P(ScriptingRaise, ReachesManagedCallerAfterNativeDestructors)
{
    // The counter belongs to the whole process and earlier kinds have already raised it, so each
    // case starts it from zero.
    ScriptingTestGuardDestructions() = 0;
    ScriptingInvocation invocation(TestMethod("Natives", "CallRaise"));
    invocation.AddInt(GetParam().kind);
    ScriptingExceptionPtr exception = nullptr;
    const core::string result = ScriptingStringToCoreString(invocation.InvokeString(&exception));
    // Null because the exception does not leave the managed method, which answers with its text
    // instead.
    EXPECT_EQ(nullptr, exception);
    EXPECT_STREQ(GetParam().expected, result.c_str());
    // RaiseFromNative holds one guard while it raises. Zero would mean the raise skipped the
    // native frame's destructors.
    EXPECT_EQ(1, ScriptingTestGuardDestructions());
}

// Kinds 1 and 2 raise the same class by different routes and differ only in the message, empty
// against "(null)". The kind also forms the test's name, such as Kind6, so it must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, ScriptingRaise,
                         testing::Values(RaisedException{0, "System.ArgumentException|bad 7"}, RaisedException{1, "System.NullReferenceException|"},
                                         RaisedException{2, "System.NullReferenceException|(null)"},
                                         RaisedException{3, "VuzadEngine.VuzadException|engine failure"},
                                         RaisedException{4, "System.ArgumentNullException|Value cannot be null.\nParameter name: param"},
                                         RaisedException{5, "System.InvalidOperationException|state wrong"},
                                         RaisedException{6, "System.IndexOutOfRangeException|index 3"},
                                         RaisedException{7, "System.FormatException|format"}),
                         [](const testing::TestParamInfo<RaisedException>& paramInfo) { return "Kind" + std::to_string(paramInfo.param.kind); });

TEST(ScriptingRuntime, SecondStartIsRefused)
{
    ScopedLogCapture capture;
    const char* arguments[] = {""};
    EXPECT_FALSE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
    // A refused second start must leave the running runtime usable for the tests that follow.
    EXPECT_TRUE(IsScriptingRuntimeInitialized());
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);
}

// The start-up layout check passes on this runtime; with its array refused it fails start-up with
// the reason, writing through nothing.
TEST(ScriptingRuntime, TheLayoutCheckFailsCleanlyWhenItsArrayIsRefused)
{
    {
        // This capture has its own block because all captures share one static entry list and one
        // listener; it must end before the next begins.
        ScopedLogCapture capture;
        EXPECT_TRUE(CheckScriptingRuntimeLayouts());
        EXPECT_EQ(0u, capture.GetEntries().size());
    }
    ScopedLogCapture capture;
    // Fails just the next array. Had the check never asked for one, the answer would end in " (not
    // reached)" and the comparison would fail.
    EXPECT_EQ("refused", WithFailingArrays(1, [] { return CheckScriptingRuntimeLayouts() ? std::string("started") : "refused"; }));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);
    EXPECT_EQ("The managed runtime could not make the string, array and boxed value its layout check needs (out of memory); it cannot start.",
              capture.GetEntries()[0].message);
}

TEST(ScriptingRuntime, WorkerThreadIsAttachedByScope)
{
    // Both flags start opposite to the expected values, so a worker that never wrote them fails
    // the test.
    bool before = true;
    bool inside = false;
    int32_t result = 0;
    std::thread worker([&] {
        before = ScriptingThreadIsAttached();
        ManagedThreadScope scope;
        inside = ScriptingThreadIsAttached();
        ScriptingInvocation invocation(TestMethod("Natives", "CallAdd"));
        invocation.AddInt(1);
        invocation.AddInt(2);
        ScriptingExceptionPtr exception = nullptr;
        result = invocation.InvokeInt(&exception);
    });
    // The results are read only after the join, which makes the worker's writes visible here
    // without a lock.
    worker.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(inside);
    EXPECT_EQ(3, result);
    EXPECT_TRUE(ScriptingThreadIsAttached());
}

TEST(ScriptingRuntime, AWorkerAttachesOnceAndDetachesWhenItEnds)
{
    // Counts are compared with this starting value, not zero, so workers attached earlier do not
    // matter.
    const int32_t before = ScriptingAttachedWorkerThreadCount();
    int32_t afterFirst = 0;
    int32_t afterSecond = 0;
    bool attachedBetween = false;
    std::thread worker([&] {
        {
            ManagedThreadScope first;
            afterFirst = ScriptingAttachedWorkerThreadCount();
        }
        // The first scope has ended, yet the thread stays attached; the second scope therefore
        // leaves the count at before + 1.
        attachedBetween = ScriptingThreadIsAttached();
        ManagedThreadScope second;
        afterSecond = ScriptingAttachedWorkerThreadCount();
    });
    // Detaching happens as the thread ends, so the count is back at its starting value only after
    // the join.
    worker.join();
    EXPECT_EQ(before + 1, afterFirst);
    EXPECT_TRUE(attachedBetween);
    EXPECT_EQ(before + 1, afterSecond);
    EXPECT_EQ(before, ScriptingAttachedWorkerThreadCount());
    // The runtime still serves this thread after the worker left it.
    ScriptingInvocation invocation(TestMethod("Natives", "CallAdd"));
    invocation.AddInt(2);
    invocation.AddInt(3);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(5, invocation.InvokeInt(&exception));
    EXPECT_EQ(nullptr, exception);
}

TEST(ScriptingRuntime, EngineObjectHooksAreInstalledWhileRunning)
{
    const ObjectScriptingHooks* hooks = GetObjectScriptingHooks();
    ASSERT_NE(nullptr, hooks);
    ScriptingObjectPtr wrapper = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    // Only the address of this local is used, as a recognisable pointer to store in the wrapper.
    int native = 0;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + 16) = &native;

    ManagedGCHandle record;
    hooks->acquireStrong(record, wrapper);
    EXPECT_TRUE(record.HasTarget());
    EXPECT_EQ(kGCHandleStrong, record.m_Kind);
    EXPECT_EQ(wrapper, record.m_Object);
    EXPECT_EQ(wrapper, hooks->getTarget(record));
    EXPECT_EQ(&native, hooks->getCachedPtr(wrapper));
    // Clearing the native pointer is separate from releasing the handle: the record keeps its
    // target until release.
    hooks->clearCachedPtr(wrapper);
    EXPECT_EQ(nullptr, hooks->getCachedPtr(wrapper));
    hooks->release(record);
    EXPECT_FALSE(record.HasTarget());
    EXPECT_EQ(kGCHandleNone, record.m_Kind);
    // An emptied record can still be asked for its target and answers null.
    EXPECT_EQ(nullptr, hooks->getTarget(record));
}

TEST(ScriptingRuntime, AnEngineObjectKeepsItsWrapperInTheRuntimesHandleRecord)
{
    Object native(kMemTest);
    ScriptingObjectPtr wrapper = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = &native;

    native.SetCachedScriptingObject(wrapper);
    // Held by reference, so the checks after the wrapper is dropped see the object's own record
    // change.
    const ManagedGCHandle& record = native.GetManagedWrapper();
    ASSERT_TRUE(record.HasTarget());
    EXPECT_EQ(kGCHandleStrong, record.m_Kind);
    // Looks the wrapper up by handle number, which shows the runtime itself knows the handle.
    EXPECT_EQ(wrapper, ManagedGCHandleGetTarget(static_cast<uint32_t>(record.m_Handle)));
    EXPECT_EQ(&native, ScriptingObjectGetCachedPtrOrThrow(wrapper));

    // Passing null both empties the record and clears the wrapper's pointer, so the wrapper no
    // longer refers to this stack object.
    native.SetCachedScriptingObject(nullptr);
    EXPECT_FALSE(record.HasTarget());
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
}
