#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label, bool* destroyed = nullptr)
        : AsyncOperation(label)
        , m_Destroyed(destroyed)
    {
    }
    ~TestOperation() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

private:
    bool* m_Destroyed;
};

struct CallbackLog
{
    std::vector<std::string> events;
    Object* owner = nullptr;
};

void RecordCallback(Object* owner, void* userData)
{
    CallbackLog& log = *static_cast<CallbackLog*>(userData);
    log.events.push_back("callback");
    log.owner = owner;
}

void RecordCleanup(void* userData)
{
    static_cast<CallbackLog*>(userData)->events.push_back("cleanup");
}

class AsyncOperationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Operation = VZ_NEW(TestOperation, kMemDefault)(kMemDefault, &m_Destroyed);
        m_Owner =
            static_cast<TestLoner*>(Object::Produce(nullptr, &TestLoner::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    }
    void TearDown() override
    {
        if (!m_Destroyed)
            m_Operation->Release();
        DestroySingleObject(m_Owner);
    }

    FakeManagedObject m_Wrapper;
    bool m_Destroyed = false;
    TestOperation* m_Operation = nullptr;
    TestLoner* m_Owner = nullptr;
    CallbackLog m_Log;
};
}

TEST_F(AsyncOperationTest, CallbackRunsWithItsOwnerThenCleanupOnce)
{
    m_Operation->SetCompletionCallback(&RecordCallback, m_Owner, &m_Log, &RecordCleanup);
    EXPECT_EQ(m_Owner->GetInstanceID(), m_Operation->GetCallbackOwner());
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ((std::vector<std::string>{"callback", "cleanup"}), m_Log.events);
    EXPECT_EQ(m_Owner, m_Log.owner);
    EXPECT_FALSE(m_Operation->HasCompletionCallback());

    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(2u, m_Log.events.size());
}

TEST_F(AsyncOperationTest, DestroyedOwnerGetsNoCallbackButTheUserDataIsReleased)
{
    m_Operation->SetCompletionCallback(&RecordCallback, m_Owner, &m_Log, &RecordCleanup);
    DestroySingleObject(m_Owner);
    m_Owner = nullptr;
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ((std::vector<std::string>{"cleanup"}), m_Log.events);
}

TEST_F(AsyncOperationTest, SetCallbackOwnerReplacesOnlyTheOwner)
{
    m_Operation->SetCompletionCallback(&RecordCallback, nullptr, &m_Log, &RecordCleanup);
    EXPECT_EQ(kInstanceIDNone, m_Operation->GetCallbackOwner());
    m_Operation->SetCallbackOwner(m_Owner);
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ((std::vector<std::string>{"callback", "cleanup"}), m_Log.events);
    EXPECT_EQ(m_Owner, m_Log.owner);
}

TEST_F(AsyncOperationTest, CancelReleasesAPendingCallbackWithoutCallingIt)
{
    m_Operation->CancelCompletionCallback();
    EXPECT_TRUE(m_Log.events.empty());

    m_Operation->SetCompletionCallback(&RecordCallback, m_Owner, &m_Log, &RecordCleanup);
    m_Operation->CancelCompletionCallback();
    m_Operation->CancelCompletionCallback();
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ((std::vector<std::string>{"cleanup"}), m_Log.events);
}

TEST_F(AsyncOperationTest, ACallbackMayStartTheNextWait)
{
    struct Chain
    {
        AsyncOperation* operation;
        CallbackLog log;
    } chain{m_Operation, {}};
    m_Operation->SetCompletionCallback(
        [](Object* owner, void* userData) {
            Chain& chained = *static_cast<Chain*>(userData);
            chained.log.events.push_back("first");
            chained.operation->SetCompletionCallback(&RecordCallback, owner, &chained.log, &RecordCleanup);
        },
        m_Owner,
        &chain,
        nullptr);
    m_Operation->InvokeCompletionEvent();
    ASSERT_TRUE(m_Operation->HasCompletionCallback());
    m_Operation->CancelCompletionCallback();
    EXPECT_EQ((std::vector<std::string>{"first", "cleanup"}), chain.log.events);
}

TEST_F(AsyncOperationTest, WithoutWrapperOnlyTheCallbackRuns)
{
    RecordingScriptingHooks hooks;
    m_Operation->SetCompletionCallback(&RecordCallback, m_Owner, &m_Log, nullptr);
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ((std::vector<std::string>{"callback"}), m_Log.events);
    EXPECT_EQ(0, hooks.released);
}

TEST_F(AsyncOperationTest, TheWrapperIsReleasedAfterItsEventOnly)
{
    RecordingScriptingHooks hooks;
    m_Operation->SetManagedWrapper(RecordingScriptingHooks::ToManaged(&m_Wrapper));
    EXPECT_EQ(1, hooks.acquired);
    EXPECT_TRUE(m_Operation->GetManagedWrapper().HasTarget());

    m_Operation->InvokeCompletionEvent();
    EXPECT_FALSE(m_Operation->GetManagedWrapper().HasTarget());
    EXPECT_EQ(1, hooks.released);
    m_Operation->InvokeCompletionEvent();
    m_Operation->ReleaseManagedWrapper();
    EXPECT_EQ(1, hooks.released);
}

TEST_F(AsyncOperationTest, ACollectedWeakWrapperIsReleasedToo)
{
    RecordingScriptingHooks hooks;
    hooks.acquireKind = kGCHandleWeak;
    m_Operation->SetManagedWrapper(RecordingScriptingHooks::ToManaged(&m_Wrapper));
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(1, hooks.released);
}

TEST_F(AsyncOperationTest, LastReleaseDestroysAndTheDestructorDropsTheWrapper)
{
    RecordingScriptingHooks hooks;
    m_Operation->SetManagedWrapper(RecordingScriptingHooks::ToManaged(&m_Wrapper));
    m_Operation->Retain();
    EXPECT_EQ(2, m_Operation->GetRefCount());
    m_Operation->Release();
    EXPECT_FALSE(m_Destroyed);
    EXPECT_EQ(1, m_Operation->GetRefCount());
    m_Operation->Release();
    EXPECT_TRUE(m_Destroyed);
    EXPECT_EQ(1, hooks.released);
}
