#include "Runtime/Export/Diagnostics/DiagnosticsExport.h"

#include <csignal>
#include <cstdlib>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

// The C++ runtime's handler for a call of a pure virtual function: reports and terminates.
extern "C" void __cxa_pure_virtual();

namespace
{
const char* const kDiagnosticsSource = "Runtime/Export/Diagnostics/DiagnosticsUtils.bindings";
constexpr int32_t kFatalErrorLine = 38;
}

void ForceCrashByKind(int32_t kind, ScriptingExceptionPtr* exception)
{
    switch (kind)
    {
        case kForcedCrashSegmentationFault:
            PrintConsoleMessage("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
            raise(SIGSEGV);
            break;
        case kForcedCrashFatalError:
            ReportFormatted(kDiagnosticsSource, kFatalErrorLine, kModeOutOfMemory, 0, "Intentionally caused fatal error");
            break;
        case kForcedCrashAbort: abort();
        case kForcedCrashPureVirtualCall: __cxa_pure_virtual(); break;
        default: *exception = CreateArgumentException("Invalid crash type: %d", kind); break;
    }
}
