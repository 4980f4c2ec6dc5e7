#pragma once
// Ending the process on purpose, for diagnostics and for failures the engine cannot continue from.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

enum ForcedCrashKind : int32_t
{
    kForcedCrashSegmentationFault = 0,
    kForcedCrashFatalError = 1,
    kForcedCrashAbort = 2,
    kForcedCrashPureVirtualCall = 3,
};

// Kinds 0-3 end the process; any other kind stores ArgumentException "Invalid crash type: <kind>"
// in the slot and returns.
void ForceCrashByKind(int32_t kind, ScriptingExceptionPtr* exception);
