// Forced crashes: each kind ends the process its own way.
#include <csignal>
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include "Runtime/Export/Diagnostics/DiagnosticsExport.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The dying child writes its console output where the death test reads it.
int ToStderr(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}

void Crash(int32_t kind)
{
    SetConsoleMessageHook(ToStderr);
    ScriptingExceptionPtr exception = nullptr;
    ForceCrashByKind(kind, &exception);
    fprintf(stderr, "survived\n");
}
}

TEST(ForceCrashByKindDeathTest, EachKindEndsTheProcess)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        Crash(kForcedCrashSegmentationFault), testing::KilledBySignal(SIGSEGV), "^Forcing a crash -- Intentionally Dereferencing NULL pointer\n$");
    EXPECT_EXIT(Crash(kForcedCrashFatalError),
                testing::KilledBySignal(SIGTRAP),
                "Intentionally caused fatal error\n \n\\(Filename: Runtime/Export/Diagnostics/DiagnosticsUtils.bindings Line: 38\\)");
    EXPECT_EXIT(Crash(kForcedCrashAbort), testing::KilledBySignal(SIGABRT), "^$");
    EXPECT_EXIT(Crash(kForcedCrashPureVirtualCall), testing::KilledBySignal(SIGABRT), "pure virtual");
}
