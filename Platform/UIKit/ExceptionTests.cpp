/*
 * Checks what the uncaught-exception handler receives and that the earlier terminate handler still
 * runs after it. The uncaught cases end the process, so they run in a child, throw on a second
 * thread and are judged by exit code and standard error. The last test describes a caught
 * exception in process.
 */
#include "Platform/UIKit/Exception.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

namespace
{
void PrintException(const NSException& exception)
{
    // The stack differs from run to run, so only whether it has entries is printed.
    std::fprintf(stderr, "handler %s %s %d\n", exception.name.c_str(), exception.reason.c_str(), exception.callStackSymbols.empty() ? 0 : 1);
}

// An exception that leaves a thread's function reaches the terminate handler (the test's own
// frame would catch it on the main thread).
void ThrowOnAThread(void (*body)())
{
    std::thread(body).join();
}

[[noreturn]] void EarlierTerminate()
{
    std::fprintf(stderr, "earlier terminate\n");
    // Code 3 distinguishes this ending from an abort, which would end the process by a signal.
    std::_Exit(3);
}
}

TEST(UncaughtExceptionDeathTest, TheHandlerSeesTheExceptionThenTheEarlierTerminateRuns)
{
    // The earlier handler has to be set first, because the first NSSetUncaughtExceptionHandler
    // call saves whatever is installed then.
    EXPECT_EXIT(
        {
            std::set_terminate(&EarlierTerminate);
            NSSetUncaughtExceptionHandler(&PrintException);
            EXPECT_EQ(NSGetUncaughtExceptionHandler(), &PrintException);
            ThrowOnAThread([] { throw std::runtime_error("boom"); });
        },
        testing::ExitedWithCode(3),
        "handler std::runtime_error boom 1\nearlier terminate\n");
}

TEST(UncaughtExceptionDeathTest, WithoutAHandlerOnlyTheEarlierTerminateRuns)
{
    // Passing null still installs the hook, so this also covers the path that goes straight to the
    // earlier handler.
    EXPECT_EXIT(
        {
            std::set_terminate(&EarlierTerminate);
            NSSetUncaughtExceptionHandler(nullptr);
            ThrowOnAThread([] { throw 7; });
        },
        testing::ExitedWithCode(3),
        "^earlier terminate\n$");
}

TEST(UncaughtException, DescribesAnExceptionOfAnyType)
{
    // Nothing is being handled here, so the description comes back empty.
    EXPECT_EQ(DescribeCurrentException().name, "");
    try
    {
        throw 5;
    }
    catch (...)
    {
        const NSException exception = DescribeCurrentException();
        EXPECT_EQ(exception.name, "int");
        EXPECT_EQ(exception.reason, "");
    }
}
