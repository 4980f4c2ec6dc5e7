#include "PlatformDependent/rEvoveZovize/ManagedExceptionReport.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/UnhandledExceptionPolicy.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/CurrentThread.h"
#include "VzTestPaths.h"

// The managed runtime of this test executable is started before the first test
// (EnginePlatformInternalCallsTests.cpp) with this library's internal calls registered.
namespace
{
// The trap's signal, or the abort the managed runtime's crash handler turns it into.
bool Crashed(int status)
{
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGABRT);
}

ScriptingMethodPtr TestAssemblyMethod(const char* className, const char* methodName)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/ScriptingRuntimeTests.dll");
    ScriptingClassPtr klass = image != nullptr ? ScriptingClassFromName(image, "ScriptingTests", className) : nullptr;
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
}

// Runs a method of the test assembly that hands the engine's managed handler an exception nothing
// caught (or a thrown object that is not an exception); answers whether the call itself threw.
bool RaiseUnhandled(const char* methodName)
{
    // The handler logs through the scripting library's exception log, which this executable does
    // not bind at start-up; it is bound here before its first call.
    ScriptingRegisterRawInternalCall("VuzadEngine.DebugLogHandler::Internal_LogException",
                                     reinterpret_cast<const void*>(&DebugLogHandler_Internal_LogException));
    ScriptingInvocation invocation(TestAssemblyMethod("UnhandledExceptions", methodName));
    if (std::string(methodName) == "RaiseException")
        invocation.AddString("page torn");
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception != nullptr;
}

[[noreturn]] void ReportOnTheMainThread()
{
    SetCurrentThreadAsMainThread();
    // Off the main thread the report does nothing; on it, the texts are kept and the process traps.
    std::thread([] { ReportUnhandledManagedException("NullReferenceException", "page", "at Book.Turn()"); }).join();
    if (ShellHasRecordedManagedException())
        std::_Exit(1);
    ReportUnhandledManagedException("NullReferenceException", "page", "at Book.Turn()");
    std::_Exit(2);
}

// On the main thread the managed handler's report ends the process.
[[noreturn]] void RaiseFromManagedCodeOnTheMainThread()
{
    RaiseUnhandled("RaiseException");
    std::_Exit(2);
}
}

TEST(ManagedExceptionReportDeathTest, OnlyTheMainThreadsReportEndsTheProcessWithATrap)
{
    EXPECT_EXIT(ReportOnTheMainThread(), Crashed, "");
}

// Off the main thread the managed handler logs the exception and its inner one, then its report
// returns without keeping anything; a thrown object that is not an exception logs nothing.
TEST(ManagedExceptionReport, OffTheMainThreadTheHandlerOnlyLogs)
{
    ScopedLogCapture capture;
    bool threw = true;
    std::thread([&] {
        ManagedThreadScope scope;
        threw = RaiseUnhandled("RaiseException");
        threw = RaiseUnhandled("RaiseNonException") || threw;
    }).join();
    EXPECT_FALSE(threw);
    EXPECT_FALSE(ShellHasRecordedManagedException());
    // Each entry names its exception's class (this executable has no engine classes to read the texts).
    std::vector<std::string> logged;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        logged.push_back(entry.context);
    EXPECT_EQ((std::vector<std::string>{"InvalidOperationException", "ArgumentException"}), logged);
}

TEST(ManagedExceptionReportDeathTest, TheManagedHandlerOnTheMainThreadEndsTheProcess)
{
    EXPECT_EXIT(RaiseFromManagedCodeOnTheMainThread(), Crashed, "");
}

// The shell's policy is installed with the engine's static initialisation: a managed exception
// thrown into an invocation is reported and the call returns no result; the process goes on.
TEST(ManagedExceptionPolicy, TheShellsPolicyKeepsTheProcessRunning)
{
    EXPECT_EQ(&ShellManagedExceptionEndsProcess, GetManagedExceptionPolicy());
    EXPECT_FALSE(ManagedExceptionEndsProcess());
    ScriptingInvocation invocation(TestAssemblyMethod("Calls", "Throw"));
    invocation.AddString("page torn");
    invocation.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    EXPECT_NE(nullptr, exception);
}
