/*
 * Checks that completing an asynchronous operation reaches its managed subscribers once. The
 * fixture builds by hand the pairing of a native operation and its managed wrapper, and its tests
 * complete the operation from the native side. The last test has no native operation and calls the
 * managed completion method directly. All of them read the result from counters kept by the
 * managed AsyncOperationEvents class, which have to be reset before each test.
 */
#include <gtest/gtest.h>
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
class ScriptedOperation : public AsyncOperation
{
public:
    explicit ScriptedOperation(MemLabelId label)
        : AsyncOperation(label)
    {
    }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

class AsyncOperationScripting : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are managed state that outlives a test; without the reset, a count left by
        // an earlier test would break the checks for exactly 1.
        ScriptingInvocation(TestMethod("AsyncOperationEvents", "Reset")).Invoke(nullptr);
        m_Operation = VZ_NEW(ScriptedOperation, kMemDefault)(kMemDefault);
        ScriptingMethodPtr event = GetCoreScriptingClasses().Method(kCore_AsyncOperation_InvokeCompletionEvent);
        ASSERT_NE(nullptr, event);
        // Taking the class from the completion method itself guarantees that the wrapper has the
        // method the operation will invoke.
        m_Wrapper = ScriptingObjectNew(ScriptingMethodGetDeclaringClass(event));
        ASSERT_NE(nullptr, m_Wrapper);
        // The wrapper names its native operation in its first field.
        *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(m_Wrapper) + kScriptingCachedPtrOffset) = m_Operation;
        // Creation gave the fixture one reference; this second one belongs to the wrapper, whose
        // finalizer gives it back.
        m_Operation->Retain();
        m_Operation->SetManagedWrapper(m_Wrapper);
    }
    // The wrapper owns a reference, released by its finalizer; the fixture holds one of its own.
    void TearDown() override
    {
        // After a test that raised the event the handle is already empty, so this call has to cope
        // with a wrapper that is gone.
        m_Operation->ReleaseManagedWrapper();
        m_Operation->Release();
    }

    void Subscribe(const char* method)
    {
        ScriptingInvocation subscribe(TestMethod("AsyncOperationEvents", method));
        subscribe.AddObject(m_Wrapper);
        subscribe.Invoke(nullptr);
    }
    static int32_t Raised() { return ScriptingInvocation(TestMethod("AsyncOperationEvents", "Raised")).InvokeInt(nullptr); }

    ScriptedOperation* m_Operation = nullptr;
    ScriptingObjectPtr m_Wrapper = nullptr;
};
}

TEST_F(AsyncOperationScripting, ManagedEventIsRaisedOnceWithTheWrapper)
{
    // SetUp writes the native pointer at this raw offset, so it must be where the managed class
    // keeps m_Ptr.
    EXPECT_EQ(int32_t(kScriptingCachedPtrOffset), ScriptingFieldGetOffset(ScriptingClassGetField(ScriptingObjectGetClass(m_Wrapper), "m_Ptr")));
    Subscribe("Subscribe");
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(1, Raised());
    ScriptingInvocation last(TestMethod("AsyncOperationEvents", "LastWas"));
    last.AddObject(m_Wrapper);
    EXPECT_TRUE(last.InvokeBoolean(nullptr));
    EXPECT_FALSE(m_Operation->GetManagedWrapper().HasTarget());

    // A new subscriber on the old wrapper hears nothing: the operation no longer knows it.
    Subscribe("Subscribe");
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(1, Raised());
}

TEST_F(AsyncOperationScripting, ThrowingSubscriberIsLoggedAndTheWrapperStillReleased)
{
    ScopedLogCapture capture;
    Subscribe("SubscribeThrowing");
    m_Operation->InvokeCompletionEvent();
    // A count of 1 shows that the subscriber ran before its exception ended the call.
    EXPECT_EQ(1, Raised());
    EXPECT_FALSE(m_Operation->GetManagedWrapper().HasTarget());
    bool logged = false;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        logged = logged || entry.message.find("completion failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

// ---- Yield objects -----------------------------------------------------------------------------------

// The completion callback runs once however often the engine reports the completion; the handle is
// a yield instruction. (Its finalizer releases the native operation through the player's call.)
TEST(YieldObjects, CompletionRunsTheCallbackOnceAndTheHandleIsAYieldInstruction)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingMethodPtr completion = core.Method(kCore_AsyncOperation_InvokeCompletionEvent);
    ASSERT_NE(nullptr, completion);
    ScriptingObjectPtr operation = ScriptingObjectNew(core.Class(kCore_AsyncOperation));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(core.Class(kCore_AsyncOperation), core.Class(kCore_YieldInstruction)));
    ScriptingInvocation(TestMethod("AsyncOperationEvents", "Reset")).Invoke(nullptr);
    ScriptingInvocation subscribe(TestMethod("AsyncOperationEvents", "Subscribe"));
    subscribe.AddObject(operation);
    subscribe.Invoke(nullptr);
    // With no native operation to forget the wrapper, the managed method itself must drop the
    // callback after the first report; otherwise the count would be 2.
    for (int report = 0; report < 2; ++report)
        ScriptingInvocation(operation, completion).Invoke(nullptr);
    EXPECT_EQ(1, ScriptingInvocation(TestMethod("AsyncOperationEvents", "Raised")).InvokeInt(nullptr));
}
