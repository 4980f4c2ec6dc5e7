#include "PlatformDependent/rEvoveZovize/ManagedExceptionReport.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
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
}

TEST(ManagedExceptionReportDeathTest, OnlyTheMainThreadsReportEndsTheProcessWithATrap)
{
    // The trap's signal, or the abort the managed runtime's crash handler turns it into.
    const auto crashed = [](int status) { return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGABRT); };
    EXPECT_EXIT(ReportOnTheMainThread(), crashed, "");
}
