#pragma once
// The native side of the managed log writer, the default log handler and the debug-drawing calls
// (which the player accepts and ignores).
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

namespace DebugBindings
{
// The log mode of a managed log call: the kind of the log type (unknown types count as assertions),
// no stack trace for bit 0 of the options, always marked as coming from scripting.
int32_t LogModeFor(int32_t logType, int32_t options);
// The context's instance ID on the main thread; 0 for no context, a destroyed one or another thread.
int32_t ContextInstanceID(ScriptingObjectPtr context);
// Logs the message (null reads as "") with the mode and context above.
void DebugLogHandlerLog(int32_t logType, int32_t options, ScriptingStringPtr message, ScriptingObjectPtr context);
}

void AddDebugBindings();
