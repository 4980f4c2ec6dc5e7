/*
 * Calls a managed method that throws under different policies and checks the result, the exception
 * slot, the log and how often the policy was asked. The policy is shared by the whole process, so
 * ScopedPolicy removes it after each round. The death test installs its policy inside the child
 * process and needs no such cleanup.
 */
#include "Runtime/Scripting/UnhandledExceptionPolicy.h"
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
int s_Queries = 0;

bool CountAndGoOn()
{
    ++s_Queries;
    return false;
}

bool EndProcess()
{
    return true;
}

// Installs a policy for one test and removes it afterwards.
class ScopedPolicy
{
public:
    explicit ScopedPolicy(ManagedExceptionEndsProcessQuery query)
    {
        // The counter is shared by all rounds, so it restarts with each policy.
        s_Queries = 0;
        SetManagedExceptionPolicy(query);
    }
    ~ScopedPolicy() { SetManagedExceptionPolicy(nullptr); }
};

ScriptingObjectPtr InvokeThrowing(ScriptingExceptionPtr& exception)
{
    ScriptingInvocation invocation(TestMethod("Calls", "Throw"));
    invocation.AddString("page torn");
    exception = nullptr;
    return invocation.Invoke(&exception, false);
}
}

// Without a policy, and with one that lets the process go on, a thrown call keeps its exception,
// is logged and returns no result; the policy is asked once per thrown call and never otherwise.
TEST(UnhandledExceptionPolicy, AThrownCallAsksThePolicyOnceAndReturnsNoResult)
{
    for (const ManagedExceptionEndsProcessQuery query : {ManagedExceptionEndsProcessQuery(nullptr), &CountAndGoOn})
    {
        SCOPED_TRACE(query == nullptr ? "no policy" : "policy answering false");
        ScopedPolicy policy(query);
        ScopedLogCapture capture;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, InvokeThrowing(exception));
        EXPECT_NE(nullptr, exception);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("InvalidOperationException: page torn", capture.GetEntries()[0].message);
        EXPECT_EQ(query != nullptr ? 1 : 0, s_Queries);

        // The slot still holds the exception of the thrown call here; a call that succeeds has to
        // clear it as well as return a result.
        ScriptingInvocation quiet(TestMethod("Calls", "Address"));
        quiet.AddIntPtr(&exception);
        EXPECT_NE(nullptr, quiet.Invoke(&exception, false));
        EXPECT_EQ(nullptr, exception);
        EXPECT_EQ(query != nullptr ? 1 : 0, s_Queries) << "a call that returned does not ask";
    }
    EXPECT_EQ(nullptr, GetManagedExceptionPolicy());
}

TEST(UnhandledExceptionPolicyDeathTest, APolicyAnsweringTrueEndsTheProcess)
{
    // Accepts only an end by SIGABRT. If the invocation came back instead, the child would leave
    // through _Exit(0), which is a normal exit and fails the test.
    const auto aborted = [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; };
    EXPECT_EXIT(
        {
            SetManagedExceptionPolicy(&EndProcess);
            ScriptingExceptionPtr exception = nullptr;
            InvokeThrowing(exception);
            std::_Exit(0);
        },
        aborted,
        "");
}
